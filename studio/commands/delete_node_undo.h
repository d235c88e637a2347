#pragma once
// The record of deleted nodes.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class DeleteNodeUndo : public Undo
{
public:
    DeleteNodeUndo() : Undo(QStringLiteral("Delete Node"), DeleteNode) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
