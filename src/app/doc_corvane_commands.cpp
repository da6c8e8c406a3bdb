// CDocCorvane's job list commands: rows, copies, deletion, export, the machine commands of the
// operator and of remote clients, directory printing and the pending and work-waiting tests.
#include "app/doc_corvane.h"
#include "app/app_globals.h"
#include "app/document_dialogs.h"
#include "app/list_lines.h"
#include "app/list_rows.h"
#include "app/preview_port.h"
#include "app/print_task.h"
#include "app/string_table.h"
#include "app/udp_server.h"
#include "geometry/int_truncation.h"
#include "machinelink/machine_messages.h"
#include "machinelink/machine_protocol.h"
#include "machinelink/net_machine.h"
#include "platform/file_dialog.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "uploadserver/tcp_server1.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The extensions of the document filter, in its order.
constexpr const char16_t* kDocumentExtensions[] = {u".hpgl", u".dxf", u".prn", u".plt", u".pmd",
                                                   u".hpg",  u".prt", u".ctm", u".p*"};

// Command code of the machine's text commands ("g0;", "b10,0;", "f3;" ...).
constexpr uint8_t kTextCommand = 0;
// Command code of the one-byte machine commands and its values.
constexpr uint8_t kByteCommand = 128;
// The values sent after kByteCommand: OnZeroMachine posts kByteZero and TestJetHeads posts
// kByteTestJet.
constexpr uint8_t kByteZero = 1;
constexpr uint8_t kByteTestJet = 7;
// Command code that clears the work-waiting handshake.
constexpr uint8_t kWorkWaitingCommand = 19;
// The work-waiting byte after the link thread set it again during the clearing.
constexpr uint8_t kWorkWaitingAgain = 3;

// True only for an existing machine that is online and whose job state is printing. A null machine
// is false, so callers can pass a row that has no machine. Every caller reads it with the server
// lock held.
bool IsPrintingOnline(const NET_Machine* machine)
{
    return machine != nullptr && machine->online && machine->jobState == kJobPrinting;
}

// An empty line is not sent. BuildJobStateLine appends nothing for a row that is out of range, so
// SendJobLine for a missing row sends nothing. The length is given in characters, as GetLength
// counts them.
void SendToAllClients(CString line)
{
    if (!line.IsEmpty()) CTCPServer1::SendToAllClientW(line, line.GetLength());
}

// Adds delta to value, held within int32.
int32_t SaturatingAdd(int32_t value, int32_t delta) { return SaturateToInt32(static_cast<int64_t>(value) + delta); }

}  // namespace

