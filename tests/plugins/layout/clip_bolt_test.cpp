// The clip bolt: in raster scenes it cuts the descendants' rendered rasters
// to the clipping layer's raster just before the scene composites it (read
// back from the composite); in vector scenes it marks the layer's graphic
// for the vector renderer.

#include "layout_scene_support.h"

#include "plugins/layout/clip_bolt.h"
#include "plugins/layout/clip_bolt_cache.h"
#include "plugins/layout/linear_layout_bolt.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace krel::test {
namespace clip_bolt_test {

// A filled circle of radius r in a (2r × 2r) raster: opaque inside.
std::function<Bgra(int, int)> circle(int r, Bgra inside)
{
    // The radius and colour are captured by value because the returned function outlives this
    // call. Pixel centres are tested, which keeps the disc symmetric: for r = 50, pixel (0, 0)
    // gives 49.5² + 49.5² = 4900.5, above 2500 and so transparent, while (49, 49) gives 0.5 and is
    // filled.
    return [r, inside](int i, int j) {
        const double dx = i + 0.5 - r;
        const double dy = j + 0.5 - r;
        return dx * dx + dy * dy <= double(r) * r ? inside : Bgra{};
    };
}

// The members run blue, green, red, alpha, so the first number of a colour is its blue part.
const Bgra Green{0, 200, 0, 255};
const Bgra Blue{220, 0, 0, 255};
const Bgra White{255, 255, 255, 255};

// In scene coordinates the mask raster covers x 100 to 200 and y 50 to 150, the inside child x 100
// to 150 over the same height, and the outside child x 250 to 270 and y 50 to 70. The points
// probed by the tests follow from these ranges.
struct ClipScene
{
    // A circle layer (radius 50 at 100, 50) clipping two children: one over
    // the circle's left half, one beyond the mask raster.
    ClipScene()
    {
        mask = s.addLayer(nullptr, {100, 50});
        LayoutPaintNode* disc = s.paint(mask, 100, 100);
        disc->shade = circle(50, White);
        inside = s.addLayer(mask, {0, 0});
        insideNode = s.paint(inside, 50, 100);
        insideNode->shade = [](int, int) { return Green; };
        // Child positions are relative to the mask layer, so x = 150 lands at 250 in the scene, 50
        // beyond the mask's right edge.
        outside = s.addLayer(mask, {150, 0});
        s.paint(outside, 20, 20)->shade = [](int, int) { return Blue; };
        bolt = s.attach<layout::ClipBolt>(mask);
    }
    // The composite is dereferenced unchecked, so a pass must have produced one before this is
    // called.
    Bgra at(int x, int y) { return pixelOf(*s.composite(), x, y); }
    // The pointers below refer to layers, nodes and bolts made through this scene and are filled
    // in by the constructor.
    RasterBoltScene s;
    Layer* mask = nullptr;
    Layer* inside = nullptr;
    Layer* outside = nullptr;
    LayoutPaintNode* insideNode = nullptr;
    layout::ClipBolt* bolt = nullptr;
};

TEST(ClipBolt, ChildrenShowOnlyInsideTheCircleWhichItselfIsHidden)
{
    ClipScene c;
    c.s.pass();
    ASSERT_NE(c.s.composite(), nullptr);
    // In the mask's own pixels this is (30, 50), 19.5 left of the centre and well within the
    // radius of 50.
    EXPECT_EQ(c.at(130, 100), Green);        // inside circle and child
    // This is (1, 1) in the mask's pixels: 48.5² + 48.5² = 4704.5 exceeds 2500, so the child is
    // cut away although it covers the point.
    EXPECT_EQ(c.at(101, 51).a, 0);           // child, outside the circle
    // The point is 20.5 right of the circle's centre but past the child's edge at x = 150, so only
    // the mask's own picture could show here.
    EXPECT_EQ(c.at(170, 100).a, 0);          // circle only: hidden
    EXPECT_EQ(c.at(255, 55).a, 0);           // the far child, beyond the mask
    // The flag goes with hiding the clipping layer itself; with parameter 2 switched off, as in
    // the next test, it stays false although the children are still clipped.
    EXPECT_TRUE(c.s.layerCache(c.mask)->isClipping());
    // The far child's own raster turned transparent.
    auto* far = static_cast<Raster*>(c.s.layerCache(c.outside)->dataCache(1));
    ASSERT_NE(far, nullptr);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(pixelOf(*far, i, j).a, 0) << i << "," << j;
}

TEST(ClipBolt, WithoutClearLayerTheCircleShowsBeneathTheClippedChildren)
{
    ClipScene c;
    c.bolt->setParameterValue(2, false);
    // The layer's own parameter is read before the pass to show that the bolt drives only the
    // cached value: the cache must report 1 while the node keeps what it had.
    const QVariant order = c.mask->parameterValue(Layer::RenderOrderParameter);
    c.s.pass();
    EXPECT_EQ(c.at(130, 100), Green);
    EXPECT_EQ(c.at(170, 100), White);
    EXPECT_EQ(c.at(101, 51).a, 0);
    EXPECT_FALSE(c.s.layerCache(c.mask)->isClipping());
    EXPECT_EQ(c.s.layerCache(c.mask)->integerValue(Layer::RenderOrderParameter), 1);
    EXPECT_EQ(c.mask->parameterValue(Layer::RenderOrderParameter), order);
}

// The child borrows its render node's raster; the clip works on the
// layer's own copy, so the node's output stays whole and a second
// composite clips once.
TEST(ClipBolt, TheRenderNodesRasterStaysUntouchedAndASecondCompositeChangesNothing)
{
    ClipScene c;
    c.insideNode->shade = [](int, int) { return Bgra{0, 200, 0, 200}; };
    c.s.pass();
    // The deep copy keeps this picture independent of the scene's raster, which the later passes
    // composite again.
    const QImage first = c.s.composite()->toQImage().copy();
    SceneNodeCache* render = c.s.layerCache(c.inside)->renderCache(1);
    auto* output = static_cast<Raster*>(render->defaultOutputData(1));
    ASSERT_NE(output, nullptr);
    // Pixel (0, 0) lies outside the circle, so a clip that reached the node's own raster would
    // have made it transparent.
    EXPECT_EQ(pixelOf(*output, 0, 0), (Bgra{0, 200, 0, 200}));
    // The pointers must differ: the layer holds a raster of its own, and that is the one that gets
    // cut.
    EXPECT_NE(c.s.layerCache(c.inside)->dataCache(1), static_cast<void*>(output));

    // A new composite is provoked in two ways, first by marking the layer node and then by marking
    // only its cache with a single flag. Neither may change the picture.
    c.mask->markDirty();
    c.s.pass();
    EXPECT_EQ(c.s.composite()->toQImage(), first);
    c.s.layerCache(c.mask)->markDirty(0x80);
    c.s.pass();
    EXPECT_EQ(c.s.composite()->toQImage(), first);
    // The output is fetched again because the passes in between may have replaced the raster the
    // old pointer named.
    output = static_cast<Raster*>(c.s.layerCache(c.inside)->renderCache(1)->defaultOutputData(1));
    // Steps of 7 sample 15 rows and 8 columns of the 50 × 100 raster, on both sides of the
    // circle's edge.
    for (int j = 0; j < 100; j += 7)
        for (int i = 0; i < 50; i += 7)
            ASSERT_EQ(pixelOf(*output, i, j), (Bgra{0, 200, 0, 200}));
}

TEST(ClipBolt, RemovingItRendersUnclippedAgain)
{
    ClipScene c;
    c.s.pass();
    // The clip must be seen working first, or the unclipped colours below would prove nothing
    // about the removal.
    ASSERT_EQ(c.at(101, 51).a, 0);
    // removeBolt() only detaches the bolt, so the test deletes it afterwards. The scene's pointer
    // to it must not be used from then on.
    c.mask->removeBolt(c.bolt);
    delete c.bolt;
    c.s.pass();
    // The three points cover the three effects to be taken back: the child cut at the circle's
    // edge, the far child cleared entirely, and the circle itself hidden.
    EXPECT_EQ(c.at(101, 51), Green);
    EXPECT_EQ(c.at(255, 55), Blue);
    EXPECT_EQ(c.at(170, 100), White);
    EXPECT_FALSE(c.s.layerCache(c.mask)->isClipping());
}

TEST(ClipBolt, MarkingTheLayerMarksItsChildrensRenderings)
{
    ClipScene c;
    c.s.pass();
    c.s.pass();
    LayerCache* layer = c.s.layerCache(c.mask);
    auto* cache = dynamic_cast<layout::ClipBoltCache*>(c.s.boltCache(c.mask, c.bolt));
    ASSERT_NE(cache, nullptr);
    SceneNodeCache* render = c.s.layerCache(c.inside)->renderCache(1);
    // The passes have to leave the child's rendering clean, otherwise finding it dirty below would
    // not show that the mark travelled.
    ASSERT_FALSE(render->isDirty());
    // A clipped raster has already lost its outer pixels, so a changed mask cannot be applied to
    // it again. The children must be rendered anew, and the bolt's cache has to become dirty with
    // them.
    layer->markDirty(0x2);
    EXPECT_TRUE(render->isDirty());
    EXPECT_TRUE(cache->isDirty());
}

TEST(ClipBolt, AHalfTransparentMaskHalvesAnOpaqueChildKeepingItsColour)
{
    RasterBoltScene s;
    Layer* mask = s.addLayer(nullptr, {10, 10});
    // The mask is black on purpose: only its alpha of 128 may count, and none of its colour may
    // appear in the child.
    s.paint(mask, 20, 20)->shade = [](int, int) { return Bgra{0, 0, 0, 128}; };
    Layer* child = s.addLayer(mask, {0, 0});
    s.paint(child, 20, 20)->shade = [](int, int) { return Bgra{10, 20, 30, 255}; };
    s.attach<layout::ClipBolt>(mask);
    s.pass();
    auto* clipped = static_cast<Raster*>(s.layerCache(child)->dataCache(1));
    ASSERT_NE(clipped, nullptr);
    // The alpha drops from 255 to 128 while the colour keeps its full values, as it should for a
    // pixel that is not premultiplied.
    EXPECT_EQ(pixelOf(*clipped, 5, 5), (Bgra{10, 20, 30, 128}));
}

// ---- The pixel rule ----

Raster straight(unsigned int w, unsigned int h, Bgra p, point_d at = {0, 0})
{
    // The raster is left unmarked as premultiplied; a test that wants premultiplied pixels sets
    // the flag itself.
    Raster r(w, h, RGBA8, Color(false));
    r.position = at;
    // Rows are addressed through scanWidth() and not w · 4, since a row may be longer than its
    // pixels. The four bytes of p are copied as they are, so the member order of Bgra must match
    // the raster's byte order.
    for (unsigned int j = 0; j < h; ++j)
        for (unsigned int i = 0; i < w; ++i)
            std::memcpy(r.pixelData() + j * r.scanWidth() + i * 4, &p, 4);
    return r;
}

TEST(ClipRaster, HalfAMaskOverAnOpaqueStraightPixelHalvesItsAlphaOnly)
{
    // The mask's colour of 9 is different from the target's, so any mixing of mask colour into the
    // result would show.
    const Raster mask = straight(4, 4, {9, 9, 9, 128});
    Raster target = straight(4, 4, {10, 20, 30, 255});
    ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, target));
    EXPECT_EQ(pixelOf(target, 1, 1), (Bgra{10, 20, 30, 128}));
}

