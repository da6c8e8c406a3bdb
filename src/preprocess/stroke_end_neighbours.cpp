// StrokeEndNeighbours: listing each end's neighbours once, by the round that takes them in,
// until they are too many; filing the ends in cells for the rounds past that.
//
// The finite ends are filed in cells as wide as the largest tolerance (EndCells); the ends
// within it of an end lie in the 3 × 3 cells around the end's cell. An end's list depends on
// its neighbours alone, so runs of the filed ends are listed on the worker threads side by
// side, in the cells' order (ends near each other one after the other): once to count the
// lists, then, each list's place known, once to file them.
#include "preprocess/stroke_end_neighbours.h"

#include "platform/freed_memory.h"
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
// Ends listed between two questions whether to go on.
constexpr size_t kEndsPerPoll = 4096;
// The cells of a round are this much wider than its tolerance, so the next rounds use them too.
constexpr float kCellGrowth = 1.25f;
// Cells cost about as much for a few crowded ends as for all: they are filed from the first
// round at which this share of the ends is crowded. An end crowded before lists its
// neighbours up to that round instead, when they are at most kMostListedWhileRare.
constexpr size_t kEndsPerCrowdedForCells = 64;
constexpr uint32_t kMostListedWhileRare = 255;

// The larger per-axis distance of two points: within a tolerance exactly when at most it.
double Apart(const StrokeEnd& a, const StrokeEnd& b)
{
    return std::max(std::fabs(static_cast<double>(a.x) - b.x), std::fabs(static_cast<double>(a.y) - b.y));
}

}  // namespace

