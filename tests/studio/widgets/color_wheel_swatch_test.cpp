// The colour wheel swatch: its picture (colour, checkerboard, notch, hue
// ring, hatching) and the dialog it opens, whose edits it passes on.

#include "paint_counter.h"
#include "studio/widgets/color_selector_dialog.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/krel_line_edit.h"
#include "widget_fixture.h"

#include <QPushButton>
#include <QSettings>

namespace krel::test {
namespace color_wheel_swatch_test {

// The fourth channel stays 0 and the format is left at the constructor's default. Alpha is a
// parameter, so the result need not be opaque: the checkerboard test passes 0.5.
Color opaque(double r, double g, double b, double a = 1.0)
{
    return Color(r, g, b, 0.0, a);
}

// Selector dialogs are found among the application's top-level widgets, so one left open by a test
// would be found by the next. SetUp drops the "ColorSelector" settings so that stored selector
// state cannot carry over, and TearDown removes leftover dialogs before the base class cleans up.
class ColorWheelSwatchTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        QSettings().remove(QStringLiteral("ColorSelector"));
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Deleted directly, because close() on a WA_DeleteOnClose dialog leaves the deletion
            // to a later turn of the event loop. The loop walks a returned list, so deleting here
            // does not disturb it.
            if (auto* dialog = qobject_cast<ColorSelectorDialog*>(top))
                delete dialog;
        }
        WidgetTest::TearDown();
    }

    // Hidden dialogs are skipped, since a closed one stays in the list until its deferred deletion
    // has run. Gives nullptr when no dialog is showing, so callers assert before using it.
    static ColorSelectorDialog* openDialog()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ColorSelectorDialog*>(top); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

TEST_F(ColorWheelSwatchTest, TheSameColourAgainChangesNothing)
{
    auto* swatch = show(new ColorWheelSwatch(opaque(0.2, 0.4, 0.6)), QSize(60, 30));
    EXPECT_EQ(swatch->minimumSize(), QSize(50, 24));
    // Lets the paints caused by showing the swatch pass before counting starts; otherwise the zero
    // below could not hold.
    settle();
    auto* paints = new PaintCounter(swatch);
    QList<Color> changes;
    QObject::connect(swatch, &ColorWheelSwatch::colorChanged, swatch, [&](Color c) { changes << c; });
    // Equal channels and alpha in another form are the same colour.
    swatch->setColor(Color(0.2, 0.4, 0.6, 0.0, 1.0, Color::HSV));
    // Blue is off by about 6e-15, well above the spacing of doubles near 0.6 (about 1.1e-16), so
    // an exact comparison would take this for a new colour.
    swatch->setColor(opaque(0.2, 0.4, 0.6 * (1.0 + 1e-14)));
    settle();
    EXPECT_EQ(paints->count, 0);
    EXPECT_TRUE(changes.isEmpty());
    swatch->setColor(opaque(0.2, 0.4, 0.7));
    settle();
    // The platform may split or repeat a repaint, so the count has a lower bound, while
    // colorChanged must arrive exactly once.
    EXPECT_GE(paints->count, 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], opaque(0.2, 0.4, 0.7));
}

TEST_F(ColorWheelSwatchTest, ATranslucentColourShowsTheCheckerboardAndTheNotchStaysClear)
{
    auto* opaqueSwatch = show(new ColorWheelSwatch(opaque(1, 0, 0)), QSize(60, 30));
    auto* translucent = show(new ColorWheelSwatch(opaque(1, 0, 0, 0.5)), QSize(60, 30));
    const QImage solid = opaqueSwatch->grab().toImage();
    const QImage seeThrough = translucent->grab().toImage();
    // Two points five pixels apart must match here, as a checkerboard showing through an opaque
    // colour would make them differ.
    EXPECT_EQ(solid.pixelColor(40, 5), solid.pixelColor(45, 5));
    EXPECT_EQ(solid.pixelColor(40, 5).rgb(), QColor(Qt::red).rgb());
    // The settings' checkerboard cells differ under the translucent red.
    EXPECT_NE(seeThrough.pixelColor(42, 2), seeThrough.pixelColor(47, 2));
    // The corner beside the ring and the ring's hole show neither.
    const QColor background = translucent->palette().color(QPalette::Window);
    for (QPoint clear : {QPoint(1, 28), QPoint(9, 21)}) {
        EXPECT_EQ(seeThrough.pixelColor(clear).rgb(), background.rgb()) << clear.x() << "," << clear.y();
        EXPECT_EQ(solid.pixelColor(clear).rgb(), background.rgb()) << clear.x() << "," << clear.y();
    }
    // The ring is red at three o'clock.
    const QColor ring = solid.pixelColor(16, 21);
    EXPECT_GT(ring.red(), 200);
    EXPECT_LT(ring.green(), 80);
}

