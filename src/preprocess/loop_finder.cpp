// CLoopFinder: orientation of loops and strokes, taking closed shapes, breaking at corners,
// and joining stroke clusters.
#include "preprocess/loop_finder.h"

#include "plotmodel/shape_runs.h"
#include "preprocess/cluster_strokes.h"
#include "preprocess/stroke_end_neighbours.h"
#include "preprocess/stroke_ends.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// The fewest shapes a run of loop tests on a worker thread takes.
constexpr size_t kMinShapesPerLoopTestRun = 2048;
// The fewest strokes a run of reading their ends on a worker thread takes.
constexpr size_t kMinStrokesPerReadRun = size_t{1} << 13;
// Strokes a chain may start from between two calls of proceed.
constexpr uint32_t kStrokesPerProceed = 1u << 15;
// The fewest chains a run of joins on a worker thread takes.
constexpr size_t kMinChainsPerJoinRun = 1024;
// The most points a chain may have: one shape holds at most INT32_MAX / 2 points, and grows by
// PlotShape::kPtGrowth at a time.
constexpr int64_t kMostChainPoints = INT32_MAX / 2 - PlotShape::kPtGrowth;
// Vertices this close to the leftmost vertex in both axes are passed over when LoopDirection
// looks for its neighbours, plotter units.
constexpr double kNeighbourSkip = 1.5;
constexpr double kPi = 3.1415926;

// The nearest vertex of p (n points) from b in steps of step (±1), cyclically, that lies
// further than kNeighbourSkip from b in some axis; failing that in one round, the nearest
// vertex that differs from b. False when every vertex equals b.
bool NeighbourOf(const float* p, int32_t n, int32_t b, int32_t step, CFloatPoint& out)
{
    const CFloatPoint at = stroke_ends::Vertex(p, b);
    int32_t differing = -1;
    for (int32_t k = 1; k < n; ++k) {
        int32_t i = ((b + step * k) % n + n) % n;
        CFloatPoint q = stroke_ends::Vertex(p, i);
        if (std::fabs(q.x - at.x) > kNeighbourSkip || std::fabs(q.y - at.y) > kNeighbourSkip) {
            out = q;
            return true;
        }
        if (differing < 0 && !(q == at)) differing = i;
    }
    // Every vertex lies within the skip distance: one round is enough to know it, and the
    // nearest differing vertex gives the direction instead of walking on for ever.
    if (differing < 0) return false;
    out = stroke_ends::Vertex(p, differing);
    return true;
}

// The test of LoopGet for one shape: true when it is such a loop, then readied (repeated
// points removed, oriented). A closed shape's bounds are worked out on the way.
bool ReadyLoop(CLoopFinder& finder, PlotShape& s, float tol)
{
    // A loop is one closed sub-polyline: the ends of several would not close an outline.
    if (s.GetPlNum() != 1 || !s.IsClose(tol)) return false;
    const CArea box = s.CalArea();
    if (box.Width() == 0 || box.Height() == 0) return false;
    s.DeleteRepeatPoint();
    if (s.GetTolPtNum() <= 3) return false;
    if (finder.LoopDirection(&s) == 1) s.Reverse();
    return true;
}

}  // namespace

int CLoopFinder::LoopDirection(PlotShape* shape)
{
    if (!shape) return -1;
    shape->DeleteRepeatPoint();
    int32_t n = 0;
    const float* p = shape->GetPl(0, n);
    if (!p || n <= 0) return -1;
    if (n <= 3) return 0;
    int32_t b = stroke_ends::LeftmostVertex(p, n);
    CFloatPoint before, after;
    if (!NeighbourOf(p, n, b, -1, before) || !NeighbourOf(p, n, b, 1, after)) return 0;
    CFloatPoint at = stroke_ends::Vertex(p, b);
    return VectorComp_N180P180(before - at, after - at) > 0 ? 1 : 0;
}

int CLoopFinder::CalLoopDirection(PlotShape* stroke)
{
    if (!stroke) return -1;
    int32_t n = 0;
    const float* p = stroke->GetPl(0, n);
    if (!p || n <= 0) return -1;
    int32_t b = stroke_ends::LeftmostVertex(p, n);
    if (n == 1 || b == 0) return 2;
    if (b == n - 1) return 3;
    CFloatPoint at = stroke_ends::Vertex(p, b);
    return VectorComp_N180P180(stroke_ends::Vertex(p, b - 1) - at, stroke_ends::Vertex(p, b + 1) - at) > 0 ? 1 : 0;
}

