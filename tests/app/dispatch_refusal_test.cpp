// Refused starts: every reason told in the status bar, the job's state column and the clients'
// line, with nothing sent to the machine; a cancelled start, or one whose preparation threw,
// leaves no resume state behind, and after a throw the next start goes out. A start being
// prepared shows its stage in the job's row, and the status bar moves on from a refusal that
// no longer stands.
#include "main_frame_fixture.h"
#include "spread_strokes.h"

#include "app/dispatch_refusal.h"
#include "app/list_lines.h"
#include "app/preparation_memory.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "app/string_table.h"
#include "machinelink/machine_protocol.h"
#include "machinelink/net_machine.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "support/event_loop.h"
#include "support/loopback_link.h"
#include "support/preparation_wait.h"
#include "support/test_environment.h"

#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvane_test {
namespace {

// A document with one machine row (selected) and an upload client on the real server.
class Refusals : public MainFrameClients {
protected:
    void SetUp() override
    {
        MainFrameClients::SetUp();
        doc.showStatusText = [this](const CString& text) { status = text; };
        machine = AddMachine(60, true, kJobIdle);
        machineRows.rows[0].checked = 1;
        machineRows.SelectRow(0);
    }
    // The job of a plot file of hpgl, listed and selected.
    CPrintTask* SelectedJob(const std::string& name, const std::string& hpgl)
    {
        auto* job = new CPrintTask(CString::FromUtf8(WritePlot(name, hpgl)).GetString());
        job->checked = 1;
        EXPECT_EQ(doc.AddJobToList(job, -1), 1);
        SelectRows({0});
        return job;
    }
    // What the client received, once it holds wanted (or the wait ran out).
    std::u16string ReceivedWith(const std::u16string& wanted)
    {
        std::u16string text;
        RunEventLoopUntil([&] {
            wire->Poll();
            const std::string bytes = wire->TakeReceived();
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
            return text.find(wanted) != std::u16string::npos;
        });
        return text;
    }
    // Starts the selected job on the machine and expects it to go out: no refusal, nothing in
    // the status bar, the start command sent.
    void ExpectStartGoesOut(const CPrintTask& job)
    {
        doc.StartCurrentMachine();
        ASSERT_TRUE(FinishPreparations(doc));
        EXPECT_EQ(job.dispatchRefusal, DispatchRefusal::kNone);
        EXPECT_EQ(status, CString());
        bool started = false;
        for (const Frame& f : TakeFrames()) started = started || f.payload == "f2;";
        EXPECT_TRUE(started);
    }
    static CString Told(const char* file, DispatchRefusal reason)
    {
        CString text;
        text.Format(LoadResString(StringId::kJobNotStarted).GetString(), CString(file),
                    LoadResString(DispatchRefusalStringId(reason)));
        return text;
    }

