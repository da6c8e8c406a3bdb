// Job geometry preparation: the tool split, clipping, the jet travel path, offsets, and the
// contours split by two-point half cuts.
#include "app/job_geometry.h"

#include "app/config_globals.h"
#include "platform/critical_section.h"
#include "platform/settings_store.h"
#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "plotmodel/plot_shape_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Mau index 3 (tool class 2) is cut with the knife, mau 2 (class 1) is a half cut, mau 1 prints.
PlotShape* Polyline(std::vector<float> xy, unsigned char mau = PlotShape::kDefaultMauIndex, int pen = 1,
                    unsigned char rec = PlotShape::kDefaultRecIndex)
{
    // Allocates the shape and hands it back raw; every caller passes it straight to a list's
    // AddTail. The point count is half the coordinate count, so an odd trailing coordinate is
    // dropped.
    auto* s = new PlotShape;
    s->Append(xy.data(), static_cast<int>(xy.size() / 2));
    s->SetMauIndex(mau);
    s->SetRecIndex(rec);
    s->SetPenIndex(pen);
    return s;
}

// Walks the list from head to tail, so the vector keeps the list's order. Tests compare it element
// by element with the order PrepareJobGeometry reports.
std::vector<PlotShape*> Shapes(const PlotShapeList& list)
{
    std::vector<PlotShape*> out;
    for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) out.push_back(s);
    return out;
}

// Both bounds are inclusive, and list order is kept. Passing kTravelStartMau..kTravelAloneMau
// picks out the whole jet travel path, including the pass and last-pass shapes that lie between
// those two.
std::vector<PlotShape*> WithMau(const PlotShapeList& list, int low, int high)
{
    std::vector<PlotShape*> out;
    for (PlotShape* s : Shapes(list))
        if (s->GetMauIndex() >= low && s->GetMauIndex() <= high) out.push_back(s);
    return out;
}

// Values of a machine with a jet spread of 300 and a jet step width of 600 at scale 1.
PrepareMachineValues JetMachine()
{
    // Each test copies these values and changes only the field it is about. The print case in
    // TheJetTravelPathHasOnePassPerSpread… relies on jetSpread and jetStepWidth as set here.
    PrepareMachineValues m;
    m.firmwareVersion = 12;
    m.xRangeMm = 2000;
    m.yRangeMm = 2000;
    m.cutWidth = 80000;
    m.cutHeight = 80000;
    m.jetSpread = 300;
    m.jetStepWidth = 600.0f;
    m.jobYOffsetMm = 100;
    m.penTable[2] = 3;  // pen 3: knife
    m.penTable[1] = 1;  // pen 2: half knife
    return m;
}

// A and B receive the print list and the motion list. limits, range and jet are outputs that a
// test may read after Run.
class Prepare : public ::testing::Test {
protected:
    // AddDirectionLine is a global. WorkOfOneToolGetsOnlyWhatThatToolNeeds sets it to 1, and
    // without this reset later tests would find an extra direction line at the head of their knife
    // work.
    void TearDown() override { AddDirectionLine = 0; }
    int Run(PlotShapeList& page, const PrepareMachineValues& m)
    {
        // Each call starts from a clip value of 0 and discards what the function writes back.
        int32_t clip = 0;
        return PrepareJobGeometry(A, B, page, m, 0, limits, range, clip, jet);
    }
    PlotShapeCutList A, B;
    NET_Machine limits;
    Limit_PARAM range;
    JetTaskValues jet;
};

