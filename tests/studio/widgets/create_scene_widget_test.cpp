// The create-scene form: its first values, the memory estimate, units and
// presets, the colour depth's hold on transparency, and what it remembers.

#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/create_scene_widget.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"
#include "popup_menu_driver.h"
#include "widget_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace krel::test {
namespace create_scene_widget_test {

// The form stores its last values in the settings, so SetUp removes their group and each test
// starts as on first use. open() may be called again within a test, after which form points at the
// new widget.
class CreateSceneWidgetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        QSettings().remove(QString::fromLatin1(CreateSceneWidget::SettingsGroup));
    }

    CreateSceneWidget* open(CreateSceneWidget::SceneMode mode = CreateSceneWidget::Raster)
    {
        form = show(new CreateSceneWidget(mode), QSize(320, 480));
        return form;
    }

    // Changes the index in code, which raises the box's change signals as a user's choice would.
    // findText() gives -1 for an unknown text, and that would clear the selection instead of
    // failing.
    void choose(QComboBox* box, const QString& text)
    {
        box->setCurrentIndex(box->findText(text));
    }

    // Selecting everything first makes the first key replace the old number. No Enter is sent, so
    // tests that read the form straight afterwards rely on the value following the keys.
    void typeInto(QAbstractSpinBox* box, const QString& text)
    {
        QLineEdit* edit = lineEditOf(box);
        box->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    CreateSceneWidget* form = nullptr;
};

TEST_F(CreateSceneWidgetTest, FirstUseShowsTheDefaults)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create Raster Scene"));
    EXPECT_EQ(form->widthField()->value(), 800);
    EXPECT_EQ(form->heightField()->value(), 600);
    EXPECT_EQ(form->widthField()->suffix(), QStringLiteral(" px"));
    EXPECT_EQ(form->unit(), Pixel);
    EXPECT_EQ(form->dpi(), 72);
    EXPECT_EQ(form->depthBox()->currentText(), QStringLiteral("RGBA 8"));
    EXPECT_EQ(form->colorFormat(), RGBA8);
    EXPECT_TRUE(form->transparent());
    EXPECT_FALSE(form->backgroundSwatch()->isVisible());
    EXPECT_FALSE(form->rowLabel(form->backgroundSwatch())->isVisible());
    // 800 * 600 * 4 bytes = 1,920,000. The label counts in steps of 1000 and drops the fraction,
    // so it reads 1Mb and not 2Mb.
    EXPECT_EQ(form->memoryLabel()->text(), QStringLiteral("1Mb"));
    EXPECT_EQ(form->name(), QStringLiteral("untitled"));
    EXPECT_EQ(form->size(), size_base<double>(800, 600));
}

struct MemoryCase
{
    const char* size;
    const char* depth;
    const char* text;
};

class MemoryEstimateTest : public CreateSceneWidgetTest, public ::testing::WithParamInterface<MemoryCase>
{
};

TEST_P(MemoryEstimateTest, TheEstimateFollowsSizeAndDepth)
{
    const MemoryCase c = GetParam();
    open();
    typeInto(form->widthField(), QString::fromLatin1(c.size));
    typeInto(form->heightField(), QString::fromLatin1(c.size));
    choose(form->depthBox(), QString::fromLatin1(c.depth));
    EXPECT_EQ(form->memoryLabel()->text(), QString::fromLatin1(c.text));
}

// Bytes per pixel are 4 for RGBA 8, 8 for RGBA 16, 1 for Gray 8 and 2 for Gray 16. So 256 * 256 *
// 4 = 262,144 gives 262Kb, and 4096 * 4096 * 8 = 134,217,728 gives 134Mb.
INSTANTIATE_TEST_SUITE_P(Sizes, MemoryEstimateTest,
                         ::testing::Values(MemoryCase{"256", "RGBA 8", "262Kb"}, MemoryCase{"64", "Gray 8", "4Kb"},
                                           MemoryCase{"4096", "RGBA 16", "134Mb"},
                                           MemoryCase{"100", "Gray 16", "20Kb"}));

TEST_F(CreateSceneWidgetTest, GrayDepthsHoldTransparencyOff)
{
    open();
    choose(form->depthBox(), QStringLiteral("Gray 8"));
    EXPECT_FALSE(form->transparentToggle()->isEnabled());
    choose(form->depthBox(), QStringLiteral("Gray 16"));
    EXPECT_FALSE(form->transparentToggle()->isEnabled());
    // Going back to a depth with alpha must release the toggle again.
    choose(form->depthBox(), QStringLiteral("RGBA 16"));
    EXPECT_TRUE(form->transparentToggle()->isEnabled());
}

TEST_F(CreateSceneWidgetTest, TheTransparentToggleHidesTheBackgroundRow)
{
    open();
    click(form->transparentToggle());
    EXPECT_FALSE(form->transparent());
    EXPECT_TRUE(form->backgroundSwatch()->isVisible());
    EXPECT_TRUE(form->rowLabel(form->backgroundSwatch())->isVisible());
    click(form->transparentToggle());
    EXPECT_FALSE(form->backgroundSwatch()->isVisible());
}

