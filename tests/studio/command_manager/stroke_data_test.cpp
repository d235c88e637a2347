// Smoothing a recorded stroke: the running moving average, what it leaves
// alone, and the amounts that change nothing.

#include "studio/commands/stroke_data.h"

#include <gtest/gtest.h>

#include <limits>

namespace krel {
namespace stroke_data_test {

// Mirrors x into y and offsets auxX by one, so a value copied or averaged from the wrong field
// shows up; pressure, tilt and strokeEnd keep their defaults.
QVector<StrokeData> alongX(const QVector<double>& xs)
{
    QVector<StrokeData> samples;
    for (double x : xs) {
        StrokeData s;
        s.x = x;
        s.y = -x;
        s.auxX = x + 1;
        s.time = int(x);
        samples.append(s);
    }
    return samples;
}

QVector<double> xsOf(const QVector<StrokeData>& samples)
{
    QVector<double> xs;
    for (const StrokeData& s : samples)
        xs.append(s.x);
    return xs;
}

struct SmoothCase
{
    const char* name;
    double amount;
    QVector<double> expected;
};

class Smoothing : public ::testing::TestWithParam<SmoothCase>
{
};

// Each mean takes in values already smoothed: for 0.1 the third sample is (5 + 20) / 2 = 12.5,
// where the raw neighbour would give 15.
TEST_P(Smoothing, RunsOnePassOverTheSmoothedValues)
{
    const QVector<StrokeData> input = alongX({0, 10, 20, 30});
    const QVector<StrokeData> out = StrokeData::smoothData(input, GetParam().amount);
    const QVector<double> xs = xsOf(out);
    // Stops here on a size mismatch, since the loop indexes expected, out and input alike.
    ASSERT_EQ(xs.size(), GetParam().expected.size());
    for (int i = 0; i < xs.size(); ++i) {
        EXPECT_DOUBLE_EQ(xs[i], GetParam().expected[i]) << i;
        EXPECT_DOUBLE_EQ(out[i].y, -xs[i]) << i;
        // auxX and time must come through unaveraged, unlike x and y.
        EXPECT_EQ(out[i].auxX, input[i].auxX);
        EXPECT_EQ(out[i].time, input[i].time);
    }
    EXPECT_EQ(xsOf(input), (QVector<double> {0, 10, 20, 30})) << "the input stays";
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Stroke, Smoothing,
    ::testing::Values(SmoothCase {"radius_one", 0.1, {0, 5, 12.5, 21.25}},
                      SmoothCase {"radius_two", 0.25, {0, 10, 15, 55.0 / 3.0}},
                      SmoothCase {"point_two", 0.2, {0, 10, 15, 55.0 / 3.0}},
                      SmoothCase {"below_a_tenth", 0.09, {0, 10, 20, 30}},
                      SmoothCase {"zero", 0.0, {0, 10, 20, 30}},
                      SmoothCase {"negative", -1.0, {0, 10, 20, 30}},
                      SmoothCase {"not_a_number", kNaN, {0, 10, 20, 30}},
                      SmoothCase {"infinite", std::numeric_limits<double>::infinity(), {0, 10, 20, 30}},
                      SmoothCase {"tenfold_overflows", 3e8, {0, 10, 20, 30}}),
    [](const ::testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.name); });

// Without strokeEnd x would become 5; pressure still averages to (0.2 + 0.6) / 2 = 0.4, and tiltX
// to (4 + 0) / 2 = 2.
TEST(StrokeSmoothing, TheEndOfAStrokeKeepsItsPlaceButNotItsPressure)
{
    QVector<StrokeData> samples = alongX({0, 10});
    samples[0].pressure = 0.2;
    samples[0].tiltX = 4;
    samples[1].strokeEnd = true;
    samples[1].pressure = 0.6;
    const QVector<StrokeData> out = StrokeData::smoothData(samples, 0.1);
    EXPECT_EQ(out[1].x, 10);
    EXPECT_EQ(out[1].y, -10);
    EXPECT_DOUBLE_EQ(out[1].pressure, 0.4);
    EXPECT_DOUBLE_EQ(out[1].tiltX, 2);
    EXPECT_TRUE(out[1].strokeEnd);
    EXPECT_EQ(out[0].pressure, 0.2) << "the first sample never changes";
}

// The amount 0.5 would smooth a longer stroke, so only the sample count holds it back here.
TEST(StrokeSmoothing, FewerThanTwoSamplesComeBackAsTheyAre)
{
    EXPECT_TRUE(StrokeData::smoothData({}, 0.5).isEmpty());
    const QVector<StrokeData> one = alongX({7});
    EXPECT_EQ(StrokeData::smoothData(one, 0.5)[0].x, 7);
    const StrokeData fresh;
    EXPECT_EQ(fresh.pressure, 1.0);
    EXPECT_FALSE(fresh.strokeEnd);
    EXPECT_EQ(fresh.time, 0);
}

} // namespace stroke_data_test
} // namespace krel
