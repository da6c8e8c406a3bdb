// A knife job longer than two turns of the machine's 32-bit pulse counter, paused and resumed
// over loopback: wherever the pause falls about a wrap of the counter, the resumed run starts
// at the very next step of the uninterrupted job, and the job ends once, exactly at its end.
#include "link_fixture.h"

#include "machinelink/net_machine.h"
#include "support/simulated_machine.h"

#include "../motion/interpolator_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvane_test {
namespace {

using interp_fixtures::JobShape;
using interp_fixtures::NewJob;

constexpr uint8_t kMachineOctet = 191;
// The machine's count when the job starts.
constexpr uint32_t kReference = 1000;
constexpr uint64_t kPeriod = kMachineCounterPeriod;

// Knife cuts (MauIndex 2) of 2^28 pulses along x, back and forth, 10 pulses apart: the tool
// rises, moves over and plunges between them. 34 cuts make about 9.1 x 10^9 pulses, past two
// turns of the counter, in a few hundred commands; no cut is so long that the controller runs
// more than 2^31 pulses ahead of the machine.
std::vector<JobShape> LongKnifeJob()
{
    constexpr float kLength = 268435456.0f;
    std::vector<JobShape> job;
    for (int k = 0; k < 34; ++k) {
        const float y = 10.0f * static_cast<float>(k);
        const float from = k % 2 == 0 ? 0.0f : kLength;
        job.push_back(JobShape{{{{from, y}, {kLength - from, y}}}, 2});
    }
    return job;
}

// A stretch of motion without a turn: a straight move (dx, dy) or a depth move dz.
struct Stroke {
    char axis = 0;  // 'P' a move, 'B' a depth move
    int64_t dx = 0, dy = 0, dz = 0;

    uint64_t Steps() const
    {
        return axis == 'B' ? static_cast<uint64_t>(std::llabs(dz))
                           : static_cast<uint64_t>(std::max(std::llabs(dx), std::llabs(dy)));
    }
    bool operator==(const Stroke&) const = default;
};

void PrintTo(const Stroke& s, std::ostream* os)
{
    if (s.axis == 'B')
        *os << "B" << s.dz;
    else
        *os << "P" << s.dx << "," << s.dy;
}

// The strokes of motion text: its moves and depth moves, each run of moves in one direction
// (however the speed planning divided it) joined into one.
std::vector<Stroke> Strokes(const std::string& text)
{
    std::vector<Stroke> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        const std::string command = text.substr(at, end - at);
        at = end + 1;
        long long a = 0, b = 0;
        Stroke s;
        if (std::sscanf(command.c_str(), "P%lld,%lld", &a, &b) == 2)
            s = Stroke{'P', a, b, 0};
        else if (std::sscanf(command.c_str(), "B%lld,%lld", &a, &b) == 2)
            s = Stroke{'B', 0, 0, b};
        if (s.axis == 0 || s.Steps() == 0) continue;
        if (!out.empty() && out.back().axis == s.axis) {
            Stroke& last = out.back();
            const bool sameWay = s.axis == 'B' ? (last.dz < 0) == (s.dz < 0)
                                               : last.dx * s.dy == last.dy * s.dx && last.dx * s.dx + last.dy * s.dy > 0;
            if (sameWay) {
                last.dx += s.dx, last.dy += s.dy, last.dz += s.dz;
                continue;
            }
        }
        out.push_back(s);
    }
    return out;
}

