#pragma once
// A pool task that holds its work through a shared pointer, for work that
// the task and whoever queued it both use. Qt's pool hands a runnable to
// its thread through its own queue, which the thread checker does not see:
// the pointer is published through an atomic that the pool thread acquires
// before it reads anything else, so the checker sees the hand-over too.

#include <QRunnable>

#include <atomic>
#include <memory>

namespace krel {

// The task is the most derived class, so that its destructor, run on the
// pool thread, leaves the object's vtable pointer as the constructor set it:
// a base of its own between it and QRunnable would be written there before
// the acquire, a race the checker rightly reports. What the task does is a
// plain function of the work.
template <typename Work>
class SharedWorkTask final : public QRunnable
{
public:
    using Body = void (*)(std::shared_ptr<Work>& work);

    SharedWorkTask(std::shared_ptr<Work> work, Body body) : m_body(body)
    {
        m_work.store(new std::shared_ptr<Work>(std::move(work)), std::memory_order_release);
    }
    ~SharedWorkTask() override { delete m_work.load(std::memory_order_acquire); }
    SharedWorkTask(const SharedWorkTask&) = delete;
    SharedWorkTask& operator=(const SharedWorkTask&) = delete;

    void run() override
    {
        std::shared_ptr<Work>& work = *m_work.load(std::memory_order_acquire);
        m_body(work);
    }

private:
    Body m_body;
    std::atomic<std::shared_ptr<Work>*> m_work {nullptr};
};

} // namespace krel