TEST_F(Prepare, TheJetTravelPathHasOnePassPerSpreadAndAFullLastPassWithoutRemainder)
{
    struct Case {
        float printMaxX;  // A's max x is this + 10 after the jet shift
        size_t passes;
        double lastFraction;
    };
    // At 890 the shifted max x is 900, three whole spreads of 300, so there are three passes and
    // the last is full. At 891 a fourth pass appears, 600 × 2/300 = 4 steps wide.
    for (const Case c : {Case{890, 3, 1.0}, Case{891, 4, 2.0 / 300}}) {
        PlotShapeCutList a, b;
        PlotShapeList page;
        page.AddTail(Polyline({0, 100, c.printMaxX, 100}, 1));
        int32_t clip = 0;
        ASSERT_EQ(PrepareJobGeometry(a, b, page, JetMachine(), 0, limits, range, clip, jet), 1);
        EXPECT_EQ(a.GetArea().xmax, c.printMaxX + 10);
        // The first shape is the start marker and each pass adds one more, so there are passes + 1
        // travel shapes.
        const auto travel = WithMau(b, kTravelStartMau, kTravelAloneMau);
        ASSERT_EQ(travel.size(), c.passes + 1) << c.printMaxX;
        EXPECT_EQ(travel[0]->GetMauIndex(), kTravelStartMau);
        // A pass's width is the x distance between its first two points.
        const auto width = [](const PlotShape* s) { return std::fabs(s->Point(1).x - s->Point(0).x); };
        for (size_t p = 1; p <= c.passes; ++p) {
            EXPECT_EQ(travel[p]->GetMauIndex(), p == c.passes ? kTravelLastPassMau : kTravelPassMau);
            const double expected = 600.0 * (p == c.passes ? c.lastFraction : 1.0);  // steps: 2 per unit
            EXPECT_NEAR(width(travel[p]), expected, 1e-3) << c.printMaxX << " pass " << p;
        }
        EXPECT_TRUE(jet.hasJetWork);
        // The row step reported to the jet equals the machine's jetSpread.
        EXPECT_EQ(jet.rowStep, 300);
    }
}

TEST_F(Prepare, WorkOfOneToolGetsOnlyWhatThatToolNeeds)
{
    AddDirectionLine = 1;
    PrepareMachineValues m = JetMachine();
    m.edgeLines = false;
    PlotShapeList knifeOnly;
    // A closed 4000-unit square on mau 3 is knife work only. There is nothing to print, so no
    // travel path and no jet work are expected.
    knifeOnly.AddTail(Polyline({0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0}, 3));
    ASSERT_EQ(Run(knifeOnly, m), 1);
    EXPECT_TRUE(WithMau(B, kTravelStartMau, kTravelAloneMau).empty());
    EXPECT_EQ(A.Count(), 0);
    EXPECT_FALSE(jet.hasJetWork);
    // The direction line (200 units, 400 steps) comes first, then the compensated contour.
    const auto knives = WithMau(B, kKnifeMau, kKnifeMau);
    // Guards the indexing below. The direction line and the contour make at least two knife
    // shapes.
    ASSERT_GE(knives.size(), 2u);
    EXPECT_FLOAT_EQ(std::fabs(knives[0]->End().x - knives[0]->Start().x), 400.0f);
    EXPECT_EQ(knives[0]->Start().y, knives[0]->End().y);

    // Fresh lists are used because A and B still hold the knife-only result.
    PlotShapeCutList a, b;
    PlotShapeList printOnly;
    printOnly.AddTail(Polyline({0, 100, 900, 100}, 1));
    int32_t clip = 0;
    ASSERT_EQ(PrepareJobGeometry(a, b, printOnly, m, 0, limits, range, clip, jet), 1);
    EXPECT_TRUE(WithMau(b, kKnifeMau, kHalfCutMau).empty());
    // Print-only work leaves the motion list without any cut shapes, not just without knife or
    // half-cut marks.
    EXPECT_EQ(b.GetCutShapeCount(), 0);
}

// A shape kept whole goes to the end of the motion list, before the origin, when the machine
// keeps such shapes, and is left out when it does not.
TEST_F(Prepare, ShapesKeptWholeGoLastOrAreLeftOut)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "left out");
        PrepareMachineValues m = JetMachine();
        m.edgeLines = false;
        // keepMau8 alone decides whether the kept-whole line reaches the motion list.
        m.keepMau8 = keep;
        PlotShapeCutList a, b;
        PlotShapeList page;
        // The kept-whole line is added before the knife square, yet it must end up second to last
        // in the motion list. This shows it is moved, not left in page order.
        page.AddTail(Polyline({0, 0, 20000, 0}, kKeptWholeMau));
        page.AddTail(Polyline({0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0}, 3));
        int32_t clip = 0;
        ASSERT_EQ(PrepareJobGeometry(a, b, page, m, 0, limits, range, clip, jet), 1);
        const auto shapes = Shapes(b);
        ASSERT_GE(shapes.size(), 2u);
        const auto kept = WithMau(b, kKeptWholeMau, kKeptWholeMau);
        ASSERT_EQ(kept.size(), keep ? 1u : 0u);
        if (keep) {
            EXPECT_EQ(shapes[shapes.size() - 2], kept[0]);
        }
        EXPECT_FALSE(WithMau(b, kKnifeMau, kKnifeMau).empty());
    }
}