// Builds the pen and tool defaults. Only pen roles 2 to 4 and the contour role are set here; every
// other field keeps what PenModeSettings itself starts with.
PenModeSettings CDocCorvane::DefaultPenToolSettings()
{
    PenModeSettings settings;
    settings.penRole[2] = 3;
    settings.penRole[3] = 2;
    settings.penRole[4] = 1;
    settings.contourRole = 3;
    // These tables are sized by kPenModePenCount and kPenModeRoleCount, so std::copy fills exactly
    // that many entries of penColor and roleColor.
    static constexpr COLORREF kPenColours[kPenModePenCount] = {
        RGB(0, 0, 0),     RGB(0, 0, 255),   RGB(0, 255, 0),     RGB(255, 0, 0),     RGB(123, 123, 123), RGB(233, 77, 0),
        RGB(233, 222, 0), RGB(1, 233, 152), RGB(0, 128, 64),    RGB(186, 2, 232),   RGB(2, 169, 232),   RGB(255, 255, 0)};
    static constexpr COLORREF kToolColours[kPenModeRoleCount] = {
        RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
    std::copy(std::begin(kPenColours), std::end(kPenColours), settings.penColor);
    std::copy(std::begin(kToolColours), std::end(kToolColours), settings.roleColor);
    return settings;
}

bool CDocCorvane::HasSelectedMachine() const
{
    return machineRows_ != nullptr && machineRows_->GetSelectedItemData() != nullptr;
}

// Key 0 means the job is assigned to no machine, so nothing is looked up. A machine that is found
// but not printing online also gives null.
NET_Machine* CDocCorvane::PrintingMachineByKey(uint32_t key)
{
    NET_Machine* machine = key != 0 ? server_.FindMachineByKey(key) : nullptr;
    return IsPrintingOnline(machine) ? machine : nullptr;
}

// Sends the text's bytes with no terminating zero, as command code kTextCommand. The machine
// pointer must not be null, and the callers in this file hold the server lock.
void CDocCorvane::SendMachineText(const NET_Machine* machine, const char* text)
{
    server_.PostMachineCommand(machine->ip, kTextCommand, reinterpret_cast<const uint8_t*>(text),
                               static_cast<int>(std::strlen(text)));
}

// A null job means the selected row's job. IsJobListed turns away a job that is not in the list,
// so it is never deleted twice. The preview is cleared before the delete so it does not keep the
// freed pointer.
void CDocCorvane::RemoveJob(CPrintTask* job)
{
    if (job == nullptr && jobRows_ != nullptr) job = jobRows_->GetSelectedItemData();
    if (!IsJobListed(job)) return;
    CancelJobPreparation(job);
    ClearStatusOf(job->path);
    jobList_.GoOut(job);
    if (preview_ != nullptr && preview_->GetShownJob() == job) {
        preview_->ClearShownJob();
        preview_->Invalidate();
    }
    if (jobRows_ != nullptr) {
        const int row = jobRows_->FindJobRow(job);
        if (row >= 0) jobRows_->DeleteRow(row);
    }
    delete job;
}

// A path with no "/", or whose only "/" is the first character, is never counted as inside. With
// no auto directory set, folder is empty, while path.Left(slash) is not empty here, so nothing
// matches.
int CDocCorvane::IsInAutoDirectory(const CString& path) const
{
    const int slash = path.ReverseFind(u'/');
    if (slash <= 0) return 0;
    CString folder = autoDirectory;
    folder.TrimRight(u'/');
    // Linux names are case-sensitive: "/Auto/x.plt" does not lie in "/auto", so it is not
    // deleted as an auto-directory file.
    return path.Left(slash) == folder ? 1 : 0;
}

// The result of DeleteFile is ignored, so a file that cannot be deleted stays where it is without
// any notice.
void CDocCorvane::DeleteFileQuietly(const CString& path) { DeleteFile(path); }

// Accepts ".p" or ".P" followed by two digits, as in "cut.P05"; any other extension must equal a
// listed one, ignoring case. A name with no dot, or one ending in ".", is rejected.
int CDocCorvane::IsAcceptedJobFile(const CString& name)
{
    const int dot = name.ReverseFind(u'.');
    if (dot < 0) return 0;
    const CString extension = name.Mid(dot);
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (extension.GetLength() == 4 && (extension[1] == u'P' || extension[1] == u'p') && isDigit(extension[2]) &&
        isDigit(extension[3]))
        return 1;
    for (const char16_t* accepted : kDocumentExtensions)
        if (extension.CompareNoCase(accepted) == 0) return 1;
    return 0;
}

CString CDocCorvane::DocumentFileFilter()
{
    // The pickers read the patterns from the brackets after the name, separated by spaces;
    // all files are "*" here, since "*.*" would leave out names without a dot.
    CString patterns;
    for (const char16_t* extension : kDocumentExtensions) {
        if (!patterns.IsEmpty()) patterns += u" ";
        patterns += CString(u"*") + extension;
    }
    return LoadResString(StringId::kDocumentFilter) + u" (" + patterns + u");;" +
           LoadResString(StringId::kAllFilesFilter) + u" (*)";
}

// Returns 0 as soon as a checked job that still has copies left is either running or has an online
// machine that is busy or holds a waiting job. That machine is the job's assigned one, or the
// checked machine if the job has none. With no job list it returns 1.
int CDocCorvane::NoJobPending()
{
    if (jobRows_ == nullptr) return 1;
    CSingleLock lock(&server_.GetLock(), TRUE);
    NET_Machine* current = machineRows_ != nullptr ? machineRows_->GetCheckedMachine() : nullptr;
    for (int row = 0; row < jobRows_->GetRowCount(); ++row) {
        const CPrintTask* job = jobRows_->GetRowJob(row);
        if (job == nullptr || !job->checked || job->copies <= job->copiesDone) continue;
        if (job->runState != CPrintTask::kIdle) return 0;
        // If a job's assigned key finds no machine, machine is null and the job does not count as
        // pending.
        NET_Machine* machine = job->machine != 0 ? server_.FindMachineByKey(job->machine) : current;
        if (machine != nullptr && machine->online && (machine->task.IsTaken() || machine->task.HasWaitingJob()))
            return 0;
    }
    return 1;
}

// The lock is taken only around each read and write of workWaiting, never while the command is
// posted.
void CDocCorvane::ClearWorkWaiting()
{
    if (machineRows_ == nullptr) return;
    CSingleLock lock(&server_.GetLock(), FALSE);
    for (int row = 0; row < machineRows_->GetRowCount(); ++row) {
        NET_Machine* machine = machineRows_->GetRowMachine(row);
        if (machine == nullptr) continue;
        lock.Lock();
        const bool clear = machine->online && !machine->task.IsTaken() && machine->workWaiting != 0;
        if (clear) machine->workWaiting = 0;
        lock.Unlock();
        if (!clear) continue;
        server_.PostMachineCommandByte(machine->ip, kWorkWaitingCommand, 0);
        lock.Lock();
        // If the link thread set workWaiting again while the clear command was going out, the
        // value is marked kWorkWaitingAgain and not left at what that thread wrote.
        if (machine->workWaiting != 0) machine->workWaiting = kWorkWaitingAgain;
        lock.Unlock();
    }
}

// Any nonzero value is stored as 1. The job-count line is then sent to every client.
void CDocCorvane::SetDirectoryPrint(int value)
{
    directoryPrint = value != 0 ? 1 : 0;
    CString line;
    AppendJobCountLine(directoryPrint, line);
    SendToAllClients(line);
}

void CDocCorvane::BuildJobStateLine(char16_t kind, int row, CString& text, int callerValue) const
{
    if (jobRows_ == nullptr || row < 0 || row >= jobRows_->GetRowCount()) return;
    text += JobStateLine(kind, jobRows_->GetRowChecked(row), callerValue, row, jobRows_->GetRowTexts(row));
}

void CDocCorvane::BuildAllJobStateLines(char16_t kind, CString& text) const
{
    if (jobRows_ == nullptr) return;
    for (int row = 0; row < jobRows_->GetRowCount(); ++row) BuildJobStateLine(kind, row, text);
}

void CDocCorvane::BuildMachineStateLine(char16_t kind, int row, CString& text)
{
    const NET_Machine* machine = machineRows_ != nullptr ? machineRows_->GetRowMachine(row) : nullptr;
    if (machine == nullptr) return;
    // The lock is held while the machine's column texts are read, because the link thread writes
    // those fields.
    CSingleLock lock(&server_.GetLock(), TRUE);
    text += MachineStateLine(kind, machineRows_->GetRowChecked(row), row, MachineColumnTexts(*machine));
}

void CDocCorvane::BuildAllMachineStateLines(char16_t kind, CString& text)
{
    if (machineRows_ == nullptr) return;
    for (int row = 0; row < machineRows_->GetRowCount(); ++row) BuildMachineStateLine(kind, row, text);
}

void CDocCorvane::SendJobLine(char16_t kind, int row, int callerValue) const
{
    CString line;
    BuildJobStateLine(kind, row, line, callerValue);
    SendToAllClients(line);
}

void CDocCorvane::SendJobSwapLine(int row, int otherRow) const
{
    CString line;
    BuildJobSwapLine(jobRows_->GetRowChecked(row), otherRow, row, jobRows_->GetRowTexts(row), line);
    SendToAllClients(line);
}

void CDocCorvane::OnDirectoryPrint() { SetDirectoryPrint(directoryPrint ? 0 : 1); }

// The count is held within int32, so pressing at the maximum leaves it there.
void CDocCorvane::OnIncreaseCopies()
{
    CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetSelectedItemData() : nullptr;
    if (job == nullptr) return;
    job->copies = SaturatingAdd(job->copies, 1);
    jobRows_->FormatJobRow(jobRows_->GetSelectedIndex(), JobColumn::kCopies);
    SendJobLine(kLineUpdated, jobRows_->GetSelectedIndex());
}

void CDocCorvane::OnDecreaseCopies()
{
    CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetSelectedItemData() : nullptr;
    // Copies never drop below copiesDone. For example, with 3 copies and 3 done the press is
    // ignored.
    if (job == nullptr || job->copies <= job->copiesDone) return;
    job->copies -= 1;
    jobRows_->FormatJobRow(jobRows_->GetSelectedIndex(), JobColumn::kCopies);
    SendJobLine(kLineUpdated, jobRows_->GetSelectedIndex());
}

// Only the job pointers behind rows a and b are exchanged and both rows redrawn; the selection is
// left to the caller.
void CDocCorvane::SwapRowJobs(int a, int b)
{
    CPrintTask* jobA = jobRows_->GetRowJob(a);
    jobRows_->SetRowJob(a, jobRows_->GetRowJob(b));
    jobRows_->SetRowJob(b, jobA);
    jobRows_->FormatJobRow(a, -1);
    jobRows_->FormatJobRow(b, -1);
}

// The job is taken out of row from and inserted at to, which then becomes the selected row.
// Callers pass indices that are valid for the list once the row has been removed.
void CDocCorvane::MoveRow(int from, int to)
{
    CPrintTask* job = jobRows_->GetRowJob(from);
    jobRows_->DeleteRow(from);
    const int row = jobRows_->InsertJobRow(to, job->path, job);
    jobRows_->FormatJobRow(row, -1);
    jobRows_->SelectRow(row);
}

void CDocCorvane::OnMoveJobDown()
{
    const int row = jobRows_ != nullptr ? jobRows_->GetSelectedIndex() : -1;
    // The last row has nowhere to go down to, and no selection gives -1; both are ignored.
    if (row < 0 || row >= jobRows_->GetRowCount() - 1) return;
    SwapRowJobs(row, row + 1);
    jobRows_->SelectRow(row + 1);
    SendJobSwapLine(row, row + 1);
}

void CDocCorvane::OnMoveJobUp()
{
    const int row = jobRows_ != nullptr ? jobRows_->GetSelectedIndex() : -1;
    if (row <= 0) return;
    SwapRowJobs(row, row - 1);
    jobRows_->SelectRow(row - 1);
    SendJobSwapLine(row, row - 1);
}

// The swap line is built before the swap, while row still shows the job being moved.
void CDocCorvane::OnMoveJobToBottom()
{
    const int row = jobRows_ != nullptr ? jobRows_->GetSelectedIndex() : -1;
    const int last = jobRows_ != nullptr ? jobRows_->GetRowCount() - 1 : -1;
    if (row < 0 || row >= last) return;
    SendJobSwapLine(row, last);
    SwapRowJobs(row, last);
    jobRows_->SelectRow(last);
}

void CDocCorvane::OnMoveJobToTop()
{
    const int row = jobRows_ != nullptr ? jobRows_->GetSelectedIndex() : -1;
    if (row <= 0) return;
    SendJobSwapLine(row, 0);
    MoveRow(row, 0);
}

void CDocCorvane::OnGlobalSettings()
{
    if (dialogs_ != nullptr) dialogs_->RunGlobalSettings(*this);
}

// The dialog edits a copy. Cancelling, or closing with every byte unchanged, keeps the old
// settings and does not repaint.
void CDocCorvane::OnPenToolSettings()
{
    PenModeSettings edited = penToolSettings;
    if (dialogs_ == nullptr || !dialogs_->RunPenModeSettings(edited) ||
        std::memcmp(&edited, &penToolSettings, sizeof edited) == 0)
        return;
    penToolSettings = edited;
    // The dialog's recognise-on-open box is the program-wide flag the loader reads.
    glRecogniseContourWhenFileOpen = penToolSettings.recogniseOnOpen;
    if (preview_ != nullptr && preview_->GetShownJob() != nullptr) preview_->Invalidate();
}

void CDocCorvane::OnMachineSetup()
{
    NET_Machine* machine = machineRows_ != nullptr ? machineRows_->GetSelectedItemData() : nullptr;
    if (machine != nullptr && dialogs_ != nullptr) dialogs_->RunMachineSetup(*this, *machine);
}

// The machine is the selected one if it is printing online; otherwise it is the printing machine
// assigned to the selected job.
void CDocCorvane::OnPauseJob()
{
    CSingleLock lock(&server_.GetLock(), TRUE);
    NET_Machine* machine = machineRows_ != nullptr ? machineRows_->GetSelectedItemData() : nullptr;
    if (!IsPrintingOnline(machine)) {
        const CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetSelectedItemData() : nullptr;
        machine = job != nullptr ? PrintingMachineByKey(job->machine) : nullptr;
    }
    if (machine != nullptr) SendMachineText(machine, "g0;");
}

// Ends the job on the machine object, sends "g1;", then posts WM_NET_MACHINE_STATE with the
// machine pointer. Callers hold the server lock.
void CDocCorvane::StopMachineJob(NET_Machine* machine)
{
    machine->EndJob();
    SendMachineText(machine, "g1;");
    PostMainMessage(WM_NET_MACHINE_STATE, reinterpret_cast<WPARAM>(machine), 1);
}

void CDocCorvane::OnCancelJob()
{
    CSingleLock lock(&server_.GetLock(), TRUE);
    NET_Machine* machine = machineRows_ != nullptr ? machineRows_->GetSelectedItemData() : nullptr;
    // A page being prepared is cancelled; the machine has nothing of it to stop.
    if (machine != nullptr ? CancelPreparation(machine->ip)
                           : CancelJobPreparation(jobRows_ != nullptr ? jobRows_->GetSelectedItemData() : nullptr))
        return;
    if (machine == nullptr) {
        const CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetSelectedItemData() : nullptr;
        // With no machine selected, only a running job that has an assigned machine can be
        // stopped.
        if (job == nullptr || job->runState == CPrintTask::kIdle || job->machine == 0) return;
        machine = server_.FindMachineByKey(job->machine);
        if (machine == nullptr) return;
    }
    // "b10,0;" goes out only while the machine's job is not idle, but StopMachineJob runs in
    // either case.
    if (machine->jobState != kJobIdle) SendMachineText(machine, "b10,0;");
    StopMachineJob(machine);
}

void CDocCorvane::OnAssignJobsToMachine()
{
    if (jobRows_ == nullptr) return;
    CSingleLock lock(&server_.GetLock(), TRUE);
    const NET_Machine* machine = SelectedOrCheckedMachine();
    if (machine == nullptr) return;
    const CArray<int32_t> rows = jobRows_->GetSelectedRows();
    for (int i = 0; i < rows.GetSize(); ++i) {
        CPrintTask* job = jobRows_->GetRowJob(rows[i]);
        if (job == nullptr) continue;
        if (job->machine == machine->ip) break;
        job->machine = machine->ip;
        jobRows_->FormatJobRow(rows[i], JobColumn::kMachine);
        SendJobLine(kLineUpdated, rows[i]);
    }
}

// A null machine sends nothing, though the lock is still taken.
void CDocCorvane::ResetMachine(const NET_Machine* machine)
{
    CSingleLock lock(&server_.GetLock(), TRUE);
    if (machine != nullptr) SendMachineText(machine, "b9,0;");
}

void CDocCorvane::TestJetHeads(NET_Machine* machine)
{
    CSingleLock lock(&server_.GetLock(), TRUE);
    if (machine == nullptr) return;
    // The jet head configuration is sent first and the test byte after it, both on the same
    // server.
    server_.SendJetHeadConfig(machine);
    server_.PostMachineCommandByte(machine->ip, kByteCommand, kByteTestJet);
}

void CDocCorvane::OnResetMachine() { ResetMachine(machineRows_ != nullptr ? machineRows_->GetSelectedItemData() : nullptr); }

void CDocCorvane::OnTestJet() { TestJetHeads(machineRows_ != nullptr ? machineRows_->GetSelectedItemData() : nullptr); }

void CDocCorvane::OnZeroMachine()
{
    CSingleLock lock(&server_.GetLock(), TRUE);
    if (const NET_Machine* machine = machineRows_ != nullptr ? machineRows_->GetSelectedItemData() : nullptr)
        server_.PostMachineCommandByte(machine->ip, kByteCommand, kByteZero);
}

void CDocCorvane::OnMachinePreview()
{
    const CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetSelectedItemData() : nullptr;
    // Only an idle job is previewed, and only on a machine that is online and idle.
    if (job == nullptr || job->runState != CPrintTask::kIdle) return;
    CSingleLock lock(&server_.GetLock(), TRUE);
    const NET_Machine* machine = SelectedOrCheckedMachine();
    if (machine != nullptr && machine->online && machine->jobState == kJobIdle) SendMachineText(machine, "f3;");
}

// A job that is not idle is never deleted. The row must exist in jobRows_.
void CDocCorvane::DeleteJobRow(int row)
{
    CPrintTask* job = jobRows_->GetRowJob(row);
    if (job == nullptr || job->runState != CPrintTask::kIdle) return;
    CancelJobPreparation(job);
    // A file in the auto directory is deleted from disk as well; if it stayed, ScanAutoDirectories
    // would list it again on its next scan.
    if (IsInAutoDirectory(job->path)) DeleteFileQuietly(job->path);
    // The line is sent first because it is built from this row's texts, which DeleteRow removes.
    SendJobLine(kLineDeleted, row);
    jobList_.GoOut(job);
    jobRows_->DeleteRow(row);
    if (preview_ != nullptr && preview_->GetShownJob() == job) {
        preview_->ClearShownJob();
        preview_->Invalidate();
    }
    delete job;
}

void CDocCorvane::OnDeleteJobs()
{
    if (jobRows_ == nullptr || jobRows_->GetSelectedIndex() < 0) return;
    if (MessageBox(LoadResString(StringId::kAskDeleteFiles), u"", MB_YESNO) != IDYES) return;
    const CArray<int32_t> rows = jobRows_->GetSelectedRows();
    // Going backwards means that, when rows are listed in ascending order, each deletion shifts
    // only rows that have already been handled.
    for (int i = rows.GetSize() - 1; i >= 0; --i) DeleteJobRow(rows[i]);
}

void CDocCorvane::OnExportPlt()
{
    CPrintTask* job = preview_ != nullptr ? preview_->GetShownJob() : nullptr;
    if (job == nullptr) return;
    CString target = job->path;
    // A job with hxFile set is written back to its own path without asking. Otherwise answering
    // "no" opens the save dialog, and cancelling that dialog exports nothing.
    if (!job->hxFile && AfxMessageBox(LoadResString(StringId::kAskOverwriteSource), MB_YESNO) != IDYES) {
        if (!GetFileDialogs().SaveFile(LoadResString(StringId::kSaveAsCaption), LoadResString(StringId::kPltFilesFilter), job->path,
                                       target)) return;
        // The default extension: a chosen name without one gets ".plt".
        if (target.ReverseFind(u'.') <= target.ReverseFind(u'/')) target += u".plt";
    }
    // A merged job has no file of its own: its "Merge:..." name is no path to write over.
    if (target.Left(6) == CString(u"Merge:")) {
        AfxMessageBox(LoadResString(StringId::kFileOpenError));
        return;
    }
    job->ExportPlt(target);
}

// Lowering the count never goes below copiesDone, unless copies was already lower. With copies 5,
// done 3 and delta -4 the sum is 1, so copies becomes 3. With copies 2, done 3 and delta -1 it
// stays at 2.
void CDocCorvane::RemoteChangeCopies(int32_t delta, int row)
{
    CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr;
    if (job == nullptr) return;
    // The client's value is unbounded: the sum is held within int32.
    int32_t copies = SaturatingAdd(job->copies, delta);
    if (delta < 0 && copies < job->copiesDone) copies = job->copiesDone < job->copies ? job->copiesDone : job->copies;
    job->copies = copies;
    jobRows_->FormatJobRow(row, JobColumn::kCopies);
    SendJobLine(kLineUpdated, row);
}

void CDocCorvane::RemoteDeleteJob(int row)
{
    if (jobRows_ != nullptr) DeleteJobRow(row);
}

void CDocCorvane::RemoteSetJobCheck(int32_t value, int row)
{
    CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr;
    if (job == nullptr) return;
    // The client's value is stored as sent, without being reduced to 0 or 1.
    job->checked = value;
    jobRows_->FormatJobRow(row, JobColumn::kFile);
    SendJobLine(kLineUpdated, row);
}

void CDocCorvane::RemoteAssignJob(int machineRow, int row)
{
    CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr;
    if (job == nullptr || machineRows_ == nullptr) return;
    CSingleLock lock(&server_.GetLock(), TRUE);
    const NET_Machine* machine = machineRows_->GetRowMachine(machineRow);
    if (machine == nullptr || job->machine == machine->ip) return;
    job->machine = machine->ip;
    jobRows_->FormatJobRow(row, JobColumn::kMachine);
    // The caller value 1 goes into the update line, marking this change as one made by a remote
    // assign.
    SendJobLine(kLineUpdated, row, 1);
}

// Both rows must hold a job. The swap line is built before the move, while from still shows the
// job being moved.
void CDocCorvane::RemoteMoveJob(int to, int from)
{
    if (jobRows_ == nullptr || jobRows_->GetRowJob(to) == nullptr || jobRows_->GetRowJob(from) == nullptr) return;
    SendJobSwapLine(from, to);
    MoveRow(from, to);
}

void CDocCorvane::RemotePauseJob(int machineRow, int row)
{
    const CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr;
    if (job == nullptr || machineRows_ == nullptr) return;
    CSingleLock lock(&server_.GetLock(), TRUE);
    NET_Machine* machine = machineRows_->GetRowMachine(machineRow);
    // Falls back to the printing machine assigned to the job when the given row's machine is not
    // printing online.
    if (!IsPrintingOnline(machine)) machine = PrintingMachineByKey(job->machine);
    if (machine != nullptr) SendMachineText(machine, "g0;");
}

void CDocCorvane::RemoteMachinePreview(int machineRow, int row)
{
    const CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr;
    if (job == nullptr || job->runState != CPrintTask::kIdle || machineRows_ == nullptr) return;
    CSingleLock lock(&server_.GetLock(), TRUE);
    const NET_Machine* machine = machineRows_->GetRowMachine(machineRow);
    // A machine row with no machine falls back to the checked machine. The job's row is selected
    // before "f3;" is sent.
    if (machine == nullptr) machine = machineRows_->GetCheckedMachine();
    if (machine == nullptr || !machine->online || machine->jobState != kJobIdle) return;
    jobRows_->SelectRow(row);
    SendMachineText(machine, "f3;");
}

void CDocCorvane::RemoteStopJob(int machineRow, int row)
{
    if (machineRows_ == nullptr) return;
    CSingleLock lock(&server_.GetLock(), TRUE);
    NET_Machine* machine = machineRows_->GetRowMachine(machineRow);
    // A page being prepared is cancelled; the machine has nothing of it to stop.
    if (machine != nullptr ? CancelPreparation(machine->ip)
                           : CancelJobPreparation(jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr))
        return;
    if (machine == nullptr) {
        const CPrintTask* job = jobRows_ != nullptr ? jobRows_->GetRowJob(row) : nullptr;
        if (job == nullptr || job->runState == CPrintTask::kIdle || job->machine == 0) return;
        machine = server_.FindMachineByKey(job->machine);
    }
    if (machine == nullptr || !machine->online) return;
    // Unlike OnCancelJob, "b10,0;" is sent only to a paused machine, and an offline machine is not
    // stopped at all.
    if (machine->jobState == kJobPaused) SendMachineText(machine, "b10,0;");
    StopMachineJob(machine);
}
