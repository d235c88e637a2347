// The raster record: version, the pixels as an embedded image (PNG through
// Qt's image stream form), then the geometry and settings.
//
// Reading trusts the decoded image, never the recorded sizes: the raster
// takes its width, height, format and scan width from the image, and a
// record that is cut short or whose image is missing where the sizes say
// there are pixels leaves a null raster and a failed stream.

#include "kernel/raster/raster_record.h"

#include "kernel/raster/raster.h"

#include <QIODevice>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace krel {

namespace {

constexpr qint16 RecordVersion = 3;

// Deflate cannot shrink data by more than about 1032:1, so an image that
// declares more pixel bytes than that ratio allows for the bytes left in
// the stream is corrupt; refusing it keeps a tiny hostile record from
// making the decoder allocate gigabytes.
constexpr quint64 MaxInflateRatio = 1100;
constexpr quint64 InflateSlack = 64 * 1024;

bool readRecordImage(QDataStream& s, QImage& image)
{
    qint32 marker = 0;
    s >> marker;
    if (s.status() != QDataStream::Ok)
        return false;
    if (marker == 0) {
        image = QImage();
        return true;
    }
    QIODevice* device = s.device();
    if (!device) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    QImageReader reader(device, "png");
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > int(Raster::MaxDimension) || size.height() > int(Raster::MaxDimension)) {
            s.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        const QImage::Format format = reader.imageFormat();
        const int bits = format == QImage::Format_Invalid ? 8 : QImage::toPixelFormat(format).bitsPerPixel();
        const quint64 raw = quint64(size.width()) * quint64(size.height()) * quint64(std::max(1, bits / 8));
        if (!device->isSequential()) {
            const qint64 left = std::max<qint64>(0, device->size() - device->pos());
            if (raw > (quint64(left) + InflateSlack) * MaxInflateRatio) {
                s.setStatus(QDataStream::ReadCorruptData);
                return false;
            }
        }
    }
    image = reader.read();
    if (image.isNull()) {
        s.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

} // namespace

namespace {

// The PNG writer's quality for deflate's fastest level (Qt maps quality q
// to level (100 - q) * 9 / 91).
constexpr int QuickPngQuality = 80;

// The image as Qt's image stream form writes it: a marker, then the PNG;
// `quality` below zero is the writer's default.
void writeRecordImage(QDataStream& s, const QImage& image, int quality)
{
    if (quality < 0 || image.isNull() || !s.device()) {
        s << image;
        return;
    }
    s << qint32(1);
    QImageWriter writer(s.device(), "png");
    writer.setQuality(quality);
    if (!writer.write(image))
        s.setStatus(QDataStream::WriteFailed);
}

void writeRecord(QDataStream& s, const Raster& r, int quality)
{
    // Formats without an image form (three-channel rasters, unknown values)
    // and rasters without pixels are recorded as null rasters, so that every
    // record written reads back.
    const QImage image = (r.format() == RGB8 || r.format() == RGB16) ? QImage() : r.toQImage();
    const bool hasImage = !image.isNull();
    const bool noPixels = r.width() == 0 || r.height() == 0;
    s << RecordVersion;
    writeRecordImage(s, image, quality);
    s << qint32(hasImage || noPixels ? r.width() : 0) << qint32(hasImage || noPixels ? r.height() : 0);
    s << qint32(r.pitch()) << qint32(r.channelCount()) << qint32(r.channelSize());
    s << r.position.x << r.position.y << r.isPremultiplied() << qint32(r.format()) << r.hasAlpha;
    s << r.colorSpace << r.color << qint32(r.attributes());
}

} // namespace

QDataStream& operator<<(QDataStream& s, const Raster& r)
{
    writeRecord(s, r, -1);
    return s;
}

void writeQuickRasterRecord(QDataStream& s, const Raster& r)
{
    writeRecord(s, r, QuickPngQuality);
}

QDataStream& operator>>(QDataStream& s, Raster& r)
{
    if (s.status() != QDataStream::Ok) {
        r = Raster();
        return s;
    }
    qint16 version = 0;
    s >> version;
    QImage image;
    if (s.status() == QDataStream::Ok)
        readRecordImage(s, image);

    qint32 width = 0, height = 0, pitch = 0, channelCount = 0, channelSize = 0, format = 0, attributes = 0;
    double x = 0.0, y = 0.0;
    bool premultiplied = false, hasAlpha = false;
    QColorSpace colorSpace;
    Color color(false);
    s >> width >> height >> pitch >> channelCount >> channelSize >> x >> y >> premultiplied >> format >> hasAlpha;
    s >> colorSpace >> color;
    if (version >= 3)
        s >> attributes;

    if (s.status() != QDataStream::Ok) {
        r = Raster();
        return s;
    }
    if (image.isNull() && width != 0 && height != 0) {
        r = Raster();
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }

    r.position = point_d(x, y);
    r.colorSpace = colorSpace;
    r.color = color;
    if (version >= 3)
        r.m_attributes = attributes;

    if (image.isNull()) {
        // A null raster: sizes as recorded (one of them is 0), channel data
        // derived from the format so that nothing disagrees with the
        // missing buffer.
        r.release();
        r.m_channelCount = 0;
        r.m_channelSize = 0;
        r.hasAlpha = false;
        r.init(unsigned(std::max(0, width)), unsigned(std::max(0, height)), PixelFormat(format));
        r.byteSize = 0;
        r.m_premultiplied = premultiplied;
        r.attach();
        return s;
    }

    if (!r.takeImage(image)) {
        // The writer never produces other image formats; a decoded PNG of
        // another kind still carries straight colour.
        r.takeImage(image.convertToFormat(QImage::Format_ARGB32));
    }
    if (premultiplied)
        r.premultiply();
    else
        r.demultiply();
    r.attach();
    return s;
}

} // namespace krel
