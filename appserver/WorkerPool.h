#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that run the database work, apart from the network threads so that slow SQL never
// stalls reading or writing. Each thread keeps its own Qt SQL connection (DatabaseConnections).
// The queue is bounded: a job beyond it is refused at once, and the caller answers 503.
class WorkerPool
{
public:
    WorkerPool(int threads, int queueLimit);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // False when the queue is full or the pool is stopping; the job is then not run.
    bool tryPost(std::function<void()> job);
    // Runs the jobs already queued, then joins the threads.
    void stop();

private:
    void run();

    const std::size_t m_queueLimit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
