/*
 * Exercises a colour gradient made of ordered stops: sampling, editing, flipping, comparing and
 * storing. Tests start from the default black-to-white gradient or from threeStops, whose uneven
 * midpoints reveal a mix-up between segments. Stop lists are shared between gradients until one is
 * written, so several tests change one copy and look at another. Stream tests write a record, read
 * it into a gradient that already has content, and check both the status and what the target holds
 * afterwards. Since equality skips most layout settings, those fields are compared one by one
 * where they matter.
 */
#include "kernel/geometry/component.h"
#include "kernel/paint/gradient.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cmath>
#include <functional>
#include <vector>

namespace gradient_test {

using namespace krel;

// Reading red alone is enough because the default gradient runs from black to white, so its colour
// channels are equal.
double grey(const Color& c)
{
    return c.red();
}

Gradient threeStops()
{
    Gradient g;
    // A new gradient already has two stops, which must go before the list is built.
    g.clear();
    g.addColor(Color(1, 0, 0, 0, 1), 0.0, 0.5);
    // A stop's midpoint belongs to the segment that ends at that stop, so 0.3 shapes the part from
    // red to green and 0.7 the part from green to blue.
    g.addColor(Color(0, 1, 0, 0, 1), 0.5, 0.3);
    g.addColor(Color(0, 0, 1, 0, 1), 1.0, 0.7);
    return g;
}

TEST(Gradient, Defaults)
{
    const Gradient g;
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_EQ(g.stops[0].color, Color(0, 0, 0, 0, 1));
    EXPECT_EQ(g.stops[0].position, 0.0);
    EXPECT_EQ(g.stops[1].color, Color(1, 1, 1, 0, 1));
    EXPECT_EQ(g.stops[1].position, 1.0);
    EXPECT_EQ(g.stops[1].midpoint, 0.5);
    EXPECT_EQ(g.steps, 512);
    EXPECT_EQ(g.overshoot, Gradient::Clamp);
    EXPECT_EQ(g.type, Gradient::Linear);
    EXPECT_EQ(g.interpolation, Gradient::BezierInterpolation);
    EXPECT_EQ(g.factor, 1.0);
    EXPECT_EQ(g.rotation, 0.0);
    EXPECT_FALSE(g.dither);
    EXPECT_EQ(g.memoryUsage(), 64u * 3);

    const Gradient two(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1));
    ASSERT_EQ(two.stops.size(), 2u);
    EXPECT_EQ(two.stops[0].color.red(), 1);
    EXPECT_EQ(two.stops[1].position, 1.0);
}

// One sample of the default gradient at x, after replacing its step count, overshoot and
// interpolation.
struct SampleCase {
    const char* name;
    qint32 steps;
    qint32 overshoot;
    qint32 interpolation;
    double x;
    double expectedGrey;
};

