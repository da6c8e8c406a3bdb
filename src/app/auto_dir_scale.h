// Scaling a job's shapes by the x and y scales of the extra auto or merge directory it came
// from: the one step both the document and the preparation worker's copy of a job take.
#pragma once

#include <optional>
#include <utility>

class PlotShapeList;

// Scales list by scale (first along x, second along y) on the worker threads and works out its
// shapes' and its own bounds again, since pagination reads the shapes' boxes; nothing without
// a scale or a list. CDocCorvane::ApplyAutoDirScale finds the scale of a job's path
// (CDocCorvane::AutoDirScaleOf) and calls this; the worker, which may not read the document,
// calls it with the scale the GUI thread found.
void ApplyAutoDirScale(const std::optional<std::pair<float, float>>& scale, PlotShapeList* list);
