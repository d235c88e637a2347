#pragma once
// The thread of the scratch manager's own on which autosaves are finished.
//
// An autosave encodes, on the GUI thread, what it must read from the live
// objects there into the new file beside the old one; what is left (the
// stretches copied from the file written before, the sync and the rename
// that puts the new file in place) runs here, one file after another in the
// order they were handed over, while the GUI thread goes on. Not the global
// thread pool: renders hold its workers for long.
//
// A file finishes its own commit before it is written again, read, renamed
// or removed, so that no target ever has two writers and an older write
// never lands after a newer one; whatever removes scratch files or their
// folder waits for every commit first (`waitForAll`).
//
// Threading: everything here on the GUI thread, except what is said to run
// on the committing thread.

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace krel {

// One file's write handed to the committing thread.
class ScratchCommit
{
public:
    // `work` runs on the committing thread and answers whether the file is
    // in place; `path` names the file in the failure's report.
    ScratchCommit(const QString& path, std::function<bool()> work);
    ScratchCommit(const ScratchCommit&) = delete;
    ScratchCommit& operator=(const ScratchCommit&) = delete;

    // Waits for the work, reports a failure the first time it is seen, and
    // answers whether the file is in place.
    bool finish();
    // Whether the work has run and failed: the file still holds what it
    // held before.
    bool failed() const;
    const QString& path() const { return m_path; }

private:
    friend class ScratchCommitter;
    void run();
    // Logs the failure as a failed save is logged, once.
    void report();

    const QString m_path;
    std::function<bool()> m_work;
    mutable std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_saved = false;
    bool m_reported = false;
};

namespace scratch_commits {

// Hands the commit to the committing thread. `reporter` lives on the GUI
// thread and hears of the commit's end, so that a failure is reported
// without anything waiting for it: the scratch manager, which waits for
// every commit before it goes. Without a thread to hand it to, the commit
// runs here.
void hand(const std::shared_ptr<ScratchCommit>& commit, QObject* reporter);
// Returns once every commit handed over has run; reports the failures
// among them. The files they copied from may still be closing
// (GatheredWrites::waitForClosedSources).
void waitForAll();
// Reports the failures of the commits that have run.
void reportFinished();

// For tests: runs on the committing thread before each commit, with the
// path of the file it commits (none when empty).
void setBeforeEachCommit(std::function<void(const QString& path)> hook);
// For tests, from that function: blocks until the GUI thread waits for the
// commit about to run, or hands over another commit of the same file
// without waiting; true in the first case.
bool waitUntilAwaited(const QString& path);

} // namespace scratch_commits

} // namespace krel
