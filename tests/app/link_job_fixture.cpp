// Jobs of the link tests and their motion text, computed by an interpolator of our own.
#include "link_job_fixture.h"

#include "machinelink/net_machine.h"
#include "platform/byte_order.h"
#include "support/preparation_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane_test {

using interp_fixtures::FakeMachine;
using interp_fixtures::JobShape;
using interp_fixtures::NewJob;

namespace {

// Only the SP1 role word of the settings block is set. The simulator's defaults supply the X range
// and the other settings.
SimulatedMachineOptions KnifeMachineOptions(uint8_t octet)
{
    SimulatedMachineOptions options;
    options.hostOctet = octet;
    StoreLE16(options.settingsBlock.data() + 172, 3);  // SP1 is a knife
    return options;
}

}  // namespace

// The members are built in declaration order, so sim and link already exist when doc takes the
// link's server. SetListRows is given the addresses of the two row members, which are constructed
// before the body runs.
KnifeJobLink::KnifeJobLink(uint8_t octet) : sim(KnifeMachineOptions(octet)), link(octet), doc(link.Server())
{
    doc.SetListRows(&jobRows, &machineRows);
}

// The simulator starts before the link, so the link can find it. The machine pointer is looked up
// again under the server lock on each poll of the fake clock, and the machine counts as admitted
// only once its parameters have arrived.
bool KnifeJobLink::Start()
{
    std::string error;
    if (!sim.Start(&error)) {
        ADD_FAILURE() << error;
        return false;
    }
    if (!link.Start()) {
        ADD_FAILURE() << "the link did not start";
        return false;
    }
    const bool admitted = WaitUntil([&] {
        CSingleLock hold(&link.Server().GetLock(), TRUE);
        machine = link.Server().FindMachineByKey(sim.Key());
        return machine != nullptr && machine->paramsReceived != 0;
    }, 10000, &clock, 5);
    if (!admitted) {
        ADD_FAILURE() << "the machine did not report its parameters";
        return false;
    }
    // The only machine row holds the admitted machine, with its check set to 1.
    machineRows.rows = {{machine, 1}};
    return true;
}

std::string KnifeJobLink::RunToEnd()
{
    // Preparations are finished first, so the dispatched page has reached the machine before the
    // wait for its end begins. The machine is done only when the simulator reports the job
    // finished and the task box is neither taken nor holding a waiting job.
    EXPECT_TRUE(FinishPreparations(doc));
    EXPECT_TRUE(WaitUntil([&] {
        if (!sim.JobFinished()) return false;
        CSingleLock hold(&link.Server().GetLock(), TRUE);
        return !machine->task.IsTaken() && !machine->task.HasWaitingJob();
    }, 10000, &clock, 5));
    clock.Advance(2000);
    return sim.MotionText();
}

// Splits the text at each ';' and ignores anything after the last one. A "P a,b" command is a
// relative move and always updates x and y, but it counts only while the summed depth is above 0.
// Each "B0,dz" command adds dz to the depth and ends the current run. Other commands are skipped.
// For example, "B0,5;P10,0;P0,10;B0,-5;P3,4;" gives runs 1, length 20, x 0..10 and y 0..10; the
// last move is made with the tool up.
CutPath CutOf(const std::string& text)
{
    CutPath cut;
    double x = 0, y = 0;
    long depth = 0;
    bool running = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) break;
        const std::string command = text.substr(at, end - at);
        at = end + 1;
        long a = 0, b = 0;
        if (std::sscanf(command.c_str(), "P%ld,%ld", &a, &b) == 2) {
            if (depth > 0) {
                if (!running) ++cut.runs;
                running = true;
                // Both endpoints of every cutting move widen the box, so a single move from the
                // origin already sets both extremes.
                for (double px : {x, x + a}) cut.xmin = std::min(cut.xmin, px), cut.xmax = std::max(cut.xmax, px);
                for (double py : {y, y + b}) cut.ymin = std::min(cut.ymin, py), cut.ymax = std::max(cut.ymax, py);
                cut.length += std::hypot(double(a), double(b));
            }
            x += a;
            y += b;
        } else if (std::sscanf(command.c_str(), "B0,%ld", &a) == 1) {
            depth += a;
            running = false;
        }
    }
    return cut;
}

