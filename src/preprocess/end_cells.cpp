// EndCells and LiveCells: filing ends by cell on the worker threads, and taking them out.
#include "preprocess/end_cells.h"

#include "plotmodel/shape_runs.h"
#include "plotmodel/sort_in_runs.h"

#include <algorithm>
#include <cmath>

namespace {

// The fewest ends a run of work on a worker thread takes.
constexpr size_t kMinEndsPerRun = size_t{1} << 14;
// Cell numbers are biased into unsigned words, so a key sorts by row, then column.
constexpr int64_t kKeyBias = int64_t{1} << 31;

// A cell number held within ±2·10^9 (so a neighbour's is too): far cells share the cell at the
// end of the range, which only widens the candidates the exact test sees.
int64_t CellNumber(double v, double side)
{
    const double c = std::floor(v / side);
    return c > 2e9 ? 2000000000 : (c < -2e9 ? -2000000000 : static_cast<int64_t>(c));
}

bool Finite(const StrokeEnd& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

struct Filed {
    uint64_t key;
    CellEntry entry;
};

}  // namespace

void EndCells::Build(const std::vector<StrokeEnd>& points, float side, int threads)
{
    Clear();
    side_ = side;
    const double width = std::max(static_cast<double>(side), 1.0);
    const size_t n = points.size();
    const auto keyOf = [&](const StrokeEnd& p) {
        return static_cast<uint64_t>(CellNumber(p.y, width) + kKeyBias) << 32 |
               static_cast<uint64_t>(CellNumber(p.x, width) + kKeyBias);
    };
    // Runs of the ends count their finite ones, then file them from where the runs before end.
    const size_t runs = IndexRunCount(n, kMinEndsPerRun, threads);
    std::vector<size_t> runFirst(runs + 1, 0);
    ForEachNumberedRun(n, runs, threads, [&](size_t r, size_t from, size_t to) {
        runFirst[r + 1] = static_cast<size_t>(std::count_if(points.begin() + static_cast<ptrdiff_t>(from),
                                                            points.begin() + static_cast<ptrdiff_t>(to), Finite));
    });
    for (size_t r = 0; r < runs; ++r) runFirst[r + 1] += runFirst[r];
    std::vector<Filed> filed(runFirst[runs]);
    ForEachNumberedRun(n, runs, threads, [&](size_t r, size_t from, size_t to) {
        size_t at = runFirst[r];
        for (size_t e = from; e < to; ++e)
            if (Finite(points[e])) filed[at++] = {keyOf(points[e]), {points[e], static_cast<uint32_t>(e)}};
    });
    SortInRuns(filed, [](const Filed& a, const Filed& b) {
        return a.key < b.key || (a.key == b.key && a.entry.end < b.entry.end);
    }, threads, kMinEndsPerRun);
    entries_.resize(filed.size());
    std::vector<uint64_t> key;  // by cell: row (high word) and column, each biased
    for (size_t i = 0; i < filed.size(); ++i) {
        if (i == 0 || filed[i].key != filed[i - 1].key) {
            key.push_back(filed[i].key);
            cellBegin_.push_back(static_cast<uint32_t>(i));
        }
    }
    cellBegin_.push_back(static_cast<uint32_t>(filed.size()));
    cellOf_.assign(n, kNone);
    const size_t cells = key.size();
    ForEachIndexRun(cells, kMinEndsPerRun / 8, threads, [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c)
            for (uint32_t i = cellBegin_[c]; i < cellBegin_[c + 1]; ++i) {
                entries_[i] = filed[i].entry;
                cellOf_[filed[i].entry.end] = static_cast<uint32_t>(c);
            }
    });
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
                a.first[1] = c > rowStart[r] && column(c - 1) == column(c) - 1 ? c - 1 : c;
                a.last[1] = c + 1 < rowStart[r + 1] && column(c + 1) == column(c) + 1 ? c + 2 : c + 1;
            }
            for (int side : {0, 2}) {
                const bool exists = side == 0 ? r > 0 && row(rowStart[r - 1]) == at - 1
                                              : r + 1 < rows && row(rowStart[r + 1]) == at + 1;
                if (!exists) {
                    for (uint32_t c = rowStart[r]; c < rowStart[r + 1]; ++c) around_[c].first[side] = around_[c].last[side] = c;
                    continue;
                }
                const uint32_t begin = side == 0 ? rowStart[r - 1] : rowStart[r + 1];
                const uint32_t end = side == 0 ? rowStart[r] : rowStart[r + 2];
                uint32_t k = begin;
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

void EndCells::Clear()
{
    side_ = 0.0f;
    std::vector<CellEntry>().swap(entries_);
    std::vector<uint32_t>().swap(cellBegin_);
    std::vector<Around>().swap(around_);
    std::vector<uint32_t>().swap(cellOf_);
}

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

void LiveCells::Attach(const EndCells& cells, uint64_t version, const std::function<bool(uint32_t end)>& gone,
                       int threads)
{
    cells_ = &cells;
    version_ = version;
    const size_t count = cells.EntryCount(), cellCount = cells.CellCount();
    entries_.resize(count);
    in_.resize(cellCount);
    kept_.resize(cellCount);
    ends_.assign(cells.EndCount(), EndNote{EndCells::kNone, EndCells::kNone});
    // Each cell's ends kept first, then those dropped.
    ForEachIndexRun(cellCount, kMinEndsPerRun / 8, threads, [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c) {
            const uint32_t cell = static_cast<uint32_t>(c);
            uint32_t kept = cells.CellBegin(cell), dropped = cells.CellEnd(cell);
            for (uint32_t i = cells.CellBegin(cell); i < cells.CellEnd(cell); ++i) {
                const CellEntry& entry = cells.Entry(i);
                const uint32_t at = gone(entry.end) ? --dropped : kept++;
                entries_[at] = entry;
                ends_[entry.end] = {at, cell};
            }
            in_[c] = kept_[c] = kept;
        }
    });
}

void LiveCells::Reset(int threads)
{
    ForEachIndexRun(in_.size(), kMinEndsPerRun, threads, [&](size_t from, size_t to) {
        std::copy(kept_.begin() + static_cast<ptrdiff_t>(from), kept_.begin() + static_cast<ptrdiff_t>(to),
                  in_.begin() + static_cast<ptrdiff_t>(from));
    });
}

void LiveCells::Swap(uint32_t a, uint32_t b)
{
    std::swap(entries_[a], entries_[b]);
    ends_[entries_[a].end].place = a;
    ends_[entries_[b].end].place = b;
}

void LiveCells::TakeOut(uint32_t e)
{
    const EndNote note = ends_[e];
    if (note.cell == EndCells::kNone || note.place >= in_[note.cell]) return;
    Swap(note.place, --in_[note.cell]);
}

void LiveCells::PutBack(uint32_t e)
{
    const EndNote note = ends_[e];
    if (note.cell == EndCells::kNone || note.place < in_[note.cell] || note.place >= kept_[note.cell]) return;
    Swap(note.place, in_[note.cell]++);
}

void LiveCells::Drop(uint32_t e)
{
    const uint32_t cell = ends_[e].cell;
    if (cell == EndCells::kNone) return;
    TakeOut(e);
    const uint32_t at = ends_[e].place;
    if (at >= kept_[cell]) return;
    Swap(at, --kept_[cell]);
}
