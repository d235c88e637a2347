#include "raster_test_util.h"

#include "support/pool_hold.h"
#include "support/test_support.h"

#include "kernel/raster/raster_record.h"
#include "kernel/raster/strips.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryFile>
#include <QThreadPool>

#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace raster_record_test {

using namespace krel;
using namespace krel::test;

struct Fields {
    qint16 version = 3;
    qint32 width = 0, height = 0, pitch = 0, channelCount = 0, channelSize = 0;
    double x = 0, y = 0;
    bool premultiplied = false;
    qint32 format = 0;
    bool hasAlpha = false;
    qint32 attributes = 0;
};

// A record written field by field, with any image (or raw bytes in its
// place).
QByteArray record(const Fields& f, const QImage& image, const QByteArray& rawImage = QByteArray())
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << f.version;
    if (!rawImage.isEmpty())
        out.writeRawData(rawImage.constData(), rawImage.size());
    else
        out << image;
    out << f.width << f.height << f.pitch << f.channelCount << f.channelSize << f.x << f.y << f.premultiplied
        << f.format << f.hasAlpha << QColorSpace(QColorSpace::SRgb) << Color(false);
    if (f.version >= 3)
        out << f.attributes;
    return bytes;
}

std::uint32_t crc32(const QByteArray& data)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    }
    return c ^ 0xFFFFFFFFu;
}

void appendChunk(QByteArray& png, const QByteArray& type, const QByteArray& data)
{
    QDataStream out(&png, QIODevice::Append);
    out << quint32(data.size());
    png.append(type).append(data);
    QDataStream out2(&png, QIODevice::Append);
    out2 << crc32(type + data);
}

// The marker of a non-null image, then a PNG that declares the given size
// and carries a few bytes of data at most.
QByteArray hostilePng(quint32 w, quint32 h)
{
    QByteArray png("\x00\x00\x00\x01\x89PNG\r\n\x1a\n", 12);
    QByteArray ihdr;
    QDataStream d(&ihdr, QIODevice::WriteOnly);
    d << w << h << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

Raster sample(PixelFormat format, unsigned w = 5, unsigned h = 4)
{
    Raster r(w, h, format, rgba(0, 0, 0, 0));
    scramble(r, 5);
    if (r.hasAlpha) {
        // Opaque enough that straight colour survives premultiplying.
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                if (format == RGBA8)
                    pixelAt(r, x, y)[3] = 255;
                else
                    setWords(r, x, y, {wordsAt(r, x, y)[0], wordsAt(r, x, y)[1], wordsAt(r, x, y)[2], 65535});
            }
    }
    return r;
}

TEST(RasterRecord, StartsWithVersionThree)
{
    const QByteArray bytes = toBytes(sample(RGBA8));
    QDataStream in(bytes);
    qint16 version = 0;
    in >> version;
    EXPECT_EQ(version, 3);
    qint32 marker = 0;
    in >> marker;
    EXPECT_EQ(marker, 1);
}

TEST(RasterRecord, PremultipliedRgba8RoundTrip)
{
    Raster r(6, 3, RGBA8, rgba(0.8, 0.4, 0.2, 0.5));
    r.premultiply();
    r.position = point_d(-3.5, 7);
    r.setAttributes(0x5, true);
    r.color = rgba(0.25, 0.5, 0.75, 1);
    r.colorSpace = QColorSpace(QColorSpace::DisplayP3);

    Raster back;
    ASSERT_EQ(fromBytes(toBytes(r), back), QDataStream::Ok);
    EXPECT_TRUE(back == r);
    EXPECT_EQ(back.position, point_d(-3.5, 7));
    EXPECT_TRUE(back.isPremultiplied());
    EXPECT_EQ(back.colorSpace, QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(back.attributes(), 0x5);
    EXPECT_TRUE(back.color == r.color);
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 6; ++x)
            for (unsigned i = 0; i < 4; ++i)
                EXPECT_NEAR(pixelAt(back, x, y)[i], pixelAt(r, x, y)[i], 1);
}

TEST(RasterRecord, StraightPixelsComeBackExactly)
{
    for (PixelFormat f : {RGBA8, RGBA16, Gray8, Gray16}) {
        const Raster r = sample(f);
        Raster back;
        ASSERT_EQ(fromBytes(toBytes(r), back), QDataStream::Ok) << f;
        EXPECT_EQ(back.format(), f);
        EXPECT_EQ(back.width(), r.width());
        EXPECT_EQ(back.height(), r.height());
        EXPECT_FALSE(back.isPremultiplied());
        for (unsigned y = 0; y < r.height(); ++y)
            EXPECT_EQ(std::memcmp(pixelAt(back, 0, y), pixelAt(r, 0, y), r.width() * r.pitch()), 0) << f;
    }
}

TEST(RasterRecord, GreyFlagReadsBackFalse)
{
    Raster g = sample(Gray8);
    g.setIsPremultiplied(true);
    Raster back;
    ASSERT_EQ(fromBytes(toBytes(g), back), QDataStream::Ok);
    EXPECT_FALSE(back.isPremultiplied());
}

TEST(RasterRecord, NullRasterRoundTrip)
{
    Raster n;
    n.position = point_d(4, -2);
    Raster back = sample(RGBA8);
    ASSERT_EQ(fromBytes(toBytes(n), back), QDataStream::Ok);
    EXPECT_TRUE(back.isNull());
    EXPECT_EQ(back.pixelData(), nullptr);
    EXPECT_EQ(back.position, point_d(4, -2));
    EXPECT_TRUE(back == n);

    Raster flat(5, 0, RGBA8, rgba(0, 0, 0, 0));
    ASSERT_EQ(fromBytes(toBytes(flat), back), QDataStream::Ok);
    EXPECT_TRUE(back == flat);
    EXPECT_FALSE(back.isNull());
}

TEST(RasterRecord, ThreeChannelRastersAreRecordedWithoutPixels)
{
    Raster rgb(4, 4, RGB8, rgba(1, 0, 0, 1));
    rgb.position = point_d(1, 2);
    Raster back = sample(RGBA8);
    ASSERT_EQ(fromBytes(toBytes(rgb), back), QDataStream::Ok);
    EXPECT_TRUE(back.isNull());
    EXPECT_EQ(back.format(), RGB8);
    EXPECT_EQ(back.position, point_d(1, 2));
}

