/*
 * Tests the parameters that hold bounds, rectangles, margins and sizes: how they store, convert,
 * clamp and drag values, copy themselves and pass through a stream. The first groups take one kind
 * at a time, the later ones check behaviour the kinds share. A model that counts events is used
 * where a change should, or should not, be announced. Tests that stream values must first register
 * the stream operators, since the values travel inside variants.
 */
#include "studio/parameters/bounds_d_parameter.h"
#include "studio/parameters/margin_d_parameter.h"
#include "studio/parameters/rect_d_parameter.h"
#include "studio/parameters/size_d_parameter.h"
#include "studio/parameters/parameter_factory.h"

#include "recording_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace krel {
namespace geometric_parameters_test {
constexpr double Highest = std::numeric_limits<double>::max();
constexpr double Lowest = std::numeric_limits<double>::lowest();

// Lets a QVariant holding one of these types be streamed; without the registration, saving or
// loading it fails. The record tests call it before their first write.
void registerGeometricStreams()
{
    qRegisterMetaTypeStreamOperators<bounds_d>("krel::bounds_d");
    qRegisterMetaTypeStreamOperators<rect_d>("krel::rect_d");
    qRegisterMetaTypeStreamOperators<margin_d>("krel::margin_d");
    qRegisterMetaTypeStreamOperators<size_d>("krel::size_d");
}

// Streams through the pointer, which lets read() create the right kind from the bytes.
QByteArray write(Parameter* p)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << p;
    return bytes;
}

// Returns the rebuilt parameter and hands its ownership to the caller, or null if none could be
// read; p starts as null for that case. The status is optional and must be copied out because the
// stream is local.
std::unique_ptr<Parameter> read(const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    Parameter* p = nullptr;
    in >> p;
    if (status)
        *status = in.status();
    return std::unique_ptr<Parameter>(p);
}

bounds_d boundsOf(const Parameter& p)
{
    return p.value().value<bounds_d>();
}

margin_d marginOf(const QVariant& v)
{
    return v.value<margin_d>();
}

// ---- Bounds ----

TEST(BoundsDParameter, SetValueNormalisesAndTheEmptyBoundsBecomesTheWholeRange)
{
    BoundsDParameter p(1, bounds_d(10, 20, 0, 5), 2);
    // The constructor keeps the order it is given.
    EXPECT_EQ(boundsOf(p), bounds_d(10, 20, 0, 5));
    EXPECT_EQ(p.channelValue(0), 10.0);

    // Each axis is sorted on its own: x 10 and 0 become 0 and 10, y 20 and 5 become 5 and 20.
    EXPECT_TRUE(p.setValue(QVariant::fromValue(bounds_d(10, 20, 0, 5))));
    EXPECT_EQ(p.value().userType(), qMetaTypeId<bounds_d>());
    EXPECT_EQ(boundsOf(p), bounds_d(0, 5, 10, 20));

    // A default bounds_d has Highest as its lower ends and Lowest as its upper ends, so with its
    // ends put in order it spans the whole range.
    EXPECT_TRUE(p.setValue(QVariant::fromValue(bounds_d())));
    EXPECT_EQ(boundsOf(p), bounds_d(Lowest, Lowest, Highest, Highest));
}

TEST(BoundsDParameter, ChannelsOfAValueThatDoesNotConvertAreThoseOfTheEmptyBounds)
{
    BoundsDParameter p(1, bounds_d(1, 2, 3, 4), 2);
    EXPECT_EQ(p.channelValue(2), 3.0);
    // An index past the last channel falls back to the first.
    EXPECT_EQ(p.channelValue(7), 1.0);
    EXPECT_EQ(p.variantToValues(p.value()), (QList<double>{1, 2, 3, 4}));

    Parameter& base = p;
    // The qualified call skips the conversion in BoundsDParameter and stores the text itself.
    base.Parameter::setValue(QStringLiteral("not a bounds"));
    EXPECT_EQ(p.channelValue(1), Highest);
    EXPECT_EQ(p.channelValue(2), Lowest);
}

