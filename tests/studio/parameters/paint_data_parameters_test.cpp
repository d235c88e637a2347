/*
 * Exercises the parameter kinds that carry paint data instead of animated numbers: option
 * selections, variables, gradients, rasters and patterns. Two helpers stream a parameter's body
 * without the record header, so a test can compare bytes, cut them short, or read them into an
 * object that already holds values. The tests follow a value through its own stream form, the
 * parameter that wraps it in a QVariant, copies and clones, and finally the factory. Failed reads
 * are judged by the stream status and by what the target still holds.
 */
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/multi_option_parameter.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/parameters/parameter_factory.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace paint_data_parameters_test {
using Indices = QVector<quint32>;

// Calls the parameter's own writeToStream, so the bytes start with the base fields and have no
// version or kind in front.
QByteArray writeBody(Parameter& p)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    p.writeToStream(out);
    return bytes;
}

// The body carries no version, so one is passed by hand. The caller keeps the target and can look
// at what a failed read left in it.
QDataStream::Status readBody(Parameter& p, const QByteArray& bytes)
{
    QDataStream in(bytes);
    p.readFromStream(in, QVersionNumber(1, 3, 0));
    return in.status();
}

// ---- The selection value ----

TEST(MultiOptionSelection, SelectsOnceInOrderAndDeselectsEveryCopy)
{
    MultiOptionSelection s;
    s.selectIndex(3);
    s.selectIndex(1);
    s.selectIndex(3);
    // Selecting 3 again neither adds a copy nor moves it: 3, 1, 3 gives {3, 1}.
    EXPECT_EQ(s.indices(), (Indices{3, 1}));
    EXPECT_TRUE(s.isSelected(1));
    EXPECT_FALSE(s.isSelected(2));
    // The result is the number of entries removed, so 0 means the index was not selected.
    EXPECT_EQ(s.deselectIndex(3), 1);
    EXPECT_EQ(s.indices(), (Indices{1}));
    EXPECT_EQ(s.deselectIndex(9), 0);

    // The constructor takes the list as it is, duplicates included, unlike selectIndex. That is
    // why deselecting 2 below removes two entries.
    MultiOptionSelection built(Indices{2, 2, 5});
    EXPECT_EQ(built.indices(), (Indices{2, 2, 5}));
    // Four bytes for each of the three stored entries plus 8, so 20; duplicates count.
    EXPECT_EQ(built.memoryUsage(), 4u * 3 + 8);
    EXPECT_EQ(built.deselectIndex(2), 2);
    EXPECT_EQ(built.indices(), (Indices{5}));
}

TEST(MultiOptionSelection, StreamForm)
{
    MultiOptionSelection s;
    s.selectIndex(3);
    s.selectIndex(1);
    const QByteArray bytes = test::toBytes(s);
    // A big-endian 32-bit count of 2, then the indices 3 and 1 in the order they were selected,
    // not sorted.
    EXPECT_EQ(bytes.toHex(), QByteArray("000000020000000300000001"));

    // The target starts with 9 to show that reading replaces the old indices and does not append
    // to them.
    MultiOptionSelection back(Indices{9});
    EXPECT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, s);
}

TEST(MultiOptionSelection, DamagedRecordsGiveAnEmptySelectionAndAnError)
{
    // Twelve bytes: the count in 0 to 3, index 3 in 4 to 7 and index 1 in 8 to 11. A cut at 10
    // therefore leaves half of the second index.
    const QByteArray full = QByteArray::fromHex("000000020000000300000001");
    // After the count and one index; inside an index; inside the count.
    for (int cut : {8, 10, 2}) {
        // Starts filled, so an empty result proves that the failed read cleared it.
        MultiOptionSelection back(Indices{7, 8});
        EXPECT_NE(test::fromBytes(full.left(cut), back), QDataStream::Ok) << cut;
        EXPECT_TRUE(back.indices().isEmpty()) << cut;
    }
    // A count far beyond the data is only trusted as far as the data goes.
    MultiOptionSelection huge;
    // The count claims 4294967295 entries but one follows. The entry that could be read is dropped
    // as well.
    EXPECT_NE(test::fromBytes(QByteArray::fromHex("ffffffff00000001"), huge), QDataStream::Ok);
    EXPECT_TRUE(huge.indices().isEmpty());
}

// ---- The kinds ----

