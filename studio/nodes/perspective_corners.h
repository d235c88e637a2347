#pragma once
// What the vector and the raster perspective deforms do alike with their
// corners: a source rectangle given by two opposite corners and a target
// quad A, B, C, D that the rectangle is mapped onto. These functions reset
// the quad to the rectangle, fit the rectangle to what the node draws and
// seed both from a box; the canvas handles (PerspectiveGraphicLayer) read
// the same parameters. Each kind says where its corners live.
//
// Threading: GUI thread only, as every parameter edit.

#include "kernel/geometry/primitives.h"

namespace krel {

class Node;

// The parameters a perspective deform keeps its rectangle, quad and mode in.
// The source corners follow each other (A, B), as do the quad's (A..D).
struct PerspectiveParameterIds
{
    unsigned int sourceA = 0;
    unsigned int targetA = 0;
    unsigned int overlayMode = 0;
    // The overlay mode's value that places the source rectangle.
    int sourceMode = 0;
};

// Sets the quad to the source rectangle's corners: A at the least x and
// y, then B, C and D clockwise on screen.
void resetPerspectiveTarget(Node* node, const PerspectiveParameterIds& ids);
// Sets the source rectangle to the global bounds of the node's scene cache
// in the scene's first channel; false, changing nothing, without such a
// cache or while its bounds are not measured yet.
bool fitPerspectiveSource(Node* node, const PerspectiveParameterIds& ids);
// Sets the source rectangle to the box and the quad to its corners.
void seedPerspective(Node* node, const PerspectiveParameterIds& ids, const bounds_d& box);

} // namespace krel
