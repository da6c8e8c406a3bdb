// CLoopFinder::LoopFinder and LoopFinderRounds: chain open strokes end to end into closed loops.
//
// Method of one round at tolerance tol: the strokes are put into vertical bands of 8000 units
// from the leftmost stroke (list order within a band). Clusters of strokes connected end to
// end (within tol per axis) are taken band by band from the left: a cluster's first stroke is
// its first in band order, and the flood that takes the cluster goes on, depth first, from the
// far end of the stroke it took last, taking at each end the strokes that touch it in band
// order. In a cluster the loop search starts at the leftmost stroke and extends a chain depth
// first, at each free end trying the touching strokes in the order of their turn (sharpest
// turn to the right first), until the chain's free end comes back to its start. A closed chain
// of at least 100 mm² becomes one new shape; its strokes are deleted. Strokes that lead nowhere
// are set aside until the next loop is found; three failed searches in a row end the cluster,
// whose strokes stay for the next round in the order they joined the cluster.
//
// The rounds of a widening sequence of tolerances share what does not change between them:
// the strokes are read once into arrays, each end's neighbours are listed once by the round
// that takes them in (StrokeEndNeighbours, the cells of the round past a list's reach), and no
// shape moves between lists until the last round ends. Each round gives exactly what a
// LoopFinder call on the list the round before left would: the same clusters in the same
// order, the same loops, the same order of what is left.
//
// A round redoes only what can have changed. The strokes are kept in groups: no end of a group
// lies within the last round's tolerance of an end of another, so the floods of a group never
// meet another group's strokes, and a group is taken and searched alike whatever the others
// do. A group whose searches joined nothing, none of whose ends meets an end first within the
// new tolerance (a crowded end counts as meeting one), and whose bands did not move is taken
// and searched as before: its clusters are kept as they are, in the order they left, and not
// searched again. The other groups are joined where their ends now meet, never split; each
// changed group's strokes in band order begin a cluster each when not yet taken, the groups
// flooded side by side on the worker threads; then the new clusters are searched side by side.
// The kept clusters and the new ones go in the order of their first strokes. In a round where
// a quarter of the ends are crowded, floods and searches look ends up in a copy of the cells
// filed in runs of one group (of one cluster for the searches) from which they take out what
// they took, or what is no longer free, so a look-up reads only what is left near an end.
//
// Band arithmetic is 64-bit so coordinates near the ends of the 32-bit range stay ordered.
// The depth-first search keeps its own stack, so a chain of any length fits.
#include "preprocess/loop_finder.h"

#include "geometry/int_truncation.h"
#include "platform/freed_memory.h"
#include "plotmodel/shape_runs.h"
#include "plotmodel/sort_in_runs.h"
#include "preprocess/end_cells.h"
#include "preprocess/stroke_end_neighbours.h"
#include "preprocess/stroke_ends.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace {

using stroke_ends::Vertex;

// A relative direction this close above the negative x axis counts as on it (y < 0.008·|x|).
constexpr double kBackwardsSlope = 0.008;
// Clusters of up to this many strokes order their loop starts by sorting; larger ones take
// them from the order of all strokes, ranked once.
constexpr size_t kSortedClusterShare = 16;
// A cluster this large against the strokes of its round takes its loop starts from the order
// of all strokes.
bool LargeCluster(size_t members, size_t strokes) { return members * kSortedClusterShare > strokes; }
// Search or flood steps between two counts of a worker's progress.
constexpr uint32_t kStepsPerCount = 256;
// The share of the ends crowded from which a round floods and searches over the cells.
constexpr double kLiveCrowdedShare = 0.25;
// The fewest strokes a run of clusters searched or flooded on a worker thread takes.
constexpr size_t kMinSearchStrokesPerRun = 1024;
// The strokes are numbered anew after a round (from the second on) once at most this share
// of those numbered last is left: a renumbering costs about what a round does, and pays only
// when the strokes joined since left many gaps in the arrays.
constexpr size_t kRenumberLeftEighths = 7;
// Strokes between two calls of the caller's proceed on the calling thread.
constexpr uint32_t kStepsPerProceed = 1u << 14;
// The fewest strokes a run of work on a worker thread takes.
constexpr size_t kMinStrokesPerRun = size_t{1} << 13;
// The most bands that are counted into place; more are sorted.
constexpr uint64_t kMaxCountedBands = 4096;
// The fewest loops a run of joins on a worker thread takes.
constexpr size_t kMinLoopsPerJoinRun = 16;
// The fewest strokes of one loop a run of its join on a worker thread takes.
constexpr size_t kMinStrokesPerJoinRun = 2048;
// The most points a joined loop may have: one shape holds at most INT32_MAX / 2 points, and
// grows by PlotShape::kPtGrowth at a time.
constexpr int64_t kMostJoinedPoints = INT32_MAX / 2 - PlotShape::kPtGrowth;

// Sorts by less, which must order the elements totally (no two equal but different): the few
// ends met at a step of a flood or a search are sorted in place by insertion, more by
// std::sort, with the same result.
template <class T, class Less>
void SortFew(std::vector<T>& v, Less less)
{
    constexpr size_t kInsertionMost = 24;
    if (v.size() > kInsertionMost) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    for (size_t i = 1; i < v.size(); ++i) {
        const T x = v[i];
        size_t j = i;
        for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
        v[j] = x;
    }
}

// What the rounds know of one joinable stroke, read once.
struct StrokeFacts {
    PlotShape* shape;  // null once the stroke is joined into a loop and deleted
    // x of the leftmost vertex, and the slope of the steepest segment there (infinite for a
    // vertical one): the order in which loop searches start.
    double minX;
    double steepness;
};

bool StartsBefore(const StrokeFacts& a, const StrokeFacts& b)
{
    return a.minX < b.minX || (a.minX == b.minX && a.steepness > b.steepness);
}

bool Unranked(const StrokeFacts& s) { return std::isnan(s.minX) || std::isnan(s.steepness); }

// The x extent of a stroke's box, which puts it in its band.
struct XSpan {
    int32_t xmin, xmax;
};

// The bounds of points as a shape works them out (coordinates truncated toward zero).
struct PointBox {
    int32_t xmin = CArea::kInvalidMin, ymin = CArea::kInvalidMin;
    int32_t xmax = CArea::kInvalidMax, ymax = CArea::kInvalidMax;

    void Add(float x, float y)
    {
        const int32_t ix = TruncateToInt32(x), iy = TruncateToInt32(y);
        xmin = std::min(xmin, ix);
        xmax = std::max(xmax, ix);
        ymin = std::min(ymin, iy);
        ymax = std::max(ymax, iy);
    }
    void Merge(const PointBox& b)
    {
        xmin = std::min(xmin, b.xmin);
        xmax = std::max(xmax, b.xmax);
        ymin = std::min(ymin, b.ymin);
        ymax = std::max(ymax, b.ymax);
    }
};

// What the rounds read of the strokes, by id: their facts, their x extents, their ends (two
// per stroke), the vertices next to the ends, the bounds of their points between the ends
// (with the far end, what the stroke adds to a loop it is joined to through one end), and
// their point counts.
struct StrokesRead {
    std::vector<StrokeFacts> facts;
    std::vector<XSpan> spans;
    std::vector<StrokeEnd> ends, nextTo;
    std::vector<PointBox> inner;
    std::vector<int32_t> points;
};

// A stroke of a loop found, as it is joined.
struct JoinedStroke {
    PlotShape* shape;
    bool reversed;
};

// The loops a search found, in order: each its strokes as they are joined.
struct FoundLoops {
    std::vector<JoinedStroke> strokes;
    std::vector<uint32_t> begins;  // where each loop begins in strokes
    // Appends the loops [from, to) of other.
    void Append(const FoundLoops& other, size_t from, size_t to)
    {
        assert(from <= to && to <= other.Count());
        if (from == to) return;
        const size_t first = other.begins[from], last = other.End(to - 1);
        for (size_t k = from; k < to; ++k) begins.push_back(static_cast<uint32_t>(strokes.size() + other.begins[k] - first));
        strokes.insert(strokes.end(), other.strokes.begin() + static_cast<ptrdiff_t>(first),
                       other.strokes.begin() + static_cast<ptrdiff_t>(last));
    }
    size_t Count() const { return begins.size(); }
    size_t End(size_t loop) const { return loop + 1 < begins.size() ? begins[loop + 1] : strokes.size(); }
};

// One link of the chain: a stroke of the cluster (its index there) and whether it runs
// reversed.
struct Link {
    uint32_t stroke;
    bool reversed;
};

// The strokes of the clusters a round takes anew, cluster after cluster in the round's order.
struct TakenClusters {
    std::vector<uint32_t> members;  // the clusters' strokes, each cluster's in the order taken
    std::vector<uint32_t> begins;   // where each cluster begins in members, then its size
    std::vector<uint32_t> numbers;  // each cluster's number
    size_t Count() const { return numbers.size(); }
};

// What a round's search leaves of the clusters it searched, cluster after cluster.
struct SearchedClusters {
    std::vector<uint32_t> left;        // the strokes not joined, each cluster's in its order
    std::vector<uint32_t> leftBegins;  // where each cluster's strokes begin in left, then their count
    std::vector<uint8_t> joinedAny;    // by cluster: 1 when its search joined strokes
};

class LoopRounds {
public:
    // The strokes in list order, which is also the order of their ids: strokes that follow
    // each other in the list mostly join each other, so a round's reads stay close together.
    // The strokes are read, and their arrays renumbered, on threads worker threads.
    // goOn is asked now and then while the ends are listed; false stops it (Ready() is then
    // false and no round may run).
    LoopRounds(CLoopFinder& finder, const std::vector<PlotShape*>& strokes, const std::vector<float>& tolerances,
               int threads, const std::function<bool()>& goOn);
    bool Ready() const { return ends_.Complete(); }

