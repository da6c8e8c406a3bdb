// Waiting for the document's dispatch preparations in tests, and holding them at a stage.
#include "support/preparation_wait.h"

#include "app/doc_corvane.h"
#include "support/loopback_link.h"

#include <chrono>
#include <thread>

namespace corvane_test {

// Each check first applies the preparations that have ended and then asks whether any remain, so
// the wait ends only once the document holds none.
bool FinishPreparations(CDocCorvane& doc, int timeoutMs)
{
    return WaitUntil(
        [&doc] {
            doc.ApplyFinishedPreparations();
            return !doc.HasPreparations();
        },
        timeoutMs);
}

PreparationStageHold::PreparationStageHold(PreparationStage stage)
{
    // The hook keeps its own copy of the shared flag, so a worker still sleeping in it reads valid
    // memory even after this object is gone; calls for any other stage return at once.
    JobPreparation::SetStageHookForTests([stage, released = released_](PreparationStage s) {
        if (s != stage) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!released->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

PreparationStageHold::~PreparationStageHold()
{
    // Release comes before the hook is cleared, so a held worker wakes rather than waiting out its
    // 30 s.
    Release();
    JobPreparation::SetStageHookForTests(nullptr);
}

}  // namespace corvane_test
