// The view and editor columns of the parameter factory and the way a model
// asks it for views: the target's flag, the model handed on, and custom
// kinds each finding their own view.

#include "sheet_support.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/widget_fixture.h"

namespace krel::test {
namespace parameter_factory_view_test {

// What the last view maker call was handed.
struct MakerCall
{
    // The pointers are kept for comparing identity; the record owns neither object.
    AbstractParameterModel* model = nullptr;
    Parameter* parameter = nullptr;
    // No test passes a negative flag, so -1 after a reset means that no maker has run.
    int flags = -1;
    // The tag given to recordingMaker(), such as "a", not the parameter's custom id.
    QByteArray kind;
};

// One record shared by all the makers and tests. It is a static because makers registered in the
// application's factory outlive the test that registered them. Whatever an earlier call left stays
// until someone assigns a fresh MakerCall.
MakerCall& lastCall()
{
    static MakerCall call;
    return call;
}

ParameterFactory::ViewMaker recordingMaker(const QByteArray& kind)
{
    // The tag is captured by copy, since the factory calls the maker long after the argument is
    // gone.
    return [kind](AbstractParameterModel* model, Parameter* parameter, int flags) -> ParameterView* {
        lastCall() = MakerCall{model, parameter, flags, kind};
        return new ProbeView(model, parameter, flags);
    };
}

// All these parameters share the type DataCustom, so the kind is what tells them apart when a view
// is looked up.
Parameter* customParameter(unsigned int id, const QByteArray& kind)
{
    return new Parameter(id, QVariant(1), 0, 1, DataCustom, kind);
}

// Custom kinds registered once in the application's factory: two with a
// view of their own, a third (registered last, so the newest) without.
void registerProbeKinds(ParameterFactory* factory)
{
    // SetUp() runs for each test but the factory is shared, and registering an id again adds
    // another entry instead of replacing the first.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const QByteArray& kind : {QByteArray("krel.test.probe_a"), QByteArray("krel.test.probe_b"),
                                   QByteArray("krel.test.probe_c")})
        factory->registerCustomParameter(kind, [kind] { return customParameter(0, kind); });
    // Views come after the parameters, because a view for an id without an entry is not kept.
    factory->registerCustomParameterView("krel.test.probe_a", recordingMaker("a"));
    factory->registerCustomParameterView("krel.test.probe_b", recordingMaker("b"));
}

class ParameterFactoryViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        registerProbeKinds(core().parameters());
        // Clears what the previous test's makers recorded.
        lastCall() = MakerCall();
    }
};

// Runs a table of calls through the model's createParameterView() and compares what reached the
// maker: which model, which parameter and which flags.
TEST_F(ParameterFactoryViewTest, TheToolbarTargetAddsFlagTwoAndTheModelDefaultsToTheHolder)
{
    SheetModel holder;
    SheetModel other;
    Parameter* p = holder.add(customParameter(4, "krel.test.probe_a"));

    struct Case
    {
        ParameterViewTarget target;
        AbstractParameterModel* model;
        int flags;
        AbstractParameterModel* expectedModel;
        int expectedFlags;
    };
    // The last row shows that the toolbar flag is a bit being set, not a number being added: 2
    // stays 2 instead of becoming 4, while 1 becomes 3. A null model means the holder itself is
    // handed on.
    const Case cases[] = {
        {ToolbarTarget, nullptr, 0, &holder, 2},
        {ToolbarTarget, nullptr, 1, &holder, 3},
        {SheetTarget, nullptr, 0, &holder, 0},
        {SheetTarget, nullptr, 5, &holder, 5},
        {SheetTarget, &other, 1, &other, 1},
        {ToolbarTarget, &other, 2, &other, 2},
    };
    for (const Case& c : cases) {
        // Reset for each case, so one whose maker never ran cannot pass on the record of the case
        // before.
        lastCall() = MakerCall();
        std::unique_ptr<ParameterView> view(holder.createParameterView(4, c.target, c.model, c.flags));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(lastCall().model, c.expectedModel);
        EXPECT_EQ(lastCall().parameter, p);
        EXPECT_EQ(lastCall().flags, c.expectedFlags) << "target " << int(c.target) << " flags " << c.flags;
        EXPECT_EQ(view->model(), c.expectedModel);
    }
}

TEST_F(ParameterFactoryViewTest, AnUnknownIdGivesNoViewAndNoMakerCall)
{
    SheetModel holder;
    // The tests that expect createParameterView() to return null set this to false first.
    holder.probeKindsWithoutView = false;
    holder.add(customParameter(4, "krel.test.probe_a"));
    EXPECT_EQ(holder.createParameterView(99, SheetTarget, nullptr, 0), nullptr);
    EXPECT_EQ(holder.createParameterView(99, ToolbarTarget, &holder, 0), nullptr);
    // The -1 from SetUp() is still there, so neither call got as far as a maker.
    EXPECT_EQ(lastCall().flags, -1);
}

