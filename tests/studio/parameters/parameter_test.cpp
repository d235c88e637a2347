/*
 * Exercises the parameter base class, its concrete kinds, and the channels and tracks that animate
 * them. Two helpers send a parameter through the pointer stream operators: writing puts a version,
 * kind and custom type name before the body, and reading creates an object of the stored kind or
 * gives null. The numeric tests cover clamping, rounding and dragging, and how a value is split
 * into channels of doubles. The last part keys those channels through tracks, compares a channel
 * with a spline recalculated from scratch, and streams both. Objects made by the stream operators,
 * clone and the factory belong to the caller.
 */
#include "studio/core/program_version.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/key_frame.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/track.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/plugins/value_types.h"
#include "studio/parameters/parameter_factory.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDebug>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace krel {
namespace parameter_test {
// Streams the pointer, not the object, which selects the operator that writes the whole record
// with its header.
QByteArray write(Parameter* p)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << p;
    return bytes;
}

// Returns null when the operator created nothing. The status is copied out because the stream ends
// with this function; pass null when it does not matter.
std::unique_ptr<Parameter> read(const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    // Starts as null, so a failed read has no stray pointer to hand to the unique_ptr.
    Parameter* p = nullptr;
    in >> p;
    if (status)
        *status = in.status();
    return std::unique_ptr<Parameter>(p);
}

TEST(Parameter, BaseSetValueRefusesEqualValuesAndLockedParameters)
{
    Parameter p(3, QVariant(1.5), 0, 1, DataDecimal);
    // The result tells whether the value changed, so setting the current 1.5 again gives false.
    EXPECT_FALSE(p.setValue(1.5));
    EXPECT_TRUE(p.setValue(2.5));
    p.setIsLocked(true);
    // The lock is enough to refuse a value that differs, and the 2.5 set before it stays.
    EXPECT_FALSE(p.setValue(4.0));
    EXPECT_EQ(p.value().toDouble(), 2.5);
}

TEST(Parameter, EmptyParameterDefaults)
{
    Parameter p;
    EXPECT_FALSE(p.value().isValid());
    EXPECT_EQ(p.parameterType(), DataUnknown);
    // A new parameter starts with flags 0x80 and 0x02 set, not with a clear mask.
    EXPECT_EQ(p.dirty(), 0x82u);
    EXPECT_EQ(p.id(), 0u);
    EXPECT_EQ(p.channelCount(), 0u);
    EXPECT_FALSE(p.isLocked());
    // The base class cannot split a value into channels or join one, so both directions give empty
    // results, even for a plain double.
    EXPECT_FALSE(p.valuesToVariant({}).isValid());
    EXPECT_TRUE(p.variantToValues(QVariant(3.0)).isEmpty());
    EXPECT_EQ(p.memoryUsage(), 56u);
}

TEST(Parameter, ChannelNames)
{
    // The letters serve parameters of up to three channels. An index past the end falls back to
    // its number, so index 3 is "3".
    Parameter three(0, QVariant(), 0, 3, DataDecimal);
    EXPECT_EQ(three.channelName(0), QStringLiteral("x"));
    EXPECT_EQ(three.channelName(1), QStringLiteral("y"));
    EXPECT_EQ(three.channelName(2), QStringLiteral("z"));
    EXPECT_EQ(three.channelName(3), QStringLiteral("3"));
    // With a fourth channel the letters are dropped altogether, and even the first channel is "0".
    Parameter four(0, QVariant(), 0, 4, DataDecimal);
    EXPECT_EQ(four.channelName(0), QStringLiteral("0"));
    EXPECT_EQ(four.channelName(2), QStringLiteral("2"));
}

TEST(Parameter, DebugForm)
{
    DoubleParameter p(3, QVariant(1.0), 0);
    QString text;
    // The temporary QDebug writes into the text when it is destroyed at the end of this statement.
    // Its trailing space is why the text is trimmed below.
    QDebug(&text) << static_cast<Parameter*>(&p);
    EXPECT_EQ(text.trimmed(), QStringLiteral("( Parameter Id: 3   type: 5 )"));
}