TEST(ClipRaster, PremultipliedPixelsStayPremultipliedWithTheReducedAlpha)
{
    const Raster mask = straight(2, 1, {0, 0, 0, 128});
    Raster target = straight(2, 1, {50, 100, 200, 200});
    target.setIsPremultiplied(true);
    ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, target));
    // Straight colour min(255, c·255/200): 63, 127, 255; f = 128/255 · 200/255.
    const double f = (128 / 255.0) * (200 / 255.0);
    // With f = 0.393695 the expected pixel is {24, 49, 100, 100}. The green product is 49.9992 and
    // is cut to 49, so an implementation that rounds to 50 fails here.
    EXPECT_EQ(pixelOf(target, 0, 0),
              (Bgra{(unsigned char)(63 * f), (unsigned char)(127 * f), (unsigned char)(255 * f),
                    (unsigned char)(f * 255)}));
}

TEST(ClipRaster, OneChannelMasksGiveTheirValue)
{
    Raster mask(2, 2, Gray8, Color(false));
    // Only the upper row is given values; the lower one keeps the value from construction, which
    // is expected to clip the target to alpha 0.
    mask.pixelData()[0] = 255;
    mask.pixelData()[1] = 64;
    Raster target = straight(2, 2, {1, 2, 3, 200});
    ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, target));
    EXPECT_EQ(pixelOf(target, 0, 0).a, 200);
    // The mask value 64 gives 64 / 255 · 200 = 50.2, cut to 50.
    EXPECT_EQ(pixelOf(target, 1, 0).a, (unsigned char)(64 / 255.0 * 200));
    EXPECT_EQ(pixelOf(target, 0, 1).a, 0);
}