// What is left of stroke s after its first k steps (k below its steps; the strokes here are
// axis-parallel).
Stroke Rest(Stroke s, uint64_t k)
{
    const auto sign = [](int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    const auto done = static_cast<int64_t>(k);
    s.dx -= sign(s.dx) * done;
    s.dy -= sign(s.dy) * done;
    s.dz -= sign(s.dz) * done;
    return s;
}

// The job's strokes split at pulse: those run before it, and those after it.
struct Halves {
    std::vector<Stroke> before, after;
};
Halves SplitAt(const std::vector<Stroke>& whole, uint64_t pulse)
{
    Halves h;
    uint64_t at = 0;
    for (const Stroke& s : whole) {
        if (at + s.Steps() <= pulse) {
            h.before.push_back(s);
        } else if (at >= pulse) {
            h.after.push_back(s);
        } else {
            h.before.push_back(Rest(s, s.Steps() - (pulse - at)));  // its first steps
            h.after.push_back(Rest(s, pulse - at));
        }
        at += s.Steps();
    }
    return h;
}

// One run of the job on a fresh machine and link, paused at pauseAt (0: never).
struct JobRun {
    bool finished = false;
    uint64_t pulses = 0;      // what the machine moved in all
    std::string interrupted;  // the text run before the pause
    std::string resumed;      // the text run since the resume (the whole job when not paused)
    int finishes = 0;         // "f4;" texts the machine got
};

JobRun CutJob(uint64_t pauseAt)
{
    JobRun run;
    FakeClock clock;
    SimulatedMachineOptions options;
    options.hostOctet = kMachineOctet;
    options.startPulseCount = kReference;
    SimulatedMachine sim(options);
    sim.PauseAt(pauseAt);
    std::string error;
    if (!sim.Start(&error)) {
        ADD_FAILURE() << error;
        return run;
    }
    LoopbackLink link(kMachineOctet);
    if (!link.Start()) {
        ADD_FAILURE() << "the link did not start";
        return run;
    }
    CUDPServer& server = link.Server();
    const auto drive = [&](const std::function<bool()>& done) { return WaitUntil(done, 10000, &clock, 5); };
    NET_Machine* machine = nullptr;
    const bool admitted = drive([&] {
        CSingleLock hold(&server.GetLock(), TRUE);
        machine = server.FindMachineByKey(sim.Key());
        return machine && machine->paramsReceived != 0;
    });
    if (!admitted) {
        ADD_FAILURE() << "the machine was not admitted";
        return run;
    }
    {
        CSingleLock hold(&server.GetLock(), TRUE);
        EXPECT_EQ(machine->task.SetData(new PlotShapeCutList, 1, NewJob(LongKnifeJob())), 1);
    }
    const uint8_t start[] = {'f', '2', ';'};
    EXPECT_EQ(server.PostMachineCommand(sim.Key(), 0, start, 3), 8);
    run.finished = drive([&] { return sim.JobFinished(); });
    run.pulses = sim.JobPulses();
    run.interrupted = sim.InterruptedText();
    run.resumed = sim.MotionText();
    for (const std::string& text : sim.CommandTexts()) run.finishes += text == "f4;" ? 1 : 0;
    link.Stop();
    return run;
}

TEST(CounterWrapOverLink, AResumeAboutEachWrapStartsAtTheNextStepOfTheJob)
{
    const JobRun whole = CutJob(0);
    ASSERT_TRUE(whole.finished) << "the machine moved " << whole.pulses << " pulses";
    EXPECT_EQ(whole.finishes, 1);
    const std::vector<Stroke> job = Strokes(whole.resumed);
    ASSERT_GT(whole.pulses, 2 * kPeriod + 1000);
    ASSERT_EQ(PulsesOf(whole.resumed), whole.pulses);

    // The first plunge after one turn of the counter: a pause right before it must resume
    // with the whole plunge.
    uint64_t plunge = 0;
    for (uint64_t at = 0; const Stroke& s : job) {
        if (plunge == 0 && s.axis == 'B' && s.dz > 0 && at > kPeriod) plunge = at;
        at += s.Steps();
    }
    ASSERT_GT(plunge, 0u);

    struct Case {
        const char* name;
        uint64_t pauseAt;
        char count;  // the machine's count at the pause against the reference: '<', '=' or '>'
    };
    const Case cases[] = {
        {"just before the first wrap", kPeriod - kReference - 1, '>'},
        {"just after the first wrap", kPeriod - kReference, '<'},
        {"one wrap, below the reference", kPeriod - 1, '<'},
        {"one wrap, at the reference", kPeriod, '='},
        {"one wrap, above the reference", kPeriod + 1, '>'},
        {"right before a plunge after one wrap", plunge, '>'},
        {"just before the second wrap", 2 * kPeriod - kReference - 1, '>'},
        {"just after the second wrap", 2 * kPeriod - kReference, '<'},
        {"two wraps, below the reference", 2 * kPeriod - 1, '<'},
        {"two wraps, at the reference", 2 * kPeriod, '='},
        {"two wraps, above the reference", 2 * kPeriod + 1, '>'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t count = MachinePulseCount(kReference, c.pauseAt);
        EXPECT_EQ(count < kReference ? '<' : count == kReference ? '=' : '>', c.count) << count;

        const JobRun run = CutJob(c.pauseAt);
        ASSERT_TRUE(run.finished) << "the machine moved " << run.pulses << " pulses";
        EXPECT_EQ(run.finishes, 1);
        const Halves expected = SplitAt(job, c.pauseAt);
        EXPECT_EQ(Strokes(run.interrupted), expected.before);
        EXPECT_EQ(Strokes(run.resumed), expected.after) << "resumed with " << run.resumed.substr(0, 80);
        EXPECT_EQ(c.pauseAt + PulsesOf(run.resumed), whole.pulses) << "the steps of the two halves";
    }
}

}  // namespace
}  // namespace corvane_test
