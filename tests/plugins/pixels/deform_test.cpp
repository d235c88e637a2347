// The perspective deform node as the evaluation runs it: the identity of
// its defaults, the buttons, the default connection, the destination's
// geometry, the mask, and corners a stored file may carry; and the lens,
// polar and path distortions built by constructing them.

#include "pixels_fixture.h"

#include "plugins/pixels/deforms/lens_raster_deform_node.h"
#include "plugins/pixels/deforms/masked_span_interpolator_trans.h"
#include "plugins/pixels/deforms/path_raster_deform_node.h"
#include "plugins/pixels/deforms/polar_raster_deform_node.h"
#include "plugins/pixels/deforms/trans_polar.h"

#include "tests/support/log_capture.h"

#include "studio/evaluation/node_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace krel::test {
namespace deform_test {

using namespace krel::pixels;

using Perspective = PerspectiveRasterDeformNode;

// Wraps the point as a variant of point_d itself, the type that pointOf checks for on the way
// back.
QVariant pt(double x, double y)
{
    return QVariant::fromValue(point_d(x, y));
}

// A parameter that is missing or of another type yields (-1e9, -1e9). No test expects that point,
// so a wrong type fails the comparison instead of passing as the origin.
point_d pointOf(const Node* node, unsigned int id)
{
    const QVariant v = node->parameterValue(id);
    return v.userType() == qMetaTypeId<point_d>() ? *static_cast<const point_d*>(v.constData()) : point_d(-1e9, -1e9);
}

// An opaque raster of seeded random colours (or semi-transparent ones).
Raster* colourRaster(unsigned w, unsigned h, PixelFormat format, quint32 seed, bool opaque)
{
    // The random raster supplies the colours; the loop then overwrites the alpha of each pixel.
    // The same seed, size and format give the same input again, which the tests that render twice
    // rely on.
    Raster* r = randomRaster(w, h, format, seed);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Rows are scanWidth bytes apart, which need not equal width times pitch, so the
            // address is built from both. The casts widen the operands before the products are
            // formed.
            unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * r->pitch();
            if (format == RGBA8) {
                // The remainder keeps translucent alpha within 64..255, so no pixel becomes fully
                // transparent: a random 200 gives 64 + 200 % 192 = 72.
                p[3] = opaque ? 255 : std::uint8_t(64 + (p[3] % 192));
            } else {
                // This alpha comes from the position and not from the seed: at x = 2, y = 3 it is
                // 16384 + 713 = 17097. The largest value, 16384 + 48999 = 65383, still fits the
                // 16-bit word.
                std::uint16_t a = opaque ? 65535 : std::uint16_t(16384 + (x * 331 + y * 17) % 49000);
                // Alpha is the fourth 16-bit word, six bytes into the pixel. This branch takes
                // whatever is not RGBA8, so callers must pass a format of four 16-bit words.
                // memcpy writes the word through a byte pointer without an aligned cast.
                std::memcpy(p + 6, &a, 2);
            }
        }
    return r;
}

// The plug-in's kinds and, beside them, the distortions it keeps
// unregistered, which the fixture's kind maker constructs.
void ensureDeformKinds()
{
    ensurePixelKinds();
}

// Passes the raster through unchanged. It exists for its side effect: called inside the argument
// list of the PixelGraph constructor, it registers the kinds before that constructor sees the id.
Raster* prepared(Raster* input)
{
    ensureDeformKinds();
    return input;
}

// No output data: the output port keeps its empty raster.
bool noOutput(const Raster* out)
{
    // Both forms count as no output, a null pointer and a raster without pixels, so a test using
    // this does not depend on which one run() returns.
    return !out || out->isNull();
}

// A graph with a held raster at port 0 and, optionally, a held mask at 2.
struct DeformGraph : PixelGraph {
    DeformGraph(const QByteArray& id, Raster* input, Raster* mask = nullptr) : PixelGraph(id, prepared(input))
    {
        // Without a mask nothing is connected to port 2 and maskSource stays null. With one, the
        // source node is initialised before its output port is asked for, and inserted before the
        // ports are joined.
        if (mask) {
            maskSource = new StaticRasterNode(mask);
            maskSource->init();
            graph.insertNode(maskSource);
            graph.connectPorts(maskSource->defaultOutputPort(), node->dataPort(2));
        }
    }
    NodeCache* nodeCache() { return cache ? cache->cacheForNode(node, false) : nullptr; }
    StaticRasterNode* maskSource = nullptr;
};

// ---- identity ---------------------------------------------------------

struct IdentityCase {
    PixelFormat format;
    bool opaque;
    // The largest difference allowed in a single channel, in steps of the format: bytes for RGBA8,
    // 16-bit words for RGBA16.
    int tolerance;
};

class PerspectiveIdentity : public ::testing::TestWithParam<IdentityCase> {};

