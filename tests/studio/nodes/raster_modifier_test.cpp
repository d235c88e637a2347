// The raster modifier's evaluation: regions handed to the hooks, masks that
// touch, miss or cover the output, alpha handling, formats without a hook;
// the transition base and the raster mask generator built on it.

#include "node_test_support.h"
#include "support/raster_compare.h"

#include "studio/document/scene.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/raster_transition_node.h"
#include "support/test_support.h"

#include "kernel/raster/strips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace krel::test {
namespace raster_modifier_test {

// Fixes the thread count the strip rule plans for while in scope.
struct FixedStripThreads {
    explicit FixedStripThreads(int threads) { setStripThreadCount(threads); }
    // Sets -1 whatever the count was before, so these scopes are not meant to be nested.
    ~FixedStripThreads() { setStripThreadCount(-1); }
};

// record() fills this by position, so the order of the members must match its braces. A size of -1
// means it was never filled, which keeps it apart from a real empty view of size 0.
struct HookCall {
    int format = 0;
    bounds_i sourceRegion;
    bounds_i destinationRegion;
    std::ptrdiff_t sourceWidth = -1;
    std::ptrdiff_t sourceHeight = -1;
    std::ptrdiff_t destinationWidth = -1;
    std::ptrdiff_t destinationHeight = -1;
};

// Inverts the colour channels of the destination from the source (8-bit
// hooks only) and records every call.
class InvertNode : public RasterModifierNode
{
public:
    InvertNode(RasterAlphaMode alpha, MaskMode mask) : RasterModifierNode("krel.test.invert", 0, alpha, mask) {}

    void evaluateBGRA8(NodeCache*, boost::gil::bgra8_view_t& s, const bounds_i& sr, boost::gil::bgra8_view_t& d,
                       const bounds_i& dr, const EvaluationContext&) const override
    {
        // Recorded before the loops, so a call with an empty view is counted even though it
        // touches no pixel.
        record(RGBA8, sr, dr, s, d);
        // Stops at the smaller of the two views, so sizes that differ by a pixel cannot lead
        // outside either. Channel 3 is left out: the alpha in the result is whatever the
        // destination held before the call.
        for (std::ptrdiff_t y = 0; y < std::min(s.height(), d.height()); ++y)
            for (std::ptrdiff_t x = 0; x < std::min(s.width(), d.width()); ++x)
                for (int c = 0; c < 3; ++c)
                    d(x, y)[c] = std::uint8_t(255 - s(x, y)[c]);
    }
    void evaluateGRAY8(NodeCache*, boost::gil::gray8_view_t& s, const bounds_i& sr, boost::gil::gray8_view_t& d,
                       const bounds_i& dr, const EvaluationContext&) const override
    {
        record(Gray8, sr, dr, s, d);
        for (std::ptrdiff_t y = 0; y < std::min(s.height(), d.height()); ++y)
            for (std::ptrdiff_t x = 0; x < std::min(s.width(), d.width()); ++x)
                d(x, y)[0] = std::uint8_t(255 - s(x, y)[0]);
    }

    template <class V>
    void record(int format, const bounds_i& sr, const bounds_i& dr, const V& s, const V& d) const
    {
        // Hooks may run on several threads when the work is split into strips, and push_back on a
        // shared vector needs the lock. The tests read the list without it, after the pass has
        // ended.
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({format, sr, dr, s.width(), s.height(), d.width(), d.height()});
    }

    // Mutable because the hooks are const and still have to record.
    mutable std::mutex mutex;
    mutable std::vector<HookCall> calls;
};

// Builds a raster with the same pixel everywhere. The values are stored in memory order with no
// colour conversion, so for RGBA8 they line up with the channels of the BGRA view the hook gets.
// Give one value per channel: a longer list would run into the next pixel, and a shorter one
// leaves the rest as the constructor filled it.
Raster* solid(unsigned w, unsigned h, PixelFormat format, std::initializer_list<int> channels, point_d at)
{
    auto* r = new Raster(w, h, format, Color(false));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * r->pitch();
            int i = 0;
            for (int v : channels) {
                if (r->channelSize() == 8)
                    p[i] = std::uint8_t(v);
                else {
                    // Copied as bytes in the machine's own order, which avoids writing a 16-bit
                    // word through a byte pointer that may not be aligned for it.
                    const std::uint16_t word = std::uint16_t(v);
                    std::memcpy(p + 2 * i, &word, 2);
                }
                ++i;
            }
        }
    r->position = at;
    return r;
}

