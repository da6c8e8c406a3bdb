// The simulated plotter: socket set-up, the answering thread and the machine's protocol side.
#include "support/simulated_machine.h"

#include "platform/byte_order.h"
#include "platform/tick_clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>

namespace corvane_test {
namespace {

// The ports bound, in the order of the socket array.
constexpr std::array<uint16_t, 9> kBoundPorts = {
    kMachineDiscoveryPort, kMachineRefusalPort,       kMachineAnnounceReplyPort,
    kMachineDataPort,      kMachineCommandPort,       kMachinePanelPort,
    kMachineRequestAnswerPort, kMachineJetPort,       kMachineServerDiscoveryPort};

// Free space the machine reports: enough for the controller to go on sending.
constexpr uint16_t kDataRoomBytes = 4000;
constexpr uint16_t kPanelRoomBytes = 200;
constexpr uint16_t kJetRoomBytes = 4000;

// Queue-reply codes of the data and jet queues.
constexpr uint8_t kDataReplyCode = 0xF4;
constexpr uint8_t kJetReplyCode = 0xF9;

// Request kinds.
constexpr uint8_t kEndReport = 2;
constexpr uint8_t kStartRequest = 3;

// Command pack types the machine acts on.
constexpr uint8_t kCommandText = 2;
// A text pack is read as one command string; the other three kinds set the announced total or make
// the machine send its parameter block or its extra block.
constexpr uint8_t kTotalPulses = 15;
constexpr uint8_t kPollParameters = 20;
constexpr uint8_t kPollExtraBlock = 21;

// The controller's speed sets in machine units (the controller multiplies them by 40).
constexpr std::array<float, 11> kSpeedSetMachineUnits = {4000, 4000, 1500, 1500, 30, 30,
                                                         40000, 5000, 5000, 3000, 3000};

bool StartsWith(const uint8_t* data, size_t size, const char* magic)
{
    size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

void PutText(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// Only these two exact payloads end the job's motion text. JobMotionText stops at the first one,
// and HandlePack takes it as the end of motion.
bool IsEndOfMotion(const std::vector<uint8_t>& payload)
{
    std::string text(payload.begin(), payload.end());
    return text == "D100;" || text == "A100;";
}

// One command of motion text and the steps it moves: a move "Pdx,dy;" takes max(|dx|, |dy|),
// a tool-depth move "Bn,dz;" takes |dz|, every other command none.
struct MotionCommand {
    std::string text;  // without its ';'
    // letter stays 0 for a piece without a comma, and such a piece moves no steps.
    char letter = 0;
    // These are the numbers before and after the comma, read with atoll, so anything after the
    // digits is ignored.
    int64_t first = 0, second = 0;
    uint64_t steps = 0;
};

// Calls take for each command of text, in order, until it returns false.
template <class Take>
void ForEachCommand(const std::string& text, Take take)
{
    // A last piece without ';' is still taken, and an empty piece between two ';' comes through as
    // an empty command with no steps.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        MotionCommand c;
        c.text = text.substr(start, end - start);
        start = end + 1;
        const size_t comma = c.text.find(',');
        if (!c.text.empty() && comma != std::string::npos) {
            c.letter = c.text[0];
            // atoll starts just after the letter: "P-3,4" gives first -3, second 4 and steps
            // max(3, 4) = 4.
            c.first = std::atoll(c.text.c_str() + 1);
            c.second = std::atoll(c.text.c_str() + comma + 1);
            if (c.letter == 'P')
                c.steps = static_cast<uint64_t>(std::max(std::llabs(c.first), std::llabs(c.second)));
            else if (c.letter == 'B')
                c.steps = static_cast<uint64_t>(std::llabs(c.second));
        }
        if (!take(c)) return;
    }
}

// k of the steps of a move of steps steps along an axis that moves span pulses: the lead axis
// takes every step, the other its share, truncated toward zero.
int64_t StepsAlong(int64_t span, uint64_t k, uint64_t steps)
{
    // The product is computed on the magnitude before the sign is restored, so the division
    // truncates toward zero for negative spans too. For example, span -7, k 2, steps 7 gives
    // -(14/7) = -2, and span 3, k 2, steps 7 gives 6/7 = 0. RunText calls this only for a command
    // longer than what is left, so steps is never 0.
    const uint64_t magnitude = span < 0 ? static_cast<uint64_t>(-span) : static_cast<uint64_t>(span);
    const auto part = static_cast<int64_t>(magnitude * k / steps);
    return span < 0 ? -part : part;
}

}  // namespace

uint64_t PulsesOf(const std::string& text)
{
    uint64_t pulses = 0;
    ForEachCommand(text, [&](const MotionCommand& c) {
        // For example, "P3,-5;B0,2;" sums to 5 + 2 = 7.
        pulses += c.steps;
        return true;
    });
    return pulses;
}

uint32_t MachinePulseCount(uint32_t start, uint64_t pulses)
{
    // With no pulses the start count comes back unchanged. Otherwise the sum wraps at
    // kMachineCounterPeriod; were the period 100, start 95 plus 10 pulses would give 5.
    if (pulses == 0) return start;
    return static_cast<uint32_t>((start + pulses) % kMachineCounterPeriod);
}

// Runs motion text from head on until pulses steps have been moved, or all of it: returns the
// text run, the command it stopped in cut short, and leaves head where the run ends. Depths
// are the controller's: a tool-depth move "B0,dz;" takes the tool to depth - dz.
std::string SimulatedMachine::RunText(const std::string& text, uint64_t pulses, SimHead& head)
{
    std::string run;
    uint64_t left = pulses;
    ForEachCommand(text, [&](const MotionCommand& c) {
        // Once no steps are left, the run stops at the next moving command. Commands without steps
        // that come after the last move are still kept, since 0 <= 0.
        if (c.steps > 0 && left == 0) return false;
        // A command that fits wholly is kept as written and moves the head by its full amounts.
        if (c.steps <= left) {
            run += c.text + ";";
            left -= c.steps;
            if (c.letter == 'P') head.x += c.first, head.y += c.second;
            if (c.letter == 'B') head.depth -= c.second;
            return true;
        }
        // Otherwise the command is cut short. Only P and B commands have steps, so the else branch
        // is a B. For example, "P10,-4;" with 6 left becomes "P6,-2;": 10*6/10 = 6, and 4*6/10
        // truncates to 2.
        if (c.letter == 'P') {
            const int64_t dx = StepsAlong(c.first, left, c.steps), dy = StepsAlong(c.second, left, c.steps);
            run += "P" + std::to_string(dx) + "," + std::to_string(dy) + ";";
            head.x += dx, head.y += dy;
        } else {
            const int64_t dz = StepsAlong(c.second, left, c.steps);
            run += "B" + std::to_string(c.first) + "," + std::to_string(dz) + ";";
            head.depth -= dz;
        }
        // With left at 0 the walk stops, so a cut command is always the last one in the run.
        left = 0;
        return false;
    });
    return run;
}

std::vector<uint8_t> DefaultSimSettingsBlock()
{
    // Bytes not written below stay zero.
    std::vector<uint8_t> b(kSimSettingsBlockBytes, 0);
    uint8_t* p = b.data();
    StoreLE32(p + 0, 10000);    // move speed
    StoreLE32(p + 4, 50000);    // move acceleration
    StoreLE16(p + 8, 1000);     // limit length
    StoreLE16(p + 10, 1000);    // reset speed
    StoreLE32(p + 12, 80000);   // X range
    StoreLE32(p + 16, 80000);   // Y range
    StoreLE32(p + 20, 1500000); // jerk
    StoreLE16(p + 24, 1000);    // start speed
    p[26] = 2, p[27] = 2;       // nozzle starts of heads 1 and 2
    p[30] = 152, p[31] = 152;   // nozzle ends of heads 1 and 2
    StoreLE16(p + 35, static_cast<uint16_t>(-171));  // offset of head 2
    p[41] = 23;                                      // margin
    StoreLE16(p + 42, static_cast<uint16_t>(-1000)); // first jet value
    p[44] = 2, p[45] = 4;                            // the two jet bytes
    StoreLE16(p + 47, 100);                          // band base
    // Three 12-byte records at 77, 89 and 101 each begin with two 16-bit values: 2000/1000,
    // 4000/1500 and 6000/2000.
    for (int level = 0; level < 3; ++level) {
        uint8_t* record = p + 77 + 12 * level;
        StoreLE16(record + 0, static_cast<uint16_t>(2000 * (level + 1)));
        StoreLE16(record + 2, static_cast<uint16_t>(1000 + 500 * level));
    }
    p[174] = 100;              // plot value 3
    StoreLE16(p + 176, 1000);  // knife compensation 1
    return b;
}

SimulatedMachine::SimulatedMachine(SimulatedMachineOptions options) : options_(std::move(options))
{
    // -1 marks a socket that is not open, so a Stop after a failed Start closes only what was
    // actually opened.
    sockets_.fill(-1);
    expected_ = options_.expectedSequence;
    nextRequest_ = options_.nextRequestSequence;
}

SimulatedMachine::~SimulatedMachine() { Stop(); }

// This is 127.0.0.hostOctet in network order, and it is also the address every socket binds.
uint32_t SimulatedMachine::Key() const { return htonl((127u << 24) | options_.hostOctet); }

bool SimulatedMachine::Start(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Stop();
        return false;
    };
    // A second Start on a running machine does nothing. A failed Start leaves the machine stopped,
    // with all the sockets it opened closed.
    if (running_) return true;
    if (options_.hostOctet < 2 || options_.hostOctet > 254)
        return fail("a simulated machine needs 127.0.0.N with N in 2..254");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = Key();
    // Socket i is bound to kBoundPorts[i], and Run relies on this order to know which port a
    // datagram came in on.
    for (size_t i = 0; i < kBoundPorts.size(); ++i) {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
        sockets_[i] = fd;
        address.sin_port = htons(kBoundPorts[i]);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return fail("bind 127.0.0." + std::to_string(options_.hostOctet) + ":" +
                        std::to_string(kBoundPorts[i]) + ": " + std::strerror(errno));
    }
    // Everything is sent from a separate socket on an ephemeral port of the same address, so
    // datagrams come from the machine's address but not from a listening port.
    sendSocket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    address.sin_port = 0;
    if (sendSocket_ < 0 || bind(sendSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail(std::string("send socket: ") + std::strerror(errno));
    {
        // stop_ is cleared under the lock, so the thread of a restarted machine does not see the
        // earlier Stop.
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = false;
    }
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimulatedMachine::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    // This wakes WaitForActivity callers, so they see stop_ at once instead of waiting out their
    // time-out.
    activity_.notify_all();
    if (thread_.joinable()) thread_.join();
    running_ = false;
    for (int& fd : sockets_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (sendSocket_ >= 0) close(sendSocket_);
    sendSocket_ = -1;
}

// Answers datagrams until stopped or until the lifetime has passed.
void SimulatedMachine::Run()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.lifetimeMs);
    std::array<pollfd, 9> fds{};
    for (size_t i = 0; i < fds.size(); ++i) fds[i] = pollfd{sockets_[i], POLLIN, 0};
    uint8_t buffer[2048];
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stop_ || std::chrono::steady_clock::now() >= deadline) {
                // stop_ is also set when the lifetime ends, so WaitForActivity returns and a test
                // that never calls Stop still gets its thread ended.
                stop_ = true;
                break;
            }
            int64_t now = MonotonicMs();
            // Both pumps run on every turn, and the poll waits at most 1 ms, so delayed sends and
            // request resends go out on time even when no datagram arrives.
            PumpOutgoing(now);
            PumpRequests(now);
        }
        if (poll(fds.data(), fds.size(), 1) <= 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            for (;;) {
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                ssize_t n = recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
                // The socket is drained until recvfrom fails. Random drop is checked before the
                // loss rule, and a datagram lost by either is never recorded in received_.
                if (n < 0) break;
                std::lock_guard<std::mutex> guard(lock_);
                if (Drop(dropArriving_)) continue;
                if (LostByRule(SimDirection::Arriving, kBoundPorts[i], std::vector<uint8_t>(buffer, buffer + n))) continue;
                HandleDatagram(kBoundPorts[i], from.sin_addr.s_addr, buffer, static_cast<size_t>(n));
            }
        }
        // Waiters are woken after every turn; their predicate compares received_'s size, so a wake
        // with nothing new sends them back to waiting.
        activity_.notify_all();
    }
    activity_.notify_all();
}