TEST(ClipRaster, OutsideTheMaskOrWithoutOverlapEverythingTurnsTransparent)
{
    // The mask covers 10 up to but not including 14 on both axes. In the target at 8, pixel 2 is
    // document pixel 10 and pixel 5 is 13, both kept, while pixels 0 and 6 are 8 and 14 and are
    // cleared.
    const Raster mask = straight(4, 4, {0, 0, 0, 255}, {10, 10});
    Raster partly = straight(8, 8, {5, 5, 5, 255}, {8, 8});
    ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, partly));
    EXPECT_EQ(pixelOf(partly, 0, 0).a, 0);
    EXPECT_EQ(pixelOf(partly, 2, 2).a, 255);
    EXPECT_EQ(pixelOf(partly, 5, 5).a, 255);
    EXPECT_EQ(pixelOf(partly, 6, 6).a, 0);
    // A target that misses the mask altogether is still a success: the call returns true and
    // leaves it transparent.
    Raster apart = straight(3, 3, {5, 5, 5, 255}, {40, 0});
    ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, apart));
    EXPECT_EQ(pixelOf(apart, 1, 1).a, 0);
    // A mask without any pixels behaves like one that covers nothing, so it too clears the target
    // and returns true.
    Raster none;
    Raster whole = straight(3, 3, {5, 5, 5, 255});
    ASSERT_TRUE(layout::ClipBolt::clipRaster(none, whole));
    EXPECT_EQ(pixelOf(whole, 1, 1).a, 0);
}