StrokeEndNeighbours::StrokeEndNeighbours(std::vector<StrokeEnd> ends, std::vector<float> tolerances, int threads,
                                         const std::function<bool()>& goOn)
    : entries_(ends.size()), tolerances_(std::move(tolerances)), threads_(std::max(threads, 1))
{
    // Asked between the steps of the listing too, each a fraction of a second on millions of
    // ends.
    const auto stop = [&] {
        complete_ = complete_ && (!goOn || goOn());
        return !complete_;
    };
    if (stop()) return;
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
        SumUpStrokes();
        PrepareRound(0);
        return;
    }
    // Two levels: an end with more neighbours than a list holds within a middle tolerance
    // (the widest up to half the largest) is listed from cells that wide, a quarter of the
    // area; the others, from cells of the largest tolerance. Dense ends (most of a dense
    // sheet's) are decided at the first level.
    size_t middle = rounds;
    for (size_t r = 0; r + 1 < rounds; ++r)
        if (tolerances_[r] <= tolerances_.back() / 2) middle = r;
    const std::vector<size_t> levels = middle < rounds ? std::vector<size_t>{middle, rounds - 1} : std::vector<size_t>{rounds - 1};
    // By end: the level it is listed at (levels.size() while undecided; an end that is no
    // finite point has no neighbour to list).
    std::vector<uint8_t> level(n);
    ForEachIndexRun(n, kMinEndsPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t e = from; e < to; ++e) level[e] = Within(ends[e], ends[e], 0.0f) ? static_cast<uint8_t>(levels.size()) : 0;
    });
    std::vector<EndCells> cells(levels.size());
    if (stop()) return;
    // Each end's neighbours within a level's tolerance: counted, the round that makes the end
    // crowded found (the round of its (K+1)-th nearest neighbour), and the listed ones filed in
    // its record, sorted by round, then by end. The ends are taken in the cells' order, so
    // ends near each other follow each other.
    const auto list = [&](size_t at, bool fill) {
        const EndCells& filed = cells[at];
        const size_t last = levels[at];
        const float widest = tolerances_[last];
        const size_t entries = filed.EntryCount();
        const size_t runs = IndexRunCount(entries, kMinEndsPerRun, threads_);
        const bool finished = RunShapeRuns(static_cast<int>(runs), threads_, [&](int run, ShapeRunControl& control) {
            const size_t from = entries * static_cast<size_t>(run) / runs, to = entries * static_cast<size_t>(run + 1) / runs;
            std::vector<double> apart;
            std::vector<uint64_t> listed;
            for (size_t i = from; i < to; ++i) {
                if (i % kEndsPerPoll == 0 && !control.Next()) return;
                const uint32_t e = filed.Entry(static_cast<uint32_t>(i)).end;
                const StrokeEnd point = filed.Entry(static_cast<uint32_t>(i)).at;
                EndEntry& q = entries_[e];
                if (!fill) {
                    if (level[e] < at) continue;  // decided at a level before
                    apart.clear();
                    filed.ForEachNear(e, [&](const CellEntry& o) {
                        if (o.end != e && Within(o.at, point, widest)) apart.push_back(Apart(o.at, point));
                    });
                    if (apart.size() > kListedNeighbours) {
                        std::nth_element(apart.begin(), apart.begin() + kListedNeighbours, apart.end());
                        q.crowdedFrom = FirstRoundWithin(tolerances_, apart[kListedNeighbours]);
                        const double within = q.crowdedFrom == 0 ? -1.0 : tolerances_[q.crowdedFrom - 1u];
                        q.count = static_cast<uint8_t>(
                            std::count_if(apart.begin(), apart.end(), [&](double d) { return d <= within; }));
                        level[e] = static_cast<uint8_t>(at);
                    } else if (last + 1 == rounds) {
                        q.count = static_cast<uint8_t>(apart.size());
                        level[e] = static_cast<uint8_t>(at);
                    }
                    continue;
                }
                if (level[e] != at || q.count == 0) continue;
                listed.clear();
                // The listed neighbours are those within the round before the end is crowded.
                const float within = q.crowdedFrom == rounds ? widest : tolerances_[q.crowdedFrom - 1u];
                filed.ForEachNear(e, [&](const CellEntry& o) {
                    if (o.end == e || !Within(o.at, point, within)) return;
                    listed.push_back(uint64_t{FirstRoundWithin(tolerances_, Apart(o.at, point))} << 32 | o.end);
                });
                std::sort(listed.begin(), listed.end());
                uint32_t k = 0;
                for (const uint64_t entry : listed)
                    File(q, near_.get(), k++, static_cast<uint32_t>(entry) << kRoundBits | static_cast<uint32_t>(entry >> 32));
            }
        }, [&](int64_t) { return !goOn || goOn(); });
        complete_ = complete_ && finished;
    };
    // After the first level's count: the ends crowded before the round from which crowded
    // ends are common enough for cells (no later than the first level's round plus one) list
    // their neighbours up to it, when few enough, and are crowded from it.
    const auto postponeRareCrowding = [&] {
        std::vector<size_t> crowdedAt(rounds + 1, 0);
        for (const EndEntry& q : entries_) ++crowdedAt[q.crowdedFrom];
        size_t cellsFrom = levels[0] + 1, crowded = 0;
        for (size_t r = 0; r <= levels[0]; ++r) {
            crowded += crowdedAt[r];
            if (crowded * kEndsPerCrowdedForCells >= n) {
                cellsFrom = r;
                break;
            }
        }
        if (cellsFrom == 0) return;
        const float within = tolerances_[cellsFrom - 1];
        ForEachIndexRun(n, kMinEndsPerRun, threads_, [&](size_t from, size_t to) {
            for (size_t e = from; e < to; ++e) {
                EndEntry& q = entries_[e];
                if (q.crowdedFrom >= cellsFrom) continue;
                uint32_t count = 0;
                cells[0].ForEachNear(static_cast<uint32_t>(e), [&](const CellEntry& o) {
                    count += o.end != e && Within(o.at, q.at, within) ? 1 : 0;
                });
                if (count > kMostListedWhileRare) continue;
                q.crowdedFrom = static_cast<uint8_t>(cellsFrom);
                q.count = static_cast<uint8_t>(count);
            }
        });
    };
    // Level by level: the ends counted, those decided there given their room in the overflow
    // (in end order, so the lists of ends that follow each other lie side by side, as the
    // rounds read them), then filed; the level's cells go before the next are made.
    uint32_t total = 0;
    for (size_t at = 0; at < levels.size(); ++at) {
        // The last level's cells are needed only for the ends still undecided.
        if (at > 0 && std::none_of(level.begin(), level.end(), [&](uint8_t l) { return l == levels.size(); })) break;
        if (at > 0) cells[at - 1].Clear();
        cells[at].Build(ends.data(), sizeof(StrokeEnd), n, tolerances_[levels[at]], threads_);
        if (stop()) return;
        list(at, false);
        if (!complete_) return;
        if (at == 0) postponeRareCrowding();
        const uint32_t before = total;
        for (size_t e = 0; e < n; ++e) {
            if (level[e] != at) continue;
            entries_[e].first = total;
            total += Overflow(entries_[e].count);
        }
        // Every new entry is written by the filing.
        auto near = std::make_unique_for_overwrite<uint32_t[]>(total);
        if (before > 0) std::copy(near_.get(), near_.get() + before, near.get());
        near_ = std::move(near);
        nearRoom_ = total;
        list(at, true);
        if (!complete_) return;
    }
    std::vector<StrokeEnd>().swap(ends);
    for (const EndEntry& entry : entries_) firstCrowded_ = std::min<size_t>(firstCrowded_, entry.crowdedFrom);
    SumUpStrokes();
    // Cells of the largest tolerance are those the first crowded round would file.
    EndCells& widest = cells.back();
    if (!widest.Empty() && firstCrowded_ < rounds &&
        std::min(tolerances_.back(), tolerances_[firstCrowded_] * kCellGrowth) >= tolerances_.back()) {
        cells_ = std::move(widest);
        ++cellsVersion_;
    }
    PrepareRound(0);
}

