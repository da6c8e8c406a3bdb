// The preparation worker of a dispatch: the page, its geometry and its preview, off the GUI thread.
#include "app/job_preparation.h"

#include "app/auto_dir_scale.h"
#include "app/page_files_writing.h"
#include "app/resume_state.h"
#include "machinelink/net_machine.h"
#include "platform/freed_memory.h"
#include "plotmodel/shape_runs.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace {

// The preparation's percent once the page is read from the folder, once its geometry is done
// and once its preview is made; 100 marks the result ready for the hand-over.
constexpr int kReadPagePercent = 5;
constexpr int kGeometryPercent = 95;
constexpr int kPreparedPercent = 99;

// Reads the page the source names from the folder into shapes; false when there is none.
bool ReadFolderPage(const JobPreparationInput& input, PlotShapeList& shapes, int32_t& page, int32_t& pageCount)
{
    page = input.source == PageSource::kResume
               ? ResumeJobFromPages(input.folder, input.jobPath, shapes, pageCount)
               : LoadJobPage(input.folder, input.jobPath, input.page, shapes, pageCount);
    return page >= 0;
}

// The preview of a motion list, whose shapes in order are shapes: a copy of it back in job
// units, its bounds those of the motion list as a copy of the list has them. The shapes are
// copied on the worker threads, each mirrored and then scaled as the list's MirrorByX and
// Scale would. The motion list is kept for the whole page, and its shapes were built point by
// point with room to grow (about twice their points): each is first trimmed to its points.
std::unique_ptr<PlotShapeCutList> PreviewOf(PlotShapeCutList& motion, const std::vector<PlotShape*>& shapes,
                                            const PrepareMachineValues& m, int threads)
{
    const auto mirrorX = static_cast<int32_t>(m.xRangeMm * 2.0 * 40.0 * m.xScale);
    const auto scaleX = static_cast<float>(1.0 / (2.0 * m.xScale)), scaleY = static_cast<float>(1.0 / (2.0 * m.yScale));
    auto preview = std::make_unique<PlotShapeCutList>();
    CopyShapesInRuns(shapes, *preview, threads, [&](PlotShape& shape) {
        shape.FreeUsedSpace();
        PlotShape* copy = shape.NewCopy();
        copy->MirrorByX(mirrorX);
        copy->Scale(scaleX, scaleY);
        return copy;
    });
    preview->SetArea(motion.GetArea());
    return preview;
}

// The share of the preparation's percent its pagination takes: the pagination looks at the
// whole job, the geometry at its first page only, and on one page the pagination takes about
// kPaginationWeight parts of kPaginationWeight + kGeometryWeight.
int PaginationShare(const JobPreparationInput& input)
{
    constexpr double kPaginationWeight = 70.0, kGeometryWeight = 30.0;
    double pageShare = 1.0;
    if (input.jobShapes != nullptr && input.jobShapes->Count() > 0) {
        const CArea& box = input.jobShapes->GetArea();
        const double length = static_cast<double>(box.xmax) - box.xmin;
        if (!box.IsInvalid() && length > input.pageValues.cutWidth && input.pageValues.cutWidth > 0)
            pageShare = input.pageValues.cutWidth / length;
    }
    return static_cast<int>(kPreparedPercent * kPaginationWeight / (kPaginationWeight + kGeometryWeight * pageShare));
}

