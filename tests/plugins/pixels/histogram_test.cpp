// The histogram value's record, its parameter, and the levels node
// evaluated in a graph.

#include "pixels_fixture.h"

#include "plugins/pixels/nodes/histogram_data.h"
#include "plugins/pixels/nodes/histogram_node.h"
#include "plugins/pixels/nodes/histogram_parameter.h"

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "support/graph_pass.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace krel::test {
namespace histogram_test {

using namespace krel::pixels;

// The five numbers all differ, so fields exchanged in writing or reading would show. The bins run
// from -7 to 254993, which covers a negative count and counts that need more than 16 bits.
HistogramData sampleData()
{
    HistogramData data;
    data.valueMin = 0.125;
    data.valueMax = 0.875;
    data.min = 0.1;
    data.mid = 0.3;
    data.max = 0.9;
    for (int k = 0; k < 256; ++k)
        data.bins.append(k * 1000 - 7);
    return data;
}

QByteArray recordOf(const HistogramData& data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << data;
    return bytes;
}

TEST(HistogramData, RecordRoundTripsWithItsExactLength)
{
    const HistogramData data = sampleData();
    const QByteArray bytes = recordOf(data);
    // Five doubles take 40 bytes, the count of bins 4 and the 256 bins 4 bytes each: 40 + 4 + 1024
    // = 1068.
    EXPECT_EQ(bytes.size(), 1068);
    QDataStream in(bytes);
    HistogramData back;
    in >> back;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(back, data);
    // Writing the value again also catches a difference that the equality operator might pass
    // over.
    EXPECT_EQ(recordOf(back), bytes);
}

TEST(HistogramData, CutOrOversizedRecordsReadEmptyBinsAndFail)
{
    const QByteArray bytes = recordOf(sampleData());
    // The lengths tried are 0, 7, 14 and so on up to 1064, all short of the full 1068. They end
    // inside the numbers, inside the count and inside the bins, and each must be reported as a
    // failure.
    for (int cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        QDataStream in(bytes.left(cut));
        HistogramData back;
        // The bins are filled beforehand so that a reader which merely gives up, leaving the old
        // content in place, fails the test.
        back.bins = {1, 2, 3};
        in >> back;
        EXPECT_NE(in.status(), QDataStream::Ok);
        EXPECT_TRUE(back.bins.isEmpty());
    }
    // A count far past the bytes left: refused before anything is reserved.
    QByteArray huge = bytes.left(40);
    // The first 40 bytes are the five numbers, so these four stand where the count belongs:
    // 4294967295 read as unsigned, -1 as signed. The 16 bytes appended after them would hold four
    // bins.
    huge.append("\xff\xff\xff\xff", 4);
    huge.append(QByteArray(16, '\0'));
    QDataStream in(huge);
    HistogramData back;
    in >> back;
    EXPECT_NE(in.status(), QDataStream::Ok);
    EXPECT_TRUE(back.bins.isEmpty());
}

// The type is registered twice on purpose: a repeated call must leave both names, with and without
// the namespace, pointing to the same type.
TEST(HistogramData, RecordInsideAStoredVariant)
{
    HistogramData::registerMetaType();
    HistogramData::registerMetaType();
    EXPECT_EQ(QMetaType::type("HistogramData"), qMetaTypeId<HistogramData>());
    EXPECT_EQ(QMetaType::type("krel::HistogramData"), qMetaTypeId<HistogramData>());
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(sampleData());
    }
    // A variant of a custom type is stored under its type name, and reading finds the type again
    // by that name. The qualified spelling is thus part of the stored format, and changing it
    // would leave existing records unreadable.
    EXPECT_TRUE(bytes.contains("krel::HistogramData"));
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    EXPECT_EQ(back.userType(), qMetaTypeId<HistogramData>());
    EXPECT_EQ(back.value<HistogramData>(), sampleData());
}

// The point being set wins and pushes the other along: a minimum of 0.8 lifts the maximum from
// 0.5, and a maximum of 0.25 then pulls both down. The middle is clamped to 0..1 alone, so it may
// reach 1.0 while the maximum is 0.25.
TEST(HistogramData, SettersClampAndKeepMinBelowMax)
{
    HistogramData data;
    data.max = 0.5;
    data.setMin(0.8);
    EXPECT_EQ(data.min, 0.8);
    EXPECT_EQ(data.max, 0.8);
    data.setMax(0.25);
    EXPECT_EQ(data.min, 0.25);
    EXPECT_EQ(data.max, 0.25);
    data.setMid(3.0);
    EXPECT_EQ(data.mid, 1.0);
    data.setMin(-2.0);
    EXPECT_EQ(data.min, 0.0);
}