void SimulatedMachine::HandleDatagram(uint16_t port, uint32_t fromAddress, const uint8_t* data, size_t size)
{
    // Every datagram that gets past the loss checks is recorded, whatever its port or content.
    received_.push_back(SimDatagram{port, std::vector<uint8_t>(data, data + size), MonotonicMs()});
    switch (port) {
    case kMachineDiscoveryPort:
    case kMachineServerDiscoveryPort:
        // A discovery must be at least 14 bytes and start with the magic. Both discovery ports
        // record the controller, but only the discovery port answers, and only when
        // answerDiscovery is set.
        if (size < 14 || !StartsWith(data, size, "PQC2")) return;
        ++discoveries_;
        // The discovery names the controller: its address, and its link port in bytes 4-5.
        controllerAddress_ = fromAddress;
        // The port is big-endian: bytes 0x32 0xC9 give 13001.
        controllerPort_ = static_cast<uint16_t>((data[4] << 8) | data[5]);
        if (port != kMachineDiscoveryPort || !options_.answerDiscovery) return;
        // An admitted machine acknowledges. Before that it announces with keep 0 and its current
        // sequences.
        if (admitted_)
            SendAcknowledge();
        else
            SendAnnounce(0, CurrentSequences());
        return;
    case kMachineAnnounceReplyPort:
        // Any reply that starts with the magic admits the machine; the rest of its content is only
        // recorded.
        if (!StartsWith(data, size, "PQCC")) return;
        replies_.emplace_back(data, data + size);
        admitted_ = true;
        return;
    case kMachineRefusalPort:
        refusals_.emplace_back(data, data + size);
        return;
    case kMachineRequestAnswerPort:
        // An answer must name the sequence of the oldest request already sent, held at byte 4
        // after its four-byte magic. Any other answer is ignored, so requests are answered one at
        // a time and in order.
        if (size >= 3 && data[0] == 'Q' && data[1] == 1 && !requests_.empty() && requests_.front().sent &&
            requests_.front().bytes[4] == data[2]) {
            requests_.pop_front();
            // The pause's end report is answered: every pack the controller sent before it has
            // arrived (its socket is read first), and what comes next is the resumed run.
            if (paused_ && data[2] == pauseReport_) {
                // The resumed run counts from the pause: its motion text starts at the next data
                // pack, its pulses at pauseAt_ and its head where the pause left it. Setting
                // pauseAt_ to 0 means no further pause is set.
                paused_ = false;
                motionStart_ = taken_[static_cast<size_t>(SimQueue::Data)].size();
                runStartPulses_ = pauseAt_;
                runStartHead_ = pauseHead_;
                pauseAt_ = 0;
                motionEnded_ = false;
                jetEndCommand_ = false;
            }
        }
        return;
    case kMachineDataPort: return HandlePack(SimQueue::Data, data, size);
    case kMachinePanelPort: return HandlePack(SimQueue::Panel, data, size);
    case kMachineCommandPort: return HandlePack(SimQueue::Command, data, size);
    case kMachineJetPort: return HandlePack(SimQueue::Jet, data, size);
    default: return;
    }
}

