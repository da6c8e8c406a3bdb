// Runs of consecutive shapes worked on by the kept worker threads, the calling thread polling.
#include "plotmodel/shape_runs.h"

#include "plotmodel/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace {

constexpr int kMaxThreads = 8;
constexpr int kRunsPerThread = 4;
// Lists shorter than this are worked on as one run: threads would cost more than they save.
constexpr int kMinShapesPerRun = 64;
constexpr int kPollEveryShapes = 64;
// Runs that hold fewer shapes together are joined on the calling thread.
constexpr int64_t kMinShapesToJoinOnWorkers = 16384;
// The fewest shapes whose weights a worker thread reads in one run.
constexpr size_t kMinShapesPerWeightRun = 8192;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

int64_t ShapeWeight(const PlotShape& s) { return static_cast<int64_t>(s.GetTolPtNum()) + 1; }

// How a list hands its elements over to runs or takes them from them: each list's renaming a
// call of its own, on the worker threads when the lists hold many shapes together.
OL_List::ForEachIndex RenamingFor(int64_t shapes)
{
    const int threads = shapes >= kMinShapesToJoinOnWorkers ? ShapeWorkerThreads(0) : 1;
    return [threads](size_t count, const std::function<void(size_t)>& work) {
        ForEachNumberedRun(count, count, threads, [&work](size_t run, size_t, size_t) { work(run); });
    };
}

}  // namespace

int ShapeWorkerThreads(int requested)
{
    if (requested > 0) return requested;
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hardware), 1, kMaxThreads);
}

int RunsForThreads(int threads) { return threads <= 1 ? 1 : threads * kRunsPerThread; }

std::vector<std::unique_ptr<PlotShapeList>> SplitIntoRuns(PlotShapeList& list, int runs,
                                                         const std::function<bool()>& proceed)
{
    const int count = list.Count();
    runs = std::clamp(count / kMinShapesPerRun, 1, std::max(runs, 1));
    // The work on a shape grows with its points: the runs share the points, each shape
    // weighing one more than its points, so that a long shape gets a run of its own. The list
    // is walked once; the weights are read on the worker threads, and the runs take their
    // shapes whole, each run's renamed on a worker thread of its own when they are many.
    const std::vector<PlotShape*> shapes = ShapePointers(list, proceed);
    if (shapes.size() != static_cast<size_t>(count)) return {};
    const int threads = shapes.size() >= kMinShapesToJoinOnWorkers ? ShapeWorkerThreads(0) : 1;
    std::vector<int64_t> weights(shapes.size());
    ForEachIndexRun(shapes.size(), kMinShapesPerWeightRun, threads, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) weights[k] = ShapeWeight(*shapes[k]);
    });
    int64_t total = 0;
    for (int64_t w : weights) total += w;
    std::vector<OL_Object*> lasts;
    std::vector<int32_t> counts;
    std::vector<std::unique_ptr<PlotShapeList>> out;
    std::vector<OL_List*> into;
    int64_t taken = 0;
    for (size_t at = 0; static_cast<int>(out.size()) < runs && at < shapes.size();) {
        const int64_t r = static_cast<int64_t>(out.size());
        const int64_t upTo = r + 1 == runs ? total : total * (r + 1) / runs;
        const size_t begin = at;
        while (at < shapes.size() && (at == begin || taken < upTo)) taken += weights[at++];
        lasts.push_back(shapes[at - 1]);
        counts.push_back(static_cast<int32_t>(at - begin));
        out.push_back(std::make_unique<PlotShapeList>());
        into.push_back(out.back().get());
    }
    list.TakeRuns(lasts.data(), counts.data(), into.data(), out.size(), RenamingFor(static_cast<int64_t>(shapes.size())));
    return out;
}

void JoinRuns(std::vector<std::unique_ptr<PlotShapeList>>& runs, PlotShapeList& list)
{
    std::vector<PlotShapeList*> lists;
    lists.reserve(runs.size());
    for (auto& run : runs) lists.push_back(run.get());
    JoinLists(lists.data(), lists.size(), list);
}

void JoinLists(PlotShapeList* const* lists, size_t count, PlotShapeList& list)
{
    std::vector<OL_List*> joined;
    joined.reserve(count);
    int64_t shapes = 0;
    for (size_t k = 0; k < count; ++k) {
        if (!lists[k]) continue;
        joined.push_back(lists[k]);
        shapes += lists[k]->Count();
    }
    list.AppendAll(joined.data(), joined.size(), RenamingFor(shapes));
}

