/*
 * Tests the button, text, material, curve and mask parameters: their defaults, memory estimates,
 * stream records, copies and events. Parameters adopted by a RecordingModel show which changes are
 * announced, while those built on the stack are tested without a model. The mask tests share a
 * fixture with a four-point graphic; they configure a parameter, let initializeMask resolve it
 * against that graphic and read the outcome back as point indices. Record tests write a body once
 * and read it under chosen versions or cut short.
 */
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/parameter_factory.h"

#include "kernel/graphic/graphic.h"

#include "recording_model.h"

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace value_parameters_test {
// Writes with the stream's default format version. readBody relies on the same default, so the two
// have to stay in step.
QByteArray writeBody(Parameter& p)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    p.writeToStream(out);
    return bytes;
}

// Returns the stream's status, so a body that ends too early shows up as something other than Ok.
// The version argument is the record's own version, which decides the fields to read; it does not
// set the QDataStream version.
QDataStream::Status readBody(Parameter& p, const QByteArray& bytes, const QVersionNumber& version)
{
    QDataStream in(bytes);
    p.readFromStream(in, version);
    return in.status();
}

// QVariant can stream a custom type only after its operators are registered under the type name,
// so this has to run before a mask value is written or read.
void registerValueStreams()
{
    qRegisterMetaTypeStreamOperators<GraphicMask>("krel::GraphicMask");
    qRegisterMetaTypeStreamOperators<FalloffCurve>("krel::FalloffCurve");
}

// ---- Button and text ----

TEST(ButtonParameter, TriggerCountsWithoutAnEvent)
{
    test::RecordingModel model;
    auto* p = model.adopt(new ButtonParameter(3, 2));
    // Two direct presses count 0, 1, 2 and leave the event list empty. The later call through the
    // model passes 2 + 1 = 3 and is announced once.
    p->trigger();
    p->trigger();
    EXPECT_EQ(p->value().toInt(), 2);
    EXPECT_TRUE(model.events.empty());
    // A press in the view goes through the model.
    model.setParameterValue(3, p->value().toInt() + 1);
    EXPECT_EQ(model.count(ParameterValueChanged), 1);

    ButtonParameter fresh;
    EXPECT_EQ(fresh.parameterType(), DataButton);
    EXPECT_EQ(fresh.dirty(), 0x82u);
    EXPECT_EQ(fresh.value().toInt(), 0);
    // An invalid variant still costs 16, and a parameter with a plain value costs 56. The other
    // estimates in these tests add the size of their content to the same two numbers.
    EXPECT_EQ(fresh.valueMemoryUsage(QVariant()), 16u);
    EXPECT_EQ(fresh.memoryUsage(), 56u);
}

TEST(StringParameter, MaxLengthCutsTheCurrentTextOnly)
{
    StringParameter p(1, QStringLiteral("abcdef"), 2);
    // The largest signed 32-bit number stands for no practical limit.
    EXPECT_EQ(p.maxLength(), 2147483647);
    // Lowering the maximum cuts the held text at once, from six letters to three. The setValue
    // that follows is not cut, so the text may again be longer than the maximum.
    p.setMaxLength(3);
    EXPECT_EQ(p.value().toString(), QStringLiteral("abc"));
    EXPECT_TRUE(p.setValue(QStringLiteral("abcdef")));
    EXPECT_EQ(p.value().toString(), QStringLiteral("abcdef"));
    // Text counts two bytes a character: 6 * 2 = 12 on top of 56 here, and 2 * 2 + 16 = 20 for the
    // value below.
    EXPECT_EQ(p.memoryUsage(), 56u + 12);
    EXPECT_EQ(p.valueMemoryUsage(QStringLiteral("ab")), 20u);
    EXPECT_EQ(StringParameter::TypeName, QByteArray("krel.core.parameter.string"));

    StringParameter fresh;
    EXPECT_EQ(fresh.parameterType(), DataText);
    // A fresh text parameter holds an invalid variant, which is not the same as an empty string.
    EXPECT_FALSE(fresh.value().isValid());

    // The record and copies carry the maximum.
    StringParameter back;
    // Reading must not apply the maximum to the text it restores: the limit 3 and the six letters
    // both have to come back.
    ASSERT_EQ(readBody(back, writeBody(p), QVersionNumber(1, 3)), QDataStream::Ok);
    EXPECT_EQ(back.maxLength(), 3);
    EXPECT_EQ(back.value().toString(), QStringLiteral("abcdef"));
    std::unique_ptr<Parameter> clone(p.clone());
    auto* c = dynamic_cast<StringParameter*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->maxLength(), 3);
}