// Fractional positions on either side keep every access inside both
// rasters (the address checker watches) and clip by whole pixels.
TEST(ClipRaster, FractionalBoundsStayInsideBothRasters)
{
    // The fixed seed makes a failure repeatable. Offsets within ±6 and sides of 1 to 9 pixels give
    // rasters that overlap fully, partly or not at all.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-6.0, 6.0);
    std::uniform_int_distribution<int> size(1, 9);
    for (int k = 0; k < 200; ++k) {
        const Raster mask = straight(unsigned(size(random)), unsigned(size(random)), {0, 0, 0, 255},
                                     {place(random), place(random)});
        Raster target = straight(unsigned(size(random)), unsigned(size(random)), {1, 1, 1, 255},
                                 {place(random), place(random)});
        ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, target));
        for (unsigned int j = 0; j < target.height(); ++j)
            for (unsigned int i = 0; i < target.width(); ++i) {
                const unsigned char a = pixelOf(target, int(i), int(j)).a;
                // Mask and target are both opaque, so whole-pixel clipping can yield only 0 or
                // 255. A value in between would mean that a pixel was weighted by partial
                // coverage.
                ASSERT_TRUE(a == 0 || a == 255);
            }
    }
}

TEST(ClipRaster, SixteenBitTargetsFollowTheSameRuleAtTheirDepth)
{
    const Raster mask = straight(2, 2, {0, 0, 0, 128});
    Raster target(2, 2, RGBA16, Color(false));
    const std::uint16_t px[4] = {1000, 2000, 3000, 65535};
    // The index is split into a column of 8 bytes and a row: i = 3 gives byte 8 of row 1, so all
    // four pixels get the same value.
    for (int i = 0; i < 4; ++i)
        std::memcpy(target.pixelData() + i % 2 * 8 + i / 2 * target.scanWidth(), px, 8);
    ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, target));
    std::uint16_t out[4];
    std::memcpy(out, target.pixelData(), 8);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[2], 3000);
    // The 8-bit mask value is applied at 16-bit depth, giving about 32896, and not first reduced
    // to an 8-bit result.
    EXPECT_EQ(out[3], std::uint16_t(128 / 255.0 * 65535));
    // A target with a single channel is refused with false and not clipped.
    Raster gray(2, 2, Gray8, Color(false));
    EXPECT_FALSE(layout::ClipBolt::clipRaster(mask, gray));
}

