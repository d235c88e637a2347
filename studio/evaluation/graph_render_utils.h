#pragma once
// Turns the output of one node into a raster for whoever asks: library
// icons and previews, the raster source picker, library items made rasters.
//
// Scaffolding: the entry point and its contract exist; reading a node's
// existing cache and the background render through a render waiter come
// with the cache manager proper. Until then the callback is never called,
// which callers already handle (no cache and no open project).
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "kernel/raster/pixel_format.h"

#include <functional>

namespace krel {

class Node;
class Raster;

class GraphRenderUtils
{
public:
    GraphRenderUtils();

    // Hands the node's raster, fitted into `bounds` when they are valid and
    // at its own size otherwise, to `callback`: at once when the node has a
    // cache, else once the node has been evaluated in the background (only
    // while a project is open). The raster lives only for the call; null
    // when the node's output is neither raster nor vector.
    void rasterFromNode(Node* node, const bounds_base<double>& bounds, const std::function<void(Raster*)>& callback);

    PixelFormat format() const { return m_format; }

private:
    PixelFormat m_format;
};

} // namespace krel
