#pragma once
// The graph cache of a scene. Besides what every graph cache does it keeps
// the scene's layer caches as two lists (all layers, root layers) in step
// with the scene's layer tree, answers which channel is shown and which
// layer is isolated, keeps the area to redraw after an evaluation (dirty
// bounds) and builds the steps of a scene job: layers are prepared before,
// and finished after, the node graphs that render into them.
//
// Threading: the GUI thread owns the structure. While the scene is
// evaluating, structural scene events queue (graph-cache rule) and so do
// the channel, isolation and redraw requests (events 82, 85, 89 to 91,
// setChannelId, setIsolatedLayer, setIsolationMode) and memory reductions:
// they act when the evaluation ends. The bounds are shared with the job
// under the cache's lock. What the job reads of the scene document (size,
// offset, bounds, pixel formats, output type) is copied when the steps are
// added.

#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/snap_source.h"

#include "kernel/geometry/primitives.h"
#include "kernel/raster/pixel_format.h"

#include <QVector>

#include <functional>
#include <memory>

namespace krel {

class LayerCache;
class Layer;
class Scene;

enum IsolationMode : qint32 { IsolationOff = 0, IsolationDim = 1, IsolationHide = 2 };

class SceneCache : public GraphCache, public SnapSource
{
public:
    // The scene as the job sees it.
    struct SceneSnapshot
    {
        bounds_d bounds;
        size_d size;
        point_d offset;
        int outputType = 0;
        PixelFormat pixelFormats[4] = {PixelFormat(0), PixelFormat(0), PixelFormat(0), PixelFormat(0)};
        PixelFormat pixelFormat(unsigned int channel) const;
    };

    SceneCache(Scene* scene, NodeCache* parent, unsigned int channelId);
    ~SceneCache() override;

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void setData(unsigned int port, void* data, bool owned, unsigned int index) override;
    GraphEvaluationJob* addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                         GraphEvaluationJob* root) override;
    void markDirty(int bits) override;
    void markClean() override;
    void setIsEvaluating(bool evaluating) override;
    unsigned int memoryUsage() const override;
    void reduceMemory(MemoryHealth health) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // Lets go of the scene too: a destroyed cache may still end a pass (an
    // instance's content cache, when an undo deleted the instance during
    // the pass) after its scene was deleted.
    void destroy() override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    void processQueuedEvents(const QueuedEvent& event) override;
    void nodeWasAdded(NodeCache* cache) override;
    void nodeWasRemoved(NodeCache* cache) override;
    virtual bounds_d localBounds() const;
    // Offers the left, centre and right (top, centre, bottom) lines of each
    // snappable layer's bounds near the point, for the scale and visible
    // area of the viewport, read through the installed view reader.
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;
    // Gives the viewport's scale (screen units per scene unit) and the
    // scene area it shows; the viewport installs it when the library loads.
    // Without one nothing snaps.
    using ViewReader = void (*)(ViewportController* controller, double* scale, bounds_d* visibleSceneBounds);
    static void installViewReader(ViewReader reader);
    // The work of `snap` for a viewport scale (screen units per scene unit)
    // and the scene area the viewport shows. A scale that is not positive
    // gives nothing.
    void snapToLayers(const point_d& point, QVector<SnapResult>& results, double scale,
                      const bounds_d& visibleSceneBounds) const;

    // ---- Picking ----
    // Query flags: Overlapping makes a marquee take layers it merely cuts;
    // InteractableOnly leaves out locked layers. Bits 0 ask for the shown
    // channel. All answers come from the layers' global family bounds of
    // the last evaluation; a point query grows a root's bounds by 3.
    enum PickFlag : int { Overlapping = 1, InteractableOnly = 2 };
    LayerCache* topLayerAtPoint(const point_d& point, int flags, unsigned int bits) const;
    // Descendants come before their parent.
    QVector<LayerCache*> layersAtPoint(const point_d& point, double tolerance, int flags, unsigned int bits) const;
    // The marquee is x1, y1 (a corner) and x2, y2 (a width and a height,
    // either may be negative).
    QVector<LayerCache*> layersWithinRect(const rect_i& rect, int flags, unsigned int bits) const;

    // ---- Layers ----
    QVector<LayerCache*> layers() const;
    int layerCount() const;
    QVector<LayerCache*> rootLayers() const;
    Scene* scene() const;
    LayerCache* cacheForLayer(Layer* layer) const;
    NodeCache* cacheForSceneNode(Node* node, bool recursive) const;

    // ---- Channel and isolation ----
    unsigned int channelId() const;
    void setChannelId(unsigned int id);
    LayerCache* isolatedLayer() const;
    void setIsolatedLayer(LayerCache* layer);
    IsolationMode isolationMode() const;
    void setIsolationMode(IsolationMode mode);

    // ---- Bounds ----
    bounds_d dirtyBounds() const;
    void recalculateDirtyBounds();
    // The scene's placement and formats for the running job: a copy made
    // when its steps were added (the live scene's outside a job).
    SceneSnapshot snapshot() const;
    // Marks every layer cache dirty with the bits: at once on the GUI
    // thread outside an evaluation, else when the evaluation ends (a job
    // never marks caches).
    void markLayersDirty(int bits);

protected:
    // Runs now, or when the evaluation ends.
    void whenIdle(std::function<void()> action);
    void handleSceneEvent(int code, void* sender, void* a, void* b);

private:
    struct Impl;
    void insertRoot(LayerCache* cache);
    void removeRoot(LayerCache* cache);
    void changeIndex(LayerCache* cache, int previous);
    void attach(LayerCache* cache, LayerCache* parent);
    void detach(LayerCache* cache, LayerCache* parent);
    void matchLayerTree();
    void takeSnapshot();
    void applyLayerMarks();
    // Adds the work before the children of each washing layer in `layers`
    // and their descendants, in the tree's order, and lists those layers in
    // the order their work after the children runs.
    static void addLayerEnds(const QVector<LayerCache*>& layers, GraphEvaluationJob* job,
                             QVector<LayerCache*>& afterChildren);

    std::unique_ptr<Impl> m_d;
};

} // namespace krel