// The rule written out per pixel in doubles, by document position: the
// mask's coverage (its one channel, its alpha, or 1 without alpha; 0 off
// the mask), straight colour re-weighted for premultiplied pixels.
double referenceCoverage(const Raster& mask, std::int64_t x, std::int64_t y)
{
    // Positions are cut towards zero and not rounded down: -0.5 becomes 0, where floor would give
    // -1. The rule depends on this for rasters left of or above the origin.
    const std::int64_t x0 = std::int64_t(std::trunc(mask.position.x));
    const std::int64_t y0 = std::int64_t(std::trunc(mask.position.y));
    if (x < x0 || y < y0 || x - x0 >= std::int64_t(mask.width()) || y - y0 >= std::int64_t(mask.height()))
        return 0.0;
    // The test above guarantees that both differences are zero or more, so the casts to an
    // unsigned type cannot wrap.
    const unsigned char* p = mask.pixelData() + std::size_t(y - y0) * mask.scanWidth() + std::size_t(x - x0) * mask.pitch();
    const bool wide = mask.channelSize() == 16;
    unsigned int channel = 0;
    // A single channel is the coverage itself, colour without alpha counts as full coverage, and
    // otherwise the last channel is the alpha, which is index 3 for four channels.
    if (mask.channelCount() > 1) {
        if (mask.format() == RGB8 || mask.format() == RGB16)
            return 1.0;
        channel = mask.channelCount() - 1;
    }
    if (wide) {
        std::uint16_t w = 0;
        // The two bytes are copied out because the byte pointer carries no promise of 16-bit
        // alignment.
        std::memcpy(&w, p + channel * 2, 2);
        return w / 65535.0;
    }
    return p[channel] / 255.0;
}

// Word must match the target's channel depth, and the target must have four channels, since each
// pixel is read and written as four Words.
template <class Word>
void referenceClip(const Raster& mask, Raster& target)
{
    constexpr std::uint32_t top = std::numeric_limits<Word>::max();
    const bounds_d m = mask.bounds();
    const bounds_d d = target.bounds();
    // The overlap is found in fractional coordinates and then cut to whole pixels, with the end
    // excluded. A mask from 2.7 to 6.7 over a target from 0 to 10 gives 2 and 6, so pixels 2 to 5
    // are kept.
    const std::int64_t ox1 = std::int64_t(std::trunc(std::max(m.x1, d.x1)));
    const std::int64_t oy1 = std::int64_t(std::trunc(std::max(m.y1, d.y1)));
    const std::int64_t ox2 = std::int64_t(std::trunc(std::min(m.x2, d.x2)));
    const std::int64_t oy2 = std::int64_t(std::trunc(std::min(m.y2, d.y2)));
    const std::int64_t tx = std::int64_t(std::trunc(target.position.x));
    const std::int64_t ty = std::int64_t(std::trunc(target.position.y));
    // The loop visits the whole target and not just the overlap, because pixels outside must be
    // cleared.
    for (unsigned int j = 0; j < target.height(); ++j)
        for (unsigned int i = 0; i < target.width(); ++i) {
            Word s[4];
            unsigned char* p = target.pixelData() + std::size_t(j) * target.scanWidth() + std::size_t(i) * sizeof(s);
            std::memcpy(s, p, sizeof(s));
            const std::int64_t x = tx + i;
            const std::int64_t y = ty + j;
            // Transparent black is the starting value, so a pixel off the overlap needs no branch
            // of its own.
            Word out[4] = {0, 0, 0, 0};
            if (x >= ox1 && x < ox2 && y >= oy1 && y < oy2) {
                const double c = referenceCoverage(mask, x, y);
                const std::uint32_t a = s[3];
                if (target.isPremultiplied()) {
                    // For premultiplied pixels the factor combines coverage with the pixel's own
                    // alpha, because the colour is first brought back to straight values and then
                    // weighted anew.
                    const double f = c * (double(a) / top);
                    for (int k = 0; k < 3; ++k) {
                        // An alpha of 0 would divide by zero and gives colour 0 instead. The limit
                        // handles colours above their alpha: 200 with alpha 100 would be 510 and
                        // becomes 255. Even at 16 bits the product 65535 · 65535 still fits into
                        // 32 unsigned bits.
                        const std::uint32_t straightValue = a == 0 ? 0 : std::min<std::uint32_t>(top, s[k] * top / a);
                        out[k] = Word(straightValue * f);
                    }
                    out[3] = Word(f * top);
                } else {
                    for (int k = 0; k < 3; ++k)
                        out[k] = s[k];
                    // A straight pixel changes only in alpha, and the product is cut, not rounded.
                    out[3] = Word(c * a);
                }
            }
            std::memcpy(p, out, sizeof(out));
        }
}

