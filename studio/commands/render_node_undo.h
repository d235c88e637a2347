#pragma once
// The record that restores the render channels of one scene node in its layer.
//
// Scaffolding (least version): the type, the default name and the base
// stream (the name) that reading a stack back needs; the record's own data,
// undo and redo come with the node and layer records.

#include "studio/graph/undo.h"

namespace krel {

class RenderNodeUndo : public Undo
{
public:
    RenderNodeUndo() : Undo(QStringLiteral("Render Node"), RenderNode) {}

    void undo() override {}
    void redo() override {}
};

} // namespace krel