// The clipboard's quick record reads back as the stored record does, for
// every kind of raster a record holds, and its image stays a PNG.
TEST(RasterRecord, QuickRecordsReadBackAsStoredRecordsDo)
{
    Raster premultiplied(7, 5, RGBA8, rgba(0.8, 0.4, 0.2, 0.5));
    premultiplied.premultiply();
    premultiplied.position = point_d(-3.5, 7);
    premultiplied.setAttributes(0x5, true);
    Raster translucent = sample(RGBA8, 9, 6);
    scramble(translucent, 9);
    std::vector<Raster> cases {sample(RGBA8), sample(RGBA16), sample(Gray8), sample(Gray16), premultiplied,
                               translucent, Raster(), Raster(5, 0, RGBA8, rgba(0, 0, 0, 0)),
                               Raster(4, 4, RGB8, rgba(1, 0, 0, 1))};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Raster& r = cases[k];
        QByteArray quick;
        {
            QDataStream out(&quick, QIODevice::WriteOnly);
            writeQuickRasterRecord(out, r);
            ASSERT_EQ(out.status(), QDataStream::Ok) << k;
        }
        Raster fromQuick;
        Raster fromStored;
        ASSERT_EQ(fromBytes(quick, fromQuick), QDataStream::Ok) << k;
        ASSERT_EQ(fromBytes(toBytes(r), fromStored), QDataStream::Ok) << k;
        EXPECT_TRUE(fromQuick == fromStored) << k;
        EXPECT_EQ(fromQuick.isNull(), fromStored.isNull()) << k;
        EXPECT_EQ(fromQuick.position, fromStored.position) << k;
        EXPECT_EQ(fromQuick.attributes(), fromStored.attributes()) << k;
        EXPECT_EQ(fromQuick.isPremultiplied(), fromStored.isPremultiplied()) << k;
        for (unsigned y = 0; y < fromStored.height() && fromStored.pixelData(); ++y)
            EXPECT_EQ(std::memcmp(pixelAt(fromQuick, 0, y), pixelAt(fromStored, 0, y),
                                  fromStored.width() * fromStored.pitch()),
                      0)
                << k;
        if (!fromStored.isNull() && fromStored.width() > 0 && fromStored.height() > 0) {
            EXPECT_EQ(quick.mid(6, 4), QByteArray("\x89PNG", 4)) << k;
        }
    }
}

TEST(RasterRecord, VersionTwoKeepsAttributesAndLaterVersionsReadAsThree)
{
    Fields f;
    f.version = 2;
    f.width = 2;
    f.height = 2;
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(qRgba(10, 20, 30, 255));
    Raster target;
    target.setAttributes(0x40, true);
    QByteArray bytes = record(f, img);
    ASSERT_EQ(fromBytes(bytes, target), QDataStream::Ok);
    EXPECT_EQ(target.attributes(), 0x40);
    EXPECT_EQ(bytesAt(target, 1, 1), (std::vector<std::uint8_t> {30, 20, 10, 255}));

    f.version = 9;
    f.attributes = 0x3;
    ASSERT_EQ(fromBytes(record(f, img), target), QDataStream::Ok);
    EXPECT_EQ(target.attributes(), 0x3);
}

TEST(RasterRecord, GeometryComesFromTheImage)
{
    Fields f;
    f.width = 1000;
    f.height = 1000;
    f.pitch = 1;
    f.channelCount = 1;
    f.channelSize = 8;
    f.format = Gray8;
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(0);
    Raster r;
    ASSERT_EQ(fromBytes(record(f, img), r), QDataStream::Ok);
    EXPECT_EQ(r.format(), RGBA8);
    EXPECT_EQ(r.width(), 3u);
    EXPECT_EQ(r.height(), 2u);
    EXPECT_EQ(r.pitch(), 4u);
    EXPECT_EQ(r.byteSize, quint64(2) * r.scanWidth());

    // Images of other kinds (an opaque PNG decodes as RGB32) still give a
    // consistent raster.
    QImage opaque(4, 3, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    ASSERT_EQ(fromBytes(record(f, opaque), r), QDataStream::Ok);
    EXPECT_EQ(r.format(), RGBA8);
    EXPECT_EQ(r.width(), 4u);
    EXPECT_EQ(bytesAt(r, 3, 2), (std::vector<std::uint8_t> {3, 2, 1, 255}));
}

TEST(RasterRecord, NullImageWithSizeFails)
{
    Fields f;
    f.width = 100;
    f.height = 100;
    f.pitch = 4;
    f.channelCount = 4;
    f.channelSize = 8;
    f.format = RGBA8;
    Raster r = sample(RGBA8);
    EXPECT_NE(fromBytes(record(f, QImage()), r), QDataStream::Ok);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(r.pixelData(), nullptr);
}

TEST(RasterRecord, EveryTruncationGivesNullRasterAndFailedStream)
{
    Raster src = sample(RGBA8, 3, 2);
    src.premultiply();
    src.position = point_d(1, 1);
    const QByteArray full = toBytes(src);
    for (int n = 0; n < full.size(); ++n) {
        Raster r = sample(Gray8);
        const QDataStream::Status st = fromBytes(full.left(n), r);
        ASSERT_NE(st, QDataStream::Ok) << "cut at " << n;
        ASSERT_TRUE(r.isNull()) << "cut at " << n;
        ASSERT_EQ(r.pixelData(), nullptr);
    }
    Raster r;
    EXPECT_EQ(fromBytes(full, r), QDataStream::Ok);
}

TEST(RasterRecord, HostileImageSizesAreRefusedWithoutDecoding)
{
    Fields f;
    f.width = 1;
    f.height = 1;
    for (auto size : {std::pair<quint32, quint32>(100000, 10), std::pair<quint32, quint32>(16000, 16000),
                      std::pair<quint32, quint32>(0x7FFFFFFF, 0x7FFFFFFF)}) {
        Raster r = sample(RGBA8);
        EXPECT_NE(fromBytes(record(f, QImage(), hostilePng(size.first, size.second)), r), QDataStream::Ok);
        EXPECT_TRUE(r.isNull());
    }
}

TEST(RasterRecord, ReadingFromAFailedStreamGivesNull)
{
    QByteArray empty;
    QDataStream in(empty);
    qint32 dummy;
    in >> dummy;
    ASSERT_NE(in.status(), QDataStream::Ok);
    Raster r = sample(RGBA8);
    in >> r;
    EXPECT_TRUE(r.isNull());
}

// The record of an image is what Qt's own image stream writes, whether the
// PNG bytes were encoded for this write or kept from an earlier write of
// the same pixels; large images (not kept) too.
TEST(RasterRecord, ImageBytesAreQtsImageStreamFirstAndRepeatedWrites)
{
    struct Case {
        PixelFormat format;
        unsigned w, h;
        bool premultiplied;
    };
    const Case cases[] = {{RGBA8, 32, 32, true}, {RGBA8, 7, 5, false}, {Gray8, 9, 3, false},
                          {Gray16, 4, 4, false}, {RGBA16, 6, 2, false}, {RGBA8, 600, 600, true}};
    for (const Case& c : cases) {
        Raster r = sample(c.format, c.w, c.h);
        if (c.premultiplied)
            r.premultiply();
        QByteArray expected;
        {
            QDataStream out(&expected, QIODevice::WriteOnly);
            out << qint16(3) << r.toQImage();
        }
        for (int round = 0; round < 2; ++round) {
            const QByteArray bytes = toBytes(r);
            ASSERT_GE(bytes.size(), expected.size());
            EXPECT_EQ(bytes.left(expected.size()), expected) << c.format << " " << c.w << " round " << round;
        }
    }
}

// A changed pixel is written as changed, never as the bytes kept for the
// pixels before.
TEST(RasterRecord, ChangedPixelsAreWrittenAfresh)
{
    Raster r = sample(RGBA8, 8, 8);
    const QByteArray before = toBytes(r);
    pixelAt(r, 3, 4)[1] = std::uint8_t(pixelAt(r, 3, 4)[1] ^ 0x55);
    const QByteArray after = toBytes(r);
    EXPECT_NE(before, after);
    Raster back;
    ASSERT_EQ(fromBytes(after, back), QDataStream::Ok);
    EXPECT_EQ(pixelAt(back, 3, 4)[1], pixelAt(r, 3, 4)[1]);
}

// Records read again (the second read reuses the first's decoding) give the
// same pixels, leave the stream where the record ends, and share nothing
// with a raster read before and then painted on.
TEST(RasterRecord, RepeatedReadsGiveTheSamePixelsAndPosition)
{
    Raster r = sample(RGBA8, 16, 16);
    r.premultiply();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << r << qint32(1234) << r << qint32(5678);
    }
    QDataStream in(bytes);
    Raster first, second;
    qint32 a = 0, b = 0;
    in >> first;
    first.fill(rgba(0, 0, 1, 1));
    in >> a >> second >> b;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(a, 1234);
    EXPECT_EQ(b, 5678);
    EXPECT_TRUE(in.atEnd());
    ASSERT_EQ(second.width(), r.width());
    for (unsigned y = 0; y < r.height(); ++y)
        EXPECT_EQ(std::memcmp(pixelAt(second, 0, y), pixelAt(r, 0, y), r.width() * r.pitch()), 0) << y;
}