    NET_Machine* machine = nullptr;
    CString status;
};

// A knife square (pen 3) and a printed line (pen 1 is print work on a new machine record).
const std::string kKnifeJob = "IN;SP3;PU400,400;PD4400,400,4400,4400,400,4400,400,400;";
const std::string kPrintJob = "IN;SP1;PU400,400;PD4400,400,4400,2400;";

TEST_F(Refusals, AStartThatCannotBeDispatchedSaysWhyAndSendsNothing)
{
    struct Case {
        const char* name;
        const std::string* hpgl;  // null: an empty file
        void (*setUp)(NET_Machine&, TestMachineRows&);
        DispatchRefusal reason;
    };
    const auto knifeMachine = [](NET_Machine& m, TestMachineRows&) { m.spRoles[2] = 3; };
    const Case cases[] = {
        {"a failed load", nullptr, knifeMachine, DispatchRefusal::kNotLoaded},
        {"no machine", &kKnifeJob, [](NET_Machine&, TestMachineRows& rows) { rows.rows.clear(); },
         DispatchRefusal::kNoMachine},
        {"machine offline", &kKnifeJob, [](NET_Machine& m, TestMachineRows&) { m.online = 0; },
         DispatchRefusal::kMachineOffline},
        {"machine busy", &kKnifeJob, [](NET_Machine& m, TestMachineRows&) { m.jobState = kJobPrinting; },
         DispatchRefusal::kMachineBusy},
        {"no usable width", &kKnifeJob,
         [](NET_Machine& m, TestMachineRows&) {
             m.spRoles[2] = 3;
             m.machineParams.xRange = 0;
         },
         DispatchRefusal::kNoUsableWidth},
        // The record's default jet step (-1000) would print a blank sheet reported as done.
        {"jet step not set", &kPrintJob, [](NET_Machine&, TestMachineRows&) {}, DispatchRefusal::kJetStepNotSet},
        {"not enough memory", &kKnifeJob,
         [](NET_Machine& m, TestMachineRows&) {
             m.spRoles[2] = 3;
             // The square's 5 points need more than this.
             SetAvailableMemoryReaderForTests([] { return std::optional<int64_t>(PreparationBytes(5) - 1); });
         },
         DispatchRefusal::kOverAvailableMemory},
    };
    for (const bool remote : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (remote ? " (remote)" : " (operator)"));
            doc.RemoveJob(jobRows.GetRowJob(0));
            const auto rows = machineRows.rows;
            c.setUp(*machine, machineRows);
            CPrintTask* job = SelectedJob("bad.plt", c.hpgl ? *c.hpgl : std::string());
            status = CString();
            if (remote)
                File(u"<FILEs:0,0");  // the start of machine row 0 and job row 0
            else
                doc.StartCurrentMachine();
            ASSERT_TRUE(FinishPreparations(doc));

            EXPECT_EQ(status, Told("bad.plt", c.reason));
            EXPECT_EQ(job->dispatchRefusal, c.reason);
            const CString reasonText = LoadResString(DispatchRefusalStringId(c.reason));
            EXPECT_NE(jobRows.GetRowTexts(0)[JobColumn::kState].Find(reasonText.GetString()), -1);
            EXPECT_NE(ReceivedWith(reasonText.str() + u"|").find(u"<FILEu"), std::u16string::npos);
            EXPECT_TRUE(TakeFrames().empty());
            EXPECT_EQ(machine->task.HasWaitingJob(), 0);
            CString path;
            int32_t page = 0, count = 0;
            EXPECT_EQ(FindInterruptedJob(GetMachineStateFolder(*machine), path, page, count), 0);

            SetAvailableMemoryReaderForTests(nullptr);
            machineRows.rows = rows;
            machine->online = 1;
            machine->jobState = kJobIdle;
            machine->machineParams.xRange = NET_Machine().machineParams.xRange;
            machine->spRoles[2] = 0;
        }
    }
}

TEST_F(Refusals, WithItsJetStepSetThePrintJobGoesOutOnTheSheet)
{
    machine->jet.jetStepWidth = 1000.0f;
    machine->motionSource.interpolator.offsetsBlock.toolOffsets[4] = 0.0f;  // no X stretch
    CPrintTask* job = SelectedJob("print.plt", kPrintJob);
    job->dispatchRefusal = DispatchRefusal::kJetStepNotSet;  // refused before
    ExpectStartGoesOut(*job);
    PlotShapeCutList* lists[2] = {nullptr, nullptr};
    ASSERT_EQ(machine->task.GetData(lists), 1);
    ASSERT_NE(lists[0], nullptr);
    // The drawing lies on the sheet: scaled by spread x 2 / step, moved right by 10 rows.
    const CArea box = lists[0]->CalArea(1);
    const int32_t spread = machine->GetJetPt();
    const double scale = spread * 2.0 / 1000.0;
    const double width = job->GetCutList()->CalArea(1).xmax - job->GetCutList()->CalArea(1).xmin;
    EXPECT_GE(box.xmin, 10);
    EXPECT_NEAR(box.xmax - box.xmin, width * scale, 1.0);
    delete lists[0];
    delete lists[1];
    machine->task.ClearData();
}

