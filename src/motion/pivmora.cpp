// P_Pivmora: progress, job length and the binary step stream of the motion source.
#include "motion/pivmora.h"

#include "plotmodel/plot_shape_cut_list.h"

double P_Pivmora::GetPercentage()
{
    if (!interpolator.secondList) return 0.0;
    return 10000.0 * static_cast<double>(interpolator.secondList->GetPercentage());
}

namespace {

// Clamps a pulse total at zero, so a negative total is reported as an empty job.
int64_t NotBelowZero(int64_t total) { return total > 0 ? total : 0; }

}  // namespace

bool P_Pivmora::WithDepth() const { return interpolator.machine && UsesDepthTraversal(*interpolator.machine); }

int64_t P_Pivmora::GetTotalPulseNum()
{
    PlotShapeCutList* list = interpolator.secondList;
    if (!list) return 0;
    return NotBelowZero(WithDepth() ? list->GetToltalPulseNum() : list->GetToltalPulseNum_at());
}

int64_t P_Pivmora::StartTotalPulseNum() const
{
    if (!interpolator.secondList) return 0;
    const PlotShapeCutList::StartPulses& start = interpolator.startPulses;
    // Reads the totals recorded when the job was started, picking the same variant as
    // GetTotalPulseNum does.
    return NotBelowZero(WithDepth() ? start.withDepth : start.plain);
}

int P_Pivmora::GetNextData(P_DataBuf& b)
{
    for (;;) {
        const int r = interpolator.BGetNextData(b);
        // The job has just ended: b is emptied and 1 is still returned, once; later calls get a
        // negative result and return 0.
        if (r == GetNextPathResult::kNoShapeLeft) {
            b.Initialize();
            return 1;
        }
        if (r < 0) return 0;
        // A group can append nothing (one point), so the loop keeps fetching until b holds data.
        if (b.GetDataNum() > 0) return 1;
    }
}
