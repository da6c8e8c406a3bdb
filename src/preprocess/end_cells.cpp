// EndCells and GroupCells: filing ends by cell on the worker threads, and taking them out.
#include "preprocess/end_cells.h"

#include "plotmodel/shape_runs.h"
#include "plotmodel/sort_in_runs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace {

// The fewest ends a run of work on a worker thread takes.
constexpr size_t kMinEndsPerRun = size_t{1} << 14;
// Cell numbers are biased into unsigned words, so a key sorts by row, then column.
constexpr int64_t kKeyBias = int64_t{1} << 31;

// A cell number held within ±2·10^9 (so a neighbour's is too): far cells share the cell at the
// end of the range, which only widens the candidates the exact test sees.
int64_t CellNumber(double v, double side)
{
    // Example: v = -0.5, side 10 gives floor(-0.05) = -1, so cell -1 spans [-10, 0). Callers test
    // Finite first, so v is never NaN here.
    const double c = std::floor(v / side);
    return c > 2e9 ? 2000000000 : (c < -2e9 ? -2000000000 : static_cast<int64_t>(c));
}

bool Finite(const StrokeEnd& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The record sorted when the cells' extent is too wide for a word: the biased key, then the entry.
struct Filed {
    uint64_t key;
    CellEntry entry;
};

}  // namespace

