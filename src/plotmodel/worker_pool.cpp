// WorkerPool: the process's kept worker threads and the jobs they take runs from.
#include "plotmodel/worker_pool.h"

#include "platform/freed_memory.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace {

// The most workers the pool starts: the most threads per-shape work asks for.
constexpr int kPoolWorkers = 8;
// How long a worker that worked waits for the next job before it gives its freed memory back.
constexpr std::chrono::milliseconds kIdleBeforeReturn{50};

thread_local bool onPoolWorker = false;

}  // namespace

WorkerPool& WorkerPool::Instance()
{
    // Kept until the process ends, never destroyed: its workers then wait for a job, and no
    // exit (nor one in a forked child, where they do not run) has to join them.
    static WorkerPool* pool = new WorkerPool(kPoolWorkers);
    return *pool;
}

WorkerPool::WorkerPool(int workers) : owner_(static_cast<int>(getpid()))
{
    // The heap is set up for worker threads before the first one starts.
    LimitHeapArenas();
    workers_.reserve(static_cast<size_t>(workers));
    try {
        for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers: those started take all the runs (none: the callers run them).
    }
}

bool WorkerPool::OnWorker() { return onPoolWorker; }

bool WorkerPool::Usable() const { return !workers_.empty() && static_cast<int>(getpid()) == owner_; }

WorkerPool::Job* WorkerPool::NextJob()
{
    for (Job* job : jobs_)
        if (!job->closed.load(std::memory_order_relaxed) && job->next_.load(std::memory_order_relaxed) < job->runs &&
            job->active_ < job->maxWorkers)
            return job;
    return nullptr;
}

void WorkerPool::Submit(Job& job)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        job.next_.store(0, std::memory_order_relaxed);
        job.active_ = 0;
        job.done_ = false;
        jobs_.push_back(&job);
    }
    wake_.notify_all();
}

void WorkerPool::Work()
{
    onPoolWorker = true;
    std::unique_lock<std::mutex> hold(lock_);
    bool worked = false;
    for (;;) {
        Job* job = nullptr;
        // A worker left idle for a while after working gives back what it freed, so that a
        // finished or stopped preparation leaves no memory behind in its cache.
        if (worked && !wake_.wait_for(hold, kIdleBeforeReturn, [&] { return (job = NextJob()) != nullptr; })) {
            hold.unlock();
            ReturnThreadCache();
            ReleaseFreedMemory();
            hold.lock();
            worked = false;
        }
        if (job == nullptr) wake_.wait(hold, [&] { return (job = NextJob()) != nullptr; });
        worked = true;
        ++job->active_;
        hold.unlock();
        for (int r; !job->closed.load(std::memory_order_relaxed) && (r = job->next_.fetch_add(1)) < job->runs;)
            job->run(r);
        hold.lock();
        --job->active_;
        const bool allTaken = job->closed.load(std::memory_order_relaxed) || job->next_.load() >= job->runs;
        if (allTaken && job->active_ == 0 && !job->done_) {
            job->done_ = true;
            jobs_.erase(std::find(jobs_.begin(), jobs_.end(), job));
            // Notified under the lock: the caller cannot wake, return and end the job before.
            job->finished_.notify_all();
        }
    }
}

void WorkerPool::Wait(Job& job, std::chrono::milliseconds interval, const std::function<void()>& tick)
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // A job closed before any worker came to it is no longer waited on by a worker.
        if (!job.done_ && job.active_ == 0 &&
            (job.closed.load(std::memory_order_relaxed) || job.next_.load() >= job.runs)) {
            job.done_ = true;
            jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        }
        if (job.done_) return;
        if (job.finished_.wait_for(hold, interval, [&] { return job.done_; })) return;
        hold.unlock();
        tick();
        hold.lock();
    }
}
