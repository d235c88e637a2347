// Extract pixels and resize raster bounds: alpha split by a mask, canvas
// growth and shrinkage, the pass-through, and every format pairing.

#include "pixel_scene_fixture.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace placement_test {

// Checks how the extract node divides a raster between its two outputs under a mask, and how the
// resize node moves the edges of a raster's canvas. Each test builds a PixelGraph, feeds the mask
// port where there is one, and calls run(), which returns the main output. The extracted part is a
// second output, read with portOutput after the pass. Bounds are compared in scene coordinates,
// while pixelAt counts from a raster's own corner, so a raster's position has to be subtracted
// first.
struct SplitCase {
    int mask;
    int extracted;
    int output;
};

class ExtractSplit : public ::testing::TestWithParam<SplitCase> {};

// The colour channels must come through unchanged on both sides; just the alpha is divided, so
// both outputs keep 40, 50, 60 even where their alpha is 0.
TEST_P(ExtractSplit, AlphaTwoFiftyFiveSplitsByTheMask)
{
    const SplitCase c = GetParam();
    PixelGraph g(ExtractRasterNode::IdType, solidRaster(6, 4, RGBA8, {40, 50, 60, 255}));
    feedPort(g, ExtractRasterNode::MaskInputPort, solidRaster(6, 4, Gray8, {c.mask}));
    const Raster* out = g.run();
    const Raster* extracted = portOutput(g, ExtractRasterNode::ExtractedPort);
    ASSERT_TRUE(out && extracted);
    EXPECT_EQ(pixelAt(*extracted, 3, 2), (std::vector<int> {40, 50, 60, c.extracted}));
    EXPECT_EQ(pixelAt(*out, 3, 2), (std::vector<int> {40, 50, 60, c.output}));
}

// What remains isn't always 255 minus the mask: 128 leaves 127, but 254 leaves 0. Both numbers are
// therefore given for each case.
INSTANTIATE_TEST_SUITE_P(Placement, ExtractSplit,
                         ::testing::Values(SplitCase {255, 255, 0}, SplitCase {0, 0, 255}, SplitCase {128, 128, 127},
                                           SplitCase {254, 254, 0}));

// Even a full mask removes nothing when the original is kept, so alpha stays 128. The output is
// straight, with colours divided by alpha and rounded down: 50 * 255 / 128 is 99.6 and gives 99,
// 100 gives 199, and 25 gives 49.
TEST(ExtractPixels, KeepOriginalLeavesTheDemultipliedInput)
{
    Raster* input = solidRaster(5, 5, RGBA8, {50, 100, 25, 128});
    input->setIsPremultiplied(true);
    PixelGraph g(ExtractRasterNode::IdType, input);
    g.set(ExtractRasterNode::KeepOriginalParameter, true);
    feedPort(g, ExtractRasterNode::MaskInputPort, solidRaster(5, 5, Gray8, {255}));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->isPremultiplied());
    EXPECT_EQ(pixelAt(*out, 1, 1), (std::vector<int> {99, 199, 49, 128}));
}

TEST(ExtractPixels, ASmallerMaskPlacesExtractedAtTheOverlap)
{
    PixelGraph g(ExtractRasterNode::IdType, solidRaster(20, 10, RGBA8, {1, 2, 3, 255}, {2.0, 3.0}));
    feedPort(g, ExtractRasterNode::MaskInputPort, solidRaster(4, 5, Gray8, {255}, {10.0, 6.0}));
    const Raster* out = g.run();
    const Raster* extracted = portOutput(g, ExtractRasterNode::ExtractedPort);
    ASSERT_TRUE(out && extracted);
    // The extracted raster covers the overlap alone, the mask's 4 by 5 pixels at (10, 6), while
    // the main output keeps the input's full bounds.
    EXPECT_EQ(extracted->integerBounds(), bounds_i(10, 6, 14, 11));
    EXPECT_EQ(out->integerBounds(), bounds_i(2, 3, 22, 13));
    EXPECT_EQ(pixelAt(*out, 8, 3)[3], 0);  // scene (10, 6)
    EXPECT_EQ(pixelAt(*out, 7, 3)[3], 255); // scene (9, 6)
}

