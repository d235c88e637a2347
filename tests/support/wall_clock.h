#pragma once
// Waiting for the wall clock itself, for steps whose order is told by the
// times they record.

#include <QDateTime>
#include <QThread>

namespace krel::test {

// Returns once the wall clock reads a later millisecond than at the call,
// so that what is stamped next is stamped later than what was stamped
// before.
inline void waitForClockTick()
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    while (QDateTime::currentMSecsSinceEpoch() <= start)
        QThread::yieldCurrentThread();
}

} // namespace krel::test
