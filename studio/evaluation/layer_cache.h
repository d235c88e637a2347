#pragma once
// The evaluation cache of a layer: one channel record per render node with
// the rendered result of that node, the layer's place in the layer tree
// (parent, ordered children, index), the caches of its bolts, and the
// layer-level values evaluation computes or bolts set (padding, clipping,
// outline colour, depth, position). The scene cache owns the list of layer
// caches and decides which steps a job gets; the layer node fills this
// cache in those steps.
//
// Threading: the GUI thread makes, initialises and destroys the cache,
// handles its events and reads it for the viewport and panels; the job that
// evaluates the scene runs the layer's steps on a pool thread.
// - While the scene is evaluating, the layer's structural events (render
//   nodes, bolts, parents, children, nodes joining or leaving, the outline
//   colour) wait in the cache and act when the evaluation ends, so the
//   records, children and bolts stay fixed for the job.
// - Channel data, rectangles and the layer-level values are shared under
//   the cache's lock; readers get consistent values at any time.
// - Data that a step replaces is freed on the GUI thread when the pass
//   ends, never under a reader's feet; data borrowed from a render cache is
//   dropped (and the layer marked dirty) as soon as that cache no longer
//   holds it.

#include "studio/evaluation/layer_cache_channel.h"
#include "studio/evaluation/layout_offset.h"
#include "studio/evaluation/scene_node_cache.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/raster/color.h"

#include <QImage>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

namespace krel {

class BoltCache;
class Layer;
class ListNumbering;
class SceneCache;

class LayerCache : public SceneNodeCache
{
public:
    LayerCache(Layer* layer, NodeCache* parent);
    ~LayerCache() override;

    void destroy() override;
    void init() override;
    void setFrame(double frame) override;
    void prepareForEvaluation() override;
    GraphEvaluationJob* addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                         GraphEvaluationJob* root) override;
    // Output queries go to the render cache of the channel for the bits (0:
    // the scene's shown channel).
    int defaultOutputDataType(unsigned int bits = 0) const override;
    void* defaultOutputData(unsigned int bits = 0) const override;
    void* data(unsigned int port, unsigned int position, unsigned int bits = 0) const override;
    void* dataOutsidePass(unsigned int port, unsigned int position) const override;
    void* selectionData(unsigned int bits = 0) const override;
    // This cache for its layer, a bolt cache for one of its bolts, else null.
    NodeCache* cacheForNode(Node* node, bool recursive) const override;
    void markDirty(int bits) override;
    void markWashing() override;
    void markClean() override;
    void finishPass() override;
    void setIsEvaluating(bool evaluating) override;
    unsigned int memoryUsage() const override;
    void restore() override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    // A change that really alters the transform forgets the kept global
    // transforms of the cache and of every cache under it (see Transforms).
    void setLocalTransform(const trans_affine& transform) override;
    void setTransformParent(SceneNodeCache* parent) override;
    trans_affine globalTransform() const override;
    trans_affine globalSceneTransform() const override;
    bounds_d localBounds(unsigned int bits) const override;
    bounds_d layoutBounds(unsigned int bits) const override;
    void setDirtyRect(const bounds_d& bounds, unsigned int bits) override;
    bounds_d dirtyRect(unsigned int bits) const override;

    Layer* layerNode() const;
    SceneCache* sceneCache() const;
    unsigned int channelId() const;

