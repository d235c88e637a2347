// The time, status, undo, quick-toolbar and help panels driven as a person
// uses them, and the undo, quit and startup-layout commands, inside the
// running application.

#include "plugins/standard/commands/application/save_startup_layout.h"
#include "plugins/standard/commands/graph/undo_step_command.h"
#include "plugins/standard/panels/frames_bar.h"
#include "plugins/standard/panels/help_panel.h"
#include "plugins/standard/panels/quick_toolbar.h"
#include "plugins/standard/panels/status_panel.h"
#include "plugins/standard/panels/time_panel.h"
#include "plugins/standard/panels/undo_model.h"
#include "plugins/standard/panels/undo_panel.h"
#include "plugins/standard/plugin/krel_plugins.h"
#include "plugins/standard/plugin/registration_table.h"

#include "tests/studio/command_manager/program_scene_support.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/layer.h"
#include "studio/widgets/dialog_button.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/toolbar.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace app_panels_test {

// The image is filled first because a new QImage holds undefined pixels. A fixed background also
// lets two renderings be compared pixel by pixel where the widget paints nothing.
QImage imageOf(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    w->render(&image);
    return image;
}

// Accepts nearly white pixels, so slight blending at a tick's edge does not fail a test, while a
// grey does.
bool isWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// Fixture for panels and commands inside the running application. The standard plugins are
// registered in a registry of the fixture's own, which makeCommand() draws from, while scenes, the
// controller, selection, help and tools are reached through the application's shared objects.
// State left in those carries over to the next test, so tests set the frame, mode or tool they
// depend on.
class AppPanels : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A hint left by an earlier test would otherwise be in the status panel's first picture.
        core::help()->clearHint();
        PluginFactory* previous = PluginFactory::installed();
        // The registry is swapped in only while the rows are registered; the application's own
        // factory is put back straight after, so the rest of the program keeps working with it.
        PluginFactory::install(&m_registry);
        registerStandardRows(*std::make_unique<KrelPlugins>());
        PluginFactory::install(previous);
    }
    void TearDown() override
    {
        // Commands go first and panels next, while the project they may refer to is still open. A
        // panel that was already destroyed has turned its QPointer null, and deleting null does
        // nothing.
        m_commands.clear();
        for (QPointer<Panel>& p : m_panels)
            delete p.data();
        // Some tests close the project themselves, so there may be none left here.
        if (Project::current())
            core().closeProject(false);
        settle();
        WidgetTest::TearDown();
    }

    // Shows a panel at a fixed size and waits until it is exposed, so that its layout is final
    // before a test clicks or samples by position. The fixture deletes the panel in TearDown();
    // the caller only borrows it.
    template <class P>
    P* panel(P* p, const QSize& size)
    {
        m_panels.append(p);
        // The dock takes the panel's menu bar in the program.
        p->menubar()->hide();
        p->init();
        p->resize(size);
        p->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p));
        settle();
        return p;
    }
    // The returned pointer is borrowed from m_commands and lasts until TearDown(). Tests check it
    // for null before use, since an id that yields no command ends up as an empty entry.
    Command* makeCommand(const char* id)
    {
        m_commands.emplace_back(m_registry.createCommand(&m_container, id));
        return m_commands.back().get();
    }
    // Opens a new 300 x 200 scene as a library item with the given frame range. The modified flag
    // is cleared after the range is set, so a test can read a later true as an edit made by the
    // panel.
    Scene* scene(int first, int last)
    {
        Scene* s = openSceneItem([] { return static_cast<Scene*>(new GraphicScene()); }, 300, 200);
        s->setFirstFrame(first);
        s->setLastFrame(last);
        Project::current()->setModifiedSinceSave(false);
        settle();
        return s;
    }
    // A drag on the widget with the button held, as the mouse sends it.
    static void drag(QWidget* w, const QList<QPoint>& points)
    {
        // `points` must not be empty: the first is the press, the others are moves, and the
        // release repeats the last position.
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, points.first());
        for (const QPoint& p : points.mid(1)) {
            // A move event reports no button as its cause; the held left button belongs in the
            // separate buttons argument, which is how a widget tells a drag from hovering.
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w, &move);
        }
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, points.last());
    }

    // Declared before m_container and m_commands, so both the registry and the container outlive
    // the commands if they are destroyed with the fixture.
    PluginFactory m_registry;
    CommandContainer m_container {nullptr, QByteArrayLiteral("krel.test.app_panels")};
    std::vector<std::unique_ptr<Command>> m_commands;
    // Guarded pointers, because a panel may be destroyed before TearDown() gets to it.
    QList<QPointer<Panel>> m_panels;
};

// ---- Time panel ----

struct RulerCase
{
    // The first two fields are the range given to the ruler, the other three the values expected
    // from it at a width of 500 pixels.
    int first;
    int last;
    // Width of one frame in pixels. A range includes both its ends, so 0 to 100 is 101 cells.
    double cell;
    int step;
    int offset;
};

class FramesRuler : public AppPanels, public ::testing::WithParamInterface<RulerCase>
{
};

TEST_P(FramesRuler, CellsTicksAndLabelsFollowTheRange)
{
    const RulerCase c = GetParam();
    FramesBar bar;
    bar.resize(500, 28);
    bar.setStartFrame(c.first);
    bar.setEndFrame(c.last);
    EXPECT_NEAR(bar.cellWidth(), c.cell, 1e-9);
    EXPECT_EQ(bar.labelStep(), c.step);
    EXPECT_EQ(bar.tickOffset(), c.offset);
    // A frame range of one frame or less still paints.
    const QImage image = imageOf(&bar);
    EXPECT_EQ(image.size(), QSize(500, 28));
}

// Three of the widths are 500 divided by the frame count: 101, 51 and 1. The range 0 to 1000 is
// different: an even share would be about half a pixel, yet the cell is 2 pixels wide, so frame 50
// sits at x = 100 and labels come every 50 frames.
INSTANTIATE_TEST_SUITE_P(Ranges, FramesRuler,
                         ::testing::Values(RulerCase {0, 100, 500.0 / 101.0, 5, 2},
                                           RulerCase {0, 1000, 2.0, 50, 0},
                                           RulerCase {-10, 40, 500.0 / 51.0, 5, 5},
                                           RulerCase {7, 7, 500.0, 5, 0}));