// The motion list's bounds are those of the shapes it holds, in machine steps, whether a shape
// kept whole stays or is left out; the edge lines stand at the right of the stretched work,
// the shape kept whole included.
TEST_F(Prepare, TheMotionListsBoundsAndEdgeLinesFollowItsShapes)
{
    // Index 0 holds the edge x of the kept run and index 1 that of the left-out run. The loop runs
    // the kept case first, so edgeX[0] is already filled when the left-out run compares against
    // it.
    float edgeX[2] = {0.0f, 0.0f};
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "left out");
        PrepareMachineValues m = JetMachine();
        m.edgeLines = true;
        m.keepMau8 = keep;
        // A small stretch makes the result differ from unstretched coordinates, so the check at
        // the end shows the edge lines follow the stretched work.
        m.xStretch = 0.01f;
        PlotShapeCutList a, b;
        PlotShapeList page;
        page.AddTail(Polyline({0, 100, 900, 100}, 1));
        page.AddTail(Polyline({0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0}, 3));
        page.AddTail(Polyline({0, 0, 20000, 0}, kKeptWholeMau));
        int32_t clip = 0;
        ASSERT_EQ(PrepareJobGeometry(a, b, page, m, 0, limits, range, clip, jet), 1);
        // An invalid area lets the first Merge take the first shape's bounds as they are.
        CArea merged;
        merged.MakeInvalid();
        for (PlotShape* s : Shapes(b)) {
            const CArea held = s->GetArea();
            // The area each shape holds must match a fresh recalculation, so no shape keeps stale
            // bounds after being moved or stretched.
            EXPECT_EQ(held, s->CalArea());
            merged.Merge(held);
        }
        EXPECT_EQ(b.GetArea(), merged);
        std::vector<PlotShape*> edges;
        // Edge lines are recognised as vertical two-point knife shapes. The square contour has
        // five points, so its vertical sides are not counted.
        for (PlotShape* s : WithMau(b, kKnifeMau, kKnifeMau))
            if (s->GetTolPtNum() == 2 && s->Start().x == s->End().x) edges.push_back(s);
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_EQ(edges[0]->Start().x, edges[1]->Start().x);
        edgeX[keep ? 0 : 1] = static_cast<float>(edges[0]->Start().x);
        const auto kept = WithMau(b, kKeptWholeMau, kKeptWholeMau);
        ASSERT_EQ(kept.size(), keep ? 1u : 0u);
        if (keep) {
            // With the kept line present, the edge lines stand exactly at its right end. Without
            // it they stay at the same x, so leaving the shape out of the list does not move them.
            EXPECT_EQ(edgeX[0], static_cast<float>(kept[0]->End().x));
        } else {
            EXPECT_EQ(edgeX[1], edgeX[0]);
        }
    }
}

// The motion list's shapes handed out in order are those the list holds, on one thread or
// several, with the knife work in many runs, the jet travel path and the edge lines.
TEST_F(Prepare, TheMotionOrderIsTheMotionList)
{
    for (const int threads : {1, 4}) {
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(std::to_string(threads) + (kept ? " threads, a shape kept whole" : " threads"));
            PrepareMachineValues m = JetMachine();
            m.edgeLines = true;
            // keepMau8 is always true here. The kept flag only decides whether such a shape is on
            // the page at all.
            m.keepMau8 = true;
            PlotShapeCutList a, b;
            PlotShapeList page;
            page.AddTail(Polyline({0, 100, 900, 100}, 1));
            // 3000 squares, 200 wide on a 300 grid with 60 per row, make 50 rows. They cover x
            // 0..17900 and y 0..14900, enough knife work to be split into many runs.
            for (int i = 0; i < 3000; ++i) {
                const float x = static_cast<float>(i % 60) * 300.0f, y = static_cast<float>(i / 60) * 300.0f;
                page.AddTail(Polyline({x, y, x + 200, y, x + 200, y + 200, x, y + 200, x, y}, 3));
            }
            if (kept) page.AddTail(Polyline({0, 0, 20000, 0}, kKeptWholeMau));
            int32_t clip = 0;
            std::vector<PlotShape*> order;
            // The default progress callback and no refusal output are passed, then the thread
            // count, and finally the vector that receives the motion order.
            ASSERT_EQ(PrepareJobGeometry(a, b, page, m, 0, limits, range, clip, jet, {}, nullptr, threads, &order), 1);
            EXPECT_EQ(order, Shapes(b));
        }
    }
}

