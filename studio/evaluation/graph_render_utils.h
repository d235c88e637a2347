#pragma once
// Turns the output of one node into a raster for whoever asks: library
// icons and previews, the raster source picker, library items made rasters.
// A node that already has a cache is read at once; otherwise a render
// waiter makes a cache, has it evaluated in the background and calls back
// when the evaluation is complete.
//
// The background path needs the application's cache manager and its
// project-closing signal; the application object installs them. Without
// them (tools, tests that install nothing) only the first path exists.
//
// Threading: GUI thread only. The pixel conversions run in strips on the
// global thread pool and are joined before they return.

#include "kernel/geometry/primitives.h"
#include "kernel/raster/color.h"
#include "kernel/raster/pixel_format.h"

#include <functional>

class QObject;

namespace krel {

class CacheManager;
class Graphic;
class Node;
class NodeCache;
class Raster;
class RenderCancel;

class GraphRenderUtils
{
public:
    GraphRenderUtils();

    // Hands the node's raster, fitted into `bounds` when they are valid and
    // at its own size otherwise, to `callback`: at once when the node has a
    // cache, else once the node has been evaluated in the background (only
    // while a project is open). The raster lives only for the call; null
    // when the node's output is neither raster nor vector. A cache that is
    // being evaluated is not read: the background path is taken instead.
    void rasterFromNode(Node* node, const bounds_base<double>& bounds, const std::function<void(Raster*)>& callback);

    PixelFormat format() const { return m_format; }

    // `application` sends projectWillClose(krel::Project*), which cancels
    // waiting renders. Null uninstalls.
    static void installServices(CacheManager* manager, QObject* application);
    static CacheManager* cacheManager();
    static QObject* application();

private:
    PixelFormat m_format;
};

// The cache's default output as a raster: a raster output fitted into the
// bounds (when valid) and brought to `format`; a vector output drawn at the
// scale that fits the scene into the bounds, in `format`. Null for any other
// output (and `owned` untouched); otherwise `owned` is set and the caller
// frees the result.
Raster* renderCache(NodeCache* cache, const bounds_base<double>& bounds, bool* owned, PixelFormat format);

// Draws a graphic output as the scene shows it: the scene's bounds (the
// graphic's own for a graph that is not a scene) fitted into `bounds` (the
// scene's size when unset), its offset kept, on the scene's background
// unless it is transparent. Null when the size is not a usable raster size.
Raster* renderGraphicOutput(NodeCache* cache, const bounds_base<double>& bounds, PixelFormat format);

// What `renderGraphicOutput` reads of the cache besides the graphic, read on
// the GUI thread so that the drawing itself can happen on any thread.
struct GraphicOutputPage
{
    bool scene = false;
    bounds_d bounds;
    point_d offset;
    bool opaque = false;
    Color background;
};
GraphicOutputPage graphicOutputPage(NodeCache* cache);
// The drawing of `renderGraphicOutput` from a page read before; any thread,
// the graphic being one nobody writes meanwhile. A set `cancel` stops the
// drawing early; what it returns then is incomplete.
Raster* renderGraphicOnPage(const GraphicOutputPage& page, Graphic* graphic, const bounds_base<double>& bounds,
                            PixelFormat format, const RenderCancel* cancel = nullptr);

// The bounds callers pass for "at the natural size": left and top at the
// largest double, right and bottom at the lowest.
bool isUnsetRenderBounds(const bounds_base<double>& bounds);

// A copy of `source` in 8-bit RGBA, same size and position. 16-bit values
// become (c + 128) / 257; grey gives equal colour channels; formats without
// alpha become opaque. Null for an unknown format.
Raster* convertToRGBA8(const Raster& source);

} // namespace krel
