#pragma once
// The record that restores which layer a set of scene nodes belongs to.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class LayerUndo : public Undo
{
public:
    LayerUndo() : Undo(QStringLiteral("Layer Undo"), Layer) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
