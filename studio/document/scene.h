#pragma once
// The document the user draws in: a graph whose nodes are layers and the
// scene nodes inside them. On top of the graph it keeps the scene rectangle
// and its alignment, resolution and unit, frame range and rate, background,
// render channels, guides, margin sets, a pixel selection, the isolated
// layer and the ordered list of root layers, and keeps the tree of layers
// consistent (every layer's index equals its position among its siblings).
// Its settings are ordinary node parameters, so they are edited, undone and
// stored like any parameter. Its two concrete kinds differ in what they
// make of their layers: a raster scene composites them, a graphic scene
// collects them into one vector graphic.
//
// Threading: GUI thread only; evaluation reads the scene through its cache.

#include "studio/graph/graph.h"
#include "studio/graph/scene_channel.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/geometry/primitives.h"
#include "kernel/raster/color.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>

#include <functional>
#include <memory>

namespace krel {

class Layer;
class Raster;
class SceneCache;
class ViewportGuide;

// Where the scene's origin sits in its rectangle: 0 to 8 row by row from
// the top left (0) over the centre (4) to the bottom right (8).
struct SceneAlignment
{
    qint32 type = 0;
};

// A named set of values the scene keeps and stores; nothing interprets them.
struct Margin
{
    Margin() : color(false) {}

    QString name;
    bounds_d bounds;
    Color color;
    qint32 first = 0;
    qint32 second = 0;
};

// Version (qint16, 1), name, bounds, colour components, alpha, format,
// flag, then the two integers. The reader skips the version.
QDataStream& operator<<(QDataStream& stream, const Margin& margin);
QDataStream& operator>>(QDataStream& stream, Margin& margin);

// Walks the layers depth first, parents before children, until `visit`
// answers true; true when it did.
bool visitLayers(const QVector<Layer*>& layers, const std::function<bool(Layer*)>& visit);

class Scene : public Graph
{
public:
    static const QByteArray TypeName;

    enum SceneParameter : unsigned int {
        SizeParameter = 2,
        DpiParameter = 3,
        BackgroundColorParameter = 4,
        TransparentParameter = 5,
        FirstFrameParameter = 6,
        LastFrameParameter = 7,
        FrameRateParameter = 8,
        ChannelEditorParameter = 9,
        ResizeParameter = 10,
        UnitParameter = 11,
        DefaultKeyTypeParameter = 12,
    };

    // Opens a non-modal dialog for the scene. The GUI installs the channel
    // editor and the resize dialog; without them the buttons do nothing.
    using DialogOpener = std::function<void(Scene*)>;
    static void installDialogs(DialogOpener channelEditor, DialogOpener resizeDialog);

    // Adds the scene bit to the given attributes.
    Scene(const QByteArray& type, int attributes);
    ~Scene() override;

    // Turns the layers' results into the scene's result after the children
    // were evaluated; runs on the job's thread with the scene's cache.
    virtual void processLayers(SceneCache* cache, const EvaluationContext& context) const = 0;

    // ---- Node and graph operations ----
    // The last frame is held at or after the first; a stored scene is read
    // as it was written, a reversed range too, and put right by its next
    // edit.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void setParameterValues(const QHash<unsigned int, QVariant>& values) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache,
                                const EvaluationContext& context) const override;
    // Recomputes the scene cache's dirty bounds, then processes the layers
    // unless a graph-outputs node stands in for them. Defined with the
    // scene cache.
    void evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const override;
    // A new, initialised SceneCache showing channel 1, from the maker the
    // evaluation installs (studio/graph/cache_maker.h).
    NodeCache* createCache(NodeCache* parent) override;
    unsigned int memoryUsage() const override;
    void copyFrom(const Node& other) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    // Holds state that changes without an event: never kept.
    bool recordFacts(RecordFacts& facts) const override;
    void insertNode(Node* node) override;
    void appendNode(Node* node, Node* after) override;
    void removeNode(Node* node) override;
    void insertNodes(QVector<SerializedNode>& entries) override;
    void insertNode(SerializedNode& entry) override;
    // The graph's lookup, then the layers' bolts.
    Node* findNodeByUniqueId(const QUuid& id) override;
    // Keep the graph-outputs bit: while a graph-outputs node is a member the
    // scene does not process its layers.
    void nodeAdded(Node* node) override;
    void nodeRemoved(Node* node) override;
    // What the scene nodes it holds ask of their graph.
    Scene* asScene() override;
    Layer* sceneRootLayerAt(int index) const override;
    unsigned int sceneDefaultChannel() const override;

