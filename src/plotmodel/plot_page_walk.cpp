// The page list's print traversal: shapes in page order, resume search and pulse counting.
// Units: plotter units, one pulse each; no tool depths.
#include "plotmodel/plot_page.h"

#include "plotmodel/plot_shape_cut_list.h"

namespace {

namespace R = GetNextPathResult;

// Codes of the page walk that the cut list's walk does not have.
constexpr int kCutJoin = 3;     // GetNextPath: move between sub-polylines of a cutting-list shape
constexpr int kCutJoinAt = 5;   // the same for GetNextPath_at
constexpr int kSpecialPath = 4; // MauIndex 126 (GetNextPath) / 130 (GetNextPath_at) in a cutting list

// Path code by list kind; in a cutting list the knife-stroke (126) or fourth-depth (130)
// shapes get 4. The walk and the resume search answer alike.
int PagePathCode(int kind, unsigned char mau, bool at)
{
    // A drawing-list shape always gets code 1, whatever its MauIndex. A cutting-list shape gets 4
    // only when its MauIndex matches the variant's index, so 126 gives 4 to GetNextPath but 2 to
    // GetNextPath_at.
    if (kind != PageListKind::kCutting) return PageListKind::kDrawing;
    return mau == (at ? CutModeIndex::kFourthDepth : CutModeIndex::kKnifeOrientation) ? kSpecialPath
                                                                                      : PageListKind::kCutting;
}

// Code for the move between two sub-polylines of one shape. It is travel (0) in a drawing list,
// and a code of its own in a cutting list, so callers can tell it from travel between shapes.
int JoinCode(int kind, bool at)
{
    if (kind != PageListKind::kCutting) return R::kTravel;
    return at ? kCutJoinAt : kCutJoin;
}

}  // namespace

// ---- cursor ----

PlotPageList::Place PlotPageList::PlaceAfter(const Place& from) const
{
    // An empty Place starts the search before the head page's first drawing-list shape, so
    // PlaceAfter({}) yields the first shape with points. Otherwise the search goes on after
    // from.shape in from's list.
    PlotPage* page = from.page ? from.page : HeadPage();
    int kind = from.page ? from.listKind : PageListKind::kDrawing;
    PlotShape* s = from.page ? from.shape : nullptr;
    while (page) {
        PlotShapeList& list = kind == PageListKind::kCutting ? page->CutList() : page->DrawList();
        s = s ? list.ShapeAfter(s) : list.HeadShape();
        while (s && s->GetTolPtNum() <= 0) s = list.ShapeAfter(s);
        if (s) return {page, s, 0, kind};
        // This list has no shape with points left. The drawing list gives way to the same page's
        // cutting list, and the cutting list to the next page's drawing list. s is null here, so
        // the next list is searched from its head.
        if (kind == PageListKind::kDrawing) {
            kind = PageListKind::kCutting;
        } else {
            page = PageAfter(page);
            kind = PageListKind::kDrawing;
        }
    }
    return {};
}

PlotShape* PlotPageList::GetFirstShape()
{
    Place p = PlaceAfter({});
    currentPage_ = p.page;
    currentShape_ = p.shape;
    listKind_ = p.listKind;
    // The sub-polyline hint is tied to the previous shape, so it is reset. pointIndex_ is left for
    // the caller to set.
    hint_.Reset();
    return currentShape_;
}

PlotShape* PlotPageList::GetNextShape()
{
    // Once the cursor has run off the end it stays there: a null current shape gives an empty
    // Place instead of restarting at the first shape.
    Place p = currentShape_ ? PlaceAfter({currentPage_, currentShape_, 0, listKind_}) : Place{};
    currentPage_ = p.page;
    currentShape_ = p.shape;
    listKind_ = p.listKind;
    hint_.Reset();
    return currentShape_;
}

void PlotPageList::PlaceCursor(const Place& place)
{
    hint_.Reset();
    currentPage_ = place.page;
    currentShape_ = place.shape;
    pointIndex_ = place.pointIndex;
    listKind_ = place.listKind;
    // A resume search clears finished_ here, so a job that had ended walks again from the place
    // found.
    finished_ = 0;
    // A list resumed before it was ever walked goes on from the place found.
    started_ = 1;
}

// ---- set-up and counting ----

void PlotPageList::InitWalk(int32_t x, int32_t y, int32_t start, int source)
{
    headX_ = x;
    headY_ = y;
    startPos_ = start;
    dataSource_ = source;
    currentPage_ = nullptr;
    currentShape_ = nullptr;
    hint_.Reset();
    pointIndex_ = 0;
    listKind_ = 0;
    resumePulses_ = 0;
    started_ = 0;
    finished_ = 0;
    // The head position is stored above because the total measures the first travel from it. The
    // counter is zeroed with the total so GetPercentage starts at 0.
    CalArea(1);
    pulseCounter_ = 0;
    totalPulses_ = GetToltalPulseNum();
}

