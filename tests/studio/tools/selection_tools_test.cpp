// The two built-in selection tools, activated through the manager and
// driven with keys on the canvas.

#include "tool_test_support.h"
#include "studio/core/core.h"

#include "studio/document/selection_manager.h"
#include "studio/gui/gui_manager.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/option_parameter.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/viewport/component_selection_tool.h"

#include <QSignalSpy>

namespace krel {
namespace selection_tools_test {

// The tools here are reached through the manager rather than built directly, so the selection
// mode, the panels and the canvas have already reacted to the activation when a test body makes
// its first check.
class SelectionToolsTest : public test::ToolCanvasTest
{
protected:
    // The cast gives null when the activation left no tool, or a tool of another class, as the
    // current one. Each caller therefore asserts on the result before using it. The manager keeps
    // the instance, so the pointer goes stale once another activation replaces it.
    template <class T>
    T* activate()
    {
        tools()->activateTool(T::ToolId);
        return qobject_cast<T*>(tools()->currentTool());
    }
};

// The argument is cast to a parameter after the code has been checked, because other codes pass
// other things in the same place: a data change, for one, passes a pointer to an id.
class MetadataLog : public IEventListener
{
public:
    void receiveEvent(int code, void*, void* a, void*) override
    {
        if (code == ParameterMetadataChanged)
            parameters.append(static_cast<Parameter*>(a));
    }
    QList<Parameter*> parameters;
};

TEST_F(SelectionToolsTest, TheLayerSelectionToolSetsUpTheInterfaceForAPick)
{
    // Starting from points makes the switch to layers visible; had the mode been layers already,
    // the check below would prove nothing.
    core::selection()->setSelectionMode(PointComponent);
    auto* tool = activate<LayerSelectionTool>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(core::selection()->selectionMode(), LayerComponent);
    EXPECT_TRUE(core().gui()->isObscured());
    EXPECT_EQ(core().gui()->unobscuredPanels(),
              (QList<QByteArray>{"krel.panel.viewport", "krel.panel.layer", "krel.panel.graph"}));
    EXPECT_EQ(tool->selectionLayerFeatures(), 0x104042u);
    // The tool's own mask and the one on the viewport's selection layer are checked separately,
    // since the second is right only if the tool's request travelled through the tool layer.
    EXPECT_EQ(controller()->selectionLayer()->features(), 0x104042u);
    ASSERT_EQ(tool->hint().options.size(), 1);
    EXPECT_EQ(tool->hint().options[0].text(),
              QStringLiteral("Make a selection in the viewport, press Enter when complete."));
    EXPECT_EQ(tool->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Commit"));
    EXPECT_EQ(tool->parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Cancel"));
    // Commit starts read-only until something enables it, while Cancel can be used at once.
    EXPECT_TRUE(tool->parameterData(0, Parameter::ReadOnlyRole).toBool());
    EXPECT_FALSE(tool->parameterData(1, Parameter::ReadOnlyRole).toBool());

    tools()->setTool(nullptr);
    EXPECT_FALSE(core().gui()->isObscured());
    // The mode is not restored.
    EXPECT_EQ(core::selection()->selectionMode(), LayerComponent);
    // The selection manager is shared and outlives this test, so the mode goes back to points for
    // whatever runs next.
    core::selection()->setSelectionMode(PointComponent);
}

TEST_F(SelectionToolsTest, CommitKeysAndButtonCommitEvenWhileCommittingIsOff)
{
    auto* tool = activate<LayerSelectionTool>();
    ASSERT_NE(tool, nullptr);
    // The three commits counted below mean something only while this holds: the read-only state of
    // the button blocks neither the keys nor a change of its value.
    ASSERT_FALSE(tool->isCommitEnabled());
    QSignalSpy commits(tool, &LayerSelectionTool::commitSelection);
    QSignalSpy cancels(tool, &LayerSelectionTool::cancelSelection);
    keyClick(Qt::Key_Return);
    keyClick(Qt::Key_Enter);
    // A button is pressed by changing its value, and a value equal to the stored one is refused.
    // Adding one to the current value, such as 0 becoming 1, makes each press a real change.
    tool->setParameterValue(LayerSelectionTool::CommitParameter,
                            tool->parameterValue(LayerSelectionTool::CommitParameter).toInt() + 1);
    EXPECT_EQ(commits.count(), 3);
    EXPECT_EQ(cancels.count(), 0);
    keyClick(Qt::Key_Escape);
    tool->setParameterValue(LayerSelectionTool::CancelParameter,
                            tool->parameterValue(LayerSelectionTool::CancelParameter).toInt() + 1);
    // One cancel comes from Escape and one from the button, just as the three commits are Return,
    // Enter and the button.
    EXPECT_EQ(cancels.count(), 2);

    ToolContext letter;
    letter.key = Qt::Key_B;
    // Calling the hook directly shows its answer, which the canvas helper does not return: false
    // leaves the letter to others, true claims Escape.
    EXPECT_FALSE(tool->keyDown(letter));
    letter.key = Qt::Key_Escape;
    EXPECT_TRUE(tool->keyDown(letter));
}

TEST_F(SelectionToolsTest, EnablingCommitTwiceAnnouncesOnce)
{
    auto* tool = activate<LayerSelectionTool>();
    ASSERT_NE(tool, nullptr);
    MetadataLog log;
    tool->addEventListener(&log, "test");
    tool->setIsCommitEnabled(true);
    tool->setIsCommitEnabled(true);
    // The first call turns read-only off and reports the Commit parameter; the second finds
    // committing enabled and must stay silent, so the list holds one entry, not two.
    ASSERT_EQ(log.parameters.size(), 1);
    EXPECT_EQ(log.parameters[0], tool->parameter(LayerSelectionTool::CommitParameter));
    EXPECT_FALSE(tool->parameterData(0, Parameter::ReadOnlyRole).toBool());
    // The log lives on this stack while the manager still holds the tool, so it has to be taken
    // off before the body ends.
    tool->removeEventListener(&log);
}

// One row pairs a component level with the option index that the mode parameter must show and with
// the mask that the tool must request.
struct ModeCase
{
    Component mode;
    int index;
    unsigned int features;
};

class ComponentModeTest : public SelectionToolsTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ComponentModeTest, EachLevelSetsItsModeAndFeatures)
{
    const ModeCase c = GetParam();
    auto* tool = activate<ComponentSelectionTool>();
    ASSERT_NE(tool, nullptr);
    // Start from another level, so that every case changes the parameter.
    tool->setComponentMode(c.mode == GraphicComponent ? PointComponent : GraphicComponent);
    tool->setComponentMode(c.mode);
    // For the point row the index goes from 4, set by the detour over graphics, to 0. The
    // manager's mode and both masks must follow the same change.
    EXPECT_EQ(tool->parameterValue(ComponentSelectionTool::ModeParameter).toInt(), c.index);
    EXPECT_EQ(core::selection()->selectionMode(), c.mode);
    EXPECT_EQ(tool->selectionLayerFeatures(), c.features);
    EXPECT_EQ(controller()->selectionLayer()->features(), c.features);
}

// The index is what a new instance gets back from the saved values, so the order of the levels
// matters: a stored 3 has to keep meaning paths.
INSTANTIATE_TEST_SUITE_P(Levels, ComponentModeTest,
                         ::testing::Values(ModeCase{PointComponent, 0, 0xC101}, ModeCase{SpanComponent, 1, 0x14204},
                                           ModeCase{SegmentComponent, 2, 0x24408},
                                           ModeCase{PathComponent, 3, 0x44810},
                                           ModeCase{GraphicComponent, 4, 0x81060}));

TEST_F(SelectionToolsTest, TheLevelAlreadyShownAppliesNothing)
{
    auto* tool = activate<ComponentSelectionTool>();
    ASSERT_NE(tool, nullptr);
    tool->setComponentMode(PointComponent);
    ASSERT_EQ(tool->parameterValue(ComponentSelectionTool::ModeParameter).toInt(), 0);
    // The manager's mode is changed behind the tool's back. Asking for points again is no change
    // for the tool, whose index is already 0, so the segment mode must survive the call.
    core::selection()->setSelectionMode(SegmentComponent);
    const unsigned int features = tool->selectionLayerFeatures();
    tool->setComponentMode(PointComponent);
    EXPECT_EQ(core::selection()->selectionMode(), SegmentComponent);
    EXPECT_EQ(tool->selectionLayerFeatures(), features);

    // Layers are no component level: no features, the parameter stays.
    tool->setComponentMode(SpanComponent);
    // The index stays at 1, left there by the span level just before, although the mask drops to
    // 0.
    tool->setComponentMode(LayerComponent);
    EXPECT_EQ(tool->selectionLayerFeatures(), 0u);
    EXPECT_EQ(tool->parameterValue(ComponentSelectionTool::ModeParameter).toInt(), 1);
    // 0 takes the manager's current mode.
    core::selection()->setSelectionMode(PathComponent);
    tool->setComponentMode(Component(0));
    EXPECT_EQ(tool->parameterValue(ComponentSelectionTool::ModeParameter).toInt(), 3);
    core::selection()->setSelectionMode(PointComponent);
}

TEST_F(SelectionToolsTest, TheComponentToolsGreenFrameClearsWhenItGoes)
{
    // The spies sit on the manager and are made before the activation, because the tool sets its
    // frame and its feedback while it is being activated.
    QSignalSpy frames(tools(), &ToolManager::setFrameColor);
    QSignalSpy clears(tools(), &ToolManager::clearFrameColor);
    QSignalSpy feedback(tools(), &ToolManager::feedbackChanged);
    auto* tool = activate<ComponentSelectionTool>();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames[0][0].value<QColor>(), QColor(0, 150, 0));
    EXPECT_EQ(feedback.last()[0].toString(), QStringLiteral("Make selection. Press Enter when complete."));
    EXPECT_EQ(tool->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Mode"));
    EXPECT_EQ(tool->parameter(0)->parameterType(), DataOption);
    auto* modes = dynamic_cast<OptionParameter*>(tool->parameter(0));
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->options().size(), 5);

    QSignalSpy commits(tool, &ComponentSelectionTool::commitSelection);
    QSignalSpy cancels(tool, &ComponentSelectionTool::cancelSelection);
    keyClick(Qt::Key_Enter);
    keyClick(Qt::Key_Escape);
    EXPECT_EQ(commits.count(), 1);
    EXPECT_EQ(cancels.count(), 1);
    ToolContext other;
    other.key = Qt::Key_X;
    EXPECT_FALSE(tool->keyDown(other));
    // It never takes a gesture.
    EXPECT_EQ(tool->mouseDown(ToolContext()), 0);
    EXPECT_EQ(tool->mouseUp(ToolContext()), 2);

    // Dropping the tool has to take the frame away too, or the viewport would keep a green border
    // with no tool behind it.
    tools()->setTool(nullptr);
    EXPECT_EQ(clears.count(), 1);
}

TEST_F(SelectionToolsTest, RestoredValuesReapplyTheMode)
{
    auto* tool = activate<ComponentSelectionTool>();
    ASSERT_NE(tool, nullptr);
    tool->setComponentMode(PathComponent);
    // Moving the manager back to points gives the next activation something to change; the path
    // mode found afterwards can then come only from the carried index.
    core::selection()->setSelectionMode(PointComponent);
    // This activation replaces the first instance, so the earlier pointer must not be used from
    // here on.
    auto* again = activate<ComponentSelectionTool>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parameterValue(0).toInt(), 3);
    EXPECT_EQ(core::selection()->selectionMode(), PathComponent);
    EXPECT_EQ(again->selectionLayerFeatures(), 0x44810u);
    // The manager hands the last values to the next instance of this tool, so it is left on the
    // first level.
    again->setComponentMode(PointComponent);
}

} // namespace selection_tools_test
} // namespace krel
