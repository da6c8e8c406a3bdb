// Folders, file times, the atomic replace, deletion and _time64.
#include "platform/file_system.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using corvane_test::ReadFile;
using corvane_test::ScratchDir;

// Turns UTF-8 test paths into the CString form the file functions take, so non-ASCII names reach
// them as written.
CString Path(const std::string& utf8) { return CString::FromUtf8(utf8); }

// Names come in readdir order, unsorted, without "." and "..". A folder that cannot be opened
// gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

TEST(FileSystem, CreatesNestedFoldersAndTellsFoldersFromFiles)
{
    const std::string top = ScratchDir() + "Pages";
    const std::string nested = top + "/0123ABCD/sub";
    EXPECT_FALSE(FolderExists(Path(top)));
    // One call creates every missing level of the nested path.
    ASSERT_TRUE(CreateFolder(Path(nested)));
    EXPECT_TRUE(FolderExists(Path(nested)));
    EXPECT_TRUE(CreateFolder(Path(nested)));  // existing already: still a success
    // Names are case-sensitive.
    EXPECT_FALSE(FolderExists(Path(ScratchDir() + "pages")));

    ASSERT_TRUE(corvane_test::WriteFile(top + "/file", "x"));
    // A regular file is not a folder. CreateFolder fails on a file's path, on a path that goes
    // through a file, and on an empty path.
    EXPECT_FALSE(FolderExists(Path(top + "/file")));
    EXPECT_FALSE(CreateFolder(Path(top + "/file")));
    EXPECT_FALSE(CreateFolder(Path(top + "/file/below")));
    EXPECT_FALSE(CreateFolder(CString()));
}

TEST(FileSystem, SetsAndReadsModificationTimesToTheNanosecond)
{
    const std::string path = ScratchDir() + "dated.txt";
    int64_t ns = 0;
    // Before the file exists, both reading and setting its time fail.
    EXPECT_FALSE(GetFileTimeNs(Path(path), ns));
    EXPECT_FALSE(SetFileTimeNs(Path(path), 1));
    ASSERT_TRUE(corvane_test::WriteFile(path, "x"));
    // The stamp has a non-zero sub-second part, so the round trip checks that all nine nanosecond
    // digits survive.
    const int64_t stamp = 1700000000123456789;
    ASSERT_TRUE(SetFileTimeNs(Path(path), stamp));
    ASSERT_TRUE(GetFileTimeNs(Path(path), ns));
    EXPECT_EQ(ns, stamp);
    // Before 1970 too.
    ASSERT_TRUE(SetFileTimeNs(Path(path), -1500000001));
    ASSERT_TRUE(GetFileTimeNs(Path(path), ns));
    EXPECT_EQ(ns, -1500000001);
}

TEST(FileSystem, ReplacesWholeFilesAndDatesThem)
{
    const std::string folder = ScratchDir();
    // The name holds a space and non-ASCII characters so they pass through the UTF-8 conversion.
    const std::string path = folder + "state 状态.txt";
    const std::string first = "first contents";
    ASSERT_TRUE(ReplaceFileAtomically(Path(path), first.data(), first.size()));
    EXPECT_EQ(ReadFile(path), first);
    int64_t ns = 0;
    ASSERT_TRUE(GetFileTimeNs(Path(path), ns));
    // Without a stamp argument, the file gets a time no later than the wall clock.
    EXPECT_LE(ns, WallClockNs());

    const std::string second = "2";
    ASSERT_TRUE(ReplaceFileAtomically(Path(path), second.data(), second.size(), int64_t{1234567890000000001}));
    EXPECT_EQ(ReadFile(path), second);
    ASSERT_TRUE(GetFileTimeNs(Path(path), ns));
    EXPECT_EQ(ns, 1234567890000000001);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0044 masks the group-read and other-read bits, and at least one of them must be set.
    EXPECT_NE(st.st_mode & 0044, 0u);  // a normal file for others to read, not a private temporary

    // Null data with size zero gives an empty file, not a failure.
    ASSERT_TRUE(ReplaceFileAtomically(Path(path), nullptr, 0));
    EXPECT_EQ(ReadFile(path), "");
    // No temporary file is left behind.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"state 状态.txt"});

    // A folder that does not exist, or a folder in the file's place, fails and leaves nothing.
    EXPECT_FALSE(ReplaceFileAtomically(Path(folder + "none/x.txt"), "a", 1));
    // With a folder in the target's place, the replace fails and adds nothing to it. The parent
    // then holds only the state file and "dir", two entries.
    ASSERT_TRUE(CreateFolder(Path(folder + "dir")));
    EXPECT_FALSE(ReplaceFileAtomically(Path(folder + "dir"), "a", 1));
    EXPECT_EQ(FolderEntries(folder + "dir"), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(folder).size(), 2u);
}