    // The round of that index (rounds come in turn); loops found go to loops. False when
    // proceed said stop: every stroke not joined is then left.
    bool Round(size_t round, PlotShapeList& loops, const CLoopFinder::RoundProceed& proceed);
    bool AnyLeft() const { return !order_.empty(); }
    size_t Left() const { return order_.size(); }
    // Numbers the strokes left anew in their order and forgets the joined ones, so the next
    // rounds (from nextRound on), which meet the strokes in about that order, read their
    // arrays in order.
    void Renumber(size_t nextRound);
    // The strokes left, in their order; the rounds keep none.
    std::vector<PlotShape*> TakeLeft();

private:
    LoopRounds(CLoopFinder& finder, StrokesRead read, const std::vector<float>& tolerances, int threads,
               const std::function<bool()>& goOn);

    class Searcher;
    void RankAll();
    void NumberRanks();
    bool Proceed();
    // The round's keys of the strokes: band (high word) and place in order_, so ordering by
    // key is the band order; notes whether the bands moved since the last round.
    void MakeKeys();
    // By group name: 1 for the groups taken and searched anew this round, 0 for those that
    // would be taken and searched as before.
    std::vector<uint8_t> ChangedGroups();
    // Joins the changed groups whose ends meet this round; their strokes are named by the
    // group they are now in. The names of the changed groups now.
    std::vector<uint32_t> JoinGroups(const std::vector<uint8_t>& changed);
    // Takes the clusters of a group, its count strokes in band order: each stroke not yet
    // taken begins one. Their strokes go to members, cluster after cluster, their places
    // there to begins (then the total), numbered from firstCluster on; live, when given, is
    // the copy of the cells the floods take them out of. False when told to stop.
    bool FloodGroup(const uint32_t* inBands, uint32_t count, uint32_t firstCluster, uint32_t* members,
                    std::vector<uint32_t>& begins, GroupCells* live, ShapeRunControl& control);
    // Takes the cluster of stroke seed: the flood from it, depth first, each end's touching
    // strokes in key order, into members (room for so many). The strokes taken, kNone when
    // told to stop. FloodLive does the same over the group's live cells.
    uint32_t Flood(uint32_t seed, uint32_t cluster, uint32_t* members, uint32_t room, std::vector<uint32_t>& freeEnds,
                   std::vector<uint32_t>& near, ShapeRunControl& control);
    // Notes stroke id taken by this round's flood of the cluster, at place taken of members
    // (room for so many), and counts it.
    void Take(uint32_t id, uint32_t cluster, uint32_t* members, uint32_t room, uint32_t& taken);
    // An end met by a flood over the live cells: its stroke's key, the end, and its place.
    struct Met {
        uint64_t key;
        uint32_t end, place;
    };
    uint32_t FloodLive(uint32_t seed, uint32_t cluster, uint32_t* members, uint32_t room, GroupCells& live,
                       std::vector<uint32_t>& freePlaces, std::vector<Met>& near, ShapeRunControl& control);
    // Searches the clusters taken anew side by side on the worker threads, over live (the
    // cells filed by cluster) when given. Loops go to loops in cluster order.
    void SearchClusters(const TakenClusters& clusters, GroupCells* live, PlotShapeList& loops, SearchedClusters& out);
    // Joins each loop found into one shape (a closed stroke stays itself) and orients it, the
    // loops shared out on the worker threads; they go to loops in order, their strokes are
    // deleted.
    void JoinFoundLoops(const FoundLoops& found, PlotShapeList& loops);
    // The round's cells filed by group, null while fewer than a quarter of the ends are
    // crowded this round (lists serve).
    GroupCells* GroupCellsForRound();
    // After a stop: every stroke not joined is left, in the order it had.
    void KeepNotJoined();

    // The stamp of a stroke joined into a loop.
    static constexpr uint32_t kJoined = 0xFFFFFFFFu;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    CLoopFinder& finder_;
    int threads_;  // the worker threads a round runs on
    std::vector<StrokeFacts> facts_;
    // By stroke id, apart from the facts: each round reads them all to band the strokes.
    std::vector<XSpan> spans_;
    StrokeEndNeighbours ends_;
    // By end: the vertex next to it on its stroke (the second, or the last but one). By
    // stroke id: the bounds of its points between its ends.
    std::vector<StrokeEnd> nextTo_;
    std::vector<PointBox> inner_;
    std::vector<int32_t> points_;  // by stroke id
    // The strokes of all clusters by start order (StartsBefore, ties by index), unranked ones
    // left out; made when a large cluster first needs it. Beside each its group: strokes of
    // equal starts share one, and the groups ascend.
    std::vector<uint32_t> byStartAll_;
    std::vector<uint32_t> startGroup_;
    // By stroke id: its place in byStartAll_ (kJoined when unranked); made with it.
    std::vector<uint32_t> rank_;
    // How many strokes have a start that is no number: while none has, no cluster is scanned
    // for one.
    size_t unrankedCount_ = 0;

    // The strokes left, in list order: units of consecutive strokes, each what one cluster of
    // the last round left, in its order.
    std::vector<uint32_t> order_;
    std::vector<uint32_t> unitBegins_;  // where each unit begins in order_, then its size
    bool anyUnits_ = false;             // false before the first round: no cluster known
    int64_t listXmin_ = 0;              // the left edge the last round banded from
    int64_t bandCount_ = 0;             // and its number of bands
    bool bandsMoved_ = true;
    // By stroke id: its group, named by one of its strokes. No end of a group is within the
    // last round's tolerance of an end of another, so a group's floods meet no other group's
    // strokes; groups are joined as their ends come to meet, never split. By group name: 1
    // when the group's searches joined strokes in the last round.
    std::vector<uint32_t> group_;
    std::vector<uint8_t> lost_;
    // By stroke id: the number of the round's floods that took it last (kJoined once
    // joined), and its cluster's number and its place there.
    struct ClusterPlace {
        uint32_t cluster = 0;
        uint32_t place = 0;
    };
    std::vector<uint32_t> stamp_;
    std::vector<ClusterPlace> in_;
    // The round's scratch by stroke id: the key (MakeKeys); by group name: the union-find's
    // links and sizes (JoinGroups), then each changed group's index.
    std::vector<uint64_t> key_;
    std::vector<uint32_t> inBands_;  // the strokes left in band order (MakeKeys)
    std::vector<uint32_t> up_, size_;
    GroupCells groupCells_;

    // The round.
    float tol_ = 0.0f;
    const CLoopFinder::RoundProceed* proceed_ = nullptr;
    size_t round_ = 0;
    uint32_t steps_ = 0;
    bool stopped_ = false;
    // Numbers given so far (floods and clusters), never given again.
    uint32_t floodNumber_ = 0;
    uint32_t clusterCount_ = 0;
    // The strokes joined in the round.
    std::vector<uint32_t> joined_;
};

// The search of clusters of a round, one after the other, with a scratch of its own. The
// clusters of a round share no stroke, and a search reads of the other strokes only what the
// flood noted, so several searchers search a round's clusters side by side, each its own.
class LoopRounds::Searcher {
public:
    // control says when to stop: asked before every cluster, counted every few steps. live,
    // when given, is the copy of the cells this searcher alone takes out what is not free of.
    Searcher(LoopRounds& rounds, ShapeRunControl& control, GroupCells* live)
        : rounds_(rounds), control_(control), live_(live)
    {
    }

    // Searches the cluster of that index: loops found go to found (to be joined), the strokes
    // not joined to left in cluster order, the ids of the joined ones to joined. False, with
    // nothing searched and nothing noted, when told to stop before.
    bool Search(const TakenClusters& clusters, size_t index, FoundLoops& found, std::vector<uint32_t>& left,
                std::vector<uint32_t>& joined);

private:
    // Indices are places in the cluster, in the order the strokes joined it.
    bool FindLoop();
    bool Extend();
    bool Connect();
    // Appends the free strokes at the end to out as links, ordered by the angle of their
    // leaving direction taken relative to the direction in which arrivingBy arrives there
    // (none: absolute). A lone stroke needs no order: no direction is then read.
    void Candidates(uint32_t end, const Link* arrivingBy, std::vector<Link>& out);
    // The free strokes of the cluster with an end within tol of the end, ascending by place,
    // each as a link that leaves the end: reversed unless its start is within tol of it.
    void Touching(uint32_t end, std::vector<Link>& out);
    int FirstFree();
    void RankStarts();
    bool Proceed();

