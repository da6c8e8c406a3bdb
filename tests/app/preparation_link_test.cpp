// A job of 2,000 strokes prepared on its worker while the window's event loop goes on: a timer
// keeps firing and a new upload client gets its lists at once; the machine then receives the
// very motion text that the same page prepared on the GUI thread gives. A dense sheet of 5 MB
// stopped in the middle of each stage of its preparation, and while its page files are still
// being written: the stop is seen and the worker ends with nothing handed over and nothing of
// its files left. The same sheet prepared whole: a timer on the GUI thread fires in
// every stage, the percent never goes back and is 100 once the page is ready for the
// hand-over, and the preview the new page replaces is freed off the GUI thread.
#include "app/doc_corvane.h"
#include "app/job_geometry.h"
#include "app/job_preparation.h"
#include "app/main_frame_messages.h"
#include "app/page_files_writing.h"
#include "app/pagination.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "app/udp_server.h"
#include "link_fixture.h"
#include "machinelink/net_machine.h"
#include "platform/byte_order.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "platform/freed_memory.h"
#include "plotmodel/plot_page.h"
#include "plotmodel/plot_shape_list.h"
#include "spread_strokes.h"
#include "support/event_loop.h"
#include "support/loopback_tcp_client.h"
#include "support/preparation_wait.h"
#include "support/simulated_machine.h"
#include "support/spread_sheet.h"
#include "support/test_environment.h"
#include "support/test_views.h"
#include "uploadserver/tcp_client1.h"
#include "uploadserver/tcp_server1.h"
#include "uploadserver/upload_messages.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane_test {
namespace {

constexpr uint8_t kMachineOctet = 173;
constexpr TickMs kStepMs = 5;
// Real time after which the machine and the link stop by themselves.
constexpr int kLifetimeMs = 300000;

class PreparationOverLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureEventLoop();
        doc_.SetListRows(&jobRows_, &machineRows_);
        SetMainMessageTarget(&frame_);
        SimulatedMachineOptions options;
        options.hostOctet = kMachineOctet;
        options.lifetimeMs = kLifetimeMs;
        StoreLE16(options.settingsBlock.data() + 172, 3);  // SP1 is a knife
        sim_ = std::make_unique<SimulatedMachine>(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        ASSERT_TRUE(link_.Start());
        ASSERT_TRUE(Drive([&] {
            CSingleLock hold(&link_.Server().GetLock(), TRUE);
            machine_ = link_.Server().FindMachineByKey(sim_->Key());
            return machine_ != nullptr && machine_->paramsReceived != 0;
        }));
        machineRows_.rows = {{machine_, 1}};
    }
    void TearDown() override
    {
        link_.Stop();
        if (sim_) sim_->Stop();
        if (wire_) {
            wire_->Close();
            RunEventLoopUntil([&] { return client_ == nullptr || CTCPClient1::FindClient(client_) < 0; });
        }
        CTCPServer1::GetGlobalServer()->Close();
        Deliver();
        SetMainMessageTarget(nullptr);
    }
    // Hands the frame what was posted to it, noting the upload client when it is accepted.
    void Deliver()
    {
        for (const PostedMessage& m : frame_.TakePosted()) {
            if (m.message == WM_TCP_CLIENT_ACCEPTED) client_ = reinterpret_cast<CTCPClient1*>(m.wParam);
            frame_.OnMessage(m.message, m.wParam, m.lParam);
        }
    }
    // Runs the event loop with the fake clock moving on and the frame's messages delivered.
    bool Drive(const std::function<bool()>& done, int timeoutMs = 60000)
    {
        return RunEventLoopUntil(
            [&] {
                clock_.Advance(kStepMs);
                Deliver();
                return done();
            },
            timeoutMs);
    }
    // A job of the file at path holding strokes, all of pen 1 (the machine's knife), listed
    // and loaded.
    CPrintTask* LoadedJob(const std::string& name, std::vector<SheetStroke> strokes)
    {
        for (SheetStroke& stroke : strokes) stroke.pen = 1;
        const std::string path = ScratchDir() + name;
        EXPECT_TRUE(WriteFile(path, SheetHpgl(strokes)));
        auto* job = new CPrintTask(CString::FromUtf8(path).GetString());
        EXPECT_EQ(doc_.AddJobToList(job, -1), 1);
        EXPECT_EQ(job->LoadPrintTaskFile(), 1);
        return job;
    }
    const JobPreparation* Preparation() { return doc_.PreparationFor(machine_->ip); }
    bool DriveToJobEnd()
    {
        return Drive([&] {
            if (!sim_->JobFinished()) return false;
            CSingleLock hold(&link_.Server().GetLock(), TRUE);
            return !machine_->task.IsTaken() && !machine_->task.HasWaitingJob();
        });
    }

