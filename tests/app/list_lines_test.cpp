// The job and machine list texts: column texts per refresh, the client lines (also as the bytes
// a connected upload client receives) and the check-box rules of both lists.
#include "link_fixture.h"

#include "app/dispatch_refusal.h"
#include "app/list_lines.h"
#include "app/print_task.h"
#include "app/string_table.h"
#include "machinelink/net_machine.h"
#include "uploadserver/tcp_client1.h"
#include "uploadserver/tcp_server1.h"

#include "support/event_loop.h"
#include "support/loopback_tcp_client.h"
#include "support/recording_message_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane_test {
namespace {

// The job of the list's examples: 1200 x 800 mm, printing at 45.5 %, one of three copies
// done, page 2 of 4, on the machine at 127.0.0.5.
std::unique_ptr<CPrintTask> PrintingJob()
{
    // The values are chosen so that every column has its own text. Progress 45.5 is shown with two
    // decimals. pageIndex 2 and pageCount 4 appear as "P2/4", next to 1/3 copies.
    auto task = std::make_unique<CPrintTask>(u"/jobs/a.plt");
    task->widthMm = 1200;
    task->heightMm = 800;
    task->runState = CPrintTask::kRunning;
    task->progressPercent = 45.5;
    task->copiesDone = 1;
    task->copies = 3;
    task->pageIndex = 2;
    task->pageCount = 4;
    task->machine = LoopbackAddress(5);
    task->checked = 1;
    return task;
}

// The texts a row holds after writing the cells of a refresh over the texts it held before.
ListRowTexts Written(ListRowTexts row, const JobRowCells& cells)
{
    // A cell whose text is null keeps the row's old text. This lets a single-column refresh be
    // laid over the result of an earlier full refresh.
    for (int c = 0; c < kListColumnCount; ++c)
        if (cells.texts[c]) row[c] = *cells.texts[c];
    return row;
}

// What each cell of a refresh holds: the text, or "-" for a cell it leaves alone.
std::vector<std::u16string> Shown(const JobRowCells& cells)
{
    std::vector<std::u16string> shown;
    // The "-" marks a null cell. None of the expected texts is "-", so a written cell and a
    // skipped cell cannot be confused.
    for (const auto& text : cells.texts) shown.push_back(text ? text->str() : u"-");
    return shown;
}

// Selectors 0 to 4 each write only their own column. Both -1 and 5, which is past the last column,
// write every column. writesCheck is true only for the path column (selector 0) and for a full
// row.
TEST(JobRowCells, EachSelectorWritesItsColumnAndAFullRowWritesAll)
{
    const auto task = PrintingJob();
    struct Case {
        int selector;
        bool check;
        std::vector<std::u16string> cells;
    };
    const Case cases[] = {
        {0, true, {u"/jobs/a.plt", u"-", u"-", u"-", u"-"}},
        {1, false, {u"-", u"127.0.0.5", u"-", u"-", u"-"}},
        {2, false, {u"-", u"-", u"1200*800", u"-", u"-"}},
        {3, false, {u"-", u"-", u"-", u"打印:45.50%", u"-"}},
        {4, false, {u"-", u"-", u"-", u"-", u"1/3-{P2/4}"}},
        {-1, true, {u"/jobs/a.plt", u"127.0.0.5", u"1200*800", u"打印:45.50%", u"1/3-{P2/4}"}},
        {5, true, {u"/jobs/a.plt", u"127.0.0.5", u"1200*800", u"打印:45.50%", u"1/3-{P2/4}"}},
    };
    for (const Case& c : cases) {
        const JobRowCells cells = FormatJobRowCells(*task, c.selector);
        EXPECT_EQ(cells.writesCheck, c.check) << "selector " << c.selector;
        EXPECT_EQ(Shown(cells), c.cells) << "selector " << c.selector;
    }
}

TEST(JobRowCells, ANewJobShowsCopiesOnlyAndAFullRowClearsAStaleMachine)
{
    // A fresh task shows "0/1" in the copies column with no page part. Its machine key is 0.
    CPrintTask task(u"/jobs/new.plt");
    const JobRowCells cells = FormatJobRowCells(task, -1);
    EXPECT_EQ(*cells.texts[JobColumn::kCopies], u"0/1");
    // The row held another job's address before the rows traded jobs: the full row clears it.
    const ListRowTexts before = {u"/jobs/old.plt", u"127.0.0.9", u"1*1", u"停止:0.00%", u"0/1"};
    // For a machine key of 0 a full refresh writes an empty text, not a null one, so the address
    // left by the row's old job is overwritten. A machine-only refresh writes the same empty text.
    EXPECT_EQ(Written(before, cells)[JobColumn::kMachine], u"");
    EXPECT_EQ(*FormatJobRowCells(task, JobColumn::kMachine).texts[JobColumn::kMachine], u"");
}

// Run states 0 to 4 each pick a word, and 2 and 4 share one. An unknown state such as 9 gives no
// word but keeps ":3.00%". State 0 switches to its resume word whenever resumeMark is above 0, but
// only a full-row refresh shows the mark (12.50%) in place of the progress (3.00%).
TEST(JobRowCells, StateWordAndNumberFollowTheRunState)
{
    struct Case {
        int32_t runState;
        double resumeMark;
        const char16_t* single;  // the state column refreshed alone
        const char16_t* full;    // in a full-row refresh
    };
    const Case cases[] = {
        {0, 0.0, u"停止:3.00%", u"停止:3.00%"},
        {0, 12.5, u"续打:3.00%", u"续打:12.50%"},  // a full row shows the resume mark
        {1, 12.5, u"打印:3.00%", u"打印:3.00%"},
        {2, 0.0, u"暂停:3.00%", u"暂停:3.00%"},
        {3, 0.0, u"倒打:3.00%", u"倒打:3.00%"},
        {4, 0.0, u"暂停:3.00%", u"暂停:3.00%"},
        {9, 0.0, u":3.00%", u":3.00%"},
    };
    for (const Case& c : cases) {
        CPrintTask task(u"/jobs/s.plt");
        task.runState = c.runState;
        task.resumeMark = c.resumeMark;
        task.progressPercent = 3.0;
        EXPECT_EQ(JobStateText(task, false), c.single) << "run state " << c.runState;
        EXPECT_EQ(JobStateText(task, true), c.full) << "run state " << c.runState;
    }
}

// A nonzero preparing stage wins over the refusal: the text shows the stage word and the
// whole-number preparing percent, 35. With stage 0 the refusal's text takes the place of the
// percent. The single-column refresh and the full-row refresh agree in every case.
TEST(JobRowCells, AJobBeingPreparedShowsTheStageAndPercentAheadOfAnEarlierRefusal)
{
    struct Case {
        uint32_t stage;  // 0: not being prepared
        DispatchRefusal refusal;
        const char16_t* state;
    };
    const Case cases[] = {
        {StringId::kStagePaginating, DispatchRefusal::kNone, u"正在分页:35%"},
        {StringId::kStageGeometry, DispatchRefusal::kMachineOffline, u"正在准备图形:35%"},
        {0, DispatchRefusal::kMachineOffline, u"停止:机器不在线"},
    };
    for (const Case& c : cases) {
        CPrintTask task(u"/jobs/s.plt");
        task.progressPercent = 3.0;
        task.preparingStage = c.stage;
        task.preparingPercent = 35;
        task.dispatchRefusal = c.refusal;
        EXPECT_EQ(JobStateText(task, false), c.state);
        EXPECT_EQ(*FormatJobRowCells(task, -1).texts[JobColumn::kState], c.state);
    }
}

// A job line starts with its kind letter (u, i or d), then the check, then 0 for
// kLineValueCheckChange or -1 for kLineValueDocument, then the row. After that come the row's
// texts, except for a delete, which carries only the path. The swap and count builders append to
// the given text, so the leading "x" stays. A machine line carries the check and the row, and a
// machine delete carries only the address.
TEST(ListLines, CarryKindCheckValueRowAndTheStoredTexts)
{
    const ListRowTexts job = {u"/jobs/a.plt", u"127.0.0.5", u"1200*800", u"打印:45.50%", u"1/3-{P2/4}"};
    EXPECT_EQ(JobStateLine(kLineUpdated, 1, kLineValueCheckChange, 0, job),
              u"<FILEu1,0,0|/jobs/a.plt|127.0.0.5|1200*800|打印:45.50%|1/3-{P2/4}>");
    EXPECT_EQ(JobStateLine(kLineInserted, 0, kLineValueDocument, 7, job),
              u"<FILEi0,-1,7|/jobs/a.plt|127.0.0.5|1200*800|打印:45.50%|1/3-{P2/4}>");
    EXPECT_EQ(JobStateLine(kLineDeleted, 1, kLineValueDocument, 3, job), u"<FILEd1,-1,3|/jobs/a.plt>");

    CString text(u"x");
    BuildJobSwapLine(1, 2, 3, job, text);
    AppendJobCountLine(1, text);
    AppendJobCountLine(0, text);
    EXPECT_EQ(text, u"x<FILEs1,2,3|/jobs/a.plt|127.0.0.5|1200*800|打印:45.50%|1/3-{P2/4}><FILEa,1><FILEa,0>");

    const ListRowTexts machine = {u"127.0.0.5", u"ON", u"02-00-00-00-00-01", u"53494D", u"12.Cut"};
    EXPECT_EQ(MachineStateLine(kLineUpdated, 1, 0, machine), u"<MACHu1,0|127.0.0.5|ON|02-00-00-00-00-01|53494D|12.Cut>");
    EXPECT_EQ(MachineStateLine(kLineDeleted, 0, 4, machine), u"<MACHd0,4|127.0.0.5>");
}

TEST(MachineRowTexts, StateWordAndColumnsComeFromTheMachine)
{
    // An offline machine shows OFF whatever its job state is. An online machine's word depends on
    // whether it is printing, paused or idle.
    EXPECT_EQ(MachineStateText(0, kJobPrinting), u"OFF");
    EXPECT_EQ(MachineStateText(1, kJobPrinting), u"Run");
    EXPECT_EQ(MachineStateText(1, kJobPaused), u"暂停");
    EXPECT_EQ(MachineStateText(1, kJobIdle), u"ON");

    // MachineColumnTexts gives the address, the state word, the MAC as dash-separated upper-case
    // hex pairs, the 12 id bytes as 24 hex digits, and the firmware number joined to a kind word.
    // Here the cutting bit gives "Cut"; without it the wire test below gets "Jet".
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0xAB, 0x01};
    const uint8_t id[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFE, 0xFF};
    NET_Machine machine(LoopbackAddress(5), mac, id);
    machine.online = 1;
    machine.firmwareVersion = 12;
    machine.machineKind = NET_Machine::kCuttingMachineBit;
    const ListRowTexts expected = {u"127.0.0.5", u"ON", u"02-00-00-00-AB-01", u"00010203040506070809FEFF", u"12.Cut"};
    EXPECT_EQ(MachineColumnTexts(machine), expected);
}

