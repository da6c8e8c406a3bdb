// PlotLoop: one cut piece, its outer loop followed by the loops and shapes that lie inside it.
#pragma once

#include "geometry/ol_box.h"
#include "geometry/ol_list.h"
#include "plotmodel/plot_shape_list.h"

#include <cstdint>
#include <functional>

class PlotLoop : public OL_Object {
public:
    PlotLoop() = default;
    ~PlotLoop() override = default;

    // The group's shapes: the outer loop first, then what lies inside it in nesting order.
    PlotShapeList& Shapes() { return shapes_; }
    const PlotShapeList& Shapes() const { return shapes_; }

    // The cached bounds of the group's shapes.
    const CArea* GetArea() const { return &shapes_.GetArea(); }
    // Merges the shapes' bounds (each recomputed first when recompute is non-zero).
    CArea CalArea(int recompute) { return shapes_.CalArea(recompute); }
    // The outer loop, or null for an empty group.
    PlotShape* GetLargestLoop() const { return shapes_.HeadShape(); }
    // Moves every shape of shapes that lies inside the outer loop (PlotShape::IsInLoop, the
    // candidate tested against the outer loop) to the end of the group, in list order.
    void GetShapeInList(PlotShapeList& shapes);
    // GetShapeInList for every loop of loops in turn: each takes what the loops before it
    // left. The shapes are filed by box once, so each loop tests only those whose box meets
    // its outer loop's; the tests run on threads worker threads, and what each loop takes is
    // the same on any number of them. proceed hears the share of the loops done, in percent,
    // between waves of loops on the calling thread; false when it stopped the work (each shape
    // is then in shapes or in a loop).
    static bool GetShapeInList(OL_List& loops, PlotShapeList& shapes, int threads = 1,
                               const std::function<bool(int percent)>& proceed = {});
    // Moves every shape of shapes whose bounds lie inside the group's bounds into the group,
    // each directly behind the last group shape (walking from the group's end towards its
    // outer loop) whose bounds contain its bounds, or behind the outer loop when none does.
    void GetShapeInListAndSort(PlotShapeList& shapes);
    // Cuts every shape at the vertical line x into the groups left and right (pieces left of
    // the line to left) and recomputes both groups' bounds.
    void Split(int32_t x, PlotLoop& left, PlotLoop& right) const;

private:
    PlotShapeList shapes_;
};
