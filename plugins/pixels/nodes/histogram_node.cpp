/*
 * Applies levels to a raster in place and counts its histogram in the same pass. evaluateView
 * reads the percentages from the cache, orders the black and white points, runs evalHistogram over
 * the destination and stores the counts with the numbers used. The curve is worked out once for
 * all 256 byte values, and each strip counts a pixel before overwriting it. Outside evaluation,
 * setting the histogram parameter also sets the five single parameters, which are where an
 * evaluation reads its numbers from.
 */
#include "plugins/pixels/nodes/histogram_node.h"

#include "plugins/pixels/nodes/histogram_parameter.h"
#include "plugins/pixels/nodes/histogram_parameter_view.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/strips.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace krel::pixels {

const QByteArray HistogramNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.histogram");

namespace {

using HistogramCounts = std::array<qint64, 256>;

// Clamps, then truncates rather than rounds: 0.5 gives 127.5 and so 127, the one mid byte for
// which the curve applies no power.
std::uint8_t histogramByte(double fraction)
{
    return std::uint8_t(int(histogramUnit(fraction) * 255.0));
}

using HistogramCurveTable = std::array<std::uint8_t, 256>;

// Reads the strip's rows as bytes: the three colour bytes of a BGRA pixel
// share one table and one sum, so their order does not matter, and plain
// byte loops keep the per-pixel work to the count and three lookups.
template <class View>
HistogramCounts histogramStrip(const View& strip, const HistogramCurveTable& table)
{
    constexpr int channels = int(boost::gil::num_channels<View>::value);
    // The loops step through raw bytes, one per pixel for grey and four for colour, so a view with
    // wider channels must not compile here.
    static_assert(sizeof(typename View::value_type) == channels, "one byte per channel");
    HistogramCounts counts {};
    const std::uint8_t* curve = table.data();
    for (std::ptrdiff_t y = 0; y < strip.height(); ++y) {
        auto* p = reinterpret_cast<std::uint8_t*>(&*strip.row_begin(y));
        std::uint8_t* const end = p + strip.width() * channels;
        if constexpr (channels == 1) {
            for (; p != end; ++p) {
                ++counts[*p];
                *p = curve[*p];
            }
        } else {
            for (; p != end; p += 4) {
                if (p[3] == 0)
                    continue;
                // The input bytes are kept aside because the count and the lookups need the values
                // from before the write. The count uses the plain mean, so pure red (255, 0, 0)
                // goes into bin 85.
                const unsigned b = p[0];
                const unsigned g = p[1];
                const unsigned r = p[2];
                ++counts[(r + g + b) / 3];
                p[0] = curve[b];
                p[1] = curve[g];
                p[2] = curve[r];
            }
        }
    }
    return counts;
}

template <class View>
HistogramCounts histogramStrips(const View& view, const HistogramData& data)
{
    const HistogramLevels levels = HistogramLevels::fromData(data);
    // The curve depends only on the byte: one table serves every strip.
    HistogramCurveTable table {};
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = levels.curve(v);
    const QList<View> strips = subdivideViews(view, 0);
    struct StripShare {
        View strip;
        HistogramCounts counts;
    };
    std::vector<StripShare> shares;
    shares.reserve(std::size_t(strips.size()));
    for (const View& strip : strips)
        shares.push_back({strip, HistogramCounts {}});
    // The totals are read straight after this call, so it must not return before the last strip is
    // done. The strips share only the table, which they read.
    blockingStripMap(shares, [&table](StripShare& share) { share.counts = histogramStrip(share.strip, table); });
    HistogramCounts total {};
    for (const StripShare& share : shares)
        for (std::size_t k = 0; k < total.size(); ++k)
            total[k] += share.counts[k];
    return total;
}

// Reads the levels from the cache, corrects the black and white points,
// writes the corrected numbers back and returns the value to fill.
HistogramData histogramLevelsOf(NodeCache* cache)
{
    // Starts from the stored histogram, whose bins are replaced after the pass; the five numbers
    // all come from their own parameters, turned from percentages into fractions.
    HistogramData data = HistogramParameter::toHistogram(cache->value(HistogramNode::HistogramParameterId));
    // The order matters when the points cross: setMin can raise max, and setMax, coming last, can
    // lower min. Min 80 with Max 30 ends as 30 and 30, so the white point wins.
    data.setMin(cache->doubleValue(HistogramNode::MinParameter) / 100.0);
    data.setMid(cache->doubleValue(HistogramNode::MidParameter) / 100.0);
    data.setMax(cache->doubleValue(HistogramNode::MaxParameter) / 100.0);
    // The output range is neither ordered nor written back: a maximum below the minimum is kept
    // and inverts the output.
    data.valueMin = cache->doubleValue(HistogramNode::ValueMinParameter) / 100.0;
    data.valueMax = cache->doubleValue(HistogramNode::ValueMaxParameter) / 100.0;
    cache->setValue(HistogramNode::MinParameter, data.min * 100.0);
    cache->setValue(HistogramNode::MidParameter, data.mid * 100.0);
    cache->setValue(HistogramNode::MaxParameter, data.max * 100.0);
    return data;
}

void storeHistogram(NodeCache* cache, HistogramData data, const HistogramCounts& counts)
{
    data.bins.resize(256);
    // Counts are 64-bit but stored bins are 32-bit, so a larger count stops at 2147483647 instead
    // of wrapping round.
    for (int k = 0; k < 256; ++k)
        data.bins[k] = qint32(std::min<qint64>(counts[std::size_t(k)], std::numeric_limits<qint32>::max()));
    cache->setValue(HistogramNode::HistogramParameterId, QVariant::fromValue(data));
}

} // namespace

