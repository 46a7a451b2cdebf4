#pragma once

// One task loaded on its own, by id, for the detail views, and the field
// edits they make to it.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace vondi {

class Json;

// Keyed by task id. The state is the task, or null when the service has no
// such task (an empty reply).
class IssueDetailNotifier : public engine::AsyncNotifier<LineItemPtr, std::string> {
public:
    // The new task or the error, with no loading state in between. Watchers
    // hear of it even when the task is the same one (records compare by id).
    engine::Future<void> refresh();

    // Sends {"set": set, "remove": removeInput} for the held task and holds
    // the reply. Every project task list reloads, and an open parent's entry
    // with it (its roll-up counts this task). With no task held (loading,
    // failed or none) nothing is sent. A failed write (the HTTP layer's
    // error, or TypeError for a reply that is not one task) changes and
    // reloads nothing. No locking: the later reply wins.
    engine::Future<void> updateField(Json set, std::optional<Json> removeInput);
    engine::Future<void> updateField(Json set);

protected:
    engine::Future<LineItemPtr> build(const std::string& taskId) override;

private:
    engine::Future<LineItemPtr> fetch(std::string taskId);
};

// Kept for the user scope's life.
extern const engine::AsyncNotifierFamily<IssueDetailNotifier> issueDetailProvider;

}  // namespace vondi