TEST_F(AppPanels, TheRulerDrawsLongTicksOnLabelledFramesAndShortOnesBetween)
{
    // The start frame is not set, so the positions below rely on a new ruler starting at frame 0.
    FramesBar bar;
    bar.resize(500, 28);
    bar.setEndFrame(100);
    // 0..100: every fifth frame is a long tick, at the cell's offset.
    QImage image = imageOf(&bar);
    for (int i : {5, 10, 50, 100}) {
        // The product is truncated before the offset is added: frame 10 begins at 49.5, so its
        // tick is at 49 + 2 = 51, and frame 100 begins at 495.05, so its tick is at 497.
        const int x = int(i * (500.0 / 101.0)) + 2;
        EXPECT_TRUE(isWhite(image.pixel(x, 8))) << "long tick at frame " << i;
    }
    // 0..1000: the long ticks fall every 50 frames, short ones between.
    bar.setEndFrame(1000);
    image = imageOf(&bar);
    // Cells are 2 pixels wide here with no offset, so frame 5 is at x = 10. Height tells the ticks
    // apart: a short one is white at y = 3 but no longer at y = 8, where a long one still is.
    EXPECT_TRUE(isWhite(image.pixel(10, 3)));
    EXPECT_FALSE(isWhite(image.pixel(10, 8))) << "frame 5 is a short tick";
    EXPECT_TRUE(isWhite(image.pixel(100, 8))) << "frame 50 is a long tick";
    // The current frame's marker.
    EXPECT_EQ(QColor(image.pixel(1, 5)), QColor(Qt::green));
}

// The labels name frames, not offsets into the range: on a ruler from
// frame 5 the label five cells in reads 10, drawn as the label of frame 10
// is drawn on a ruler from frame 0.
TEST_F(AppPanels, TheRulerLabelsTheFramesOfARangeThatDoesNotStartAtZero)
{
    FramesBar shifted;
    shifted.resize(500, 28);
    shifted.setStartFrame(5);
    shifted.setEndFrame(60);
    FramesBar fromZero;
    fromZero.resize(500, 28);
    fromZero.setEndFrame(60);
    ASSERT_EQ(shifted.labelStep(), 5);
    ASSERT_EQ(fromZero.labelStep(), 5);
    // Cuts out 20 x 18 pixels around the tick `cells` cells in, from y = 10 down. The rulers have
    // 56 and 61 cells, so their ticks are spaced differently and whole images could not match;
    // only the area of the label can.
    const auto labelOf = [](FramesBar& bar, int cells) {
        const int x = int(std::trunc(cells * bar.cellWidth())) + bar.tickOffset();
        return imageOf(&bar).copy(QRect(x - 10, 10, 20, 18));
    };
    const QImage ten = labelOf(fromZero, 10);
    // Five cells from frame 5 and ten cells from frame 0 are both frame 10.
    EXPECT_EQ(labelOf(shifted, 5), ten);
    EXPECT_NE(labelOf(shifted, 10), ten) << "the label ten cells in reads 15";
    EXPECT_NE(labelOf(fromZero, 5), ten) << "the labels differ at all";
}

TEST_F(AppPanels, TimePanelShowsTheScenesRangeAndWritesOnlyEdits)
{
    // The negative first frame matters: a box whose minimum stayed at 0 would show the wrong value
    // and might write it back.
    Scene* s = scene(-10, 40);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    EXPECT_EQ(time->scene(), s);
    EXPECT_EQ(time->firstFrameBox()->value(), -10.0);
    EXPECT_EQ(time->lastFrameBox()->value(), 40.0);
    // The scene is read again after the panel has filled its boxes, to catch a box that sends its
    // value back while being set.
    EXPECT_EQ(s->firstFrame(), -10);
    EXPECT_EQ(s->lastFrame(), 40);
    EXPECT_EQ(time->framesBar()->startFrame(), -10);
    EXPECT_EQ(time->framesBar()->endFrame(), 40);
    EXPECT_FALSE(Project::current()->isModifiedSinceSave()) << "showing the range is not an edit";

    // Typing a first frame moves the ruler's origin and the scene's.
    QLineEdit* edit = lineEditOf(time->firstFrameBox());
    // Selecting everything makes the typed digit replace "-10" instead of being inserted into it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(s->firstFrame(), 5);
    EXPECT_EQ(time->framesBar()->startFrame(), 5);
}

// A scene of frames 5 to 60, as a reopened project shows it: the current
// frame is the range's first, in the box and on the ruler, and a panel
// opened after the controller moved on shows the frame it moved to.
TEST_F(AppPanels, TimePanelShowsTheControllersFrameInsideTheScenesRange)
{
    scene(0, 100);
    CacheController* controller = core::controller();
    // The controller keeps its frame from scene to scene, and so from the
    // test before.
    controller->gotoFrame(0);
    settle();
    ASSERT_EQ(controller->requestedFrame(), 0.0);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    // The program stands at frame 0 when the scene of frames 5 to 60 opens.
    auto* late = new GraphicScene();
    late->initGraph(300, 200, RGBA8);
    late->setName(QStringLiteral("Late"));
    late->setFirstFrame(5);
    late->setLastFrame(60);
    auto* item = new NodeLibraryItem(late, NodeLibraryItem::TypeId, QString());
    Project::current()->library()->addItem(item, Project::current()->library()->rootFolder());
    // Cleared after the item is added and before it is opened, so the last expectation covers the
    // opening and the frame changes.
    Project::current()->setModifiedSinceSave(false);
    item->edit();
    settle();
    ASSERT_EQ(time->scene(), late);
    // Frame 0 lies outside 5 to 60, so opening the scene moves the controller to 5, and the box
    // and the ruler follow.
    EXPECT_EQ(controller->requestedFrame(), 5.0);
    EXPECT_EQ(time->currentFrameBox()->value(), 5.0);
    EXPECT_EQ(time->framesBar()->currentFrame(), 5);

    // Frame 33 is inside the range and stays as it is. The second panel is created after the move
    // has settled, so it has to read the controller's frame on its own and cannot wait for a
    // change signal.
    controller->gotoFrame(33);
    settle();
    auto* later = panel(new TimePanel(), QSize(700, 40));
    EXPECT_EQ(later->currentFrameBox()->value(), 33.0);
    EXPECT_EQ(later->framesBar()->currentFrame(), 33);
    EXPECT_FALSE(Project::current()->isModifiedSinceSave()) << "showing the frame is not an edit";
}

