// The nine-anchor chooser: layout by size, clicks, and what is painted.

#include "studio/widgets/widget_fixture.h"

#include "studio/widgets/alignment_widget.h"

namespace krel::test {

namespace alignment_widget_test {

class AlignmentWidgetTest : public WidgetTest
{
protected:
    AlignmentWidget* make(QSize size = QSize(60, 60))
    {
        widget = show(new AlignmentWidget, size);
        // Connected after the widget is shown, so the list holds what the test itself causes and
        // nothing from the first layout.
        QObject::connect(widget, &AlignmentWidget::alignmentUpdated,
                         [this](SceneAlignment alignment) { emitted << alignment.type; });
        return widget;
    }

    // Needs make() to have run, since it clicks the widget stored there.
    void clickAt(QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at); }

    AlignmentWidget* widget = nullptr;
    QList<int> emitted;
};

TEST_F(AlignmentWidgetTest, At60PixelsTheAnchorCentresAreAt4And29And55)
{
    make();
    EXPECT_EQ(widget->sizeHint(), QSize(60, 60));
    EXPECT_EQ(widget->minimumSize(), QSize(60, 60));
    const QVector<AlignmentWidget::RectData> anchors = widget->anchors();
    ASSERT_EQ(anchors.size(), 9);
    // The outer centres lie 4 pixels from the start and 5 from the end, as 60 - 5 = 55. The middle
    // is (4 + 55) / 2 = 29 after rounding down.
    const int at[3] = {4, 29, 55};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(anchors[i].alignment.type, i);
        // The index runs row by row. For i = 5 the column is 2 and the row is 1, so the centre is
        // (55, 29) and the square covers x 52 to 59 and y 26 to 33.
        EXPECT_EQ(anchors[i].rect, QRect(QPoint(at[i % 3] - 3, at[i / 3] - 3), QSize(8, 8))) << i;
    }
    EXPECT_EQ(widget->gridRect(), QRect(QPoint(4, 4), QPoint(55, 55)));
}

TEST_F(AlignmentWidgetTest, AWideLowWidgetUsesItsHeightAndResizingKeepsNineAnchors)
{
    make(QSize(200, 60));
    widget->resize(300, 80);
    settle();
    ASSERT_EQ(widget->anchors().size(), 9);
    // The height of 80 is the shorter side, so the far edge is at 80 - 5 = 75 in both directions
    // and the width of 300 plays no part.
    EXPECT_EQ(widget->gridRect(), QRect(QPoint(4, 4), QPoint(75, 75)));
    EXPECT_EQ(widget->anchors()[8].rect.center(), QPoint(75, 75));
}

TEST_F(AlignmentWidgetTest, ClicksPickTheAnchorUnderThePointerOnce)
{
    make();
    clickAt(QPoint(29, 29));
    EXPECT_EQ(widget->alignment().type, 4);
    EXPECT_EQ(emitted, QList<int>{4});
    // The current anchor again, and a press between anchors: nothing.
    clickAt(QPoint(30, 30));
    // Squares cover 1 to 8, 26 to 33 and 52 to 59 on each axis. An x of 17 falls in none of them.
    clickAt(QPoint(17, 40));
    EXPECT_EQ(emitted, QList<int>{4});
    // The border of a square counts; any button picks.
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, QPoint(59, 59));
    // Pixel 59 is the last one inside the bottom right square, which has index 8.
    EXPECT_EQ(widget->alignment().type, 8);
    EXPECT_EQ(emitted, (QList<int>{4, 8}));
}

TEST_F(AlignmentWidgetTest, SetAlignmentEmitsOnceForANewValueOnly)
{
    make();
    SceneAlignment right;
    right.type = 5;
    widget->setAlignment(right);
    // The value is already 5, so this second call must not emit.
    widget->setAlignment(right);
    EXPECT_EQ(emitted, QList<int>{5});
    EXPECT_EQ(widget->alignment().type, 5);
}

TEST_F(AlignmentWidgetTest, TheCurrentAnchorIsGreenAndTheOthersWhite)
{
    make();
    SceneAlignment centre;
    centre.type = 4;
    widget->setAlignment(centre);
    const QImage image = widget->grab().toImage();
    // Each sample is one pixel off a centre: 30 beside 29, 5 beside 4 and 56 beside 55. Image and
    // widget coordinates agree like this when the device pixel ratio is 1.
    EXPECT_EQ(QColor(image.pixel(30, 30)), QColor(Qt::green));
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(56, 56)), QColor(Qt::white));
}

} // namespace alignment_widget_test

} // namespace krel::test