void PlotPageList::InitPrint(int32_t x, int32_t y, int32_t unused, int source)
{
    (void)unused;
    InitWalk(x, y, 0, source);
}

void PlotPageList::InitPrintAutoPrint(int32_t x, int32_t y, int32_t start, int source) { InitWalk(x, y, start, source); }

int PlotPageList::ResumePrint(int64_t n)
{
    // Only stores the count; the search itself runs in the next GetNextPath or GetNextPath_at
    // call. The counter starts at n, so the skipped pulses count as done.
    resumePulses_ = n;
    pulseCounter_ = n;
    return 1;
}

float PlotPageList::GetPercentage() const
{
    // A job without pulses reports 0 instead of dividing by zero; 250 pulses done of 1000 gives
    // 0.25.
    if (totalPulses_ <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(pulseCounter_) / static_cast<double>(totalPulses_));
}

int64_t PlotPageList::GetPulseNum_Move(const CPoint& a, const CPoint& b) { return MovePulses(a, b); }

int64_t PlotPageList::GetPulseNum_Curve(int count, const float* xy) { return CurvePulses(count, xy); }

int64_t PlotPageList::GetToltalPulseNum() const
{
    int64_t t = 0;
    CPoint p(headX_, headY_);
    // Uses the same accounting as the walk and BreakPoint. Each sub-polyline adds the travel from
    // the previous end (the head at first) to its start, plus its own pulses. Returning false goes
    // on to the next sub-polyline.
    for (Place place = PlaceAfter({}); place.shape; place = PlaceAfter(place)) {
        ForEachSubPolyline(*place.shape, [&](const SubPolyline& pl) {
            t += MovePulses(p, ToPulsePoint(pl.xy[0], pl.xy[1])) + CurvePulses(pl.count, pl.xy);
            p = ToPulsePoint(pl.xy[2 * (pl.count - 1)], pl.xy[2 * (pl.count - 1) + 1]);
            return false;
        });
    }
    return t;
}

// ---- walk ----

int PlotPageList::GetNextPath(CArray<CPoint>& group) { return NextGroup(group, false); }

int PlotPageList::GetNextPath_at(CArray<CPoint>& group) { return NextGroup(group, true); }

int PlotPageList::NextGroup(CArray<CPoint>& group, bool at)
{
    // Every group handed out adds its pulses to the pulse counter; the move home after the
    // last shape lies outside the job's total and is not counted.
    auto counted = [&](int code) {
        AddPulseNumCounter(GroupPulses(group));
        return code;
    };
    // A pending resume count turns this call into the resume search, which places the cursor;
    // later calls walk on from there.
    if (resumePulses_ > 0) {
        int code = BreakPoint(group, at);
        if (code >= 0 && code <= 5) SnapToReportedPosition(group, CPoint(referenceX_, referenceY_));
        // A stop in the move home leaves the cursor on no shape: that move is not counted.
        if (code < 0 || !currentShape_) return code;
        return counted(code);
    }
    if (finished_) return R::kFinished;
    // On the first call, an empty job ends at once with kNoShapeLeft; kFinished follows on later
    // calls.
    if (!started_) {
        PlotShape* first = GetFirstShape();
        if (!first) {
            finished_ = 1;
            started_ = 1;
            return R::kNoShapeLeft;
        }
        started_ = 1;
        pointIndex_ = 0;
        const CPoint head(headX_, headY_);
        const CPoint start = first->ToCPoint(0);
        // Travel from the head is handed out only when the integer points differ; otherwise the
        // same call goes on to the first path.
        if (!(head == start)) {
            group.Add(head);
            group.Add(start);
            return counted(R::kTravel);
        }
    }
    if (!currentShape_) {
        finished_ = 1;
        return R::kNoShapeLeft;
    }
    PlotShape* s = currentShape_;
    int total = s->GetTolPtNum();
    if (pointIndex_ >= total - 1) {
        const CPoint end = s->ToCPoint(total - 1);
        const Place next = PlaceAfter({currentPage_, s, 0, listKind_});
        // No shape follows, so GetNextShape leaves the cursor empty and the uncounted move home is
        // handed out. The next call then finds no current shape, sets finished_ and returns
        // kNoShapeLeft.
        if (!next.shape) {
            CalArea(1);
            GetNextShape();
            pointIndex_ = 0;
            if (!(end == CPoint(0, 0))) {
                group.Add(end);
                group.Add(CPoint(0, 0));
                return R::kTravel;  // the move home; the next call gives -3
            }
            finished_ = 1;
            return R::kNoShapeLeft;
        }
        // The next shape's start is read before the cursor moves. When both ends are the same
        // integer point, no travel is handed out and the next shape's first path follows in this
        // call.
        const CPoint start = next.shape->ToCPoint(0);
        GetNextShape();
        pointIndex_ = 0;
        if (!(end == start)) {
            group.Add(end);
            group.Add(start);
            return counted(R::kTravel);
        }
        s = currentShape_;
        total = s->GetTolPtNum();
    }
    for (SubPolylineScan pl(hint_, s, pointIndex_); pl.More(); pl.Next()) {
        const int32_t last = pl.last;
        // At a sub-polyline's end, the cursor steps onto the next sub-polyline's first point and
        // the join segment is handed out. If both ends truncate to one point, the scan goes on to
        // that sub-polyline's path in this call.
        if (pointIndex_ == last) {
            // Reached only on the shape's final point; the next call moves on through the check
            // above.
            if (pointIndex_ >= total - 1) return R::kNothingAppended;
            ++pointIndex_;
            const CPoint a = s->ToCPoint(pointIndex_ - 1);
            const CPoint b = s->ToCPoint(pointIndex_);
            if (!(a == b)) {
                group.Add(a);
                group.Add(b);
                return counted(JoinCode(listKind_, at));
            }
        } else if (pl.first <= pointIndex_ && pointIndex_ < last) {
            group.Add(s->ToCPoint(pointIndex_));
            for (int p = pointIndex_ + 1; p <= last; ++p) {
                const CPoint pt = s->ToCPoint(p);
                if (!(pt == group[group.GetSize() - 1])) group.Add(pt);
            }
            pointIndex_ = last;
            // A path that truncates to one point is dropped. pointIndex_ already stands on last,
            // so a later call joins on from there.
            if (group.GetSize() >= 2) return counted(PagePathCode(listKind_, s->GetMauIndex(), at));
            group.RemoveAll();
        }
    }
    return R::kNothingAppended;
}

