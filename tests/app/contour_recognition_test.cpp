// The pen filter that takes a job's half-cut work apart: which shapes it moves, in what order,
// the bounds it gives, and its run over many shapes on worker threads.
#include "app/contour_recognition.h"

#include "app/shape_moves.h"
#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A two-point stroke from (x, 0) to (x + 10, y) whose bounds were never worked out.
PlotShape* Stroke(float x, float y, int mau, int rec, int pen)
{
    auto* s = new PlotShape;
    s->AddPoint(x, 0.0f, 1);
    s->AddPoint(x + 10.0f, y, 0);
    s->SetMauIndex(static_cast<unsigned char>(mau));
    s->SetRecIndex(static_cast<unsigned char>(rec));
    s->SetPenIndex(pen);
    return s;
}

// The x at which each shape of list starts, in order.
std::vector<float> Starts(const PlotShapeList& list)
{
    std::vector<float> xs;
    for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) xs.push_back(s->Start().x);
    return xs;
}

constexpr int kNone = PlotShape::kDefaultMauIndex;
// Pens 2 and 7 are marked 1; pen 3's 2 and pen 4's 3 mark other tools.
constexpr uint8_t kPenTable[8] = {0, 1, 2, 3, 0, 0, 1, 0};

TEST(MoveSelectedPensToList, MovesTheHalfCutWorkInOrderBehindTargetsShapesWithTheirBoundsWorkedOut)
{
    struct Case {
        int mau, rec, pen;
        bool moves;
    };
    const Case cases[] = {
        {5, kNone, 1, true},      // half cut by its mau index, whatever its pen
        {kNone, 5, 0, true},      // by its rec index
        {kNone, kNone, 2, true},  // by its pen, marked 1
        {kNone, kNone, 7, true},
        {kNone, kNone, 3, false},  // a pen marked for another tool
        {kNone, kNone, 4, false},
        {kNone, kNone, 1, false},  // a pen marked 0
        {2, 4, 1, false},          // other mau and rec indices
        {kNone, kNone, 0, false},  // pens outside 1-8 are looked up nowhere
        {kNone, kNone, 9, false},
        {kNone, kNone, -1, false},
        {8, kNone, 2, true},  // a kept-whole shape of a marked pen too
    };
    PlotShapeList list, target;
    // target already holds a shape, whose bounds count again.
    target.AddTail(Stroke(-500.0f, -30.0f, kNone, kNone, 1));
    std::vector<float> moved{-500.0f}, stayed;
    float x = 0.0f;
    for (const Case& c : cases) {
        list.AddTail(Stroke(x, 20.0f + x, c.mau, c.rec, c.pen));
        (c.moves ? moved : stayed).push_back(x);
        x += 100.0f;
    }
    const CArea bounds = MoveSelectedPensToList(kPenTable, list, target);
    EXPECT_EQ(Starts(target), moved);
    EXPECT_EQ(Starts(list), stayed);
    // From the held stroke at x -500 (down to y -30) to the last moved stroke, x 1100.
    EXPECT_EQ(bounds, CArea(-500, -30, 1110, 1120));
    EXPECT_EQ(target.GetArea(), bounds);
    for (PlotShape* s = target.HeadShape(); s; s = target.ShapeAfter(s)) EXPECT_EQ(s->GetStoredIn(), &target);

    // Nothing to move: target stays empty with the box of nothing.
    PlotShapeList none, empty;
    none.AddTail(Stroke(0.0f, 5.0f, kNone, kNone, 1));
    EXPECT_EQ(MoveSelectedPensToList(kPenTable, none, empty), CArea());
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(none.Count(), 1);
}

// Enough shapes to be looked at in many runs: every thread count moves what the plain filter
// moves, in the same order; the aside list takes its shapes first; a stop moves nothing.
TEST(MoveSelectedPensToList, OnWorkerThreadsMovesWhatOneWalkMovesAndSetsAsideFirst)
{
    constexpr int kShapes = 20000;
    const auto fill = [](PlotShapeList& list) {
        for (int i = 0; i < kShapes; ++i) {
            const int mau = i % 11 == 0 ? 8 : i % 17 == 0 ? 5 : kNone;
            list.AddTail(Stroke(static_cast<float>(i), static_cast<float>(i % 50), mau, i % 23 == 0 ? 5 : kNone, i % 10));
        }
    };
    const auto keptWhole = [](const PlotShape& s) { return s.GetMauIndex() == 8; };
    // What one walk gives: kept-whole shapes aside, then the filter on the others.
    PlotShapeList plainList, plainAside, plainTarget;
    fill(plainList);
    MoveShapesIf(plainList, plainAside, keptWhole);
    const CArea plainBounds = MoveSelectedPensToList(kPenTable, plainList, plainTarget);
    ASSERT_GT(plainTarget.Count(), 1000);
    ASSERT_GT(plainAside.Count(), 1000);

    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        PlotShapeList list, aside, target;
        fill(list);
        PenFilterRun run;
        run.threads = threads;
        run.aside = &aside;
        run.setAside = keptWhole;
        const std::optional<CArea> bounds = MoveSelectedPensToList(kPenTable, list, target, run);
        ASSERT_TRUE(bounds.has_value());
        EXPECT_EQ(*bounds, plainBounds);
        EXPECT_EQ(Starts(target), Starts(plainTarget));
        EXPECT_EQ(Starts(aside), Starts(plainAside));
        EXPECT_EQ(Starts(list), Starts(plainList));

        PlotShapeList stopped, stoppedTarget;
        fill(stopped);
        run.aside = nullptr;
        run.proceed = [] { return false; };
        EXPECT_FALSE(MoveSelectedPensToList(kPenTable, stopped, stoppedTarget, run).has_value());
        EXPECT_EQ(stopped.Count(), kShapes);
        EXPECT_EQ(stoppedTarget.Count(), 0);
    }
}

}  // namespace