TEST(ParameterRecord, DoubleKeepsBoundsAndUnit)
{
    // Flags 0x12 differ from the 0x82 a new parameter starts with, so finding them again proves
    // that the record stores them.
    std::unique_ptr<DoubleParameter> p(DoubleParameter::createBounded(7, QVariant(2.5), 0.0, 10.0, 0x12));
    p->setUnit(Inch);
    p->setIsLocked(true);
    const QByteArray bytes = write(p.get());
    QDataStream::Status status;
    auto back = read(bytes, &status);
    ASSERT_EQ(status, QDataStream::Ok);
    auto* d = dynamic_cast<DoubleParameter*>(back.get());
    // read gives a base pointer; a null cast would mean that the record came back as another kind.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id(), 7u);
    EXPECT_EQ(d->value().toDouble(), 2.5);
    EXPECT_EQ(d->minimum(), 0.0);
    EXPECT_EQ(d->maximum(), 10.0);
    EXPECT_EQ(d->unit(), Inch);
    EXPECT_TRUE(d->isLocked());
    EXPECT_EQ(d->dirty(), 0x12u);
    EXPECT_EQ(d->channelCount(), 1u);
}

// Option lists read one after another (a project holds the same few in
// every layer) each come back as written, whatever was read before them.
TEST(ParameterRecord, OptionListsReadInTurnKeepTheirOwnLabels)
{
    const QStringList first{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("c")};
    // The order matters: a shorter list, then one that is a prefix of the first, then the first
    // again, then none. If labels left from an earlier read were reused, {"a", "bb"} could come
    // back with a "c".
    const QStringList lists[] = {first, {QStringLiteral("x")}, {QStringLiteral("a"), QStringLiteral("bb")}, first, {}};
    for (const QStringList& labels : lists) {
        OptionParameter p(4, labels, 0, 2);
        const QByteArray bytes = write(&p);
        QDataStream::Status status;
        auto back = read(bytes, &status);
        ASSERT_EQ(status, QDataStream::Ok);
        auto* o = dynamic_cast<OptionParameter*>(back.get());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->options(), labels);
        // Writing the object again must give the same bytes, which also covers fields not compared
        // one by one.
        EXPECT_EQ(write(o), bytes);
        // Cut inside its labels, the same record is refused, not completed
        // from the list read before.
        if (!labels.isEmpty()) {
            // The labels end the record, so dropping two bytes removes the last UTF-16 character.
            // An empty list is skipped because its record ends in a count, not in label text.
            read(bytes.left(bytes.size() - 2), &status);
            EXPECT_NE(status, QDataStream::Ok);
        }
    }
}

TEST(ParameterRecord, OtherNumericKindsRoundTrip)
{
    {
        OptionParameter p(4, {QStringLiteral("a"), QStringLiteral("bb")}, 1, 2);
        auto back = read(write(&p));
        auto* o = dynamic_cast<OptionParameter*>(back.get());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->options(), (QStringList{QStringLiteral("a"), QStringLiteral("bb")}));
        EXPECT_EQ(o->value().toInt(), 1);
    }
    {
        // A negative lower bound shows that the sign survives the record.
        std::unique_ptr<IntegerParameter> p(IntegerParameter::createBounded(5, QVariant(3), -4, 9, 2));
        p->setUnit(Degree);
        auto back = read(write(p.get()));
        auto* i = dynamic_cast<IntegerParameter*>(back.get());
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->minimum(), -4);
        EXPECT_EQ(i->maximum(), 9);
        EXPECT_EQ(i->unit(), Degree);
        // An integer parameter keeps its value as a whole double, so it is compared as one.
        EXPECT_EQ(i->value().toDouble(), 3.0);
    }
    {
        // Colour values travel in the record as registered value types.
        qRegisterMetaTypeStreamOperators<Color>("krel::Color");
        // Five channels and then the format. The fourth channel is a filler that HSL does not use,
        // and the fifth is alpha.
        ColorParameter p(6, Color(0.2, 0.4, 0.6, 0.0, 1.0, Color::HSL), 2);
        auto back = read(write(&p));
        auto* c = dynamic_cast<ColorParameter*>(back.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->colorFormat(), Color::HSL);
        EXPECT_EQ(c->minimum(), 0.0);
        EXPECT_EQ(c->maximum(), 1.0);
    }
    {
        BoolParameter p(8, true, 2);
        auto back = read(write(&p));
        ASSERT_NE(dynamic_cast<BoolParameter*>(back.get()), nullptr);
        EXPECT_TRUE(back->value().toBool());
    }
}

TEST(ParameterRecord, UnregisteredKindCreatesNothingAndFailsTheStream)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // A hand-made record: version, kind 2, a null custom type, then a body that begins with
        // the kind again and an id. Nothing is registered for kind 2.
        out << QVersionNumber(1, 2, 25) << qint32(2) << QByteArray() << qint32(2) << qint32(1);
    }
    QDataStream::Status status;
    EXPECT_EQ(read(bytes, &status), nullptr);
    EXPECT_NE(status, QDataStream::Ok);

    QByteArray custom;
    {
        QDataStream out(&custom, QIODevice::WriteOnly);
        // Custom kinds share one number and are told apart by this name, so an unknown name must
        // fail just like an unknown number.
        out << QVersionNumber(1, 2, 25) << qint32(DataCustom) << QByteArray("krel.test.nothing");
    }
    EXPECT_EQ(read(custom, &status), nullptr);
    EXPECT_NE(status, QDataStream::Ok);
}

