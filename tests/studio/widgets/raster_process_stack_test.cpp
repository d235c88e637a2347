// The raster process stack: processes added through "Add Effect" run in
// order on the global pool over copies; a change during a run is picked up
// by exactly one run after it; a mode change rebuilds the groups keeping
// their expanded states; removing a process or deleting the widget during
// a slow run is clean, and removed processes are freed.

#include "popup_menu_driver.h"
#include "widget_fixture.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/raster_process_stack_widget.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/process_raster_plugin.h"

#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>

#include <atomic>

namespace krel::test {
namespace raster_process_stack_test {

// Amount enters the calculation in process(), while Mode only decides which rows
// layoutParameters() makes. A test can thus change the result or the layout without touching the
// other.
enum OptionId : unsigned int { Amount = 1, Mode = 2 };

// Each run of a slow process waits for one permit.
QSemaphore& gate()
{
    // The semaphore starts without permits, so a slow run stops in process() until the test
    // releases one. That lets a test act in the middle of a run without relying on timing.
    static QSemaphore semaphore;
    return semaphore;
}

// The count is atomic because a process may be destroyed on another thread than the one reading
// the count. SetUp() sets it back to zero, so each test counts only its own processes.
std::atomic<int>& destroyed()
{
    static std::atomic<int> count {0};
    return count;
}

// Encodes its work in the raster's width so that the order shows: the
// multiplying kind makes w * amount, the adding kind w + amount.
class WidthProcess : public ProcessRasterPlugin
{
public:
    WidthProcess(const QByteArray& id, bool multiply, bool slow)
        : ProcessRasterPlugin(id), m_multiply(multiply), m_slow(slow)
    {
        // The defaults differ by kind: a multiplying process doubles the width and an adding one,
        // slow or not, adds 3. The tests rely on a change of Mode rebuilding the groups and a
        // change of Amount leaving them alone.
        addParameter(new IntegerParameter(Amount, m_multiply ? 2 : 3, 0x2));
        addParameter(new IntegerParameter(Mode, 0, 0x40000));
    }
    ~WidthProcess() override { ++destroyed(); }

    void layoutParameters(ParameterViewGroup* group) override
    {
        group->addParameter(Amount);
        // The Mode row exists only while Mode is 0. Setting it to 1 leaves Amount as the only row,
        // so a rebuilt group can be told from the old one by its parameter ids.
        if (parameterValue(Mode).toInt() == 0)
            group->addParameter(Mode);
    }

    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override
    {
        // The wait ends after 20 seconds with a null raster, so a test that forgets its permit
        // fails instead of blocking a pool thread for good.
        if (m_slow && !gate().tryAcquire(1, 20000))
            return Raster();
        // The amount comes from the values handed to the run and not from the live parameters. The
        // resulting width therefore tells which set of values a run was started with.
        const unsigned int amount = unsigned(values.value(Amount).toInt());
        const unsigned int width = m_multiply ? source.width() * amount : source.width() + amount;
        return Raster(width, 1, Gray8, Color());
    }

private:
    bool m_multiply;
    bool m_slow;
};

// The ids sit at namespace scope so that the factory lambdas can use them without a capture and
// stay valid after SetUp() returns.
const QByteArray multiplyId = QByteArrayLiteral("krel.test.stack.multiply");
const QByteArray addId = QByteArrayLiteral("krel.test.stack.add");
const QByteArray slowId = QByteArrayLiteral("krel.test.stack.slow");

class RasterProcessStackTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PluginFactory* registry = PluginFactory::installed();
        ASSERT_NE(registry, nullptr);
        registry->registerPluginProcessRaster(multiplyId, [] { return new WidthProcess(multiplyId, true, false); });
        registry->registerPluginProcessRaster(addId, [] { return new WidthProcess(addId, false, false); });
        registry->registerPluginProcessRaster(slowId, [] { return new WidthProcess(slowId, false, true); });
        destroyed() = 0;
        // Permits left over from before would let a slow run pass straight through, and the tests
        // that act during a run would no longer do so.
        while (gate().tryAcquire())
            ;
    }

