#pragma once
// The record that hands undo and redo to nodes that keep their own edit history.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class NodePassthroughUndo : public Undo
{
public:
    explicit NodePassthroughUndo(const QString& name = QString()) : Undo(name, NodePassthrough) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