TEST(BoundsDParameter, ShiftMovesTheChosenChannelOnlyAndKeepsTheOrder)
{
    BoundsDParameter p(1, bounds_d(0, 0, 10, 10), 2);
    const QVariant start = QVariant::fromValue(bounds_d(0, 0, 10, 10));
    // Channel 2 is x2, so it takes the x offset alone: 10 + 3 = 13, and the 9 is not used.
    EXPECT_EQ(p.shiftValue(start, point_d(3, 9), 2).value<bounds_d>(), bounds_d(0, 0, 13, 10));
    // x1 may pass x2: shifting does not sort, unlike setValue().
    EXPECT_EQ(p.shiftValue(start, point_d(30, 0), 0).value<bounds_d>(), bounds_d(30, 0, 10, 10));
    // A selector that names no channel moves nothing.
    EXPECT_EQ(p.shiftValue(start, point_d(3, 9), 9).value<bounds_d>(), bounds_d(0, 0, 10, 10));
    EXPECT_EQ(p.shiftValue(start, point_d(3, 9), -1).value<bounds_d>(), bounds_d(0, 0, 10, 10));
    EXPECT_EQ(p.processValue(start), start);
}

TEST(BoundsDParameter, SharedBoundsClampEveryChannel)
{
    BoundsDParameter p(1, bounds_d(0, 0, 1, 1), 2);
    p.setMaximum(50.0);
    // Only the upper limit was set, so 100 and 70 drop to 50 while -5 stays.
    EXPECT_TRUE(p.setValue(QVariant::fromValue(bounds_d(-5, 0, 100, 70))));
    EXPECT_EQ(boundsOf(p), bounds_d(-5, 0, 50, 50));
}

// ---- Rectangle ----

TEST(RectDParameter, StoresTheOrderGivenAndMovesOneCorner)
{
    RectDParameter p(1, rect_d(5, 6, 1, 2), 2);
    EXPECT_TRUE(p.setValue(QVariant::fromValue(rect_d(10, 20, 0, 5))));
    const rect_d r = p.value().value<rect_d>();
    EXPECT_EQ(r.x1, 10.0);
    EXPECT_EQ(r.y2, 5.0);
    EXPECT_EQ(p.channelValue(3), 5.0);
    EXPECT_EQ(p.channelValue(7), 10.0);

    const QVariant start = QVariant::fromValue(rect_d(0, 0, 10, 10));
    // The selector picks a corner rather than a single channel: 0 moves x1 and y1, 3 moves x2 and
    // y2, each time using both offsets.
    const rect_d first = p.shiftValue(start, point_d(1, 2), 0).value<rect_d>();
    EXPECT_EQ((QList<double>{first.x1, first.y1, first.x2, first.y2}), (QList<double>{1, 2, 10, 10}));
    const rect_d second = p.shiftValue(start, point_d(1, 2), 3).value<rect_d>();
    EXPECT_EQ((QList<double>{second.x1, second.y1, second.x2, second.y2}), (QList<double>{0, 0, 11, 12}));

    Parameter& base = p;
    // With no rectangle stored the channels read as 0, not as the inverted ends that bounds give.
    base.Parameter::setValue(QStringLiteral("nothing"));
    EXPECT_EQ(p.channelValue(0), 0.0);
    EXPECT_EQ(p.channelValue(3), 0.0);
}

// ---- Margin ----

TEST(MarginDParameter, ProcessingClampsEachSideToItsOwnLimits)
{
    MarginDParameter p(1, margin_d(), 2);
    // Sides run left, top, right, bottom and start with limits 0 to 100, so -5 becomes 0 and 150
    // becomes 100.
    EXPECT_EQ(marginOf(p.processValue(QVariant::fromValue(margin_d(-5, 50, 150, 20)))),
              margin_d(0, 50, 100, 20));
    // A minimum above its maximum: below the minimum gives the minimum,
    // anything else the maximum.
    p.setMinimumTop(60.0);
    p.setMaximumTop(40.0);
    // 10 is below the minimum 60 and gives 60; 70 is not, but exceeds the maximum 40 and gives 40.
    EXPECT_EQ(marginOf(p.processValue(QVariant::fromValue(margin_d(1, 10, 1, 1)))).top, 60.0);
    EXPECT_EQ(marginOf(p.processValue(QVariant::fromValue(margin_d(1, 70, 1, 1)))).top, 40.0);
    // A value that is no margin reads as zeros.
    EXPECT_EQ(marginOf(p.processValue(QStringLiteral("x"))), margin_d(0, 60, 0, 0));
    // Setting the value directly obeys the shared bounds only.
    EXPECT_TRUE(p.setValue(QVariant::fromValue(margin_d(-5, 50, 150, 20))));
    EXPECT_EQ(marginOf(p.value()), margin_d(-5, 50, 150, 20));
}