// Takes a pack when it is the next one of its queue, then answers it (a repeat too).
void SimulatedMachine::HandlePack(SimQueue queue, const uint8_t* data, size_t size)
{
    // Packs shorter than 3 bytes, or not starting with 'Q', get no answer. Byte 1 is the sequence,
    // byte 2 the type, and the rest is the payload.
    if (size < 3 || data[0] != 'Q') return;
    size_t q = static_cast<size_t>(queue);
    std::optional<SimPack> fresh;
    // Only the sequence expected next is taken. A repeat or an out-of-order pack is still answered
    // below but is not stored.
    if (data[1] == expected_[q]) {
        ++expected_[q];
        fresh = SimPack{data[1], data[2], std::vector<uint8_t>(data + 3, data + size), MonotonicMs()};
        taken_[q].push_back(*fresh);
    }
    // The end report (or the pause's) goes before the acknowledgement, so the controller
    // closes or pauses the job before it could think of sending more.
    if (queue == SimQueue::Data && fresh && jobRunning_ && !paused_) {
        // PauseWhenDue looks at every fresh data pack first; end of motion is checked only when
        // that pack did not just set a pause.
        PauseWhenDue();
        if (!paused_ && IsEndOfMotion(fresh->payload)) {
            motionEnded_ = true;
            ReportEndWhenDue();
        }
    }
    if (queue == SimQueue::Jet && fresh && jobRunning_) TakeJetPayload(fresh->payload);
    // The data queue gets a queue reply until its end is reported or while it is paused, and a
    // plain acknowledgement after that. The jet queue always gets a queue reply, and the panel and
    // command queues get acknowledgements.
    if (queue == SimQueue::Data && !endReported_ && !paused_)
        SendQueueReply(kDataReplyCode, expected_[q]);
    else if (queue == SimQueue::Jet)
        SendQueueReply(kJetReplyCode, expected_[q]);
    else
        SendAcknowledge();
    // The command is acted on after its answer, so any request it starts is queued for sending
    // after the acknowledgement.
    if (fresh && queue == SimQueue::Command) ActOnCommand(*fresh);
}

