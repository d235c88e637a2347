// The relative position chooser: its buttons, their groups and the anchor
// properties a click can be read from.

#include "studio/widgets/widget_fixture.h"

#include "studio/widgets/relative_position_widget.h"

#include <QButtonGroup>
#include <QPushButton>

namespace krel::test {

namespace relative_position_widget_test {

using RelativePositionWidgetTest = WidgetTest;

// Builds one chooser and follows it from its resting state into use. The texts and check states of
// the mode and header buttons and the grid's row and column properties are read first, then a grid
// button and a mode button are clicked. All steps share the one widget, so the click checks build
// on the state proved before them, in which grid button 0 is the checked one.
TEST_F(RelativePositionWidgetTest, ModesHeadersAndAnExclusiveGridOfSixteenAnchors)
{
    auto* widget = show(new RelativePositionWidget(0), QSize(300, 200));
    QStringList modes;
    for (QPushButton* button : widget->modeButtons()) {
        modes << button->text();
        EXPECT_TRUE(button->isCheckable());
        EXPECT_FALSE(button->isChecked());
    }
    EXPECT_EQ(modes, (QStringList{"Scene", "Parent", "Custom"}));
    QStringList headers;
    for (QPushButton* button : widget->headerButtons()) {
        headers << button->text();
        EXPECT_FALSE(button->isCheckable());
    }
    EXPECT_EQ(headers, (QStringList{"L", "C", "R", "W", "T", "C", "B", "H"}));

    const QVector<QAbstractButton*> grid = widget->gridButtons();
    // Stops the test on a wrong count, since the loop and grid[6] below index without a check.
    ASSERT_EQ(grid.size(), 16);
    for (int i = 0; i < 16; ++i) {
        // Rows and columns count from 1, row by row: index 6 has row 6 / 4 + 1 = 2 and column 6 %
        // 4 + 1 = 3.
        EXPECT_EQ(grid[i]->property("row").toInt(), i / 4 + 1);
        EXPECT_EQ(grid[i]->property("column").toInt(), i % 4 + 1);
        EXPECT_EQ(grid[i]->isChecked(), i == 0);
    }
    EXPECT_TRUE(widget->anchorGroup()->exclusive());
    EXPECT_TRUE(widget->testAttribute(Qt::WA_DeleteOnClose));

    int reports = 0;
    QObject::connect(widget, &RelativePositionWidget::valueChanged, [&reports] { ++reports; });
    click(grid[6]);
    EXPECT_TRUE(grid[6]->isChecked());
    EXPECT_FALSE(grid[0]->isChecked());
    click(widget->modeButtons()[1]);
    EXPECT_TRUE(widget->modeButtons()[1]->isChecked());
    // Nothing is reported yet.
    EXPECT_EQ(reports, 0);
}

} // namespace relative_position_widget_test

} // namespace krel::test
