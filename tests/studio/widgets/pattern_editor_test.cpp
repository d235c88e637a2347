// The pattern editor and the pattern and curve dialogs: what the controls
// show, the edits they report, the menu, baking and loading.

#include "popup_menu_driver.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/widgets/mini_palette.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/color_selector_dialog.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/curve_dialog.h"
#include "studio/widgets/gradient_swatch.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/pattern_dialog.h"
#include "studio/widgets/pattern_editor.h"
#include "studio/widgets/pattern_preview.h"
#include "studio/widgets/point_edit.h"
#include "studio/widgets/raster_input_dialog.h"
#include "widget_fixture.h"

#include <QPushButton>
#include <QSettings>

namespace krel::test {
namespace pattern_editor_test {

// Drives the pattern editor and the two dialogs through their controls and signals, then compares
// the reported values with the state the widgets hold. A PatternLog attached to an editor keeps
// its signals in order, so a test can tell a change from the opening or closing of a menu and see
// which change came first. The fixture clears stored editor settings before each test and deletes
// leftover dialogs after it, so that choices and windows do not carry over. Where a popup menu is
// involved, the driver is armed before the click and its results are read only after it has
// finished.
Color patternColor(double r, double g, double b, double a = 1.0)
{
    return Color(r, g, b, 0.0, a);
}

// A tinted, half-transparent pattern on a background: every setting away
// from its default.
Pattern busyPattern()
{
    Pattern p;
    Raster raster(4, 3, RGBA8, patternColor(0.2, 0.6, 0.9, 0.5));
    p.setRaster(raster);
    p.setAlpha(0.5);
    p.setUseBackgroundColor(true);
    p.setBackgroundColor(patternColor(1, 1, 0));
    p.setUseTint(true);
    p.setTintGradient(Gradient(patternColor(0, 0, 0), patternColor(1, 0, 0)));
    p.setWrapMode(Pattern::Reflect);
    p.setScaleMode(Pattern::Texture);
    p.setRotation(0.5);
    p.setTranslation(point_d(3, 4));
    p.setScale(point_d(2, 0.5));
    // Runs after rotation, translation and scale are set, because the transform is built from
    // them. The pattern is later compared as a whole with what an editor returns.
    p.rebuildTransform();
    return p;
}

::testing::AssertionResult samePoint(const point_d& got, double x, double y)
{
    // The comparison is exact, without tolerance, which suits values such as 3, 0.5 or 200 that a
    // double holds exactly. A mismatch prints both points.
    if (got.x == x && got.y == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") instead of (" << x << ", " << y << ")";
}

// The lambdas capture this log by its address, so it must not be copied or moved and has to
// outlive any signal the editor still sends.
struct PatternLog
{
    explicit PatternLog(PatternEditor* editor)
    {
        QObject::connect(editor, &PatternEditor::patternChanged, editor, [this](const Pattern& p) {
            // A change goes into both lists while menu events go into events alone, so indices in
            // the two lists do not correspond once a menu has opened.
            events << QStringLiteral("changed");
            patterns << p;
        });
        QObject::connect(editor, &PatternEditor::menuOpened, editor, [this] { events << QStringLiteral("opened"); });
        QObject::connect(editor, &PatternEditor::menuClosed, editor, [this] { events << QStringLiteral("closed"); });
    }
    QStringList events;
    QList<Pattern> patterns;
};

class PatternEditorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A choice kept from an earlier test, such as Show Transform, could otherwise decide how
        // the first editor of this test looks.
        QSettings().remove(QStringLiteral("PatternEditor"));
        QSettings().remove(QStringLiteral("GradientEditor"));
    }

    void TearDown() override
    {
        // topLevelWidgets returns a list by value, so deleting a dialog does not disturb the loop.
        // Other top-level widgets are left to the base teardown.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<DialogWindow*>(top) || qobject_cast<RasterInputDialog*>(top))
                delete top;
        }
        WidgetTest::TearDown();
    }

    PatternEditor* showEditor(const Pattern& pattern = Pattern(), bool stroke = false)
    {
        return show(new PatternEditor(pattern, stroke), QSize(420, 260));
    }

