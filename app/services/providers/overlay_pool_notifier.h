#pragma once

// The overlay pool of an assessment: the open overlay changes of its
// project's proposals (the project id is the assessment id), reloaded after
// every decision.

#include "app/models/pooled_overlay_change.h"
#include "app/services/api/overlay_pool_api.h"
#include "engine/async/future.h"
#include "engine/state/state.h"

#include <map>
#include <string>
#include <vector>

namespace quillory {

class OverlayPoolNotifier : public engine::AsyncNotifier<std::vector<PooledOverlayChange>, std::string> {
public:
    // Approves each change, or approves it with its adjusted value when
    // adjustments (proposal id to value) holds one; then reloads the pool.
    // Per-change failures come back in the result; a failed call reloads nothing.
    engine::Future<OverlayPoolApplyResult> apply(std::vector<PooledOverlayChange> changes,
                                                 std::map<std::string, std::string> adjustments = {});
    // Rejects each change, then reloads the pool.
    engine::Future<OverlayPoolApplyResult> discard(std::vector<PooledOverlayChange> changes);
    // Loads the pool again; the current state stays until the load ends.
    engine::Future<void> refresh();

protected:
    engine::Future<std::vector<PooledOverlayChange>> build(const std::string& assessmentId) override;

private:
    engine::Future<OverlayPoolApi> api();
};

// One notifier per assessment id, kept for the run.
extern const engine::AsyncNotifierFamily<OverlayPoolNotifier> overlayPoolProvider;

}  // namespace quillory
