// Files and folders over POSIX calls: folders, times, atomic replace, copy, deletion, the
// folder search and _time64.
#include "platform/file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Nanoseconds per second, used both to split a nanosecond count into seconds and a remainder and
// to join them again.
constexpr int64_t kNsPerSecond = 1000000000;

// While true, _time64 returns overrideSeconds instead of the system clock; both are set only by
// SetTime64ForTesting and are atomic so that other threads calling _time64 read them without a
// lock.
std::atomic<bool> timeOverridden{false};
std::atomic<int64_t> overrideSeconds{0};
// Tells the temporary files of one process apart.
std::atomic<uint32_t> temporaryCounter{0};

// The bytes of a replacement's writing handed to the disk at a time.
constexpr off_t kEarlyFlushBytes = off_t{4} << 20;

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// stat'ed is not one.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes all bytes, going on after interrupted and partial writes.
bool WriteAll(int fd, const uint8_t* data, size_t bytes)
{
    // Any error other than EINTR ends with false; bytes written before it stay in the file.
    while (bytes > 0) {
        ssize_t n = write(fd, data, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// C++ division truncates toward zero, so a negative count leaves a negative remainder, and one
// second is borrowed to keep tv_nsec in [0, 1e9): -1 ns gives seconds -1 and rest 999999999.
timespec ToTimespec(int64_t ns)
{
    int64_t seconds = ns / kNsPerSecond;
    int64_t rest = ns % kNsPerSecond;
    if (rest < 0) {
        rest += kNsPerSecond;
        --seconds;
    }
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>(rest);
    return t;
}

// Flushes the folder's entries to disk, so a rename inside it survives a power loss.
bool SyncFolder(const std::string& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool FolderExists(const CString& path) { return IsFolder(path.ToUtf8()); }

bool CreateFolder(const CString& path)
{
    const std::string full = path.ToUtf8();
    if (full.empty()) return false;
    // Each folder from the top down; one that exists already is passed over.
    for (size_t end = full.find('/', 1);; end = full.find('/', end + 1)) {
        const std::string part = full.substr(0, end);
        // EEXIST is accepted even when the existing entry is a file, which is why the full path is
        // checked to be a folder at the end.
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    return IsFolder(full);
}

bool GetFileTimeNs(const CString& path, int64_t& modifiedNs)
{
    struct stat st {};
    if (stat(path.ToUtf8().c_str(), &st) != 0) return false;
    // The modification time as nanoseconds since the epoch, the same scale that SetFileTimeNs and
    // ReplaceFileAtomically take.
    modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
    return true;
}

bool SetFileTimeNs(const CString& path, int64_t modifiedNs)
{
    // UTIME_OMIT leaves the access time unchanged, so only the modification time is set. Flags of
    // 0 make a symbolic link's target change, not the link.
    timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(modifiedNs)};
    return utimensat(AT_FDCWD, path.ToUtf8().c_str(), times, 0) == 0;
}

// CLOCK_REALTIME, so the value jumps when the system clock is set.
int64_t WallClockNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

bool ReplaceFileAtomically(const CString& path, const void* data, size_t bytes, std::optional<int64_t> modifiedNs)
{
    // The whole buffer goes to the sink as a single chunk.
    return ReplaceFileAtomically(
        path, [data, bytes](const FileChunkSink& write) { return write(data, bytes); }, modifiedNs);
}

bool ReplaceFileAtomically(const CString& path, const std::function<bool(const FileChunkSink&)>& produce,
                           std::optional<int64_t> modifiedNs)
{
    const std::string target = path.ToUtf8();
    const size_t slash = target.rfind('/');
    // folder keeps its trailing slash so the temporary name can be appended directly; with no
    // slash the temporary goes in the current folder, and SyncFolder flushes ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return false;

    // A name of its own per attempt, so two writers never share a temporary file.
    std::string temporary;
    int fd = -1;
    // For "/d/f.txt" in process 42 with counter 7 the name is "/d/.f.txt.tmp42-7". It sits beside
    // the target so the rename stays on one file system. O_EXCL never reuses an existing file;
    // only EEXIST tries the next name, at most 100 times.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (slash == std::string::npos ? std::string() : folder) + "." + name + ".tmp" +
                    std::to_string(getpid()) + "-" + std::to_string(temporaryCounter.fetch_add(1));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    // Once a chunk fails, written stays false: later chunks write nothing but still advance
    // writtenUpTo, and every later call returns false.
    bool written = true;
    // What was written is handed to the disk as the writing goes on, so the flush at the end
    // waits for little more than the last part: a large file's writing and its flush overlap.
    off_t flushedUpTo = 0, writtenUpTo = 0;
    const FileChunkSink write = [fd, &written, &flushedUpTo, &writtenUpTo](const void* data, size_t bytes) {
        written = written && WriteAll(fd, static_cast<const uint8_t*>(data), bytes);
        writtenUpTo += static_cast<off_t>(bytes);
        // With 3 MiB chunks, the second chunk brings writtenUpTo to 6 MiB, so writeback of 0 to 6
        // MiB is started and flushedUpTo becomes 6 MiB.
        if (written && writtenUpTo - flushedUpTo >= kEarlyFlushBytes) {
            // Only a start: failing, the flush at the end writes it all as before.
            sync_file_range(fd, flushedUpTo, writtenUpTo - flushedUpTo, SYNC_FILE_RANGE_WRITE);
            flushedUpTo = writtenUpTo;
        }
        return written;
    };
    bool ok = false;
    try {
        // fsync comes before the rename, so the target name never points at data still only in
        // memory.
        ok = produce(write) && written && fsync(fd) == 0;
    } catch (...) {
        // A producer that throws (out of memory) leaves neither the file open nor its
        // temporary beside the target.
        close(fd);
        unlink(temporary.c_str());
        throw;
    }
    if (ok && modifiedNs) {
        timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(*modifiedNs)};
        // The time is set after the last write, since each write would move the modification time
        // again.
        ok = futimens(fd, times) == 0;
    }
    // close is called even when ok is already false, and its result counts because it may report a
    // delayed write error.
    ok = close(fd) == 0 && ok;
    // rename replaces the target in one step: readers see either the old content or the new, never
    // a partial file.
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        // On any failure the target is left as it was and only the temporary goes.
        unlink(temporary.c_str());
        return false;
    }
    // The new file is already in place even when this folder flush fails; the result then reports
    // false.
    return SyncFolder(folder);
}

bool IsAtomicReplaceTemporaryName(const std::string& fileName, long* pid)
{
    // "." name ".tmp" digits "-" digits, with a name of at least one character.
    if (fileName.size() < 8 || fileName[0] != '.') return false;
    const size_t dash = fileName.rfind('-');
    const size_t tmp = fileName.rfind(".tmp", dash);
    // tmp < 2 requires at least one character between the dot and ".tmp". In ".f.tmp42-7", dash is
    // 8 and tmp is 2, so the pid text is "42" and the counter is "7".
    if (dash == std::string::npos || tmp == std::string::npos || tmp < 2 || dash + 1 >= fileName.size()) return false;
    const auto allDigits = [](const std::string& text) {
        // At most 18 digits keeps std::stol within a 64-bit long.
        return !text.empty() && text.size() <= 18 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string pidText = fileName.substr(tmp + 4, dash - tmp - 4);
    if (!allDigits(pidText) || !allDigits(fileName.substr(dash + 1))) return false;
    if (pid) *pid = std::stol(pidText);
    return true;
}

// Only one level of subfolders is searched, because the recursive call passes false; lstat keeps
// linked folders from being followed.
int RemoveInterruptedWriteTemporaries(const CString& folder, bool subFolders)
{
    std::string base = folder.ToUtf8();
    if (base.empty()) return 0;
    if (base.back() != '/') base += '/';
    DIR* dir = opendir(base.c_str());
    if (!dir) return 0;
    int removed = 0;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        long pid = 0;
        if (subFolders && name != "." && name != "..") {
            struct stat st {};
            if (lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) folders.push_back(base + name);
        }
        if (!IsAtomicReplaceTemporaryName(name, &pid)) continue;
        // A writer that still runs (this process, or another one on the same folder) keeps
        // its file: only the leftovers of ended processes go.
        if (pid == static_cast<long>(getpid()) || (pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)))
            continue;
        const std::string path = base + name;
        struct stat st {};
        // Only regular files are removed, never a folder or link that happens to match the name
        // pattern.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(path.c_str()) == 0) ++removed;
    }
    closedir(dir);
    for (const std::string& sub : folders) removed += RemoveInterruptedWriteTemporaries(CString::FromUtf8(sub), false);
    return removed;
}

// errorCode gets errno only when the open fails; a non-regular file, a read error or a size above
// maxBytes return false with errorCode 0 and bytes empty.
bool ReadWholeFile(const CString& path, std::string& bytes, size_t maxBytes, int* errorCode)
{
    if (errorCode) *errorCode = 0;
    bytes.clear();
    int fd = open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errorCode) *errorCode = errno;
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[4096];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // A read error other than EINTR, or the total passing maxBytes, stops the loop with ok
        // false.
        ok = n > 0 && bytes.size() + static_cast<size_t>(n) <= maxBytes;
        if (ok) bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

BOOL DeleteFile(const CString& path) { return unlink(path.ToUtf8().c_str()) == 0 ? TRUE : FALSE; }

BOOL CopyFile(const CString& from, const CString& to, BOOL failIfExists)
{
    const int in = open(from.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FALSE;
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return FALSE;
    }
    const std::string target = to.ToUtf8();
    // With failIfExists, O_EXCL makes the open fail on an existing target, which is then left
    // untouched; otherwise the target is truncated. The new file gets mode 0644 under the umask,
    // not the source's mode.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = open(target.c_str(), flags, 0644);
    if (out < 0) {
        close(in);
        return FALSE;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok = false;
            else done += put;
        }
        if (!ok) break;
    }
    if (close(out) != 0) ok = false;
    close(in);
    // A failed copy removes the partial target it created or truncated.
    if (!ok) unlink(target.c_str());
    return ok ? TRUE : FALSE;
}

