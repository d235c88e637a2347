#pragma once
// The raster clipboard of the raster commands: a copy puts an image and the
// raster's record (under `Raster::RasterMime`) on the application's main
// clipboard; a paste takes the record when it reads back as a sound raster,
// else the image. Clipboard data comes from outside the program (another
// process may put anything under our type), so the record is checked:
// stream status, a known format, sizes within the raster limit and every
// pixel byte present.
//
// Threading: GUI thread only (the clipboard's).

#include <QByteArray>

class QMimeData;

namespace krel {

class Raster;

} // namespace krel

namespace krel::pixels {

class RasterClipboard
{
public:
    // Writes the raster's image and record as the main clipboard's data.
    static void write(const Raster& raster);
    // A new raster read from a raster record (owned by the caller), or null
    // when the bytes are not one whole, sound raster with pixels.
    static Raster* readRecord(const QByteArray& bytes);
    // The record when it reads soundly, else the data's image; null when
    // neither gives pixels. The caller owns the result.
    static Raster* fromMimeData(const QMimeData* data);
    // Whether the data offers an image or a raster record.
    static bool offersRaster(const QMimeData* data);
    // Whether a raster has pixels that agree with its sizes and format.
    static bool isSound(const Raster& raster);
};

} // namespace krel::pixels