void SimulatedMachine::ActOnCommand(const SimPack& pack)
{
    // "f2;" starts a job only when askForJobOnF2 is set. It resets the run to the next data pack,
    // zero pulses and the origin head, starts the jet side, and asks to start from
    // options_.startPulseCount.
    if (pack.type == kCommandText) {
        std::string text(pack.payload.begin(), pack.payload.end());
        if (text == "f2;" && options_.askForJobOnF2) {
            jobRunning_ = true;
            endReported_ = false;
            jobFinished_ = false;
            motionStart_ = taken_[static_cast<size_t>(SimQueue::Data)].size();
            runStartPulses_ = 0;
            runStartHead_ = SimHead{};
            paused_ = false;
            interruptedText_.clear();
            StartJobJet();
            QueueRequest(kStartRequest, StartRequestBody(options_.startPulseCount, runStartHead_));
        } else if (text.rfind("b100,", 0) == 0 && jobRunning_) {
            jetEndCommand_ = true;
            ReportEndWhenDue();
        } else if ((text == "f4;" || text == "f5;") && endReported_) {
            jobRunning_ = false;
            jobFinished_ = true;
        }
    } else if (pack.type == kTotalPulses && pack.payload.size() >= 4) {
        // The total is the first four payload bytes, little-endian; a shorter payload leaves it
        // unchanged.
        totalPulses_ = LoadLE32(pack.payload.data());
    } else if (pack.type == kPollParameters) {
        SendMachineParameters();
    } else if (pack.type == kPollExtraBlock) {
        SendExtraBlock();
    }
}

