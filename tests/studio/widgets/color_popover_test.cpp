// The tool bar swatches and the colour pop-over they open, driven as a
// person does: the swatch pictures, pressing the real tool bar swatch,
// leaving and re-entering the pop-over, its menus, and editing the
// material of two selected shapes as one undo step. Also the rule by which
// a material change reaches the selected nodes.

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/parameters/value_parameter.h"
#include "studio/gui/menu_factory.h"
#include "studio/widgets/color_popover_widget.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/popover_combo.h"
#include "studio/widgets/stroke_editor.h"
#include "studio/widgets/toolbar_spacer.h"
#include "studio/widgets/toolbar_swatch.h"
#include "studio/widgets/vertical_text_widget.h"
#include "widget_fixture.h"

#include <QScreen>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

namespace krel::test {
namespace color_popover_test {

// The id under which the test shapes keep their material. makeShape and materialOf have to agree
// on it.
constexpr unsigned ShapeMaterialId = 40;

Material materialOf(Node* node)
{
    // Layers keep their material under their own parameter id, other nodes under the one for test
    // shapes. A node with neither parameter is not detected here: an empty QVariant converts to a
    // default Material.
    const unsigned id = (node->attributes() & Node::LayerAttribute) ? unsigned(Layer::MaterialParameterId)
                                                                      : ShapeMaterialId;
    return node->parameterValue(id).value<Material>();
}

Layer* makeLayer()
{
    Layer* layer = Layer::create();
    layer->init();
    return layer;
}

// A shape of a scene as far as materials go: it takes one, in a material
// parameter of its own.
Node* makeShape(const char* type)
{
    auto* shape = new Node(QByteArray(type), Node::TakesMaterial);
    shape->addParameter(new MaterialParameter(ShapeMaterialId, Material(), 0));
    return shape;
}

// The default material in the settings is shared by the whole program and nearly every test here
// changes it, so the fixture saves it at the start and puts it back at the end. Pop-overs are
// opened with a real press on a tool bar swatch, taken from the program window or from a tool bar
// of the fixture's own.
class ColorPopoverTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Removes what the stroke editor stored in an earlier run, which could otherwise affect
        // the editor under test.
        QSettings().remove(QStringLiteral("StrokeEditor"));
        m_saved = core::settings()->material();
    }

    void TearDown() override
    {
        // The pop-over is closed first and the event loop settled, so that its material edit has
        // ended before the saved material is put back. The false argument changes the default
        // material and leaves the selected nodes alone.
        if (core().gui())
            core().gui()->clearPopoverWidget();
        settle();
        core::settings()->setMaterial(m_saved, false);
        WidgetTest::TearDown();
    }

    // The program window's swatch of the mode; a tool bar made from the
    // menu file's items when the window shows none.
    ToolbarSwatch* toolbarSwatch(ToolbarSwatch::SwatchMode mode)
    {
        // Hidden swatches cannot be pressed, and the enabled check also passes over a disabled
        // swatch such as the copy a pop-over shows.
        if (QMainWindow* window = core().gui() ? core().gui()->mainWindow() : nullptr) {
            for (ToolbarSwatch* swatch : window->findChildren<ToolbarSwatch*>())
                if (swatch->mode() == mode && swatch->isVisible() && swatch->isEnabled())
                    return swatch;
        }
        // Built at most once per test. Later calls search the same bar and so find the same
        // swatch, which the tests rely on when they ask for it again after opening the pop-over.
        if (!m_bar) {
            m_menus.parseMenuJson(QJsonDocument::fromJson(R"({"menus":[{"type":"toolbar","id":"root","items":[
                {"type":"fillswatch"},{"type":"strokeswatch"}]}]})"),
                                  false);
            m_bar = show(new QToolBar(), QSize(200, 40));
            m_menus.populateToolBar(m_bar, "root", nullptr);
            settle();
        }
        for (ToolbarSwatch* swatch : m_bar->findChildren<ToolbarSwatch*>())
            if (swatch->mode() == mode)
                return swatch;
        return nullptr;
    }

    ColorPopoverWidget* openPopover(ToolbarSwatch::SwatchMode mode)
    {
        ToolbarSwatch* swatch = toolbarSwatch(mode);
        if (!swatch)
            return nullptr;
        // The result is null when there is no swatch or when the widget that opened is of another
        // type, so callers check it before use.
        press(swatch);
        release();
        settle();
        auto* popover = qobject_cast<ColorPopoverWidget*>(core().gui()->popoverWidget());
        // Positions and masks mean little before the window is on the screen. ADD_FAILURE is used
        // because an ASSERT cannot stand in a function that returns a value.
        if (popover && !QTest::qWaitForWindowExposed(popover))
            ADD_FAILURE() << "the pop-over was not shown";
        return popover;
    }

    // Delivers the event straight to the widget and returns once it is handled. The real pointer
    // does not move, so a test decides by itself when the mouse has left or come back.
    static void sendEnterLeave(QWidget* widget, QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(widget, &event);
    }

    Material m_saved;
    MenuFactory m_menus;
    QToolBar* m_bar = nullptr;
};