    uint32_t Id(uint32_t k) const { return members_[k]; }
    uint32_t StartEnd(uint32_t k) const { return 2 * Id(k); }
    uint32_t FinishEnd(uint32_t k) const { return 2 * Id(k) + 1; }
    uint32_t StartOf(const Link& l) const { return l.reversed ? FinishEnd(l.stroke) : StartEnd(l.stroke); }
    uint32_t EndOf(const Link& l) const { return l.reversed ? StartEnd(l.stroke) : FinishEnd(l.stroke); }
    const StrokeEnd& End(uint32_t end) const { return rounds_.ends_.End(end); }
    CFloatPoint Point(uint32_t end) const { return {End(end).x, End(end).y}; }
    bool Close(uint32_t a, uint32_t b) const { return StrokeEndNeighbours::Within(End(a), End(b), rounds_.tol_); }
    // The direction in which the stroke leaves its start / arrives at its end, as linked: from
    // the end to the vertex next to it, and back.
    CFloatPoint Leaving(const Link& l) const { return NextTo(StartOf(l)) - Point(StartOf(l)); }
    CFloatPoint Arriving(const Link& l) const { return Point(EndOf(l)) - NextTo(EndOf(l)); }
    CFloatPoint NextTo(uint32_t end) const { return {rounds_.nextTo_[end].x, rounds_.nextTo_[end].y}; }
    StrokeFacts& Facts(uint32_t k) const { return rounds_.facts_[Id(k)]; }
    bool Used(uint32_t k) const { return (flags_[k] & kUsed) != 0; }
    bool Aside(uint32_t k) const { return (flags_[k] & kAside) != 0; }
    bool Free(uint32_t k) const { return flags_[k] == 0; }
    // Sets a stroke's flags. The live copy takes the stroke out when it stops being free and
    // puts it back when it is free again; a change that leaves it free or not free touches
    // nothing there (Touching asks Free of what it meets, so only that matters).
    void SetFlags(uint32_t k, uint8_t flags)
    {
        const bool wasFree = Free(k);
        flags_[k] = flags;
        if (!live_ || Free(k) == wasFree) return;
        if (wasFree) {
            live_->TakeOut(StartEnd(k));
            live_->TakeOut(FinishEnd(k));
        } else {
            live_->PutBack(StartEnd(k));
            live_->PutBack(FinishEnd(k));
        }
    }
    void SetInChain(uint32_t k, bool in)
    {
        SetFlags(k, static_cast<uint8_t>(in ? flags_[k] | kInChain : flags_[k] & ~kInChain));
    }
    // Set aside, out of the chain when it was in it.
    void SetAside(uint32_t k)
    {
        SetFlags(k, static_cast<uint8_t>((flags_[k] & ~kInChain) | kAside));
        asideList_.push_back(k);
    }
    // Used, out of the chain when it was in it.
    void SetUsed(uint32_t k)
    {
        SetFlags(k, static_cast<uint8_t>((flags_[k] & ~kInChain) | kUsed));
        rounds_.stamp_[Id(k)] = kJoined;
        joined_->push_back(Id(k));
        ++usedCount_;
    }
    void ClearAside()
    {
        for (uint32_t k : asideList_) SetFlags(k, static_cast<uint8_t>(flags_[k] & ~kAside));
        asideList_.clear();
    }
    bool AnyFree() const { return usedCount_ + asideList_.size() < members_.size(); }

    static constexpr uint8_t kUsed = 1, kAside = 2, kInChain = 4;

    LoopRounds& rounds_;
    ShapeRunControl& control_;
    GroupCells* live_;
    uint32_t steps_ = 0;
    bool stopped_ = false;
    std::vector<uint32_t>* joined_ = nullptr;
    FoundLoops* found_ = nullptr;
    uint32_t clusterNumber_ = 0;

    // The cluster being searched: its strokes' ids by place, and their flags.
    std::vector<uint32_t> members_;
    std::vector<uint8_t> flags_;
    std::vector<uint32_t> asideList_;
    size_t usedCount_ = 0;
    std::vector<uint32_t> byStart_;
    std::vector<uint32_t> byStartGroup_;  // beside byStart_ while it is made: the start groups
    // By place in the start order of all strokes: the place in the cluster of a member being
    // ranked, else kJoined; made when a large cluster first needs it.
    std::vector<uint32_t> placeAtRank_;
    size_t nextStart_ = 0;
    bool ranked_ = true;
    std::vector<Link> chain_;
    std::vector<uint32_t> touchingEnds_, metEnds_;
    std::vector<Link> touching_;
    struct Ordered {
        Link link;
        CFloatPoint direction;
    };
    std::vector<Ordered> ordered_;
    // The depth-first search: the candidates of every level on one stack, each level its
    // first candidate there and how many it has tried. A level's candidates run to the top
    // of the stack, since only the top level is being tried.
    struct Level {
        size_t begin, next;
    };
    std::vector<Link> candidateStack_;
    std::vector<Level> levelStack_;
};

// Reads the strokes in runs on threads worker threads, each stroke into its own slots.
StrokesRead ReadStrokes(const std::vector<PlotShape*>& strokes, int threads)
{
    const size_t n = strokes.size();
    StrokesRead read{std::vector<StrokeFacts>(n), std::vector<XSpan>(n), std::vector<StrokeEnd>(2 * n),
                     std::vector<StrokeEnd>(2 * n), std::vector<PointBox>(n), std::vector<int32_t>(n)};
    ForEachIndexRun(n, kMinStrokesPerRun, threads, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            PlotShape* s = strokes[i];
            int32_t count = 0;
            const float* p = s->GetPl(0, count);
            read.ends[2 * i] = {p[0], p[1]};
            read.ends[2 * i + 1] = {p[2 * count - 2], p[2 * count - 1]};
            read.nextTo[2 * i] = {p[2], p[3]};
            read.nextTo[2 * i + 1] = {p[2 * count - 4], p[2 * count - 3]};
            const int32_t left = stroke_ends::LeftmostVertex(p, count);
            double steep = 0.0;
            for (int32_t k : {left - 1, left + 1}) {
                if (k < 0 || k >= count) continue;
                CFloatPoint d = Vertex(p, k) - Vertex(p, left);
                steep = std::max(steep, d.x == 0 ? std::numeric_limits<double>::infinity() : std::fabs(d.y / d.x));
            }
            read.facts[i] = {s, p[2 * left], steep};
            read.spans[i] = {s->GetArea().xmin, s->GetArea().xmax};
            for (int32_t k = 1; k + 1 < count; ++k) read.inner[i].Add(p[2 * k], p[2 * k + 1]);
            read.points[i] = count;
        }
    });
    return read;
}

LoopRounds::LoopRounds(CLoopFinder& finder, const std::vector<PlotShape*>& strokes, const std::vector<float>& tolerances,
                       int threads, const std::function<bool()>& goOn)
    : LoopRounds(finder, ReadStrokes(strokes, threads), tolerances, threads, goOn)
{
}

LoopRounds::LoopRounds(CLoopFinder& finder, StrokesRead read, const std::vector<float>& tolerances, int threads,
                       const std::function<bool()>& goOn)
    : finder_(finder), threads_(threads), facts_(std::move(read.facts)), spans_(std::move(read.spans)),
      ends_(std::move(read.ends), tolerances, threads, goOn), nextTo_(std::move(read.nextTo)),
      inner_(std::move(read.inner)), points_(std::move(read.points))
{
    const size_t n = facts_.size();
    order_.resize(n);
    group_.resize(n);
    for (uint32_t i = 0; i < n; ++i) order_[i] = group_[i] = i;
    // Before the first round every stroke is a group of its own: the first round joins them
    // as their ends meet.
    unitBegins_ = {0, static_cast<uint32_t>(n)};
    lost_.assign(n, 1);
    stamp_.assign(n, 0);
    in_.assign(n, ClusterPlace{});
    unrankedCount_ = static_cast<size_t>(std::count_if(facts_.begin(), facts_.end(), Unranked));
}

bool LoopRounds::Proceed()
{
    if (stopped_) return false;
    if (++steps_ % kStepsPerProceed != 0 || !*proceed_) return true;
    stopped_ = !(*proceed_)(round_);
    return !stopped_;
}

// The ends met are numbered by place, the start before the finish (2·place, 2·place + 1), so
// a stroke's ends sort side by side and the first tells whether its start is within tol: the
// ends met are exactly those within it, so no end's point is read again.
void LoopRounds::Searcher::Touching(uint32_t end, std::vector<Link>& out)
{
    out.clear();
    std::vector<uint32_t>& ends = touchingEnds_;
    std::vector<uint32_t>& met = metEnds_;
    ends.clear();
    met.clear();
    const std::vector<ClusterPlace>& in = rounds_.in_;
    // The ends met are gathered first and their strokes' notes asked for, so the few reads
    // of a step wait for memory side by side, not one after the other.
    const auto meet = [&](uint32_t other) {
        __builtin_prefetch(&in[other / 2]);
        // The search orders the strokes by the vertex next to the end met and their ends'
        // points, and may go on from their far ends: all asked for now.
        __builtin_prefetch(&rounds_.nextTo_[other]);
        rounds_.ends_.Prefetch(other);
        met.push_back(other);
    };
    if (live_) {
        // What is left in the live copy near the end is of its group and free, unless of
        // another cluster of the group: few, fewer than its list would name. An end that is no
        // finite point is within nothing.
        if (!live_->Filed(end)) return;
        // The end's record, asked for when it was met, holds the point the cells hold.
        const StrokeEnd at = End(end);
        const float tol = rounds_.tol_;
        live_->ForEachInNear(end, [&](const GroupEntry& o) {
            if (!StrokeEndNeighbours::Within(o.at, at, tol)) return;
            live_->Prefetch(o.end ^ 1u);
            meet(o.end);
        });
    } else {
        rounds_.ends_.ForEachWithin(end, rounds_.round_, meet);
    }
    for (uint32_t other : met) {
        const ClusterPlace& at = in[other / 2];
        if (at.cluster == clusterNumber_ && Free(at.place)) ends.push_back(2 * at.place + (other & 1));
    }
    SortFew(ends, std::less<uint32_t>());
    for (size_t i = 0; i < ends.size(); ++i)
        if (i == 0 || ends[i] / 2 != ends[i - 1] / 2) out.push_back({ends[i] / 2, (ends[i] & 1) != 0});
}

void LoopRounds::Searcher::Candidates(uint32_t end, const Link* arrivingBy, std::vector<Link>& out)
{
    Touching(end, touching_);
    if (touching_.size() == 1) {
        out.push_back(touching_[0]);
        return;
    }
    std::vector<Ordered>& ordered = ordered_;
    ordered.clear();
    const CFloatPoint reference = arrivingBy ? Arriving(*arrivingBy) : CFloatPoint();
    for (const Link& l : touching_) {
        CFloatPoint d = Leaving(l);
        if (arrivingBy) {
            d = d / reference;
            if (d.x < 0 && d.y > 0 && d.y < kBackwardsSlope * std::fabs(d.x)) d.y = 0;
        }
        ordered.push_back({l, d});
        // Inserted in order, after its equals: the few candidates of a point sort stably.
        for (size_t i = ordered.size() - 1;
             i > 0 && CLoopFinder::VectorComp_N180P180(ordered[i].direction, ordered[i - 1].direction) < 0; --i)
            std::swap(ordered[i], ordered[i - 1]);
    }
    for (const Ordered& o : ordered) out.push_back(o.link);
}

