// Rasters that read another raster's pixels in place (sharingPixelsOf) and
// the trimmed copy: a sharing raster must behave as a deep copy would in
// every member that changes pixels, and never reach the raster it shares.

#include "raster_test_util.h"
#include "support/raster_compare.h"

#include "kernel/geometry/large_buffer.h"
#include "kernel/raster/pixel_buffer.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shared_pixels_test {

using namespace krel;
using namespace krel::test;

const PixelFormat kFormats[] = {RGBA8, RGBA16, Gray8, Gray16, RGB8, RGB16};

// Seeded random bytes in every pixel, the rows' padding untouched.
Raster* randomPixels(unsigned w, unsigned h, PixelFormat format, quint32 seed)
{
    auto* r = new Raster(w, h, format, Color());
    QRandomGenerator random(seed);
    for (unsigned y = 0; y < h; ++y)
        for (std::size_t i = 0; i < std::size_t(w) * r->pitch(); ++i)
            r->pixelData()[std::size_t(y) * r->scanWidth() + i] = std::uint8_t(random.bounded(256));
    return r;
}

// Settings (operator==) and every pixel byte alike.
bool sameRaster(const Raster& a, const Raster& b)
{
    return a == b && test::samePixelBytes(a, b);
}

TEST(SharedPixels, ReadsTheSourcesPixelsInPlaceAndKeepsThemAlive)
{
    std::shared_ptr<const Raster> source(randomPixels(13, 7, RGBA8, 1));
    const Raster before(*source);
    const unsigned char* bytes = source->pixelData();
    std::unique_ptr<Raster> sharing(Raster::sharingPixelsOf(source));
    ASSERT_NE(sharing, nullptr);
    EXPECT_TRUE(sharing->sharesPixels());
    EXPECT_EQ(sharing->pixelData(), bytes);
    EXPECT_EQ(sharing->buffer().row_ptr(0), bytes);
    // The last other holder goes: the pixels stay for the sharing raster.
    source.reset();
    EXPECT_TRUE(sameRaster(*sharing, before));
    // A copy of it owns its pixels.
    const Raster copy(*sharing);
    EXPECT_FALSE(copy.sharesPixels());
    EXPECT_NE(copy.pixelData(), bytes);
    EXPECT_TRUE(sameRaster(copy, before));

    EXPECT_EQ(Raster::sharingPixelsOf(nullptr), nullptr);
    const std::unique_ptr<Raster> empty(Raster::sharingPixelsOf(std::make_shared<const Raster>()));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->sharesPixels());
    EXPECT_TRUE(empty->isNull());
}

// A moved raster hands over its buffer (or its share of a lender's) and
// is left null with its settings.
TEST(RasterMoves, TakeThePixelsWithoutCopyingAndLeaveANullRaster)
{
    for (const PixelFormat format : kFormats) {
        Raster owner(*std::unique_ptr<Raster>(randomPixels(9, 5, format, 3)));
        owner.position = point_d(4.0, -2.0);
        const Raster before(owner);
        const unsigned char* bytes = owner.pixelData();
        Raster moved(std::move(owner));
        EXPECT_EQ(moved.pixelData(), bytes);
        EXPECT_EQ(moved.buffer().row_ptr(0), bytes);
        EXPECT_TRUE(sameRaster(moved, before));
        EXPECT_TRUE(owner.isNull());
        EXPECT_EQ(owner.pixelData(), nullptr);
        EXPECT_EQ(owner.format(), format);

        Raster assigned(3, 3, format, Color());
        assigned = std::move(moved);
        EXPECT_EQ(assigned.pixelData(), bytes);
        EXPECT_TRUE(sameRaster(assigned, before));
        EXPECT_TRUE(moved.isNull());
        // The moved-from raster is usable again.
        moved = before;
        EXPECT_TRUE(sameRaster(moved, before));
    }

    std::shared_ptr<const Raster> source(randomPixels(6, 4, RGBA8, 4));
    const Raster before(*source);
    std::unique_ptr<Raster> sharing(Raster::sharingPixelsOf(source));
    Raster taken(std::move(*sharing));
    EXPECT_TRUE(taken.sharesPixels());
    EXPECT_EQ(taken.pixelData(), source->pixelData());
    EXPECT_FALSE(sharing->sharesPixels());
    EXPECT_TRUE(sharing->isNull());
    source.reset();
    EXPECT_TRUE(sameRaster(taken, before));
}

struct Change {
    const char* name;
    std::function<void(Raster&)> apply;
};