    // The order matters. Permits come first, since waitForDone() would otherwise sit until the
    // waiting runs time out; settle() then handles what the finished runs have posted; and the
    // unused permits are drained last, when no run needs them.
    void TearDown() override
    {
        // No run may outlive the test waiting for a permit.
        gate().release(100);
        QThreadPool::globalInstance()->waitForDone();
        settle();
        while (gate().tryAcquire())
            ;
        WidgetTest::TearDown();
    }

    // "Add Effect", then the process's entry, as a person picks it.
    void addThroughMenu(RasterProcessStackWidget* stack, const QByteArray& id)
    {
        PopupMenuDriver driver;
        // The driver is armed before the click, because the click is what opens the menu it has to
        // answer. Whether it finished is checked as soon as the click returns.
        driver.arm({translateString(id)});
        click(stack->addButton());
        // A failed ASSERT leaves only this helper and not the test that called it. Tests that
        // depend on the stack's contents check the plugin count or the groups themselves.
        ASSERT_TRUE(driver.finished);
        ASSERT_FALSE(driver.seen.isEmpty());
        EXPECT_TRUE(driver.seen.first().contains(translateString(multiplyId)));
        EXPECT_TRUE(driver.seen.first().contains(translateString(addId)));
    }

    RasterProcessStackWidget* stackWith(const QList<QByteArray>& ids)
    {
        // The processes are added before the stack is returned, so a spy that the caller attaches
        // afterwards counts only later changes and not the additions.
        auto* stack = show(new RasterProcessStackWidget(), QSize(300, 400));
        for (const QByteArray& id : ids)
            addThroughMenu(stack, id);
        settle();
        return stack;
    }

    static bool waitFor(QSignalSpy& spy, int count)
    {
        // This waits for at least the given number of signals. A test that needs an exact number
        // has to compare the count itself once the stack is idle.
        return spinUntil([&] { return spy.count() >= count; }, 20000);
    }

    static unsigned int widthOf(const QSignalSpy& spy, int index)
    {
        return spy.at(index).at(0).value<Raster>().width();
    }
};

TEST_F(RasterProcessStackTest, AnEmptyStackAnswersWithTheSourceBeforeReturning)
{
    auto* stack = show(new RasterProcessStackWidget(), QSize(300, 200));
    EXPECT_TRUE(stack->isStackEmpty());
    EXPECT_GE(stack->minimumWidth(), 250);
    QSignalSpy done(stack, &RasterProcessStackWidget::processingComplete);
    stack->beginProcessing(Raster(7, 1, Gray8, Color()));
    // No events are handled between the call and this check, so the signal must have been emitted
    // inside beginProcessing(). With nothing to run, the pool is not needed.
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(widthOf(done, 0), 7u);
    EXPECT_FALSE(stack->isProcessing());
}

TEST_F(RasterProcessStackTest, ProcessesRunInTheOrderTheyWereAdded)
{
    auto* stack = show(new RasterProcessStackWidget(), QSize(300, 400));
    QSignalSpy modified(stack, &RasterProcessStackWidget::stackModified);
    addThroughMenu(stack, multiplyId);
    addThroughMenu(stack, addId);
    EXPECT_EQ(modified.count(), 2);
    ASSERT_EQ(stack->pluginCount(), 2);
    EXPECT_EQ(stack->pluginAtIndex(0)->id(), multiplyId);
    EXPECT_EQ(stack->groups().size(), 2);
    EXPECT_EQ(stack->groups().at(0)->title(), translateString(multiplyId));

    QSignalSpy done(stack, &RasterProcessStackWidget::processingComplete);
    Raster source(1, 1, Gray8, Color());
    stack->beginProcessing(source);
    // The variable is replaced while the run may still be going. A run that read the caller's
    // raster would give 50 * 2 + 3 = 103 instead of 5.
    source = Raster(50, 1, Gray8, Color()); // the run has its own copy
    ASSERT_TRUE(waitFor(done, 1));
    EXPECT_EQ(widthOf(done, 0), 5u) << "add(multiply(1)) = 1 * 2 + 3";

    // A disabled process is skipped.
    stack->pluginAtIndex(0)->setIsEnabled(false);
    stack->beginProcessing(Raster(1, 1, Gray8, Color()));
    ASSERT_TRUE(waitFor(done, 2));
    // With the multiplying process off, only the adding one counts: 1 + 3 = 4.
    EXPECT_EQ(widthOf(done, 1), 4u);
}

