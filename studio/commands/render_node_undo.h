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

class Node;

class RenderNodeUndo : public Undo
{
public:
    enum Mode : qint32 { Before = 0, After = 1 };

    RenderNodeUndo();
    // A node that is not a scene node gives a record that does nothing.
    RenderNodeUndo(Node* node, Mode mode);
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
