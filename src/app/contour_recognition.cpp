// Contour recognition with the loop finder, and the half-cut pen filter.
#include "app/contour_recognition.h"

#include "platform/freed_memory.h"
#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_list.h"
#include "plotmodel/shape_runs.h"
#include "preprocess/loop_finder.h"
#include "preprocess/plot_loop.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

constexpr float kContourTolerance = 2.1f;
constexpr float kClusterTolerance = 2.2f;
constexpr float kBreakAngleDeg = 20.0f;
constexpr int32_t kLoopBandMm = 500;
constexpr int32_t kOpenOrderBand = 12000;
constexpr int64_t kSmallLoopArea = 100;
// Recognition on open: the first tolerance, the widening rounds' first tolerance, their step
// and the tolerance at which they stop; the rec index of an outline, the mau index of what
// lies inside it.
constexpr float kOpenFirstTolerance = 0.9f;
constexpr float kOpenWideningStart = 1.9f;
constexpr float kOpenWideningStep = 1.0f;
constexpr float kOpenWideningEnd = 40.0f;
constexpr unsigned char kOutlineRecIndex = 4;
constexpr unsigned char kInsideMauIndex = 1;
// The mau or rec index that marks a shape as half-cut work for the pen filter.
constexpr int kHalfCutIndex = 5;
// Where the clustered recognition's progress stands once the contours are found, the open
// strokes clustered and the shapes inside the loops found.
constexpr int kContoursFoundPercent = 70;
constexpr int kClustersFoundPercent = 75;
constexpr int kShapesInLoopsPercent = 95;

