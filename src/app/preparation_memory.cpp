// The memory a preparation takes against what /proc/meminfo says is available.
#include "app/preparation_memory.h"

#include "plotmodel/plot_shape_list.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace {

// The reader of the tests (empty in the program).
std::function<std::optional<int64_t>()>& Reader()
{
    // The reader is a function-local static, so it exists on first use; while it is empty,
    // AvailableMemoryBytes reads /proc/meminfo.
    static std::function<std::optional<int64_t>()> reader;
    return reader;
}

}  // namespace

int64_t PreparationBytes(int64_t points)
{
    // A zero or negative count takes no memory.
    if (points <= 0) return 0;
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    // A count above max/384 saturates at the int64 maximum instead of overflowing, so such a job
    // compares as needing the most memory there is.
    return points > kMost / kPreparationBytesPerPoint ? kMost : points * kPreparationBytesPerPoint;
}

std::optional<int64_t> MemAvailableOf(std::string_view meminfo)
{
    constexpr std::string_view kKey = "MemAvailable:";
    size_t at = meminfo.find(kKey);
    // The key starts a line.
    while (at != std::string_view::npos && at != 0 && meminfo[at - 1] != '\n') at = meminfo.find(kKey, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    at += kKey.size();
    while (at < meminfo.size() && meminfo[at] == ' ') ++at;
    int64_t kib = 0;
    const char* end = meminfo.data() + meminfo.size();
    // from_chars reads only the digits: for "MemAvailable:   8000 kB" it gives 8000 and leaves
    // next at " kB", which the check below requires.
    const auto [next, error] = std::from_chars(meminfo.data() + at, end, kib);
    // The value is in kibibytes ("kB"), the only unit the file uses.
    if (error != std::errc() || kib < 0 || std::string_view(next, static_cast<size_t>(end - next)).substr(0, 3) != " kB")
        return std::nullopt;
    // Multiplying past this bound by 1024 would overflow, so such a value counts as unreadable.
    if (kib > std::numeric_limits<int64_t>::max() / 1024) return std::nullopt;
    return kib * 1024;
}

std::optional<int64_t> AvailableMemoryBytes()
{
    // A reader set by tests replaces the file read entirely.
    if (Reader()) return Reader()();
    std::ifstream file("/proc/meminfo");
    if (!file) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return MemAvailableOf(text);
}

void SetAvailableMemoryReaderForTests(std::function<std::optional<int64_t>()> reader) { Reader() = std::move(reader); }

bool PreparationFitsInMemory(const PlotShapeList& job)
{
    const std::optional<int64_t> available = AvailableMemoryBytes();
    // When the available memory is unknown, the job counts as fitting, so an unreadable
    // /proc/meminfo does not refuse a start.
    return !available || PreparationBytes(job.PointCount()) <= *available;
}