    // ---- The layer tree ----
    // Adds the child (if not listed) and orders the children by their
    // layers' indices.
    void addChild(LayerCache* child);
    void removeChild(LayerCache* child);
    void sortChildren();
    void setParentLayerCache(LayerCache* parent);
    bool hasParentLayerCache(LayerCache* cache) const;
    LayerCache* parentLayerCache() const;
    QVector<LayerCache*> children() const;
    int childCount() const;
    LayerCache* childAtIndex(int i) const;
    LayerCache* childAtReverseIndex(int i) const;
    QVector<BoltCache*> bolts() const;
    int index() const;
    // The index as last written, read without renumbering what the
    // numbering left off: the position the cache stood at then, which its
    // list checks before it trusts it.
    int storedIndex() const;
    // The scene cache keeps root layers' indices equal to their positions.
    void setIndex(int index);
    // While the cache sits in the scene cache's root list its index is kept
    // relative to the numbering the scene cache shares with every root
    // layer, as the scene keeps its root layers' (Layer::setIndexBase): a
    // layer put in front moves the others by one change of its base. Null
    // detaches; the index stays as stored, so the scene cache first writes
    // the index of a cache its numbering may have left off.
    void setIndexBase(std::shared_ptr<const ListNumbering> base);
    bool hasIndexBase(const ListNumbering* base) const;
    // How many times the index of a layer cache in a root list was written;
    // the scene cache trusts its root list's numbering only while nobody
    // else wrote one.
    static quint64 indexWrites();
    // Moves the child at one position to another and renumbers them all.
    void moveChild(int from, int to);
    // Puts the cache under `parent` and lists `children` as its children,
    // without ordering or numbering them, nor marking anything dirty: the
    // scene cache sets every cache of the tree so, then numbers them
    // (numberChildren), and the links of a half-set tree are never
    // followed. True when the parent or the list changed.
    bool setTreeLinks(LayerCache* parent, const QVector<LayerCache*>& children);
    // Gives each child its position as index.
    void numberChildren();
    // Drops every link to a layer cache that is about to be deleted.
    void forgetLayerCache(LayerCache* cache);
    // Makes every layer cache that names this one as parent or child forget
    // it (forgetLayerCache), as before this one is deleted.
    void releaseLayerLinks();
    void gatherFamily(QVector<LayerCache*>& out);
    void visitFamily(const std::function<void(LayerCache*)>& visit);

    // ---- Channel data ----
    int channelCount() const;
    void setDataCache(int type, void* data, bool owns, unsigned int channelBits);
    void* dataCache(unsigned int bits) const;
    // The data type of the channel for the bits (0 without one).
    int dataCacheType(unsigned int bits) const;
    // The channel's preview, made again first if its data changed since:
    // a panel asks only for the rows it shows, so an edit of thousands of
    // layers draws only those small.
    QImage dataCacheThumbnail(unsigned int bits);
    SceneNodeCache* renderCache(unsigned int bits) const;
    // Takes up the cache of one of the layer's render nodes that the scene
    // made after this cache (both inserted while the scene evaluated), as
    // init would have; any other cache is ignored.
    void renderCacheMade(SceneNodeCache* cache);
    // The bits of the channel record for the bits, 0 without one.
    unsigned int channelBitsFor(unsigned int bits) const;
    bool isRenderable(unsigned int bits) const;
    // The same for a cache whose visibility is known already: a walk down
    // the tree passes each parent's on instead of every layer asking up
    // its whole chain.
    bool isRenderable(unsigned int bits, bool visible) const;
    bool isVisible() const;
    // What isVisible answers while the parent cache's answers
    // `parentVisible`.
    bool isVisibleUnder(bool parentVisible) const;
    bool isInteractable(unsigned int bits) const;
    bool isSnappable(unsigned int bits) const;
    double familyOpacity() const;
    // What familyOpacity answers while the parent cache's answers
    // `parentOpacity`.
    double familyOpacityUnder(double parentOpacity) const;
    bool isClipping() const;
    void setIsClipping(bool clipping);

    // What a scene composite reads of the layer on its walk down the tree,
    // gathered under one hold of the value table's lock and one of the
    // cache's: visibility and family opacity as isVisibleUnder and
    // familyOpacityUnder give them for a parent of `parentVisible` and
    // `parentOpacity` (as isVisible and familyOpacity for a root, `root`),
    // renderable as isRenderable(bits, visible), the channel's data and
    // type as dataCache and dataCacheType, and whether the layer has bolts.
    // A walk over thousands of layers with a small dirty region spends most
    // of its time taking these locks one value at a time.
    struct CompositeView
    {
        bool visible = false;
        double opacity = 0.0;
        int renderOrder = 0;
        bool exported = false;
        bool renderable = false;
        int dataType = 0;
        void* data = nullptr;
        bool hasBolts = false;
    };
    CompositeView compositeView(unsigned int bits, bool root, bool parentVisible, double parentOpacity) const;
    // The part of it read under the cache's lock alone, with whether the
    // layer has children: a leaf without bolts whose data cannot reach the
    // dirty region is passed over on that, without reading its values.
    struct CompositeData
    {
        bool hasBolts = false;
        bool hasChildren = false;
        int dataType = 0;
        void* data = nullptr;
    };
    CompositeData compositeData(unsigned int bits) const;
    Color outlineColor() const;
    double zDepth() const;
    void setZDepth(double depth);
    point_d position() const;
    void setPosition(const point_d& position);
    LayoutOffset padding() const;
    void setPadding(const LayoutOffset& padding);
    void setPadding(double all);
    // Refreshes the previews of channels whose data changed since.
    void regenerateThumbnails();
    // Drops data borrowed from a render cache that no longer holds it and
    // marks the layer dirty so the next pass renders it again. GUI thread,
    // outside a pass.
    void dropStaleData();

