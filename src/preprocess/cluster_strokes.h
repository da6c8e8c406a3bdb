// ClusterStrokes: the open strokes that CurveClusterFind joins, filed by their ends, with the
// chains that CLoopFinder::CloseCrvFind grows from them.
//
// Stroke i's first point is end 2·i, its last point end 2·i + 1 (StrokeEndNeighbours, one
// round of the tolerance). A stroke once in a chain is taken. The chains are decided from the
// ends alone; their strokes are joined into shapes afterwards.
#pragma once

#include "preprocess/stroke_end_neighbours.h"

#include <cstdint>
#include <functional>
#include <vector>

class PlotShape;

// One stroke that joins a chain, and whether it joins from its last point (turned round).
struct ChainPiece {
    uint32_t stroke = 0;
    bool reversed = false;
};

// A chain while it grows: the point it closes on, the end it grows from, and the points the
// joined stroke will hold.
struct ChainEnd {
    StrokeEnd start;
    uint32_t free = 0;
    int64_t points = 0;
};

struct ClusterStrokes {
    // Files the ends of open (strokes of one sub-polyline and 2 or more points) for joins
    // within tol, the lists made on threads worker threads. goOn is asked now and then while
    // the ends are listed; false stops it (ends.Complete() is then false).
    ClusterStrokes(std::vector<PlotShape*> open, float tol, int threads, const std::function<bool()>& goOn = {});

    std::vector<PlotShape*> strokes;
    std::vector<int32_t> points;  // each stroke's point count
    std::vector<uint8_t> taken;
    float tol;
    StrokeEndNeighbours ends;
    // The pieces of every chain, chain after chain, each chain's as they joined.
    std::vector<ChainPiece> pieces;
};
