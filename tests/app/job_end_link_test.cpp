// Every job ends once, end to end over loopback: jobs of more pulses than the machine's 32-bit
// counter holds finish and are never listed again as interrupted, and a start whose machine
// drops out before it takes the job is refused, never reaches the machine when it returns, and
// leaves nothing that a restart would offer as interrupted.
#include "frame_link_fixture.h"

#include "app/dispatch_refusal.h"
#include "app/list_lines.h"
#include "app/page_files_writing.h"
#include "app/pagination.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "app/string_table.h"
#include "machinelink/machine_protocol.h"
#include "machinelink/net_machine.h"
#include "platform/byte_order.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane_test {
namespace {

constexpr uint8_t kMachineOctet = 181;

// The options of a knife machine (SP1 cuts) whose sheet is xRangeMm wide.
SimulatedMachineOptions KnifeMachine(uint32_t xRangeMm)
{
    SimulatedMachineOptions options;
    options.hostOctet = kMachineOctet;
    StoreLE32(options.settingsBlock.data() + 12, xRangeMm);
    StoreLE16(options.settingsBlock.data() + 172, 3);
    return options;
}

// The end-to-end fixture with the machine of these tests, and its state folder.
class JobsOverLink : public FrameOverLink {
protected:
    JobsOverLink() : FrameOverLink(kMachineOctet) {}