// ---- the swatch -------------------------------------------------------------

TEST_F(ColorPopoverTest, AStrokeSwatchShowsNoPaintAsASlashAndPaintAsAFrame)
{
    Material none = core::settings()->material();
    // The material is set before the swatch is made, so the first picture already has to show the
    // missing paint.
    none.setStrokeFill(NoFill);
    core::settings()->setMaterial(none, false);
    auto* swatch = show(new ToolbarSwatch(ToolbarSwatch::Stroke), QSize(36, 36));
    EXPECT_EQ(swatch->minimumSize(), QSize(28, 28));
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("Line"));
    QImage image = swatch->swatchImage();
    // The picture has the minimum size and not the 36 x 36 of the widget, so the points below are
    // picture coordinates from 0 to 27, with the middle at 14.
    ASSERT_EQ(image.size(), QSize(28, 28));
    EXPECT_EQ(image.pixelColor(20, 4), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(14, 14), QColor(Qt::red)) << "the slash crosses the middle";

    Material painted = none;
    painted.setStrokeFill(ColorFill);
    painted.setStrokeColor(Color(0, 0, 1, 0, 1));
    // The fill is made red so that it would show if a stroke swatch drew it: the frame must be
    // blue and the middle transparent.
    painted.setFill(ColorFill);
    painted.setFillColor(Color(1, 0, 0, 0, 1));
    core::settings()->setMaterial(painted, false);
    // The same swatch is asked again, so it must have followed the change in the settings.
    image = swatch->swatchImage();
    EXPECT_EQ(image.pixelColor(1, 14), QColor(0, 0, 255)) << "a frame of the stroke's colour";
    EXPECT_EQ(image.pixelColor(3, 3), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(14, 14).alpha(), 0) << "the middle stays transparent";
    // Along the middle row the frame has ended by x = 4, while (3, 3) in the corner still belongs
    // to it.
    EXPECT_EQ(image.pixelColor(4, 14).alpha(), 0);

    auto* fill = show(new ToolbarSwatch(ToolbarSwatch::Fill), QSize(36, 36));
    EXPECT_EQ(fill->toolTip(), QStringLiteral("Fill Material"));
    EXPECT_EQ(fill->swatchImage().pixelColor(14, 14), QColor(255, 0, 0));
}

TEST_F(ColorPopoverTest, SetColorInStrokeModeChangesOnlyTheStrokeColour)
{
    Material start = core::settings()->material();
    // Green fill, black stroke and then a yellow colour for the swatch: three different values, so
    // a write to the wrong one is noticed.
    start.setFillColor(Color(0, 1, 0, 0, 1));
    start.setStrokeColor(Color(0, 0, 0, 0, 1));
    core::settings()->setMaterial(start, false);
    auto* swatch = show(new ToolbarSwatch(ToolbarSwatch::Stroke), QSize(36, 36));
    int updates = 0;
    // Connected after the setup above, so the count holds the updates caused by setColor alone.
    // One colour change must give one update.
    QObject::connect(core::settings(), &Settings::materialDidUpdate, swatch, [&] { ++updates; });
    swatch->setColor(Color(1, 1, 0, 0, 1));
    const Material now = core::settings()->material();
    EXPECT_EQ(now.strokeColor(), Color(1, 1, 0, 0, 1));
    EXPECT_EQ(now.fillColor(), start.fillColor());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(swatch->material().strokeColor(), Color(1, 1, 0, 0, 1));
}

// ---- the pop-over ------------------------------------------------------------