// The rule is given the check states after the switch. A row that became checked clears every
// other row. Unchecking the only row checks it again, but with two rows both may stay unchecked. A
// row index past the end changes nothing.
TEST(CheckRules, TheMachineListKeepsAtMostOneCheckAndTheLastRowChecked)
{
    struct Case {
        const char* name;
        std::vector<int32_t> afterSwitch;  // check states once the box of row `changed` switched
        int changed;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"checking row 2 while row 0 is checked", {1, 0, 1}, 2, {0, 0, 1}},
        {"unchecking the only row", {0}, 0, {1}},
        {"unchecking one of two rows", {0, 0}, 0, {0, 0}},
        {"checking the only row", {1}, 0, {1}},
        {"a row out of range", {1, 0, 1}, 3, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> checks = c.afterSwitch;
        ApplyMachineCheckRule(checks, c.changed);
        EXPECT_EQ(checks, c.expected) << c.name;
    }
}

// Returns true only when it assigned a machine. Checking with key 0 sets the check but assigns
// nothing, unchecking never assigns, and a job that already has a machine keeps it even when
// another key is checked.
TEST(CheckRules, ACheckedJobTakesTheCheckedMachineOnlyWhenItHasNone)
{
    CPrintTask task(u"/jobs/a.plt");
    EXPECT_FALSE(ApplyJobCheckChange(task, true, 0));  // no machine checked
    EXPECT_EQ(task.checked, 1);
    EXPECT_EQ(*FormatJobRowCells(task, JobColumn::kMachine).texts[JobColumn::kMachine], u"");

    EXPECT_FALSE(ApplyJobCheckChange(task, false, LoopbackAddress(5)));  // unchecking assigns nothing
    EXPECT_EQ(task.checked, 0);
    EXPECT_EQ(task.machine, 0u);

    EXPECT_TRUE(ApplyJobCheckChange(task, true, LoopbackAddress(5)));
    EXPECT_EQ(task.machine, LoopbackAddress(5));
    EXPECT_FALSE(ApplyJobCheckChange(task, true, LoopbackAddress(6)));  // keeps its machine
    EXPECT_EQ(task.machine, LoopbackAddress(5));
}

