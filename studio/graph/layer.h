#pragma once
// A layer of a scene: the scene node that gives a scene its structure. It
// holds the scene nodes that draw it, its child layers, its layout
// constraints (bolts) and one render node per scene channel, and carries
// the parameters that place and paint its picture. A layer is its own
// layer; its parent in the tree is its node parent, another layer or null
// for a root layer. The scene keeps the tree consistent (attaching,
// detaching and moving layers); the layer keeps its own lists.
//
// What the layer needs of its scene (its default channel, its root list) it
// asks of the graph that holds it, which a scene answers (Graph::asScene).
//
// Threading: GUI thread only. Evaluation reads the layer's values through
// its cache.

#include "studio/graph/scene_node.h"
#include "studio/parameters/layer_transform.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QList>
#include <QUuid>
#include <QVector>

#include <memory>

namespace krel {

class Bolt;
class Graphic;
class LayerCache;
class ListNumbering;
class ParameterLayout;
class Raster;

class Layer : public SceneNode
{
public:
    static const QByteArray TypeName;
    // The node variable that records whether layer lists show the layer
    // expanded.
    static const QByteArray ExpandedVariable;

    enum LayerVisibility : int { Parent = 0, Never = 1, Always = 2 };

    enum LayerParameter : unsigned int {
        PositionParameter = 3,
        ZDepthParameter = 4,
        AnchorParameter = 5,
        ScaleParameter = 6,
        RotationParameter = 8,
        LocalTransformParameter = 9,
        GlobalTransformParameter = 10,
        ParentParameter = 11,
        BlendingModeParameter = 12,
        FilterModeParameter = 13,
        VisibilityParameter = 14,
        OpacityParameter = 15,
        ExportParameter = 16,
        UseCustomGammaParameter = 17,
        GammaParameter = 18,
        ScaleStrokesParameter = 19,
        LockedParameter = 20,
        RenderOrderParameter = 21,
        MaterialParameterId = 22,
        FillTransformParameter = 23,
        StrokeTransformParameter = 24,
        LibraryMaterialParameter = 25,
        ColorParameterId = 26,
    };

    // The given attributes with the layer and material bits; the scene-node
    // base adds its own.
    Layer(const QByteArray& type, int attributes);
    ~Layer() override;

    // A layer of the built-in kind; the caller owns it.
    static Layer* create();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void destroy() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void restore(Graph* graph) override;
    unsigned int memoryUsage() const override;
    void copyFrom(const Node& other) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void portsConnected(Port* own, Port* other) override;
    void portsDisconnected(Port* own, Port* other) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    bool recordFacts(RecordFacts& facts) const override;
    void nestedRecords(QVector<Node*>& nested) const override;

    // ---- Evaluation (defined with the layer cache) ----
    // A new LayerCache under the scene cache, not initialised, from the
    // maker the evaluation installs (cache_maker.h).
    NodeCache* createCache(NodeCache* parent) override;
    // The node's preparation, then every bolt's with its bolt cache.
    void prepareCache(NodeCache* cache, int flags) const override;
    void evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache,
                                const EvaluationContext& context) const override;
    void evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const override;
    // Turns each render node's output into the layer cache's rendered data:
    // a raster in a raster scene, a graphic in a graphic scene.
    virtual void evaluateAfterRenderNode(NodeCache* cache, const EvaluationContext& context) const;
    // Runs the washing, enabled bolts; the scenes call it while compositing.
    void evaluateBolts(NodeCache* cache, const EvaluationContext& context);
    // (The rendered data is stored by `LayerRendering`,
    // studio/evaluation/layer_rendering.h.)

    // The layer's parameter groups on the cache: the layer's own, "Material"
    // and "Advanced". Defined with the parameter panels.
    static void layoutLayerParameters(NodeCache* cache, ParameterLayout* layout);

    // ---- The tree ----
    int index() const;
    int childCount() const;
    Layer* childAtIndex(int i) const;
    QVector<Layer*> children() const;
    Layer* parentLayer() const;
    // True when `layer` is the parent, the parent's parent and so on.
    bool hasParentLayer(Layer* layer) const;
    // The neighbours among the siblings; root layers take theirs from the
    // scene's root list.
    Layer* nextSibling() const;
    Layer* previousSibling() const;
    // Moves the layer under `parent` (null: the root) at index `i` through
    // its parent connection, keeping its place on the canvas. A parent that
    // is the layer itself or one of its descendants is refused, so the tree
    // never gets a cycle.
    void setParentLayer(Layer* parent, int i);