bool CLoopFinder::LoopGet(PlotShapeList& shapes, PlotShapeList& loops, float tol, const std::function<bool()>& proceed)
{
    // Each shape is tested, and a loop readied, on the worker threads; the loops then move in
    // list order.
    const std::vector<PlotShape*> all = ShapePointers(shapes, proceed);
    if (all.size() != static_cast<size_t>(shapes.Count())) return false;
    std::vector<uint8_t> isLoop(all.size(), 0);
    const bool tested = ForEachIndexInRunsWhile(all.size(), kMinShapesPerLoopTestRun, ShapeWorkerThreads(0),
        [&](size_t, size_t i) { isLoop[i] = ReadyLoop(*this, *all[i], tol) ? 1 : 0; },
        [&proceed](int64_t) { return !proceed || proceed(); });
    if (!tested) return false;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!isLoop[i]) continue;
        all[i]->GoOut();
        loops.AddTail(all[i]);
    }
    return true;
}

void CLoopFinder::BreakAtAngle(PlotShapeList& shapes, float degrees, const std::function<bool()>& proceed)
{
    const float tanTol = std::tan(static_cast<float>(degrees * kPi / 180.0));
    // Runs of shapes are broken on the worker threads and their pieces joined in list order.
    // Each shape goes as soon as it is broken, so the shapes and all their pieces are never
    // held together.
    const int threads = ShapeWorkerThreads(0);
    auto runs = SplitIntoRuns(shapes, RunsForThreads(threads), proceed);
    std::vector<std::unique_ptr<PlotShapeList>> pieces(runs.size());
    for (auto& made : pieces) made = std::make_unique<PlotShapeList>();
    const bool whole = RunShapeRuns(static_cast<int>(runs.size()), threads, [&](int r, ShapeRunControl& control) {
        const size_t k = static_cast<size_t>(r);
        while (PlotShape* s = runs[k]->HeadShape()) {
            if (!control.Next()) return;
            s->BreakAt(*pieces[k], tanTol);
            delete s;
        }
    }, [&proceed](int64_t) { return !proceed || proceed(); });
    JoinRuns(pieces, shapes);
    if (!whole) JoinRuns(runs, shapes);
}

ClusterStrokes::ClusterStrokes(std::vector<PlotShape*> open, float joinTol, int threads,
                               const std::function<bool()>& goOn)
    : strokes(std::move(open)),
      taken(strokes.size(), 0),
      tol(joinTol),
      ends(
          [this, threads, &goOn] {
              // Each stroke's ends and point count, read in runs on the worker threads; a stop
              // leaves the rest unread, and the filing then asks first and ends at once.
              std::vector<StrokeEnd> at(2 * strokes.size());
              points.resize(strokes.size());
              ForEachIndexInRunsWhile(strokes.size(), kMinStrokesPerReadRun, threads, [&](size_t, size_t i) {
                  const PlotShape* s = strokes[i];
                  const CFloatPoint start = s->Start(), end = s->End();
                  at[2 * i] = {static_cast<float>(start.x), static_cast<float>(start.y)};
                  at[2 * i + 1] = {static_cast<float>(end.x), static_cast<float>(end.y)};
                  points[i] = s->GetTolPtNum();
              }, [&goOn](int64_t) { return !goOn || goOn(); });
              return at;
          }(),
          {joinTol}, threads, goOn)
{
}

int CLoopFinder::CloseCrvFind(ClusterStrokes& strokes, ChainEnd& chain)
{
    int added = 0;
    const size_t none = strokes.strokes.size();
    while (!StrokeEndNeighbours::Within(chain.start, strokes.ends.End(chain.free), strokes.tol)) {
        // The first remaining stroke touching the free end is the one of the lowest place
        // among its neighbours: the first a walk of the list in order would meet.
        size_t found = none;
        strokes.ends.ForEachWithin(chain.free, 0, [&](uint32_t other) {
            const size_t i = other / 2;
            if (i < found && !strokes.taken[i]) found = i;
        });
        if (found == none) break;
        // One shape holds at most so many points: a stroke past that stays for a chain of its
        // own.
        if (chain.points + strokes.points[found] - 1 > kMostChainPoints) break;
        chain.points += strokes.points[found] - 1;
        const uint32_t first = static_cast<uint32_t>(2 * found);
        const bool reversed = !StrokeEndNeighbours::Within(strokes.ends.End(first), strokes.ends.End(chain.free), strokes.tol);
        strokes.taken[found] = 1;
        strokes.pieces.push_back({static_cast<uint32_t>(found), reversed});
        chain.free = reversed ? first : first + 1;
        ++added;
    }
    return added;
}