bool ShapeRunControl::Next()
{
    if (inlinePoll_ == nullptr) {
        done_.fetch_add(1, std::memory_order_relaxed);
        return !stop_.load(std::memory_order_relaxed);
    }
    const int64_t done = done_.fetch_add(1, std::memory_order_relaxed);
    if (done % kPollEveryShapes == 0 && *inlinePoll_ && !(*inlinePoll_)(done)) stop_.store(true);
    return !stop_.load(std::memory_order_relaxed);
}

bool RunShapeRuns(int runs, int threads, const std::function<void(int run, ShapeRunControl& control)>& work,
                  const ShapeRunPoll& poll)
{
    if (runs <= 0) return true;
    threads = std::clamp(threads, 1, runs);
    // Runs handed out by work already on a worker are run here: the workers may all be busy
    // waiting for them.
    WorkerPool* pool = threads > 1 && !WorkerPool::OnWorker() ? &WorkerPool::Instance() : nullptr;
    std::atomic<int64_t> done{0};
    if (pool == nullptr || !pool->Usable()) {
        std::atomic<bool> stop{false};
        ShapeRunControl control(stop, done, &poll);
        for (int r = 0; r < runs && !stop.load(); ++r) work(r, control);
        return !stop.load();
    }

    if (poll && !poll(0)) return false;
    WorkerPool::Job job;
    job.runs = runs;
    job.maxWorkers = threads;
    std::mutex failureLock;
    std::exception_ptr failure;
    // A stop closes the job: the workers take no further run, and each run's work stops at
    // its next shape.
    job.run = [&](int r) {
        ShapeRunControl control(job.closed, done, nullptr);
        try {
            work(r, control);
        } catch (...) {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            job.closed.store(true);
        }
    };
    pool->Submit(job);
    bool cancelled = false;
    pool->Wait(job, kPollInterval, [&] {
        if (cancelled || !poll) return;
        if (!poll(done.load(std::memory_order_relaxed))) {
            cancelled = true;
            job.closed.store(true);
        }
    });
    if (failure) std::rethrow_exception(failure);
    return !cancelled;
}

std::vector<PlotShape*> ShapePointers(const PlotShapeList& list, const std::function<bool()>& proceed)
{
    std::vector<PlotShape*> shapes;
    shapes.reserve(static_cast<size_t>(list.Count()));
    for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) {
        if (proceed && shapes.size() % kShapesPerWalkLook == 0 && !proceed()) break;
        shapes.push_back(s);
    }
    return shapes;
}

void CopyShapesInRuns(const std::vector<PlotShape*>& shapes, PlotShapeList& to, int threads,
                      const std::function<PlotShape*(PlotShape&)>& copy)
{
    if (shapes.empty()) return;
    const size_t runs = IndexRunCount(shapes.size(), kMinShapesPerRun, threads);
    std::vector<std::unique_ptr<PlotShapeList>> copies(runs);
    ForEachNumberedRun(shapes.size(), runs, threads, [&](size_t r, size_t from, size_t end) {
        copies[r] = std::make_unique<PlotShapeList>();
        for (size_t i = from; i < end; ++i) copies[r]->AddTail(copy(*shapes[i]));
    });
    JoinRuns(copies, to);
}

void CopyListInRuns(const PlotShapeList& from, PlotShapeList& to, int threads)
{
    to.Clear();
    CopyShapesInRuns(ShapePointers(from), to, threads, [](PlotShape& shape) { return shape.NewCopy(); });
    to.SetArea(from.GetArea());
}

