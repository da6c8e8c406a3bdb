// The fixture of the tests that run a job end to end: a simulated machine, the link, a
// document with in-memory rows and the main frame's handlers (delivered by hand), and a client
// of the upload server, driven together by the event loop with a fake clock.
#pragma once

#include "app/doc_corvane.h"
#include "app/main_frame_messages.h"
#include "support/loopback_link.h"
#include "support/loopback_tcp_client.h"
#include "support/recording_message_sink.h"
#include "support/simulated_machine.h"
#include "support/test_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class CTCPClient1;
class NET_Machine;

namespace corvane_test {

class FrameOverLink : public ::testing::Test {
protected:
    // The machine will live on 127.0.0.machineOctet, where the link's discovery goes.
    explicit FrameOverLink(uint8_t machineOctet) : link_(machineOctet) {}

    // Starts the machine and the link, with the frame as the main window and the rows given
    // to the document, and waits until the machine has its row and reported its parameters.
    void StartMachine(const SimulatedMachineOptions& options);
    // Opens the upload server on 127.0.0.1, connects a client and waits until it is accepted.
    void ConnectClient();
    // Stops the link first, so nothing it posts outlives the frame, then the machine and the
    // client.
    void TearDown() override;

    // Runs the event loop with the fake clock moving on, the frame's messages delivered, what
    // the client received collected and OnDriveStep run, until done() (false after timeoutMs).
    bool Drive(const std::function<bool()>& done, int timeoutMs = 15000);
    // Hands the frame what was posted to it, noting the upload client when it is accepted.
    void Deliver();
    // Runs once per look of Drive, after the messages were delivered.
    virtual void OnDriveStep() {}

    // The machine's record, and whether it holds no job, taken or waiting.
    NET_Machine* Machine();
    bool MachineIdle();
    // How often the machine was sent the command text text.
    int CountCommands(const std::string& text) const;

    RecordingMessageSink sink_;
    FakeClock clock_;
    LoopbackLink link_;
    CDocCorvane doc_{link_.Server()};
    TestJobRows jobRows_;
    TestMachineRows machineRows_;
    MainFrameMessages frame_{doc_, CMessageTarget::Delivery::ByHand};
    std::unique_ptr<SimulatedMachine> sim_;
    std::unique_ptr<LoopbackTcpClient> wire_;
    CTCPClient1* client_ = nullptr;
    std::u16string received_;  // what the client received, as UTF-16

private:
    std::string unitBytes_;  // received bytes not yet taken as UTF-16 units
};

}  // namespace corvane_test
