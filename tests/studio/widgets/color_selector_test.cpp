// The colour selector as a person uses it: typing hex text, dragging the
// wheel, typing into the number boxes, choosing modes and folders in its
// menu, picking from the screen, and the dialog around it.

#include "popup_menu_driver.h"
#include "studio/document/raster_scene.h"
#include "studio/document/value_items.h"
#include "studio/widgets/color_selector_dialog.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/color_slider.h"
#include "studio/widgets/color_wheel.h"
#include "studio/widgets/hue_box.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/mini_palette.h"
#include "studio/widgets/screen_eye_dropper.h"
#include "studio/widgets/simple_swatch.h"
#include "widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace krel::test {
namespace color_selector_test {

Color opaque(double r, double g, double b, double a = 1.0)
{
    return Color(r, g, b, 0.0, a);
}

// The same colour whatever form each is kept in.
void expectSameColour(const Color& got, const Color& expected)
{
    // Both sides go through RGB because the widget may hold HSV or HSL while the expected value is
    // RGB. The tolerance absorbs the rounding of the conversions.
    const Color a = got.convertedTo(Color::RGB);
    const Color b = expected.convertedTo(Color::RGB);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.channels[i], b.channels[i], 1e-9) << i;
    // The loop covers the three colour channels, so alpha is compared on its own.
    EXPECT_NEAR(a.alpha(), b.alpha(), 1e-9);
}

// Samples a solid colour wherever the pointer is.
class SolidSampler : public ScreenSampler
{
public:
    explicit SolidSampler(QColor color) : m_color(color) {}
    // Answers true for any point with one fixed 1000 by 1000 area, so a pick does not depend on
    // the real screens.
    bool availableGeometry(const QPoint&, QRect* area) const override
    {
        *area = QRect(0, 0, 1000, 1000);
        return true;
    }
    // Ignores the position but keeps the requested patch size, so the caller gets as many pixels
    // as it asked for.
    QPixmap grab(const QPoint&, const QRect& patch) const override
    {
        QPixmap pixmap(patch.size());
        pixmap.fill(m_color);
        return pixmap;
    }

private:
    QColor m_color;
};

// Shared ground for the selector tests. The selector restores its modes and palette folder from
// QSettings, so the "ColorSelector" group is cleared on both sides of each test; otherwise a mode
// chosen in one test would be the starting mode of the next.
class ColorSelectorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        QSettings().remove(QStringLiteral("ColorSelector"));
    }

    void TearDown() override
    {
        // Samplers are locals of the test bodies and are installed by address, so the pointer is
        // dropped here and does not carry over into the next test.
        ScreenEyeDropper::installSampler(nullptr);
        WidgetTest::TearDown();
        // Cleared after the base teardown, so a setting written while the widgets go away would be
        // removed too.
        QSettings().remove(QStringLiteral("ColorSelector"));
    }

    // Builds and shows a selector, then aims the shared spy at it. The spy is attached after
    // construction and showing, so its count starts at zero for later edits. A second call
    // replaces the spy, and reports of the earlier selector are no longer counted. Settings or a
    // project the selector should start from must be in place before the call.
    ColorSelectorWidget* selector(const Color& color = opaque(0.2, 0.4, 0.6), int parts = ColorSelectorWidget::AllParts)
    {
        auto* widget = show(new ColorSelectorWidget(color, parts), QSize(400, 300));
        spy.reset(new QSignalSpy(widget, &ColorSelectorWidget::selectionChanged));
        return widget;
    }

    // Clicks the field (a person's focus), selects its text and types.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        click(edit);
        // With the old text selected, the first key replaces it and the rest append, so the field
        // passes through each prefix of the text.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Needs a selector and at least one report; last() has nothing to return on an empty spy.
    Color lastReported() const { return spy->last().at(0).value<Color>(); }

    // Makes a new project the current one. Tests that need palette folders call this before
    // building the selector.
    Project* openProject()
    {
        auto* project = new Project(false);
        core().openProject(project);
        return project;
    }

    // Null until selector() has run.
    std::unique_ptr<QSignalSpy> spy;
};

// A text to type and the colour the selector must hold after the last key.
struct HexCase
{
    const char* typed;
    Color expected;
};

class ColorSelectorHexTest : public ColorSelectorTest, public ::testing::WithParamInterface<HexCase>
{
};