// Returns the raw bytes of a pixel, not its channels: one number for Gray8, four for RGBA8 and
// eight for RGBA16.
std::vector<int> px(const Raster& r, unsigned x, unsigned y)
{
    const unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch();
    return std::vector<int>(p, p + r.pitch());
}

bool sameBytes(const Raster& a, const Raster& b)
{
    return test::samePixelBytes(a, b);
}

// A source raster feeding an invert node. The node pointers are borrowed, and nothing here deletes
// them. The mask is optional and is connected before the first run, so that the pass sees it.
struct ModifierGraph {
    explicit ModifierGraph(Raster* input, RasterModifierNode::RasterAlphaMode alpha = RasterModifierNode::StraightAlpha,
                           RasterModifierNode::MaskMode mode = RasterModifierNode::MaskBlend)
    {
        source = g.add(made<StaticRasterNode>(input));
        node = g.add(made<InvertNode>(alpha, mode));
        g.connect(source, node);
    }
    void setMask(Raster* raster)
    {
        mask = g.add(made<StaticRasterNode>(raster));
        // Connected port by port because NodeGraph::connect links to the default input, which the
        // source already uses.
        g.graph.connectPorts(mask->defaultOutputPort(), node->dataPort(RasterModifierNode::MaskInputPort));
    }
    const Raster* output() const { return g.output<Raster>(node, RasterModifierNode::OutputPort); }

    NodeGraph g;
    StaticRasterNode* source = nullptr;
    StaticRasterNode* mask = nullptr;
    InvertNode* node = nullptr;
};

TEST(RasterModifier, PortsAndAttributes)
{
    ModifierGraph m(solid(2, 2, RGBA8, {1, 2, 3, 255}, {0, 0}));
    const int attrs = m.node->attributes();
    // Both bits of the mask must be set; others are ignored, so attributes can be added without
    // touching this test.
    EXPECT_EQ(attrs & 0x100800, 0x100800);
    ASSERT_EQ(m.node->dataPortCount(), 3);
    EXPECT_EQ(m.node->dataPort(0)->name(), QStringLiteral("Input"));
    EXPECT_EQ(m.node->dataPort(1)->name(), QStringLiteral("Output"));
    Port* mask = m.node->dataPort(2);
    EXPECT_EQ(mask->name(), QStringLiteral("Mask Input"));
    EXPECT_TRUE(mask->isOptional());
    EXPECT_TRUE(mask->isInput());
    EXPECT_EQ(mask->attributes() & 0x14, 0x14);
    EXPECT_FALSE(m.node->dataPort(0)->isOptional());
}

TEST(RasterModifier, NoMaskHandsTheWholeOutputToTheHook)
{
    ModifierGraph m(solid(7, 5, RGBA8, {10, 20, 30, 255}, {3, -2}));
    m.g.run();
    ASSERT_EQ(m.node->calls.size(), 1u);
    const HookCall& c = m.node->calls.front();
    // Regions are half-open and in scene coordinates: 3 + 7 = 10 and -2 + 5 = 3. The pixel read
    // below, (6, 4), is the last one in the raster's own coordinates.
    EXPECT_EQ(c.destinationRegion, bounds_i(3, -2, 10, 3));
    EXPECT_EQ(c.sourceRegion, c.destinationRegion);
    EXPECT_EQ(c.destinationWidth, 7);
    EXPECT_EQ(c.sourceHeight, 5);
    const Raster* out = m.output();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(px(*out, 6, 4), (std::vector<int> {245, 235, 225, 255}));
}