    FakeClock clock_;
    LoopbackLink link_{kMachineOctet, kLifetimeMs};
    CDocCorvane doc_{link_.Server()};
    TestJobRows jobRows_;
    TestMachineRows machineRows_;
    MainFrameMessages frame_{doc_, CMessageTarget::Delivery::ByHand};
    std::unique_ptr<SimulatedMachine> sim_;
    NET_Machine* machine_ = nullptr;
    std::unique_ptr<LoopbackTcpClient> wire_;
    CTCPClient1* client_ = nullptr;
};

TEST_F(PreparationOverLink, TheWindowAndItsClientsAreServedWhileAJobIsPreparedAndTheTextIsTheSynchronousOne)
{
    const std::string path = ScratchDir() + "sheet.plt";
    ASSERT_TRUE(WriteFile(path, SpreadStrokes(2000, 1)));
    auto* job = new CPrintTask(CString::FromUtf8(path).GetString());
    job->checked = 1;
    ASSERT_EQ(doc_.AddJobToList(job, -1), 1);
    ASSERT_EQ(job->LoadPrintTaskFile(), 1);

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    // The worker is held at its geometry stage until the window has been seen served, so what
    // is checked does not depend on how fast this build prepares.
    PreparationStageHold hold(PreparationStage::kGeometry);

    ASSERT_EQ(doc_.DispatchJobToMachine(job, machine_, 1, -1), 1);
    const int ticksAtStart = ticks;
    wire_ = ConnectToUploadServer();
    ASSERT_NE(wire_, nullptr);
    bool listedWhilePrepared = false;
    int ticksWhenListed = 0;
    std::string received;
    ASSERT_TRUE(Drive([&] {
        wire_->Poll();
        received += wire_->TakeReceived();
        if (received.find(Utf16Bytes(u"<FILEa,0>")) == std::string::npos || ticks == ticksAtStart) return false;
        listedWhilePrepared = doc_.IsMachineBeingPrepared(machine_->ip);
        ticksWhenListed = ticks;
        return true;
    }));
    hold.Release();
    EXPECT_TRUE(listedWhilePrepared) << "the preparation ended before the client was served";
    EXPECT_NE(received.find(Utf16Bytes(u"<FILEc><FILEi")), std::string::npos);
    EXPECT_GT(ticksWhenListed, ticksAtStart) << "the timer stood still";
    ASSERT_TRUE(Drive([&] { return !doc_.IsMachineBeingPrepared(machine_->ip); }, kLifetimeMs));
    ASSERT_TRUE(DriveToJobEnd());
    EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);
    const std::string prepared = sim_->MotionText();
    ASSERT_GT(prepared.size(), 10000u);

    // The same page prepared on this thread from the machine record itself, handed over and
    // started as the dispatcher does.
    clock_.Advance(2000);
    CSingleLock lock(&link_.Server().GetLock(), TRUE);
    const PageMachineValues pageValues = ReadPageMachineValues(*machine_);
    const PrepareMachineValues prepareValues = ReadPrepareMachineValues(*machine_);
    const CString folder = GetMachineStateFolder(*machine_);
    lock.Unlock();
    PlotShapeList shapes, page;
    shapes = *job->GetCutList();
    int32_t pageCount = 0;
    std::unique_ptr<PageFilesWriting> files;
    ASSERT_EQ(PaginateJob(shapes, false, job->path, pageValues, folder, page, pageCount, files), 0);
    auto A = std::make_unique<PlotShapeCutList>();
    auto B = std::make_unique<PlotShapeCutList>();
    Limit_PARAM range;
    int32_t clipOffset = 0;
    JetTaskValues jet;
    lock.Lock();
    ASSERT_EQ(PrepareJobGeometry(*A, *B, page, prepareValues, doc_.sortCuts, *machine_, range, clipOffset, jet), 1);
    ASSERT_EQ(machine_->task.SetData(A.release(), job->jobRef, B.release()), 1);
    lock.Unlock();
    ASSERT_GT(link_.Server().PostMachineCommand(machine_->ip, 0, reinterpret_cast<const uint8_t*>("f2;"), 3), 0);
    ASSERT_TRUE(DriveToJobEnd());
    EXPECT_EQ(sim_->MotionText(), prepared);
}

