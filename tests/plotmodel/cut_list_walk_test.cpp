// The print traversal walked group by group: codes, point groups, depths and pulse totals.
#include "plotmodel/plot_shape_cut_list.h"

#include "traversal_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace plot_fixtures;
namespace R = GetNextPathResult;

// Builds one expected walk group from a result code and the points that call should yield, so each
// expected list reads like the walk it describes.
Group G(int code, std::vector<CPoint> pts) { return {code, std::move(pts)}; }

// A knife job (MauIndex 2) cut at depth 20 of the four depths 10, 20, 30, 40.
void MakeKnifeJob(PlotShapeCutList& l)
{
    // The coordinates truncate toward zero: 100.7 becomes 100, 300.9 becomes 300 and -0.7 becomes
    // 0, which is why the expected groups hold whole numbers only.
    AddShape(l, {{100.7f, 200.2f}, {300.9f, 200.5f}, {300.2f, -0.7f}}, CutModeIndex::kCut);
    l.InitPrint(10, 20, 30, 40);
    // Head and reported position both at the origin with depth 0, so the walk opens with a travel
    // from (0, 0) and needs no depth step before it.
    l.SetHeadPosition(0, 0, 0);
    l.SetReportedPosition(0, 0, 0);
}

TEST(CutListWalk, KnifeJobGivesTravelLowerPathRaiseThenFinishes)
{
    PlotShapeCutList l;
    MakeKnifeJob(l);
    // 600 matches counting each segment by its larger axis difference: 200 for the travel to (100,
    // 200), then 200 and 200 along the cut.
    EXPECT_EQ(l.GetToltalPulseNum(), 600) << "before the walk no plunge is counted";
    EXPECT_EQ(l.GetToltalPulseNum_at(), 600);
    EXPECT_EQ(l.GetCurveTotal(), 1);

    std::vector<Group> expected = {
        G(R::kTravel, {{0, 0}, {100, 200}}),
        Depth(-20),
        G(CutModeIndex::kCut, {{100, 200}, {300, 200}, {300, 0}}),  // -0.7 truncates to 0
        Depth(20),
        G(R::kNoShapeLeft, {}),
    };
    // One call at a time until kNoShapeLeft; the depth groups sit between the motion groups in the
    // order the head must carry them out.
    EXPECT_EQ(WalkDepth(l), expected);
    EXPECT_TRUE(l.IsFinished());
    CArray<CPoint> g;
    // After kNoShapeLeft the next call reports kFinished and appends nothing.
    EXPECT_EQ(l.GetNextPath(g), R::kFinished);
    EXPECT_EQ(g.GetSize(), 0);

    ASSERT_NE(l.GetHead(), nullptr);
    // The walk leaves the depth it used on the shape, so the head shape now carries -20.
    EXPECT_EQ(static_cast<PlotShape*>(l.GetHead())->GetZLen()[0], -20);
    // 640 is 600 plus 20 for the plunge and 20 for the raise; the plain total stays at 600 because
    // it counts no depth moves.
    EXPECT_EQ(l.GetToltalPulseNum(), 640) << "the plunge and the raise count once walked";
    EXPECT_EQ(l.GetToltalPulseNum_at(), 600);
    EXPECT_EQ(l.GetCurveOrdinal(), 1) << "the count leaves the cursor on the first shape";
    // With one curve and the ordinal at 1, progress is 1 / 1.
    EXPECT_FLOAT_EQ(l.GetPercentage(), 1.0f);
}

