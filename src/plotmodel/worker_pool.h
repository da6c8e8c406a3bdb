// WorkerPool: the threads that the runs of per-shape work are handed to, started once and
// kept for the life of the process, so that a call costs a wake-up instead of starting and
// joining threads (a few hundred microseconds each time).
//
// A job is a count of runs and the work of one run. The workers take the runs of the oldest
// job that still has runs to give, at most the job's own number of workers at a time, each run
// from a shared counter. Jobs from several threads are served side by side. Work that runs on
// a worker and hands out runs itself gets none of the pool's workers (they may all be busy
// waiting for it): the caller then runs them itself, as a pool of size 0 does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // One job: run(r) for every r in [0, runs), the runs taken by at most maxWorkers workers
    // at a time. A job handed to the pool stays its caller's; Wait returns once no worker
    // touches it any more.
    struct Job {
        int runs = 0;
        int maxWorkers = 1;
        std::function<void(int run)> run;
        // Once set, the workers take no further run of the job.
        std::atomic<bool> closed{false};

    private:
        friend class WorkerPool;
        std::atomic<int> next_{0};
        int active_ = 0;  // workers on the job, under the pool's lock
        bool done_ = false;
        std::condition_variable finished_;
    };

    // The pool of the process, its workers started on first use (none when no thread could
    // be started).
    static WorkerPool& Instance();

    // Whether the pool has workers to hand jobs to: none when no thread could be started,
    // and none in a process forked from the one that started them (its threads stayed
    // behind).
    bool Usable() const;
    // Whether the calling thread is one of the pool's workers.
    static bool OnWorker();

    // Hands job to the workers.
    void Submit(Job& job);
    // Waits until every run of job was taken (or the job closed) and no worker is on it;
    // between, every interval, calls tick() (while not holding the pool's lock).
    void Wait(Job& job, std::chrono::milliseconds interval, const std::function<void()>& tick);

private:
    explicit WorkerPool(int workers);
    void Work();
    // The first job with a run to give and room for one more worker, or null; under lock_.
    Job* NextJob();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job*> jobs_;
    std::vector<std::thread> workers_;
    int owner_ = 0;  // the process that started the workers
};