TEST(HistogramParameter, IdentityValuesAndChannels)
{
    HistogramParameter plain;
    HistogramParameter made(7, sampleData());
    // The checks hold for both ways of constructing the parameter, with and without an id and a
    // value.
    for (HistogramParameter* p : {&plain, &made}) {
        EXPECT_EQ(p->parameterType(), DataCustom);
        EXPECT_EQ(p->customType(), QByteArray("krel.core.parameter.histogram"));
        EXPECT_EQ(p->dirty(), 0x82u);
        EXPECT_EQ(p->channelCount(), 0u);
    }
    // The channels run value minimum, value maximum, minimum, middle, maximum. An index past the
    // fifth reads 0, and these values can be read even though channelCount() reports none.
    EXPECT_EQ(made.channelValue(0), 0.125);
    EXPECT_EQ(made.channelValue(2), 0.1);
    EXPECT_EQ(made.channelValue(4), 0.9);
    EXPECT_EQ(made.channelValue(5), 0.0);
    EXPECT_EQ(plain.channelValue(1), 1.0);

    // The two outer values and the middle lie outside 0..1, while minimum and maximum are in range
    // but crossed. This separates clamping, which processValue does, from ordering, which it
    // leaves alone.
    HistogramData wild = sampleData();
    wild.valueMin = -1.0;
    wild.valueMax = 2.0;
    wild.min = 0.9;
    wild.max = 0.2;
    wild.mid = 7.0;
    const HistogramData clamped = made.processValue(QVariant::fromValue(wild)).value<HistogramData>();
    EXPECT_EQ(clamped.valueMin, 0.0);
    EXPECT_EQ(clamped.valueMax, 1.0);
    EXPECT_EQ(clamped.min, 0.9); // not reordered
    EXPECT_EQ(clamped.max, 0.2);
    EXPECT_EQ(clamped.mid, 1.0);
    EXPECT_EQ(clamped.bins, wild.bins);
    // Another type reads as the defaults.
    EXPECT_EQ(made.processValue(QVariant(3.5)).value<HistogramData>(), HistogramData());

    // Five different numbers show that both conversions use the same order. The bins have no place
    // in the list, so the variant made from it has none.
    const QList<double> five {0.1, 0.2, 0.3, 0.4, 0.5};
    const QVariant v = made.valuesToVariant(five);
    EXPECT_TRUE(v.value<HistogramData>().bins.isEmpty());
    EXPECT_EQ(made.variantToValues(v), five);
}

// The histogram counts of a node's last evaluation.
HistogramData histogramOf(PixelGraph& g)
{
    // The counts are read from the node's cache, which holds the evaluated values, and not from
    // the parameter on the node. Without a cache the result is a default histogram with no bins,
    // so the size checks in the tests fail before a bin is indexed.
    NodeCache* c = g.cache->cacheForNode(g.node, false);
    return c ? HistogramParameter::toHistogram(c->value(HistogramNode::HistogramParameterId)) : HistogramData();
}

// With default levels the output must equal the input, while the counts are checked against a
// plain loop over the same pixels. Running with one strip and with six shows that counts gathered
// in parts are added up without loss or repetition.
TEST(HistogramNode, DefaultsKeepTheRasterAndCountEqualAtEveryStripCount)
{
    std::unique_ptr<Raster> input(randomRaster(160, 90, RGBA8, 97));
    // Some transparent pixels that must not be counted.
    for (unsigned x = 0; x < 160; x += 3)
        input->pixelData()[std::size_t(x) * 4 + 3] = 0;
    qint64 visible = 0;
    std::vector<qint64> expected(256, 0);
    for (unsigned y = 0; y < 90; ++y)
        for (unsigned x = 0; x < 160; ++x) {
            const std::vector<int> p = pixelAt(*input, x, y);
            if (p[3] > 0) {
                ++visible;
                // The bin is the whole-number mean of the three colours: 10, 20 and 31 add up to
                // 61 and fall into bin 20.
                ++expected[std::size_t((p[0] + p[1] + p[2]) / 3)];
            }
        }
    for (int strips : {1, 6}) {
        SCOPED_TRACE(strips);
        StripCount fixed(strips);
        // The graph gets a copy of its own, because input is used again for the next strip count
        // and as the expected output.
        PixelGraph g(HistogramNode::IdType, new Raster(*input));
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_TRUE(samePixels(*out, *input));
        const HistogramData h = histogramOf(g);
        // Asserted because the loop below indexes all 256 bins.
        ASSERT_EQ(h.bins.size(), 256);
        EXPECT_EQ(std::accumulate(h.bins.begin(), h.bins.end(), qint64(0)), visible);
        for (int k = 0; k < 256; ++k)
            EXPECT_EQ(h.bins[k], expected[std::size_t(k)]) << k;
    }
}