// Covers two kinds with views, one registered without a view, and one the factory has never heard
// of.
TEST_F(ParameterFactoryViewTest, EachCustomKindGetsItsOwnViewAndAKindWithoutOneGetsNone)
{
    SheetModel holder;
    holder.probeKindsWithoutView = false;
    holder.add(customParameter(1, "krel.test.probe_a"));
    holder.add(customParameter(2, "krel.test.probe_b"));
    holder.add(customParameter(3, "krel.test.probe_c"));
    holder.add(customParameter(4, "krel.test.never_registered"));

    std::unique_ptr<ParameterView> a(holder.createParameterView(1, SheetTarget, nullptr, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(lastCall().kind, QByteArray("a"));
    std::unique_ptr<ParameterView> b(holder.createParameterView(2, SheetTarget, nullptr, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lastCall().kind, QByteArray("b"));

    // The call for "b" left flags 0 behind; without this reset the check for -1 below would fail.
    lastCall() = MakerCall();
    EXPECT_EQ(holder.createParameterView(3, SheetTarget, nullptr, 0), nullptr);
    EXPECT_EQ(holder.createParameterView(4, SheetTarget, nullptr, 0), nullptr);
    EXPECT_EQ(lastCall().flags, -1) << "no maker may see a parameter of another kind";
}

TEST_F(ParameterFactoryViewTest, ViewsAndEditorsRegisterOnlyForTypesWithAnEntry)
{
    // A factory of its own, because the test replaces the built-in decimal view and must not
    // change the one other tests share.
    ParameterFactory factory;
    SheetModel holder;
    // This one parameter is passed for several types below: the type argument picks the entry, not
    // the parameter's own type.
    Parameter* decimal = holder.add(new DoubleParameter(1, QVariant(2.0), 0));

    // The built-in views are there from the constructor on.
    std::unique_ptr<ParameterView> builtIn(factory.createView(DataDecimal, &holder, decimal, 0));
    EXPECT_NE(dynamic_cast<DoubleParameterView*>(builtIn.get()), nullptr);

    // Type 2 (graphic) has no parameter entry: nothing registers for it.
    factory.registerParameterView(DataGraphic, recordingMaker("graphic"));
    EXPECT_EQ(factory.createView(DataGraphic, &holder, decimal, 0), nullptr);
    factory.regsiterParameterEditor(DataGraphic, [](AbstractParameterModel*, Parameter*) { return new QWidget(); });
    EXPECT_FALSE(factory.typeHasEditor(DataGraphic));
    EXPECT_EQ(factory.createEditor(DataGraphic, &holder, decimal), nullptr);

    // A later view maker replaces the built-in one.
    factory.registerParameterView(DataDecimal, recordingMaker("decimal"));
    // The same call as for the built-in view now reaches the recording maker, with the flags
    // passed on unchanged.
    std::unique_ptr<ParameterView> replaced(factory.createView(DataDecimal, &holder, decimal, 7));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(lastCall().kind, QByteArray("decimal"));
    EXPECT_EQ(lastCall().flags, 7);

    // An editor maker gives the type an editor.
    EXPECT_FALSE(factory.typeHasEditor(DataBool));
    // Unlike the graphic type, DataBool has an entry, so the same call gives a widget once a maker
    // is registered.
    EXPECT_EQ(factory.createEditor(DataBool, &holder, decimal), nullptr);
    factory.regsiterParameterEditor(DataBool, [](AbstractParameterModel*, Parameter*) { return new QWidget(); });
    EXPECT_TRUE(factory.typeHasEditor(DataBool));
    std::unique_ptr<QWidget> editor(factory.createEditor(DataBool, &holder, decimal));
    EXPECT_NE(editor, nullptr);

    // A custom id nothing registered takes no view maker.
    factory.registerCustomParameterView("krel.test.nobody", recordingMaker("nobody"));
    // The parameter itself is valid and sits in the model; what is missing is a registered entry
    // for its id, so the view maker above had nothing to attach to.
    Parameter* stray = holder.add(customParameter(9, "krel.test.nobody"));
    EXPECT_EQ(factory.createView(DataCustom, &holder, stray, 0), nullptr);
}

// Registers the same id twice, each time with its view straight after, so every view maker belongs
// to the entry just added. The lookup must then find "second".
TEST_F(ParameterFactoryViewTest, TheNewestRegistrationOfACustomIdIsTheOneThatShows)
{
    ParameterFactory factory;
    SheetModel holder;
    factory.registerCustomParameter("krel.test.twice", [] { return customParameter(0, "krel.test.twice"); });
    factory.registerCustomParameterView("krel.test.twice", recordingMaker("first"));
    factory.registerCustomParameter("krel.test.twice", [] { return customParameter(0, "krel.test.twice"); });
    factory.registerCustomParameterView("krel.test.twice", recordingMaker("second"));
    Parameter* p = holder.add(customParameter(1, "krel.test.twice"));
    std::unique_ptr<ParameterView> view(factory.createView(DataCustom, &holder, p, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(lastCall().kind, QByteArray("second"));
    // The custom type is listed once per registration.
    EXPECT_EQ(factory.dataTypes().count(DataCustom), 2);
}

} // namespace parameter_factory_view_test
} // namespace krel::test
