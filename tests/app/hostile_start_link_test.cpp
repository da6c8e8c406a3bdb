// Jobs whose coordinates are out of all proportion, started on a simulated machine over
// loopback through the preparation worker: each Start ends within 2 s, refused with its reason
// and told, and leaves next to nothing in the state folders.
#include "app/doc_corvane.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "link_job_fixture.h"
#include "machinelink/net_machine.h"
#include "support/built_fonts.h"
#include "support/dxf_writer.h"
#include "support/preparation_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace corvane_test {
namespace {

constexpr uint8_t kMachineOctet = 165;
// A machine whose pages are 1.6 m long: a roll of 1 km fills 625 of them.
constexpr int32_t kMachineXRangeMm = 1600;

std::string Fixture(const std::string& name) { return std::string(CORVANE_FIXTURES_DIR) + "hostile-input/" + name; }

// A DXF drawing of one TEXT entity of that height.
std::string DxfText(const std::string& text, double height)
{
    DxfWriter w;
    w.Section("ENTITIES");
    w.Text(0, "TEXT").Text(8, "0").Number(62, 1).Number(10, 0).Number(20, 0).Number(30, 0).Number(40, height);
    w.Text(1, text).Number(50, 0).Number(41, 1);
    w.EndSection().Eof();
    return w.Ascii();
}

// The bytes of every file under folder.
uintmax_t BytesUnder(const std::string& folder)
{
    uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

TEST_F(BuiltFonts, JobsOfAbsurdSizeEndTheirStartWithin2SecondsAndLeaveNoPageFiles)
{
    struct Case {
        const char* name;
        std::string path;
        std::string contents;  // written to path first unless empty
    };
    const Case cases[] = {
        {"lines to the ends of the 32-bit range", Fixture("hpgl-coordinates-int32-extremes-66B.plt"), ""},
        {"a circle of radius 2^31", Fixture("hpgl-circle-radius-2e31-36B.plt"), ""},
        {"a label of 1,000 characters 1 km wide each", ScratchDir() + "label.plt",
         "IN;SP1;PU0,0;SI99999,99999;LB" + std::string(1000, 'W') + "\x03"},
        {"a DXF text 10^30 units high", ScratchDir() + "text.dxf", DxfText("ABC", 1e30)},
    };

    KnifeJobLink knife(kMachineOctet);
    ASSERT_TRUE(knife.Start());
    CString folder;
    {
        CSingleLock hold(&knife.link.Server().GetLock(), TRUE);
        knife.machine->machineParams.xRange = kMachineXRangeMm;
        folder = GetMachineStateFolder(*knife.machine);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.contents.empty()) {
            ASSERT_TRUE(WriteFile(c.path, c.contents));
        }
        auto* job = new CPrintTask(CString::FromUtf8(c.path).GetString());
        ASSERT_EQ(knife.doc.AddJobToList(job, -1), 1);
        ASSERT_EQ(job->LoadPrintTaskFile(), 1) << "the file loads what it holds";
        ASSERT_EQ(knife.doc.DispatchJobToMachine(job, knife.machine, 1, -1), 1);
        EXPECT_TRUE(FinishPreparations(knife.doc, 2000)) << "the Start did not end within 2 s";
        ASSERT_TRUE(FinishPreparations(knife.doc));

        EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kTooManyPages);
        EXPECT_EQ(job->pageCount, 0);
        EXPECT_FALSE(std::filesystem::exists(GetPageFilePath(folder, 0).ToUtf8()));
        EXPECT_LT(BytesUnder(GetPagesFolder().ToUtf8()), 1000000u);
        CSingleLock hold(&knife.link.Server().GetLock(), TRUE);
        EXPECT_EQ(knife.machine->task.HasWaitingJob(), 0);
        EXPECT_EQ(knife.machine->task.IsTaken(), 0);
        hold.Unlock();
        knife.doc.RemoveJob(job);
    }
    knife.link.Stop();
}

}  // namespace
}  // namespace corvane_test
