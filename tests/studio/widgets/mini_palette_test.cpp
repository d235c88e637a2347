// The mini palette over a folder of the open project's library: its
// swatches follow the folder, clicks with modifiers ask, pick, overwrite or
// delete, and the title menu switches or creates folders.

#include "paint_counter.h"
#include "popup_menu_driver.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/core/settings.h"
#include "studio/document/value_items.h"
#include "studio/widgets/flow_layout.h"
#include "studio/widgets/mini_palette.h"
#include "studio/widgets/palette_group.h"
#include "studio/widgets/palette_item.h"
#include "studio/widgets/palette_swatch.h"
#include "widget_fixture.h"

#include <QPushButton>
#include <QSignalSpy>

namespace krel::test {
namespace mini_palette_test {

// Drives a MiniPalette, and once a PaletteGroup, over an open project, sending clicks and menu
// choices and then checking swatches, signals and library. The fixture builds a folder of three
// colours with a gradient among them; strip() shows a palette on it and swatchesOf() reads back
// what the layout holds. Requests leave the palette as signals, which the tests collect, while an
// Alt click deletes from the library itself after a delay. Menus need their PopupMenuDriver armed
// before the click, and a text prompt is answered only after the menu has finished and settle()
// has run.
Color opaque(double r, double g, double b)
{
    return Color(r, g, b, 0.0, 1.0);
}

class MiniPaletteTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        project = new Project(false);
        core().openProject(project);
        library = project->library();
        folder = new FolderItem(QStringLiteral("Brand"), FolderItem::TypeId);
        // Without sorting the children keep the order in which they are added, and the tests rely
        // on that when they expect swatch i to hold colors[i].
        folder->setSorting(FolderItem::SortNone, Qt::AscendingOrder);
        library->addItem(folder, nullptr);
        // The floating division gives the reds 0, 0.5 and 1, so the three colours differ; whole
        // numbers would make the first two equal.
        for (int i = 0; i < 3; ++i)
            colors.append(new ColorItem(opaque(i / 2.0, 0.2, 0.4), QStringLiteral("c%1").arg(i)));
        folder->addChild(colors[0]);
        folder->addChild(colors[1]);
        // A child that is not a colour, placed before the last colour: colors[2] is the fourth
        // child but must be the third swatch, because the strip is made for ColorItem::TypeId.
        folder->addChild(new GradientItem(Gradient(), QStringLiteral("fade")));
        folder->addChild(colors[2]);
    }

    // Passing null is allowed and gives a strip without a folder.
    MiniPalette* strip(FolderItem* shown)
    {
        return show(new MiniPalette(shown, ColorItem::TypeId), QSize(300, 80));
    }

    // Returns the swatches in layout order, as a snapshot: after the folder changes it has to be
    // called again. An entry is null if the layout holds a widget that is not a PaletteSwatch.
    static QList<PaletteSwatch*> swatchesOf(MiniPalette* palette)
    {
        QList<PaletteSwatch*> swatches;
        FlowLayout* layout = palette->swatchLayout();
        for (int i = 0; i < layout->count(); ++i)
            swatches.append(qobject_cast<PaletteSwatch*>(layout->itemAt(i)->widget()));
        return swatches;
    }

    // The fixture deletes none of these itself; the project is handed to openProject() and the
    // library is read from it.
    Project* project = nullptr;
    Library* library = nullptr;
    FolderItem* folder = nullptr;
    // Entries stay here after their items are deleted, so a test that deletes colors[0] through
    // the strip must not read it afterwards.
    QList<ColorItem*> colors;
};