// The mask spans 2.5 to 6.5 across and 1.5 to 5.5 down. Taking the floor of the near edges and the
// ceiling of the far ones gives 2 to 7 and 1 to 6, so four mask pixels touch five columns and
// rows.
TEST(ExtractPixels, AFractionalMaskIsRoundedOutward)
{
    PixelGraph g(ExtractRasterNode::IdType, solidRaster(20, 10, RGBA8, {1, 2, 3, 255}));
    feedPort(g, ExtractRasterNode::MaskInputPort, solidRaster(4, 4, Gray8, {255}, {2.5, 1.5}));
    g.run();
    const Raster* extracted = portOutput(g, ExtractRasterNode::ExtractedPort);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->integerBounds(), bounds_i(2, 1, 7, 6));
}

// A mask port left unconnected and a mask lying wholly outside the input must give the same
// result. The extracted output is then an empty raster, not a null pointer, so code reading the
// port still finds an object.
TEST(ExtractPixels, NoOverlapGivesTheCopyAndAnEmptyExtracted)
{
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        Raster* input = solidRaster(8, 8, RGBA8, {10, 20, 30, 200});
        const Raster copy(*input);
        PixelGraph g(ExtractRasterNode::IdType, input);
        if (connected)
            feedPort(g, ExtractRasterNode::MaskInputPort, solidRaster(4, 4, Gray8, {255}, {30.0, 30.0}));
        const Raster* out = g.run();
        const Raster* extracted = portOutput(g, ExtractRasterNode::ExtractedPort);
        ASSERT_TRUE(out && extracted);
        EXPECT_TRUE(samePixels(*out, copy));
        EXPECT_TRUE(extracted->isNull());
    }
}

// Every input format with every mask format: grey inputs split their
// value as colour ones split alpha; three-channel inputs gain an opaque
// alpha first; nothing reads past a buffer.
TEST(ExtractPixels, EveryFormatPairingSplitsOrPassesSafely)
{
    const PixelFormat formats[] = {RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16};
    for (PixelFormat inputFormat : formats)
        for (PixelFormat maskFormat : formats) {
            SCOPED_TRACE(int(inputFormat) * 10 + int(maskFormat));
            PixelGraph g(ExtractRasterNode::IdType, randomRaster(33, 17, inputFormat, 21));
            // The mask starts at the same origin and fits inside the input, so the extracted part
            // is as wide as the mask, 13, in all pairings, and the output keeps its 33.
            feedPort(g, ExtractRasterNode::MaskInputPort, randomRaster(13, 9, maskFormat, 22, false));
            const Raster* out = g.run();
            const Raster* extracted = portOutput(g, ExtractRasterNode::ExtractedPort);
            ASSERT_TRUE(out && extracted);
            EXPECT_EQ(out->width(), 33u);
            EXPECT_EQ(extracted->width(), 13u);
        }
    // A full grey mask moves a grey value wholly into Extracted.
    PixelGraph g(ExtractRasterNode::IdType, solidRaster(4, 4, Gray8, {200}));
    feedPort(g, ExtractRasterNode::MaskInputPort, solidRaster(4, 4, Gray8, {255}));
    const Raster* out = g.run();
    const Raster* extracted = portOutput(g, ExtractRasterNode::ExtractedPort);
    ASSERT_TRUE(out && extracted);
    EXPECT_EQ(pixelAt(*extracted, 1, 1), (std::vector<int> {200}));
    EXPECT_EQ(pixelAt(*out, 1, 1), (std::vector<int> {0}));
}