TEST_F(ColorPopoverTest, PressingTheStrokeSwatchOpensThePopoverOverIt)
{
    ToolbarSwatch* swatch = toolbarSwatch(ToolbarSwatch::Stroke);
    ASSERT_NE(swatch, nullptr);
    ColorPopoverWidget* popover = openPopover(ToolbarSwatch::Stroke);
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->pos(), swatch->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(popover->windowFlags() & Qt::FramelessWindowHint);
    // A tool tip window does not take the keyboard, which is why the tests below send their keys
    // to the window underneath.
    EXPECT_EQ(popover->windowType(), Qt::ToolTip);
    auto* copy = popover->findChild<ToolbarSwatch*>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mode(), ToolbarSwatch::Stroke);
    // The copy is a picture of the swatch and not a second control: it is disabled and lets the
    // mouse through.
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(copy->maximumSize(), swatch->size());
    auto* fill = popover->findChild<MaterialFillWidget*>();
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->showStrokeOptions());
    EXPECT_FALSE(fill->showAutoClose());
    bool titled = false;
    // The fill widget may hold several captions, and one reading "Stroke" is enough.
    for (auto* caption : fill->findChildren<VerticalTextWidget*>())
        titled = titled || caption->text() == QLatin1String("Stroke");
    EXPECT_TRUE(titled);
    EXPECT_NE(popover->findChild<StrokeEditor*>(), nullptr);
    // The panel is L-shaped: the strip under the swatch is cut away.
    EXPECT_FALSE(popover->mask().contains(QPoint(swatch->width() / 2, swatch->height() + 10)));
    // For a 30 x 30 swatch the two points are (15, 40), straight below it and cut away, and (40,
    // 40), to the right of it and part of the panel.
    EXPECT_TRUE(popover->mask().contains(QPoint(swatch->width() + 10, swatch->height() + 10)));
}

// A swatch near the screen's right edge, as in a narrow or maximised
// window: the pop-over opens leftwards, its copy still over the swatch, and
// none of it lies off the screen. Both modes, and a refit that widens it.
TEST_F(ColorPopoverTest, ASwatchByTheScreensRightEdgeOpensThePopoverLeftwardsOnTheScreen)
{
    // A menu and bar of its own, because this bar has to be moved to the screen's edge whatever
    // the program window shows.
    MenuFactory menus;
    menus.parseMenuJson(QJsonDocument::fromJson(R"({"menus":[{"type":"toolbar","id":"edge","items":[
        {"type":"fillswatch"},{"type":"strokeswatch"}]}]})"),
                        false);
    QToolBar* bar = show(new QToolBar(), QSize(80, 40));
    menus.populateToolBar(bar, "edge", nullptr);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last column inside, hence the + 1. With an area from 0 to 1919 and a
    // bar 80 wide the bar starts at 1840 and ends exactly at 1919.
    bar->move(area.right() + 1 - bar->frameGeometry().width(), area.top() + 40);
    settle();
    for (ToolbarSwatch::SwatchMode mode : {ToolbarSwatch::Fill, ToolbarSwatch::Stroke}) {
        SCOPED_TRACE(mode == ToolbarSwatch::Fill ? "fill" : "stroke");
        ToolbarSwatch* swatch = nullptr;
        for (ToolbarSwatch* candidate : bar->findChildren<ToolbarSwatch*>())
            if (candidate->mode() == mode)
                swatch = candidate;
        ASSERT_NE(swatch, nullptr);
        press(swatch);
        release();
        settle();
        // A QPointer becomes null when the pop-over is deleted, which can happen whenever the
        // event loop runs.
        QPointer<ColorPopoverWidget> popover = qobject_cast<ColorPopoverWidget*>(core().gui()->popoverWidget());
        ASSERT_TRUE(popover);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        // The bar holds both swatches side by side, so even the left one has little room on its
        // right. A pop-over wider than two swatches cannot fit there, which is what forces it to
        // open leftwards.
        ASSERT_GT(popover->width(), 2 * swatch->width());
        EXPECT_TRUE(popover->isMirrored());
        EXPECT_TRUE(area.contains(popover->frameGeometry()))
            << "on the screen: " << popover->frameGeometry().x() << " + " << popover->frameGeometry().width();
        // Taken in screen coordinates, because a pop-over that opens leftwards no longer shares
        // its top left corner with the swatch.
        const QRect onScreen(swatch->mapToGlobal(QPoint(0, 0)), swatch->size());
        auto* copy = popover->findChild<ToolbarSwatch*>();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mapToGlobal(QPoint(0, 0)), onScreen.topLeft()) << "the copy lies over the swatch";
        // The L is mirrored: the strip under the copy, at the right, is cut away.
        const QPoint underCopy = popover->mapFromGlobal(onScreen.center() + QPoint(0, onScreen.height() + 10));
        EXPECT_FALSE(popover->mask().contains(underCopy));
        // One swatch width and 10 pixels further left the same row is part of the panel, the
        // mirror image of the usual shape.
        EXPECT_TRUE(popover->mask().contains(underCopy - QPoint(swatch->width() + 10, 0)));
        // Grown later (another fill type's editor), it is still on the screen.
        popover->resize(popover->width() + 60, popover->height() + 20);
        settle();
        EXPECT_TRUE(area.contains(popover->frameGeometry()));
        EXPECT_EQ(copy->mapToGlobal(QPoint(0, 0)), onScreen.topLeft());
        // Closed at the end of each pass so that the stroke swatch is pressed with no pop-over
        // left from the fill pass.
        core().gui()->clearPopoverWidget();
        settle();
    }
}