TEST_F(MiniPaletteTest, ItShowsTheFoldersColoursAndTheAddSwatch)
{
    MiniPalette* palette = strip(folder);
    const QList<PaletteSwatch*> swatches = swatchesOf(palette);
    // Three colours and the add swatch make four; the gradient is left out. The test stops here on
    // another count because the lines below index up to 3.
    ASSERT_EQ(swatches.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(swatches[i]->item(), colors[i]);
        EXPECT_EQ(swatches[i]->toolTip(), colors[i]->name());
        EXPECT_EQ(swatches[i]->sizeHint(), QSize(28, 28));
    }
    EXPECT_TRUE(swatches[3]->isAddButton());
    EXPECT_EQ(swatches[3]->item(), nullptr);
    EXPECT_TRUE(palette->titleButton()->isVisible());
    EXPECT_EQ(palette->titleButton()->text(), QStringLiteral("Brand"));
    // The swatch paints its item: the middle of the first shows its colour.
    const QImage picture = swatches[0]->grab().toImage();
    // Going through QColor brings the item's colour to 8 bits a channel, the precision of the
    // grabbed pixel.
    EXPECT_EQ(picture.pixel(14, 14), QColor(colors[0]->color()).rgba());
}

TEST_F(MiniPaletteTest, AColourAddedElsewhereAppearsAndAChangedOneRepaintsOnlyItsSwatch)
{
    MiniPalette* palette = strip(folder);
    QSignalSpy resized(palette, &MiniPalette::resized);
    // The colour goes straight into the folder, not through the strip, so the strip has to notice
    // the change by itself.
    folder->addChild(new ColorItem(opaque(0, 1, 0), QStringLiteral("late")));
    settle();
    ASSERT_EQ(swatchesOf(palette).size(), 5);
    // The new colour follows c2 at index 3 and pushes the add swatch to index 4.
    EXPECT_EQ(swatchesOf(palette)[3]->item()->name(), QStringLiteral("late"));
    EXPECT_GE(resized.count(), 1);

    const QList<PaletteSwatch*> swatches = swatchesOf(palette);
    QList<PaintCounter*> paints;
    // The counters are installed after the strip has settled, so paints caused by the added colour
    // are not counted. Each one is a child of its swatch and is deleted with it.
    for (PaletteSwatch* swatch : swatches)
        paints.append(new PaintCounter(swatch));
    colors[1]->setColor(opaque(1, 1, 0));
    settle();
    EXPECT_GE(paints[1]->count, 1);
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(paints[i]->count, 0) << i;
    // The same pointers as before: a changed colour repaints its swatch in place and does not
    // rebuild the row.
    EXPECT_EQ(swatchesOf(palette), swatches);
}

TEST_F(MiniPaletteTest, ClicksPickOverwriteAddAndDelete)
{
    MiniPalette* palette = strip(folder);
    // One list per signal, so a click that raises the wrong request shows up as well as one that
    // raises none or two.
    QList<LibraryItem*> picked, updated;
    QList<FolderItem*> added;
    QObject::connect(palette, &MiniPalette::selectItem, palette, [&](LibraryItemPtr item) { picked << item; });
    QObject::connect(palette, &MiniPalette::updateSwatch, palette, [&](LibraryItemPtr item) { updated << item; });
    QObject::connect(palette, &MiniPalette::addItem, palette, [&](FolderItemPtr target) { added << target; });

    press(swatchesOf(palette)[1]);
    release();
    EXPECT_EQ(picked, QList<LibraryItem*>({colors[1]}));
    press(swatchesOf(palette)[2], Qt::ControlModifier);
    release();
    EXPECT_EQ(updated, QList<LibraryItem*>({colors[2]}));
    press(swatchesOf(palette)[3]);
    release();
    EXPECT_EQ(added, QList<FolderItem*>({folder}));
    // The middle button belongs to the parent (panning): no request.
    press(swatchesOf(palette)[0], Qt::NoModifier, Qt::MiddleButton);
    release(Qt::MiddleButton);
    EXPECT_EQ(picked.size(), 1);

    // The id is taken while the item still exists; after the deletion only the id can be used to
    // ask the library for it.
    const QUuid id = colors[0]->uniqueId();
    press(swatchesOf(palette)[0], Qt::AltModifier);
    release();
    // Not at once: 50 ms later.
    EXPECT_NE(library->findItemById(id), nullptr);
    // Still the one pick from the first click: with Alt held, the click does not select too.
    EXPECT_EQ(picked.size(), 1);
    ASSERT_TRUE(spinUntil([&] { return library->findItemById(id) == nullptr; }, 2000));
    settle();
    const QList<PaletteSwatch*> rest = swatchesOf(palette);
    // Two colours and the add swatch are left, and c1 has moved up to the first place.
    ASSERT_EQ(rest.size(), 3);
    EXPECT_EQ(rest[0]->item(), colors[1]);
}

