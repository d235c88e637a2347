/*
 * Fills in registration records for raster kinds and creates empty grey rasters for selections and
 * masks.
 */
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"

#include "kernel/raster/raster.h"

#include <algorithm>

namespace krel::pixels {

NodeInformation rasterNodeInfo(const QByteArray& id, std::function<Node*()> factory, const QByteArray& category,
                               qint32 inputType, qint32 outputType)
{
    NodeInformation info(std::move(factory));
    info.id = id;
    info.categories.append(NodeInformation::NodeCategoryIds::Raster);
    if (!category.isEmpty())
        info.categories.append(category);
    info.inputType = inputType;
    info.outputType = outputType;
    return info;
}

Raster* blankSelectionRaster(const Scene* scene, double width, double height)
{
    // The limit is applied before the cast, because converting a double beyond the range of
    // unsigned is undefined. 10.9 gives 10, and a NaN fails the comparison and gives 0.
    const auto side = [](double v) { return v > 0 ? unsigned(std::min(v, double(Raster::MaxDimension))) : 0u; };
    // A scene with colour depth 0 gets the same 8-bit format as no scene.
    const PixelFormat format = scene && scene->colorDepth() != 0 ? Gray16 : Gray8;
    return new Raster(side(width), side(height), format, Color(0.0, 0.0, 0.0, 0.0, 1.0));
}

} // namespace krel::pixels