TEST_F(ColorPopoverTest, LeavingClosesAfterHalfASecondUnlessTheMouseComesBack)
{
    QPointer<ColorPopoverWidget> popover = openPopover(ToolbarSwatch::Stroke);
    ASSERT_TRUE(popover);
    sendEnterLeave(popover, QEvent::Leave);
    // Leaving must start the timer and not close at once, or a short slip of the mouse would lose
    // the pop-over.
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->closeTimer()->isActive()) << "the close is pending";
    EXPECT_EQ(popover->closeTimer()->interval(), 500);
    // The mouse going on over the program's window below does not.
    sendEnterLeave(toolbarSwatch(ToolbarSwatch::Stroke)->window(), QEvent::Enter);
    EXPECT_TRUE(popover->closeTimer()->isActive()) << "entering another window kept the pop-over";
    // Coming back over one of its editors keeps it.
    sendEnterLeave(popover->findChild<StrokeEditor*>(), QEvent::Enter);
    EXPECT_FALSE(popover->closeTimer()->isActive()) << "re-entering stopped the close";
    settle();
    ASSERT_TRUE(popover);
    sendEnterLeave(popover, QEvent::Leave);
    // The pointer turning null shows that the pop-over was deleted and not merely hidden. The
    // limit of 3000 ms leaves a slow machine ample time beyond the 500 ms interval.
    ASSERT_TRUE(spinUntil([&] { return popover.isNull(); }, 3000));
}

TEST_F(ColorPopoverTest, AnOpenLineStyleListKeepsThePopoverUntilASecondAfterItCloses)
{
    QPointer<ColorPopoverWidget> popover = openPopover(ToolbarSwatch::Stroke);
    ASSERT_TRUE(popover);
    auto* combo = popover->findChild<PopoverCombo*>();
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    settle();
    // The pointer leaves for a place well away from the pop-over, so the
    // closing list hands no enter back to it.
    // A corner of the screen clear of it: a point past the screen's edge
    // would be pulled back onto the screen, possibly onto the pop-over.
    const QRect screen = popover->screen() ? popover->screen()->geometry() : QRect(0, 0, 800, 600);
    // Used if no corner passes the check below. Otherwise the first corner wins that lies outside
    // the pop-over's frame and shows no widget of the pop-over's window.
    QPoint away = screen.bottomRight() - QPoint(2, 2);
    for (const QPoint& corner : {screen.topLeft() + QPoint(2, 2), screen.topRight() + QPoint(-2, 2),
                                 screen.bottomLeft() + QPoint(2, -2), screen.bottomRight() - QPoint(2, 2)}) {
        QWidget* under = QApplication::widgetAt(corner);
        if (!popover->frameGeometry().contains(corner) && (!under || under->window() != popover->window())) {
            away = corner;
            break;
        }
    }
    // The real pointer is moved as well as sending the event, so that what the window system
    // reports agrees with the simulated leave.
    QCursor::setPos(away);
    sendEnterLeave(popover, QEvent::Leave);
    settle();
    ASSERT_TRUE(popover);
    EXPECT_FALSE(popover->closeTimer()->isActive()) << "an open list keeps the pop-over";
    // Measured from the list's closing, so a loaded machine can only make
    // the close later, never earlier.
    QElapsedTimer sinceClosed;
    // Started before hidePopup(), so the measured time includes the whole wait and can only come
    // out longer than it.
    sinceClosed.start();
    combo->hidePopup();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->closeTimer()->isActive());
    EXPECT_EQ(popover->closeTimer()->interval(), 1000);
    ASSERT_TRUE(spinUntil([&] { return popover.isNull(); }, 5000));
    // The check allows 950 ms because a coarse QTimer, the default kind, may fire up to 5 percent
    // early, which is 50 ms of the 1000.
    EXPECT_GE(sinceClosed.elapsed(), 950) << "closing waits a second after the list closed";

    // Unless the mouse comes back before then.
    popover = openPopover(ToolbarSwatch::Stroke);
    ASSERT_TRUE(popover);
    combo = popover->findChild<PopoverCombo*>();
    combo->showPopup();
    settle();
    combo->hidePopup();
    // Hiding the list has just started the close timer, and this enter on one of the pop-over's
    // own widgets has to stop it.
    sendEnterLeave(combo, QEvent::Enter);
    EXPECT_FALSE(popover->closeTimer()->isActive()) << "the mouse came back";
    settle();
    EXPECT_TRUE(popover);
}

