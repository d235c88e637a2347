// The gradient editor: its controls, its menu, the stop colour selector
// that follows the bar's selection, and its picture.

#include "popup_menu_driver.h"
#include "screenshot_compare.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/gradient_bar.h"
#include "studio/widgets/gradient_editor.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/mini_palette.h"
#include "widget_fixture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>

namespace krel::test {
namespace gradient_editor_test {

Color editorColor(double r, double g, double b)
{
    return Color(r, g, b, 0.0, 1.0);
}

Gradient editorStops(Gradient::Interpolation interpolation = Gradient::LinearInterpolation)
{
    Gradient g;
    g.clear();
    g.addColor(editorColor(1, 0, 0), 0.0, 0.5);
    g.addColor(editorColor(0, 1, 0), 0.5, 0.5);
    g.addColor(editorColor(0, 0, 1), 1.0, 0.5);
    g.interpolation = interpolation;
    return g;
}

struct EditorLog
{
    // As with the bar's log, build it after the setup steps of a test, so that only the action
    // under test is recorded. The gradients are kept as they were when reported.
    explicit EditorLog(GradientEditor* editor)
    {
        QObject::connect(editor, &GradientEditor::gradientChanged, editor, [this](const Gradient& g) {
            events << QStringLiteral("changed");
            gradients << g;
        });
        QObject::connect(editor, &GradientEditor::beginEditing, editor, [this] { events << QStringLiteral("begin"); });
        QObject::connect(editor, &GradientEditor::endEditing, editor, [this] { events << QStringLiteral("end"); });
    }
    QStringList events;
    QList<Gradient> gradients;
};

class GradientEditorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Editors remember palette visibility and the chosen folder from one to the next. Without
        // this reset a test that hides the palette would change what a later one starts with.
        QSettings().remove(QStringLiteral("GradientEditor"));
        QSettings().remove(QStringLiteral("ColorSelector"));
    }

    GradientEditor* showEditor(const Gradient& gradient,
                               GradientEditor::EditorTypes types = GradientEditor::FillAndStrokeTypes)
    {
        return show(new GradientEditor(gradient, types), QSize(420, 160));
    }