BOOL CFileFind::FindFile(const CString& pattern)
{
    Close();
    const int slash = pattern.ReverseFind(u'/');
    folder_ = slash >= 0 ? pattern.Left(slash) : CString(u".");
    const std::string wildcard = (slash >= 0 ? pattern.Mid(slash + 1) : pattern).ToUtf8();
    // "*.*" and "*" take every name, dot files and names without a dot included. Other patterns go
    // through fnmatch with FNM_PERIOD, so a leading dot must be matched explicitly.
    const bool everything = wildcard == "*.*" || wildcard == "*";
    const std::string folder = folder_.ToUtf8();
    // A pattern like "/x" leaves folder_ empty, so the root is opened, and GetFilePath gives "/"
    // plus the name.
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return FALSE;
    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!everything && fnmatch(wildcard.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        struct stat st {};
        // stat follows links, and only regular files are kept, so "." , ".." and folders never
        // appear.
        if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) names_.push_back(CString::FromUtf8(name));
    return names_.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile()
{
    // The first call moves to the first name. With names a and b it returns TRUE and a is current,
    // then FALSE with b current: FALSE means the name just reached is the last, and it can still
    // be read.
    if (next_ < names_.size()) ++next_;
    return next_ < names_.size() ? TRUE : FALSE;
}

CString CFileFind::GetFilePath() const { return folder_ + u"/" + GetFileName(); }

// Before the first FindNextFile, or after Close, there is no current name and the result is empty.
CString CFileFind::GetFileName() const { return next_ > 0 && next_ <= names_.size() ? names_[next_ - 1] : CString(); }

void CFileFind::Close()
{
    names_.clear();
    next_ = 0;
}

int64_t _time64(int64_t* timer)
{
    // Seconds since the epoch; timer may be null.
    const int64_t now = timeOverridden.load() ? overrideSeconds.load() : static_cast<int64_t>(std::time(nullptr));
    if (timer) *timer = now;
    return now;
}

void SetTime64ForTesting(std::optional<int64_t> seconds)
{
    // A nullopt argument returns _time64 to the system clock.
    overrideSeconds.store(seconds.value_or(0));
    timeOverridden.store(seconds.has_value());
}
