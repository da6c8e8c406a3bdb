// Waiting for the document's dispatch preparations in tests, and holding them at a stage.
#pragma once

#include "app/job_preparation.h"

#include <atomic>
#include <memory>

class CDocCorvane;

namespace corvane_test {

// Waits (real time, at most timeoutMs) until every preparation of doc has ended, applying each
// as it ends, as the main frame does on its end message; true when none is left.
bool FinishPreparations(CDocCorvane& doc, int timeoutMs = 30000);

// Holds every preparation worker as stage begins until Release (or the end of this object,
// or 30 s of real time), so a test sees a preparation at that stage whatever the build's
// speed. One at a time, made while no worker runs.
class PreparationStageHold {
public:
    explicit PreparationStageHold(PreparationStage stage);
    // Releases the workers and removes the hold.
    ~PreparationStageHold();
    PreparationStageHold(const PreparationStageHold&) = delete;
    PreparationStageHold& operator=(const PreparationStageHold&) = delete;

    void Release() { released_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace corvane_test