TEST(ParameterRecord, TruncatedRecordsGiveNothing)
{
    std::unique_ptr<DoubleParameter> p(DoubleParameter::createBounded(7, QVariant(2.5), 0.0, 10.0, 2));
    const QByteArray bytes = write(p.get());
    // Tries each proper prefix, from no bytes up to one byte short. The full length is left out
    // because that record is valid.
    for (int n = 0; n < bytes.size(); ++n) {
        QDataStream::Status status;
        // The caller gets null, so the operator itself has to dispose of an object it had already
        // begun to fill.
        EXPECT_EQ(read(bytes.left(n), &status), nullptr) << n;
        EXPECT_NE(status, QDataStream::Ok) << n;
    }
}

TEST(ParameterRecord, HugeChannelCountIsRefused)
{
    DoubleParameter p(7, QVariant(2.5), 2);
    QByteArray bytes = write(&p);
    // Field order after the header: type, id, value (type, null flag,
    // double), channel count.
    QByteArray header;
    {
        QDataStream out(&header, QIODevice::WriteOnly);
        // Rebuilds the front of the record field by field, so its length gives the offset of the
        // channel count without counting the bytes of a variant by hand.
        out << programVersion() << qint32(DataDecimal) << QByteArray() << qint32(DataDecimal) << qint32(7)
            << QVariant(2.5);
    }
    // Makes sure the rebuilt front matches the real record; otherwise the patch below would land
    // on some other field.
    ASSERT_TRUE(bytes.startsWith(header));
    QDataStream patch(&bytes, QIODevice::ReadWrite);
    patch.device()->seek(header.size());
    // Overwrites four bytes in place and leaves the length alone. The record now claims 2147483647
    // channels, far more than its few bytes could hold.
    patch << qint32(0x7FFFFFFF);
    QDataStream::Status status;
    EXPECT_EQ(read(bytes, &status), nullptr);
    EXPECT_NE(status, QDataStream::Ok);
}

// One case of the kind check: a label for the test name, a maker, and the kind to write over the
// one in the body.
struct KindMismatch
{
    const char* name;
    // Returns a new object for each call, which the test takes into a unique_ptr.
    std::function<Parameter*()> make;
    // A plain number instead of a DataType, so that a case can hold a value such as 99 that is no
    // known kind.
    qint32 bodyType;
};

class ParameterRecordKindMismatch : public ::testing::TestWithParam<KindMismatch>
{
};

// The body repeats the kind; a body of another kind, known or not, would
// make the parameter write itself back as that kind.
TEST_P(ParameterRecordKindMismatch, IsCorruptAndCreatesNothing)
{
    std::unique_ptr<Parameter> p(GetParam().make());
    QByteArray bytes = write(p.get());
    // The body's type follows the version (count and three parts), the
    // kind and the null custom type.
    const int at = 4 + 3 * 4 + 4 + 4;
    // The offset comes to 24 bytes and holds while the version has three parts and the custom type
    // is null, which is written as a bare 4-byte marker.
    QDataStream patch(&bytes, QIODevice::ReadWrite);
    patch.device()->seek(at);
    qint32 stored = 0;
    patch >> stored;
    // Confirms the offset before anything is overwritten. If the header ever changes, the test
    // stops here and does not patch the wrong bytes.
    ASSERT_EQ(stored, qint32(p->parameterType()));
    // Reading moved the position on by four bytes, so it has to go back before the write.
    patch.device()->seek(at);
    patch << GetParam().bodyType;

    QDataStream::Status status;
    EXPECT_EQ(read(bytes, &status), nullptr);
    // The length is untouched, so the failure has to be reported as corrupt data and not as
    // reading past the end.
    EXPECT_EQ(status, QDataStream::ReadCorruptData);
}

