// The gradient swatch and the gradient dialog it opens: the strip it shows
// and the values the dialog reports.

#include "paint_counter.h"
#include "studio/widgets/gradient_dialog.h"
#include "studio/widgets/gradient_editor.h"
#include "studio/widgets/gradient_swatch.h"
#include "widget_fixture.h"

#include <QPushButton>
#include <QSettings>

namespace krel::test {
namespace gradient_swatch_test {

// Drives a gradient swatch both directly and through the dialog that a click on it opens. The
// tests share a gradient with red, green and blue stops at 0, 0.3 and 1, built by the helpers
// below, and a fixture that clears stored editor settings and closes leftover dialogs. In the
// dialog tests an edit travels from the dialog's editor to the swatch, which reports it with
// gradientChanged, and accept or cancel then decides what stays. The remaining tests compare
// pixels of the strip the swatch renders.
Color swatchColor(double r, double g, double b, double a = 1.0)
{
    return Color(r, g, b, 0.0, a);
}

Gradient swatchStops()
{
    Gradient g;
    // Emptying the new gradient first leaves exactly the three stops added here, so tests can
    // address the green one as stops[1].
    g.clear();
    g.addColor(swatchColor(1, 0, 0), 0.0, 0.5);
    g.addColor(swatchColor(0, 1, 0), 0.3, 0.5);
    g.addColor(swatchColor(0, 0, 1), 1.0, 0.5);
    return g;
}

class GradientSwatchTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Removes the whole settings group, so state stored by an earlier test or run cannot
        // change how the editor starts.
        QSettings().remove(QStringLiteral("GradientEditor"));
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its dialog still open, and a dialog is a
        // top-level widget. This loop deletes it before the base class tears down.
        // topLevelWidgets() returns a list by value, so a deletion does not alter the list being
        // walked.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<GradientDialog*>(top))
                delete dialog;
        }
        WidgetTest::TearDown();
    }

    // Returns the first visible gradient dialog, or null if none is showing. Hidden dialogs are
    // skipped, and callers assert on the result before using it.
    static GradientDialog* openDialog()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<GradientDialog*>(top); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

TEST_F(GradientSwatchTest, AnEqualGradientChangesNothing)
{
    auto* swatch = show(new GradientSwatch(swatchStops()), QSize(120, 30));
    EXPECT_EQ(swatch->minimumSize(), QSize(50, 24));
    settle();
    // The counter is attached after settle(), so the paints caused by first showing the widget are
    // not counted.
    auto* paints = new PaintCounter(swatch);
    int changes = 0;
    QObject::connect(swatch, &GradientSwatch::gradientChanged, swatch, [&] { ++changes; });
    swatch->setGradient(swatchStops());
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(paints->count, 0);
    Gradient other = swatchStops();
    // Moving the middle stop from 0.3 to 0.6 is enough to make the gradients unequal.
    other.stops[1].position = 0.6;
    swatch->setGradient(other);
    settle();
    EXPECT_EQ(changes, 1);
    // A lower bound, because the window system may ask for more than one repaint.
    EXPECT_GE(paints->count, 1);
    EXPECT_EQ(swatch->gradient(), other);
}

TEST_F(GradientSwatchTest, ASettingTheGradientsEqualityIgnoresStillReachesTheOwner)
{
    auto* swatch = show(new GradientSwatch(swatchStops()), QSize(120, 30));
    QList<Gradient> changes;
    QObject::connect(swatch, &GradientSwatch::gradientChanged, swatch, [&](const Gradient& g) { changes << g; });
    click(swatch);
    GradientDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->editor()->gradientBlendModeDropdownSlot(Gradient::LinearInterpolation);
    dialog->editor()->gradientDitherToggled(true);
    // There is no settle() before this check: both edits must reach the swatch's owner within the
    // slot calls. A swatch that dropped every gradient comparing equal to its current one could
    // lose them, which is why the fields are then read one by one.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(swatch->gradient().interpolation, int(Gradient::LinearInterpolation));
    EXPECT_TRUE(swatch->gradient().dither);
    click(dialog->acceptButton());
    settle();
    EXPECT_TRUE(swatch->gradient().dither);
}

TEST_F(GradientSwatchTest, ARotatedRadialGradientShowsTheSameStripAsTheLinearOne)
{
    // Type, rotation and overshoot differ from the linear gradient while the stops are the same,
    // so equal images show that the strip depends on none of these three.
    Gradient radial = swatchStops();
    radial.type = Gradient::Radial;
    radial.rotation = 45.0;
    radial.overshoot = Gradient::Reflect;
    auto* linear = show(new GradientSwatch(swatchStops()), QSize(120, 30));
    auto* turned = show(new GradientSwatch(radial), QSize(120, 30));
    const QImage a = linear->strip();
    ASSERT_EQ(a.size(), QSize(120, 30));
    EXPECT_EQ(a, turned->strip());
    // The strip is what the swatch renders; grab() also covers whatever else the widget paints.
    EXPECT_EQ(linear->grab().toImage(), turned->grab().toImage());
    // Left to right: red into green, then into blue.
    EXPECT_GT(a.pixelColor(0, 15).red(), 200);
    EXPECT_GT(a.pixelColor(119, 15).blue(), 200);
}

