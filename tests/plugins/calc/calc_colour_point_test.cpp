// The colour, point and transform kinds evaluated in graphs on the
// evaluation pool, read back from the node caches.

#include "calc_test_support.h"

#include "plugins/calc/nodes/blend_color_node.h"
#include "plugins/calc/nodes/color_from_hsv_node.h"
#include "plugins/calc/nodes/color_to_hsv_node.h"
#include "plugins/calc/nodes/color_variant_node.h"
#include "plugins/calc/nodes/distance_node.h"
#include "plugins/calc/nodes/gradient_node.h"
#include "plugins/calc/nodes/look_at_node.h"
#include "plugins/calc/nodes/numbers_to_point_node.h"
#include "plugins/calc/nodes/numbers_to_transform_node.h"
#include "plugins/calc/nodes/offset_point_node.h"
#include "plugins/calc/nodes/point_arithmetic_node.h"
#include "plugins/calc/nodes/point_to_numbers.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/variant_value.h"

#include "kernel/geometry/primitives.h"
#include "kernel/paint/gradient.h"
#include "kernel/raster/color.h"

#include <QColor>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {
namespace calc_colour_point_test {

Color colorOf(const QVariant& v)
{
    return variantAs(v, Color());
}
point_d pointOf(const QVariant& v)
{
    // The fallback is a pair of NaNs, which equal nothing, so a value that is not a point cannot
    // pass for an expected one.
    return variantAs(v, point_d(std::nan(""), std::nan("")));
}

// The format is part of the comparison because the same three channels mean different colours in
// each: 0, 1, 1 is red in HSV and cyan in RGB.
void expectColor(const Color& c, double c0, double c1, double c2, double alpha, Color::ColorFormat format)
{
    EXPECT_EQ(c.format, format);
    EXPECT_NEAR(c.channels[0], c0, 1e-9);
    EXPECT_NEAR(c.channels[1], c1, 1e-9);
    EXPECT_NEAR(c.channels[2], c2, 1e-9);
    EXPECT_NEAR(c.alpha(), alpha, 1e-9);
    EXPECT_FALSE(c.inherit);
}

TEST(BlendColor, BlendsInRgbWhateverTheInputFormat)
{
    test::CalcGraph g;
    auto* rgb = g.add<calc::BlendColorNode>();
    rgb->setParameterValue(2, QVariant::fromValue(Color(0, 0, 0, 0, 1)));
    rgb->setParameterValue(3, QVariant::fromValue(Color(1, 1, 1, 0, 1)));
    // A percentage: 25 goes a quarter of the way from the colour at id 2 to the one at id 3, so
    // black to white gives 0 + 0.25 * 1 = 0.25 in each channel.
    rgb->setParameterValue(4, 25.0);
    auto* hsv = g.add<calc::BlendColorNode>();
    hsv->setParameterValue(2, QVariant::fromValue(Color(0, 0, 0, 0, 1, Color::HSV)));
    hsv->setParameterValue(3, QVariant::fromValue(Color(1, 1, 1, 0, 1)));
    hsv->setParameterValue(4, 25.0);
    auto* alpha = g.add<calc::BlendColorNode>();
    alpha->setParameterValue(2, QVariant::fromValue(Color(1, 0, 0, 0, 0)));
    alpha->setParameterValue(3, QVariant::fromValue(Color(1, 0, 0, 0, 1)));
    alpha->setParameterValue(4, 50.0);
    ASSERT_TRUE(g.run());
    expectColor(colorOf(g.result(rgb, 5)), 0.25, 0.25, 0.25, 1.0, Color::RGB);
    expectColor(colorOf(g.result(hsv, 5)), 0.25, 0.25, 0.25, 1.0, Color::RGB);
    EXPECT_NEAR(colorOf(g.result(alpha, 5)).alpha(), 0.5, 1e-12);
}

TEST(ColorHsv, DefaultsGiveRedAndComeBackThroughColourToHsv)
{
    test::CalcGraph g;
    auto* from = g.add<calc::ColorFromHSVNode>();
    auto* to = g.add<calc::ColorToHSVNode>();
    ASSERT_TRUE(g.drive(from, 6, to, 6));
    auto* blue = g.add<calc::ColorToHSVNode>();
    blue->setParameterValue(6, QVariant::fromValue(Color(0, 0, 1, 0, 1)));
    auto* red = g.add<calc::ColorToHSVNode>();
    red->setParameterValue(6, QVariant::fromValue(Color(1, 0, 0, 0, 1)));
    ASSERT_TRUE(g.run());
    expectColor(colorOf(g.result(from, 6)), 0.0, 1.0, 1.0, 1.0, Color::HSV);
    // Ids 2 to 5 are outputs in degrees and percent, whereas a Color holds fractions: blue has hue
    // 2/3, and 2/3 * 360 = 240.
    const auto expectHsva = [&](Node* node, double h, double s, double v, double a) {
        EXPECT_NEAR(g.result(node, 2).toDouble(), h, 1e-9);
        EXPECT_NEAR(g.result(node, 3).toDouble(), s, 1e-9);
        EXPECT_NEAR(g.result(node, 4).toDouble(), v, 1e-9);
        EXPECT_NEAR(g.result(node, 5).toDouble(), a, 1e-9);
    };
    expectHsva(to, 0, 100, 100, 100);
    expectHsva(blue, 240, 100, 100, 100);
    expectHsva(red, 0, 100, 100, 100);
}

TEST(ColorHsv, KeepsQtsQuantisationAndRejectsFractionsQtRejects)
{
    test::CalcGraph g;
    auto* from = g.add<calc::ColorFromHSVNode>();
    from->setParameterValue(2, 123.456789);
    from->setParameterValue(3, 33.3333);
    auto* stray = g.add<calc::ColorFromHSVNode>();
    ASSERT_TRUE(g.run());
    Color expected;
    // QColor stores its components as 16-bit integers, so the hue 123.456789 / 360 comes back
    // slightly rounded. Taking the expected colour along the same road lets the channels be
    // compared exactly.
    expected.fromQColor(QColor::fromHsvF(123.456789 / 360.0, 0.333333, 1.0, 1.0));
    const Color got = colorOf(g.result(from, 6));
    EXPECT_EQ(got.format, Color::HSV);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got.channels[std::size_t(i)], expected.channels[std::size_t(i)]) << i;
    // A value past the bounds that reaches the cache unclamped.
    g.setCacheValue(stray, 3, QVariant(150.0));
    ASSERT_TRUE(g.run());
    expectColor(colorOf(g.result(stray, 6)), 0, 0, 0, 0, Color::RGB);
}

