// Pagination of a job into pages of the machine's usable width, and the page files it saves.
#include "app/pagination.h"

#include "app/config_globals.h"
#include "app/contour_recognition.h"
#include "app/page_files_writing.h"
#include "app/print_task.h"
#include "app/resume_state.h"
#include "app/shape_moves.h"
#include "app/tool_class.h"
#include "geometry/int_truncation.h"
#include "machinelink/net_machine.h"
#include "platform/file_system.h"
#include "platform/freed_memory.h"
#include "plotmodel/plot_page.h"
#include "plotmodel/plot_shape_list.h"
#include "plotmodel/shape_runs.h"
#include "preprocess/loop_finder.h"
#include "preprocess/plot_loop.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr float kLoopTolerance = 1.1f;
constexpr float kFirstWideTolerance = 2.1f;
constexpr float kLastWideTolerance = 40.0f;
constexpr int32_t kLoopSortBandMm = 500;
constexpr int32_t kPageSortBandMm = 300;
constexpr double kUnitsPerMm = 40.0;
// The fewest groups a run of bounds on a worker thread takes.
constexpr size_t kMinGroupsPerBoundsRun = 16;
// A group of at least this many shapes has its bounds worked out on all the worker threads.
constexpr int kMinShapesOfLargeGroup = 8192;

PlotLoop* LoopAt(OL_Object* o) { return static_cast<PlotLoop*>(o); }

// A loop of its own for one shape.
PlotLoop* LoopOf(PlotShape* shape)
{
    auto* loop = new PlotLoop;
    loop->Shapes().AddTail(shape);
    loop->CalArea(1);
    return loop;
}

// Where a pagination's progress stands once the loop finder's passes are done and once the
// loops are grouped; the page cutting takes the rest.
constexpr int kPassesDonePercent = 75;
constexpr int kGroupedPercent = 85;

// Groups the cut work of list into loops with the print shapes inside them; the cut work in no
// loop goes to lone (the frame first), the print work not in a loop stays in list. False when
// progress cancelled it (told 0 to kGroupedPercent).
bool GroupCutWork(PlotShapeList& list, OL_List& loops, PlotShapeList& lone, const uint8_t penTable[8],
                  const PreparationProgress& progress)
{
    PlotShapeList work;
    const int threads = ShapeWorkerThreads(0);
    MoveShapesIf(list, work, [penTable](const PlotShape& s) { return IsCutToolClass(ShapeToolClass(s, penTable)); });
    CLoopFinder finder;
    PlotShapeList closed, open;
    const FreeLeftInBackground leftOver(work, closed, open);
    // The wide rounds after the two passes: 2.1, 3.1, ... below 40, the tolerance summed in
    // float as it always was. Progress runs with the passes.
    std::vector<float> widening;
    for (float tol = kFirstWideTolerance; tol < kLastWideTolerance; tol += 1.0f) widening.push_back(tol);
    const size_t passes = widening.size() + 2;
    const auto proceed = [&](size_t pass) {
        return ContinuePreparation(progress, static_cast<int>(kPassesDonePercent * pass / passes));
    };
    if (!FindLoopsTwoPasses(finder, work, closed, open, kLoopTolerance, widening, proceed) ||
        !ContinuePreparation(progress, kPassesDonePercent))
        return false;
    PlotShape* outer = nullptr;
    finder.FileAllLargeLoops(closed, loops, outer);
    // The frame is in no list until it becomes a group of its own: a stop frees it.
    std::unique_ptr<PlotShape> frame(outer);
    finder.SortPlotLoop(loops, kLoopSortBandMm);
    constexpr int kOpenInLoops = kPassesDonePercent + (kGroupedPercent - kPassesDonePercent) / 2;
    if (!PlotLoop::GetShapeInList(loops, open, threads, PartOfProgress(progress, kPassesDonePercent, kOpenInLoops)))
        return false;
    work.Append(&open);

    if (!PlotLoop::GetShapeInList(loops, list, threads, PartOfProgress(progress, kOpenInLoops, kGroupedPercent)))
        return false;
    // The groups' bounds, groups shared out on the worker threads; a group of many shapes
    // afterwards, its shapes shared out on them.
    std::vector<PlotLoop*> groups;
    groups.reserve(static_cast<size_t>(loops.Count()));
    for (OL_Object* o = loops.GetHead(); o; o = loops.GetNext(o)) groups.push_back(LoopAt(o));
    const auto large = [](const PlotLoop& group) { return group.Shapes().Count() >= kMinShapesOfLargeGroup; };
    ForEachIndexRun(groups.size(), kMinGroupsPerBoundsRun, threads, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            if (!large(*groups[k])) groups[k]->CalArea(1);
    });
    for (PlotLoop* group : groups)
        if (large(*group)) CalAreaInRuns(group->Shapes(), threads);
    if (frame) lone.AddTail(frame.release());
    lone.Append(&work);
    CalAreaInRuns(lone, threads);
    return ContinuePreparation(progress, kGroupedPercent);
}

