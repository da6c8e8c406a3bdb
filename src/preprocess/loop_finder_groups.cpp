// CLoopFinder: grouping loops into pieces with the loops inside them, the sheet's frame, and
// the strip order of the pieces.
#include "preprocess/loop_finder.h"

#include "plotmodel/loop_scan_index.h"
#include "plotmodel/shape_runs.h"
#include "plotmodel/strip_rows.h"
#include "preprocess/plot_loop.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A loop covering at least this share of all loops' bounds, and a rectangle, is the frame.
constexpr double kFrameShare = 0.95;
// The fewest inside tests a run on a worker thread takes.
constexpr size_t kMinTestsPerRun = 32;
// Plotter units per millimetre of the strip band.
constexpr int64_t kUnitsPerMm = 40;

// The point of a loop tested against an outer loop: the middle of its first and last points
// for fewer than 3 points, else the middle of points n/2 and n/2 + 1.
CFloatPoint TestPoint(const PlotShape& s)
{
    int n = s.GetTolPtNum();
    if (n < 3) return (s.Start() + s.End()) * 0.5;
    return (s.Point(n / 2) + s.Point(n / 2 + 1)) * 0.5;
}

// A loop with its bounds at hand: the grouping compares the bounds of every pair of loops
// left, so they are read from one array rather than from the shapes.
struct BoxedLoop {
    CArea box;
    PlotShape* shape;
};

std::vector<BoxedLoop> TakeAll(PlotShapeList& loops)
{
    std::vector<BoxedLoop> taken;
    taken.reserve(static_cast<size_t>(loops.Count()));
    while (PlotShape* s = loops.HeadShape()) {
        s->GoOut();
        taken.push_back({s->GetArea(), s});
    }
    return taken;
}

// Takes the outermost loop out of loops (the first loop, replaced by every later one whose
// bounds contain it) and moves the loops inside it to the end of inner; both keep their order.
PlotShape* TakeOutermost(std::vector<BoxedLoop>& loops, std::vector<BoxedLoop>& inner)
{
    if (loops.empty()) return nullptr;
    size_t outerAt = 0;
    for (size_t i = 1; i < loops.size(); ++i)
        if (loops[outerAt].box.IsInBox(loops[i].box)) outerAt = i;
    PlotShape* outer = loops[outerAt].shape;
    const CArea box = loops[outerAt].box;
    loops.erase(loops.begin() + static_cast<ptrdiff_t>(outerAt));
    // The loops within its box are inside; those of another box than its own need the test.
    std::vector<uint8_t> in(loops.size(), 0);
    std::vector<size_t> tested;
    for (size_t i = 0; i < loops.size(); ++i) {
        const BoxedLoop& l = loops[i];
        if (!l.box.IsInBox(box)) continue;
        if (l.box == box)
            in[i] = 1;
        else
            tested.push_back(i);
    }
    std::optional<LoopScanIndex> scan;
    // The outer loop is filed by its segments when enough loops need the test; the walk over
    // its points gives the same crossings.
    if (LoopScanIndex::PaysFor(outer->GetTolPtNum(), tested.size())) scan.emplace(*outer);
    auto inside = [&](const CFloatPoint& p) { return (scan ? outer->PtIsInLoop(p, *scan) : outer->PtIsInLoop(p)) != 0; };
    // Many tests run side by side on the worker threads: they only read the outer loop and
    // its index.
    const auto test = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) in[tested[k]] = inside(TestPoint(*loops[tested[k]].shape)) ? 1 : 0;
    };
    if (tested.size() >= 2 * kMinTestsPerRun)
        ForEachIndexRun(tested.size(), kMinTestsPerRun, ShapeWorkerThreads(0), test);
    else
        test(0, tested.size());
    size_t kept = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (in[i])
            inner.push_back(loops[i]);
        else
            loops[kept++] = loops[i];
    }
    loops.resize(kept);
    return outer;
}

// Appends the inner loops to group in nesting order: the outermost of them, then the loops
// inside that one, and so on. Its own stack, so any depth of nesting fits.
void LoopSort(std::vector<BoxedLoop> inner, PlotShapeList& group)
{
    std::vector<std::vector<BoxedLoop>> pending;
    pending.push_back(std::move(inner));
    while (!pending.empty()) {
        if (pending.back().empty()) {
            pending.pop_back();
            continue;
        }
        std::vector<BoxedLoop> deeper;
        group.AddTail(TakeOutermost(pending.back(), deeper));
        if (!deeper.empty()) pending.push_back(std::move(deeper));
    }
}

}  // namespace

int CLoopFinder::FileAllLargeLoops(PlotShapeList& loops, OL_List& groups, PlotShape*& frame)
{
    frame = nullptr;
    const double allArea = loops.CalArea(0).Area();
    std::vector<BoxedLoop> left = TakeAll(loops);
    bool first = true;
    while (!left.empty()) {
        std::vector<BoxedLoop> inner;
        PlotShape* outer = TakeOutermost(left, inner);
        if (first && outer->GetArea().Area() >= kFrameShare * allArea && outer->IsRect()) {
            frame = outer;
            left.insert(left.end(), inner.begin(), inner.end());
            first = false;
            continue;
        }
        first = false;
        auto* group = new PlotLoop;
        group->Shapes().AddTail(outer);
        LoopSort(std::move(inner), group->Shapes());
        group->CalArea(0);
        groups.AddTail(group);
    }
    return 0;
}

void CLoopFinder::SortPlotLoop(OL_List& groups, int32_t band)
{
    // A band of no width has no strips: the order stays as it is.
    if (band <= 0 || groups.Count() == 0) return;
    const int64_t width = static_cast<int64_t>(band) * kUnitsPerMm;
    struct Placed {
        OL_Object* group;
        int64_t strip;
        int32_t ymax;
    };
    std::vector<Placed> placed;
    for (OL_Object* g = groups.GetHead(); g; g = groups.GetNext(g)) {
        const CArea* box = static_cast<PlotLoop*>(g)->GetArea();
        // The first strip whose right edge k × width is at or right of the group's right
        // edge, computed per group so far-apart groups need no walk over empty strips.
        int64_t strip = strip_rows::FirstBandAtOrAbove(box->xmax, width);
        placed.push_back({g, strip, box->ymax});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.strip != b.strip ? a.strip < b.strip : a.ymax < b.ymax;
    });
    for (const Placed& p : placed) {
        p.group->GoOut();
        groups.AddTail(p.group);
    }
}