TEST(RasterModifier, MaskSharingOnlyAnEdgeChangesNothing)
{
    ModifierGraph m(solid(6, 6, RGBA8, {10, 20, 30, 255}, {0, 0}));
    // The mask covers x from 6 to 10 and the raster x from 0 to 6, so they share only the line x =
    // 6. That overlap is valid but has no width: the hook is still called, once, with nothing to
    // write.
    m.setMask(solid(4, 4, Gray8, {255}, {6, 1}));
    m.g.run();
    ASSERT_EQ(m.node->calls.size(), 1u);
    const HookCall& c = m.node->calls.front();
    EXPECT_EQ(c.destinationRegion.x1, 6);
    EXPECT_EQ(c.destinationRegion.x2, 6);
    EXPECT_EQ(c.destinationWidth * c.destinationHeight, 0);
    EXPECT_EQ(px(*m.output(), 5, 2), (std::vector<int> {10, 20, 30, 255}));
}

TEST(RasterModifier, MaskOutsideStoresTheGeneratedRaster)
{
    ModifierGraph m(solid(6, 6, RGBA8, {10, 20, 30, 255}, {0, 0}));
    // With a real gap between mask and raster there is no overlap at all, not even an empty one,
    // so the hook is skipped and the output must equal the source byte for byte.
    m.setMask(solid(4, 4, Gray8, {255}, {20, 20}));
    m.g.run();
    EXPECT_TRUE(m.node->calls.empty());
    EXPECT_TRUE(sameBytes(*m.output(), *m.source->raster()));
}

TEST(RasterModifier, MaskBlendWeighsInsideTheOverlapOnly)
{
    ModifierGraph m(solid(8, 8, RGBA8, {10, 20, 30, 255}, {0, 0}));
    m.setMask(solid(4, 4, Gray8, {255}, {2, 2}));
    m.g.run();
    ASSERT_EQ(m.node->calls.size(), 1u);
    // The mask's 4 by 4 pixels at (2, 2) end before 6. Of the pixels below, (3, 3) lies inside,
    // (1, 1) just before the region and (6, 6) just past its open end.
    EXPECT_EQ(m.node->calls.front().destinationRegion, bounds_i(2, 2, 6, 6));
    const Raster* out = m.output();
    EXPECT_EQ(px(*out, 3, 3), (std::vector<int> {245, 235, 225, 255}));
    EXPECT_EQ(px(*out, 1, 1), (std::vector<int> {10, 20, 30, 255}));
    EXPECT_EQ(px(*out, 6, 6), (std::vector<int> {10, 20, 30, 255}));
}

TEST(RasterModifier, MaskBlendWithHalfWeight)
{
    ModifierGraph m(solid(4, 4, Gray8, {100}, {0, 0}));
    m.setMask(solid(4, 4, Gray8, {51}, {0, 0}));
    m.g.run();
    // processed 155, unprocessed 100, weight 0.2
    EXPECT_EQ(px(*m.output(), 2, 2)[0], int(float(155 - 100) * (51.0f / 255.0f) + 100.0f));
}

TEST(RasterModifier, MaskExtractAddsTheProcessedPartBack)
{
    ModifierGraph m(solid(6, 6, Gray8, {100}, {0, 0}), RasterModifierNode::StraightAlpha,
                    RasterModifierNode::MaskExtract);
    // A mask of zeros still overlaps by its bounds, so the hook runs: the weights have no say in
    // whether it is called.
    m.setMask(solid(6, 6, Gray8, {0}, {0, 0}));
    m.g.run();
    ASSERT_EQ(m.node->calls.size(), 1u);
    ASSERT_NE(m.output(), nullptr);
    EXPECT_EQ(m.output()->width(), 6u);
}