// Where an item stands against the page width.
enum class Fit { kWhole, kSplit, kWait, kLater };

// Where the item of box stands against the page width; widens right by what goes on this
// page and narrows left to the start of what waits.
Fit PlaceOnPage(const CArea& box, double width, double& left, double& right)
{
    if (width >= box.xmax) {
        right = std::max(right, static_cast<double>(box.xmax));
        return Fit::kWhole;
    }
    if (box.xmin >= width) return Fit::kLater;
    const double boxWidth = static_cast<double>(box.xmax) - box.xmin;
    if (box.xmin < width / 2 && boxWidth > width) {
        right = width;
        return Fit::kSplit;
    }
    left = std::min(left, static_cast<double>(box.xmin));
    return Fit::kWait;
}

PlotShape* FeedLine(double fromX)
{
    auto* line = new PlotShape;
    line->SetMauIndex(kFeedLineMau);
    const float points[4] = {static_cast<float>(fromX), 0.0f, 0.0f, 0.0f};
    line->Append(points, 2);
    return line;
}

// Coordinates below this are whole numbers or finer in a float, and an integral move of a
// point that keeps it between 0 and where it was is exact (2^24 units, 419 m).
constexpr int64_t kExactFloatLimit = int64_t{1} << 24;
// Items placed between two looks at the cancel flag within a page.
constexpr size_t kItemsPerCancelCheck = 4096;

// The items of one kind (loop groups, or print shapes) still to be paged, with their places in
// the list that owns them until a page takes them. A page looks only at the items it reaches:
// those it already reached and did not take (in list order), and those that start before its
// width now. Every other item starts at or right of the width of every page cut so far, so the
// pages' moves left kept its points between 0 and where they were: while that holds (each page
// moves by a whole number of units, at least 0) and its points lie below kExactFloatLimit,
// moving it once by the sum of those moves, when a page reaches it, gives the points that the
// moves page by page gave. The others are reached from the first page on.
template <class Item>
class ItemsToPage {
public:
    struct Entry {
        uint32_t place;
        int64_t reach;  // a page takes the item up once reach - moved <= its width
        Item item;
    };

    // Files items, given in list order with their cached bounds; pointsBox(item) tells
    // whether those are the bounds of its points (a page after the first sees those).
    template <class PointsBox>
    ItemsToPage(const std::vector<std::pair<Item, CArea>>& items, int32_t width, PointsBox pointsBox)
    {
        for (uint32_t place = 0; place < items.size(); ++place) {
            const CArea& box = items[place].second;
            const Entry e{place, std::min<int64_t>(int64_t{box.xmin} + 1, box.xmax), items[place].first};
            if (!box.IsInvalid() && box.xmin >= width && box.xmax < kExactFloatLimit && pointsBox(e.item))
                ahead_.push_back(e);
            else
                reached_.push_back(e);
        }
        std::sort(ahead_.begin(), ahead_.end(),
                  [](const Entry& a, const Entry& b) { return a.reach != b.reach ? a.reach < b.reach : a.place < b.place; });
    }