TEST_F(RasterProcessStackTest, AChangeDuringASlowRunIsPickedUpByExactlyOneMoreRun)
{
    RasterProcessStackWidget* stack = stackWith({slowId});
    ASSERT_EQ(stack->pluginCount(), 1);
    QSignalSpy done(stack, &RasterProcessStackWidget::processingComplete);
    QSignalSpy modified(stack, &RasterProcessStackWidget::stackModified);
    // The caller restarts the processing on every change, as the raster
    // input dialog does.
    Raster source(10, 1, Gray8, Color());
    QObject::connect(stack, &RasterProcessStackWidget::stackModified, stack, [&] { stack->beginProcessing(source); });

    stack->beginProcessing(source);
    ASSERT_TRUE(stack->isProcessing());
    // The gate is shut, so the run cannot finish between these lines. Both changes ask for a new
    // run through the connection above, and the two requests must merge into one that is
    // remembered.
    stack->pluginAtIndex(0)->setParameterValue(Amount, 5);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(stack->valuesAtIndex(0).value(Amount).toInt(), 5) << "live values, not the run's";
    stack->pluginAtIndex(0)->setParameterValue(Amount, 7);
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(done.count(), 0);

    gate().release();
    ASSERT_TRUE(waitFor(done, 1));
    // The first run started with the default amount, 10 + 3 = 13. The second gives 10 + 7 = 17,
    // and the amount 5 set in between never shows up as 15.
    EXPECT_EQ(widthOf(done, 0), 13u) << "the running result uses the values of its start";
    EXPECT_TRUE(stack->isProcessing()) << "the remembered request starts at once";
    gate().release();
    ASSERT_TRUE(waitFor(done, 2));
    EXPECT_EQ(widthOf(done, 1), 17u) << "the latest values";
    // Idle with nothing remembered: no further run can come.
    ASSERT_TRUE(spinUntil([&] { return !stack->isProcessing(); }));
    settle();
    EXPECT_EQ(done.count(), 2) << "exactly one more run";
    EXPECT_FALSE(stack->isProcessing());
}

TEST_F(RasterProcessStackTest, AModeChangeRebuildsTheGroupsKeepingTheirExpandedStates)
{
    RasterProcessStackWidget* stack = stackWith({multiplyId, addId});
    QList<ParameterViewGroup*> before = stack->groups();
    ASSERT_EQ(before.size(), 2);
    // The first group is folded, but the mode is changed on the second process. The rebuild covers
    // both groups, so this shows that the states are carried over for the whole stack and matched
    // to the right group.
    before.at(0)->contractGroup(false);
    ASSERT_FALSE(before.at(0)->isExpanded());
    ASSERT_TRUE(before.at(1)->isExpanded());
    QPointer<ParameterViewGroup> old(before.at(0));
    QPointer<ParameterViewGroup> oldSecond(before.at(1));

    // A plain value change rebuilds nothing.
    stack->pluginAtIndex(1)->setParameterValue(Amount, 4);
    EXPECT_FALSE(stack->isRelayoutPending());
    settle();
    EXPECT_EQ(stack->groups(), before);

    stack->pluginAtIndex(1)->setParameterValue(Mode, 1);
    EXPECT_EQ(stack->groups(), before) << "the rebuild waits for the timer";
    EXPECT_TRUE(stack->isRelayoutPending());
    // The old groups' guarded pointers turn null only when the groups are destroyed, which makes
    // them a sure sign that the rebuild has replaced both.
    ASSERT_TRUE(spinUntil([&] { return !old && !oldSecond; }, 20000));
    settle();
    const QList<ParameterViewGroup*> after = stack->groups();
    ASSERT_EQ(after.size(), 2);
    // Both groups were made anew. (A new group may take a freed one's
    // address, so the old pointers say nothing once they are gone.)
    EXPECT_FALSE(after.at(0)->isExpanded());
    EXPECT_TRUE(after.at(1)->isExpanded());
    EXPECT_EQ(after.at(1)->parameterIds(), QVector<unsigned int>({Amount})) << "the process's new rows";
    // The first process still has Mode 0 and keeps both rows. Only the second, now in mode 1, has
    // lost its Mode row.
    EXPECT_EQ(after.at(0)->parameterIds(), QVector<unsigned int>({Amount, Mode}));
}

