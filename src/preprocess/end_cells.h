// EndCells: stroke ends filed in square cells, so the ends within a tolerance of an end are
// read from the 3 × 3 cells around its cell, as three runs of consecutive entries.
//
// The cells are as wide as the widest tolerance they answer for, so every end within it of an
// end lies in those nine cells. Only ends with finite points are filed (an end that is no
// finite point is within nothing). Entries are sorted by cell, row by row, then by end; each
// cell knows where the cells of the rows above and below begin around its column, so a look-up
// searches nothing.
//
// GroupCells: a copy of the entries, each cell's in runs of one group of strokes (a group of
// the floods, or a cluster of the searches), that the work of a group takes ends out of and
// puts back into, so a walk over the ends near an end reads only those of its group still in:
// a flood takes out what it takes, a search what is no longer free. Groups share no run, so
// each group's work may run on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct StrokeEnd {
    float x = 0.0f;
    float y = 0.0f;
};

struct CellEntry {
    StrokeEnd at;
    uint32_t end;
};

class EndCells {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Files the finite ones of count points (end e's at the address first + e · stride bytes)
    // in cells side wide, sorted on threads worker threads.
    void Build(const StrokeEnd* first, size_t stride, size_t count, float side, int threads);
    void Clear();
    // Files the ends anew by newEnd[old end] (kNone: forgotten), newEnds ends in all, in the
    // same cells, on threads worker threads.
    void Renumber(const std::vector<uint32_t>& newEnd, size_t newEnds, int threads);
    bool Empty() const { return cellBegin_.empty(); }
    float Side() const { return side_; }
    size_t CellCount() const { return cellBegin_.empty() ? 0 : cellBegin_.size() - 1; }
    size_t EntryCount() const { return entries_.size(); }
    size_t EndCount() const { return cellOf_.size(); }
    // The cell end e is filed in, kNone when it is not filed.
    uint32_t CellOf(uint32_t e) const { return e < cellOf_.size() ? cellOf_[e] : kNone; }
    uint32_t CellBegin(uint32_t cell) const { return cellBegin_[cell]; }
    uint32_t CellEnd(uint32_t cell) const { return cellBegin_[cell + 1]; }
    const CellEntry& Entry(uint32_t i) const { return entries_[i]; }

    // The cells around a cell: up to three runs [first, last) of consecutive cells, the rows
    // below, of, and above the cell.
    struct Around {
        uint32_t first[3], last[3];
    };
    const Around& CellsAround(uint32_t cell) const { return around_[cell]; }
    // Calls f(entry) for every entry in the 3 × 3 cells around end e's cell (none when e is
    // not filed).
    template <class F>
    void ForEachNear(uint32_t e, F f) const
    {
        const uint32_t cell = CellOf(e);
        if (cell == kNone) return;
        const Around a = CellsAround(cell);
        for (int side = 0; side < 3; ++side)
            for (uint32_t i = cellBegin_[a.first[side]], end = cellBegin_[a.last[side]]; i < end; ++i) f(entries_[i]);
    }

private:
    float side_ = 0.0f;
    std::vector<CellEntry> entries_;
    std::vector<uint32_t> cellBegin_;  // by cell: its first entry; then the entry count
    std::vector<Around> around_;       // by cell
    std::vector<uint32_t> cellOf_;     // by end
};

// An end as the runs of GroupCells hold it.
struct GroupEntry {
    StrokeEnd at;
    uint32_t end;
    uint32_t run;      // the run it is in
    uint32_t partner;  // where the other end of its stroke is (EndCells::kNone when not filed)
};

class GroupCells {
public:
    // Files the ends of the cells anew, each cell's in runs of one group (groupOf(end); kNone
    // leaves the end out), all in, on threads worker threads. The cells must stay as they are
    // while this is used.
    void Build(const EndCells& cells, const std::function<uint32_t(uint32_t end)>& groupOf, int threads);
    // Frees what is filed; Build files anew.
    void Clear();

    // For floods, which name ends by their place and keep only the places of the other ends:
    // the place of end e, found in its cell (kNone when not filed).
    uint32_t PlaceOf(uint32_t e) const;
    const GroupEntry& At(uint32_t place) const { return entries_[place]; }
    // Takes out the end at place and the other end of its stroke (both in); where they are
    // now, and the places whose ends moved (from, to), at most two.
    struct Taken {
        uint32_t end, partner;  // partner kNone when not filed
        uint32_t moved[2][2];
        uint32_t movedCount;
    };
    Taken TakeOutStroke(uint32_t place);
    // Calls f(entry, place) for every entry still in, of its group, within the 3 × 3 cells
    // around the entry at place. f must not take anything out.
    template <class F>
    void ForEachInNearPlace(uint32_t place, F f) const
    {
        ForEachRunNear(entries_[place].run, [&](const Run& r) {
            for (uint32_t i = r.begin; i < r.in; ++i) f(entries_[i], i);
        });
    }
    // For searches, which name ends by number: take end e out / put it back; either does
    // nothing when e is already so or not filed.
    void TakeOut(uint32_t e);
    void PutBack(uint32_t e);
    // Whether end e is filed (its point finite, its stroke in a group).
    bool Filed(uint32_t e) const { return ends_[e].run != EndCells::kNone; }
    // Asks for end e's note (its place and run) ahead of its use.
    void Prefetch(uint32_t e) const { __builtin_prefetch(ends_.data() + e); }
    // Calls f(entry) for every entry still in, of end e's group, within the 3 × 3 cells around
    // end e's cell. f must not take anything out or put anything back.
    template <class F>
    void ForEachInNear(uint32_t e, F f) const
    {
        const uint32_t run = ends_[e].run;
        if (run == EndCells::kNone) return;
        ForEachRunNear(run, [&](const Run& r) {
            for (uint32_t i = r.begin; i < r.in; ++i) f(entries_[i]);
        });
    }

private:
    // A run of one group's ends in one cell.
    struct Run {
        uint32_t group, cell;
        uint32_t begin, in, end;  // in entries_: its ends in are [begin, in)
    };
    // Calls f(run) for the runs of the run's group in the 3 × 3 cells around its cell.
    template <class F>
    void ForEachRunNear(uint32_t run, F f) const
    {
        const uint32_t group = runs_[run].group;
        const EndCells::Around& a = cells_->CellsAround(runs_[run].cell);
        for (int side = 0; side < 3; ++side)
            for (uint32_t c = cellRuns_[a.first[side]], last = cellRuns_[a.last[side]]; c < last; ++c)
                if (runs_[c].group == group) f(runs_[c]);
    }
    // Swaps the entries at a and b, keeping either the notes of their ends or the places of
    // their partners.
    void Swap(uint32_t a, uint32_t b, bool notes);

    const EndCells* cells_ = nullptr;
    std::vector<GroupEntry> entries_;  // by cell, by run: the ends in, then those out
    std::vector<Run> runs_;
    std::vector<uint32_t> cellRuns_;  // by cell: its first run; then the run count
    struct EndNote {
        uint32_t place;  // where it is in entries_
        uint32_t run;    // its run, EndCells::kNone when not filed
    };
    std::vector<EndNote> ends_;  // by end; kept by searches, not by floods
};
