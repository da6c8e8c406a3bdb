// StrokeEndNeighbours: listing each end's neighbours once, by the round that takes them in,
// until they are too many; filing the ends in cells for the rounds past that.
//
// The finite ends are filed in cells as wide as the largest tolerance (EndCells); the ends
// within it of an end lie in the 3 × 3 cells around the end's cell. An end's list depends on
// its neighbours alone, so runs of the filed ends are listed on the worker threads side by
// side, in the cells' order (ends near each other one after the other): once to count the
// lists, then, each list's place known, once to file them.
#include "preprocess/stroke_end_neighbours.h"

#include "plotmodel/shape_runs.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The first of the tolerances (not decreasing, at least one) that is not below apart, or their
// count when all are: a bisection that picks a half without a branch, since which half it
// takes cannot be foreseen and a wrong guess costs more than the step.
uint8_t FirstRoundWithin(const std::vector<float>& tolerances, double apart)
{
    const float* base = tolerances.data();
    for (size_t n = tolerances.size(); n > 1;) {
        const size_t half = n / 2;
        base = static_cast<double>(base[half]) < apart ? base + half : base;
        n -= half;
    }
    return static_cast<uint8_t>((base - tolerances.data()) + (static_cast<double>(*base) < apart ? 1 : 0));
}

// The fewest ends a run of work on a worker thread takes: fewer cost more to hand over than
// they take to work on.
constexpr size_t kMinEndsPerRun = size_t{1} << 14;
// The cells of a round are this much wider than its tolerance, so the next rounds use them too.
constexpr float kCellGrowth = 1.25f;

// The larger per-axis distance of two points: within a tolerance exactly when at most it.
double Apart(const StrokeEnd& a, const StrokeEnd& b)
{
    return std::max(std::fabs(static_cast<double>(a.x) - b.x), std::fabs(static_cast<double>(a.y) - b.y));
}

}  // namespace

StrokeEndNeighbours::StrokeEndNeighbours(std::vector<StrokeEnd> ends, std::vector<float> tolerances, int threads)
    : entries_(ends.size()), tolerances_(std::move(tolerances)), threads_(std::max(threads, 1))
{
    const size_t n = ends.size();
    const size_t rounds = tolerances_.size();
    const uint8_t never = static_cast<uint8_t>(rounds);
    // Ends past the limit of listed ends are all answered from the cells.
    const uint8_t unlisted = n > kMaxListedEnds ? 0 : never;
    ForEachIndexRun(n, kMinEndsPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t e = from; e < to; ++e) {
            entries_[e].at = ends[e];
            entries_[e].crowdedFrom = unlisted;
        }
    });
    firstCrowded_ = rounds == 0 ? 0 : unlisted;
    if (rounds == 0 || unlisted == 0) {
        PrepareRound(0);
        return;
    }
    const float maxTol = tolerances_.back();
    EndCells listing;
    listing.Build(ends, maxTol, threads_);
    std::vector<StrokeEnd>().swap(ends);

    // Each filed end's neighbours within the largest tolerance: counted, the round that makes
    // the end crowded found (the round of its (K+1)-th nearest neighbour), and the listed ones
    // filed in its record, sorted by round, then by end.
    const auto list = [&](bool fill) {
        ForEachIndexRun(listing.EntryCount(), kMinEndsPerRun, threads_, [&](size_t from, size_t to) {
            std::vector<double> apart;
            std::vector<uint64_t> listed;
            for (size_t i = from; i < to; ++i) {
                const uint32_t e = listing.Entry(static_cast<uint32_t>(i)).end;
                EndEntry& q = entries_[e];
                if (fill && q.count == 0) continue;  // no neighbour
                const StrokeEnd at = q.at;
                if (!fill) {
                    apart.clear();
                    listing.ForEachNear(e, [&](const CellEntry& o) {
                        if (o.end != e && Within(o.at, at, maxTol)) apart.push_back(Apart(o.at, at));
                    });
                    if (apart.size() > kListedNeighbours) {
                        std::nth_element(apart.begin(), apart.begin() + kListedNeighbours, apart.end());
                        q.crowdedFrom = FirstRoundWithin(tolerances_, apart[kListedNeighbours]);
                        const double widest = q.crowdedFrom == 0 ? -1.0 : tolerances_[q.crowdedFrom - 1u];
                        q.count = static_cast<uint8_t>(
                            std::count_if(apart.begin(), apart.end(), [&](double d) { return d <= widest; }));
                    } else {
                        q.count = static_cast<uint8_t>(apart.size());
                    }
                    continue;
                }
                listed.clear();
                listing.ForEachNear(e, [&](const CellEntry& o) {
                    if (o.end == e || !Within(o.at, at, maxTol)) return;
                    const uint8_t round = FirstRoundWithin(tolerances_, Apart(o.at, at));
                    if (round < q.crowdedFrom) listed.push_back(uint64_t{round} << 32 | o.end);
                });
                std::sort(listed.begin(), listed.end());
                uint32_t k = 0;
                for (const uint64_t entry : listed)
                    File(q, near_.get(), k++, static_cast<uint32_t>(entry) << kRoundBits | static_cast<uint32_t>(entry >> 32));
            }
        });
    };
    list(false);
    // Lists of ends that follow each other lie side by side (the rounds read them in about
    // that order).
    uint32_t total = 0;
    for (EndEntry& entry : entries_) {
        entry.first = total;
        total += Overflow(entry.count);
        firstCrowded_ = std::min<size_t>(firstCrowded_, entry.crowdedFrom);
    }
    // Every entry is written by the filing.
    near_ = std::make_unique_for_overwrite<uint32_t[]>(total);
    list(true);
    // Cells of the largest tolerance are those the first crowded round would file.
    if (firstCrowded_ < rounds && std::min(maxTol, tolerances_[firstCrowded_] * kCellGrowth) >= maxTol) {
        cells_ = std::move(listing);
        ++cellsVersion_;
    }
    PrepareRound(0);
}

