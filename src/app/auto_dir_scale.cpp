// Scaling a job's shapes by its directory's scales.
#include "app/auto_dir_scale.h"

#include "plotmodel/plot_shape_list.h"
#include "plotmodel/shape_runs.h"

void ApplyAutoDirScale(const std::optional<std::pair<float, float>>& scale, PlotShapeList* list)
{
    if (list != nullptr && scale) ScaleInRuns(*list, scale->first, scale->second, ShapeWorkerThreads(0));
}