TEST_P(ColorSelectorHexTest, TypedHexTextBecomesTheColour)
{
    // The starting alpha of 0.3 matters: the opaque cases expect alpha 1, so typed hex has to
    // replace the old alpha and not keep it.
    ColorSelectorWidget* widget = selector(opaque(0.2, 0.4, 0.6, 0.3));
    QSignalSpy begins(widget, &ColorSelectorWidget::beginEditing);
    QSignalSpy ends(widget, &ColorSelectorWidget::endEditing);
    const QString typed = QString::fromLatin1(GetParam().typed);
    typeInto(widget->hexField(), typed);
    const Color color = widget->color();
    EXPECT_EQ(color.format, Color::RGB);
    // An exact comparison, which is why the expected channels are written as the same n / 255.0
    // quotients.
    EXPECT_EQ(color, GetParam().expected)
        << color.channels[0] << " " << color.channels[1] << " " << color.channels[2] << " " << color.alpha();
    // One report, bracketed, per keystroke; the typed text stays as typed.
    EXPECT_EQ(spy->count(), typed.size());
    // For "fff" that means three reports, three begins and three ends: a half-typed text already
    // counts as a complete edit.
    EXPECT_EQ(begins.count(), typed.size());
    EXPECT_EQ(ends.count(), typed.size());
    EXPECT_EQ(lastReported(), GetParam().expected);
    EXPECT_EQ(widget->hexField()->text(), typed);
    EXPECT_EQ(widget->swatch()->color(), GetParam().expected);
}

// Missing digits count as zero: "fff" splits into ff, f0 and 00, which gives 255, 240 and 0. In
// "0x1234567" the seventh digit changes nothing, leaving 0x12, 0x34 and 0x56. The prefixes "#" and
// "0x" are both accepted, but "0X" with a capital is not, and like the non-hex "zz" it yields a
// default Color.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorSelectorHexTest,
    ::testing::Values(HexCase {"fff", opaque(1.0, 240.0 / 255.0, 0.0)},
                      HexCase {"#fff", opaque(1.0, 240.0 / 255.0, 0.0)},
                      HexCase {"0x1234567", opaque(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0)},
                      HexCase {"#00ff80", opaque(0.0, 1.0, 128.0 / 255.0)},
                      HexCase {"0X12", Color()},
                      HexCase {"#zz", Color()}));

TEST_F(ColorSelectorTest, TheHexFieldFollowsOtherEditsOnlyWithoutFocus)
{
    ColorSelectorWidget* widget = selector();
    // The field has no focus yet, so it is rewritten to match the new colour.
    widget->setColor(opaque(1, 0, 0));
    EXPECT_EQ(widget->hexField()->text(), QStringLiteral("#FF0000"));
    // setColor reports too: an owner connected both ways sees its echo.
    EXPECT_EQ(spy->count(), 1);
    // Typing gives the field focus. From here on a change from elsewhere must not overwrite what
    // the person is writing, so the text below stays "00ff00" although the colour turns blue.
    typeInto(widget->hexField(), QStringLiteral("00ff00"));
    widget->setColor(opaque(0, 0, 1));
    EXPECT_EQ(widget->hexField()->text(), QStringLiteral("00ff00"));
}