    // ---- Transforms ----
    // The global transforms come from a product of local transforms kept
    // per cache and worked out from the parent's kept product, so that a
    // deep tree asks each level once instead of walking every parent chain
    // on every call. A kept product is valid only while its parent's is;
    // a change of a local transform, a transform parent or a parent link
    // forgets it in the cache and every cache under it that still keeps
    // one. While such a change is under way anywhere, readers walk the
    // chain of local transforms and keep nothing, so no reader ever gets
    // or keeps a product that a finished change made stale.
    void rebuildTransform();
    trans_affine globalLayerTransform() const;
    trans_affine sceneTransform() const { return trans_affine(); }

    // ---- Bounds ----
    void recalcFamilyBounds(unsigned int bits);
    bounds_d familyBounds(unsigned int bits) const;
    bounds_d familyLayoutBounds(unsigned int bits) const;
    bounds_d globalFamilyBounds(unsigned int bits) const;
    bounds_d globalFamilyLayoutBounds(unsigned int bits) const;
    void calculateDirtyRect();

    // ---- Picking ----
    // The deepest layer of this family under the point: the first child
    // (in child order) whose global family bounds hold it, searched again
    // below it, else this cache. Flag 2 skips locked layers.
    LayerCache* topLayerAtPoint(const point_d& point, int flags, unsigned int bits);
    // Appends every layer of the family under the point (bounds grown by
    // the tolerance), descendants before their parent.
    void layersAtPoint(const point_d& point, QVector<LayerCache*>& out, double tolerance, int flags,
                       unsigned int bits);
    // Appends the layers the marquee selects (see `SceneCache::layersWithinRect`).
    void layersWithinRect(const rect_i& rect, QVector<LayerCache*>& out, int flags, unsigned int bits);

    // What the render step reads of the layer and its render nodes, copied
    // on the GUI thread when the layer's steps are added.
    struct RenderNodeEntry
    {
        unsigned int channels = 0;
        int outputType = 0;
    };
    QVector<RenderNodeEntry> renderNodeEntries() const;
    bool hasTransformPorts() const;
    // The material the layer draws vector content with: a library material
    // when parameter 25 names one, else parameter 22.
    QVariant layerMaterial() const;

private:
    // The child added without ordering the whole list, when the list
    // mirrors the layer's and the child's layer was put in at its end;
    // false when the full ordering must decide.
    bool addChildBehind(LayerCache* child);
    // setIndex for a child its parent `listedBy` renumbers while that one
    // leaves its mirror of the layer's list anyway.
    void writeListedIndex(const LayerCache* listedBy, int index);
    void noteWhetherChildrenMirrorLayer();
    // Whether `parent` is this cache or one under it.
    bool wouldCloseLoop(const LayerCache* parent);

    struct Impl;
    // The product of the local transforms up the parent links, and whether
    // each cache on the way is placed by its local transform alone.
    trans_affine chainTransform(bool& placedByLocalAlone) const;
    LayerCacheChannel* channelFor(unsigned int bits) const;
    void addRenderCache(SceneNodeCache* cache, unsigned int bits, bool announce);
    void removeRenderRecord(int at);
    void listenTo(SceneNodeCache* cache);
    void stopListening(SceneNodeCache* cache);
    void handleEvent(int code, void* sender, void* a, void* b);
    // Runs now, or when the scene's evaluation ends.
    void whenIdle(std::function<void()> action);
    void freeRetired();
    void takeSnapshot();

    std::unique_ptr<Impl> m_d;
};

} // namespace krel