TEST(CutListWalk, AStartInOnePassGivesWhatItsStepsGive)
{
    // Two shapes of one and three sub-polylines (one of a lone point), an empty shape, and
    // coordinates that truncate toward zero on both sides; once, and so often that the start
    // is worked out in runs, some of which begin right after an empty shape.
    int repeats = 1;
    // Captures repeats by reference, so setting it in the loop below changes how many copies each
    // build adds.
    const auto build = [&repeats](PlotShapeCutList& l) {
        for (int k = 0; k < repeats; ++k) {
            // The shift cycles through 0 to 6 so neighbouring copies differ and a run cannot match
            // by repeating one answer.
            const float shift = static_cast<float>(k % 7);
            AddShape(l, {{100.7f + shift, 200.2f}, {300.9f, 200.5f}, {300.2f, -0.7f - shift}}, CutModeIndex::kCut);
            PlotShape* several = NewShape({{-40.5f, 10.0f}, {-10.0f, 60.9f}}, CutModeIndex::kHalfCut);
            // Each AddPoint with 1 here opens a new sub-polyline, leaving (5, 5) as a lone point;
            // AddPointAtLastPl then extends the third one to (90, -20).
            several->AddPoint(5.0f, 5.0f, 1);
            several->AddPoint(70.0f, -20.0f, 1);
            several->AddPointAtLastPl(90.0f, -20.0f);
            l.AddTail(several);
            // An empty shape closes each copy, so every copy after the first begins right after an
            // empty shape.
            l.AddTail(new PlotShape);
        }
    };
    struct Start {
        int32_t x, y, depth;
        int repeats;
    };
    // The origin, a start left of the job with a negative depth, one beyond it with a positive
    // depth, and the 6000-copy build where the start is worked out in runs.
    for (const Start& at : {Start{0, 0, 0, 1}, Start{-50, 30, -25, 1}, Start{400, 400, 12, 1}, Start{-50, 30, -25, 6000}}) {
        SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y << ", " << at.depth << " x" << at.repeats);
        repeats = at.repeats;
        PlotShapeCutList stepwise, fused;
        build(stepwise);
        build(fused);
        // The stepwise list computes its box explicitly; StartPrint has to leave the fused list
        // with the same xmin and ymax.
        stepwise.CalArea(1);
        stepwise.InitPrint(10, 20, 30, 40);
        stepwise.SetHeadPosition(at.x, at.y, at.depth);
        stepwise.SetReportedPosition(at.x, at.y, at.depth);
        stepwise.SetCurrentDepth(at.depth);
        // StartPrint does the four setup steps in one call and returns both pulse totals, which
        // must equal what the separate getters report.
        const PlotShapeCutList::StartPulses pulses = fused.StartPrint(10, 20, 30, 40, at.x, at.y, at.depth);
        EXPECT_EQ(pulses.withDepth, stepwise.GetToltalPulseNum());
        EXPECT_EQ(pulses.plain, stepwise.GetToltalPulseNum_at());
        EXPECT_EQ(fused.GetArea().xmin, stepwise.GetArea().xmin);
        EXPECT_EQ(fused.GetArea().ymax, stepwise.GetArea().ymax);
        EXPECT_EQ(fused.GetReportedPosition(), stepwise.GetReportedPosition());
        EXPECT_EQ(fused.GetCurrentDepth(), at.depth);
        // Beyond the totals, the fused list must walk group for group like the stepwise one.
        EXPECT_EQ(WalkDepth(fused), WalkDepth(stepwise));
    }
    PlotShapeCutList empty;
    // With no shapes only the start depth of -7 counts: its size, 7, goes into withDepth and
    // nothing into plain.
    const PlotShapeCutList::StartPulses none = empty.StartPrint(10, 20, 30, 40, 5, 5, -7);
    EXPECT_EQ(none.withDepth, 7);
    EXPECT_EQ(none.plain, 0);
}

// One parameterised job: name becomes the test name suffix, build fills the list and calls
// InitPrint, expected is the whole walk.
struct WalkCase {
    const char* name;
    std::function<void(PlotShapeCutList&)> build;
    std::vector<Group> expected;
};

class CutListWalkCases : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CutListWalkCases, YieldsTheGroups)
{
    PlotShapeCutList l;
    GetParam().build(l);
    EXPECT_EQ(WalkDepth(l), GetParam().expected);
    CArray<CPoint> g;
    // Every case must end in kFinished once its expected groups are used up.
    EXPECT_EQ(l.GetNextPath(g), R::kFinished);
}

// Makes a shape of two sub-polylines with the given MauIndex; callers hand the pointer to a list
// through AddTail.
PlotShape* TwoPolylines(const Polyline& a, const Polyline& b, unsigned char mau)
{
    auto* s = new PlotShape;
    Fill(*s, {a, b});
    s->SetMauIndex(mau);
    return s;
}

