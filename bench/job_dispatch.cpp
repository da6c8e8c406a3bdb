// A job's road from its file to the first motion pack a machine takes, on generated sheets of
// loose strokes, with the real link thread and a simulated machine on loopback (127.0.0.231).
//
// Sheets: random walks of 200 points (a tenth closed, pens 1-4) over 1000 x 578 mm as files of
// about 5 and 50 MB; 100,000 short strokes over the same sheet; 20,000 two-point strokes of
// 60 x 30 units on a lattice of 90 units; dense sheets of 2,300 and 23,000 walks tangled in
// 6 mm squares (about 5 and 52 MB); and long rolls of about 60 and 190 MB: rectangles of loose
// sides with gaps, bowed through 40 points, 50 mm apart over a roll 1500 mm across, cut by a
// machine 1600 mm wide. The machine cuts pens 1-3 (knife, knife, inner knife) and prints pen 4;
// for the dense sheets and the rolls every pen is a knife, as on the machine these jobs were
// first tried with (on the dense sheets a quarter more strokes go through the loop search). It
// is wide enough for one page of the other sheets.
//
// Run without arguments: each sheet is written to a scratch folder and run in a process of its
// own, so each peak RSS is that case's. Reported per case: the load; the whole dispatch from
// Start to the first motion pack the machine took, through the preparation worker; the
// dispatch's own time (until its result was applied and handed over) and the hand-over to the
// first pack; how often the waiting thread turned meanwhile (it sleeps 1 ms a turn) and the
// longest step this thread (the program's GUI thread) took in that time; how far the
// preparation's percent strayed from the share of the time gone, and how often it went back;
// the peak RSS of the process after the dispatch and its ratio to the file size, and the
// job's points with what the dispatch took beyond the loaded job per point of it; then, run
// alone on the same job, the stages of the dispatch: pagination (with its copy of the job),
// the page files, and the geometry preparation of page 0.
// A second process per case stops a preparation half way through its pagination and half way
// through its geometry (and, when its page files take longer than its first page, once the
// page is ready and the worker waits for its files), and reports how long the worker took to
// end after the stop and the resident size after it against the size before the Start; then
// it lets one preparation finish and reports the resident size after the hand-over against the
// size before plus the heap the new lists hold. A third starts the job, lets the machine take
// it for a while, stops it while it is cut (as a client's stop) and starts it again afresh: the
// peak resident size of each Start and of the heap its objects hold, the resident size while
// it is sent and after its stop, and the second peaks against the first (its simulated machine
// runs in a process of its own, so what the machine took does not count). Last, the growth of
// every figure from the smaller to the larger sheet of each kind.
// "--run FILE" runs one case on an existing file and prints one line of figures, "--stop
// FILE --at P G [F]" the stops P and G seconds into the two stages and F after the page is
// ready (none when F is missing or below 0), "--again FILE" the two Starts with a stop between;
// "--xrange MM" sets the machine's X range and "--knives" makes every pen a knife; "--walks"
// and "--cases" (see main) choose the sheets.
#include "app/doc_corvane.h"
#include "app/job_preparation.h"
#include "app/list_rows.h"
#include "app/job_geometry.h"
#include "app/pagination.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "machinelink/net_machine.h"
#include "platform/byte_order.h"
#include "platform/file_system.h"
#include "platform/freed_memory.h"
#include "platform/program_directory.h"
#include "plotmodel/plot_page.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "plotmodel/plot_shape_list.h"
#include "support/private_network.h"
#include "support/loopback_link.h"
#include "support/simulated_machine.h"
#include "support/spread_sheet.h"

#if defined(CORVANE_HEAP_TCMALLOC)
#include <gperftools/malloc_extension_c.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif
#include <arpa/inet.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvane_test;

