#pragma once
// Work started on a QThreadPool in a way the thread checker can follow.
//
// Qt's pool hands a runnable to its thread through a queue inside Qt's own
// libraries, which are not built for the thread checker: what the caller
// wrote before starting the work would look unordered with the work. The
// task is published through an atomic that the pool thread acquires before
// it runs anything, so everything the caller did before `startPoolTask`
// happens before `work`. The work is destroyed on the pool thread after it
// ran, or on the thread that clears the pool before it ran.
//
// Results come back the same way: `done` runs on the application's thread
// once `work` has finished, unless a receiver was given and has been
// destroyed by then. The worker hands over through a std:: lock that
// the application's thread takes before it calls `done`, so everything
// `work` wrote happens before `done` for the checker too; the event that
// wakes the application's thread carries nothing.

#include <functional>

class QObject;
class QThreadPool;

namespace krel {

void startPoolTask(QThreadPool* pool, std::function<void()> work, int priority = 0);
void startPoolTask(QThreadPool* pool, std::function<void()> work, QObject* receiver, std::function<void()> done,
                   int priority = 0);

} // namespace krel
