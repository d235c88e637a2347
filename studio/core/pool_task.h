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

#include <functional>

class QThreadPool;

namespace krel {

void startPoolTask(QThreadPool* pool, std::function<void()> work, int priority = 0);

} // namespace krel