TEST_F(Prepare, TheRequestValueSetsTheYOffset)
{
    struct Case {
        int16_t request;
        float expectedY;  // steps of a knife line at y = 0
    };
    // The same knife line at y = 0 lands at different step heights depending only on requestValue.
    for (const Case c : {Case{50, 1000.0f}, Case{0, 8000.0f}}) {
        PrepareMachineValues m = JetMachine();
        m.requestValue = c.request;
        PlotShapeCutList a, b;
        PlotShapeList page;
        page.AddTail(Polyline({0, 0, 100, 0}, 3));
        int32_t clip = 0;
        ASSERT_EQ(PrepareJobGeometry(a, b, page, m, 0, limits, range, clip, jet), 1);
        const auto knife = WithMau(b, kKnifeMau, kKnifeMau);
        ASSERT_EQ(knife.size(), 1u);
        EXPECT_FLOAT_EQ(knife[0]->Point(0).y, c.expectedY) << c.request;
    }
}

TEST_F(Prepare, UnusableMachineValuesRefuseThePageWithTheirReason)
{
    struct Case {
        const char* name;
        void (*change)(PrepareMachineValues&);
        bool withPrint;
        DispatchRefusal reason;  // kNone: prepared
    };
    // Each case names the refusal expected, or kNone when the page must be prepared. The jet cases
    // come in pairs, with and without print work.
    const Case cases[] = {
        {"scale 0", [](PrepareMachineValues& m) { m.xScale = 0.0f; }, false, DispatchRefusal::kMachineValuesUnusable},
        {"no usable width", [](PrepareMachineValues& m) { m.cutWidth = 0; }, false, DispatchRefusal::kNoUsableWidth},
        {"no jet spread", [](PrepareMachineValues& m) { m.jetSpread = 0; }, true, DispatchRefusal::kMachineValuesUnusable},
        {"jet values count only with print work", [](PrepareMachineValues& m) { m.jetSpread = 0; }, false,
         DispatchRefusal::kNone},
        {"jet step 0", [](PrepareMachineValues& m) { m.jetStepWidth = 0.0f; }, true, DispatchRefusal::kJetStepNotSet},
        // The record's default: the print scale would be negative and the sheet blank.
        {"jet step -1000", [](PrepareMachineValues& m) { m.jetStepWidth = -1000.0f; }, true,
         DispatchRefusal::kJetStepNotSet},
        {"jet step -1000 without print work", [](PrepareMachineValues& m) { m.jetStepWidth = -1000.0f; }, false,
         DispatchRefusal::kNone},
        {"jet step 1000", [](PrepareMachineValues& m) { m.jetStepWidth = 1000.0f; }, true, DispatchRefusal::kNone},
    };
    for (const Case& c : cases) {
        PrepareMachineValues m = JetMachine();
        c.change(m);
        PlotShapeCutList a, b;
        PlotShapeList page;
        // A half-cut line is always on the page, so there is cut work even when a case adds no
        // print.
        page.AddTail(Polyline({0, 0, 100, 0}, 2));
        if (c.withPrint) page.AddTail(Polyline({0, 100, 900, 100}, 1));
        int32_t clip = 0;
        // The reason starts as kCancelled, so a kNone afterwards proves the function writes kNone
        // on success and does not just leave the value alone.
        DispatchRefusal reason = DispatchRefusal::kCancelled;
        const int prepared = PrepareJobGeometry(a, b, page, m, 0, limits, range, clip, jet, {}, &reason);
        EXPECT_EQ(prepared, c.reason == DispatchRefusal::kNone ? 1 : 0) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        if (c.withPrint && prepared) {
            // A prepared print list must start to the right of x = 0. This is the check that fails
            // when a negative jet step blanks the sheet.
            EXPECT_GT(a.GetArea().xmin, 0) << c.name << ": the drawing lies on the sheet";
        }
    }
}

TEST_F(Prepare, ACancelStopsThePreparation)
{
    PlotShapeList page;
    page.AddTail(Polyline({0, 0, 100, 0}, 2));
    int32_t clip = 0;
    DispatchRefusal reason = DispatchRefusal::kNone;
    int asked = 0;
    // The first call returns true (asked becomes 1) and the second returns false (asked becomes 2,
    // which is not below 2). That false asks the preparation to stop.
    const PreparationProgress cancelAtSecond = [&asked](int) { return ++asked < 2; };
    EXPECT_EQ(PrepareJobGeometry(A, B, page, JetMachine(), 0, limits, range, clip, jet, cancelAtSecond, &reason), 0);
    EXPECT_EQ(reason, DispatchRefusal::kCancelled);
    // Exactly two calls show that preparation stops at the first false and does not ask again.
    EXPECT_EQ(asked, 2);
}

