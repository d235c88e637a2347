#pragma once
// The record that restores where layers sit in the layer tree.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class LayerOrderUndo : public Undo
{
public:
    LayerOrderUndo() : Undo(QStringLiteral("Layer Order Change"), LayerOrder) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