// Orders all strokes by StartsBefore, ties by index, sorted with their keys at hand (as a
// stable sort of the indices would) on the worker threads, once; the unranked ones are left
// out.
void LoopRounds::RankAll()
{
    struct Keyed {
        double minX, steepness;
        uint32_t id;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(facts_.size());
    for (uint32_t i = 0; i < facts_.size(); ++i)
        if (!Unranked(facts_[i])) keyed.push_back({facts_[i].minX, facts_[i].steepness, i});
    SortInRuns(keyed, [](const Keyed& a, const Keyed& b) {
        if (a.minX != b.minX) return a.minX < b.minX;
        if (a.steepness != b.steepness) return a.steepness > b.steepness;
        return a.id < b.id;
    }, threads_, kMinStrokesPerRun);
    byStartAll_.reserve(keyed.size());
    startGroup_.reserve(keyed.size());
    uint32_t group = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        // The keys at hand, not the facts they were read from: read in order.
        if (i > 0 && StartsBefore({nullptr, keyed[i - 1].minX, keyed[i - 1].steepness},
                                  {nullptr, keyed[i].minX, keyed[i].steepness}))
            ++group;
        byStartAll_.push_back(keyed[i].id);
        startGroup_.push_back(group);
    }
    NumberRanks();
}

// Notes every ranked stroke's place in byStartAll_.
void LoopRounds::NumberRanks()
{
    rank_.assign(facts_.size(), kJoined);
    for (uint32_t i = 0; i < byStartAll_.size(); ++i) rank_[byStartAll_[i]] = i;
}

// Orders the cluster's strokes as FirstFree takes them, once: by StartsBefore, on ties by
// place. A cluster with a coordinate that is no number has no such order and is scanned.
void LoopRounds::Searcher::RankStarts()
{
    byStart_.clear();
    nextStart_ = 0;
    const std::vector<StrokeFacts>& facts = rounds_.facts_;
    ranked_ = rounds_.unrankedCount_ == 0 ||
              std::none_of(members_.begin(), members_.end(), [&](uint32_t id) { return Unranked(facts[id]); });
    if (!ranked_) return;
    if (!LargeCluster(members_.size(), rounds_.order_.size())) {
        byStart_.resize(members_.size());
        for (uint32_t k = 0; k < members_.size(); ++k) byStart_[k] = k;
        std::stable_sort(byStart_.begin(), byStart_.end(),
                         [this](uint32_t a, uint32_t b) { return StartsBefore(Facts(a), Facts(b)); });
        return;
    }
    // A large cluster: its strokes in the order of all (each member noted at its rank, then
    // the ranks read in order), then each run of equal starts by place. The order of all was
    // made before the search.
    const std::vector<uint32_t>& rank = rounds_.rank_;
    const std::vector<uint32_t>& startGroup = rounds_.startGroup_;
    if (placeAtRank_.size() != rounds_.byStartAll_.size()) placeAtRank_.assign(rounds_.byStartAll_.size(), kJoined);
    for (uint32_t k = 0; k < members_.size(); ++k) placeAtRank_[rank[Id(k)]] = k;
    byStartGroup_.clear();
    for (uint32_t i = 0; i < placeAtRank_.size(); ++i) {
        if (placeAtRank_[i] == kJoined) continue;
        byStart_.push_back(placeAtRank_[i]);
        byStartGroup_.push_back(startGroup[i]);
        placeAtRank_[i] = kJoined;
    }
    for (size_t a = 0; a < byStart_.size();) {
        size_t b = a + 1;
        while (b < byStart_.size() && byStartGroup_[b] == byStartGroup_[a]) ++b;
        if (b - a > 1) std::sort(byStart_.begin() + static_cast<ptrdiff_t>(a), byStart_.begin() + static_cast<ptrdiff_t>(b));
        a = b;
    }
}

// The free stroke a loop search starts at: the smallest leftmost x, on equal x the steepest
// segment at the leftmost vertex, on equal both the first; -1 when none is free.
int LoopRounds::Searcher::FirstFree()
{
    if (!ranked_) {
        int first = -1;
        for (uint32_t k = 0; k < members_.size(); ++k) {
            if (Used(k) || Aside(k)) continue;
            if (first < 0 || StartsBefore(Facts(k), Facts(static_cast<uint32_t>(first)))) first = static_cast<int>(k);
        }
        return first;
    }
    while (nextStart_ < byStart_.size() && Used(byStart_[nextStart_])) ++nextStart_;
    for (size_t i = nextStart_; i < byStart_.size(); ++i) {
        const uint32_t k = byStart_[i];
        if (!Used(k) && !Aside(k)) return static_cast<int>(k);
    }
    return -1;
}

// Extends chain_ depth first until it closes; false when every way leads nowhere (or the
// caller said stop).
bool LoopRounds::Searcher::Extend()
{
    const uint32_t start = StartOf(chain_.front());
    std::vector<Link>& candidates = candidateStack_;
    std::vector<Level>& levels = levelStack_;
    candidates.clear();
    levels.clear();
    levels.push_back({0, 0});
    Candidates(EndOf(chain_.back()), &chain_.back(), candidates);
    while (!levels.empty()) {
        if (!Proceed()) return false;
        Level& level = levels.back();
        if (level.begin + level.next >= candidates.size()) {
            // Every way on from here failed: the stroke that led here leads nowhere.
            candidates.resize(level.begin);
            levels.pop_back();
            SetAside(chain_.back().stroke);
            chain_.pop_back();
            continue;
        }
        const Link l = candidates[level.begin + level.next++];
        if (!Free(l.stroke)) continue;
        SetInChain(l.stroke, true);
        chain_.push_back(l);
        if (Close(EndOf(l), start)) return true;
        levels.push_back({candidates.size(), 0});
        Candidates(EndOf(l), &l, candidates);
    }
    return false;
}

// Takes the chain as a loop, to be joined into one new shape: false (strokes set aside) when
// its points would not fit one shape or its bounds are below the minimum area. The bounds and
// the point count are those of the joined shape, read from the strokes' records: each stroke
// after the first gives its points but the end it is joined by.
bool LoopRounds::Searcher::Connect()
{
    // A stroke's bounds without the end it is joined by: its inner points and its far end.
    PointBox box;
    int64_t points = 1;
    for (const Link& l : chain_) {
        box.Merge(rounds_.inner_[Id(l.stroke)]);
        box.Add(End(EndOf(l)).x, End(EndOf(l)).y);
        points += rounds_.points_[Id(l.stroke)] - 1;
    }
    const uint32_t firstEnd = StartOf(chain_.front());
    box.Add(End(firstEnd).x, End(firstEnd).y);
    if (points > kMostJoinedPoints || CArea(box.xmin, box.ymin, box.xmax, box.ymax).Area() < CLoopFinder::kMinLoopAreaMm2) {
        for (const Link& l : chain_) SetAside(l.stroke);
        return false;
    }
    found_->begins.push_back(static_cast<uint32_t>(found_->strokes.size()));
    for (const Link& l : chain_) {
        SetUsed(l.stroke);
        StrokeFacts& s = Facts(l.stroke);
        found_->strokes.push_back({s.shape, l.reversed});
        s.shape = nullptr;
    }
    return true;
}

// Searches one loop: true when one was found (a chain, or a closed stroke on its own).
bool LoopRounds::Searcher::FindLoop()
{
    chain_.clear();
    const int found = FirstFree();
    if (found < 0) return false;
    const uint32_t first = static_cast<uint32_t>(found);
    StrokeFacts& s = Facts(first);
    if (s.shape->IsClose(rounds_.tol_)) {
        SetUsed(first);
        found_->begins.push_back(static_cast<uint32_t>(found_->strokes.size()));
        found_->strokes.push_back({s.shape, false});
        s.shape = nullptr;
        return true;
    }
    const int direction = rounds_.finder_.CalLoopDirection(s.shape);
    if (direction == 0 || direction == 1) {
        chain_.push_back({first, direction == 1});
    } else {
        std::vector<Link>& candidates = candidateStack_;
        candidates.clear();
        Candidates(direction == 2 ? StartEnd(first) : FinishEnd(first), nullptr, candidates);
        if (candidates.size() <= 1) {
            SetAside(first);  // a dangling end
            return false;
        }
        chain_.push_back(candidates.front());
    }
    SetInChain(chain_.front().stroke, true);
    return Extend() && Connect();
}

bool LoopRounds::Searcher::Proceed()
{
    if (stopped_) return false;
    if (++steps_ % kStepsPerCount == 0) stopped_ = !control_.Next();
    return !stopped_;
}

bool LoopRounds::Searcher::Search(const TakenClusters& clusters, size_t index, FoundLoops& found,
                                  std::vector<uint32_t>& left, std::vector<uint32_t>& joined)
{
    stopped_ = stopped_ || control_.Stopped();
    if (stopped_) return false;
    clusterNumber_ = clusters.numbers[index];
    members_.assign(clusters.members.begin() + clusters.begins[index],
                    clusters.members.begin() + clusters.begins[index + 1]);
    joined_ = &joined;
    found_ = &found;
    const size_t m = members_.size();
    flags_.assign(m, 0);
    asideList_.clear();
    usedCount_ = 0;
    RankStarts();
    for (int failures = 0;;) {
        if (FindLoop()) {
            ClearAside();
            failures = 0;
            continue;
        }
        if (stopped_ || !AnyFree() || failures > 1) break;
        ++failures;
    }
    // What the search joined is marked used; a search stopped half-way keeps the rest.
    for (uint32_t k = 0; k < m; ++k)
        if (!Used(k)) left.push_back(members_[k]);
    return true;
}