// Levels beside a plain loop over the input's bytes: one 256-entry curve
// for every colour byte, alpha untouched, transparent colour pixels neither
// counted nor changed.
TEST(HistogramNode, LevelsMatchAPlainLookupLoopAtEveryStripCount)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        SCOPED_TRACE(int(format));
        std::unique_ptr<Raster> input(randomRaster(131, 77, format, 41));
        const unsigned channels = format == Gray8 ? 1 : 4;
        if (format == RGBA8)
            for (unsigned x = 0; x < 131; x += 5)
                input->pixelData()[std::size_t(x) * 4 + 3] = 0;
        // The histogram value holds fractions of 1 while the node's parameters are percentages, so
        // the 0.12 here has to match the 12.0 set on the node below. Change the two lists
        // together.
        HistogramData data;
        data.setMin(0.12);
        data.setMid(0.37);
        data.setMax(0.85);
        data.valueMin = 0.05;
        data.valueMax = 0.9;
        // The expected bytes use the node's own curve. The comparison therefore covers the pixel
        // loop, the handling of alpha and the strips, but not the shape of the curve, which other
        // tests examine.
        const HistogramLevels levels = HistogramLevels::fromData(data);
        Raster want(*input);
        std::vector<qint64> counts(256, 0);
        for (unsigned y = 0; y < want.height(); ++y) {
            std::uint8_t* p = want.pixelData() + std::size_t(y) * want.scanWidth();
            for (unsigned x = 0; x < want.width(); ++x, p += channels) {
                if (channels == 1) {
                    // Counted before the next line overwrites the byte: the histogram describes
                    // the input and not the adjusted output. The colour branch keeps the same
                    // order.
                    ++counts[p[0]];
                    p[0] = levels.curve(p[0]);
                } else if (p[3] != 0) {
                    ++counts[std::size_t((p[0] + p[1] + p[2]) / 3)];
                    for (int c = 0; c < 3; ++c)
                        p[c] = levels.curve(p[c]);
                }
            }
        }
        for (int strips : {1, 6}) {
            SCOPED_TRACE(strips);
            StripCount fixed(strips);
            PixelGraph g(HistogramNode::IdType, new Raster(*input));
            g.set(HistogramNode::ValueMinParameter, 5.0);
            g.set(HistogramNode::ValueMaxParameter, 90.0);
            g.set(HistogramNode::MinParameter, 12.0);
            g.set(HistogramNode::MidParameter, 37.0);
            g.set(HistogramNode::MaxParameter, 85.0);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            EXPECT_TRUE(samePixels(*out, want));
            const HistogramData h = histogramOf(g);
            ASSERT_EQ(h.bins.size(), 256);
            for (int k = 0; k < 256; ++k)
                EXPECT_EQ(h.bins[k], counts[std::size_t(k)]) << k;
        }
    }
}

// The bins are 256 zeros and not an empty list: the raster was counted and nothing qualified. The
// colours under zero alpha also come through as they were.
TEST(HistogramNode, TransparentRasterCountsNothing)
{
    PixelGraph g(HistogramNode::IdType, solidRaster(5, 4, RGBA8, {10, 20, 30, 0}));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 2, 2), (std::vector<int> {10, 20, 30, 0}));
    EXPECT_EQ(histogramOf(g).bins, QVector<qint32>(256, 0));
}

