// SortInRuns: a sort of a large array on the worker threads, for orders that are total (no
// two items equal under it), so the result is that of one std::sort.
//
// Runs of the items are sorted side by side, then merged pairwise, the merges of a level side
// by side.
#pragma once

#include "plotmodel/shape_runs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T, class Before>
void SortInRuns(std::vector<T>& items, Before before, int threads, size_t minPerRun)
{
    const size_t n = items.size();
    const size_t runs =
        std::clamp<size_t>(n / std::max<size_t>(minPerRun, 1), 1, static_cast<size_t>(RunsForThreads(threads)));
    if (runs == 1) {
        std::sort(items.begin(), items.end(), before);
        return;
    }
    const auto bound = [&](size_t run) { return n * std::min(run, runs) / runs; };
    const auto at = [](std::vector<T>& v, size_t place) { return v.begin() + static_cast<ptrdiff_t>(place); };
    RunShapeRuns(static_cast<int>(runs), threads, [&](int run, ShapeRunControl&) {
        const size_t r = static_cast<size_t>(run);
        std::sort(at(items, bound(r)), at(items, bound(r + 1)), before);
    }, ShapeRunPoll{});
    std::vector<T> merged(n);
    for (size_t width = 1; width < runs; width *= 2) {
        const size_t pairs = (runs + 2 * width - 1) / (2 * width);
        RunShapeRuns(static_cast<int>(pairs), threads, [&](int pair, ShapeRunControl&) {
            const size_t first = 2 * width * static_cast<size_t>(pair);
            std::merge(at(items, bound(first)), at(items, bound(first + width)), at(items, bound(first + width)),
                       at(items, bound(first + 2 * width)), at(merged, bound(first)), before);
        }, ShapeRunPoll{});
        items.swap(merged);
    }
}