void StrokeEndNeighbours::SumUpStrokes()
{
    const size_t strokes = entries_.size() / 2;
    strokeNewRounds_.resize(strokes);
    strokeCrowdedFrom_.resize(strokes);
    const size_t rounds = tolerances_.size();
    const size_t runs = IndexRunCount(strokes, kMinEndsPerRun, threads_);
    std::vector<std::vector<size_t>> crowded(runs, std::vector<size_t>(rounds + 1, 0));
    std::vector<std::vector<uint64_t>> room(runs, std::vector<uint64_t>(rounds + 1, 0));
    ForEachNumberedRun(strokes, runs, threads_, [&](size_t r, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            for (size_t e : {2 * i, 2 * i + 1}) {
                const size_t at = std::min<size_t>(entries_[e].crowdedFrom, rounds);
                ++crowded[r][at];
                room[r][at] += Overflow(entries_[e].count);
            }
            strokeCrowdedFrom_[i] = std::min(entries_[2 * i].crowdedFrom, entries_[2 * i + 1].crowdedFrom);
            uint64_t newRounds = 0;
            for (size_t e : {2 * i, 2 * i + 1})
                ForEachListed(entries_[e], [&](uint32_t entry) {
                    newRounds |= uint64_t{1} << (entry & kRoundMask);
                    return true;
                });
            strokeNewRounds_[i] = newRounds;
        }
    });
    crowdedBy_.assign(std::max<size_t>(rounds, 1), 0);
    roomCrowdedBy_.assign(std::max<size_t>(rounds, 1), 0);
    listRoom_ = 0;
    for (size_t k = 0; k < runs; ++k) {
        for (size_t r = 0; r < rounds; ++r) {
            crowdedBy_[r] += crowded[k][r];
            roomCrowdedBy_[r] += room[k][r];
        }
        for (const uint64_t u : room[k]) listRoom_ += u;
    }
    for (size_t r = 1; r < rounds; ++r) {
        crowdedBy_[r] += crowdedBy_[r - 1];
        roomCrowdedBy_[r] += roomCrowdedBy_[r - 1];
    }
}