// The raster is 120 wide and high while the default box and quad span 100, so one render shows
// both sides: the square compared within the tolerance, and the strip right of and below it
// compared exactly.
TEST_P(PerspectiveIdentity, DefaultsReproduceTheSquareAndLeaveTheRestTransparent)
{
    const IdentityCase c = GetParam();
    Raster* input = colourRaster(120, 120, c.format, 7, c.opaque);
    // Taken before the graph receives the pointer; the expected pixels are read from this raster
    // and not through input afterwards.
    const Raster original(*input);
    DeformGraph g(Perspective::IdType, input);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->format(), c.format);
    ASSERT_EQ(out->width(), 120u);
    ASSERT_EQ(out->height(), 120u);
    EXPECT_EQ(out->position, point_d(0, 0));
    // The largest deviation is gathered over the whole square and checked once, so a failure
    // reports one meaningful number instead of thousands of pixel messages.
    int worst = 0;
    for (unsigned y = 0; y < 120; ++y)
        for (unsigned x = 0; x < 120; ++x) {
            const std::vector<int> got = pixelAt(*out, x, y);
            const std::vector<int> want = pixelAt(original, x, y);
            if (x < 100 && y < 100) {
                for (std::size_t i = 0; i < got.size(); ++i)
                    worst = std::max(worst, std::abs(got[i] - want[i]));
            } else {
                // No tolerance here: all four channels must be zero, colour as well as alpha. The
                // assertion stops at the first pixel that differs and names it.
                ASSERT_EQ(got, std::vector<int>(got.size(), 0)) << x << "," << y;
            }
        }
    EXPECT_LE(worst, c.tolerance);
}

// The bilinear table is used unnormalised: a pixel sampled at its own
// centre also takes 64 / 16384 of its right and lower neighbours, which
// the clamp to alpha absorbs for opaque pixels only up to one step of the
// colour depth (two for 16-bit words of 8-bit weights).
INSTANTIATE_TEST_SUITE_P(Formats, PerspectiveIdentity,
                         ::testing::Values(IdentityCase {RGBA8, true, 1}, IdentityCase {RGBA16, true, 511},
                                           IdentityCase {RGBA8, false, 6}, IdentityCase {RGBA16, false, 511}));

// The largest colour, 120, gains 120 x 128 / 16384 = 0.94 from its two neighbours, and 128 would
// gain a full step. Raising the colours of this raster to 128 or more would therefore undermine
// the exact comparison.
TEST(PerspectiveIdentity, AnEvenOpaqueRasterOfDarkColoursComesBackExactly)
{
    // Below half intensity the neighbours' 2 x 64 / 16384 stay under one
    // step: the even raster comes back byte for byte.
    Raster* input = solidRaster(120, 120, RGBA8, {40, 90, 120, 255});
    // The expected bytes come from this copy, made before the graph is given the raster.
    const Raster original(*input);
    DeformGraph g(Perspective::IdType, input);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    for (unsigned y = 0; y < 120; ++y)
        for (unsigned x = 0; x < 120; ++x)
            ASSERT_EQ(pixelAt(*out, x, y), x < 100 && y < 100 ? pixelAt(original, x, y) : std::vector<int>(4, 0))
                << x << "," << y;
}

// A quad equal to its source box on whole pixels is drawn as the same
// filter applied in place; corners off the box by a billionth of a pixel
// take the general route, whose samples and coverage round to the same
// positions. Both must give the same bytes.
struct BoxCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    point_d lo;
    // The far edge and not the last pixel: a box over the whole 97 x 61 raster ends at {97, 61}.
    point_d hi;
    bool opaque;
    PixelFormat format;
};

class PerspectiveWholePixelBox : public ::testing::TestWithParam<BoxCase> {};

// Renders the same input twice, with the quad exactly on the box and with it shifted by the nudge,
// and compares size, position, premultiplied flag and pixels.
TEST_P(PerspectiveWholePixelBox, GivesTheBytesOfTheGeneralRoute)
{
    const BoxCase c = GetParam();
    // Builds a fresh graph on each call, so no cached result of the first render can serve the
    // second. The fixed seed 5 gives both the same pixels.
    const auto render = [&c](double nudge) {
        auto g = std::make_unique<DeformGraph>(Perspective::IdType, colourRaster(97, 61, c.format, 5, c.opaque));
        g->set(Perspective::SourceAParameter, pt(c.lo.x, c.lo.y));
        g->set(Perspective::SourceBParameter, pt(c.hi.x, c.hi.y));
        // The target corners run A top left, B top right, C bottom right, D bottom left, while the
        // source box needs just two opposite corners. For the box {10, 5} to {60, 40} they are
        // (10, 5), (60, 5), (60, 40) and (10, 40), each moved by the nudge.
        g->set(Perspective::TargetAParameter, pt(c.lo.x + nudge, c.lo.y + nudge));
        g->set(Perspective::TargetBParameter, pt(c.hi.x + nudge, c.lo.y + nudge));
        g->set(Perspective::TargetCParameter, pt(c.hi.x + nudge, c.hi.y + nudge));
        g->set(Perspective::TargetDParameter, pt(c.lo.x + nudge, c.hi.y + nudge));
        const Raster* out = g->run();
        // The result is copied because the graph is destroyed when the lambda returns, and the
        // comparison needs both rasters at once.
        return out ? std::make_unique<Raster>(*out) : std::unique_ptr<Raster>();
    };
    const std::unique_ptr<Raster> exact = render(0.0);
    const std::unique_ptr<Raster> general = render(1e-9);
    ASSERT_TRUE(exact && general);
    // Sizes are asserted and not merely expected: the loop below takes its bounds from the first
    // raster and indexes the second with them.
    ASSERT_EQ(exact->width(), general->width());
    ASSERT_EQ(exact->height(), general->height());
    EXPECT_EQ(exact->position, general->position);
    // Equal bytes mean different colours if one raster is premultiplied and the other is not, so
    // the flag has to agree too.
    EXPECT_EQ(exact->isPremultiplied(), general->isPremultiplied());
    for (unsigned y = 0; y < exact->height(); ++y)
        for (unsigned x = 0; x < exact->width(); ++x)
            ASSERT_EQ(pixelAt(*exact, x, y), pixelAt(*general, x, y)) << x << "," << y;
}

