// A job of Chinese labels cut over loopback: the motion text the machine receives carries the
// outlines of the characters.
#include "app/doc_corvane.h"
#include "app/print_task.h"
#include "hpgl/hpgl_stream_explainer.h"
#include "link_job_fixture.h"
#include "support/built_fonts.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace corvane_test {
namespace {

constexpr uint8_t kMachineOctet = 163;

// The polylines a file's shapes make when it is read, as HPGL lines (PU to the first point,
// PD through the others).
std::string AsPolylines(const std::string& path)
{
    HpglStreamExplainer reader;
    PlotShapeList shapes;
    std::string hpgl = "IN;SP1;";
    if (reader.LoadHpglFile(CString::FromUtf8(path).GetString()) != HpglAnalyzer::kLoadOk) return hpgl;
    reader.Transform(shapes);
    for (PlotShape* s = shapes.HeadShape(); s; s = shapes.ShapeAfter(s)) {
        for (int i = 0; i < s->GetPlNum(); ++i) {
            int32_t n = 0;
            const float* p = s->GetPl(i, n);
            if (n < 2) continue;
            for (int32_t k = 0; k < n; ++k) {
                hpgl += k == 0 ? "PU" : k == 1 ? "PD" : ",";
                char xy[64];
                std::snprintf(xy, sizeof xy, "%.4f,%.4f", p[2 * k], p[2 * k + 1]);
                hpgl += xy;
                if (k == 0 || k == n - 1) hpgl += ";";
            }
        }
    }
    return hpgl;
}

TEST_F(BuiltChineseFonts, AJobOfChineseLabelsIsCutWithTheirOutlines)
{
    // 中文测试 as a label, and the outlines the label makes written out as plain lines.
    const std::string labels = ScratchDir() + "labels.plt";
    ASSERT_TRUE(WriteFile(labels, "IN;SP1;PU1000,1000;SI2,2;LB\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4\x03"));
    const std::string lines = ScratchDir() + "lines.plt";
    const std::string outlines = AsPolylines(labels);
    ASSERT_GT(std::count(outlines.begin(), outlines.end(), 'U'), 12) << "a dozen outlines or more";
    ASSERT_TRUE(WriteFile(lines, outlines));

    KnifeJobLink knife(kMachineOctet);
    ASSERT_TRUE(knife.Start());
    // Cuts a file as a job and returns the motion text the machine ran.
    auto cut = [&](const std::string& path) {
        auto* job = new CPrintTask(CString::FromUtf8(path).GetString());
        job->checked = 1;
        EXPECT_TRUE(knife.doc.AddJobToList(job, -1));
        EXPECT_EQ(knife.doc.DispatchJobToMachine(job, knife.machine, 0, -1), 1);
        const std::string text = knife.RunToEnd();
        EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);
        return text;
    };
    const CutPath label = CutOf(cut(labels));
    const CutPath drawn = CutOf(cut(lines));
    knife.link.Stop();

    // The label is cut as its outlines are, over the same area and as long. One shape of
    // many outlines is split at its corners a little otherwise than as many shapes of one
    // line each, so the knife's stretches may differ by a few.
    ASSERT_GT(label.runs, 12);
    EXPECT_NEAR(label.runs, drawn.runs, 0.15 * drawn.runs);
    EXPECT_NEAR(label.length, drawn.length, 0.02 * drawn.length);
    EXPECT_NEAR(label.xmax - label.xmin, drawn.xmax - drawn.xmin, 4);
    EXPECT_NEAR(label.ymax - label.ymin, drawn.ymax - drawn.ymin, 4);
}

}  // namespace
}  // namespace corvane_test
