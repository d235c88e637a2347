// The tool base: its requests to the viewport as events, parameter values
// and their updates, hints, feedback and the viewport frame.

#include "tool_test_support.h"
#include "studio/core/core.h"

#include "studio/core/help_manager.h"
#include "studio/parameters/event_code.h"

#include <QSignalSpy>

namespace krel {
namespace tool_base_test {

using test::RecordingTool;

// What the two untyped arguments point to depends on the code, so each cast is guarded by it: for
// a value change the second is a variant, for a data change the pair is an id and a role. The log
// stores copies, which stay valid after the dispatch returns.
class EventLog : public IEventListener
{
public:
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        codes.append(code);
        senders.append(sender);
        if (code == ParameterValueChanged && b)
            values.append(*static_cast<QVariant*>(b));
        if (code == ParameterDataChanged && a && b) {
            dataIds.append(*static_cast<unsigned int*>(a));
            dataRoles.append(int(*static_cast<Parameter::ParameterRole*>(b)));
        }
        (void)a;
    }
    QList<int> codes;
    QList<void*> senders;
    QList<QVariant> values;
    QList<unsigned int> dataIds;
    QList<int> dataRoles;
};

// The tools in this group are built on the stack and called directly, with no manager or canvas
// between a call and its effect.
class ToolBaseTest : public test::WidgetTest
{
};

TEST_F(ToolBaseTest, FeaturesDispatchOnlyWhenTheyChange)
{
    RecordingTool tool;
    EventLog log;
    tool.addEventListener(&log, "test");
    // A new tool has a mask of 0, so setting 0 changes nothing and must send no event.
    tool.setSelectionLayerFeatures(0);
    EXPECT_TRUE(log.codes.isEmpty());
    tool.setSelectionLayerFeatures(0x104042);
    tool.setSelectionLayerFeatures(0x104042);
    EXPECT_EQ(log.codes, QList<int>({106}));
    // The sender arrives as an untyped pointer to the parameter model part of the tool. With
    // several base classes that address can differ from the tool's own, so the tool is cast to the
    // same base before comparing.
    EXPECT_EQ(log.senders.value(0), static_cast<AbstractParameterModel*>(&tool));
    EXPECT_EQ(tool.selectionLayerFeatures(), 0x104042u);

    tool.updateCursor();
    tool.lockSelection();
    tool.unlockSelection();
    tool.surrenderControl();
    // The codes follow the calls: 106 is left from the mask, then 105 for the cursor, 107 and 108
    // for locking and unlocking, and 109 for the surrender.
    EXPECT_EQ(log.codes, QList<int>({106, 105, 107, 108, 109}));
    tool.removeEventListener(&log);
}

TEST_F(ToolBaseTest, AnEqualValueIsRefusedYetSetValuesUpdatesAllButButtons)
{
    RecordingTool tool;
    EventLog log;
    tool.addEventListener(&log, "test");

    // 1.5 is the value this parameter starts with, so the call is refused: it answers false, sends
    // no event and does not run the update hook.
    EXPECT_FALSE(tool.setParameterValue(RecordingTool::ValueParameter, 1.5));
    EXPECT_TRUE(log.codes.isEmpty());
    EXPECT_TRUE(tool.updated.isEmpty());
    EXPECT_FALSE(tool.setParameterValue(99, 3.0));

    EXPECT_TRUE(tool.setParameterValue(RecordingTool::ValueParameter, 2.5));
    ASSERT_EQ(log.codes, QList<int>({ParameterValueChanged}));
    EXPECT_EQ(log.values.value(0).toDouble(), 2.5);
    EXPECT_EQ(tool.updated, QList<unsigned int>({RecordingTool::ValueParameter}));

    tool.updated.clear();
    log.codes.clear();
    // The value is already 2.5 and the button's count already 0: neither
    // changes, the value parameter is still updated, the button is not;
    // an unknown id is skipped.
    QHash<unsigned int, QVariant> values;
    values.insert(RecordingTool::ValueParameter, 2.5);
    values.insert(RecordingTool::ButtonParameterId, tool.parameterValue(RecordingTool::ButtonParameterId));
    values.insert(77, 1);
    // Setting many values at once differs from setting one: the update runs even for an equal
    // value, so that restored values take effect on a fresh tool. Buttons are left out because for
    // them an update amounts to a press.
    tool.setParameterValues(values);
    EXPECT_TRUE(log.codes.isEmpty());
    EXPECT_EQ(tool.updated, QList<unsigned int>({RecordingTool::ValueParameter}));
    // Asking for an id that the tool lacks gives an invalid variant, so a caller can tell it apart
    // from a stored value such as 0.
    EXPECT_FALSE(tool.parameterValue(77).isValid());
    EXPECT_FALSE(tool.parameterData(77, Parameter::ValueRole).isValid());
    tool.removeEventListener(&log);
}

TEST_F(ToolBaseTest, ParameterDataOfOtherRolesDispatchesTheIdAndRole)
{
    RecordingTool tool;
    EventLog log;
    tool.addEventListener(&log, "test");
    tool.setParameterData(RecordingTool::ValueParameter, Parameter::LockedRole, true);
    // One write sends two events in this order: the general one with the parameter, then the one
    // that names the id and the role.
    EXPECT_EQ(log.codes, QList<int>({ParameterMetadataChanged, ParameterDataChanged}));
    EXPECT_EQ(log.dataIds, QList<unsigned int>({RecordingTool::ValueParameter}));
    EXPECT_EQ(log.dataRoles, QList<int>({int(Parameter::LockedRole)}));
    // Locked: the value is refused.
    EXPECT_FALSE(tool.setParameterValue(RecordingTool::ValueParameter, 9.0));

    log.codes.clear();
    // The parameter is still locked here, and a write through the value role sends neither of the
    // two events that the lock role sent.
    tool.setParameterData(RecordingTool::ValueParameter, Parameter::ValueRole, 4.0);
    EXPECT_TRUE(log.codes.isEmpty());
    tool.removeEventListener(&log);
}

TEST_F(ToolBaseTest, TheFirstParameterOfAnIdStays)
{
    RecordingTool tool;
    Parameter* first = tool.parameter(RecordingTool::ValueParameter);
    // The tool turns this duplicate away and does not take it over, so the test keeps ownership
    // and frees it at the end of the scope.
    auto second = std::make_unique<DoubleParameter>(RecordingTool::ValueParameter, 7.0, 130, 1, DataDecimal);
    tool.addParameter(second.get());
    EXPECT_EQ(tool.parameter(RecordingTool::ValueParameter), first);
    EXPECT_EQ(tool.parameterValues().value(RecordingTool::ValueParameter).toDouble(), 1.5);
    // The list still holds two ids, so the refused parameter did not add a second entry for its
    // own.
    EXPECT_EQ(tool.parameterIds(), QList<unsigned int>({1, 2}));
}

TEST_F(ToolBaseTest, AFrameColourIsAnnouncedOnceAndClearingNothingSaysNothing)
{
    RecordingTool tool;
    QSignalSpy set(&tool, &Tool::setFrameColor);
    QSignalSpy cleared(&tool, &Tool::clearFrameColor);
    tool.clearViewportFrame();
    // No frame has been set yet, so there is nothing to take away and no signal may go out. The
    // same rule makes the second of the two clears below silent.
    EXPECT_EQ(cleared.count(), 0);
    tool.setViewportFrame(Tool::FrameColors::green);
    tool.setViewportFrame(Tool::FrameColors::green);
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(tool.viewportFrameColor(), QColor(0, 150, 0));
    tool.clearViewportFrame();
    tool.clearViewportFrame();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(Tool::FrameColors::red, QColor(150, 0, 0));
}

TEST_F(ToolBaseTest, ClearingTheHintKeepsItForTheNextEnter)
{
    RecordingTool tool;
    QList<HelpHint> emitted;
    QObject::connect(&tool, &Tool::hintWasSet, [&](const HelpHint& h) { emitted.append(h); });
    HelpHint hint;
    hint.options.append(HintOption(QStringLiteral("Drag to draw"), QList<HintOption::ActionCode>{HintOption::Drag}));
    hint.value = 2;
    hint.total = 3;
    tool.setHint(hint);
    ASSERT_EQ(emitted.size(), 1);
    EXPECT_EQ(emitted[0], hint);
    EXPECT_EQ(emitted[0].value, 2);
    EXPECT_EQ(emitted[0].total, 3);
    // Setting a hint reaches the shared help manager directly, before the tool has been entered.
    EXPECT_EQ(core::help()->hint(), hint);

    tool.clearHint();
    // Clearing announces an empty hint, with -1 and 0 in place of 2 and 3, but leaves the tool's
    // own copy alone. The enter further down depends on that copy.
    ASSERT_EQ(emitted.size(), 2);
    EXPECT_TRUE(emitted[1].options.isEmpty());
    EXPECT_EQ(emitted[1].value, -1);
    EXPECT_EQ(emitted[1].total, 0);
    EXPECT_EQ(tool.hint(), hint);

    // Leaving empties the shared hint, so the next tool does not show this one's text; entering
    // again puts the stored hint back.
    tool.leave();
    EXPECT_TRUE(core::help()->hint().options.isEmpty());
    tool.enter(ToolContext());
    EXPECT_EQ(core::help()->hint(), hint);

    // The text form builds a new hint with one option and no action codes. Its value is -1 and not
    // the 2 of the previous hint, so old progress does not carry over.
    tool.setHint(QStringLiteral("Plain"));
    ASSERT_EQ(tool.hint().options.size(), 1);
    EXPECT_EQ(tool.hint().options[0].text(), QStringLiteral("Plain"));
    EXPECT_TRUE(tool.hint().options[0].codes().isEmpty());
    EXPECT_EQ(tool.hint().value, -1);
}

TEST_F(ToolBaseTest, FeedbackIsStoredAndAnnounced)
{
    RecordingTool tool;
    QSignalSpy spy(&tool, &Tool::feedbackWasSet);
    tool.setFeedback(QStringLiteral("Pick one"));
    EXPECT_EQ(tool.feedback(), QStringLiteral("Pick one"));
    tool.clearFeedback();
    EXPECT_TRUE(tool.feedback().isEmpty());
    // Clearing counts as an announcement of its own, with an empty text, so listeners can remove
    // what they show.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("Pick one"));
    EXPECT_TRUE(spy[1][0].toString().isEmpty());
}

TEST_F(ToolBaseTest, TheCursorIsTheSameForEveryStyleAndSnappingFlagsStartAsDocumented)
{
    RecordingTool tool;
    const QPixmap dark = tool.cursor(DarkCursorStyle).pixmap();
    const QPixmap light = tool.cursor(LightCursorStyle).pixmap();
    EXPECT_EQ(dark.size(), QSize(32, 32));
    // Pixmaps have no equality operator, so they are compared as images, pixel by pixel.
    EXPECT_EQ(dark.toImage(), light.toImage());
    EXPECT_EQ(tool.cursor(DarkCursorStyle).hotSpot(), QPoint(0, 0));
    EXPECT_FALSE(tool.useContinuousSnapping());
    EXPECT_TRUE(tool.snapOnMove());
    EXPECT_FALSE(tool.keyTriggersMouseMove());
    EXPECT_EQ(tool.createGizmoLayer(), nullptr);
}

} // namespace tool_base_test
} // namespace krel
