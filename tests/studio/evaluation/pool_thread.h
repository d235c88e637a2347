#pragma once
// A pool on its own thread, as the application runs it, and a wait that
// keeps the GUI thread's event loop turning.

#include "studio/evaluation/evaluation_pool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace krel::test {

inline bool spinUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

// Turns the event loop for a while, whatever happens.
inline void spinFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

struct PoolThread
{
    PoolThread()
    {
        pool.moveToThread(&thread);
        thread.start();
    }
    ~PoolThread()
    {
        pool.cancelAllJobs();
        pool.waitForIdle();
        spinUntil([this] { return pool.runningCount() == 0; }, 5000);
        thread.quit();
        thread.wait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QThread thread;
    EvaluationPool pool;
};

} // namespace krel::test