// The raster is 97 x 61, so a box ending at {130, 90} runs 33 pixels past its right edge and 29
// past its bottom. The three boxes are each run with translucent bytes and with opaque and
// translucent 16-bit words; for opaque bytes there is the whole raster.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PerspectiveWholePixelBox,
    ::testing::Values(BoxCase {"wholeRaster", {0, 0}, {97, 61}, false, RGBA8},
                      BoxCase {"wholeRasterOpaque", {0, 0}, {97, 61}, true, RGBA8},
                      BoxCase {"inside", {10, 5}, {60, 40}, false, RGBA8},
                      BoxCase {"pastTheFarEdges", {30, 20}, {130, 90}, false, RGBA8},
                      BoxCase {"deepWholeRasterOpaque", {0, 0}, {97, 61}, true, RGBA16},
                      BoxCase {"deepInsideOpaque", {10, 5}, {60, 40}, true, RGBA16},
                      BoxCase {"deepPastTheFarEdgesOpaque", {30, 20}, {130, 90}, true, RGBA16},
                      // Translucent 16-bit pixels: the general route blends
                      // words whose products pass the range of int.
                      BoxCase {"deepWholeRaster", {0, 0}, {97, 61}, false, RGBA16},
                      BoxCase {"deepInside", {10, 5}, {60, 40}, false, RGBA16},
                      BoxCase {"deepPastTheFarEdges", {30, 20}, {130, 90}, false, RGBA16}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// ---- buttons ----------------------------------------------------------

TEST(PerspectiveButtons, ResetSetsTheQuadToTheSourceBoxAndFitWithoutACacheDoesNothing)
{
    ensureDeformKinds();
    // The node stands alone, in no graph and with no cache. The fit button below depends on this
    // to have nothing to fit to.
    std::unique_ptr<Node> node(Node::makeKind(Perspective::IdType, true));
    ASSERT_TRUE(node);
    // The source corners are given in reverse, A at the bottom right and B at the top left. Reset
    // must therefore sort them: the box is x 10..50 and y 20..80, and target A becomes (10, 20)
    // although source A is (50, 80).
    node->setParameterValue(Perspective::SourceAParameter, pt(50, 80));
    node->setParameterValue(Perspective::SourceBParameter, pt(10, 20));
    node->setParameterValue(Perspective::TargetCParameter, pt(300, 7));
    // The buttons are parameters; setting one to true is the press.
    node->setParameterValue(Perspective::ResetParameter, true);
    EXPECT_EQ(pointOf(node.get(), Perspective::TargetAParameter), point_d(10, 20));
    EXPECT_EQ(pointOf(node.get(), Perspective::TargetBParameter), point_d(50, 20));
    EXPECT_EQ(pointOf(node.get(), Perspective::TargetCParameter), point_d(50, 80));
    EXPECT_EQ(pointOf(node.get(), Perspective::TargetDParameter), point_d(10, 80));

    // The whole set of values is kept, so a change to a parameter other than the corners would
    // also be noticed.
    const QHash<unsigned int, QVariant> before = node->parameterValues();
    node->setParameterValue(Perspective::FitToBoundsParameter, true);
    EXPECT_EQ(node->parameterValues(), before);
}

TEST(PerspectiveDefaultConnection, ARasterIsLoggedAndSeedsTheSixPointsAnythingElseNothing)
{
    DeformGraph g(Perspective::IdType, solidRaster(100, 100, RGBA8, {1, 2, 3, 255}));
    // The run fills the source node's cache, from which the raster is taken below as the data that
    // arrives.
    g.run();
    NodeCache* upstream = g.cache->cacheForNode(g.source, false);
    ASSERT_TRUE(upstream);
    // The box of a 100 x 100 raster equals the default corners. Moving one corner away first is
    // what makes the seeding visible; without it the checks would pass even if nothing had been
    // set.
    g.node->setParameterValue(Perspective::TargetBParameter, pt(1, 1));
    void* arrived = upstream->data(g.source->defaultOutputPort()->id(), 0);
    ASSERT_TRUE(arrived);
    {
        // The capture is confined to this block, so it covers this one call and the messages
        // expected are those of the seeding.
        LogCapture log;
        g.node->initDefaultConnection(arrived, upstream);
        EXPECT_TRUE(log.contains(
            QStringLiteral("( Bounds x1: 0.000000 y1: 0.000000 x2: 100.000000 y2: 100.000000 )")))
            << log.messages().join('\n').toStdString();
    }
    EXPECT_EQ(pointOf(g.node, Perspective::SourceAParameter), point_d(0, 0));
    EXPECT_EQ(pointOf(g.node, Perspective::SourceBParameter), point_d(100, 100));
    EXPECT_EQ(pointOf(g.node, Perspective::TargetAParameter), point_d(0, 0));
    EXPECT_EQ(pointOf(g.node, Perspective::TargetBParameter), point_d(100, 0));
    EXPECT_EQ(pointOf(g.node, Perspective::TargetCParameter), point_d(100, 100));
    EXPECT_EQ(pointOf(g.node, Perspective::TargetDParameter), point_d(0, 100));

    // Data that is not the upstream raster is not read as one.
    g.node->setParameterValue(Perspective::TargetBParameter, pt(1, 1));
    // The data arrives as a void pointer that carries no type. A Graphic read as a raster would be
    // garbage, so the node has to notice that the pointer is not the upstream's own data; null
    // must be turned away in the same manner.
    Graphic notARaster;
    g.node->initDefaultConnection(&notARaster, upstream);
    g.node->initDefaultConnection(nullptr, upstream);
    EXPECT_EQ(pointOf(g.node, Perspective::TargetBParameter), point_d(1, 1));

    // An empty raster has no box to seed from.
    DeformGraph empty(Perspective::IdType, new Raster());
    empty.run();
    NodeCache* none = empty.cache->cacheForNode(empty.source, false);
    ASSERT_TRUE(none);
    empty.node->initDefaultConnection(none->data(empty.source->defaultOutputPort()->id(), 0), none);
    // The corner still has its default (100, 0): nothing was written, not even a box of zero size.
    EXPECT_EQ(pointOf(empty.node, Perspective::TargetBParameter), point_d(100, 0));
}

// ---- geometry ---------------------------------------------------------

TEST(PerspectiveGeometry, ModeZeroSetsNoOutputAndModeOneRenders)
{
    DeformGraph g(Perspective::IdType, solidRaster(50, 50, RGBA8, {9, 9, 9, 255}));
    // Both modes are evaluated on one graph, so the second run also shows that a change of mode
    // leads to a new evaluation after one without output.
    g.set(Perspective::OverlayModeParameter, 0);
    EXPECT_TRUE(noOutput(g.run()));
    g.set(Perspective::OverlayModeParameter, 1);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    // The input is 50 wide, but the default quad reaches to 100 and the destination grows to hold
    // it.
    EXPECT_EQ(out->width(), 100u);
    EXPECT_EQ(pixelAt(*out, 10, 10), (std::vector<int> {9, 9, 9, 255}));
}

struct NoOutputCase {
    const char* name;
    // Zero marks the collinear case, which needs three corners set and cannot be told as one
    // parameter and one value.
    unsigned int id;
    point_d value;
};

class PerspectiveNoOutput : public ::testing::TestWithParam<NoOutputCase> {};

// The other corners keep their defaults, so the one value under test is what prevents the output.
TEST_P(PerspectiveNoOutput, EndsWithoutOutputData)
{
    const NoOutputCase c = GetParam();
    DeformGraph g(Perspective::IdType, solidRaster(40, 40, RGBA8, {1, 2, 3, 255}));
    if (c.id == 0) {
        // A, B and C on one line.
        g.set(Perspective::TargetAParameter, pt(0, 0));
        // The points (0, 0), (50, 50) and (100, 100) span no area: 50 x 100 - 50 x 100 = 0. D
        // keeps its default, so the fourth corner alone lies off the line.
        g.set(Perspective::TargetBParameter, pt(50, 50));
        g.set(Perspective::TargetCParameter, pt(100, 100));
    } else {
        g.set(c.id, QVariant::fromValue(c.value));
    }
    EXPECT_TRUE(noOutput(g.run()));
}

// The corner cases cover coordinates too large for an int, not-a-number, infinity and a finite
// size that is refused. The last two collapse the source box instead, leaving it 0 wide or 0 high.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerspectiveNoOutput,
    ::testing::Values(NoOutputCase {"collinear", 0, {}},
                      NoOutputCase {"far", Perspective::TargetCParameter, {1e12, 5}},
                      NoOutputCase {"farNegative", Perspective::TargetAParameter, {0, -1e12}},
                      NoOutputCase {"nan", Perspective::TargetDParameter,
                                    {std::numeric_limits<double>::quiet_NaN(), 5}},
                      NoOutputCase {"infinite", Perspective::TargetBParameter,
                                    {std::numeric_limits<double>::infinity(), 0}},
                      NoOutputCase {"overLimit", Perspective::TargetCParameter, {20000, 100}},
                      NoOutputCase {"zeroWidthBox", Perspective::SourceBParameter, {0, 100}},
                      NoOutputCase {"zeroHeightBox", Perspective::SourceBParameter, {100, 0}}),
    [](const ::testing::TestParamInfo<NoOutputCase>& info) { return std::string(info.param.name); });

