#include "studio/core/pool_task.h"

#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <utility>

namespace krel {

namespace {

class PublishedTask : public QRunnable
{
public:
    explicit PublishedTask(std::function<void()> work) : m_work(std::move(work))
    {
        m_published.store(true, std::memory_order_release);
    }
    void run() override
    {
        (void)m_published.load(std::memory_order_acquire);
        if (m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_published {false};
};

} // namespace

void startPoolTask(QThreadPool* pool, std::function<void()> work, int priority)
{
    if (!pool || !work)
        return;
    pool->start(new PublishedTask(std::move(work)), priority);
}

} // namespace krel