void LoopRounds::MakeKeys()
{
    // Bands: a stroke goes to band (xmin − list xmin) / 8000, one lower when its xmin lies on
    // a band border, at most the last band; list order within a band. The list's extent is
    // found in runs on the worker threads.
    const size_t n = order_.size();
    key_.resize(facts_.size());
    const size_t runs = IndexRunCount(n, kMinStrokesPerRun, threads_);
    std::vector<std::pair<int64_t, int64_t>> extents(runs, {CArea::kInvalidMin, CArea::kInvalidMax});
    ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            extents[r].first = std::min<int64_t>(extents[r].first, spans_[order_[i]].xmin);
            extents[r].second = std::max<int64_t>(extents[r].second, spans_[order_[i]].xmax);
        }
    });
    int64_t listXmin = CArea::kInvalidMin, listXmax = CArea::kInvalidMax;
    for (const auto& [low, high] : extents) {
        listXmin = std::min(listXmin, low);
        listXmax = std::max(listXmax, high);
    }
    const int64_t bandWidth = CLoopFinder::kBandWidth;
    const int64_t width = listXmax - listXmin;
    const int64_t bandCount = std::max<int64_t>(width / bandWidth + 1 + (width % bandWidth != 0 ? 1 : 0), 1);
    // The bands are those of the last round when both the left edge and the band count are.
    bandsMoved_ = !anyUnits_ || listXmin != listXmin_ || bandCount != bandCount_;
    listXmin_ = listXmin;
    bandCount_ = bandCount;
    // The keys, and the strokes in band order: counted into place (each run's count of each
    // band, then where each run's strokes of a band begin), or sorted when the bands are too
    // many to count.
    const size_t bands = static_cast<size_t>(bandCount);
    const bool counted = bands <= kMaxCountedBands;
    std::vector<size_t> at(counted ? runs * bands : 0, 0);
    ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint32_t id = order_[i];
            const int32_t xmin = spans_[id].xmin;
            int64_t band = (static_cast<int64_t>(xmin) - listXmin) / bandWidth;
            if (band > 0 && xmin % bandWidth == 0) --band;
            band = std::min(band, bandCount - 1);
            key_[id] = static_cast<uint64_t>(band) << 32 | static_cast<uint64_t>(i);
            if (counted) ++at[r * bands + static_cast<size_t>(band)];
        }
    });
    inBands_.resize(n);
    if (!counted) {
        inBands_ = order_;
        std::sort(inBands_.begin(), inBands_.end(), [this](uint32_t a, uint32_t b) { return key_[a] < key_[b]; });
        return;
    }
    size_t total = 0;
    for (size_t b = 0; b < bands; ++b)
        for (size_t r = 0; r < runs; ++r) {
            const size_t c = at[r * bands + b];
            at[r * bands + b] = total;
            total += c;
        }
    ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint32_t id = order_[i];
            inBands_[at[r * bands + (key_[id] >> 32)]++] = id;
        }
    });
}

std::vector<uint8_t> LoopRounds::ChangedGroups()
{
    const size_t n = facts_.size();
    std::vector<uint8_t> changed(n, 0);
    if (bandsMoved_) {
        ForEachIndexRun(order_.size(), kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) changed[group_[order_[i]]] = 1;
        });
        return changed;
    }
    // A group whose searches joined nothing takes and searches as before unless an end of it
    // meets an end first within this round's tolerance (a list tells; a crowded end counts as
    // meeting one). Runs of the list's places on the worker threads, each group's flag set by
    // whichever run finds it changed.
    const std::unique_ptr<std::atomic<uint8_t>[]> found(new std::atomic<uint8_t>[n]);
    ForEachIndexRun(n, kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) found[i].store(0, std::memory_order_relaxed);
    });
    ForEachIndexRun(order_.size(), kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint32_t g = group_[order_[i]];
            if (lost_[g]) found[g].store(1, std::memory_order_relaxed);
        }
    });
    const size_t round = round_;
    ForEachIndexRun(order_.size(), kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint32_t id = order_[i];
            std::atomic<uint8_t>& flag = found[group_[id]];
            if (flag.load(std::memory_order_relaxed)) continue;
            // A neighbour first within this round's tolerance changes the group, even one
            // joined since (it would not: only the search could tell).
            if (!ends_.StrokeListed(id, round) || ends_.StrokeMeetsAnew(id, round)) flag.store(1, std::memory_order_relaxed);
        }
    });
    ForEachIndexRun(n, kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) changed[i] = found[i].load(std::memory_order_relaxed);
    });
    return changed;
}

std::vector<uint32_t> LoopRounds::JoinGroups(const std::vector<uint8_t>& changed)
{
    const size_t n = facts_.size();
    const size_t round = round_;
    const float tol = tol_;
    // Where an end of a changed group meets an end of another group, the pair of groups is
    // noted. Ends of two groups meet only within this round's tolerance, so a stroke whose
    // ends are listed needs only their new neighbours, and none when the summary of its lists
    // names none this round. The ends of the other strokes are looked up in the cells, cell
    // by cell: a cell whose 3 × 3 cells hold one group only (joined strokes aside) is passed
    // over.
    using Pair = std::pair<uint32_t, uint32_t>;
    const auto meetIn = [&](std::vector<Pair>& out, uint32_t mine) {
        return [&out, mine, this](uint32_t other) {
            const uint32_t s = other / 2;
            if (stamp_[s] == kJoined) return;
            const uint32_t theirs = group_[s];
            if (theirs != mine && (out.empty() || out.back() != Pair{mine, theirs})) out.push_back({mine, theirs});
        };
    };
    const size_t runs = IndexRunCount(order_.size(), kMinStrokesPerRun, threads_);
    std::vector<std::vector<Pair>> pairs(2 * runs);
    ForEachNumberedRun(order_.size(), runs, threads_, [&](size_t r, size_t from, size_t to) {
        std::vector<Pair>& out = pairs[r];
        for (size_t i = from; i < to; ++i) {
            const uint32_t id = order_[i];
            const uint32_t mine = group_[id];
            if (!changed[mine] || !ends_.StrokeListed(id, round) || !ends_.StrokeMeetsAnew(id, round)) continue;
            const auto meet = meetIn(out, mine);
            for (uint32_t e : {2 * id, 2 * id + 1})
                ends_.ForEachListedWithin(e, round, [&](uint32_t other, size_t first) {
                    if (first == round) meet(other);
                });
        }
    });
    if (ends_.AnyCrowded(round)) {
        const EndCells& cells = ends_.Cells();
        const size_t cellCount = cells.CellCount();
        constexpr uint32_t kMixed = 0xFFFFFFFEu;
        // By cell: the one group its strokes not joined are of, kNone for none, kMixed for
        // several.
        std::vector<uint32_t> cellGroup(cellCount, kNone);
        ForEachIndexRun(cellCount, kMinStrokesPerRun / 8, threads_, [&](size_t from, size_t to) {
            for (size_t c = from; c < to; ++c) {
                uint32_t shared = kNone;
                for (uint32_t i = cells.CellBegin(static_cast<uint32_t>(c)); i < cells.CellEnd(static_cast<uint32_t>(c)); ++i) {
                    const uint32_t s = cells.Entry(i).end / 2;
                    if (stamp_[s] == kJoined) continue;
                    shared = shared == kNone || shared == group_[s] ? group_[s] : kMixed;
                }
                cellGroup[c] = shared;
            }
        });
        const size_t cellRuns = IndexRunCount(cellCount, kMinStrokesPerRun / 8, threads_);
        pairs.resize(runs + cellRuns);
        ForEachNumberedRun(cellCount, cellRuns, threads_, [&](size_t r, size_t from, size_t to) {
            std::vector<Pair>& out = pairs[runs + r];
            for (size_t c = from; c < to; ++c) {
                const uint32_t cell = static_cast<uint32_t>(c);
                if (cellGroup[c] == kNone) continue;
                // One group around: no end here meets another.
                bool alone = cellGroup[c] != kMixed;
                const EndCells::Around& a = cells.CellsAround(cell);
                for (int side = 0; side < 3 && alone; ++side)
                    for (uint32_t k = a.first[side]; k < a.last[side] && alone; ++k)
                        alone = cellGroup[k] == kNone || cellGroup[k] == cellGroup[c];
                if (alone) continue;
                for (uint32_t i = cells.CellBegin(cell); i < cells.CellEnd(cell); ++i) {
                    const CellEntry& q = cells.Entry(i);
                    const uint32_t id = q.end / 2;
                    if (stamp_[id] == kJoined || !changed[group_[id]] || ends_.StrokeListed(id, round)) continue;
                    const auto meet = meetIn(out, group_[id]);
                    cells.ForEachNear(q.end, [&](const CellEntry& o) {
                        if (StrokeEndNeighbours::Within(o.at, q.at, tol)) meet(o.end);
                    });
                }
            }
        });
    }

    // The groups joined, serially (union by size, paths halved); then each stroke's new group
    // is read on the worker threads (the trees are shallow).
    std::vector<uint32_t>& up = up_;
    std::vector<uint32_t>& size = size_;
    up.resize(n);
    size.resize(n);
    ForEachIndexRun(n, kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t g = from; g < to; ++g) {
            up[g] = static_cast<uint32_t>(g);
            size[g] = 0;
        }
    });
    const auto find = [&](uint32_t g) {
        while (up[g] != g) {
            up[g] = up[up[g]];
            g = up[g];
        }
        return g;
    };
    for (const std::vector<Pair>& run : pairs) {
        for (const auto& [a, b] : run) {
            if (!Proceed()) return {};
            uint32_t ra = find(a), rb = find(b);
            if (ra == rb) continue;
            if (size[ra] < size[rb] || (size[ra] == size[rb] && ra > rb)) std::swap(ra, rb);
            up[rb] = ra;
            size[ra] += size[rb] + 1;
        }
    }
    std::vector<std::vector<Pair>>().swap(pairs);
    ForEachIndexRun(order_.size(), kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const uint32_t id = order_[i];
            uint32_t g = group_[id];
            if (!changed[g]) continue;
            while (up[g] != g) g = up[g];
            group_[id] = g;
        }
    });
    // The changed groups now, by name.
    std::vector<uint32_t> groups;
    for (size_t g = 0; g < n; ++g)
        if (changed[g] && up[g] == g) groups.push_back(static_cast<uint32_t>(g));
    return groups;
}

