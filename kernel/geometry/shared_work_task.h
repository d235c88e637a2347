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

template <typename Work>
class SharedWorkTask : public QRunnable
{
public:
    explicit SharedWorkTask(std::shared_ptr<Work> work)
    {
        m_work.store(new std::shared_ptr<Work>(std::move(work)), std::memory_order_release);
    }
    ~SharedWorkTask() override { delete m_work.load(std::memory_order_acquire); }
    SharedWorkTask(const SharedWorkTask&) = delete;
    SharedWorkTask& operator=(const SharedWorkTask&) = delete;

protected:
    // The pointer the task holds, as the pool thread reads it.
    std::shared_ptr<Work>& sharedWork() const { return *m_work.load(std::memory_order_acquire); }

private:
    std::atomic<std::shared_ptr<Work>*> m_work {nullptr};
};

} // namespace krel
