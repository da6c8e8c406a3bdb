// PlotShape: storage and growth, bounds, deep copies, joining, transforms and HPGL text.
#include "plotmodel/plot_shape.h"

#include "shape_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace plot_fixtures;

// A closed square whose first point is repeated as its last. Its bounds are (0,0,100,100) and its
// perimeter is 400, which the length and rectangle checks below rely on.
const Polyline kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

TEST(PlotShapeBuilding, PointsGoToTheLastOrANewSubPolyline)
{
    PlotShape s;
    // On an empty shape, adding to the last sub-polyline still creates one, so the result is one
    // polyline of one point.
    s.AddPointAtLastPl(1, 2);
    EXPECT_EQ(s.GetPlNum(), 1);
    EXPECT_EQ(s.GetTolPtNum(), 1);

    PlotShape two;
    // A third argument of 1 opens a new sub-polyline, so each of the two points lands in a
    // polyline of its own.
    two.AddPoint(1, 1, 1);
    two.AddPoint(2, 2, 1);
    EXPECT_EQ(Polylines(two), (std::vector<Polyline>{{{1, 1}}, {{2, 2}}}));

    int32_t n = 7;
    // An index equal to the polyline count is past the end. It gives null and resets the count
    // written through n from 7 to 0.
    EXPECT_EQ(two.GetPl(two.GetPlNum(), n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(two.GetPl(-1, n), nullptr);
    // Point index 2 is past the two stored points, and the shape answers the origin instead of
    // failing.
    EXPECT_EQ(two.Point(2), CFloatPoint(0, 0));
    EXPECT_EQ(two.ToCPoint(-1), CPoint(0, 0));
}

TEST(PlotShapeBuilding, GrowsPastManyStepsAndTrimsWithoutLosingPoints)
{
    PlotShape s;
    // Builds 25 sub-polylines of 100 points each, with k == 0 starting each one. The 2500 points
    // make the buffers grow many times over.
    for (int pl = 0; pl < 25; ++pl)
        for (int k = 0; k < 100; ++k) s.AddPoint(static_cast<float>(pl), static_cast<float>(k), k == 0);
    // Trimming the spare capacity must keep every point; the counts and reads that follow check
    // this.
    s.FreeUsedSpace();
    ASSERT_EQ(s.GetPlNum(), 25);
    ASSERT_EQ(s.GetTolPtNum(), 2500);
    int32_t n = 0;
    // Points are stored as interleaved x,y floats. So p[0] is the first point's x (24) and p[199]
    // is the hundredth point's y (99).
    const float* p = s.GetPl(24, n);
    ASSERT_EQ(n, 100);
    EXPECT_EQ(p[0], 24.0f);
    EXPECT_EQ(p[199], 99.0f);
    // The buffer must grow again from its trimmed size.
    s.AddPointAtLastPl(-1, -1);  // growth after trimming
    EXPECT_EQ(s.End(), CFloatPoint(-1, -1));

    // A request for zero or negative room returns 0.
    EXPECT_EQ(s.CheckPlBuf(0), 0);
    EXPECT_EQ(s.CheckPtBuf(-3), 0);
}

TEST(PlotShapeBuilding, ClearedShapesBuildAgainInTheStorageTheyHad)
{
    // Returns a shape of 200 points in four sub-polylines (a new one every 50 points), with every
    // attribute set, a depth array and bounds from x 0 to 199 at y 1.
    const auto used = [] {
        auto s = std::make_unique<PlotShape>();
        for (int k = 0; k < 200; ++k) s->AddPoint(static_cast<float>(k), 1.0f, k % 50 == 0);
        s->SetPenIndex(5);
        s->SetMauIndex(3);
        s->SetLineType(2);
        s->SetRecIndex(9);
        s->SetPatternIndex(4);
        s->AllocZLen();
        s->CalArea();
        return s;
    };
    const auto fill = [](PlotShape& s) {
        s.AddPointAtLastPl(7, 8);
        s.AddPointAtLastPl(9, 10);
        s.CalArea();
    };
    PlotShape fresh;
    fill(fresh);

    auto points = used();
    int32_t count = 0;
    // Remembers the point buffer's address so the reuse after clearing can be checked.
    const float* storage = points->GetPl(0, count);
    // ClearPoints drops the points and the depth array but keeps the attributes and the bounds, as
    // the checks below expect.
    points->ClearPoints();
    EXPECT_EQ(points->GetZLen(), nullptr);
    EXPECT_EQ(points->GetArea(), CArea(0, 1, 199, 1)) << "the bounds stay until recomputed";
    fill(*points);
    EXPECT_EQ(Polylines(*points), Polylines(fresh)) << "no count of the sub-polylines dropped is taken on";
    // The rebuilt points go into the same buffer, with no new allocation.
    EXPECT_EQ(points->GetPl(0, count), storage);
    EXPECT_EQ(points->GetPenIndex(), 5);
    EXPECT_EQ(points->GetPatternIndex(), 4u);

    auto all = used();
    // Unlike ClearPoints, this resets every attribute and the bounds to a new shape's values,
    // while keeping the storage.
    all->ClearKeepingStorage();
    EXPECT_EQ(all->GetArea(), PlotShape().GetArea()) << "the bounds of a new shape";
    fill(*all);
    EXPECT_EQ(Polylines(*all), Polylines(fresh));
    EXPECT_EQ(all->GetArea(), fresh.GetArea());
    EXPECT_EQ(all->GetPenIndex(), fresh.GetPenIndex());
    EXPECT_EQ(all->GetMauIndex(), fresh.GetMauIndex());
    EXPECT_EQ(all->GetLineType(), fresh.GetLineType());
    EXPECT_EQ(all->GetRecIndex(), fresh.GetRecIndex());
    EXPECT_EQ(all->GetPatternIndex(), fresh.GetPatternIndex());
    EXPECT_EQ(all->GetFloatValue(), fresh.GetFloatValue());
    EXPECT_EQ(all->GetZLen(), nullptr);
}

TEST(PlotShapeBounds, TruncatesTowardZeroAndAnEmptyShapeGetsTheInvalidBox)
{
    PlotShape empty;
    // An empty shape gets an inverted box, with its minimum above its maximum.
    EXPECT_EQ(empty.CalArea(), CArea(2147483647, 2147483647, -2147483647, -2147483647));

    PlotShape one;
    one.AddPointAtLastPl(10.9f, -3.9f);
    // The bounds truncate toward zero, not floor: 10.9 becomes 10 and -3.9 becomes -3.
    EXPECT_EQ(one.CalArea(), CArea(10, -3, 10, -3));
    EXPECT_EQ(one.GetArea(), CArea(10, -3, 10, -3));

    PlotShape far;
    far.AddPointAtLastPl(1e30f, -5.5f);
    // A coordinate beyond the int range is clamped to INT32_MAX rather than overflowing.
    EXPECT_EQ(far.CalArea(), CArea(INT32_MAX, -5, INT32_MAX, -5));
}

TEST(PlotShapeCopy, DeepCopiesShareNoBufferAndOutliveTheirSource)
{
    auto source = std::make_unique<PlotShape>();
    // Two sub-polylines of 5 and 2 points, 7 in all, which is the count checked at the end.
    Fill(*source, {kSquare, {{5, 5}, {6, 6}}});
    source->SetPatternIndex(7);
    source->SetPenIndex(3);
    source->SetLineType(2);
    source->SetRecIndex(4);
    source->SetMauIndex(5);
    source->SetFloatValue(2.5f);

    PlotShape assigned;
    // The target already holds a point, so assignment must replace its contents, not append to
    // them.
    assigned.AddPoint(9, 9, 1);
    assigned = *source;
    std::unique_ptr<PlotShape> made(source->NewCopy());
    std::vector<Polyline> want = Polylines(*source);
    // Freeing the source before the checks means any buffer a copy shared with it would be read
    // after it is freed.
    source.reset();  // the copies must not read the freed buffers

    for (PlotShape* copy : {&assigned, made.get()}) {
        EXPECT_EQ(Polylines(*copy), want);
        EXPECT_EQ(copy->GetPatternIndex(), 7u);
        EXPECT_EQ(copy->GetPenIndex(), 3);
        EXPECT_EQ(copy->GetLineType(), 2);
        EXPECT_EQ(copy->GetRecIndex(), 4);
        EXPECT_EQ(copy->GetMauIndex(), 5);
        EXPECT_EQ(copy->GetFloatValue(), 2.5f);
        EXPECT_EQ(copy->GetArea(), CArea(0, 0, 100, 100));
        EXPECT_EQ(copy->GetStoredIn(), nullptr);
    }
    // Growing one copy must not change the other: the copy from NewCopy keeps its 7 points.
    assigned.AddPointAtLastPl(1, 1);
    EXPECT_EQ(made->GetTolPtNum(), 7);
}

TEST(PlotShapeCopy, CopyAttribTakesThePatternButNotTheBoundsAndDestroyKeepsThem)
{
    PlotShape source;
    Fill(source, {kSquare});
    source.SetPatternIndex(7);
    source.SetPenIndex(6);
    source.SetMauIndex(2);

    PlotShape target;
    // CopyAttrib takes the pattern and material index. The float value ends at 6, which is the
    // source's pen index. The points and bounds are left untouched.
    target.CopyAttrib(source);
    EXPECT_EQ(target.GetPatternIndex(), 7u);
    EXPECT_EQ(target.GetMauIndex(), 2);
    EXPECT_EQ(target.GetFloatValue(), 6.0f);
    EXPECT_EQ(target.GetArea(), CArea());
    EXPECT_EQ(target.GetTolPtNum(), 0);

    // Destroy empties the points and sets the material index to 127 and the pen to 0. The pattern
    // and the bounds are left as they were.
    source.Destroy();
    EXPECT_EQ(source.GetTolPtNum(), 0);
    EXPECT_EQ(source.GetPlNum(), 0);
    EXPECT_EQ(source.GetMauIndex(), 127);
    EXPECT_EQ(source.GetPenIndex(), 0);
    EXPECT_EQ(source.GetPatternIndex(), 7u);
    EXPECT_EQ(source.GetArea(), CArea(0, 0, 100, 100));
}

TEST(PlotShapeCopy, AppendingAShapeToItselfDoublesIt)
{
    PlotShape s;
    Fill(s, {{{1, 2}, {3, 4}}});
    // The shape is read while it grows, and the result must hold its single polyline twice.
    s.Append(&s);
    EXPECT_EQ(Polylines(s), (std::vector<Polyline>{{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}}));
}

TEST(PlotShapeDepth, AllocZLenGivesOneZeroedEntryPerSubPolylineAndAtLeastOne)
{
    PlotShape empty;
    EXPECT_EQ(empty.GetZLen(), nullptr);
    // Even with no sub-polylines, AllocZLen gives one zeroed entry.
    empty.AllocZLen();
    ASSERT_NE(empty.GetZLen(), nullptr);
    EXPECT_EQ(empty.GetZLen()[0], 0);

    PlotShape s;
    Fill(s, {{{0, 0}}, {{1, 1}}, {{2, 2}}});
    s.AllocZLen();
    s.GetZLen()[2] = 9;
    // Allocating again zeroes every entry, including the 9 written at index 2.
    s.AllocZLen();
    EXPECT_EQ(s.GetZLen()[2], 0);
}

// Restores the library-wide tolerance after a test that changes it.
class JoinTolerance : public ::testing::Test {
protected:
    // The tolerance is static and shared by every shape, so it is put back to its load value of 5
    // for the later tests.
    void TearDown() override { PlotShape::SetError(5.0f); }
};

TEST_F(JoinTolerance, IsFiveAtLoadAndStoredAsAnAbsoluteValue)
{
    EXPECT_EQ(PlotShape::GetError(), 5.0f);
    PlotShape::SetError(-3.0f);
    EXPECT_EQ(PlotShape::GetError(), 3.0f);
}

TEST_F(JoinTolerance, EndTestsAndClosureUseIt)
{
    PlotShape s;
    // The open polyline ends at (4,5), 4 and 5 away from its start. At tolerance 5 it counts as
    // closed, although the straight distance is about 6.4.
    Fill(s, {{{0, 0}, {100, 0}, {100, 100}, {4, 5}}});
    EXPECT_EQ(s.IsClose(), 1);
    // IsEndPt matches exactly. It gives 0 for the start, 1 for the end, and -1 for (4,5.5), even
    // though that point is within tolerance.
    EXPECT_EQ(s.IsEndPt(CFloatPoint(0, 0)), 0);
    EXPECT_EQ(s.IsEndPt(CFloatPoint(4, 5)), 1);
    EXPECT_EQ(s.IsEndPt(CFloatPoint(4, 5.5)), -1);
    EXPECT_EQ(s.IsEndPoint(CFloatPoint(104, 105)), -1);
    // IsEndPoint does use the tolerance: an offset of 5 on both axes still matches, so (5,-5) is
    // the start and (9,10) is the end.
    EXPECT_EQ(s.IsEndPoint(CFloatPoint(5, -5)), 0);
    EXPECT_EQ(s.IsEndPoint(CFloatPoint(9, 10)), 1);
    PlotShape::SetError(4.0f);
    // At tolerance 4, the y gap of 5 no longer closes the polyline.
    EXPECT_EQ(s.IsClose(), 0);

    PlotShape twoSame;
    Fill(twoSame, {{{1, 1}, {1, 1}}});
    // Two equal points are not a closed polyline, so matching ends alone are not enough.
    EXPECT_EQ(twoSame.IsClose(), 0);
    PlotShape empty;
    EXPECT_EQ(empty.IsEndPt(CFloatPoint(0, 0)), -1);
    CFloatPoint p;
    // An empty shape has no start point and returns 0. GetLastPt returns 1 and writes the end
    // point.
    EXPECT_EQ(empty.GetStartPt(p), 0);
    EXPECT_EQ(s.GetLastPt(p), 1);
    EXPECT_EQ(p, CFloatPoint(4, 5));
}

TEST(PlotShapeConnect, JoinsAtTheFirstMatchingPairOfEnds)
{
    struct Case {
        const char* name;
        Polyline other;
        Polyline want;
    };
    // This shape runs (0,0) -> (10,0).
    const Case cases[] = {
        {"end meets start", {{12, 1}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"end meets end", {{20, 0}, {13, 2}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"start meets start", {{-2, 0}, {-10, 0}}, {{-10, 0}, {0, 0}, {10, 0}}},
        {"start meets end", {{-10, 0}, {3, 3}}, {{-10, 0}, {0, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShape s, other;
        Fill(s, {{{0, 0}, {10, 0}}});
        Fill(other, {c.other});
        // The other polyline's matching end is dropped and the shape's own end kept. For example,
        // (12,1) is 2 and 1 from (10,0) and vanishes, leaving only (20,0) to add.
        EXPECT_EQ(s.Connect(other), 1);
        EXPECT_EQ(AllPoints(s), c.want);
        // Connect leaves the other shape unchanged.
        EXPECT_EQ(other.GetTolPtNum(), 2);
    }
    PlotShape s, far;
    Fill(s, {{{0, 0}, {10, 0}}});
    Fill(far, {{{16, 0}, {30, 0}}});
    // (16,0) is 6 from (10,0), beyond the tolerance of 5. Connect refuses and the shape keeps its
    // 2 points.
    EXPECT_EQ(s.Connect(far), 0);
    EXPECT_EQ(s.GetTolPtNum(), 2);
}

TEST(PlotShapeConnect, AppendsAStrokeForwardsOrBackwardsWithoutChangingIt)
{
    struct Case {
        const char* name;
        bool reversed;
        bool itself;
        Polyline want;
    };
    // This shape runs (0,0) -> (10,0); the stroke (10,0) -> (10,5) -> (20,5).
    const Case cases[] = {
        {"forwards", false, false, {{0, 0}, {10, 0}, {10, 5}, {20, 5}}},
        {"backwards", true, false, {{0, 0}, {10, 0}, {10, 5}, {10, 0}}},
        {"itself forwards", false, true, {{0, 0}, {10, 0}, {10, 0}}},
        {"itself backwards", true, true, {{0, 0}, {10, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShape s, stroke;
        Fill(s, {{{0, 0}, {10, 0}}});
        Fill(stroke, {{{10, 0}, {10, 5}, {20, 5}}});
        s.CalArea();
        stroke.CalArea();
        const PlotShape& other = c.itself ? s : stroke;
        // The first point of the stroke, in the order it is added, is always skipped. Forwards it
        // is (10,0); backwards it is (20,5), which gives the result (10,5),(10,0). When the shape
        // is added to itself, one point of its own is appended.
        EXPECT_EQ(c.reversed ? s.AddAtLastReversed(other) : s.AddAtLast(other), 1);
        EXPECT_EQ(AllPoints(s), c.want);
        EXPECT_EQ(s.GetPlNum(), 1);
        EXPECT_EQ(AllPoints(stroke), (Polyline{{10, 0}, {10, 5}, {20, 5}}));
        if (!c.itself) {
            // The bounds take in the stroke, so ymax grows from 0 to 5.
            EXPECT_EQ(s.GetArea().ymax, 5);
        }
    }
}

TEST(PlotShapeConnect, RefusesShapesWithoutASubPolylineToJoin)
{
    // Joining onto a shape without sub-polylines would count points into a polyline that
    // does not exist: every joining entry point refuses it.
    PlotShape empty, piece;
    Fill(piece, {{{0, 0}, {10, 0}}});
    EXPECT_EQ(empty.Connect(piece), 0);
    EXPECT_EQ(empty.AddAtLast(piece), 0);
    EXPECT_EQ(empty.AddAtStart(piece), 0);
    EXPECT_EQ(empty.GetTolPtNum(), 0);
    EXPECT_EQ(empty.GetPlNum(), 0);

    PlotShape twoPolylines;
    Fill(twoPolylines, {{{10, 0}, {20, 0}}, {{30, 0}, {40, 0}}});
    // Connect refuses another shape that has more than one sub-polyline, and the receiving shape
    // keeps its 2 points.
    EXPECT_EQ(piece.Connect(twoPolylines), 0);
    EXPECT_EQ(piece.GetTolPtNum(), 2);
}

TEST(PlotShapeMeasure, LengthRectangleAndBoxHits)
{
    PlotShape s;
    Fill(s, {kSquare, {{0, 0}, {3, 4}}, {{7, 7}}});
    // The total is 400 for the square, plus 5 for the 3-4-5 segment, plus 0 for the single point.
    EXPECT_FLOAT_EQ(s.CalLength(), 405.0f);

    struct Case {
        const char* name;
        Polyline points;
        int want;
    };
    const Case cases[] = {
        {"square", kSquare, 1},
        {"repeated first point and lead-out", {{0, 0}, {0, 0}, {50, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}, {30, 70}}, 1},
        {"slanted side", {{0, 0}, {100, 0}, {100, 100}, {1, 100}, {0, 0}}, 0},
        {"three runs", {{0, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}}, 0},
        {"too few points", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShape r;
        Fill(r, {c.points});
        // IsRect expects the rectangle's four axis-aligned sides. A repeated first point and a
        // lead-out after closing still pass. A slanted side, a side split into two runs, or an
        // unclosed outline fail.
        EXPECT_EQ(r.IsRect(), c.want);
    }

    PlotShape frame;
    Fill(frame, {kSquare});
    // A box lying inside the frame without touching its lines gives 0, so the check is against the
    // lines, not against the enclosed area.
    EXPECT_EQ(frame.IsIntersectWithBox(OL_Box(40, 40, 60, 60)), 0);  // inside, touching no side
    EXPECT_EQ(frame.IsIntersectWithBox(OL_Box(90, 40, 110, 60)), 1);
    EXPECT_EQ(frame.IsIntersectWithBox(OL_Box(200, 200, 300, 300)), 0);
}

TEST(PlotShapeMeasure, LowestCrossingAndItsDirection)
{
    struct Case {
        const char* name;
        std::initializer_list<Polyline> polylines;
        float x;
        int want;
        float wantY;
    };
    const Case cases[] = {
        {"square, bottom side runs towards larger x", {kSquare}, 50, 0, 0},
        {"reversed square", {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}}, 50, 1, 0},
        {"vertex on the line, arriving from the left", {{{0, 50}, {50, 10}, {100, 50}}}, 50, 0, 10},
        {"start on the line, leaving to the left", {{{50, 5}, {0, 60}, {100, 60}}}, 50, 1, 5},
        {"lower polyline wins", {{{0, 80}, {100, 80}}, {{100, 20}, {0, 20}}}, 30, 1, 20},
        {"outside the x range", {kSquare}, 101, -1, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShape s;
        Fill(s, c.polylines);
        float y = -99;
        // Returns 0 when the lowest crossing's segment runs toward larger x and 1 when it runs
        // toward smaller x. It returns -1 with y left unchanged (-99) when nothing crosses.
        EXPECT_EQ(s.CalInterset_Lowest(c.x, y), c.want);
        EXPECT_EQ(y, c.wantY);
    }
    PlotShape empty;
    float y = 0;
    EXPECT_EQ(empty.CalInterset_Lowest(0, y), -1);
}

TEST(PlotShapeTransform, MoveShiftsPointsAndBoundsTheOthersOnlyPoints)
{
    PlotShape s;
    Fill(s, {{{0, 0}, {10, 20}}});
    // The bounds are shifted by the offsets truncated to (5,-2), not recomputed: ymax 20 becomes
    // 18 although the point's y is 17.8.
    s.Move(5.7f, -2.2f);
    EXPECT_EQ(AllPoints(s), (Polyline{{5.7f, -2.2f}, {15.7f, 17.8f}}));
    EXPECT_EQ(s.GetArea(), CArea(5, -2, 15, 18));

    const CArea box(0, 0, 100, 50);
    struct Case {
        const char* name;
        void (*apply)(PlotShape&, const CArea&);
        Polyline want;
    };
    const Case cases[] = {
        {"quarter 1", [](PlotShape& p, const CArea& b) { p.Rotate(1, &b); }, {{40, 10}, {30, 30}}},
        {"quarter 2", [](PlotShape& p, const CArea& b) { p.Rotate(2, &b); }, {{90, 40}, {70, 30}}},
        {"quarter 3", [](PlotShape& p, const CArea& b) { p.Rotate(3, &b); }, {{10, 90}, {20, 70}}},
        {"quarter 4 does nothing", [](PlotShape& p, const CArea& b) { p.Rotate(4, &b); }, {{10, 10}, {30, 20}}},
        {"quarter 1, null box", [](PlotShape& p, const CArea&) { p.Rotate(1, nullptr); }, {{-10, 10}, {-20, 30}}},
        {"mirror", [](PlotShape& p, const CArea& b) { p.Mirror(&b); }, {{10, 40}, {30, 30}}},
        {"mirror, null box", [](PlotShape& p, const CArea&) { p.Mirror(nullptr); }, {{10, -10}, {30, -20}}},
        {"mirror by x", [](PlotShape& p, const CArea&) { p.MirrorByX(100); }, {{90, 10}, {70, 20}}},
        {"scale", [](PlotShape& p, const CArea&) { p.Scale(2, -1); }, {{20, -10}, {60, -20}}},
        {"stretch x", [](PlotShape& p, const CArea&) { p.Stretchx(0.5f); }, {{15, 10}, {40, 20}}},
        {"stretch y", [](PlotShape& p, const CArea&) { p.Stretchy(0.5f); }, {{10, 15}, {30, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShape p;
        Fill(p, {{{10, 10}, {30, 20}}});
        // Worked examples, with box height 50: a quarter turn maps (x,y) to (50-y, x), so (10,10)
        // becomes (40,10). Mirror maps y to 50-y. The stretches shear, with x' = x+0.5y giving
        // (15,10), and y' = y+0.5x giving (10,15).
        c.apply(p, box);
        EXPECT_EQ(AllPoints(p), c.want);
        // None of these transforms recompute the bounds.
        EXPECT_EQ(p.GetArea(), CArea(10, 10, 30, 20));
    }
}

TEST(PlotShapeTransform, RotateTurnsByTheDirectionAndAZeroDirectionChangesNothing)
{
    PlotShape s;
    Fill(s, {{{20, 10}, {30, 10}}});
    // The direction (0,5) is used only for its angle, so the quarter turn does not also scale:
    // (20,10) becomes (10,20).
    s.Rotate(10, 10, 0, 5);  // a quarter turn about (10, 10)
    Polyline got = AllPoints(s);
    EXPECT_NEAR(got[0].x, 10, 1e-5);
    EXPECT_NEAR(got[0].y, 20, 1e-5);
    EXPECT_NEAR(got[1].x, 10, 1e-5);
    EXPECT_NEAR(got[1].y, 30, 1e-5);
    EXPECT_EQ(s.GetArea().ymax, 30);

    // A zero or infinite direction names no rotation: the shape stays as it was (no NaN),
    // and its bounds are computed as after any rotation.
    for (float dx : {0.0f, FloatInfinite()}) {
        PlotShape still;
        Fill(still, {{{20, 10}, {30, 10}}});
        still.AddPointAtLastPl(40, 10);
        still.Rotate(10, 10, dx, 0);
        EXPECT_EQ(AllPoints(still), (Polyline{{20, 10}, {30, 10}, {40, 10}})) << dx;
        EXPECT_EQ(still.GetArea(), CArea(20, 10, 40, 10)) << dx;
    }
}

TEST(PlotShapeTransform, ReverseTurnsPointsAndSubPolylineCounts)
{
    PlotShape s;
    Fill(s, {{{1, 1}}, {{2, 2}, {3, 3}, {4, 4}}});
    // The whole point order is reversed, and so are the sub-polyline lengths: 1,3 becomes 3,1.
    s.Reverse();
    EXPECT_EQ(Polylines(s), (std::vector<Polyline>{{{4, 4}, {3, 3}, {2, 2}}, {{1, 1}}}));
}

TEST(PlotShapeText, WritesPenUpThenPenDownPerSubPolyline)
{
    struct Case {
        const char* name;
        std::initializer_list<Polyline> polylines;
        const char* want;
        const char* wantFloat;
    };
    const Case cases[] = {
        {"three points", {{{0, 0}, {400, 0}, {400, 400}}}, "PU0,0;PD400,0,400,400;",
         "PU0,0;PD400,0,400,400;"},
        {"one point", {{{5.9f, -6.9f}}}, "PU5,-6;PD;", "PU5.9,-6.9;PD;"},
        {"two sub-polylines", {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}}, "PU1,2;PD3,4;PU5,6;PD7,8;",
         "PU1,2;PD3,4;PU5,6;PD7,8;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotShape s;
        Fill(s, c.polylines);
        CStringA text("SP1;");
        // ToPltString appends after the text already held and truncates toward zero, so 5.9 is
        // written as 5. A polyline of one point gives an empty PD. The float form keeps the
        // decimals.
        s.ToPltString(text);
        EXPECT_EQ(text.str(), std::string("SP1;") + c.want);
        CStringA floats;
        s.ToPltStringFloat(floats);
        EXPECT_EQ(floats.str(), c.wantFloat);
    }
    PlotShape empty;
    CStringA none;
    empty.ToPltString(none);
    // An empty shape writes nothing, not even PU.
    EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
