// Jobs from the extra auto and merge directories are cut over loopback at the x and y scales of
// their directory's index; a job of the main auto directory at its drawn size.
#include "app/doc_corvane.h"
#include "app/print_task.h"
#include "link_job_fixture.h"
#include "platform/settings_store.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace corvane_test {
namespace {

constexpr uint8_t kMachineOctet = 177;
// Knife rectangles (SP1) of 100 x 60 mm, and of twice its width and half its height.
constexpr const char* kRectangle = "IN;SP1;PU0,0;PD4000,0,4000,2400,0,2400,0,0;";
constexpr const char* kWideRectangle = "IN;SP1;PU0,0;PD8000,0,8000,1200,0,1200,0,0;";

TEST(DirectoryScalesOverLink, JobsOfTheExtraDirectoriesAreCutAtTheirIndexsScales)
{
    const std::string root = ScratchDir();
    const std::string mainDir = root + "auto", extra0 = root + "auto0", extra2 = root + "auto2", merge2 = root + "merge2";
    for (const std::string& dir : {mainDir, extra0, extra2, merge2}) std::filesystem::create_directories(dir);
    const auto store = [](const char16_t* key, const std::string& value) {
        WriteProfileString(u"AutoPrint Settings", key, CString::FromUtf8(value).GetString());
    };
    store(u"Auto Directory", mainDir);
    store(u"Auto Directory0", extra0);
    store(u"Auto Directory2", extra2 + "/");
    store(u"Merge Directory2", merge2);
    store(u"Auto Dir xscale0", "3");
    store(u"Auto Dir yscale0", "3");
    store(u"Auto Dir xscale2", "2");
    store(u"Auto Dir yscale2", "0.5");
    for (const std::string& dir : {mainDir, extra2, merge2}) ASSERT_TRUE(WriteFile(dir + "/job.plt", kRectangle));
    ASSERT_TRUE(WriteFile(mainDir + "/wide.plt", kWideRectangle));
    // The merge scan takes only files at least a second old.
    std::filesystem::last_write_time(merge2 + "/job.plt",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));

    KnifeJobLink knife(kMachineOctet);
    ASSERT_TRUE(knife.Start());
    knife.doc.LoadDirectorySettings();
    knife.doc.RunAutoPrintTick();  // lists the four jobs

    // Starts the listed job of path on the machine, as the operator's Start does, and returns
    // what the machine cut.
    const auto cut = [&](const std::string& path) {
        CPrintTask* job = knife.doc.FindJobByPath(CString::FromUtf8(path));
        EXPECT_NE(job, nullptr) << path;
        if (job == nullptr) return CutPath{};
        knife.doc.StartMachineRow(0, knife.jobRows.FindJobRow(job));
        EXPECT_TRUE(knife.doc.IsMachineBeingPrepared(knife.sim.Key()));
        const CutPath what = CutOf(knife.RunToEnd());
        EXPECT_EQ(job->dispatchRefusal, DispatchRefusal::kNone);
        return what;
    };
    const CutPath drawn = cut(mainDir + "/job.plt");
    const CutPath wide = cut(mainDir + "/wide.plt");
    const CutPath scaled = cut(extra2 + "/job.plt");
    const CutPath merged = cut("Merge:" + merge2 + "/job.plt");
    knife.link.Stop();

    // Both jobs of the extra directories of index 2 are cut as the rectangle drawn at twice
    // the width and half the height is (the knife's offset adds the same to both).
    ASSERT_GT(wide.Width(), 0.0);
    for (const auto& [name, job] : {std::pair{"auto", scaled}, std::pair{"merge", merged}}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(job.Width(), wide.Width(), 2);
        EXPECT_NEAR(job.Height(), wide.Height(), 2);
        EXPECT_NEAR(job.length, wide.length, 8);
    }
    // The main directory's job is cut at its drawn size.
    EXPECT_LT(drawn.Width(), 0.6 * wide.Width());
    EXPECT_GT(drawn.Height(), 1.8 * wide.Height());
}

}  // namespace
}  // namespace corvane_test