// First each run of ends finds its cells' extent and its finite count. Prefix sums of the counts
// then give each run its own slice of the output, so the runs write without locks and in end
// order. Next the ends are sorted by cell, the cells are cut where the key changes, and last the
// neighbouring ranges of each cell are found row by row.
void EndCells::Build(const StrokeEnd* first, size_t stride, size_t count, float side, int threads)
{
    Clear();
    side_ = side;
    // Cells are at least one unit wide, so a side of 0, below 1 or negative never divides by zero
    // or makes tiny cells; side_ still keeps the value given.
    const double width = std::max(static_cast<double>(side), 1.0);
    const size_t n = count;
    // End e lies stride bytes after end e - 1, so the ends may be fields of larger records.
    const auto point = [&](size_t e) -> const StrokeEnd& {
        return *reinterpret_cast<const StrokeEnd*>(reinterpret_cast<const char*>(first) + e * stride);
    };
    // The cells' extent, found in runs; the ends are then sorted by cell as words of the cell's
    // number in that extent (high) and the end (low), a quarter of the memory of a sort of
    // records. An extent of more cells than a word numbers (ends far apart) sorts records.
    struct Extent {
        int64_t rowMin = INT64_MAX, rowMax = INT64_MIN, columnMin = INT64_MAX, columnMax = INT64_MIN;
        size_t finite = 0;
    };
    const size_t runs = IndexRunCount(n, kMinEndsPerRun, threads);
    std::vector<Extent> extents(runs);
    ForEachNumberedRun(n, runs, threads, [&](size_t r, size_t from, size_t to) {
        Extent& x = extents[r];
        for (size_t e = from; e < to; ++e) {
            const StrokeEnd& p = point(e);
            if (!Finite(p)) continue;
            const int64_t row = CellNumber(p.y, width), column = CellNumber(p.x, width);
            x.rowMin = std::min(x.rowMin, row);
            x.rowMax = std::max(x.rowMax, row);
            x.columnMin = std::min(x.columnMin, column);
            x.columnMax = std::max(x.columnMax, column);
            ++x.finite;
        }
    });
    Extent all;
    // runFirst[r] is where run r's finite ends start: finite counts 3, 0, 5 give 0, 3, 3, 8.
    std::vector<size_t> runFirst(runs + 1, 0);
    for (size_t r = 0; r < runs; ++r) {
        all.rowMin = std::min(all.rowMin, extents[r].rowMin);
        all.rowMax = std::max(all.rowMax, extents[r].rowMax);
        all.columnMin = std::min(all.columnMin, extents[r].columnMin);
        all.columnMax = std::max(all.columnMax, extents[r].columnMax);
        runFirst[r + 1] = runFirst[r] + extents[r].finite;
    }
    const size_t finite = runFirst[runs];
    // With no finite end the extents keep their INT64 sentinels, so both spans are set to 1
    // instead of being taken from them.
    const uint64_t columns = finite == 0 ? 1 : static_cast<uint64_t>(all.columnMax - all.columnMin + 1);
    const uint64_t rowSpan = finite == 0 ? 1 : static_cast<uint64_t>(all.rowMax - all.rowMin + 1);
    // The bias of 2^31 lifts the clamped range of ±2·10^9 above zero within 32 bits, so unsigned
    // key order is row order, then column order.
    const auto keyOf = [&](const StrokeEnd& p) {
        return static_cast<uint64_t>(CellNumber(p.y, width) + kKeyBias) << 32 |
               static_cast<uint64_t>(CellNumber(p.x, width) + kKeyBias);
    };
    // By place in the sorted order: the end, and its cell's key (row, column), read off what
    // was sorted.
    std::vector<uint64_t> words;
    std::vector<Filed> filed;
    std::function<uint32_t(size_t)> endAt;
    std::function<uint64_t(size_t)> keyAt;
    // The compact path needs the cell's number in the extent to fit the high word. Example:
    // columns 100, row 2 and column 5 give cell 205 and the word 205 << 32 | e, so sorting the
    // words sorts by cell, then end.
    if (rowSpan <= uint64_t{0xFFFFFFFF} && columns <= uint64_t{0xFFFFFFFF} && rowSpan * columns <= uint64_t{0xFFFFFFFF}) {
        words.resize(finite);
        ForEachNumberedRun(n, runs, threads, [&](size_t r, size_t from, size_t to) {
            size_t at = runFirst[r];
            for (size_t e = from; e < to; ++e) {
                const StrokeEnd& p = point(e);
                if (!Finite(p)) continue;
                const uint64_t row = static_cast<uint64_t>(CellNumber(p.y, width) - all.rowMin);
                const uint64_t column = static_cast<uint64_t>(CellNumber(p.x, width) - all.columnMin);
                words[at++] = (row * columns + column) << 32 | e;
            }
        });
        SortInRuns(words, std::less<uint64_t>(), threads, kMinEndsPerRun);
        // endAt and keyAt capture words, filed, columns and all by reference, so they are valid
        // only inside this call.
        endAt = [&](size_t i) { return static_cast<uint32_t>(words[i]); };
        // Turns the compact cell back into the biased key both paths share: cell 205 with 100
        // columns gives row rowMin + 2 and column columnMin + 5.
        keyAt = [&](size_t i) {
            const uint64_t cell = words[i] >> 32;
            return static_cast<uint64_t>(static_cast<int64_t>(cell / columns) + all.rowMin + kKeyBias) << 32 |
                   static_cast<uint64_t>(static_cast<int64_t>(cell % columns) + all.columnMin + kKeyBias);
        };
    } else {
        filed.resize(finite);
        ForEachNumberedRun(n, runs, threads, [&](size_t r, size_t from, size_t to) {
            size_t at = runFirst[r];
            for (size_t e = from; e < to; ++e)
                if (Finite(point(e))) filed[at++] = {keyOf(point(e)), {point(e), static_cast<uint32_t>(e)}};
        });
        // Sorting by key, then end, gives the same order as the compact words.
        SortInRuns(filed, [](const Filed& a, const Filed& b) {
            return a.key < b.key || (a.key == b.key && a.entry.end < b.entry.end);
        }, threads, kMinEndsPerRun);
        endAt = [&](size_t i) { return filed[i].entry.end; };
        keyAt = [&](size_t i) { return filed[i].key; };
    }
    entries_.resize(finite);
    std::vector<uint64_t> key;  // by cell: row (high word) and column, each biased
    // A cell begins wherever the key differs from the one before, so key and cellBegin_ gain an
    // item per non-empty cell.
    for (size_t i = 0; i < finite; ++i) {
        const uint64_t k = keyAt(i);
        if (i == 0 || k != key.back()) {
            key.push_back(k);
            cellBegin_.push_back(static_cast<uint32_t>(i));
        }
    }
    cellBegin_.push_back(static_cast<uint32_t>(finite));
    // Ends that are not finite keep kNone, so CellOf and ForEachNear pass them over.
    cellOf_.assign(n, kNone);
    const size_t cells = key.size();
    // Each cell's slots in entries_ and each end's slot in cellOf_ belong to one cell only, so the
    // runs write nothing in common.
    ForEachIndexRun(cells, kMinEndsPerRun / 8, threads, [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c)
            for (uint32_t i = cellBegin_[c]; i < cellBegin_[c + 1]; ++i) {
                const uint32_t e = endAt(i);
                entries_[i] = {point(e), e};
                cellOf_[e] = static_cast<uint32_t>(c);
            }
    });
    // Swapping with empty vectors frees their memory; endAt and keyAt, which read them, are not
    // used after this.
    std::vector<uint64_t>().swap(words);
    std::vector<Filed>().swap(filed);
    // The cells around each cell: its neighbours in its row, and a sweep of each row against
    // the rows above and below, a cursor in each moving right as the row's columns do.
    const auto row = [&](uint32_t c) { return static_cast<int64_t>(key[c] >> 32) - kKeyBias; };
    const auto column = [&](uint32_t c) { return static_cast<int64_t>(key[c] & 0xFFFFFFFFu) - kKeyBias; };
    around_.resize(cells);
    std::vector<uint32_t> rowStart;  // the first cell of each row, then the cell count
    for (uint32_t c = 0; c < cells; ++c)
        if (c == 0 || row(c) != row(c - 1)) rowStart.push_back(c);
    rowStart.push_back(static_cast<uint32_t>(cells));
    const size_t rows = rowStart.size() - 1;
    ForEachIndexRun(rows, 64, threads, [&](size_t fromRow, size_t toRow) {
        for (size_t r = fromRow; r < toRow; ++r) {
            const int64_t at = row(rowStart[r]);
            for (uint32_t c = rowStart[r]; c < rowStart[r + 1]; ++c) {
                Around& a = around_[c];
                // Cells of a row are sorted by column with no repeats, so the cells at columns c -
                // 1 to c + 1 are consecutive. Example: columns 4, 5, 7, and the cell at 5 gets [c
                // - 1, c + 1), as 7 is not next to it.
                a.first[1] = c > rowStart[r] && column(c - 1) == column(c) - 1 ? c - 1 : c;
                a.last[1] = c + 1 < rowStart[r + 1] && column(c + 1) == column(c) + 1 ? c + 2 : c + 1;
            }
            // Side 0 is the row numbered one less, side 2 the row numbered one more.
            for (int side : {0, 2}) {
                const bool exists = side == 0 ? r > 0 && row(rowStart[r - 1]) == at - 1
                                              : r + 1 < rows && row(rowStart[r + 1]) == at + 1;
                if (!exists) {
                    // No adjacent row gives the empty range [c, c).
                    for (uint32_t c = rowStart[r]; c < rowStart[r + 1]; ++c) around_[c].first[side] = around_[c].last[side] = c;
                    continue;
                }
                const uint32_t begin = side == 0 ? rowStart[r - 1] : rowStart[r + 1];
                // For side 2 exists means r + 1 < rows, so rowStart[r + 2] is at worst the closing
                // cell count.
                const uint32_t end = side == 0 ? rowStart[r] : rowStart[r + 2];
                uint32_t k = begin;
                // Columns rise along both rows, so k only moves forward and the sweep is linear.
                // Example: the next row's columns 3, 6, 7, 9 and c at column 7 give k at 6 and
                // last past 7, the cells at 6 and 7.
                for (uint32_t c = rowStart[r]; c < rowStart[r + 1]; ++c) {
                    while (k < end && column(k) < column(c) - 1) ++k;
                    uint32_t last = k;
                    while (last < end && column(last) <= column(c) + 1) ++last;
                    around_[c].first[side] = k;
                    around_[c].last[side] = last;
                }
            }
        }
    });
}