// A record read from a file reads as one read from memory.
TEST(RasterRecord, RecordsReadFromAFile)
{
    const Raster r = sample(Gray8, 10, 6);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    {
        QDataStream out(&file);
        out << r << r << qint32(99);
    }
    file.seek(0);
    QDataStream in(&file);
    Raster first, second;
    qint32 tail = 0;
    in >> first >> second >> tail;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(tail, 99);
    for (const Raster* back : {&first, &second})
        for (unsigned y = 0; y < r.height(); ++y)
            EXPECT_EQ(std::memcmp(pixelAt(*back, 0, y), pixelAt(r, 0, y), r.width()), 0) << y;
}

// Each raster reads back its own colour space, whichever spaces were read
// before it.
TEST(RasterRecord, ColourSpacesReadBackEachTheirOwn)
{
    const QColorSpace spaces[] = {QColorSpace(QColorSpace::DisplayP3), QColorSpace(QColorSpace::SRgb),
                                  QColorSpace(), QColorSpace(QColorSpace::AdobeRgb),
                                  QColorSpace(QColorSpace::DisplayP3)};
    for (int round = 0; round < 2; ++round) {
        for (const QColorSpace& space : spaces) {
            Raster r = sample(RGBA8, 3, 3);
            r.colorSpace = space;
            Raster back;
            ASSERT_EQ(fromBytes(toBytes(r), back), QDataStream::Ok);
            // Qt reads the empty profile of no colour space as an invalid
            // space of its own, which compares unequal to the null one.
            if (space.isValid()) {
                EXPECT_EQ(back.colorSpace, space) << round;
            } else {
                EXPECT_FALSE(back.colorSpace.isValid()) << round;
            }
            EXPECT_EQ(toBytes(back), toBytes(r)) << "written again as read, round " << round;
        }
    }
}

// A record ends in the colour space as Qt writes it, whatever spaces were
// written before: spaces taking turns, more of them than a writer keeps, a
// raster's own space changed after it was written, and no space at all.
TEST(RasterRecord, ColourSpaceBytesAreQtsOwnWhateverWasWrittenBefore)
{
    QColorSpace own(QColorSpace::Primaries::AdobeRgb, 2.0f);
    const QColorSpace spaces[] = {QColorSpace(QColorSpace::SRgb),      QColorSpace(QColorSpace::DisplayP3),
                                  QColorSpace(),                       QColorSpace(QColorSpace::AdobeRgb),
                                  QColorSpace(QColorSpace::SRgbLinear), QColorSpace(QColorSpace::Primaries::ProPhotoRgb, 2.2f),
                                  QColorSpace(QColorSpace::Primaries::AdobeRgb, 1.5f),
                                  QColorSpace(QColorSpace::ProPhotoRgb), QColorSpace(QColorSpace::Primaries::SRgb, 1.8f),
                                  QColorSpace(QColorSpace::Primaries::DciP3D65, 2.4f), QColorSpace(QColorSpace::SRgb),
                                  QColorSpace::fromIccProfile(QColorSpace(QColorSpace::DisplayP3).iccProfile())};
    auto expectQtsTail = [](const Raster& r, const std::string& what) {
        QByteArray tail;
        {
            QDataStream out(&tail, QIODevice::WriteOnly);
            out << r.colorSpace << r.color << qint32(r.attributes());
        }
        const QByteArray bytes = toBytes(r);
        EXPECT_EQ(bytes.right(tail.size()), tail) << what;
    };
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(spaces); ++i) {
            Raster r = sample(RGBA8, 3, 3);
            r.colorSpace = spaces[i];
            expectQtsTail(r, "space " + std::to_string(i) + " round " + std::to_string(round));
        }
    }
    // A space only this raster holds, changed in place after each write.
    Raster r = sample(RGBA8, 3, 3);
    r.colorSpace = own;
    own = QColorSpace();
    const float gammas[] = {2.0f, 1.0f, 2.6f, 1.0f};
    for (float gamma : gammas) {
        r.colorSpace.setTransferFunction(QColorSpace::TransferFunction::Gamma, gamma);
        expectQtsTail(r, "gamma " + std::to_string(gamma));
        r.colorSpace.setPrimaries(QColorSpace::Primaries::SRgb);
        expectQtsTail(r, "primaries changed, gamma " + std::to_string(gamma));
        r.colorSpace.setPrimaries(QColorSpace::Primaries::AdobeRgb);
    }
}