// ---- Material and curve ----

TEST(MaterialParameter, EmptyUntilFilledAndEstimates)
{
    // A default-made material parameter has no data type yet. copyFrom below brings over the type
    // and also the flags, the 6 given to p as its last argument.
    MaterialParameter empty;
    EXPECT_EQ(empty.parameterType(), DataUnknown);
    Material m;
    MaterialParameter p(2, m, 6);
    EXPECT_EQ(p.parameterType(), DataMaterial);
    EXPECT_EQ(p.memoryUsage(), 56u + m.memoryUsage());
    EXPECT_EQ(p.valueMemoryUsage(p.value()), m.memoryUsage() + 16);
    empty.copyFrom(p);
    EXPECT_EQ(empty.parameterType(), DataMaterial);
    EXPECT_EQ(empty.dirty(), 6u);
}

TEST(CurveParameter, HoldsTheDefaultCurve)
{
    CurveParameter p;
    EXPECT_EQ(p.parameterType(), DataCurve);
    EXPECT_EQ(p.dirty(), 0x82u);
    EXPECT_EQ(p.value().value<FalloffCurve>(), FalloffCurve());
    EXPECT_EQ(p.memoryUsage(), 56u + unsigned(FalloffCurve().memoryUsage()));
    // A text is no curve, and QVariant::value then yields a default-made FalloffCurve, so the
    // estimate equals that of the default curve plus 16.
    EXPECT_EQ(p.valueMemoryUsage(QStringLiteral("x")), unsigned(FalloffCurve().memoryUsage()) + 16);

    const FalloffCurve line(point_d(0, 1), point_d(1, 0));
    CurveParameter q(4, line, 2);
    EXPECT_EQ(q.value().value<FalloffCurve>(), line);
    // Without a curve argument the second number is the flags, and the value is the default curve
    // again.
    CurveParameter r(5, 2);
    EXPECT_EQ(r.value().value<FalloffCurve>(), FalloffCurve());
}

// ---- Mask ----

class MaskParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh uuid gives the graphic an id that differs from the null GraphicId() that
        // pointMask uses by default. Four points keep complements easy to check: without {1} they
        // are {0, 2, 3}.
        graphic = Graphic(GraphicId(QUuid::createUuid()));
        for (int i = 0; i < 4; ++i)
            graphic.addPoint(point_d(i, i));
    }

    // Lists the selected points of the top graphic only. Entries belonging to a child do not show
    // here and are checked through hasMaskForGraphicId.
    std::vector<unsigned int> selected(const GraphicMask& mask)
    {
        return mask.maskForGraphic(graphic).toVector(4);
    }

    // Makes a point mask with a single entry. Left at the default, the entry's id is null, which
    // initializeMask has to resolve to the graphic it is given.
    GraphicMask pointMask(std::vector<unsigned int> indices, const GraphicId& id = GraphicId())
    {
        GraphicMask mask(PointComponent);
        ComponentMask entry(indices);
        entry.graphicId = id;
        mask.appendMask(entry);
        return mask;
    }

    Graphic graphic;
    test::RecordingModel model;
};

