/*
 * Checks how a raster holds its pixels: size limits, geometry, copying, ownership and the exchange
 * with QImage. A raster is filled from a colour, from raw bytes or from an image, and its pitch,
 * scan width and byte size follow from the format and the source. toQImage gives a view of the
 * same memory, so painting on the image reaches the raster, whereas import keeps the image's own
 * scan width. Position, attributes and colour survive a refill. The parameterised test at the end
 * sends six image formats through import and export and compares memory as well as colours.
 */
#include "raster_test_util.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cfloat>
#include <cstring>
#include <vector>

namespace raster_buffer_test {

using namespace krel;
using namespace krel::test;

TEST(RasterBuffer, OversizedWidthIsClampedAndGeometryFollows)
{
    // 20000 is above the limit of 16384 pixels; the rest follows from the clamped width: 16384 * 4
    // = 65536 bytes per row and 655360 for 10 rows.
    Raster r(20000, 10, RGBA8, rgba(0, 0, 0, 0));
    EXPECT_EQ(r.width(), 16384u);
    EXPECT_EQ(r.height(), 10u);
    EXPECT_EQ(r.pitch(), 4u);
    EXPECT_EQ(r.scanWidth(), 65536u);
    EXPECT_EQ(r.byteSize, 655360u);
    EXPECT_EQ(r.channelCount(), 4u);
    EXPECT_EQ(r.channelSize(), 8u);
    EXPECT_TRUE(r.hasAlpha);
    EXPECT_EQ(r.buffer().width(), 16384u);
    EXPECT_EQ(r.buffer().height(), 10u);
    EXPECT_EQ(r.buffer().stride(), 65536);
    EXPECT_EQ(r.buffer().buf(), r.pixelData());
}

TEST(RasterBuffer, NullAndDegenerateRasters)
{
    const bounds_d empty(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);
    Raster def;
    EXPECT_TRUE(def.isNull());
    EXPECT_EQ(def.bounds(), empty);
    EXPECT_EQ(def.format(), PixelFormat(0));
    EXPECT_EQ(def.pixelData(), nullptr);
    EXPECT_EQ(def.colorSpace, QColorSpace(QColorSpace::SRgb));
    EXPECT_FALSE(def.isPremultiplied());
    EXPECT_EQ(def.attributes(), 0);

    // 0 x 0 makes a null raster with empty bounds, while 5 x 0 below keeps its width, is not null
    // and has real bounds of zero height.
    Raster zero(0, 0, RGBA8, rgba(1, 1, 1, 1));
    EXPECT_TRUE(zero.isNull());
    EXPECT_EQ(zero.bounds(), empty);
    EXPECT_EQ(zero.integerBounds(), bounds_i());

    Raster flat(5, 0, RGBA8, rgba(1, 1, 1, 1));
    EXPECT_FALSE(flat.isNull());
    EXPECT_EQ(flat.bounds(), bounds_d(0, 0, 5, 0));
    EXPECT_EQ(flat.byteSize, 0u);
}

TEST(RasterBuffer, UnknownFormatLeavesChannelDataAlone)
{
    Raster r;
    // PixelFormat(3) sets up no layout, so a fresh raster stays at zero channels and a used one
    // keeps the channel values it had, here 16 bits and a pitch of 2 bytes.
    r.init(10, 10, PixelFormat(3));
    EXPECT_EQ(r.channelCount(), 0u);
    EXPECT_EQ(r.channelSize(), 0u);
    EXPECT_EQ(r.pitch(), 0u);
    EXPECT_EQ(r.scanWidth(), 0u);
    EXPECT_EQ(r.byteSize, 0u);

    Raster g(4, 4, Gray16, rgba(0, 0, 0, 0));
    g.init(4, 4, PixelFormat(3));
    EXPECT_EQ(g.channelSize(), 16u) << "kept from the previous format";
    EXPECT_EQ(g.pitch(), 2u);
}

TEST(RasterBuffer, MemoryUsageAndColorDepth)
{
    // A fixed 118 bytes plus the pixels: 10 * 10 * 4 = 400 gives 518, and with 8 bytes per pixel
    // 800 gives 918.
    EXPECT_EQ(Raster(10, 10, RGBA8, rgba(0, 0, 0, 0)).memoryUsage(), 518u);
    EXPECT_EQ(Raster().memoryUsage(), 118u);
    EXPECT_EQ(Raster(10, 10, RGBA16, rgba(0, 0, 0, 0)).memoryUsage(), 918u);
    EXPECT_EQ(Raster(2, 2, Gray8, rgba(0, 0, 0, 0)).colorDepth(), 0);
    EXPECT_EQ(Raster(2, 2, Gray16, rgba(0, 0, 0, 0)).colorDepth(), 1);
    EXPECT_EQ(Raster(2, 2, RGBA16, rgba(0, 0, 0, 0)).colorDepth(), 1);
    EXPECT_EQ(Raster(2, 2, RGB16, rgba(0, 0, 0, 0)).colorDepth(), 1);
    EXPECT_EQ(Raster(2, 2, RGBA8, rgba(0, 0, 0, 0)).colorDepth(), 0);
    EXPECT_EQ(Raster().colorDepth(), 0);
}

TEST(RasterBuffer, AttributeBits)
{
    Raster r;
    r.setAttributes(0x1, true);
    EXPECT_EQ(r.attributes(), 0x1);
    // 0x1 shares a bit with 0x3, so the whole mask is toggled: 0x1 ^ 0x3 = 0x2.
    r.setAttributes(0x3, false);
    EXPECT_EQ(r.attributes(), 0x2) << "any bit set: all given bits toggle";
    r.setAttributes(0x4, false);
    EXPECT_EQ(r.attributes(), 0x2) << "none set: nothing changes";
    r.setAttributes(0x2, false);
    EXPECT_EQ(r.attributes(), 0x0);
}

TEST(RasterBuffer, CopiesAreDeepAndEqualityIgnoresPixels)
{
    Raster a(6, 4, RGBA8, rgba(0.2, 0.4, 0.6, 1));
    a.position = point_d(3.5, -2);
    a.setAttributes(0x10, true);
    a.color = rgba(0.1, 0.2, 0.3, 0.4);
    a.setIsPremultiplied(true);

    Raster b(a);
    EXPECT_TRUE(b == a);
    EXPECT_NE(b.pixelData(), a.pixelData());
    EXPECT_EQ(pixelBytes(b), pixelBytes(a));
    // Writes to the copy must leave the original's buffer alone; the two buffers then differ while
    // == still holds.
    pixelAt(b, 1, 1)[0] = 99;
    EXPECT_TRUE(b == a) << "pixels take no part in equality";
    EXPECT_NE(pixelBytes(b), pixelBytes(a));

    Raster c(&a);
    EXPECT_TRUE(c == a);
    EXPECT_EQ(pixelBytes(c), pixelBytes(a));

    Raster d;
    d = a;
    EXPECT_TRUE(d == a);
    EXPECT_EQ(pixelBytes(d), pixelBytes(a));
    // The accessor has to point at the new buffer after assignment; left on the old one it would
    // dangle.
    EXPECT_EQ(d.buffer().buf(), d.pixelData());

    Raster& self = d;
    // Assigning a raster to itself must not release the buffer before it is copied.
    d = self;
    EXPECT_TRUE(d == a);
    EXPECT_EQ(pixelBytes(d), pixelBytes(a));

    Raster e(a);
    e.position.x = 3.25;
    EXPECT_FALSE(e == a);
    Raster f(a);
    f.color = rgba(0.1, 0.2, 0.3, 0.5);
    EXPECT_FALSE(f == a);
    Raster g(a);
    g.setIsPremultiplied(false);
    EXPECT_FALSE(g == a);
    Raster n(a);
    // NaN is unequal to itself, so such a raster differs even from itself and == cannot be used to
    // detect identity.
    n.position.x = std::nan("");
    EXPECT_FALSE(n == n) << "NaN positions never compare equal";
}

TEST(RasterBuffer, BoundsAndTransformFollowPosition)
{
    Raster r(10, 4, Gray8, rgba(0, 0, 0, 0));
    r.position = point_d(-2.5, 7.25);
    EXPECT_EQ(r.bounds(), bounds_d(-2.5, 7.25, 7.5, 11.25));
    // Truncated towards zero, not floored: -2.5 becomes -2 where flooring would give -3, and 11.25
    // becomes 11.
    EXPECT_EQ(r.integerBounds(), bounds_i(-2, 7, 7, 11));
    const trans_affine t = r.transform();
    EXPECT_EQ(t.sx, 1);
    EXPECT_EQ(t.sy, 1);
    EXPECT_EQ(t.shx, 0);
    EXPECT_EQ(t.shy, 0);
    EXPECT_EQ(t.tx, -2.5);
    EXPECT_EQ(t.ty, 7.25);
}

TEST(RasterBuffer, ConstructFromDataCopiesOrAdopts)
{
    unsigned char src[2 * 3 * 4];
    for (int i = 0; i < 24; ++i)
        src[i] = static_cast<unsigned char>(i);
    Raster copied(src, 3, 2, RGBA8, true);
    EXPECT_NE(copied.pixelData(), src);
    EXPECT_EQ(std::memcmp(copied.pixelData(), src, 24), 0);
    EXPECT_EQ(copied.position, point_d(0, 0));
    EXPECT_FALSE(copied.isPremultiplied());

    // The raster built from this array becomes its owner, so the test must not delete it.
    auto* owned = new unsigned char[24];
    std::memcpy(owned, src, 24);
    Raster adopted(owned, 3, 2, RGBA8, false);
    EXPECT_EQ(adopted.pixelData(), owned);

    // Refilling keeps position, attributes and flag, and releases the old
    // buffer (ASan would report a leak or a double free otherwise).
    adopted.position = point_d(4, 5);
    adopted.setIsPremultiplied(true);
    adopted.fill(static_cast<const unsigned char*>(src), 2, 3, Gray16, true);
    EXPECT_EQ(adopted.position, point_d(4, 5));
    EXPECT_TRUE(adopted.isPremultiplied());
    EXPECT_EQ(adopted.format(), Gray16);
    EXPECT_EQ(adopted.width(), 2u);
    EXPECT_EQ(adopted.height(), 3u);
    EXPECT_EQ(std::memcmp(adopted.pixelData(), src, 12), 0);
}

TEST(RasterBuffer, ExportPresentsOwnPixels)
{
    Raster r(4, 3, RGBA8, rgba(0, 0, 0, 0));
    QImage img = r.toQImage();
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    // The image wraps the raster's memory, so it must not outlive the raster or be used after a
    // refill, which releases the buffer.
    EXPECT_EQ(img.constBits(), r.pixelData());
    EXPECT_EQ(img.bytesPerLine(), int(r.scanWidth()));
    {
        // The image is the only holder of its data here. With a second copy of it, Qt would detach
        // on the first write and the painting would miss the raster. The block ends the painter
        // before the bytes are read.
        QPainter p(&img);
        p.fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0));
    }
    EXPECT_EQ(bytesAt(r, 0, 0), (std::vector<std::uint8_t> {0, 0, 255, 255})) << "painting paints the raster";

    r.setIsPremultiplied(true);
    EXPECT_EQ(r.toQImage().format(), QImage::Format_ARGB32_Premultiplied);
    const Raster& cr = r;
    EXPECT_EQ(cr.toQImage().constBits(), r.pixelData());

    Raster r16(2, 2, RGBA16, rgba(0, 0, 0, 0));
    EXPECT_EQ(r16.toQImage().format(), QImage::Format_RGBA64);
    r16.setIsPremultiplied(true);
    EXPECT_EQ(r16.toQImage().format(), QImage::Format_RGBA64_Premultiplied);
    EXPECT_EQ(Raster(2, 2, Gray8, rgba(0, 0, 0, 0)).toQImage().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(Raster(2, 2, Gray16, rgba(0, 0, 0, 0)).toQImage().format(), QImage::Format_Grayscale16);
    // Three-byte pixels are viewed in their own layout, not as a null image.
    Raster rgb8(5, 3, RGB8, rgba(0.2, 0.6, 1.0, 1.0));
    // 0.2, 0.6 and 1.0 times 255 give 51, 153 and 255; reading a pixel in the last row and column
    // also checks the scan width.
    const QImage view = rgb8.toQImage();
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.format(), QImage::Format_BGR888);
    EXPECT_EQ(view.constBits(), rgb8.pixelData());
    EXPECT_EQ(view.pixel(4, 2), qRgb(51, 153, 255));
    // Compositing onto it draws: opaque red over the middle column.
    Raster red(1, 3, RGBA8, rgba(1, 0, 0, 1));
    // The default bounds do not restrict the drawing, and the offset puts the red strip on column
    // 2 alone.
    RasterUtilities::composite(&rgb8, &red, unsigned(QPainter::CompositionMode_SourceOver), point_i(2, 0), bounds_i(), 1.0);
    EXPECT_EQ(rgb8.toQImage().pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(rgb8.toQImage().pixel(1, 1), qRgb(51, 153, 255));
    EXPECT_TRUE(Raster().toQImage().isNull());
}

