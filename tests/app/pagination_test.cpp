// Pagination: pages of the usable width, loops kept whole or split, feed lines, pattern
// groups, and the page files a paginated job leaves.
#include "app/pagination.h"

#include "app/config_globals.h"
#include "app/job_preparation.h"
#include "app/page_files_writing.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "machinelink/net_machine.h"
#include "platform/file_system.h"
#include "plotmodel/plot_page.h"
#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_list.h"
#include "support/spread_sheet.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tests that split a shape list into pages of a fixed usable width, first on in-memory lists
// through PaginateByWidth and PaginateByPattern, then on loaded HPGL jobs through PaginateJob,
// which also leaves page files and a job info file in a folder. The helpers build closed
// rectangles and horizontal lines and flatten the linked page and shape lists into vectors so
// pages can be indexed. The Pagination fixture gives each test an empty job list and page list,
// and its TearDown clears the global last-page feed flag that one test sets. The file tests share
// a scratch folder and compare page 0's file with a page rebuilt from the list handed back.
constexpr int32_t kWidth = 20000;

// The 10 mm feed allowance shows in the tests as 400 units past a page's right edge: a square
// ending at x 4000 gets a feed line starting at 4400.
PageMachineValues Machine()
{
    PageMachineValues values;
    values.cutWidth = kWidth;
    values.cutHeight = 40000;
    values.xRangeMax = 1000000.0;
    values.feedAllowanceMm = 10.0f;
    return values;
}

// A closed rectangle of mau index mau (2: knife, 1: print work).
PlotShape* Rect(float x0, float y0, float x1, float y1, unsigned char mau = 2, unsigned pattern = 0)
{
    // The shape is returned raw and never deleted here; each test hands it straight to a list, and
    // pagination moves it out of that list.
    auto* s = new PlotShape;
    // Five points with the last repeating the first, so the outline is closed and IsClose holds
    // for it after pagination.
    const float pts[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    s->Append(pts, 5);
    s->SetMauIndex(mau);
    s->SetPatternIndex(pattern);
    return s;
}

PlotShape* Line(float x0, float x1, unsigned char mau = 1)
{
    auto* s = new PlotShape;
    // A horizontal stroke at y 100; with the default mau 1 it is print work and ends up on a
    // page's draw list rather than its cut list.
    const float pts[4] = {x0, 100, x1, 100};
    s->Append(pts, 2);
    s->SetMauIndex(mau);
    return s;
}

std::vector<PlotPage*> Pages(const PlotPageList& pages)
{
    std::vector<PlotPage*> out;
    // Page order is the order of the page list's links, so index 0 is the first page made.
    for (PlotPage* p = pages.HeadPage(); p; p = pages.PageAfter(p)) out.push_back(p);
    return out;
}

std::vector<PlotShape*> Shapes(const PlotShapeList& list)
{
    std::vector<PlotShape*> out;
    for (PlotShape* s = list.HeadShape(); s; s = list.ShapeAfter(s)) out.push_back(s);
    return out;
}

// The feed line of a page (mau 8), or null.
const PlotShape* FeedLineOf(const PlotPage& page)
{
    // Only the cut list is searched, so a feed line is looked for among knife work alone.
    for (const PlotShape* s : Shapes(page.CutList()))
        if (s->GetMauIndex() == kFeedLineMau) return s;
    return nullptr;
}

class Pagination : public ::testing::Test {
protected:
    // FB_FeedForLastPage is a global, so without this reset a later test would get a feed line on
    // its last page too.
    void TearDown() override { FB_FeedForLastPage = 0; }
    PlotShapeList list;
    PlotPageList pages;
};

TEST_F(Pagination, ANarrowJobIsOnePageWithAFeedLineOnlyWhenAsked)
{
    list.AddTail(Rect(0, 0, 4000, 4000));
    // Success returns 1 and moves every shape out of the job list, which is why its count drops to
    // 0.
    ASSERT_EQ(PaginateByWidth(list, pages, kWidth, Machine()), 1);
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(FeedLineOf(*pages.HeadPage()), nullptr);
    EXPECT_EQ(list.Count(), 0);

    // With the flag set the last page gets a feed line from 4400 back to 0: the square's right
    // edge 4000 plus the 400 allowance.
    FB_FeedForLastPage = 1;
    PlotPageList fed;
    list.AddTail(Rect(0, 0, 4000, 4000));
    ASSERT_EQ(PaginateByWidth(list, fed, kWidth, Machine()), 1);
    ASSERT_EQ(fed.Count(), 1);
    const PlotShape* feed = FeedLineOf(*fed.HeadPage());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->Start().x, 4400.0f);
    EXPECT_EQ(feed->End().x, 0.0f);
}