// Escape reaches the window under the pop-over, which keeps the keyboard:
// there it closes the pop-over as a click outside does, keeping the edit,
// but an open list of the pop-over takes it first.
TEST_F(ColorPopoverTest, EscapeClosesThePopoverKeepingItsEditAfterAnOpenListHasTakenIt)
{
    Material start = core::settings()->material();
    // Starts as false so that the click on the toggle makes a visible change, whose survival can
    // be checked after Escape.
    start.setAutoClose(false);
    core::settings()->setMaterial(start, false);
    QPointer<ColorPopoverWidget> popover = openPopover(ToolbarSwatch::Fill);
    ASSERT_TRUE(popover);
    QPushButton* toggle = nullptr;
    for (QPushButton* b : popover->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Fill Open Paths"))
            toggle = b;
    ASSERT_NE(toggle, nullptr);
    click(toggle);
    ASSERT_TRUE(popover);
    ASSERT_TRUE(core::settings()->material().autoClose());
    QWidget* below = toolbarSwatch(ToolbarSwatch::Fill)->window();
    // The key goes to the focus widget of the window underneath, or to the window itself when
    // nothing in it has the focus.
    QTest::keyClick(below->focusWidget() ? below->focusWidget() : below, Qt::Key_Escape);
    // Deletion may be deferred, so right after the key a hidden pop-over counts as closed. Once
    // the event loop has settled it must be gone.
    EXPECT_TRUE(popover.isNull() || !popover->isVisible()) << "Escape closed the pop-over at once";
    settle();
    EXPECT_TRUE(popover.isNull());
    EXPECT_EQ(core().gui()->popoverWidget(), nullptr);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr) << "closing ended the edit";
    EXPECT_TRUE(core::settings()->material().autoClose()) << "the edit made in the pop-over stays";

    popover = openPopover(ToolbarSwatch::Stroke);
    ASSERT_TRUE(popover);
    auto* combo = popover->findChild<PopoverCombo*>();
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    settle();
    // The open list is Qt's active popup, and a popup receives the keys before other windows do.
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Escape);
    settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape closed the list";
    ASSERT_TRUE(popover) << "and left the pop-over open";
    // The closing list has started the one-second timer, so the pop-over would soon go by itself.
    // The second Escape is sent while it is still open, and its effect is checked at once.
    EXPECT_TRUE(popover->closeTimer()->isActive()) << "the pop-over heard the list close";
    below = toolbarSwatch(ToolbarSwatch::Stroke)->window();
    QTest::keyClick(below->focusWidget() ? below->focusWidget() : below, Qt::Key_Escape);
    EXPECT_TRUE(popover.isNull() || !popover->isVisible()) << "a second Escape closed the pop-over";
    settle();
    EXPECT_TRUE(popover.isNull());
}