// A running upload server on 127.0.0.1 with one connected client.
class ListLinesOnTheWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The event loop must exist before the server opens, because the accept notice reaches
        // window_ through it. client_ is the server's own object for the connection wire_ made.
        EnsureEventLoop();
        wire_ = ConnectToUploadServer();
        ASSERT_NE(wire_, nullptr);
        client_ = AcceptedUploadClient(window_);
        ASSERT_NE(client_, nullptr);
    }

    void TearDown() override
    {
        // Closing the wire first and then waiting until FindClient no longer knows client_ lets
        // the server drop its client object before the server itself is closed. If the drop never
        // happens, that is recorded as a failure.
        if (wire_) wire_->Close();
        if (client_) {
            EXPECT_TRUE(RunEventLoopUntil([&] { return CTCPClient1::FindClient(client_) < 0; }));
        }
        CTCPServer1::GetGlobalServer()->Close();
    }

    // Sends line to every client and returns the bytes the client received.
    std::string SendAndReceive(CString line)
    {
        // GetLength counts UTF-16 units, and the wire carries 2 bytes per unit. So "<FILEa,1>", 9
        // units long, means waiting for 18 bytes. TakeReceived returns everything received so far,
        // so any bytes left over from an earlier send would show up in the comparison.
        CTCPServer1::SendToAllClientW(line, line.GetLength());
        const size_t bytes = 2 * static_cast<size_t>(line.GetLength());
        EXPECT_TRUE(wire_->WaitForBytes(bytes));
        return wire_->TakeReceived();
    }

    RecordingMessageTarget window_;
    std::unique_ptr<LoopbackTcpClient> wire_;
    CTCPClient1* client_ = nullptr;
};