TEST_F(Pagination, AContourCrossingTheWidthLateWaitsForTheNextPageWhole)
{
    list.AddTail(Rect(0, 0, 4000, 4000));
    // This rectangle spans 16000 to 26000, crossing the width of 20000, so the first page ends
    // where it starts and it moves whole to page 2, shifted left by 16000 to span 0 to 10000.
    list.AddTail(Rect(16000, 0, 26000, 5000));
    ASSERT_EQ(PaginateByWidth(list, pages, kWidth, Machine()), 1);
    auto p = Pages(pages);
    ASSERT_EQ(p.size(), 2u);
    const PlotShape* feed = FeedLineOf(*p[0]);
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->Start().x, 16400.0f);
    EXPECT_EQ(feed->Start().y, 0.0f);
    EXPECT_EQ(p[0]->CutList().Count(), 2);  // the square and the feed line
    // The page's bounds reach 16400 only because the feed line, starting at 16000 plus 400, is
    // part of the cut list.
    EXPECT_EQ(p[0]->CutList().CalArea(1).xmax, 16400);
    auto second = Shapes(p[1]->CutList());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->GetArea().xmin, 0);
    EXPECT_EQ(second[0]->GetArea().xmax, 10000);
    EXPECT_TRUE(second[0]->IsClose());
    EXPECT_EQ(FeedLineOf(*p[1]), nullptr);
}

TEST_F(Pagination, WideContoursAndPrintedLinesAreCutAtTheWidth)
{
    // Spanning 4000 to 50000, wider than any page, the contour is cut at 20000 and 40000, leaving
    // 10000 units on page 3 after the shift by 40000.
    list.AddTail(Rect(4000, 0, 50000, 5000));
    ASSERT_EQ(PaginateByWidth(list, pages, kWidth, Machine()), 1);
    auto p = Pages(pages);
    ASSERT_EQ(p.size(), 3u);
    for (PlotPage* page : p) EXPECT_LE(page->CutList().CalArea(1).xmax, kWidth + 400);
    EXPECT_EQ(p[2]->CutList().CalArea(1).xmax, 10000);

    PlotPageList printed;
    // A print line is cut at exactly the width with no feed allowance: 0 to 20000 on page 1, and
    // the 10000 left over on page 2.
    list.AddTail(Line(0, 30000));
    ASSERT_EQ(PaginateByWidth(list, printed, kWidth, Machine()), 1);
    auto q = Pages(printed);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0]->DrawList().CalArea(1).xmax, kWidth);
    EXPECT_EQ(q[1]->DrawList().CalArea(1).xmin, 0);
    EXPECT_EQ(q[1]->DrawList().CalArea(1).xmax, 10000);
}

