// The text module in the running program, used as a person would: the text
// tool taken from the tool manager draws text nodes on the viewport canvas
// with the mouse, shows the size it sets, hands its font and alignments to
// the node it made, is one undo step, and sits in the tool bar with its
// icon; its alignment choices are icons.

#include "studio/command_manager/command_fixture.h"
#include "support/event_loop.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameter_views/option_parameter_view.h"
#include "studio/parameters/option_parameter.h"
#include "studio/tools/node_tool.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_controller.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolBar>

#include <functional>
#include <memory>

namespace krel::test {
namespace lettering_program_test {

// These tests send mouse events to the viewport's canvas and then read the text nodes that appear
// in the scene. A test opens a scene and calls textTool(), which finds the canvas and activates
// the tool; drag() and click() need that canvas, so they come after it. Each gesture ends by
// letting the event loop settle, and only then are the nodes read. Node and tool parameters are
// addressed by number: on the node 5 is the text, 6 the position, 7 the font, 8 the size, 12 the
// vertical and 13 the horizontal alignment.
const QByteArray kTextTool = QByteArrayLiteral("krel.plugin.tool.text");
const QByteArray kText = QByteArrayLiteral("krel.plugin.node.text");

// Where the scene's origin shows on the canvas.
const QPoint kOrigin(20, 20);

class LetteringInTheProgram : public CommandTest
{
protected:
    void TearDown() override
    {
        // The tool and the selection are dropped and pending events handled while the scene and
        // the viewport still exist; the base fixture takes its part down last.
        core::tools()->setTool(nullptr);
        core::selection()->clearSelection();
        settle();
        CommandTest::TearDown();
    }

    // The main window's viewport panel at scale 1 with snapping off and the
    // scene origin at kOrigin, and the text tool active through the tool
    // manager.
    Tool* textTool()
    {
        // The call also fills m_canvas. When it gives no controller, one found by an earlier call
        // is kept.
        if (ViewportController* c = showViewportPanel(kOrigin, m_canvas))
            m_viewport = c;
        if (!m_viewport)
            return nullptr;
        core::tools()->activateTool(kTextTool);
        settle();
        Tool* tool = core::tools()->currentTool();
        // Activation is requested by id, so the result is checked: callers get null if another
        // tool, or none, ended up current.
        return tool && tool->id() == kTextTool ? tool : nullptr;
    }

    // Where the scene point shows on the canvas now (a relayout re-derives
    // the view from the canvas's size).
    QPoint onCanvas(double x, double y) const
    {
        // Without a viewport the point is only shifted by kOrigin and cut to whole pixels: (50,
        // 80) becomes (70, 100).
        return m_viewport ? canvasPoint(m_viewport, point_d(x, y)) : kOrigin + QPoint(int(x), int(y));
    }

    void sendMove(const QPoint& p, Qt::MouseButtons buttons)
    {
        // The real cursor moves along with the event, so code that asks for the global cursor
        // position sees the same place as code that reads the event.
        QCursor::setPos(m_canvas->mapToGlobal(p));
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(m_canvas->mapToGlobal(p)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &move);
    }

    // A drag of the left button between two canvas points; `held` runs
    // before the button is released.
    void drag(const QPoint& from, const QPoint& to, const std::function<void()>& held = {})
    {
        // A move with no button held comes first, so the tool has seen the pointer at the press
        // point before the press.
        sendMove(from, Qt::NoButton);
        QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, from);
        // Four even steps, the last exactly on the target. An offset of (30, 40) passes through
        // (8, 10), (15, 20) and (23, 30), as dividing a QPoint rounds to the nearest pixel.
        for (int step = 1; step <= 4; ++step)
            sendMove(from + (to - from) * step / 4, Qt::LeftButton);
        if (held)
            held();
        QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }

    // Press and release fall on the same point with no move between them, which is what separates
    // a click from a drag here.
    void click(const QPoint& at)
    {
        sendMove(at, Qt::NoButton);
        QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    // The nodes keep the scene's order. The tests take last() as the newest drawing, so they rely
    // on new nodes being appended.
    QList<Node*> textNodes() const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kText)
                found.append(node);
        return found;
    }

    static point_d positionOf(Node* node) { return node->parameterValue(6).value<point_d>(); }

    QWidget* m_canvas = nullptr;
    ViewportController* m_viewport = nullptr;
};

