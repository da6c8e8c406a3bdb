// LimitHeapArenas over glibc's mallopt, ReleaseFreedMemory over tcmalloc or malloc_trim, and
// the thread that frees in the background.
#include "platform/freed_memory.h"

// Any C library header tells whether this is glibc.
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

#if defined(CORVANE_HEAP_TCMALLOC)
#include <gperftools/malloc_extension_c.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer the sanitizer's allocator serves malloc; glibc's is never set up, and
// trimming it would touch arenas that do not exist.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_SANITIZER_HEAP 1
#endif
#endif

void LimitHeapArenas()
{
#if !defined(CORVANE_HEAP_TCMALLOC) && defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_ARENA_MAX, 2); });
#endif
}

void ReleaseFreedMemory()
{
#if defined(CORVANE_HEAP_TCMALLOC)
    // tcmalloc hands back whole runs of pages: a step may give back more than it asked, and the
    // allocator counts the surplus against the next asks, which then give back nothing. So a
    // step that gave nothing ends the release only once the asks since the last step that gave
    // something exceed the heap's whole size, which no surplus can.
    size_t heap = 0;
    if (!MallocExtension_GetNumericProperty("generic.heap_size", &heap)) return;
    size_t free = 0;
    size_t askedSinceGiven = 0;
    while (MallocExtension_GetNumericProperty("tcmalloc.pageheap_free_bytes", &free) && free > 0 &&
           askedSinceGiven <= heap) {
        MallocExtension_ReleaseToSystem(kReleaseStepBytes);
        size_t after = 0;
        if (!MallocExtension_GetNumericProperty("tcmalloc.pageheap_free_bytes", &after)) break;
        askedSinceGiven = after < free ? 0 : askedSinceGiven + kReleaseStepBytes;
    }
#elif defined(__GLIBC__) && !defined(CORVANE_SANITIZER_HEAP)
    malloc_trim(0);
#endif
}

void ReturnThreadCache()
{
#if defined(CORVANE_HEAP_TCMALLOC)
    MallocExtension_MarkThreadIdle();
#endif
}

namespace {

// The freeing thread: a queue of frees worked through in order; the thread starts with the
// first free and ends with the process, once the queue is empty.
class BackgroundFrees {
public:
    static BackgroundFrees& Instance()
    {
        static BackgroundFrees frees;
        return frees;
    }

    // False when free ran at once, on the calling thread.
    bool Add(std::function<void()> free)
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!OwnThread()) {
            hold.unlock();
            free();
            return false;
        }
        queue_.push_back(std::move(free));
        ++pending_;
        wake_.notify_all();
        return true;
    }

    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        idle_.wait(hold, [this] { return pending_ == 0; });
    }

    ~BackgroundFrees()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
            wake_.notify_all();
        }
        // A process forked from the one that started the thread has no such thread: its
        // handle is left alone.
        if (thread_ != nullptr && owner_ == getpid()) {
            thread_->join();
            delete thread_;
        }
    }

private:
    BackgroundFrees() = default;

    // Whether this process has the thread, starting it at the first call; under lock_.
    bool OwnThread()
    {
        if (owner_ == 0) {
            try {
                thread_ = new std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
            owner_ = getpid();
        }
        return owner_ == getpid();
    }

    void Run()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::function<void()> free = std::move(queue_.front());
            queue_.pop_front();
            hold.unlock();
            free();
            free = nullptr;
            hold.lock();
            if (pending_ > 1 || !queue_.empty()) {
                --pending_;
                continue;
            }
            // Nothing more waits: the memory goes back before the last free counts as done.
            hold.unlock();
            ReturnThreadCache();
            ReleaseFreedMemory();
            hold.lock();
            if (--pending_ == 0) idle_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    // Frees handed over and not yet done (with the hand-back after the last).
    size_t pending_ = 0;
    bool stop_ = false;
    pid_t owner_ = 0;
    std::thread* thread_ = nullptr;
};

}  // namespace

void FreeInBackground(std::function<void()> free)
{
    if (free) BackgroundFrees::Instance().Add(std::move(free));
}

void ReleaseFreedMemoryInBackground()
{
    // The thread hands the memory back once nothing more waits after a free that frees nothing.
    if (!BackgroundFrees::Instance().Add([] {})) ReleaseFreedMemory();
}

void WaitForBackgroundFrees() { BackgroundFrees::Instance().Wait(); }