// Pixels that differ from row to row and column to column but deflate
// quickly, unlike noise: these tests encode images of a megabyte.
void fillPattern(Raster& r, unsigned seed)
{
    const unsigned rowBytes = r.width() * r.pitch();
    for (unsigned y = 0; y < r.height(); ++y) {
        unsigned char* row = pixelAt(r, 0, y);
        for (unsigned i = 0; i < rowBytes; ++i)
            row[i] = std::uint8_t((i / 5) * 3 + y * 7 + seed + ((i ^ y) & 0x10));
    }
}

// The record as Qt's image stream writes it, for a raster, a copy of it, a
// raster of the same size with one pixel of its own and the first raster
// again, in one stream: sizes just within and just beyond the pixel bytes
// that are kept whole as keys (1 MiB), in every format with an image form.
TEST(RasterRecord, RecordsAroundTheKeptSizeAreQtsImageStream)
{
    struct Case {
        PixelFormat format;
        unsigned w, h;
    };
    const Case cases[] = {{RGBA8, 512, 512}, {RGBA8, 513, 512},  {Gray8, 1024, 1024}, {Gray8, 1025, 1024},
                          {Gray16, 724, 724}, {Gray16, 725, 724}, {RGBA16, 362, 362}, {RGBA16, 363, 362}};
    unsigned seed = 40;
    for (const Case& c : cases) {
        Raster r(c.w, c.h, c.format, rgba(0, 0, 0, 0));
        fillPattern(r, ++seed);
        const Raster copy = r;
        Raster other = r;
        pixelAt(other, c.w - 1, c.h - 1)[0] ^= 0x01;
        QByteArray written;
        {
            QDataStream out(&written, QIODevice::WriteOnly);
            out << r << copy << other << r;
        }
        const Raster* const order[] = {&r, &copy, &other, &r};
        auto plain = [](const Raster& raster) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint16(3) << raster.toQImage();
            return bytes;
        };
        const QByteArray plainR = plain(r), plainOther = plain(other);
        const QByteArray* const plains[] = {&plainR, &plainR, &plainOther, &plainR};
        // The fields after the image are alike in all four records.
        const int tail = (written.size() - 3 * plainR.size() - plainOther.size()) / 4;
        ASSERT_GT(tail, 0);
        int at = 0;
        for (const QByteArray* p : plains) {
            EXPECT_EQ(written.mid(at, p->size()), *p) << c.format << " " << c.w << "x" << c.h << " at " << at;
            EXPECT_EQ(written.mid(at + p->size(), tail), written.right(tail)) << c.format << " " << c.w;
            at += p->size() + tail;
        }
        EXPECT_EQ(at, written.size());
        QDataStream in(written);
        for (const Raster* each : order) {
            Raster back;
            in >> back;
            ASSERT_EQ(in.status(), QDataStream::Ok);
            ASSERT_EQ(back.width(), c.w);
            ASSERT_EQ(back.height(), c.h);
            for (unsigned y = 0; y < c.h; ++y)
                ASSERT_EQ(std::memcmp(pixelAt(back, 0, y), pixelAt(*each, 0, y), c.w * each->pitch()), 0)
                    << c.format << " " << c.w << "x" << c.h << " row " << y;
        }
        EXPECT_TRUE(in.atEnd());
    }
}

// A large raster changed after it was written is written with its new
// pixels, wherever the change lies (its first row, a middle row, its last
// pixel), and a change undone writes the first bytes again.
TEST(RasterRecord, ChangedLargeRastersAreWrittenAfresh)
{
    Raster r(520, 520, RGBA8, rgba(0, 0, 0, 0));
    fillPattern(r, 77);
    const QByteArray first = toBytes(r);
    auto plain = [](const Raster& raster) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(3) << raster.toQImage();
        return bytes;
    };
    const unsigned spots[][2] = {{0, 0}, {300, 257}, {519, 519}};
    for (const auto& spot : spots) {
        unsigned char& byte = pixelAt(r, spot[0], spot[1])[2];
        byte = std::uint8_t(byte ^ 0x80);
        const QByteArray changed = toBytes(r);
        const QByteArray expected = plain(r);
        EXPECT_NE(changed, first) << spot[0] << "," << spot[1];
        EXPECT_EQ(changed.left(expected.size()), expected) << spot[0] << "," << spot[1];
        byte = std::uint8_t(byte ^ 0x80);
        EXPECT_EQ(toBytes(r), first) << spot[0] << "," << spot[1];
    }
    forgetKeptRecordImages();
    EXPECT_EQ(toBytes(r), first) << "encoded afresh";
}

// Large records read again (the second read reuses the first's decoding)
// give the same pixels and share nothing with a raster read before; a
// damaged or cut copy of a record read before still fails.
TEST(RasterRecord, LargeRecordsReadAgainAndDamagedOnesFail)
{
    Raster r(700, 500, RGBA8, rgba(0, 0, 0, 0));
    scramble(r, 91);
    r.premultiply();
    const QByteArray one = toBytes(r);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << r << qint32(7) << r;
    }
    QDataStream in(bytes);
    Raster first, second;
    qint32 between = 0;
    in >> first;
    first.fill(rgba(0, 0, 1, 1));
    in >> between >> second;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(between, 7);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(pixelBytes(second), pixelBytes(r));

    // The PNG starts after the version and the marker; its first chunk
    // (IHDR) ends at 33, and the image data lies well after.
    const int png = 6;
    QByteArray damaged = one;
    for (int k = 0; k < 64; ++k)
        damaged[png + 2000 + k] = char(~damaged[png + 2000 + k]);
    const int cuts[] = {png + 33, png + 5000, one.size() / 2, one.size() - 60, one.size() - 1};
    std::vector<QByteArray> bad {damaged};
    for (int cut : cuts)
        bad.push_back(one.left(cut));
    for (const QByteArray& b : bad) {
        Raster back = sample(Gray8);
        EXPECT_NE(fromBytes(b, back), QDataStream::Ok) << b.size();
        EXPECT_TRUE(back.isNull()) << b.size();
        EXPECT_EQ(back.pixelData(), nullptr);
    }
    Raster again;
    ASSERT_EQ(fromBytes(one, again), QDataStream::Ok);
    EXPECT_EQ(pixelBytes(again), pixelBytes(r));
}