// Prepares the page of input into result: stage hears each stage as it begins, progress the
// percent of the whole preparation (and stops the run by returning false); the refusal tells
// where and why it stopped.
void RunPreparation(JobPreparationInput& input, JobPreparationResult& result,
                    const std::function<void(PreparationStage)>& stage, const PreparationProgress& progress)
{
    // The page comes from the pagination or the folder, up to pageEnd; the geometry follows
    // up to kGeometryPercent, then the preview.
    int pageEnd = kReadPagePercent;
    // The page files written meanwhile; every way out of here waits for them. The way to the
    // hand-over waited for them whole; any other (a stop, a refusal, a failure thrown) gives
    // up those not yet written, since the start that wanted them is dropped.
    std::unique_ptr<PageFilesWriting> pageFiles;
    struct StopFilesOnTheWayOut {
        std::unique_ptr<PageFilesWriting>& files;
        ~StopFilesOnTheWayOut()
        {
            if (files) files->Stop();
        }
    } stopFiles{pageFiles};
    PlotShapeList pageShapes;
    auto jetList = std::make_unique<PlotShapeCutList>();
    auto motionList = std::make_unique<PlotShapeCutList>();
    // What a way out other than the hand-over leaves here (millions of shapes after a stop) is
    // freed on the freeing thread, so that the end is told at once.
    const FreeLeftInBackground leftOver(input.jobShapes, pageShapes, jetList, motionList);
    bool found = false;
    if (input.source != PageSource::kPaginate) {
        stage(PreparationStage::kReadingPage);
        int32_t page = -1, pageCount = 0;
        found = ReadFolderPage(input, pageShapes, page, pageCount);
        if (!ContinuePreparation(progress, found ? pageEnd : 0)) {
            result.refusal = DispatchRefusal::kCancelled;
            return;
        }
        if (found) {
            result.pageIndex = page;
            result.pageCount = pageCount;
            // The job's copy was made for a pagination the folder's page made needless.
            DeleteInBackground(std::move(input.jobShapes));
        } else if (input.source == PageSource::kChosenPage) {
            result.refusal = DispatchRefusal::kNotLoaded;
            return;
        }
    }
    if (!found) {
        stage(PreparationStage::kPaginating);
        if (input.jobShapes == nullptr) {
            result.refusal = DispatchRefusal::kNotLoaded;
            return;
        }
        // Whatever the pagination writes belongs to this start from here on.
        result.paginated = true;
        int32_t pageCount = 0;
        pageEnd = PaginationShare(input);
        const int index = PaginateJob(*input.jobShapes, input.edFile, input.jobPath, input.pageValues, input.folder,
                                      pageShapes, pageCount, pageFiles, PartOfProgress(progress, 0, pageEnd));
        DeleteInBackground(std::move(input.jobShapes));
        if (index == kPaginationCancelled) {
            result.refusal = DispatchRefusal::kCancelled;
            return;
        }
        if (index < 0) {
            result.refusal = index == kPaginationNotSaved        ? DispatchRefusal::kPagesNotSaved
                             : index == kPaginationTooManyPages ? DispatchRefusal::kTooManyPages
                                                                : DispatchRefusal::kNoShapes;
            return;
        }
        result.pageIndex = index;
        result.pageCount = pageCount;
    }
    if (pageShapes.Count() == 0) {
        result.refusal = DispatchRefusal::kNoShapes;
        return;
    }

    stage(PreparationStage::kGeometry);
    int32_t clipOffset = 0;
    DispatchRefusal refusal = DispatchRefusal::kNone;
    std::vector<PlotShape*> motionOrder;
    if (!PrepareJobGeometry(*jetList, *motionList, pageShapes, input.prepareValues, input.sortCuts, *input.bandSource,
                            result.range, clipOffset, result.jet, PartOfProgress(progress, pageEnd, kGeometryPercent),
                            &refusal, 0, &motionOrder)) {
        result.refusal = refusal != DispatchRefusal::kNone ? refusal : DispatchRefusal::kMachineValuesUnusable;
        return;
    }
    if (!ContinuePreparation(progress, kGeometryPercent)) {
        result.refusal = DispatchRefusal::kCancelled;
        return;
    }
    auto preview = PreviewOf(*motionList, motionOrder, input.prepareValues, ShapeWorkerThreads(0));
    motionOrder = {};
    if (!ContinuePreparation(progress, kPreparedPercent)) {
        result.refusal = DispatchRefusal::kCancelled;
        return;
    }
    // Without its files a job of several pages would cut its first page at every next-page
    // dispatch. A stop while they are written is seen.
    if (pageFiles) {
        const bool saved = pageFiles->Saved([&progress] { return ContinuePreparation(progress, kPreparedPercent); });
        if (!ContinuePreparation(progress, kPreparedPercent)) {
            result.refusal = DispatchRefusal::kCancelled;
            return;
        }
        if (!saved && result.pageCount > 1) {
            result.refusal = DispatchRefusal::kPagesNotSaved;
            return;
        }
    }
    result.jetList = std::move(jetList);
    result.motionList = std::move(motionList);
    result.preview = std::move(preview);
}

// The job shapes lent to workers until their copies are made; a list may be lent to several.
struct LentLists {
    std::mutex lock;
    std::condition_variable returned;
    std::multiset<const PlotShapeList*> lists;
};
LentLists& Lent()
{
    static LentLists lent;
    return lent;
}

// The stage hook of the tests (empty in the program).
std::function<void(PreparationStage)>& StageHook()
{
    static std::function<void(PreparationStage)> hook;
    return hook;
}

}  // namespace

JobPreparation::JobPreparation(std::unique_ptr<JobPreparationInput> input)
    : machineKey_(input->machineKey), jobRef_(input->jobRef), jobPath_(input->jobPath), input_(std::move(input))
{
    if (input_->jobSource != nullptr) {
        std::lock_guard<std::mutex> hold(Lent().lock);
        Lent().lists.insert(input_->jobSource);
    }
    thread_ = std::thread([this] { Run(); });
}