// The left edge -10.7 becomes -10, where rounding down would give -11, and the width becomes 100 +
// 10 = 110. The corner's y of 5 lies inside the input, so the top edge stays at 0.
TEST(PerspectiveGeometry, ACornerLeftOfTheInputGrowsByTruncationTowardZero)
{
    DeformGraph g(Perspective::IdType, solidRaster(100, 100, RGBA8, {1, 2, 3, 255}));
    g.set(Perspective::TargetAParameter, pt(-10.7, 5));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->position.x, -10.0);
    EXPECT_EQ(out->position.y, 0.0);
    EXPECT_EQ(out->width(), 110u);
}

// The 30 x 20 input grows to the 100 x 100 of the default quad. Pixel (29, 19) is the last of the
// input and keeps 77; (30, 19) is the first one added and reads 0.
TEST(PerspectiveGeometry, AGreyInputComesOutAsTheGrownInput)
{
    DeformGraph g(Perspective::IdType, solidRaster(30, 20, Gray8, {77}));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->format(), Gray8);
    ASSERT_EQ(out->width(), 100u);
    ASSERT_EQ(out->height(), 100u);
    EXPECT_EQ(pixelAt(*out, 29, 19), std::vector<int> {77});
    EXPECT_EQ(pixelAt(*out, 30, 19), std::vector<int> {0});
    EXPECT_EQ(pixelAt(*out, 99, 99), std::vector<int> {0});
}

