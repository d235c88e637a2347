#pragma once
// Reads jpg, png and gif files into straight-alpha 8-bit rasters (bytes B,
// G, R, A) with Qt's image readers. The size is read before anything is
// decoded, so an image larger than a raster can hold is refused without
// allocating for it; a GIF gives its first frame.

#include "studio/plugins/io_plugin.h"

namespace krel {
namespace image_reader {

class ImageReader : public RasterIOPlugin
{
public:
    static const QByteArray IdType;

    ImageReader();

    // The file is opened and closed here; on success `raster` receives a
    // new raster the caller owns, on failure it is left alone and the
    // answer says why.
    IOResult loadRasterFromFile(QFile* file, krel::Raster** raster) const override;

    // The same for bytes already in memory; `format` is a suffix hint
    // ("png") or empty to decide from the content alone.
    static IOResult readRaster(QIODevice* device, const QByteArray& format, krel::Raster** raster);
};

} // namespace image_reader
} // namespace krel