TEST(MarginDParameter, LimitsAreStoredInPixels)
{
    MarginDParameter p(1, margin_d(1, 2, 3, 4), 2);
    // With the unit set, a limit given as 1 inch is held and returned as 72, so the getters do not
    // give back the number passed in.
    p.setUnit(Inch);
    p.setMinimumLeft(1.0);
    EXPECT_EQ(p.minimumLeft(), 72.0);
    p.setMaximum(margin_d(1, 2, 3, 4));
    EXPECT_EQ(p.maximumLeft(), 72.0);
    EXPECT_EQ(p.maximumTop(), 144.0);
    EXPECT_EQ(p.maximumRight(), 216.0);
    EXPECT_EQ(p.maximumBottom(), 288.0);

    MarginDParameter plain(2, margin_d(), 2);
    plain.setMinimum(margin_d(1, 2, 3, 4));
    plain.setMaximumBottom(7.5);
    EXPECT_EQ(plain.minimumTop(), 2.0);
    EXPECT_EQ(plain.minimumBottom(), 4.0);
    EXPECT_EQ(plain.maximumBottom(), 7.5);
    EXPECT_EQ(plain.maximumLeft(), 100.0);
}

TEST(MarginDParameter, ChangingALimitResubmitsTheValueThroughTheModel)
{
    test::RecordingModel model;
    auto* p = model.adopt(new MarginDParameter(4, margin_d(1, 2, 3, 4), 2));
    p->setMaximum(margin_d(1, 1, 1, 1));
    // The value is re-submitted; the shared bounds leave it as it is, so
    // nothing changes and no event follows.
    EXPECT_EQ(model.count(ParameterValueChanged), 0);
    // The qualified call reaches the shared maximum, which the margin overload of the same name
    // hides. It clamps every side, so 3 and 4 become 2 and one event follows.
    p->DoubleParameter::setMaximum(2.0);
    EXPECT_EQ(marginOf(p->value()), margin_d(1, 2, 2, 2));
    EXPECT_EQ(model.count(ParameterValueChanged), 1);
}

TEST(MarginDParameter, ShiftMovesOpposingSidesTogether)
{
    MarginDParameter p(1, margin_d(), 2);
    const QVariant start = QVariant::fromValue(margin_d(1, 2, 3, 4));
    // Selector 1 stands for the vertical pair: top 2 + 4 = 6 and bottom 4 + 4 = 8. Selector 0 adds
    // the x offset 3 to left and right.
    EXPECT_EQ(marginOf(p.shiftValue(start, point_d(3, 4), 1)), margin_d(1, 6, 3, 8));
    EXPECT_EQ(marginOf(p.shiftValue(start, point_d(3, 4), 0)), margin_d(4, 2, 6, 4));
    EXPECT_EQ(p.channelValue(7), 0.0);
    p.setValue(start);
    EXPECT_EQ(p.channelValue(3), 4.0);
    EXPECT_EQ(p.channelValue(9), 1.0);
}

// ---- Size ----

TEST(SizeDParameter, ShiftUsesTheDisplayScale)
{
    test::RecordingModel model;
    model.displayScale = 0.5;
    auto* p = model.adopt(new SizeDParameter(1, size_d(10, 20), 2));
    // Offsets are scaled before they are added: 10 + 2 * 0.5 = 11 and 20 + 3 * 0.5 = 21.5. One
    // selector moves both channels.
    const size_d moved = p->shiftValue(p->value(), point_d(2, 3), 0).value<size_d>();
    EXPECT_EQ(moved, size_d(11, 21.5));
}

