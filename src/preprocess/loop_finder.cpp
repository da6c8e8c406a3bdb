// CLoopFinder: orientation of loops and strokes, taking closed shapes, breaking at corners,
// and joining stroke clusters.
#include "preprocess/loop_finder.h"

#include "plotmodel/shape_runs.h"
#include "preprocess/stroke_end_neighbours.h"
#include "preprocess/stroke_ends.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The fewest shapes a run of loop tests on a worker thread takes.
constexpr size_t kMinShapesPerLoopTestRun = 2048;
// Vertices this close to the leftmost vertex in both axes are passed over when LoopDirection
// looks for its neighbours, plotter units.
constexpr double kNeighbourSkip = 1.5;
constexpr double kPi = 3.1415926;

// The direction class of a vector: 0 negative x axis or zero, 1 lower half, 2 positive x
// axis, 3 upper half.
int DirectionClass(const CFloatPoint& v)
{
    if (v.y > 0) return 3;
    if (v.y < 0) return 1;
    return v.x > 0 ? 2 : 0;
}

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

int CLoopFinder::VectorComp_N180P180(const CFloatPoint& a, const CFloatPoint& b)
{
    int ca = DirectionClass(a), cb = DirectionClass(b);
    if (ca != cb) return ca > cb ? 1 : -1;
    if (ca == 0 || ca == 2) return 0;
    // Within one open half-plane the angle grows as x / y falls, that is counter-clockwise.
    double cross = b.x * a.y - b.y * a.x;
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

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

void CLoopFinder::LoopGet(PlotShapeList& shapes, PlotShapeList& loops, float tol)
{
    // Each shape is tested, and a loop readied, on the worker threads; the loops then move in
    // list order.
    const std::vector<PlotShape*> all = ShapePointers(shapes);
    std::vector<uint8_t> isLoop(all.size(), 0);
    ForEachIndexRun(all.size(), kMinShapesPerLoopTestRun, ShapeWorkerThreads(0), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) isLoop[i] = ReadyLoop(*this, *all[i], tol) ? 1 : 0;
    });
    for (size_t i = 0; i < all.size(); ++i) {
        if (!isLoop[i]) continue;
        all[i]->GoOut();
        loops.AddTail(all[i]);
    }
}

void CLoopFinder::BreakAtAngle(PlotShapeList& shapes, float degrees)
{
    const float tanTol = std::tan(static_cast<float>(degrees * kPi / 180.0));
    // Runs of shapes are broken on the worker threads and their pieces joined in list order.
    // Each shape goes as soon as it is broken, so the shapes and all their pieces are never
    // held together.
    const int threads = ShapeWorkerThreads(0);
    auto runs = SplitIntoRuns(shapes, RunsForThreads(threads));
    std::vector<std::unique_ptr<PlotShapeList>> pieces(runs.size());
    RunShapeRuns(static_cast<int>(runs.size()), threads, [&](int r, ShapeRunControl&) {
        const size_t k = static_cast<size_t>(r);
        pieces[k] = std::make_unique<PlotShapeList>();
        while (PlotShape* s = runs[k]->HeadShape()) {
            s->BreakAt(*pieces[k], tanTol);
            delete s;
        }
    }, {});
    JoinRuns(pieces, shapes);
}

void CLoopFinder::CurveClusterFind(PlotShapeList& shapes, PlotShapeList& out, float tol)
{
    // Shapes that cannot be joined (several sub-polylines, fewer than 2 points) and closed
    // strokes move over untouched; only the open strokes are chained. Their ends are read as
    // they are sorted out: end 2·i is the first point of open stroke i, end 2·i + 1 its last.
    std::vector<PlotShape*> open;
    std::vector<StrokeEnd> endPoints;
    while (PlotShape* s = shapes.HeadShape()) {
        s->GoOut();
        const CFloatPoint start = s->Start(), end = s->End();
        if (stroke_ends::CanJoin(*s) && !start.IsCloseTo(end, tol)) {
            open.push_back(s);
            endPoints.push_back({static_cast<float>(start.x), static_cast<float>(start.y)});
            endPoints.push_back({static_cast<float>(end.x), static_cast<float>(end.y)});
        } else {
            out.AddTail(s);
        }
    }
    // Every end's neighbours within tol, listed once on the worker threads: the first remaining
    // stroke touching a chain's end is the one of the lowest place among them.
    const StrokeEndNeighbours ends(std::move(endPoints), {tol}, ShapeWorkerThreads(0));
    std::vector<bool> taken(open.size(), false);
    // Extends the chain forward from its end (the end numbered free) with the first remaining
    // stroke whose start or end lies within tol, again and again, until it closes or nothing
    // touches its end.
    auto extend = [&](PlotShape& chain, uint32_t free) {
        while (chain.GetPlNum() == 1 && !chain.Start().IsCloseTo(chain.End(), tol)) {
            size_t found = open.size();
            ends.ForEachWithin(free, 0, [&](uint32_t other) {
                const size_t i = other / 2;
                if (i < found && !taken[i]) found = i;
            });
            if (found == open.size()) break;
            // The stroke is appended as it meets the end (it is deleted once joined).
            const PlotShape& piece = *open[found];
            const uint32_t first = static_cast<uint32_t>(2 * found);
            const bool reversed = !StrokeEndNeighbours::Within(ends.End(first), ends.End(free), tol);
            if (!(reversed ? chain.AddAtLastReversed(piece) : chain.AddAtLast(piece))) break;
            taken[found] = true;
            delete open[found];
            free = reversed ? first : first + 1;
        }
    };
    for (size_t i = 0; i < open.size(); ++i) {
        if (taken[i]) continue;
        taken[i] = true;
        PlotShape* s = open[i];
        // Forward from the end, then backward from the start, keeping the stroke's direction.
        const uint32_t first = static_cast<uint32_t>(2 * i);
        extend(*s, first + 1);
        s->Reverse();
        extend(*s, first);
        s->Reverse();
        s->CalArea();
        out.AddTail(s);
    }
}
