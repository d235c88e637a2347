#pragma once
// Work that holds every thread of Qt's global pool until it is let go, as
// long renders do: for tests of work that must not wait for the pool.

#include "kernel/geometry/shared_work_task.h"

#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace krel::test {

class PoolHold
{
public:
    PoolHold() : m_count(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i)
            QThreadPool::globalInstance()->start(new SharedWorkTask<State>(m_state, hold));
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return m_state->started == m_count; });
    }
    ~PoolHold() { release(); }
    void release()
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
        m_state->changed.wait(lock, [this] { return m_state->finished == m_count; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        int finished = 0;
        bool released = false;
    };
    static void hold(std::shared_ptr<State>& shared)
    {
        State& state = *shared;
        std::unique_lock<std::mutex> lock(state.mutex);
        ++state.started;
        state.changed.notify_all();
        state.changed.wait(lock, [&state] { return state.released; });
        ++state.finished;
        state.changed.notify_all();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    const int m_count;
};

} // namespace krel::test
