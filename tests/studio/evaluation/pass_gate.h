#pragma once
// Holds a pass inside one node's evaluation until the test releases it (or,
// where asked, until the pass's job is cancelled). The held thread sleeps on
// a condition the release wakes; it does not poll the release.

#include "evaluation_test_nodes.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/node_cache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace krel::test {

struct PassGate
{
    explicit PassGate(bool armedAtStart = false) : armed(armedAtStart) {}

    // `untilCancelled`: a cancelled job also opens the gate. Cancellation
    // sets a flag no one signals, so that wait looks at it once a
    // millisecond; the release still wakes it at once.
    void install(ChainNode* node, bool untilCancelled = false)
    {
        node->hook = [this, untilCancelled](NodeCache* cache) {
            if (!armed.load())
                return;
            entered = true;
            EvaluationJob* job = untilCancelled ? cache->evaluationJob() : nullptr;
            std::unique_lock<std::mutex> lock(m_mutex);
            if (job) {
                while (!m_released && !job->isCancelled())
                    m_wake.wait_for(lock, std::chrono::milliseconds(1));
            } else {
                m_wake.wait(lock, [this] { return m_released; });
            }
            armed = false;
        };
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    std::atomic<bool> armed;
    std::atomic<bool> entered{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

} // namespace krel::test
