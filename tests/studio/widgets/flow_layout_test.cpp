// The flow layout: rows that wrap at the inclusive right edge, the height
// they need for a width, and ownership of its items.

#include "studio/widgets/flow_layout.h"
#include "widget_fixture.h"

#include <QPointer>
#include <QWidgetItem>

namespace krel::test {
namespace flow_layout_test {

// A widget whose preferred size is fixed.
class Block : public QWidget
{
public:
    // Both hints return the same size, so a layout has no slack between preferred and minimum and
    // the tests can state exact rectangles.
    explicit Block(QSize size, QWidget* parent = nullptr) : QWidget(parent), m_size(size) {}
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

class FlowLayoutTest : public WidgetTest
{
};

TEST_F(FlowLayoutTest, AnEmptyLayoutNeedsNothing)
{
    FlowLayout layout(0, 0, 0);
    // With no items the layout reports the default, invalid QSize, not 0 x 0, while heightForWidth
    // still answers with a plain 0.
    EXPECT_EQ(layout.minimumSize(), QSize(-1, -1));
    EXPECT_EQ(layout.sizeHint(), QSize(-1, -1));
    EXPECT_TRUE(layout.hasHeightForWidth());
    EXPECT_EQ(layout.expandingDirections(), Qt::Orientations());
    for (int width : {0, 1, 84, 1000})
        EXPECT_EQ(layout.heightForWidth(width), 0);
    // Indexes outside the list give a null pointer, on both sides of the range. Qt walks a layout
    // by calling itemAt() or takeAt() until null comes back, so this is what ends such loops.
    EXPECT_EQ(layout.itemAt(0), nullptr);
    EXPECT_EQ(layout.itemAt(-1), nullptr);
    EXPECT_EQ(layout.takeAt(0), nullptr);
}

struct WrapCase
{
    int width;
    int height;
};

class FlowLayoutWrapTest : public FlowLayoutTest, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(FlowLayoutWrapTest, ThreeSquaresWrapWhereTheirRightEdgePassesTheLimit)
{
    QWidget host;
    // The host owns the layout, and adding a block makes it a child of the host, so the host on
    // the stack frees them all.
    auto* layout = new FlowLayout(&host, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new Block(QSize(28, 28)));
    EXPECT_EQ(layout->heightForWidth(GetParam().width), GetParam().height);
}

// The limit is the inclusive right edge, width - 1. Three squares end at 84: width 85 has limit 84
// and keeps one row, width 84 has limit 83 and wraps the third. Two squares end at 56, so 57 still
// holds a pair and 56 does not. At 28 even the first square passes the limit of 27, yet it takes a
// row without leaving an empty one before it.
INSTANTIATE_TEST_SUITE_P(Widths, FlowLayoutWrapTest,
                         ::testing::Values(WrapCase {84, 56}, WrapCase {85, 28}, WrapCase {57, 56}, WrapCase {56, 84},
                                           WrapCase {55, 84}, WrapCase {28, 84}, WrapCase {200, 28}));

TEST_F(FlowLayoutTest, ItemsArePlacedInRowsWithSpacingsAndMargins)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 3, 2, 5);
    QList<Block*> blocks;
    for (int i = 0; i < 4; ++i) {
        // The heights differ, 10 to 13, so the expected values show that a row is as tall as its
        // tallest item.
        blocks.append(new Block(QSize(20, 10 + i)));
        layout->addWidget(blocks.last());
    }
    EXPECT_EQ(layout->horizontalSpacing(), 2);
    EXPECT_EQ(layout->verticalSpacing(), 5);
    // Limit 71 - 1 - 3 = 67: the third ends exactly there, the fourth wraps.
    layout->setGeometry(QRect(0, 0, 71, 100));
    EXPECT_EQ(blocks[0]->geometry(), QRect(3, 3, 20, 10));
    EXPECT_EQ(blocks[1]->geometry(), QRect(25, 3, 20, 11));
    EXPECT_EQ(blocks[2]->geometry(), QRect(47, 3, 20, 12));
    EXPECT_EQ(blocks[3]->geometry(), QRect(3, 3 + 12 + 5, 20, 13));
    EXPECT_EQ(layout->heightForWidth(71), 3 + 12 + 5 + 13 + 3);
    // One pixel narrower and the third wraps too.
    EXPECT_EQ(layout->heightForWidth(70), 3 + 11 + 5 + 13 + 3);
    // The largest minimum sizes plus the margin on both sides.
    EXPECT_EQ(layout->minimumSize(), QSize(20 + 6, 13 + 6));
}

TEST_F(FlowLayoutTest, AnItemWiderThanTheLayoutStaysAloneOnItsRow)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, 0, 0);
    auto* small = new Block(QSize(10, 10));
    auto* wide = new Block(QSize(150, 20));
    auto* after = new Block(QSize(10, 10));
    layout->addWidget(small);
    layout->addWidget(wide);
    layout->addWidget(after);
    // The limit is 99. The wide block would end at 160 and wraps to y = 10, where it keeps its
    // full 150. The next one would also end at 160, so it goes to y = 10 + 20 = 30.
    layout->setGeometry(QRect(0, 0, 100, 100));
    EXPECT_EQ(small->geometry(), QRect(0, 0, 10, 10));
    EXPECT_EQ(wide->geometry(), QRect(0, 10, 150, 20));
    EXPECT_EQ(after->geometry(), QRect(0, 30, 10, 10));
}

TEST_F(FlowLayoutTest, NegativeSpacingsAskTheParent)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, -1, -1);
    EXPECT_EQ(layout->horizontalSpacing(), host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
    EXPECT_EQ(layout->verticalSpacing(), host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));
    // With neither a parent widget nor a parent layout there is nobody to ask, and the negative
    // value comes back.
    FlowLayout orphan(0, -1, -1);
    EXPECT_EQ(orphan.horizontalSpacing(), -1);
    QVBoxLayout outer;
    outer.setSpacing(7);
    auto* inner = new FlowLayout(0, -1, -1);
    // The outer layout takes ownership of the inner one. Its spacing was set to 7 by hand, so the
    // result does not depend on the style.
    outer.addLayout(inner);
    EXPECT_EQ(inner->horizontalSpacing(), 7);
    EXPECT_EQ(inner->verticalSpacing(), 7);
}

TEST_F(FlowLayoutTest, DestroyingTheLayoutDeletesItsItemsButNotTheWidgets)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, 0, 0);
    auto* block = new Block(QSize(10, 10), &host);
    layout->addWidget(block);
    // A layout item that is no widget: destroying the layout must free it,
    // which the leak checker sees.
    layout->addItem(new QSpacerItem(5, 5));
    EXPECT_EQ(layout->count(), 2);
    // QPointer turns null when its object is destroyed, so the check after the delete is valid
    // whichever way it goes. The block remains a child of the host.
    QPointer<Block> alive(block);
    delete layout;
    EXPECT_FALSE(alive.isNull());
}

} // namespace flow_layout_test
} // namespace krel::test