// Covers an unknown kind, a zero, and known kinds swapped with each other, including bool and
// string in both directions. The last lambda turns the name field into the test's suffix, which
// must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ParameterRecordKindMismatch,
    ::testing::Values(KindMismatch{"bool_unknown", [] { return new BoolParameter(2, true, 0x102, 1, DataBool); }, 99},
                      KindMismatch{"bool_string", [] { return new BoolParameter(2, true, 0x102, 1, DataBool); },
                                   qint32(DataText)},
                      KindMismatch{"string_bool", [] { return new StringParameter(3, QStringLiteral("abc"), 2); },
                                   qint32(DataBool)},
                      KindMismatch{"double_integer", [] { return new DoubleParameter(4, QVariant(1.5), 2); },
                                   qint32(DataInteger)},
                      KindMismatch{"mask_none", [] { return new MaskParameter(5, 1, SpanComponent, 2); }, 0}),
    [](const ::testing::TestParamInfo<KindMismatch>& info) { return std::string(info.param.name); });

// Written before any application object has its version, a record still
// carries the program's version, so a mask keeps the fields that versions
// from 1.2.15 on add.
TEST(ParameterRecord, CarriesTheProgramVersion)
{
    // The mask travels in a variant; its stream form is registered with the
    // other value types.
    registerValueTypes();
    MaskParameter mask(5, 1, SpanComponent, 2);
    mask.setName(QStringLiteral("rim"));
    mask.setIsInvert(true);
    const QByteArray bytes = write(&mask);
    // The version is the first field, so it can be read alone without creating the mask.
    QDataStream head(bytes);
    QVersionNumber version;
    head >> version;
    EXPECT_EQ(version, programVersion());

    // Reads without the helper because the stream is still needed afterwards for atEnd.
    QDataStream in(bytes);
    Parameter* raw = nullptr;
    in >> raw;
    std::unique_ptr<Parameter> back(raw);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    // Nothing may be left over: the reader has to expect the same fields as the writer put in for
    // this version.
    EXPECT_TRUE(in.atEnd());
    auto* m = dynamic_cast<MaskParameter*>(back.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), QStringLiteral("rim"));
    EXPECT_TRUE(m->isInvert());
}

TEST(ParameterFactory, MakesBuiltInKindsAndCustomKindsNewestFirst)
{
    ParameterFactory f;
    // The custom type name has no effect on a built-in kind.
    std::unique_ptr<Parameter> d(f.createParameter(DataDecimal, "ignored"));
    EXPECT_NE(dynamic_cast<DoubleParameter*>(d.get()), nullptr);
    EXPECT_EQ(f.createParameter(DataGraphic), nullptr);
    // A number outside the known kinds gives null, so callers have to check the result.
    EXPECT_EQ(f.createParameter(DataType(99)), nullptr);

    f.registerParameter(DataDecimal, [] { return new BoolParameter(); });
    std::unique_ptr<Parameter> still(f.createParameter(DataDecimal));
    // The built-in maker still wins; registering another one for the same kind does not replace
    // it.
    EXPECT_NE(dynamic_cast<DoubleParameter*>(still.get()), nullptr);

    EXPECT_EQ(f.createParameter(DataCustom, "krel.test.custom"), nullptr);
    f.registerCustomParameter("krel.test.custom", [] { return new BoolParameter(); });
    // A second maker under the same name is tried first, so the option parameter is created. The
    // first one stays in the list, which is why DataCustom is counted twice below.
    f.registerCustomParameter("krel.test.custom", [] { return new OptionParameter(); });
    std::unique_ptr<Parameter> custom(f.createParameter(DataCustom, "krel.test.custom"));
    EXPECT_NE(dynamic_cast<OptionParameter*>(custom.get()), nullptr);
    // The name has to match in full; a prefix finds nothing.
    EXPECT_EQ(f.createParameter(DataCustom, "krel.test.custo"), nullptr);
    EXPECT_EQ(f.dataTypes().count(DataCustom), 2);
}

TEST(ParameterFactory, NamesForTypes)
{
    // Having a maker and having a name are separate matters: the factory can build a multi option
    // parameter, yet its name is "Unknown". DataGraphic below is the reverse, named but without a
    // maker.
    EXPECT_EQ(ParameterFactory::nameForType(DataMultiOption), QStringLiteral("Unknown"));
    EXPECT_EQ(ParameterFactory::nameForType(DataGraphic), QStringLiteral("Graphic"));
    EXPECT_EQ(ParameterFactory::nameForType(DataCustom), QStringLiteral("Custom"));
    EXPECT_EQ(ParameterFactory::nameForType(DataUnknown), QStringLiteral("Unknown"));
    EXPECT_EQ(ParameterFactory::nameForType(DataType(30)), QStringLiteral("Unknown"));
    EXPECT_EQ(ParameterFactory::nameForType(DataSize), QStringLiteral("Size"));
}