void StrokeEndNeighbours::PrepareRound(size_t round)
{
    if (round >= tolerances_.size() || firstCrowded_ > round) return;
    const float tol = tolerances_[round];
    if (!cells_.Empty() && cells_.Side() >= tol) return;
    std::vector<StrokeEnd> points(entries_.size());
    ForEachIndexRun(points.size(), kMinEndsPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t e = from; e < to; ++e) points[e] = entries_[e].at;
    });
    cells_.Build(points, std::max(tol, std::min(tolerances_.back(), tol * kCellGrowth)), threads_);
    ++cellsVersion_;
}

void StrokeEndNeighbours::KeepStrokes(const std::vector<uint32_t>& kept)
{
    std::vector<uint32_t> newEnd(entries_.size(), EndCells::kNone);
    ForEachIndexRun(kept.size(), kMinEndsPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            newEnd[2 * kept[i]] = static_cast<uint32_t>(2 * i);
            newEnd[2 * kept[i] + 1] = static_cast<uint32_t>(2 * i + 1);
        }
    });
    const size_t newEnds = 2 * kept.size();
    const auto oldEnd = [&](size_t e) { return 2 * kept[e / 2] + static_cast<uint32_t>(e % 2); };
    std::vector<EndEntry> entries(newEnds);
    // Runs of the new ends on the worker threads: each sums the room its ends' lists took (a
    // list only loses ends), then files the lists from where the runs before it end. A list
    // keeps the room it had, so only the old records are read to count.
    const size_t runs = IndexRunCount(newEnds, kMinEndsPerRun, threads_);
    const auto inRuns = [&](const std::function<void(size_t, size_t, size_t)>& work) {
        ForEachNumberedRun(newEnds, runs, threads_, work);
    };
    std::vector<uint32_t> runFirst(runs + 1, 0);
    std::vector<size_t> runCrowded(runs, tolerances_.size());
    inRuns([&](size_t r, size_t from, size_t to) {
        uint32_t overflow = 0;
        for (size_t e = from; e < to; ++e) overflow += Overflow(entries_[oldEnd(e)].count);
        runFirst[r + 1] = overflow;
    });
    for (size_t r = 0; r < runs; ++r) runFirst[r + 1] += runFirst[r];
    auto near = std::make_unique_for_overwrite<uint32_t[]>(runFirst[runs]);
    // The list keeps its order by round; ends forgotten drop out of it.
    inRuns([&](size_t r, size_t from, size_t to) {
        uint32_t at = runFirst[r];
        for (size_t e = from; e < to; ++e) {
            const EndEntry& old = entries_[oldEnd(e)];
            entries[e].at = old.at;
            entries[e].first = at;
            entries[e].crowdedFrom = old.crowdedFrom;
            runCrowded[r] = std::min<size_t>(runCrowded[r], old.crowdedFrom);
            at += Overflow(old.count);
            uint32_t k = 0;
            ForEachListed(old, [&](uint32_t entry) {
                const uint32_t now = newEnd[entry >> kRoundBits];
                if (now != EndCells::kNone) File(entries[e], near.get(), k++, now << kRoundBits | (entry & kRoundMask));
                return true;
            });
            entries[e].count = static_cast<uint8_t>(k);
        }
    });
    entries_ = std::move(entries);
    near_ = std::move(near);
    firstCrowded_ = tolerances_.size();
    for (size_t crowded : runCrowded) firstCrowded_ = std::min(firstCrowded_, crowded);
    // The cells are filed again, by the new numbers, when a round needs them.
    cells_.Clear();
    ++cellsVersion_;
}
