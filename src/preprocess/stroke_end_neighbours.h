// StrokeEndNeighbours: the ends of a set of strokes, each with the other ends within the
// tolerances of a widening sequence of rounds, so the ends within a round's tolerance are read
// off a short list, or off the cells of that round, without a distance test on the others.
//
// End 2·i is the first point of stroke i, end 2·i + 1 its last point; coordinates are plotter
// units as the strokes hold them (float). "Within tol" is per axis, as CFloatPoint::IsCloseTo
// computes it, so an end that is no finite point is within nothing, not even itself.
//
// Each end lists its neighbours by the first round whose tolerance takes them in, for as long
// as they are at most kListedNeighbours: from the first round that takes in more (the end is
// crowded from then on) its neighbours come from the round's cells (EndCells), ends filed in
// cells about as wide as the round's tolerance. So a look-up costs about what the round's own
// tolerance holds, however wide the sequence grows. Cells cost about as much for a few ends
// as for all: an end crowded in the rounds before crowded ends are common lists its
// neighbours (up to 255) until those rounds end. An end's point, the length of its list and
// the list's first entries are kept in one record, so a look-up mostly reads one place in
// memory (the two ends of a stroke lie side by side); longer lists go on elsewhere.
//
// The lists are made, and renumbered, on a few worker threads, each on its own ends; they
// come out the same for any number of threads.
#pragma once

#include "preprocess/end_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class StrokeEndNeighbours {
public:
    // The most neighbours a list holds, but for the ends crowded while crowded ends are rare.
    static constexpr uint32_t kListedNeighbours = 16;
    // The most rounds a sequence may have, and the most ends whose lists are kept: an entry
    // packs the neighbour's end (high bits) with its first round (low bits). Ends past the
    // limit are all answered from the cells.
    static constexpr size_t kMaxRounds = 64;
    static constexpr unsigned kRoundBits = 6;
    static constexpr size_t kMaxListedEnds = size_t{1} << (32 - kRoundBits);

    // ends: two per stroke (first, last point); tolerances: the rounds' tolerances, not
    // decreasing, at most kMaxRounds of them; threads: the worker threads to make and renumber
    // the lists on. Ready for the look-ups of the first round, unless goOn, asked now and then
    // while the lists are made, said stop (Complete() is then false and nothing may be asked).
    StrokeEndNeighbours(std::vector<StrokeEnd> ends, std::vector<float> tolerances, int threads,
                        const std::function<bool()>& goOn = {});
    bool Complete() const { return complete_; }

    const StrokeEnd& End(uint32_t e) const { return entries_[e].at; }
    // Asks for end e's record (its point and list) ahead of its use: a walk from end to end
    // then waits for one memory read per step instead of two.
    void Prefetch(uint32_t e) const { __builtin_prefetch(&entries_[e]); }
    // Keeps the strokes kept[0], kept[1], ... as strokes 0, 1, ... (their ends with them) and
    // forgets the others: their ends are within nothing any more. Rounds before fromRound are
    // not asked again, so lists no round from there reads are dropped.
    void KeepStrokes(const std::vector<uint32_t>& kept, size_t fromRound);
    float Tolerance(size_t round) const { return tolerances_[round]; }
    size_t Rounds() const { return tolerances_.size(); }

    // Readies the look-ups of the round: drops the lists of the ends crowded by then once the
    // lists still read take less than half of their room, and files the ends in cells when
    // some end is crowded by then and the cells filed are too narrow for its tolerance. Called
    // on one thread, never while look-ups run; rounds come in turn.
    void PrepareRound(size_t round);
    // Whether some end's neighbours at the round come from the cells.
    bool AnyCrowded(size_t round) const { return firstCrowded_ <= round; }
    // The share of the ends crowded at the round.
    double CrowdedShare(size_t round) const
    {
        return entries_.empty() ? 0.0 : static_cast<double>(crowdedBy_[std::min(round, crowdedBy_.size() - 1)]) /
                                             static_cast<double>(entries_.size());
    }
    // Whether end e's neighbours at the round come from its list (else from the cells).
    bool Listed(uint32_t e, size_t round) const { return round < entries_[e].crowdedFrom; }
    // The same for both ends of stroke i, and whether a list of stroke i's ends takes a
    // neighbour in first at the round (read off a summary by stroke, not the lists).
    bool StrokeListed(uint32_t i, size_t round) const { return round < strokeCrowdedFrom_[i]; }
    bool StrokeMeetsAnew(uint32_t i, size_t round) const { return (strokeNewRounds_[i] >> round & 1u) != 0; }
    // The cells of the look-ups of crowded ends, and a number that changes whenever they do.
    const EndCells& Cells() const { return cells_; }
    uint64_t CellsVersion() const { return cellsVersion_; }

    static bool Within(const StrokeEnd& a, const StrokeEnd& b, float tol)
    {
        return std::fabs(static_cast<double>(a.x) - b.x) <= tol && std::fabs(static_cast<double>(a.y) - b.y) <= tol;
    }

    // Calls f(e') for every end e' within the round's tolerance of end e, e itself included,
    // each once, in no particular order.
    template <class F>
    void ForEachWithin(uint32_t e, size_t round, F f) const
    {
        const EndEntry& q = entries_[e];
        const float tol = tolerances_[round];
        if (!Within(q.at, q.at, tol)) return;
        f(e);
        if (round >= q.crowdedFrom) {
            cells_.ForEachNear(e, [&](const CellEntry& o) {
                if (o.end != e && Within(o.at, q.at, tol)) f(o.end);
            });
            return;
        }
        // By first round: the first neighbour of a later round ends the list.
        ForEachListed(q, [&](uint32_t entry) {
            if ((entry & kRoundMask) > round) return false;
            f(entry >> kRoundBits);
            return true;
        });
    }
    // Calls f(e', first) for every neighbour e' of a listed end e (Listed(e, round)) whose
    // first round is at most round, with that first round.
    template <class F>
    void ForEachListedWithin(uint32_t e, size_t round, F f) const
    {
        ForEachListed(entries_[e], [&](uint32_t entry) {
            if ((entry & kRoundMask) > round) return false;
            f(entry >> kRoundBits, static_cast<size_t>(entry & kRoundMask));
            return true;
        });
    }