TEST_F(Pagination, UnusableWidthsAreRefused)
{
    list.AddTail(Rect(0, 0, 4000, 4000));
    // Zero and negative widths return 0 from both paginators, making no page and leaving the job's
    // one shape in place.
    EXPECT_EQ(PaginateByWidth(list, pages, 0, Machine()), 0);
    EXPECT_EQ(PaginateByPattern(list, pages, -5, Machine()), 0);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(Pagination, AJobOfMorePagesThanTheLongestRollFillsIsRefused)
{
    // At 500 mm a page, a roll of 1 km fills 2,000 pages.
    EXPECT_EQ(MaxPagesAt(kWidth), 2000);
    // At this width a roll fills 3 pages. Knife rectangles 0.9 of the width wide, one every
    // 0.6 of it: each waits for the next page, so n of them make n pages though they lie
    // within 3 widths.
    constexpr int32_t kRollThirdWidth = 14000000;
    ASSERT_EQ(MaxPagesAt(kRollThirdWidth), 3);
    const auto staggered = [](int n) {
        // For k = 1 the rectangle spans 8,400,000 to 21,000,000, crossing the width of 14,000,000,
        // so page 1 ends at its start and it opens page 2.
        return [n](PlotShapeList& list) {
            for (int k = 0; k < n; ++k)
                list.AddTail(Rect(0.6f * kRollThirdWidth * k, 0, 0.6f * kRollThirdWidth * k + 0.9f * kRollThirdWidth, 4000));
        };
    };
    struct Case {
        const char* name;
        int32_t width;
        std::function<void(PlotShapeList&)> job;
        int result;
        int shapesLeft;  // the job's shapes left in the list (-1: any)
    };
    const Case cases[] = {
        // 53,687 km along x: refused before anything is cut, the list as it was.
        {"a coordinate at the end of the range", kWidth,
         [](PlotShapeList& list) { list.AddTail(Rect(0, 0, 2147483647.0f, 4000)); }, kPaginationTooManyPages, 1},
        {"a coordinate far left", kWidth,
         [](PlotShapeList& list) { list.AddTail(Rect(-2147483648.0f, 0, 4000, 4000)); }, kPaginationTooManyPages, 1},
        {"pages that end early, as many as the roll fills", kRollThirdWidth,
         staggered(3), 1, 0},
        {"pages that end early, one more than the roll fills", kRollThirdWidth,
         staggered(4), kPaginationTooManyPages, -1},
    };
    // Each case runs through both paginators, which must agree on the result and on what is left
    // of the job.
    for (const bool byPattern : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byPattern ? " (by pattern)" : " (by width)"));
            PlotShapeList job;
            PlotPageList made;
            c.job(job);
            job.CalArea(1);
            const int result = byPattern ? PaginateByPattern(job, made, c.width, Machine())
                                         : PaginateByWidth(job, made, c.width, Machine());
            EXPECT_EQ(result, c.result);
            // The fourth case gives -1 because its refusal comes after some shapes may have been
            // moved to pages.
            if (c.shapesLeft >= 0) {
                EXPECT_EQ(job.Count(), c.shapesLeft);
            }
            // The three staggered rectangles make exactly three pages, one each; a case that
            // refuses with its one shape still in the list must have made no page.
            if (result == 1) {
                EXPECT_EQ(made.Count(), 3);
            } else if (c.shapesLeft == 1) {
                EXPECT_EQ(made.Count(), 0) << "refused at once";
            }
        }
    }
}

TEST_F(Pagination, PatternIndexesInARowMakeOneGroup)
{
    // Indexes 3, 3, 0, 3: the first two travel together and wait for page 2; the third and
    // the fourth are groups of their own and fit page 1.
    list.AddTail(Rect(11000, 0, 12000, 1000, 1, 3));
    list.AddTail(Rect(15000, 0, 22000, 1000, 1, 3));
    list.AddTail(Rect(0, 0, 1000, 1000, 1, 0));
    list.AddTail(Rect(0, 2000, 500, 2500, 1, 3));
    ASSERT_EQ(PaginateByPattern(list, pages, kWidth, Machine()), 1);
    auto p = Pages(pages);
    ASSERT_EQ(p.size(), 2u);
    // Page 1 holds the two single-shape groups plus the feed line.
    EXPECT_EQ(p[0]->CutList().Count(), 3);
    EXPECT_EQ(FeedLineOf(*p[0])->Start().x, 11400.0f);
    EXPECT_EQ(p[1]->CutList().Count(), 2);
    EXPECT_EQ(p[1]->CutList().CalArea(1).xmin, 0);
    EXPECT_EQ(p[1]->CutList().CalArea(1).xmax, 11000);
}

class PaginateJobFiles : public ::testing::Test {
protected:
    // A loaded job of the HPGL text.
    std::unique_ptr<CPrintTask> Job(const std::string& hpgl)
    {
        // The HPGL is written to job.plt in the scratch folder and loaded from there; the task is
        // returned even if loading fails, with the failure only recorded.
        const std::string path = corvane_test::ScratchDir() + "job.plt";
        EXPECT_TRUE(corvane_test::WriteFile(path, hpgl));
        auto task = std::make_unique<CPrintTask>(CString::FromUtf8(path).GetString());
        EXPECT_EQ(task->LoadPrintTaskFile(), 1);
        return task;
    }
    CString folder = CString::FromUtf8(corvane_test::ScratchDir() + "Pages/M");
};

// Knife work (pen 3 maps to the knife) 1250 mm and 100 mm wide: three pages and one.
const std::string kLongKnifeJob = "IN;SP3;PU0,0;PD50000,0,50000,4000,0,4000,0,0;";
const std::string kShortKnifeJob = "IN;SP3;PU0,0;PD4000,0,4000,4000,0,4000,0,0;";