void SimulatedMachine::SendEndReport()
{
    endReported_ = true;
    // The head is found by running all of the run's motion text from its start head, and the count
    // adds the run's start pulses. For example, start count 100, run start 0 and text "P3,4;" give
    // count 104 (below the period) and the head moved by 3 and 4.
    const std::string text = JobMotionText();
    SimHead head = runStartHead_;
    RunText(text, PulsesOf(text), head);
    const uint32_t count = MachinePulseCount(options_.startPulseCount, runStartPulses_ + PulsesOf(text));
    QueueRequest(kEndReport, EndReportBody(count, head));
}

void SimulatedMachine::PauseWhenDue()
{
    // Nothing happens unless the pause point lies beyond this run's start and the data taken so
    // far reaches it. For example, run start 0, pauseAt_ 10 and text "P6,0;P8,0;" pause with
    // "P6,0;P4,0;" run and the head at x 10.
    if (pauseAt_ <= runStartPulses_) return;
    const std::string text = JobMotionText();
    const uint64_t toGo = pauseAt_ - runStartPulses_;
    if (PulsesOf(text) < toGo) return;
    paused_ = true;
    pauseHead_ = runStartHead_;
    interruptedText_ = RunText(text, toGo, pauseHead_);
    const uint32_t count = MachinePulseCount(options_.startPulseCount, pauseAt_);
    // This is the sequence QueueRequest gives the end report next, which lets HandleDatagram
    // recognise the answer that ends the pause.
    pauseReport_ = nextRequest_;
    QueueRequest(kEndReport, EndReportBody(count, pauseHead_));
    // Asked once the pause's end report is answered, as requests go one at a time.
    QueueRequest(kStartRequest, StartRequestBody(count, pauseHead_));
}

std::vector<uint8_t> SimulatedMachine::StartRequestBody(uint32_t count, const SimHead& head)
{
    ByteWriter body;
    body.PutU8(1);
    body.PutU32(count);
    body.PutI32(static_cast<int32_t>(head.x)), body.PutI32(static_cast<int32_t>(head.y));
    body.PutI32(static_cast<int32_t>(head.depth));
    for (int i = 0; i < 5; ++i) body.PutU8(0);
    body.PutU32(0);  // jet row to start from
    body.PutU32(0);
    return body.Bytes();
}

