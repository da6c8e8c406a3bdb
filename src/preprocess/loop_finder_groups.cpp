// CLoopFinder: grouping loops into pieces with the loops inside them, the sheet's frame, and
// the strip order of the pieces.
#include "preprocess/loop_finder.h"

#include "plotmodel/loop_scan_index.h"
#include "plotmodel/shape_box_index.h"
#include "plotmodel/shape_runs.h"
#include "plotmodel/strip_rows.h"
#include "preprocess/plot_loop.h"

#include <algorithm>
#include <climits>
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

// Loops still to be grouped, in their order, filed by their bounds: the grouping asks for the
// loops that contain a loop and for the loops within a loop's bounds, and each is found among
// the loops near it instead of by a walk over all of them.
class LoopNest {
public:
    // Takes over the loops of list, in order (held_ takes them before index_ files them).
    explicit LoopNest(PlotShapeList& list) : index_((held_.Append(&list), held_))
    {
        for (uint32_t p = 0; p < index_.Size(); ++p)
            if (index_.Box(p).IsInvalid()) unbounded_.push_back(p);
    }

    bool Empty() const { return held_.Count() == 0; }
    // Gives back the loops left, in order, at the end of list.
    void GiveBack(PlotShapeList& list) { list.Append(&held_); }

    // Takes the outermost loop out (the first loop, replaced by every later one whose bounds
    // contain it) and moves the loops inside it to the end of inner; both keep their order.
    PlotShape* TakeOutermost(PlotShapeList& inner)
    {
        while (index_.Moved(first_)) ++first_;
        uint32_t outerAt = first_;
        for (uint32_t next = LaterContainer(outerAt); next != kNone; next = LaterContainer(outerAt)) outerAt = next;
        const PlotShape& outerShape = index_.Shape(outerAt);
        const CArea box = index_.Box(outerAt);
        PlotShapeList taken;
        index_.MoveOut(outerAt, taken);
        // The loops within its box are inside; those of another box than its own need the test.
        std::vector<uint32_t> within;
        Within(box, within);
        std::vector<uint8_t> in(within.size(), 0);
        std::vector<size_t> tested;
        for (size_t k = 0; k < within.size(); ++k) {
            if (index_.Box(within[k]) == box)
                in[k] = 1;
            else
                tested.push_back(k);
        }
        std::optional<LoopScanIndex> scan;
        // The outer loop is filed by its segments when enough loops need the test; the walk over
        // its points gives the same crossings.
        if (LoopScanIndex::PaysFor(outerShape.GetTolPtNum(), tested.size())) scan.emplace(outerShape);
        const auto inside = [&](const CFloatPoint& p) {
            return (scan ? outerShape.PtIsInLoop(p, *scan) : outerShape.PtIsInLoop(p)) != 0;
        };
        // Many tests run side by side on the worker threads: they only read the outer loop and
        // its index.
        const auto test = [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k)
                in[tested[k]] = inside(TestPoint(index_.Shape(within[tested[k]]))) ? 1 : 0;
        };
        if (tested.size() >= 2 * kMinTestsPerRun)
            ForEachIndexRun(tested.size(), kMinTestsPerRun, ShapeWorkerThreads(0), test);
        else
            test(0, tested.size());
        for (size_t k = 0; k < within.size(); ++k)
            if (in[k]) index_.MoveOut(within[k], inner);
        PlotShape* outer = taken.HeadShape();
        outer->GoOut();
        return outer;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The first loop after place whose bounds contain those of the loop at place, or kNone.
    // Bounds that contain a box meet it; bounds of no points are within every box.
    uint32_t LaterContainer(uint32_t place)
    {
        const CArea& box = index_.Box(place);
        if (box.IsInvalid()) {
            for (uint32_t p = place + 1; p < index_.Size(); ++p)
                if (!index_.Moved(p)) return p;
            return kNone;
        }
        index_.Meeting(box, candidates_);
        for (uint32_t p : candidates_)
            if (p > place && box.IsInBox(index_.Box(p))) return p;
        return kNone;
    }
    // The loops left whose bounds lie within box, in order, into places.
    void Within(const CArea& box, std::vector<uint32_t>& places)
    {
        places.clear();
        if (!box.IsInvalid()) {
            index_.Meeting(box, candidates_);
            for (uint32_t p : candidates_)
                if (!index_.Box(p).IsInvalid() && index_.Box(p).IsInBox(box)) places.push_back(p);
        }
        const size_t met = places.size();
        for (uint32_t p : unbounded_)
            if (!index_.Moved(p)) places.push_back(p);
        std::inplace_merge(places.begin(), places.begin() + static_cast<ptrdiff_t>(met), places.end());
    }

