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
    const size_t runs = IndexRunCount(n, minPerRun, threads);
    const auto at = [](std::vector<T>& v, size_t place) { return v.begin() + static_cast<ptrdiff_t>(place); };
    ForEachNumberedRun(n, runs, threads,
                       [&](size_t, size_t from, size_t to) { std::sort(at(items, from), at(items, to), before); });
    if (runs == 1) return;
    // The runs' bounds as ForEachNumberedRun cut them; a pair past the last run is empty.
    const auto bound = [&](size_t run) { return n * std::min(run, runs) / runs; };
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