std::vector<CArea> PartitionInRuns(PlotShapeList& list, PlotShapeList* const* into, size_t lists, int threads,
                                   const std::function<size_t(PlotShape&)>& tag, std::vector<PlotShape*>* freed,
                                   const std::function<bool()>& proceed)
{
    CArea none;
    none.MakeInvalid();
    std::vector<CArea> bounds(lists, none);
    std::vector<OL_Object*> shapes;
    shapes.reserve(static_cast<size_t>(list.Count()));
    for (OL_Object* e = list.GetHead(); e; e = list.GetNext(e)) {
        if (proceed && shapes.size() % kShapesPerWalkLook == 0 && !proceed()) return {};
        shapes.push_back(e);
    }
    if (shapes.empty()) return bounds;
    std::vector<uint8_t> tags(shapes.size());
    std::vector<std::vector<CArea>> runBounds(IndexRunCount(shapes.size(), kMinShapesPerRun, threads), bounds);
    const bool tagged = ForEachIndexInRunsWhile(shapes.size(), kMinShapesPerRun, threads, [&](size_t run, size_t k) {
        auto& shape = static_cast<PlotShape&>(*shapes[k]);
        const size_t t = tag(shape);
        tags[k] = static_cast<uint8_t>(t);
        runBounds[run][t].Merge(shape.GetArea());
    }, proceed ? ShapeRunPoll([&proceed](int64_t) { return proceed(); }) : ShapeRunPoll{});
    if (!tagged) return {};
    for (const auto& run : runBounds)
        for (size_t l = 0; l < lists; ++l) bounds[l].Merge(run[l]);
    std::vector<OL_List*> targets(into, into + lists);
    if (freed)
        for (size_t k = 0; k < shapes.size(); ++k)
            if (!into[tags[k]]) freed->push_back(static_cast<PlotShape*>(shapes[k]));
    list.Distribute(shapes.data(), tags.data(), shapes.size(), targets.data(), lists,
                    RenamingFor(static_cast<int64_t>(shapes.size())));
    return bounds;
}

void ScaleInRuns(PlotShapeList& list, float sx, float sy, int threads)
{
    CalAreaInRuns(list, threads, [sx, sy](PlotShape& shape) { shape.Scale(sx, sy); });
}

CArea CalAreaInRuns(PlotShapeList& list, int threads, const std::function<void(PlotShape&)>& before)
{
    const std::vector<PlotShape*> shapes = ShapePointers(list);
    if (shapes.empty()) return list.CalArea(0);
    // Each run merges the bounds of its shapes as it works them out, so no pass over the list
    // follows; bounds merge the same in any order.
    const size_t runs = IndexRunCount(shapes.size(), kMinShapesPerRun, threads);
    std::vector<CArea> bounds(runs);
    ForEachNumberedRun(shapes.size(), runs, threads, [&](size_t r, size_t from, size_t end) {
        CArea merged;
        merged.MakeInvalid();
        for (size_t k = from; k < end; ++k) {
            if (before) before(*shapes[k]);
            merged.Merge(shapes[k]->CalArea());
        }
        bounds[r] = merged;
    });
    CArea all;
    all.MakeInvalid();
    for (const CArea& b : bounds) all.Merge(b);
    list.SetArea(all);
    return all;
}

void ForEachIndexRun(size_t count, size_t minPerRun, int threads, const std::function<void(size_t from, size_t to)>& f)
{
    ForEachNumberedRun(count, IndexRunCount(count, minPerRun, threads), threads,
                       [&f](size_t, size_t from, size_t to) { f(from, to); });
}

size_t IndexRunCount(size_t count, size_t minPerRun, int threads)
{
    return std::clamp<size_t>(count / std::max<size_t>(minPerRun, 1), 1, static_cast<size_t>(RunsForThreads(threads)));
}

void ForEachNumberedRun(size_t count, size_t runs, int threads, const std::function<void(size_t run, size_t from, size_t to)>& f)
{
    runs = std::max<size_t>(runs, 1);
    RunShapeRuns(static_cast<int>(runs), threads, [&](int run, ShapeRunControl&) {
        const size_t r = static_cast<size_t>(run);
        f(r, count * r / runs, count * (r + 1) / runs);
    }, ShapeRunPoll{});
}

bool ForEachIndexInRunsWhile(size_t count, size_t minPerRun, int threads,
                             const std::function<void(size_t run, size_t index)>& f, const ShapeRunPoll& poll)
{
    constexpr size_t kIndicesPerNext = 1024;
    const size_t runs = IndexRunCount(count, minPerRun, threads);
    return RunShapeRuns(static_cast<int>(runs), threads, [&](int run, ShapeRunControl& control) {
        const size_t r = static_cast<size_t>(run);
        for (size_t i = count * r / runs, to = count * (r + 1) / runs; i < to; ++i) {
            if (i % kIndicesPerNext == 0 && !control.Next()) return;
            f(r, i);
        }
    }, poll);
}
