// Clients that send bad names, segment lengths that do not fit, junk, endless messages or never
// read: their uploads go nowhere, and others stay served.
#include "server_fixture.h"

#include "uploadserver/upload_messages.h"

#include "support/event_loop.h"
#include "support/test_environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

using corvane_test::RunEventLoopUntil;

// The process's descriptor limit lowered to soft, set back when the object goes.
class LoweredDescriptorLimit {
public:
    explicit LoweredDescriptorLimit(rlim_t soft)
    {
        if (getrlimit(RLIMIT_NOFILE, &old_) != 0) return;
        rlimit lowered = old_;
        lowered.rlim_cur = soft;
        lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~LoweredDescriptorLimit()
    {
        if (lowered_) setrlimit(RLIMIT_NOFILE, &old_);
    }
    LoweredDescriptorLimit(const LoweredDescriptorLimit&) = delete;
    LoweredDescriptorLimit& operator=(const LoweredDescriptorLimit&) = delete;
    bool Lowered() const { return lowered_; }

private:
    rlimit old_{};
    bool lowered_ = false;
};

// The highest descriptor the process has open.
int HighestOpenDescriptor()
{
    int highest = 2;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) highest = std::max(highest, std::atoi(entry->d_name));
        closedir(dir);
    }
    return highest;
}

// CPU time the process has used, in seconds.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST_F(UploadServerTest, NamesThatCouldLeaveTheAutoDirectoryAreRefusedAndTheirBodiesDropped)
{
    const std::u16string names[] = {
        u"../up.plt", u"sub/x.plt", u"..\\x.plt", u"/tmp/abs.plt", u"..", u".", u"a..b", u"",
        u"a\x01" u"b.plt", std::u16string(u"a\0b.plt", 7), u"tab\t.plt",
    };
    Peer& peer = Connect();
    for (const std::u16string& name : names) {
        // The refused body looks like an upload of its own; it must be dropped, not read.
        ASSERT_TRUE(peer.wire->Send(Upload(name, W(u"<FHED,L:1,N:inner.plt>"))));
    }
    ASSERT_TRUE(peer.wire->Send(Upload(u"ok.plt", "OK")));
    ASSERT_TRUE(RunEventLoopUntil([&] { return Exists("ok.plt"); }));
    EXPECT_EQ(List(autoDir_), std::vector<std::string>{"ok.plt"});
    EXPECT_EQ(List(corvane_test::ScratchDir()), std::vector<std::string>{"auto"});
    EXPECT_EQ(List(corvane_test::ScratchDir() + ".."), (std::vector<std::string>{"config", "program", "scratch"}));
}

TEST_F(UploadServerTest, ASegmentLengthThatDoesNotFitRefusesTheUploadAndPublishesNothing)
{
    const std::u16string counts[] = {u"99999999999", u"2147483648", u"4294967296", u"-5", u"5x",
                                     u"",            u" 5",        u"+5",         u"0x10"};
    Peer& bystander = Connect();
    int n = 0;
    for (const std::u16string& count : counts) {
        SCOPED_TRACE(std::string(count.begin(), count.end()));
        Peer& peer = Connect();
        const std::string name = "c" + std::to_string(n++) + ".plt";
        const std::u16string wideName(name.begin(), name.end());
        // The body could be anything, a message among it: none of it may be read as one.
        ASSERT_TRUE(peer.wire->Send(W(u"<FHED,L:2,N:" + wideName + u"><FSEG,L:" + count + u">") + W(u"<FILEa:1>") +
                                    W(u"<FEND>")));
        EXPECT_TRUE(peer.wire->WaitForClose());
        ASSERT_TRUE(Gone(peer.client));
        EXPECT_FALSE(Exists(name));
    }
    for (const PostedMessage& m : window_.Drain()) posted_.push_back(m);
    for (const PostedMessage& m : posted_) EXPECT_NE(m.message, WM_TCP_FILE_COMMAND);
    // Only those connections were closed.
    ASSERT_TRUE(bystander.wire->Send(Upload(u"after.plt", "OK")));
    ASSERT_TRUE(RunEventLoopUntil([&] { return Exists("after.plt"); }));
    EXPECT_EQ(Read("after.plt"), "OK");
}