// Swapping with empty vectors frees the memory, where clear() would keep it.
void EndCells::Clear()
{
    side_ = 0.0f;
    std::vector<CellEntry>().swap(entries_);
    std::vector<uint32_t>().swap(cellBegin_);
    std::vector<Around>().swap(around_);
    std::vector<uint32_t>().swap(cellOf_);
}

// The cells and around_ stay as they were, so a cell may be left empty. Ends mapped to kNone leave
// no entry, and new ends that no kept end maps to keep kNone in cellOf_.
void EndCells::Renumber(const std::vector<uint32_t>& newEnd, size_t newEnds, int threads)
{
    // Runs of the cells count the entries they keep, then file them from where the runs
    // before them end, each cell's in the order it had.
    const size_t cells = CellCount();
    const size_t runs = IndexRunCount(cells, kMinEndsPerRun / 8, threads);
    std::vector<uint32_t> runFirst(runs + 1, 0);
    ForEachNumberedRun(cells, runs, threads, [&](size_t r, size_t from, size_t to) {
        uint32_t kept = 0;
        for (uint32_t i = cellBegin_[from]; i < cellBegin_[to]; ++i) kept += newEnd[entries_[i].end] != kNone ? 1 : 0;
        runFirst[r + 1] = kept;
    });
    for (size_t r = 0; r < runs; ++r) runFirst[r + 1] += runFirst[r];
    std::vector<CellEntry> entries(runFirst[runs]);
    std::vector<uint32_t> cellBegin(cells + 1);
    std::vector<uint32_t> cellOf(newEnds, kNone);
    ForEachNumberedRun(cells, runs, threads, [&](size_t r, size_t from, size_t to) {
        uint32_t at = runFirst[r];
        for (size_t c = from; c < to; ++c) {
            // An emptied cell still gets a begin, the same as the next cell's, so its range reads
            // as empty.
            cellBegin[c] = at;
            for (uint32_t i = cellBegin_[c]; i < cellBegin_[c + 1]; ++i) {
                const uint32_t e = newEnd[entries_[i].end];
                if (e == kNone) continue;
                entries[at++] = {entries_[i].at, e};
                cellOf[e] = static_cast<uint32_t>(c);
            }
        }
    });
    cellBegin[cells] = runFirst[runs];
    entries_ = std::move(entries);
    cellBegin_ = std::move(cellBegin);
    cellOf_ = std::move(cellOf);
}

