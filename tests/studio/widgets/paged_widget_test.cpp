// The paged widget: page buttons, selection hooks in order, inserting and
// removing pages, and the content widget.

#include "studio/widgets/widget_fixture.h"

#include "studio/core/core.h"
#include "studio/widgets/paged_widget.h"

#include <QLabel>

namespace krel::test {

namespace paged_widget_test {

// Checks PagedWidget through a subclass that logs its two selection hooks as text, "did n" and
// "will n", in the order of the calls. make() shows such a widget with numbered pages; the tests
// then select, insert and remove pages and compare the log, the current index and the buttons.
// Tests that select a page only as preparation clear the log afterwards, so that it holds just the
// step being checked.
class RecordingPages : public PagedWidget
{
public:
    QStringList calls;

protected:
    void pageDidSelect(int index) override { calls << QStringLiteral("did %1").arg(index); }
    void pageWillDeselect(int index) override { calls << QStringLiteral("will %1").arg(index); }
};

class PagedWidgetTest : public WidgetTest
{
protected:
    // No page is selected on return, so the first selection logs a "did" without a "will".
    RecordingPages* make(int pages)
    {
        auto* widget = show(new RecordingPages, QSize(400, 300));
        for (int i = 0; i < pages; ++i)
            widget->addPage(QStringLiteral("Page %1").arg(i));
        settle();
        return widget;
    }
};

TEST_F(PagedWidgetTest, AddPageNumbersThePagesAndRaisesTheContainer)
{
    auto* widget = show(new RecordingPages, QSize(400, 300));
    EXPECT_EQ(widget->currentPage(), -1);
    EXPECT_EQ(widget->buttonContainer()->minimumHeight(), 100);
    EXPECT_EQ(widget->addPage(QStringLiteral("A")), 0);
    EXPECT_EQ(widget->addPage(QStringLiteral("B")), 1);
    EXPECT_EQ(widget->addPage(QStringLiteral("C")), 2);
    // Three buttons of 30 make 90, which is less than the 100 the container asks for while it has
    // no pages.
    EXPECT_EQ(widget->buttonContainer()->minimumHeight(), 90);
    EXPECT_EQ(widget->pageButton(1)->title(), QStringLiteral("B"));
    EXPECT_EQ(widget->pageButton(1)->sizeHint(), QSize(50, 30));
    EXPECT_TRUE(widget->calls.isEmpty());
}

TEST_F(PagedWidgetTest, ClicksSelectPagesAndCallTheHooksInOrder)
{
    RecordingPages* widget = make(3);
    click(widget->pageButton(0));
    EXPECT_EQ(widget->calls, QStringList{"did 0"});
    click(widget->pageButton(0));
    // Clicking the current page again calls no hook.
    EXPECT_EQ(widget->calls, QStringList{"did 0"});
    click(widget->pageButton(2));
    // The old page is left before the new one is entered.
    EXPECT_EQ(widget->calls, (QStringList{"did 0", "will 0", "did 2"}));
    EXPECT_EQ(widget->currentPage(), 2);
    EXPECT_EQ(widget->pageButton(0)->backgroundColor(), QColor(Qt::transparent));
    EXPECT_FALSE(widget->pageButton(0)->isSelected());
    EXPECT_TRUE(widget->pageButton(2)->isSelected());
    EXPECT_EQ(widget->pageButton(2)->backgroundColor(),
              applicationSetting("krel.settings.ui.color.viewport.bg").value<QColor>());
}

TEST_F(PagedWidgetTest, IndicesOutsideThePagesChangeNothing)
{
    RecordingPages* widget = make(3);
    widget->selectPage(1);
    widget->calls.clear();
    // With three pages the valid indices are 0 to 2, so 3 is the first one past the end.
    for (int index : {-1, 3, 99}) {
        widget->selectPage(index);
        EXPECT_EQ(widget->currentPage(), 1) << index;
    }
    EXPECT_TRUE(widget->calls.isEmpty());
    widget->removePage(3);
    widget->removePage(-1);
    EXPECT_EQ(widget->pageCount(), 3);
}

// The page selected at 2 moves to button 3, but the stored number stays 2, and that number is what
// the next hook reports as "will 2".
TEST_F(PagedWidgetTest, InsertingRenumbersTheButtonsAfterIt)
{
    RecordingPages* widget = make(3);
    widget->selectPage(2);
    widget->insertPage(1, QStringLiteral("New"));
    settle();
    ASSERT_EQ(widget->pageCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(widget->pageButton(i)->index(), i);
    EXPECT_EQ(widget->pageButton(1)->title(), QStringLiteral("New"));
    // The current page number is left as it was.
    EXPECT_EQ(widget->currentPage(), 2);
    widget->calls.clear();
    click(widget->pageButton(1));
    EXPECT_EQ(widget->currentPage(), 1);
    EXPECT_EQ(widget->calls, (QStringList{"will 2", "did 1"}));
}

// Removing page 1 of four shifts pages 2 and 3 to 1 and 2, so the selected page 3 must become 2
// for its button and its hooks to agree.
TEST_F(PagedWidgetTest, RemovingAPageKeepsEveryClickOnThePageItShows)
{
    RecordingPages* widget = make(4);
    QPointer<PageButton> removed = widget->pageButton(1);
    widget->selectPage(3);
    widget->removePage(1);
    settle();
    EXPECT_TRUE(removed.isNull());
    ASSERT_EQ(widget->pageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(widget->pageButton(i)->index(), i);
    EXPECT_EQ(widget->buttonContainer()->minimumHeight(), 90);
    // The current page moved with its button.
    EXPECT_EQ(widget->currentPage(), 2);
    EXPECT_TRUE(widget->pageButton(2)->isSelected());
    widget->selectPage(0);
    widget->calls.clear();
    click(widget->pageButton(2));
    EXPECT_EQ(widget->currentPage(), 2);
    EXPECT_EQ(widget->calls, (QStringList{"will 0", "did 2"}));
}

TEST_F(PagedWidgetTest, RemovingTheCurrentPageLeavesNoneCurrent)
{
    RecordingPages* widget = make(3);
    widget->selectPage(1);
    widget->removePage(1);
    EXPECT_EQ(widget->currentPage(), -1);
    widget->calls.clear();
    // The former page 2 now has button 1. With no current page there is nothing to leave, so only
    // "did 1" is logged.
    click(widget->pageButton(1));
    EXPECT_EQ(widget->calls, QStringList{"did 1"});
}

TEST_F(PagedWidgetTest, ANewContentWidgetReplacesAndDeletesTheOldOne)
{
    RecordingPages* widget = make(1);
    QPointer<QWidget> placeholder = widget->contentWidget();
    ASSERT_FALSE(placeholder.isNull());
    auto* first = new QLabel(QStringLiteral("first"));
    widget->setContentWidget(first);
    // Null without a settle() in between: the replaced widget is deleted at once, not later from
    // the event loop.
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(widget->contentWidget(), first);
    EXPECT_EQ(first->parentWidget(), widget);
    QPointer<QLabel> old = first;
    widget->setContentWidget(new QLabel(QStringLiteral("second")));
    EXPECT_TRUE(old.isNull());
    // Still two items after two replacements, so the new widget takes the old one's place in the
    // layout and does not add to it.
    EXPECT_EQ(widget->layout()->count(), 2);
}

} // namespace paged_widget_test

} // namespace krel::test