TEST_F(AppPanels, ClickingAndDraggingTheRulerMovesTheControllerWhichDoesNotEchoBack)
{
    scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    CacheController* controller = core::controller();
    FramesBar* bar = time->framesBar();
    ASSERT_TRUE(bar->isEnabled());
    const int w = bar->width();
    const int y = bar->height() / 2;

    // With 101 frames a cell is w / 101 wide, so the middle falls at 50.5 cells, which is frame
    // 50. The last pixel, w - 1, is still within cell 100, and pixel 0 is in cell 0.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(w / 2, y));
    EXPECT_EQ(bar->currentFrame(), 50);
    EXPECT_EQ(controller->requestedFrame(), 50.0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(w - 1, y));
    EXPECT_EQ(bar->currentFrame(), 100);
    EXPECT_EQ(controller->requestedFrame(), 100.0);
    EXPECT_EQ(time->currentFrameBox()->value(), 100.0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
    EXPECT_EQ(bar->currentFrame(), 0);
    EXPECT_EQ(time->currentFrameBox()->value(), 0.0);

    // The spy starts after the clicks, so entry 0 is the press of the drag and entry 1 its first
    // move.
    QSignalSpy frames(bar, &FramesBar::frameChanged);
    drag(bar, {QPoint(w / 4, y), QPoint(w / 2, y), QPoint(3 * w / 4, y)});
    ASSERT_GE(frames.size(), 3);
    // The expected frames come from the ruler's own mapping, because its width depends on the
    // panel's layout. At least three signals are asked for, not exactly three, which leaves room
    // for one from the release.
    EXPECT_EQ(frames.at(0).at(0).toInt(), bar->handleMouse(QPoint(w / 4, y)));
    EXPECT_EQ(frames.at(1).at(0).toInt(), bar->handleMouse(QPoint(w / 2, y)));
    EXPECT_EQ(bar->currentFrame(), bar->handleMouse(QPoint(3 * w / 4, y)));
    EXPECT_EQ(controller->requestedFrame(), double(bar->currentFrame()));

    // The controller moving on its own updates the ruler silently.
    frames.clear();
    controller->gotoFrame(42);
    settle();
    EXPECT_EQ(bar->currentFrame(), 42);
    EXPECT_EQ(time->currentFrameBox()->value(), 42.0);
    EXPECT_TRUE(frames.isEmpty());

    QTest::mouseClick(time->lastFrameButton(), Qt::LeftButton);
    EXPECT_EQ(controller->requestedFrame(), 100.0);
    EXPECT_EQ(bar->currentFrame(), 100);

    QTest::mouseClick(time->playButton(), Qt::LeftButton);
    EXPECT_TRUE(controller->isPlaying());
    // The second click also stops the shared controller, so it is not left playing for the tests
    // that follow.
    QTest::mouseClick(time->playButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->isPlaying());
}

// The range edited elsewhere than in the panel, in the scene's parameters
// or by undoing that edit, shows in the boxes and on the ruler at once, and
// showing it writes nothing back.
TEST_F(AppPanels, TimePanelFollowsTheScenesRangeEditedElsewhere)
{
    Scene* s = scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    UndoManager* undo = UndoManager::current();
    ASSERT_NE(undo, nullptr);
    // Only the change of the last frame is captured as an undo step. The first frame is changed
    // later, outside any capture, and the single undo below still has to bring back 100 as the
    // last frame.
    undo->startParameterCapture(s);
    s->setLastFrame(35);
    undo->endCapture();
    settle();
    EXPECT_EQ(time->lastFrameBox()->value(), 35.0);
    EXPECT_EQ(time->framesBar()->endFrame(), 35);
    s->setFirstFrame(-40);
    settle();
    EXPECT_EQ(time->firstFrameBox()->value(), -40.0);
    EXPECT_EQ(time->framesBar()->startFrame(), -40);
    // Showing the new first frame must not send the last-frame box's value into the scene.
    EXPECT_EQ(s->lastFrame(), 35) << "showing the range writes nothing back";

    undo->undo();
    settle();
    EXPECT_EQ(s->lastFrame(), 100);
    EXPECT_EQ(time->lastFrameBox()->value(), 100.0);
    EXPECT_EQ(time->framesBar()->endFrame(), 100);

    // A closed project's scene is heard no longer.
    ASSERT_TRUE(core().closeProject(false));
    settle();
    EXPECT_EQ(time->scene(), nullptr);
}

// A range typed into the boxes stays forwards: a last frame typed before
// the first is held at the first, a first frame typed past the last takes
// the last along, and the boxes and the ruler show what the scene keeps.
// Each frame is written once it is entered, not digit by digit.
TEST_F(AppPanels, TheTimePanelKeepsTheTypedRangeForwards)
{
    Scene* s = scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    struct Case
    {
        const char* what;
        // Chooses the box that is typed into: true for the last frame, false for the first.
        bool lastBox;
        const char* typed;
        // The range expected afterwards, starting from 0 to 100 in every case.
        int first;
        int last;
    };
    // In the first case -5 is below the first frame 0, so the last frame becomes 0. In the third,
    // 150 is past the last frame 100, so both become 150. The other two leave the untouched frame
    // alone.
    const Case cases[] = {
        {"a last frame before the first", true, "-5", 0, 0},
        {"a last frame after the first", true, "120", 0, 120},
        {"a first frame past the last", false, "150", 150, 150},
        {"a first frame before zero", false, "-20", -20, 100},
    };
    for (const Case& c : cases) {
        // The first frame is reset before the last one. After the case that ends at 150 to 150,
        // this passes through 0 to 150 and never through a backward range such as 150 to 100.
        s->setFirstFrame(0);
        s->setLastFrame(100);
        settle();
        // The cases share one panel, so this makes sure the reset has reached the boxes before the
        // next number is typed.
        ASSERT_EQ(time->firstFrameBox()->value(), 0.0) << c.what;
        ASSERT_EQ(time->lastFrameBox()->value(), 100.0) << c.what;
        CleanDoubleSpinBox* box = c.lastBox ? time->lastFrameBox() : time->firstFrameBox();
        QLineEdit* edit = lineEditOf(box);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(s->firstFrame(), 0) << c.what << ": nothing is written while typing";
        EXPECT_EQ(s->lastFrame(), 100) << c.what << ": nothing is written while typing";
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        EXPECT_EQ(s->firstFrame(), c.first) << c.what;
        EXPECT_EQ(s->lastFrame(), c.last) << c.what;
        // The box must show the frame that was kept and not the text that was typed: after "-5" it
        // reads 0.
        EXPECT_EQ(time->firstFrameBox()->value(), double(c.first)) << c.what;
        EXPECT_EQ(time->lastFrameBox()->value(), double(c.last)) << c.what;
        EXPECT_EQ(time->framesBar()->startFrame(), c.first) << c.what;
        EXPECT_EQ(time->framesBar()->endFrame(), c.last) << c.what;
    }
}

// A range typed into the boxes is one undo step each, and undo gives back
// the range of before, both frames where the typed one moved the other.
TEST_F(AppPanels, ARangeTypedIntoTheTimePanelIsUndone)
{
    Scene* s = scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    UndoManager* undo = UndoManager::current();
    ASSERT_NE(undo, nullptr);
    // Types a number and enters it with Return. Each call is one complete edit, and settling lets
    // the boxes and the ruler catch up before the next.
    const auto type = [&](CleanDoubleSpinBox* box, const char* typed) {
        QLineEdit* edit = lineEditOf(box);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(typed));
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    };
    // Steps are counted from the present index, so nothing is assumed about what the stack already
    // holds.
    const int before = undo->index();
    type(time->lastFrameBox(), "40");
    // Typing 40 gives 0 to 40. Typing 60 as the first frame then passes that end and takes it
    // along, giving 60 to 60; two frames change, but the index grows by one for it.
    type(time->firstFrameBox(), "60");
    ASSERT_EQ(s->firstFrame(), 60);
    ASSERT_EQ(s->lastFrame(), 60);
    EXPECT_EQ(undo->index(), before + 2);

    undo->undo();
    settle();
    // The undone step had moved both frames, so both come back: the first to 0 and the last to 40,
    // not to 100.
    EXPECT_EQ(s->firstFrame(), 0);
    EXPECT_EQ(s->lastFrame(), 40);
    EXPECT_EQ(time->firstFrameBox()->value(), 0.0);
    EXPECT_EQ(time->lastFrameBox()->value(), 40.0);
    undo->undo();
    settle();
    EXPECT_EQ(s->lastFrame(), 100);
    EXPECT_EQ(time->framesBar()->endFrame(), 100);
    undo->redo();
    undo->redo();
    settle();
    EXPECT_EQ(s->firstFrame(), 60);
    EXPECT_EQ(s->lastFrame(), 60);

    // A frame typed again as it stands makes no step.
    const int now = undo->index();
    type(time->firstFrameBox(), "60");
    EXPECT_EQ(undo->index(), now);
}

