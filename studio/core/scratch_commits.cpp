#include "studio/core/scratch_commits.h"

#include "studio/core/logging.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <deque>
#include <system_error>
#include <thread>
#include <vector>

namespace krel {

// The committing thread: started when a commit is handed to it with none
// running, it runs until nothing is left, then ends, so that no thread of
// it outlives the work (a process quitting waits for the last commit, and
// nothing of it is left running then).
//
// Made once and never destroyed, so that a manager going while the process
// ends (a static's destructor) still finds it.
class ScratchCommitter
{
public:
    static ScratchCommitter& instance()
    {
        static ScratchCommitter* const committer = new ScratchCommitter;
        return *committer;
    }

    void hand(const std::shared_ptr<ScratchCommit>& commit, QObject* reporter)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_queue.push_back({commit, reporter, false});
        m_changed.notify_all();
        if (m_running)
            return;
        lock.unlock();
        // The thread of the last run has left its loop and is ending.
        if (m_thread.joinable())
            m_thread.join();
        lock.lock();
        m_running = true;
        try {
            m_thread = std::thread(&ScratchCommitter::run, this);
            return;
        } catch (const std::system_error&) {
            m_running = false;
        }
        // Without a thread the commits run here.
        while (!m_queue.empty()) {
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            job.commit->run();
            job.commit->report();
            lock.lock();
        }
    }

    void waitForAll()
    {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_running) {
                m_currentAwaited = true;
                for (Job& job : m_queue)
                    job.awaited = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_running; });
            }
        }
        if (m_thread.joinable())
            m_thread.join();
        reportFinished();
    }

    // The GUI thread waits for `commit`.
    void noteWaitFor(const ScratchCommit* commit)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_current.get() == commit)
            m_currentAwaited = true;
        for (Job& job : m_queue)
            if (job.commit.get() == commit)
                job.awaited = true;
        m_changed.notify_all();
    }

    void reportFinished()
    {
        std::vector<std::shared_ptr<ScratchCommit>> failed;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            failed.swap(m_failed);
        }
        for (const auto& commit : failed)
            commit->report();
    }

    void setBeforeEachCommit(std::function<void(const QString&)> hook)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_beforeEach = std::move(hook);
    }

    bool waitUntilAwaited(const QString& path)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto overtaken = [&] {
            return std::any_of(m_queue.begin(), m_queue.end(),
                               [&](const Job& job) { return job.commit->path() == path; });
        };
        m_changed.wait(lock, [&] { return m_currentAwaited || overtaken(); });
        return m_currentAwaited;
    }

private:
    struct Job
    {
        std::shared_ptr<ScratchCommit> commit;
        QObject* reporter = nullptr;
        bool awaited = false;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_queue.empty()) {
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            m_current = job.commit;
            m_currentAwaited = job.awaited;
            const std::function<void(const QString&)> beforeEach = m_beforeEach;
            lock.unlock();
            if (beforeEach)
                beforeEach(job.commit->path());
            job.commit->run();
            const bool failed = job.commit->failed();
            lock.lock();
            if (failed)
                m_failed.push_back(job.commit);
            lock.unlock();
            // Told while the commit still counts as running: whoever would
            // delete the reporter waits for that first.
            if (failed && job.reporter)
                QMetaObject::invokeMethod(job.reporter, [] { scratch_commits::reportFinished(); }, Qt::QueuedConnection);
            lock.lock();
            m_current.reset();
            m_currentAwaited = false;
        }
        m_running = false;
        m_changed.notify_all();
    }

    std::mutex m_lock;
    // A commit handed over, awaited, or the last one run.
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    std::shared_ptr<ScratchCommit> m_current;
    bool m_currentAwaited = false;
    // Failed commits not reported yet.
    std::vector<std::shared_ptr<ScratchCommit>> m_failed;
    std::function<void(const QString&)> m_beforeEach;
    // Touched by the GUI thread only.
    std::thread m_thread;
    bool m_running = false;
};

ScratchCommit::ScratchCommit(const QString& path, std::function<bool()> work) : m_path(path), m_work(std::move(work))
{
}

void ScratchCommit::run()
{
    const bool saved = m_work && m_work();
    // What the work holds (the new file, the files it copied from) goes
    // on the thread that ran it.
    m_work = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
        m_saved = saved;
    }
    m_ended.notify_all();
}

bool ScratchCommit::finish()
{
    bool saved = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_done) {
            lock.unlock();
            ScratchCommitter::instance().noteWaitFor(this);
            lock.lock();
            m_ended.wait(lock, [this] { return m_done; });
        }
        saved = m_saved;
    }
    report();
    return saved;
}

bool ScratchCommit::failed() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_done && !m_saved;
}

void ScratchCommit::report()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_done || m_saved || m_reported)
            return;
        m_reported = true;
    }
    qCWarning(lcCore).noquote() << QStringLiteral("could not save file to path: ") + m_path;
}

namespace scratch_commits {

void hand(const std::shared_ptr<ScratchCommit>& commit, QObject* reporter)
{
    if (commit)
        ScratchCommitter::instance().hand(commit, reporter);
}

void waitForAll()
{
    ScratchCommitter::instance().waitForAll();
}

void reportFinished()
{
    ScratchCommitter::instance().reportFinished();
}

void setBeforeEachCommit(std::function<void(const QString& path)> hook)
{
    ScratchCommitter::instance().setBeforeEachCommit(std::move(hook));
}

bool waitUntilAwaited(const QString& path)
{
    return ScratchCommitter::instance().waitUntilAwaited(path);
}

} // namespace scratch_commits

} // namespace krel