TEST(FileSystem, ReplacesAFileFromItsPartsOrLeavesItWhenTheWriteIsGivenUp)
{
    const std::string folder = ScratchDir();
    const std::string path = folder + "page0.plt";
    // Parts over several of the spans handed to the disk as the writing goes on.
    const std::vector<std::string> parts = {"HX;IN;", "", std::string(100000, 'P'), std::string(9 << 20, 'D'), "SP1;"};
    // The producer pushes each part through the sink and stops on the first false. Its own result
    // decides whether the new contents take the old file's place.
    ASSERT_TRUE(ReplaceFileAtomically(Path(path), [&](const FileChunkSink& write) {
        for (const std::string& part : parts)
            if (!write(part.data(), part.size())) return false;
        return true;
    }));
    // The expected text skips parts[1] because it is empty.
    EXPECT_EQ(ReadFile(path), parts[0] + parts[2] + parts[3] + parts[4]);

    // A producer that gives up half-way leaves the old file and no temporary.
    EXPECT_FALSE(ReplaceFileAtomically(Path(path), [](const FileChunkSink& write) {
        write("new", 3);
        return false;
    }));
    EXPECT_EQ(ReadFile(path), parts[0] + parts[2] + parts[3] + parts[4]);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"page0.plt"});
}

TEST(FileSystem, DeletesFiles)
{
    const std::string path = ScratchDir() + "gone.plt";
    ASSERT_TRUE(corvane_test::WriteFile(path, "IN;"));
    EXPECT_EQ(DeleteFile(Path(path)), TRUE);
    // The second delete fails because the file is already gone.
    EXPECT_EQ(DeleteFile(Path(path)), FALSE);
    EXPECT_FALSE(corvane_test::WriteFile(path + "/x", ""));
}

TEST(FileSystem, CopiesFilesWithOrWithoutReplacing)
{
    const std::string from = ScratchDir() + "from.plt", to = ScratchDir() + "to.plt";
    ASSERT_TRUE(corvane_test::WriteFile(from, "IN;PD1,1;"));
    // A TRUE third argument refuses to overwrite: the first copy goes to a missing target, the
    // second fails and leaves "old", and FALSE then overwrites.
    EXPECT_EQ(CopyFile(Path(from), Path(to), TRUE), TRUE);
    EXPECT_EQ(corvane_test::ReadFile(to), "IN;PD1,1;");
    ASSERT_TRUE(corvane_test::WriteFile(to, "old"));
    EXPECT_EQ(CopyFile(Path(from), Path(to), TRUE), FALSE);
    EXPECT_EQ(corvane_test::ReadFile(to), "old");
    EXPECT_EQ(CopyFile(Path(from), Path(to), FALSE), TRUE);
    EXPECT_EQ(corvane_test::ReadFile(to), "IN;PD1,1;");
    // A missing source, a missing destination folder and a folder as source each give FALSE.
    EXPECT_EQ(CopyFile(Path(ScratchDir() + "missing"), Path(to), FALSE), FALSE);
    EXPECT_EQ(CopyFile(Path(from), Path(ScratchDir() + "no/such/dir.plt"), FALSE), FALSE);
    EXPECT_EQ(CopyFile(Path(ScratchDir()), Path(to), FALSE), FALSE);  // a folder is no file
}