TEST_F(CreateSceneWidgetTest, ANameIsNeeded)
{
    open();
    QSignalSpy ready(form, &CreateSceneWidget::ready);
    form->nameField()->setFocus();
    form->nameField()->selectAll();
    // With the whole name selected, one Backspace empties the field, which has to be reported as
    // ready(false).
    QTest::keyClick(form->nameField(), Qt::Key_Backspace);
    // Stops the test here if no signal came, since last() on an empty list is not allowed.
    ASSERT_FALSE(ready.isEmpty());
    EXPECT_FALSE(ready.last().at(0).toBool());
    QTest::keyClicks(form->nameField(), QStringLiteral("a"));
    EXPECT_TRUE(ready.last().at(0).toBool());
    EXPECT_EQ(form->name(), QStringLiteral("a"));
}

TEST_F(CreateSceneWidgetTest, TheVectorFormHasNoMemoryRow)
{
    open(CreateSceneWidget::Vector);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create Graphic Scene"));
    // The label object exists in this mode too, so memoryLabel() can be called, but it has no row
    // in the form and stays hidden.
    EXPECT_EQ(form->rowLabel(form->memoryLabel()), nullptr);
    EXPECT_FALSE(form->memoryLabel()->isVisible());
}

TEST_F(CreateSceneWidgetTest, UnitsConvertAndComeBack)
{
    open();
    choose(form->unitBox(), QStringLiteral("Inch"));
    EXPECT_NEAR(form->widthField()->value(), 800.0 / 72, 1e-6);
    EXPECT_NEAR(form->heightField()->value(), 600.0 / 72, 1e-6);
    EXPECT_EQ(form->widthField()->suffix(), QStringLiteral(" in"));
    // size() stays in pixels whatever unit the fields show, and is exact even though 800 / 72 =
    // 11.11... is not. Switching back must likewise give the whole numbers, without rounding
    // drift.
    EXPECT_EQ(form->size(), size_base<double>(800, 600));
    choose(form->unitBox(), QStringLiteral("Pixel"));
    EXPECT_EQ(form->widthField()->value(), 800);
    EXPECT_EQ(form->heightField()->value(), 600);
}

TEST_F(CreateSceneWidgetTest, TheDpiFieldStopsAt99)
{
    open();
    typeInto(form->dpiField(), QStringLiteral("300"));
    // How typing is held back is left open, so just the limit is checked here; setValue(500) has
    // to clamp to exactly 99.
    EXPECT_LE(form->dpi(), 99);
    form->dpiField()->setValue(500);
    EXPECT_EQ(form->dpi(), 99);
}

TEST_F(CreateSceneWidgetTest, PresetsSetTheSizeInTheirOwnUnit)
{
    open();
    // Starts from a unit that neither preset uses, so the change to Inch must come from the
    // preset.
    choose(form->unitBox(), QStringLiteral("Millimeter"));
    PopupMenuDriver driver;
    // Armed before the click, because the driver has to be waiting when the menu opens.
    driver.arm({QStringLiteral("Print"), QStringLiteral("US Paper Portrait (8.5in x 11in)")});
    click(form->presetButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(form->unit(), Inch);
    EXPECT_EQ(form->widthField()->value(), 8.5);
    EXPECT_EQ(form->heightField()->value(), 11);
    EXPECT_EQ(lineEditOf(form->widthField())->text(), QStringLiteral("8.5 in"));
    // At the default 72 dpi, 8.5 * 72 = 612 and 11 * 72 = 792.
    EXPECT_EQ(form->size(), size_base<double>(612, 792));

    driver.arm({QStringLiteral("Texture"), QStringLiteral("(1024px x 1024px)")});
    click(form->presetButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(form->unit(), Pixel);
    EXPECT_EQ(form->size(), size_base<double>(1024, 1024));
    // The depth is still RGBA 8: 1024 * 1024 * 4 = 4,194,304 bytes, shown as 4Mb.
    EXPECT_EQ(form->memoryLabel()->text(), QStringLiteral("4Mb"));
}

TEST_F(CreateSceneWidgetTest, TheLastValuesAreRemembered)
{
    open();
    typeInto(form->widthField(), QStringLiteral("640"));
    choose(form->depthBox(), QStringLiteral("RGBA 16"));
    click(form->transparentToggle());
    // Set in code and not through the dialog, so the form has to remember the swatch's colour
    // however it was changed.
    form->backgroundSwatch()->setColor(Color(0.0, 0.0, 1.0, 0.0, 1.0));
    form->close();
    settle();
    // A second form, which can know these values just from what the first one stored. The checks
    // below read this new one.
    open();
    EXPECT_EQ(form->widthField()->value(), 640);
    EXPECT_EQ(form->depthBox()->currentText(), QStringLiteral("RGBA 16"));
    EXPECT_FALSE(form->transparent());
    EXPECT_EQ(QColor(form->backgroundColor()), QColor(Qt::blue));
}

} // namespace create_scene_widget_test
} // namespace krel::test