void GroupCells::Clear()
{
    cells_ = nullptr;
    std::vector<GroupEntry>().swap(entries_);
    std::vector<Run>().swap(runs_);
    std::vector<uint32_t>().swap(cellRuns_);
    std::vector<EndNote>().swap(ends_);
}

// Entries of ends whose group is kNone are not copied; their slots stay at the end of their cell,
// in no run. The first pass counts runs per range of cells and the second fills them; partners are
// filled last.
void GroupCells::Build(const EndCells& cells, const std::function<uint32_t(uint32_t end)>& groupOf, int threads)
{
    cells_ = &cells;
    const size_t cellCount = cells.CellCount();
    entries_.resize(cells.EntryCount());
    ends_.assign(cells.EndCount(), EndNote{EndCells::kNone, EndCells::kNone});
    // Runs of the cells count the runs of their cells, then file the entries, each cell's
    // sorted by group (then end), from where the runs before them end.
    const size_t runs = IndexRunCount(cellCount, kMinEndsPerRun / 8, threads);
    std::vector<uint32_t> runFirst(runs + 1, 0);
    // A word is group << 32 | the offset in the cell, so the sort groups a cell's ends and keeps
    // their end order within each group.
    const auto sortCell = [&](uint32_t cell, std::vector<uint64_t>& out) {
        out.clear();
        for (uint32_t i = cells.CellBegin(cell); i < cells.CellEnd(cell); ++i) {
            const uint32_t group = groupOf(cells.Entry(i).end);
            if (group != EndCells::kNone) out.push_back(uint64_t{group} << 32 | (i - cells.CellBegin(cell)));
        }
        std::sort(out.begin(), out.end());
    };
    ForEachNumberedRun(cellCount, runs, threads, [&](size_t r, size_t from, size_t to) {
        std::vector<uint64_t> sorted;
        uint32_t count = 0;
        for (size_t c = from; c < to; ++c) {
            sortCell(static_cast<uint32_t>(c), sorted);
            for (size_t k = 0; k < sorted.size(); ++k) count += k == 0 || sorted[k] >> 32 != sorted[k - 1] >> 32 ? 1 : 0;
        }
        runFirst[r + 1] = count;
    });
    for (size_t r = 0; r < runs; ++r) runFirst[r + 1] += runFirst[r];
    runs_.resize(runFirst[runs]);
    cellRuns_.resize(cellCount + 1);
    ForEachNumberedRun(cellCount, runs, threads, [&](size_t r, size_t from, size_t to) {
        std::vector<uint64_t> sorted;
        uint32_t run = runFirst[r];
        for (size_t c = from; c < to; ++c) {
            const uint32_t cell = static_cast<uint32_t>(c);
            cellRuns_[c] = run;
            sortCell(cell, sorted);
            uint32_t at = cells.CellBegin(cell);
            for (size_t k = 0; k < sorted.size(); ++k) {
                const uint32_t group = static_cast<uint32_t>(sorted[k] >> 32);
                // A new group opens a run, empty until its entries are added.
                if (k == 0 || group != sorted[k - 1] >> 32) runs_[run++] = {group, cell, at, at, at};
                const CellEntry& entry = cells.Entry(cells.CellBegin(cell) + static_cast<uint32_t>(sorted[k]));
                entries_[at] = {entry.at, entry.end, run - 1, EndCells::kNone};
                ends_[entry.end] = {at, run - 1};
                // Every end starts in, so in and end move together.
                runs_[run - 1].in = runs_[run - 1].end = ++at;
            }
        }
    });
    cellRuns_[cellCount] = runFirst[runs];
    // Each entry knows where its partner, the other end of its stroke, is.
    ForEachIndexRun(cellCount, kMinEndsPerRun / 8, threads, [&](size_t from, size_t to) {
        for (uint32_t r = cellRuns_[from]; r < cellRuns_[to]; ++r)
            for (uint32_t i = runs_[r].begin; i < runs_[r].end; ++i) {
                const EndNote& other = ends_[entries_[i].end ^ 1u];
                entries_[i].partner = other.run == EndCells::kNone ? EndCells::kNone : other.place;
            }
    });
}