TEST_F(MaskParameterTest, ConstructionAndDefaults)
{
    MaskParameter p(5, 2, SpanComponent, 6);
    EXPECT_EQ(p.parameterType(), DataMask);
    EXPECT_EQ(p.type(), SpanComponent);
    EXPECT_EQ(p.portId(), 2u);
    EXPECT_EQ(p.maskMode(), MaskParameter::All);
    EXPECT_FALSE(p.isInvert());
    const GraphicMask value = p.value().value<GraphicMask>();
    EXPECT_EQ(value.component, SpanComponent);
    // The value starts out marked as a custom mask, although the parameter's separate custom mask
    // is still marked as none and the mode is All.
    EXPECT_EQ(value.maskMode, GraphicMask::CustomMask);
    EXPECT_EQ(p.customMask().maskMode, GraphicMask::NoneMask);
    EXPECT_EQ(p.memoryUsage(), 56u + value.memoryUsage() + 96);

    MaskParameter empty;
    EXPECT_EQ(empty.parameterType(), DataUnknown);
    EXPECT_EQ(empty.type(), PointComponent);
    EXPECT_EQ(empty.portId(), 0u);
    EXPECT_EQ(empty.maskMode(), MaskParameter::All);
}

TEST_F(MaskParameterTest, InvertedAllIsEmptyAndInvertedNoneIsEverything)
{
    MaskParameter p(5, 0, PointComponent, 2);
    p.setIsInvert(true);
    EXPECT_FALSE(p.initializeMask(GraphicMask(), &graphic).hasSelection());
    // A null graphic is accepted and gives a mask that selects nothing in the four-point graphic.
    EXPECT_EQ(selected(p.initializeMask(GraphicMask(), nullptr)), std::vector<unsigned int>{});

    p.setMaskMode(MaskParameter::None);
    // None selects nothing, so its inversion selects the four points 0 to 3. Clearing the
    // inversion afterwards brings back the empty selection.
    EXPECT_EQ(selected(p.initializeMask(GraphicMask(), &graphic)), (std::vector<unsigned int>{0, 1, 2, 3}));
    p.setIsInvert(false);
    EXPECT_FALSE(p.initializeMask(GraphicMask(), &graphic).hasSelection());
    p.setMaskMode(MaskParameter::All);
    EXPECT_EQ(selected(p.initializeMask(GraphicMask(), &graphic)), (std::vector<unsigned int>{0, 1, 2, 3}));
}

TEST_F(MaskParameterTest, CustomInputAndEmbeddedModes)
{
    auto* p = model.adopt(new MaskParameter(5, 0, PointComponent, 2));
    p->setMaskMode(MaskParameter::Custom);
    p->setCustomMask(pointMask({1}));
    // Entries under the null id move to the graphic's own id.
    const GraphicMask custom = p->initializeMask(GraphicMask(), &graphic);
    ASSERT_EQ(custom.masks.size(), 1u);
    EXPECT_EQ(custom.masks.front().graphicId, graphic.graphicId());
    EXPECT_EQ(selected(custom), (std::vector<unsigned int>{1}));
    // The same selection, now filed under the graphic's real id, so inversion is tested apart from
    // the moving of null ids.
    p->setCustomMask(pointMask({1}, graphic.graphicId()));
    p->setIsInvert(true);
    EXPECT_EQ(selected(p->initializeMask(GraphicMask(), &graphic)), (std::vector<unsigned int>{0, 2, 3}));
    p->setIsInvert(false);

    // Input mode takes the graphic's active selection: the mask passed as first argument is empty,
    // and still {0, 3} comes out.
    graphic.setActiveSelection(pointMask({0, 3}, graphic.graphicId()));
    p->setMaskMode(MaskParameter::Input);
    EXPECT_EQ(selected(p->initializeMask(GraphicMask(), &graphic)), (std::vector<unsigned int>{0, 3}));

    GraphicMask named = pointMask({2}, graphic.graphicId());
    named.name = "rim";
    graphic.addMask(named);
    // Embedded mode looks the mask up on the graphic by the parameter's name. A name that finds
    // nothing yields an empty selection instead of falling back to another mode.
    p->setMaskMode(MaskParameter::Embedded);
    p->setName(QStringLiteral("rim"));
    EXPECT_EQ(selected(p->initializeMask(GraphicMask(), &graphic)), (std::vector<unsigned int>{2}));
    p->setName(QStringLiteral("missing"));
    EXPECT_FALSE(p->initializeMask(GraphicMask(), &graphic).hasSelection());
    // Same name, other component: not the mask meant.
    p->setName(QStringLiteral("rim"));
    p->setType(SpanComponent);
    EXPECT_FALSE(p->initializeMask(GraphicMask(), &graphic).hasSelection());
}

