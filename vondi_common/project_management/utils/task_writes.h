#pragma once

// The bodies of task writes and the sibling order behind drag and drop,
// as plain data: the task list notifier sends what these give.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// Where a dragged task lands relative to the task it was dropped on.
enum class IssueDropPosition : int { above, below };

// One change of a task: the fields to set and, when anything is cleared,
// what to remove (true for a scalar, the old value, {"id"} of a single
// relation, [{"id"}…] of list entries to take out).
struct IssueWrite {
    Json set = Json::object();
    std::optional<Json> remove{};

    // {"set": …} and "remove" only when there is one.
    Json toJson() const;
};

struct CreateIssueOptions {
    std::optional<std::string> description{};
    // None: the signed-in user alone. An empty list assigns nobody.
    std::optional<std::vector<UserPtr>> assignedUsers{};
    std::optional<std::string> priority{};
    ProcessingStatus status = ProcessingStatus::backlog;
    std::optional<std::string> workflowStatusId{};
};

// A list reply's tasks (a JSON array of task objects, else TypeError; text
// that is not JSON, FormatException), read straight from the parser. A
// caller that keeps only some of them says so (keptWhole false): the tasks
// are then not placed together, so those it drops free their memory.
std::vector<LineItemPtr> decodeIssueList(std::string_view body, bool keptWhole = true);
// A write reply's task (one object, else TypeError).
LineItemPtr decodeIssueReply(std::string_view body);
// A detail reply's task: one object, or null for an empty (or null) body,
// which is a task that does not exist; anything else TypeError.
LineItemPtr decodeIssueDetail(std::string_view body);

// The body of a new task. With neither date, the task starts on today's
// local date (of `now`) and is due seven calendar days later; one date is
// sent alone. `signedIn` is the default assignee (may be null).
Json createIssueBody(const std::string& lineItemType, const std::string& name,
                     const std::optional<std::string>& parentId, const std::optional<DateTime>& timeStart,
                     const std::optional<DateTime>& timeEnd, const CreateIssueOptions& options,
                     const UserPtr& signedIn, const DateTime& now);

// The parent id as the task carries it (loaded or not).
std::optional<std::string> rawParentId(const LineItem& task);

// The tasks whose effective parent is parentId (none: the top level), by
// order key; keyless tasks last, in list order. A parent that is not in the
// list counts as the top level.
std::vector<LineItemPtr> siblingsOf(const std::vector<LineItemPtr>& tasks,
                                    const std::optional<std::string>& parentId);

// A move under another parent (or to the top level): "set" only with a new
// parent, "remove" only with an old one.
struct ParentMove {
    std::optional<std::string> newParentId{};
    std::optional<std::string> oldParentId{};

    Json body() const;
};

struct OrderKeyWrite {
    LineItemPtr task;
    std::int64_t orderKey = 0;
};

// What a drop writes: the key writes in order, then possibly a parent move.
struct ReorderPlan {
    std::vector<OrderKeyWrite> keyWrites{};
    std::optional<ParentMove> parentMove{};

    bool empty() const { return keyWrites.empty() && !parentMove; }
};

// Order keys step by 1000; a drop takes a key between its neighbours, or
// renumbers the siblings when there is no room, a sibling has no key or a
// key would leave the 64-bit range. Dropping a task on itself, or on a task
// that is not among the destination's siblings, plans nothing.
ReorderPlan planReorder(const std::vector<LineItemPtr>& tasks, const LineItem& dragged, const LineItem& target,
                        IssueDropPosition position);

// {"set": {"parentLineItem": {"id": new}}} and, when the task had a parent,
// "remove" of the old one.
Json reparentBody(const LineItem& task, const LineItem& newParent);

// Whether a write changes what the personal and attention lists show:
// status, priority, assignees or dates.
bool touchesPersonalLists(const Json& set, const std::optional<Json>& remove);
// The open task's edits refresh the personal lists for status, priority and
// assignees only: its date edits leave them be.
bool detailEditTouchesPersonalLists(const Json& set, const std::optional<Json>& remove);

}  // namespace vondi
