// DXF TEXT and MTEXT in Chinese, read under the drawing's GB code page and drawn with the
// Chinese glyphs the build made, in the label font and, re-encoded in code page 950, in the
// multi-font layout.
#include "dxf_fixture.h"
#include "app/config_globals.h"
#include "app/print_task.h"
#include "support/built_fonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using corvane_test::BuiltChineseFonts;
using namespace dxf_test;

const std::string kSample = "\xD1\xF9\xC6\xB7 A1";  // 样品 A1 in GB2312
constexpr uint16_t kYang = 0xD1F9;

void Ansi936(DxfWriter& w) { w.Text(9, "$ACADVER").Text(1, "AC1015").Text(9, "$DWGCODEPAGE").Text(3, "ANSI_936"); }

// The box of the first count polylines of a shape, and whether each of them that has two
// points or more is closed.
CArea BoxOfFirst(const PlotShape& shape, int count, bool& closed)
{
    CArea box(INT32_MAX, INT32_MAX, INT32_MIN + 1, INT32_MIN + 1);
    closed = true;
    for (int i = 0; i < count && i < shape.GetPlNum(); ++i) {
        int32_t n = 0;
        const float* p = shape.GetPl(i, n);
        if (n < 2) continue;
        closed = closed && p[0] == p[2 * (n - 1)] && p[1] == p[2 * (n - 1) + 1];
        for (int32_t k = 0; k < n; ++k) {
            box.xmin = std::min(box.xmin, static_cast<int32_t>(std::floor(p[2 * k])));
            box.ymin = std::min(box.ymin, static_cast<int32_t>(std::floor(p[2 * k + 1])));
            box.xmax = std::max(box.xmax, static_cast<int32_t>(std::ceil(p[2 * k])));
            box.ymax = std::max(box.ymax, static_cast<int32_t>(std::ceil(p[2 * k + 1])));
        }
    }
    return box;
}

int PolylinesOf(const PlotFontLib& font, const std::string& text)
{
    PlotChar glyphs;
    font.FindPlotString(CStringA(text), glyphs);
    return glyphs.GetPlNum();
}

TEST_F(BuiltChineseFonts, DxfTextAndMTextInChineseImportAsTheOutlinesOfTheirCharacters)
{
    // A TEXT 5 mm high at (10, 20) and an MTEXT 5 mm high, attached bottom left, at (30, 40).
    const DxfWriter drawing = Write({.header = Ansi936, .entities = [](DxfWriter& w) {
        w.Text(0, "TEXT").Text(8, "0").Number(62, 1).Number(10, 10).Number(20, 20).Number(30, 0).Number(40, 5)
            .Text(1, kSample).Number(50, 0).Number(41, 1);
        MText(w, kSample, 5, 7, 30, 40);
    }});
    PlotShapeList out;
    ASSERT_EQ(ImportBytes(drawing.Ascii(), out), 1);
    const auto shapes = ShapesOf(out);
    ASSERT_EQ(shapes.size(), 2u);
    const int yangPolylines = Labels().FindPlotChar(kYang)->GetPlNum();
    ASSERT_GE(yangPolylines, 3) << "样 is outlines of its own";
    const double h = 5 * 40.0;  // the height given, in plotter units

    // TEXT: the characters of the text, the first standing on the insertion point's baseline
    // as high as the text is given (the font's box is drawn 1.2 times that).
    const PlotShape& text = *shapes[0];
    EXPECT_EQ(text.GetPlNum(), PolylinesOf(Labels(), kSample));
    bool closed = false;
    const CArea yang = BoxOfFirst(text, yangPolylines, closed);
    EXPECT_TRUE(closed);
    EXPECT_GE(yang.xmin, 400);
    EXPECT_LT(yang.xmin, 400 + 0.2 * h);
    EXPECT_LT(yang.ymin, 800);
    EXPECT_GT(yang.ymin, 800 - 0.25 * h);
    EXPECT_NEAR(yang.Height(), h, 0.15 * h);
    EXPECT_LE(text.GetArea().Height(), 1.2 * h + 1);
    EXPECT_GE(text.GetArea().xmin, 400);

    // MTEXT: the same characters, the box's bottom left corner on the insertion point, the
    // font's box drawn as high as the text is given.
    const PlotShape& mtext = *shapes[1];
    EXPECT_EQ(mtext.GetPlNum(), PolylinesOf(Labels(), kSample));
    EXPECT_NEAR(mtext.GetArea().xmin, 1200, 1);
    EXPECT_NEAR(mtext.GetArea().ymin, 1600, 1);
    EXPECT_LE(mtext.GetArea().Height(), h + 1);
    const CArea mYang = BoxOfFirst(mtext, yangPolylines, closed);
    EXPECT_TRUE(closed);
    EXPECT_NEAR(mYang.Height(), 0.8 * h, 0.15 * h);
}

TEST_F(BuiltChineseFonts, TraditionalFormsOfADxfTextAreCutAsTheirOutlinesInTheMultiFontLayout)
{
    // 與國 in the drawing's GBK bytes, loaded as a job under the multi-font layout: each
    // character is its code page 950 glyph (BB 50 and B0 EA), closed outlines side by side,
    // not the "|" that a character missing from the bigfont becomes.
    const std::string path = corvane_test::ScratchDir() + "traditional.dxf";
    ASSERT_TRUE(corvane_test::WriteFile(path, Write({.header = Ansi936, .entities = [](DxfWriter& w) {
        w.Text(0, "TEXT").Text(8, "0").Number(62, 1).Number(10, 10).Number(20, 20).Number(30, 0).Number(40, 5)
            .Text(1, "\xC5\x63\x87\xF8").Number(50, 0).Number(41, 1);
    }}).Ascii()));
    glFontLibType = 1;
    CPrintTask task;
    const int loaded = task.LoadFromPath(CString::FromUtf8(path));
    glFontLibType = 0;
    ASSERT_EQ(loaded, 1);
    const auto shapes = ShapesOf(*task.GetCutList());
    ASSERT_EQ(shapes.size(), 1u);
    const PlotShape& text = *shapes[0];
    const PlotChar* glyphs[2] = {Big().FindPlotChar(0xBB50), Big().FindPlotChar(0xB0EA)};
    ASSERT_NE(glyphs[0], nullptr) << "與 is in the bigfont";
    ASSERT_NE(glyphs[1], nullptr) << "國 is in the bigfont";
    ASSERT_EQ(text.GetPlNum(), glyphs[0]->GetPlNum() + glyphs[1]->GetPlNum());
    bool closed[2] = {false, false};
    const CArea first = BoxOfFirst(text, glyphs[0]->GetPlNum(), closed[0]);
    // The second character's outlines follow the first's.
    PlotShape second;
    for (int i = glyphs[0]->GetPlNum(); i < text.GetPlNum(); ++i) {
        int32_t n = 0;
        const float* p = text.GetPl(i, n);
        for (int32_t k = 0; k < n; ++k) second.AddPoint(p[2 * k], p[2 * k + 1], k == 0);
    }
    const CArea next = BoxOfFirst(second, second.GetPlNum(), closed[1]);
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(closed[k]) << "character " << k;
        EXPECT_GE(glyphs[k]->GetPlNum(), 3) << "character " << k << " is outlines of its own";
    }
    EXPECT_LT(first.xmax, next.xmin + 1);
    EXPECT_NEAR(first.Height(), next.Height(), 0.25 * first.Height());
}

}  // namespace