TEST(RasterModifier, MaskBoundsProcessesTheOverlapWithoutWeights)
{
    ModifierGraph m(solid(8, 8, Gray8, {100}, {0, 0}), RasterModifierNode::StraightAlpha,
                    RasterModifierNode::MaskBounds);
    // A mask value of 1 would leave almost nothing of the effect if it were used as a weight. The
    // full 155 at (5, 5) shows that only the mask's rectangle counts in this mode.
    m.setMask(solid(2, 2, Gray8, {1}, {5, 5}));
    m.g.run();
    EXPECT_EQ(px(*m.output(), 5, 5)[0], 155);
    EXPECT_EQ(px(*m.output(), 4, 4)[0], 100);
}

TEST(RasterModifier, PremultipliedModeLeavesTheUpstreamStraight)
{
    // Alpha 128 makes a conversion visible: premultiplying would roughly halve the 200. The
    // source's raster is shared with whoever else reads it, so the modifier has to convert a copy
    // of its own.
    Raster* input = solid(3, 3, RGBA8, {200, 100, 50, 128}, {0, 0});
    input->setIsPremultiplied(false);
    ModifierGraph m(input, RasterModifierNode::PremultipliedAlpha);
    m.g.run();
    const Raster* upstream = m.g.output<Raster>(m.source, 0);
    ASSERT_NE(upstream, nullptr);
    EXPECT_FALSE(upstream->isPremultiplied());
    EXPECT_EQ(px(*upstream, 1, 1), (std::vector<int> {200, 100, 50, 128}));
    EXPECT_TRUE(m.output()->isPremultiplied());
}

TEST(RasterModifier, SixteenBitsThroughAnEightBitKindEqualsTheGeneratedRaster)
{
    // The invert node has hooks for 8 bits only, so 16-bit input passes through unprocessed, with
    // its position.
    ModifierGraph m(solid(5, 3, RGBA16, {1000, 2000, 3000, 65535}, {1, 1}));
    m.g.run();
    EXPECT_TRUE(m.node->calls.empty());
    EXPECT_TRUE(sameBytes(*m.output(), *m.source->raster()));
    EXPECT_EQ(m.output()->position, point_d(1, 1));
}

TEST(RasterModifier, ThreeChannelInputIsWidenedNotMisread)
{
    // Both the input and the mask have three bytes per pixel. Read as four they would drift
    // further with each pixel, which is why the last pixel, (4, 2), is the one compared.
    ModifierGraph m(solid(5, 3, RGB8, {10, 20, 30}, {0, 0}));
    m.setMask(solid(5, 3, RGB8, {255, 255, 255}, {0, 0}));
    m.g.run();
    ASSERT_EQ(m.node->calls.size(), 1u);
    EXPECT_EQ(m.node->calls.front().format, RGBA8);
    EXPECT_EQ(m.output()->format(), RGBA8);
    EXPECT_EQ(px(*m.output(), 4, 2), (std::vector<int> {245, 235, 225, 255}));
}

// Every format, odd sizes and fractional positions: the views stay in the
// rasters (ASan watches the hooks' reads and writes).
class ModifierFormats : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(ModifierFormats, FractionalPositionsStayInsideTheRasters)
{
    const PixelFormat format = GetParam();
    // Five threads and 101 rows give strips that cannot all be equally high.
    FixedStripThreads threads(5);
    Raster* input = new Raster(103, 101, format, Color(false));
    // At x = 0.5 a width of 103 reaches from 0.5 to 103.5, which touches the 104 whole pixels from
    // 0 to 104. That is the limit checked below.
    input->position = point_d(0.5, -0.75);
    ModifierGraph m(input);
    Raster* mask = new Raster(99, 107, format == RGB8 || format == RGB16 ? Gray8 : format, Color(false));
    mask->fill(Color(1, 1, 1, 1, 1.0, Color::RGB));
    // The mask sticks out on the left and at the bottom and starts below the raster's top, so both
    // rasters have parts outside the overlap.
    mask->position = point_d(-2.25, 3.5);
    m.setMask(mask);
    m.g.run();
    ASSERT_NE(m.output(), nullptr);
    // Empty for RGBA16, which has no hook here; such a case checks only that there is an output
    // and that no access strays.
    for (const HookCall& c : m.node->calls) {
        EXPECT_LE(c.destinationWidth, 104);
        EXPECT_LE(c.sourceWidth, 104);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ModifierFormats, ::testing::Values(RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16));

TEST(RasterModifier, MaskTrimWorksOnAPrivateCopy)
{
    ModifierGraph m(solid(8, 8, Gray8, {100}, {0, 0}));
    m.setMask(solid(8, 8, Gray8, {255}, {0, 0}));
    m.g.run();
    auto* cache = dynamic_cast<SceneNodeCache*>(m.g.cacheOf(m.node));
    ASSERT_NE(cache, nullptr);
    trans_affine scale;
    scale.sx = 2.0;
    cache->setLocalTransform(scale);
    // Several passes, because a trim done on the mask node's own raster would add up. The held
    // mask must keep its 8 rows, and row 6 must still be processed to 155.
    for (int pass = 0; pass < 3; ++pass) {
        m.g.cacheOf(m.node)->forceDirty(NodeCache::DirtyEvaluate);
        m.g.run();
        const Raster* held = m.g.output<Raster>(m.mask, 0);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->height(), 8u);
        EXPECT_EQ(px(*m.output(), 0, 6)[0], 155);
    }
}