// Records written on several threads at once, of one large raster and of
// rasters of their own, are each what one thread alone writes.
TEST(RasterRecord, RecordsWrittenOnSeveralThreadsAreAlike)
{
    Raster shared(600, 480, RGBA8, rgba(0, 0, 0, 0));
    fillPattern(shared, 5);
    constexpr int Threads = 4;
    std::vector<Raster> own;
    for (int t = 0; t < Threads; ++t) {
        own.emplace_back(640, 420, Gray16, rgba(0, 0, 0, 0));
        fillPattern(own.back(), unsigned(60 + t));
    }
    auto plainImage = [](const Raster& raster) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(3) << raster.toQImage();
        return bytes;
    };
    const QByteArray sharedPlain = plainImage(shared);
    std::vector<QByteArray> written(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            QDataStream out(&written[std::size_t(t)], QIODevice::WriteOnly);
            out << shared << own[std::size_t(t)] << shared;
        });
    for (std::thread& thread : threads)
        thread.join();
    const QByteArray sharedRecord = toBytes(shared);
    ASSERT_EQ(sharedRecord.left(sharedPlain.size()), sharedPlain);
    for (int t = 0; t < Threads; ++t) {
        const QByteArray ownRecord = toBytes(own[std::size_t(t)]);
        const QByteArray ownPlain = plainImage(own[std::size_t(t)]);
        EXPECT_EQ(ownRecord.left(ownPlain.size()), ownPlain) << t;
        EXPECT_EQ(written[std::size_t(t)], sharedRecord + ownRecord + sharedRecord) << t;
    }
}

// Fixes the thread count the strip rule plans for and forgets what records
// keep, then puts both back.
struct AheadFixture {
    explicit AheadFixture(int threads)
    {
        setStripThreadCount(threads);
        forgetKeptRecordImages();
    }
    ~AheadFixture()
    {
        setStripThreadCount(-1);
        setKeptLargeRecordBudget(-1);
        forgetKeptRecordImages();
    }
};

// Rasters of their own: large ones (just over the 1 MiB line) of the
// formats whose records differ most, one of them twice, and small, null and
// three-channel ones among them.
std::vector<Raster> differingRasters()
{
    struct Kind {
        PixelFormat format;
        unsigned w, h;
    };
    const Kind kinds[] = {{RGBA8, 520, 520}, {Gray16, 730, 724}, {RGBA16, 370, 362}, {RGBA8, 40, 30}};
    std::vector<Raster> rasters;
    unsigned seed = 300;
    for (const Kind& k : kinds) {
        rasters.emplace_back(k.w, k.h, k.format, rgba(0, 0, 0, 0));
        fillPattern(rasters.back(), ++seed);
    }
    rasters[0].premultiply();
    rasters.push_back(rasters[1]);
    rasters.emplace_back();
    rasters.emplace_back(4, 4, RGB8, rgba(1, 0, 0, 1));
    return rasters;
}
constexpr int LargeDiffering = 3;

QByteArray recordsOf(const std::vector<Raster>& rasters)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const Raster& r : rasters)
        out << r;
    return bytes;
}

// The same records written after a pass ahead.
QByteArray recordsAhead(const std::vector<Raster>& rasters)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeWithRecordImagesAhead(out, [&rasters](QDataStream& stream) {
        for (const Raster& r : rasters)
            stream << r;
    });
    return bytes;
}

// Rasters whose rows are padded (taken from images of four-byte lines),
// small and over the 1 MiB line, with something written into the padding:
// every way a record is written gives the bytes written for the same
// pixels with the padding clear, a large image is kept once by the digest
// of its pixels, and the record reads back with the padding clear.
TEST(RasterRecord, RowPaddingNeverReachesARecord)
{
    struct Case {
        QImage::Format format;
        int w, h;
    };
    const Case cases[] = {
        {QImage::Format_Grayscale8, 5, 4},
        {QImage::Format_Grayscale16, 5, 3},
        {QImage::Format_Grayscale8, 1201, 1000},
    };
    for (const Case& c : cases) {
        AheadFixture fixture(4);
        QImage image(c.w, c.h, c.format);
        for (int y = 0; y < c.h; ++y) {
            uchar* row = image.scanLine(y);
            for (int i = 0; i < image.bytesPerLine(); ++i)
                row[i] = uchar((i * 37 + y * 11) ^ (i >> 3));
        }
        const Raster clean(image, true);
        const unsigned used = clean.width() * clean.pitch();
        ASSERT_LT(used, clean.scanWidth()) << c.w;
        Raster dirty = clean;
        for (unsigned y = 0; y < dirty.height(); ++y)
            std::memset(dirty.pixelData() + std::size_t(y) * dirty.scanWidth() + used, 0xA5, dirty.scanWidth() - used);
        ASSERT_NE(pixelBytes(dirty), pixelBytes(clean));

        const QByteArray stored = toBytes(clean);
        QByteArray quick, quickDirty;
        {
            QDataStream out(&quick, QIODevice::WriteOnly);
            writeQuickRasterRecord(out, clean);
            QDataStream outDirty(&quickDirty, QIODevice::WriteOnly);
            writeQuickRasterRecord(outDirty, dirty);
        }
        EXPECT_TRUE(toBytes(dirty) == stored) << c.w;
        EXPECT_TRUE(quickDirty == quick) << c.w;
        EXPECT_TRUE(recordsAhead({dirty, clean}) == recordsOf({clean, clean})) << c.w;
        if (c.w > 1000) {
            EXPECT_EQ(keptLargeRecordImages(), 1) << c.w;
        }
        forgetKeptRecordImages();
        EXPECT_TRUE(toBytes(dirty) == stored) << c.w << ", encoded afresh";

        Raster back;
        ASSERT_EQ(fromBytes(toBytes(dirty), back), QDataStream::Ok) << c.w;
        EXPECT_TRUE(pixelBytes(back) == pixelBytes(clean)) << c.w;
    }
}

