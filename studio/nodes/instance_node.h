#pragma once
// A scene node that reuses content made elsewhere. Its link names a library
// item: a node item makes the instance mirror that item's node (copies of
// its data ports and parameters, its cache driven from the instance's
// cache at a time offset); a raster or graphic item gives one "Output"
// port carrying the item's raster or graphic. A node can also be given to
// the instance directly: the instance then owns it and writes it inside its
// own record.
//
// An instance never mirrors a node that contains it, directly or through
// other instances: such a link is refused, so neither caches nor passes
// can recurse.
//
// Threading: GUI thread only, except the two evaluation hooks, which run on
// a worker and read only the instance's cache and its source cache.

#include "studio/nodes/scene_node.h"

#include <memory>

namespace krel {

class InstanceNode : public SceneNode
{
public:
    static const QByteArray IdType;

    enum : unsigned int {
        LinkParameter = 2,
        TimeOffsetParameter = 3,
        EditParameter = 4,
        // Mirrored parameter n has the id n + this.
        MirroredParameterShift = 5,
    };

    // The private record.
    struct Impl
    {
        InstanceNode* owner = nullptr;
        Node* mirrored = nullptr;
        bool contained = false;

        // One data port of DataType t, "Output" (1 raster, 2 graphic),
        // unless the instance already has exactly that single port.
        void replacePorts(DataType type);
        // All data ports and every parameter from id 5 up.
        void removeAllPorts();
    };

    InstanceNode();
    // Deletes a contained node; a linked item's node belongs to its item.
    ~InstanceNode() override;

    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void initAfterUserAdded() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache,
                                const EvaluationContext& context) const override;
    void evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // A new InstanceCache, not initialised: the graph cache that takes it in
    // does that.
    NodeCache* createCache(NodeCache* parent) override;
    QVector<GraphAddress> prerequisites() const override;
    void restore(Graph* graph) override;
    void activate() override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // The base body, then a bool (one byte) and, when it is 1, the node
    // record of the contained node.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    // Holds state that changes without an event: never kept.
    bool recordFacts(RecordFacts& facts) const override;

    // The instance takes ownership of the node (null clears it).
    void setContainedNode(Node* node);
    // Mirrors the node (null for none), copying its ports and parameters.
    // Refused (nothing changes, false) for a node that contains the
    // instance.
    bool setNode(Node* node);
    Node* containedNode() const { return d->mirrored; }
    Node* contained() const { return d->mirrored; }
    bool isContained() const { return d->contained; }

    // Whether mirroring `node` would make the instance part of its own
    // content: `node` is the instance or one of its ancestors, or holds the
    // instance somewhere inside (through graphs and other instances).
    bool wouldContainItself(Node* node) const;
    // The node of the node item the link names, or null (also when that
    // node would contain the instance).
    Node* linkedNode() const;

private:
    void detachMirrored();
    std::unique_ptr<Impl> d;
};

} // namespace krel
