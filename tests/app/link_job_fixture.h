// Jobs for the link tests and the motion text the machine's interpolator writes for them.
#pragma once

#include "../motion/interpolator_fixture.h"
#include "app/doc_corvane.h"
#include "support/loopback_link.h"
#include "support/simulated_machine.h"
#include "support/test_views.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class NET_Machine;

namespace corvane_test {

// A simulated machine at 127.0.0.octet whose pen 1 is a knife, the link with a fake clock, and
// a document whose machine rows hold that machine alone, checked: the road on which the tests
// cut jobs and read what the machine ran.
struct KnifeJobLink {
    explicit KnifeJobLink(uint8_t octet);

    // Starts machine and link and waits until the machine has reported its parameters; false,
    // with the test failed, when it did not.
    bool Start();
    // Waits until the document's preparations ended and the machine has ended its job and
    // holds no more work, the clock moving on; the motion text the machine ran.
    std::string RunToEnd();

    FakeClock clock;
    SimulatedMachine sim;
    LoopbackLink link;
    NET_Machine* machine = nullptr;
    CDocCorvane doc;
    TestJobRows jobRows;
    TestMachineRows machineRows;
};

// A knife cut of a square, a half-cut diagonal and a circle of 240 points: text for a dozen
// packs or more.
std::vector<interp_fixtures::JobShape> SmallJob();
// A knife cut of a zig-zag of `segments` segments with sharp turns: a job of many packs.
std::vector<interp_fixtures::JobShape> ZigZagJob(int segments);

// What the tool cuts in motion text: the moves made with the tool down.
struct CutPath {
    double length = 0.0;  // pulses
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    int runs = 0;  // stretches of moves between lowering and raising the tool

    double Width() const { return xmax - xmin; }
    double Height() const { return ymax - ymin; }
};

// Walks the moves ("P dx,dy;") and depth changes ("B 0,dz;") of motion text.
CutPath CutOf(const std::string& text);

// The text the machine's interpolator writes for job when it runs it straight through, with
// the machine's own motion settings and the tool depths of its start request.
std::string InterpolatorText(NET_Machine& machine, const std::vector<interp_fixtures::JobShape>& job);

}  // namespace corvane_test