// Searches the runs of e's cell, as ends_ places are not kept up to date by floods; returns kNone
// when e is not filed in a group.
uint32_t GroupCells::PlaceOf(uint32_t e) const
{
    const uint32_t cell = cells_->CellOf(e);
    if (cell == EndCells::kNone) return EndCells::kNone;
    for (uint32_t r = cellRuns_[cell]; r < cellRuns_[cell + 1]; ++r)
        for (uint32_t i = runs_[r].begin; i < runs_[r].end; ++i)
            if (entries_[i].end == e) return i;
    return EndCells::kNone;
}

// Both callers swap within one run, so each entry's run field stays right.
void GroupCells::Swap(uint32_t a, uint32_t b, bool notes)
{
    // Example of partners of each other: X at a with partner b and Y at b with partner a swap; X,
    // now at b, gets partner a, and Y, now at a, gets partner b.
    if (a == b) return;
    std::swap(entries_[a], entries_[b]);
    for (uint32_t at : {a, b}) {
        GroupEntry& moved = entries_[at];
        if (notes) {
            ends_[moved.end].place = at;
        } else if (moved.partner != EndCells::kNone) {
            // Partners of each other trade places; any other partner is told the new one.
            if (moved.partner == a || moved.partner == b)
                moved.partner = moved.partner == a ? b : a;
            else
                entries_[moved.partner].partner = at;
        }
    }
}

// Taking out an end swaps it with the last end still in its run and shortens the in range; moved
// lists, as (from, to), each end that was moved into the freed place.
GroupCells::Taken GroupCells::TakeOutStroke(uint32_t place)
{
    Taken taken{place, EndCells::kNone, {}, 0};
    const auto takeOut = [&](uint32_t at) {
        Run& run = runs_[entries_[at].run];
        // An end already out stays where it is and moves nothing.
        if (at >= run.in) return at;
        const uint32_t last = --run.in;
        if (last != at) {
            taken.moved[taken.movedCount][0] = last;
            taken.moved[taken.movedCount][1] = at;
            ++taken.movedCount;
        }
        Swap(at, last, false);
        return last;
    };
    taken.end = takeOut(place);
    // Read after the first swap, which has already updated this partner place if either end moved.
    const uint32_t partner = entries_[taken.end].partner;
    if (partner != EndCells::kNone) taken.partner = takeOut(partner);
    return taken;
}

// Swap keeps ends_ notes here and not partner places.
void GroupCells::TakeOut(uint32_t e)
{
    const EndNote note = ends_[e];
    if (note.run == EndCells::kNone) return;
    Run& run = runs_[note.run];
    if (note.place >= run.in) return;
    Swap(note.place, --run.in, true);
}

// The end is swapped into the first place that is out, which then counts as in. Example: begin 10,
// in 13, end 15; an end at 14 moves to 13 and in becomes 14.
void GroupCells::PutBack(uint32_t e)
{
    const EndNote note = ends_[e];
    if (note.run == EndCells::kNone) return;
    Run& run = runs_[note.run];
    if (note.place < run.in) return;
    Swap(note.place, run.in++, true);
}
