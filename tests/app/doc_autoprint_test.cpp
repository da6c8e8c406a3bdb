// Auto-print and merge scanning: the directory settings, the open entry, the auto and merge
// directory scans with their file ages, and merging files onto one sheet.
#include "doc_fixture.h"

#include "app/app_globals.h"
#include "app/print_task.h"
#include "machinelink/net_machine.h"
#include "platform/file_dialog.h"
#include "platform/file_system.h"
#include "platform/settings_store.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "support/test_environment.h"

#include <filesystem>
#include <limits>
#include <memory>

namespace corvane_test {
namespace {

// SetUp pins the program's clock here and WriteAged dates files against it, so a file written with
// ageSeconds 3 carries the time kNow - 3.
constexpr int64_t kNow = 2000000000;  // the test's wall clock, seconds
// SetFileTimeNs takes nanoseconds; kNow times this is about 2e18, which still fits in int64_t.
constexpr int64_t kNsPerSecond = 1000000000;

// HPGL of a closed rectangle of w x h mm from (0, 0).
std::string Rectangle(int w, int h)
{
    // Forty plotter units make a millimetre, the scale CornersMm divides by: Rectangle(100, 50)
    // draws PU0,0;PD4000,0,4000,2000,0,2000,0,0;.
    const int x = w * 40, y = h * 40;
    return "IN;PU0,0;PD" + std::to_string(x) + ",0," + std::to_string(x) + "," + std::to_string(y) + ",0," +
           std::to_string(y) + ",0,0;";
}

class DocAutoPrint : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // With the clock fixed, every age below is exact, whenever the test runs.
        SetTime64ForTesting(kNow);
    }
    // Passing nullopt hands the clock back so later tests see real time.
    void TearDown() override { SetTime64ForTesting(std::nullopt); }

    // Writes a plot file dated ageSeconds before the test's clock.
    std::string WriteAged(const std::string& name, int64_t ageSeconds, const std::string& hpgl = "IN;PU0,0;PD400,0;")
    {
        // The default HPGL is a single 10 mm stroke (400 units).
        const std::string path = WritePlot(name, hpgl);
        // Checked so that a file left with the wrong date fails here, not later as a puzzling scan
        // result.
        EXPECT_TRUE(SetFileTimeNs(CString::FromUtf8(path), (kNow - ageSeconds) * kNsPerSecond));
        return path;
    }
    static CString Dir(const std::string& name) { return CString::FromUtf8(ScratchDir() + name); }
    static bool Exists(const std::string& name) { return std::filesystem::exists(ScratchDir() + name); }

    // Loaded jobs of rectangles w x h mm, owned by the test.
    std::vector<CPrintTask*> LoadRectangles(const std::vector<std::pair<int, int>>& sizes)
    {
        std::vector<CPrintTask*> jobs;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string path = WritePlot("r" + std::to_string(i) + ".plt", Rectangle(sizes[i].first, sizes[i].second));
            // owned_ keeps each job alive until the fixture goes, so the raw pointers returned
            // stay valid for the whole test.
            owned_.push_back(std::make_unique<CPrintTask>(CString::FromUtf8(path).GetString()));
            // LoadPrintTaskFile gives 1 when the file was read.
            EXPECT_EQ(owned_.back()->LoadPrintTaskFile(), 1);
            jobs.push_back(owned_.back().get());
        }
        return jobs;
    }
    // The lower-left corners of the merged shapes in mm.
    static std::vector<std::pair<double, double>> CornersMm(const CPrintTask& merged)
    {
        std::vector<std::pair<double, double>> corners;
        const PlotShapeCutList* list = merged.GetCutList();
        // Corners come in the list's own shape order, so expectations compare as ordered vectors.
        for (PlotShape* s = list->HeadShape(); s; s = list->ShapeAfter(s))
            corners.emplace_back(s->GetArea().xmin / 40.0, s->GetArea().ymin / 40.0);
        return corners;
    }

    std::vector<std::unique_ptr<CPrintTask>> owned_;
};

