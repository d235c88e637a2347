#include "kernel/raster/strips.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace krel {

namespace {
std::atomic<int> g_threadOverride {-1};
} // namespace

int stripThreadCount()
{
    const int fixed = g_threadOverride.load(std::memory_order_relaxed);
    if (fixed >= 0)
        return fixed;
    return std::max(0, QThread::idealThreadCount());
}

void setStripThreadCount(int threads)
{
    g_threadOverride.store(threads < 0 ? -1 : threads, std::memory_order_relaxed);
}

namespace detail {

namespace {

// One run of runStrips, shared by the caller and its helpers. A helper may
// start after the caller has returned: it then finds nothing left to take
// and never touches `work`, which lives on the caller's stack.
struct StripRun {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* work = nullptr;
    std::atomic<std::size_t> next {0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t done = 0;
};

void takeStrips(StripRun& run)
{
    for (;;) {
        const std::size_t k = run.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= run.count)
            return;
        (*run.work)(k);
        std::lock_guard<std::mutex> lock(run.mutex);
        if (++run.done == run.count)
            run.allDone.notify_all();
    }
}

// Qt's pool hands the runnable to its thread through its own queue, which
// the thread checker does not see: the run is published through an atomic
// the helper acquires before it reads anything else.
class StripHelper : public QRunnable
{
public:
    explicit StripHelper(std::shared_ptr<StripRun> run) : m_keep(std::move(run))
    {
        m_run.store(m_keep.get(), std::memory_order_release);
    }
    void run() override { takeStrips(*m_run.load(std::memory_order_acquire)); }

private:
    std::shared_ptr<StripRun> m_keep;
    std::atomic<StripRun*> m_run {nullptr};
};

} // namespace

void runStrips(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (count == 0)
        return;
    if (count == 1) {
        work(0);
        return;
    }
    auto run = std::make_shared<StripRun>();
    run->count = count;
    run->work = &work;
    QThreadPool* pool = QThreadPool::globalInstance();
    const std::size_t helpers = std::min(count - 1, std::size_t(std::max(0, pool->maxThreadCount())));
    for (std::size_t h = 0; h < helpers; ++h)
        pool->start(new StripHelper(run));
    takeStrips(*run);
    std::unique_lock<std::mutex> lock(run->mutex);
    run->allDone.wait(lock, [&run] { return run->done == run->count; });
}

} // namespace detail

} // namespace krel