std::vector<uint8_t> SimulatedMachine::EndReportBody(uint32_t count, const SimHead& head) const
{
    ByteWriter body;
    body.PutU32(count);
    body.PutI32(static_cast<int32_t>(head.x)), body.PutI32(static_cast<int32_t>(head.y));
    body.PutI32(static_cast<int32_t>(head.depth));
    body.PutU32(JetRowsPrinted());
    return body.Bytes();
}

void SimulatedMachine::SendToController(std::vector<uint8_t> bytes)
{
    // Every datagram to the controller passes random drop, then the loss rule (with port 0 for
    // leaving), then the optional delay. A delayed datagram is sent by PumpOutgoing once it is
    // due.
    if (Drop(dropLeaving_)) return;
    if (LostByRule(SimDirection::Leaving, 0, bytes)) return;
    if (sendDelayMs_ > 0)
        outgoing_.push_back(Outgoing{MonotonicMs() + sendDelayMs_, std::move(bytes)});
    else
        SendNow(bytes);
}

void SimulatedMachine::SendNow(const std::vector<uint8_t>& bytes)
{
    // Nothing is sent while controllerPort_ is 0, which is what KnowsController reports, and a
    // delayed datagram due in that state is dropped from the queue.
    if (sendSocket_ < 0 || controllerPort_ == 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = controllerAddress_;
    to.sin_port = htons(controllerPort_);
    // Only loopback destinations: a test machine never talks to anything else.
    if ((ntohl(controllerAddress_) >> 24) != 127) return;
    sendto(sendSocket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void SimulatedMachine::SendAnnounce(uint8_t keep, const std::array<uint8_t, 5>& announced)
{
    SendToController(BuildAnnounce(keep, announced));
}

std::array<uint8_t, 5> SimulatedMachine::CurrentSequences() const
{
    // The order is the announce's: data, panel, command, next request, jet. expected_ keeps the
    // jet queue at index 3, so it comes last here.
    return {expected_[0], expected_[1], expected_[2], nextRequest_, expected_[3]};
}

std::vector<uint8_t> SimulatedMachine::BuildAnnounce(uint8_t keep, const std::array<uint8_t, 5>& announced) const
{
    std::vector<uint8_t> out;
    PutText(out, "PQCC");
    out.push_back(announced[0]);  // data queue
    out.push_back(announced[1]);  // panel queue
    out.push_back(announced[2]);  // command queue
    out.push_back(announced[3]);  // expected request
    out.push_back(keep);
    out.insert(out.end(), options_.mac.begin(), options_.mac.end());
    out.insert(out.end(), options_.id.begin(), options_.id.end());
    out.push_back(options_.firmware);
    out.push_back(announced[4]);  // jet queue
    out.insert(out.end(), options_.settingsBlock.begin(), options_.settingsBlock.end());
    return out;
}

std::vector<uint8_t> SimulatedMachine::AnnounceBytes(uint8_t keep) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return BuildAnnounce(keep, CurrentSequences());
}

// Acknowledges every queue up to what the machine expects next, with room on all of them.
void SimulatedMachine::SendAcknowledge()
{
    ByteWriter w;
    w.PutBytes(reinterpret_cast<const uint8_t*>("QGJA"), 4);
    w.PutU8(expected_[0]);
    w.PutU8(expected_[1]);
    w.PutU8(expected_[2]);
    // The room values are fixed constants, so the controller is never told that a queue is full.
    w.PutU16(kDataRoomBytes);
    w.PutU16(kPanelRoomBytes);
    w.PutU8(expected_[3]);
    w.PutU16(kJetRoomBytes);
    w.PutU32(JetRowsPrinted());
    SendToController(w.Bytes());
}

void SimulatedMachine::SendQueueReply(uint8_t code, uint8_t expected)
{
    ByteWriter w;
    w.PutBytes(reinterpret_cast<const uint8_t*>("QGJR"), 4);
    w.PutU8(code);
    w.PutU8(expected);
    w.PutU8(0);  // buffer not full
    w.PutU16(kDataRoomBytes);
    w.PutU16(kPanelRoomBytes);
    w.PutU16(kJetRoomBytes);
    w.PutU32(JetRowsPrinted());
    SendToController(w.Bytes());
}

void SimulatedMachine::SendMachineParameters()
{
    ByteWriter w;
    w.PutBytes(reinterpret_cast<const uint8_t*>("PQCN"), 4);
    // Three identical sets, each of the eleven speeds as floats.
    for (int set = 0; set < 3; ++set)
        for (float v : kSpeedSetMachineUnits) w.PutFloat(v);
    w.PutI32(1000000);  // depth jerk
    w.PutI32(100000);   // depth acceleration
    w.PutU16(100), w.PutU16(1000);  // depth start and top speed
    w.PutU16(50), w.PutU16(100);    // depth values A and B
    w.PutU16(0), w.PutU8(0), w.PutU8(0);
    w.PutU8(options_.kind);
    w.PutU8(0);
    for (int i = 0; i < 4; ++i) w.PutFloat(1000.0f);  // calibration ideal and real values
    SendToController(w.Bytes());
}

void SimulatedMachine::SendExtraBlock()
{
    std::vector<uint8_t> out;
    PutText(out, "PQCE");
    // The magic is followed by zeros up to 204 bytes.
    out.resize(204, 0);
    SendToController(std::move(out));
}

void SimulatedMachine::QueueRequest(uint8_t kind, const std::vector<uint8_t>& body)
{
    PendingRequest request;
    PutText(request.bytes, "QGJQ");
    // The sequence sits at byte 4, just after the magic, which HandleDatagram compares with an
    // answer's byte 2. nextRequest_ moves on even if the request is later lost.
    request.bytes.push_back(nextRequest_++);
    request.bytes.push_back(kind);
    request.bytes.insert(request.bytes.end(), body.begin(), body.end());
    requests_.push_back(std::move(request));
    // Requests wait behind the oldest unanswered one, since only the front is ever sent.
    PumpRequests(MonotonicMs());
}

// Sends the oldest unanswered request, again when its answer is overdue.
void SimulatedMachine::PumpRequests(int64_t nowMs)
{
    if (requests_.empty()) return;
    PendingRequest& front = requests_.front();
    // A request already sent goes again only once more than kRequestResendMs has passed since its
    // last send, and it keeps the same sequence.
    if (front.sent && nowMs - front.lastSentMs <= kRequestResendMs) return;
    front.sent = true;
    front.lastSentMs = nowMs;
    SendToController(front.bytes);
}

void SimulatedMachine::PumpOutgoing(int64_t nowMs)
{
    // Sending stops at the first datagram that is not yet due, even if a later one in the queue is
    // due.
    while (!outgoing_.empty() && outgoing_.front().dueMs <= nowMs) {
        SendNow(outgoing_.front().bytes);
        outgoing_.pop_front();
    }
}

bool SimulatedMachine::Drop(double rate)
{
    // A rate of 0 or less never drops, and a rate of 1 or more always does, since the draw lies in
    // [0, 1). Each drop adds to dropped_.
    if (rate <= 0) return false;
    if (std::uniform_real_distribution<double>(0.0, 1.0)(random_) >= rate) return false;
    ++dropped_;
    return true;
}

bool SimulatedMachine::LostByRule(SimDirection direction, uint16_t port, const std::vector<uint8_t>& bytes)
{
    // An empty rule loses nothing; a datagram it loses adds to dropped_ just like a random drop.
    if (!lossRule_ || !lossRule_(direction, port, bytes)) return false;
    ++dropped_;
    return true;
}

void SimulatedMachine::SetLossRule(SimLossRule rule)
{
    std::lock_guard<std::mutex> guard(lock_);
    lossRule_ = std::move(rule);
}

SimLossRule SeededLoss(double rate, uint32_t seed, int burstLength)
{
    struct State {
        std::mt19937 random;
        std::array<int, 2> burstLeft{0, 0};  // datagrams still to lose, arriving and leaving
    };
    // The state is shared by every copy of the rule, so the random sequence and any burst carry on
    // across copies. Each direction keeps its own burst: a loss is followed by burstLength - 1
    // more in that direction, so burstLength 1 or less loses single datagrams.
    auto state = std::make_shared<State>();
    state->random.seed(seed);
    return [state, rate, burstLength](SimDirection direction, uint16_t, const std::vector<uint8_t>&) {
        int& left = state->burstLeft[direction == SimDirection::Arriving ? 0 : 1];
        if (left > 0) {
            --left;
            return true;
        }
        if (std::uniform_real_distribution<double>(0.0, 1.0)(state->random) >= rate) return false;
        left = burstLength - 1;
        return true;
    };
}

void SimulatedMachine::SetController(uint32_t addressNetworkOrder, uint16_t port)
{
    std::lock_guard<std::mutex> guard(lock_);
    controllerAddress_ = addressNetworkOrder;
    controllerPort_ = port;
}

bool SimulatedMachine::KnowsController() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return controllerPort_ != 0;
}

void SimulatedMachine::Announce(uint8_t keep, std::optional<std::array<uint8_t, 5>> announced)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::array<uint8_t, 5> bytes = announced.value_or(CurrentSequences());
    // With keep 0 the machine adopts the announced sequences as those it expects next; any other
    // keep only sends them. Without announced, the current sequences are used.
    if (keep == 0) {
        expected_ = {bytes[0], bytes[1], bytes[2], bytes[4]};
        nextRequest_ = bytes[3];
    }
    SendAnnounce(keep, bytes);
}