    bool Done() const { return reached_.empty() && next_ == ahead_.size(); }
    // Takes up, in list order among the items reached, those that a page of width reaches
    // after the pages before it moved the items by moved (all of them when all is set); move
    // moves an item by moved when pages came before.
    template <class Move>
    void Reach(int64_t moved, int32_t width, bool pagesBefore, bool all, Move move)
    {
        const size_t from = next_;
        while (next_ < ahead_.size() && (all || ahead_[next_].reach - moved <= width)) {
            if (pagesBefore) move(ahead_[next_].item, moved);
            ++next_;
        }
        if (next_ == from) return;
        std::sort(ahead_.begin() + static_cast<ptrdiff_t>(from), ahead_.begin() + static_cast<ptrdiff_t>(next_),
                  [](const Entry& a, const Entry& b) { return a.place < b.place; });
        const size_t kept = reached_.size();
        reached_.insert(reached_.end(), ahead_.begin() + static_cast<ptrdiff_t>(from),
                        ahead_.begin() + static_cast<ptrdiff_t>(next_));
        std::inplace_merge(reached_.begin(), reached_.begin() + static_cast<ptrdiff_t>(kept), reached_.end(),
                           [](const Entry& a, const Entry& b) { return a.place < b.place; });
    }
    // The items reached, in list order; a page's walk replaces them by what it leaves.
    std::vector<Entry>& Reached() { return reached_; }

private:
    std::vector<Entry> reached_;
    std::vector<Entry> ahead_;
    size_t next_ = 0;
};

// A piece of cut work the pages take whole or split: a group of loops with what lies inside
// them, or a cut shape in no loop, which pages as a group of its own.
struct CutItem {
    PlotLoop* group = nullptr;
    PlotShape* lone = nullptr;

    const CArea& Box() const { return group != nullptr ? *group->GetArea() : lone->GetArea(); }
    // Moves the item left by shift units and works its bounds out again.
    void MoveLeft(int32_t shift) const
    {
        if (group != nullptr) {
            group->Shapes().Move(-shift, 0);
            group->CalArea(1);
        } else {
            lone->Move(static_cast<float>(-shift), 0.0f);
            lone->CalArea();
        }
    }
};