TEST(ColorVariant, ZeroWidthsReturnTheInputThroughHsl)
{
    const Color input(0.2, 0.4, 0.7, 0, 0.8);
    const Color expected = input.convertedTo(Color::HSL).convertedTo(Color::RGB);
    // A width of 0 has to silence the draw for any seed. The list includes a negative seed and the
    // largest 32-bit one, where adding a channel number leaves the signed range.
    for (int seed : {0, 7, -5, 2147483647}) {
        SCOPED_TRACE(seed);
        test::CalcGraph g;
        auto* node = g.add<calc::ColorVariantNode>();
        node->setParameterValue(2, seed);
        node->setParameterValue(3, QVariant::fromValue(input));
        // These are the widths for hue, saturation, lightness and alpha. They need clearing one by
        // one, since those for hue, saturation and lightness do not default to 0.
        for (unsigned int id : {4u, 5u, 6u, 7u})
            node->setParameterValue(id, 0.0);
        ASSERT_TRUE(g.run());
        const Color out = colorOf(g.result(node, 8));
        expectColor(out, expected.channels[0], expected.channels[1], expected.channels[2], expected.alpha(),
                    Color::RGB);
    }
}

TEST(ColorVariant, HueWrapsBelowZero)
{
    // A seed whose hue draw is low enough that some width gives the offset
    // -0.03 within a whole turn.
    int seed = 0;
    double u = 1.0;
    for (; seed < 1000; ++seed) {
        // An offset is width * (2u - 1) for a draw u from 0 up to 1. With width 1 this solves for
        // u: an offset of -0.5 means u = 0.25.
        u = (calc::ColorVariantNode::offset(seed, 0, 1.0) + 1.0) / 2.0;
        if (u < 0.4)
            break;
    }
    ASSERT_LT(u, 0.4);
    // The limit of 0.4 keeps the divisor under -0.2, so the width is positive and at most 0.15.
    // For u = 0.25 it is -0.03 / -0.5 = 0.06, which the node receives in degrees as 0.06 * 360 =
    // 21.6.
    const double width = -0.03 / (2.0 * u - 1.0);
    ASSERT_NEAR(calc::ColorVariantNode::offset(seed, 0, width), -0.03, 1e-12);

    test::CalcGraph g;
    auto* node = g.add<calc::ColorVariantNode>();
    node->setParameterValue(2, seed);
    node->setParameterValue(3, QVariant::fromValue(Color(0.01, 1.0, 0.5, 0, 1, Color::HSL)));
    node->setParameterValue(4, width * 360.0);
    for (unsigned int id : {5u, 6u, 7u})
        node->setParameterValue(id, 0.0);
    ASSERT_TRUE(g.run());
    const Color out = colorOf(g.result(node, 8));
    EXPECT_EQ(out.format, Color::RGB);
    // 0.01 - 0.03 = -0.02 has to wrap to 0.98 and not stop at 0. The tolerance is wider because
    // the hue has gone through RGB and back.
    EXPECT_NEAR(out.convertedTo(Color::HSL).channels[0], 0.98, 1e-6);
}