// ---- transitions ----

class RecordingTransition : public RasterTransitionNode
{
public:
    // The colour kernel copies A and notes the highest alpha seen in B; the grey one adds A and B.
    // That makes it visible which kernel ran and what it was given. The counters have no lock,
    // unlike the list in InvertNode.
    RecordingTransition() : RasterTransitionNode("krel.test.transition", 0) {}
    void evaluateTransitionBGRA8(boost::gil::bgra8_view_t& a, boost::gil::bgra8_view_t& b,
                                 boost::gil::bgra8_view_t& out, NodeCache*, const EvaluationContext&) const override
    {
        ++colourCalls;
        width = out.width();
        height = out.height();
        // Only the output's size is used, so A and B must come in views at least as large.
        for (std::ptrdiff_t y = 0; y < out.height(); ++y)
            for (std::ptrdiff_t x = 0; x < out.width(); ++x) {
                maxB = std::max<int>(maxB, b(x, y)[3]);
                for (int c = 0; c < 4; ++c)
                    out(x, y)[c] = a(x, y)[c];
            }
    }
    void evaluateTransitionGRAY8(boost::gil::gray8_view_t& a, boost::gil::gray8_view_t& b,
                                 boost::gil::gray8_view_t& out, NodeCache*, const EvaluationContext&) const override
    {
        ++greyCalls;
        width = out.width();
        height = out.height();
        // Summed as int and capped at 255, since a sum of two bytes would otherwise wrap when
        // stored.
        for (std::ptrdiff_t y = 0; y < out.height(); ++y)
            for (std::ptrdiff_t x = 0; x < out.width(); ++x)
                out(x, y)[0] = std::uint8_t(std::min(255, int(a(x, y)[0]) + int(b(x, y)[0])));
    }
    mutable int colourCalls = 0;
    mutable int greyCalls = 0;
    mutable std::ptrdiff_t width = -1;
    mutable std::ptrdiff_t height = -1;
    mutable int maxB = 0;
};

struct TransitionGraph {
    explicit TransitionGraph(Raster* a, Raster* b = nullptr)
    {
        sourceA = g.add(made<StaticRasterNode>(a));
        node = g.add(made<RecordingTransition>());
        g.connect(sourceA, node);
        // Without a second raster the port stays unconnected, which is a case of its own below.
        if (b) {
            sourceB = g.add(made<StaticRasterNode>(b));
            g.graph.connectPorts(sourceB->defaultOutputPort(), node->dataPort(RasterTransitionNode::InputBPort));
        }
    }
    const Raster* output() const { return g.output<Raster>(node, RasterModifierNode::OutputPort); }
    NodeGraph g;
    StaticRasterNode* sourceA = nullptr;
    StaticRasterNode* sourceB = nullptr;
    RecordingTransition* node = nullptr;
};