// Every member that changes pixels or replaces them, applied to a sharing
// raster and to a deep copy of the same source: the results agree and the
// source keeps its bytes.
TEST(SharedPixels, EveryChangeInPlaceActsOnAPrivateCopy)
{
    const std::unique_ptr<Raster> other(randomPixels(9, 11, RGBA8, 77));
    const Change changes[] = {
        {"fill", [](Raster& r) { r.fill(Color(0.2, 0.4, 0.6, 0.0, 0.8, Color::RGB)); }},
        {"fill region", [](Raster& r) { r.fill(Color(0.9, 0.1, 0.3, 0.0, 1.0, Color::RGB), bounds_i(3, 2, 8, 5)); }},
        {"clear", [](Raster& r) { r.clear(); }},
        {"clear region", [](Raster& r) { r.clear(bounds_i(1, 1, 4, 6)); }},
        {"copy from", [](Raster& r) {
             const std::unique_ptr<Raster> from(randomPixels(r.width(), r.height(), r.format(), 5));
             r.copyFrom(*from);
         }},
        {"copy pixels from", [](Raster& r) {
             std::unique_ptr<Raster> from(randomPixels(r.width(), r.height(), r.format(), 6));
             from->position = r.position;
             r.copyPixelsFrom(from.get(), bounds_i(2, 1, 7, 6));
         }},
        {"premultiply", [](Raster& r) { r.premultiply(); }},
        {"demultiply", [](Raster& r) {
             r.setIsPremultiplied(true);
             r.demultiply();
         }},
        {"invert", [](Raster& r) { r.invert(); }},
        {"trim", [](Raster& r) { r.trimEmpty(2); }},
        {"resize bounds", [](Raster& r) { r.resizeBounds(bounds_i(-2, 1, 9, 20)); }},
        {"transform", [](Raster& r) { r.transform(trans_affine(1.5, 0.0, 0.0, 0.5, 3.0, 1.0), Raster::SmoothTransform); }},
        {"assign", [&other](Raster& r) { r = *other; }},
    };
    StripThreads threads(6);
    for (PixelFormat format : kFormats) {
        // Tall enough to be cut into strips where a kernel cuts.
        std::shared_ptr<const Raster> source(randomPixels(67, 211, format, 40 + quint32(format)));
        const Raster before(*source);
        for (const Change& change : changes) {
            std::unique_ptr<Raster> sharing(Raster::sharingPixelsOf(source));
            Raster deep(*source);
            change.apply(*sharing);
            change.apply(deep);
            EXPECT_TRUE(sameRaster(*sharing, deep)) << change.name << " " << int(format);
            EXPECT_TRUE(sameRaster(*source, before)) << change.name << " " << int(format);
        }
    }
}

// A trimmed copy is what trimming a deep copy gives, for every format,
// odd sizes, content anywhere or nowhere, paddings in and out of the
// raster, and fractional positions; the input keeps its pixels.
TEST(Trimmed, MatchesTrimmingACopyOnARandomCorpus)
{
    QRandomGenerator random(2024);
    const int paddings[] = {0, 1, 4, -1, 40};
    for (int round = 0; round < 60; ++round)
        for (PixelFormat format : kFormats) {
            const unsigned w = 1 + random.bounded(37u);
            const unsigned h = 1 + random.bounded(29u);
            std::unique_ptr<Raster> r(randomPixels(w, h, format, quint32(round * 7 + format)));
            r->position = point_d(random.bounded(200) - 100 + (round % 3) * 0.25, random.bounded(50) - 25.5);
            // Clear all but a random block (empty in some rounds).
            const unsigned x1 = random.bounded(w), x2 = x1 + random.bounded(w - x1 + 1);
            const unsigned y1 = random.bounded(h), y2 = y1 + random.bounded(h - y1 + 1);
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                    if (x < x1 || x >= x2 || y < y1 || y >= y2)
                        std::memset(pixelAt(*r, x, y), 0, r->pitch());
            const Raster before(*r);
            const int padding = paddings[round % 5];
            const std::unique_ptr<Raster> cut(r->trimmed(padding));
            Raster want(*r);
            want.trimEmpty(padding);
            ASSERT_NE(cut, nullptr);
            EXPECT_TRUE(sameRaster(*cut, want)) << round << " " << int(format) << " " << padding;
            EXPECT_EQ(cut->scanWidth(), want.scanWidth());
            EXPECT_EQ(cut->byteSize, want.byteSize);
            EXPECT_TRUE(sameRaster(*r, before));
        }
}

// Large buffers let go of are handed to the next request of their exact
// size, the last two only; small ones are never kept.
TEST(PixelBuffers, TheLastTwoLargeBuffersAreReusedByExactSize)
{
    const std::size_t large = LargeBufferBytes + 4096;
    // Whatever earlier tests left kept: two requests of other sizes take
    // nothing of ours, so start from two buffers of sizes nobody else asks.
    unsigned char* a = newPixelBuffer(large + 1);
    unsigned char* b = newPixelBuffer(large + 2);
    unsigned char* c = newPixelBuffer(large + 3);
    deletePixelBuffer(a, large + 1);
    deletePixelBuffer(b, large + 2);
    deletePixelBuffer(c, large + 3);
    // a was the oldest of three: freed, not kept.
    unsigned char* again = newPixelBuffer(large + 3);
    EXPECT_EQ(again, c);
    unsigned char* other = newPixelBuffer(large + 5);
    EXPECT_NE(other, b);
    EXPECT_EQ(newPixelBuffer(large + 2), b);
    deletePixelBuffer(again, large + 3);
    deletePixelBuffer(other, large + 5);
    deletePixelBuffer(b, large + 2);

    unsigned char* small = newPixelBuffer(64);
    deletePixelBuffer(small, 64);
    deletePixelBuffer(nullptr, large);

    // A raster's buffer goes back when the raster goes, and the next raster
    // of that byte count takes it.
    const unsigned char* first = nullptr;
    {
        Raster r(1024, 1025, RGBA8, Color());
        first = r.pixelData();
    }
    Raster next(1025, 1024, RGBA8, Color(0.0, 0.0, 1.0, 0.0, 1.0, Color::RGB));
    EXPECT_EQ(next.pixelData(), first);
    EXPECT_EQ(bytesAt(next, 1024, 1023), (Bytes {255, 0, 0, 255}));
}

} // namespace shared_pixels_test