// Cuts pages off the cut work (the groups of loops, then the cut shapes in no loop, which the
// lists own) and the print shapes until all are empty; false when progress cancelled it (told
// the share of items placed, from startPercent to 100), or with overPageBound set when a page
// past MaxPagesAt(width) would be due. Every page walks the cut work and
// then the print shapes in list order, each taken whole, split at the width (the right part
// keeping its place) or left for a later page; its cut work is ordered in strips when
// sortGroups is set.
bool CutPages(OL_List& loops, PlotShapeList& lone, PlotShapeList& shapes, PlotPageList& pages, int32_t width,
              bool sortGroups, const PageMachineValues& machine, const PreparationProgress& progress, int startPercent,
              bool& overPageBound)
{
    const int32_t maxPages = MaxPagesAt(width);
    const double w = width;
    const auto count = [&] { return static_cast<double>(loops.Count()) + lone.Count() + shapes.Count(); };
    const double items = count();
    const auto tell = [&] {
        return ContinuePreparation(progress, startPercent + static_cast<int>((100 - startPercent) * (1.0 - count() / items)));
    };
    std::vector<std::pair<CutItem, CArea>> cutItems;
    for (OL_Object* o = loops.GetHead(); o; o = loops.GetNext(o)) cutItems.push_back({{LoopAt(o), nullptr}, *LoopAt(o)->GetArea()});
    for (PlotShape* s = lone.HeadShape(); s; s = lone.ShapeAfter(s)) cutItems.push_back({{nullptr, s}, s->GetArea()});
    // The groups' bounds, and the lone shapes', were just worked out from their points.
    ItemsToPage<CutItem> cutLeft(cutItems, width, [](const CutItem&) { return true; });
    cutItems = {};
    std::vector<std::pair<PlotShape*, CArea>> shapeItems;
    for (PlotShape* s = shapes.HeadShape(); s; s = shapes.ShapeAfter(s)) shapeItems.push_back({s, s->GetArea()});
    ItemsToPage<PlotShape*> shapesLeft(shapeItems, width, [](PlotShape* s) {
        OL_Box points;
        s->CalBox(points);
        return TruncateToInt32(points.xmin) == s->GetArea().xmin && TruncateToInt32(points.xmax) == s->GetArea().xmax;
    });
    shapeItems = {};
    const auto moveItem = [](const CutItem& item, int64_t by) { item.MoveLeft(static_cast<int32_t>(by)); };
    const auto moveShape = [](PlotShape* s, int64_t by) {
        s->Move(static_cast<float>(-by), 0.0f);
        s->CalArea();
    };
    // What the pages cut so far moved the items not reached by.
    int64_t moved = 0;
    size_t placed = 0;
    const auto check = [&] { return ++placed % kItemsPerCancelCheck != 0 || tell(); };
    for (int pageIndex = 0; !cutLeft.Done() || !shapesLeft.Done(); ++pageIndex) {
        if (!tell()) return false;
        if (pageIndex >= maxPages) {
            overPageBound = true;
            return false;
        }
        cutLeft.Reach(moved, width, pageIndex > 0, false, moveItem);
        shapesLeft.Reach(moved, width, pageIndex > 0, false, moveShape);
        double left = w;
        double right = 0.0;
        auto page = std::make_unique<PlotPage>();

        // The cut work this page takes, in walk order; the lists hold it meanwhile.
        std::vector<CutItem> taken;
        std::vector<CArea> takenBoxes;
        OL_List takenGroups;
        PlotShapeList takenLone;
        const FreeLeftInBackground leftOver(page, takenGroups, takenLone);
        std::vector<ItemsToPage<CutItem>::Entry> keptItems;
        for (const auto& e : cutLeft.Reached()) {
            if (!check()) return false;
            const CutItem& item = e.item;
            const Fit fit = PlaceOnPage(item.Box(), w, left, right);
            if (fit == Fit::kWhole) {
                if (item.group != nullptr) {
                    item.group->GoOut();
                    takenGroups.AddTail(item.group);
                } else {
                    item.lone->GoOut();
                    takenLone.AddTail(item.lone);
                }
                taken.push_back(item);
                takenBoxes.push_back(item.Box());
            } else if (fit == Fit::kSplit) {
                auto* leftPart = new PlotLoop;
                auto* rightPart = new PlotLoop;
                if (item.group != nullptr) {
                    item.group->Split(width, *leftPart, *rightPart);
                    delete item.group;
                } else {
                    // As a group of its own would be split.
                    item.lone->CutByVLine(width, &leftPart->Shapes(), &rightPart->Shapes());
                    leftPart->CalArea(1);
                    rightPart->CalArea(1);
                    delete item.lone;
                }
                takenGroups.AddTail(leftPart);
                taken.push_back({leftPart, nullptr});
                takenBoxes.push_back(*leftPart->GetArea());
                loops.AddTail(rightPart);
                keptItems.push_back({e.place, e.reach, {rightPart, nullptr}});
            } else {
                keptItems.push_back(e);
            }
        }
        cutLeft.Reached().swap(keptItems);

        std::vector<ItemsToPage<PlotShape*>::Entry> keptShapes;
        for (const auto& e : shapesLeft.Reached()) {
            if (!check()) return false;
            PlotShape* s = e.item;
            const Fit fit = PlaceOnPage(s->GetArea(), w, left, right);
            if (fit == Fit::kWhole) {
                s->GoOut();
                page->DrawList().AddTail(s);
            } else if (fit == Fit::kSplit) {
                PlotShapeList leftPieces, rightPieces;
                s->CutByVLine(width, &leftPieces, &rightPieces);
                page->DrawList().Append(&leftPieces);
                for (PlotShape* piece = rightPieces.HeadShape(); piece; piece = rightPieces.HeadShape()) {
                    piece->GoOut();
                    shapes.InsertFront(piece, s);
                    keptShapes.push_back({e.place, e.reach, piece});
                }
                delete s;
            } else {
                keptShapes.push_back(e);
            }
        }
        shapesLeft.Reached().swap(keptShapes);

        // The cut work in strip order; each group's shapes from its last to its outer loop.
        const std::vector<size_t> order = CLoopFinder::StripOrder(takenBoxes, sortGroups ? kPageSortBandMm : 0);
        for (size_t i : order) {
            if (const CutItem& item = taken[i]; item.group != nullptr) {
                PlotShapeList& groupShapes = item.group->Shapes();
                while (PlotShape* tail = static_cast<PlotShape*>(groupShapes.GetTail())) {
                    tail->GoOut();
                    page->CutList().AddTail(tail);
                }
                delete item.group;
            } else {
                item.lone->GoOut();
                page->CutList().AddTail(item.lone);
            }
        }

        // Moving a page of millions of shapes takes a while: a stop may come meanwhile.
        if (!tell()) return false;
        const bool more = !cutLeft.Done() || !shapesLeft.Done();
        const double feed = machine.feedAllowanceMm * kUnitsPerMm;
        if (more)
            page->CutList().AddTail(FeedLine(std::min(feed + left, machine.xRangeMax)));
        else if (FB_FeedForLastPage == 1 && (page->DrawList().Count() > 0 || page->CutList().Count() > 0))
            page->CutList().AddTail(FeedLine(std::min(feed + right, machine.xRangeMax)));
        CalAreaInRuns(page->DrawList(), ShapeWorkerThreads(0));
        CalAreaInRuns(page->CutList(), ShapeWorkerThreads(0));
        pages.AddTail(page.release());

        // The next page starts where the first item left waiting begins. A move right (an item
        // left of 0 waits) would break what the items not reached keep: they are all taken up.
        if (left < 0) {
            cutLeft.Reach(moved, width, pageIndex > 0, true, moveItem);
            shapesLeft.Reach(moved, width, pageIndex > 0, true, moveShape);
        }
        const int32_t shift = static_cast<int32_t>(left);
        for (const auto& e : cutLeft.Reached()) e.item.MoveLeft(shift);
        for (const auto& e : shapesLeft.Reached()) {
            e.item->Move(static_cast<float>(-left), 0.0f);
            e.item->CalArea();
        }
        moved += shift;
    }
    return true;
}