TEST(RasterTransition, InputBIsOptionalAndFourthPort)
{
    TransitionGraph t(solid(2, 2, RGBA8, {1, 2, 3, 4}, {0, 0}));
    ASSERT_EQ(t.node->dataPortCount(), 4);
    Port* b = t.node->dataPort(3);
    EXPECT_EQ(b->name(), QStringLiteral("Input B"));
    EXPECT_TRUE(b->isOptional());
    EXPECT_TRUE(b->isInput());
    EXPECT_EQ(t.node->alphaMode(), RasterModifierNode::StraightAlpha);
    EXPECT_EQ(t.node->maskMode(), RasterModifierNode::MaskBlend);
}

TEST(RasterTransition, UnconnectedBIsTransparentOfTheSizeOfA)
{
    TransitionGraph t(solid(5, 4, RGBA8, {9, 8, 7, 255}, {2, 3}));
    t.g.run();
    EXPECT_EQ(t.node->colourCalls, 1);
    EXPECT_EQ(t.node->width, 5);
    EXPECT_EQ(t.node->height, 4);
    // maxB also starts at 0, so this says something only together with the call count above, which
    // proves that the kernel looked at B.
    EXPECT_EQ(t.node->maxB, 0);
    EXPECT_EQ(px(*t.output(), 4, 3), (std::vector<int> {9, 8, 7, 255}));
    EXPECT_EQ(t.output()->position, point_d(2, 3));
}

TEST(RasterTransition, GreyOutputUsesTheGreyKernel)
{
    TransitionGraph t(solid(4, 4, Gray8, {100}, {0, 0}), solid(4, 4, Gray8, {50}, {0, 0}));
    t.g.run();
    EXPECT_EQ(t.node->greyCalls, 1);
    EXPECT_EQ(t.node->colourCalls, 0);
    EXPECT_EQ(px(*t.output(), 3, 3)[0], 150);
}

TEST(RasterTransition, OnlyInsideTheInwardBoundsOfB)
{
    // B spans x from 2.5 to 6.5 and y from 3 to 7. Rounded inward, that leaves the whole pixels 3
    // to 6 and 3 to 7, so the kernel sees 3 by 4. Outside this region the output is fully
    // transparent and does not show A.
    TransitionGraph t(solid(10, 10, RGBA8, {9, 8, 7, 255}, {0, 0}), solid(4, 4, RGBA8, {0, 0, 0, 255}, {2.5, 3}));
    t.g.run();
    EXPECT_EQ(t.node->width, 3);
    EXPECT_EQ(t.node->height, 4);
    EXPECT_EQ(px(*t.output(), 3, 3), (std::vector<int> {9, 8, 7, 255}));
    EXPECT_EQ(px(*t.output(), 2, 3), (std::vector<int> {0, 0, 0, 0}));
    EXPECT_EQ(px(*t.output(), 3, 7), (std::vector<int> {0, 0, 0, 0}));
}

TEST(RasterTransition, MixedFormatsAreConvertedAndSixteenBitStaysTransparent)
{
    TransitionGraph mixed(solid(4, 4, RGBA8, {9, 8, 7, 255}, {0, 0}), solid(4, 4, Gray8, {200}, {0, 0}));
    mixed.g.run();
    EXPECT_EQ(mixed.node->colourCalls, 1);
    // Grey has no alpha of its own, so the converted B must come out opaque.
    EXPECT_EQ(mixed.node->maxB, 255);

    TransitionGraph deep(solid(4, 4, RGBA16, {9, 8, 7, 65535}, {0, 0}));
    deep.g.run();
    EXPECT_EQ(deep.node->colourCalls, 0);
    // Eight zero bytes are one transparent RGBA16 pixel. Unlike the plain modifier, a transition
    // without a kernel for the format does not pass its input on.
    EXPECT_EQ(px(*deep.output(), 3, 3), std::vector<int>(8, 0));
}

// ---- the raster mask generator ----