TEST(Parameter, CloneCopiesTheKindAndSettings)
{
    // The bounds and flags are settings outside the value, so clone has to copy them separately.
    std::unique_ptr<DoubleParameter> p(DoubleParameter::createBounded(9, QVariant(1.0), -1.0, 1.0, 6));
    std::unique_ptr<Parameter> c(p->clone());
    auto* d = dynamic_cast<DoubleParameter*>(c.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id(), 9u);
    EXPECT_EQ(d->minimum(), -1.0);
    EXPECT_EQ(d->dirty(), 6u);

    // A kind nobody registered clones to nothing.
    Parameter unknown(1, QVariant(), 0, 0, DataGraphic);
    EXPECT_EQ(unknown.clone(), nullptr);
}

TEST(Parameter, PointCopiesLinkFlags)
{
    PointDParameter p(2, point_d(1, 2), 2);
    p.setCanLinkValues(true);
    p.setIsValuesLinked(true);
    std::unique_ptr<Parameter> c(p.clone());
    auto* q = dynamic_cast<PointDParameter*>(c.get());
    ASSERT_NE(q, nullptr);
    // The link flags are not part of the point value and would be lost if the copy took the value
    // alone.
    EXPECT_TRUE(q->canLinkValues());
    EXPECT_TRUE(q->isValuesLinked());
    EXPECT_EQ(q->value().value<point_d>(), point_d(1, 2));
}

// ---- Numeric kinds ----

TEST(DoubleParameter, ClampsAndDrags)
{
    std::unique_ptr<DoubleParameter> p(DoubleParameter::createBounded(1, QVariant(1.0), 0.0, 5.0, 2));
    // Dragging by 40 adds 0.5, which is 0.0125 per unit, or a four-hundredth of the range 0 to 5.
    EXPECT_DOUBLE_EQ(p->shiftValue(QVariant(1.0), point_d(40, 0), 0).toDouble(), 1.5);
    // The result is true because the clamped 5.0 still differs from the old 1.0, although 9.0
    // itself is not stored.
    EXPECT_TRUE(p->setValue(9.0));
    EXPECT_EQ(p->value().toDouble(), 5.0);
    EXPECT_EQ(p->processValue(-3.0).toDouble(), 0.0);

    // Bounds 0..10: the display scale (1 without a model) applies.
    std::unique_ptr<DoubleParameter> wide(DoubleParameter::createBounded(1, QVariant(1.0), 0.0, 10.0, 2));
    // 1 + 40 * 1 gives 41, well past the maximum of 10. shiftValue does not clamp; the bounds take
    // effect when the value is set or processed.
    EXPECT_DOUBLE_EQ(wide->shiftValue(QVariant(1.0), point_d(40, 0), 0).toDouble(), 41.0);
}