// The dense sheet of 5 MB: 2,300 walks tangled in 6 mm squares.
std::vector<SheetStroke> DenseFiveMegabytes() { return DenseSheet(3, 2300); }

TEST_F(PreparationOverLink, AStopInTheMiddleOfEachStageIsSeenAndEndsTheWorkerWithNothingHandedOver)
{
    CPrintTask* job = LoadedJob("dense.plt", DenseFiveMegabytes());
    CSingleLock lock(&link_.Server().GetLock(), TRUE);
    const CString folder = GetMachineStateFolder(*machine_);
    lock.Unlock();
    struct Case {
        const char* name;
        PreparationStage stage;
        int page;  // the folder's page cut (a chosen page), or -1 for a fresh pagination
        bool pageFiles = false;  // stopped once the page is ready, its files still being written
    };
    const Case cases[] = {
        {"pagination", PreparationStage::kPaginating, -1},
        {"reading the page", PreparationStage::kReadingPage, 0},
        {"geometry", PreparationStage::kGeometry, 0},
        {"page files", PreparationStage::kGeometry, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.page >= 0) {
            // The folder holds the sheet as page 0 of this job, paginated before.
            PlotPageList pages;
            auto* page = new PlotPage;
            PlotShapeList shapes;
            shapes = *job->GetCutList();
            page->CutList().Append(&shapes);
            pages.AddTail(page);
            ASSERT_EQ(WritePageFiles(folder, pages), 1);
            ASSERT_EQ(WritePrintFileInfo(folder, job->path, 1, 0, 0, 0), 1);
        }
        // The reading of the page is held at its start until the stop came; the other stages
        // are stopped once their percent moved on within them.
        std::optional<PreparationStageHold> hold;
        if (c.stage == PreparationStage::kReadingPage) hold.emplace(PreparationStage::kReadingPage);
        // The page files are written as on a disk so slow that they are still being written
        // when the page is ready: the writer waits until it is stopped (or 30 s went by).
        auto writerStopped = std::make_shared<std::atomic<bool>>(false);
        if (c.pageFiles) {
            PageFilesWriting::SetWriterHookForTests([writerStopped](const std::function<bool()>& proceed) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (proceed() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                writerStopped->store(!proceed());
            });
        }
        job->dispatchRefusal = DispatchRefusal::kNone;
        ASSERT_EQ(doc_.DispatchJobToMachine(job, machine_, c.page < 0 ? 1 : 0, c.page), 1);
        int entered = -1;
        const bool inTheMiddle = Drive([&] {
            const JobPreparation* p = Preparation();
            if (p == nullptr || p->IsFinished()) return true;
            if (p->Stage() != c.stage) return false;
            if (entered < 0) entered = p->Percent();
            if (c.pageFiles) return p->Percent() >= 99;
            return c.stage == PreparationStage::kReadingPage || p->Percent() > entered + 1;
        }, kLifetimeMs);
        ASSERT_TRUE(inTheMiddle);
        ASSERT_NE(Preparation(), nullptr);
        ASSERT_FALSE(Preparation()->IsFinished()) << "the stage ended before it was stopped";
        EXPECT_TRUE(doc_.CancelPreparation(machine_->ip));
        if (hold) hold->Release();
        // The worker sees the stop and ends within the stage, short of the page being ready;
        // its result tells the stop. Read before each delivery: the worker's last message
        // applies its result.
        int endedAt = -1;
        PreparationStage endedIn = PreparationStage::kFinished;
        ASSERT_TRUE(RunEventLoopUntil([&] {
            clock_.Advance(kStepMs);
            if (const JobPreparation* p = Preparation()) {
                if (!p->IsFinished()) endedIn = p->Stage();
                endedAt = p->Percent();
            }
            Deliver();
            return !doc_.IsMachineBeingPrepared(machine_->ip);
        }, kLifetimeMs));
        hold.reset();
        PageFilesWriting::SetWriterHookForTests(nullptr);
        EXPECT_EQ(endedIn, c.stage) << "the worker went on to the next stage";
        if (c.pageFiles)
            EXPECT_TRUE(writerStopped->load()) << "the page files were not stopped";
        else
            EXPECT_LT(endedAt, 95) << "the worker finished the page";
        EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kCancelled);
        lock.Lock();
        EXPECT_EQ(machine_->task.HasWaitingJob(), 0);
        EXPECT_EQ(machine_->task.IsTaken(), 0);
        lock.Unlock();
        // A fresh pagination leaves nothing of its own behind; a chosen page leaves the folder
        // as it was.
        for (const CString& file : {folder + u"/" + kPrintFileInfoName, GetPageFilePath(folder, 0)})
            EXPECT_EQ(std::filesystem::exists(file.ToUtf8()), c.page >= 0) << file.ToUtf8();
    }
}