// With the minimum at 60 and the maximum at 40, the minimum gives way and both evaluate at 40. The
// percentages in the cache and the fractions in the histogram, 0.4, must tell the same story.
TEST(HistogramNode, CrossedPointsEvaluateAtTheWhitePoint)
{
    PixelGraph g(HistogramNode::IdType, solidRaster(4, 4, Gray8, {90}));
    g.set(HistogramNode::MinParameter, 60.0);
    g.set(HistogramNode::MaxParameter, 40.0);
    ASSERT_TRUE(g.run());
    NodeCache* c = g.cache->cacheForNode(g.node, false);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->doubleValue(HistogramNode::MinParameter), 40.0);
    EXPECT_DOUBLE_EQ(c->doubleValue(HistogramNode::MaxParameter), 40.0);
    const HistogramData h = histogramOf(g);
    EXPECT_DOUBLE_EQ(h.min, 0.4);
    EXPECT_DOUBLE_EQ(h.max, 0.4);
}

struct LevelsCase {
    const char* name;
    // Percentages as the node's parameters take them. The lower ends of both ranges are not listed
    // and keep their defaults.
    double valueMax, mid, max;
    // The byte put into the grey or into all three colours; it is also the bin in which the pixels
    // must be counted.
    int in;
    int lowest, highest; // the output lies in [lowest, highest]
};

class HistogramLevelsCases : public ::testing::TestWithParam<LevelsCase> {};

// Equal red, green and blue have the same mean as the single grey, so one expectation serves both
// formats. Alpha must stay at 255 although the colours change.
TEST_P(HistogramLevelsCases, GreyAndColourMapAlike)
{
    const LevelsCase& c = GetParam();
    for (PixelFormat format : {RGBA8, Gray8}) {
        SCOPED_TRACE(int(format));
        PixelGraph g(HistogramNode::IdType, format == Gray8 ? solidRaster(3, 3, Gray8, {c.in})
                                                            : solidRaster(3, 3, RGBA8, {c.in, c.in, c.in, 255}));
        g.set(HistogramNode::ValueMaxParameter, c.valueMax);
        g.set(HistogramNode::MidParameter, c.mid);
        g.set(HistogramNode::MaxParameter, c.max);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        const int v = pixelAt(*out, 1, 1)[0];
        EXPECT_GE(v, c.lowest);
        EXPECT_LE(v, c.highest);
        if (format == RGBA8) {
            EXPECT_EQ(pixelAt(*out, 1, 1)[3], 255);
        }
        // The raster has 3 x 3 pixels of one value, so the input's bin holds 9 whatever the output
        // became.
        EXPECT_EQ(histogramOf(g).bins.value(c.in), 9);
    }
}

// Moving the middle by one percent must brighten or darken, and the bounds ask for the direction
// alone. With the output maximum at 50, white is 0.5 x 255 = 127.5, stored as 127.
INSTANTIATE_TEST_SUITE_P(Pixels, HistogramLevelsCases,
                         ::testing::Values(LevelsCase {"identity", 100, 50, 100, 128, 128, 128},
                                           LevelsCase {"brighter", 100, 49, 100, 128, 129, 255},
                                           LevelsCase {"darker", 100, 51, 100, 128, 0, 127},
                                           // Past the white point: the output white, not beyond it.
                                           LevelsCase {"clampedWhite", 50, 50, 50, 255, 127, 127},
                                           LevelsCase {"clampedWhiteCurved", 50, 30, 50, 255, 127, 127}),
                         [](const auto& info) { return std::string(info.param.name); });

// With both points at 0.5 there is no range to divide by. Byte 127 is 0.498 and falls below, 128
// is 0.502 and falls above, so the curve jumps from 0 to 255 between them.
TEST(HistogramLevels, EqualPointsAreAHardThreshold)
{
    HistogramData data;
    data.min = 0.5;
    data.max = 0.5;
    const HistogramLevels levels = HistogramLevels::fromData(data);
    EXPECT_EQ(levels.curve(0), 0);
    EXPECT_EQ(levels.curve(127), 0);
    EXPECT_EQ(levels.curve(128), 255);
    EXPECT_EQ(levels.curve(255), 255);
    // The default levels are the identity for every byte.
    const HistogramLevels identity = HistogramLevels::fromData(HistogramData());
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(identity.curve(v), v);
}

