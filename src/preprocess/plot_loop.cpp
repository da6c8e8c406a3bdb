// PlotLoop: collecting the shapes inside a piece, and cutting a piece at a vertical line.
//
// GetShapeInList goes through the loops in waves of consecutive loops (one loop alone makes a
// wave of one). For every loop of a wave the worker threads test the shapes that meet its box
// and that no loop before the wave took; the loops of the wave then take, in turn and in list
// order, those that passed and that no loop before them in the wave took. A shape's test
// against a loop does not depend on what the other loops took, so each loop takes exactly
// what it takes with the loops worked on one after the other, on any number of threads.
#include "preprocess/plot_loop.h"

#include "plotmodel/loop_scan_index.h"
#include "plotmodel/shape_box_index.h"
#include "plotmodel/shape_runs.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace {

// Loops per wave: enough to keep the threads busy, few enough that the shapes an earlier
// loop of the wave takes are seldom tested again by a later one.
constexpr size_t kLoopsPerWave = 32;
// Shapes per run of tests, and per run of the table below: a large loop's shapes are tested
// on several threads.
constexpr uint32_t kShapesPerRun = 1024;

// The LoopTestX and LoopTestCrossings of the shapes of an index, by place, found once for all
// the loops that test a shape.
class LoopTestTable {
public:
    explicit LoopTestTable(const ShapeBoxIndex& index)
        : index_(index), x_(index.Size()), first_(index.Size()), count_(index.Size()), known_(index.Size(), 0)
    {
    }

    // Works out the entries of every shape at once, on threads.
    void AddAll(int threads)
    {
        std::vector<uint32_t> all(index_.Size());
        for (uint32_t p = 0; p < index_.Size(); ++p) all[p] = p;
        Add(std::move(all), threads);
    }
    // Works out the entries of the places of every list of tests not known yet, on threads.
    template <class Tests>
    void AddTested(const Tests& tests, int threads)
    {
        std::vector<uint32_t> fresh;
        for (const auto& t : tests)
            for (uint32_t place : t.places)
                if (!known_[place]) {
                    known_[place] = 1;
                    fresh.push_back(place);
                }
        if (!fresh.empty()) Add(std::move(fresh), threads);
    }

    float X(uint32_t place) const { return x_[place]; }
    std::span<const float> Crossings(uint32_t place) const { return {ys_.data() + first_[place], count_[place]}; }

private:
    // Works out the entries of the places fresh (each once) and marks them known.
    void Add(std::vector<uint32_t> fresh, int threads)
    {
        for (uint32_t place : fresh) known_[place] = 1;
        const size_t runs = (fresh.size() + kShapesPerRun - 1) / kShapesPerRun;
        std::vector<std::vector<float>> ys(runs);
        RunShapeRuns(static_cast<int>(runs), threads, [&](int run, ShapeRunControl&) {
            CArray<float> crossings;
            std::vector<float>& out = ys[static_cast<size_t>(run)];
            const size_t from = static_cast<size_t>(run) * kShapesPerRun;
            for (size_t k = from; k < std::min(fresh.size(), from + kShapesPerRun); ++k) {
                const uint32_t p = fresh[k];
                x_[p] = index_.Shape(p).LoopTestX();
                index_.Shape(p).LoopTestCrossings(crossings);
                first_[p] = static_cast<uint32_t>(out.size());
                count_[p] = static_cast<uint32_t>(crossings.GetSize());
                out.insert(out.end(), crossings.begin(), crossings.end());
            }
        }, {});
        // Each run's entries start where the runs before it end in ys_.
        for (size_t run = 0; run < runs; ++run) {
            const uint32_t base = static_cast<uint32_t>(ys_.size());
            const size_t from = run * kShapesPerRun;
            for (size_t k = from; k < std::min(fresh.size(), from + kShapesPerRun); ++k) first_[fresh[k]] += base;
            ys_.insert(ys_.end(), ys[run].begin(), ys[run].end());
        }
    }

    const ShapeBoxIndex& index_;
    std::vector<float> x_;
    // The crossings of place p are ys_[first_[p]] .. ys_[first_[p] + count_[p]].
    std::vector<uint32_t> first_;
    std::vector<uint32_t> count_;
    std::vector<char> known_;
    std::vector<float> ys_;
};

// One loop of a wave: its outer loop, the places of the shapes it tests (those left in the
// index whose box meets the outer loop's, ascending) and which of them lie inside.
struct LoopTests {
    const PlotShape* outer = nullptr;
    // The outer loop filed by its segments, when that pays for its tests; else it is walked,
    // which gives the same crossings.
    std::optional<LoopScanIndex> scan;
    std::vector<uint32_t> places;
    std::vector<char> inside;