// Whether list, whatever its pages, makes more than MaxPagesAt(width) pages: each page takes
// at most width units along x of what lies right of 0 (and of what starts left of it, once a
// page moved it right), so the extent from 0 to the far side needs at least that many.
bool ExtentPassesPageBound(PlotShapeList& list, int32_t width)
{
    if (list.Count() == 0) return false;
    const CArea box = list.CalArea(0);
    const double extent = std::max(0.0, static_cast<double>(box.xmax)) - std::min(0.0, static_cast<double>(box.xmin));
    return extent / width > MaxPagesAt(width);
}

// A copy of page, its shapes copied on threads worker threads.
PlotPage* CopyOfPage(const PlotPage& page, int threads)
{
    auto copy = std::make_unique<PlotPage>();
    CopyListInRuns(page.DrawList(), copy->DrawList(), threads);
    CopyListInRuns(page.CutList(), copy->CutList(), threads);
    return copy.release();
}

}  // namespace

PageMachineValues ReadPageMachineValues(NET_Machine& machine)
{
    PageMachineValues values;
    machine.GetCutArea_PB(values.cutWidth, values.cutHeight);
    values.xRangeMax = machine.GetXRangeMax();
    values.feedAllowanceMm = machine.motionSource.interpolator.offsetsBlock.toolOffsets[3];
    std::copy(std::begin(machine.spRoles), std::end(machine.spRoles), values.penTable);
    return values;
}

int32_t MaxPagesAt(int32_t width)
{
    const double pages = std::ceil(kLongestRollMm * kUnitsPerMm / std::max(width, kMinCutWidth));
    return static_cast<int32_t>(std::min(pages, static_cast<double>(INT32_MAX)));
}