// The top edge is narrowed to x 30..70 while the bottom keeps 0..100. At y = 2 the left side lies
// at 30 - 30 x 2 / 100 = 29.4 and the right at 70.6, so x = 50 is inside and x = 5 and 95 are
// outside.
TEST(PerspectiveGeometry, AKeystoneDrawsInsideTheQuadOnly)
{
    DeformGraph g(Perspective::IdType, solidRaster(100, 100, RGBA8, {200, 100, 50, 255}));
    g.set(Perspective::TargetAParameter, pt(30, 0));
    g.set(Perspective::TargetBParameter, pt(70, 0));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 50, 2), (std::vector<int> {200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*out, 50, 95), (std::vector<int> {200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*out, 5, 2)[3], 0);
    EXPECT_EQ(pixelAt(*out, 95, 2)[3], 0);
}

// ---- mask -------------------------------------------------------------

TEST(PerspectiveMask, AMaskOffTheRasterLeavesTheGrownInput)
{
    Raster* mask = solidRaster(10, 10, Gray8, {255}, point_d(500, 500));
    Raster* input = colourRaster(60, 60, RGBA8, 3, true);
    const Raster original(*input);
    DeformGraph g(Perspective::IdType, input, mask);
    // A corner is moved so that any drawing would show: with the default quad, a redrawn raster
    // would look much like the untouched input expected here.
    g.set(Perspective::TargetAParameter, pt(20, 10));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 100u);
    for (unsigned y = 0; y < 100; ++y)
        for (unsigned x = 0; x < 100; ++x)
            ASSERT_EQ(pixelAt(*out, x, y), x < 60 && y < 60 ? pixelAt(original, x, y) : std::vector<int>(4, 0))
                << x << "," << y;
}

// The quad is left at its defaults, so drawing would put the colour straight back. Zeros under the
// mask therefore prove both halves at once, that the area was cleared and that nothing was drawn
// into it.
TEST(PerspectiveMask, ASixteenBitGreyMaskClearsTheAreaUnderItAndDrawsNothing)
{
    Raster* mask = solidRaster(20, 10, Gray16, {65535}, point_d(10, 30));
    DeformGraph g(Perspective::IdType, solidRaster(60, 60, RGBA8, {4, 5, 6, 255}), mask);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    for (unsigned y = 0; y < 60; ++y)
        for (unsigned x = 0; x < 60; ++x) {
            // The mask's own position places it: 20 x 10 pixels at (10, 30) cover x 10..29 and y
            // 30..39.
            const bool under = x >= 10 && x < 30 && y >= 30 && y < 40;
            ASSERT_EQ(pixelAt(*out, x, y), under ? std::vector<int>(4, 0) : (std::vector<int> {4, 5, 6, 255}))
                << x << "," << y;
        }
}

