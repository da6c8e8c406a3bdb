// The end-to-end fixture: machine, link, document, frame and upload client driven together.
#include "frame_link_fixture.h"

#include "link_fixture.h"
#include "machinelink/net_machine.h"
#include "support/event_loop.h"
#include "uploadserver/tcp_client1.h"
#include "uploadserver/tcp_server1.h"
#include "uploadserver/upload_messages.h"

#include <algorithm>

namespace corvane_test {
namespace {

// How far the fake clock moves per look at the test.
constexpr TickMs kStepMs = 5;

}  // namespace

void FrameOverLink::StartMachine(const SimulatedMachineOptions& options)
{
    // The document's list rows and the frame as message target are set before the machine starts,
    // so what the link posts reaches them.
    EnsureEventLoop();
    doc_.SetListRows(&jobRows_, &machineRows_);
    SetMainMessageTarget(&frame_);
    sim_ = std::make_unique<SimulatedMachine>(options);
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    ASSERT_TRUE(link_.Start());
    // Waits until the server knows the machine, its parameters have arrived and the machine list
    // shows one row. Machine fields are read under the server lock.
    ASSERT_TRUE(Drive([&] {
        NET_Machine* machine = Machine();
        CSingleLock hold(&link_.Server().GetLock(), TRUE);
        return machine != nullptr && machine->paramsReceived != 0 && machineRows_.GetRowCount() == 1;
    }));
}

void FrameOverLink::ConnectClient()
{
    wire_ = ConnectToUploadServer();
    ASSERT_NE(wire_, nullptr);
    // client_ is set only by Deliver, once the accept message is posted, so the loop has to run
    // until then.
    ASSERT_TRUE(Drive([&] { return client_ != nullptr; }));
}

void FrameOverLink::TearDown()
{
    // Link and machine stop first. A closed wire is then waited on until the server no longer
    // lists its client.
    link_.Stop();
    if (sim_) sim_->Stop();
    if (wire_) {
        wire_->Close();
        EXPECT_TRUE(RunEventLoopUntil([&] { return client_ == nullptr || CTCPClient1::FindClient(client_) < 0; }));
    }
    CTCPServer1::GetGlobalServer()->Close();
    // Delivers what shutdown posted, so nothing posted during shutdown stays undelivered.
    Deliver();
}

void FrameOverLink::Deliver()
{
    for (const PostedMessage& m : frame_.TakePosted()) {
        // The accepted client's pointer travels in wParam and is kept before the frame handles the
        // message.
        if (m.message == WM_TCP_CLIENT_ACCEPTED) client_ = reinterpret_cast<CTCPClient1*>(m.wParam);
        frame_.OnMessage(m.message, m.wParam, m.lParam);
    }
}

bool FrameOverLink::Drive(const std::function<bool()>& done, int timeoutMs)
{
    return RunEventLoopUntil(
        [&] {
            // Each step moves the fake clock 5 ms before the posted messages are delivered.
            clock_.Advance(kStepMs);
            Deliver();
            if (wire_) {
                wire_->Poll();
                // A unit split between two reads waits for its second byte.
                unitBytes_ += wire_->TakeReceived();
                size_t i = 0;
                // Bytes pair up low byte first, so 0x41 then 0x00 become u'A'. An odd last byte
                // stays in unitBytes_.
                for (; i + 1 < unitBytes_.size(); i += 2)
                    received_ += static_cast<char16_t>(static_cast<uint8_t>(unitBytes_[i]) |
                                                       static_cast<uint8_t>(unitBytes_[i + 1]) << 8);
                unitBytes_.erase(0, i);
            }
            OnDriveStep();
            return done();
        },
        timeoutMs);
}

NET_Machine* FrameOverLink::Machine()
{
    CSingleLock hold(&link_.Server().GetLock(), TRUE);
    return link_.Server().FindMachineByKey(sim_->Key());
}

bool FrameOverLink::MachineIdle()
{
    NET_Machine* machine = Machine();
    CSingleLock hold(&link_.Server().GetLock(), TRUE);
    // Idle means neither a taken task nor a waiting job.
    return machine != nullptr && !machine->task.IsTaken() && !machine->task.HasWaitingJob();
}

int FrameOverLink::CountCommands(const std::string& text) const
{
    const std::vector<std::string> texts = sim_->CommandTexts();
    // Counts exact matches among every command text the simulator has recorded.
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

}  // namespace corvane_test
