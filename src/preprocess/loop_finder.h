// CLoopFinder: recognises the closed outlines of the pieces on a sheet of loose knife strokes
// and groups each outline with what lies inside it.
//
// A stateless operation class (made on the stack). Coordinates are plotter units (40 per mm);
// tolerances are per axis. The program's sequence: LoopGet (closed shapes), BreakAtAngle,
// LoopFinder (strokes chained end to end until they close; repeated with growing
// tolerance), FileAllLargeLoops (groups and the sheet's frame), SortPlotLoop (strips), then
// PlotLoop::GetShapeInList for the groups.
#pragma once

#include "geometry/float_point.h"
#include "geometry/ol_list.h"
#include "plotmodel/plot_shape.h"
#include "plotmodel/plot_shape_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct ChainEnd;
struct ClusterStrokes;

class CLoopFinder {
public:
    // Outlines below this area are not pieces, square millimetres.
    static constexpr double kMinLoopAreaMm2 = 100.0;
    // Width of the search bands of LoopFinder, plotter units.
    static constexpr int32_t kBandWidth = 8000;

    // Moves every shape closed within tol, with a box of non-zero width and height and more
    // than 3 points after DeleteRepeatPoint, to loops, oriented so LoopDirection gives 0.
    // proceed is asked now and then on the calling thread; false stops the work before any
    // shape moved (some may have been readied) and returns false.
    bool LoopGet(PlotShapeList& shapes, PlotShapeList& loops, float tol, const std::function<bool()>& proceed = {});
    // Replaces every shape by its pieces broken at corners sharper than degrees. proceed is
    // asked now and then on the calling thread; false stops the work: shapes then holds the
    // pieces made and the shapes not yet broken.
    void BreakAtAngle(PlotShapeList& shapes, float degrees, const std::function<bool()>& proceed = {});
    // Chains the strokes of shapes end to end (within tol) into loops of at least 100 mm²;
    // every stroke ends in loops (joined into a new shape, the strokes deleted) or in rest.
    // Shapes that are not one sub-polyline of 2 or more points go to rest untouched. The
    // int argument is not used.
    void LoopFinder(PlotShapeList& shapes, PlotShapeList& loops, PlotShapeList& rest, int32_t unused, float tol);
    // Told the round's index before each round and now and then during one; false stops.
    using RoundProceed = std::function<bool(size_t round)>;
    // LoopFinder once per tolerance in turn, each round on the strokes the round before left,
    // with the same loops and rest as those calls; the rounds end early once no stroke that
    // can join is left. False when proceed stopped them: the loops found so far are in
    // loops, every stroke not joined is in rest.
    bool LoopFinderRounds(PlotShapeList& shapes, PlotShapeList& loops, PlotShapeList& rest,
                          const std::vector<float>& tolerances, const RoundProceed& proceed);
    // Groups the loops into PlotLoops appended to groups (outermost loops with the loops inside
    // them, in nesting order); a rectangle over 95 % of all loops' bounds, tested on the first
    // outermost loop, becomes frame (in no list, the caller's). Returns 0.
    int FileAllLargeLoops(PlotShapeList& loops, OL_List& groups, PlotShape*& frame);
    // Orders the groups in strips of band millimetres from x = 0 by their right edge, each
    // strip by ascending top edge; band <= 0 keeps the order.
    void SortPlotLoop(OL_List& groups, int32_t band);
    // The order SortPlotLoop gives groups of these bounds, as their indices (ties keep theirs).
    static std::vector<size_t> StripOrder(const std::vector<CArea>& boxes, int32_t band);
    // Joins every cluster of open strokes meeting end to end within tol into longer strokes;
    // everything moves to out and shapes is emptied. Each open stroke in list order not yet
    // joined to another is chained forward from its end, then backward from its start
    // (CloseCrvFind), and joined into one stroke that keeps its direction. proceed is asked
    // now and then on the calling thread; false stops the work before any join: every shape
    // is then in out as it was, and false is returned.
    bool CurveClusterFind(PlotShapeList& shapes, PlotShapeList& out, float tol, const std::function<bool()>& proceed = {});
    // Chains strokes forward from a chain's free end: again and again the first remaining
    // stroke (in list order) with an end within strokes.tol of the free end joins, turned to go
    // on from there, until the free end comes back within tol of the chain's start, no stroke
    // touches it, or the joined stroke would hold more points than one shape may. The strokes
    // that join are taken and their pieces appended to strokes.pieces; returns their number.
    int CloseCrvFind(ClusterStrokes& strokes, ChainEnd& chain);

    // Orientation of a loop after removing repeated points: 1 when it runs so that it must be
    // reversed, 0 when not or with at most 3 points, -1 without points.
    int LoopDirection(PlotShape* shape);
    // Orientation at the leftmost vertex of an open stroke: 0 or 1 as LoopDirection, 2 when
    // the leftmost vertex is the start (or the stroke has one point), 3 when it is the end,
    // -1 without points.
    int CalLoopDirection(PlotShape* stroke);
    // Compares the direction angles of two vectors on [-180°, 180°): 1 when a's is greater,
    // -1 when less, 0 when equal. The order: negative x axis and the zero vector, lower half,
    // positive x axis, upper half.
    // Inline: the loop search orders the candidates at every step of its walk with it.
    static int VectorComp_N180P180(const CFloatPoint& a, const CFloatPoint& b)
    {
        const int ca = DirectionClass(a), cb = DirectionClass(b);
        if (ca != cb) return ca > cb ? 1 : -1;
        if (ca == 0 || ca == 2) return 0;
        // Within one open half-plane the angle grows as x / y falls, that is counter-clockwise.
        const double cross = b.x * a.y - b.y * a.x;
        return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    }

private:
    // The direction class of a vector: 0 negative x axis or zero, 1 lower half, 2 positive x
    // axis, 3 upper half.
    static int DirectionClass(const CFloatPoint& v)
    {
        if (v.y > 0) return 3;
        if (v.y < 0) return 1;
        return v.x > 0 ? 2 : 0;
    }
};