// The pop-over never takes the keyboard, so a person's keys go to the
// window below (its focus widget, as for Escape above): typed after a press
// on a field of the pop-over, they reach that field all the same, the
// colour's name in the fill and the line width, through a spin box's line.
TEST_F(ColorPopoverTest, KeysTypedAfterPressingAFieldReachItThoughTheWindowBelowHasTheKeyboard)
{
    // Types the way a person would, without addressing the field: select the old content, replace
    // it, confirm with Return. Without the Ctrl+A the new text could be added to what the field
    // already holds.
    const auto typeBelow = [this](ToolbarSwatch::SwatchMode mode, const QString& text) {
        QWidget* below = toolbarSwatch(mode)->window();
        QWidget* target = below->focusWidget() ? below->focusWidget() : below;
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
        settle();
    };

    Material start = core::settings()->material();
    start.setFill(ColorFill);
    // A default stroke replaces whatever line style the settings held, so the width starts from a
    // known value.
    start.setStroke(Stroke());
    core::settings()->setMaterial(start, false);
    QPointer<ColorPopoverWidget> popover = openPopover(ToolbarSwatch::Fill);
    ASSERT_TRUE(popover);
    auto* selector = popover->findChild<ColorSelectorWidget*>();
    ASSERT_NE(selector, nullptr);
    click(selector->hexField());
    ASSERT_TRUE(popover);
    // Makes sure the wanted colour is not already set, since otherwise the check after typing
    // would pass without any key arriving.
    ASSERT_NE(QColor(core::settings()->material().fillColor()).rgb(), qRgb(0x33, 0xcc, 0x66));
    typeBelow(ToolbarSwatch::Fill, QStringLiteral("33cc66"));
    EXPECT_EQ(QColor(core::settings()->material().fillColor()).rgb(), qRgb(0x33, 0xcc, 0x66));
    core().gui()->clearPopoverWidget();
    settle();

    popover = openPopover(ToolbarSwatch::Stroke);
    ASSERT_TRUE(popover);
    auto* editor = popover->findChild<StrokeEditor*>();
    ASSERT_NE(editor, nullptr);
    // The first of its number fields is the line width.
    auto* width = editor->findChildren<QDoubleSpinBox*>().value(0);
    ASSERT_NE(width, nullptr);
    // Confirms that the first number field really shows the line width before anything is typed
    // into it.
    ASSERT_DOUBLE_EQ(width->value(), core::settings()->material().stroke().thickness());
    // A spin box edits through a line edit inside it, and that inner widget is what a person's
    // click lands on.
    auto* line = width->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    click(line);
    ASSERT_TRUE(popover);
    typeBelow(ToolbarSwatch::Stroke, QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(core::settings()->material().stroke().thickness(), 12.0);
    // Checked in both places: the keys must change the material and also the number the field
    // displays.
    EXPECT_DOUBLE_EQ(width->value(), 12.0);
}

TEST_F(ColorPopoverTest, ThePopoverRefitsTwentyMillisecondsAfterAFillTypeSwitch)
{
    QPointer<ColorPopoverWidget> popover = openPopover(ToolbarSwatch::Fill);
    ASSERT_TRUE(popover);
    auto* fill = popover->findChild<MaterialFillWidget*>();
    ASSERT_NE(fill, nullptr);
    // Picks a type other than the current one, so that the click is a real switch: from a gradient
    // to a colour, and from anything else to a gradient.
    const FillType next = fill->fillType() == GradientFill ? ColorFill : GradientFill;
    QSize atReport;
    // Records the pop-over's size at the moment the fill widget reports its own change. A default
    // QSize is invalid, so atReport.isValid() also tells whether the signal has come.
    QObject::connect(fill, &MaterialFillWidget::resized, popover, [&] { atReport = popover->size(); });
    for (QPushButton* candidate : fill->findChildren<QPushButton*>())
        if (auto* button = dynamic_cast<MaterialPushButton*>(candidate); button && button->fillType() == next)
            click(button);
    ASSERT_TRUE(spinUntil([&] { return atReport.isValid(); }));
    EXPECT_EQ(popover->size(), atReport) << "the refit waits";
    EXPECT_TRUE(spinUntil([&] {
        // expandedTo takes the larger value in each direction: a hint of 200 x 300 and a minimum
        // of 240 x 280 give 240 x 300. The wait also ends if the pop-over is deleted, which the
        // next line then reports.
        return !popover || popover->size() == popover->sizeHint().expandedTo(popover->minimumSizeHint());
    }));
    ASSERT_TRUE(popover);
}

TEST_F(ColorPopoverTest, AColourChangeReachesBothSelectedShapesAsOneUndoStep)
{
    Node* first = makeShape("krel.test.shape_a");
    Node* second = makeShape("krel.test.shape_b");
    openGraph({first, second});
    core::selection()->setSelection(QList<Node*>{first, second}, SelectionReplace);
    ASSERT_EQ(core::selection()->currentNodeSelection().size(), 2);
    const Material before = materialOf(first);
    // The number of undo steps before the edit, to show later that closing adds exactly one.
    const int steps = undoSize();

    ColorPopoverWidget* popover = openPopover(ToolbarSwatch::Fill);
    ASSERT_NE(popover, nullptr);
    // Kept to compare its identity later: the same pointer after typing means that no second
    // capture was started in between.
    Undo* capture = UndoManager::current()->pendingCapture();
    EXPECT_NE(capture, nullptr) << "the pop-over opened one material edit";
    auto* fill = popover->findChild<MaterialFillWidget*>();
    ASSERT_NE(fill, nullptr);
    // The colour selector belongs to the colour fill, so another fill type has to be switched
    // first and the selector waited for.
    if (fill->fillType() != ColorFill) {
        for (QPushButton* candidate : fill->findChildren<QPushButton*>())
            if (auto* button = dynamic_cast<MaterialPushButton*>(candidate); button && button->fillType() == ColorFill)
                click(button);
        ASSERT_TRUE(spinUntil([&] { return popover->findChild<ColorSelectorWidget*>() != nullptr; }));
        // The fill widget's fade and the pop-over's refit end before typing.
        ASSERT_TRUE(spinUntil([&] {
            // A running fade is a QPropertyAnimation directly below the fill widget. While it or
            // the refit is going on, the field can still move away from under the click.
            return fill->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly).isEmpty() &&
                   popover->size() == popover->sizeHint().expandedTo(popover->minimumSizeHint());
        }));
    }
    auto* selector = popover->findChild<ColorSelectorWidget*>();
    ASSERT_NE(selector, nullptr);
    click(selector->hexField());
    QTest::keyClick(selector->hexField(), Qt::Key_A, Qt::ControlModifier);
    // Not the shapes' red: the field takes the name as typed.
    QTest::keyClicks(selector->hexField(), QStringLiteral("33cc66"));
    QTest::keyClick(selector->hexField(), Qt::Key_Return);
    settle();
    // Whatever the field made of the typing, both shapes and the default
    // material carry the selector's colour.
    const QRgb chosen = QColor(core::settings()->material().fillColor()).rgba();
    EXPECT_NE(chosen, QColor(before.fillColor()).rgba());
    EXPECT_EQ(QColor(materialOf(first).fillColor()).rgba(), chosen);
    EXPECT_EQ(QColor(materialOf(second).fillColor()).rgba(), chosen);
    EXPECT_EQ(materialOf(first).fill(), ColorFill);
    EXPECT_NE(QColor(materialOf(first).fillColor()).rgba(), QColor(before.fillColor()).rgba());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), capture) << "every change went into the one capture";
    // Changes made while the capture is open do not count as steps yet. The step appears when the
    // pop-over closes.
    EXPECT_EQ(undoSize(), steps);

    core().gui()->clearPopoverWidget();
    settle();
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr) << "closing ended the edit";
    EXPECT_EQ(undoSize(), steps + 1);
    // One undo has to bring back both shapes, so their changes must share the single step.
    UndoManager::current()->undo();
    EXPECT_EQ(materialOf(first).fillColor(), before.fillColor());
    EXPECT_EQ(materialOf(second).fillColor(), before.fillColor());
}