// A maximum of 50 would alter 8-bit pixels, so unchanged words show that the levels were not
// applied. The bins stay empty, unlike the 256 zeros of a raster that was counted.
TEST(HistogramNode, SixteenBitPassesUnchangedAndKeepsTheBins)
{
    PixelGraph g(HistogramNode::IdType, solidRaster(4, 4, RGBA16, {1000, 2000, 3000, 65535}));
    g.set(HistogramNode::MaxParameter, 50.0);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 3, 3), (std::vector<int> {1000, 2000, 3000, 65535}));
    EXPECT_TRUE(histogramOf(g).bins.isEmpty());
}

// The fractions of the histogram arrive in the number parameters as percentages, 0.125 as 12.5 and
// so on. Reading the histogram back must give the complete value, bins included, so setting the
// five numbers may not lose them.
TEST(HistogramNode, SettingTheHistogramSetsTheFiveNumbersFirst)
{
    PixelGraph g(HistogramNode::IdType, solidRaster(2, 2, Gray8, {0}));
    HistogramData data = sampleData();
    g.set(HistogramNode::HistogramParameterId, QVariant::fromValue(data));
    EXPECT_DOUBLE_EQ(g.node->parameterValue(HistogramNode::ValueMinParameter).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(g.node->parameterValue(HistogramNode::ValueMaxParameter).toDouble(), 87.5);
    EXPECT_DOUBLE_EQ(g.node->parameterValue(HistogramNode::MinParameter).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(g.node->parameterValue(HistogramNode::MidParameter).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(g.node->parameterValue(HistogramNode::MaxParameter).toDouble(), 90.0);
    EXPECT_EQ(HistogramParameter::toHistogram(g.node->parameterValue(HistogramNode::HistogramParameterId)), data);
    EXPECT_EQ(g.node->parameterData(HistogramNode::HistogramParameterId, Parameter::ViewFlagsRole).toInt(), 3);
    EXPECT_EQ(g.node->parameterData(HistogramNode::MidParameter, Parameter::NameRole).toString(),
              QStringLiteral("Mid"));
    EXPECT_EQ(g.node->parameterData(HistogramNode::ValueMinParameter, Parameter::UnitMaskRole).toInt(), 3072);
}

TEST(HistogramParameter, CopiedAndReadBackKeepTheirKindAndValue)
{
    ensurePixelKinds();
    HistogramParameter made(7, sampleData());
    std::unique_ptr<Parameter> copy(made.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->customType(), HistogramParameter::TypeName);
    EXPECT_EQ(HistogramParameter::toHistogram(copy->value()), sampleData());
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The cast selects the stream operator for a Parameter pointer, the same form that the
        // reading side uses to create an object of the right kind.
        out << static_cast<Parameter*>(&made);
    }
    QDataStream in(bytes);
    Parameter* read = nullptr;
    in >> read;
    // Ownership is taken before the assertions, since a failed one leaves the test at once and
    // would leak the object.
    std::unique_ptr<Parameter> owned(read);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id(), 7u);
    EXPECT_EQ(read->customType(), HistogramParameter::TypeName);
    EXPECT_EQ(HistogramParameter::toHistogram(read->value()), sampleData());
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << read;
    }
    // Identical bytes show that nothing stored in the record was lost, including fields that the
    // checks above do not look at.
    EXPECT_EQ(again, bytes);
}

// Counts the parameter changes a node announces, by parameter id.
struct ChangeCounter : IEventListener {
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        (void)sender;
        (void)b;
        // What the pointer a refers to depends on the code, so it is cast only after the code has
        // been recognised.
        if (code == ParameterValueChanged && a)
            ids.append(static_cast<Parameter*>(a)->id());
    }
    // Ids are kept in order of arrival and with repeats, so a test can check both the sequence and
    // that nothing was announced twice.
    QVector<unsigned int> ids;
};