// ---- resume ----

int PlotPageList::GetBreakPointPath(CArray<CPoint>& group) { return BreakPoint(group, false); }

int PlotPageList::GetBreakPointPath_at(CArray<CPoint>& group) { return BreakPoint(group, true); }

int PlotPageList::BreakPoint(CArray<CPoint>& group, bool at)
{
    // The count is cleared so the search runs once. Pulses are replayed in GetToltalPulseNum's
    // order until the sum passes n.
    const int64_t n = resumePulses_;
    resumePulses_ = 0;
    int64_t t = 0;
    CPoint p(headX_, headY_);
    int code = R::kNoShapeLeft;
    for (Place place = PlaceAfter({}); place.shape; place = PlaceAfter(place)) {
        PlotShape* s = place.shape;
        bool afterPolyline = false;  // a sub-polyline with points came before in this shape
        bool found = ForEachSubPolyline(*s, [&](const SubPolyline& pl) {
            const CPoint start = ToPulsePoint(pl.xy[0], pl.xy[1]);
            const int64_t m = MovePulses(p, start);
            // n falls in the travel to this sub-polyline. From (0, 0) to (10, 4) takes max(10, 4)
            // = 10 pulses, so n - t = 3 gives the point 3 pulses along, then (10, 4). The cursor
            // rests on pl.first, so the walk goes on with this sub-polyline.
            if (n < t + m) {
                GetBreakPointPath_Line(group, SaturateToInt32(n - t), p, start);
                PlaceCursor({place.page, s, pl.first, place.listKind});
                code = afterPolyline ? JoinCode(place.listKind, at) : R::kTravel;
                return true;
            }
            const int64_t k = CurvePulses(pl.count, pl.xy);
            // n falls inside the path itself: the rest of it from the break point is handed out,
            // and the cursor rests on pl.last.
            if (n < t + m + k) {
                AppendPathBreakPoint(group, n - t - m, pl.count, pl.xy);
                PlaceCursor({place.page, s, pl.last, place.listKind});
                code = PagePathCode(place.listKind, s->GetMauIndex(), at);
                return true;
            }
            t += m + k;
            p = ToPulsePoint(pl.xy[2 * (pl.count - 1)], pl.xy[2 * (pl.count - 1) + 1]);
            afterPolyline = true;
            return false;
        });
        if (found) return code;
    }
    // n lies past every shape. Only the _at search resumes inside the move home; otherwise the job
    // is marked finished.
    const CPoint home(0, 0);
    if (at && !(p == home) && n < t + MovePulses(p, home)) {
        GetBreakPointPath_Line(group, SaturateToInt32(n - t), p, home);
        PlaceCursor({});  // the next call ends the job
        return R::kTravel;
    }
    finished_ = 1;
    return R::kNoShapeLeft;
}

int PlotPageList::GetBreakPointPath_Line(CArray<CPoint>& group, int32_t n, const CPoint& a, const CPoint& b)
{
    // A count outside 0 to the move's pulses gives 0 and leaves the group untouched.
    if (n < 0 || n > MovePulses(a, b)) return 0;
    group.Add(PointAlongMove(a, b, n));
    group.Add(b);
    return 1;
}