constexpr uint8_t kMachineOctet = 231;
constexpr int kLifetimeMs = 1800000;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A figure of /proc/self/status ("VmHWM:" the peak resident set, "VmRSS:" the current one), MB.
double StatusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0.0;
}
double PeakRssMb() { return StatusMb("VmHWM:"); }
double RssMb() { return StatusMb("VmRSS:"); }
// Starts the peak resident size afresh from the current one.
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The heap the program's objects hold, MB.
double HeapInUseMb()
{
#if defined(CORVANE_HEAP_TCMALLOC)
    size_t bytes = 0;
    MallocExtension_GetNumericProperty("generic.current_allocated_bytes", &bytes);
    return bytes / 1048576.0;
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
#else
    return 0.0;
#endif
}

double FileMb(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size / 1e6 : 0.0;
}

std::string Scratch()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern + "/";
}

// The machine of a case: its X range (0: the simulated machine's own) and its pens.
struct CaseMachine {
    int xRangeMm = 0;
    bool everyPenAKnife = false;
};

SimulatedMachineOptions MachineOptions(const CaseMachine& m)
{
    SimulatedMachineOptions options;
    options.hostOctet = kMachineOctet;
    options.lifetimeMs = kLifetimeMs;
    // Two bits a pen: 3 knife, 2 inner knife, 0 print. Pens 1 and 2 knife, 3 inner knife, 4
    // print; or all four knives.
    StoreLE16(options.settingsBlock.data() + 172, m.everyPenAKnife ? 3 | 3 << 2 | 3 << 4 | 3 << 6 : 3 | 3 << 2 | 2 << 4);
    if (m.xRangeMm > 0) StoreLE32(options.settingsBlock.data() + 12, static_cast<uint32_t>(m.xRangeMm));
    return options;
}

// The program's GUI thread as the bench plays it: it applies finished preparations and shows
// their progress, as the frame does on the worker's messages, and sleeps 1 ms a turn.
// It keeps the longest step it took and the preparation's percent against the time.
class GuiThread {
public:
    GuiThread(CDocCorvane& doc, uint32_t machineKey) : doc_(doc), key_(machineKey) {}

    // Runs f as one step of this thread, timed.
    template <class F>
    auto Step(F f)
    {
        const double t = Now();
        auto result = f();
        longest_ = std::max(longest_, Now() - t);
        return result;
    }
    // Turns until done() holds or limitS seconds passed; false then.
    bool TurnUntil(const std::function<bool()>& done, double limitS)
    {
        const double end = Now() + limitS;
        while (Now() < end) {
            ++turns_;
            Step([&] {
                if (const JobPreparation* p = doc_.PreparationFor(key_)) Note(p->Stage(), p->Percent());
                doc_.ShowPreparationProgress(key_);
                doc_.ApplyFinishedPreparations();
                return 0;
            });
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Starts following a preparation that began at startedAt.
    void Follow(double startedAt)
    {
        started_ = startedAt;
        samples_.clear();
    }
    // The largest gap, in percent, between the percent shown and the share of the time gone
    // until endedAt; how often the percent went back.
    double ProgressStray(double endedAt) const
    {
        double worst = 0.0;
        const double whole = std::max(endedAt - started_, 1e-6);
        for (const Sample& s : samples_) worst = std::max(worst, std::fabs(s.percent - 100.0 * (s.at - started_) / whole));
        return worst;
    }
    int PercentBack() const
    {
        int back = 0;
        for (size_t i = 1; i < samples_.size(); ++i) back += samples_[i].percent < samples_[i - 1].percent ? 1 : 0;
        return back;
    }
    double LongestStepS() const { return longest_; }
    long Turns() const { return turns_; }

private:
    struct Sample {
        double at;
        int percent;
    };
    void Note(PreparationStage stage, int percent)
    {
        if (stage == PreparationStage::kStarting || stage == PreparationStage::kFinished) return;
        if (samples_.empty() || samples_.back().percent != percent) samples_.push_back({Now(), percent});
    }

    CDocCorvane& doc_;
    const uint32_t key_;
    double longest_ = 0.0;
    long turns_ = 0;
    double started_ = 0.0;
    std::vector<Sample> samples_;
};

// A process set up as a case runs: its own network, the heap as the program sets it up, a
// scratch program directory, the simulated machine (in this process, or in a child process of
// its own when simApart, which ends with this one) and the link that admitted it.
struct CaseSetup {
    std::string root;
    std::unique_ptr<SimulatedMachine> sim;
    pid_t simApart = 0;
    std::unique_ptr<LoopbackLink> link;
    NET_Machine* machine = nullptr;
    std::unique_ptr<CDocCorvane> doc;
    ~CaseSetup()
    {
        if (simApart > 0) {
            kill(simApart, SIGTERM);
            waitpid(simApart, nullptr, 0);
        }
    }
};

// Runs the simulated machine in a child process until this process ends; its pid, 0 when the
// child could not be made. Called before any thread starts.
pid_t StartMachineApart(const CaseMachine& m)
{
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) return child < 0 ? 0 : child;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    SimulatedMachine sim(MachineOptions(m));
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "machine: %s\n", error.c_str());
        _exit(1);
    }
    for (;;) pause();
}