PageMachineValues KnifeMachine()
{
    PageMachineValues values = Machine();
    // Pen table entry 2 is set to 3, the pen the knife jobs select.
    values.penTable[2] = 3;
    return values;
}

TEST_F(PaginateJobFiles, WritesEveryPageAndTheJobsNameAndHandsOutThePageZero)
{
    auto task = Job(kLongKnifeJob);
    task->copies = 2;
    task->copiesDone = 2;
    PlotShapeList list;
    std::unique_ptr<PageFilesWriting> files;
    PlotShapeList job;
    job = *task->GetCutList();
    int32_t pageCount = 0;
    // PaginateJob returns 0 on success, unlike the paginators' 1; it fills files with the page
    // writer, list with page 0's shapes and pageCount with the number of pages.
    ASSERT_EQ(PaginateJob(job, false, task->path, KnifeMachine(), folder, list, pageCount, files), 0);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->Saved());
    EXPECT_EQ(pageCount, 3);
    // AdoptPagination sets copies to the page count, 3, replacing the 2 set above, and points the
    // task at page 0.
    AdoptPagination(*task, pageCount);
    EXPECT_EQ(task->pageCount, 3);
    EXPECT_EQ(task->pageIndex, 0);
    EXPECT_EQ(task->copies, 3);
    EXPECT_GT(list.Count(), 0);
    CString name;
    int32_t count = 0, origin = 0, x = 0, y = 0;
    // The info file names the job's path and its page count, and each of the three page files
    // reads back.
    ASSERT_EQ(ReadPrintFileInfo(folder, name, count, origin, x, y), 1);
    EXPECT_EQ(name, task->path);
    EXPECT_EQ(count, 3);
    for (int page = 0; page < 3; ++page) {
        PlotShapeList read;
        EXPECT_EQ(ReadPageFile(GetPageFilePath(folder, page), read), 1) << page;
    }
    // Page 0 is written from a copy while the page handed out is prepared: the file is the one
    // the page handed out gives (all knife work, so all of it on the page's cut list).
    PlotPage handedOut;
    // The page is rebuilt from the list handed out and written again, so equal files mean page 0's
    // file holds exactly that list.
    handedOut.CutList() = list;
    const CString again = CString::FromUtf8(corvane_test::ScratchDir() + "again.plt");
    ASSERT_EQ(WritePageFile(again, handedOut), 1);
    EXPECT_EQ(corvane_test::ReadFile(again.ToUtf8()), corvane_test::ReadFile(GetPageFilePath(folder, 0).ToUtf8()));
    // The job itself is untouched.
    EXPECT_EQ(task->GetCutList()->Count(), 1);
}

TEST_F(PaginateJobFiles, PageZerosFileIsThePageHandedOutWhateverItsSize)
{
    // Enough knife strokes (pen 3) on one page for its copy to be made in several runs.
    std::vector<corvane_test::SheetStroke> strokes = corvane_test::ShortStrokeSheet(4, 2000, 200, 100, 1);
    for (auto& stroke : strokes) stroke.pen = 3;
    PlotShapeList job, list;
    corvane_test::AppendSheet(strokes, job);
    std::unique_ptr<PageFilesWriting> files;
    int32_t pageCount = 0;
    // A plain name rather than a loaded task's path is enough here, as no task is adopted.
    ASSERT_EQ(PaginateJob(job, false, CString(u"sheet.plt"), KnifeMachine(), folder, list, pageCount, files), 0);
    ASSERT_EQ(pageCount, 1);
    ASSERT_GT(list.Count(), 1000);
    const CArea handedOutBounds = list.GetArea();
    // The list's stored bounds must match a fresh calculation, so the bounds handed out are not
    // stale.
    EXPECT_EQ(handedOutBounds, list.CalArea(1)) << "the bounds handed out are those of the shapes";
    files.reset();  // waits for the page files
    PlotPage handedOut;
    handedOut.CutList() = list;
    const CString again = CString::FromUtf8(corvane_test::ScratchDir() + "again.plt");
    ASSERT_EQ(WritePageFile(again, handedOut), 1);
    EXPECT_EQ(corvane_test::ReadFile(again.ToUtf8()), corvane_test::ReadFile(GetPageFilePath(folder, 0).ToUtf8()));
}