TEST(ColorVariant, EachChannelDrawsUnderItsOwnSeedAndEqualNodesAgree)
{
    // Channel k under seed n draws as channel k - 1 under seed n + 1.
    EXPECT_EQ(calc::ColorVariantNode::offset(5, 1, 0.2), calc::ColorVariantNode::offset(6, 0, 0.2));
    // Seed and channel enter as a sum, here 2 on both sides, so a negative seed follows the same
    // rule.
    EXPECT_EQ(calc::ColorVariantNode::offset(-1, 3, 0.5), calc::ColorVariantNode::offset(0, 2, 0.5));
    EXPECT_NE(calc::ColorVariantNode::offset(5, 0, 0.2), calc::ColorVariantNode::offset(5, 1, 0.2));
    // The seed word wraps.
    EXPECT_EQ(calc::ColorVariantNode::offset(std::numeric_limits<qint32>::max(), 1, 0.2),
              calc::ColorVariantNode::offset(std::numeric_limits<qint32>::min(), 0, 0.2));
    for (double u : {calc::ColorVariantNode::offset(1, 0, 1.0), calc::ColorVariantNode::offset(99, 2, 1.0)}) {
        EXPECT_GE(u, -1.0);
        EXPECT_LT(u, 1.0);
    }

    test::CalcGraph g;
    const Color input(0.3, 0.6, 0.2, 0, 0.5);
    calc::ColorVariantNode* nodes[2] = {g.add<calc::ColorVariantNode>(), g.add<calc::ColorVariantNode>()};
    for (calc::ColorVariantNode* node : nodes) {
        node->setParameterValue(2, 42);
        node->setParameterValue(3, QVariant::fromValue(input));
        node->setParameterValue(7, 30.0);
    }
    ASSERT_TRUE(g.run());
    const Color a = colorOf(g.result(nodes[0], 8));
    EXPECT_EQ(a, colorOf(g.result(nodes[1], 8)));
    EXPECT_NE(a, input);
    // The same on the next pass: the randomness comes from the seed alone.
    nodes[0]->markDirty();
    ASSERT_TRUE(g.run());
    EXPECT_EQ(colorOf(g.result(nodes[0], 8)), a);
    // What the node computes is what its channel draws say.
    Color hsl = input.convertedTo(Color::HSL);
    const double h = hsl.channels[0] + calc::ColorVariantNode::offset(42, 0, 20.0 / 360.0);
    // Hue is a circle: 1.02 becomes 0.02 and -0.02 becomes 0.98. The offset stays within 20 / 360,
    // about 0.056, so one turn is enough.
    hsl.setHue(h > 1.0 ? h - 1.0 : h < 0.0 ? h + 1.0 : h);
    // The input has saturation 0.5 and lightness 0.4, so offsets of up to 0.2 leave both inside 0
    // to 1 and no limit comes into play.
    hsl.setSaturation(hsl.channels[1] + calc::ColorVariantNode::offset(42, 1, 0.2));
    hsl.setLightness(hsl.channels[2] + calc::ColorVariantNode::offset(42, 2, 0.2));
    hsl.setAlpha(std::clamp(hsl.alpha() + calc::ColorVariantNode::offset(42, 3, 0.3), 0.0, 1.0));
    const Color expected = hsl.convertedTo(Color::RGB);
    expectColor(a, expected.channels[0], expected.channels[1], expected.channels[2], expected.alpha(), Color::RGB);
}

