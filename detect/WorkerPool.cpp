/*
 * Runs one job at a time on threads that sleep between jobs. Start publishes the job and raises
 * the generation, which wakes the Loop threads; the last one to finish wakes Wait. Each Start
 * needs its Wait before the next Start, which overwrites the job pointer and the pending count.
 */
#include "detect/WorkerPool.h"

#include <algorithm>
#include <system_error>

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

int WorkerPool::Start(int helpers, const std::function<void(int)>& job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (static_cast<int>(m_threads.size()) < helpers) {
        try {
            // The thread gets the generation from before the increment below, so it takes this job
            // as new however late it first runs.
            m_threads.emplace_back(&WorkerPool::Loop, this, static_cast<int>(m_threads.size()) + 1, m_generation);
        } catch (const std::system_error&) {
            break;
        }
    }
    m_wanted = std::min(helpers, static_cast<int>(m_threads.size()));
    m_pending = m_wanted;
    m_job = &job;
    ++m_generation;
    m_wake.notify_all();
    return m_wanted;
}

void WorkerPool::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_job = nullptr;
}

void WorkerPool::Loop(int index, long long seen)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
        if (m_stop)
            return;
        seen = m_generation;
        // With four threads and m_wanted 2, threads 3 and 4 sleep again uncounted.
        if (index > m_wanted)
            continue;
        const std::function<void(int)>* job = m_job;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--m_pending == 0)
            m_done.notify_all();
    }
}
