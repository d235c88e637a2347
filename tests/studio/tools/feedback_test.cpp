// The floating feedback window and the viewport's feedback overlay.

#include "tool_test_support.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "support/event_loop.h"

#include "studio/gui/application.h"
#include "studio/gui/gui_manager.h"
#include "studio/tools/tool_cursor.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/viewport/feedback_overlay.h"

#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>

namespace krel {
namespace feedback_test {

using test::RecordingTool;

class FeedbackTest : public test::ToolCanvasTest
{
protected:
    FeedbackOverlay* overlay() const
    {
        // Gives null when the viewport has no layer of this type, which the deployment test
        // asserts before it uses the overlay.
        return dynamic_cast<FeedbackOverlay*>(controller()->findLayerByType(FeedbackOverlay::TypeName));
    }
    // Paints the overlay into a transparent image of the view's size.
    QImage paintOverlay(int width = 200, int height = 120)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The accessor covers the same pixels the painter draws on, so whatever the overlay writes
        // by either route ends up in the one image.
        row_accessor<unsigned char> rows(image.bits(), unsigned(width), unsigned(height), image.bytesPerLine());
        overlay()->paint(&painter, rows, trans_affine(), bounds_d());
        // The painter has to let go of the image before the image is handed to the caller.
        painter.end();
        return image;
    }
};

TEST_F(FeedbackTest, RowsOfUnequalListsChangeNothingAndEqualCountsReuseTheLabels)
{
    ToolFeedbackInfo info;
    info.setText(QStringList{"X:", "Y:"}, QStringList{"1", "2"});
    ASSERT_EQ(info.formLayout()->rowCount(), 2);
    // The widget's address is kept so that a later call with the same number of rows can be shown
    // to reuse the label instead of building a new one.
    QWidget* firstLabel = info.formLayout()->itemAt(0, QFormLayout::LabelRole)->widget();
    EXPECT_EQ(firstLabel->property("styleClass").toString(), QStringLiteral("feedback-label"));
    EXPECT_EQ(info.formLayout()->itemAt(0, QFormLayout::FieldRole)->widget()->property("styleClass").toString(),
              QStringLiteral("feedback-field"));

    // One title against two values: the whole call is ignored and both earlier rows stay as they
    // were.
    info.setText(QStringList{"A:"}, QStringList{"1", "2"});
    EXPECT_EQ(info.titles(), (QStringList{"X:", "Y:"}));
    EXPECT_EQ(info.texts(), (QStringList{"1", "2"}));

    info.setText(QStringList{"W:", "H:"}, QStringList{"30", "40"});
    EXPECT_EQ(info.formLayout()->itemAt(0, QFormLayout::LabelRole)->widget(), firstLabel);
    EXPECT_EQ(info.titles(), (QStringList{"W:", "H:"}));
    EXPECT_EQ(info.texts(), (QStringList{"30", "40"}));

    const QFontMetrics metrics{QFont()};
    // The width is the widest title plus the widest value plus 10. The height is the font height
    // plus 4 for each row, plus 4 in all: with a font height of 16, two rows give (16 + 4) * 2 + 4
    // = 44.
    const int width = std::max(metrics.horizontalAdvance("W:"), metrics.horizontalAdvance("H:"))
        + std::max(metrics.horizontalAdvance("30"), metrics.horizontalAdvance("40")) + 10;
    EXPECT_EQ(info.sizeHint(), QSize(width, (metrics.height() + 4) * 2 + 4));

    // A single text makes one row whose title is empty.
    info.setText(QStringLiteral("only"));
    EXPECT_EQ(info.titles(), QStringList{QString()});
    EXPECT_EQ(info.texts(), QStringList{"only"});
    info.setText(QStringList(), QStringList());
    // With no rows the sums are zero and only the fixed parts remain, 10 wide and 4 high. This
    // differs from a window that was never given text, whose hint is the invalid size (-1, -1).
    EXPECT_EQ(info.sizeHint(), QSize(10, 4));
}

TEST_F(FeedbackTest, TheWindowIsAClickThroughToolTipThatFollowsThePointer)
{
    ToolFeedbackInfo info;
    EXPECT_EQ(info.sizeHint(), QSize(-1, -1));
    EXPECT_TRUE(info.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(info.windowFlags() & Qt::WindowTransparentForInput);
    // Qt::ToolTip is made of several bits, some shared with other window types, so the masked
    // value is compared with the full flag instead of being tested for non-zero.
    EXPECT_EQ(info.windowFlags() & Qt::ToolTip, Qt::ToolTip);
    EXPECT_TRUE(info.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(info.property("styleClass").toString(), QStringLiteral("toolFeedback"));
    EXPECT_EQ(info.pos(), QCursor::pos() + QPoint(40, 20));
    QCursor::setPos(QPoint(123, 77));
    // The window follows on its own timer, which a loaded machine delays.
    krel::test::spinUntil([&] { return info.pos() == QPoint(163, 97); }, 3000);
    EXPECT_EQ(info.pos(), QPoint(163, 97));
}

TEST_F(FeedbackTest, AToolCursorFollowsThePointerAndKeepsItsSize)
{
    ToolCursor cursor;
    EXPECT_EQ(cursor.sizeHint(), QSize(-1, -1));
    EXPECT_TRUE(cursor.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(cursor.windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(cursor.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(cursor.pos(), QCursor::pos() + QPoint(20, 20));
    cursor.resize(16, 16);
    // The picture is smaller than the window on purpose: setting it must not shrink the 16 by 16
    // window to 8 by 8.
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    cursor.setPixmap(picture);
    EXPECT_EQ(cursor.size(), QSize(16, 16));
    // A null picture paints nothing; the window still follows the pointer.
    cursor.setPixmap(QPixmap());
    QImage painted(16, 16, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    // Empty render flags leave out the window background and the children, so only the cursor's
    // own painting could mark the image.
    cursor.render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(qAlpha(painted.pixel(2, 2)), 0);
    QCursor::setPos(QPoint(210, 90));
    krel::test::spinUntil([&] { return cursor.pos() == QPoint(230, 110); }, 3000);
    // The cursor window sits 20 pixels right of and below the pointer: (210, 90) becomes (230,
    // 110).
    EXPECT_EQ(cursor.pos(), QPoint(230, 110));
}

TEST_F(FeedbackTest, TheGuiKeepsOneFloatingWindowThatClearingCloses)
{
    CreateToolFeedback(QStringLiteral("Angle:"), QStringLiteral("45"));
    // A QPointer turns null when its object is deleted, which lets the end of the test tell a
    // destroyed window from one that is merely hidden.
    QPointer<ToolFeedbackInfo> shown = core().gui()->toolFeedback();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->parentWidget(), nullptr);
    EXPECT_EQ(shown->texts(), QStringList{"45"});
    ClearToolFeedback();
    test::settle();
    EXPECT_FALSE(shown);
}

TEST_F(FeedbackTest, NothingIsPaintedWithoutDeployment)
{
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->category(), 10);
    EXPECT_TRUE(overlay()->isHidden());
    overlay()->toolSetFrameColor(QColor(Qt::red));
    overlay()->feedbackTextChanged(QStringLiteral("Working"));
    // Setting a colour starts the slide-in animation, so the deployment is set after it. No events
    // run before the painting, and the animation cannot move the value away from 0.
    overlay()->setDeployment(0.0);
    const QImage image = paintOverlay();
    // Size and format are copied because images that differ in either never compare equal,
    // whatever their pixels.
    QImage empty(image.size(), image.format());
    empty.fill(Qt::transparent);
    EXPECT_EQ(image, empty);
}

TEST_F(FeedbackTest, HalfDeployedTheBandIsTwoPixelsAndTheTextSitsAboveTheView)
{
    overlay()->toolSetFrameColor(QColor(255, 0, 0));
    // An empty text has zero width and draws no box, which leaves the band alone in the image.
    overlay()->feedbackTextChanged(QString());
    overlay()->setDeployment(0.5);
    QImage image = paintOverlay();
    // The band along the left edge: columns 0 and 1 carry the hatch, 3 is
    // clear. The hatch has gaps, so the rows of a stretch are searched.
    auto columnHasInk = [&](int x) {
        for (int y = 20; y < 100; ++y)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        return false;
    };
    EXPECT_TRUE(columnHasInk(0));
    EXPECT_TRUE(columnHasInk(1));
    EXPECT_FALSE(columnHasInk(3));
    EXPECT_EQ(overlay()->textWidth(), 0.0);

    // The text box: y = int(0.5 * 70 - 40) = -5, the box from y - 12 to
    // y - 12 + text height + 24.
    overlay()->feedbackTextChanged(QStringLiteral("Working"));
    const double h = overlay()->textHeight();
    ASSERT_GT(overlay()->textWidth(), 0.0);
    image = paintOverlay();
    // The box starts at -5 - 12 = -17. With a text height of 20 it ends at -17 + 20 + 24 = 27, so
    // row 25 must be painted and row 29 must be clear. The height is read from the overlay because
    // it depends on the font.
    const int boxBottom = int(-17 + h + 24);
    EXPECT_GT(qAlpha(image.pixel(40, boxBottom - 2)), 100);
    EXPECT_EQ(qAlpha(image.pixel(40, boxBottom + 2)), 0);
}

TEST_F(FeedbackTest, AFrameSlidesInOverHalfASecondAndOutInAQuarter)
{
    overlay()->setDeployment(0.0);
    overlay()->toolSetFrameColor(Tool::FrameColors::green);
    // The running animation is a child of the overlay, so it can be looked up and inspected before
    // any event advances it.
    auto animations = overlay()->findChildren<QPropertyAnimation*>();
    ASSERT_EQ(animations.size(), 1);
    EXPECT_EQ(animations[0]->duration(), 500);
    EXPECT_EQ(animations[0]->easingCurve().type(), QEasingCurve::OutQuad);
    EXPECT_EQ(animations[0]->endValue().toDouble(), 1.0);
    EXPECT_EQ(animations[0]->propertyName(), QByteArray("deployment"));
    EXPECT_TRUE(test::spinUntil([&] { return overlay()->deployment() == 1.0; }, 2000));
    test::settle();
    // A finished animation must be gone, not just stopped; the count of one after clearing the
    // colour depends on that.
    EXPECT_TRUE(overlay()->findChildren<QPropertyAnimation*>().isEmpty());

    overlay()->toolClearFrameColor();
    animations = overlay()->findChildren<QPropertyAnimation*>();
    ASSERT_EQ(animations.size(), 1);
    EXPECT_EQ(animations[0]->duration(), 250);
    EXPECT_EQ(animations[0]->easingCurve().type(), QEasingCurve::InQuad);
    EXPECT_TRUE(test::spinUntil([&] { return overlay()->deployment() == 0.0; }, 2000));
}

TEST_F(FeedbackTest, AToolWithTextButNoFrameNeverDeploys)
{
    overlay()->setDeployment(0.0);
    activateRecording([](RecordingTool* t) { t->setFeedback(QStringLiteral("Text only")); });
    EXPECT_EQ(overlay()->feedbackText(), QStringLiteral("Text only"));
    EXPECT_TRUE(overlay()->findChildren<QPropertyAnimation*>().isEmpty()) << "no deployment runs";
    // Running the events here would expose an animation that starts late, which the lookup above
    // could not see.
    test::settle();
    EXPECT_EQ(overlay()->deployment(), 0.0);
}

TEST_F(FeedbackTest, TemporarySelectionsRepaintTheWholeViewport)
{
    test::LayerEventRecorder recorder;
    overlay()->addEventListener(&recorder, "test");
    // The signals are emitted directly, so no selection has to be made.
    emit core::selection()->temporarySelectionDidBegin();
    emit core::selection()->temporarySelectionDidCancel();
    int redraws = 0;
    for (const test::LayerEvent& e : recorder.events)
        redraws += e.code == 138 ? 1 : 0;
    // One request for the beginning and one for the cancelling. Events with other codes are
    // skipped in the sum, so they cannot upset the count.
    EXPECT_EQ(redraws, 2);
    // The recorder lives on the stack while the overlay belongs to the viewport, so it must be
    // unregistered before it goes out of scope.
    overlay()->removeEventListener(&recorder);
}

} // namespace feedback_test
} // namespace krel