TEST(SplitShapesByTool, ClassesShapesByModeIndexAndPen)
{
    // The entry for pen p is penTable[p − 1], so pen 3 reads 3 (knife), pen 2 reads 1 (half cut)
    // and pen 1 reads 0. Pen 9 lies beyond the eight entries.
    const uint8_t penTable[8] = {0, 1, 3, 2, 0, 0, 0, 0};
    struct Case {
        const char* name;
        unsigned char mau, rec;
        int pen;
        bool toCut;
        int mauAfter;
    };
    // Mau takes precedence over rec, and rec over pen: "mau 1 prints" and "rec 1 prints" both
    // carry the knife pen 3 and still print. Shapes moved to the cut list are renumbered, for
    // example mau 2 to 5 and mau 3 or 4 to 2, while mau 8 stays 8.
    const Case cases[] = {
        {"mau 1 prints", 1, 127, 3, false, 1},       {"mau 2 half cut", 2, 127, 1, true, 5},
        {"mau 3 knife", 3, 127, 1, true, 2},          {"mau 4 knife", 4, 127, 1, true, 2},
        {"mau 8 kept", 8, 127, 1, true, 8},           {"rec 2 half cut", 127, 2, 1, true, 5},
        {"rec 1 prints", 127, 1, 3, false, 1},        {"pen 3 knife", 127, 127, 3, true, 2},
        {"pen 2 half cut", 127, 127, 2, true, 5},     {"pen 1 prints", 127, 127, 1, false, 1},
        {"pen 9 has no tool", 127, 127, 9, false, 1},
    };
    for (const Case& c : cases) {
        PlotShapeList shapes, cut;
        shapes.AddTail(Polyline({0, 0, 10, 10}, c.mau, c.pen, c.rec));
        SplitShapesByTool(shapes, cut, penTable);
        PlotShapeList& where = c.toCut ? cut : shapes;
        ASSERT_EQ(where.Count(), 1) << c.name;
        EXPECT_EQ(where.HeadShape()->GetMauIndex(), c.mauAfter) << c.name;
    }
    PlotShapeList shapes, cut;
    shapes.AddTail(Polyline({0, 0, 10, 10}, 1));
    shapes.AddTail(Polyline({0, 0, 10, 10}, 3));
    // With iWorkMode set to 1 the same split leaves nothing in the print list. The print shape
    // disappears, and only the knife shape reaches the cut list.
    WriteProfileInt(u"AutoPrint Settings", u"iWorkMode", 1);
    SplitShapesByTool(shapes, cut, penTable);
    EXPECT_EQ(shapes.Count(), 0);
    EXPECT_EQ(cut.Count(), 1);
}

TEST(ClipToMachineArea, CutsAtTheAreaAndRefusesAnAreaUnderOneUnit)
{
    PlotShapeList source, target;
    // The line starts left of and below the origin and ends past both limits, so clipping trims
    // all four sides.
    source.AddTail(Polyline({-100, -50, 30000, 50000}, 2));
    int32_t clip = 500;
    ASSERT_EQ(ClipToMachineArea(source, target, 20000, 40000, clip, 2), 1);
    EXPECT_EQ(clip, 20500);
    const CArea box = target.CalArea(1);
    EXPECT_GE(box.xmin, 0);
    EXPECT_GE(box.ymin, 0);
    EXPECT_LE(box.xmax, 20000);
    // The clipped line reaches exactly the given height, and its piece there is marked mau 1.
    EXPECT_EQ(box.ymax, 40000);
    EXPECT_EQ(WithMau(target, 1, 1).size(), 1u);  // the line at the height

    PlotShapeList narrow, out;
    narrow.AddTail(Polyline({0, 0, 100, 100}, 2));
    // A zero width or a zero height refuses the area. The source list keeps its shape, as the
    // count below confirms.
    EXPECT_EQ(ClipToMachineArea(narrow, out, 0, 40000, clip, 2), 0);
    EXPECT_EQ(ClipToMachineArea(narrow, out, 20000, 0, clip, 2), 0);
    EXPECT_EQ(narrow.Count(), 1);
    clip = 7;
    // The same area accepted after a refusal writes 0 back into the clip value that was given as
    // 7.
    EXPECT_EQ(ClipToMachineArea(narrow, out, 20000, 40000, clip, 2), 1);
    EXPECT_EQ(clip, 0);
}