TEST_F(MaskParameterTest, InvertedCustomMaskUnderTheNullIdInvertsWithinTheGraphic)
{
    auto* p = model.adopt(new MaskParameter(5, 0, PointComponent, 2));
    p->setMaskMode(MaskParameter::Custom);
    p->setCustomMask(pointMask({0}));
    p->setIsInvert(true);
    // The complement of {0} is {1, 2, 3} only within a graphic of four points, so the null id has
    // to be resolved for the inversion to work. The size check also rules out a leftover entry
    // under the null id.
    const GraphicMask inverted = p->initializeMask(GraphicMask(), &graphic);
    ASSERT_EQ(inverted.masks.size(), 1u);
    EXPECT_EQ(inverted.masks.front().graphicId, graphic.graphicId());
    EXPECT_EQ(selected(inverted), (std::vector<unsigned int>{1, 2, 3}));
}

TEST_F(MaskParameterTest, EntriesOfAChildKeepTheirGraphic)
{
    Graphic child(GraphicId(QUuid::createUuid()));
    child.addPoint(point_d(0, 0));
    child.addPoint(point_d(1, 0));
    graphic.addChild(child, trans_affine());
    // The id is read from the stored child, since that is the one a mask must name to reach it.
    const GraphicId childId = graphic.children.front().graphicId();
    auto* p = model.adopt(new MaskParameter(5, 0, PointComponent, 2));
    p->setMaskMode(MaskParameter::Custom);

    // The child's entry first: it stays the child's, the top graphic has
    // nothing selected.
    p->setCustomMask(pointMask({0, 1}, childId));
    const GraphicMask only = p->initializeMask(GraphicMask(), &graphic);
    ASSERT_EQ(only.masks.size(), 1u);
    EXPECT_EQ(only.masks.front().graphicId, childId);
    EXPECT_EQ(selected(only), std::vector<unsigned int>{});

    // Entries without an id join the top graphic's own entry.
    GraphicMask mixed = pointMask({0, 1}, childId);
    mixed.appendMask(ComponentMask(std::vector<unsigned int>{3}));
    ComponentMask own(std::vector<unsigned int>{1});
    own.graphicId = graphic.graphicId();
    mixed.appendMask(own);
    mixed.appendMask(ComponentMask(std::vector<unsigned int>{2}));
    p->setCustomMask(mixed);
    const GraphicMask filed = p->initializeMask(GraphicMask(), &graphic);
    ASSERT_EQ(filed.masks.size(), 2u);
    EXPECT_EQ(filed.masks.front().graphicId, childId);
    EXPECT_EQ(selected(filed), (std::vector<unsigned int>{1, 2, 3}));
    // Filled by hasMaskForGraphicId when an entry for the id exists, hence the ASSERT before its
    // content is read.
    ComponentMask childEntry;
    ASSERT_TRUE(filed.hasMaskForGraphicId(childId, &childEntry));
    EXPECT_EQ(childEntry.toVector(2), (std::vector<unsigned int>{0, 1}));

    // Inverted, the child's selection is inverted within the child.
    p->setCustomMask(pointMask({0}, childId));
    p->setIsInvert(true);
    const GraphicMask inverted = p->initializeMask(GraphicMask(), &graphic);
    ASSERT_TRUE(inverted.hasMaskForGraphicId(childId, &childEntry));
    EXPECT_EQ(childEntry.toVector(2), std::vector<unsigned int>{1});
    // The custom mask named nothing in the top graphic, so inverting selects its four points,
    // while the child of two points goes from {0} to {1}.
    EXPECT_EQ(selected(inverted), (std::vector<unsigned int>{0, 1, 2, 3}));
}