std::vector<JobShape> SmallJob()
{
    plot_fixtures::Polyline circle;
    for (int i = 0; i <= 240; ++i) {
        const double a = i * 2 * M_PI / 240;
        // With 241 points, i = 0 and i = 240 give the same point, so the circle closes. It has
        // radius 2000 around (6000, 3000), to the right of the 4000-wide square.
        circle.push_back({static_cast<float>(6000 + 2000 * std::cos(a)), static_cast<float>(3000 + 2000 * std::sin(a))});
    }
    return {{{{{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {0, 0}}}, 2},
            {{{{500, 500}, {3500, 3500}}}, 5},
            {{circle}, 2}};
}

// Runs an interpolator of our own with the machine's settings over the whole job.
std::string InterpolatorText(NET_Machine& machine, const std::vector<JobShape>& job)
{
    // The fake machine takes the live machine's kind, scales, speed levels, acceleration, jerk,
    // extra block and jet level. Its text then uses the same settings the machine itself uses.
    FakeMachine params = FakeMachine::Cutting(machine.GetFirmwareVersion());
    params.kind = machine.GetMachineKind();
    params.xScale = machine.GetXScale();
    params.yScale = machine.GetYScale();
    for (int i = 0; i < 3; ++i) params.levels[static_cast<size_t>(i)] = machine.GetSpeedLevel(i);
    params.moveAcceleration = machine.GetMoveAcceleration();
    params.jerk = machine.GetJerk();
    std::copy(machine.GetExtraBlock().begin(), machine.GetExtraBlock().end(), params.extraBlock.begin());
    params.taskJetLevel = machine.GetTaskJetLevel();

    // A fresh interpolator receives copies of the live one's speed, depth, magnet and offset
    // settings. The live interpolator's own state is only read.
    const P_Interpolate1& live = machine.motionSource.interpolator;
    P_Interpolate1 interp;
    interp.machine = &params;
    std::copy(std::begin(live.speedConfigs), std::end(live.speedConfigs), std::begin(interp.speedConfigs));
    interp.firstSpeedIndex = live.firstSpeedIndex;
    interp.secondSpeedIndex = live.secondSpeedIndex;
    interp.cuttingLevelIndex = live.cuttingLevelIndex;
    interp.jetLevelIndex = live.jetLevelIndex;
    std::copy(std::begin(live.depthSettings), std::end(live.depthSettings), std::begin(interp.depthSettings));
    std::copy(std::begin(live.magnetBlock), std::end(live.magnetBlock), std::begin(interp.magnetBlock));
    interp.offsetsBlock = live.offsetsBlock;
    interp.depthParams = live.depthParams;

    PARAM_SetData p;
    // The first list stays empty and the second holds the job, so all of the job goes through the
    // second list.
    p.firstList = new PlotShapeCutList;
    p.secondList = NewJob(job);
    const int32_t a = live.depthParams.depthValueA, b = live.depthParams.depthValueB;
    const int32_t depths[4] = {0, a, b, a};  // a cutting machine from firmware 4 on
    std::copy(depths, depths + 4, p.toolDepths);
    interp.SetData(p);
    P_DataBuf stream;
    // Pulls data until the interpolator reports no shape left. The call cap keeps an interpolator
    // that never finishes from hanging the test; in that case the text holds whatever was streamed
    // so far.
    for (int calls = 0; calls < 1000000; ++calls)
        if (interp.BGetNextData_at(stream) == GetNextPathResult::kNoShapeLeft) break;
    return interp_fixtures::Text(stream);
}

std::vector<JobShape> ZigZagJob(int segments)
{
    // There are segments + 1 points: x steps by 40 and y alternates between 0 and 400. For
    // segments = 3 the points are (0,0), (40,400), (80,0), (120,400).
    plot_fixtures::Polyline zigzag;
    for (int i = 0; i <= segments; ++i)
        zigzag.push_back({static_cast<float>(40 * i), static_cast<float>(i % 2 == 0 ? 0 : 400)});
    return {{{zigzag}, 2}};
}

}  // namespace corvane_test