TEST_F(DocAutoPrint, LoadsTheDirectorySettingsAndSavesTheExtraOnes)
{
    // Each value is damaged on purpose: trailing slashes, a nan and a negative scale; only xscale3
    // is a usable value.
    WriteProfileString(u"AutoPrint Settings", u"Auto Directory", u"/data/auto/");
    WriteProfileString(u"AutoPrint Settings", u"Merge Directory2", u"/data/merge2//");
    WriteProfileString(u"AutoPrint Settings", u"Auto Dir xscale1", u"nan");
    WriteProfileString(u"AutoPrint Settings", u"Auto Dir yscale1", u"-2");
    WriteProfileString(u"AutoPrint Settings", u"Auto Dir xscale3", u"1.5");
    WriteProfileInt(u"FileSetting", u"bRecogniseContourWhenFileOpen", 1);
    WriteProfileInt(u"FileSetting", u"SortCut", 0);
    // Cleared first so the expectation below shows the load set it from the profile; it is cleared
    // again afterwards for later tests.
    glRecogniseContourWhenFileOpen = 0;
    doc.LoadDirectorySettings();
    // One trailing slash or two are stripped: "/data/auto/" becomes "/data/auto", "/data/merge2//"
    // becomes "/data/merge2".
    EXPECT_EQ(doc.autoDirectory, CString(u"/data/auto"));
    EXPECT_EQ(doc.extraMergeDirectories[2], CString(u"/data/merge2"));
    // Both nan and -2 fall back to a scale of 1.
    EXPECT_EQ(doc.extraXScale[1], 1.0f);
    EXPECT_EQ(doc.extraYScale[1], 1.0f);
    EXPECT_EQ(doc.extraXScale[3], 1.5f);
    EXPECT_EQ(doc.penToolSettings.recogniseOnOpen, 1);
    EXPECT_EQ(glRecogniseContourWhenFileOpen, 1);
    EXPECT_EQ(doc.sortCuts, 0);
    glRecogniseContourWhenFileOpen = 0;

    doc.extraAutoDirectories[0] = u"/x";
    doc.extraYScale[0] = 2.5f;
    doc.SaveAutoDirectorySettings();
    // A second document on its own server reads only what the store holds, so its values prove the
    // save reached the store; xscale3 survives from the profile written above.
    CUDPServer other;
    CDocCorvane reloaded(other);
    reloaded.LoadAutoDirectorySettings();
    EXPECT_EQ(reloaded.extraAutoDirectories[0], CString(u"/x"));
    EXPECT_EQ(reloaded.extraYScale[0], 2.5f);
    EXPECT_EQ(reloaded.extraXScale[3], 1.5f);
}

TEST_F(DocAutoPrint, ScalesJobsOfTheExtraDirectoriesByTheirIndex)
{
    // Saved with a trailing slash, yet a file directly in the folder still matches.
    doc.extraAutoDirectories[2] = u"/data/Third/";
    doc.extraMergeDirectories[2] = u"/data/merge";
    doc.extraXScale[2] = 2.0f;
    doc.extraYScale[2] = 3.0f;
    // The size (plotter units) of a 10 x 10 mm drawing scaled as if it came from path, by the
    // bounds the scaling leaves.
    const auto scaledSize = [&](const char16_t* path) {
        std::vector<CPrintTask*> jobs = LoadRectangles({{10, 10}});
        PlotShapeList* list = jobs[0]->GetCutList();
        doc.ApplyAutoDirScale(path, list);
        const CArea box = list->GetArea();
        EXPECT_EQ(list->HeadShape()->GetArea(), box) << "the shape's bounds follow its points";
        return std::make_pair(box.Width(), box.Height());
    };
    EXPECT_EQ(scaledSize(u"/data/Third/x.plt"), std::make_pair(800, 1200));
    // The "Merge:" prefix marks a merge job, which is matched against the merge directories.
    EXPECT_EQ(scaledSize(u"Merge:/data/merge/x.plt"), std::make_pair(800, 1200));
    // Folder names compare exactly: these are other folders.
    EXPECT_EQ(scaledSize(u"/data/third/x.plt"), std::make_pair(400, 400));
    EXPECT_EQ(scaledSize(u"Merge:/data/MERGE/x.plt"), std::make_pair(400, 400));
    // Only files directly in the folder are scaled, not those of a subfolder.
    EXPECT_EQ(scaledSize(u"/data/Third/sub/x.plt"), std::make_pair(400, 400));
    // Without the prefix a merge directory's path is not a merge job and is not scaled.
    EXPECT_EQ(scaledSize(u"/data/merge/x.plt"), std::make_pair(400, 400));
    EXPECT_EQ(scaledSize(u"Merge:/x.plt"), std::make_pair(400, 400));  // unset directories name nothing
    EXPECT_EQ(scaledSize(u"x.plt"), std::make_pair(400, 400));
}