void SimulatedMachine::SetIdentity(const std::array<uint8_t, 6>& mac, const std::array<uint8_t, 12>& id)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The new mac and id go out with the next announce.
    options_.mac = mac;
    options_.id = id;
}

void SimulatedMachine::SendRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(lock_);
    SendToController(bytes);
}

void SimulatedMachine::Request(uint8_t kind, const std::vector<uint8_t>& body)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The request joins the same one-at-a-time queue as the machine's own requests.
    QueueRequest(kind, body);
}

void SimulatedMachine::SetDropRate(double arriving, double leaving, uint32_t seed)
{
    std::lock_guard<std::mutex> guard(lock_);
    dropArriving_ = arriving;
    dropLeaving_ = leaving;
    // Reseeding repeats the same drops for the same seed and the same order of datagrams.
    random_.seed(seed);
}

void SimulatedMachine::SetSendDelayMs(int64_t delayMs)
{
    std::lock_guard<std::mutex> guard(lock_);
    sendDelayMs_ = delayMs;
}

std::vector<SimDatagram> SimulatedMachine::Received() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

std::vector<SimPack> SimulatedMachine::Taken(SimQueue queue) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return taken_[static_cast<size_t>(queue)];
}

std::string SimulatedMachine::MotionText() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return JobMotionText();
}