TEST(Gradient, EndsGiveTheFirstAndLastStops)
{
    test::CalcGraph g;
    auto* start = g.add<calc::GradientNode>();
    auto* end = g.add<calc::GradientNode>();
    end->setParameterValue(3, 100.0);
    auto* middle = g.add<calc::GradientNode>();
    middle->setParameterValue(2, QVariant::fromValue(Gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1))));
    middle->setParameterValue(3, 50.0);
    ASSERT_TRUE(g.run());
    const Gradient gradient;
    ASSERT_GE(gradient.stops.size(), 2u);
    EXPECT_EQ(colorOf(g.result(start, 4)), gradient.stops.front().color);
    EXPECT_EQ(colorOf(g.result(end, 4)), gradient.stops.back().color);
    const Color half = colorOf(g.result(middle, 4));
    // Compared with the gradient's own lookup, 50 percent being position 0.5, so the test does not
    // fix how colours are mixed.
    EXPECT_EQ(half, Gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1)).colorAtPosition(0.5));
}

TEST(Points, NumbersToPointAndBack)
{
    test::CalcGraph g;
    auto* make = g.add<calc::NumbersToPointNode>();
    make->setParameterValue(2, 3.0);
    make->setParameterValue(3, -2.0);
    auto* split = g.add<calc::PointToNumbers>();
    ASSERT_TRUE(g.drive(make, 4, split, 2));
    ASSERT_TRUE(g.run());
    EXPECT_EQ(pointOf(g.result(make, 4)), point_d(3, -2));
    EXPECT_EQ(g.result(split, 3).toDouble(), 3.0);
    EXPECT_EQ(g.result(split, 4).toDouble(), -2.0);
}

struct LookCase
{
    point_d origin;
    point_d target;
    // Expected angle, counter-clockwise from the positive x axis with y upwards. Below the axis it
    // is negative: (0, 0) to (0, -1) is -90, not 270.
    double degrees;
};

TEST(Points, LookAtDistanceAndOffsetAgree)
{
    // The fourth case has both points in one place, where the angle and the distance are both 0
    // and the offset has to end where it began.
    const LookCase cases[] = {{{0, 0}, {0, 1}, 90.0},   {{2, 2}, {1, 2}, 180.0}, {{0, 0}, {0, -1}, -90.0},
                              {{4, 4}, {4, 4}, 0.0},    {{1, 1}, {2, 2}, 45.0}};
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.degrees);
        test::CalcGraph g;
        auto* look = g.add<calc::LookAtNode>();
        look->setParameterValue(2, QVariant::fromValue(c.origin));
        look->setParameterValue(3, QVariant::fromValue(c.target));
        auto* distance = g.add<calc::DistanceNode>();
        distance->setParameterValue(2, QVariant::fromValue(c.target));
        distance->setParameterValue(3, QVariant::fromValue(c.origin));
        auto* offset = g.add<calc::OffsetPointNode>();
        offset->setParameterValue(2, QVariant::fromValue(c.origin));
        // Closes the circle: going from the origin by the computed angle and distance has to land
        // on the target. From (1, 1) at 45 degrees by about 1.414 that is (2, 2), up to rounding
        // in the sine and cosine.
        ASSERT_TRUE(g.drive(look, 4, offset, 3));
        ASSERT_TRUE(g.drive(distance, 4, offset, 4));
        ASSERT_TRUE(g.run());
        EXPECT_NEAR(g.result(look, 4).toDouble(), c.degrees, 1e-12);
        const double d = g.result(distance, 4).toDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_NEAR(d, std::hypot(c.target.x - c.origin.x, c.target.y - c.origin.y), 1e-12);
        const point_d back = pointOf(g.result(offset, 5));
        EXPECT_NEAR(back.x, c.target.x, 1e-12);
        EXPECT_NEAR(back.y, c.target.y, 1e-12);
    }
}

TEST(Points, OffsetByAQuarterTurnKeepsTheRoundingOfPi)
{
    test::CalcGraph g;
    auto* offset = g.add<calc::OffsetPointNode>();
    offset->setParameterValue(3, 90.0);
    offset->setParameterValue(4, 10.0);
    ASSERT_TRUE(g.run());
    const point_d p = pointOf(g.result(offset, 5));
    // The double nearest to pi / 2 has a cosine of about 6.12e-17, and ten times that remains in
    // x. Exact equality fails if the node rounds it to 0, and it works because the point being
    // moved starts at x = 0.
    EXPECT_EQ(p.x, 6.123233995736766e-16);
    EXPECT_EQ(p.y, 10.0);
}