TEST(RasterBuffer, ImportTableAndConversion)
{
    struct Case {
        QImage::Format image;
        PixelFormat format;
        bool premultiplied;
    };
    // The last two formats have no raster layout of their own; they are converted and arrive as
    // premultiplied RGBA8. The others keep their layout and carry the premultiplied flag over.
    const Case cases[] = {
        {QImage::Format_ARGB32, RGBA8, false},
        {QImage::Format_ARGB32_Premultiplied, RGBA8, true},
        {QImage::Format_Grayscale8, Gray8, false},
        {QImage::Format_RGBA64, RGBA16, false},
        {QImage::Format_RGBA64_Premultiplied, RGBA16, true},
        {QImage::Format_Grayscale16, Gray16, false},
        {QImage::Format_RGB32, RGBA8, true},
        {QImage::Format_Indexed8, RGBA8, true},
    };
    for (const Case& c : cases) {
        QImage img(7, 3, c.image);
        // An indexed image needs an entry for index 0 before fill(0) makes every pixel refer to
        // it.
        if (c.image == QImage::Format_Indexed8) {
            img.setColorCount(1);
            img.setColor(0, qRgb(10, 20, 30));
        }
        img.fill(0);
        Raster r(img, true);
        EXPECT_EQ(r.format(), c.format) << int(c.image);
        EXPECT_EQ(r.isPremultiplied(), c.premultiplied) << int(c.image);
        EXPECT_EQ(r.width(), 7u);
        EXPECT_EQ(r.height(), 3u);
        EXPECT_EQ(r.position, point_d(0, 0));
        EXPECT_EQ(r.colorSpace, QColorSpace(QColorSpace::SRgb));
    }

    // A null image gives a null raster that still reports the format and flag of the conversion
    // path.
    Raster fromNull {QImage(), true};
    EXPECT_TRUE(fromNull.isNull());
    EXPECT_EQ(fromNull.format(), RGBA8);
    EXPECT_TRUE(fromNull.isPremultiplied());

    // Grey rows keep the image's padding: 5 pixels on 8-byte lines.
    QImage grey(5, 3, QImage::Format_Grayscale8);
    // Qt pads image lines to four bytes, so 5 bytes take 8, and the raster takes this over as its
    // scan width.
    ASSERT_EQ(grey.bytesPerLine(), 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            grey.scanLine(y)[x] = uchar(10 * y + x);
    Raster g(grey, true);
    EXPECT_EQ(g.width(), 5u);
    EXPECT_EQ(g.scanWidth(), 8u);
    EXPECT_EQ(g.byteSize, 24u);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(g.pixelData() + y * 8, grey.constScanLine(y), 5), 0);

    // RGBA64 words arrive as they lie: the image's R lands in the B slot.
    QImage wide(1, 1, QImage::Format_RGBA64);
    wide.setPixelColor(0, 0, QColor::fromRgba64(1000, 2000, 3000, 65535));
    Raster w(wide, true);
    EXPECT_EQ(wordsAt(w, 0, 0), (std::vector<std::uint16_t> {1000, 2000, 3000, 65535}));
}