    CString Folder()
    {
        NET_Machine* machine = Machine();
        CSingleLock hold(&link_.Server().GetLock(), TRUE);
        return GetMachineStateFolder(*machine);
    }
    // Lists the plot file name with hpgl as a checked job.
    CPrintTask* AddJob(const std::string& name, const std::string& hpgl)
    {
        const std::string path = ScratchDir() + name;
        EXPECT_TRUE(WriteFile(path, hpgl));
        auto* job = new CPrintTask(CString::FromUtf8(path).GetString());
        job->checked = 1;
        return doc_.AddJobToList(job, -1) ? job : nullptr;
    }
};

// A knife cut along x of lengthUnits plotter units at height y.
std::string KnifeLine(int64_t lengthUnits, int y)
{
    return "PU0," + std::to_string(y) + ";PD" + std::to_string(lengthUnits) + "," + std::to_string(y) + ";";
}

// A job of cuts on a sheet: the sheet and the cuts decide its pulses, since the head travels
// across the mirrored sheet to the first cut and back to the origin at the end.
struct LongJob {
    const char* name;
    uint32_t xRangeMm;
    int cuts;
    uint64_t fewest, most;  // the job's pulses lie between these
};

class LongJobs : public JobsOverLink, public ::testing::WithParamInterface<LongJob> {};

TEST_P(LongJobs, FinishOnceAndAreNeverListedAgain)
{
    const LongJob& c = GetParam();
    StartMachine(KnifeMachine(c.xRangeMm));
    std::string hpgl = "IN;SP1;";
    const int64_t length = static_cast<int64_t>(c.xRangeMm) * 40 * 9 / 10;
    for (int k = 0; k < c.cuts; ++k) hpgl += KnifeLine(length, 4000 + 4000 * k);
    CPrintTask* job = AddJob("long.plt", hpgl);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(doc_.DispatchJobToMachine(job, Machine(), 0, -1), 1);
    ASSERT_TRUE(Drive([&] { return sim_->JobFinished() && job->copiesDone == 1; }, 60000))
        << "the machine took " << sim_->JobPulses() << " pulses; the job's row: "
        << jobRows_.GetRowTexts(0)[JobColumn::kState].ToUtf8();

    const uint64_t pulses = sim_->JobPulses();
    EXPECT_GE(pulses, c.fewest);
    EXPECT_LE(pulses, c.most);
    // The machine was told the total in its own 32 bits; a total taken before the walk leaves
    // out the tool's plunges and raises (50 pulses each on this machine).
    EXPECT_EQ(static_cast<uint32_t>(pulses) - sim_->AnnouncedTotalPulses(), 100u * c.cuts) << "the total modulo 2^32";
    EXPECT_EQ(CountCommands("f4;"), 1);
    int32_t cutEnd = 0;
    ASSERT_EQ(ReadNewestCutState(Folder(), cutEnd), 1);
    EXPECT_EQ(cutEnd, 1);
    EXPECT_EQ(jobRows_.GetRowTexts(0)[JobColumn::kCopies], CString(u"1/1-{P1/1}"));
    {
        NET_Machine* machine = Machine();
        CSingleLock hold(&link_.Server().GetLock(), TRUE);
        EXPECT_EQ(machine->jobState, kJobIdle);
    }

    // A restart over the same program directory lists nothing as interrupted.
    CDocCorvane restarted(link_.Server());
    restarted.ResumeInterruptedJob(*Machine());
    EXPECT_EQ(restarted.GetJobList().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, LongJobs,
    ::testing::Values(LongJob{"JustUnder2To31", 13300000, 1, 2000000000u, (1ull << 31) - 1},
                      LongJob{"Between2To31And2To32", 20000000, 1, (1ull << 31) + 1, (1ull << 32) - 1},
                      // About 5.4 x 10^9 pulses: the 32-bit count ends far below 2^31.
                      LongJob{"Above2To32", 12000000, 3, (1ull << 32) + 1, (1ull << 32) + (1ull << 31)}),
    [](const ::testing::TestParamInfo<LongJob>& info) { return std::string(info.param.name); });

TEST_F(JobsOverLink, AStartWhoseMachineDropsOutIsRefusedAndNothingReachesTheMachineWhenItReturns)
{
    StartMachine(KnifeMachine(500));
    ConnectClient();
    CString status;
    doc_.showStatusText = [&](const CString& text) { status = text; };
    CPrintTask* job = AddJob("square.plt", "IN;SP1;PU400,400;PD4400,400,4400,4400,400,4400,400,400;");
    ASSERT_NE(job, nullptr);
    NET_Machine* machine = Machine();

    // The machine falls silent while its row still says ON; the start goes ahead and the
    // job waits in the machine's box for the machine to take it.
    sim_->SetLossRule([](SimDirection, uint16_t, const std::vector<uint8_t>&) { return true; });
    ASSERT_EQ(doc_.DispatchJobToMachine(job, machine, 0, -1), 1);
    ASSERT_TRUE(Drive([&] {
        CSingleLock hold(&link_.Server().GetLock(), TRUE);
        return !doc_.IsMachineBeingPrepared(machine->ip) && machine->task.HasWaitingJob() && machine->online;
    }));
    EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);

    // Once the machine counts as offline the start is refused: the status bar, the job's row
    // and the clients' line say so, and the job no longer waits.
    const CString offline = LoadResString(DispatchRefusalStringId(DispatchRefusal::kMachineOffline));
    ASSERT_TRUE(Drive([&] { return job->dispatchRefusal == DispatchRefusal::kMachineOffline; }));
    CString told;
    told.Format(LoadResString(StringId::kJobNotStarted).GetString(), CString(u"square.plt"), offline);
    EXPECT_EQ(status, told);
    const CString state = jobRows_.GetRowTexts(0)[JobColumn::kState];
    EXPECT_NE(state.Find(offline.GetString()), -1) << state.ToUtf8();
    ASSERT_TRUE(Drive([&] { return received_.find(u"|" + state.str() + u"|") != std::u16string::npos; }));
    {
        CSingleLock hold(&link_.Server().GetLock(), TRUE);
        EXPECT_FALSE(machine->online);
        EXPECT_EQ(machine->task.HasWaitingJob(), 0);
        EXPECT_EQ(machine->task.GetPrtTaskPointer(), 0u);
    }

    // The machine comes back: it is told nothing of the withdrawn start and cuts nothing.
    sim_->SetLossRule({});
    sim_->Announce(0);
    ASSERT_TRUE(Drive([&] {
        CSingleLock hold(&link_.Server().GetLock(), TRUE);
        return machine->online && !machine->commandQueue.HasUnacknowledged();
    }));
    const TickMs until = clock_.NowMs() + 3000;
    ASSERT_TRUE(Drive([&] { return clock_.NowMs() >= until; }));
    EXPECT_EQ(CountCommands("f2;"), 0);
    // The withdrawn packs arrive as bare headers, keeping the numbering whole.
    for (const SimPack& pack : sim_->Taken(SimQueue::Command))
        EXPECT_TRUE(pack.payload.empty() || (pack.type != kPackTypeJetConfig && pack.type != kPackTypeJetMotoConfig &&
                                             pack.type != kPackTypeJetRange))
            << "jet set-up of type " << int(pack.type);
    EXPECT_TRUE(sim_->Taken(SimQueue::Data).empty());
    EXPECT_FALSE(sim_->JobFinished());
    EXPECT_EQ(job->runState, CPrintTask::kIdle);
    EXPECT_EQ(jobRows_.GetRowTexts(0)[JobColumn::kCopies], CString(u"0/1-{P0/1}"));

    // The operator starts it again: it is cut once, and its row no longer speaks of the
    // refusal beside the finished copy.
    ASSERT_EQ(doc_.DispatchJobToMachine(job, machine, 0, -1), 1);
    ASSERT_TRUE(Drive([&] { return sim_->JobFinished() && job->copiesDone == 1; }));
    EXPECT_EQ(CountCommands("f2;"), 1);
    EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);
    EXPECT_EQ(jobRows_.GetRowTexts(0)[JobColumn::kState].Find(offline.GetString()), -1);
    EXPECT_EQ(jobRows_.GetRowTexts(0)[JobColumn::kCopies], CString(u"1/1-{P1/1}"));
}