TEST(PerspectiveMask, AGreyMaskMovesOnlyWhereItsSourcePointIsMasked)
{
    // The quad is the box moved right by 20: every pixel samples 20 to its
    // left, but only where that source point lies under the mask (the left
    // half). Lookups past the mask's pixels read 0 and leave the pixel.
    Raster* mask = solidRaster(50, 100, Gray8, {255});
    Raster* input = colourRaster(100, 100, RGBA8, 11, true);
    const Raster original(*input);
    DeformGraph g(Perspective::IdType, input, mask);
    g.set(Perspective::TargetAParameter, pt(20, 0));
    g.set(Perspective::TargetBParameter, pt(120, 0));
    g.set(Perspective::TargetCParameter, pt(120, 100));
    g.set(Perspective::TargetDParameter, pt(20, 100));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 120u);
    int worst = 0;
    // Row 99 and column 99 are left out of the comparison; they are the input's last, and their
    // lower or right neighbours lie off the raster.
    for (unsigned y = 0; y < 99; ++y)
        for (unsigned x = 0; x < 99; ++x) {
            const std::vector<int> got = pixelAt(*out, x, y);
            if (x < 20) {
                // Cleared under the mask, outside the quad.
                ASSERT_EQ(got, std::vector<int>(4, 0)) << x << "," << y;
                continue;
            }
            // Columns 20..69 come from 0..49, which the mask covers. From column 70 on the source
            // point is at 50 or beyond, off the mask, and the pixel keeps its own place: 69 shows
            // column 49, but 70 shows column 70.
            const std::vector<int> want = pixelAt(original, x < 70 ? x - 20 : x, y);
            for (int i = 0; i < 4; ++i)
                worst = std::max(worst, std::abs(got[i] - want[i]));
        }
    EXPECT_LE(worst, 1);
}

TEST(PerspectiveMask, TheMaskedInterpolatorReadsZeroOffTheView)
{
    const std::uint8_t pixels[4] = {255, 255, 255, 255};
    MaskGreyView<MaskGrey8> view;
    view.origin = pixels;
    view.width = 2;
    view.height = 2;
    view.stride = 2;
    EXPECT_EQ(view.at(0.5, 1.9), 1.0);
    // Converting -0.5 to an integer gives 0, a valid column, so the lower bound has to be tested
    // before the conversion.
    EXPECT_EQ(view.at(-0.5, 0.0), 0.0);
    EXPECT_EQ(view.at(2.0, 0.0), 0.0);
    // 1e300 does not fit an integer and converting it is undefined, so the range has to be checked
    // on the double. Not-a-number fails every ordered comparison, so the check must be one that
    // accepts values inside and not one that rejects those outside.
    EXPECT_EQ(view.at(0.0, 1e300), 0.0);
    EXPECT_EQ(view.at(std::numeric_limits<double>::quiet_NaN(), 0.0), 0.0);

    // A BGRA mask converts as colour views do: colour times alpha, then
    // the integer luminance.
    const std::uint8_t bgra[4] = {0, 0, 255, 128};
    // The red of 255 at alpha 128 becomes 128. Its luminance is (4915 x 128 + 8192) >> 14 = 637312
    // >> 14 = 38, and 38 / 255 is about 0.149.
    EXPECT_DOUBLE_EQ(MaskBgra8::grey(bgra), double((4915u * 128u + 8192u) >> 14) / 255.0);

    // AGG's perspective header defines members outside its class, so only
    // the node's own file includes it; a shift stands in for it here.
    struct Shift {
        // Moves x by 10 and leaves y alone, so the source point of a pixel can be worked out by
        // hand.
        void transform(double* x, double*) const { *x += 10.0; }
    } shift;
    masked_span_interpolator_trans<Shift, MaskGreyView<MaskGrey8>> moved(shift, view);
    int x = 0;
    int y = 0;
    // Outside the mask the pixel keeps its position.
    moved.begin(0.5, 0.5, 1);
    moved.coordinates(&x, &y);
    // Coordinates come out in 1/256 of a pixel. The shift takes 0.5 to 10.5, past the mask's width
    // of 2, so the original 0.5 is reported: 0.5 x 256 = 128.
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 128);
    // Under it, it takes the transform's point; one step right leaves it.
    moved.begin(-9.5, 0.5, 2);
    moved.coordinates(&x, &y);
    // Here -9.5 moves to 0.5, which lies under the mask, so the moved point is reported. The
    // result is again 128, but this time from the transform and not from the start position.
    EXPECT_EQ(x, 128);
    ++moved;
    moved.coordinates(&x, &y);
    // One step takes the pixel to -8.5 and its source to 1.5, still on the mask: 1.5 x 256 = 384.
    EXPECT_EQ(x, 384);
    ++moved;
    moved.coordinates(&x, &y);
    // The second step gives a source of 2.5, off the mask, so the pixel's own -7.5 returns. The
    // interpolator must keep stepping the untransformed position for this to come out right.
    EXPECT_EQ(x, int(std::lround(-7.5 * 256)));
}

// ---- distortions ------------------------------------------------------

