#pragma once
// The record that restores every connection of one port.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class PortUndo : public Undo
{
public:
    PortUndo() : Undo(QStringLiteral("Port Connection"), Port) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
