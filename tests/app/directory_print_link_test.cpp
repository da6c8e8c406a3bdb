// Directory printing end to end over loopback: a plot file dropped into the auto directory and
// one uploaded by a client become jobs and are cut, one after the other, by an idle simulated
// knife machine that continues by itself; the "FileSetting"/"Delete" option decides whether
// the cut files and their jobs go.
#include "frame_link_fixture.h"

#include "app/list_lines.h"
#include "app/print_task.h"
#include "app/settings_keys.h"
#include "platform/byte_order.h"
#include "platform/settings_store.h"
#include "support/test_environment.h"
#include "uploadserver/tcp_server1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace corvane_test {
namespace {

constexpr uint8_t kMachineOctet = 171;
// The auto-print timer's period.
constexpr TickMs kAutoPrintTimerMs = 2000;

// A knife square (SP1) of 100 mm whose corner lies offsetMm along x.
std::string KnifeSquare(int offsetMm)
{
    const int x0 = offsetMm * 40, x1 = x0 + 4000;
    const std::string a = std::to_string(x0), b = std::to_string(x1);
    return "IN;SP1;PU" + a + ",0;PD" + b + ",0," + b + ",4000," + a + ",4000," + a + ",0;";
}

// True when text holds the deleted-row line of the job of path.
bool HasDeleteLine(const std::u16string& text, const std::u16string& path)
{
    const size_t end = text.find(u"|" + path + u">");
    if (end == std::u16string::npos) return false;
    const size_t start = text.rfind(u"<FILE", end);
    return start != std::u16string::npos && text.compare(start, 6, u"<FILEd") == 0;
}

class DirectoryPrintOverLink : public FrameOverLink {
protected:
    DirectoryPrintOverLink() : FrameOverLink(kMachineOctet) {}

    // Stores the delete option and the auto directory, starts machine, link and upload server,
    // and waits until the machine has its row (the current machine) and has reported its
    // parameters.
    void Start(int deleteAfterCut)
    {
        autoDir_ = ScratchDir() + "auto";
        std::filesystem::create_directories(autoDir_);
        WriteProfileInt(SettingsKeys::kFileSection, SettingsKeys::kDeleteAfterPrint, deleteAfterCut);
        WriteProfileString(SettingsKeys::kAutoPrintSection, SettingsKeys::kAutoDirectory,
                           CString::FromUtf8(autoDir_).GetString());
        doc_.LoadDirectorySettings();
        frame_.deleteAfterCut = GetProfileInt(SettingsKeys::kFileSection, SettingsKeys::kDeleteAfterPrint, 0);

        SimulatedMachineOptions options;
        options.hostOctet = kMachineOctet;
        StoreLE16(options.settingsBlock.data() + 172, 3);  // SP1 is a knife
        options.settingsBlock[175] |= 0x20;                // auto-continue
        ASSERT_NO_FATAL_FAILURE(StartMachine(options));
        ASSERT_EQ(machineRows_.GetRowChecked(0), 1);

        CTCPServer1::SetAutoDir(doc_.autoDirectory);
        ASSERT_NO_FATAL_FAILURE(ConnectClient());
    }
    void TearDown() override
    {
        FrameOverLink::TearDown();
        CTCPServer1::SetAutoDir(CString());
    }
    // The auto-print timer runs as the fake clock passes its period.
    void OnDriveStep() override
    {
        if (clock_.NowMs() - lastTickMs_ < kAutoPrintTimerMs) return;
        lastTickMs_ = clock_.NowMs();
        doc_.RunAutoPrintTick();
    }

    // Drops a.plt into the auto directory, switches directory printing on from the client and
    // uploads b.plt in two parts; the upload's "-" file is never taken. Leaves both cut.
    void CutBothFiles(const std::function<bool()>& bothCut)
    {
        ASSERT_TRUE(WriteFile(PathA(), KnifeSquare(0)));
        ASSERT_TRUE(wire_->Send(Utf16Bytes(u"<FILEa:1>")));
        ASSERT_TRUE(Drive([&] { return doc_.directoryPrint == 1 && CountF2() >= 1; }));

        const std::string body = KnifeSquare(200);
        const std::u16string size = CString::FromUtf8(std::to_string(body.size())).str();
        const size_t half = body.size() / 2;
        ASSERT_TRUE(wire_->Send(Utf16Bytes(u"<FHED,L:" + size + u",N:b.plt><FSEG,L:" + size + u">") + body.substr(0, half)));
        ASSERT_TRUE(Drive([&] { return std::filesystem::exists(PathB() + "-"); }));
        const TickMs until = clock_.NowMs() + 2 * kAutoPrintTimerMs;
        ASSERT_TRUE(Drive([&] { return clock_.NowMs() >= until; }));
        for (int row = 0; row < jobRows_.GetRowCount(); ++row)
            EXPECT_EQ(jobRows_.GetRowJob(row)->path.ToUtf8().find("b.plt"), std::string::npos) << "taken before its end";

        ASSERT_TRUE(wire_->Send(body.substr(half) + Utf16Bytes(u"<FEND>")));
        ASSERT_TRUE(Drive(bothCut)) << CountF2() << " jobs started";
        EXPECT_EQ(CountF2(), 2);
        EXPECT_TRUE(sink_.Shown().empty()) << "an operator message";
    }

    // The jobs the machine was told to start.
    int CountF2() const { return CountCommands("f2;"); }
    std::string PathA() const { return autoDir_ + "/a.plt"; }
    std::string PathB() const { return autoDir_ + "/b.plt"; }

    std::string autoDir_;
    TickMs lastTickMs_ = 0;
};

TEST_F(DirectoryPrintOverLink, WithDeleteOnTheCutFilesAndTheirJobsGo)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    ASSERT_NO_FATAL_FAILURE(CutBothFiles([&] {
        return CountF2() == 2 && doc_.GetJobList().Count() == 0 && !std::filesystem::exists(PathA()) &&
               !std::filesystem::exists(PathB()) && MachineIdle();
    }));
    // The client hears of both deletions.
    EXPECT_TRUE(Drive([&] {
        return HasDeleteLine(received_, CString::FromUtf8(PathA()).str()) &&
               HasDeleteLine(received_, CString::FromUtf8(PathB()).str());
    }));
    EXPECT_EQ(jobRows_.GetRowCount(), 0);
}

TEST_F(DirectoryPrintOverLink, WithDeleteOffBothFilesAndJobsStayCut)
{
    ASSERT_NO_FATAL_FAILURE(Start(0));
    const auto cut = [&](const std::string& path) {
        const CPrintTask* job = doc_.FindJobByPath(CString::FromUtf8(path));
        return job != nullptr && job->copiesDone == 1 && job->runState == CPrintTask::kIdle;
    };
    ASSERT_NO_FATAL_FAILURE(CutBothFiles([&] { return cut(PathA()) && cut(PathB()) && MachineIdle(); }));
    EXPECT_TRUE(std::filesystem::exists(PathA()));
    EXPECT_TRUE(std::filesystem::exists(PathB()));
    ASSERT_EQ(jobRows_.GetRowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const CString copies = jobRows_.GetRowTexts(row)[JobColumn::kCopies];
        EXPECT_EQ(copies.str().rfind(u"1/1", 0), 0u) << copies.ToUtf8();
        EXPECT_EQ(jobRows_.GetRowJob(row)->copies, 1);
    }
    EXPECT_EQ(received_.find(u"<FILEd"), std::u16string::npos);
}

}  // namespace
}  // namespace corvane_test