// Random bytes with many empty, opaque and fully covered pixels, the cases
// the rewrite treats on their own; with `runs` above 1, a pixel differs
// from the one before only one time in `runs`, as flat colours and masks
// do (8: short runs; 64: runs long enough for the wide repeat steps).
void fillRandom(Raster& r, std::mt19937& random, int runs)
{
    // The distribution works on int because the standard does not allow it for 8-bit types; each
    // value is narrowed when stored.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 5);
    // This is the size of one channel in bytes, used below to find and fill the last channel of a
    // pixel.
    const unsigned int words = r.channelSize() == 16 ? 2 : 1;
    for (unsigned int j = 0; j < r.height(); ++j) {
        unsigned char* row = r.pixelData() + std::size_t(j) * r.scanWidth();
        for (unsigned int i = 0; i < r.width() * r.pitch(); ++i)
            row[i] = std::uint8_t(byte(random));
        // Three-channel rasters have no alpha to force to an extreme, so they stay purely random
        // and skip the step that makes runs as well. A one-channel raster goes on, its only
        // channel being its coverage.
        if (r.channelCount() < 4 && r.channelCount() != 1)
            continue;
        for (unsigned int i = 0; i < r.width(); ++i) {
            // Of six equally likely kinds, 0 makes the pixel empty and 1 makes it full; the other
            // four leave its random value.
            const int kind = pick(random);
            if (kind > 1)
                continue;
            // Stepping back one channel from the end of the pixel finds the last channel: byte 3
            // of a 4-byte pixel, byte 6 of an 8-byte one, byte 0 of an 8-bit grey one.
            unsigned char* alpha = row + std::size_t(i + 1) * r.pitch() - words;
            std::memset(alpha, kind == 0 ? 0 : 255, words);
        }
        if (runs <= 1)
            continue;
        // With runs = 8, seven draws in eight copy the pixel to the left. That pixel may be a copy
        // itself, which is how longer runs grow. It comes after the alpha step so that runs of
        // empty and full pixels occur too.
        std::uniform_int_distribution<int> repeat(0, runs - 1);
        for (unsigned int i = 1; i < r.width(); ++i)
            if (repeat(random) != 0)
                std::memcpy(row + std::size_t(i) * r.pitch(), row + std::size_t(i - 1) * r.pitch(), r.pitch());
    }
}

// One pairing of mask and target formats. The name becomes part of the test's name, so it must be
// unique and free of spaces and punctuation.
struct DifferentialCase
{
    const char* name;
    PixelFormat mask;
    PixelFormat target;
    bool premultiplied;
};