// Images whose rows are padded to four bytes, with the padding holding
// what their memory held before (as a decoded PNG's does): the rasters
// taken from them keep the image's scan width with the padding cleared, so
// two images of the same pixels give rasters of the same bytes.
TEST(RasterBuffer, ImportedRowsClearTheImagesPadding)
{
    struct Case {
        QImage::Format image;
        int width;
        // Bytes per line, padding included; used counts the bytes that pixels fill.
        unsigned scanWidth;
        unsigned used;
    };
    const Case cases[] = {
        {QImage::Format_Grayscale8, 5, 8, 5},
        {QImage::Format_Grayscale8, 1, 4, 1},
        {QImage::Format_Grayscale16, 5, 12, 10},
        {QImage::Format_Grayscale8, 8, 8, 8},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> buffers;
        for (const uchar garbage : {uchar(0x00), uchar(0xA5), uchar(0x5A)}) {
            QImage image(c.width, 3, c.image);
            ASSERT_EQ(image.bytesPerLine(), int(c.scanWidth));
            // Fills pixels and padding alike; the pixels are then overwritten and only the padding
            // keeps the garbage. Pixel bytes run from 1 to 24, so none of them can pass for
            // cleared padding.
            std::memset(image.bits(), garbage, std::size_t(image.sizeInBytes()));
            for (int y = 0; y < 3; ++y)
                for (unsigned i = 0; i < c.used; ++i)
                    image.scanLine(y)[i] = uchar(7 * y + i + 1);
            const Raster r(image, true);
            ASSERT_EQ(r.scanWidth(), c.scanWidth);
            for (unsigned y = 0; y < 3; ++y) {
                const uchar* row = r.pixelData() + y * r.scanWidth();
                EXPECT_EQ(std::memcmp(row, image.constScanLine(int(y)), c.used), 0) << c.width << " row " << y;
                for (unsigned i = c.used; i < c.scanWidth; ++i)
                    EXPECT_EQ(row[i], 0) << c.width << " row " << y << " byte " << i;
            }
            buffers.push_back(pixelBytes(r));
        }
        // The three images differ only in their padding, so the rasters must be equal to the last
        // byte.
        EXPECT_EQ(buffers[1], buffers[0]) << c.width;
        EXPECT_EQ(buffers[2], buffers[0]) << c.width;
    }
}