// The frame field goes to the frame typed into it once it is entered, not
// at every digit; letters are no frame, and the arrow keys step one frame.
TEST_F(AppPanels, TypingAFrameIntoTheFrameFieldGoesThere)
{
    scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    CacheController* controller = core::controller();
    // The controller keeps its frame between scenes, so the starting point is set here and checked
    // below.
    controller->gotoFrame(0);
    settle();
    ASSERT_EQ(controller->requestedFrame(), 0.0);
    QLineEdit* edit = lineEditOf(time->currentFrameBox());
    ASSERT_TRUE(edit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("37"));
    EXPECT_EQ(controller->requestedFrame(), 0.0) << "no frame is gone to before the number is entered";
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(controller->requestedFrame(), 37.0);
    EXPECT_EQ(time->framesBar()->currentFrame(), 37);
    EXPECT_EQ(time->currentFrameBox()->value(), 37.0);

    // Whether the letters are refused as they are typed or dropped on Return, the controller has
    // to stay at 37.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("xyz"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(controller->requestedFrame(), 37.0);

    // Reaching 38 also shows that the field recovered its number after the letters, since the step
    // starts from 37.
    QTest::keyClick(edit, Qt::Key_Up);
    settle();
    EXPECT_EQ(controller->requestedFrame(), 38.0);
    EXPECT_EQ(time->framesBar()->currentFrame(), 38);

    // The controller moving on shows in the field without asking again.
    QSignalSpy frames(controller, &CacheController::frameChanged);
    controller->gotoFrame(12);
    settle();
    EXPECT_EQ(time->currentFrameBox()->value(), 12.0);
    EXPECT_EQ(frames.size(), 1);
}

// The scene that plays is deleted from the library: playback ends with
// it, the play button says so, and the next scene plays with one click.
// The range boxes reach the deleted scene no longer.
TEST_F(AppPanels, DeletingThePlayingSceneReleasesThePlayButtonAndTheRange)
{
    Scene* s = scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    CacheController* controller = core::controller();
    QTest::mouseClick(time->playButton(), Qt::LeftButton);
    ASSERT_TRUE(controller->isPlaying());
    ASSERT_TRUE(time->playButton()->isChecked());

    // The library is searched by node pointer, because the scene's item was not kept when it was
    // opened. The cast relies on the search returning only items of the NodeLibraryItem type.
    LibraryItem* item = nullptr;
    for (LibraryItem* found : Project::current()->library()->findItemsByType(NodeLibraryItem::TypeId))
        if (static_cast<NodeLibraryItem*>(found)->node() == s)
            item = found;
    ASSERT_NE(item, nullptr);
    // The scene goes with its item, so `s` is not used after this line.
    item->deleteItem();
    settle();
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_FALSE(time->playButton()->isChecked());
    EXPECT_EQ(time->scene(), nullptr);

    // Another scene of the same project, opened.
    auto* next = new GraphicScene();
    next->initGraph(300, 200, RGBA8);
    next->setName(QStringLiteral("Next"));
    auto* nextItem = new NodeLibraryItem(next, NodeLibraryItem::TypeId, QString());
    Project::current()->library()->addItem(nextItem, Project::current()->library()->rootFolder());
    nextItem->edit();
    settle();
    ASSERT_EQ(time->scene(), next);
    // A button left checked would use this click up by unchecking itself, and playback would need
    // a second one.
    QTest::mouseClick(time->playButton(), Qt::LeftButton);
    EXPECT_TRUE(controller->isPlaying()) << "one click plays the next scene";
    EXPECT_TRUE(time->playButton()->isChecked());
    QTest::mouseClick(time->playButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->isPlaying());
}

