#include "studio/evaluation/graph_render_utils.h"

namespace krel {

GraphRenderUtils::GraphRenderUtils() : m_format(RGBA8) {}

void GraphRenderUtils::rasterFromNode(Node* node, const bounds_base<double>& bounds,
                                      const std::function<void(Raster*)>& callback)
{
    // Without a cache to read and no render waiter yet, nothing is delivered.
    (void)node;
    (void)bounds;
    (void)callback;
}

} // namespace krel