TEST(Distortions, LensOfAmountOneIsTheInputWithAFivePixelBorder)
{
    Raster* input = colourRaster(40, 30, RGBA8, 5, true);
    const Raster original(*input);
    DeformGraph g(LensRasterDeformNode::IdType, input);
    g.set(LensRasterDeformNode::AmountParameter, 1.0);
    g.set(LensRasterDeformNode::CenterParameter, pt(20, 15));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    // Five pixels on both sides make 40 + 10 = 50 by 30 + 10 = 40, and the position moves to (-5,
    // -5) so that the picture itself stays where it was.
    ASSERT_EQ(out->width(), 50u);
    ASSERT_EQ(out->height(), 40u);
    EXPECT_EQ(out->position, point_d(-5, -5));
    for (unsigned y = 0; y < 40; ++y)
        for (unsigned x = 0; x < 50; ++x) {
            const bool inside = x >= 5 && x < 45 && y >= 5 && y < 35;
            const std::vector<int> got = pixelAt(*out, x, y);
            if (!inside) {
                ASSERT_EQ(got, std::vector<int>(4, 0)) << x << "," << y;
                continue;
            }
            // The border shifts the picture inside the output, so output pixel (5, 5) is input
            // pixel (0, 0).
            const std::vector<int> want = pixelAt(original, x - 5, y - 5);
            for (int i = 0; i < 4; ++i)
                ASSERT_NEAR(got[i], want[i], 2) << x << "," << y;
        }
}

TEST(Distortions, PolarWithRadiusMinus400TurnsOnceEvery400Pixels)
{
    trans_polar polar;
    // One pixel along x turns by 2 pi / -400, so 400 pixels make one full turn and 200 pixels half
    // of one. The sign sets the direction and does not affect the period.
    polar.base_angle(2.0 * kPi / -400.0);
    polar.base_scale(-1.0);
    polar.base_offset(0.0, 5.0);
    polar.translation(60.0, 40.0);
    polar.spiral(0.0);
    for (double x : {0.0, 37.5, 123.0}) {
        // Three points on one row: the start, one full turn further and half a turn further.
        // transform() overwrites its arguments, hence the separate variables.
        double ax = x, ay = 20.0, bx = x + 400.0, by = 20.0, hx = x + 200.0, hy = 20.0;
        polar.transform(&ax, &ay);
        polar.transform(&bx, &by);
        polar.transform(&hx, &hy);
        EXPECT_NEAR(ax, bx, 1e-9);
        EXPECT_NEAR(ay, by, 1e-9);
        // Half a turn lies on the opposite side of the centre.
        EXPECT_NEAR(hx - 60.0, -(ax - 60.0), 1e-9);
        EXPECT_NEAR(hy - 40.0, -(ay - 40.0), 1e-9);
    }

    // Through the node: the output's columns repeat after 400 pixels.
    DeformGraph g(PolarRasterDeformNode::IdType, colourRaster(500, 60, RGBA8, 9, true));
    g.set(PolarRasterDeformNode::CenterParameter, pt(30, 30));
    // The radius is not set, so the node's default of -400 supplies the period that the loop below
    // relies on.
    g.set(PolarRasterDeformNode::AmountParameter, -40.0);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 510u);
    int differing = 0;
    int drawn = 0;
    // The test x + 400 < width leaves columns 0..109 of the 510 and, unlike width - 400, cannot
    // wrap around if the output is narrower than expected.
    for (unsigned y = 0; y < out->height(); ++y)
        for (unsigned x = 0; x + 400 < out->width(); ++x) {
            const std::vector<int> a = pixelAt(*out, x, y);
            drawn += a[3] != 0;
            const std::vector<int> b = pixelAt(*out, x + 400, y);
            for (int i = 0; i < 4; ++i)
                differing += std::abs(a[i] - b[i]) > 2;
        }
    // Two blank columns are equal as well, so without a minimum of drawn pixels an empty output
    // would pass the check on repetition.
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(differing, 0);
}

// Unlike the cases that use noOutput(), these require a raster to exist and to be empty; a null
// pointer fails. A radius of zero leaves the angle per pixel, 2 pi / radius, without a value.
TEST(Distortions, PolarOfRadiusZeroAndPathWithoutAGraphicGiveEmptyOutput)
{
    DeformGraph polar(PolarRasterDeformNode::IdType, solidRaster(20, 20, RGBA8, {1, 1, 1, 255}));
    polar.set(PolarRasterDeformNode::RadiusParameter, 0.0);
    const Raster* out = polar.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->isNull());

    DeformGraph path(PathRasterDeformNode::IdType, solidRaster(20, 20, RGBA8, {1, 1, 1, 255}));
    const Raster* drawn = path.run();
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(drawn->isNull());
}