TEST_F(MaskParameterTest, ChangesGoThroughTheModel)
{
    auto* p = model.adopt(new MaskParameter(5, 0, PointComponent, 2));
    // The mode is All already and the inversion is off already, yet both calls are announced:
    // these setters do not compare with the old value.
    p->setMaskMode(MaskParameter::All);
    EXPECT_EQ(model.count(ParameterValueChanged), 1);
    p->setIsInvert(false);
    EXPECT_EQ(model.count(ParameterValueChanged), 2);
    p->setType(PathComponent);
    EXPECT_EQ(model.count(ParameterValueChanged), 3);
    // The type is kept in the value too, so changing it has to update the component of the stored
    // mask.
    EXPECT_EQ(p->value().value<GraphicMask>().component, PathComponent);
    p->setCustomMask(pointMask({1}));
    EXPECT_EQ(model.count(ParameterValueChanged), 4);
    // The name is changed without an event, neither as a value nor as metadata.
    p->setName(QStringLiteral("quiet"));
    EXPECT_EQ(model.count(ParameterValueChanged), 4);
    EXPECT_EQ(model.count(ParameterMetadataChanged), 0);
}

TEST_F(MaskParameterTest, SetValueInCustomModeReplacesTheCustomMask)
{
    MaskParameter p(5, 0, PointComponent, 2);
    // In the initial All mode the value is stored but the custom mask stays empty. In Custom mode
    // below the same call fills both.
    EXPECT_TRUE(p.setValue(QVariant::fromValue(pointMask({2}))));
    EXPECT_FALSE(p.customMask().hasSelection());
    p.setMaskMode(MaskParameter::Custom);
    EXPECT_TRUE(p.setValue(QVariant::fromValue(pointMask({3}))));
    EXPECT_TRUE(p.customMask().hasSelection());
    // A value that is no mask gives an empty custom mask; still a change.
    EXPECT_TRUE(p.setValue(QStringLiteral("nothing")));
    EXPECT_FALSE(p.customMask().hasSelection());
    // A text converts to a default-made mask, and the estimate is that of an empty GraphicMask
    // plus 16.
    EXPECT_EQ(p.valueMemoryUsage(QStringLiteral("nothing")), GraphicMask().memoryUsage() + 16);
}

// One mask found by the parameter: its raw maskMode number, whether it has an entry, and the mode
// the parameter should take from it.
struct AdoptCase
{
    std::int32_t kind;
    bool selection;
    MaskParameter::MaskMode mode;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class MaskAdoption : public MaskParameterTest, public ::testing::WithParamInterface<AdoptCase>
{
};

TEST_P(MaskAdoption, TakesTheModeOfTheMaskFound)
{
    const AdoptCase& c = GetParam();
    MaskParameter p(5, 0, PointComponent, 2);
    // Begins in Input, so a row expecting another mode passes only if initializeParameter really
    // changes it.
    p.setMaskMode(MaskParameter::Input);
    GraphicMask found = c.selection ? pointMask({1}) : GraphicMask(PointComponent);
    found.maskMode = c.kind;
    found.name = "edge";
    p.initializeParameter(found);
    EXPECT_EQ(p.maskMode(), c.mode);
    if (c.mode == MaskParameter::Embedded) {
        EXPECT_EQ(p.name(), QStringLiteral("edge"));
    }
    if (c.mode == MaskParameter::Custom) {
        EXPECT_TRUE(p.customMask().hasSelection());
    }
    // The value keeps the number found even where the mode does not follow it, as with 9, or with
    // 0 and no selection, which gives All.
    EXPECT_EQ(p.value().value<GraphicMask>().maskMode, c.kind);
}

// Kinds 0 and 4 appear twice: with a selection they lead to Custom and Embedded, without one both
// lead to All.
INSTANTIATE_TEST_SUITE_P(Kinds, MaskAdoption,
                         ::testing::Values(AdoptCase{0, true, MaskParameter::Custom},
                                           AdoptCase{1, true, MaskParameter::Input},
                                           AdoptCase{2, true, MaskParameter::None},
                                           AdoptCase{3, true, MaskParameter::All},
                                           AdoptCase{4, true, MaskParameter::Embedded},
                                           AdoptCase{9, true, MaskParameter::Input},
                                           AdoptCase{0, false, MaskParameter::All},
                                           AdoptCase{4, false, MaskParameter::All}));

TEST_F(MaskParameterTest, CopiesKeepTheWholeSelectionState)
{
    auto* p = model.adopt(new MaskParameter(5, 7, SpanComponent, 2));
    // Set before the mode becomes Embedded, so the copy must carry a custom mask that the current
    // mode does not use.
    p->setCustomMask(pointMask({1}));
    p->setMaskMode(MaskParameter::Embedded);
    p->setName(QStringLiteral("rim"));
    p->setIsInvert(true);
    std::unique_ptr<Parameter> clone(p->clone());
    auto* c = dynamic_cast<MaskParameter*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type(), SpanComponent);
    EXPECT_EQ(c->maskMode(), MaskParameter::Embedded);
    EXPECT_EQ(c->name(), QStringLiteral("rim"));
    EXPECT_TRUE(c->isInvert());
    EXPECT_EQ(c->portId(), 7u);
    EXPECT_TRUE(c->customMask().hasSelection());
}