TEST(RasterMaskGenerator, BodyRoundTripsItsRasterExactly)
{
    ensureNodeKinds();
    Raster* held = solid(5, 3, Gray8, {0}, {1.5, -2});
    // Fifteen different values from 0 to 238, one per pixel, so a swapped row or column shows.
    // Rows are stepped by scanWidth, which may be more than the 5 pixels.
    for (unsigned i = 0; i < 15; ++i)
        held->pixelData()[(i / 5) * held->scanWidth() + i % 5] = std::uint8_t(i * 17);
    RasterMaskGeneratorNode original(held);
    original.init();
    Node* read = nullptr;
    // The cast makes this a record of a node, not of its class, so reading goes through the kind
    // maker that ensureNodeKinds installed.
    ASSERT_EQ(fromBytes(toBytes(static_cast<Node*>(&original)), read), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    auto* copy = dynamic_cast<RasterMaskGeneratorNode*>(read);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->raster(), nullptr);
    EXPECT_TRUE(sameBytes(*copy->raster(), *held));
    EXPECT_EQ(copy->raster()->position, point_d(1.5, -2));
    // Writing the copy again also covers what the checks above do not compare, such as the
    // parameters.
    EXPECT_EQ(toBytes(static_cast<Node*>(copy)), toBytes(static_cast<Node*>(&original)));
}

TEST(RasterMaskGenerator, WithoutARasterWritesAnEmptyRecord)
{
    ensureNodeKinds();
    RasterMaskGeneratorNode original(RasterMaskGeneratorNode::IdType, 0);
    original.init();
    Node* read = nullptr;
    ASSERT_EQ(fromBytes(toBytes(static_cast<Node*>(&original)), read), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    auto* copy = dynamic_cast<RasterMaskGeneratorNode*>(read);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->raster(), nullptr);
    // A missing raster comes back as an empty raster object, not as a null pointer, so callers
    // must ask isNull().
    EXPECT_TRUE(copy->raster()->isNull());
}