    template <class D>
    static D* openDialog()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Hidden dialogs of the same type are passed over, and null is returned when none is
            // visible, so callers assert on the result before they use it.
            if (auto* dialog = qobject_cast<D*>(top); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

TEST_F(PatternEditorTest, SettingAPatternShowsItEverywhereAndReportsNothing)
{
    auto* editor = showEditor();
    PatternLog log(editor);
    const Pattern busy = busyPattern();
    editor->setPattern(busy);
    settle();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(editor->pattern(), busy);
    // The field works in percent: an alpha of 0.5 shows as 50.
    EXPECT_DOUBLE_EQ(editor->opacityField()->value(), 50.0);
    EXPECT_TRUE(editor->fillBackgroundToggle()->isChecked());
    EXPECT_TRUE(editor->remapColorsToggle()->isChecked());
    EXPECT_EQ(editor->backgroundSwatch()->color(), patternColor(1, 1, 0));
    EXPECT_EQ(editor->tintSwatch()->gradient(), busy.tintGradient());
    // Index 1 is Reflect in the wrap group and Texture in the scale mode group.
    EXPECT_EQ(editor->wrapGroup()->currentIndex(), 1);
    EXPECT_EQ(editor->scaleModeGroup()->currentIndex(), 1);
    // The field shows degrees: 0.5 radians is about 28.65. The tolerance allows for a field that
    // rounds what it displays.
    EXPECT_NEAR(editor->rotationField()->value(), 0.5 * 180.0 / 3.141592653589793, 0.01);
    EXPECT_TRUE(samePoint(editor->translationField()->value(), 3, 4));
    // Scale is shown in percent, so the factors 2 and 0.5 appear as 200 and 50.
    EXPECT_TRUE(samePoint(editor->scaleField()->value(), 200, 50));
    EXPECT_EQ(editor->preview()->pattern(), busy);
}

TEST_F(PatternEditorTest, ABackgroundColourPickedWhileFillIsOffTurnsItOnFirst)
{
    auto* editor = showEditor();
    ASSERT_FALSE(editor->fillBackgroundToggle()->isChecked());
    PatternLog log(editor);
    click(editor->backgroundSwatch());
    auto* dialog = openDialog<ColorSelectorDialog>();
    ASSERT_NE(dialog, nullptr);
    // Opening the dialog reports the menu alone; no pattern change may come before a colour is
    // chosen.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("opened")}));
    dialog->selector()->setColor(patternColor(0, 1, 0));
    // One chosen colour gives two reports. The first switches the background on while it still has
    // the old colour, the second brings the new colour, so a listener never gets the new colour
    // with the fill off.
    ASSERT_EQ(log.patterns.size(), 2);
    EXPECT_TRUE(log.patterns[0].useBackgroundColor());
    // Both sides are compared in RGB, so the result does not depend on the colour model the
    // selector delivers.
    EXPECT_NE(log.patterns[0].backgroundColor().convertedTo(Color::RGB), patternColor(0, 1, 0));
    EXPECT_EQ(log.patterns[1].backgroundColor().convertedTo(Color::RGB), patternColor(0, 1, 0));
    EXPECT_TRUE(editor->fillBackgroundToggle()->isChecked());
    click(dialog->acceptButton());
    settle();
    EXPECT_EQ(log.events.last(), QStringLiteral("closed"));
}

TEST_F(PatternEditorTest, ATintGradientTurnsRemappingOn)
{
    auto* editor = showEditor();
    PatternLog log(editor);
    const Gradient tint(patternColor(0, 0, 1), patternColor(1, 1, 1));
    // Setting the swatch's gradient counts as an edit and is reported, unlike setPattern on the
    // editor. As with the background colour, the flag is reported first and the gradient second.
    editor->tintSwatch()->setGradient(tint);
    ASSERT_EQ(log.patterns.size(), 2);
    EXPECT_TRUE(log.patterns[0].useTint());
    EXPECT_EQ(log.patterns[1].tintGradient(), tint);
    EXPECT_TRUE(editor->remapColorsToggle()->isChecked());
}

// The parameter is the stroke flag handed to the editor.
class PatternScaleModeTest : public PatternEditorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PatternScaleModeTest, TheStrokeFlagAddsButtonsButNotMenuEntries)
{
    auto* editor = showEditor(Pattern(), GetParam());
    EXPECT_EQ(editor->scaleModeGroup()->buttonCount(), GetParam() ? 4 : 2);
    EXPECT_EQ(editor->wrapGroup()->buttonCount(), 2);
    PopupMenuDriver driver;
    // The path ends at an entry that has a submenu. The driver enters the submenu, records it,
    // finds the path used up and presses Escape, which gives two recorded menus and no change of
    // mode.
    driver.arm({QStringLiteral("Scale Mode")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    ASSERT_EQ(driver.seen.size(), 2);
    // Only the first four entries are compared, since the menu goes on after them, for example
    // with Palettes.
    EXPECT_EQ(driver.seen[0].mid(0, 4), QStringList({QStringLiteral("Wrap Mode"), QStringLiteral("Scale Mode"),
                                                      QStringLiteral("Show Transform"),
                                                      QStringLiteral("Bake Pattern")}));
    EXPECT_EQ(driver.seen[1], QStringList({QStringLiteral("Object"), QStringLiteral("Texture")}));
    // A new pattern scales with the texture.
    EXPECT_EQ(driver.checked[1], QStringList({QStringLiteral("Texture")}));
}

INSTANTIATE_TEST_SUITE_P(StrokeFlag, PatternScaleModeTest, ::testing::Bool());

TEST_F(PatternEditorTest, ScaleDragsAddPercentagesAndAFinishedEditTakesTheFields)
{
    Pattern unscaled;
    // Starting from a scale of exactly 1 makes the expected sum plain: 1 + 5 / 100 = 1.05.
    unscaled.setScale(point_d(1, 1));
    auto* editor = showEditor(unscaled);
    PatternLog log(editor);
    // valueShifted carries a difference, not a new value. Emitting it directly stands for a drag
    // and leaves the field's own number alone.
    emit editor->scaleField()->valueShifted(point_d(5, 5));
    ASSERT_EQ(log.patterns.size(), 1);
    EXPECT_DOUBLE_EQ(editor->pattern().scale().x, 1.05);
    EXPECT_DOUBLE_EQ(editor->pattern().scale().y, 1.05);
    // Translation shifts are added as plain units, with no division by 100, and must not touch the
    // scale.
    emit editor->translationField()->valueShifted(point_d(2, -3));
    EXPECT_TRUE(samePoint(editor->pattern().translation(), 2, -3));
    EXPECT_DOUBLE_EQ(editor->pattern().scale().x, 1.05);

    editor->scaleField()->setValue(point_d(150, 200));
    editor->translationField()->setValue(point_d(7, 8));
    // One editingFinished from the scale field is enough for both fields to be in the pattern: 150
    // and 200 percent become 1.5 and 2.0, and the translation becomes 7 and 8.
    emit editor->scaleField()->editingFinished();
    EXPECT_TRUE(samePoint(editor->pattern().scale(), 1.5, 2.0));
    EXPECT_TRUE(samePoint(editor->pattern().translation(), 7, 8));
    Pattern expected = editor->pattern();
    // Rebuilding a copy from its own settings must give the same transform, which shows that the
    // editor keeps the matrix in step with the numbers.
    expected.rebuildTransform();
    EXPECT_EQ(editor->pattern().transform(), expected.transform());
}

TEST_F(PatternEditorTest, NinetyDegreesAreStoredInRadians)
{
    auto* editor = showEditor();
    PatternLog log(editor);
    editor->rotationField()->setValue(90.0);
    ASSERT_EQ(log.patterns.size(), 1);
    // Compared exactly, so the conversion of 90 degrees to half of pi may lose nothing on its way
    // through the field.
    EXPECT_EQ(editor->pattern().rotation(), 1.5707963267948966);
    EXPECT_EQ(log.patterns[0].rotation(), 1.5707963267948966);
}

TEST_F(PatternEditorTest, OpacityAndModesReportWholePatterns)
{
    auto* editor = showEditor();
    PatternLog log(editor);
    editor->opacityField()->setValue(25.0);
    // value(1) yields the second button, Reflect, and a null pointer instead of an out-of-range
    // access if the group had fewer.
    click(editor->wrapGroup()->findChildren<QPushButton*>().value(1));
    ASSERT_EQ(log.patterns.size(), 2);
    EXPECT_DOUBLE_EQ(log.patterns[0].alpha(), 0.25);
    EXPECT_EQ(log.patterns[1].wrapMode(), Pattern::Reflect);
    // The second report still carries the alpha of the first edit: each edit builds on the last
    // pattern, not on the one the editor opened with.
    EXPECT_DOUBLE_EQ(log.patterns[1].alpha(), 0.25);
    EXPECT_EQ(editor->preview()->pattern(), editor->pattern());
}

TEST_F(PatternEditorTest, BakingKeepsTheTintedRasterAndResetsTheRest)
{
    const Pattern busy = busyPattern();
    // Taken from the source pattern before the editor exists, so the expected pixels do not depend
    // on the code under test.
    const Raster tinted = busy.tintedRaster();
    auto* editor = showEditor(busy);
    PatternLog log(editor);
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Bake Pattern")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    const Pattern baked = editor->pattern();
    EXPECT_TRUE(baked.raster() == tinted);
    EXPECT_DOUBLE_EQ(baked.alpha(), 1.0);
    EXPECT_FALSE(baked.useBackgroundColor());
    // The tint is now part of the pixels; with the flag left on, they would be tinted a second
    // time.
    EXPECT_FALSE(baked.useTint());
    ASSERT_FALSE(log.patterns.isEmpty());
    EXPECT_EQ(log.patterns.last(), baked);
    // The controls have to follow the baked pattern too: the opacity field goes from 50 back to
    // 100.
    EXPECT_DOUBLE_EQ(editor->opacityField()->value(), 100.0);
    EXPECT_FALSE(editor->fillBackgroundToggle()->isChecked());
    EXPECT_FALSE(editor->remapColorsToggle()->isChecked());
}

TEST_F(PatternEditorTest, ALoadedRasterIsStoredPremultiplied)
{
    auto* editor = showEditor();
    PatternLog log(editor);
    click(editor->loadButton());
    auto* picker = openDialog<RasterInputDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Pick Raster"));
    // The alpha of 0.5 matters: premultiplying halves the red from 1 to 0.5, while an opaque
    // raster would look the same before and after and prove nothing.
    const Raster straight(2, 2, RGBA8, patternColor(1, 0.5, 0, 0.5));
    ASSERT_FALSE(straight.isPremultiplied());
    emit picker->rasterCreated(straight);
    // The close is reported before the change, so a listener gets the new pattern when the menu
    // already counts as closed.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("opened"), QStringLiteral("closed"), QStringLiteral("changed")}));
    Raster expected = straight;
    expected.premultiply();
    EXPECT_TRUE(editor->pattern().raster().isPremultiplied());
    EXPECT_TRUE(editor->pattern().raster() == expected);
}

TEST_F(PatternEditorTest, CancellingTheRasterPickerOnlyClosesTheMenu)
{
    const Pattern busy = busyPattern();
    auto* editor = showEditor(busy);
    PatternLog log(editor);
    click(editor->loadButton());
    auto* picker = openDialog<RasterInputDialog>();
    ASSERT_NE(picker, nullptr);
    picker->reject();
    settle();
    // A listener that pairs opened with closed needs the second signal even though nothing was
    // picked.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("opened"), QStringLiteral("closed")}));
    EXPECT_EQ(editor->pattern(), busy);
}

TEST_F(PatternEditorTest, ShowTransformIsRememberedByTheNextEditor)
{
    auto* editor = showEditor();
    EXPECT_FALSE(editor->transformRow()->isVisible());
    int resized = 0;
    QObject::connect(editor, &PatternEditor::resized, editor, [&] { ++resized; });
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Show Transform")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    EXPECT_TRUE(editor->transformRow()->isVisible());
    EXPECT_EQ(resized, 1);
    // Nothing is handed from one editor to the next: the new one finds the choice by itself while
    // the first still exists.
    auto* next = showEditor();
    EXPECT_TRUE(next->transformRow()->isVisible());
}

TEST_F(PatternEditorTest, PalettePatternsAndFoldersComeFromTheOpenProject)
{
    auto* project = new Project(false);
    // The project is opened before the editor is made, and the palette then starts on its Tiles
    // folder.
    core().openProject(project);
    Library* library = project->library();
    auto* tiles = new FolderItem(QStringLiteral("Tiles"), FolderItem::TypeId);
    library->addItem(tiles, nullptr);
    const Pattern busy = busyPattern();
    auto* stored = new PatternItem(busy, QStringLiteral("busy"));
    tiles->addChild(stored);

    auto* editor = showEditor();
    EXPECT_EQ(editor->palette()->folder(), tiles);
    PatternLog log(editor);
    editor->paletteSelect(stored);
    // Choosing a palette entry replaces the whole pattern in one report, not one report per
    // setting.
    ASSERT_EQ(log.patterns.size(), 1);
    EXPECT_EQ(log.patterns[0], busy);
    EXPECT_EQ(editor->pattern(), busy);

    // A folder named after its editor is gone is not made.
    PopupMenuDriver driver;
    // The last entry is clicked and leaves a text prompt waiting, which the test answers only
    // after the editor has been deleted.
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Create New Folder")});
    click(editor->settingsButton());
    settle();
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(driver.seen[1], QStringList({QStringLiteral("Tiles"), QStringLiteral("Create New Folder")}));
    delete editor;
    settle();
    // Counted after the editor is gone, so the comparison below covers the answer to the prompt
    // and nothing else.
    const int folders = int(library->findItemsByType(FolderItem::TypeId).size());
    // Requiring true proves that the prompt outlived the editor; otherwise the unchanged folder
    // count could simply mean that nothing was answered.
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Later")));
    settle();
    EXPECT_EQ(int(library->findItemsByType(FolderItem::TypeId).size()), folders);
}

TEST_F(PatternEditorTest, APatternDialogCancelledAfterEditsReportsTheOpeningPattern)
{
    const Pattern busy = busyPattern();
    auto* dialog = new PatternDialog(busy);
    show(dialog, QSize(440, 360));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Pattern"));
    EXPECT_FALSE(dialog->editor()->paletteIsVisible());
    EXPECT_EQ(dialog->editor()->scaleModeGroup()->buttonCount(), 2);
    QList<Pattern> reported;
    QObject::connect(dialog, &PatternDialog::selectionChanged, dialog, [&](const Pattern& p) { reported << p; });
    dialog->editor()->opacityField()->setValue(10.0);
    // The pattern opens with Reflect at index 1, so index 0 is a real change.
    dialog->editor()->wrapActivated(0);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_DOUBLE_EQ(reported[1].alpha(), 0.1);
    click(dialog->cancelButton());
    settle();
    // Cancelling adds a third report with the opening pattern, so a listener that applied the
    // edits live ends where it began.
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported[2], busy);
}

Spline curveOf(double y0, double y1)
{
    // The end points stay at x = 0 and x = 1 and only the heights differ, which is enough to tell
    // the curves apart.
    return Spline({SplinePoint(0.0, y0), SplinePoint(1.0, y1)});
}

// The parameter says whether the dialog reports while the curve is being edited.
class CurveDialogTest : public PatternEditorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CurveDialogTest, TheCurveIsReportedOnCloseAndWhileEditingOnlyWhenContinuous)
{
    const bool continuous = GetParam();
    for (bool accept : {true, false}) {
        auto* dialog = new CurveDialog(curveOf(0, 1), bounds_d(0, 0, 1, 1));
        dialog->setContinuousUpdate(continuous);
        show(dialog, QSize(420, 420));
        QList<Spline> reported;
        QObject::connect(dialog, &CurveDialog::curveChanged, dialog, [&](const Spline& s) { reported << s; });
        CurveEditor* editor = dialog->editor();
        ASSERT_EQ(editor->splines().size(), 1);
        // Updates address a spline by its id, so the id of the one the dialog created is used; a
        // new id would not name the curve being edited.
        const UniqueId id = editor->splines().keys().first();
        editor->updateSpline(id, curveOf(0.5, 1), Qt::red);
        editor->updateSpline(id, curveOf(0.25, 1), Qt::red);
        EXPECT_EQ(reported.size(), continuous ? 2 : 0);
        click(accept ? dialog->acceptButton() : dialog->cancelButton());
        settle();
        ASSERT_FALSE(reported.isEmpty());
        // With continuous updates the two edits and the closing make three reports; without them
        // the closing report is the only one.
        EXPECT_EQ(reported.size(), continuous ? 3 : 1);
        // Accepting ends with the last edit, which starts at 0.25, and cancelling with the opening
        // curve. This holds in both modes, so a listener can rely on the last report.
        EXPECT_TRUE(reported.last() == (accept ? curveOf(0.25, 1) : curveOf(0, 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Continuous, CurveDialogTest, ::testing::Bool());

} // namespace pattern_editor_test
} // namespace krel::test