TEST_F(PreparationOverLink, ADense5MegabyteJobLeavesTheTimerTickingItsPercentNeverGoesBackAndTheOldPreviewIsFreedOffThisThread)
{
    CPrintTask* job = LoadedJob("dense.plt", DenseFiveMegabytes());
    // A timer on this thread: it must fire while each stage of the preparation runs.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    std::vector<int> ticksIn(static_cast<size_t>(PreparationStage::kFinished) + 1, 0);
    int lastTicks = 0;
    // The preview the job has before this start, freed as the start begins.
    struct WatchedPreview : PlotShapeCutList {
        explicit WatchedPreview(std::atomic<bool>& onGui) : onGui(onGui), gui(std::this_thread::get_id()) {}
        ~WatchedPreview() override { onGui.store(std::this_thread::get_id() == gui); }
        std::atomic<bool>& onGui;
        std::thread::id gui;
    };
    std::atomic<bool> freedOnGui{true};
    delete job->previewList;
    job->previewList = new WatchedPreview(freedOnGui);

    ASSERT_EQ(doc_.DispatchJobToMachine(job, machine_, 1, -1), 1);
    std::vector<int> seen;
    std::vector<PreparationStage> stages;
    int atFinish = -1;
    // Read before each delivery: the worker's last message applies its result.
    ASSERT_TRUE(RunEventLoopUntil([&] {
        clock_.Advance(kStepMs);
        if (const JobPreparation* p = Preparation()) {
            if (p->IsFinished()) {
                atFinish = p->Percent();
            } else {
                seen.push_back(p->Percent());
                stages.push_back(p->Stage());
                ticksIn[static_cast<size_t>(p->Stage())] += ticks - lastTicks;
            }
        }
        lastTicks = ticks;
        Deliver();
        return Preparation() == nullptr;
    }, kLifetimeMs));
    EXPECT_GT(ticksIn[static_cast<size_t>(PreparationStage::kPaginating)], 0) << "the timer stood still";
    EXPECT_GT(ticksIn[static_cast<size_t>(PreparationStage::kGeometry)], 0) << "the timer stood still";
    EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);
    EXPECT_EQ(atFinish, 100);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the percent went back";
    EXPECT_LT(seen.back(), 100) << "100 before the page was ready";
    EXPECT_NE(std::find(stages.begin(), stages.end(), PreparationStage::kGeometry), stages.end());
    CSingleLock lock(&link_.Server().GetLock(), TRUE);
    EXPECT_TRUE(machine_->task.HasWaitingJob() != 0 || machine_->task.IsTaken() != 0);
    lock.Unlock();
    WaitForBackgroundFrees();
    EXPECT_FALSE(freedOnGui.load());
}

TEST_F(PreparationOverLink, AJobEditedOrRemovedAtOnceAfterItsStartWaitsForTheWorkersCopy)
{
    // The worker copies the job's shapes first thing; the GUI thread changes them or frees
    // them only once that copy is made (under the address sanitizer a free meanwhile is
    // caught). The start is then stopped, or goes with its job.
    CPrintTask* job = LoadedJob("dense.plt", DenseFiveMegabytes());
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removed" : "edited");
        const uint32_t ref = job->jobRef;
        ASSERT_EQ(doc_.DispatchJobToMachine(job, machine_, 1, -1), 1);
        if (remove) {
            doc_.RemoveJob(job);
            EXPECT_EQ(doc_.FindJobByReference(ref), nullptr);
        } else {
            job->WaitUntilCopied();
            for (PlotShape* s = job->GetCutList()->HeadShape(); s; s = job->GetCutList()->ShapeAfter(s))
                s->SetPenIndex(2);
            EXPECT_TRUE(doc_.CancelPreparation(machine_->ip));
        }
        ASSERT_TRUE(Drive([&] { return !doc_.IsMachineBeingPrepared(machine_->ip); }, kLifetimeMs));
        CSingleLock lock(&link_.Server().GetLock(), TRUE);
        EXPECT_EQ(machine_->task.HasWaitingJob(), 0);
    }
}

}  // namespace
}  // namespace corvane_test