    // The scene's tools for keeping the tree; they only change this layer's
    // lists and fields.
    void setIndex(int index);
    // While the layer sits at the scene's root its index is kept relative
    // to the numbering the scene shares with every root layer: a layer put
    // in front of the others (every new layer is) moves them all down by
    // one change of its base (see ListNumbering). Null detaches the layer;
    // the index stays as stored, so the scene first writes the index of a
    // layer its numbering may have left off.
    void setIndexBase(std::shared_ptr<const ListNumbering> base);
    bool hasIndexBase(const ListNumbering* base) const;
    int pendingIndex() const;
    void setPendingIndex(int index);
    // Moves whenever a listed child may have changed place or index, but
    // for a child put in behind the others: a cache that mirrors the list
    // adds such a child without reading every index again.
    quint64 childOrderStamp() const;
    // Inserts the child at position i (clamped) and renumbers the children
    // behind it; dispatches 58. While every child's index is its position,
    // the children are kept relative to a numbering of the list, so a child
    // put in or taken out at either end renumbers no other (see
    // ListNumbering).
    void addChildLayer(Layer* child, int i);
    // Removes the child and renumbers the children behind it; dispatches 59.
    // The removed child keeps its index.
    void removeChildLayer(Layer* child);
    // Sets every child's index to its position; dispatches 60.
    void reindexLayers();
    // Moves the child from one position to another; no renumbering, no
    // event.
    void moveChildLayer(int from, int to);

    // ---- Nodes ----
    // Makes the node a member: its layer and parent become this layer. A
    // layer is never a member of another layer's list.
    void addNode(Node* node);
    // False when the node is not a member; otherwise its parent and layer
    // are cleared.
    bool removeNode(Node* node);
    QList<Node*> nodes() const;
    // Puts the listed members of the layer first, in the order given; the
    // others follow in their present order.
    void restoreNodeOrder(const QList<Node*>& order);

    // ---- Render nodes ----
    // The render node of the first listed node rendering any of the
    // channels; 0 stands for the scene's default channel.
    SceneNode* renderNode(unsigned int channels = 0) const;
    // A scene node that is not a layer is its own render node; a layer
    // answers with its render node.
    static Node* getRenderNode(Node* node, unsigned int channels);
    // Makes `node` the render node for the channels (0: the scene's default
    // channel), taking them from the nodes that had them; null clears them.
    void setRenderNode(SceneNode* node, unsigned int channels);
    QList<SceneNode*> renderNodes() const;
    // Makes the listed members of the layer its render nodes, in the order
    // given and with exactly the channels given; any other render node of
    // the layer is cleared. Nothing changes when the layer already is so.
    void restoreRenderNodes(const QList<SceneNode*>& nodes, const QVector<unsigned int>& channels);

    // ---- Bolts ----
    // A bolt read with the layer or attached belongs to the layer until it
    // is removed again.
    void addBolt(Bolt* bolt);
    // Adds the bolt like addBolt, then moves it to position i (clamped),
    // so that a bolt taken out can come back where it was.
    void insertBolt(Bolt* bolt, int i);
    void removeBolt(Bolt* bolt);
    Bolt* boltById(const QUuid& id) const;
    Bolt* boltAtIndex(int i) const;
    QList<Bolt*> bolts() const;

    // ---- Visibility, lock, snapping, placement ----
    void setVisibility(LayerVisibility visibility);
    LayerVisibility visibilty() const;
    bool isVisible() const;
    void setIsLocked(bool locked);
    bool isLocked() const;
    bool isSnapEnabled() const;
    void setIsSnapEnabled(bool enabled);
    void setTempBlockSnap(bool blocked);
    bool canSnap() const;
    void setPosition(const point_d& position);
    point_d position() const;
    // Always the identity placement; the parameters are not read.
    LayerTransform transform() const;
    bool hasTransformPorts() const;

    // ---- Lists of layers ----
    static QList<Layer*> layersUsedInList(const QList<Node*>& nodes);
    static QList<Layer*> layersInList(const QList<Node*>& nodes);
    static QList<Layer*> rootLayersUsedInList(const QList<Layer*>& layers);
    static QList<Layer*> layersWithoutNested(const QList<Layer*>& layers);
    static QList<Node*> layersToNodes(const QList<Layer*>& layers);
    // The layer's nodes, the layer, then each child's family; no entry
    // twice.
    static void layerFamilyWithNodes(Layer* layer, QList<Node*>& out);
    // Non-layers in order; each layer in front of the first listed sibling
    // (same stored parent) with a greater index.
    static void sortLayersInList(const QList<Node*>& in, QList<Node*>& out);

    // The ids read from a record, until `restore` resolves them.
    QVector<QUuid> storedChildIds() const;
    QVector<QUuid> storedNodeIds() const;
    QVector<QUuid> storedRenderNodeIds() const;
    // Rewritten by readers that give the nodes of a record fresh ids.
    void setStoredIds(const QVector<QUuid>& children, const QVector<QUuid>& nodes,
                      const QVector<QUuid>& renderNodes);

private:
    // The scene's default channel, 1 outside a scene.
    unsigned int defaultChannel() const;
    // The cache's transform into scene space; the identity without a
    // cache. Read through the cache readers the evaluation installs.
    static trans_affine cacheSceneTransform(NodeCache* cache);
    void recomputeTransformPorts();

    struct Impl;
    std::unique_ptr<Impl> m_d;
};

} // namespace krel
