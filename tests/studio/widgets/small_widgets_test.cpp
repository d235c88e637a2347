// The fade button's hover fade, press and painting, and the vertical caption.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"

#include "studio/core/settings.h"
#include "studio/widgets/fade_button.h"
#include "studio/widgets/vertical_text_widget.h"
#include "support/event_loop.h"

#include <QPainter>
#include <QEnterEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>

namespace krel::test {

namespace small_widgets_test {

// Drives the fade button with enter, leave and mouse events and reads back its animation, its
// signal and its painted pixels; a last test checks the vertical caption by its picture alone. The
// button tests turn on animationTime, which runs from 0.0 at rest to 1.0 when fully lit, forwards
// on entering and backwards on leaving. make() must come before enter() and leave(), which send
// their events to the button it stored.
class FadeButtonTest : public WidgetTest
{
protected:
    FadeButton* make()
    {
        button = show(new FadeButton, QSize(120, 60));
        return button;
    }
    void enter()
    {
        // Sent straight to the button, so the hover does not depend on where the real pointer is.
        // The three points are the local, window and global positions.
        QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(110, 110));
        QApplication::sendEvent(button, &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }

    FadeButton* button = nullptr;
};

TEST_F(FadeButtonTest, StartsRestingWithTheDocumentedColours)
{
    make();
    EXPECT_EQ(button->backgroundColor(), QColor(0, 0, 0, 120));
    EXPECT_EQ(button->highlightColor(), core::settings()->accentColor());
    EXPECT_EQ(button->animationTime(), 0.0);
    EXPECT_EQ(button->animation()->duration(), 100);
}

TEST_F(FadeButtonTest, EnteringFadesInAndLeavingFadesOut)
{
    make();
    enter();
    EXPECT_EQ(button->animation()->state(), QAbstractAnimation::Running);
    // Waits for the full fade, so that the way back below starts from the end and not from midway.
    ASSERT_TRUE(spinUntil([&] { return button->animationTime() == 1.0; }, 2000));
    leave();
    EXPECT_EQ(button->animation()->direction(), QAbstractAnimation::Backward);
    ASSERT_TRUE(spinUntil([&] { return button->animationTime() == 0.0; }, 2000));
}

TEST_F(FadeButtonTest, ALeaveMidwayTurnsTheFadeRoundFromWhereItIs)
{
    make();
    enter();
    ASSERT_TRUE(spinUntil([&] { return button->animationTime() >= 0.3; }, 2000));
    leave();
    // Read after the leave event, so it is the value from which the fade turns round.
    const double turnedAt = button->animationTime();
    EXPECT_LT(turnedAt, 1.0);
    // It falls from there without first jumping to the end.
    QCoreApplication::processEvents();
    // Equal is allowed because one round of events may pass before the animation takes its next
    // step.
    EXPECT_LE(button->animationTime(), turnedAt);
    ASSERT_TRUE(spinUntil([&] { return button->animationTime() == 0.0; }, 2000));
}

TEST_F(FadeButtonTest, ADisabledButtonIgnoresEnteringButFadesOutOnLeaving)
{
    make();
    // Sets the fade directly and leaves the animation stopped, so that Stopped after enter() shows
    // that entering started nothing.
    button->setAnimationTime(1.0);
    button->setEnabled(false);
    enter();
    EXPECT_EQ(button->animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(button->animationTime(), 1.0);
    leave();
    // Leaving works even when disabled; otherwise a button disabled under the pointer would stay
    // lit.
    EXPECT_EQ(button->animation()->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(spinUntil([&] { return button->animationTime() == 0.0; }, 2000));
}

TEST_F(FadeButtonTest, EveryMouseButtonClicksOnPress)
{
    make();
    QSignalSpy clicked(button, &FadeButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // Counted before the release, which shows that the press alone makes the click. The releases
    // below add nothing.
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mousePress(button, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(clicked.count(), 2);
    QTest::mouseRelease(button, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(FadeButtonTest, PaintsTheOutlineByTheFadeAndADisabledButtonPaler)
{
    make();
    button->setBackgroundColor(QColor(0, 0, 200));
    button->setHighlightColor(QColor(255, 0, 0));
    // A full fade set by hand gives the outline its full strength without waiting for the
    // animation.
    button->setAnimationTime(1.0);
    QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The middle of the panel and of its left edge (the outline, 2 px at x 1).
    EXPECT_EQ(QColor(image.pixel(60, 30)), QColor(0, 0, 200));
    const QColor edge = image.pixel(1, 30);
    // Bounds instead of an exact colour leave room for some blending, yet still tell the red
    // outline from the blue background.
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.blue(), 60);

    button->setEnabled(false);
    image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor paler = image.pixel(60, 30);
    // The paler colour is halfway from (0, 0, 200) to white: red (0 + 255) / 2 is about 128 and
    // blue (200 + 255) / 2 about 228.
    EXPECT_NEAR(paler.red(), 128, 2);
    EXPECT_NEAR(paler.blue(), 228, 2);
    // No outline: the edge shows the paler background, not the highlight.
    EXPECT_LT(QColor(image.pixel(1, 30)).red(), 140);
}

TEST_F(WidgetTest, TheVerticalCaptionFillsAGreyBandAndReadsUpwards)
{
    auto* caption = show(new VerticalTextWidget(QStringLiteral("Stroke Width")), QSize(30, 200));
    EXPECT_EQ(caption->sizeHint(), QSize(30, 40));
    const QImage image = caption->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(90, 90, 90));
    EXPECT_EQ(QColor(image.pixel(28, 198)), QColor(90, 90, 90));
    // The white text runs along the band's length, centred across and along it.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    // Finds the box around the light pixels. The limits start inverted, so the first hit sets all
    // four. The threshold of 200 lies between the band's grey of 90 and white, so the faint edges
    // of the letters are left out.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // bottom is still -1 if no light pixel was found, and the box would then mean nothing.
    ASSERT_GE(bottom, 0);
    EXPECT_GT(bottom - top, 3 * (right - left));
    // The band is 30 x 200, so its middle is at y 100 and x 15. The margins allow for letters that
    // do not fill their line evenly.
    EXPECT_NEAR((top + bottom) / 2.0, 100, 4);
    EXPECT_NEAR((left + right) / 2.0, 15, 3);
    // Bottom to top: the caption matches the text set upright on the band
    // and turned a quarter anticlockwise, not the other way round.
    QImage flat(200, 30, QImage::Format_RGB32);
    flat.fill(QColor(90, 90, 90));
    {
        // The block ends the painter before the picture is turned and read below.
        QPainter painter(&flat);
        // In pixels: an image's resolution is not the screen's.
        QFont font = caption->font();
        font.setPixelSize(QFontInfo(caption->font()).pixelSize());
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(flat.rect(), Qt::AlignCenter, caption->text());
    }
    // Turned glyphs are hinted otherwise, so the ink along the band is
    // compared, row by row, at the best of small shifts.
    const auto profile = [](const QImage& picture) {
        // Adds up the grey of each row, which gives the spread of ink along the band and ignores
        // where in the row it lies.
        std::vector<long> rows(picture.height(), 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                rows[y] += qGray(picture.pixel(x, y));
        return rows;
    };
    const std::vector<long> shown = profile(image);
    const auto difference = [&](const QImage& other) {
        const std::vector<long> expected = profile(other);
        // -1 means that no shift has been tried yet; a real sum of absolute differences cannot be
        // negative.
        long best = -1;
        for (int shift = -3; shift <= 3; ++shift) {
            long sum = 0;
            // Skipping three rows at each end keeps y + shift inside the picture: with 200 rows, y
            // runs from 3 to 196 and y + shift from 0 to 199.
            for (int y = 3; y < int(shown.size()) - 3; ++y)
                sum += std::abs(shown[y] - expected[y + shift]);
            best = best < 0 ? sum : std::min(best, sum);
        }
        return best;
    };
    // The y axis points down, so -90 degrees turns anticlockwise. The 200 x 30 picture becomes 30
    // x 200, which gives it as many rows as the caption.
    const long upwards = difference(flat.transformed(QTransform().rotate(-90)));
    const long downwards = difference(flat.transformed(QTransform().rotate(90)));
    // The upward reading must be more than three times closer than the downward one, so a near tie
    // fails instead of passing by chance.
    EXPECT_LT(upwards * 3, downwards) << upwards << " " << downwards;
}

} // namespace small_widgets_test

} // namespace krel::test