    void Prepare(const PlotLoop& loop, const ShapeBoxIndex& index)
    {
        outer = loop.GetLargestLoop();
        if (!outer) return;
        index.Meeting(outer->GetArea(), places);
        inside.assign(places.size(), 0);
        if (LoopScanIndex::PaysFor(outer->GetTolPtNum(), places.size())) scan.emplace(*outer);
    }

    // Tests places[from] .. places[to] against the outer loop.
    void Test(size_t from, size_t to, const LoopTestTable& table)
    {
        CArray<float> crossings;
        for (size_t i = from; i < to; ++i) {
            const std::span<const float> inner = table.Crossings(places[i]);
            if (inner.empty()) continue;
            const float x = table.X(places[i]);
            crossings.RemoveAll();
            if (scan)
                scan->CalCrossings(x, crossings);
            else
                outer->CalCrossings(x, crossings);
            inside[i] = static_cast<char>(
                PlotShape::IsInsideCrossings(inner, {crossings.GetData(), static_cast<size_t>(crossings.GetSize())}));
        }
    }
};

// GetShapeInList for the loops of order in turn, on threads worker threads; proceed as
// PlotLoop::GetShapeInList says.
bool TakeShapesInside(std::span<PlotLoop* const> order, PlotShapeList& shapes, int threads,
                      const std::function<bool(int percent)>& proceed)
{
    if (shapes.Count() == 0) return true;
    ShapeBoxIndex index(shapes);
    // Several loops: every shape's entry at once, which keeps the threads busiest; one loop:
    // only those of the shapes it tests.
    LoopTestTable table(index);
    if (order.size() > 1) table.AddAll(threads);
    struct Run {
        size_t loop, from, to;
    };
    std::vector<Run> runs;
    for (size_t wave = 0; wave < order.size(); wave += kLoopsPerWave) {
        if (proceed && !proceed(static_cast<int>(100 * wave / order.size()))) return false;
        const size_t count = std::min(kLoopsPerWave, order.size() - wave);
        std::vector<LoopTests> tests(count);
        RunShapeRuns(static_cast<int>(count), threads, [&](int k, ShapeRunControl&) {
            tests[static_cast<size_t>(k)].Prepare(*order[wave + static_cast<size_t>(k)], index);
        }, {});
        table.AddTested(tests, threads);
        runs.clear();
        for (size_t k = 0; k < count; ++k)
            for (size_t from = 0; from < tests[k].places.size(); from += kShapesPerRun)
                runs.push_back({k, from, std::min(tests[k].places.size(), from + kShapesPerRun)});
        RunShapeRuns(static_cast<int>(runs.size()), threads, [&](int r, ShapeRunControl&) {
            const Run& run = runs[static_cast<size_t>(r)];
            tests[run.loop].Test(run.from, run.to, table);
        }, {});
        for (size_t k = 0; k < count; ++k)
            for (size_t i = 0; i < tests[k].places.size(); ++i)
                if (tests[k].inside[i] && !index.Moved(tests[k].places[i]))
                    index.MoveOut(tests[k].places[i], order[wave + k]->Shapes());
    }
    return true;
}

}  // namespace

void PlotLoop::GetShapeInList(PlotShapeList& shapes)
{
    PlotLoop* self = this;
    TakeShapesInside({&self, 1}, shapes, 1, {});
}

bool PlotLoop::GetShapeInList(OL_List& loops, PlotShapeList& shapes, int threads,
                              const std::function<bool(int percent)>& proceed)
{
    std::vector<PlotLoop*> order;
    for (OL_Object* o = loops.GetHead(); o; o = loops.GetNext(o)) order.push_back(static_cast<PlotLoop*>(o));
    return TakeShapesInside(order, shapes, threads, proceed);
}

void PlotLoop::GetShapeInListAndSort(PlotShapeList& shapes)
{
    PlotShape* outer = GetLargestLoop();
    if (!outer) return;
    // The group's bounds as they stand when the call begins.
    const CArea bounds = shapes_.GetArea();
    for (PlotShape* s = shapes.HeadShape(); s;) {
        PlotShape* next = shapes.ShapeAfter(s);
        const CArea& box = s->GetArea();
        if (box.IsInBox(bounds)) {
            PlotShape* behind = outer;
            for (PlotShape* g = static_cast<PlotShape*>(shapes_.GetTail()); g && g != outer;
                 g = static_cast<PlotShape*>(shapes_.GetPres(g)))
                if (box.IsInBox(g->GetArea())) {
                    behind = g;
                    break;
                }
            s->GoOut();
            shapes_.InsertBehind(s, behind);
        }
        s = next;
    }
}

void PlotLoop::Split(int32_t x, PlotLoop& left, PlotLoop& right) const
{
    for (PlotShape* s = shapes_.HeadShape(); s; s = shapes_.ShapeAfter(s)) s->CutByVLine(x, &left.shapes_, &right.shapes_);
    left.CalArea(1);
    right.CalArea(1);
}