int PaginateByWidth(PlotShapeList& list, PlotPageList& pages, int32_t width, const PageMachineValues& machine,
                    const PreparationProgress& progress)
{
    if (width < kMinCutWidth) return 0;
    if (ExtentPassesPageBound(list, width)) return kPaginationTooManyPages;
    OL_List loops;
    PlotShapeList lone;
    const FreeLeftInBackground leftOver(loops, lone);
    if (!GroupCutWork(list, loops, lone, machine.penTable, progress)) return 0;
    bool overPageBound = false;
    if (CutPages(loops, lone, list, pages, width, true, machine, progress, kGroupedPercent, overPageBound)) return 1;
    return overPageBound ? kPaginationTooManyPages : 0;
}

int PaginateByPattern(PlotShapeList& list, PlotPageList& pages, int32_t width, const PageMachineValues& machine,
                      const PreparationProgress& progress)
{
    if (width < kMinCutWidth) return 0;
    if (ExtentPassesPageBound(list, width)) return kPaginationTooManyPages;
    OL_List groups;
    const FreeLeftInBackground leftOver(groups);
    while (PlotShape* first = list.HeadShape()) {
        first->GoOut();
        PlotLoop* group = LoopOf(first);
        const unsigned pattern = first->GetPatternIndex();
        while (pattern != 0 && list.HeadShape() != nullptr && list.HeadShape()->GetPatternIndex() == pattern) {
            PlotShape* same = list.HeadShape();
            same->GoOut();
            group->Shapes().AddTail(same);
        }
        group->CalArea(1);
        groups.AddTail(group);
    }
    PlotShapeList noLone;
    bool overPageBound = false;
    if (CutPages(groups, noLone, list, pages, width, false, machine, progress, 0, overPageBound)) return 1;
    return overPageBound ? kPaginationTooManyPages : 0;
}

int PaginateJob(PlotShapeList& job, bool edFile, const CString& jobPath, const PageMachineValues& machine,
                const CString& folder, PlotShapeList& list, int32_t& pageCount,
                std::unique_ptr<PageFilesWriting>& files, const PreparationProgress& progress)
{
    files.reset();
    if (!FolderExists(folder) && !CreateFolder(folder)) return kPaginationNotSaved;
    auto pages = std::make_unique<PlotPageList>();
    const FreeLeftInBackground leftOver(pages);
    const int split = edFile ? PaginateByPattern(job, *pages, machine.cutWidth, machine, progress)
                             : PaginateByWidth(job, *pages, machine.cutWidth, machine, progress);
    if (!ContinuePreparation(progress, 100)) return kPaginationCancelled;
    if (split == kPaginationTooManyPages) return kPaginationTooManyPages;
    if (split != 1 || pages->Count() == 0) return kPaginationFailed;
    // The first page is handed out; the files are written from a copy of it while it is
    // prepared.
    PlotPage* first = pages->HeadPage();
    first->GoOut();
    pages->AddHead(CopyOfPage(*first, ShapeWorkerThreads(0)));
    if (!ContinuePreparation(progress, 100)) {
        DeleteInBackground(std::unique_ptr<PlotPage>(first));
        return kPaginationCancelled;
    }
    pageCount = pages->Count();
    files = std::make_unique<PageFilesWriting>(folder, jobPath, std::move(pages));
    // The page's lists hold the bounds of their shapes, worked out as the page was cut: the
    // list handed out merges theirs (and its own shapes', should it have any) without a pass.
    CArea bounds;
    bounds.MakeInvalid();
    if (list.Count() > 0) bounds.Merge(list.CalArea(0));
    for (PlotShapeList* part : {&first->DrawList(), &first->CutList()}) {
        if (part->Count() > 0) bounds.Merge(part->GetArea());
        list.Append(part);
    }
    list.SetArea(list.Count() > 0 ? bounds : CArea());
    delete first;
    return 0;
}

void AdoptPagination(CPrintTask& task, int32_t pageCount)
{
    task.pageCount = pageCount;
    if (task.copiesDone >= task.copies) task.copies = task.copiesDone + 1;
    task.pageIndex = 0;
}
