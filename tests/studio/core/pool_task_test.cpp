// Work on a pool whose result comes back to the application's thread.

#include "studio/core/pool_task.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace krel {
namespace pool_task_test {

TEST(PoolTask, TheResultArrivesOnTheApplicationThreadWithWhatTheWorkWrote)
{
    QThreadPool pool;
    QObject receiver;
    std::vector<int> written;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    std::size_t seen = 0;
    startPoolTask(
        &pool,
        [&] {
            workThread = QThread::currentThread();
            written.assign(1000, 7);
        },
        &receiver,
        [&] {
            doneThread = QThread::currentThread();
            seen = written.size();
        });
    ASSERT_TRUE(test::spinUntil([&] { return doneThread != nullptr; }));
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(seen, 1000u);
    pool.waitForDone();
}

TEST(PoolTask, AReceiverGoneBeforeTheWorkEndsHearsNothing)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore gate;
    auto gone = std::make_unique<QObject>();
    QObject stays;
    bool goneHeard = false;
    bool staysHeard = false;
    startPoolTask(
        &pool, [&] { gate.acquire(); }, gone.get(), [&] { goneHeard = true; });
    // On the same single thread and so after the first: once its result is
    // in, the first one's has been handed over too.
    startPoolTask(
        &pool, [] {}, &stays, [&] { staysHeard = true; });
    gone.reset();
    gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return staysHeard; }));
    EXPECT_FALSE(goneHeard);
    pool.waitForDone();
}

} // namespace pool_task_test
} // namespace krel