class ClipRasterMatchesTheRule : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(ClipRasterMatchesTheRule, OnRandomPixelsAndPlacements)
{
    const DifferentialCase c = GetParam();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(-9.0, 9.0);
    std::uniform_int_distribution<int> size(1, 41);
    std::uniform_int_distribution<int> wide(60, 160);
    for (int k = 0; k < 300; ++k) {
        // Cases of scattered pixels, of short runs of equal pixels, and of
        // long runs in wider rasters.
        const int runs = k % 3 == 0 ? 0 : k % 3 == 1 ? 8 : 64;
        // Runs of about 64 pixels would seldom fit into the usual 1 to 41 columns, so those cases
        // draw widths from 60 to 160.
        const auto width = [&] { return unsigned(runs == 64 ? wide(random) : size(random)); };
        Raster mask(width(), unsigned(size(random)), c.mask, Color(false));
        mask.position = {place(random), place(random)};
        fillRandom(mask, random, runs);
        Raster target(width(), unsigned(size(random)), c.target, Color(false));
        target.position = {place(random), place(random)};
        // The flag is set before the copy below is made, so the reference follows the same rule as
        // the clip under test.
        target.setIsPremultiplied(c.premultiplied);
        fillRandom(target, random, runs);
        // The copy is taken before anything is clipped, so both ways start from identical bytes.
        Raster want(target);
        if (c.target == RGBA16)
            referenceClip<std::uint16_t>(mask, want);
        else
            referenceClip<std::uint8_t>(mask, want);
        ASSERT_TRUE(layout::ClipBolt::clipRaster(mask, target));
        // The bytes must agree exactly, without tolerance. Only the pixels of a row are compared,
        // as bytes behind them up to scanWidth() are not part of the picture.
        for (unsigned int j = 0; j < target.height(); ++j)
            ASSERT_EQ(0, std::memcmp(target.pixelData() + std::size_t(j) * target.scanWidth(),
                                     want.pixelData() + std::size_t(j) * want.scanWidth(),
                                     std::size_t(target.width()) * target.pitch()))
                << "case " << k << ", row " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ClipRasterMatchesTheRule,
    ::testing::Values(DifferentialCase {"grey8OverPremultiplied", Gray8, RGBA8, true},
                      DifferentialCase {"bgra8OverPremultiplied", RGBA8, RGBA8, true},
                      DifferentialCase {"bgra8OverStraight", RGBA8, RGBA8, false},
                      DifferentialCase {"grey8OverStraight", Gray8, RGBA8, false},
                      DifferentialCase {"bgr8OverPremultiplied", RGB8, RGBA8, true},
                      DifferentialCase {"bgra16OverPremultiplied", RGBA16, RGBA8, true},
                      DifferentialCase {"grey16OverStraight", Gray16, RGBA8, false},
                      DifferentialCase {"bgra8OverWidePremultiplied", RGBA8, RGBA16, true},
                      DifferentialCase {"grey8OverWideStraight", Gray8, RGBA16, false}),
    [](const ::testing::TestParamInfo<DifferentialCase>& info) { return std::string(info.param.name); });

// ---- Vector scenes ----

struct VectorClip
{
    // Layer and child both draw a graphic, so the scene has something to mark and something to
    // clip. The bolt goes on the parent.
    VectorClip()
    {
        layer = s.addLayer();
        s.paint(layer, 10, 10, {0, 0}, DataGraphic);
        child = s.addLayer(layer);
        s.paint(child, 10, 10, {0, 0}, DataGraphic);
        bolt = s.attach<layout::ClipBolt>(layer);
    }
    // NoClip is also the answer when the layer has no graphic at all; sceneChildMode() tells the
    // two apart.
    ClipMode mode()
    {
        auto* g = static_cast<Graphic*>(s.layerCache(layer)->dataCache(1));
        return g ? g->clipMode : ClipMode::NoClip;
    }
    // Looks for the layer's graphic by id among the children of the scene's output. The value -1
    // stands for no output or no such child and equals none of the modes the tests expect.
    ClipMode sceneChildMode()
    {
        Graphic* out = s.vectorOutput();
        if (!out)
            return ClipMode(-1);
        for (const Graphic& g : out->children)
            if (g.id == GraphicId(layer->uniqueId()))
                return g.clipMode;
        return ClipMode(-1);
    }
    VectorBoltScene s;
    Layer* layer = nullptr;
    Layer* child = nullptr;
    layout::ClipBolt* bolt = nullptr;
};

// The first two fields go into the bolt's parameters 2 and 3; the last is the mode that has to
// result.
struct ModeCase
{
    bool clear;
    bool svg;
    ClipMode mode;
};

class VectorClipModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(VectorClipModes, MarkTheLayersGraphic)
{
    const ModeCase m = GetParam();
    VectorClip v;
    v.bolt->setParameterValue(2, m.clear);
    v.bolt->setParameterValue(3, m.svg);
    v.s.pass();
    EXPECT_EQ(v.mode(), m.mode);
    // The mark must be on the layer's own graphic and also arrive in the scene's output, which is
    // assembled from it.
    EXPECT_EQ(v.sceneChildMode(), m.mode);
    // In a vector scene the graphic carries the clip, so the flag used for raster layers stays
    // false even when the layer is to be hidden.
    EXPECT_FALSE(v.s.layerCache(v.layer)->isClipping());
}

// Parameter 3 takes precedence: once it is on, both settings of parameter 2 give ClipByShape.
INSTANTIATE_TEST_SUITE_P(Cases, VectorClipModes,
                         ::testing::Values(ModeCase{true, false, ClipMode::ClipHidden},
                                           ModeCase{false, false, ClipMode::ClipAndDraw},
                                           ModeCase{true, true, ClipMode::ClipByShape},
                                           ModeCase{false, true, ClipMode::ClipByShape}));

TEST(ClipBolt, TheRenderOrderIsDrivenWhileAttachedAndRemovingRendersUnclipped)
{
    VectorClip v;
    v.s.pass();
    EXPECT_TRUE(v.layer->parameterData(Layer::RenderOrderParameter, Parameter::ParameterRole(13)).toBool());
    // While the bolt drives the render order, the parameter is reported as disabled on the layer.
    EXPECT_FALSE(v.layer->parameterData(Layer::RenderOrderParameter, Parameter::EnabledRole).toBool());
    // A false result may be an answer or the lack of one, and `handled` tells which. It is true
    // for the opacity query, where false is the bolt's answer, and false for the name, which the
    // bolt leaves to others.
    bool handled = true;
    EXPECT_FALSE(v.bolt->layerParameterData(Layer::OpacityParameter, Parameter::ParameterRole(13), &handled).toBool());
    EXPECT_TRUE(handled);
    handled = false;
    EXPECT_FALSE(v.bolt->layerParameterData(Layer::RenderOrderParameter, Parameter::NameRole, &handled).toBool());
    EXPECT_FALSE(handled);

    v.layer->removeBolt(v.bolt);
    delete v.bolt;
    // The layer's answer changes as soon as the bolt is removed, before another pass runs.
    EXPECT_FALSE(v.layer->parameterData(Layer::RenderOrderParameter, Parameter::ParameterRole(13)).toBool());
    v.s.pass();
    EXPECT_EQ(v.mode(), ClipMode::NoClip);
    EXPECT_EQ(v.sceneChildMode(), ClipMode::NoClip);
}

// ---- A layout clipped by a circle, against its checked-in picture ----

TEST(ClipBolt, ALinearLayoutClippedByACircleMatchesItsPicture)
{
    // The circle of radius 100 fills its 200 × 200 raster edge to edge and sits centred in the
    // 300-wide scene, from x = 50 to 250.
    RasterBoltScene s(300, 200);
    Layer* mask = s.addLayer(nullptr, {50, 0});
    s.paint(mask, 200, 200)->shade = circle(100, White);
    Layer* box = s.addLayer(mask, {0, 0});
    // The box paints fully transparent pixels: it gives the layout an area of 200 × 200 without
    // adding colour to the picture.
    s.paint(box, 200, 200)->shade = [](int, int) { return Bgra{}; };
    const Bgra colours[3] = {{40, 40, 220, 255}, {40, 200, 40, 255}, {220, 120, 30, 255}};
    for (const Bgra& colour : colours) {
        Layer* child = s.addLayer(box, {0, 0});
        // The colour is captured by value because the shade function is used in the pass, after
        // this loop variable is gone.
        s.paint(child, 200, 60)->shade = [colour](int, int) { return colour; };
    }
    layout::LinearLayoutBolt* layout = s.attach<layout::LinearLayoutBolt>(box);
    layout->setParameterValue(5, true);
    s.attach<layout::ClipBolt>(mask);
    s.pass();
    // Both pictures are brought to the same pixel format, so the comparison does not depend on how
    // the composite or the file stores its pixels.
    const QImage shown = s.composite()->toQImage().convertToFormat(QImage::Format_ARGB32);
    const QString reference = QStringLiteral(KREL_TEST_DATA_DIR "/clipped_layout.png");
    // With the variable set, the fresh picture is saved first and then read back as the reference,
    // so such a run compares the picture with itself.
    if (qEnvironmentVariableIsSet("KREL_WRITE_REFERENCE_IMAGES"))
        shown.save(reference);
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(expected.size(), shown.size());
    int close = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // Each channel may be off by up to 8 steps, and a pixel counts as close only if all
            // four are within that.
            if (std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8
                && std::abs(qBlue(a) - qBlue(b)) <= 8 && std::abs(qAlpha(a) - qAlpha(b)) <= 8)
                ++close;
        }
    // At 300 × 200 pixels this leaves room for about 300 pixels that differ more.
    EXPECT_GE(close, int(0.995 * shown.width() * shown.height()));
}

} // namespace clip_bolt_test
} // namespace krel::test