TEST_F(LetteringInTheProgram, ADragPlacesATextNodeAtThePressSizedByTheDrag)
{
    openScene();
    Tool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    // Taken after the tool is active, so that the comparison after the undo covers the drawing
    // alone.
    const QByteArray before = record();

    QStringList titles;
    QStringList texts;
    // The feedback is copied while the button is still down, since it describes the drag in
    // progress. If there is none, both lists stay empty and the expectations below fail.
    drag(onCanvas(50, 80), onCanvas(80, 120), [&] {
        if (ToolFeedbackInfo* feedback = core().gui()->toolFeedback()) {
            titles = feedback->titles();
            texts = feedback->texts();
        }
    });
    const QList<Node*> nodes = textNodes();
    ASSERT_EQ(nodes.size(), 1);
    Node* node = nodes.first();
    EXPECT_EQ(positionOf(node), point_d(50, 80));
    // The size is the length of the drag: 30 across and 40 down give 50.
    EXPECT_DOUBLE_EQ(node->parameterValue(8).toDouble(), 50.0);
    EXPECT_EQ(node->parameterValue(5).toString(), QStringLiteral("Text"));
    ASSERT_NE(node->layer(), nullptr) << "the node is drawn into a layer of its own";
    EXPECT_EQ(titles, QStringList {QStringLiteral("Font Size: ")});
    EXPECT_EQ(texts, QStringList {QStringLiteral("50 px")});
    EXPECT_EQ(texts, QStringList {m_viewport->convertAndLabel(50.0)});

    UndoManager::current()->undo();
    settle();
    EXPECT_TRUE(textNodes().isEmpty());
    EXPECT_EQ(record(), before) << "one undo step restores the scene's record";
}

TEST_F(LetteringInTheProgram, APressWithoutAMoveLeavesTheDefaultSizeAtThePress)
{
    openScene();
    Tool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    click(onCanvas(30, 40));
    ASSERT_EQ(textNodes().size(), 1) << "a click on a fresh tool places a text";
    Node* first = textNodes().first();
    EXPECT_EQ(positionOf(first), point_d(30, 40));
    EXPECT_DOUBLE_EQ(first->parameterValue(8).toDouble(), 72.0);

    // After a drawing a click still places a text of its own at its point.
    drag(onCanvas(10, 10), onCanvas(10, 30));
    // The drag before it was 20 long. A click that took over that size, instead of the default 72,
    // would show up here.
    click(onCanvas(100, 60));
    const QList<Node*> nodes = textNodes();
    ASSERT_EQ(nodes.size(), 3);
    Node* last = nodes.last();
    EXPECT_EQ(positionOf(last), point_d(100, 60));
    EXPECT_DOUBLE_EQ(last->parameterValue(8).toDouble(), 72.0);
    EXPECT_DOUBLE_EQ(nodes.at(1)->parameterValue(8).toDouble(), 20.0);

    // A drag that comes back to its press keeps the size it had reached.
    const QPoint press = onCanvas(150, 30);
    // Sent by hand because drag() goes straight to its end point. The pointer moves (30, 40) away,
    // a length of 50, and returns to the press, where the distance is 0; the node must keep 50.
    sendMove(press, Qt::NoButton);
    QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, press);
    sendMove(press + QPoint(30, 40), Qt::LeftButton);
    sendMove(press, Qt::LeftButton);
    QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::NoModifier, press);
    settle();
    ASSERT_EQ(textNodes().size(), 4);
    EXPECT_EQ(positionOf(textNodes().last()), point_d(150, 30));
    EXPECT_DOUBLE_EQ(textNodes().last()->parameterValue(8).toDouble(), 50.0);
}

TEST_F(LetteringInTheProgram, TheToolsFontAndAlignmentsGoToTheNodeItMadeLast)
{
    openScene();
    Tool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    drag(onCanvas(10, 10), onCanvas(40, 10));
    drag(onCanvas(60, 50), onCanvas(60, 90));
    const QList<Node*> nodes = textNodes();
    ASSERT_EQ(nodes.size(), 2);

    // The tool's own numbers differ from the node's: 0 goes to the node's 13, 1 to its 12 and 2 to
    // its 7.
    tool->setParameterValue(0, 2);
    EXPECT_EQ(nodes.last()->parameterValue(13).toInt(), 2);
    tool->setParameterValue(1, 1);
    EXPECT_EQ(nodes.last()->parameterValue(12).toInt(), 1);
    const QString font = QStringLiteral("DejaVu Sans,20,-1,5,50,0,0,0,0,0");
    tool->setParameterValue(2, font);
    EXPECT_EQ(nodes.last()->parameterValue(7).toString(), font);
    EXPECT_EQ(nodes.first()->parameterValue(13).toInt(), 0) << "an earlier drawing keeps its own";
    EXPECT_EQ(nodes.first()->parameterValue(7).toString(), QString());

    // The next drawing starts from the tool's values.
    drag(onCanvas(100, 50), onCanvas(100, 80));
    ASSERT_EQ(textNodes().size(), 3);
    Node* next = textNodes().last();
    EXPECT_EQ(next->parameterValue(13).toInt(), 2);
    EXPECT_EQ(next->parameterValue(12).toInt(), 1);
    EXPECT_EQ(next->parameterValue(7).toString(), font);
}