const WalkCase kWalkCases[] = {
    {"ShapesThatJoinAreCutOnWithoutRaiseOrMove",
     [](PlotShapeCutList& l) {
         AddShape(l, {{0, 0}, {100, 0}}, CutModeIndex::kCut);
         // (100.4, 0.9) truncates to (100, 0), the end of the first shape, so the tool stays down
         // and cuts on.
         AddShape(l, {{100.4f, 0.9f}, {100, 100}}, CutModeIndex::kCut);
         // kCut takes the second depth, 20, so the single lowering and raising are 20 each.
         l.InitPrint(5, 20, 30, 40);
     },
     {Depth(-20), G(2, {{0, 0}, {100, 0}}), G(2, {{100, 0}, {100, 100}}), Depth(20), G(R::kNoShapeLeft, {})}},
    {"SubPolylinesThatMeetNeedNoMoveAndADrawingAtDepthZeroNoDepthChange",
     [](PlotShapeCutList& l) {
         l.AddTail(TwoPolylines({{0, 0}, {50, 0}}, {{50, 0}, {50, 50}}, PlotShape::kDefaultMauIndex));
         // The first depth is 0, so the default MauIndex draws with no depth group at all.
         l.InitPrint(0, 20, 30, 40);
     },
     {G(1, {{0, 0}, {50, 0}}), G(1, {{50, 0}, {50, 50}}), G(R::kNoShapeLeft, {})}},
    {"SubPolylinesApartAreRaisedMovedAndLowered",
     [](PlotShapeCutList& l) {
         l.AddTail(TwoPolylines({{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, CutModeIndex::kHalfCut));
         // kHalfCut takes the third depth, 7; the gap from (10, 0) to (20, 0) forces a raise,
         // travel and lowering between the sub-polylines.
         l.InitPrint(0, 0, 7, 0);
     },
     {Depth(-7), G(5, {{0, 0}, {10, 0}}), Depth(7), G(R::kTravel, {{10, 0}, {20, 0}}), Depth(-7),
      G(5, {{20, 0}, {30, 0}}), Depth(7), G(R::kNoShapeLeft, {})}},
    {"ALoweredToolAtJobStartIsRaisedFirst",
     [](PlotShapeCutList& l) {
         AddShape(l, {{10, 10}, {20, 10}});
         l.InitPrint(3, 20, 30, 40);
         // The head starts at (5, 5) at depth 12, so a depth step of 12 comes before the first
         // travel.
         l.SetHeadPosition(5, 5, 12);
         l.SetCurrentDepth(12);
     },
     {Depth(-12), G(R::kTravel, {{5, 5}, {10, 10}}), Depth(3), G(1, {{10, 10}, {20, 10}}), Depth(-3),
      G(R::kNoShapeLeft, {})}},
    {"ASubPolylineThatTruncatesToOnePointYieldsNoGroup",
     [](PlotShapeCutList& l) {
         // The first sub-polyline truncates to (0, 3) twice, one point, so its call yields
         // kNothingAppended with no points; the head already stands at (0, 3).
         l.AddTail(TwoPolylines({{-0.7f, 3.9f}, {0.2f, 3.1f}}, {{0, 3}, {-10.5f, 3}}, PlotShape::kDefaultMauIndex));
         l.InitPrint(0, 0, 0, 0);
         l.SetHeadPosition(0, 3, 0);
     },
     {G(R::kNothingAppended, {}), G(1, {{0, 3}, {-10, 3}}), G(R::kNoShapeLeft, {})}},
    {"ShapesWithoutPointsAreSkippedInsteadOfVisitingTheOrigin",
     [](PlotShapeCutList& l) {
         l.AddTail(new PlotShape);
         AddShape(l, {{10, 5}, {20, 5}});
         l.AddTail(new PlotShape);
         AddShape(l, {{20, 5}, {30, 5}});
         l.AddTail(new PlotShape);
         l.InitPrint(0, 0, 0, 0);
         // The head starts on the first shape's first point, so no travel group is expected; the
         // empty shapes yield no group of their own.
         l.SetHeadPosition(10, 5, 0);
     },
     {G(1, {{10, 5}, {20, 5}}), G(1, {{20, 5}, {30, 5}}), G(R::kNoShapeLeft, {})}},
    {"CutModesChooseDepthAndCodeAndJoinedShapesChangeDepthDirectly",
     [](PlotShapeCutList& l) {
         // kRaiseToolFirst comes back as code 99 with no depth step; kFourthDepth gives code 130
         // at depth 40, and MauIndex 7 gives code 1 at the first depth, 3.
         AddShape(l, {{0, 0}, {0, 100}}, CutModeIndex::kRaiseToolFirst);
         AddShape(l, {{0, 100}, {50, 100}}, CutModeIndex::kFourthDepth);
         AddShape(l, {{50, 100}, {60, 100}}, 7);
         // The shapes join end to start, so each depth change is a single step with no travel: 40
         // down, 43 between the fourth and first depths, 3 at the end.
         l.InitPrint(3, 20, 30, 40);
     },
     {G(99, {{0, 0}, {0, 100}}), Depth(-40), G(130, {{0, 100}, {50, 100}}), Depth(43), G(1, {{50, 100}, {60, 100}}),
      Depth(-3), G(R::kNoShapeLeft, {})}},
    {"RepeatedTruncatedPointsAreLeftOutOfAPath",
     [](PlotShapeCutList& l) {
         // 9.2 and 9.8 both truncate to 9 with y 0, so the repeated (9, 0) is dropped and the path
         // keeps three points.
         AddShape(l, {{0, 0}, {9.2f, 0}, {9.8f, 0.5f}, {20, 0}});
         l.InitPrint(0, 0, 0, 0);
     },
     {G(1, {{0, 0}, {9, 0}, {20, 0}}), G(R::kNoShapeLeft, {})}},
    {"AnEmptyListFinishesAtOnce", [](PlotShapeCutList& l) { l.InitPrint(1, 2, 3, 4); }, {G(R::kNoShapeLeft, {})}},
};

// The case name becomes the test name, so names hold letters only.
INSTANTIATE_TEST_SUITE_P(Jobs, CutListWalkCases, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CutListWalk, AOnePointSubPolylineJoinedAtDepthCountsNoPlunge)
{
    PlotShapeCutList l;
    auto* s = new PlotShape;
    // The middle sub-polyline is the lone point (10, 0), where both neighbours meet, so the tool
    // stays down across it.
    Fill(*s, {{{0, 0}, {10, 0}}, {{10, 0}}, {{10, 0}, {20, 0}}});
    s->SetMauIndex(CutModeIndex::kCut);
    l.AddTail(s);
    l.InitPrint(0, 20, 0, 0);
    // Motion keeps the motion and depth groups only, as the expected list without kNoShapeLeft
    // shows.
    std::vector<Group> walk = Motion(WalkDepth(l));
    std::vector<Group> expected = {Depth(-20), G(2, {{0, 0}, {10, 0}}), G(2, {{10, 0}, {20, 0}}), Depth(20)};
    EXPECT_EQ(walk, expected);
    // 60 is 20 to lower, 10 and 10 along the two cuts, and 20 to raise.
    EXPECT_EQ(l.GetToltalPulseNum(), 60);
}

// A dashed line is one shape of as many sub-polylines as dashes. Each call of a walk finds
// its place from where the last one stood, so such a shape is walked in linear time (looked
// up from the first sub-polyline on every call, 20000 dashes took hours).
TEST(CutListWalk, ADashedLineOfManyDashesIsWalkedWholeAndResumedQuickly)
{
    constexpr int kDashes = 20000;
    // One segment from (0, 0) to (400000, 0); dashes of 10 with gaps of 10 give one dash per 20
    // units, kDashes in all.
    const float line[] = {0, 0, 20.0f * kDashes, 0};
    structDash d;
    d.dash = 10;
    d.gap = 10;
    PlotShapeCutList l;
    PlotShape().Dash(l, d, 2, line);
    ASSERT_EQ(l.HeadShape()->GetPlNum(), kDashes);
    l.HeadShape()->SetMauIndex(CutModeIndex::kCut);
    // kCut takes the second depth, 7.
    l.InitPrint(0, 7, 0, 0);

    auto depthWalk = [&l](CArray<CPoint>& pts) { return l.GetNextPath(pts); };
    std::vector<Group> walk = Motion(WalkAll(depthWalk, 10 * kDashes));
    // Lower, cut; then raise, travel, lower, cut per further dash; the last raise.
    ASSERT_EQ(walk.size(), 4u * kDashes - 1);
    // The last dash runs from 20 * kDashes - 20 to 20 * kDashes - 10; it comes just before the
    // final raise.
    EXPECT_EQ(walk[walk.size() - 2], G(CutModeIndex::kCut, {{20 * kDashes - 20, 0}, {20 * kDashes - 10, 0}}));
    int64_t pulses = 0;
    for (const Group& g : walk) pulses += Pulses(g);
    EXPECT_EQ(pulses, l.GetToltalPulseNum());

    // The last 7 pulses are the raise, so 12 back from the end is 5 pulses before the end of the
    // 10-long last dash.
    l.ResumePrint(static_cast<int32_t>(pulses - 12));  // 5 pulses into the last dash
    CArray<CPoint> g;
    EXPECT_EQ(ToGroup(l.GetNextPath(g), g), G(CutModeIndex::kCut, {{20 * kDashes - 15, 0}, {20 * kDashes - 10, 0}}));

    CArray<CFloatPoint> angles;
    l.InitPrint(0, 7, 0, 0);
    std::vector<Group> at =
        Motion(WalkAll([&](CArray<CPoint>& pts) { return l.GetNextPath_at(pts, angles, nullptr); }, 10 * kDashes));
    // Without depth groups each dash yields its cut, and each gap between two dashes one join
    // move: 2 * kDashes - 1.
    EXPECT_EQ(at.size(), 2u * kDashes - 1) << "a cut and a join move per dash";
}

TEST(CutListWalk, ProgressCountsListPositions)
{
    PlotShapeCutList l;
    l.AddTail(new PlotShape);
    AddShape(l, {{0, 0}, {10, 0}});
    AddShape(l, {{20, 0}, {30, 0}});
    AddShape(l, {{40, 0}, {50, 0}});
    l.InitPrint(0, 0, 0, 0);
    EXPECT_EQ(l.GetPercentage(), 0.0f);
    CArray<CPoint> g;
    // The first shape is empty, so the first call travels to the shape in second place.
    l.GetNextPath(g);  // travel to the second list position
    EXPECT_EQ(l.GetCurveOrdinal(), 2);
    // The ordinal 2 over 4 list positions, empty shape included, gives 0.5.
    EXPECT_FLOAT_EQ(l.GetPercentage(), 0.5f);
    l.AddCrvNumCounter(4);
    // The counter adds 4 to the total, so progress becomes 2 / 8.
    EXPECT_FLOAT_EQ(l.GetPercentage(), 0.25f);

    PlotShapeCutList empty;
    empty.InitPrint(0, 0, 0, 0);
    // An empty list reports 0 rather than dividing by a total of zero.
    EXPECT_EQ(empty.GetPercentage(), 0.0f);
}

// ---- the walk without depth changes ----

TEST(CutListWalkAt, CodesByCutModeJoinMovesAndUnwrappedAngles)
{
    PlotShapeCutList l;
    l.AddTail(TwoPolylines({{0, 0}, {10, -10}, {20, 0}}, {{30, 0}, {40, 0}}, CutModeIndex::kCut));
    AddShape(l, {{40, 0}, {50, 0}}, CutModeIndex::kHalfCut);
    AddShape(l, {{60, 0}, {70, 0}}, CutModeIndex::kNoCompensation);
    l.InitPrint(1, 2, 3, 4);
    l.SetCurrentDepth(9);  // never raised or lowered by this walk
    const float aspect[2] = {2.0f, 1.0f};  // x scale above y scale: y differences count twice

    CArray<CPoint> g;
    CArray<CFloatPoint> angles;
    // kKnife is code 2, as ToGroup is told below.
    ASSERT_EQ(l.GetNextPath_at(g, angles, aspect), GetNextPathAtResult::kKnife);
    EXPECT_EQ(ToGroup(2, g), G(2, {{0, 0}, {10, -10}, {20, 0}}));
    ASSERT_EQ(angles.GetSize(), 3);
    // With y scaled by 2 the first segment (10, -10) points along (10, -20), below the x axis,
    // which reads as an angle near 2π.
    const double down = 2 * M_PI - std::atan(2.0);  // direction of (10, -20)
    const double up = std::atan(2.0) + 2 * M_PI;    // (10, 20), unwrapped past 2π
    EXPECT_NEAR(angles[0].x, down, 1e-6) << "the first entry takes the second point's angle";
    EXPECT_EQ(angles[0].y, 0.0);
    EXPECT_NEAR(angles[1].x, down, 1e-6);
    // The second member is the distance run so far, measured with the scale: (10, -20) has length
    // √500.
    EXPECT_NEAR(angles[1].y, std::sqrt(500.0), 1e-4);
    // The rising segment is unwrapped past 2π rather than read as atan 2, so the angle changes by
    // 2 atan 2 instead of jumping by nearly 2π.
    EXPECT_NEAR(angles[2].x, up, 1e-6);
    EXPECT_NEAR(angles[2].y, 2 * std::sqrt(500.0), 1e-4);

    // The join move bridges the two sub-polylines; the second shape starts where the first ends so
    // it needs no move, while the gap to (60, 0) yields kTravelOrDraw.
    std::vector<Group> rest = {
        G(GetNextPathAtResult::kJoinMove, {{20, 0}, {30, 0}}),
        G(GetNextPathAtResult::kKnife, {{30, 0}, {40, 0}}),
        G(GetNextPathAtResult::kHalfCut, {{40, 0}, {50, 0}}),
        G(GetNextPathAtResult::kTravelOrDraw, {{50, 0}, {60, 0}}),
        G(GetNextPathAtResult::kNoCompensation, {{60, 0}, {70, 0}}),
        G(R::kNoShapeLeft, {}),
        G(R::kFinished, {}),
    };
    for (const Group& want : rest) {
        // Cleared so each comparison sees only the points of that call.
        g.RemoveAll();
        int code = l.GetNextPath_at(g, angles, aspect);
        EXPECT_EQ(ToGroup(code, g), want);
    }
    EXPECT_EQ(l.GetCurrentDepth(), 9);
}

TEST(CutListWalkAt, CodesOfTheRemainingCutModes)
{
    // Pairs of MauIndex and the code the walk returns for it; 99 to 102 come back unchanged.
    const std::pair<unsigned char, int> cases[] = {{1, 0}, {3, 0}, {4, 2}, {127, 0}, {130, 4},
                                                   {99, 99}, {100, 100}, {101, 101}, {102, 102}};
    for (auto [mau, code] : cases) {
        PlotShapeCutList l;
        AddShape(l, {{0, 0}, {5, 5}}, mau);
        l.InitPrint(0, 0, 0, 0);
        CArray<CPoint> g;
        CArray<CFloatPoint> angles;
        EXPECT_EQ(l.GetNextPath_at(g, angles, nullptr), code) << "MauIndex " << int(mau);
    }
}

TEST(CutListWalkAt, ScalesOfZeroOrLessCountAsOneToOne)
{
    // Zero, negative and one-sided zero scales; 1:1 is the reference they must all match.
    const float cases[][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {-2.0f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& aspect : cases) {
        PlotShapeCutList l;
        AddShape(l, {{0, 0}, {10, 10}});
        l.InitPrint(0, 0, 0, 0);
        CArray<CPoint> g;
        CArray<CFloatPoint> angles;
        ASSERT_EQ(l.GetNextPath_at(g, angles, aspect), 0);
        ASSERT_EQ(angles.GetSize(), 2);
        // Unscaled, the segment to (10, 10) runs at π/4 with length √200.
        EXPECT_NEAR(angles[1].x, M_PI / 4, 1e-9) << aspect[0] << ":" << aspect[1];
        EXPECT_NEAR(angles[1].y, std::sqrt(200.0), 1e-9);
    }
}

// ---- the walk with axis-parallel travel ----

TEST(CutListWalkAngle, TravelsAlongYThenXLowersByPenAndReturnsHome)
{
    PlotShapeCutList l;
    // Adds a shape with a pen index; this walk picks the depth by pen, not by MauIndex.
    auto add = [&l](const Polyline& pts, short pen) {
        PlotShape* s = NewShape(pts);
        s->SetPenIndex(pen);
        l.AddTail(s);
    };
    add({{10, 20}, {30, 20}}, 2);
    add({{40, 50}, {40, 60}}, 1);
    // Pen 5 starts where pen 1 ends, so the walk cuts on without a depth step.
    add({{40, 60}, {45, 60}}, 5);  // joined: stays at the depth it is at
    // Pen 1 takes the depth 3 and pen 2 the depth 20, as the expected depth groups show.
    l.InitPrint(3, 20, 30, 0);

    std::vector<Group> expected = {
        G(R::kTravel, {{0, 0}, {0, 20}, {10, 20}}),
        Depth(-20),
        G(2, {{10, 20}, {30, 20}}),
        Depth(20),
        G(R::kTravel, {{30, 20}, {30, 50}, {40, 50}}),
        Depth(3),
        G(1, {{40, 50}, {40, 60}}),
        G(5, {{40, 60}, {45, 60}}),
        Depth(-3),
        G(R::kTravel, {{45, 60}, {45, 0}, {0, 0}}),
        G(R::kNoShapeLeft, {}),
    };
    EXPECT_EQ(WalkAll([&l](CArray<CPoint>& g) { return l.GetNextPath_Angle(g); }), expected);
    EXPECT_EQ(l.GetArea(), CArea(10, 20, 45, 60)) << "the box is recomputed at the end";

    // A stop 5 pulses before the end lies in the move home: 60 along y, then 40 of 45 along x.
    int64_t total = 0;
    for (const Group& g : expected) total += Pulses(g);
    l.SetReportedPosition(5, 0, 0);
    // 5 pulses before the end lie 5 short of (0, 0) on the final x leg, at (5, 0), which is also
    // the reported position set just above.
    l.ResumePrint(static_cast<int32_t>(total - 5));
    CArray<CPoint> g;
    EXPECT_EQ(l.GetNextPath_Angle(g), R::kTravel);
    EXPECT_EQ(ToGroup(0, g), G(0, {{5, 0}, {0, 0}}));
    g.RemoveAll();
    EXPECT_EQ(l.GetNextPath_Angle(g), R::kNoShapeLeft);
}

// ---- copies, shifts and drawing ----

TEST(CutList, CopyIsDeepAndLeavesNoCursorIntoDeletedShapes)
{
    PlotShapeCutList a;
    AddShape(a, {{0, 0}, {10, 0}}, CutModeIndex::kCut);
    AddShape(a, {{20, 0}, {30, 0}});
    PlotShapeCutList b;
    AddShape(b, {{5, 5}, {6, 6}});
    b.InitPrint(0, 0, 0, 0);
    CArray<CPoint> g;
    // The walk leaves b with a cursor on its shape, which the assignment below must not carry
    // over.
    b.GetNextPath(g);
    ASSERT_NE(b.GetCurrentShape(), nullptr);

    // Assignment replaces b's shapes with copies of a's; the old shapes and the cursor into them
    // go away.
    b = a;
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(b.GetCurrentShape(), nullptr);
    // Different head pointers with equal points and MauIndex show the shapes were copied rather
    // than shared.
    EXPECT_NE(b.GetHead(), a.GetHead());
    EXPECT_EQ(AllPoints(*b.HeadShape()), AllPoints(*a.HeadShape()));
    EXPECT_EQ(b.HeadShape()->GetMauIndex(), CutModeIndex::kCut);
}

TEST(CutList, MovesCutShapesAndDrawShapesApart)
{
    PlotShapeCutList l;
    const unsigned char modes[] = {2, 4, 5, 1, 8, 127, 130};
    // One shape per mode, each a single point at the origin.
    for (unsigned char m : modes) AddShape(l, {{0, 0}}, m);
    l.MoveCutList(10, 20);
    l.MoveDrawList(-1, -2);
    for (PlotShape* s : Shapes(l)) {
        bool cut = CutModeIndex::IsCutCurve(s->GetMauIndex());
        // Each shape moves by exactly one of the two offsets, so no shape is moved by both calls
        // or by neither.
        EXPECT_EQ(AllPoints(*s), (Polyline{cut ? Pt{10, 20} : Pt{-1, -2}})) << int(s->GetMauIndex());
    }
}

}  // namespace