TEST_F(JobsOverLink, AWithdrawnStartLeavesTheStateFolderAsTheNextProgramStartShouldFindIt)
{
    StartMachine(KnifeMachine(500));
    // A job of 13 pages of 500 mm, a knife square on each.
    std::string hpgl = "IN;SP1;";
    for (int page = 0; page < 13; ++page) {
        const std::string x0 = std::to_string(20000 * page + 400), x1 = std::to_string(20000 * page + 4400);
        hpgl += "PU" + x0 + ",400;PD" + x1 + ",400," + x1 + ",4400," + x0 + ",4400," + x0 + ",400;";
    }
    CPrintTask* job = AddJob("pages.plt", hpgl);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->LoadPrintTaskFile(), 1);
    NET_Machine* machine = Machine();
    const CString folder = Folder();
    for (const bool resumed : {false, true}) {
        SCOPED_TRACE(resumed ? "a start that resumes the folder's job at its page 5" : "a start that paginates afresh");
        if (resumed) {
            // The folder holds this job as a run left it that cut pages 0 to 4.
            PageMachineValues values;
            {
                CSingleLock hold(&link_.Server().GetLock(), TRUE);
                values = ReadPageMachineValues(*machine);
            }
            PlotShapeList shapes, page;
            shapes = *job->GetCutList();
            int32_t pageCount = 0;
            std::unique_ptr<PageFilesWriting> files;
            ASSERT_EQ(PaginateJob(shapes, false, job->path, values, folder, page, pageCount, files), 0);
            ASSERT_TRUE(files->Saved());
            ASSERT_EQ(pageCount, 13);
            ASSERT_EQ(WriteTaskStartInfo(folder, 5, 0, 0, 0, 0), 1);
            ASSERT_EQ(WriteCutState(folder, 0), 1);
        }
        // The machine falls silent with the start waiting in its box: the start is withdrawn.
        sim_->SetLossRule([](SimDirection, uint16_t, const std::vector<uint8_t>&) { return true; });
        job->dispatchRefusal = DispatchRefusal::kNone;
        ASSERT_EQ(doc_.DispatchJobToMachine(job, machine, 0, -1), 1);
        ASSERT_TRUE(Drive([&] {
            CSingleLock hold(&link_.Server().GetLock(), TRUE);
            return !doc_.IsMachineBeingPrepared(machine->ip) && machine->task.HasWaitingJob();
        }));
        ASSERT_TRUE(Drive([&] { return job->dispatchRefusal == DispatchRefusal::kMachineOffline; }));

        // The program starts again over the same program directory: nothing of the withdrawn
        // start was cut, so only the job the folder held before is offered, at its page.
        CDocCorvane restarted(link_.Server());
        restarted.ResumeInterruptedJob(*machine);
        if (resumed) {
            ASSERT_EQ(restarted.GetJobList().Count(), 1);
            const auto* offered = static_cast<const CPrintTask*>(restarted.GetJobList().GetHead());
            EXPECT_EQ(offered->path, job->path);
            EXPECT_EQ(offered->pageIndex, 5);
            EXPECT_EQ(offered->pageCount, 13);
        } else {
            EXPECT_EQ(restarted.GetJobList().Count(), 0);
            EXPECT_FALSE(std::filesystem::exists((folder + u"/" + kPrintFileInfoName).ToUtf8()));
            EXPECT_FALSE(std::filesystem::exists(GetPageFilePath(folder, 0).ToUtf8()));
        }

        sim_->SetLossRule({});
        sim_->Announce(0);
        ASSERT_TRUE(Drive([&] {
            CSingleLock hold(&link_.Server().GetLock(), TRUE);
            return machine->online && !machine->commandQueue.HasUnacknowledged();
        }));
    }
}

}  // namespace
}  // namespace corvane_test