bool CLoopFinder::CurveClusterFind(PlotShapeList& shapes, PlotShapeList& out, float tol,
                                   const std::function<bool()>& proceed)
{
    // Once stopped, the work stays stopped: a stroke read half way is never chained.
    bool stop = false;
    const auto goOn = [&proceed, &stop] {
        stop = stop || (proceed && !proceed());
        return !stop;
    };
    // Shapes that cannot be joined (several sub-polylines, fewer than 2 points) and closed
    // strokes move over untouched; only the open strokes are chained. They are told apart on
    // the worker threads, and each kind leaves the list in one relinking.
    const int threads = ShapeWorkerThreads(0);
    if (!goOn()) {
        out.Append(&shapes);
        return false;
    }
    std::vector<PlotShape*> open;
    PlotShapeList* into[] = {&out, nullptr};
    const bool split = !PartitionInRuns(shapes, into, 2, threads, [tol](PlotShape& s) -> size_t {
        return stroke_ends::CanJoin(s) && !s.Start().IsCloseTo(s.End(), tol) ? 1 : 0;
    }, &open, goOn).empty();
    if (!split) {
        out.Append(&shapes);
        return false;
    }
    // Every end's neighbours within tol, listed once on the worker threads.
    ClusterStrokes strokes(std::move(open), tol, threads, goOn);
    // A stop leaves every stroke as it was, none joined.
    const auto stopped = [&] {
        for (PlotShape* s : strokes.strokes) out.AddTail(s);
        return false;
    };
    if (!strokes.ends.Complete() || !goOn()) return stopped();

    // The chains are decided from the ends alone, one after the other: each open stroke not
    // yet taken starts one, which grows forward from its end, then backward from its start.
    // A chain's pieces are its forward ones as they were added, then its backward ones.
    struct Chain {
        uint32_t first;
        uint32_t begin, forward, backward;  // in strokes.pieces
    };
    std::vector<Chain> chains;
    for (uint32_t i = 0; i < strokes.strokes.size(); ++i) {
        if (i % kStrokesPerProceed == 0 && !goOn()) return stopped();
        if (strokes.taken[i]) continue;
        strokes.taken[i] = 1;
        Chain chain{i, static_cast<uint32_t>(strokes.pieces.size()), 0, 0};
        ChainEnd ahead{strokes.ends.End(2 * i), 2 * i + 1, strokes.points[i]};
        chain.forward = static_cast<uint32_t>(CloseCrvFind(strokes, ahead));
        ChainEnd behind{strokes.ends.End(ahead.free), 2 * i, ahead.points};
        chain.backward = static_cast<uint32_t>(CloseCrvFind(strokes, behind));
        chains.push_back(chain);
    }

    // The chains are joined on the worker threads, each into its first stroke: the forward
    // pieces appended, then, the stroke turned round, the backward ones, and turned back.
    // Their points were counted, so a join can fail only for want of memory.
    const std::vector<PlotShape*>& all = strokes.strokes;
    ForEachIndexRun(chains.size(), kMinChainsPerJoinRun, threads, [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c) {
            const Chain& chain = chains[c];
            PlotShape& s = *all[chain.first];
            const ChainPiece* forward = strokes.pieces.data() + chain.begin;
            const ChainPiece* backward = forward + chain.forward;
            int64_t more = 0;
            for (const ChainPiece* p = forward; p != backward + chain.backward; ++p) more += strokes.points[p->stroke] - 1;
            if (more > 0 && !s.ReserveExactly(0, static_cast<int>(more))) throw std::bad_alloc();
            const auto add = [&](const ChainPiece& piece) {
                const PlotShape& from = *all[piece.stroke];
                if (!(piece.reversed ? s.AddAtLastReversed(from) : s.AddAtLast(from))) throw std::bad_alloc();
            };
            for (const ChainPiece* p = forward; p != backward; ++p) add(*p);
            if (chain.backward > 0) {
                s.Reverse();
                for (const ChainPiece* p = backward; p != backward + chain.backward; ++p) add(*p);
                s.Reverse();
            }
            s.CalArea();
            for (const ChainPiece* p = forward; p != backward + chain.backward; ++p) delete all[p->stroke];
        }
    });
    for (const Chain& chain : chains) out.AddTail(all[chain.first]);
    return true;
}
