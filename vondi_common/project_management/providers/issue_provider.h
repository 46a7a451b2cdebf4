#pragma once

// The task list of one project, shared by every view that lists its tasks,
// and every write those views make to a task.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

class DateTime;
class Json;
struct CreateIssueOptions;
enum class IssueDropPosition : int;

// Keyed by project id: every task of the project, flat, in the server's order.
//
// Writes set no loading state; a failed write raises the HTTP layer's error
// (or TypeError for a reply that is not one task) and changes neither the
// list nor the caller's task. A write that finishes while no list is loaded
// (the first load still running, or failed) fetches the list again instead
// of publishing only what it produced.
class IssueNotifier : public engine::AsyncNotifier<std::vector<LineItemPtr>, std::string> {
public:
    // Loading (the current list kept beside it), then the new list or the error.
    engine::Future<void> refresh();

    // Creates a task in the project and appends it to the list.
    engine::Future<LineItemPtr> createIssue(std::string lineItemType, std::string name, LineItemPtr parent,
                                            AssessmentPtr project, std::optional<DateTime> timeStart,
                                            std::optional<DateTime> timeEnd, CreateIssueOptions options);
    engine::Future<LineItemPtr> createIssue(std::string lineItemType, std::string name, LineItemPtr parent,
                                            AssessmentPtr project, std::optional<DateTime> timeStart,
                                            std::optional<DateTime> timeEnd);

    // Sends {"set": set, "remove": removeInput}, refreshes the task in place
    // from the reply and replaces it in the list.
    engine::Future<void> updateIssue(LineItemPtr task, Json set, std::optional<Json> removeInput);
    engine::Future<void> updateIssue(LineItemPtr task, Json set);

    // A drop in the tree: the order key writes one at a time, then the parent
    // move when the target sits under another parent. No rollback: a failing
    // write stops the rest.
    engine::Future<void> reorderIssue(LineItemPtr dragged, LineItemPtr target, IssueDropPosition position);

    // Makes task a child of newParent; the order key stays.
    engine::Future<void> reparentIssue(LineItemPtr task, LineItemPtr newParent);

    // Drops the task from the list; its children stay.
    engine::Future<void> deleteIssue(LineItemPtr task);

protected:
    engine::Future<std::vector<LineItemPtr>> build(const std::string& projectId) override;

private:
    engine::Future<std::vector<LineItemPtr>> fetch(std::string projectId);
    // Publishes a change of the loaded list; with none loaded, fetches afresh.
    template <typename Change>
    void publish(Change&& change);
    void replaceInList(const LineItemPtr& saved);
};

// Kept for the user scope's life; invalidating a member fetches its list again.
extern const engine::AsyncNotifierFamily<IssueNotifier> issueProvider;

}  // namespace vondi