    // ---- Root layers and the tree ----
    int rootLayerCount() const;
    Layer* rootLayerAtIndex(int index) const;
    QVector<Layer*> rootLayers() const;
    QVector<QUuid> rootLayerIds() const;
    // Attaches under the parent (null: the root) at the index; a negative
    // index is the front, one beyond the end appends.
    void addChildRelationship(Layer* parent, Layer* layer, int index);
    void removeChildRelationship(Layer* parent, Layer* layer);
    // Moves among the siblings; an index out of range means the last place.
    void moveLayerToIndex(Layer* layer, int index);
    // A new layer at the front of the root layers, named after the node when
    // one is given; the node itself is not inserted.
    Layer* createLayer(Node* node);
    void destroyLayer(Layer* layer);
    void insertNodeAndMakeLayer(Node* node);

    // ---- Parameters ----
    int dpi() const;
    void setDpi(int dpi);
    int firstFrame() const;
    void setFirstFrame(int frame);
    int lastFrame() const;
    void setLastFrame(int frame);
    double frameRate() const;
    void setFrameRate(double rate);
    Color backgroundColor() const;
    void setBackgroundColor(const Color& color);
    bool isTransparent() const;
    void setIsTransparent(bool transparent);

    // ---- Size, placement, units ----
    // The scene rectangle with the alignment anchor at the origin.
    bounds_d bounds() const;
    size_d size() const;
    int width() const;
    int height() const;
    point_d offset() const;
    qint32 sceneAlignment() const;
    void setSceneAlignment(const SceneAlignment& alignment);
    void resize(const size_i& size);
    // Also moves the root layers by the negated minimum corner.
    void resize(const bounds_i& bounds);
    void initGraph(const size_d& size, PixelFormat format);
    void initGraph(double width, double height, PixelFormat format);
    Unit unit(Unit kind) const;
    void setUnit(Unit unit);
    PixelFormat pixelFormat(unsigned int channelId) const;
    unsigned int colorDepth() const;

    // ---- Channels ----
    // Appends a copy and hands back the channel as the scene holds it.
    SceneChannel addChannel(const SceneChannel& channel);
    void removeChannel(unsigned int index);
    void replaceChannels(const QList<SceneChannel>& channels);
    const QList<SceneChannel>& channels() const;
    QList<SceneChannel> channels(unsigned int mask) const;
    // The channel with the id, else the first; null without channels.
    const SceneChannel* channel(const unsigned int& id) const;
    int channelCount() const;
    void setDefaultChannel(unsigned int channel);
    unsigned int defaultChannel() const;

    // ---- Guides and margins ----
    void addGuide(ViewportGuide* guide);
    void removeGuide(ViewportGuide* guide);
    // Makes the scene the owner of a guide made for it (a guide dropped
    // into the view), as it owns the guides it reads: the guide then lives
    // as long as the scene, whatever view made it.
    void keepGuide(std::unique_ptr<ViewportGuide> guide);
    void updateGuide(ViewportGuide* guide);
    QList<ViewportGuide*> guides() const;
    const QList<Margin>& margins() const;
    void setMargins(const QList<Margin>& margins);

    // ---- Pixel selection ----
    Raster* pixelSelection() const;
    // Takes ownership of the raster.
    void setPixelSelection(Raster* raster);
    void updatePixelSelection();
    void translatePixelSelection(const point_d& delta);
    bool hasPixelSelection() const;
    bounds_i pixelSelectionBounds() const;

    // ---- Isolation ----
    void isolateLayer(Layer* layer);
    void clearIsolatedLayer();
    Layer* isolatedLayer() const;

private:
    void applyAlignment();
    // Replaces the pixel selection with an empty one of the size.
    void replacePixelSelection(double width, double height);
    void setFormatAndDepth(PixelFormat format);

    struct Impl;
    std::unique_ptr<Impl> m_d;
};

} // namespace krel