struct ArithmeticCase
{
    int mode;
    point_d a;
    point_d b;
    point_d expected;
};

TEST(Points, PointArithmeticWorksPerCoordinateAndAStrayModeKeepsTheOutput)
{
    // Modes 0 to 4 add, subtract, multiply, divide and take the remainder. The remainder keeps the
    // sign of A, so -7 by 3 gives -1 and not 2. A zero divisor gives 0 in that coordinate alone:
    // (6, 6) divided by (3, 0) is (2, 0).
    const ArithmeticCase cases[] = {{0, {1, 2}, {3, 4}, {4, 6}},     {1, {1, 2}, {3, 5}, {-2, -3}},
                                    {2, {2, 3}, {4, -1}, {8, -3}},   {3, {6, 6}, {3, 0}, {2, 0}},
                                    {4, {-7, 7}, {3, 3}, {-1, 1}},   {4, {5, 5}, {0, 2}, {0, 1}}};
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.mode);
        test::CalcGraph g;
        auto* node = g.add<calc::PointArithmeticNode>();
        node->setParameterValue(2, c.mode);
        node->setParameterValue(3, QVariant::fromValue(c.a));
        node->setParameterValue(4, QVariant::fromValue(c.b));
        ASSERT_TRUE(g.run());
        EXPECT_EQ(pointOf(g.result(node, 5)), c.expected);
    }
    test::CalcGraph g;
    auto* node = g.add<calc::PointArithmeticNode>();
    node->setParameterValue(3, QVariant::fromValue(point_d(1, 1)));
    node->setParameterValue(4, QVariant::fromValue(point_d(2, 2)));
    ASSERT_TRUE(g.run());
    ASSERT_EQ(pointOf(g.result(node, 5)), point_d(3, 3));
    g.setCacheValue(node, 2, QVariant(7));
    // Changes A as well, so the test can see whether anything was computed: adding would give (12,
    // 12), but mode 7 must leave the earlier (3, 3) in place.
    g.setCacheValue(node, 3, QVariant::fromValue(point_d(10, 10)));
    ASSERT_TRUE(g.run());
    EXPECT_EQ(pointOf(g.result(node, 5)), point_d(3, 3));
    // A NaN component of B still divides.
    point_d out;
    // NaN is not equal to 0, so the zero-divisor rule does not catch it and 1 / NaN spreads to x,
    // while y is still 1 / 1.
    ASSERT_TRUE(calc::PointArithmeticNode::apply(3, point_d(1, 1), point_d(std::nan(""), 1), &out));
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_EQ(out.y, 1.0);
}

TEST(Points, NumbersToTransformPassesItsInputsUnchanged)
{
    test::CalcGraph g;
    auto* identity = g.add<calc::NumbersToTransformNode>();
    auto* turned = g.add<calc::NumbersToTransformNode>();
    turned->setParameterValue(2, QVariant::fromValue(point_d(5, -6)));
    turned->setParameterValue(3, QVariant::fromValue(point_d(0, -2)));
    // 400 comes out as 400, not reduced to 40, and the 0 and -2 above also pass through as they
    // are.
    turned->setParameterValue(4, 400.0);
    turned->setParameterValue(5, QVariant::fromValue(point_d(1, 2)));
    ASSERT_TRUE(g.run());
    // The fallback of nines differs from a default transform, so a missing value cannot look like
    // a correct one.
    EXPECT_EQ(variantAs(g.result(identity, 6), LayerTransform{9, 9, 9, 9, 9, 9, 9}), LayerTransform());
    const LayerTransform t = variantAs(g.result(turned, 6), LayerTransform());
    EXPECT_EQ(t, (LayerTransform{5, -6, 0, -2, 400, 1, 2}));
    // Compares the characters of the type name, so the cache has to hold the transform under
    // exactly this name, whether or not the node's inputs were set.
    EXPECT_STREQ(g.result(turned, 6).typeName(), "krel::LayerTransform");
    EXPECT_STREQ(g.result(identity, 6).typeName(), "krel::LayerTransform");
}

} // namespace calc_colour_point_test
} // namespace krel