TEST_F(ColorWheelSwatchTest, ADisabledSwatchIsHatchedWithAGreyRing)
{
    auto* swatch = show(new ColorWheelSwatch(opaque(0, 0, 1)), QSize(80, 30));
    swatch->setEnabled(false);
    const QImage picture = swatch->grab().toImage();
    // Both flags are needed: a plain fill would leave other false, and a covering that hides the
    // colour entirely would leave blue false.
    bool blue = false, other = false;
    for (int x = 30; x < 70; ++x) {
        const QColor c = picture.pixelColor(x, 10);
        if (c.rgb() == QColor(Qt::blue).rgb())
            blue = true;
        else
            other = true;
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(other);
    // Tinted with Qt's grey, whatever the hue beneath.
    const QColor ring = picture.pixelColor(16, 21);
    const QColor grey(Qt::gray);
    EXPECT_NEAR(ring.red(), grey.red(), 2);
    EXPECT_NEAR(ring.green(), grey.green(), 2);
    EXPECT_NEAR(ring.blue(), grey.blue(), 2);
    // The grey belongs to the painting, not to the icon: read while the swatch is disabled,
    // wheelIcon() still has a pixel whose red and blue differ, which no grey has.
    const QColor rainbow = swatch->wheelIcon().toImage().pixelColor(16, 9);
    EXPECT_NE(rainbow.red(), rainbow.blue());
}

TEST_F(ColorWheelSwatchTest, AClickOpensTheSelectorDialogWhoseEditsAndCancelArriveInOrder)
{
    const Color start = opaque(0.25, 0.5, 0.75);
    auto* swatch = show(new ColorWheelSwatch(start), QSize(60, 30));
    QStringList events;
    QList<Color> colors;
    QObject::connect(swatch, &ColorWheelSwatch::beganEditing, swatch, [&] { events << QStringLiteral("began"); });
    QObject::connect(swatch, &ColorWheelSwatch::swatchClicked, swatch, [&] { events << QStringLiteral("clicked"); });
    QObject::connect(swatch, &ColorWheelSwatch::colorChanged, swatch, [&](Color c) {
        events << QStringLiteral("color");
        colors << c;
    });
    QObject::connect(swatch, &ColorWheelSwatch::finishedEditing, swatch, [&] { events << QStringLiteral("finished"); });
    click(swatch);
    ColorSelectorDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dialog->selector()->color().convertedTo(Color::RGB), start);
    // Opening the dialog hands it the start colour without a "color" event coming back, and
    // beganEditing precedes swatchClicked.
    EXPECT_EQ(events, QStringList({QStringLiteral("began"), QStringLiteral("clicked")}));

    KrelLineEdit* hex = dialog->selector()->hexField();
    click(hex);
    hex->selectAll();
    QTest::keyClicks(hex, QStringLiteral("00ff00"));
    // The digits arrive one key at a time and may pass through other colours, so the number of
    // changes is left open and just the last one is compared.
    ASSERT_FALSE(colors.isEmpty());
    EXPECT_EQ(colors.last(), opaque(0, 1, 0));
    EXPECT_EQ(swatch->color(), opaque(0, 1, 0));
    events.clear();
    // The dialog is destroyed after the cancel, so the raw pointer must not be used from then on.
    // The QPointer turns null at that moment, and settle() gives the deferred deletion its chance
    // to run.
    QPointer<ColorSelectorDialog> watched(dialog);
    click(dialog->cancelButton());
    settle();
    // Cancelling sends the start colour back as an ordinary change before finishedEditing, so a
    // listener that follows colorChanged is restored without handling cancel itself.
    EXPECT_EQ(events, QStringList({QStringLiteral("color"), QStringLiteral("finished")}));
    EXPECT_EQ(colors.last(), start);
    EXPECT_EQ(swatch->color(), start);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(ColorWheelSwatchTest, AcceptingKeepsTheEditedColour)
{
    auto* swatch = show(new ColorWheelSwatch(opaque(0, 0, 0)), QSize(60, 30));
    int finished = 0;
    QObject::connect(swatch, &ColorWheelSwatch::finishedEditing, swatch, [&] { ++finished; });
    click(swatch);
    ColorSelectorDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selector()->setColor(opaque(1, 1, 0));
    click(dialog->acceptButton());
    settle();
    EXPECT_EQ(finished, 1);
    // Converted first because the swatch may hold the colour in the form the selector handed over.
    EXPECT_EQ(swatch->color().convertedTo(Color::RGB), opaque(1, 1, 0));
}

} // namespace color_wheel_swatch_test
} // namespace krel::test