bool SetUpCase(CaseSetup& setup, const CaseMachine& m, bool simApart = false)
{
    // The link's fixed ports in a network of this process's own, before any thread starts.
    if (const std::string reason = EnterPrivateNetwork(); !reason.empty())
        return std::fprintf(stderr, "no network of its own: %s\n", reason.c_str()), false;
    if (simApart && (setup.simApart = StartMachineApart(m)) == 0) return std::fprintf(stderr, "no machine process\n"), false;
    // The heap set up as the program sets it up before its first thread.
    LimitHeapArenas();
    setup.root = Scratch();
    mkdir((setup.root + "program").c_str(), 0700);
    mkdir((setup.root + "config").c_str(), 0700);
    SetProgramDirectoryForTesting(setup.root + "program/");
    setenv("XDG_CONFIG_HOME", (setup.root + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (setup.root + "config").c_str(), 1);

    if (!simApart) {
        setup.sim = std::make_unique<SimulatedMachine>(MachineOptions(m));
        std::string error;
        if (!setup.sim->Start(&error)) return std::fprintf(stderr, "machine: %s\n", error.c_str()), false;
    }
    setup.link = std::make_unique<LoopbackLink>(kMachineOctet, kLifetimeMs);
    if (!setup.link->Start()) return std::fprintf(stderr, "the link did not start\n"), false;
    CUDPServer& server = setup.link->Server();
    const uint32_t key = htonl(127u << 24 | kMachineOctet);
    WaitUntil([&] {
        CSingleLock hold(&server.GetLock(), TRUE);
        setup.machine = server.FindMachineByKey(key);
        return setup.machine != nullptr && setup.machine->paramsReceived != 0;
    }, 10000);
    if (setup.machine == nullptr) return std::fprintf(stderr, "the machine was not admitted\n"), false;
    {
        // The jet step the operator sets for a machine that prints (pen 4).
        CSingleLock hold(&server.GetLock(), TRUE);
        setup.machine->jet.jetStepWidth = 1000.0f;
    }
    setup.doc = std::make_unique<CDocCorvane>(server);
    return true;
}

void PrintFigures(const std::map<std::string, double>& f)
{
    for (const auto& [key, value] : f) std::printf("%s=%.6g ", key.c_str(), value);
    std::printf("\n");
    std::fflush(stdout);
}

int RemoveScratch(const std::string& root)
{
    std::string command = "rm -rf '" + root + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

// One case: prints "key=value" figures on one line.
int RunCase(const std::string& file, const CaseMachine& m)
{
    CaseSetup setup;
    if (!SetUpCase(setup, m)) return 1;
    CDocCorvane& doc = *setup.doc;
    NET_Machine* machine = setup.machine;
    SimulatedMachine& sim = *setup.sim;

    std::map<std::string, double> f;
    f["file_mb"] = FileMb(file);
    auto* job = new CPrintTask(CString::FromUtf8(file).GetString());
    double t = Now();
    if (!doc.AddJobToList(job, -1) || !job->LoadPrintTaskFile()) return std::fprintf(stderr, "no load\n"), 1;
    f["load_s"] = Now() - t;
    f["rss_load_mb"] = PeakRssMb();
    f["points"] = static_cast<double>(job->GetCutList()->PointCount());
    const double rssBeforeStart = RssMb();

    // Start: the preparation runs on its worker; this thread applies it once it ended, as the
    // frame does on the worker's message, and counts the event-loop turns meanwhile.
    GuiThread gui(doc, machine->ip);
    t = Now();
    gui.Follow(t);
    if (gui.Step([&] { return doc.DispatchJobToMachine(job, machine, 1, -1); }) != 1)
        return std::fprintf(stderr, "not dispatched\n"), 1;
    double handedOver = 0.0;
    const bool packed = gui.TurnUntil([&] {
        if (handedOver == 0.0 && !doc.HasPreparations()) handedOver = Now();
        // A refused start sends nothing: no wait for a pack that never comes.
        return !sim.Taken(SimQueue::Data).empty() || job->dispatchRefusal != DispatchRefusal::kNone ||
               (handedOver != 0.0 && Now() - handedOver > 60.0);
    }, 600.0);
    const double firstPack = Now();
    if (!packed || sim.Taken(SimQueue::Data).empty())
        return std::fprintf(stderr, "no motion pack (refusal %d)\n", static_cast<int>(job->dispatchRefusal)), 1;
    f["gui_turns_per_s"] = gui.Turns() / std::max(handedOver - t, 1e-3);
    f["gui_stall_ms"] = gui.LongestStepS() * 1000.0;
    f["progress_stray"] = gui.ProgressStray(handedOver);
    f["percent_back"] = gui.PercentBack();
    f["dispatch_s"] = handedOver - t;
    f["handover_s"] = firstPack - handedOver;
    f["start_to_pack_s"] = firstPack - t;
    f["rss_mb"] = PeakRssMb();
    f["rss_ratio"] = f["rss_mb"] / f["file_mb"];
    // What the preparation and the hand-over took beyond the loaded job, per point of the job.
    f["prep_bytes_per_point"] = (f["rss_mb"] - rssBeforeStart) * 1048576.0 / std::max<double>(f["points"], 1.0);
    setup.link->Stop();
    sim.Stop();

    // The dispatch's stages alone, on the same job and machine values.
    PageMachineValues pageValues;
    PrepareMachineValues prepareValues;
    {
        CSingleLock hold(&setup.link->Server().GetLock(), TRUE);
        pageValues = ReadPageMachineValues(*machine);
        prepareValues = ReadPrepareMachineValues(*machine);
    }
    t = Now();
    PlotShapeList copy;
    copy = *job->GetCutList();
    PlotPageList pages;
    PaginateByWidth(copy, pages, pageValues.cutWidth, pageValues);
    f["pagination_s"] = Now() - t;
    f["pages"] = pages.Count();
    const CString pagesFolder = CString::FromUtf8(setup.root + "pages");
    CreateFolder(pagesFolder);
    t = Now();
    WritePageFiles(pagesFolder, pages);
    f["page_files_s"] = Now() - t;
    f["page0_mb"] = FileMb(setup.root + "pages/page0.plt");
    PlotShapeList page;
    page.Append(&pages.HeadPage()->DrawList());
    page.Append(&pages.HeadPage()->CutList());
    page.CalArea(1);
    f["page0_shapes"] = page.Count();
    PlotShapeCutList A, B;
    Limit_PARAM range;
    int32_t clipOffset = 0;
    JetTaskValues jet;
    t = Now();
    PrepareJobGeometry(A, B, page, prepareValues, 1, *machine, range, clipOffset, jet);
    f["geometry_s"] = Now() - t;
    f["motion_shapes"] = B.Count();

    PrintFigures(f);
    return RemoveScratch(setup.root);
}

// Stops a preparation stopAfterS[k] seconds into its pagination (k = 0) and its geometry
// (k = 1), and, unless stopAfterS[2] is below 0, that long after its page is ready while its
// page files are still being written (k = 2: only for a job whose files outlast its first
// page, or the page would be handed over); then lets one finish; prints "key=value" figures
// on one line.
int RunStops(const std::string& file, const CaseMachine& m, const double stopAfterS[3])
{
    CaseSetup setup;
    if (!SetUpCase(setup, m)) return 1;
    CDocCorvane& doc = *setup.doc;
    NET_Machine* machine = setup.machine;
    auto* job = new CPrintTask(CString::FromUtf8(file).GetString());
    if (!doc.AddJobToList(job, -1) || !job->LoadPrintTaskFile()) return std::fprintf(stderr, "no load\n"), 1;
    GuiThread gui(doc, machine->ip);
    // The resident size a second after the last step and the freeing thread's work, when
    // freed memory went back.
    const auto settledRss = [] {
        WaitForBackgroundFrees();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return RssMb();
    };
    std::map<std::string, double> f;
    const PreparationStage stages[3] = {PreparationStage::kPaginating, PreparationStage::kGeometry,
                                        PreparationStage::kGeometry};
    const char* names[3] = {"pagination", "geometry", "page_files"};
    // The percent of a page ready for the hand-over but for its files.
    constexpr int kPageReadyPercent = 99;
    for (int k = 0; k < 3; ++k) {
        if (k == 2 && stopAfterS[2] < 0) continue;
        const double before = RssMb(), heapBefore = HeapInUseMb();
        job->dispatchRefusal = DispatchRefusal::kNone;
        if (gui.Step([&] { return doc.DispatchJobToMachine(job, machine, 1, -1); }) != 1)
            return std::fprintf(stderr, "not dispatched\n"), 1;
        double stageAt = 0.0;
        const bool reached = gui.TurnUntil([&] {
            const JobPreparation* p = doc.PreparationFor(machine->ip);
            if (p == nullptr) return true;
            if (stageAt == 0.0 && p->Stage() == stages[k] && (k < 2 || p->Percent() >= kPageReadyPercent))
                stageAt = Now();
            return stageAt != 0.0 && Now() - stageAt >= stopAfterS[k];
        }, 600.0);
        if (!reached || doc.PreparationFor(machine->ip) == nullptr || doc.PreparationFor(machine->ip)->IsFinished())
            return std::fprintf(stderr, "the preparation ended before its %s was stopped\n", names[k]), 1;
        const double stoppedAt = Now();
        gui.Step([&] { return doc.CancelPreparation(machine->ip); });
        double endedAt = 0.0;
        gui.TurnUntil([&] {
            const JobPreparation* p = doc.PreparationFor(machine->ip);
            if (endedAt == 0.0 && (p == nullptr || p->IsFinished())) endedAt = Now();
            return p == nullptr;
        }, 600.0);
        f[std::string("stop_") + names[k] + "_s"] = endedAt - stoppedAt;
        f[std::string("rss_stop_") + names[k] + "_ratio"] = settledRss() / before;
        // The heap the program holds against the same: above 1, something was kept.
        f[std::string("heap_stop_") + names[k] + "_ratio"] = HeapInUseMb() / heapBefore;
    }
    const double before = RssMb(), heapBefore = HeapInUseMb();
    job->dispatchRefusal = DispatchRefusal::kNone;
    if (gui.Step([&] { return doc.DispatchJobToMachine(job, machine, 1, -1); }) != 1)
        return std::fprintf(stderr, "not dispatched\n"), 1;
    gui.TurnUntil([&] { return !doc.HasPreparations(); }, 600.0);
    if (job->dispatchRefusal != DispatchRefusal::kNone) return std::fprintf(stderr, "refused\n"), 1;
    const double held = HeapInUseMb() - heapBefore;
    f["rss_done_ratio"] = settledRss() / (before + held);
    f["gui_stall_stops_ms"] = gui.LongestStepS() * 1000.0;
    setup.link->Stop();
    setup.sim->Stop();
    PrintFigures(f);
    return RemoveScratch(setup.root);
}

// The machine list as a client names its rows: one machine, in row 0.
class OneMachineRow : public MachineListRows {
public:
    explicit OneMachineRow(NET_Machine* machine) : machine_(machine) {}
    int GetRowCount() const override { return 1; }
    NET_Machine* GetRowMachine(int row) const override { return row == 0 ? machine_ : nullptr; }
    int GetRowChecked(int) const override { return 0; }
    int GetSelectedIndex() const override { return -1; }
    void SetRowTexts(int, const ListRowTexts&) override {}
    int AppendMachineRow(const CString&, NET_Machine*) override { return -1; }
    void SetRowChecked(int, int) override {}
    void SelectRow(int) override {}

private:
    NET_Machine* machine_;
};

// Starts the job afresh, lets the machine take it for a while, stops it as a client's stop
// does, and does it all again; prints "key=value" figures on one line.
int RunAgain(const std::string& file, const CaseMachine& m)
{
    CaseSetup setup;
    if (!SetUpCase(setup, m, true)) return 1;
    CDocCorvane& doc = *setup.doc;
    NET_Machine* machine = setup.machine;
    auto* job = new CPrintTask(CString::FromUtf8(file).GetString());
    if (!doc.AddJobToList(job, -1) || !job->LoadPrintTaskFile()) return std::fprintf(stderr, "no load\n"), 1;
    GuiThread gui(doc, machine->ip);
    OneMachineRow rows(machine);
    // The resident size a second after the freeing thread's work.
    const auto settledRss = [] {
        WaitForBackgroundFrees();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return RssMb();
    };
    std::map<std::string, double> f;
    f["before_start_mb"] = settledRss();
    for (const char* start : {"start", "again"}) {
        ResetPeakRss();
        job->dispatchRefusal = DispatchRefusal::kNone;
        if (gui.Step([&] { return doc.DispatchJobToMachine(job, machine, 1, -1); }) != 1)
            return std::fprintf(stderr, "not dispatched\n"), 1;
        // The heap the objects hold, apart from what the allocator keeps, read every turn.
        double heapPeak = 0.0;
        gui.TurnUntil([&] {
            heapPeak = std::max(heapPeak, HeapInUseMb());
            return !doc.HasPreparations();
        }, 600.0);
        f[std::string(start) + "_heap_peak_mb"] = heapPeak;
        if (job->dispatchRefusal != DispatchRefusal::kNone)
            return std::fprintf(stderr, "refused (%d)\n", static_cast<int>(job->dispatchRefusal)), 1;
        // Taken by the machine (a short job may already have ended).
        const bool cutting = gui.TurnUntil([&] {
            CSingleLock hold(&setup.link->Server().GetLock(), TRUE);
            return machine->task.HasWaitingJob() == 0;
        }, 60.0);
        if (!cutting) return std::fprintf(stderr, "the machine did not take the job\n"), 1;
        f[std::string(start) + "_peak_mb"] = PeakRssMb();
        // Sent for a while: what stays is what the sending holds.
        gui.TurnUntil([] { return false; }, 2.0);
        f[std::string(start) + "_sending_mb"] = settledRss();
        doc.SetListRows(nullptr, &rows);
        gui.Step([&] {
            doc.RemoteStopJob(0, -1);
            return 0;
        });
        doc.SetListRows(nullptr, nullptr);
        f[std::string(start) + "_stopped_mb"] = settledRss();
    }
    f["again_peak_ratio"] = f["again_peak_mb"] / f["start_peak_mb"];
    f["again_heap_peak_ratio"] = f["again_heap_peak_mb"] / f["start_heap_peak_mb"];
    setup.link->Stop();
    PrintFigures(f);
    return RemoveScratch(setup.root);
}

std::map<std::string, double> Parse(const std::string& line)
{
    std::map<std::string, double> f;
    std::istringstream in(line);
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        if (eq != std::string::npos) f[item.substr(0, eq)] = std::atof(item.c_str() + eq + 1);
    }
    return f;
}

// Runs a program and gives its standard output.
std::string Output(const std::string& command)
{
    FILE* child = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (child && std::fgets(buffer, sizeof buffer, child)) text += buffer;
    if (child) pclose(child);
    return text;
}

// A long roll of about mb megabytes of HPGL: its length guessed from a roll of one metre, then
// set again from the size that gave (the coordinates' digits grow with the length).
std::vector<SheetStroke> RollOfMb(double mb)
{
    LongRollOptions roll;
    roll.lengthMm = 1000.0;
    for (int pass = 0; pass < 2; ++pass) {
        const double size = static_cast<double>(SheetHpgl(LongRollSheet(roll)).size());
        roll.lengthMm *= mb * 1e6 / size;
    }
    return LongRollSheet(roll);
}

// The machine X range of the rolls: pages of about 1600 mm.
constexpr int kRollXRangeMm = 1600;

int RunAll(const std::vector<std::string>& programs, int walks5, int walks50, const std::string& only)
{
    const std::string root = Scratch();
    struct Case {
        std::string name;
        std::function<std::vector<SheetStroke>()> sheet;
        CaseMachine machine;
        std::string grownFrom;  // the smaller sheet of the same kind
    };
    const std::vector<Case> cases = {
        {"walks_5MB", [&] { WalkSheetOptions w; w.strokes = walks5; return WalkSheet(w); }, {}, ""},
        {"walks_50MB", [&] { WalkSheetOptions w; w.strokes = walks50; w.seed = 2; return WalkSheet(w); }, {}, "walks_5MB"},
        {"short_100k", [] { return ShortStrokeSheet(3, 100000, 1000.0, 578.0, 4); }, {}, ""},
        {"lattice_20k", [] { return LatticeSheet(20000, 60.0f, 30.0f, 90.0f, 1); }, {}, ""},
        {"dense_5MB", [] { return DenseSheet(3, 2300); }, {0, true}, ""},
        {"dense_50MB", [] { return DenseSheet(4, 23000); }, {0, true}, "dense_5MB"},
        {"roll_60MB", [] { return RollOfMb(60.0); }, {kRollXRangeMm, true}, ""},
        {"roll_190MB", [] { return RollOfMb(190.0); }, {kRollXRangeMm, true}, "roll_60MB"},
    };
    // results[program][case]
    std::vector<std::map<std::string, std::map<std::string, double>>> results(programs.size());
    std::vector<std::string> ran;
    for (const Case& c : cases) {
        if (!only.empty() && ("," + only + ",").find("," + c.name + ",") == std::string::npos) continue;
        const std::string file = root + c.name + ".plt";
        size_t strokes = 0;
        {
            const std::vector<SheetStroke> sheet = c.sheet();
            strokes = sheet.size();
            std::ofstream out(file, std::ios::binary);
            out << SheetHpgl(sheet);
        }
        std::fprintf(stderr, "%s: %zu strokes, %.1f MB\n", c.name.c_str(), strokes, FileMb(file));
        const std::string range = (c.machine.xRangeMm > 0 ? " --xrange " + std::to_string(c.machine.xRangeMm) : "") +
                                  (c.machine.everyPenAKnife ? " --knives" : "");
        for (size_t k = 0; k < programs.size(); ++k) {
            std::map<std::string, double> f = Parse(Output(programs[k] + " --run '" + file + "'" + range));
            std::fprintf(stderr, "  %s run:", programs[k].c_str());
            for (const auto& [key, value] : f) std::fprintf(stderr, " %s=%.4g", key.c_str(), value);
            // Stops half way through each stage, as long as the stage took alone; and at once
            // when the page is ready, for a job whose page files take longer than its page.
            const bool filesOutlast = f["page_files_s"] > 2 * f["geometry_s"];
            const std::string at = " --at " + std::to_string(f["pagination_s"] / 2) + " " +
                                   std::to_string(f["geometry_s"] / 2) + (filesOutlast ? " 0" : " -1");
            const std::map<std::string, double> stops = Parse(Output(programs[k] + " --stop '" + file + "'" + range + at));
            std::fprintf(stderr, "\n  %s stops:", programs[k].c_str());
            for (const auto& [key, value] : stops) std::fprintf(stderr, " %s=%.4g", key.c_str(), value);
            std::fprintf(stderr, "\n");
            f.insert(stops.begin(), stops.end());
            // Two Starts of the same job with a stop while it is cut between them.
            const std::map<std::string, double> again = Parse(Output(programs[k] + " --again '" + file + "'" + range));
            std::fprintf(stderr, "  %s again:", programs[k].c_str());
            for (const auto& [key, value] : again) std::fprintf(stderr, " %s=%.4g", key.c_str(), value);
            std::fprintf(stderr, "\n");
            f.insert(again.begin(), again.end());
            results[k][c.name] = f;
        }
        std::remove(file.c_str());
        ran.push_back(c.name);
    }
    rmdir(root.c_str());

    const char* keys[] = {"file_mb", "load_s", "pagination_s", "geometry_s", "page_files_s", "pages", "handover_s",
                          "dispatch_s", "start_to_pack_s", "gui_stall_ms", "gui_stall_stops_ms", "progress_stray",
                          "percent_back", "stop_pagination_s", "stop_geometry_s", "stop_page_files_s", "rss_mb",
                          "rss_ratio", "rss_stop_pagination_ratio", "rss_stop_geometry_ratio", "rss_done_ratio",
                          "page0_mb", "points", "prep_bytes_per_point", "start_peak_mb", "start_sending_mb",
                          "start_stopped_mb", "again_peak_mb", "again_peak_ratio", "again_heap_peak_ratio"};
    for (size_t k = 0; k < programs.size(); ++k) {
        std::printf("\n%s\n| case |", programs[k].c_str());
        for (const char* key : keys) std::printf(" %s |", key);
        std::printf("\n|---|");
        for (size_t i = 0; i < std::size(keys); ++i) std::printf("---|");
        std::printf("\n");
        for (const std::string& name : ran) {
            std::printf("| %s |", name.c_str());
            for (const char* key : keys) std::printf(" %.3f |", results[k][name][key]);
            std::printf("\n");
        }
        for (const Case& c : cases) {
            if (c.grownFrom.empty() || !results[k].count(c.name) || !results[k].count(c.grownFrom)) continue;
            std::printf("| growth %s -> %s |", c.grownFrom.c_str(), c.name.c_str());
            for (const char* key : keys) {
                const double a = results[k][c.grownFrom][key], b = results[k][c.name][key];
                if (a > 0) std::printf(" x%.1f |", b / a);
                else std::printf(" - |");
            }
            std::printf("\n");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // "--xrange MM" sets the machine's X range of a case's process, "--knives" makes every pen
    // a knife.
    CaseMachine machine;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xrange") == 0 && i + 1 < argc) machine.xRangeMm = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--knives") == 0) machine.everyPenAKnife = true;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--run") == 0) return RunCase(argv[2], machine);
    if (argc >= 3 && std::strcmp(argv[1], "--stop") == 0) {
        double at[3] = {0.0, 0.0, -1.0};
        for (int i = 3; i + 2 < argc; ++i) {
            if (std::strcmp(argv[i], "--at") != 0) continue;
            at[0] = std::atof(argv[i + 1]);
            at[1] = std::atof(argv[i + 2]);
            // An optional third figure: the stop in the page files.
            char* end = nullptr;
            const double files = i + 3 < argc ? std::strtod(argv[i + 3], &end) : 0.0;
            if (end != nullptr && end != argv[i + 3] && *end == '\0') at[2] = files;
        }
        return RunStops(argv[2], machine, at);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--again") == 0) return RunAgain(argv[2], machine);
    // "--walks N M" sets the walks of the two walk sheets (2,300 and 23,000: about 5 and 50
    // MB); "--cases a,b" runs only the cases named; "--compare PROGRAM" runs every case with
    // PROGRAM (another build of this bench) too, one after the other, and prints its table first.
    int walks5 = 2300, walks50 = 23000;
    std::string only;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--walks") == 0 && i + 2 < argc) {
            walks5 = std::atoi(argv[++i]);
            walks50 = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--cases") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
            programs.push_back(argv[++i]);
        }
    }
    programs.push_back(argv[0]);
    return RunAll(programs, walks5, walks50, only);
}