TEST(MultiOptionParameter, OptionsAndEstimates)
{
    MultiOptionSelection s(Indices{0, 2});
    MultiOptionParameter p(4, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, s, 2);
    EXPECT_EQ(p.parameterType(), DataMultiOption);
    EXPECT_EQ(p.channelCount(), 0u);
    EXPECT_EQ(p.channelKind(), 0);
    EXPECT_EQ(p.value().value<MultiOptionSelection>(), s);
    // 56 is what an empty base Parameter reports; the selection adds 4 * 2 + 8, which makes 72.
    // The three labels add nothing.
    EXPECT_EQ(p.memoryUsage(), 56u + 4 * 2 + 8);
    EXPECT_EQ(p.valueMemoryUsage(p.value()), 4u * 2 + 24);
    // A value that is no selection counts as an empty one.
    EXPECT_EQ(p.valueMemoryUsage(QStringLiteral("x")), 24u);

    // New labels leave the indices alone, even past the end.
    p.setOptions({QStringLiteral("only")});
    EXPECT_EQ(p.options(), QStringList{QStringLiteral("only")});
    EXPECT_EQ(p.value().value<MultiOptionSelection>().indices(), (Indices{0, 2}));
}

TEST(MultiOptionParameter, RecordCarriesTheLabelsAndCopiesTakeThem)
{
    // The selection travels inside a QVariant, which can stream a custom type only once its
    // operators are registered under its name.
    qRegisterMetaTypeStreamOperators<MultiOptionSelection>("krel::MultiOptionSelection");
    MultiOptionParameter p(4, {QStringLiteral("a"), QStringLiteral("bc")}, MultiOptionSelection(Indices{1}), 2);
    MultiOptionParameter back;
    ASSERT_EQ(readBody(back, writeBody(p)), QDataStream::Ok);
    EXPECT_EQ(back.options(), (QStringList{QStringLiteral("a"), QStringLiteral("bc")}));
    EXPECT_EQ(back.value().value<MultiOptionSelection>().indices(), (Indices{1}));
    EXPECT_EQ(back.parameterType(), DataMultiOption);

    // The labels follow the base fields as a QStringList.
    const QByteArray body = writeBody(p);
    // The last 18 bytes: a label count, then for each label a 4-byte length and two bytes per
    // UTF-16 character, so 2 for "a" and 4 for "bc".
    QDataStream tail(body.right(4 + 4 + 2 + 4 + 4));
    QStringList labels;
    tail >> labels;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("a"), QStringLiteral("bc")}));

    MultiOptionParameter copy;
    EXPECT_EQ(copy.parameterType(), DataUnknown);
    // copyFrom brings the kind along with the labels; a default-built parameter starts as
    // DataUnknown.
    copy.copyFrom(p);
    EXPECT_EQ(copy.parameterType(), DataMultiOption);
    EXPECT_EQ(copy.options(), p.options());

    // A label count beyond the data fails the record and keeps the labels.
    QByteArray damaged = body.left(body.size() - (4 + 4 + 2 + 4 + 4));
    // The base fields stay intact and the label count becomes 2147483647 with nothing after it, so
    // the read fails at the labels.
    damaged.append(QByteArray::fromHex("7fffffff"));
    MultiOptionParameter victim(1, {QStringLiteral("keep")}, MultiOptionSelection(), 2);
    EXPECT_NE(readBody(victim, damaged), QDataStream::Ok);
    EXPECT_EQ(victim.options(), QStringList{QStringLiteral("keep")});
}