TEST_F(AppPanels, WithoutAnActiveGraphEveryTimeControlIsDisabled)
{
    scene(0, 100);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    // The pointers are collected while a scene is open. The controls belong to the panel, which
    // outlives the project, so the same list serves for both checks.
    const QList<QWidget*> controls {time->currentFrameBox(),    time->framesBar(),        time->firstFrameButton(),
                                    time->previousFrameButton(), time->playButton(),       time->nextFrameButton(),
                                    time->lastFrameButton(),     time->firstFrameBox(),    time->lastFrameBox()};
    for (QWidget* c : controls)
        EXPECT_TRUE(c->isEnabled());
    // Closing the project takes the active graph away, which has to disable the buttons, the boxes
    // and the ruler alike.
    ASSERT_TRUE(core().closeProject(false));
    settle();
    for (QWidget* c : controls)
        EXPECT_FALSE(c->isEnabled());
    // The range boxes reach no scene once it is gone.
    time->firstFrameBox()->setValue(3);
    EXPECT_EQ(time->scene(), nullptr);
}

TEST_F(AppPanels, ASingleFrameRangePaintsWithoutFault)
{
    // Last minus first is 0 here, so anything that divided by the difference instead of the frame
    // count would break. The one cell fills the whole ruler, and a click at x = 5 can only mean
    // frame 7.
    scene(7, 7);
    auto* time = panel(new TimePanel(), QSize(700, 40));
    EXPECT_EQ(time->framesBar()->tickOffset(), 0);
    const QImage image = imageOf(time);
    EXPECT_FALSE(image.isNull());
    QTest::mouseClick(time->framesBar(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(time->framesBar()->currentFrame(), 7);
}

// ---- Status panel ----

HelpHint hint(const QList<HintOption>& options, int step, int steps)
{
    HelpHint h;
    h.options = options;
    h.value = step;
    h.total = steps;
    return h;
}

TEST_F(AppPanels, StepCirclesAndTheFirstOptionSitWhereTheStripPlacesThem)
{
    auto* status = panel(new StatusPanel(), QSize(400, 24));
    // The strip without a hint is the reference: the checks below look for pixels that differ from
    // it and assume no background colour.
    const QImage empty = imageOf(status);
    core::help()->setHint(hint({HintOption(QStringLiteral("Move"), QList<HintOption::ActionCode> {HintOption::Shift})}, 2, 3));
    settle();
    ASSERT_EQ(status->stepCount(), 3);
    const QImage image = imageOf(status);
    // The circles are centred 22 pixels apart, at x = 12, 34 and 56. The hint is at step 2 of 3,
    // so the middle one is green and the others grey.
    EXPECT_EQ(QColor(image.pixel(12, 12)), QColor(Qt::gray));
    EXPECT_EQ(QColor(image.pixel(34, 12)), QColor(52, 138, 52));
    EXPECT_EQ(QColor(image.pixel(56, 12)), QColor(Qt::gray));
    // Between the last circle and the first key cap nothing is drawn.
    for (int x = 73; x <= 80; ++x)
        for (int y = 0; y < 24; ++y)
            ASSERT_EQ(image.pixel(x, y), empty.pixel(x, y)) << x << "," << y;
    // The key cap's left edge, 4 pixels before the option's start at 86.
    bool edge = false;
    // Three columns around x = 82 are searched, so the edge may fall a pixel to either side.
    for (int x = 81; x <= 83; ++x)
        edge = edge || image.pixel(x, 12) != empty.pixel(x, 12);
    EXPECT_TRUE(edge);
}

TEST_F(AppPanels, TheControlCodeIsTheCommandKeyPictureInAKeyCap)
{
    auto* status = panel(new StatusPanel(), QSize(400, 24));
    const QImage empty = imageOf(status);
    // Without steps no circles are drawn, and the first option starts at x = 10 instead of 86.
    core::help()->setHint(hint({HintOption(QStringLiteral("Copy"), QList<HintOption::ActionCode> {HintOption::Ctrl})}, -1, 0));
    settle();
    const QImage image = imageOf(status);
    // The cap frames the 18-pixel picture at x 10: its left edge at 6,
    // from y 1 to 22.
    bool edge = false;
    for (int x = 5; x <= 7; ++x)
        edge = edge || image.pixel(x, 12) != empty.pixel(x, 12);
    // Left of the cap the strip must be untouched, which fixes the edge from the other side as
    // well.
    for (int x = 0; x <= 4; ++x)
        EXPECT_EQ(image.pixel(x, 12), empty.pixel(x, 12)) << x;
    EXPECT_TRUE(edge);
    // The picture is loaded only to make sure the resource exists; a missing one would leave the
    // cap empty.
    const QImage picture = QImage(QStringLiteral(":/plugin_resources/icons/command-key.png"));
    ASSERT_FALSE(picture.isNull());
    int changed = 0;
    // Covers the 18 x 18 pixels of the picture, x 10 to 27 and y 3 to 20. Counting changed pixels,
    // and not comparing them with the file, allows for scaling and blending.
    for (int x = 10; x < 28; ++x)
        for (int y = 3; y < 21; ++y)
            changed += image.pixel(x, y) != empty.pixel(x, y);
    EXPECT_GT(changed, 10) << "the picture is drawn inside the cap";
}

TEST_F(AppPanels, AClearFollowedByTheSameHintChangesNothingAndAClearAloneEmptiesLater)
{
    auto* status = panel(new StatusPanel(), QSize(400, 24));
    HelpManager* help = core::help();
    const HelpHint first = hint({HintOption(QStringLiteral("Drag"), QList<HintOption::ActionCode> {HintOption::Drag})}, 1, 2);
    help->setHint(first);
    settle();
    ASSERT_EQ(status->options().size(), 1);
    // A clear only starts a delay. The options stay up meanwhile, so a tool that clears and sets
    // the same hint again causes no flicker.
    help->clearHint();
    EXPECT_TRUE(status->isClearPending());
    help->setHint(first);
    EXPECT_FALSE(status->isClearPending()) << "the clear is called off";
    settle();
    EXPECT_EQ(status->options().size(), 1);

    // Only the step differs: the strip keeps its step.
    status->hintsChanged(hint(first.options, 2, 2));
    EXPECT_EQ(status->currentStep(), 1);

    help->clearHint();
    // The clock starts just after the delay has begun, and timers may fire slightly early, hence
    // the 20 ms of tolerance below. The timeout of 3000 ms only keeps a clear that never comes
    // from hanging the test.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(status->options().size(), 1);
    EXPECT_TRUE(spinUntil([&] { return status->options().isEmpty(); }, 3000));
    EXPECT_GE(clock.elapsed(), StatusPanel::ClearDelay - 20);
    EXPECT_EQ(status->currentStep(), -1);
    EXPECT_EQ(status->stepCount(), 0);
}

// ---- Undo panel and commands ----

QStringList rowsOf(UndoModel* model)
{
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i)
        rows << model->data(model->index(i, 0)).toString();
    return rows;
}
QColor colourOf(UndoModel* model, int row)
{
    return model->data(model->index(row, 0), Qt::ForegroundRole).value<QColor>();
}

TEST_F(AppPanels, TheHistoryListsRecordsThenCurrentGreyingWhatIsUndone)
{
    // A project may already be open when the test starts, and the first part needs the state
    // without any graph.
    if (Project::current()) {
        ASSERT_TRUE(core().closeProject(false));
    }
    settle();
    ASSERT_EQ(core().graph(), nullptr);
    auto* undoPanel = panel(new UndoPanel(), QSize(300, 300));
    UndoModel* model = undoPanel->model();
    // No active graph: no stack.
    EXPECT_EQ(rowsOf(model), QStringList {QStringLiteral("Current")});
    // Grey without a stack, but white once a scene is open: an empty stack does have a position,
    // and "Current" is it.
    EXPECT_EQ(colourOf(model, 0), QColor(Qt::gray));

    Scene* s = scene(0, 100);
    EXPECT_EQ(rowsOf(model), QStringList {QStringLiteral("Current")});
    EXPECT_EQ(colourOf(model, 0), QColor(Qt::white));

    Command* doUndo = makeCommand("krel.plugin.command.undo.do_undo");
    Command* doRedo = makeCommand("krel.plugin.command.undo.do_redo");
    Command* create = makeCommand("krel.plugin.command.scene.create_layer");
    ASSERT_TRUE(doUndo && doRedo && create);
    EXPECT_FALSE(doUndo->isEnabled());
    EXPECT_FALSE(doRedo->isEnabled());
    // Three layers make three records, and one undo leaves the index at 2 with two layers in the
    // scene.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(create->execute(CommandContext()), Command::Acted);
    EXPECT_EQ(s->rootLayers().size(), 3);
    EXPECT_TRUE(doUndo->isEnabled());
    EXPECT_EQ(doUndo->execute(CommandContext()), Command::Acted);
    settle();
    EXPECT_EQ(s->rootLayers().size(), 2);
    EXPECT_TRUE(doRedo->isEnabled());

    UndoManager* undo = UndoManager::current();
    const QStringList rows = rowsOf(model);
    ASSERT_EQ(rows.size(), 4);
    // Undone records keep their place in the list, so all three names are still there after one
    // undo.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i], undo->undoAtIndex(i)->name());
    EXPECT_EQ(rows[3], QStringLiteral("Current"));
    // With the index at 2, row 2 is the present position and stays white, although it carries the
    // name of the record just undone. Only the rows below the position are grey, here "Current".
    EXPECT_EQ(colourOf(model, 2), QColor(Qt::white));
    EXPECT_EQ(colourOf(model, 3), QColor(Qt::gray));

    // A click on the first row undoes everything.
    QListView* list = undoPanel->list();
    // An item view takes mouse events on its viewport, and visualRect() is given in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(model->index(0, 0)).center());
    settle();
    EXPECT_EQ(undo->index(), 0);
    EXPECT_TRUE(s->rootLayers().isEmpty());
    EXPECT_FALSE(doUndo->isEnabled());
    EXPECT_TRUE(doRedo->isEnabled());
    // "Current" redoes everything.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(model->index(3, 0)).center());
    settle();
    EXPECT_EQ(undo->index(), 3);
    EXPECT_EQ(s->rootLayers().size(), 3);

    // The menu is built into a bar of the test's own and the action is found by its texts. The bar
    // has to live until the action has been triggered.
    QMenuBar bar;
    undoPanel->buildMenu(&bar);
    QAction* clear = nullptr;
    for (QAction* a : bar.actions())
        if (a->menu() && a->text() == QStringLiteral("Options"))
            for (QAction* item : a->menu()->actions())
                if (item->text() == QStringLiteral("Clear Stack"))
                    clear = item;
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    settle();
    // Clearing the stack takes both directions away: "Current" alone is listed, and neither undo
    // nor redo is enabled.
    EXPECT_EQ(rowsOf(model), QStringList {QStringLiteral("Current")});
    EXPECT_FALSE(doUndo->isEnabled());
    EXPECT_FALSE(doRedo->isEnabled());
}

// The list's highlighted row is the stack's position: row i stands for
// the state with the first i records applied. -1 when no row, or more
// than one, is selected, or the current row is elsewhere.
int currentRowOf(UndoPanel* panel)
{
    const QModelIndexList selected = panel->list()->selectionModel()->selectedRows();
    if (selected.size() != 1 || panel->list()->currentIndex() != selected.first())
        return -1;
    return selected.first().row();
}
bool rowIsSelected(UndoPanel* panel, int row)
{
    return panel->list()->selectionModel()->isSelected(panel->model()->index(row, 0));
}

TEST_F(AppPanels, TheHistorysCurrentRowFollowsTheStackInEveryState)
{
    if (Project::current()) {
        ASSERT_TRUE(core().closeProject(false));
    }
    settle();
    auto* undoPanel = panel(new UndoPanel(), QSize(300, 300));
    // Without a stack no row may be highlighted, although the list still contains "Current".
    EXPECT_EQ(currentRowOf(undoPanel), -1) << "no stack, no position";

    scene(0, 100);
    UndoManager* undo = UndoManager::current();
    ASSERT_EQ(undo->size(), 0);
    EXPECT_EQ(currentRowOf(undoPanel), 0) << "an empty stack stands on \"Current\"";
    EXPECT_TRUE(rowIsSelected(undoPanel, 0));

    Command* create = makeCommand("krel.plugin.command.scene.create_layer");
    ASSERT_NE(create, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(create->execute(CommandContext()), Command::Acted);
        settle();
        // Each new record moves the position to the end, so after step i + 1 the highlight is on
        // row i + 1, the "Current" row.
        EXPECT_EQ(currentRowOf(undoPanel), i + 1) << "after step " << i + 1;
    }
    ASSERT_EQ(undo->size(), 5);
    // Every undo moves the current row up by one, down to the first row,
    // where nothing is applied; the row below the position is the first
    // one undone, and nothing else is selected.
    for (int i = 4; i >= 0; --i) {
        undo->undo();
        settle();
        ASSERT_EQ(undo->index(), i);
        EXPECT_EQ(currentRowOf(undoPanel), i) << "after undoing to " << i;
        // Five records and "Current" make rows 0 to 5. All six are checked, since a selection that
        // was extended instead of replaced would leave earlier rows selected.
        for (int row = 0; row <= 5; ++row)
            EXPECT_EQ(rowIsSelected(undoPanel, row), row == i) << "row " << row << " at " << i;
    }
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    settle();
    EXPECT_EQ(currentRowOf(undoPanel), 1);

    // A click moves the stack and the row stays on it.
    QListView* list = undoPanel->list();
    // The stack stands at 1, so a click on row 3 has to redo two records, not undo any.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(undoPanel->model()->index(3, 0)).center());
    settle();
    EXPECT_EQ(undo->index(), 3);
    EXPECT_EQ(currentRowOf(undoPanel), 3);

    undoPanel->clearStack();
    settle();
    EXPECT_EQ(currentRowOf(undoPanel), 0);
    ASSERT_TRUE(core().closeProject(false));
    settle();
    // With the project closed the panel is back in the state without a stack, so even row 0 loses
    // its highlight.
    EXPECT_EQ(currentRowOf(undoPanel), -1) << "the stack went with its graph";
}

// ---- Quick toolbar ----

TEST_F(AppPanels, TheQuickToolbarStartsOnPointsAndFollowsTheMode)
{
    SelectionManager* selection = core::selection();
    // The mode is set to layers before the panel is made, so starting on the point toolbar cannot
    // be a result of the mode.
    selection->setSelectionMode(LayerComponent);
    auto* quick = panel(new QuickToolbar(), QSize(400, 40));
    EXPECT_EQ(quick->toolbar()->id(), QByteArray("krel.core.toolbars.quick.point"));
    // The modes are given as plain numbers so that one without a toolbar of its own, 99, can be
    // included. It falls back to the layer toolbar and follows the point row, so the toolbar
    // really has to change for it.
    const std::pair<int, const char*> rows[] = {
        {2, "krel.core.toolbars.quick.span"},   {4, "krel.core.toolbars.quick.segment"},
        {8, "krel.core.toolbars.quick.path"},   {16, "krel.core.toolbars.quick.graphic"},
        {64, "krel.core.toolbars.quick.pixel"}, {32, "krel.core.toolbars.quick.layer"},
        {1, "krel.core.toolbars.quick.point"},  {99, "krel.core.toolbars.quick.layer"},
    };
    for (const auto& row : rows) {
        selection->setSelectionMode(Component(row.first));
        EXPECT_EQ(quick->toolbar()->id(), QByteArray(row.second)) << row.first;
    }
    // The selection manager is shared, so the mode is put back for later tests.
    selection->setSelectionMode(LayerComponent);
}

// ---- Help panel ----

class HelpPanels : public AppPanels
{
protected:
    void SetUp() override
    {
        AppPanels::SetUp();
        m_help = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
        QFile table(m_help + QStringLiteral("/help.json"));
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        m_table = table.readAll();
    }
    void TearDown() override
    {
        // The table has to be back on disk before languageChanged(), which makes the help manager
        // take it up.
        write(QStringLiteral("help.json"), m_table);
        core::help()->languageChanged();
        AppPanels::TearDown();
    }
    // Replaces a file in the help folder; `name` may include a subfolder, which must exist. A
    // failed assertion leaves only this helper, and the calling test goes on.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_help + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QString page(const QString& name) { return QDir(m_help + QStringLiteral("/en/")).filePath(name); }
    // Pages of their own, and a table naming only them: ids without a page
    // have no address.
    void ownPages(const QByteArray& table)
    {
        // The pages are written before the table that names them, and the help manager is told
        // last, once everything is in place. The start page index.html is not among them, so it
        // comes from the installed help.
        for (const char* name : {"alpha.html", "beta.html", "tool.html", "links.html"})
            write(QStringLiteral("en/") + QLatin1String(name),
                  "<html><body><p>" + QByteArray(name) + "</p><a href=\"alpha.html\">a</a></body></html>");
        write(QStringLiteral("help.json"), table);
        core::help()->languageChanged();
    }

    QString m_help;
    QByteArray m_table;
};

TEST_F(HelpPanels, ARelativePageIsFoundInTheLanguagesFolderAndOtherAddressesAreDeclined)
{
    ownPages("{}");
    auto* help = panel(new HelpPanel(), QSize(400, 300));
    // Without an address the panel opens index.html in the language's folder.
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("index.html")));
    EXPECT_TRUE(help->showHelp(QUrl(QStringLiteral("beta.html"))));
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("beta.html")));
    // A link in the page goes through the same way.
    emit help->browser()->anchorClicked(QUrl(QStringLiteral("alpha.html")));
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("alpha.html")));

    // The declined addresses are a web page, a local file outside the help folder, a relative path
    // that climbs out of it, and an empty address.
    const QUrl declined[] = {QUrl(QStringLiteral("http://example.com/index.html")),
                             QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/outside.html")),
                             QUrl(QStringLiteral("../../outside.html")), QUrl()};
    // The outside file is really created, so that it is declined for its place and not because it
    // is missing.
    QFile outside(QDir::tempPath() + QStringLiteral("/outside.html"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    for (const QUrl& url : declined) {
        // True here means that the request was dealt with, not that a page was loaded: the source
        // stays on alpha.html.
        EXPECT_TRUE(help->showHelp(url)) << url.toString().toStdString();
        EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("alpha.html"))) << url.toString().toStdString();
    }
    emit help->browser()->anchorClicked(QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("alpha.html")));
    QFile::remove(outside.fileName());
}