    PlotShapeList held_;
    ShapeBoxIndex index_;
    // The places of loops with bounds of no points, ascending.
    std::vector<uint32_t> unbounded_;
    uint32_t first_ = 0;
    std::vector<uint32_t> candidates_;
};

// Appends the inner loops to group in nesting order: the outermost of them, then the loops
// inside that one, and so on. Its own stack, so any depth of nesting fits.
void LoopSort(PlotShapeList& inner, PlotShapeList& group)
{
    std::vector<std::unique_ptr<LoopNest>> pending;
    pending.push_back(std::make_unique<LoopNest>(inner));
    while (!pending.empty()) {
        if (pending.back()->Empty()) {
            pending.pop_back();
            continue;
        }
        PlotShapeList deeper;
        group.AddTail(pending.back()->TakeOutermost(deeper));
        if (deeper.Count() > 0) pending.push_back(std::make_unique<LoopNest>(deeper));
    }
}

}  // namespace

int CLoopFinder::FileAllLargeLoops(PlotShapeList& loops, OL_List& groups, PlotShape*& frame)
{
    frame = nullptr;
    const double allArea = loops.CalArea(0).Area();
    auto left = std::make_unique<LoopNest>(loops);
    bool first = true;
    while (!left->Empty()) {
        PlotShapeList inner;
        PlotShape* outer = left->TakeOutermost(inner);
        if (first && outer->GetArea().Area() >= kFrameShare * allArea && outer->IsRect()) {
            frame = outer;
            // The loops inside the frame follow the others.
            PlotShapeList rest;
            left->GiveBack(rest);
            rest.Append(&inner);
            left = std::make_unique<LoopNest>(rest);
            first = false;
            continue;
        }
        first = false;
        auto* group = new PlotLoop;
        group->Shapes().AddTail(outer);
        LoopSort(inner, group->Shapes());
        group->CalArea(0);
        groups.AddTail(group);
    }
    return 0;
}

std::vector<size_t> CLoopFinder::StripOrder(const std::vector<CArea>& boxes, int32_t band)
{
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A band of no width has no strips: the order stays as it is.
    if (band <= 0) return order;
    const int64_t width = static_cast<int64_t>(band) * kUnitsPerMm;
    struct Placed {
        int64_t strip;
        int32_t ymax;
    };
    std::vector<Placed> placed(boxes.size());
    // The first strip whose right edge k × width is at or right of the group's right edge,
    // computed per group so far-apart groups need no walk over empty strips.
    for (size_t i = 0; i < boxes.size(); ++i) placed[i] = {strip_rows::FirstBandAtOrAbove(boxes[i].xmax, width), boxes[i].ymax};
    std::stable_sort(order.begin(), order.end(), [&placed](size_t a, size_t b) {
        return placed[a].strip != placed[b].strip ? placed[a].strip < placed[b].strip : placed[a].ymax < placed[b].ymax;
    });
    return order;
}

void CLoopFinder::SortPlotLoop(OL_List& groups, int32_t band)
{
    if (band <= 0 || groups.Count() == 0) return;
    std::vector<OL_Object*> all;
    std::vector<CArea> boxes;
    for (OL_Object* g = groups.GetHead(); g; g = groups.GetNext(g)) {
        all.push_back(g);
        boxes.push_back(*static_cast<PlotLoop*>(g)->GetArea());
    }
    for (size_t i : StripOrder(boxes, band)) {
        all[i]->GoOut();
        groups.AddTail(all[i]);
    }
}
