/*
 * Moves rasters to and from the clipboard in two forms, a plain image for other programs and a
 * record read back by readRecord. Reading tries the record first and falls back to the image. Both
 * ways end in isSound, so a raster is returned only if its format, sizes and buffer agree.
 */
#include "plugins/pixels/commands/raster_clipboard.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_record.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QImage>
#include <QMimeData>

#include <memory>

namespace krel::pixels {

void RasterClipboard::write(const Raster& raster)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* data = new QMimeData();
    // A deep copy: the raster's image only borrows its pixels.
    data->setImageData(raster.toQImage().copy());
    QByteArray record;
    {
        // The clipboard's record lives only until the next copy: written for
        // speed, read by the same reader as stored records.
        QDataStream out(&record, QIODevice::WriteOnly);
        writeQuickRasterRecord(out, raster);
    }
    data->setData(QString::fromLatin1(Raster::RasterMime), record);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

bool RasterClipboard::isSound(const Raster& raster)
{
    switch (raster.format()) {
    case RGB8:
    case RGBA8:
    case RGB16:
    case RGBA16:
    case Gray8:
    case Gray16: break;
    default: return false;
    }
    if (raster.width() == 0 || raster.height() == 0 || raster.width() > Raster::MaxDimension ||
        raster.height() > Raster::MaxDimension)
        return false;
    // A row must have room for its pixels: width 100 with pitch 4 needs a scan width of at least
    // 400.
    if (!raster.pixelData() || raster.pitch() == 0 || raster.scanWidth() < raster.width() * raster.pitch())
        return false;
    // Multiplied in 64 bits, as height times scan width can exceed 32. Height 50 with scan width
    // 400 needs 20000 bytes.
    return raster.byteSize >= quint64(raster.height()) * raster.scanWidth();
}

Raster* RasterClipboard::readRecord(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    QDataStream in(bytes);
    std::unique_ptr<Raster> raster(new Raster());
    in >> *raster;
    // A record cut short leaves the stream in an error status; one that reads to the end can still
    // carry sizes that disagree, hence both tests.
    if (in.status() != QDataStream::Ok || !isSound(*raster))
        return nullptr;
    return raster.release();
}

Raster* RasterClipboard::fromMimeData(const QMimeData* data)
{
    if (!data)
        return nullptr;
    const QString mime = QString::fromLatin1(Raster::RasterMime);
    // A record that fails its checks does not end the paste: control falls through to the image.
    if (data->hasFormat(mime))
        if (Raster* raster = readRecord(data->data(mime)))
            return raster;
    if (!data->hasImage())
        return nullptr;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return nullptr;
    std::unique_ptr<Raster> raster(new Raster(image, true));
    return isSound(*raster) ? raster.release() : nullptr;
}

bool RasterClipboard::offersRaster(const QMimeData* data)
{
    return data && (data->hasImage() || data->hasFormat(QString::fromLatin1(Raster::RasterMime)));
}

} // namespace krel::pixels