TEST(VariableParameter, FieldsRecordAndCopies)
{
    // The 3 is the port, "weight" the default value and "angle1" the current value.
    VariableParameter p(6, VariableColor, SpanComponent, 3, QStringLiteral("weight"), QStringLiteral("angle1"), 2);
    EXPECT_EQ(p.parameterType(), DataVariable);
    EXPECT_EQ(p.valueMemoryUsage(p.value()), 28u);
    EXPECT_EQ(p.memoryUsage(), 56u + 24);
    EXPECT_EQ(VariableParameter::TypeName, QByteArray("krel.core.parameter.variable"));

    VariableParameter fresh;
    EXPECT_EQ(fresh.parameterType(), DataUnknown);
    EXPECT_EQ(fresh.variableType(), VariableDouble);
    EXPECT_EQ(fresh.componentType(), PointComponent);
    // This is 2^32 - 1, so an untouched parameter differs from one on port 0.
    EXPECT_EQ(fresh.portId(), 4294967295u);
    EXPECT_TRUE(fresh.defaultValue().isEmpty());

    VariableParameter back;
    ASSERT_EQ(readBody(back, writeBody(p)), QDataStream::Ok);
    EXPECT_EQ(back.variableType(), VariableColor);
    EXPECT_EQ(back.componentType(), SpanComponent);
    EXPECT_EQ(back.portId(), 3u);
    EXPECT_EQ(back.defaultValue(), QStringLiteral("weight"));
    EXPECT_EQ(back.value().toString(), QStringLiteral("angle1"));

    // A copy keeps the whole record, the proposed name and port included.
    std::unique_ptr<Parameter> clone(p.clone());
    auto* c = dynamic_cast<VariableParameter*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->variableType(), VariableColor);
    EXPECT_EQ(c->componentType(), SpanComponent);
    EXPECT_EQ(c->defaultValue(), QStringLiteral("weight"));
    EXPECT_EQ(c->portId(), 3u);

    // Setters only store.
    c->setDefaultValue(QStringLiteral("other"));
    c->setVariableType(VariableInt);
    c->setComponent(PathComponent);
    EXPECT_EQ(c->defaultValue(), QStringLiteral("other"));
    EXPECT_EQ(c->variableType(), VariableInt);
    EXPECT_EQ(c->componentType(), PathComponent);

    // A truncated record leaves the fields alone.
    const QByteArray body = writeBody(p);
    // Its fields differ from those of p, so a value stored before the read failed would show up
    // here.
    VariableParameter victim(1, VariableInt, PathComponent, 9, QStringLiteral("keep"), QString(), 2);
    EXPECT_NE(readBody(victim, body.left(body.size() - 3)), QDataStream::Ok);
    EXPECT_EQ(victim.defaultValue(), QStringLiteral("keep"));
    EXPECT_EQ(victim.portId(), 9u);
}

TEST(PaintParameters, EmptyKindsAndEstimates)
{
    GradientParameter gradient;
    EXPECT_EQ(gradient.parameterType(), DataGradient);
    // 130 is 0x82, the same flags an empty base Parameter starts with.
    EXPECT_EQ(gradient.dirty(), 130u);
    EXPECT_EQ(gradient.value().userType(), qMetaTypeId<Gradient>());
    EXPECT_EQ(gradient.memoryUsage(), 56u + Gradient().memoryUsage());
    // An invalid variant is counted as an empty gradient, plus the 16 that value estimates add on
    // top of the held object.
    EXPECT_EQ(gradient.valueMemoryUsage(QVariant()), Gradient().memoryUsage() + 16);

    RasterParameter raster;
    EXPECT_EQ(raster.parameterType(), DataRaster);
    EXPECT_EQ(raster.dirty(), 130u);
    EXPECT_EQ(raster.channelKind(), 0);

    Raster pixels(4, 3, RGBA8, Color());
    RasterParameter holding(2, pixels, 6);
    EXPECT_EQ(holding.memoryUsage(), 56u + pixels.memoryUsage());
    EXPECT_EQ(holding.valueMemoryUsage(holding.value()), pixels.memoryUsage() + 16);

    // Unlike the gradient and raster kinds, a default-built pattern parameter has no kind and no
    // value until it is constructed with a pattern or copied from another.
    PatternParameter pattern;
    EXPECT_EQ(pattern.parameterType(), DataUnknown);
    EXPECT_FALSE(pattern.value().isValid());
    PatternParameter filled(3, Pattern(), 2);
    EXPECT_EQ(filled.parameterType(), DataPattern);
    EXPECT_EQ(filled.valueMemoryUsage(filled.value()), Pattern().memoryUsage() + 16);
    pattern.copyFrom(filled);
    EXPECT_EQ(pattern.parameterType(), DataPattern);
    EXPECT_EQ(pattern.id(), 3u);
}

TEST(PaintParameters, FactoryMakesEveryKind)
{
    ParameterFactory factory;
    for (DataType type : {DataGradient, DataPattern, DataRaster, DataMultiOption, DataVariable}) {
        // The factory hands over a raw pointer that the caller must own.
        std::unique_ptr<Parameter> p(factory.createParameter(type));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->channelCount(), 0u);
    }
    std::unique_ptr<Parameter> multi(factory.createParameter(DataMultiOption));
    // The pointer is to the base class, so the cast is what proves which class was built.
    EXPECT_NE(dynamic_cast<MultiOptionParameter*>(multi.get()), nullptr);
}

} // namespace paint_data_parameters_test

} // namespace krel
