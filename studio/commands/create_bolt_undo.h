#pragma once
// The record that removes a bolt that was created.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class CreateBoltUndo : public Undo
{
public:
    CreateBoltUndo() : Undo(QStringLiteral("Create Bolt"), CreateBolt) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
