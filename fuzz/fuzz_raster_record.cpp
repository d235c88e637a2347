// Reads one raster record from arbitrary bytes and, when it reads cleanly,
// writes it again and reads that back: the reader must never crash, hang or
// allocate beyond what the input can justify, and what it accepts must
// survive a round trip. The same bytes then arrive as a clipboard payload
// under the raster type, alone and beside an image: a paste takes them only
// as a sound raster, else falls back to the image or to nothing.

#include "plugins/pixels/commands/raster_clipboard.h"

#include "kernel/raster/raster.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QMimeData>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fuzz_raster_record {

void checkClipboardPayload(const QByteArray& bytes)
{
    std::unique_ptr<krel::Raster> read(krel::pixels::RasterClipboard::readRecord(bytes));
    if (read && !krel::pixels::RasterClipboard::isSound(*read))
        std::abort();

    QMimeData alone;
    alone.setData(QString::fromLatin1(krel::Raster::RasterMime), bytes);
    std::unique_ptr<krel::Raster> pasted(krel::pixels::RasterClipboard::fromMimeData(&alone));
    if (bool(pasted) != bool(read) || (pasted && !krel::pixels::RasterClipboard::isSound(*pasted)))
        std::abort();

    QMimeData beside;
    QImage image(2, 3, QImage::Format_ARGB32);
    image.fill(0xff336699u);
    beside.setImageData(image);
    beside.setData(QString::fromLatin1(krel::Raster::RasterMime), bytes);
    std::unique_ptr<krel::Raster> either(krel::pixels::RasterClipboard::fromMimeData(&beside));
    if (!either || !krel::pixels::RasterClipboard::isSound(*either))
        std::abort();
    if (!read && (either->width() != 2 || either->height() != 3))
        std::abort();
}

} // namespace fuzz_raster_record

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    fuzz_raster_record::checkClipboardPayload(bytes);
    QDataStream in(bytes);
    krel::Raster raster;
    in >> raster;
    if (in.status() != QDataStream::Ok) {
        if (!raster.isNull() || raster.pixelData())
            std::abort();
        return 0;
    }
    if (raster.byteSize != quint64(raster.height()) * raster.scanWidth())
        std::abort();
    if (raster.pixelData() && raster.scanWidth() < raster.width() * raster.pitch())
        std::abort();

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << raster;
    }
    QDataStream in2(again);
    krel::Raster back;
    in2 >> back;
    if (in2.status() != QDataStream::Ok)
        std::abort();
    return 0;
}
