#pragma once
// Helper threads kept from one run to the next, for the detectors' parallel steps: on a busy
// system starting a thread costs as much as a small picture's whole step.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Held by the step that uses the pool; a step that cannot take it starts threads of its own.
    std::mutex m_user;

    // Runs job(1) .. job(k) on helpers and answers k, at most `helpers` (fewer where the
    // system gives no more threads). Wait() before `job` goes out of scope.
    int Start(int helpers, const std::function<void(int)>& job);
    void Wait();

private:
    void Loop(int index, long long seen);

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_job = nullptr;
    long long m_generation = 0;
    int m_wanted = 0, m_pending = 0;
    bool m_stop = false;
};