bool LoopRounds::FloodGroup(const uint32_t* inBands, uint32_t count, uint32_t firstCluster, uint32_t* members,
                            std::vector<uint32_t>& begins, GroupCells* live, ShapeRunControl& control)
{
    // Every stroke not yet taken, in band order, begins a cluster.
    std::vector<uint32_t> freeEnds, near;
    std::vector<Met> met;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t seed = inBands[i];
        if (stamp_[seed] == floodNumber_) continue;
        begins.push_back(taken);
        const uint32_t cluster = firstCluster + static_cast<uint32_t>(begins.size() - 1);
        const uint32_t took = live ? FloodLive(seed, cluster, members + taken, count - taken, *live, freeEnds, met, control)
                                   : Flood(seed, cluster, members + taken, count - taken, freeEnds, near, control);
        if (took == kNone) return false;
        taken += took;
    }
    begins.push_back(taken);
    return true;
}

void LoopRounds::Take(uint32_t id, uint32_t cluster, uint32_t* members, uint32_t room, uint32_t& taken)
{
    stamp_[id] = floodNumber_;
    in_[id] = {cluster, taken};
    // The group's strokes are counted: a flood never takes more (it cannot).
    if (taken < room) members[taken++] = id;
}

uint32_t LoopRounds::Flood(uint32_t seed, uint32_t cluster, uint32_t* members, uint32_t room,
                           std::vector<uint32_t>& freeEnds, std::vector<uint32_t>& near, ShapeRunControl& control)
{
    const uint32_t stamp = floodNumber_;
    const size_t round = round_;
    uint32_t taken = 0, steps = 0;
    const auto take = [&](uint32_t id) { Take(id, cluster, members, room, taken); };
    take(seed);
    freeEnds.assign({2 * seed, 2 * seed + 1});
    while (!freeEnds.empty()) {
        if (++steps % kStepsPerCount == 0 && !control.Next()) return kNone;
        const uint32_t q = freeEnds.back();
        freeEnds.pop_back();
        near.clear();
        ends_.ForEachWithin(q, round, [&](uint32_t other) {
            // The flood goes on from the far end of a stroke it takes (in the same record).
            ends_.Prefetch(other);
            // Stamps and keys are read once all are met, so their reads overlap.
            __builtin_prefetch(&stamp_[other / 2]);
            __builtin_prefetch(&key_[other / 2]);
            near.push_back(other);
        });
        // Joined strokes are stamped kJoined: never taken again.
        near.erase(std::remove_if(near.begin(), near.end(), [&](uint32_t other) { return stamp_[other / 2] >= stamp; }),
                   near.end());
        // The ends met, in band order of their strokes, a stroke's two side by side. They are
        // exactly the ends within tol of q.
        SortFew(near, [this](uint32_t a, uint32_t b) {
            const uint64_t keyA = key_[a / 2], keyB = key_[b / 2];
            return keyA < keyB || (keyA == keyB && a < b);
        });
        for (size_t i = 0; i < near.size();) {
            const uint32_t id = near[i] / 2;
            bool atStart = false, atEnd = false;
            for (; i < near.size() && near[i] / 2 == id; ++i) (near[i] % 2 == 0 ? atStart : atEnd) = true;
            take(id);
            if (atStart) freeEnds.push_back(2 * id + 1);
            if (atEnd) freeEnds.push_back(2 * id);
        }
    }
    return taken;
}

uint32_t LoopRounds::FloodLive(uint32_t seed, uint32_t cluster, uint32_t* members, uint32_t room, GroupCells& live,
                               std::vector<uint32_t>& freePlaces, std::vector<Met>& near, ShapeRunControl& control)
{
    // As Flood, over the group's live cells, which hold only what is not taken (nor joined):
    // a few ends near an end, where its list would name dozens. Ends go by their places there;
    // a stroke's two are taken out together, and stay where they go for the rest of the flood.
    const float tol = tol_;
    uint32_t taken = 0, steps = 0;
    const auto take = [&](uint32_t id) { Take(id, cluster, members, room, taken); };
    take(seed);
    freePlaces.clear();
    // The seed's start, then its finish, as a flood from both its ends takes them up.
    const uint32_t start = live.PlaceOf(2 * seed), finish = live.PlaceOf(2 * seed + 1);
    if (start != kNone || finish != kNone) {
        const GroupCells::Taken out = live.TakeOutStroke(start != kNone ? start : finish);
        const uint32_t startAt = start != kNone ? out.end : out.partner, finishAt = start != kNone ? out.partner : out.end;
        if (startAt != kNone) freePlaces.push_back(startAt);
        if (finishAt != kNone) freePlaces.push_back(finishAt);
    }
    while (!freePlaces.empty()) {
        if (++steps % kStepsPerCount == 0 && !control.Next()) return kNone;
        const uint32_t q = freePlaces.back();
        freePlaces.pop_back();
        near.clear();
        const StrokeEnd at = live.At(q).at;
        live.ForEachInNearPlace(q, [&](const GroupEntry& o, uint32_t place) {
            if (!StrokeEndNeighbours::Within(o.at, at, tol)) return;
            // The flood goes on from the far end of the stroke: its place is asked for now.
            if (o.partner != kNone) __builtin_prefetch(&live.At(o.partner));
            // The key is read once all are met, so the reads of the few keys overlap.
            __builtin_prefetch(&key_[o.end / 2]);
            near.push_back({0, o.end, place});
        });
        for (Met& m : near) m.key = key_[m.end / 2];
        SortFew(near, [](const Met& a, const Met& b) { return a.key < b.key || (a.key == b.key && a.end < b.end); });
        for (size_t i = 0; i < near.size();) {
            const uint32_t id = near[i].end / 2;
            bool atStart = false, atEnd = false;
            const size_t first = i;
            for (; i < near.size() && near[i].end / 2 == id; ++i) (near[i].end % 2 == 0 ? atStart : atEnd) = true;
            take(id);
            const GroupCells::Taken out = live.TakeOutStroke(near[first].place);
            // Ends met but not yet taken may have moved into the places emptied.
            for (uint32_t m = 0; m < out.movedCount; ++m)
                for (size_t k = i; k < near.size(); ++k)
                    if (near[k].place == out.moved[m][0]) near[k].place = out.moved[m][1];
            const bool metStart = near[first].end % 2 == 0;
            const uint32_t startAt = metStart ? out.end : out.partner, finishAt = metStart ? out.partner : out.end;
            if (atStart && finishAt != kNone) freePlaces.push_back(finishAt);
            if (atEnd && startAt != kNone) freePlaces.push_back(startAt);
        }
    }
    return taken;
}

// Those strokes joined in order into a new shape, the first a copy of its stroke (reversed
// when so joined), each after it added without the point it is joined by. A join that cannot
// be made throws std::bad_alloc: the search counted the points, so only memory can be short.
std::unique_ptr<PlotShape> JoinedCopy(const JoinedStroke* strokes, size_t count)
{
    auto joined = std::make_unique<PlotShape>();
    *joined = *strokes[0].shape;
    if (strokes[0].reversed) joined->Reverse();
    int64_t more = 0;
    for (size_t i = 1; i < count; ++i) more += strokes[i].shape->GetTolPtNum() - 1;
    if (!joined->ReserveExactly(0, static_cast<int>(more))) throw std::bad_alloc();
    for (size_t i = 1; i < count; ++i) {
        const PlotShape& piece = *strokes[i].shape;
        if (!(strokes[i].reversed ? joined->AddAtLastReversed(piece) : joined->AddAtLast(piece))) throw std::bad_alloc();
    }
    return joined;
}

// The loop of those strokes, joined in order and oriented; the strokes are deleted (a lone
// closed stroke is the loop). A loop of many strokes is joined on threads worker threads:
// runs of its strokes are joined side by side, then the runs' shapes in order, which gives
// the same points, since a join drops the first point of what it adds.
PlotShape* JoinLoop(CLoopFinder& finder, const JoinedStroke* strokes, size_t count, int threads)
{
    PlotShape* loop = strokes[0].shape;
    if (count > 1) {
        std::unique_ptr<PlotShape> joined;
        const size_t runs = IndexRunCount(count, kMinStrokesPerJoinRun, threads);
        if (runs == 1) {
            joined = JoinedCopy(strokes, count);
        } else {
            std::vector<JoinedStroke> parts(runs);
            std::vector<std::unique_ptr<PlotShape>> owned(runs);
            ForEachNumberedRun(count, runs, threads, [&](size_t r, size_t from, size_t to) {
                owned[r] = JoinedCopy(strokes + from, to - from);
                parts[r] = {owned[r].get(), false};
            });
            joined = JoinedCopy(parts.data(), runs);
        }
        joined->CalArea();
        ForEachIndexRun(count, kMinStrokesPerJoinRun, threads, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) delete strokes[i].shape;
        });
        loop = joined.release();
    }
    if (finder.LoopDirection(loop) == 1) loop->Reverse();
    return loop;
}

void LoopRounds::JoinFoundLoops(const FoundLoops& found, PlotShapeList& loops)
{
    std::vector<PlotShape*> joined(found.Count(), nullptr);
    const auto strokes = [&](size_t k) { return found.strokes.data() + found.begins[k]; };
    const auto count = [&](size_t k) { return found.End(k) - found.begins[k]; };
    // A loop of many strokes is joined on all the worker threads, after the others, which are
    // shared out among them.
    const auto onAllThreads = [&](size_t k) { return IndexRunCount(count(k), kMinStrokesPerJoinRun, threads_) > 1; };
    ForEachIndexRun(found.Count(), kMinLoopsPerJoinRun, threads_, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            if (!onAllThreads(k)) joined[k] = JoinLoop(finder_, strokes(k), count(k), 1);
    });
    for (size_t k = 0; k < found.Count(); ++k)
        if (onAllThreads(k)) joined[k] = JoinLoop(finder_, strokes(k), count(k), threads_);
    for (PlotShape* loop : joined) loops.AddTail(loop);
}


