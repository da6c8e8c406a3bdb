// The resource numbers of the reasons a load or a dispatch is refused.
#include "app/dispatch_refusal.h"

#include "app/string_table.h"

// Maps a refusal reason to the resource number of the text that names it, by a switch with one
// case per enumerator and no default. kNone gives 0, and each other reason gives its own
// StringId::kReason constant of the same name. The return after the switch covers a value that
// matches no enumerator, such as a uint8_t cast into DispatchRefusal. Such a value also gets 0, so
// callers cannot tell it from kNone, and both mean there is no text to show. A new enumerator
// needs its own case, or it too falls through to 0.
uint32_t DispatchRefusalStringId(DispatchRefusal reason)
{
    switch (reason) {
    case DispatchRefusal::kNone: return 0;
    case DispatchRefusal::kFileUnreadable: return StringId::kReasonFileUnreadable;
    case DispatchRefusal::kFileEmpty: return StringId::kReasonFileEmpty;
    case DispatchRefusal::kNoShapes: return StringId::kReasonNoShapes;
    case DispatchRefusal::kDxfRejected: return StringId::kReasonDxfRejected;
    case DispatchRefusal::kOverPointBudget: return StringId::kReasonOverPointBudget;
    case DispatchRefusal::kNotLoaded: return StringId::kReasonNotLoaded;
    case DispatchRefusal::kNoMachine: return StringId::kReasonNoMachine;
    case DispatchRefusal::kMachineOffline: return StringId::kReasonMachineOffline;
    case DispatchRefusal::kMachineBusy: return StringId::kReasonMachineBusy;
    case DispatchRefusal::kNoUsableWidth: return StringId::kReasonNoUsableWidth;
    case DispatchRefusal::kJetStepNotSet: return StringId::kReasonJetStepNotSet;
    case DispatchRefusal::kHandOverRefused: return StringId::kReasonHandOverRefused;
    case DispatchRefusal::kBeingPrepared: return StringId::kReasonBeingPrepared;
    case DispatchRefusal::kCancelled: return StringId::kReasonCancelled;
    case DispatchRefusal::kOutOfMemory: return StringId::kReasonOutOfMemory;
    case DispatchRefusal::kPagesNotSaved: return StringId::kReasonPagesNotSaved;
    case DispatchRefusal::kMachineValuesUnusable: return StringId::kReasonMachineValuesUnusable;
    case DispatchRefusal::kPreparationFailed: return StringId::kReasonPreparationFailed;
    case DispatchRefusal::kTooManyPages: return StringId::kReasonTooManyPages;
    case DispatchRefusal::kOverAvailableMemory: return StringId::kReasonOverAvailableMemory;
    case DispatchRefusal::kDxfNestingTooDeep: return StringId::kReasonDxfNestingTooDeep;
    case DispatchRefusal::kDxfTooManyEntities: return StringId::kReasonDxfTooManyEntities;
    case DispatchRefusal::kDxfInsertCycle: return StringId::kReasonDxfInsertCycle;
    case DispatchRefusal::kDxfSplineUnconvertible: return StringId::kReasonDxfSplineUnconvertible;
    }
    return 0;
}