TEST_F(ColorSelectorTest, ADragOnTheWheelUpdatesEveryPartOncePerMovement)
{
    ColorSelectorWidget* widget = selector(opaque(0.2, 0.4, 0.6, 0.5));
    widget->setFieldMode(ColorSelectorWidget::Wheel);
    // Lets the switch from box to wheel take effect before visibility and radii are read.
    settle();
    ColorWheel* wheel = widget->wheel();
    ASSERT_TRUE(wheel->isVisible());
    EXPECT_FALSE(widget->hueBox()->isVisible());
    QSignalSpy begins(widget, &ColorSelectorWidget::beginEditing);
    QSignalSpy ends(widget, &ColorSelectorWidget::endEditing);
    const QPoint centre = wheel->rect().center();
    // Halfway between the two radii, so that the press lands on the ring and not inside it. Radii
    // of 100 and 80 would give 90.
    const int ring = int((wheel->outerRadius() + wheel->innerRadius()) / 2.0);
    // Puts the real pointer where the press happens, so the cursor position agrees with the event.
    QCursor::setPos(wheel->mapToGlobal(centre + QPoint(ring, 0)));
    QTest::mousePress(wheel, Qt::LeftButton, Qt::NoModifier, centre + QPoint(ring, 0));
    // The press alone already sets a colour and reports it.
    EXPECT_EQ(spy->count(), 1);
    // Offsets from the centre: top, left and bottom, since y grows downwards. With the press on
    // the right, the drag goes three quarters of the way round.
    const QPoint path[] = {QPoint(0, -ring), QPoint(-ring, 0), QPoint(0, ring)};
    int expected = 1;
    for (QPoint to : path) {
        const QPoint local = centre + to;
        // A move event names no button of its own; the held left button goes in the next argument,
        // and that is what marks this as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(wheel->mapToGlobal(local)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wheel, &move);
        ++expected;
        // Stops at the first extra or missing report, because the checks below assume the latest
        // report belongs to this movement.
        ASSERT_EQ(spy->count(), expected);
        const Color shown = widget->color();
        const Color rgb = shown.convertedTo(Color::RGB);
        // The alpha is the wheel's to keep: it has none of its own.
        EXPECT_DOUBLE_EQ(shown.alpha(), 0.5);
        EXPECT_EQ(lastReported(), shown);
        EXPECT_EQ(widget->hexField()->text(), QString::fromStdString(shown.toHexString("#RGB")));
        EXPECT_EQ(widget->swatch()->color(), shown);
        // Sliders carry the unrounded channel from 0 to 1, while the number boxes below show it
        // scaled to 255 and rounded.
        EXPECT_NEAR(widget->slider(0)->value(), rgb.channels[0], 1e-9);
        EXPECT_NEAR(widget->slider(1)->value(), rgb.channels[1], 1e-9);
        EXPECT_NEAR(widget->slider(2)->value(), rgb.channels[2], 1e-9);
        EXPECT_EQ(widget->numberBox(0)->value(), std::round(rgb.channels[0] * 255.0));
        EXPECT_EQ(widget->numberBox(1)->value(), std::round(rgb.channels[1] * 255.0));
        EXPECT_EQ(widget->numberBox(2)->value(), std::round(rgb.channels[2] * 255.0));
        // 0.5 * 255 is 127.5, which std::round takes away from zero to 128.
        EXPECT_EQ(widget->numberBox(3)->value(), std::round(0.5 * 255.0));
    }
    // Released where the last move ended. The release closes the edit without a further report, so
    // the whole drag is one begin, one end and four reports.
    QTest::mouseRelease(wheel, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, ring));
    EXPECT_EQ(begins.count(), 1);
    EXPECT_EQ(ends.count(), 1);
    EXPECT_EQ(spy->count(), expected);
}

TEST_F(ColorSelectorTest, RowsShowTheModesChannelsAndADraggedSliderReportsOnce)
{
    ColorSelectorWidget* widget = selector(opaque(1, 0, 0, 0.5));
    // With the settings cleared, these are the modes a first-time user sees.
    EXPECT_EQ(widget->sliderMode(), ColorSelectorWidget::RGBA);
    EXPECT_EQ(widget->fieldMode(), ColorSelectorWidget::Box);
    EXPECT_EQ(widget->rowLabel(0)->text(), QStringLiteral("R"));
    EXPECT_EQ(widget->slider(1)->colorMode(), ColorSlider::RgbGreen);
    EXPECT_EQ(widget->slider(2)->colorMode(), ColorSlider::RgbBlue);
    EXPECT_EQ(widget->numberBox(0)->maximum(), 255.0);
    EXPECT_EQ(widget->numberBox(0)->value(), 255.0);
    EXPECT_EQ(widget->numberBox(3)->value(), 128.0);
    EXPECT_EQ(widget->numberBox(0)->decimals(), 0);

    // The same half-transparent red in other units: hue runs to 360 with two decimals, the others
    // are percentages, so saturation 1 reads 100 and alpha 0.5 reads 50.
    widget->setSliderMode(ColorSelectorWidget::HSVA);
    EXPECT_EQ(widget->rowLabel(2)->text(), QStringLiteral("V"));
    EXPECT_EQ(widget->numberBox(0)->maximum(), 360.0);
    EXPECT_EQ(widget->numberBox(1)->value(), 100.0);
    EXPECT_EQ(widget->numberBox(3)->value(), 50.0);
    EXPECT_EQ(widget->numberBox(1)->suffix(), QStringLiteral("%"));
    EXPECT_EQ(widget->numberBox(0)->decimals(), 2);

    widget->setSliderMode(ColorSelectorWidget::HSLA);
    EXPECT_EQ(widget->rowLabel(2)->text(), QStringLiteral("L"));
    // Pure red has a lightness of one half in HSL.
    EXPECT_EQ(widget->numberBox(2)->value(), 50.0);
    settle();
    // A click on the lightness track sets it; one report.
    ColorSlider* lightness = widget->slider(2);
    const QRect track = lightness->trackRect();
    // A quarter along the track, so the new lightness must come out below the starting 0.5.
    QTest::mousePress(lightness, Qt::LeftButton, Qt::NoModifier, QPoint(track.left() + track.width() / 4, track.center().y()));
    QTest::mouseRelease(lightness, Qt::LeftButton, Qt::NoModifier, QPoint(track.left() + track.width() / 4, track.center().y()));
    // Exactly one also proves that the two mode changes above reported nothing and that the
    // release added no second report.
    ASSERT_EQ(spy->count(), 1);
    // An edit made on the HSL rows leaves the colour in HSL, so channel 2 is the lightness itself.
    EXPECT_EQ(widget->color().format, Color::HSL);
    EXPECT_NEAR(widget->color().channels[2], lightness->value(), 1e-9);
    EXPECT_LT(widget->color().channels[2], 0.5);
    EXPECT_DOUBLE_EQ(widget->color().alpha(), 0.5);
    EXPECT_EQ(widget->numberBox(2)->value(), std::round(lightness->value() * 100.0));
}