TEST_F(Refusals, AStopWhilePreparingCancelsAndLeavesNoResumeStateAndSendsNothing)
{
    machine->spRoles[2] = 3;
    machine->machineParams.xRange = 500;  // two pages of the sheet
    const CString folder = GetMachineStateFolder(*machine);
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "a client's stop" : "the operator's stop");
        doc.RemoveJob(jobRows.GetRowJob(0));
        CPrintTask* job = SelectedJob("sheet.plt", SpreadStrokes(400, 3));
        doc.StartCurrentMachine();
        ASSERT_TRUE(doc.IsMachineBeingPrepared(machine->ip));
        // A second start on the machine while it is prepared is refused and told.
        doc.StartCurrentMachine();
        EXPECT_EQ(status, Told("sheet.plt", DispatchRefusal::kBeingPrepared));

        // The pagination's files are written while the shapes are being prepared.
        CString stage;
        stage.Format(LoadResString(StringId::kPreparationProgress).GetString(), CString("sheet.plt"),
                     LoadResString(StringId::kStageGeometry), 0);
        stage = stage.Left(stage.GetLength() - 2);
        ASSERT_TRUE(WaitUntil(
            [&] {
                doc.ShowPreparationProgress(machine->ip);
                return status.Find(stage.GetString()) == 0;
            },
            60000));
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(GetPageFilePath(folder, 0).ToUtf8()); }, 60000));
        if (remote) {
            File(u"<FILEt:0,0");  // the stop of machine row 0
        } else {
            doc.OnCancelJob();
        }
        ASSERT_TRUE(FinishPreparations(doc));

        EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kCancelled);
        EXPECT_EQ(status, Told("sheet.plt", DispatchRefusal::kCancelled));
        EXPECT_EQ(job->pageCount, 0);
        EXPECT_TRUE(TakeFrames().empty());
        EXPECT_EQ(machine->task.HasWaitingJob(), 0);
        for (const char16_t* name : {kPrintFileInfoName, kTaskStartInfoName, kCutStateNames[0], kCutStateNames[1]})
            EXPECT_FALSE(std::filesystem::exists((folder + u"/" + name).ToUtf8()));
        EXPECT_FALSE(std::filesystem::exists(GetPageFilePath(folder, 0).ToUtf8()));
        CString path;
        int32_t page = 0, count = 0;
        EXPECT_EQ(FindInterruptedJob(folder, path, page, count), 0);
    }
}