TEST_F(GradientSwatchTest, TransparentStopsShowTheCheckerboard)
{
    // Both stops have alpha 0, so a colour difference along the row can only come from the
    // background. The scan stops at the first difference and needs one cell edge within the first
    // 40 columns.
    Gradient clear(swatchColor(0, 0, 0, 0), swatchColor(0, 0, 0, 0));
    auto* swatch = show(new GradientSwatch(clear), QSize(120, 30));
    const QImage strip = swatch->strip();
    bool differs = false;
    for (int x = 1; x < 40 && !differs; ++x)
        differs = strip.pixelColor(x, 2) != strip.pixelColor(0, 2);
    EXPECT_TRUE(differs);
}

TEST_F(GradientSwatchTest, AVeryWideSwatchRendersOnlyItsFirstColumns)
{
    Gradient red(swatchColor(1, 0, 0), swatchColor(1, 0, 0));
    auto* swatch = show(new GradientSwatch(red), QSize(20000, 24));
    const QImage strip = swatch->strip();
    ASSERT_EQ(strip.width(), 20000);
    EXPECT_EQ(strip.pixelColor(0, 5).rgb(), QColor(Qt::red).rgb());
    // The last column still rendered; the loop below starts at the very next one.
    EXPECT_EQ(strip.pixelColor(GradientSwatch::MaxDimension - 1, 5).rgb(), QColor(Qt::red).rgb());
    // Past the rendered columns only the checkerboard shows.
    for (int x = GradientSwatch::MaxDimension; x < 20000; x += 97)
        ASSERT_NE(strip.pixelColor(x, 5).rgb(), QColor(Qt::red).rgb()) << x;
}

TEST_F(GradientSwatchTest, CancellingTheDialogAfterEditsBringsTheOpeningGradientBack)
{
    const Gradient start = swatchStops();
    auto* swatch = show(new GradientSwatch(start), QSize(120, 30));
    QStringList events;
    QList<Gradient> gradients;
    QObject::connect(swatch, &GradientSwatch::beganEditing, swatch, [&] { events << QStringLiteral("began"); });
    QObject::connect(swatch, &GradientSwatch::swatchClicked, swatch, [&] { events << QStringLiteral("clicked"); });
    QObject::connect(swatch, &GradientSwatch::gradientChanged, swatch, [&](const Gradient& g) {
        events << QStringLiteral("changed");
        gradients << g;
    });
    QObject::connect(swatch, &GradientSwatch::finishedEditing, swatch, [&] { events << QStringLiteral("finished"); });
    click(swatch);
    GradientDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Gradient"));
    // An owner hears beganEditing before swatchClicked, and opening the dialog alone reports no
    // change.
    EXPECT_EQ(events, QStringList({QStringLiteral("began"), QStringLiteral("clicked")}));

    click(dialog->editor()->flipButton());
    // The slot does not store its argument as it is: 9 leads to the steps value of 4 checked
    // below.
    dialog->editor()->gradientStepDropdownSlot(9);
    ASSERT_EQ(gradients.size(), 2);
    EXPECT_EQ(swatch->gradient().steps, 4);
    events.clear();
    // Becomes null when the dialog is destroyed, which shows that the dialog deletes itself after
    // closing.
    QPointer<GradientDialog> watched(dialog);
    click(dialog->cancelButton());
    settle();
    // The restored gradient is reported before the edit ends, so an owner that closes its undo
    // step on finishedEditing already holds the opening value.
    EXPECT_EQ(events, QStringList({QStringLiteral("changed"), QStringLiteral("finished")}));
    EXPECT_EQ(gradients.last(), start);
    EXPECT_EQ(swatch->gradient(), start);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(GradientSwatchTest, AcceptingKeepsTheLastReportedGradient)
{
    auto* swatch = show(new GradientSwatch(swatchStops()), QSize(120, 30));
    int finished = 0;
    QObject::connect(swatch, &GradientSwatch::finishedEditing, swatch, [&] { ++finished; });
    click(swatch);
    GradientDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->editor()->flipGradient();
    // Copied before accepting, because the dialog and its editor are deleted once it closes.
    const Gradient flipped = dialog->editor()->gradient();
    click(dialog->acceptButton());
    settle();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(swatch->gradient(), flipped);
}

TEST_F(GradientSwatchTest, EscapeReportsTheOpeningGradient)
{
    const Gradient start = swatchStops();
    // The dialog is used here without a swatch, so the reports come straight from
    // selectionChanged.
    auto* dialog = new GradientDialog(start);
    show(dialog, QSize(420, 320));
    EXPECT_EQ(dialog->editor()->typeGroup()->isVisible(), false);
    QList<Gradient> reported;
    QObject::connect(dialog, &GradientDialog::selectionChanged, dialog,
                     [&](const Gradient& g) { reported << g; });
    dialog->editor()->flipGradient();
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    // One report for the flip and one for Escape, which must send the opening gradient again
    // because listeners already hold the flipped one.
    ASSERT_EQ(reported.size(), 2);
    EXPECT_NE(reported[0], start);
    EXPECT_EQ(reported[1], start);
}

} // namespace gradient_swatch_test
} // namespace krel::test