void JobPreparation::CopyJobShapes()
{
    const PlotShapeList* source = input_->jobSource;
    if (source == nullptr) return;
    // The lent list goes back whatever happens to the copy.
    struct GiveBack {
        const PlotShapeList* list;
        ~GiveBack()
        {
            std::lock_guard<std::mutex> hold(Lent().lock);
            Lent().lists.erase(Lent().lists.find(list));
            Lent().returned.notify_all();
        }
    } giveBack{source};
    input_->jobSource = nullptr;
    input_->jobShapes = std::make_unique<PlotShapeList>();
    CopyListInRuns(*source, *input_->jobShapes, ShapeWorkerThreads(0));
    ApplyAutoDirScale(input_->copyScale, input_->jobShapes.get());
}

void JobPreparation::WaitUntilCopied(const PlotShapeList* list)
{
    if (list == nullptr) return;
    std::unique_lock<std::mutex> hold(Lent().lock);
    Lent().returned.wait(hold, [list] { return Lent().lists.count(list) == 0; });
}

JobPreparation::~JobPreparation()
{
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void JobPreparation::Report(PreparationStage stage, int percent)
{
    // Only the worker reports: the percent it shows never goes back.
    const int shown = std::max(percent_.load(), std::clamp(percent, 0, 100));
    const int oldStage = stage_.exchange(static_cast<int>(stage));
    const int oldPercent = percent_.exchange(shown);
    if (oldStage == static_cast<int>(stage) && oldPercent == shown) return;
    if (!progressPosted_.exchange(true)) PostMainMessage(WM_JOB_PREPARATION_PROGRESS, machineKey_, 0);
}

void JobPreparation::Run()
{
    const auto stage = [this](PreparationStage s) {
        Report(s, Percent());
        if (StageHook()) StageHook()(s);
    };
    const PreparationProgress progress = [this](int percent) {
        Report(Stage(), percent);
        return !cancel_.load();
    };
    // A failure thrown by any step refuses the start: what was made is freed, and the
    // controller, with every other machine's link, goes on.
    const auto refuse = [this](DispatchRefusal reason) {
        result_.jetList.reset();
        result_.motionList.reset();
        result_.preview.reset();
        result_.refusal = reason;
    };
    try {
        // What the job's and the machine's last start held (the preview, the lists a stop let
        // go of) may still be on its way to the freeing thread: it goes back to the system before
        // this start takes its own, so a start of the same job peaks no higher than the last.
        WaitForBackgroundFrees();
        CopyJobShapes();
        RunPreparation(*input_, result_, stage, progress);
    } catch (const std::bad_alloc&) {
        // The job is too big for this computer.
        refuse(DispatchRefusal::kOutOfMemory);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Corvane: the preparation of \"%s\" failed: %s\n", jobPath_.ToUtf8().c_str(), e.what());
        refuse(DispatchRefusal::kPreparationFailed);
    } catch (...) {
        std::fprintf(stderr, "Corvane: the preparation of \"%s\" failed\n", jobPath_.ToUtf8().c_str());
        refuse(DispatchRefusal::kPreparationFailed);
    }
    input_.reset();
    // What the preparation made and let go of (the job's copy, the other pages, the steps
    // between) goes back to the system before the result is announced. After a stop nothing
    // waits for the result: the hand-back, a few tenths of a second after a large page, is
    // left to the freeing thread, so the stop ends sooner.
    ReturnThreadCache();
    if (cancel_.load())
        ReleaseFreedMemoryInBackground();
    else
        ReleaseFreedMemory();
    // A page ready for the hand-over is at 100; a start that ends otherwise keeps its percent.
    if (result_.refusal == DispatchRefusal::kNone) percent_.store(100);
    stage_.store(static_cast<int>(PreparationStage::kFinished));
    finished_.store(true);
    PostMainMessage(WM_JOB_PREPARATION_DONE, machineKey_, 0);
}

void JobPreparation::SetStageHookForTests(std::function<void(PreparationStage)> hook) { StageHook() = std::move(hook); }

JobPreparationResult JobPreparation::TakeResult()
{
    if (thread_.joinable()) thread_.join();
    if (cancel_.load() && result_.refusal == DispatchRefusal::kNone) {
        // Called on the GUI thread: the lists made for nothing are freed off it.
        DeleteInBackground(std::move(result_.jetList));
        DeleteInBackground(std::move(result_.motionList));
        DeleteInBackground(std::move(result_.preview));
        result_.refusal = DispatchRefusal::kCancelled;
    }
    return std::move(result_);
}