TEST(HalfCutMarks, ATwoPointHalfCutAcrossAClosedKnifeContourSplitsItInTwo)
{
    // The fit setting is written before any splitting, so the split contours are produced with it
    // set to 0.
    WriteProfileInt(u"AutoPrint Settings", u"BSPLINE_FIT", 0);
    PlotShapeList list;
    list.AddTail(Polyline({0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0}, kKnifeMau));
    // The mark runs 2 units past the bottom and top of the square, so both of its ends lie just
    // outside the outline.
    PlotShape* mark = Polyline({2000, -2, 2000, 4002}, kHalfCutMau);
    list.AddTail(mark);
    // The search starts after the given shape; nullptr starts at the head. Passing the only mark
    // back returns nullptr.
    EXPECT_EQ(NextTwoPointHalfCut(list, nullptr), mark);
    EXPECT_EQ(NextTwoPointHalfCut(list, mark), nullptr);
    SplitContoursAtHalfCutMarks(list);
    const auto knives = WithMau(list, kKnifeMau, kKnifeMau);
    ASSERT_EQ(knives.size(), 2u);
    for (PlotShape* k : knives) EXPECT_FALSE(k->IsClose());
    // The right half, x 2000..4000, comes first and the left half second. Both are open, and the
    // mark itself stays in the list, giving three shapes.
    EXPECT_EQ(knives[0]->GetArea().xmin, 2000);
    EXPECT_EQ(knives[0]->GetArea().xmax, 4000);
    EXPECT_EQ(knives[1]->GetArea().xmin, 0);
    EXPECT_EQ(knives[1]->GetArea().xmax, 2000);
    EXPECT_EQ(list.Count(), 3);

    // A mark that ends far from the outline splits nothing.
    PlotShapeList other;
    other.AddTail(Polyline({0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0}, kKnifeMau));
    // This mark starts at y = 100, inside the square and 100 units from its lower edge, so the
    // contour is left whole.
    other.AddTail(Polyline({2000, 100, 2000, 4002}, kHalfCutMau));
    SplitContoursAtHalfCutMarks(other);
    EXPECT_EQ(WithMau(other, kKnifeMau, kKnifeMau).size(), 1u);
}

}  // namespace

namespace {

TEST(OrderCutsByLoops, TheHalfCutsInsideAContourComeJustBeforeItAndKeptShapesGoLast)
{
    const uint8_t penTable[8] = {};
    PlotShapeList cut;
    // The right square is listed first, while its half cut is listed last. The left square's half
    // cut comes before the left square itself, with the kept line between them.
    cut.AddTail(Polyline({10000, 0, 14000, 0, 14000, 4000, 10000, 4000, 10000, 0}, kKnifeMau));
    cut.AddTail(Polyline({500, 500, 3500, 3500}, kHalfCutMau));
    cut.AddTail(Polyline({0, 0, 20000, 0}, kKeptWholeMau));
    cut.AddTail(Polyline({0, 0, 4000, 0, 4000, 4000, 0, 4000, 0, 0}, kKnifeMau));
    cut.AddTail(Polyline({10500, 500, 13500, 3500}, kHalfCutMau));
    OrderCutsByLoops(cut, penTable);
    const auto order = Shapes(cut);
    ASSERT_EQ(order.size(), 5u);
    // Each pair is a half cut followed by the knife contour whose bounds contain it. Which square
    // comes first is not checked.
    for (size_t i : {0u, 2u}) {
        ASSERT_EQ(order[i]->GetMauIndex(), kHalfCutMau);
        ASSERT_EQ(order[i + 1]->GetMauIndex(), kKnifeMau);
        EXPECT_GE(order[i]->GetArea().xmin, order[i + 1]->GetArea().xmin) << i;
        EXPECT_LE(order[i]->GetArea().xmax, order[i + 1]->GetArea().xmax) << i;
    }
    // The kept-whole line goes last, even though it was listed third.
    EXPECT_EQ(order[4]->GetMauIndex(), kKeptWholeMau);
}

}  // namespace
