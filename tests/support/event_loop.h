#pragma once
// Waiting on the GUI thread while keeping its event loop turning.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <functional>

namespace krel::test {

// Runs the event loop until `done` or the time is up; false on time-out.
inline bool spinUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// Turns the event loop until a timer of `milliseconds` started now has
// fired. Timers fire in the order they fall due, so a delayed step the
// program armed before this call, with the same delay and `type`, has run
// by then: how a test sees that such a step did nothing. A coarse timer
// may fire up to a twentieth of its interval late, so the marker waits
// that much longer.
inline bool spinPastTimer(int milliseconds, Qt::TimerType type = Qt::PreciseTimer)
{
    const int marker = type == Qt::CoarseTimer ? milliseconds + milliseconds / 20 + 1 : milliseconds;
    bool fired = false;
    QObject context;
    QTimer::singleShot(marker, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return spinUntil([&fired] { return fired; }, marker + 10000);
}

} // namespace krel::test