TEST_F(HelpPanels, AToolWithoutAPageKeepsThePageAndSeveralSelectedNodesShowTheFirstsPage)
{
    Scene* s = openSceneItem([] { return static_cast<Scene*>(new GraphicScene()); }, 300, 200);
    Layer* layer = s->createLayer(nullptr);
    layer->setName(QStringLiteral("Layer"));
    auto* content = new StaticVirudiNode(new Graphic());
    content->init();
    s->insertNode(content);
    settle();
    // The table is keyed by node type, so two equal types would leave only one page for both
    // nodes.
    ASSERT_NE(layer->nodeType(), content->nodeType());
    ownPages("{\"" + layer->nodeType() + "\": \"en/alpha.html\", \"" + content->nodeType()
             + "\": \"en/beta.html\"}");
    // The panel starts on a page that no entry names, so any page change below must come from the
    // selection, a request or the tool.
    auto* help = panel(new HelpPanel(QUrl::fromLocalFile(page(QStringLiteral("tool.html")))), QSize(400, 300));
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("tool.html")));

    // The layer tool has no page in this table.
    ASSERT_FALSE(core::help()->urlForId(LayerSelectionTool::ToolId).isValid());
    core::tools()->activateTool(LayerSelectionTool::ToolId);
    settle();
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("tool.html")));
    core::tools()->setTool(nullptr);

    // The same two nodes are selected in both orders: content first gives beta.html, layer first
    // gives alpha.html. The page therefore depends on the order of the selection and not on the
    // type of node.
    core::selection()->setSelection(QList<Node*> {content, layer}, SelectionReplace);
    settle();
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("beta.html")));
    core::selection()->clearSelection();
    core::selection()->setSelection(QList<Node*> {layer, content}, SelectionReplace);
    settle();
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("alpha.html")));
    // An empty selection names no page, so the last one stays open.
    core::selection()->clearSelection();
    settle();
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("alpha.html")));

    // A help request goes to the open panel.
    core::help()->showHelp(content->nodeType());
    settle();
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("beta.html")));

    // A tool with a page shows it.
    ownPages("{\"" + LayerSelectionTool::ToolId + "\": \"en/links.html\"}");
    // The tool was reset to none earlier, so activating it again is a real change that the panel
    // hears of. The same id that kept the page before now leads to links.html.
    core::tools()->activateTool(LayerSelectionTool::ToolId);
    settle();
    EXPECT_EQ(help->source().toLocalFile(), page(QStringLiteral("links.html")));
    core::tools()->setTool(nullptr);
}