TEST_F(LetteringInTheProgram, TheToolShowsItsFontInOneRowAndItsAlignmentsAsIcons)
{
    openScene();
    Tool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Font"));
    EXPECT_EQ(tool->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Horizontal"));
    EXPECT_EQ(tool->parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Vertical"));
    // Checked first because first() needs a non-empty list.
    ASSERT_FALSE(tool->hint().options.isEmpty());
    EXPECT_EQ(tool->hint().options.first().text(), QStringLiteral("Click and drag to draw shape."));
    EXPECT_TRUE(tool->keyTriggersMouseMove());
    EXPECT_TRUE(tool->useContinuousSnapping());
    EXPECT_EQ(tool->selectionLayerFeatures(), 0x204000u);
    auto* nodeTool = dynamic_cast<NodeTool*>(tool);
    ASSERT_NE(nodeTool, nullptr);
    EXPECT_EQ(nodeTool->nodeType(), kText);
    EXPECT_EQ(nodeTool->selectionMode(), NodeTool::SelectCreated);

    std::unique_ptr<ParameterView> view(tool->createParameterView(2, ToolbarTarget, tool, 0));
    auto* font = dynamic_cast<FontParameterView*>(view.get());
    ASSERT_NE(font, nullptr);
    EXPECT_NE(dynamic_cast<QHBoxLayout*>(font->layout()), nullptr);
    font->show();
    settle();
    // Positions mean something only once the layout has run, hence the show and settle before.
    // Equal vertical centres put both boxes in one row.
    EXPECT_EQ(font->familyBox()->geometry().center().y(), font->styleBox()->geometry().center().y())
        << "family and style sit side by side";
    // The view was made for the tool's parameter, so it goes while the tool is still current.
    view.reset();

    const struct
    {
        unsigned int id;
        QStringList texts;
    } choices[] = {{0, {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")}},
                   {1, {QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")}}};
    for (const auto& choice : choices) {
        EXPECT_EQ(tool->parameterData(choice.id, Parameter::ViewFlagsRole).toInt(), 4);
        auto* option = dynamic_cast<OptionParameter*>(tool->parameter(choice.id));
        ASSERT_NE(option, nullptr);
        const QStringList labels = option->options();
        // Fatal, so that the indexing below stays inside the list.
        ASSERT_EQ(labels.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Each label does two jobs: it names an icon that can be drawn, and its translation is
            // the word a user reads.
            EXPECT_TRUE(optionLabelIsIcon(labels.at(i))) << labels.at(i).toStdString();
            EXPECT_FALSE(createIcon(labels.at(i).toLatin1(), QSize(32, 32)).isNull());
            EXPECT_EQ(translateString(labels.at(i).toUtf8()), choice.texts.at(i));
        }
    }
}

TEST_F(LetteringInTheProgram, TheToolSitsInTheToolBarWithItsIcon)
{
    QAction* action = core::tools()->actionForToolId(kTextTool);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Text Tool"));
    EXPECT_FALSE(action->icon().isNull());
    bool inToolBar = false;
    // The tool bar is not known by name, so every tool bar under every top-level window is
    // searched for the action.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QToolBar* bar : top->findChildren<QToolBar*>())
            inToolBar = inToolBar || bar->actions().contains(action);
    EXPECT_TRUE(inToolBar);
    // textTool() is not called in this test, so the action alone has to make the tool current.
    action->trigger();
    settle();
    ASSERT_NE(core::tools()->currentTool(), nullptr);
    EXPECT_EQ(core::tools()->currentTool()->id(), kTextTool);
}

} // namespace lettering_program_test
} // namespace krel::test