TEST_F(DocAutoPrint, NewFilesBecomeJobsAndChangedOnesAreTakenAgainWhenSettled)
{
    doc.autoDirectory = Dir("auto");
    // Only the .plt file is listed: the .txt and the .plt- are passed over.
    WriteAged("auto/new.plt", 0);
    WriteAged("auto/notes.txt", 100);
    WriteAged("auto/upload.plt-", 100);
    doc.ScanAutoDirectories(doc.autoDirectory);
    ASSERT_EQ(RowNames(), (std::vector<std::string>{"new.plt"}));
    const CPrintTask* first = jobRows.GetRowJob(0);
    EXPECT_EQ(first->checked, 1);
    EXPECT_EQ(first->listed, 1);
    // A listed job is told by the file time it was listed with (it has no job reference until
    // it is loaded): a replacement carries the new file's time, and may lie at the deleted
    // job's address.
    const auto listedTime = [&] { return jobRows.GetRowJob(0)->fileStatus.m_mtime; };
    EXPECT_EQ(listedTime(), kNow);

    // A second scan of an unchanged file keeps the job and its time.
    doc.ScanAutoDirectories(doc.autoDirectory);  // unchanged: the same job
    EXPECT_EQ(listedTime(), kNow);

    // A file rewritten 1 s ago counts as still being written, so it is not retaken; at 3 s it is.
    WriteAged("auto/new.plt", 1);  // rewritten 1 s ago: not yet
    doc.ScanAutoDirectories(doc.autoDirectory);
    EXPECT_EQ(listedTime(), kNow);
    WriteAged("auto/new.plt", 3);  // 3 s old: taken again
    doc.ScanAutoDirectories(doc.autoDirectory);
    ASSERT_EQ(jobRows.GetRowCount(), 1);
    EXPECT_EQ(listedTime(), kNow - 3);
    // Retaking replaces the job rather than adding one.
    EXPECT_EQ(doc.GetJobList().Count(), 1);

    // A name that differs only in case is a file of its own.
    WriteAged("auto/NEW.plt", 10);
    // Scanning twice shows the new name is listed once and kept apart from new.plt, giving two
    // rows.
    doc.ScanAutoDirectories(doc.autoDirectory);
    doc.ScanAutoDirectories(doc.autoDirectory);
    EXPECT_EQ(jobRows.GetRowCount(), 2);
}

TEST_F(DocAutoPrint, TheCopyDirectoryTakesEverySecondNewFile)
{
    doc.autoDirectory = Dir("auto");
    doc.copyDirectory = Dir("copy");
    std::filesystem::create_directories(ScratchDir() + "copy");
    WriteAged("auto/1.plt", 10), WriteAged("auto/2.plt", 10), WriteAged("auto/3.plt", 10);
    doc.ScanAutoDirectories(doc.autoDirectory);
    // Of 1, 2 and 3, the second new file goes to the copy directory instead of the list, and
    // leaves the auto directory.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"1.plt", "3.plt"}));
    EXPECT_FALSE(Exists("auto/2.plt"));
    EXPECT_TRUE(Exists("copy/2.plt"));

    // A copy that fails because the copy directory is gone: no later file is copied.
    std::filesystem::remove_all(ScratchDir() + "copy");
    WriteAged("auto/4.plt", 10), WriteAged("auto/5.plt", 10);
    // The failed copy clears copyDirectory, so both 4 and 5 are listed (four rows in all) and
    // 4.plt stays where it was.
    doc.ScanAutoDirectories(doc.autoDirectory);
    EXPECT_EQ(doc.copyDirectory, CString());
    EXPECT_EQ(jobRows.GetRowCount(), 4);
    EXPECT_TRUE(Exists("auto/4.plt"));
}

