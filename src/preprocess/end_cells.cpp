// EndCells and LiveCells: filing ends by cell on the worker threads, and taking them out.
#include "preprocess/end_cells.h"

#include "plotmodel/shape_runs.h"
#include "plotmodel/sort_in_runs.h"

#include <algorithm>
#include <cmath>

namespace {

// The fewest ends a run of work on a worker thread takes.
constexpr size_t kMinEndsPerRun = size_t{1} << 14;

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
    for (size_t i = 0; i < filed.size(); ++i) {
        if (i == 0 || filed[i].key != filed[i - 1].key) {
            key_.push_back(filed[i].key);
            cellBegin_.push_back(static_cast<uint32_t>(i));
        }
    }
    cellBegin_.push_back(static_cast<uint32_t>(filed.size()));
    cellOf_.assign(n, kNone);
    const size_t cells = key_.size();
    ForEachIndexRun(cells, kMinEndsPerRun / 8, threads, [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c)
            for (uint32_t i = cellBegin_[c]; i < cellBegin_[c + 1]; ++i) {
                entries_[i] = filed[i].entry;
                cellOf_[filed[i].entry.end] = static_cast<uint32_t>(c);
            }
    });
    // The rows above and below each cell: a sweep of each row against its neighbour rows, a
    // cursor in each moving right as the row's columns do.
    below_.resize(cells);
    above_.resize(cells);
    std::vector<uint32_t> rowStart;  // the first cell of each row, then the cell count
    for (uint32_t c = 0; c < cells; ++c)
        if (c == 0 || Row(c) != Row(c - 1)) rowStart.push_back(c);
    rowStart.push_back(static_cast<uint32_t>(cells));
    const size_t rows = rowStart.size() - 1;
    for (size_t r = 0; r < rows; ++r) {
        const int64_t row = Row(rowStart[r]);
        for (int side : {0, 2}) {
            std::vector<uint32_t>& near = side == 0 ? below_ : above_;
            const bool exists = side == 0 ? r > 0 && Row(rowStart[r - 1]) == row - 1
                                          : r + 1 < rows && Row(rowStart[r + 1]) == row + 1;
            if (!exists) {
                for (uint32_t c = rowStart[r]; c < rowStart[r + 1]; ++c) near[c] = c;
                continue;
            }
            uint32_t k = side == 0 ? rowStart[r - 1] : rowStart[r + 1];
            const uint32_t end = side == 0 ? rowStart[r] : rowStart[r + 2];
            for (uint32_t c = rowStart[r]; c < rowStart[r + 1]; ++c) {
                while (k < end && Column(k) < Column(c) - 1) ++k;
                near[c] = k;
            }
        }
    }
}

void EndCells::Clear()
{
    side_ = 0.0f;
    std::vector<CellEntry>().swap(entries_);
    std::vector<uint64_t>().swap(key_);
    std::vector<uint32_t>().swap(cellBegin_);
    std::vector<uint32_t>().swap(below_);
    std::vector<uint32_t>().swap(above_);
    std::vector<uint32_t>().swap(cellOf_);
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
    place_.assign(cells.EndCount(), EndCells::kNone);
    // Each cell's ends kept first, then those dropped.
    ForEachIndexRun(cellCount, kMinEndsPerRun / 8, threads, [&](size_t from, size_t to) {
        for (size_t c = from; c < to; ++c) {
            const uint32_t cell = static_cast<uint32_t>(c);
            uint32_t kept = cells.CellBegin(cell), dropped = cells.CellEnd(cell);
            for (uint32_t i = cells.CellBegin(cell); i < cells.CellEnd(cell); ++i) {
                const CellEntry& entry = cells.Entry(i);
                const uint32_t at = gone(entry.end) ? --dropped : kept++;
                entries_[at] = entry;
                place_[entry.end] = at;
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
    place_[entries_[a].end] = a;
    place_[entries_[b].end] = b;
}

void LiveCells::TakeOut(uint32_t e)
{
    const uint32_t cell = cells_->CellOf(e);
    if (cell == EndCells::kNone) return;
    const uint32_t at = place_[e];
    if (at >= in_[cell]) return;
    Swap(at, --in_[cell]);
}

void LiveCells::PutBack(uint32_t e)
{
    const uint32_t cell = cells_->CellOf(e);
    if (cell == EndCells::kNone) return;
    const uint32_t at = place_[e];
    if (at < in_[cell] || at >= kept_[cell]) return;
    Swap(at, in_[cell]++);
}

void LiveCells::Drop(uint32_t e)
{
    const uint32_t cell = cells_->CellOf(e);
    if (cell == EndCells::kNone) return;
    TakeOut(e);
    const uint32_t at = place_[e];
    if (at >= kept_[cell]) return;
    Swap(at, --kept_[cell]);
}