TEST_F(PaginateJobFiles, ACancelledPaginationWritesNothing)
{
    auto task = Job(kLongKnifeJob);
    PlotShapeList job, list;
    job = *task->GetCutList();
    int32_t pageCount = 0;
    std::unique_ptr<PageFilesWriting> files;
    int asked = 0;
    // The callback returns false on its third call, which asks the pagination to stop; every
    // percent it sees must lie in 0 to 100.
    const PreparationProgress cancelAtThird = [&asked](int percent) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        return ++asked < 3;
    };
    EXPECT_EQ(PaginateJob(job, false, task->path, KnifeMachine(), folder, list, pageCount, files, cancelAtThird),
              kPaginationCancelled);
    // Cancelling leaves no writer, an empty list, no info file and no page 0 file.
    EXPECT_EQ(files, nullptr);
    EXPECT_EQ(list.Count(), 0);
    CString name;
    int32_t count = 0, origin = 0, x = 0, y = 0;
    EXPECT_EQ(ReadPrintFileInfo(folder, name, count, origin, x, y), 0);
    EXPECT_FALSE(std::filesystem::exists(GetPageFilePath(folder, 0).ToUtf8()));
}

// Prepares job as a start does, on the preparation's worker, and gives what it made.
JobPreparationResult PrepareOnWorker(CPrintTask& job, const CString& folder)
{
    auto input = std::make_unique<JobPreparationInput>();
    input->jobPath = job.path;
    // The job's shapes are copied, so the preparation never changes the task's own cut list.
    input->jobShapes = std::make_unique<PlotShapeList>();
    *input->jobShapes = *job.GetCutList();
    input->folder = folder;
    input->pageValues = KnifeMachine();
    input->prepareValues.xRangeMm = 2000;
    input->prepareValues.yRangeMm = 2000;
    input->prepareValues.cutWidth = 80000;
    input->prepareValues.cutHeight = 80000;
    input->prepareValues.penTable[2] = 3;
    input->bandSource = std::make_unique<NET_Machine>();
    JobPreparation preparation(std::move(input));
    // Polls every 5 ms for up to 10 seconds, then expects the worker to have finished.
    for (int waited = 0; !preparation.IsFinished() && waited < 10000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(preparation.IsFinished());
    return preparation.TakeResult();
}

TEST_F(PaginateJobFiles, AJobOfSeveralPagesThatCannotBeSavedIsRefused)
{
    ASSERT_TRUE(CreateFolder(folder));
    // A directory named like page 0's file blocks that file from being written, so saving the
    // pages fails.
    std::filesystem::create_directory(folder.ToUtf8() + "/page0.plt");
    auto longJob = Job(kLongKnifeJob);
    PlotShapeList job, list;
    job = *longJob->GetCutList();
    int32_t pageCount = 0;
    std::unique_ptr<PageFilesWriting> files;
    // Pagination itself still succeeds with 3 pages; only the writer reports the failure, and no
    // info file can be read.
    ASSERT_EQ(PaginateJob(job, false, longJob->path, KnifeMachine(), folder, list, pageCount, files), 0);
    EXPECT_EQ(pageCount, 3);
    EXPECT_FALSE(files->Saved());
    CString name;
    int32_t count = 0, origin = 0, x = 0, y = 0;
    EXPECT_EQ(ReadPrintFileInfo(folder, name, count, origin, x, y), 0);

    // A start refuses the job of several pages and cuts the job of one.
    const JobPreparationResult refused = PrepareOnWorker(*longJob, folder);
    EXPECT_EQ(refused.refusal, DispatchRefusal::kPagesNotSaved);
    EXPECT_TRUE(refused.paginated);
    EXPECT_EQ(refused.motionList, nullptr);
    auto shortJob = Job(kShortKnifeJob);
    const JobPreparationResult cut = PrepareOnWorker(*shortJob, folder);
    EXPECT_EQ(cut.refusal, DispatchRefusal::kNone);
    EXPECT_EQ(cut.pageCount, 1);
    EXPECT_NE(cut.motionList, nullptr);

    // A folder that cannot be made saves nothing and starts no writing.
    const CString underAFile = CString::FromUtf8(corvane_test::ScratchDir() + "job.plt/Pages");
    job = *shortJob->GetCutList();
    EXPECT_EQ(PaginateJob(job, false, shortJob->path, KnifeMachine(), underAFile, list, pageCount, files),
              kPaginationNotSaved);
    // files held a writer from the first call here; a failed save sets it back to null.
    EXPECT_EQ(files, nullptr);
}

}  // namespace