TEST_F(ListLinesOnTheWire, AnOperatorCheckSwapCountAndFullListsArriveByteExact)
{
    // The operator checks row 0's job while the machine at 127.0.0.5 is checked.
    auto task = PrintingJob();
    task->checked = 0;
    task->machine = 0;
    ListRowTexts row = Written({}, FormatJobRowCells(*task, -1));
    ASSERT_TRUE(ApplyJobCheckChange(*task, true, LoopbackAddress(5)));
    row = Written(row, FormatJobRowCells(*task, JobColumn::kMachine));
    const std::u16string rowTexts = u"|/jobs/a.plt|127.0.0.5|1200*800|打印:45.50%|1/3-{P2/4}>";
    EXPECT_EQ(SendAndReceive(JobStateLine(kLineUpdated, task->checked, kLineValueCheckChange, 0, row)),
              Utf16Bytes(u"<FILEu1,0,0" + rowTexts));

    CString swap;
    BuildJobSwapLine(1, 0, 1, row, swap);
    EXPECT_EQ(SendAndReceive(swap), Utf16Bytes(u"<FILEs1,0,1" + rowTexts));
    CString count;
    AppendJobCountLine(1, count);
    EXPECT_EQ(SendAndReceive(count), Utf16Bytes(u"<FILEa,1>"));

    // A new client's lists: the job list, then the machine list with a checked row 0.
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x01};
    const uint8_t id[12] = {'S', 'I', 'M', '-', 'M', 'A', 'C', 'H', 'I', 'N', 'E', '1'};
    // firmwareVersion is 12 and no kind bit is set, so the version text is "12.Jet". The machine
    // is offline by default and shows OFF until online is set to 1.
    NET_Machine machine(LoopbackAddress(5), mac, id);
    machine.firmwareVersion = 12;
    // A new client's whole lists go out as one send: the job start line and the job lines, then
    // the machine start line and the machine lines.
    CString full(kJobListStartLine);
    full += JobStateLine(kLineInserted, 1, kLineValueDocument, 0, row);
    full += kMachineListStartLine;
    full += MachineStateLine(kLineInserted, 1, 0, MachineColumnTexts(machine));
    EXPECT_EQ(SendAndReceive(full), Utf16Bytes(u"<FILEc><FILEi1,-1,0" + rowTexts +
                                              u"<MACHc><MACHi1,0|127.0.0.5|OFF|02-00-00-00-00-01|"
                                              u"53494D2D4D414348494E4531|12.Jet>"));
    machine.online = 1;
    EXPECT_EQ(SendAndReceive(MachineStateLine(kLineUpdated, 1, 0, MachineColumnTexts(machine))),
              Utf16Bytes(u"<MACHu1,0|127.0.0.5|ON|02-00-00-00-00-01|53494D2D4D414348494E4531|12.Jet>"));
}

}  // namespace
}  // namespace corvane_test