GroupCells* LoopRounds::GroupCellsForRound()
{
    // Lists serve while few ends are crowded: short lists read faster than the cells around.
    if (ends_.CrowdedShare(round_) < kLiveCrowdedShare) return nullptr;
    groupCells_.Build(ends_.Cells(), [this](uint32_t e) { return stamp_[e / 2] == kJoined ? kNone : group_[e / 2]; }, threads_);
    return &groupCells_;
}

void LoopRounds::SearchClusters(const TakenClusters& clusters, GroupCells* live, PlotShapeList& loops,
                                SearchedClusters& out)
{
    const size_t count = clusters.Count();
    const uint32_t searchedMembers = clusters.begins.back();
    // Large clusters take their starts from the order of all strokes: made before the
    // searchers share it.
    if (byStartAll_.empty()) {
        for (size_t c = 0; c < count; ++c)
            if (LargeCluster(clusters.begins[c + 1] - clusters.begins[c], order_.size())) {
                RankAll();
                break;
            }
    }
    // Each cluster is searched by one searcher (its live cells, when ends are crowded, are one
    // thread's), the clusters shared out, the largest first, the small ones gathered until a
    // run holds enough strokes. Loops, what is left and what is joined are noted by cluster
    // and put together in cluster order.
    struct Segment {
        uint32_t begin, end;  // clusters
        uint32_t strokes;
    };
    std::vector<Segment> segments(count);
    for (uint32_t c = 0; c < count; ++c) segments[c] = {c, c + 1, clusters.begins[c + 1] - clusters.begins[c]};
    std::stable_sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.strokes > b.strokes; });
    std::vector<uint32_t> runBegins;
    for (size_t k = 0, strokes = kMinSearchStrokesPerRun; k < segments.size(); ++k) {
        if (strokes >= kMinSearchStrokesPerRun) {
            runBegins.push_back(static_cast<uint32_t>(k));
            strokes = 0;
        }
        strokes += segments[k].strokes;
    }
    runBegins.push_back(static_cast<uint32_t>(segments.size()));
    const size_t runs = stopped_ ? 0 : runBegins.size() - 1;
    struct RunResult {
        FoundLoops loops;
        std::vector<uint32_t> joined;
    };
    std::vector<RunResult> results(runs);
    // By cluster: its run and its loops there, its strokes left (written where its members
    // begin) and whether it joined any.
    std::vector<uint32_t> runOf(count, 0), loopsFrom(count, 0), loopsTo(count, 0), leftCount(count, 0);
    std::vector<uint32_t> leftByCluster(searchedMembers);
    out.joinedAny.assign(count, 0);
    const bool finished = RunShapeRuns(static_cast<int>(runs), threads_, [&](int run, ShapeRunControl& control) {
        const size_t r = static_cast<size_t>(run);
        RunResult& result = results[r];
        Searcher searcher(*this, control, live);
        std::vector<uint32_t> left;
        for (uint32_t s = runBegins[r]; s < runBegins[r + 1]; ++s)
            for (uint32_t c = segments[s].begin; c < segments[s].end; ++c) {
                const size_t joinedBefore = result.joined.size();
                left.clear();
                // A cluster's range of loops is noted only once its search ran: a search that
                // a stop keeps from starting leaves its cluster with none.
                const auto from = static_cast<uint32_t>(result.loops.Count());
                if (!searcher.Search(clusters, c, result.loops, left, result.joined)) return;
                runOf[c] = static_cast<uint32_t>(r);
                loopsFrom[c] = from;
                loopsTo[c] = static_cast<uint32_t>(result.loops.Count());
                leftCount[c] = static_cast<uint32_t>(left.size());
                std::copy(left.begin(), left.end(), leftByCluster.begin() + clusters.begins[c]);
                out.joinedAny[c] = result.joined.size() > joinedBefore ? 1 : 0;
            }
    }, [this](int64_t) { return !*proceed_ || (*proceed_)(round_); });
    if (!finished) stopped_ = true;
    FoundLoops found;
    out.left.clear();
    out.left.reserve(searchedMembers);
    out.leftBegins.assign(count + 1, 0);
    for (size_t c = 0; c < count; ++c) {
        if (runs > 0) found.Append(results[runOf[c]].loops, loopsFrom[c], loopsTo[c]);
        out.left.insert(out.left.end(), leftByCluster.begin() + clusters.begins[c],
                        leftByCluster.begin() + clusters.begins[c] + leftCount[c]);
        out.leftBegins[c + 1] = out.leftBegins[c] + leftCount[c];
    }
    for (RunResult& result : results) joined_.insert(joined_.end(), result.joined.begin(), result.joined.end());
    JoinFoundLoops(found, loops);
}

bool LoopRounds::Round(size_t round, PlotShapeList& loops, const CLoopFinder::RoundProceed& proceed)
{
    tol_ = ends_.Tolerance(round);
    proceed_ = &proceed;
    round_ = round;
    joined_.clear();
    ends_.PrepareRound(round);
    MakeKeys();
    const std::vector<uint8_t> changed = ChangedGroups();
    const std::vector<uint32_t> groups = JoinGroups(changed);
    if (stopped_) {
        KeepNotJoined();
        return false;
    }
    const size_t units = unitBegins_.size() - 1;
    const size_t count = groups.size();

    // Each changed group's strokes in band order: the strokes in band order (MakeKeys) filed
    // by group, stably, in runs on the worker threads (each run counts its strokes of each
    // group, then files them where the runs before it leave off); serially when the groups
    // are too many for a count of each in every run.
    std::vector<uint32_t>& index = up_;  // by group name: its index among the changed groups
    for (size_t k = 0; k < count; ++k) index[groups[k]] = static_cast<uint32_t>(k);
    std::vector<uint32_t> begin(count + 1, 0);
    std::vector<uint32_t> inBands;
    {
        const size_t n = inBands_.size();
        size_t runs = IndexRunCount(n, kMinStrokesPerRun, threads_);
        if (runs * count > n) runs = 1;
        std::vector<uint32_t> at(runs * count, 0);  // by group, then run
        const auto groupOf = [&](uint32_t id) { return changed[group_[id]] ? index[group_[id]] : kNone; };
        ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (const uint32_t k = groupOf(inBands_[i]); k != kNone) ++at[k * runs + r];
        });
        uint32_t total = 0;
        for (size_t k = 0; k < count; ++k) {
            begin[k] = total;
            for (size_t r = 0; r < runs; ++r) {
                const uint32_t c = at[k * runs + r];
                at[k * runs + r] = total;
                total += c;
            }
        }
        begin[count] = total;
        inBands.resize(total);
        ForEachNumberedRun(n, runs, threads_, [&](size_t r, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (const uint32_t k = groupOf(inBands_[i]); k != kNone) inBands[at[k * runs + r]++] = inBands_[i];
        });
    }
    if (!Proceed()) {
        KeepNotJoined();
        return false;
    }

    // The groups flooded side by side, the largest first (over the live cells when ends are
    // crowded this round): each stroke not yet taken, in band order, begins a cluster.
    ++floodNumber_;
    std::vector<uint32_t> members(begin[count]);
    std::vector<std::vector<uint32_t>> clusterBegins(count);
    std::vector<uint32_t> bySize(count);
    for (uint32_t k = 0; k < count; ++k) bySize[k] = k;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](uint32_t a, uint32_t b) { return begin[a + 1] - begin[a] > begin[b + 1] - begin[b]; });
    GroupCells* live = count == 0 ? nullptr : GroupCellsForRound();
    // Runs of the groups by size: the large ones each a run of its own, the small ones gathered
    // until a run holds enough strokes.
    std::vector<uint32_t> runBegins;
    for (size_t k = 0, strokes = kMinSearchStrokesPerRun; k < count; ++k) {
        if (strokes >= kMinSearchStrokesPerRun) {
            runBegins.push_back(static_cast<uint32_t>(k));
            strokes = 0;
        }
        strokes += begin[bySize[k] + 1] - begin[bySize[k]];
    }
    runBegins.push_back(static_cast<uint32_t>(count));
    const uint32_t firstCluster = clusterCount_ + 1;
    clusterCount_ += begin[count];
    const bool flooded = RunShapeRuns(static_cast<int>(runBegins.size() - 1), threads_, [&](int run, ShapeRunControl& control) {
        for (uint32_t r = runBegins[static_cast<size_t>(run)]; r < runBegins[static_cast<size_t>(run) + 1]; ++r) {
            const uint32_t k = bySize[r];
            if (!FloodGroup(inBands.data() + begin[k], begin[k + 1] - begin[k], firstCluster + begin[k],
                            members.data() + begin[k], clusterBegins[k], live, control))
                return;
        }
    }, [this](int64_t) { return !*proceed_ || (*proceed_)(round_); });
    if (!flooded) {
        KeepNotJoined();
        return false;
    }
    std::vector<uint32_t>().swap(inBands);

    // The round's clusters in order of their first strokes: the kept ones (units of groups not
    // changed) and those just taken.
    struct Placed {
        uint64_t key;
        uint32_t index;  // a unit, or with kTaken a taken cluster's group (high) and index there
        uint32_t cluster;
    };
    constexpr uint32_t kTaken = 0xFFFFFFFFu;
    std::vector<Placed> placed;
    for (size_t u = 0; u < units; ++u)
        if (!changed[group_[order_[unitBegins_[u]]]])
            placed.push_back({key_[order_[unitBegins_[u]]], static_cast<uint32_t>(u), 0});
    for (size_t k = 0; k < count; ++k)
        for (size_t j = 0; j + 1 < clusterBegins[k].size(); ++j)
            placed.push_back({key_[members[begin[k] + clusterBegins[k][j]]], kTaken,
                              static_cast<uint32_t>(begin[k] + clusterBegins[k][j])});
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });

    // The clusters taken, in that order, for the search; each knows its group.
    TakenClusters taken;
    taken.begins.push_back(0);
    std::vector<uint32_t> groupOf;  // by taken cluster: its group's name
    for (const Placed& p : placed) {
        if (p.index != kTaken) continue;
        const uint32_t from = p.cluster;
        const uint32_t cluster = in_[members[from]].cluster;
        const uint32_t k = index[group_[members[from]]];
        const std::vector<uint32_t>& local = clusterBegins[k];
        const uint32_t j = static_cast<uint32_t>(cluster - (firstCluster + begin[k]));
        const uint32_t to = begin[k] + local[j + 1];
        taken.members.insert(taken.members.end(), members.begin() + from, members.begin() + to);
        taken.begins.push_back(static_cast<uint32_t>(taken.members.size()));
        taken.numbers.push_back(cluster);
        groupOf.push_back(group_[members[from]]);
    }
    std::vector<uint32_t>().swap(members);
    // The searches take out and put back ends of their own clusters: the cells are filed
    // anew by cluster.
    if (live)
        live->Build(ends_.Cells(), [this](uint32_t e) { return stamp_[e / 2] == floodNumber_ ? in_[e / 2].cluster : kNone; },
                    threads_);

    SearchedClusters searched;
    SearchClusters(taken, live, loops, searched);
    if (stopped_) {
        KeepNotJoined();
        return false;
    }
    // The round's order: each cluster's strokes left, a unit of the next round, a kept unit as
    // it was. A changed group lost strokes when one of its clusters joined some.
    for (uint32_t g : groups) lost_[g] = 0;
    for (size_t c = 0; c < taken.Count(); ++c)
        if (searched.joinedAny[c]) lost_[groupOf[c]] = 1;
    std::vector<uint32_t> order, unitBegins{0};
    order.reserve(order_.size());
    unitBegins.reserve(placed.size() + 1);
    size_t next = 0;  // the next taken cluster
    for (const Placed& p : placed) {
        if (p.index == kTaken) {
            order.insert(order.end(), searched.left.begin() + searched.leftBegins[next],
                         searched.left.begin() + searched.leftBegins[next + 1]);
            ++next;
        } else {
            order.insert(order.end(), order_.begin() + unitBegins_[p.index], order_.begin() + unitBegins_[p.index + 1]);
        }
        if (order.size() != unitBegins.back()) unitBegins.push_back(static_cast<uint32_t>(order.size()));
    }
    order_ = std::move(order);
    unitBegins_ = std::move(unitBegins);
    anyUnits_ = true;
    return true;
}

