// The memory a job's preparation takes, and whether this computer has it available: a Start
// that would not fit is refused before it begins, since the system would otherwise end the
// program, and every machine's link with it, rather than let an allocation fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class PlotShapeList;

// What a preparation takes beyond the loaded job, per point of the job, in bytes: the copy,
// the pagination, the geometry of the page, its preview and the hand-over, at their peak. The
// worst of the dispatch bench's sheets (bench_job_dispatch, prep_bytes_per_point), rounded up;
// measure again and set it anew when the preparation's peak changes.
inline constexpr int64_t kPreparationBytesPerPoint = 384;

// The memory, in bytes, that the preparation of a job of points points takes.
int64_t PreparationBytes(int64_t points);

// The memory available to a new preparation, in bytes: "MemAvailable" of /proc/meminfo (what
// can be had without swapping); none when it cannot be read.
std::optional<int64_t> AvailableMemoryBytes();
// The "MemAvailable:" value of meminfo (the text of /proc/meminfo), in bytes; none when the
// line is missing or its value unreadable.
std::optional<int64_t> MemAvailableOf(std::string_view meminfo);
// Tests only: AvailableMemoryBytes gives what reader gives (empty: /proc/meminfo again).
void SetAvailableMemoryReaderForTests(std::function<std::optional<int64_t>()> reader);

// Whether the preparation of job fits in the memory available now; true when that is unknown.
bool PreparationFitsInMemory(const PlotShapeList& job);