TEST_F(HelpPanels, TheStyleSheetBesideTheProgramIsUsedAndAMissingOneLeavesTheDefault)
{
    const QString styles = m_help + QStringLiteral("/styles.css");
    QFile file(styles);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    file.close();
    // The sheet has to reach the document as its default style sheet, character for character as
    // it stands in the file.
    auto* styled = panel(new HelpPanel(), QSize(400, 300));
    EXPECT_EQ(styled->browser()->document()->defaultStyleSheet(), content);

    // The file is renamed, not deleted, so it can be put back unchanged. The rename at the end is
    // needed because other panels read the same folder.
    ASSERT_TRUE(QFile::rename(styles, styles + QStringLiteral(".away")));
    auto* plain = panel(new HelpPanel(), QSize(400, 300));
    EXPECT_TRUE(plain->browser()->document()->defaultStyleSheet().isEmpty());
    ASSERT_TRUE(QFile::rename(styles + QStringLiteral(".away"), styles));
}

// ---- Application commands ----

TEST_F(AppPanels, SaveStartupLayoutWritesTheFileAndReplacesItOnTheNextRun)
{
    Command* save = makeCommand("krel.plugin.command.save_startup_layout");
    ASSERT_NE(save, nullptr);
    const QString path = KrelCore::appDataPath() + QStringLiteral("/startup.layout");
    EXPECT_EQ(SaveStartupLayout::layoutPath(), path);
    // A layout left by an earlier run would let the first check pass without anything having been
    // written.
    QFile::remove(path);
    EXPECT_EQ(save->execute(CommandContext()), Command::Acted);
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray written = first.readAll();
    first.close();
    EXPECT_FALSE(written.isEmpty());

    {
        // The inner scope closes the file, and so flushes the text to disk, before the command
        // writes to the same path.
        QFile spoiled(path);
        ASSERT_TRUE(spoiled.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoiled.write("not a layout");
    }
    EXPECT_EQ(save->execute(CommandContext()), Command::Acted);
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // Equal bytes show that the spoiled text was replaced and not added to, and that an unchanged
    // window layout is written the same way twice.
    EXPECT_EQ(second.readAll(), written);
}

TEST_F(AppPanels, QuittingWithUnsavedChangesAsksToSaveFirst)
{
    Command* quit = makeCommand("krel.plugin.command.quit_application");
    ASSERT_NE(quit, nullptr);
    scene(0, 10);
    // Set after scene(), which clears the flag; the command asks its question because of it.
    Project::current()->setModifiedSinceSave(true);
    EXPECT_EQ(quit->execute(CommandContext()), Command::Acted);
    DialogPopOver* question = nullptr;
    // The command returns before the dialog is up, so the test searches the application's widgets
    // until a visible one appears.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* d = qobject_cast<DialogPopOver*>(w))
                    if (d->isVisible())
                        question = d;
            return question != nullptr;
        },
        3000));
    EXPECT_EQ(question->message(), QStringLiteral("Save Project?"));
    // Cancelling keeps the program and the project.
    QPointer<DialogPopOver> watch = question;
    // Looked up before the wait for focus, while the dialog is known to exist. From here on
    // `watch` tells whether it still does.
    DialogButton* cancel = question->getButton(DialogButtonType::Cancel);
    ASSERT_NE(cancel, nullptr);
    // The click waits until the dialog has taken the focus, so that it does not arrive while the
    // dialog is still opening.
    ASSERT_TRUE(spinUntil([&] { return watch && watch->focusWidget(); }, 3000));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(spinUntil(
        [&] {
            // Deferred deletions are not carried out by every kind of event processing, so they
            // are sent explicitly; otherwise the closed dialog could linger until the timeout.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watch.isNull();
        },
        3000));
    EXPECT_NE(Project::current(), nullptr);
}

} // namespace app_panels_test
} // namespace krel::test
