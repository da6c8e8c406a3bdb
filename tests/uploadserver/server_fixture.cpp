// The upload server fixture: start, peers that connect and are greeted, and a clean stop.
#include "server_fixture.h"

#include "uploadserver/upload_messages.h"

#include "support/event_loop.h"
#include "support/test_environment.h"

#include <algorithm>
#include <filesystem>
#include <sys/ioctl.h>

using corvane_test::RunEventLoopUntil;

std::string W(std::u16string_view text) { return corvane_test::Utf16Bytes(text); }

// The same decimal length heads both the upload and its single section, and the body goes out as
// raw bytes, not through W; for body "OK" and name x.plt that is "<FHED,L:2,N:x.plt>",
// "<FSEG,L:2>", OK, "<FEND>".
std::string Upload(std::u16string_view name, const std::string& body)
{
    std::string size = std::to_string(body.size());
    // The digits are ASCII, so widening each char one by one gives the same number in UTF-16.
    std::u16string count(size.begin(), size.end());
    return W(u"<FHED,L:" + count + u",N:" + std::u16string(name) + u">") + W(u"<FSEG,L:" + count + u">") + body +
           W(u"<FEND>");
}

void UploadServerTest::SetUp()
{
    corvane_test::EnsureEventLoop();
    autoDir_ = corvane_test::ScratchDir() + "auto";
    std::filesystem::create_directories(autoDir_);
    CTCPServer1::SetAutoDir(CString::FromUtf8(autoDir_));
    CTCPServer1* server = CTCPServer1::GetGlobalServer();
    // Port 0 is asked for, so the port actually bound is read back below for Connect and Adopt to
    // use.
    ASSERT_EQ(server->Create1(0, u"127.0.0.1"), 1);
    CString address;
    UINT port = 0;
    ASSERT_TRUE(server->GetSockName(address, port));
    port_ = static_cast<uint16_t>(port);
}

void UploadServerTest::TearDown()
{
    // Every wire is closed before any is waited on, so the server can see all the closes in one
    // pass.
    for (auto& peer : peers_) peer->wire->Close();
    for (auto& peer : peers_) EXPECT_TRUE(Gone(peer->client));
    for (const PostedMessage& m : window_.Drain()) posted_.push_back(m);
    // These two message kinds carry a buffer in wParam that is freed here; posted_ must first take
    // the last drained messages, or their buffers would stay unfreed.
    for (const PostedMessage& m : posted_)
        if (m.message == WM_TCP_FILE_COMMAND || m.message == WM_TCP_MACHINE_COMMAND)
            CTCPClient1::DeleteBuf(reinterpret_cast<char16_t*>(m.wParam));
    CTCPServer1::GetGlobalServer()->Close();
    CTCPServer1::SetAutoDir(CString());
}

UploadServerTest::Peer& UploadServerTest::Connect()
{
    return Adopt(std::make_unique<corvane_test::LoopbackTcpClient>(port_));
}

UploadServerTest::Peer& UploadServerTest::Adopt(std::unique_ptr<corvane_test::LoopbackTcpClient> wire)
{
    auto peer = std::make_unique<Peer>();
    peer->wire = std::move(wire);
    EXPECT_TRUE(peer->wire->IsConnected());
    // Connections are accepted in the order they were made; acceptances that arrive together
    // wait for their peers.
    RunEventLoopUntil([&] {
        // Every acceptance drained goes into accepted_ in arrival order, and the peer takes the
        // oldest; other messages are kept for WaitForPosted and TearDown.
        for (const PostedMessage& m : window_.Drain()) {
            if (m.message == WM_TCP_CLIENT_ACCEPTED) {
                EXPECT_EQ(m.lParam, 0);
                accepted_.push_back(reinterpret_cast<CTCPClient1*>(m.wParam));
            } else {
                posted_.push_back(m);
            }
        }
        return !accepted_.empty();
    });
    if (!accepted_.empty()) {
        peer->client = accepted_.front();
        accepted_.pop_front();
    }
    EXPECT_NE(peer->client, nullptr);
    EXPECT_GE(CTCPClient1::FindClient(peer->client), 0);
    if (peer->client) {
        // The greeting is 7 UTF-16 units, which is the 14 bytes the wire waits for.
        peer->client->AddToSendBufW(u"<FILEc>", 7);
        EXPECT_TRUE(peer->wire->WaitForBytes(14));
        EXPECT_EQ(peer->wire->TakeReceived(), W(u"<FILEc>"));
    }
    peers_.push_back(std::move(peer));
    return *peers_.back();
}

bool UploadServerTest::Delivered(Peer& peer)
{
    return RunEventLoopUntil([&] {
        // A client already gone has nothing left to read, so that counts as delivered.
        if (CTCPClient1::FindClient(peer.client) < 0) return true;
        int unread = 0;
        // Delivered only once the wire has sent everything and the server's socket holds no unread
        // byte.
        return peer.wire->AllSent() && ::ioctl(peer.client->m_hSocket, FIONREAD, &unread) == 0 && unread == 0;
    });
}

bool UploadServerTest::Gone(CTCPClient1* client)
{
    return RunEventLoopUntil([&] { return CTCPClient1::FindClient(client) < 0; });
}

std::vector<PostedMessage> UploadServerTest::WaitForPosted(size_t count)
{
    RunEventLoopUntil([&] {
        for (const PostedMessage& m : window_.Drain()) posted_.push_back(m);
        return posted_.size() >= count;
    });
    // The returned messages leave posted_, so TearDown no longer frees their buffers.
    return std::exchange(posted_, {});
}

bool UploadServerTest::Exists(const std::string& name) const
{
    return std::filesystem::exists(autoDir_ + "/" + name);
}

std::string UploadServerTest::Read(const std::string& name) const
{
    return corvane_test::ReadFile(autoDir_ + "/" + name);
}

std::vector<std::string> UploadServerTest::List(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the result independent of the directory's own order.
    std::sort(names.begin(), names.end());
    return names;
}