TEST(HistogramNode, SettingTheHistogramIsFiveOrdinaryChangesThenItsOwn)
{
    PixelGraph g(HistogramNode::IdType, solidRaster(2, 2, Gray8, {0}));
    ChangeCounter changes;
    g.node->addEventListener(&changes, QByteArray());
    g.set(HistogramNode::HistogramParameterId, QVariant::fromValue(sampleData()));
    // The counter lives on the stack; it is removed as soon as the change is made, so the later
    // run adds nothing to the list.
    g.node->removeEventListener(&changes);
    // Ids 2 to 6 are the five numbers and 7 is the histogram, which comes last, so a listener that
    // reacts to it finds the numbers already in place.
    EXPECT_EQ(changes.ids, (QVector<unsigned int> {2, 3, 4, 5, 6, 7}));

    // The layout is built against the node's cache, which is there once the graph has been
    // evaluated.
    g.run();
    NodeCache* cache = g.cache->cacheForNode(g.node, false);
    ASSERT_TRUE(cache);
    ParameterLayout layout("krel.test.layout");
    g.node->layoutParameters(cache, &layout);
    ASSERT_FALSE(layout.groups().isEmpty());
    EXPECT_EQ(layout.groups().last()->parameterIds(), (QVector<unsigned int> {7, 4, 5, 6, 2, 3}));
    EXPECT_EQ(layout.groups().last()->title(), translateString(HistogramNode::IdType));
}

// The node evaluated as the application evaluates it: passes on an
// evaluation pool of its own thread.
struct LevelsOnPool : PoolGraph {
    explicit LevelsOnPool(Raster* input) : PoolGraph("krel.test.levels")
    {
        // The kinds have to be registered before makeKind() below can find the node by its id.
        ensurePixelKinds();
        source = new StaticRasterNode(input);
        source->init();
        graph.insertNode(source);
        node = Node::makeKind(HistogramNode::IdType, true);
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0));
    }
    const Raster* output() const
    {
        NodeCache* c = cacheOf(node);
        // Port 1 is the node's output. A node without a cache gives null, which the tests assert
        // on before they use the raster.
        return c ? static_cast<const Raster*>(c->data(1, 0)) : nullptr;
    }
    HistogramData histogram() const
    {
        NodeCache* c = cacheOf(node);
        return c ? HistogramParameter::toHistogram(c->value(HistogramNode::HistogramParameterId)) : HistogramData();
    }
    StaticRasterNode* source = nullptr;
    Node* node = nullptr;
};

// Repeats the checks on counts and corrected points with passes that run on a thread of their own,
// where the results reach the test through the cache.
TEST(HistogramNode, OnTheEvaluationPool)
{
    std::unique_ptr<Raster> input(randomRaster(640, 360, RGBA8, 5));
    for (unsigned x = 0; x < 640; x += 5)
        input->pixelData()[std::size_t(x) * 4 + 3] = 0;
    qint64 visible = 0;
    // The visible pixels are counted from the raster itself, because random alpha may contain
    // zeros beyond the 128 set above.
    for (unsigned y = 0; y < 360; ++y)
        for (unsigned x = 0; x < 640; ++x)
            visible += pixelAt(*input, x, y)[3] > 0;
    QVector<qint32> first;
    for (int strips : {1, 6}) {
        SCOPED_TRACE(strips);
        StripCount fixed(strips);
        LevelsOnPool g(new Raster(*input));
        ASSERT_TRUE(g.run());
        ASSERT_TRUE(g.output());
        EXPECT_TRUE(samePixels(*g.output(), *input));
        const HistogramData h = g.histogram();
        ASSERT_EQ(h.bins.size(), 256);
        EXPECT_EQ(std::accumulate(h.bins.begin(), h.bins.end(), qint64(0)), visible);
        // The first strip count supplies the bins and the second is compared with them, so a count
        // that ends up in the wrong bin is noticed even when the total is right.
        if (first.isEmpty())
            first = h.bins;
        else
            EXPECT_EQ(h.bins, first);
    }
    // Crossed points: the cache shows the corrected numbers.
    LevelsOnPool crossed(solidRaster(8, 8, Gray8, {90}));
    crossed.node->setParameterValue(HistogramNode::MinParameter, 60.0);
    crossed.node->setParameterValue(HistogramNode::MaxParameter, 40.0);
    ASSERT_TRUE(crossed.run());
    NodeCache* c = crossed.cacheOf(crossed.node);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->doubleValue(HistogramNode::MinParameter), 40.0);
    EXPECT_DOUBLE_EQ(c->doubleValue(HistogramNode::MaxParameter), 40.0);
    ASSERT_TRUE(crossed.output());
    // 90 lies below the point (byte 102): the output black.
    EXPECT_EQ(pixelAt(*crossed.output(), 7, 7)[0], 0);
}

} // namespace histogram_test
} // namespace krel::test
