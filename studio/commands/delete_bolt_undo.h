#pragma once
// The record that brings back bolts that were deleted.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class DeleteBoltUndo : public Undo
{
public:
    DeleteBoltUndo() : Undo(QStringLiteral("Delete Bolt"), DeleteBolt) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