TEST_F(ColorPopoverTest, FillOpenPathsSetsTheDefaultMaterialsAutoClose)
{
    Material start = core::settings()->material();
    // Set to false first, so the button must open unchecked and a single click has to turn the
    // setting on.
    start.setAutoClose(false);
    core::settings()->setMaterial(start, false);
    ColorPopoverWidget* popover = openPopover(ToolbarSwatch::Fill);
    ASSERT_NE(popover, nullptr);
    auto* fill = popover->findChild<MaterialFillWidget*>();
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->showAutoClose());
    QPushButton* toggle = nullptr;
    for (QPushButton* b : fill->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Fill Open Paths"))
            toggle = b;
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    click(toggle);
    EXPECT_TRUE(core::settings()->material().autoClose());
}

// ---- which nodes a material change reaches -----------------------------------

TEST_F(ColorPopoverTest, AChangeReachesSelectedLayersAndTheLayersOfSelectedMembers)
{
    Layer* layer = makeLayer();
    Layer* other = makeLayer();
    // The two members take no part in painting themselves: they stand for content whose layer
    // holds the material. The plain node has no attributes and belongs to neither layer.
    Node* memberA = new Node(QByteArrayLiteral("krel.test.member_a"), Node::SceneNodeAttribute);
    Node* memberB = new Node(QByteArrayLiteral("krel.test.member_b"), Node::SceneNodeAttribute);
    Node* plain = new Node(QByteArrayLiteral("krel.test.plain"), 0);
    layer->addNode(memberA);
    layer->addNode(memberB);
    openGraph({layer, other, memberA, memberB, plain});
    Material blue = core::settings()->material();
    blue.setFillColor(Color(0, 0, 1, 0, 1));

    // Without applying, only the default material changes.
    core::selection()->setSelection(QList<Node*>{memberA, memberB, plain}, SelectionReplace);
    ASSERT_EQ(core::selection()->currentNodeSelection().size(), 3);
    // The rule under test goes from a member to its layer, so the link is confirmed before it is
    // used.
    ASSERT_EQ(memberA->layer(), layer);
    const Color otherBefore = materialOf(other).fillColor();
    core::settings()->setMaterial(blue, false);
    EXPECT_NE(materialOf(layer).fillColor(), blue.fillColor());

    // The true argument applies the change to the selection as well. Both members lead to the same
    // layer, while the other layer is not selected and keeps its colour.
    core::settings()->setMaterial(blue, true);
    EXPECT_EQ(materialOf(layer).fillColor(), blue.fillColor()) << "members reach their layer";
    EXPECT_EQ(materialOf(other).fillColor(), otherBefore);

    // During an edit the targets are the ones chosen when it began.
    Material green = blue;
    green.setFillColor(Color(0, 1, 0, 0, 1));
    core::settings()->beginMaterialEdit();
    // The selection moves to the other layer after the edit has begun, yet the green must still go
    // to the first one.
    core::selection()->setSelection(QList<Node*>{other}, SelectionReplace);
    core::settings()->setMaterial(green, true);
    EXPECT_EQ(materialOf(layer).fillColor(), green.fillColor());
    EXPECT_EQ(materialOf(other).fillColor(), otherBefore);
    core::settings()->endMaterialEdit();
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);

    // A pop-over replacing another begins its edit before the old one ends
    // its own: the edits nest, and only the last end closes the capture.
    core::settings()->beginMaterialEdit();
    Undo* capture = UndoManager::current()->pendingCapture();
    ASSERT_NE(capture, nullptr);
    // The open edits go from one to two, back to one and then to none. The capture has to stay the
    // same object until the last end, when it is closed.
    core::settings()->beginMaterialEdit();
    core::settings()->endMaterialEdit();
    EXPECT_EQ(UndoManager::current()->pendingCapture(), capture);
    core::settings()->endMaterialEdit();
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(ColorPopoverTest, ANodeDeletedDuringAnEditIsNoLongerWritten)
{
    Layer* kept = makeLayer();
    Layer* doomed = makeLayer();
    openGraph({kept, doomed});
    core::selection()->setSelection(QList<Node*>{kept, doomed}, SelectionReplace);
    // Both layers are targets from here on, whatever happens to the selection.
    core::settings()->beginMaterialEdit();
    // The user deselects and deletes one of them while the edit is open.
    core::selection()->setSelection(QList<Node*>{kept}, SelectionReplace);
    // Taken out of the graph, then destroyed, then deleted while the edit is still open. The edit
    // has to drop the layer by itself, or the next setMaterial would write to freed memory.
    core().graph()->removeNode(doomed);
    doomed->destroy();
    delete doomed;
    Material red = core::settings()->material();
    red.setFillColor(Color(1, 0, 0, 0, 1));
    core::settings()->setMaterial(red, true);
    EXPECT_EQ(materialOf(kept).fillColor(), red.fillColor());
    core::settings()->endMaterialEdit();
}