TEST(RasterBuffer, FillFromImageKeepsSettingsAndIgnoresOtherFormats)
{
    Raster r(2, 2, RGBA8, rgba(1, 1, 1, 1));
    r.position = point_d(9, 9);
    r.setAttributes(0x8, true);
    r.color = rgba(0.5, 0.5, 0.5, 1);

    // Unlike the constructor, which converts RGB32, fill ignores this format and the raster keeps
    // its size and format.
    r.fill(QImage(3, 3, QImage::Format_RGB32), true);
    EXPECT_EQ(r.width(), 2u) << "unsupported format: unchanged";
    EXPECT_EQ(r.format(), RGBA8);

    QImage g(4, 5, QImage::Format_Grayscale16);
    g.fill(0);
    r.fill(g, true);
    EXPECT_EQ(r.format(), Gray16);
    EXPECT_EQ(r.width(), 4u);
    EXPECT_EQ(r.height(), 5u);
    EXPECT_EQ(r.position, point_d(9, 9));
    EXPECT_EQ(r.attributes(), 0x8);
    EXPECT_TRUE(r.color == rgba(0.5, 0.5, 0.5, 1));
    EXPECT_FALSE(r.hasAlpha);
}

TEST(RasterBuffer, OversizedImageKeepsFirstPixelsOfFirstLines)
{
    // Lines of 16390 bytes are padded to 16392. The width is clamped but the scan width is not, so
    // the second line starts at 16392 and not at 16384.
    QImage big(16390, 2, QImage::Format_Grayscale8);
    for (int x = 0; x < 16390; ++x) {
        big.scanLine(0)[x] = uchar(x);
        big.scanLine(1)[x] = uchar(x + 1);
    }
    Raster r(big, true);
    EXPECT_EQ(r.width(), 16384u);
    EXPECT_EQ(r.scanWidth(), unsigned(big.bytesPerLine()));
    EXPECT_EQ(pixelAt(r, 16383, 1)[0], uchar(16384));
}

} // namespace raster_buffer_test