TEST_F(MaskParameterTest, RecordsBeforeTheFullFormKeepTheDefaults)
{
    registerValueStreams();
    MaskParameter p(5, 7, SpanComponent, 2);
    p.setCustomMask(pointMask({1}));
    p.setMaskMode(MaskParameter::None);
    p.setIsInvert(true);
    p.setName(QStringLiteral("rim"));
    // One body in the full form serves both reads. Version 1.2.15 takes everything from it, while
    // 1.2.14 stops after type and port and leaves the remaining fields at their defaults; the
    // unread bytes do not make the status fail.
    const QByteArray body = writeBody(p);

    MaskParameter current;
    ASSERT_EQ(readBody(current, body, QVersionNumber(1, 2, 15)), QDataStream::Ok);
    EXPECT_EQ(current.type(), SpanComponent);
    EXPECT_EQ(current.portId(), 7u);
    EXPECT_EQ(current.maskMode(), MaskParameter::None);
    EXPECT_TRUE(current.isInvert());
    EXPECT_EQ(current.name(), QStringLiteral("rim"));
    EXPECT_TRUE(current.customMask().hasSelection());

    MaskParameter old;
    ASSERT_EQ(readBody(old, body, QVersionNumber(1, 2, 14)), QDataStream::Ok);
    EXPECT_EQ(old.type(), SpanComponent);
    EXPECT_EQ(old.portId(), 7u);
    EXPECT_EQ(old.maskMode(), MaskParameter::All);
    EXPECT_FALSE(old.isInvert());
    EXPECT_TRUE(old.name().isEmpty());
    EXPECT_FALSE(old.customMask().hasSelection());

    // Cut anywhere in the mask's own fields: the fields stay as they were.
    for (int cut = 1; cut < 40; cut += 7) {
        MaskParameter victim(1, 3, PathComponent, 2);
        EXPECT_NE(readBody(victim, body.left(body.size() - cut), QVersionNumber(1, 3)), QDataStream::Ok);
        EXPECT_EQ(victim.type(), PathComponent);
        EXPECT_EQ(victim.portId(), 3u);
        EXPECT_EQ(victim.maskMode(), MaskParameter::All);
    }
}

TEST(ValueParameters, FactoryMakesEveryKind)
{
    ParameterFactory factory;
    for (DataType type : {DataButton, DataMaterial, DataMask, DataText, DataCurve}) {
        std::unique_ptr<Parameter> p(factory.createParameter(type));
        ASSERT_NE(p, nullptr) << type;
        // These kinds hold one whole value and offer no channels.
        EXPECT_EQ(p->channelCount(), 0u);
        EXPECT_EQ(p->channelKind(), 0);
    }
}

} // namespace value_parameters_test

} // namespace krel