TEST(SizeDParameter, SetValueStoresASizeAndConvertsOtherValues)
{
    SizeDParameter p;
    EXPECT_EQ(p.value().toDouble(), 0.0);
    EXPECT_EQ(p.dirty(), 2u);
    EXPECT_EQ(p.parameterType(), DataSize);
    EXPECT_TRUE(p.setValue(QVariant::fromValue(size_d(3, 4))));
    EXPECT_EQ(p.value().userType(), qMetaTypeId<size_d>());
    EXPECT_EQ(p.channelValue(0), 3.0);
    // An index past the end reads the second channel here, where the other kinds fall back to the
    // first.
    EXPECT_EQ(p.channelValue(5), 4.0);
    EXPECT_EQ(p.channelName(0), QStringLiteral("x"));
    EXPECT_EQ(p.channelName(1), QStringLiteral("y"));
    // A text is no size: zeros.
    EXPECT_TRUE(p.setValue(QStringLiteral("wide")));
    EXPECT_EQ(p.value().value<size_d>(), size_d(0, 0));
}

TEST(SizeDParameter, LinkFlagsAnnounceOnlyRealChanges)
{
    test::RecordingModel model;
    auto* p = model.adopt(new SizeDParameter(1, size_d(1, 1), 2));
    p->setIsValuesLinked(true);
    p->setIsValuesLinked(true);
    EXPECT_EQ(model.count(ParameterMetadataChanged), 1);
    p->setCanLinkValues(false);
    EXPECT_EQ(model.count(ParameterMetadataChanged), 1);
    p->setCanLinkValues(true);
    EXPECT_EQ(model.count(ParameterMetadataChanged), 2);
    EXPECT_TRUE(p->canLinkValues());
    EXPECT_TRUE(p->isValuesLinked());
}

// ---- Shared behaviour ----

TEST(GeometricParameters, CopiesKeepLimitsAndLinkFlags)
{
    MarginDParameter margin(3, margin_d(1, 2, 3, 4), 6);
    margin.setUnit(Inch);
    margin.setMinimumLeft(0.5);
    margin.setMaximumBottom(2.0);
    MarginDParameter marginCopy;
    // The limits must be copied as stored pixels; converting them again from inches would turn 36
    // into 2592.
    marginCopy.copyFrom(margin);
    EXPECT_EQ(marginCopy.id(), 3u);
    EXPECT_EQ(marginCopy.unit(), Inch);
    EXPECT_EQ(marginOf(marginCopy.value()), margin_d(1, 2, 3, 4));
    EXPECT_EQ(marginCopy.minimumLeft(), 36.0);
    EXPECT_EQ(marginCopy.maximumBottom(), 144.0);
    EXPECT_EQ(marginCopy.maximumTop(), 100.0);

    SizeDParameter size(5, size_d(1, 2), 2);
    size.setCanLinkValues(true);
    size.setIsValuesLinked(true);
    size.setMinimum(-1.0);
    std::unique_ptr<Parameter> sizeCopy(size.clone());
    auto* s = dynamic_cast<SizeDParameter*>(sizeCopy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->canLinkValues());
    EXPECT_TRUE(s->isValuesLinked());
    EXPECT_EQ(s->minimum(), -1.0);
    EXPECT_EQ(s->value().value<size_d>(), size_d(1, 2));
}

// One row per kind, holding the shape expected from a parameter fresh from the factory.
struct KindCase
{
    DataType type;
    const char* typeName;
    unsigned int channels;
    unsigned int memoryOverEmpty; // memoryUsage() beyond the base's 56
    unsigned int valueMemory;
};

class GeometricKind : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(GeometricKind, FactoryMakesTheKindWithItsShape)
{
    const KindCase& c = GetParam();
    ParameterFactory factory;
    std::unique_ptr<Parameter> p(factory.createParameter(c.type));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parameterType(), c.type);
    EXPECT_EQ(p->channelCount(), c.channels);
    EXPECT_EQ(p->channelKind(), 3);
    EXPECT_EQ(p->memoryUsage(), 56u + c.memoryOverEmpty);
    EXPECT_EQ(p->valueMemoryUsage(QVariant()), c.valueMemory);
    // Even an empty variant yields one number per channel, so callers can index the result.
    EXPECT_EQ(p->variantToValues(QVariant()).size(), int(c.channels));
    EXPECT_EQ(p->id(), 0u);
    EXPECT_EQ(p->dirty(), 2u);
}

// Added to the base of 56, the rows expect 144, 88, 144 and 116 in total.
INSTANTIATE_TEST_SUITE_P(Kinds, GeometricKind,
                         ::testing::Values(KindCase{DataBounds, "bounds", 4, 8 * 4 + 24 + 32, 48},
                                           KindCase{DataRectangle, "rect", 4, 32, 48},
                                           KindCase{DataMargin, "margin", 4, 8 * 4 + 24 + 32, 48},
                                           KindCase{DataSize, "size", 2, 8 * 2 + 24 + 20, 32}));