    // A mouse event on the bar at a point of its strip (x from the strip's
    // left edge).
    static void barMouse(GradientBar* bar, QEvent::Type type, QPoint strip, Qt::MouseButtons buttons)
    {
        // The strip starts at the bar's top edge, so only x needs the margin added.
        const QPoint at(strip.x() + GradientBar::Margin, strip.y());
        QCursor::setPos(bar->mapToGlobal(at));
        QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    // Handle positions are in strip coordinates, as barMouse() expects, and 10 pixels further down
    // hits the handle. They are read from the bar at the time of the call, so call this again once
    // a stop has moved.
    static QPoint stopHandle(GradientBar* bar, int stop) { return bar->handles()[stop].pos + QPoint(0, 10); }

    static QPushButton* typeButton(GradientEditor* editor, int type)
    {
        // Relies on the group creating its buttons in the order of the type values, since
        // findChildren() lists direct children in that order. value() gives null for an index past
        // the end instead of asserting.
        return editor->typeGroup()->findChildren<QPushButton*>().value(type);
    }
};

TEST_F(GradientEditorTest, AStepCountOutsideTheListOpensTheStepsMenuOnItsFirstEntry)
{
    Gradient g = editorStops();
    // 100 is not among the offered counts, so no entry matches it.
    g.steps = 100;
    auto* editor = showEditor(g);
    PopupMenuDriver driver;
    // The driver must be armed before the click that opens the menu, as it has to be waiting when
    // the menu appears. It names the entries to follow; here it stops at the submenu.
    driver.arm({QStringLiteral("Steps")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    ASSERT_EQ(driver.seen.size(), 2);
    // The first element of "seen" holds the main menu's entries, the second the submenu's. Only
    // the first five are compared, which leaves the rest of the menu open.
    EXPECT_EQ(driver.seen[0].mid(0, 5), QStringList({QStringLiteral("Overshoot"), QStringLiteral("Interpolation"),
                                                      QStringLiteral("Steps"), QStringLiteral("Dither"),
                                                      QStringLiteral("Flip")}));
    // Without an open project the menu has no folders to offer.
    EXPECT_FALSE(driver.seen[0].contains(QStringLiteral("Palettes")));
    EXPECT_EQ(driver.seen[1].size(), 10);
    EXPECT_EQ(driver.checked[1], QStringList({QStringLiteral("1024")}));
}

TEST_F(GradientEditorTest, ChoosingAStepCountFromTheMenuReportsOneEdit)
{
    auto* editor = showEditor(editorStops());
    EditorLog log(editor);
    QList<int> menu;
    QObject::connect(editor, &GradientEditor::menuOpened, editor, [&] { menu << 1; });
    QObject::connect(editor, &GradientEditor::menuClosed, editor, [&] { menu << 0; });
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Steps"), QStringLiteral("24")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(log.events, QStringList({QStringLiteral("begin"), QStringLiteral("changed"), QStringLiteral("end")}));
    // The editor and its bar each hold a gradient, so both are checked: a choice in the menu has
    // to reach the bar as well.
    EXPECT_EQ(editor->gradient().steps, 24);
    EXPECT_EQ(editor->bar()->gradient().steps, 24);
    // 1 stands for opened and 0 for closed: the submenu causes no second pair.
    EXPECT_EQ(menu, QList<int>({1, 0}));
}

class GradientEditorTypeTest : public GradientEditorTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(GradientEditorTypeTest, StrokeTypesDisableTheRotationField)
{
    auto* editor = showEditor(editorStops());
    EditorLog log(editor);
    // The button index is used as the type value. 5 and 6 exist only in the row of seven buttons,
    // which showEditor() asks for by default.
    QPushButton* button = typeButton(editor, GetParam());
    ASSERT_NE(button, nullptr);
    click(button);
    EXPECT_EQ(editor->gradient().type, GetParam());
    EXPECT_EQ(log.events, QStringList({QStringLiteral("begin"), QStringLiteral("changed"), QStringLiteral("end")}));
    // Of the tested values 1 and 4 are fill types and leave the rotation field enabled; the two
    // stroke types disable it.
    const bool stroke = GetParam() == Gradient::AlongStroke || GetParam() == Gradient::AcrossStroke;
    EXPECT_EQ(editor->rotationField()->isEnabled(), !stroke);
}

INSTANTIATE_TEST_SUITE_P(Types, GradientEditorTypeTest, ::testing::Values(1, 4, 5, 6));

TEST_F(GradientEditorTest, TheEditorTypesChooseTheTopRow)
{
    auto* none = showEditor(editorStops(), GradientEditor::NoTypes);
    // With no types the group exists but is empty and hidden, so callers can use typeGroup()
    // without a null check. Flip and settings do not depend on the types and stay.
    EXPECT_EQ(none->typeGroup()->buttonCount(), 0);
    EXPECT_FALSE(none->typeGroup()->isVisible());
    EXPECT_FALSE(none->rotationField()->isVisible());
    EXPECT_FALSE(none->rotationLabel()->isVisible());
    EXPECT_TRUE(none->flipButton()->isVisible());
    EXPECT_TRUE(none->settingsButton()->isVisible());
    EXPECT_EQ(none->flipButton()->toolTip(), QStringLiteral("Flip Gradient"));

    auto* fill = showEditor(editorStops(), GradientEditor::FillTypes);
    EXPECT_EQ(fill->typeGroup()->buttonCount(), 5);
    EXPECT_TRUE(fill->rotationField()->isVisible());
    auto* stroke = showEditor(editorStops(), GradientEditor::FillAndStrokeTypes);
    // The stroke variant adds two buttons behind the five fill types, so the indexes of the fill
    // types are the same in both rows.
    EXPECT_EQ(stroke->typeGroup()->buttonCount(), 7);
    EXPECT_EQ(typeButton(stroke, 6)->toolTip(), QStringLiteral("Across Stroke"));
}

TEST_F(GradientEditorTest, FlipReportsWithoutBracketing)
{
    auto* editor = showEditor(editorStops());
    EditorLog log(editor);
    click(editor->flipButton());
    // Unlike a type or menu choice, a flip sends no begin and end. An owner that handles changes
    // only inside an edit would miss it.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("changed")}));
    EXPECT_EQ(editor->gradient().stops[0].color, editorColor(0, 0, 1));
    EXPECT_EQ(editor->bar()->gradient().stops[0].color, editorColor(0, 0, 1));
}

TEST_F(GradientEditorTest, AnOwnersEchoDuringABarDragChangesNothing)
{
    auto* editor = showEditor(editorStops());
    GradientBar* bar = editor->bar();
    EditorLog log(editor);
    barMouse(bar, QEvent::MouseButtonPress, stopHandle(bar, 1), Qt::LeftButton);
    ASSERT_TRUE(editor->isEditing());
    // Thirty columns to the right keeps stop 1 short of its neighbour, so its index stays 1 for
    // the rest of the test.
    barMouse(bar, QEvent::MouseMove, QPoint(bar->handles()[1].pos.x() + 30, 45), Qt::LeftButton);
    const Gradient dragged = editor->gradient();
    // An owner may answer gradientChanged by setting its own value again. A quite different
    // gradient is passed here so that accepting it in the middle of the drag would show.
    editor->setGradient(Gradient());
    EXPECT_EQ(editor->gradient(), dragged);
    EXPECT_EQ(bar->gradient(), dragged);
    // The release is at the column where the handle now stands, so it adds no movement. The single
    // "changed" below also shows that the refused setGradient() reported nothing.
    barMouse(bar, QEvent::MouseButtonRelease, QPoint(bar->handles()[1].pos.x(), 45), Qt::NoButton);
    EXPECT_FALSE(editor->isEditing());
    EXPECT_EQ(log.events, QStringList({QStringLiteral("begin"), QStringLiteral("changed"), QStringLiteral("end")}));
    // The stop's colour selector opened on the pressed stop.
    EXPECT_TRUE(editor->colorSelector()->isVisible());
    EXPECT_EQ(editor->selectedIndex(), 1u);
    // After the edit the owner's value shows again.
    editor->setGradient(editorStops());
    EXPECT_EQ(editor->gradient(), editorStops());
}

TEST_F(GradientEditorTest, TheColourSelectorFollowsAStopDraggedPastItsNeighbour)
{
    auto* editor = showEditor(editorStops());
    GradientBar* bar = editor->bar();
    // The editor lays out its bar itself, so the strip's width is read from the image and not
    // assumed.
    const int width = bar->image().width();
    barMouse(bar, QEvent::MouseButtonPress, stopHandle(bar, 0), Qt::LeftButton);
    // Three quarters of the width lies between the stops at 0.5 and 1.0: the red stop passes green
    // and becomes index 1. The editor must follow that index, or the colour set below would land
    // on green.
    barMouse(bar, QEvent::MouseMove, QPoint(width * 3 / 4, 45), Qt::LeftButton);
    barMouse(bar, QEvent::MouseButtonRelease, QPoint(width * 3 / 4, 45), Qt::NoButton);
    ASSERT_EQ(editor->selectedIndex(), 1u);
    EditorLog log(editor);
    editor->colorSelector()->setColor(editorColor(1, 1, 0));
    ASSERT_FALSE(log.gradients.isEmpty());
    const Gradient after = editor->gradient();
    // The dragged stop, now second, takes the colour; its neighbour keeps green.
    EXPECT_EQ(after.stops[0].color, editorColor(0, 1, 0));
    // The colour comes back through the selector and may be in another colour model, so it is
    // converted before comparing. The other two stops were not touched and compare directly.
    EXPECT_EQ(after.stops[1].color.convertedTo(Color::RGB), editorColor(1, 1, 0));
    EXPECT_EQ(after.stops[2].color, editorColor(0, 0, 1));
}

TEST_F(GradientEditorTest, RemovingTheSelectedStopClosesTheColourSelector)
{
    auto* editor = showEditor(editorStops());
    GradientBar* bar = editor->bar();
    barMouse(bar, QEvent::MouseButtonPress, stopHandle(bar, 1), Qt::LeftButton);
    // The press opened the selector on stop 1. Row 100 is far enough below the strip to remove the
    // stop, which is allowed because two others remain.
    barMouse(bar, QEvent::MouseMove, QPoint(bar->handles()[1].pos.x(), 100), Qt::LeftButton);
    barMouse(bar, QEvent::MouseButtonRelease, QPoint(bar->handles()[1].pos.x(), 100), Qt::NoButton);
    EXPECT_EQ(editor->gradient().stops.size(), 2u);
    EXPECT_FALSE(editor->colorSelector()->isVisible());
}

TEST_F(GradientEditorTest, AColourForAStopIndexPastTheEndIsDropped)
{
    auto* editor = showEditor(editorStops());
    // Three stops have indexes 0 to 2, so 3 is the first one past the end. The slots are called
    // directly because the bar itself offers no handle with that index.
    editor->gradientStopSelected(3);
    EditorLog log(editor);
    editor->gradientColorChangedSlot(editorColor(1, 1, 1));
    // The colour is dropped silently: no change is reported and no edit is opened.
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(editor->gradient(), editorStops());
}

TEST_F(GradientEditorTest, APaletteGradientKeepsTheEditorsType)
{
    Gradient start = editorStops();
    start.type = Gradient::Conic;
    auto* editor = showEditor(start);
    Gradient stored(editorColor(1, 1, 1), editorColor(0, 0, 0));
    stored.type = Gradient::Diamond;
    GradientItem item(stored, QStringLiteral("Stored"));
    EditorLog log(editor);
    editor->selectPaletteItem(&item);
    ASSERT_EQ(log.gradients.size(), 1);
    EXPECT_EQ(log.gradients[0].type, Gradient::Conic);
    // This holds although one gradient is conic and the other diamond, so comparing gradients
    // leaves out the type. That is why the type has its own check above; equality elsewhere in
    // these tests says nothing about it.
    EXPECT_EQ(log.gradients[0], stored);
    EXPECT_EQ(editor->typeGroup()->currentIndex(), int(Gradient::Conic));
}

TEST_F(GradientEditorTest, SwitchingToBezierShowsTheKnobsAtOnce)
{
    auto* editor = showEditor(editorStops(Gradient::LinearInterpolation));
    editor->gradientBlendModeDropdownSlot(Gradient::BezierInterpolation);
    // The bar's own gradient is checked, not the editor's, as the bar is what has to learn of the
    // new interpolation without waiting for an owner to send the gradient back.
    EXPECT_EQ(editor->bar()->gradient().interpolation, int(Gradient::BezierInterpolation));
}

TEST_F(GradientEditorTest, ThePaletteVisibilityIsRememberedByTheNextEditor)
{
    auto* editor = showEditor(editorStops());
    EXPECT_TRUE(editor->palette()->isVisible());
    // The next editor has to be created after this call, since it picks up the remembered state
    // when it is made. The first editor starts visible because SetUp() cleared the settings.
    editor->togglePaletteVisibility();
    auto* next = showEditor(editorStops());
    EXPECT_FALSE(next->palette()->isVisible());
}

class GradientEditorPaletteTest : public GradientEditorTest
{
protected:
    void SetUp() override
    {
        GradientEditorTest::SetUp();
        project = new Project(false);
        // The project must be open before a test creates its editor, which then finds its palette
        // folders in it. The pointers below are plain references into that project; the fixture
        // does not delete them.
        core().openProject(project);
        library = project->library();
        warm = new FolderItem(QStringLiteral("Warm"), FolderItem::TypeId);
        library->addItem(warm, nullptr);
        warm->addChild(new GradientItem(editorStops(), QStringLiteral("rgb")));
        cold = new FolderItem(QStringLiteral("Cold"), FolderItem::TypeId);
        library->addItem(cold, nullptr);
        cold->addChild(new GradientItem(Gradient(), QStringLiteral("grey")));
        // A folder without gradients, there to show that the menu leaves it out.
        library->addItem(new FolderItem(QStringLiteral("Empty"), FolderItem::TypeId), nullptr);
    }

    Project* project = nullptr;
    Library* library = nullptr;
    FolderItem* warm = nullptr;
    FolderItem* cold = nullptr;
};

TEST_F(GradientEditorPaletteTest, TheStripOpensOnTheFirstGradientsFolderAndTheMenuSwitchesIt)
{
    // The expected folder is looked up and not assumed to be Warm, so the test also holds if a
    // gradient elsewhere in the library comes first.
    LibraryItem* first = library->findFirstItemByType(GradientItem::TypeId);
    ASSERT_NE(first, nullptr);
    auto* editor = showEditor(editorStops());
    EXPECT_EQ(editor->palette()->folder(), first->parent());
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Cold")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    ASSERT_EQ(driver.seen.size(), 2);
    // Folders holding gradients only, then the way to make one.
    EXPECT_TRUE(driver.seen[1].contains(QStringLiteral("Warm")));
    EXPECT_TRUE(driver.seen[1].contains(QStringLiteral("Cold")));
    EXPECT_FALSE(driver.seen[1].contains(QStringLiteral("Empty")));
    EXPECT_EQ(driver.seen[1].last(), QStringLiteral("Create New Folder"));
    // The driver noted the check marks when the submenu opened, so this is the folder from before
    // Cold was chosen.
    EXPECT_EQ(driver.checked[1], QStringList({first->parent()->name()}));
    EXPECT_EQ(editor->palette()->folder(), cold);
    // The next editor opens on the chosen folder.
    auto* next = showEditor(editorStops());
    EXPECT_EQ(next->palette()->folder(), cold);
}

TEST_F(GradientEditorPaletteTest, AddingAndOverwritingStoreTheEditorsGradient)
{
    Gradient start = editorStops();
    start.steps = 16;
    auto* editor = showEditor(start);
    // A copy of the list from before. The new item is found as the child missing from it, wherever
    // in the folder it was inserted.
    const QList<LibraryItem*> before = cold->children();
    editor->paletteAddItem(cold);
    ASSERT_EQ(cold->children().size(), before.size() + 1);
    GradientItem* added = nullptr;
    for (LibraryItem* child : cold->children())
        if (!before.contains(child))
            added = static_cast<GradientItem*>(child);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->gradient(), start);
    EXPECT_TRUE(added->name().isEmpty());
    // The cast relies on SetUp(), which put only a gradient item into this folder. That item has
    // the same stops as the editor, so the step count of 16 is what shows the overwrite.
    auto* stored = static_cast<GradientItem*>(warm->children().front());
    editor->paletteUpdateSwatch(stored);
    EXPECT_EQ(stored->gradient().steps, 16);
}

TEST_F(GradientEditorPaletteTest, ANewFolderNamedAfterTheEditorIsGoneChangesNothing)
{
    auto* editor = showEditor(editorStops());
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Create New Folder")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    // The name prompt is still open and outlives the editor that asked for it. Its answer must
    // then neither touch the deleted editor nor create a folder.
    delete editor;
    settle();
    // Counted after the editor is gone and before the prompt is answered, so only the answer could
    // change the number.
    const int folders = int(library->findItemsByType(FolderItem::TypeId).size());
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Spring")));
    settle();
    EXPECT_EQ(int(library->findItemsByType(FolderItem::TypeId).size()), folders);

    // The same steps with a living editor do create the folder, which shows that the unchanged
    // count above was not due to a prompt that never works.
    auto* kept = showEditor(editorStops());
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Create New Folder")});
    click(kept->settingsButton());
    settle();
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Summer")));
    settle();
    ASSERT_NE(kept->palette()->folder(), nullptr);
    // The new folder goes directly under the root and becomes the one the palette shows, without a
    // further choice in the menu.
    EXPECT_EQ(kept->palette()->folder()->name(), QStringLiteral("Summer"));
    EXPECT_EQ(kept->palette()->folder()->parent(), library->rootFolder());
}

TEST_F(GradientEditorTest, TheEditorWithStopOneSelectedLooksAsItShould)
{
    // Has to be created before the editor and live until the comparison, so that the text is laid
    // out and drawn under it.
    const ReferenceFont font;
    auto* editor = showEditor(editorStops(Gradient::BezierInterpolation));
    GradientBar* bar = editor->bar();
    barMouse(bar, QEvent::MouseButtonPress, stopHandle(bar, 1), Qt::LeftButton);
    // Press and release at the same point select the stop and open its colour selector without
    // moving it.
    barMouse(bar, QEvent::MouseButtonRelease, stopHandle(bar, 1), Qt::NoButton);
    ASSERT_TRUE(editor->colorSelector()->isVisible());
    // The cursor leaves, so no handle shows hovered.
    QCursor::setPos(QPoint(0, 0));
    settle();
    // The size is taken only now because the open colour selector is part of the layout. The
    // second settle() lets the resize take effect before the picture is compared.
    editor->resize(editor->sizeHint());
    settle();
    EXPECT_TRUE(matchesReference(editor, QStringLiteral("gradient_editor_bezier_stop1")));
}

} // namespace gradient_editor_test
} // namespace krel::test