TEST_F(RasterProcessStackTest, RemovingAProcessDuringARunFreesItOnceTheRunIsDone)
{
    RasterProcessStackWidget* stack = stackWith({slowId, addId});
    QSignalSpy done(stack, &RasterProcessStackWidget::processingComplete);
    QSignalSpy modified(stack, &RasterProcessStackWidget::stackModified);
    stack->beginProcessing(Raster(1, 1, Gray8, Color()));
    ParameterViewGroup* group = stack->groups().at(0);
    QPointer<ParameterViewGroup> guarded(group);
    auto* close = group->findChild<QToolButton*>();
    ASSERT_NE(close, nullptr);
    // findChild() returns whichever tool button it meets first, so the tooltip confirms that this
    // is the one that removes the process.
    EXPECT_EQ(close->toolTip(), QStringLiteral("Remove"));
    click(close);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(stack->pluginCount(), 1);
    settle();
    EXPECT_FALSE(guarded) << "the group goes when the event loop runs";
    EXPECT_EQ(destroyed().load(), 0) << "the run still uses it";

    gate().release();
    ASSERT_TRUE(waitFor(done, 1));
    EXPECT_EQ(widthOf(done, 0), 7u) << "the run kept its snapshot: add(slow(1)) = 1 + 3 + 3";
    QThreadPool::globalInstance()->waitForDone();
    // The process may be freed slightly after the run has ended, so the test keeps handling events
    // until the count arrives. The check that follows reports the actual number if it does not.
    // The count is 1 because the adding process is still in the stack.
    spinUntil([] { return destroyed().load() == 1; }, 5000);
    EXPECT_EQ(destroyed().load(), 1);
}

TEST_F(RasterProcessStackTest, DeletingTheWidgetDuringASlowRunIsClean)
{
    auto* stack = new RasterProcessStackWidget();
    show(stack, QSize(300, 300));
    addThroughMenu(stack, slowId);
    addThroughMenu(stack, multiplyId);
    stack->beginProcessing(Raster(2, 1, Gray8, Color()));
    ASSERT_TRUE(stack->isProcessing());
    // This request must vanish with the widget. Only one permit is released below, so a second run
    // would be left waiting at the gate.
    stack->beginProcessing(Raster(3, 1, Gray8, Color())); // remembered
    delete stack;
    EXPECT_EQ(destroyed().load(), 0) << "the run still holds its processes";
    gate().release();
    QThreadPool::globalInstance()->waitForDone();
    // Both the slow process and the multiplying one behind it belong to the run, so both must be
    // freed, including the one that had not started when the widget went.
    spinUntil([] { return destroyed().load() == 2; }, 5000);
    settle();
    EXPECT_EQ(destroyed().load(), 2) << "freed on the GUI thread once the run let go";
}

} // namespace raster_process_stack_test
} // namespace krel::test