TEST(RasterMaskGenerator, ParametersPortAndTitles)
{
    auto* node = made<RasterMaskGeneratorNode>(RasterMaskGeneratorNode::IdType, 0);
    std::unique_ptr<Node> owner(node);
    EXPECT_EQ(node->attributes() & Node::RasterInput, Node::RasterInput);
    EXPECT_EQ(node->parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Reselect"));
    EXPECT_EQ(node->parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Restore Selection"));
    ASSERT_EQ(node->dataPortCount(), 1);
    EXPECT_EQ(node->dataPort(0)->name(), QStringLiteral("Output"));
    // No viewport: pressing only stores the value.
    node->setParameterValue(2, true);
    EXPECT_EQ(node->raster(), nullptr);
}

TEST(RasterMaskGenerator, ReplacedRasterOutlivesThePassThatLentIt)
{
    NodeGraph g;
    auto* node = g.add(new RasterMaskGeneratorNode(solid(3, 3, Gray8, {7}, {0, 0})));
    node->init();
    g.run();
    const Raster* lent = g.output<Raster>(node, 0);
    // The cache hands out the node's own raster and not a copy. That is why replacing it must not
    // free the old one at once.
    ASSERT_EQ(lent, node->raster());
    node->setRaster(solid(2, 2, Gray8, {9}, {0, 0}));
    // The cache still lends the first raster; reading it must be valid.
    EXPECT_EQ(px(*lent, 2, 2)[0], 7);
    // Marked dirty so that the next pass evaluates the node again and lends the new raster. The
    // old pointer is not read after this.
    g.cacheOf(node)->forceDirty(NodeCache::DirtyEvaluate);
    g.run();
    EXPECT_EQ(g.output<Raster>(node, 0), node->raster());
    EXPECT_EQ(px(*g.output<Raster>(node, 0), 1, 1)[0], 9);
}

// A scene cache that knows one node's cache, as the active viewport's does.
class OneNodeSceneCache : public NodeCache
{
public:
    // The inner cache is borrowed and must outlive this one. Any other node gets null, as does
    // every node when there is no inner cache.
    OneNodeSceneCache(NodeCache* inner) : NodeCache(nullptr, nullptr), m_inner(inner) {}
    NodeCache* cacheForNode(Node* node, bool recursive) const override
    {
        Q_UNUSED(recursive)
        return m_inner && m_inner->node() == node ? m_inner : nullptr;
    }
    NodeCache* m_inner;
};

TEST(RasterMaskGenerator, ReselectThenRestoreFollowsTheMovedLayer)
{
    ensureNodeKinds();
    GraphicScene scene;
    scene.init();
    auto* node = made<RasterMaskGeneratorNode>(RasterMaskGeneratorNode::IdType, 0);
    scene.insertNode(node);
    SceneNodeCache nodeCache(node, nullptr);
    OneNodeSceneCache sceneCache(&nodeCache);
    trans_affine at;
    at.tx = 10;
    at.ty = 5;
    nodeCache.setLocalTransform(at);
    // The callback holds the test's locals by reference, so it has to be taken out again before
    // they go.
    RasterMaskGeneratorNode::installActiveViewport([&](NodeCache** c, Scene** s) {
        *c = &sceneCache;
        *s = &scene;
        return true;
    });
    // The selection is in scene coordinates and the layer sits at (10, 5), so (12, 7) becomes (2,
    // 2) on the node. One pixel of tolerance leaves room for rounding the bounds.
    scene.setPixelSelection(solid(3, 3, Gray8, {255}, {12, 7}));
    node->setParameterValue(RasterMaskGeneratorNode::ReselectParameter, true);
    ASSERT_NE(node->raster(), nullptr);
    EXPECT_NEAR(node->raster()->bounds().x1, 2.0, 1.0);
    EXPECT_NEAR(node->raster()->bounds().y1, 2.0, 1.0);

    // The layer moves 20 to the right; the selection is cleared meanwhile.
    at.tx = 30;
    nodeCache.setLocalTransform(at);
    // Overwrites the scene's selection with a single zero pixel, so that what is restored can only
    // come from the node's raster.
    scene.setPixelSelection(solid(1, 1, Gray8, {0}, {0, 0}));
    node->setParameterValue(RasterMaskGeneratorNode::RestoreSelectionParameter, true);
    RasterMaskGeneratorNode::installActiveViewport(nullptr);
    ASSERT_TRUE(scene.hasPixelSelection());
    const bounds_d restored = scene.pixelSelection()->bounds();
    // The stored (2, 2) is mapped through the layer's present place: 2 + 30 = 32 and 2 + 5 = 7.
    // The width must match exactly, because a plain shift does not resample.
    EXPECT_NEAR(restored.x1, 32.0, 1.0);
    EXPECT_NEAR(restored.y1, 7.0, 1.0);
    EXPECT_NEAR(restored.x2 - restored.x1, node->raster()->bounds().x2 - node->raster()->bounds().x1, 0.0);
}

TEST(RasterMaskGenerator, ButtonsWithoutSelectionOrRasterOnlyStoreTheValue)
{
    ensureNodeKinds();
    GraphicScene scene;
    scene.init();
    auto* node = made<RasterMaskGeneratorNode>(RasterMaskGeneratorNode::IdType, 0);
    scene.insertNode(node);
    SceneNodeCache nodeCache(node, nullptr);
    OneNodeSceneCache sceneCache(&nodeCache);
    RasterMaskGeneratorNode::installActiveViewport([&](NodeCache** c, Scene** s) {
        *c = &sceneCache;
        *s = &scene;
        return true;
    });
    // The viewport is there this time, but the scene has no selection to take. The node therefore
    // stays without a raster, and the restore that follows has nothing to give back.
    node->setParameterValue(RasterMaskGeneratorNode::ReselectParameter, true);
    EXPECT_EQ(node->raster(), nullptr);
    node->setParameterValue(RasterMaskGeneratorNode::RestoreSelectionParameter, true);
    RasterMaskGeneratorNode::installActiveViewport(nullptr);
    EXPECT_FALSE(scene.hasPixelSelection());
}

} // namespace raster_modifier_test
} // namespace krel::test