TEST(GeometricParameters, TypeNames)
{
    EXPECT_EQ(BoundsDParameter::TypeName, QByteArray("krel.core.parameter.bounds_d"));
    EXPECT_EQ(RectDParameter::TypeName, QByteArray("krel.core.parameter.rect_d"));
    EXPECT_EQ(MarginDParameter::TypeName, QByteArray("krel.core.parameter.margin_d"));
    EXPECT_EQ(SizeDParameter::TypeName, QByteArray("krel.core.parameter.size_d"));
}

TEST(GeometricParameters, RecordsRoundTripWithTheirOwnFields)
{
    registerGeometricStreams();
    MarginDParameter margin(3, margin_d(1, 2, 3, 4), 6);
    margin.setMinimum(margin_d(-1, -2, -3, -4));
    margin.setMaximumRight(9.0);
    // The shared maximum 500 and the side limit 9 are separate fields, so both must come back.
    margin.DoubleParameter::setMaximum(500.0);
    QDataStream::Status status;
    auto back = read(write(&margin), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    auto* m = dynamic_cast<MarginDParameter*>(back.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(marginOf(m->value()), margin_d(1, 2, 3, 4));
    EXPECT_EQ(m->minimumBottom(), -4.0);
    EXPECT_EQ(m->maximumRight(), 9.0);
    EXPECT_EQ(m->maximum(), 500.0);

    SizeDParameter size(5, size_d(7, 8), 2);
    size.setIsValuesLinked(true);
    // Reassigning back destroys the margin, so m must not be used after this.
    back = read(write(&size), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    auto* s = dynamic_cast<SizeDParameter*>(back.get());
    ASSERT_NE(s, nullptr);
    // The two flags are independent: linked stays true though linking is not enabled.
    EXPECT_FALSE(s->canLinkValues());
    EXPECT_TRUE(s->isValuesLinked());
    EXPECT_EQ(s->value().value<size_d>(), size_d(7, 8));

    BoundsDParameter bounds(6, bounds_d(4, 3, 2, 1), 2);
    back = read(write(&bounds), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    ASSERT_NE(dynamic_cast<BoundsDParameter*>(back.get()), nullptr);
    // Inverted ends survive the trip, so reading must not sort them as setValue() does.
    EXPECT_EQ(boundsOf(*back), bounds_d(4, 3, 2, 1));
}

TEST(GeometricParameters, MarginRecordLayout)
{
    registerGeometricStreams();
    MarginDParameter margin(3, margin_d(), 6);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    margin.writeToStream(out);
    // The tail: double minimum, double maximum, int32 unit, then eight limits.
    QDataStream in(bytes.right(8 + 8 + 4 + 8 * 8));
    double minimum = 0, maximum = 0;
    qint32 unit = -1;
    in >> minimum >> maximum >> unit;
    EXPECT_EQ(minimum, Lowest);
    EXPECT_EQ(maximum, Highest);
    EXPECT_EQ(unit, 0);
    double limits[8];
    for (double& v : limits)
        in >> v;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Four minimums come first, then four maximums; the checks take the first and last of each
    // group.
    EXPECT_EQ(limits[0], 0.0);
    EXPECT_EQ(limits[3], 0.0);
    EXPECT_EQ(limits[4], 100.0);
    EXPECT_EQ(limits[7], 100.0);
}

TEST(GeometricParameters, TruncatedRecordsGiveNothing)
{
    registerGeometricStreams();
    MarginDParameter margin(3, margin_d(1, 2, 3, 4), 6);
    SizeDParameter size(5, size_d(7, 8), 2);
    for (Parameter* p : {static_cast<Parameter*>(&margin), static_cast<Parameter*>(&size)}) {
        const QByteArray bytes = write(p);
        // From one byte to all but the last: a partly read parameter must not be handed out.
        for (int cut : {1, 9, bytes.size() / 2, bytes.size() - 1}) {
            QDataStream::Status status;
            auto back = read(bytes.left(cut), &status);
            EXPECT_EQ(back, nullptr);
            EXPECT_NE(status, QDataStream::Ok);
        }
    }
}

} // namespace geometric_parameters_test

} // namespace krel