// ---- tool bar spacer --------------------------------------------------------

TEST_F(ColorPopoverTest, ASpacerFollowsItsToolBarAndIsSquareOutsideOne)
{
    // Without a tool bar around it there is no direction to follow, so the length of 12 is used
    // both ways.
    auto* spacer = new ToolbarSpacer(12);
    EXPECT_EQ(spacer->sizeHint(), QSize(12, 12));
    auto* bar = show(new QToolBar(), QSize(40, 200));
    bar->setOrientation(Qt::Vertical);
    bar->addWidget(spacer);
    // The 12 pixels run along the bar and the other side shrinks to 1: 1 x 12 in a vertical bar,
    // 12 x 1 in a horizontal one.
    EXPECT_EQ(spacer->sizeHint(), QSize(1, 12));
    bar->setOrientation(Qt::Horizontal);
    EXPECT_EQ(spacer->sizeHint(), QSize(12, 1));
    auto* loose = show(new QWidget(), QSize(50, 50));
    // The spacer leaves the bar for a plain widget. The square size returning shows that the hint
    // follows the current parent and is not remembered from the bar.
    spacer->setParent(loose);
    EXPECT_EQ(spacer->sizeHint(), QSize(12, 12));
}

} // namespace color_popover_test
} // namespace krel::test