TEST(FileSystem, FindsTheRegularFilesOfAFolderInNameOrder)
{
    const std::string dir = ScratchDir() + "find";
    ASSERT_TRUE(CreateFolder(Path(dir + "/sub")));
    for (const char* name : {"b.plt", "a.PLT", "noext", ".hidden.plt"})
        ASSERT_TRUE(corvane_test::WriteFile(dir + "/" + name, "x"));
    const auto listed = [&dir](const CString& pattern) {
        std::vector<std::string> names;
        CFileFind find;
        // FindFile only starts the search. Each FindNextFile moves to the next match and reports
        // whether another follows, so an entry is read after each move and the loop ends after the
        // last one.
        for (BOOL more = find.FindFile(pattern); more;) {
            more = find.FindNextFile();
            names.push_back(find.GetFileName().ToUtf8());
            EXPECT_EQ(find.GetFilePath(), Path(dir + "/" + names.back()));
        }
        return names;
    };
    // "*.*" lists every regular file in byte order, including "noext" and the dot-file, and leaves
    // out the sub-folder.
    EXPECT_EQ(listed(Path(dir + "/*.*")), (std::vector<std::string>{".hidden.plt", "a.PLT", "b.plt", "noext"}));
    // "*.plt" matches case-sensitively: "a.PLT" is left out, and so is ".hidden.plt".
    EXPECT_EQ(listed(Path(dir + "/*.plt")), (std::vector<std::string>{"b.plt"}));
    EXPECT_TRUE(listed(Path(dir + "/sub/*.*")).empty());
    EXPECT_TRUE(listed(Path(ScratchDir() + "missing/*.*")).empty());
    // A search never started reports no next file and an empty name.
    CFileFind none;
    EXPECT_EQ(none.FindNextFile(), FALSE);
    EXPECT_EQ(none.GetFileName(), CString());
}

TEST(FileSystem, Time64FollowsTheWallClockUnlessOverridden)
{
    const int64_t before = static_cast<int64_t>(time(nullptr));
    int64_t stored = 0;
    // _time64 returns the time and also stores it through a non-null pointer. The five-second
    // window allows for a slow machine.
    const int64_t now = _time64(&stored);
    EXPECT_EQ(now, stored);
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);

    SetTime64ForTesting(int64_t{4102444800});  // 2100-01-01
    EXPECT_EQ(_time64(nullptr), 4102444800);
    // std::nullopt removes the override, so the wall clock is used again.
    SetTime64ForTesting(std::nullopt);
    EXPECT_LE(_time64(nullptr) - before, 5);
}

}  // namespace

namespace {

TEST(FileSystem, TheLeftoversOfInterruptedWritesGoAndEveryOtherFileStays)
{
    const std::string folder = ScratchDir() + "state/";
    const std::string machine = folder + "machine/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(machine.c_str(), 0755), 0);
    // A process id that cannot be running (above the kernel's limit).
    const std::string deadPid = "4194305";
    // A leftover is named "." + file name + ".tmp" + process id + "-" + counter, with the process
    // no longer running.
    const std::vector<std::string> leftovers = {".CutState0.txt.tmp" + deadPid + "-0", ".page1.plt.tmp" + deadPid + "-17"};
    // Each kept name breaks that pattern in one place: no leading dot, a missing process id or
    // counter, a non-digit id, or the id of this running process.
    const std::vector<std::string> kept = {
        "CutState0.txt", "page1.plt", ".hidden", "x.tmp1-2", ".a.tmp-1", ".a.tmp12-", ".a.tmp1x-2",
        // A write of this very process is still going on.
        ".Config.ini.tmp" + std::to_string(getpid()) + "-3"};
    for (const std::string& name : leftovers) {
        ASSERT_TRUE(corvane_test::WriteFile(folder + name, "part"));
        ASSERT_TRUE(corvane_test::WriteFile(machine + name, "part"));
    }
    for (const std::string& name : kept) ASSERT_TRUE(corvane_test::WriteFile(machine + name, "whole"));

    // Without the second argument only the top folder is searched: its two leftovers go, and the
    // sub-folder keeps all ten files.
    EXPECT_EQ(RemoveInterruptedWriteTemporaries(Path(folder)), 2) << "one level only without sub-folders";
    EXPECT_EQ(FolderEntries(machine).size(), leftovers.size() + kept.size());
    // With true, the search reaches the sub-folder. The top leftovers are already gone, so the
    // count of 2 is the sub-folder's pair.
    EXPECT_EQ(RemoveInterruptedWriteTemporaries(Path(folder), true), 2);
    std::vector<std::string> left = FolderEntries(machine);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadFile(machine + name), "whole");
    // A missing folder removes nothing and returns 0.
    EXPECT_EQ(RemoveInterruptedWriteTemporaries(Path(ScratchDir() + "missing")), 0);
}

}  // namespace
