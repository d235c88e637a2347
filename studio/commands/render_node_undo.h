#pragma once
// The record of one scene node's render channels in its layer. In mode
// `Before` it is made before the channels change and acts on undo only; in
// mode `After` it is made after the change and acts on redo only. Either
// also puts back where the members of the layer's graph stood when it was
// made, so a step framed by the two gives the graph back as it was.
//
// GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include <memory>

namespace krel {

class Layer;
class Node;

class RenderNodeUndo : public Undo
{
public:
    enum Mode : qint32 { Before = 0, After = 1 };

    RenderNodeUndo();
    // A node that is not a scene node gives a record that does nothing.
    RenderNodeUndo(Node* node, Mode mode);
    // A `Before` record for a step that only adds nodes behind `node` (the
    // graph builder's append): instead of where every member of the graph
    // stands, it keeps what such a step can move (the member list, the
    // node's layer, the links of the node's output and of the inputs it
    // feeds) and, once the step is over (`settle`), only what the step
    // actually moved, with the links of the node's output it broke that no
    // added node took over: undo makes those again, redo breaks them.
    // Where the step moved nothing, undo reads the place from the graph as
    // the added nodes' records leave it.
    static RenderNodeUndo* beforeAppend(Node* node);
    // Before the step sets a render node in a layer: the layer's lists as
    // they stand, unless already kept. For a record of `beforeAppend` only.
    void noteLayer(krel::Layer* layer);
    // The step is over; `added` are the nodes it made. For a record of
    // `beforeAppend` only. With `withAfter`, also gives (owned by the
    // caller) the record that goes after the records putting the added
    // nodes back: putting them back makes their links again, in an order
    // of their own and after this record broke the links the step
    // dropped, which can leave the members elsewhere than the step did.
    // On redo it puts back where the step left the members it added or
    // moved, with their indices, and the lists of the layers noted and the
    // order of the links at the added nodes; it keeps only those. One such
    // record per step is enough; null where there is none to make.
    RenderNodeUndo* settle(const QList<Node*>& added, bool withAfter = false);
    ~RenderNodeUndo() override;

    GraphAddress node() const;
    quint32 channels() const;
    Mode mode() const;

    void undo() override;
    void redo() override;
    int memoryUsage() const override;
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    void apply();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