TEST(DoubleParameter, SetMinimumAboveMaximumMovesBoth)
{
    std::unique_ptr<DoubleParameter> p(DoubleParameter::createBounded(1, QVariant(3.0), 0.0, 5.0, 2));
    // The new minimum lies above the maximum of 5, so the maximum is raised with it and the value
    // moves from 3 to 10. setMaximum below does the same downwards.
    p->setMinimum(10.0);
    EXPECT_EQ(p->minimum(), 10.0);
    EXPECT_EQ(p->maximum(), 10.0);
    EXPECT_EQ(p->value().toDouble(), 10.0);
    p->setMaximum(-1.0);
    EXPECT_EQ(p->minimum(), -1.0);
    EXPECT_EQ(p->value().toDouble(), -1.0);
    p->resetMinimum();
    p->resetMaximum();
    // lowest() is the most negative double; min() would be the smallest positive one.
    EXPECT_EQ(p->minimum(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(p->maximum(), std::numeric_limits<double>::max());
}

// An input and the whole number expected to be stored for it.
struct IntegerCase
{
    double in;
    double stored;
};
class IntegerRounding : public ::testing::TestWithParam<IntegerCase>
{
};

// The value must be whole but keep the type double, so code that reads the variant cannot count on
// an int.
TEST_P(IntegerRounding, StoresAWholeDouble)
{
    IntegerParameter p;
    p.setValue(GetParam().in);
    EXPECT_EQ(p.value().userType(), int(QMetaType::Double));
    EXPECT_EQ(p.value().toDouble(), GetParam().stored);
}

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Values beyond the int
// range stop at its ends and do not wrap.
INSTANTIATE_TEST_SUITE_P(Halves, IntegerRounding,
                         ::testing::Values(IntegerCase{2.5, 3.0}, IntegerCase{-2.5, -3.0}, IntegerCase{2.4, 2.0},
                                           IntegerCase{1e12, 2147483647.0}, IntegerCase{-1e12, -2147483648.0}));

TEST(IntegerParameter, DragStepNeverBelowAFortieth)
{
    std::unique_ptr<IntegerParameter> p(IntegerParameter::createBounded(1, QVariant(0), 0, 4, 2));
    // A four-hundredth of the range 0 to 4 would be 0.01 per unit. The step is raised to 1/40, so
    // a drag of 10 gives 0.25.
    EXPECT_DOUBLE_EQ(p->shiftValue(QVariant(0), point_d(10, 0), 0).toDouble(), 0.25);
    std::unique_ptr<IntegerParameter> open(IntegerParameter::createBoundedMin(1, QVariant(0), 0, 2));
    // Without a maximum there is no usable range, and the value moves by 1 per unit of drag.
    EXPECT_DOUBLE_EQ(open->shiftValue(QVariant(0), point_d(10, 0), 0).toDouble(), 10.0);
    EXPECT_EQ(p->processValue(9).toInt(), 4);
}

// The input is a variant because text is accepted as well as numbers; options is how many labels
// the parameter gets.
struct OptionCase
{
    QVariant in;
    int options;
    int stored;
};
class OptionIndex : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(OptionIndex, IsKeptInsideTheOptions)
{
    QStringList labels;
    for (int i = 0; i < GetParam().options; ++i)
        labels << QString::number(i);
    // Starts at index 1, so a case that expects 0 needs a real change to pass.
    OptionParameter p(1, labels, 1, 2);
    p.setValue(GetParam().in);
    // An option index is kept as an int, unlike the integer parameter, which keeps a double.
    EXPECT_EQ(p.value().userType(), int(QMetaType::Int));
    EXPECT_EQ(p.value().toInt(), GetParam().stored);
}

// With three labels, 7 stops at the last index, 2, and -1 at 0. Text that is no number converts to
// 0, while "2" is used as 2. With no labels, a plain clamp to count - 1 would give -1, so the
// upper limit must not apply.
INSTANTIATE_TEST_SUITE_P(Cases, OptionIndex,
                         ::testing::Values(OptionCase{7, 3, 2}, OptionCase{-1, 3, 0},
                                           OptionCase{QStringLiteral("abc"), 3, 0},
                                           // Without labels (no language file) an index is
                                           // never made negative, and stays as set.
                                           OptionCase{0, 0, 0}, OptionCase{5, 0, 5}, OptionCase{-3, 0, 0},
                                           OptionCase{QStringLiteral("2"), 3, 2}));

TEST(ColorParameter, ClampsNamesChannelsAndDragsInHsv)
{
    ColorParameter p;
    EXPECT_EQ(p.value().value<Color>(), Color(1, 0, 0, 0, 1));
    p.setValue(QVariant::fromValue(Color(1.3, 0.5, 0.2, 0.0, 1.0, Color::RGB)));
    // The red channel of 1.3 is cut back to 1.0 when it is set.
    EXPECT_EQ(p.value().value<Color>().channels[0], 1.0);
    EXPECT_EQ(p.channelName(0), QStringLiteral("red"));

    p.setValue(QVariant::fromValue(Color(0.1, 0.5, 0.2, 0.0, 1.0, Color::HSL)));
    // The format belongs to the value, so setting an HSL colour switches the parameter and its
    // channel names to HSL.
    EXPECT_EQ(p.colorFormat(), Color::HSL);
    const QStringList names{QStringLiteral("hue"), QStringLiteral("saturation"), QStringLiteral("lightness"),
                            QStringLiteral("empty"), QStringLiteral("alpha")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.channelName(unsigned(i)), names[i]);
    EXPECT_TRUE(p.channelName(5).isEmpty());

    ColorParameter rgb(1, Color(0.5, 0.5, 0.5, 0.0, 1.0, Color::RGB), 2);
    const QVariant dragged = rgb.shiftValue(rgb.value(), point_d(20, 0), 0);
    // A drag works in HSV whatever the format was before. Storing the result therefore changes the
    // parameter's format for good.
    EXPECT_EQ(dragged.value<Color>().format, Color::HSV);
    rgb.setValue(dragged);
    EXPECT_EQ(rgb.colorFormat(), Color::HSV);
    // An index past the end reads as 0 here, while the transform and point kinds fall back to one
    // of their own channels.
    EXPECT_EQ(rgb.channelValue(9), 0.0);
}

TEST(TransformParameter, ChannelsAndNames)
{
    LayerTransform t;
    t.tx = 3;
    t.ty = 4;
    t.rot = 30;
    TransformParameter p(1, t, 2);
    // An index past the seven channels falls back to the first, tx, but has an empty name.
    EXPECT_EQ(p.channelValue(9), 3.0);
    EXPECT_TRUE(p.channelName(9).isEmpty());
    EXPECT_EQ(p.channelName(4), QStringLiteral("rot"));
    EXPECT_EQ(p.channelValue(4), 30.0);
    // A value that is not a transform counts as the default transform.
    EXPECT_EQ(p.variantToValues(QVariant(QStringLiteral("x"))), (QList<double>{0, 0, 1, 1, 0, 0, 0}));
    // With mode 1 the drag is added to the scales, which start at 1: 1 + 2 gives 3 and 1 + 3 gives
    // 4.
    const LayerTransform moved = p.shiftValue(p.value(), point_d(2, 3), 1).value<LayerTransform>();
    EXPECT_EQ(moved.sx, 3.0);
    EXPECT_EQ(moved.sy, 4.0);
    // An unknown mode returns the transform unchanged.
    EXPECT_EQ(p.shiftValue(p.value(), point_d(2, 3), 7).value<LayerTransform>(), t);
}

TEST(PointDParameter, SplitsIntoTwoChannels)
{
    PointDParameter p(1, point_d(1.5, -2), 2);
    EXPECT_EQ(p.channelValue(0), 1.5);
    // An index past the end falls back to the second channel, y.
    EXPECT_EQ(p.channelValue(5), -2.0);
    // A double is not a point, so it counts as (0, 0) and is not copied into x.
    EXPECT_EQ(p.variantToValues(QVariant(3.0)), (QList<double>{0.0, 0.0}));
    EXPECT_EQ(p.channelKind(), 3);
}

// ---- Channels and tracks ----

TEST(Channel, EmptyChannelFrameRange)
{
    Channel c;
    // With no keys the channel covers the widest range a double can hold.
    EXPECT_EQ(c.firstFrame(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(c.lastFrame(), std::numeric_limits<double>::max());
    SplinePoint out;
    EXPECT_FALSE(c.nextKey(0, &out));
}

// A channel keyed as recording does (frames rising, then between keys, on
// keys already there, keys put on the curve's shape, a channel read back
// or replaced) has, after every key, the keys that inserting the key and
// then recalculating every key's tangents gives.
TEST(Channel, KeyedFramesMatchARecalculationOfEveryKey)
{
    // A fixed seed gives the same sequence on each run, so a failing step can be repeated.
    std::mt19937 random(77);
    Channel channel;
    Spline reference;
    // Compares the handles byte for byte, so the smallest rounding difference counts. Equality of
    // the points covers the other fields.
    auto sameKeys = [&]() {
        const std::vector<SplinePoint>& a = channel.points();
        const std::vector<SplinePoint>& b = static_cast<const Spline&>(reference).points();
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i].in, &b[i].in, sizeof(point_d)) != 0
                || std::memcmp(&a[i].out, &b[i].out, sizeof(point_d)) != 0 || !(a[i] == b[i]))
                return false;
        return true;
    };
    for (int step = 0; step < 400; ++step) {
        // Out of 20 draws, 16 key a value, two put a key on the curve, one reloads the channel
        // from a stream and one removes a key.
        const int what = int(random() % 20);
        // The first 150 steps move forward one frame at a time. After that, frames fall at random
        // on a half-frame grid from 0 to 149.5, both on keys and between them.
        const double frame = step < 150 ? double(step) : double(random() % 300) * 0.5;
        if (what < 16) {
            const auto kind = SplinePoint::SplineType(random() % 3);
            const double value = double(random() % 100);
            channel.insertKeyAtFrame(value, frame, kind);
            // Builds by hand the key that insertKeyAtFrame is expected to make. Curve keys start
            // with flat handles of 20 frames to each side, which the recalculation then adjusts.
            SplinePoint key(frame, value, kind);
            key.inType = kind;
            key.outType = kind;
            if (kind == SplinePoint::Curve) {
                key.in = point_d(-20.0, 0.0);
                key.out = point_d(20.0, 0.0);
            }
            key.tangentsLinked = true;
            key.autoTangents = true;
            reference.insert(key);
            // The slow but plain way: each key's tangents are worked out again after an insert.
            reference.recalculate();
        } else if (what < 18) {
            // Without a value the key is placed on the existing curve. The quarter-frame offset
            // keeps it off the half-frame grid, and the reference is not recalculated, so the
            // shape must hold.
            channel.insertKeyAtFrame(frame + 0.25);
            reference.insertPointAtX(frame + 0.25);
        } else if (what < 19) {
            QByteArray bytes;
            {
                QDataStream out(&bytes, QIODevice::WriteOnly);
                out << &channel;
            }
            QDataStream in(bytes);
            Channel* read = nullptr;
            in >> read;
            ASSERT_NE(read, nullptr);
            // The loaded channel is deleted right after this, so the spline has to be copied. The
            // reference stays as it is because a reload must not change a key.
            channel.setSpline(read->spline());
            delete read;
        } else {
            // The frame may have no key, as in the rising phase, where it is still ahead of the
            // keys; removal then has to leave the keys as they are.
            channel.removeKeyAtFrame(frame);
            reference.removePointAtX(frame);
            reference.recalculate();
        }
        // Stops at the first difference, since later steps build on the same keys and would fail
        // as well.
        ASSERT_TRUE(sameKeys()) << "step " << step;
    }
}

TEST(Track, KeyingAFrameTwiceKeepsOneKey)
{
    DoubleParameter p(1, QVariant(0.0), 2);
    // The track points to the parameter, so the parameter is declared first and destroyed last.
    Track track(&p);
    track.insertKeyAtFrame(1.0, 10, SplinePoint::Linear);
    // A key on an occupied frame replaces the old one: 4.0 takes the place of 1.0 and the count
    // stays at 1.
    track.insertKeyAtFrame(4.0, 10, SplinePoint::Linear);
    EXPECT_EQ(track.keyCount(), 1);
    EXPECT_EQ(track.valueAtFrame(10).toDouble(), 4.0);
    EXPECT_TRUE(track.frameHasKey(10));
    EXPECT_EQ(track.memoryUsage(), 32u + 48u);
}

TEST(Track, KeylessChannelsTakeTheCurrentValue)
{
    PointDParameter p(1, point_d(5, 7), 2);
    Track track(&p);
    ASSERT_EQ(track.channelCount(), 2);
    // Keys are put on the x channel alone. At frame 5, halfway between 1 and 3, x is 2, while y
    // has no keys and takes the parameter's current 7.
    track.channels()[0]->insertKeyAtFrame(1.0, 0, SplinePoint::Linear);
    track.channels()[0]->insertKeyAtFrame(3.0, 10, SplinePoint::Linear);
    const point_d v = track.valueAtFrame(5).value<point_d>();
    EXPECT_DOUBLE_EQ(v.x, 2.0);
    EXPECT_EQ(v.y, 7.0);
    // The keyless y channel has an unlimited range, and that outweighs the 0 to 10 of the x
    // channel.
    EXPECT_EQ(track.firstFrame(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(track.lastFrame(), std::numeric_limits<double>::max());
}

TEST(Track, RecordRoundTripsAndWaitsForRestore)
{
    DoubleParameter p(4, QVariant(0.0), 2);
    Track track(&p);
    track.insertKeyAtFrame(1.0, 0, SplinePoint::Curve);
    track.insertKeyAtFrame(3.0, 12, SplinePoint::Step);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << &track;
    }
    Track* back = nullptr;
    {
        QDataStream in(bytes);
        in >> back;
        EXPECT_EQ(in.status(), QDataStream::Ok);
    }
    ASSERT_NE(back, nullptr);
    std::unique_ptr<Track> owned(back);
    // The record holds the parameter's id, not the parameter, so a loaded track has no parameter
    // until one is attached. Its channels are there already.
    EXPECT_EQ(back->parameter(), nullptr);
    EXPECT_EQ(back->parameterId(), 4u);
    ASSERT_EQ(back->channelCount(), 1);
    EXPECT_EQ(back->channels()[0]->spline(), track.channels()[0]->spline());

    // A stream that fails inside the channel list leaves no channels.
    Track* cut = nullptr;
    // Unlike a parameter record, a cut track still yields an object, which the caller must delete.
    // The channels read before the failure are dropped, so the stream status is the sign that
    // something went wrong.
    QDataStream in(bytes.left(bytes.size() - 3));
    in >> cut;
    std::unique_ptr<Track> ownedCut(cut);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->channelCount(), 0);
    EXPECT_NE(in.status(), QDataStream::Ok);
}

TEST(KeyFrame, InterpolatesAndStreams)
{
    KeyFrame a;
    a.frame = 0;
    a.value = 10;
    KeyFrame b;
    b.frame = 10;
    b.value = 20;
    // Frame 5 is halfway from 0 to 10, so the value is 10 + (20 - 10) * 0.5 = 15.
    EXPECT_EQ(KeyFrame::interpolateKeys(a, b, 5), 15.0);
    QString text;
    QDebug(&text) << a;
    EXPECT_EQ(text.trimmed(), QStringLiteral("( KeyFrame frame: 0   value: 10 )"));
}

} // namespace parameter_test

} // namespace krel
