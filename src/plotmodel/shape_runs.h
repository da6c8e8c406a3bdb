// Per-shape work over runs of consecutive shapes on a few worker threads, with the results
// put back in list order, so the outcome is that of one pass over the whole list.
//
// Method: the list is cut into runs that share its points (several per thread, so that a slow
// run does not hold the others up); the threads, the process's kept workers (WorkerPool), take
// the runs in turn from a shared counter. The calling thread waits meanwhile and is the only
// one that calls the poll, at the start and about every 20 ms; a poll that says stop makes
// every run stop at its next shape. A worker's exception stops the others and is thrown again
// on the calling thread. With one thread, or called from work already on a worker, the work
// runs on the calling thread alone, polled every 64 shapes.
// Thread safety: the work of one run must touch only that run's shapes and its own results;
// values the work shares (settings, machine values) are read before the runs start.
#pragma once

#include "plotmodel/plot_shape_list.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The threads that `requested` stands for: itself when above 0, else the hardware's threads,
// at most 8.
int ShapeWorkerThreads(int requested);

// Moves list's shapes, in order, into at most `runs` runs of consecutive shapes that share
// the points about equally (one run for fewer than 128 shapes); list is left empty. proceed,
// when given, is asked as the list is walked: false stops the split and gives no runs, list
// left as it was.
std::vector<std::unique_ptr<PlotShapeList>> SplitIntoRuns(PlotShapeList& list, int runs,
                                                         const std::function<bool()>& proceed = {});
// Moves every run's shapes, in run order, to the tail of list.
void JoinRuns(std::vector<std::unique_ptr<PlotShapeList>>& runs, PlotShapeList& list);
// Moves the shapes of lists[0], lists[1], ... (distinct, none of them list; null ones are
// passed over) in turn to the tail of list, renamed on the worker threads when they are many.
void JoinLists(PlotShapeList* const* lists, size_t count, PlotShapeList& list);
// The run count for threads: several per thread, one for a single thread.
int RunsForThreads(int threads);

// Told how many shapes the runs have finished; false stops the work.
using ShapeRunPoll = std::function<bool(int64_t shapesDone)>;

// What the work of a run asks before each shape.
class ShapeRunControl {
public:
    ShapeRunControl(std::atomic<bool>& stop, std::atomic<int64_t>& done, const ShapeRunPoll* inlinePoll)
        : stop_(stop), done_(done), inlinePoll_(inlinePoll)
    {
    }
    // Counts the shape about to be worked on; false when the work is to stop.
    bool Next();
    // True once the work is to stop; counts nothing.
    bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool>& stop_;
    std::atomic<int64_t>& done_;
    // The poll when the work runs on the calling thread, else null.
    const ShapeRunPoll* inlinePoll_;
};

// Calls work(run, control) for every run in [0, runs) on min(threads, runs) threads, asking
// the poll as said above. False when the poll stopped the work; every run has then returned.
bool RunShapeRuns(int runs, int threads, const std::function<void(int run, ShapeRunControl& control)>& work,
                  const ShapeRunPoll& poll);

// The shapes of list, in order. proceed, when given, is asked every kShapesPerWalkLook shapes:
// false stops the walk, and gives the shapes walked so far (fewer than the list holds).
std::vector<PlotShape*> ShapePointers(const PlotShapeList& list, const std::function<bool()>& proceed = {});
inline constexpr size_t kShapesPerWalkLook = 65536;
// Appends to `to`, in order, what copy makes of each of shapes, made on threads threads: each
// run links its copies into a list of its own as it makes them, and the lists are joined in
// order, so no thread walks the copies again.
void CopyShapesInRuns(const std::vector<PlotShape*>& shapes, PlotShapeList& to, int threads,
                      const std::function<PlotShape*(PlotShape&)>& copy);
// to = from (to emptied, then a NewCopy of every shape of from in order and from's bounds),
// the shapes copied on threads threads.
void CopyListInRuns(const PlotShapeList& from, PlotShapeList& to, int threads);
// Moves every shape of list, in order, to the tail of into[tag(shape)] (distinct lists, other
// than list): tag is called once for every shape, on threads threads, and may change the shape
// but no list; every tag is below lists (at most 256). A null list frees its shapes, which are
// appended in order to freed (not deleted: the caller's). Gives, for each of into, the bounds
// of the shapes it took (as they hold them after tag), the box of nothing where it took none.
// proceed, when given, is asked on the calling thread as the list is walked and about every
// 20 ms while the shapes are tagged: false stops the work before any shape moved, and gives
// no bounds (an empty vector); tag may have changed some shapes.
std::vector<CArea> PartitionInRuns(PlotShapeList& list, PlotShapeList* const* into, size_t lists, int threads,
                                   const std::function<size_t(PlotShape&)>& tag,
                                   std::vector<PlotShape*>* freed = nullptr, const std::function<bool()>& proceed = {});
// Scales every shape of list by (sx, sy) and works its bounds and the list's out again, on
// threads threads.
void ScaleInRuns(PlotShapeList& list, float sx, float sy, int threads);
// list.CalArea(1), the shapes' bounds worked out on threads threads.
// With before, each shape is first given to it (on the thread that works out its bounds).
CArea CalAreaInRuns(PlotShapeList& list, int threads, const std::function<void(PlotShape&)>& before = {});
// Calls f(from, to) for runs [from, to) of consecutive indices that cover [0, count) in order,
// about equally long and at least minPerRun long (one run when count is below twice that), on
// threads threads.
void ForEachIndexRun(size_t count, size_t minPerRun, int threads, const std::function<void(size_t from, size_t to)>& f);
// The number of runs ForEachIndexRun cuts count indices into.
size_t IndexRunCount(size_t count, size_t minPerRun, int threads);
// Calls f(run, from, to) for the runs [from, to), numbered in order, that cut [0, count) into
// `runs` about equally long runs, on threads threads: for work whose runs each note results of
// their own (counts, then the places they fill from).
void ForEachNumberedRun(size_t count, size_t runs, int threads,
                        const std::function<void(size_t run, size_t from, size_t to)>& f);
// Calls f(run, index) for every index of [0, count), cut into IndexRunCount(count, minPerRun,
// threads) runs numbered in order as ForEachNumberedRun cuts them, on threads threads, for work
// of a few nanoseconds an index: each run asks its control once every so many indices (the
// count it keeps is shared by the threads). poll as for RunShapeRuns; false when it stopped
// the work, the indices not reached then left.
bool ForEachIndexInRunsWhile(size_t count, size_t minPerRun, int threads,
                             const std::function<void(size_t run, size_t index)>& f, const ShapeRunPoll& poll);