namespace raster_buffer_test {

using namespace krel;
using namespace krel::test;

// An image of each import format, narrow and on both sides of the size
// limit, taken into a raster: the raster keeps the first 16384 pixels of
// each line, byte for byte, and its image shows them as the source image
// did (same format, same pixel values).
struct ExchangeCase {
    QImage::Format image;
    PixelFormat format;
};

class ImageExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ImageExchange, KeepsEveryPixelItHolds)
{
    const ExchangeCase c = GetParam();
    for (const int width : {5, 16383, 16384, 16385, 20000}) {
        QImage img(width, 2, c.image);
        ASSERT_FALSE(img.isNull());
        // The factors spread the channel values; quint16 keeps the low 16 bits. x * 104729 is
        // computed in int and reaches about 2.09 billion at x = 19999, so widths above 20500 or so
        // would overflow. Alpha is full, so premultiplied formats hold the same colours as
        // straight ones.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                img.setPixelColor(x, y, QColor::fromRgba64(QRgba64::fromRgba64(quint16(x * 7919), quint16(x * 104729 + y),
                                                                           quint16(y * 31337 + 5), 0xffff)));
        const Raster r(img, true);
        const unsigned kept = unsigned(std::min(width, int(Raster::MaxDimension)));
        ASSERT_EQ(r.format(), c.format);
        ASSERT_EQ(r.width(), kept);
        const QImage view = r.toQImage();
        ASSERT_EQ(view.format(), img.format());
        for (int y = 0; y < 2; ++y)
            for (const unsigned x : {0u, 1u, kept / 2, kept - 1}) {
                // Compares the bytes at the same offset in both lines, then the colours as Qt
                // reads them, so a wrong format on export would also show.
                EXPECT_EQ(0, std::memcmp(pixelAt(r, x, unsigned(y)), img.constScanLine(y) + std::size_t(x) * r.pitch(),
                                         r.pitch()))
                    << width << " " << x;
                EXPECT_EQ(view.pixelColor(int(x), y), img.pixelColor(int(x), y)) << width << " " << x;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageExchange,
                         ::testing::Values(ExchangeCase {QImage::Format_ARGB32, RGBA8},
                                           ExchangeCase {QImage::Format_ARGB32_Premultiplied, RGBA8},
                                           ExchangeCase {QImage::Format_Grayscale8, Gray8},
                                           ExchangeCase {QImage::Format_RGBA64, RGBA16},
                                           ExchangeCase {QImage::Format_RGBA64_Premultiplied, RGBA16},
                                           ExchangeCase {QImage::Format_Grayscale16, Gray16}),
                         [](const ::testing::TestParamInfo<ExchangeCase>& info) {
                             // Test names allow letters, digits and underscores only, hence the
                             // enum value as a number.
                             return "Image" + std::to_string(int(info.param.image));
                         });

} // namespace raster_buffer_test