TEST_F(UploadServerTest, WithNoDescriptorLeftTheServerWaitsWithoutSpinningAndServesOnceOneIsFree)
{
    constexpr int kClients = 4;  // all fit the listening queue
    // A client served before the table fills. (Its client object is also the first one made:
    // the sanitizers' type check opens a pipe the first time it meets a class, which it
    // could not do with no descriptor left.)
    Peer& earlier = Connect();
    std::vector<std::unique_ptr<corvane_test::LoopbackTcpClient>> waiting;
    {
        struct Ballast {
            std::vector<int> fds;
            ~Ballast()
            {
                for (int fd : fds) close(fd);
            }
        } ballast;
        // Room for the clients' own sockets, then descriptors taken until none is left: the
        // clients' connections wait in the queue, and the server cannot take them.
        LoweredDescriptorLimit limit(static_cast<rlim_t>(HighestOpenDescriptor() + 1 + kClients + 8));
        ASSERT_TRUE(limit.Lowered());
        for (int k = 0; k < kClients; ++k) {
            waiting.push_back(std::make_unique<corvane_test::LoopbackTcpClient>(port_));
            ASSERT_TRUE(waiting.back()->IsConnected());
        }
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) ballast.fds.push_back(fd);
        ASSERT_EQ(errno, EMFILE);

        // The event loop runs on for a while: the server may wake to try again now and then,
        // but the process's CPU time stays far below the time that passes.
        const double cpuBefore = ProcessCpuSeconds();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        RunEventLoopUntil([&] { return std::chrono::steady_clock::now() >= until; }, 3000);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        EXPECT_LT(cpu, 0.4) << "CPU seconds used in 1.5 s with the descriptor table full";
        for (const PostedMessage& m : window_.Drain()) {
            EXPECT_NE(m.message, WM_TCP_CLIENT_ACCEPTED);
            posted_.push_back(m);
        }
    }

    // With descriptors free again, every waiting client is taken and served, and so is the
    // one taken before.
    ASSERT_TRUE(earlier.wire->Send(Upload(u"earlier.plt", "OK")));
    ASSERT_TRUE(RunEventLoopUntil([&] { return Exists("earlier.plt"); }));
    for (int k = 0; k < kClients; ++k) {
        Peer& peer = Adopt(std::move(waiting[static_cast<size_t>(k)]));
        ASSERT_NE(peer.client, nullptr);
        const std::string name = "q" + std::to_string(k) + ".plt";
        ASSERT_TRUE(peer.wire->Send(Upload(std::u16string(name.begin(), name.end()), "OK")));
        ASSERT_TRUE(RunEventLoopUntil([&] { return Exists(name); }));
        EXPECT_EQ(Read(name), "OK");
    }
}

TEST_F(UploadServerTest, JunkIsDroppedAndOnlyAnEndlessMessageCostsItsConnection)
{
    Peer& junk = Connect();
    Peer& endless = Connect();
    ASSERT_TRUE(junk.wire->Send(std::string(1 << 20, 'x')));  // even: the units stay aligned
    ASSERT_TRUE(endless.wire->Send(W(u"<FILE") + std::string(8192, 'x')));
    ASSERT_TRUE(endless.wire->WaitForClose());
    ASSERT_TRUE(Gone(endless.client));

    ASSERT_TRUE(junk.wire->Send(Upload(u"after.plt", "OK")));
    ASSERT_TRUE(RunEventLoopUntil([&] { return Exists("after.plt"); }));
    EXPECT_EQ(Read("after.plt"), "OK");
    EXPECT_GE(CTCPClient1::FindClient(junk.client), 0);
}

TEST_F(UploadServerTest, AClientThatNeverReadsIsClosedWhileOthersAreServed)
{
    Peer& sleeper = Connect();
    Peer& worker = Connect();
    const std::string chunk(64 * 1024, 'L');
    // Lines keep coming for the sleeper, which reads none of them, until the server gives up.
    ASSERT_TRUE(RunEventLoopUntil([&] {
        if (CTCPClient1::FindClient(sleeper.client) < 0) return true;
        sleeper.client->AddToSendBuf(chunk.data(), static_cast<int32_t>(chunk.size()));
        return false;
    }, 20000));
    ASSERT_TRUE(worker.wire->Send(Upload(u"w.plt", "OK")));
    ASSERT_TRUE(RunEventLoopUntil([&] { return Exists("w.plt"); }));
    EXPECT_EQ(Read("w.plt"), "OK");
}

}  // namespace
