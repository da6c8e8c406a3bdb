// DXF drawings loaded as jobs cut as they were drawn: inserts scaled, mirrored, rotated, off
// their base points, repeated and nested; splines of every degree by their knots, weights or
// fit points; code-page-950 text as its characters in the fonts the build made. The expected
// geometry is worked out here, from the drawing as read and the tests' own curves
// (dxf_expected.h), or from the font.
#include "dxf_expected.h"
#include "dxf_fixture.h"

#include "app/config_globals.h"
#include "app/print_task.h"
#include "fonts/plot_char.h"
#include "support/built_fonts.h"

#include <cmath>

namespace {

using namespace dxf_test;
using dxf_expected::Curve;
using dxf_expected::Pt;

// Cut within 0.05 mm of the drawing.
constexpr double kToleranceMm = 0.05;

std::string Fixture(const std::string& name) { return std::string(CORVANE_FIXTURES_DIR) + "dxf/" + name; }

// A line from (-50, -50): the drawing's lower-left corner, which the job moves to (1, 1).
void Corner(DxfWriter& w) { Line(w, -50, -50, -49, -50, 1); }
const Pt kCornerOffset{1 + 50 * 40, 1 + 50 * 40};

void BlockAt(DxfWriter& w, const std::string& name, double bx, double by, const Records& entities)
{
    w.Text(0, "BLOCK").Text(8, "0").Text(2, name).Number(70, 0).Number(10, bx).Number(20, by).Number(30, 0).Text(3, name);
    entities(w);
    w.Text(0, "ENDBLK").Text(8, "0");
}

struct Placement {
    double sx = 1, sy = 1, degrees = 0;
    int columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
};

void InsertAt(DxfWriter& w, const std::string& block, double x, double y, const Placement& p)
{
    w.Text(0, "INSERT").Text(8, "0").Number(62, 2).Text(2, block).Number(10, x).Number(20, y).Number(30, 0)
        .Number(41, p.sx).Number(42, p.sy).Number(43, 1).Number(50, p.degrees).Number(70, p.columns)
        .Number(71, p.rows).Number(44, p.columnSpacing).Number(45, p.rowSpacing);
}

struct SplineDef {
    int degree = 3;
    int flags = 8;
    std::vector<Pt> controls = {};
    std::vector<double> knots = {};
    std::vector<double> weights = {};
    std::vector<Pt> fit = {};
    Pt startTangent = {};
    Pt endTangent = {};
};

void SplineOf(DxfWriter& w, const SplineDef& s)
{
    w.Text(0, "SPLINE").Text(8, "0").Number(62, 3).Number(70, s.flags).Number(71, s.degree)
        .Number(72, static_cast<double>(s.knots.size())).Number(73, static_cast<double>(s.controls.size()))
        .Number(74, static_cast<double>(s.fit.size()));
    if (s.startTangent.x != 0 || s.startTangent.y != 0)
        w.Number(12, s.startTangent.x).Number(22, s.startTangent.y).Number(32, 0);
    if (s.endTangent.x != 0 || s.endTangent.y != 0) w.Number(13, s.endTangent.x).Number(23, s.endTangent.y).Number(33, 0);
    for (double t : s.knots) w.Number(40, t);
    for (double v : s.weights) w.Number(41, v);
    for (const Pt& p : s.controls) w.Number(10, p.x).Number(20, p.y).Number(30, 0);
    for (const Pt& p : s.fit) w.Number(11, p.x).Number(21, p.y).Number(31, 0);
}

// The block's curves: a line, a circle, an arc, a polyline with a bulge and a cubic spline.
void PartEntities(DxfWriter& b)
{
    Line(b, 5, 3, 15, 3, 0);
    Circle(b, 10, 8, 3, 0);
    Arc(b, 10, 3, 5, 0, 180, 0);
    LwPolyline(b, {{5, 10, 0.5}, {15, 10, 0}, {15, 14, 0}}, false, 0);
    SplineOf(b, {.degree = 3, .controls = {{5, 3}, {8, 12}, {12, 0}, {15, 9}}});
}

// Loads the file at path as a job; its shapes, or nothing when it was refused.
std::vector<PlotShape*> LoadJob(CPrintTask& task, const std::string& path)
{
    if (task.LoadFromPath(CString::FromUtf8(path)) != 1) {
        ADD_FAILURE() << path << " was refused: " << static_cast<int>(task.loadRefusal);
        return {};
    }
    return ShapesOf(*task.GetCutList());
}

// Loads the drawing at path as a job and compares every shape cut with the curve of the
// drawing it stands for, in order.
void ExpectCutAsDrawn(const std::string& path, Pt offset, const std::string& name)
{
    SCOPED_TRACE(name);
    ReadDrawing read(path);
    const std::vector<Curve> expected = dxf_expected::ExpectedCurves(read.data);
    CPrintTask task;
    const std::vector<PlotShape*> shapes = LoadJob(task, path);
    ASSERT_EQ(shapes.size(), expected.size());
    for (size_t i = 0; i < shapes.size(); ++i)
        EXPECT_LE(dxf_expected::Stray(dxf_expected::CutCurve(*shapes[i], offset), expected[i]), kToleranceMm) << "shape " << i;
}

void ExpectCutAsDrawn(const Drawing& d, const std::string& name)
{
    const std::string path = corvane_test::ScratchDir() + "drawn.dxf";
    ASSERT_TRUE(corvane_test::WriteFile(path, Write(d).Ascii()));
    ExpectCutAsDrawn(path, kCornerOffset, name);
}

TEST(DxfAsDrawn, InsertsPlaceTheirBlocksScaledMirroredRotatedRepeatedAndNested)
{
    const Records blocks = [](DxfWriter& w) {
        BlockAt(w, "PART", 0, 0, PartEntities);
        BlockAt(w, "OFF", 7, 4, PartEntities);
        BlockAt(w, "NEST", 0, 0, [](DxfWriter& b) {
            InsertAt(b, "OFF", 20, 0, {.sx = 0.5, .sy = 0.5, .degrees = 45});
            Line(b, 0, 0, 10, 0, 0);
        });
    };
    const struct {
        const char* name;
        Records insert;
    } cases[] = {
        {"scale 2", [](DxfWriter& w) { InsertAt(w, "PART", 5, 5, {.sx = 2, .sy = 2}); }},
        {"scale -1 by 3", [](DxfWriter& w) { InsertAt(w, "PART", 60, 0, {.sx = -1, .sy = 3}); }},
        {"rotation 30", [](DxfWriter& w) { InsertAt(w, "PART", 10, 0, {.degrees = 30}); }},
        {"base point away from the origin", [](DxfWriter& w) { InsertAt(w, "OFF", 10, 10, {}); }},
        {"3 x 2 array", [](DxfWriter& w) {
             InsertAt(w, "PART", 0, 0, {.degrees = 10, .columns = 3, .rows = 2, .columnSpacing = 30, .rowSpacing = 25});
         }},
        {"nested", [](DxfWriter& w) { InsertAt(w, "NEST", 50, 20, {.sx = 1.5, .sy = 1.5, .degrees = -20}); }},
        // Ten times larger, the block's curves are made finer to keep the tolerance.
        {"scale 10", [](DxfWriter& w) { InsertAt(w, "PART", 0, 0, {.sx = 10, .sy = 10}); }},
    };
    for (const auto& c : cases) {
        ExpectCutAsDrawn({.blocks = blocks, .entities = [&](DxfWriter& w) {
                              Corner(w);
                              c.insert(w);
                          }},
                         c.name);
    }
}

TEST(DxfAsDrawn, SplinesFollowTheirKnotsWeightsAndFitPoints)
{
    const std::vector<Pt> zigzag{{0, 0}, {10, 20}, {20, -5}, {30, 15}, {40, 0}, {50, 10}};
    const std::vector<Pt> fit{{0, 0}, {10, 8}, {20, -4}, {30, 6}, {40, 0}};
    const struct {
        const char* name;
        SplineDef spline;
    } cases[] = {
        {"degree 2 on its knots", {.degree = 2, .controls = zigzag, .knots = {0, 0, 0, 1, 3, 3.5, 5, 5, 5}}},
        {"degree 2 without knots", {.degree = 2, .controls = zigzag}},
        {"degree 3 on its knots", {.degree = 3, .controls = zigzag, .knots = {0, 0, 0, 0, 1, 2.5, 4, 4, 4, 4}}},
        {"degree 3 without knots", {.degree = 3, .controls = zigzag}},
        {"degree 3 on open uniform knots", {.degree = 3, .controls = zigzag, .knots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"degree 4 on its knots", {.degree = 4, .controls = zigzag, .knots = {0, 0, 0, 0, 0, 2, 3, 3, 3, 3, 3}}},
        {"rational quarter circle",
         {.degree = 2, .flags = 12, .controls = {{0, 0}, {0, 20}, {20, 20}}, .knots = {0, 0, 0, 1, 1, 1},
          .weights = {1, std::sqrt(0.5), 1}}},
        {"fit points with end tangents", {.degree = 3, .fit = fit, .startTangent = {0, 1}, .endTangent = {1, -1}}},
        {"fit points alone", {.degree = 3, .fit = fit}},
    };
    for (const auto& c : cases) {
        ExpectCutAsDrawn({.entities = [&](DxfWriter& w) {
                              Corner(w);
                              SplineOf(w, c.spline);
                          }},
                         c.name);
    }
}

TEST(DxfAsDrawn, TheDrawingOfAnIndependentWriterCutsAsDrawn)
{
    ExpectCutAsDrawn(Fixture("ezdxf-blocks-splines.dxf"), kCornerOffset, "ezdxf-blocks-splines.dxf");
}

TEST(DxfAsDrawn, ASplineThatCannotBeDrawnRefusesTheDrawingWithItsReason)
{
    const std::vector<Pt> four{{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    const struct {
        const char* name;
        SplineDef spline;
    } cases[] = {
        {"degree 0", {.degree = 0, .controls = four}},
        {"knots that decrease", {.degree = 3, .controls = four, .knots = {0, 0, 0, 0, 2, 1, 1, 1}}},
        {"knots spanning nothing", {.degree = 3, .controls = four, .knots = {1, 1, 1, 1, 1, 1, 1, 1}}},
        {"a weight of 0", {.degree = 3, .controls = four, .weights = {1, 0, 1, 1}}},
        {"too few control points", {.degree = 3, .controls = {{0, 0}, {10, 10}}}},
        {"one fit point", {.degree = 3, .fit = {{5, 5}}}},
        {"degree 26", {.degree = 26, .controls = std::vector<Pt>(27, Pt{1, 1})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = corvane_test::ScratchDir() + "bad-spline.dxf";
        ASSERT_TRUE(corvane_test::WriteFile(path, Write({.entities = [&](DxfWriter& w) {
                                                             Line(w, 0, 0, 10, 0, 1);
                                                             SplineOf(w, c.spline);
                                                         }})
                                                      .Ascii()));
        CPrintTask task;
        EXPECT_EQ(task.LoadFromPath(CString::FromUtf8(path)), 0);
        EXPECT_EQ(task.loadRefusal, DispatchRefusal::kDxfSplineUnconvertible);
    }
}

// The glyphs of text in font, laid out by the font, scaled by (sx, sy) and moved by (dx, dy).
template <class Font>
std::vector<Curve> Glyphs(const CStringA& text, const Font& font, double sx, double sy, double dx, double dy)
{
    PlotChar laid;
    font.FindPlotString(text, laid);
    std::vector<Curve> glyphs;
    for (int i = 0; i < laid.GetPlNum(); ++i) {
        int32_t n = 0;
        const float* p = laid.GetPl(i, n);
        Curve c;
        for (int32_t k = 0; k < n; ++k) c.push_back({p[2 * k] * sx + dx, p[2 * k + 1] * sy + dy});
        glyphs.push_back(std::move(c));
    }
    return glyphs;
}

// Expects the polylines of shape to be the glyphs (plotter units), point for point within the
// tolerance; the job's offset is (1, 1).
void ExpectGlyphs(const PlotShape& shape, const std::vector<Curve>& glyphs)
{
    ASSERT_GT(glyphs.size(), 0u);
    ASSERT_EQ(shape.GetPlNum(), static_cast<int>(glyphs.size()));
    double worst = 0;
    for (int i = 0; i < shape.GetPlNum(); ++i) {
        int32_t n = 0;
        const float* p = shape.GetPl(i, n);
        ASSERT_EQ(n, static_cast<int32_t>(glyphs[static_cast<size_t>(i)].size())) << "polyline " << i;
        for (int32_t k = 0; k < n; ++k) {
            const Pt& q = glyphs[static_cast<size_t>(i)][static_cast<size_t>(k)];
            worst = std::max(worst, std::hypot(p[2 * k] - 1 - q.x, p[2 * k + 1] - 1 - q.y));
        }
    }
    EXPECT_LE(worst / 40, kToleranceMm);
}

// Text drawn with the font files the build made, as the program ships them.
using DxfAsDrawnInBuiltFonts = corvane_test::BuiltChineseFonts;

TEST_F(DxfAsDrawnInBuiltFonts, ACodePage950TextAndMTextCutAsTheirCharactersUnderEitherFontSetting)
{
    // 與國體線 as each font knows them: the label font by the ANSI code page (GBK, codes
    // outside GB2312), the bigfont by code page 950; each character is a glyph of its own.
    const CStringA gbk("\xC5\x63\x87\xF8\xF3\x77\xBE\x80");
    const CStringA big5("\xBB\x50\xB0\xEA\xC5\xE9\xBD\x75");
    const PlotFontLib& labels = Labels();
    const PlotFontLibArray& array = *PlotFontLibArray::GetGlobalFontLib();
    for (const auto& [font, codes] : {std::pair{&labels, std::vector<uint16_t>{0xC563, 0x87F8, 0xF377, 0xBE80}},
                                      std::pair{&Big(), std::vector<uint16_t>{0xBB50, 0xB0EA, 0xC5E9, 0xBD75}}})
        for (uint16_t code : codes) {
            const PlotChar* glyph = font->FindPlotChar(code);
            ASSERT_NE(glyph, nullptr) << std::hex << code;
            EXPECT_GE(glyph->GetPlNum(), 3) << std::hex << code << " is outlines of its own";
        }
    // The drawing (written in code page 950 by another writer): a TEXT 5 mm high at (10, 20)
    // and an MTEXT 5 mm high, attached bottom left, at (10, 40), both in the label font's
    // layout for MTEXT; the corner at (0, 0).
    const double labelScale = 5 * 40.0 / labels.GetArea().Height64();
    std::vector<Curve> mtext = Glyphs(gbk, labels, labelScale * 0.7, labelScale, 0, 0);
    double xmin = INFINITY, ymin = INFINITY;
    for (const Curve& c : mtext)
        for (const Pt& p : c) {
            xmin = std::min(xmin, p.x);
            ymin = std::min(ymin, p.y);
        }
    for (Curve& c : mtext)
        for (Pt& p : c) p = {p.x - xmin + 400, p.y - ymin + 1600};
    for (const int fontSetting : {0, 1}) {
        SCOPED_TRACE(fontSetting);
        glFontLibType = fontSetting;
        CPrintTask task;
        const std::vector<PlotShape*> shapes = LoadJob(task, Fixture("ezdxf-big5-text.dxf"));
        glFontLibType = 0;
        ASSERT_EQ(shapes.size(), 3u);
        if (fontSetting == 1) {
            const double scale = 5 * 1.2 * 40 / array.GetBigFontLib().GetArea().Height64();
            ExpectGlyphs(*shapes[1], Glyphs(big5, array, scale, scale, 400, 800));
        } else {
            const double scale = 5 * 1.2 * 40 / labels.GetArea().Height64();
            ExpectGlyphs(*shapes[1], Glyphs(gbk, labels, scale, scale, 400, 800));
        }
        ExpectGlyphs(*shapes[2], mtext);
    }
}

}  // namespace