TEST_F(MiniPaletteTest, AnOptionClickOnAnItemTheLibraryNoLongerHoldsDeletesNothing)
{
    MiniPalette* palette = strip(folder);
    ColorItem* doomed = colors[0];
    press(swatchesOf(palette)[0], Qt::AltModifier);
    release();
    // Taken out of the library before the deletion runs: it is kept.
    folder->removeChild(doomed);
    // The deletion is due 50 ms after the click.
    ASSERT_TRUE(spinPastTimer(50));
    settle();
    // Reading the parent needs a living item, and null shows that it stayed out of the tree.
    EXPECT_EQ(doomed->parent(), nullptr);
    EXPECT_EQ(swatchesOf(palette).size(), 3);
    // Once removed from the folder the item belongs to the test, which has to delete it.
    delete doomed;
}

// Each folder that must be missing from the menu fails for its own reason: Gradients holds no
// colour, Empty holds nothing, and Swatches holds a colour but is a PaletteItem.
TEST_F(MiniPaletteTest, TheTitleMenuListsPlainFoldersWithColoursAndSwitches)
{
    auto* other = new FolderItem(QStringLiteral("Other"), FolderItem::TypeId);
    library->addItem(other, nullptr);
    other->addChild(new ColorItem(opaque(0, 0, 0), QStringLiteral("ink")));
    auto* gradients = new FolderItem(QStringLiteral("Gradients"), FolderItem::TypeId);
    library->addItem(gradients, nullptr);
    gradients->addChild(new GradientItem(Gradient(), QStringLiteral("g")));
    library->addItem(new FolderItem(QStringLiteral("Empty"), FolderItem::TypeId), nullptr);
    auto* palette = new PaletteItem(QStringLiteral("Swatches"));
    palette->addColor(opaque(1, 0, 0), QStringLiteral("r"));
    library->addItem(palette, nullptr);

    // The local variable hides the fixture's method of the same name, hence the explicit this.
    MiniPalette* strip = this->strip(folder);
    QSignalSpy opened(strip, &MiniPalette::menuOpened);
    QSignalSpy closed(strip, &MiniPalette::menuClosed);
    QSignalSpy changed(strip, &MiniPalette::folderChanged);
    PopupMenuDriver driver;
    // The driver has to be armed before the click, since its result is checked straight after
    // click() returns.
    driver.arm({QStringLiteral("Other")});
    click(strip->titleButton());
    ASSERT_TRUE(driver.finished);
    ASSERT_EQ(driver.seen.size(), 1);
    QStringList listed = driver.seen[0];
    EXPECT_TRUE(listed.contains(QStringLiteral("Brand")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Other")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Gradients")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Empty")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Swatches")));
    EXPECT_EQ(listed.last(), QStringLiteral("Create New Palette"));
    // The tick was recorded while the menu was open, so it names the folder shown before the
    // switch.
    EXPECT_EQ(driver.checked[0], QStringList({QStringLiteral("Brand")}));
    EXPECT_EQ(strip->folder(), other);
    EXPECT_EQ(strip->titleButton()->text(), QStringLiteral("Other"));
    // The colour "ink" and the add swatch.
    EXPECT_EQ(swatchesOf(strip).size(), 2);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MiniPaletteTest, CreateNewPaletteAddsTheNamedFolderToTheRootAndShowsIt)
{
    MiniPalette* strip = this->strip(folder);
    QSignalSpy changed(strip, &MiniPalette::folderChanged);
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Create New Palette")});
    click(strip->titleButton());
    ASSERT_TRUE(driver.finished);
    settle();
    // The menu entry only opens the prompt; the folder is created by the answer, so folderChanged
    // is counted after it.
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Autumn")));
    settle();
    ASSERT_NE(strip->folder(), nullptr);
    EXPECT_EQ(strip->folder()->name(), QStringLiteral("Autumn"));
    EXPECT_EQ(strip->folder()->parent(), library->rootFolder());
    EXPECT_EQ(strip->folder()->type(), FolderItem::TypeId);
    EXPECT_EQ(changed.count(), 1);
    // The new folder holds nothing yet: only the add swatch.
    EXPECT_EQ(swatchesOf(strip).size(), 1);
}