// Records written after a pass ahead are byte for byte those written
// without one, whether the pass encodes on helpers or on its own thread
// only, and a second save of the same rasters after a pass (everything
// found kept) too; the pass keeps each large image once.
TEST(RasterRecord, RecordsWrittenAfterAPassAheadAreThoseWrittenWithout)
{
    const std::vector<Raster> rasters = differingRasters();
    QByteArray without;
    {
        AheadFixture fixture(4);
        without = recordsOf(rasters);
    }
    for (int threads : {1, 4}) {
        AheadFixture fixture(threads);
        for (int save = 0; save < 2; ++save) {
            EXPECT_TRUE(recordsAhead(rasters) == without) << threads << " threads, save " << save;
            EXPECT_EQ(keptLargeRecordImages(), LargeDiffering) << threads << " threads, save " << save;
        }
    }
}

// With room for fewer PNG bytes than the large images take, a pass keeps
// what fits and the write encodes the rest itself: the bytes are the same.
TEST(RasterRecord, RecordsBeyondWhatIsKeptAreEncodedByTheWrite)
{
    const std::vector<Raster> rasters = differingRasters();
    QByteArray without;
    int smallest = INT_MAX;
    {
        AheadFixture fixture(4);
        without = recordsOf(rasters);
        for (int i = 0; i < LargeDiffering; ++i)
            smallest = std::min(smallest, toBytes(rasters[std::size_t(i)]).size());
    }
    // Room for one of the PNGs at most.
    const qint64 room = qint64(smallest) * 3 / 2;
    for (int threads : {1, 4}) {
        AheadFixture fixture(threads);
        setKeptLargeRecordBudget(room);
        EXPECT_TRUE(recordsAhead(rasters) == without) << threads;
        EXPECT_LE(keptLargeRecordImages(), 1) << threads;
    }
}

// A pass meets rasters that live only while they are written (the encode
// on a helper works from a copy); when the second run of the write meets
// other pixels where the pass met a raster (a temporary made anew with one
// pixel of its own), it writes those; records written into buffers of
// their own come out whole (whatever keeps those bytes keeps the real
// record); and a write with a pass inside another's only writes.
TEST(RasterRecord, APassAheadCopiesPixelsAndWritesWhatTheWriteMeets)
{
    const std::vector<Raster> rasters = differingRasters();
    std::vector<Raster> changed = rasters;
    for (Raster& r : changed)
        if (r.pixelData() && r.format() != RGB8)
            pixelAt(r, r.width() / 2, r.height() - 1)[0] ^= 0x04;
    QByteArray expected;
    {
        AheadFixture fixture(4);
        expected = recordsOf(changed);
    }
    for (int threads : {1, 4}) {
        AheadFixture fixture(threads);
        int run = 0;
        QByteArray inner;
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            writeWithRecordImagesAhead(out, [&](QDataStream& stream) {
                const std::vector<Raster>& now = run++ == 0 ? rasters : changed;
                writeWithRecordImagesAhead(stream, [&](QDataStream& nested) { nested << qint32(run); });
                for (std::size_t i = 0; i < now.size(); ++i) {
                    if (i == 1) {
                        inner.clear();
                        QDataStream own(&inner, QIODevice::WriteOnly);
                        own << now[i];
                        stream.writeRawData(inner.constData(), inner.size());
                        continue;
                    }
                    auto passing = std::make_unique<Raster>(now[i]);
                    stream << *passing;
                    passing.reset();
                    // Whatever takes the freed pixels' place next.
                    Raster other(now[i].width(), now[i].height(), now[i].format(), rgba(1, 1, 1, 1));
                    EXPECT_EQ(other.width(), now[i].width());
                }
            });
        }
        EXPECT_EQ(run, 2) << threads;
        EXPECT_TRUE(inner == toBytes(changed[1])) << threads;
        QByteArray runMark;
        {
            QDataStream out(&runMark, QIODevice::WriteOnly);
            out << qint32(2);
        }
        EXPECT_TRUE(bytes == runMark + expected) << threads;
    }
}

// ---- reading with the images decoded ahead ----

// One piece of a file of records: a raster record (`bytes`, when set, are
// written in its place); a byte array the read takes as it is (which may
// hold what looks like a record's image); records nested in a byte array,
// as a node's body holds them (`bytes`, when set, is the body as stored,
// cut or not); or bytes the read skips.
struct Piece {
    enum Kind { Record, Opaque, Nested, Raw } kind = Record;
    std::vector<Raster> rasters;
    QByteArray bytes;
};

QByteArray fileOf(const std::vector<Piece>& pieces)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const Piece& p : pieces) {
        switch (p.kind) {
        case Piece::Record:
            if (p.bytes.isNull())
                out << p.rasters.front();
            else
                out.writeRawData(p.bytes.constData(), p.bytes.size());
            break;
        case Piece::Opaque:
            out << p.bytes;
            break;
        case Piece::Nested:
            out << (p.bytes.isNull() ? recordsOf(p.rasters) : p.bytes);
            break;
        case Piece::Raw:
            out.writeRawData(p.bytes.constData(), p.bytes.size());
            break;
        }
    }
    return bytes;
}

void noteRaster(QDataStream& note, const Raster& r, QDataStream::Status status)
{
    note << qint32(status) << r.width() << r.height() << qint32(r.format()) << r.isPremultiplied() << r.position.x
         << r.position.y << pixelBytes(r);
}

// Everything the read of the file at `path` gives, piece by piece, with
// nothing kept from before; with `ahead`, inside a pass over the file at
// `scanned` (the same file unless given), which has found its first image
// or reached the end before the read starts unless `waitForScan` is false.
QByteArray readPieces(const QString& path, const std::vector<Piece>& pieces, bool ahead, QString scanned = QString(),
                      bool waitForScan = true)
{
    forgetKeptRecordImages();
    QByteArray transcript;
    QDataStream note(&transcript, QIODevice::WriteOnly);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    const auto readAll = [&] {
        for (const Piece& p : pieces) {
            if (p.kind == Piece::Record) {
                Raster r;
                in >> r;
                noteRaster(note, r, in.status());
            } else if (p.kind == Piece::Opaque) {
                QByteArray b;
                in >> b;
                note << qint32(in.status()) << b;
            } else if (p.kind == Piece::Nested) {
                QByteArray body;
                in >> body;
                QDataStream inner(body);
                for (std::size_t i = 0; i < p.rasters.size(); ++i) {
                    Raster r;
                    inner >> r;
                    noteRaster(note, r, inner.status());
                }
                note << qint32(in.status());
            } else {
                in.skipRawData(p.bytes.size());
                note << qint32(in.status());
            }
        }
    };
    if (!ahead) {
        readAll();
        return transcript;
    }
    const RecordReadAheadFigures before = recordReadAheadFigures();
    readWithRecordImagesAhead(scanned.isEmpty() ? path : scanned, [&] {
        if (waitForScan && recordReadAheadFigures().passes > before.passes) {
            for (;;) {
                const RecordReadAheadFigures now = recordReadAheadFigures();
                if (now.found > before.found || now.scansEnded > before.scansEnded)
                    break;
                std::this_thread::yield();
            }
        }
        readAll();
    });
    return transcript;
}