TEST_F(DocAutoPrint, EmptyDirectoryNamesScanNothing)
{
    WriteAged("auto/a.plt", 10);
    doc.copyDirectory = Dir("copy");
    doc.ScanAutoDirectories(CString());
    doc.ScanMergeDirectories(CString());
    // With autoDirectory unset, a.plt stays untouched even though copyDirectory is set.
    doc.RunAutoPrintTick();  // every directory unset
    EXPECT_EQ(jobRows.GetRowCount(), 0);
    EXPECT_EQ(doc.GetJobList().Count(), 0);
    EXPECT_TRUE(Exists("auto/a.plt"));
}

TEST_F(DocAutoPrint, TheTickEndsWithTheWorkWaitingPassWhileDirectoryPrintingIsOff)
{
    NET_Machine* machine = AddMachine(32, true, 0);
    machine->workWaiting = 1;
    // Directory printing is off, yet the tick still clears workWaiting and sends exactly one
    // frame, of code 19.
    doc.RunAutoPrintTick();
    EXPECT_EQ(machine->workWaiting, 0);
    const std::vector<Frame> frames = TakeFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].code, 19);
}

TEST_F(DocAutoPrint, MergesTwoDrawingsOneAboveTheOtherWithTheBlank)
{
    NET_Machine* current = AddMachine(31, true, 0);
    machineRows.rows[0].checked = 1;
    ListJob("listed.plt");
    // One job listed with nothing selected, so the merge's effect on rows and selection shows.
    SelectRows({});
    const std::string a = WriteAged("merge/a.plt", 5, Rectangle(100, 50));
    WriteAged("merge/b.plt", 5, Rectangle(100, 50));
    // The empty file has no shapes and adds nothing to the sheet, but is still deleted.
    WriteAged("merge/empty.plt", 5, "IN;");
    doc.mergeDirectory = Dir("merge");
    doc.RunAutoPrintTick();

    ASSERT_EQ(jobRows.GetRowCount(), 2);
    CPrintTask* merged = jobRows.GetRowJob(1);
    // The merged job is named for the first merged file behind a "Merge:" prefix.
    EXPECT_EQ(merged->path, CString(u"Merge:") + CString::FromUtf8(a));
    EXPECT_EQ(merged->widthMm, 100);
    // Two 50 mm drawings stacked with the default 2 mm blank: 50 + 2 + 50 = 102, so the second
    // corner sits at y 52.
    EXPECT_EQ(merged->heightMm, 102);
    EXPECT_EQ(merged->loaded, 1);
    EXPECT_EQ(merged->checked, 1);
    EXPECT_NE(merged->jobRef, 0u);
    // It is given the checked machine's address.
    EXPECT_EQ(merged->machine, current->ip);
    EXPECT_TRUE(doc.IsJobListed(merged));
    EXPECT_EQ(CornersMm(*merged), (std::vector<std::pair<double, double>>{{0, 0}, {0, 52}}));
    EXPECT_EQ(jobRows.GetSelectedIndex(), 0);
    EXPECT_EQ(preview.shown, merged);
    EXPECT_EQ(preview.fits, 1);
    // Every file of the directory is gone, the one without shapes too.
    EXPECT_TRUE(std::filesystem::is_empty(ScratchDir() + "merge"));
}