TEST_F(MiniPaletteTest, APromptAnsweredAfterTheStripWentChangesNothing)
{
    QPointer<MiniPalette> strip = this->strip(folder);
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Create New Palette")});
    click(strip->titleButton());
    ASSERT_TRUE(driver.finished);
    settle();
    // Counted while the prompt is open, so the comparison below covers the answer alone.
    const int before = library->size();
    delete strip.data();
    settle();
    // The prompt outlives the strip that opened it and can still be answered; the answer then must
    // create no folder.
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Late")));
    settle();
    EXPECT_EQ(library->size(), before);
    EXPECT_EQ(library->findItemByName(QStringLiteral("Late")), nullptr);
}

TEST_F(MiniPaletteTest, APromptAnsweredAfterTheProjectClosedTouchesNoLibrary)
{
    MiniPalette* strip = this->strip(folder);
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Create New Palette")});
    click(strip->titleButton());
    ASSERT_TRUE(driver.finished);
    settle();
    // From here on the test uses only the strip and the prompt, not the fixture's library or
    // folder pointers.
    core().closeProject(false);
    settle();
    // The strip let go of the closed project's folder.
    EXPECT_EQ(strip->folder(), nullptr);
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Late")));
    settle();
    EXPECT_EQ(strip->folder(), nullptr);
}

// Three ways to be without a folder are covered: set to null later, null from the start, and the
// folder deleted under the strip.
TEST_F(MiniPaletteTest, WithoutAFolderTheTitleIsHiddenAndTheStripEmpty)
{
    MiniPalette* palette = strip(folder);
    palette->setFolder(nullptr);
    settle();
    EXPECT_FALSE(palette->titleButton()->isVisible());
    // Zero means that the add swatch is gone too, whereas an empty folder still shows that one
    // swatch.
    EXPECT_EQ(palette->swatchLayout()->count(), 0);
    MiniPalette* none = strip(nullptr);
    EXPECT_FALSE(none->titleButton()->isVisible());
    EXPECT_EQ(none->swatchLayout()->count(), 0);
    // A folder that goes away leaves the strip without one.
    MiniPalette* following = strip(folder);
    folder->deleteItem();
    settle();
    EXPECT_EQ(following->folder(), nullptr);
    EXPECT_EQ(following->swatchLayout()->count(), 0);
}