TEST_F(Refusals, AStepThatThrowsRefusesTheStartWithItsReasonAndTheNextStartGoesOut)
{
    machine->spRoles[2] = 3;
    machine->machineParams.xRange = 500;  // two pages of the sheet: page files are written
    const CString folder = GetMachineStateFolder(*machine);
    struct Case {
        const char* name;
        PreparationStage stage;
        void (*thrower)();
        DispatchRefusal reason;
    };
    const Case cases[] = {
        {"a standard exception while paginating", PreparationStage::kPaginating,
         [] { throw std::length_error("vector::_M_range_insert"); }, DispatchRefusal::kPreparationFailed},
        {"anything thrown in the geometry", PreparationStage::kGeometry, [] { throw 7; },
         DispatchRefusal::kPreparationFailed},
        {"out of memory in the geometry", PreparationStage::kGeometry, [] { throw std::bad_alloc(); },
         DispatchRefusal::kOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.RemoveJob(jobRows.GetRowJob(0));
        CPrintTask* job = SelectedJob("sheet.plt", SpreadStrokes(400, 3));
        JobPreparation::SetStageHookForTests([&c](PreparationStage s) {
            if (s == c.stage) c.thrower();
        });
        doc.StartCurrentMachine();
        const bool ended = FinishPreparations(doc);
        JobPreparation::SetStageHookForTests(nullptr);
        ASSERT_TRUE(ended);

        EXPECT_EQ(job->dispatchRefusal, c.reason);
        EXPECT_EQ(status, Told("sheet.plt", c.reason));
        const CString reasonText = LoadResString(DispatchRefusalStringId(c.reason));
        EXPECT_NE(jobRows.GetRowTexts(0)[JobColumn::kState].Find(reasonText.GetString()), -1);
        EXPECT_NE(ReceivedWith(reasonText.str() + u"|").find(u"<FILEu"), std::u16string::npos);
        EXPECT_TRUE(TakeFrames().empty());
        EXPECT_EQ(machine->task.HasWaitingJob(), 0);
        // The page files the failed start wrote went with it.
        EXPECT_FALSE(std::filesystem::exists((folder + u"/" + kPrintFileInfoName).ToUtf8()));
        EXPECT_FALSE(std::filesystem::exists(GetPageFilePath(folder, 0).ToUtf8()));
        CString path;
        int32_t page = 0, count = 0;
        EXPECT_EQ(FindInterruptedJob(folder, path, page, count), 0);
    }

    // The program goes on: the same job starts and goes out to the machine.
    ExpectStartGoesOut(*jobRows.GetRowJob(0));
    machine->task.ClearData();
}

TEST_F(Refusals, AJobBeingPreparedShowsItsStageInItsRowAndLineAndTheStatusBarMovesOn)
{
    machine->spRoles[2] = 3;
    CPrintTask* job = SelectedJob("held.plt", kKnifeJob);
    // An earlier start was refused: the status bar says so.
    machine->online = 0;
    doc.StartCurrentMachine();
    ASSERT_EQ(status, Told("held.plt", DispatchRefusal::kMachineOffline));
    machine->online = 1;

    // The worker is held as its geometry stage begins.
    PreparationStageHold hold(PreparationStage::kGeometry);

    doc.StartCurrentMachine();
    // From the start the row shows the stage the worker begins with.
    EXPECT_EQ(jobRows.GetRowTexts(0)[JobColumn::kState], CString(u"正在读取分页:0%"));
    ASSERT_TRUE(WaitUntil([&] {
        doc.ShowPreparationProgress(machine->ip);
        return job->preparingStage == StringId::kStageGeometry;
    }));
    // The percent is the whole preparation's: the page read from the folder comes before.
    ASSERT_NE(doc.PreparationFor(machine->ip), nullptr);
    const int percent = doc.PreparationFor(machine->ip)->Percent();
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);
    CString preparingText;
    preparingText.Format(u"正在准备图形:%d%%", percent);
    const std::u16string preparing = preparingText.GetString();
    EXPECT_EQ(jobRows.GetRowTexts(0)[JobColumn::kState], CString(preparing.c_str()));
    const std::u16string lines = ReceivedWith(u"|" + preparing + u"|");
    EXPECT_NE(lines.find(u"<FILEu1,-1,0|"), std::u16string::npos) << CString(lines.c_str()).ToUtf8();
    CString progress;
    progress.Format(LoadResString(StringId::kPreparationProgress).GetString(), CString("held.plt"),
                    LoadResString(StringId::kStageGeometry), percent);
    EXPECT_EQ(status, progress) << "the progress replaces the refusal";

    // Started: the row says what the job does, and the status bar's news of it is over.
    hold.Release();
    ASSERT_TRUE(FinishPreparations(doc));
    EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);
    EXPECT_EQ(jobRows.GetRowTexts(0)[JobColumn::kState], CString(u"停止:0.00%"));
    EXPECT_NE(ReceivedWith(u"|停止:0.00%|").find(u"<FILEu"), std::u16string::npos);
    EXPECT_EQ(status, CString());
    machine->task.ClearData();
}

TEST_F(Refusals, TheStatusBarKeepsAnotherJobsRefusalAndDropsTheNewsOfAJobThatLeft)
{
    machine->spRoles[2] = 3;
    CPrintTask* first = SelectedJob("first.plt", kKnifeJob);
    auto* second = new CPrintTask(CString::FromUtf8(WritePlot("second.plt", kKnifeJob)).GetString());
    ASSERT_EQ(doc.AddJobToList(second, -1), 1);

    // While the second job is prepared, the first is refused the machine.
    ASSERT_EQ(doc.DispatchJobToMachine(second, machine, 0, -1), 1);
    EXPECT_EQ(doc.DispatchJobToMachine(first, machine, 0, -1), 0);
    const CString firstRefused = Told("first.plt", DispatchRefusal::kBeingPrepared);
    ASSERT_EQ(status, firstRefused);
    // The second job starts: the first one's refusal still stands, and stays.
    ASSERT_TRUE(FinishPreparations(doc));
    EXPECT_EQ(second->dispatchRefusal, DispatchRefusal::kNone);
    EXPECT_EQ(status, firstRefused);
    machine->task.ClearData();

    // The refused job leaves the list: its news goes with it.
    doc.RemoveJob(first);
    EXPECT_EQ(status, CString());
}

}  // namespace
}  // namespace corvane_test