private:
    // Entries of a list kept in the end's own record.
    static constexpr uint32_t kInlineNeighbours = 4;
    struct EndEntry {
        StrokeEnd at;
        uint32_t first = 0;  // where the entries past the inline ones go on in near_
        uint8_t count = 0;   // the list's length
        // The first round whose tolerance takes in more neighbours than a list holds; from it
        // on the neighbours come from the cells. Rounds() when never.
        uint8_t crowdedFrom = 0;
        uint32_t inlined[kInlineNeighbours] = {};
    };
    // Calls f(entry) for the entries of the end's list in order while f returns true.
    template <class F>
    void ForEachListed(const EndEntry& q, F f) const
    {
        const uint32_t inlined = std::min<uint32_t>(q.count, kInlineNeighbours);
        for (uint32_t k = 0; k < inlined; ++k)
            if (!f(q.inlined[k])) return;
        for (uint32_t k = q.first, end = q.first + (q.count - inlined); k < end; ++k)
            if (!f(near_[k])) return;
    }
    // Files the entry of index k of the end's list, past the inline ones in overflow.
    static void File(EndEntry& q, uint32_t* overflow, uint32_t k, uint32_t entry)
    {
        if (k < kInlineNeighbours)
            q.inlined[k] = entry;
        else
            overflow[q.first + k - kInlineNeighbours] = entry;
    }
    // The room an end's list takes in near_.
    static uint32_t Overflow(uint32_t count) { return count > kInlineNeighbours ? count - kInlineNeighbours : 0; }
    std::vector<EndEntry> entries_;  // by end
    // By stroke: a bit for each round whose tolerance first takes in a neighbour its ends'
    // lists name, and the first round from which an end of it is crowded.
    std::vector<uint64_t> strokeNewRounds_;
    std::vector<uint8_t> strokeCrowdedFrom_;
    // By round: how many ends are crowded at it, and the room in near_ of their lists (which
    // no round from it on reads); the room all lists take.
    std::vector<size_t> crowdedBy_;
    std::vector<uint64_t> roomCrowdedBy_;
    uint64_t listRoom_ = 0;
    void SumUpStrokes();
    // Moves the lists that rounds from fromRound on read into room of their size, on the
    // worker threads, in end order; the lists of ends crowded by then are dropped.
    void GatherLists(size_t fromRound);
    std::vector<float> tolerances_;
    int threads_;
    static constexpr uint32_t kRoundMask = (1u << kRoundBits) - 1;
    std::unique_ptr<uint32_t[]> near_;  // neighbour << kRoundBits | the first round it is within
    uint64_t nearRoom_ = 0;             // the entries near_ has room for
    size_t firstCrowded_ = 0;  // the earliest round from which some end is crowded
    bool complete_ = true;
    EndCells cells_;
    uint64_t cellsVersion_ = 0;
};
