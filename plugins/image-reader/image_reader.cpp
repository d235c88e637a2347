/*
 * Decodes an image with Qt and copies it row by row into a new four-channel raster.
 * loadRasterFromFile takes care of opening and closing the file and leaves the decoding to
 * readRaster, which also works on any other device. readRaster checks sizes before and after
 * decoding, brings the pixels to one format, and hands the raster over only once it is complete.
 */
#include "plugins/image-reader/image_reader.h"

#include "kernel/raster/raster.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <memory>

namespace krel {
namespace image_reader {

const QByteArray ImageReader::IdType = QByteArrayLiteral("krel.plugin.io.image_reader");

ImageReader::ImageReader()
    : RasterIOPlugin(IdType, {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif")},
                     IOPlugin::Input | IOPlugin::RasterFeature)
{
}

IOResult ImageReader::loadRasterFromFile(QFile* file, krel::Raster** raster) const
{
    if (!file || !raster)
        return {false, QStringLiteral("No file to read")};
    // A file the caller had already opened stays open afterwards; only one opened here is closed.
    const bool wasOpen = file->isOpen();
    if (!wasOpen && !file->open(QIODevice::ReadOnly))
        return {false, QStringLiteral("Could not open ") + file->fileName() + QStringLiteral(": ")
                           + file->errorString()};
    // The result is held until after the close below, so a failed read closes the file too. The
    // suffix is lower-cased: "Photo.PNG" gives "png".
    const IOResult result = readRaster(file, QFileInfo(file->fileName()).suffix().toLower().toLatin1(), raster);
    if (!wasOpen)
        file->close();
    return result;
}

IOResult ImageReader::readRaster(QIODevice* device, const QByteArray& format, krel::Raster** raster)
{
    if (!device || !raster)
        return {false, QStringLiteral("No image to read")};
    // The content decides: a file named .png that holds a JPEG still reads.
    QImageReader reader(device, format);
    reader.setDecideFormatFromContent(true);
    // Pixels come in as stored: an orientation noted in the file's metadata is not applied, so
    // width and height match the size checked below.
    reader.setAutoTransform(false);
    // Asks for the size without decoding the pixels; a format that cannot tell its size is refused
    // here.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {false, QStringLiteral("Not a readable image: ") + reader.errorString()};
    const int limit = int(Raster::MaxDimension);
    if (size.width() > limit || size.height() > limit)
        return {false, QStringLiteral("The image is %1 x %2 pixels; at most %3 pixels a side can be read")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(limit)};
    QImage image;
    // The first frame of an animation.
    if (!reader.read(&image) || image.isNull())
        return {false, QStringLiteral("Could not decode the image: ") + reader.errorString()};
    // A frame may differ from the size announced in the header.
    if (image.width() > limit || image.height() > limit)
        return {false, QStringLiteral("The decoded image is larger than %1 pixels a side").arg(limit)};
    // The copy below relies on 32-bit words with straight alpha, whatever the file held: palette,
    // grey or premultiplied.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // A failed conversion returns a null image, which must not reach the copy.
    if (image.isNull())
        return {false, QStringLiteral("Not enough memory to convert the image")};

    const auto w = unsigned(image.width());
    const auto h = unsigned(image.height());
    // Held by a unique_ptr so that the early return below frees it.
    auto result = std::make_unique<Raster>(w, h, RGBA8, Color());
    if (result->width() != w || result->height() != h || !result->pixelData())
        return {false, QStringLiteral("Not enough memory for a %1 x %2 raster").arg(w).arg(h)};
    for (unsigned y = 0; y < h; ++y) {
        // Rows are addressed by scanWidth, since a raster row may be longer than w * 4 bytes.
        unsigned char* row = result->pixelData() + std::size_t(y) * result->scanWidth();
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // An ARGB32 word lies in memory as B, G, R, A: the raster's order.
        std::memcpy(row, source, std::size_t(w) * 4);
#else
        // Elsewhere the word's bytes lie in another order, so each channel is taken out by value.
        for (unsigned x = 0; x < w; ++x) {
            row[4 * x] = uchar(qBlue(source[x]));
            row[4 * x + 1] = uchar(qGreen(source[x]));
            row[4 * x + 2] = uchar(qRed(source[x]));
            row[4 * x + 3] = uchar(qAlpha(source[x]));
        }
#endif
    }
    // Matches the straight alpha of ARGB32; ClipBolt, for one, picks its pixel rule by this flag.
    result->setIsPremultiplied(false);
    *raster = result.release();
    return {true, QString()};
}

} // namespace image_reader
} // namespace krel