TEST(Distortions, PathPatternAlongYWithFlipXMirrorsThenTurns)
{
    // Four quadrants of one colour each: A top left, B top right, C bottom
    // left, D bottom right, 30 x 20.
    Raster input(30, 20, RGBA8, Color());
    // Indexed by quadrant: one is added for the right half and two for the lower half. Pixel (20,
    // 12) is in both, so it takes index 3, the 160 of D.
    const int blue[4] = {10, 60, 110, 160};
    for (unsigned y = 0; y < 20; ++y)
        for (unsigned x = 0; x < 30; ++x) {
            unsigned char* p = input.pixelData() + y * input.scanWidth() + x * 4;
            p[0] = std::uint8_t(blue[(y >= 10 ? 2 : 0) + (x >= 15 ? 1 : 0)]);
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    const trans_affine m = PathRasterDeformNode::patternMatrix(true, false, true);
    // A step along x in the input has no x part left after the quarter turn. The margin allows for
    // the cosine of a right angle not being exactly zero in floating point.
    EXPECT_NEAR(m.map(point_d(1.0, 0.0)).x, 0.0, 1e-12);

    // The raster comes back as a raw pointer that the caller has to delete, so it goes straight
    // into a unique_ptr.
    std::unique_ptr<Raster> pattern(PathRasterDeformNode::patternRaster(input, true, false, true, 0.0));
    ASSERT_TRUE(pattern);
    // The quarter turn exchanges the sides: 30 x 20 becomes 20 x 30.
    ASSERT_EQ(pattern->width(), 20u);
    ASSERT_EQ(pattern->height(), 30u);
    // Mirrored: B A / D C; turned clockwise as displayed: D B / C A.
    EXPECT_EQ(pixelAt(*pattern, 5, 7)[0], blue[3]);
    // The samples sit near the middle of the quadrants, which now meet at x = 10 and y = 15, so
    // filtering along the borders cannot disturb them.
    EXPECT_EQ(pixelAt(*pattern, 15, 7)[0], blue[1]);
    EXPECT_EQ(pixelAt(*pattern, 5, 22)[0], blue[2]);
    EXPECT_EQ(pixelAt(*pattern, 15, 22)[0], blue[0]);

    std::unique_ptr<Raster> spaced(PathRasterDeformNode::patternRaster(input, false, false, false, 4.0));
    // The spacing is added to the pattern's length, 30 + 4 = 34. Columns 30..33 are the
    // transparent gap, which is why column 32 is the one examined.
    EXPECT_EQ(spaced->width(), 34u);
    EXPECT_EQ(pixelAt(*spaced, 32, 0)[3], 0);
    EXPECT_EQ(pixelAt(*spaced, 5, 5)[0], blue[0]);
}

TEST(Distortions, LensAndPolarCentreSeedsToHalfTheUpstreamSize)
{
    for (const QByteArray& id : {LensRasterDeformNode::IdType, PolarRasterDeformNode::IdType}) {
        SCOPED_TRACE(id.toStdString());
        // The raster lies at (200, 300) to show that its position is not added: the centre becomes
        // (40, 25), half of 80 x 50, and not (240, 325).
        DeformGraph g(id, solidRaster(80, 50, RGBA8, {1, 2, 3, 255}, point_d(200, 300)));
        g.run();
        NodeCache* upstream = g.cache->cacheForNode(g.source, false);
        ASSERT_TRUE(upstream);
        g.node->initDefaultConnection(upstream->data(g.source->defaultOutputPort()->id(), 0), upstream);
        // The loop handles both kinds alike, so the centre is addressed by its number; it has to
        // stay 3 in both of them.
        EXPECT_EQ(pointOf(g.node, 3), point_d(40, 25));
    }
}

TEST(Distortions, ParametersCarryTheirDefaultsBoundsAndNames)
{
    ensureDeformKinds();
    // These nodes are made on the stack without a graph or the kind maker; init() comes before the
    // first look at their parameters.
    LensRasterDeformNode lens;
    lens.init();
    EXPECT_EQ(lens.parameterValue(LensRasterDeformNode::AmountParameter).toDouble(), 3.0);
    EXPECT_EQ(lens.parameterValue(LensRasterDeformNode::RadiusParameter).toDouble(), 70.0);
    lens.setParameterValue(LensRasterDeformNode::AmountParameter, 9.0);
    // A value past the upper bound is cut to it and not refused: 9 becomes 4, where a refusal
    // would leave the default 3.
    EXPECT_EQ(lens.parameterValue(LensRasterDeformNode::AmountParameter).toDouble(), 4.0);
    EXPECT_EQ(lens.parameterData(LensRasterDeformNode::CenterParameter, Parameter::NameRole).toString(),
              QStringLiteral("Center"));

    PolarRasterDeformNode polar;
    polar.init();
    EXPECT_EQ(polar.parameterValue(PolarRasterDeformNode::AmountParameter).toDouble(), 5.0);
    EXPECT_EQ(polar.parameterValue(PolarRasterDeformNode::RadiusParameter).toDouble(), -400.0);
    EXPECT_EQ(polar.parameterValue(PolarRasterDeformNode::TwistParameter).toDouble(), 0.0);

    PathRasterDeformNode path;
    path.init();
    ASSERT_TRUE(path.dataPort(PathRasterDeformNode::PathPort));
    EXPECT_EQ(path.dataPort(PathRasterDeformNode::PathPort)->dataType(), DataGraphic);
    EXPECT_EQ(path.parameterValue(PathRasterDeformNode::ScaleParameter).toDouble(), 100.0);
    // These parameters are addressed by number, so renumbering them in the node means changing
    // this list too.
    for (unsigned int id : {2u, 3u, 5u})
        EXPECT_EQ(path.parameterData(id, Parameter::UnitMaskRole).toInt(), 3072);
}

} // namespace deform_test
} // namespace krel::test