TEST_F(MiniPaletteTest, HoveringTheAddSwatchTintsItAndShowsTheHint)
{
    MiniPalette* palette = strip(folder);
    PaletteSwatch* add = swatchesOf(palette).last();
    const QColor accent = core::settings()->accentColor();
    QImage picture = add->grab().toImage();
    // One pixel near the middle and one near the left edge are sampled, and hovering must turn
    // both to the accent colour.
    EXPECT_EQ(picture.pixelColor(13, 13), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(1, 14), QColor(Qt::black));
    // The event is sent directly, so the hover state does not depend on where the cursor is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(add, &enter);
    EXPECT_TRUE(add->isHovered());
    picture = add->grab().toImage();
    EXPECT_EQ(picture.pixelColor(13, 13).rgb(), accent.rgb());
    EXPECT_EQ(picture.pixelColor(1, 14).rgb(), accent.rgb());
    const HelpHint hint = core::help()->hint();
    ASSERT_EQ(hint.options.size(), 3);
    EXPECT_EQ(hint.options[0].text(), QStringLiteral("Select Swatch"));
    EXPECT_EQ(hint.options[0].codes(), QList<HintOption::ActionCode>({HintOption::LeftClick}));
    EXPECT_EQ(hint.options[1].text(), QStringLiteral("Delete Swatch"));
    EXPECT_EQ(hint.options[1].codes(), QList<HintOption::ActionCode>({HintOption::Alt}));
    EXPECT_EQ(hint.options[2].text(), QStringLiteral("Update Swatch"));
    EXPECT_EQ(hint.options[2].codes(), QList<HintOption::ActionCode>({HintOption::Ctrl}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(add, &leave);
    EXPECT_FALSE(add->isHovered());
    EXPECT_TRUE(core::help()->hint().options.isEmpty());
}

TEST_F(MiniPaletteTest, APaletteGroupShowsItsListAndForgetsItsFolder)
{
    auto* target = new FolderItem(QStringLiteral("Target"), FolderItem::TypeId);
    library->addItem(target, nullptr);
    // The list puts colors[2] before colors[0], against the folder's order, to show that the group
    // keeps the order it is given.
    PaletteGroupData data {QStringLiteral("Recent"), {colors[2], colors[0]}};
    auto* group = show(new PaletteGroup(&data, target), QSize(300, 80));
    EXPECT_EQ(group->titleButton()->text(), QStringLiteral("Recent"));
    // Two listed colours and the add swatch, which sits at index 2 and asks with the target
    // folder.
    ASSERT_EQ(group->swatchLayout()->count(), 3);
    auto* first = qobject_cast<PaletteSwatch*>(group->swatchLayout()->itemAt(0)->widget());
    EXPECT_EQ(first->item(), colors[2]);
    QList<LibraryItem*> picked;
    QList<FolderItem*> added;
    QObject::connect(group, &PaletteGroup::selectItem, group, [&](LibraryItemPtr item) { picked << item; });
    QObject::connect(group, &PaletteGroup::addItem, group, [&](FolderItemPtr target) { added << target; });
    click(first);
    click(group->swatchLayout()->itemAt(2)->widget());
    EXPECT_EQ(picked, QList<LibraryItem*>({colors[2]}));
    EXPECT_EQ(added, QList<FolderItem*>({target}));
    target->deleteItem();
    settle();
    EXPECT_EQ(group->folder(), nullptr);
}

TEST_F(MiniPaletteTest, AStripOnAFolderDeletedWithTheFolderAboveItShowsNothing)
{
    auto* outer = new FolderItem(QStringLiteral("Outer"), FolderItem::TypeId);
    library->addItem(outer, nullptr);
    auto* nested = new FolderItem(QStringLiteral("Nested"), FolderItem::TypeId);
    library->addItem(nested, outer);
    library->addItem(new ColorItem(opaque(1, 0, 0), QStringLiteral("red")), nested);
    QPointer<MiniPalette> palette = strip(nested);
    ASSERT_EQ(swatchesOf(palette).size(), 2);
    // Only the outer folder is deleted by name, so the strip has to notice that its own folder
    // went with it. No settle() follows: the strip must have let go by the time this call returns.
    library->rootFolder()->deleteChild(outer);
    EXPECT_EQ(palette->folder(), nullptr);
    EXPECT_EQ(swatchesOf(palette).size(), 0);
    // The strip lets go of nothing when it goes.
    delete palette;
}

} // namespace mini_palette_test
} // namespace krel::test
