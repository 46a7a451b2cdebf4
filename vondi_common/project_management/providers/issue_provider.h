#pragma once

// The task list of one project, shared by every view that lists its tasks.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <string>
#include <vector>

namespace vondi {

// Keyed by project id: every task of the project, flat, in the server's order.
class IssueNotifier : public engine::AsyncNotifier<std::vector<LineItemPtr>, std::string> {
protected:
    engine::Future<std::vector<LineItemPtr>> build(const std::string& projectId) override;
};

// Kept for the container's life; invalidating a member fetches its list again.
extern const engine::AsyncNotifierFamily<IssueNotifier> issueProvider;

}  // namespace vondi
