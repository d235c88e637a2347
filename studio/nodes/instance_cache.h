#pragma once
// The cache of an instance node. It owns the cache of the node the instance
// mirrors (the source cache): it drives that cache's frame (shifted by the
// instance's time offset) and dirty state, splices its evaluation steps
// into the instance's job between the instance's own steps, and answers
// the instance's outputs from it.
//
// Threading: GUI thread, like every node cache. The instance's two
// evaluation hooks run on the worker of the job that holds the instance
// cache; they write the frame offset, the source cache's inputs and values
// and the instance cache's outputs. The source cache is made, replaced and
// destroyed on the GUI thread only, never while a job that holds its steps
// runs: a link change that arrives then is held until the pass has ended.

#include "studio/evaluation/scene_node_cache.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace krel {

class Graphic;
class GraphSessionManager;
class Node;
class Raster;

class InstanceCache : public SceneNodeCache
{
public:
    // What the instance shows of a linked library item that is not a node
    // item: a copy of a raster item's raster or a graphic item's graphic.
    struct ItemCopy
    {
        enum Kind { NoItem, RasterItem, GraphicItem, OtherItem };
        Kind kind = NoItem;
        std::shared_ptr<const Raster> raster;
        std::shared_ptr<const Graphic> graphic;
    };

    struct Impl
    {
        InstanceCache* owner = nullptr;
        Node* sourceNode = nullptr;
        NodeCache* sourceCache = nullptr;
        // Written by the worker in the instance's first step, read by
        // setFrame on the GUI thread outside a pass.
        std::atomic<double> frameOffset{0.0};
        // A new source node that arrived during a pass (valid when `held`).
        Node* heldSource = nullptr;
        bool held = false;
        // Set while a dirty notice of the source cache is forwarded, which
        // marks the source cache again.
        bool forwarding = false;
        // The linked item's copy, made on the GUI thread when a step of the
        // instance is added to a pass and read by the pass.
        mutable std::mutex itemMutex;
        ItemCopy item;
        bool itemPrepared = false;
    };

    // `node` is the instance; `sourceNode` the node it mirrors (may be null).
    InstanceCache(SceneNode* node, NodeCache* parent, Node* sourceNode);
    ~InstanceCache() override;

    void destroy() override;
    // Without a source node the instance's link is resolved; a node item's
    // node becomes the source node (instance_node.cpp, with the link).
    void init() override;
    void setData(unsigned int port, void* data, bool owned, unsigned int index) override;
    // The source cache gets the frame plus the offset stored by the last
    // evaluation of the instance.
    void setFrame(double frame) override;
    // The instance in mode 1, the source cache's own steps, the instance in
    // mode 0, then in mode 2.
    GraphEvaluationJob* addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                         GraphEvaluationJob* second) override;
    void addEvaluationJob(GraphEvaluationJob* job) override;
    // Outputs come from the source cache; inputs are the instance's own.
    void* data(unsigned int port, unsigned int index, unsigned int unused = 0) const override;
    void* dataOutsidePass(unsigned int port, unsigned int index) const override;
    void* selectionData(unsigned int unused = 0) const override;
    NodeCache* cacheForNode(Node* node, bool recursive) const override;
    bool findsInside() const override { return true; }
    // Own bits | 0x80, the source cache's bits | 0x100.
    void markDirty(int bits) override;
    void markWashing() override;
    void markClean() override;
    void finishPass() override;
    void setIsEvaluating(bool evaluating) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // The scene-node cache's record, a bool, and when it is 1 the source
    // cache's record. A source part that cannot be read (no source node, or
    // a damaged record) stops reading with the status not Ok and leaves the
    // cache dirty.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    bool recordReadsBack(const WriteInfo& info) const override;
    bounds_d localBounds(unsigned int channel) const override;

    Node* sourceNode() const { return d->sourceNode; }
    NodeCache* sourceCache() const { return d->sourceCache; }
    // The base's refresh, then a copy of the linked raster or graphic item:
    // the library is the GUI thread's, and the pass reads only the copy.
    void prepareForEvaluation() override;
    // The copy prepared for the pass; before any was prepared, one made on
    // the spot on the cache's own thread (nothing elsewhere).
    ItemCopy itemCopy() const;
    void setFrameOffset(double offset) { d->frameOffset.store(offset, std::memory_order_relaxed); }
    double frameOffset() const { return d->frameOffset.load(std::memory_order_relaxed); }

    // The sessions whose active session Edit moves into the mirrored graph;
    // the application object installs them (null uninstalls).
    static void installSessions(GraphSessionManager* sessions);

private:
    // Makes the source cache from the source node, initialised, listened
    // to as "Instance Cache".
    void makeSourceCache();
    void dropSourceCache();
    void changeSource(Node* node);
    void applyHeldSource();
    std::unique_ptr<Impl> d;
};

} // namespace krel