void LoopRounds::KeepNotJoined()
{
    stopped_ = true;
    std::vector<uint32_t> left;
    left.reserve(order_.size());
    for (uint32_t id : order_)
        if (facts_[id].shape) left.push_back(id);
    order_ = std::move(left);
    unitBegins_ = {0, static_cast<uint32_t>(order_.size())};
}

void LoopRounds::Renumber(size_t nextRound)
{
    // The round's scratch and the stamps are by old id and made anew for the next round: they
    // go first, so the arrays gathered below take their room instead of growing the heap.
    std::vector<uint64_t>().swap(key_);
    std::vector<uint32_t>().swap(inBands_);
    std::vector<uint32_t>().swap(up_);
    std::vector<uint32_t>().swap(size_);
    std::vector<uint32_t>().swap(stamp_);
    std::vector<ClusterPlace>().swap(in_);
    groupCells_.Clear();
    ReleaseFreedMemory();
    ends_.KeepStrokes(order_, nextRound);
    ReleaseFreedMemory();
    // Each array is gathered in the new order and replaces the old one before the next is
    // gathered, so only one array is ever held twice.
    const auto gather = [&](auto& array, size_t perStroke) {
        std::remove_reference_t<decltype(array)> kept(perStroke * order_.size());
        ForEachIndexRun(order_.size(), kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                for (size_t k = 0; k < perStroke; ++k) kept[perStroke * i + k] = array[perStroke * order_[i] + k];
        });
        array = std::move(kept);
        ReleaseFreedMemory();
    };
    std::vector<uint32_t> newId(facts_.size(), kJoined);
    ForEachIndexRun(order_.size(), kMinStrokesPerRun, threads_, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) newId[order_[i]] = static_cast<uint32_t>(i);
    });
    gather(facts_, 1);
    gather(spans_, 1);
    gather(nextTo_, 2);
    gather(inner_, 1);
    gather(points_, 1);
    // A group is named anew by its first stroke in the new order.
    {
        std::vector<uint32_t> newName(facts_.size() == 0 ? 0 : newId.size(), kNone);
        std::vector<uint32_t> group(order_.size());
        std::vector<uint8_t> lost(order_.size(), 0);
        for (size_t i = 0; i < order_.size(); ++i) {
            const uint32_t g = group_[order_[i]];
            if (newName[g] == kNone) {
                newName[g] = static_cast<uint32_t>(i);
                lost[i] = lost_[g];
            }
            group[i] = newName[g];
        }
        group_ = std::move(group);
        lost_ = std::move(lost);
    }
    // The start order keeps its order by key, and its groups; among equal keys the places
    // decide.
    // Runs of it on the worker threads: each counts its kept strokes, then fills them in from
    // where the runs before it end.
    const size_t rankedBefore = byStartAll_.size();
    const size_t runs = IndexRunCount(rankedBefore, kMinStrokesPerRun, threads_);
    std::vector<size_t> runFirst(runs + 1, 0);
    ForEachNumberedRun(rankedBefore, runs, threads_, [&](size_t r, size_t from, size_t to) {
        runFirst[r + 1] = static_cast<size_t>(std::count_if(byStartAll_.begin() + static_cast<ptrdiff_t>(from),
                                                            byStartAll_.begin() + static_cast<ptrdiff_t>(to),
                                                            [&](uint32_t id) { return newId[id] != kJoined; }));
    });
    for (size_t r = 0; r < runs; ++r) runFirst[r + 1] += runFirst[r];
    std::vector<uint32_t> byStart(runFirst[runs]), groups(runFirst[runs]);
    ForEachNumberedRun(rankedBefore, runs, threads_, [&](size_t r, size_t from, size_t to) {
        size_t at = runFirst[r];
        for (size_t i = from; i < to; ++i) {
            const uint32_t id = byStartAll_[i];
            if (newId[id] == kJoined) continue;
            byStart[at] = newId[id];
            groups[at++] = startGroup_[i];
        }
    });
    unrankedCount_ = static_cast<size_t>(std::count_if(facts_.begin(), facts_.end(), Unranked));
    const bool ranked = !byStartAll_.empty();
    byStartAll_ = std::move(byStart);
    startGroup_ = std::move(groups);
    if (ranked) NumberRanks();
    const size_t n = order_.size();
    for (uint32_t i = 0; i < n; ++i) order_[i] = i;
    stamp_.assign(n, 0);
    in_.assign(n, ClusterPlace{});
    ReleaseFreedMemory();
}

std::vector<PlotShape*> LoopRounds::TakeLeft()
{
    std::vector<PlotShape*> left;
    left.reserve(order_.size());
    for (uint32_t id : order_) left.push_back(facts_[id].shape);
    order_.clear();
    return left;
}

}  // namespace

bool CLoopFinder::LoopFinderRounds(PlotShapeList& shapes, PlotShapeList& loops, PlotShapeList& rest,
                                   const std::vector<float>& tolerances, const RoundProceed& proceed)
{
    std::vector<PlotShape*> strokes;
    while (PlotShape* s = shapes.HeadShape()) {
        s->GoOut();
        // Only strokes of one sub-polyline with 2 or more points can join; the others go to
        // rest untouched rather than losing their points in a join.
        if (stroke_ends::CanJoin(*s))
            strokes.push_back(s);
        else
            rest.AddTail(s);
    }
    if (strokes.empty() || tolerances.empty()) {
        for (PlotShape* s : strokes) rest.AddTail(s);
        return true;
    }
    if (proceed && !proceed(0)) {
        for (PlotShape* s : strokes) rest.AddTail(s);
        return false;
    }
    // The rounds share their lists of neighbours while the tolerances widen; a sequence that
    // narrows somewhere runs as rounds of their own, one after the other.
    const bool widening = std::is_sorted(tolerances.begin(), tolerances.end()) &&
                          tolerances.size() <= StrokeEndNeighbours::kMaxRounds;
    const size_t shared = widening ? tolerances.size() : 1;
    const int threads = ShapeWorkerThreads(0);
    bool finished = true;
    for (size_t from = 0; from < tolerances.size() && finished && !strokes.empty(); from += shared) {
        const std::vector<float> own(tolerances.begin() + static_cast<ptrdiff_t>(from),
                                     tolerances.begin() + static_cast<ptrdiff_t>(from + shared));
        LoopRounds rounds(*this, strokes, own, threads, [&] { return !proceed || proceed(from); });
        if (!rounds.Ready()) finished = false;
        size_t numbered = strokes.size();  // the strokes when last numbered
        // The rounds hold the strokes now, and give back those left.
        std::vector<PlotShape*>().swap(strokes);
        for (size_t round = 0; round < own.size() && rounds.AnyLeft() && finished; ++round) {
            const auto told = [&](size_t) { return !proceed || proceed(from + round); };
            if (!told(round) || !rounds.Round(round, loops, told)) {
                finished = false;
                break;
            }
            // A renumbering pays only for rounds after it.
            if (round >= 1 && round + 1 < own.size() && 8 * rounds.Left() <= kRenumberLeftEighths * numbered) {
                rounds.Renumber(round + 1);
                numbered = rounds.Left();
            }
        }
        strokes = rounds.TakeLeft();
    }
    for (PlotShape* s : strokes) rest.AddTail(s);
    return finished;
}

void CLoopFinder::LoopFinder(PlotShapeList& shapes, PlotShapeList& loops, PlotShapeList& rest, int32_t, float tol)
{
    LoopFinderRounds(shapes, loops, rest, {tol}, {});
}