std::string SimulatedMachine::JobMotionText() const
{
    const std::vector<SimPack>& data = taken_[static_cast<size_t>(SimQueue::Data)];
    std::string text;
    // Data payloads are joined from the run's first pack up to and including the first
    // end-of-motion payload; later packs are left out until motionStart_ moves.
    for (size_t i = motionStart_; i < data.size(); ++i) {
        text.append(data[i].payload.begin(), data[i].payload.end());
        if (IsEndOfMotion(data[i].payload)) break;
    }
    return text;
}

std::vector<std::string> SimulatedMachine::CommandTexts() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> texts;
    for (const SimPack& pack : taken_[static_cast<size_t>(SimQueue::Command)])
        if (pack.type == kCommandText) texts.emplace_back(pack.payload.begin(), pack.payload.end());
    return texts;
}

std::vector<std::vector<uint8_t>> SimulatedMachine::AnnounceReplies() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return replies_;
}

std::vector<std::vector<uint8_t>> SimulatedMachine::Refusals() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return refusals_;
}

int SimulatedMachine::DiscoveriesReceived() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return discoveries_;
}

bool SimulatedMachine::JobFinished() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return jobFinished_;
}

uint32_t SimulatedMachine::AnnouncedTotalPulses() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return totalPulses_;
}

uint64_t SimulatedMachine::JobPulses() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // While paused this is the pause point; otherwise it is the run's start plus the pulses of its
    // motion text.
    return paused_ ? pauseAt_ : runStartPulses_ + PulsesOf(JobMotionText());
}

void SimulatedMachine::PauseAt(uint64_t pulses)
{
    std::lock_guard<std::mutex> guard(lock_);
    pauseAt_ = pulses;
}

std::string SimulatedMachine::InterruptedText() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return interruptedText_;
}

bool SimulatedMachine::RequestPending() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return !requests_.empty();
}

int SimulatedMachine::Dropped() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_;
}

void SimulatedMachine::WaitForActivity(int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(lock_);
    size_t seen = received_.size();
    // This counts only datagrams recorded after the call, and it returns on a new one, on stop, or
    // when the time-out passes.
    activity_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return stop_ || received_.size() != seen; });
}

}  // namespace corvane_test
