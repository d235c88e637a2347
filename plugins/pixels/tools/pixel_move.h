#pragma once
// The pixel move the raster select and transform tools share: the
// transform-pixels nodes a drag drives, each with its "Position" at the
// press, and the drag step that moves them with the scene's pixel
// selection.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"

#include <QList>

namespace krel {

class Node;
struct ToolContext;

} // namespace krel

namespace krel::pixels {

struct PixelMoveTarget
{
    Node* node = nullptr;
    point_d position;
};

// The node with its "Position" as it is now.
PixelMoveTarget pixelMoveTarget(Node* node);

// Appends a transform-pixels node to each selected node and returns them.
// With `keepUndoGroup` the group the appending opens stays open for the
// drag's changes; the caller closes it.
QList<PixelMoveTarget> appendPixelMoveTargets(bool keepUndoGroup);

// Puts every target at its press position plus the drag so far in whole
// scene units (halves away from zero), and moves the scene's pixel
// selection by the last step of that whole drag; nothing moves without
// targets.
void dragPixelMoveTargets(const QList<PixelMoveTarget>& targets, const ToolContext& context);

} // namespace krel::pixels