QString writeFile(QTemporaryFile& file, const QByteArray& bytes)
{
    EXPECT_TRUE(file.open());
    EXPECT_EQ(file.write(bytes), bytes.size());
    file.flush();
    return file.fileName();
}

// Large rasters of both of the read's paths: a PNG within the 1 MiB that is
// kept whole (a smooth pattern) and one beyond it (noise).
Raster largeRaster(int kind, unsigned seed)
{
    switch (kind) {
    case 0: {
        Raster r(600, 600, RGBA8, rgba(0, 0, 0, 0));
        scramble(r, seed);
        r.premultiply();
        return r;
    }
    case 1: {
        Raster r(730, 724, Gray16, rgba(0, 0, 0, 0));
        fillPattern(r, seed);
        return r;
    }
    default: {
        Raster r(370, 362, RGBA16, rgba(0, 0, 0, 0));
        fillPattern(r, seed);
        return r;
    }
    }
}

// A byte array with what looks like a record's image: a version, the
// marker and the PNG of a large raster, among other bytes.
QByteArray fakeHead(const Raster& r, std::size_t before)
{
    QByteArray bytes(int(before), '\x5a');
    QDataStream out(&bytes, QIODevice::Append);
    out << qint16(3) << r.toQImage();
    bytes.append(QByteArray(17, '\x01'));
    return bytes;
}

// Files of records of every kind in a seeded order, read one after another
// and within a pass ahead on helpers (or with none to spare), give the same
// rasters, byte arrays and statuses; with helpers the read takes images
// decoded ahead.
TEST(RasterRecord, ReadsWithAPassAheadAreReadsWithout)
{
    for (unsigned seed : {11u, 29u}) {
        std::mt19937 random(seed);
        std::vector<Raster> large;
        std::vector<Piece> pieces;
        const auto addLarge = [&] {
            large.push_back(largeRaster(int(random() % 3), unsigned(random() % 1000)));
            large.back().position = point_d(double(random() % 50), -1.5);
            pieces.push_back({Piece::Record, {large.back()}, {}});
        };
        addLarge();
        for (int i = 0; i < 10; ++i) {
            switch (random() % 7) {
            case 0:
                addLarge();
                break;
            case 1:
                pieces.push_back({Piece::Record, {large[random() % large.size()]}, {}});
                break;
            case 2:
                pieces.push_back({Piece::Record, {sample(RGBA8, 40, 30)}, {}});
                break;
            case 3:
                pieces.push_back({Piece::Record, {random() % 2 ? Raster() : Raster(4, 4, RGB8, rgba(1, 0, 0, 1))}, {}});
                break;
            case 4:
                pieces.push_back({Piece::Opaque, {}, fakeHead(largeRaster(int(random() % 3), 5000 + seed), random() % 9)});
                break;
            case 5:
                pieces.push_back({Piece::Nested, {largeRaster(int(random() % 3), unsigned(random() % 1000)), sample(Gray8)}, {}});
                break;
            default:
                pieces.push_back({Piece::Opaque, {}, QByteArray(int(random() % 5000), char(random()))});
                break;
            }
        }
        QTemporaryFile file;
        const QString path = writeFile(file, fileOf(pieces));
        QByteArray without;
        {
            AheadFixture fixture(4);
            without = readPieces(path, pieces, false);
        }
        for (int threads : {1, 4}) {
            AheadFixture fixture(threads);
            const RecordReadAheadFigures before = recordReadAheadFigures();
            EXPECT_TRUE(readPieces(path, pieces, true) == without) << "seed " << seed << ", " << threads << " threads";
            const RecordReadAheadFigures after = recordReadAheadFigures();
            EXPECT_EQ(after.passes - before.passes, threads == 1 ? 0u : 1u) << seed;
            if (threads > 1) {
                EXPECT_GT(after.taken, before.taken) << seed;
            }
        }
    }
}

// A damaged image between two sound ones fails within a pass ahead as it
// does without, and the records before it read alike: image data changed,
// the file cut inside its PNG, a declared size beyond what the bytes can
// hold, a chunk that claims more bytes than the file has, and a record cut
// short by the body that holds it while the rest of its PNG follows in the
// file.
TEST(RasterRecord, DamagedImagesReadAheadFailAsWithout)
{
    AheadFixture fixture(4);
    const Raster a = largeRaster(0, 1), b = largeRaster(0, 2), c = largeRaster(1, 3);
    const QByteArray bBytes = toBytes(b);
    const int png = 6;
    QByteArray flipped = bBytes;
    for (int k = 0; k < 64; ++k)
        flipped[png + 20000 + k] = char(~flipped[png + 20000 + k]);
    QByteArray longChunk = bBytes;
    // The length of the chunk after IHDR.
    longChunk[png + 33] = '\x7f';
    Fields f;
    f.width = 1;
    f.height = 1;
    const QByteArray declared = record(f, QImage(), hostilePng(16000, 16000));
    const Piece first {Piece::Record, {a}, {}}, last {Piece::Record, {c}, {}};
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        int cutAt;
    };
    const std::vector<Case> cases {
        {"flipped", {first, {Piece::Record, {b}, flipped}, last}, -1},
        {"cut", {first, {Piece::Record, {b}, {}}, last}, toBytes(a).size() + bBytes.size() / 2},
        {"declared", {first, {Piece::Record, {b}, declared}, last}, -1},
        {"chunk", {first, {Piece::Record, {b}, longChunk}, last}, -1},
        {"body", {first, {Piece::Nested, {b}, bBytes.left(bBytes.size() / 2)}, {Piece::Raw, {}, bBytes.mid(bBytes.size() / 2)}, last}, -1},
    };
    const std::vector<Piece> soundPieces {first, {Piece::Record, {b}, {}}, last};
    QTemporaryFile soundFile;
    const QByteArray sound = readPieces(writeFile(soundFile, fileOf(soundPieces)), soundPieces, false);
    for (const Case& k : cases) {
        QByteArray bytes = fileOf(k.pieces);
        if (k.cutAt >= 0)
            bytes.truncate(k.cutAt);
        QTemporaryFile file;
        const QString path = writeFile(file, bytes);
        const QByteArray without = readPieces(path, k.pieces, false);
        EXPECT_TRUE(readPieces(path, k.pieces, true) == without) << k.name;
        // The first record reads whole, and the damage shows after it.
        EXPECT_TRUE(without.left(sound.size() / 3) == sound.left(sound.size() / 3)) << k.name;
        EXPECT_FALSE(without == sound) << k.name;
    }
}