// Steps shared by both recognisers: closed shapes to closed, the rest to open, then the
// contours whose box repeats an earlier one deleted. progress hears the second pass at half
// way; false when it stopped them.
bool FindClosedContours(CLoopFinder& finder, PlotShapeList& list, PlotShapeList& closed, PlotShapeList& open,
                        const PreparationProgress& progress)
{
    if (!FindLoopsTwoPasses(finder, list, closed, open, kContourTolerance, {},
                            [&progress](size_t pass) { return ContinuePreparation(progress, pass == 0 ? 0 : 50); }))
        return false;
    struct BoxHash {
        size_t operator()(const CArea& b) const
        {
            uint64_t h = static_cast<uint32_t>(b.xmin);
            for (int32_t v : {b.ymin, b.xmax, b.ymax}) h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<uint32_t>(v);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    std::unordered_set<CArea, BoxHash> seen;
    for (PlotShape* s = closed.HeadShape(); s;) {
        PlotShape* next = closed.ShapeAfter(s);
        if (!seen.insert(s->GetArea()).second) delete s;
        s = next;
    }
    return ContinuePreparation(progress, 100);
}

int64_t BoxArea(const CArea& box)
{
    return (static_cast<int64_t>(box.xmax) - box.xmin) * (static_cast<int64_t>(box.ymax) - box.ymin);
}

// Takes every group of one shape whose box is below kSmallLoopArea out of loops: its shape
// goes to open, the group is deleted. Such a contour is no piece.
void MoveSmallLoneLoopsToOpen(OL_List& loops, PlotShapeList& open)
{
    for (OL_Object* o = loops.GetHead(); o;) {
        OL_Object* next = loops.GetNext(o);
        auto* loop = static_cast<PlotLoop*>(o);
        PlotShape* only = loop->Shapes().HeadShape();
        if (loop->Shapes().Count() == 1 && BoxArea(only->GetArea()) < kSmallLoopArea) {
            only->GoOut();
            open.AddTail(only);
            delete loop;
        }
        o = next;
    }
}

// The half-cut work: mau or rec index 5, or a pen 1-8 that the pen table marks with 1.
bool IsSelectedPenShape(const PlotShape& shape, const uint8_t penTable[8])
{
    const int pen = shape.GetPenIndex();
    return shape.GetMauIndex() == kHalfCutIndex || shape.GetRecIndex() == kHalfCutIndex ||
           (pen >= 1 && pen <= 8 && penTable[pen - 1] == 1);
}

}  // namespace

bool FindLoopsTwoPasses(CLoopFinder& finder, PlotShapeList& list, PlotShapeList& closed, PlotShapeList& open,
                        float tol, const std::vector<float>& widening, const std::function<bool(size_t pass)>& proceed)
{
    // A stop while the closed shapes are taken or the strokes broken leaves them all open.
    if (!finder.LoopGet(list, closed, tol, [&proceed] { return !proceed || proceed(0); }) || (proceed && !proceed(0))) {
        open.Append(&list);
        return false;
    }
    finder.BreakAtAngle(list, kBreakAngleDeg, [&proceed] { return !proceed || proceed(0); });
    if (proceed && !proceed(0)) {
        open.Append(&list);
        return false;
    }
    // The loop finder leaves the strokes it does not join as they were: one run of rounds
    // gives what a call per pass on the strokes the pass before left gives.
    std::vector<float> passes{tol, tol};
    passes.insert(passes.end(), widening.begin(), widening.end());
    return finder.LoopFinderRounds(list, closed, open, passes, proceed);
}

bool RecogniseContourPlain(PlotShapeList& list, const PreparationProgress& progress)
{
    CLoopFinder finder;
    PlotShapeList closed, open;
    const FreeLeftInBackground leftOver(closed, open);
    if (!FindClosedContours(finder, list, closed, open, progress)) return false;
    list.Clear();
    list.Append(&open);
    list.Append(&closed);
    list.CalArea(1);
    return true;
}

bool RecogniseContourWithClusters(PlotShapeList& list, OL_List& loops, PlotShape*& outer, int threads,
                                  const PreparationProgress& progress)
{
    CLoopFinder finder;
    PlotShapeList closed, open, clusters;
    const FreeLeftInBackground leftOver(closed, open, clusters);
    outer = nullptr;
    if (!FindClosedContours(finder, list, closed, open, PartOfProgress(progress, 0, kContoursFoundPercent)))
        return false;
    finder.FileAllLargeLoops(closed, loops, outer);
    finder.SortPlotLoop(loops, kLoopBandMm);
    MoveSmallLoneLoopsToOpen(loops, open);
    // A stop from here on also frees the frame, which is in no list yet.
    const auto stopped = [&outer] {
        delete outer;
        outer = nullptr;
        return false;
    };
    if (!ContinuePreparation(progress, kContoursFoundPercent)) return stopped();
    const bool clustered = finder.CurveClusterFind(
        open, clusters, kClusterTolerance, [&progress] { return ContinuePreparation(progress, kContoursFoundPercent); });
    open.Append(&clusters);
    if (!clustered || !ContinuePreparation(progress, kClustersFoundPercent) ||
        !PlotLoop::GetShapeInList(loops, open, threads,
                                  PartOfProgress(progress, kClustersFoundPercent, kShapesInLoopsPercent)))
        return stopped();
    open.OrderByArea(kOpenOrderBand);
    list.Append(&open);
    CalAreaInRuns(list, threads);
    return ContinuePreparation(progress, 100) || stopped();
}

void RecogniseContourOnOpen(PlotShapeList& list)
{
    CLoopFinder finder;
    PlotShapeList closed, open;
    // The widening rounds: 1.9, 2.9, ... 39.9 while strokes stay open. The count, not the
    // float sum, ends the rounds, so no rounding adds or drops one.
    const int rounds = static_cast<int>((kOpenWideningEnd - kOpenWideningStart) / kOpenWideningStep) + 1;
    std::vector<float> widening;
    for (int round = 0; round < rounds; ++round)
        widening.push_back(kOpenWideningStart + static_cast<float>(round) * kOpenWideningStep);
    FindLoopsTwoPasses(finder, list, closed, open, kOpenFirstTolerance, widening);
    OL_List loops;
    PlotShape* outer = nullptr;
    finder.FileAllLargeLoops(closed, loops, outer);
    finder.SortPlotLoop(loops, kLoopBandMm);
    MoveSmallLoneLoopsToOpen(loops, open);
    for (OL_Object* o = loops.GetHead(); o; o = loops.GetNext(o)) {
        PlotShapeList& shapes = static_cast<PlotLoop*>(o)->Shapes();
        PlotShape* outline = shapes.HeadShape();
        if (!outline) continue;
        outline->SetRecIndex(kOutlineRecIndex);
        for (PlotShape* s = shapes.ShapeAfter(outline); s; s = shapes.ShapeAfter(s)) s->SetMauIndex(kInsideMauIndex);
    }
    PlotLoop::GetShapeInList(loops, open);
    // Anything the finder left in closed (none groups no loop) stays with the job.
    open.Append(&closed);
    if (outer) {
        if (!outer->IsRect()) outer->SetRecIndex(kOutlineRecIndex);
        list.AddTail(outer);
    }
    list.Append(&open);
    for (OL_Object* o = loops.GetHead(); o; o = loops.GetNext(o)) {
        PlotShapeList& shapes = static_cast<PlotLoop*>(o)->Shapes();
        while (OL_Object* last = shapes.GetTail()) {
            shapes.GoOut(last);
            list.AddTail(last);
        }
    }
    loops.Clear();
    list.CalArea(1);
}

CArea MoveSelectedPensToList(const uint8_t penTable[8], PlotShapeList& list, PlotShapeList& target)
{
    return *MoveSelectedPensToList(penTable, list, target, PenFilterRun{});
}

std::optional<CArea> MoveSelectedPensToList(const uint8_t penTable[8], PlotShapeList& list, PlotShapeList& target,
                                            const PenFilterRun& run)
{
    enum : size_t { kStays, kSelected, kAside };
    const bool targetHeldShapes = target.Count() > 0;
    PlotShapeList stays;
    PlotShapeList* into[] = {&stays, &target, run.aside};
    const size_t lists = run.aside ? 3 : 2;
    // The moved shapes' bounds are worked out as they are picked, on the threads.
    const std::vector<CArea> bounds = PartitionInRuns(list, into, lists, run.threads, [&](PlotShape& s) -> size_t {
        if (run.aside && run.setAside && run.setAside(s)) return kAside;
        if (!IsSelectedPenShape(s, penTable)) return kStays;
        s.CalArea();
        return kSelected;
    }, nullptr, run.proceed);
    if (bounds.empty()) return std::nullopt;
    list.Append(&stays);
    if (target.Count() == 0) return target.CalArea(0);
    // What target held before is worked out again too.
    if (targetHeldShapes) return CalAreaInRuns(target, run.threads);
    target.SetArea(bounds[kSelected]);
    return bounds[kSelected];
}