TEST_F(DocAutoPrint, AFileOfTheCurrentSecondHoldsTheWholeMergeBack)
{
    doc.mergeDirectory = Dir("merge");
    WriteAged("merge/old.plt", 30, Rectangle(10, 10));
    WriteAged("merge/new.plt", 0, Rectangle(10, 10));
    // A file dated this very second holds back the whole merge, old.plt included.
    doc.ScanMergeDirectories(doc.mergeDirectory);
    EXPECT_TRUE(Exists("merge/old.plt"));
    EXPECT_TRUE(Exists("merge/new.plt"));
    EXPECT_EQ(doc.GetJobList().Count(), 0);
    // Two seconds later new.plt is 2 s old and both files merge into one job.
    SetTime64ForTesting(kNow + 2);
    doc.ScanMergeDirectories(doc.mergeDirectory);
    EXPECT_EQ(doc.GetJobList().Count(), 1);
    EXPECT_FALSE(Exists("merge/new.plt"));
}

TEST_F(DocAutoPrint, AMergeOfFilesWithoutShapesDeletesThemAndMakesNoJob)
{
    doc.mergeDirectory = Dir("merge");
    WriteAged("merge/a.plt", 5, "IN;");
    WriteAged("merge/b.plt", 5, "not hpgl at all");
    doc.ScanMergeDirectories(doc.mergeDirectory);
    EXPECT_EQ(doc.GetJobList().Count(), 0);
    EXPECT_EQ(jobRows.GetRowCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(ScratchDir() + "merge"));
}

TEST_F(DocAutoPrint, FourFilesArePackedWidestFirstOnTheSkyline)
{
    // MergeWidth 100 and MergeBlank 0 make the packing exact, with no gaps between shapes.
    WriteProfileString(u"AutoPrint Settings", u"MergeWidth", u"100");
    WriteProfileString(u"AutoPrint Settings", u"MergeBlank", u"0");
    std::vector<CPrintTask*> jobs = LoadRectangles({{125, 50}, {125, 25}, {50, 75}, {125, 50}});
    auto* merged = new CPrintTask;
    doc.MergeFilesByGa(jobs.data(), 4, merged);
    // Two shapes stack into a 75 mm column at x 0 and the others stand at x 125 and 250, so the
    // sheet is 300 x 75.
    EXPECT_EQ(CornersMm(*merged), (std::vector<std::pair<double, double>>{{0, 0}, {0, 50}, {125, 0}, {250, 0}}));
    EXPECT_EQ(merged->widthMm, 300);
    EXPECT_EQ(merged->heightMm, 75);
    // Merging moves the shapes out of the source jobs, leaving their lists empty.
    for (CPrintTask* job : jobs) EXPECT_EQ(job->GetCutList()->Count(), 0);
    // The merged job ends up at the tail of the document's job list; the test never deletes it.
    EXPECT_EQ(doc.GetJobList().GetTail(), merged);
}

TEST_F(DocAutoPrint, FiveFilesGoThroughTheGeneticSearch)
{
    WriteProfileString(u"AutoPrint Settings", u"MergeWidth", u"100");
    WriteProfileString(u"AutoPrint Settings", u"MergeBlank", u"0");
    std::vector<CPrintTask*> jobs = LoadRectangles({{125, 50}, {125, 25}, {50, 75}, {125, 50}, {75, 75}});
    auto* merged = new CPrintTask;
    doc.MergeFilesByGa(jobs.data(), 5, merged);
    // Five files take the genetic search, and the expected sheet is 250 x 100.
    EXPECT_EQ(merged->widthMm, 250);
    EXPECT_EQ(merged->heightMm, 100);
}

TEST_F(DocAutoPrint, DamagedMergeSettingsTakeTheirDefaults)
{
    // Neither -5 nor inf is usable; the 100 x 102 result matches the default 2 mm blank seen
    // above.
    WriteProfileString(u"AutoPrint Settings", u"MergeWidth", u"-5");
    WriteProfileString(u"AutoPrint Settings", u"MergeBlank", u"inf");
    std::vector<CPrintTask*> jobs = LoadRectangles({{100, 50}, {100, 50}});
    auto* merged = new CPrintTask;
    doc.MergeFilesByGa(jobs.data(), 2, merged);
    EXPECT_EQ(merged->widthMm, 100);
    EXPECT_EQ(merged->heightMm, 102);
}