// A read ahead while every thread of the pool is taken by other work: the
// read decodes everything itself, gives what a read without the pass gives,
// and ends without waiting for the pool; its helpers, started once the pool
// is free, find the read over and do nothing.
TEST(RasterRecord, AReadAheadEndsWithoutWaitingForABusyPool)
{
    AheadFixture fixture(4);
    const std::vector<Piece> pieces {{Piece::Record, {largeRaster(0, 21)}, {}},
                                     {Piece::Record, {largeRaster(1, 22)}, {}},
                                     {Piece::Nested, {largeRaster(2, 23), sample(Gray8)}, {}}};
    QTemporaryFile file;
    const QString path = writeFile(file, fileOf(pieces));
    const QByteArray without = readPieces(path, pieces, false);
    const RecordReadAheadFigures before = recordReadAheadFigures();
    QByteArray ahead;
    {
        PoolHold hold;
        ahead = readPieces(path, pieces, true, QString(), false);
        hold.release();
        QThreadPool::globalInstance()->waitForDone();
    }
    EXPECT_TRUE(ahead == without);
    const RecordReadAheadFigures after = recordReadAheadFigures();
    EXPECT_EQ(after.passes, before.passes + 1);
    EXPECT_EQ(after.found, before.found);
    EXPECT_EQ(after.taken, before.taken);
    EXPECT_EQ(after.scansEnded, before.scansEnded);
}

// A save ahead while every thread of the pool is taken by other work: the
// pass hands its large images to helpers that cannot start, encodes them
// itself when it ends and returns without waiting for the pool, with the
// bytes of a save without helpers and each large image kept once; the
// helpers, started once the pool is free, find nothing to do.
TEST(RasterRecord, ASaveAheadEndsWithoutWaitingForABusyPool)
{
    const std::vector<Raster> rasters = differingRasters();
    QByteArray withoutHelpers;
    {
        AheadFixture fixture(1);
        withoutHelpers = recordsAhead(rasters);
    }
    // Room for a helper per large image whatever the machine.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int poolThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(LargeDiffering + 1);
    AheadFixture fixture(LargeDiffering + 1);
    const RecordWriteAheadFigures before = recordWriteAheadFigures();
    QByteArray ahead;
    int kept = 0;
    {
        PoolHold hold;
        ahead = recordsAhead(rasters);
        kept = keptLargeRecordImages();
        hold.release();
        pool->waitForDone();
    }
    const RecordWriteAheadFigures after = recordWriteAheadFigures();
    pool->setMaxThreadCount(poolThreads);
    EXPECT_TRUE(ahead == withoutHelpers);
    EXPECT_EQ(kept, LargeDiffering);
    EXPECT_EQ(after.handed, before.handed + LargeDiffering);
    EXPECT_EQ(after.helped, before.helped);
}

// Heads the scan finds that are not the records the read reads: the image
// of a byte array the read takes as it is, a record whose body is cut short
// while its PNG goes on in the file, and a scan of another file of rasters
// of the same sizes, one pixel apart. The read decodes what it reads
// itself and gives the pixels a read without the pass gives.
TEST(RasterRecord, ScannedHeadsThatAreNotTheRecordReadAreDecodedByTheRead)
{
    AheadFixture fixture(4);
    const Raster x = largeRaster(0, 7), y = largeRaster(1, 8);
    const QByteArray xBytes = toBytes(x);
    {
        const std::vector<Piece> pieces {{Piece::Opaque, {}, fakeHead(x, 3)}, {Piece::Record, {y}, {}}};
        QTemporaryFile file;
        const QString path = writeFile(file, fileOf(pieces));
        const QByteArray without = readPieces(path, pieces, false);
        const RecordReadAheadFigures before = recordReadAheadFigures();
        EXPECT_TRUE(readPieces(path, pieces, true) == without);
        const RecordReadAheadFigures after = recordReadAheadFigures();
        EXPECT_GE(after.found - before.found, 1u);
        EXPECT_LE(after.taken - before.taken, 1u);
    }
    {
        const std::vector<Piece> pieces {{Piece::Nested, {x}, xBytes.left(xBytes.size() / 2)},
                                         {Piece::Raw, {}, xBytes.mid(xBytes.size() / 2)},
                                         {Piece::Record, {y}, {}}};
        QTemporaryFile file;
        const QString path = writeFile(file, fileOf(pieces));
        const QByteArray without = readPieces(path, pieces, false);
        const RecordReadAheadFigures before = recordReadAheadFigures();
        EXPECT_TRUE(readPieces(path, pieces, true) == without);
        EXPECT_LE(recordReadAheadFigures().taken - before.taken, 1u);
    }
    {
        std::vector<Raster> read {x, y}, other {x, y};
        for (Raster& r : other)
            r.pixelData()[r.byteSize / 2] ^= 0x10;
        const std::vector<Piece> pieces {{Piece::Record, {read[0]}, {}}, {Piece::Nested, {read[1]}, {}}};
        const std::vector<Piece> scanned {{Piece::Record, {other[0]}, {}}, {Piece::Nested, {other[1]}, {}}};
        QTemporaryFile readFile, scanFile;
        const QString path = writeFile(readFile, fileOf(pieces));
        const QString scanPath = writeFile(scanFile, fileOf(scanned));
        const QByteArray without = readPieces(path, pieces, false);
        const RecordReadAheadFigures before = recordReadAheadFigures();
        EXPECT_TRUE(readPieces(path, pieces, true, scanPath) == without);
        const RecordReadAheadFigures after = recordReadAheadFigures();
        EXPECT_GE(after.found - before.found, 1u);
        EXPECT_EQ(after.taken, before.taken);
        EXPECT_FALSE(readPieces(scanPath, scanned, false) == without);
    }
}

TEST(RasterRecord, MimeType)
{
    EXPECT_EQ(Raster::RasterMime, QByteArray("application/x-krelraster"));
}

} // namespace raster_record_test
