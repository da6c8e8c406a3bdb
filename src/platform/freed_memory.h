// How memory freed on one thread serves the allocations of another, and how freed memory goes
// back to the system.
//
// The builds without sanitizers allocate through tcmalloc: its thread caches serve the worker
// threads without a shared lock, memory freed on any thread serves every other, and it hands
// free spans back to the system slowly by itself. The sanitized builds allocate through
// glibc's malloc, whose arenas need the cap below.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

// Under glibc's malloc: caps the heap at two arenas, the first thread's and one that every
// other thread shares, once per process; a no-op under tcmalloc or another C library. The
// program calls it first thing, before any thread starts, and the worker pool before it
// starts its threads. Without it glibc gives each new thread an arena of its own, and memory
// freed in one arena serves no allocation of another: eight workers building a page's pieces
// while the first thread frees the job's hold both at once (about a third more resident
// memory on a 50 MB job).
void LimitHeapArenas();

// Hands the heap's free memory back to the system: after a large piece of work ended, the
// process returns to about the size it had before it. Under tcmalloc the free spans go back
// in steps of kReleaseStepBytes, each holding the allocator's page heap only for that step;
// under glibc's malloc through malloc_trim; under a sanitizer's allocator nothing happens.
void ReleaseFreedMemory();
inline constexpr size_t kReleaseStepBytes = size_t{64} << 20;
// Gives the calling thread's cache of freed blocks back to the heap all threads share (under
// tcmalloc each thread keeps one, and blocks held there keep whole spans from going back): a
// thread that worked and now waits calls it before ReleaseFreedMemory.
void ReturnThreadCache();

// Runs free() on a thread of the process's own, in the order handed over, so that the thread
// letting go of millions of objects (the GUI thread) does not wait for their frees; the
// memory is handed back to the system (ReleaseFreedMemory) once nothing more waits. In a
// process forked from the one that started the thread, free() runs at once.
void FreeInBackground(std::function<void()> free);
// Deletes object on that thread.
template <class T>
void DeleteInBackground(std::unique_ptr<T> object)
{
    if (!object) return;
    T* held = object.get();
    // The object is let go of only once the thread has it.
    FreeInBackground([held] { delete held; });
    static_cast<void>(object.release());
}
// Frees the elements of list on that thread: they move in one step to a list of their own,
// which the thread deletes; list is left empty. An empty list is passed over; without memory
// for the list that takes them, they stay in list.
template <class List>
void FreeElementsInBackground(List& list)
{
    if (list.Count() == 0) return;
    List* held = nullptr;
    try {
        held = new List;
    } catch (const std::bad_alloc&) {
        return;
    }
    held->Append(&list);
    try {
        FreeInBackground([held] { delete held; });
    } catch (...) {
        delete held;
    }
}
// As the scope it lives in ends, frees on that thread what the lists it names still hold, the
// objects its unique_ptrs still own and the elements of the lists its vectors of unique_ptrs
// own: a stop leaves a step's lists holding up to millions of shapes, which the thread that
// stopped would take tenths of a second to free before it could tell that it stopped.
template <class... Lists>
class FreeLeftInBackground {
public:
    explicit FreeLeftInBackground(Lists&... lists) : lists_(lists...) {}
    FreeLeftInBackground(const FreeLeftInBackground&) = delete;
    FreeLeftInBackground& operator=(const FreeLeftInBackground&) = delete;
    ~FreeLeftInBackground()
    {
        std::apply([](auto&... list) { (FreeLeft(list), ...); }, lists_);
    }

private:
    template <class T>
    static void FreeLeft(std::unique_ptr<T>& object)
    {
        try {
            DeleteInBackground(std::move(object));
        } catch (...) {
            // No room to queue it: the object was deleted here or is still held.
        }
    }
    template <class List>
    static void FreeLeft(List& list)
    {
        FreeElementsInBackground(list);
    }
    template <class List>
    static void FreeLeft(std::vector<std::unique_ptr<List>>& lists)
    {
        for (auto& list : lists)
            if (list) FreeElementsInBackground(*list);
    }

    std::tuple<Lists&...> lists_;
};
// Hands the heap's free memory back to the system on that thread, after the frees handed to
// it before (at once in a process forked from the one that started the thread).
void ReleaseFreedMemoryInBackground();
// Waits until everything handed to FreeInBackground was freed and handed back.
void WaitForBackgroundFrees();