// Installs itself as the file dialogs for its lifetime and removes itself when destroyed;
// OpenFiles reports a cancel whenever paths is empty.
class ScriptedPicker : public FileDialogs {
public:
    ScriptedPicker() { SetFileDialogs(this); }
    ~ScriptedPicker() override { SetFileDialogs(nullptr); }
    bool OpenFiles(const CString& title, const CString&, std::vector<CString>& chosen) override
    {
        EXPECT_EQ(title, CString(u"Open"));
        chosen = paths;
        return !paths.empty();
    }
    std::vector<CString> paths;
};

TEST_F(DocAutoPrint, TheMergeCommandKeepsTheChosenFiles)
{
    // With no file dialogs installed the command does nothing.
    doc.OnMergeFiles();  // no picker: cancelled
    ScriptedPicker picker;
    doc.OnMergeFiles();  // nothing chosen
    const std::string a = WritePlot("a.plt", Rectangle(100, 50));
    const std::string empty = WritePlot("empty.plt", "IN;");
    const std::string b = WritePlot("b.plt", Rectangle(100, 50));
    picker.paths = {CString::FromUtf8(a), CString::FromUtf8(empty), CString::FromUtf8(b)};
    doc.OnMergeFiles();
    // Unlike a directory merge, a merge of chosen files makes one job and leaves the chosen files
    // in place.
    ASSERT_EQ(jobRows.GetRowCount(), 1);
    EXPECT_EQ(jobRows.GetRowJob(0)->path, CString(u"Merge:") + CString::FromUtf8(a));
    EXPECT_EQ(jobRows.GetRowJob(0)->heightMm, 102);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));

    // A choice of only a shapeless file adds no row.
    picker.paths = {CString::FromUtf8(empty)};
    doc.OnMergeFiles();
    EXPECT_EQ(jobRows.GetRowCount(), 1);
}

TEST_F(DocAutoPrint, OpeningAListedFileAsksBeforeReplacingIt)
{
    const CString path = CString::FromUtf8(WritePlot("a.plt"));
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    const CPrintTask* first = jobRows.GetRowJob(0);
    EXPECT_EQ(first->loaded, 1);
    EXPECT_EQ(preview.shown, first);
    EXPECT_EQ(jobRows.GetSelectedIndex(), 0);
    // Kept as a number because the replaced job may be deleted, leaving the pointer dangling.
    const uint32_t firstRef = first->jobRef;  // the job's identity once it may be deleted
    ASSERT_NE(firstRef, 0u);

    // With no answer scripted the question counts as No, so the listed job stays.
    EXPECT_EQ(doc.OnOpenDocumentAsJob(path), 0);  // no answer is No
    EXPECT_EQ(jobRows.GetRowJob(0)->jobRef, firstRef);
    ASSERT_EQ(sink.Shown().size(), 1u);
    EXPECT_EQ(sink.Shown()[0].text, u"文件:" + path.str() + u"已经打开，是否覆盖！");
    // MB_DEFBUTTON2 makes No the default answer.
    EXPECT_EQ(sink.Shown()[0].type, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);

    sink.ScriptAnswer(IDYES);
    ASSERT_EQ(doc.OnOpenDocumentAsJob(path), 1);
    ASSERT_EQ(jobRows.GetRowCount(), 1);
    // Yes replaces the job: one row, a new jobRef.
    EXPECT_NE(jobRows.GetRowJob(0)->jobRef, firstRef);

    // AddFileToDocument replaces without asking; the two messages are both from
    // OnOpenDocumentAsJob.
    ASSERT_EQ(doc.AddFileToDocument(path), 1);  // replaced without asking
    EXPECT_EQ(sink.Shown().size(), 2u);
    EXPECT_EQ(jobRows.GetRowCount(), 1);

    // A file that is gone is not listed; one of the auto directory is deleted with it.
    EXPECT_EQ(doc.AddFileToDocument(CString::FromUtf8(ScratchDir() + "gone.plt")), 0);
    EXPECT_EQ(jobRows.GetRowCount(), 1);
}

}  // namespace
}  // namespace corvane_test