void StrokeEndNeighbours::GatherLists(size_t fromRound)
{
    const size_t n = entries_.size();
    const size_t runs = IndexRunCount(n, kMinEndsPerRun, threads_);
    const auto read = [fromRound](const EndEntry& entry) { return fromRound < entry.crowdedFrom; };
    std::vector<uint64_t> runFirst(runs + 1, 0);
    ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
        for (size_t e = from; e < to; ++e)
            if (read(entries_[e])) runFirst[r + 1] += Overflow(entries_[e].count);
    });
    for (size_t r = 0; r < runs; ++r) runFirst[r + 1] += runFirst[r];
    auto near = std::make_unique_for_overwrite<uint32_t[]>(runFirst[runs]);
    ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
        uint64_t at = runFirst[r];
        for (size_t e = from; e < to; ++e) {
            EndEntry& entry = entries_[e];
            if (!read(entry)) {
                entry.count = 0;
                continue;
            }
            const uint32_t room = Overflow(entry.count);
            std::copy(near_.get() + entry.first, near_.get() + entry.first + room, near.get() + at);
            entry.first = static_cast<uint32_t>(at);
            at += room;
        }
    });
    near_ = std::move(near);
    nearRoom_ = runFirst[runs];
    // The lists dropped were of ends crowded by fromRound: the summary by stroke still names
    // their rounds, which no round from fromRound on asks of a stroke with such an end.
    const uint64_t dropped = roomCrowdedBy_.empty() ? 0 : roomCrowdedBy_[std::min(fromRound, roomCrowdedBy_.size() - 1)];
    listRoom_ -= dropped;
    for (uint64_t& r : roomCrowdedBy_) r = r > dropped ? r - dropped : 0;
}

void StrokeEndNeighbours::PrepareRound(size_t round)
{
    if (round >= tolerances_.size() || firstCrowded_ > round || entries_.empty()) return;
    // On a dense sheet most ends are crowded by the last rounds, and their lists, the larger
    // part of the room, are read no more.
    if (2 * (listRoom_ - roomCrowdedBy_[round]) < nearRoom_) {
        GatherLists(round);
        // The room let go of is hundreds of MB on a dense sheet: it goes back before the
        // round's cells are filed.
        ReleaseFreedMemory();
    }
    const float tol = tolerances_[round];
    if (!cells_.Empty() && cells_.Side() >= tol) return;
    cells_.Build(&entries_.data()->at, sizeof(EndEntry), entries_.size(),
                 std::max(tol, std::min(tolerances_.back(), tol * kCellGrowth)), threads_);
    ++cellsVersion_;
}

void StrokeEndNeighbours::KeepStrokes(const std::vector<uint32_t>& kept, size_t fromRound)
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
    // Each list is renumbered where it lies, the runs of the new ends on the worker threads:
    // it keeps its order by round, ends forgotten drop out of it (a list only loses ends, so
    // each entry goes to a place not after the one it is read from), and a list no round from
    // fromRound on reads (its end crowded by then) is dropped.
    const size_t runs = IndexRunCount(newEnds, kMinEndsPerRun, threads_);
    std::vector<size_t> runCrowded(runs, tolerances_.size());
    ForEachNumberedRun(newEnds, runs, threads_, [&](size_t r, size_t from, size_t to) {
        for (size_t e = from; e < to; ++e) {
            const EndEntry& old = entries_[oldEnd(e)];
            EndEntry& now = entries[e];
            now.at = old.at;
            now.first = old.first;
            now.crowdedFrom = old.crowdedFrom;
            runCrowded[r] = std::min<size_t>(runCrowded[r], old.crowdedFrom);
            if (fromRound >= old.crowdedFrom) continue;
            uint32_t k = 0;
            ForEachListed(old, [&](uint32_t entry) {
                const uint32_t renumbered = newEnd[entry >> kRoundBits];
                if (renumbered != EndCells::kNone) File(now, near_.get(), k++, renumbered << kRoundBits | (entry & kRoundMask));
                return true;
            });
            now.count = static_cast<uint8_t>(k);
        }
    });
    entries_ = std::move(entries);
    firstCrowded_ = tolerances_.size();
    for (size_t crowded : runCrowded) firstCrowded_ = std::min(firstCrowded_, crowded);
    SumUpStrokes();
    // When most of the room lies unused, the lists are gathered into room of their size.
    if (2 * listRoom_ < nearRoom_) GatherLists(fromRound);
    // The cells keep their ends under the new numbers.
    if (!cells_.Empty()) cells_.Renumber(newEnd, newEnds, threads_);
    ++cellsVersion_;
}