TEST_F(ColorSelectorTest, InASixteenBitSceneTheBoxesRunToSixtyFiveThousand)
{
    registerValueTypes();
    Project* project = openProject();
    auto* scene = new RasterScene();
    // The 16-bit format is what makes the selector's number boxes run to 65535 further down.
    scene->initGraph(64, 64, RGBA16);
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
    project->library()->addItem(item, nullptr);
    // Editing the library item makes its scene the current graph. The selector is built after
    // this, so it finds the 16-bit scene on creation.
    item->edit();
    ASSERT_EQ(core().graph(), scene);

    ColorSelectorWidget* widget = selector(opaque(1, 0, 0, 0.5));
    EXPECT_EQ(widget->colorDepth(), 1);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(widget->numberBox(row)->maximum(), 65535.0) << row;
    EXPECT_EQ(widget->numberBox(0)->value(), 65535.0);
    // 0.5 * 65535 is 32767.5 and rounds up to 32768.
    EXPECT_EQ(widget->numberBox(3)->value(), std::round(0.5 * 65535.0));
    InteractiveDoubleSpinBox* alpha = widget->numberBox(3);
    click(lineEditOf(alpha));
    lineEditOf(alpha)->selectAll();
    QTest::keyClicks(lineEditOf(alpha), QStringLiteral("65535"));
    // Return commits the typed number; 65535 of 65535 becomes an alpha of exactly 1.
    QTest::keyClick(lineEditOf(alpha), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(widget->color().alpha(), 1.0);
    EXPECT_DOUBLE_EQ(lastReported().alpha(), 1.0);
}

TEST_F(ColorSelectorTest, ChoosingNoneInTheMenuHidesTheRowsAndShowsTheBoxesAlpha)
{
    ColorSelectorWidget* widget = selector();
    QSignalSpy opened(widget, &ColorSelectorWidget::menuOpened);
    QSignalSpy closed(widget, &ColorSelectorWidget::menuClosed);
    PopupMenuDriver driver;
    // The path is armed before the click, since the driver works through the menu while it is open
    // and is already finished when click returns.
    driver.arm({QStringLiteral("Sliders"), QStringLiteral("None")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    // Entry 0 holds the texts of the top menu and entry 1 those of the submenu, so both must exist
    // before they are indexed.
    ASSERT_GE(driver.seen.size(), 2);
    EXPECT_EQ(driver.seen[0].first(), QStringLiteral("Pick Screen Color"));
    EXPECT_EQ(driver.seen[1], QStringList({QStringLiteral("RGBA"), QStringLiteral("HSVA"), QStringLiteral("HSLA"),
                                           QStringLiteral("None")}));
    EXPECT_EQ(driver.checked[1], QStringList({QStringLiteral("RGBA")}));
    EXPECT_EQ(widget->sliderMode(), ColorSelectorWidget::NoSliders);
    EXPECT_FALSE(widget->hexField()->isVisible());
    // Without slider rows there is no slider object at all, so callers must check for null. Rows
    // hidden by the parts mask behave differently: those sliders exist but are not visible.
    EXPECT_EQ(widget->slider(0), nullptr);
    // With the alpha row gone, the hue box takes over showing alpha; it gives that up again once
    // rows return.
    EXPECT_TRUE(widget->hueBox()->showAlpha());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(closed.count(), 1);

    driver.arm({QStringLiteral("Sliders"), QStringLiteral("HSVA")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    // Choosing a slider mode again must bring the rows back after None had removed them.
    ASSERT_NE(widget->slider(0), nullptr);
    EXPECT_TRUE(widget->slider(0)->isVisible());
    EXPECT_TRUE(widget->hexField()->isVisible());
    EXPECT_FALSE(widget->hueBox()->showAlpha());
}

TEST_F(ColorSelectorTest, ModesChosenInTheMenuAreRestoredByTheNextSelector)
{
    ColorSelectorWidget* widget = selector();
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Sliders"), QStringLiteral("HSLA")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    driver.arm({QStringLiteral("Editor Mode"), QStringLiteral("Wheel")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_TRUE(widget->wheel()->isVisible());
    EXPECT_FALSE(widget->hueBox()->isVisible());
    QSettings settings;
    // Modes are stored as plain numbers, 2 for HSLA and 0 for Wheel. Renumbering the enums would
    // change the meaning of settings already saved.
    EXPECT_EQ(settings.value(QStringLiteral("ColorSelector/slider")).toInt(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("ColorSelector/field")).toInt(), 0);

    // The first selector still exists; the second one takes its modes from the settings alone.
    ColorSelectorWidget* next = selector();
    EXPECT_EQ(next->sliderMode(), ColorSelectorWidget::HSLA);
    EXPECT_EQ(next->fieldMode(), ColorSelectorWidget::Wheel);
    EXPECT_EQ(next->rowLabel(2)->text(), QStringLiteral("L"));
    EXPECT_TRUE(next->wheel()->isVisible());
    // Set from code, a mode is not remembered.
    next->setSliderMode(ColorSelectorWidget::RGBA);
    EXPECT_EQ(settings.value(QStringLiteral("ColorSelector/slider")).toInt(), 2);
}

TEST_F(ColorSelectorTest, PartsLeftOutAreNotShown)
{
    // The colour parameter view's parts: no palette, no number boxes.
    ColorSelectorWidget* widget = selector(opaque(0, 0, 0), 45);
    // 45 is 32 + 8 + 4 + 1, so the bits worth 2 and 16 are the ones left out below 64.
    EXPECT_TRUE(widget->slider(0)->isVisible());
    EXPECT_FALSE(widget->numberBox(0)->isVisible());
    EXPECT_FALSE(widget->palette()->isVisible());
    EXPECT_TRUE(widget->menuButton()->isVisible());
    EXPECT_TRUE(widget->eyedropperButton()->isVisible());
    ColorSelectorWidget* bare = selector(opaque(0, 0, 0), ColorSelectorWidget::FieldPart);
    EXPECT_FALSE(bare->hexField()->isVisible());
    // The slider is dereferenced here, so leaving out the part hides it but still creates it.
    EXPECT_FALSE(bare->slider(0)->isVisible());
    EXPECT_FALSE(bare->menuButton()->isVisible());
    EXPECT_FALSE(bare->eyedropperButton()->isVisible());
    EXPECT_TRUE(bare->hueBox()->isVisible());
}

TEST_F(ColorSelectorTest, WithoutAProjectThereIsNoPaletteFolderAndNoPaletteEntries)
{
    ColorSelectorWidget* widget = selector();
    EXPECT_EQ(widget->palette()->folder(), nullptr);
    PopupMenuDriver driver;
    // An empty path opens the menu and records its entries without choosing one.
    driver.arm({});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    ASSERT_FALSE(driver.seen.isEmpty());
    EXPECT_FALSE(driver.seen[0].contains(QStringLiteral("Show Palette")));
    EXPECT_FALSE(driver.seen[0].contains(QStringLiteral("Palettes")));
}

// One starting state for the folder search. The "Saved" folder exists in each case; savedKnown
// decides whether the stored id points to it or to nothing. The other two flags add the later
// candidates.
struct FolderCase
{
    const char* name;
    bool savedKnown;
    bool fixedFolder;
    bool colourFolder;
    const char* expected;
};

class ColorSelectorFolderTest : public ColorSelectorTest, public ::testing::WithParamInterface<FolderCase>
{
};

// The strip tries the folder of the stored id, then the folder with the fixed default id, then a
// folder that holds a colour, and ends at the library root.
TEST_P(ColorSelectorFolderTest, TheStripsFolderFallsBackInOrder)
{
    Project* project = openProject();
    Library* library = project->library();
    // Only the colours of this test: the presets' go.
    for (LibraryItem* colour : library->findItemsByType(ColorItem::TypeId))
        colour->deleteItem();
    // A leftover preset colour could satisfy the third step and hide the fall to the root.
    ASSERT_EQ(library->findFirstItemByType(ColorItem::TypeId), nullptr);
    auto* saved = new FolderItem(QStringLiteral("Saved"), FolderItem::TypeId);
    library->addItem(saved, nullptr);
    if (GetParam().fixedFolder) {
        auto* fixed = new FolderItem(QStringLiteral("Fixed"), FolderItem::TypeId);
        // The folder is recognised by this id; its name serves just to tell the outcomes apart.
        fixed->setUniqueId(QUuid(QString::fromLatin1(ColorSelectorWidget::DefaultFolderId)));
        library->addItem(fixed, nullptr);
    }
    if (GetParam().colourFolder) {
        auto* colours = new FolderItem(QStringLiteral("Colours"), FolderItem::TypeId);
        library->addItem(colours, nullptr);
        colours->addChild(new ColorItem(opaque(1, 0, 0), QStringLiteral("red")));
    }
    // Written before the selector is built, because that is when it is read. A freshly made id
    // stands for a saved folder that no longer exists in the library.
    QSettings().setValue(QStringLiteral("ColorSelector/colorFolderId"),
                         GetParam().savedKnown ? saved->uniqueId() : QUuid::createUuid());
    ColorSelectorWidget* widget = selector();
    ASSERT_NE(widget->palette()->folder(), nullptr);
    EXPECT_EQ(widget->palette()->folder()->name(), QString::fromLatin1(GetParam().expected));
}

// Each case takes away the winner of the one before, which proves the order and not just the
// choices. In the last case the empty "Saved" folder is present and still passed over for the
// root.
INSTANTIATE_TEST_SUITE_P(Choices, ColorSelectorFolderTest,
                         ::testing::Values(FolderCase {"saved", true, true, true, "Saved"},
                                           FolderCase {"fixed", false, true, true, "Fixed"},
                                           FolderCase {"colours", false, false, true, "Colours"},
                                           FolderCase {"root", false, false, false, "Root"}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ColorSelectorTest, PalettesInTheMenuSwitchTheStripAndAreRemembered)
{
    Project* project = openProject();
    Library* library = project->library();
    auto* warm = new FolderItem(QStringLiteral("Warm"), FolderItem::TypeId);
    library->addItem(warm, nullptr);
    warm->addChild(new ColorItem(opaque(1, 0.5, 0), QStringLiteral("orange")));
    auto* cold = new FolderItem(QStringLiteral("Cold"), FolderItem::TypeId);
    library->addItem(cold, nullptr);
    cold->addChild(new ColorItem(opaque(0, 0.5, 1), QStringLiteral("sky")));
    ColorSelectorWidget* widget = selector();
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Cold")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    // One list for the top menu and one for the "Palettes" submenu.
    ASSERT_EQ(driver.seen.size(), 2);
    EXPECT_TRUE(driver.seen[0].contains(QStringLiteral("Show Palette")));
    EXPECT_TRUE(driver.seen[1].contains(QStringLiteral("Warm")));
    EXPECT_TRUE(driver.seen[1].contains(QStringLiteral("Cold")));
    EXPECT_EQ(driver.seen[1].last(), QStringLiteral("Create New Folder"));
    EXPECT_EQ(widget->palette()->folder(), cold);
    // The folder is remembered by its id, not by its name.
    EXPECT_EQ(QSettings().value(QStringLiteral("ColorSelector/colorFolderId")).toUuid(), cold->uniqueId());

    // A click on a swatch picks its colour, bracketed as one edit.
    settle();
    QSignalSpy begins(widget, &ColorSelectorWidget::beginEditing);
    // Takes the first swatch in the strip. "Cold" holds one colour, so this should be the sky
    // swatch and not the add button; the colour check below confirms it.
    auto* swatch = widget->palette()->findChild<PaletteSwatch*>();
    ASSERT_NE(swatch, nullptr);
    click(swatch);
    expectSameColour(widget->color(), opaque(0, 0.5, 1));
    EXPECT_EQ(begins.count(), 1);

    // The entry is a toggle: the palette is showing, so choosing it hides the strip and stores
    // false.
    driver.arm({QStringLiteral("Show Palette")});
    click(widget->menuButton());
    EXPECT_FALSE(widget->palette()->isVisible());
    EXPECT_FALSE(QSettings().value(QStringLiteral("ColorSelector/palette")).toBool());
}

TEST_F(ColorSelectorTest, CreateNewFolderAddsTheNamedFolderToTheRootAndShowsIt)
{
    Project* project = openProject();
    ColorSelectorWidget* widget = selector();
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Create New Folder")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    settle();
    // The name is asked for after the menu has closed, hence the settling before and after the
    // answer.
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Moods")));
    settle();
    FolderItem* shown = widget->palette()->folder();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), QStringLiteral("Moods"));
    EXPECT_EQ(shown->parent(), project->library()->rootFolder());
    EXPECT_EQ(QSettings().value(QStringLiteral("ColorSelector/colorFolderId")).toUuid(), shown->uniqueId());
    // The "+" swatch adds the current colour to it.
    settle();
    widget->setColor(opaque(0.5, 0.5, 0));
    // The new folder is empty, so the first swatch found is the add button; the assertion below
    // guards that before the click.
    auto* add = widget->palette()->findChild<PaletteSwatch*>();
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isAddButton());
    click(add);
    ASSERT_EQ(shown->size(), 1);
    // The cast relies on the click having added a colour item, the folder's only child.
    expectSameColour(static_cast<ColorItem*>(shown->childAtIndex(0))->color(), opaque(0.5, 0.5, 0));
}

TEST_F(ColorSelectorTest, ANameConfirmedAfterTheSelectorWentDoesNothing)
{
    Project* project = openProject();
    QPointer<ColorSelectorWidget> widget = selector();
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Create New Folder")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    settle();
    const int before = project->library()->size();
    // The selector goes while the name prompt is still open. The prompt outlives it and can still
    // be answered, so its answer must not reach the deleted widget.
    delete widget.data();
    settle();
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Late")));
    settle();
    // Size is compared as well as the name, so a folder added under some other name would also be
    // noticed.
    EXPECT_EQ(project->library()->size(), before);
    EXPECT_EQ(project->library()->findItemByName(QStringLiteral("Late")), nullptr);
}

// A library without palettes shows its root folder, which names no library
// of its own: the strip lets go of it too when the project closes.
TEST_F(ColorSelectorTest, AStripShowingTheRootFolderLetsGoOfItWhenTheProjectCloses)
{
    Project* project = openProject();
    auto* strip = new MiniPalette(project->library()->rootFolder(), ColorItem::TypeId);
    QPointer<MiniPalette> shown = show(strip);
    ASSERT_EQ(strip->folder(), project->library()->rootFolder());
    // The strip stays alive while the project goes, so a folder pointer kept past this point would
    // dangle.
    core().closeProject(false);
    settle();
    // Makes sure the strip itself survived, since the next line reads from it.
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(strip->folder(), nullptr);
}

TEST_F(ColorSelectorTest, ANameConfirmedAfterTheProjectClosedTouchesNoLibrary)
{
    openProject();
    ColorSelectorWidget* widget = selector();
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Palettes"), QStringLiteral("Create New Folder")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    settle();
    // The prompt opened for the first project is still waiting when that project closes.
    core().closeProject(false);
    settle();
    EXPECT_EQ(widget->palette()->folder(), nullptr);
    // With a second project open, the late answer has a library it could wrongly land in; neither
    // its size nor its contents may change.
    Project* next = openProject();
    const int before = next->library()->size();
    ASSERT_TRUE(answerTextPrompt(QStringLiteral("New Palette"), QStringLiteral("Late")));
    settle();
    // The selector does not adopt the new project's folders by itself, and the late name must not
    // give it one.
    EXPECT_EQ(widget->palette()->folder(), nullptr);
    EXPECT_EQ(next->library()->size(), before);
    EXPECT_EQ(next->library()->findItemByName(QStringLiteral("Late")), nullptr);
}

TEST_F(ColorSelectorTest, PickScreenColorFromTheMenuOpensAndClosesOnceAroundThePick)
{
    SolidSampler sampler(QColor(0, 128, 255));
    // Must be installed before the pick starts, so that the eyedropper reads the solid colour and
    // not the real screen.
    ScreenEyeDropper::installSampler(&sampler);
    ColorSelectorWidget* widget = selector();
    QSignalSpy opened(widget, &ColorSelectorWidget::menuOpened);
    QSignalSpy closed(widget, &ColorSelectorWidget::menuClosed);
    QSignalSpy begun(widget, &ColorSelectorWidget::beginEyedropper);
    QSignalSpy ended(widget, &ColorSelectorWidget::endEyedropper);
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Pick Screen Color")});
    click(widget->menuButton());
    ASSERT_TRUE(driver.finished);
    ASSERT_NE(widget->eyedropper(), nullptr);
    EXPECT_EQ(opened.count(), 1);
    // The menu is already gone, but menuClosed is held back until the pick ends. An owner that
    // keeps a popup open between the two signals thus stays open during the pick.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(begun.count(), 1);
    // Return accepts the colour under the pointer.
    QTest::keyClick(widget->eyedropper(), Qt::Key_Return);
    settle();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    // The eyedropper exists just for the length of a pick, so the accessor is null again
    // afterwards.
    EXPECT_EQ(widget->eyedropper(), nullptr);
    EXPECT_EQ(widget->color().format, Color::HSV);
    // The pick is kept as HSV, so the comparison is made in 8-bit RGB, where tiny conversion
    // differences vanish.
    EXPECT_EQ(QColor(widget->color().convertedTo(Color::RGB)).rgb(), QColor(0, 128, 255).rgb());
}

TEST_F(ColorSelectorTest, CancellingThePickKeepsTheLastSample)
{
    SolidSampler sampler(QColor(255, 0, 0));
    ScreenEyeDropper::installSampler(&sampler);
    ColorSelectorWidget* widget = selector(opaque(0, 0, 1));
    QSignalSpy closed(widget, &ColorSelectorWidget::menuClosed);
    // Started from the button and not the menu, the pick still ends with one menuClosed.
    click(widget->eyedropperButton());
    ASSERT_NE(widget->eyedropper(), nullptr);
    // Waits up to two seconds for a first sample. Escape sent before that would leave the starting
    // blue and prove nothing.
    ASSERT_TRUE(spinUntil([&] { return spy->count() > 0; }, 2000));
    QTest::keyClick(widget->eyedropper(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(closed.count(), 1);
    // Escape ends the pick without undoing it: the sampled red stays and blue does not come back.
    EXPECT_EQ(QColor(widget->color().convertedTo(Color::RGB)).rgb(), QColor(255, 0, 0).rgb());
}

TEST_F(ColorSelectorTest, TheDialogsCancelReportsTheStartingColour)
{
    const Color start = opaque(0.1, 0.2, 0.3);
    auto* dialog = show(new ColorSelectorDialog(start), QSize(500, 400));
    QList<Color> reported;
    QObject::connect(dialog, &ColorSelectorDialog::selectionChanged, dialog, [&](Color c) { reported << c; });
    EXPECT_EQ(dialog->selector()->parts(), ColorSelectorWidget::AllParts);
    EXPECT_GE(dialog->minimumWidth(), 400);
    typeInto(dialog->selector()->hexField(), QStringLiteral("ff0000"));
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), opaque(1, 0, 0));
    // The count before the cancel, so the next check can demand exactly one more report.
    const int edits = reported.size();
    click(dialog->cancelButton());
    ASSERT_EQ(reported.size(), edits + 1);
    // The dialog undoes edits by reporting the starting colour through the same signal, so an
    // owner that follows selectionChanged needs no separate handling of Cancel.
    EXPECT_EQ(reported.last(), start);
}

} // namespace color_selector_test
} // namespace krel::test