// Nothing is set, so this fixes the defaults: sides linked, amount 10. Each dimension grows by
// twice that, 100 to 120 and 50 to 70. Pixel (9, 9) is the last of the transparent border before
// the old corner, which now sits at (10, 10).
TEST(ResizeRasterBounds, LinkedTenGrowsEverySide)
{
    PixelGraph g(ResizeRasterBounds::IdType, solidRaster(100, 50, RGBA8, {9, 9, 9, 255}));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->integerBounds(), bounds_i(-10, -10, 110, 60));
    EXPECT_EQ(out->width(), 120u);
    EXPECT_EQ(out->height(), 70u);
    EXPECT_EQ(pixelAt(*out, 9, 9), (std::vector<int> {0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*out, 119, 69), (std::vector<int> {0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*out, 10, 10), (std::vector<int> {9, 9, 9, 255}));
}

struct SideCase {
    // Pixels by which each edge moves outward; negative values move it inward.
    int top, bottom, left, right;
    bounds_i expected;
};

class ResizeSides : public ::testing::TestWithParam<SideCase> {};

TEST_P(ResizeSides, UnlinkedSidesMoveTheirEdges)
{
    const SideCase c = GetParam();
    PixelGraph g(ResizeRasterBounds::IdType, solidRaster(100, 50, RGBA8, {1, 1, 1, 255}));
    // Linked is the default, so it has to be turned off for the four separate sides to count.
    g.set(ResizeRasterBounds::LinkedParameter, false);
    g.set(ResizeRasterBounds::TopParameter, c.top);
    g.set(ResizeRasterBounds::BottomParameter, c.bottom);
    g.set(ResizeRasterBounds::LeftParameter, c.left);
    g.set(ResizeRasterBounds::RightParameter, c.right);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->integerBounds(), c.expected);
}

// Moving both sides in by 80 takes the left edge to 80 and the right one to 20; the crossed edges
// are put in order, giving 20 to 80 instead of a negative width. In the mixed case top 5 gives -5
// and bottom -10 gives 40. The last case would push the bottom edge past the range of int: the top
// lands at -2147483647 and the height is held to 16384.
INSTANTIATE_TEST_SUITE_P(Placement, ResizeSides,
                         ::testing::Values(SideCase {0, 0, -80, -80, bounds_i(20, 0, 80, 50)},
                                           SideCase {0, 0, 0, 0, bounds_i(0, 0, 100, 50)},
                                           SideCase {5, -10, 3, 2, bounds_i(-3, -5, 102, 40)},
                                           SideCase {2147483647, 2147483647, 0, 0, bounds_i(0, -2147483647, 100, -2147483647 + 16384)}));

// Growing by nothing must not cost a copy, but then the output is the source's own raster, and a
// later node that writes in place would spoil it. The invert node is connected downstream to check
// that it makes its own raster instead.
TEST(ResizeRasterBounds, LinkedZeroHandsOnTheVeryInputUnowned)
{
    ensurePixelKinds();
    Raster* input = randomRaster(16, 16, RGBA8, 6, true);
    const Raster copy(*input);
    PixelGraph g(ResizeRasterBounds::IdType, input);
    g.set(ResizeRasterBounds::AmountParameter, 0);
    // A kind downstream that writes in place.
    Node* invert = Node::makeKind(InvertChannelNode::IdType, true);
    g.graph.insertNode(invert);
    g.graph.connectPorts(g.node->dataPort(ResizeRasterBounds::OutputPort), invert->dataPort(0));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    NodeCache* sourceCache = g.cache->cacheForNode(g.source, false);
    ASSERT_TRUE(sourceCache);
    // Compares pointers, not pixels: the node hands on the very object in the source's cache.
    EXPECT_EQ(out, sourceCache->data(StaticRasterNode::OutputPort, 0));
    NodeCache* after = g.cache->cacheForNode(invert, false);
    ASSERT_TRUE(after);
    const auto* inverted = static_cast<const Raster*>(after->data(1, 0));
    ASSERT_TRUE(inverted);
    // Being a different object shows that the invert node didn't reuse its input, and the byte
    // comparison after it shows that the shared raster kept its pixels.
    EXPECT_NE(inverted, out);
    EXPECT_TRUE(samePixels(*out, copy));
}

// An empty input has no edges to move, so the result stays null even with the sides unlinked, and
// no canvas is made up around it.
TEST(ResizeRasterBounds, AnEmptyInputStaysEmpty)
{
    PixelGraph g(ResizeRasterBounds::IdType, new Raster());
    g.set(ResizeRasterBounds::LinkedParameter, false);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->isNull());
}

} // namespace placement_test
} // namespace krel::test