// GoogleTest finds this by argument lookup and prints the name on failure; without it the
// parameter would appear as raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class GradientSampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(GradientSampling, SamplesDefaultGradient)
{
    const SampleCase& p = GetParam();
    Gradient g;
    g.steps = p.steps;
    g.overshoot = p.overshoot;
    g.interpolation = p.interpolation;
    const Color c = g.colorAtPosition(p.x);
    EXPECT_NEAR(grey(c), p.expectedGrey, 1e-12);
    EXPECT_NEAR(c.green(), p.expectedGrey, 1e-12);
    EXPECT_NEAR(c.alpha(), 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GradientSampling,
    ::testing::Values(SampleCase {"Middle", 512, 0, 1, 0.5, 0.5},
                      SampleCase {"BezierQuarter", 512, 0, 1, 0.25, 0.2265625},
                      SampleCase {"LinearQuarter", 512, 0, 0, 0.25, 0.25},
                      SampleCase {"Steps4At03", 4, 0, 0, 0.3, 0.25},
                      SampleCase {"Steps4At04", 4, 0, 0, 0.4, 0.5},
                      SampleCase {"RepeatWraps", 512, 2, 0, 1.25, 0.25},
                      SampleCase {"ClampPastEnd", 512, 0, 0, 1.5, 1.0},
                      SampleCase {"NegativeWrapsOnce", 512, 0, 0, -0.25, 0.75},
                      SampleCase {"ZeroStepsMeansNoQuantisation", 0, 0, 0, 0.3, 0.3},
                      SampleCase {"AtStart", 512, 0, 1, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

TEST(Gradient, SamplesKeepStopFormatOutsideAndBlendInside)
{
    Gradient g;
    g.clear();
    g.addColor(Color(0, 1, 1, 0, 1, Color::HSV, true), 0.2, 0.5);
    g.addColor(Color(0.5, 1, 1, 0, 1, Color::HSV, true), 0.8, 0.5);
    // Outside the stops the nearest stop's colour is returned as it is, with its format and
    // inherit flag. Between stops the blend is a new RGB colour without the flag.
    const Color before = g.colorAtPosition(0.1);
    EXPECT_EQ(before.format, Color::HSV);
    EXPECT_TRUE(before.inherit);
    const Color after = g.colorAtPosition(0.9);
    EXPECT_EQ(after.format, Color::HSV);
    EXPECT_EQ(after.channels[0], 0.5);
    const Color inside = g.colorAtPosition(0.5);
    EXPECT_EQ(inside.format, Color::RGB);
    EXPECT_FALSE(inside.inherit);
}

TEST(Gradient, QuantisationBelowFirstStopGivesFirstColour)
{
    Gradient g;
    g.clear();
    g.addColor(Color(0.3, 0.3, 0.3, 0, 1, Color::HSL), 0.3, 0.5);
    g.addColor(Color(1, 1, 1, 0, 1), 1.0, 0.5);
    g.steps = 4;
    // 0.3 rounds to 0.25, below the first stop.
    const Color c = g.colorAtPosition(0.3);
    // The HSL format shows that the stop itself was returned, since a blend would have come back
    // as RGB.
    EXPECT_EQ(c.format, Color::HSL);
    EXPECT_EQ(c.channels[0], 0.3);
    EXPECT_TRUE(std::isfinite(c.red()));
}

TEST(Gradient, EmptyGradientSamplesDefaultColour)
{
    Gradient g;
    g.clear();
    // With no stops there is nothing to clamp to or blend, so positions before, inside and past
    // the range all have to give the default colour.
    for (double x : {-1.0, 0.0, 0.5, 2.0}) {
        const Color c = g.colorAtPosition(x);
        EXPECT_EQ(c, Color());
    }
}

TEST(Gradient, HardEdgeTakesLaterStop)
{
    Gradient g;
    g.clear();
    g.interpolation = Gradient::LinearInterpolation;
    g.addColor(Color(0, 0, 0, 0, 1), 0.0, 0.5);
    g.addColor(Color(1, 0, 0, 0, 1), 0.5, 0.5);
    // Two stops at one position make a segment of zero width, where blending would divide by zero.
    // At exactly 0.5 the stop added later wins.
    g.addColor(Color(0, 0, 1, 0, 1), 0.5, 0.5);
    g.addColor(Color(0, 1, 0, 0, 1), 1.0, 0.5);
    const Color at = g.colorAtPosition(0.5);
    EXPECT_EQ(at, Color(0, 0, 1, 0, 1));
    // 0.499 * 512 rounds to 255, and 255/512 is about 0.498. Red has then reached about 0.996 of
    // its segment, and blue has not begun.
    const Color below = g.colorAtPosition(0.499);
    EXPECT_GT(below.red(), 0.95);
    EXPECT_LT(below.blue(), 1e-12);
}

TEST(Gradient, AddColorInsertsAfterEqualPositions)
{
    Gradient g;
    // The black stop already sits at 0.0, and an equal position goes after it, hence index 1.
    EXPECT_EQ(g.addColor(Color(0.5, 0, 0, 0, 1), 0.0, 0.5), 1u);
    EXPECT_EQ(g.addColor(Color(0.5, 0, 0, 0, 1), 2.0, 0.5), 3u);
    // Index 0 shows that the order uses -1.0 as given; clamped to 0.0 it would have landed behind
    // the stops already there.
    EXPECT_EQ(g.addColor(Color(0.5, 0, 0, 0, 1), -1.0, 0.5), 0u);
    EXPECT_EQ(g.stops.size(), 5u);
    // An index past the end is ignored.
    g.removeColorAtIndex(99);
    EXPECT_EQ(g.stops.size(), 5u);
    g.removeColorAtIndex(0);
    EXPECT_EQ(g.stops.size(), 4u);
    EXPECT_EQ(g.stops[0].position, 0.0);
}

TEST(Gradient, MoveStop)
{
    Gradient g;
    // A moved stop that lands on an occupied position stays in front of the other one here, so its
    // index remains 0.
    EXPECT_EQ(g.moveStop(0, 1.0), 0u);
    EXPECT_EQ(g.stops[0].position, 1.0);
    EXPECT_EQ(g.stops[1].position, 1.0);

    Gradient h = threeStops();
    // Moving red to 0.75 takes it past green at 0.5, so the stops are reordered and the returned
    // index is the new one. Callers that hold the old index must switch to it.
    EXPECT_EQ(h.moveStop(0, 0.75), 1u);
    EXPECT_EQ(h.stops[1].color.red(), 1.0);

    const Gradient before = threeStops();
    Gradient bad = before;
    // Index 3 is one past the last stop. A bad index returns NoIndex and leaves the gradient as it
    // was.
    EXPECT_EQ(bad.moveStop(3, 0.1), NoIndex);
    EXPECT_EQ(bad.moveStop(0xFFFFFFFFu, 0.1), NoIndex);
    EXPECT_EQ(bad, before);
}

TEST(Gradient, FlipMirrorsAndTwiceRestores)
{
    Gradient g;
    g.flip();
    EXPECT_EQ(g.stops[0].color, Color(1, 1, 1, 0, 1));
    EXPECT_EQ(g.stops[0].position, 0.0);
    EXPECT_EQ(g.stops[1].color, Color(0, 0, 0, 0, 1));
    EXPECT_EQ(g.stops[1].midpoint, 0.5);
    g.flip();
    // An exact comparison works because 0, 0.5 and 1 survive 1 - x without rounding.
    EXPECT_EQ(g, Gradient());

    Gradient t = threeStops();
    t.flip();
    // The segment (0.5, 1.0] had midpoint 0.7: it now ends at the green stop.
    EXPECT_EQ(t.stops[0].color.blue(), 1.0);
    // Each midpoint is mirrored and also changes owner: 0.7 becomes 0.3 on the green stop, and
    // green's 0.3 becomes 0.7 on the red one. Mirroring the values without moving them would swap
    // these two results.
    EXPECT_NEAR(t.stops[1].midpoint, 0.3, 1e-15);
    EXPECT_NEAR(t.stops[2].midpoint, 0.7, 1e-15);
    t.flip();
    const Gradient orig = threeStops();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(t.stops[i].position, orig.stops[i].position);
    EXPECT_NEAR(t.stops[1].midpoint, 0.3, 1e-15);
    EXPECT_NEAR(t.stops[2].midpoint, 0.7, 1e-15);
}

TEST(Gradient, ConvertTo)
{
    Gradient g = threeStops();
    g.convertTo(Color::HSV);
    for (const auto& s : g.stops)
        EXPECT_EQ(s.color.format, Color::HSV);
    // Hue runs from 0 to 1, so green at 120 of 360 degrees is one third.
    EXPECT_NEAR(g.stops[1].color.channels[0], 1.0 / 3, 1e-12);
}

TEST(Gradient, EqualityIgnoresLayoutSettings)
{
    Gradient a;
    Gradient b;
    b.type = Gradient::Radial;
    b.rotation = 45;
    b.dither = true;
    b.overshoot = Gradient::Repeat;
    b.factor = 3;
    b.interpolation = 0;
    EXPECT_EQ(a, b);
    // The step count does take part in equality, as do the stops with their midpoints.
    b.steps = 4;
    EXPECT_NE(a, b);
    Gradient c;
    c.stops[1].midpoint = 0.4;
    EXPECT_NE(a, c);
    Gradient d;
    d.stops[0].position = std::nan("");
    // The gradient is compared with itself, so a shortcut that treats one shared stop list as
    // equal would give the wrong answer here.
    EXPECT_NE(d, d) << "a NaN position makes gradients unequal";
}

TEST(Gradient, RecordRoundTrips)
{
    Gradient g = threeStops();
    g.overshoot = 1;
    g.type = 3;
    g.steps = 24;
    g.interpolation = 0;
    g.factor = 0.25;
    g.dither = true;
    g.rotation = 30;
    const QByteArray bytes = test::toBytes(g);
    // A 2-byte number comes first, then four 32-bit settings, a double, a one-byte bool, another
    // double and the stop count. Each stop takes 45 bytes for its colour and 16 for position and
    // midpoint, so the record is 39 + 183 = 222 bytes.
    EXPECT_EQ(bytes.size(), 2 + 4 * 4 + 8 + 1 + 8 + 4 + 3 * (45 + 16));
    Gradient back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, g);
    // Equality ignores these fields, so the comparison above would pass even if they were lost.
    EXPECT_EQ(back.overshoot, 1);
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.interpolation, 0);
    EXPECT_EQ(back.factor, 0.25);
    EXPECT_TRUE(back.dither);
    EXPECT_EQ(back.rotation, 30);
    EXPECT_EQ(QVariant::fromValue(g).value<Gradient>(), g);
}

// Every default gradient, made or read, holds one stop list; writing to one
// copy gives it a list of its own and leaves the others as they were.
TEST(Gradient, DefaultStopsAreSharedUntilOneIsWritten)
{
    const Gradient first;
    Gradient second;
    EXPECT_TRUE(second.stops.sharesWith(first.stops));

    // Starting with three stops shows that the reader drops the old list and takes up the shared
    // default instead of building an equal copy.
    Gradient read = threeStops();
    ASSERT_EQ(test::fromBytes(test::toBytes(first), read), QDataStream::Ok);
    EXPECT_TRUE(read.stops.sharesWith(first.stops));
    EXPECT_EQ(read, first);

    // Adding a stop, writing through the index operator and flipping are three ways to write, and
    // each needs a private list first. If one skipped that, the change would show in first and in
    // gradients made later.
    second.addColor(Color(1, 0, 0, 0, 1), 0.5, 0.5);
    read.stops[1].midpoint = 0.25;
    read.flip();
    EXPECT_FALSE(second.stops.sharesWith(first.stops));
    EXPECT_EQ(second.stops.size(), 3u);
    EXPECT_EQ(first.stops.size(), 2u);
    EXPECT_EQ(first.stops[1].midpoint, 0.5);
    EXPECT_EQ(first.stops[0].position, 0.0);
    EXPECT_EQ(Gradient(), first);
    EXPECT_EQ(test::toBytes(Gradient()), test::toBytes(first));
}

// A stored list shares the default one only when every number is the same
// bit for bit: anything else keeps its own list and writes back unchanged.
TEST(Gradient, StopsThatDifferInAnyBitKeepTheirOwnList)
{
    const Gradient reference;
    // Each edit alters one field, some by the least possible amount. -0.0 compares equal to 0.0,
    // so a test by value would wrongly treat that list as the default one and lose the sign.
    const std::vector<std::function<void(Gradient::StopData&)>> edits = {
        [](Gradient::StopData& s) { s.position = -0.0; },
        [](Gradient::StopData& s) { s.midpoint = std::nextafter(0.5, 1.0); },
        [](Gradient::StopData& s) { s.color.format = Color::HSV; },
        [](Gradient::StopData& s) { s.color.inherit = true; },
        [](Gradient::StopData& s) { s.color.channels[2] = 1e-300; },
        [](Gradient::StopData& s) { s.color.m_alpha = 0.999; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        Gradient g;
        edits[i](g.stops[0]);
        const QByteArray bytes = test::toBytes(g);
        Gradient back;
        ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok) << i;
        EXPECT_FALSE(back.stops.sharesWith(reference.stops)) << i;
        // Comparing bytes catches what comparing values would miss, such as the sign of a zero.
        EXPECT_EQ(test::toBytes(back), bytes) << i;
    }
}

TEST(Gradient, ReaderAppendsUnsortedAndKeepsLow16BitsOfSteps)
{
    Gradient g;
    g.stops[0].position = 0.9;
    // 65536 has its low 16 bits clear, so it reads back as 0, which sampling treats as no
    // quantisation.
    g.steps = 65536;
    Gradient back;
    ASSERT_EQ(test::fromBytes(test::toBytes(g), back), QDataStream::Ok);
    EXPECT_EQ(back.steps, 0);
    EXPECT_EQ(back.stops[0].position, 0.9) << "no sorting";
    for (double x : {0.0, 0.3, 0.95, 1.0}) {
        const Color c = back.colorAtPosition(x);
        EXPECT_TRUE(std::isfinite(c.red()) && std::isfinite(c.alpha())) << x;
    }

    g.steps = 70000;
    ASSERT_EQ(test::fromBytes(test::toBytes(g), back), QDataStream::Ok);
    EXPECT_EQ(back.steps, 70000 - 65536);
}

TEST(Gradient, ReaderRefusesBadCountsAndTruncation)
{
    const Gradient original = threeStops();
    // Builds a record by hand with data for exactly one stop, whatever count it announces.
    auto record = [](qint32 count) {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << qint16(2) << qint32(0) << qint32(0) << qint32(4) << qint32(0) << 1.0 << false << 0.0 << count;
        s << Color(1, 0, 0, 0, 1) << 0.0 << 0.5;
        return out;
    };
    // The counts cover negative values, one stop more than the data holds, and the largest
    // possible number. A refusal must leave the target untouched.
    for (qint32 count : {-1, std::numeric_limits<qint32>::min(), 2, std::numeric_limits<qint32>::max()}) {
        Gradient g = original;
        EXPECT_NE(test::fromBytes(record(count), g), QDataStream::Ok) << count;
        EXPECT_EQ(g, original) << count;
        EXPECT_EQ(g.steps, original.steps);
    }
    Gradient one = original;
    // The same bytes with the true count are accepted, so it was the count alone that caused the
    // refusals above.
    ASSERT_EQ(test::fromBytes(record(1), one), QDataStream::Ok);
    EXPECT_EQ(one.stops.size(), 1u);

    const QByteArray full = test::toBytes(original);
    // Cutting the 222 bytes at steps of 7 gives 32 lengths from 0 to 217, some ending in the
    // settings and some inside a stop. The reader therefore has to hold back what it has read
    // until the whole record is in.
    for (int n = 0; n < full.size(); n += 7) {
        Gradient g = original;
        EXPECT_NE(test::fromBytes(full.left(n), g), QDataStream::Ok);
        EXPECT_EQ(g, original);
    }
}

} // namespace gradient_test