HistogramLevels HistogramLevels::fromData(const HistogramData& data)
{
    HistogramLevels levels;
    levels.lo = histogramByte(data.min);
    levels.hi = histogramByte(data.max);
    levels.m = histogramByte(data.mid);
    levels.outLo = histogramByte(data.valueMin);
    levels.outHi = histogramByte(data.valueMax);
    return levels;
}

std::uint8_t HistogramLevels::curve(int v) const
{
    float r;
    // Equal points would divide by zero in the other branch. With both at 100, input 100 gives 0
    // and 101 gives 1.
    if (hi == lo) {
        // No range: a hard threshold at the point.
        r = v <= lo ? 0.0f : 1.0f;
    } else {
        // With lo 50 and hi 200, input 125 lands halfway at 0.5, while 20 gives -0.2 and is
        // clamped below.
        r = (float(v) - float(lo)) / (float(hi) - float(lo));
    }
    // Input past the white point gives the output white, as the levels
    // define it; the linear case is clamped too.
    r = std::min(1.0f, std::max(0.0f, r));
    // A mid byte under 127 brightens: 64 gives g about 5.48, which lifts 0.5 to about 0.88. The
    // cap of 9.99 acts only for 0, which would give 10.
    if (m <= 126) {
        const float g = std::min((1.0f - 2.0f * float(m) / 255.0f) * 9.0f + 1.0f, 9.99f);
        r = std::pow(r, 1.0f / g);
    } else if (m >= 128) {
        // A mid byte above 127 darkens: 191 gives g about 0.5, which lowers 0.5 to about 0.25. The
        // floor of 0.01 is needed at 255, where g would be 0 and its reciprocal infinite.
        const float g = std::max(1.0f - (2.0f * float(m) / 255.0f - 1.0f), 0.01f);
        r = std::pow(r, 1.0f / g);
    }
    // A descending output range works too: with outLo 255 and outHi 0, r = 0 gives 255. The result
    // is truncated, so 63.5 becomes 63.
    const float out = (float(outHi) - float(outLo)) * r + float(outLo);
    if (out <= 0.0f)
        return 0;
    if (out > 255.0f)
        return 255;
    return std::uint8_t(out);
}

std::array<qint64, 256> evalHistogram(const bgra8_view& view, const HistogramData& data)
{
    return histogramStrips(view, data);
}

std::array<qint64, 256> evalHistogram(const gray8_view& view, const HistogramData& data)
{
    return histogramStrips(view, data);
}

// Straight alpha matters because the curve treats colour bytes apart from alpha; on premultiplied
// bytes the same colour would map differently at each opacity.
HistogramNode::HistogramNode() : EightBitViewsNode(IdType, 0, StraightAlpha, MaskBlend) {}

void HistogramNode::addOwnParameters()
{
    // All five are percentages. The defaults describe full input and output ranges with the mid at
    // 50, which becomes byte 127 and skips the power.
    addParameter(DoubleParameter::createBounded(ValueMinParameter, 0, 0.0, 100.0, 0x82));
    addParameter(DoubleParameter::createBounded(ValueMaxParameter, 100, 0.0, 100.0, 0x82));
    addParameter(DoubleParameter::createBounded(MinParameter, 0, 0.0, 100.0, 0x82));
    addParameter(DoubleParameter::createBounded(MidParameter, 50, 0.0, 100.0, 0x82));
    addParameter(DoubleParameter::createBounded(MaxParameter, 100, 0.0, 100.0, 0x82));
    addParameter(new HistogramParameter(HistogramParameterId, HistogramData()));
}

bool HistogramNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == HistogramParameterId) {
        // Each number goes through the node's own setter first, so each is
        // an ordinary parameter change.
        const HistogramData data = HistogramParameter::toHistogram(value);
        // Fractions become percentages here. These calls re-enter this method with other ids, so
        // they skip this branch and go straight to the base.
        setParameterValue(ValueMinParameter, data.valueMin * 100.0);
        setParameterValue(ValueMaxParameter, data.valueMax * 100.0);
        setParameterValue(MinParameter, data.min * 100.0);
        setParameterValue(MidParameter, data.mid * 100.0);
        setParameterValue(MaxParameter, data.max * 100.0);
    }
    return RasterModifierNode::setParameterValue(id, value);
}

QVariant HistogramNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {ValueMinParameter, plain("Value Min"), 3072},
        {ValueMaxParameter, plain("Value Max"), 3072},
        {MinParameter, plain("Min"), 3072},
        {MidParameter, plain("Mid"), 3072},
        {MaxParameter, plain("Max"), 3072},
    };
    // The histogram has no row above, so its flags are answered here.
    if (role == Parameter::ViewFlagsRole && id == HistogramParameterId)
        return 3;
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : RasterModifierNode::parameterData(id, role);
}

ParameterView* HistogramNode::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                                  AbstractParameterModel* model, int flags)
{
    if (id == HistogramParameterId && model)
        return new HistogramParameterView(model, parameter(HistogramParameterId), flags);
    return RasterModifierNode::createParameterView(id, target, model, flags);
}

void HistogramNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    RasterModifierNode::layoutParameters(cache, layout);
    // The listed order differs from the numeric ids: the histogram first, then the input points,
    // then the output range.
    addIdsGroup(cache, layout, IdType,
                 {HistogramParameterId, MinParameter, MidParameter, MaxParameter, ValueMinParameter, ValueMaxParameter});
}

// The source view goes unused: evalHistogram reads and overwrites the destination, which must
// therefore already hold the input pixels.
template <class View>
void HistogramNode::evaluateView(NodeCache* cache, View&, View& destination) const
{
    if (!cache)
        return;
    const HistogramData data = histogramLevelsOf(cache);
    storeHistogram(cache, data, evalHistogram(destination, data));
}

} // namespace krel::pixels
