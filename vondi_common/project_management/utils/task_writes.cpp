/*
 * Builds the bodies of task writes, decodes task replies and plans what a drag and drop has to
 * write. A drop is planned in steps: collect the destination's siblings in key order, take the
 * dragged task out, put it back beside the target, then either give it one key between its
 * neighbours or renumber the siblings. The plan only describes the writes; the tasks passed in are
 * not changed. Sibling lists are handled as pointers into the caller's vector, so they are used
 * only within a call. The last functions decide from a write's keys whether other lists are
 * affected.
 */
#include "vondi_common/project_management/utils/task_writes.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_list_reading.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/json_tape.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_set>

namespace vondi {

namespace {

// One step has room for nine drops in a row directly below the same task, as the gap there shrinks
// from 1000 to 500, 250, 125, 62, 31, 15, 7, 3 and 1; the next drop renumbers.
constexpr std::int64_t orderKeyStep = 1000;

Json idObject(const std::string& id) { return Json::object({{"id", id}}); }

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The key between a drop's neighbours, or none when the siblings must be renumbered.
std::optional<std::int64_t> keyBetween(const LineItemPtr* before, const LineItemPtr* after) {
    // At least one neighbour must be given, and each one given must have a key; planReorder sees
    // to both. At an end of the list the new key lies one step outside: above a first key of 1000
    // it is 0, and above that -1000, so keys may be negative.
    std::int64_t key = 0;
    if (!before) {
        if (__builtin_sub_overflow(*(*after)->orderKey, orderKeyStep, &key)) return std::nullopt;
        return key;
    }
    if (!after) {
        if (__builtin_add_overflow(*(*before)->orderKey, orderKeyStep, &key)) return std::nullopt;
        return key;
    }
    const std::int64_t previous = *(*before)->orderKey;
    const std::int64_t next = *(*after)->orderKey;
    std::int64_t gap = 0;
    // A key must fit strictly between the two: 1000 and 2000 give 1500, while 1000 and 1001, or
    // two equal keys, leave no room. The difference of two distant 64-bit keys can itself
    // overflow, so it is checked before it is used.
    if (__builtin_sub_overflow(next, previous, &gap) || gap <= 1) return std::nullopt;
    if (__builtin_add_overflow(previous, gap / 2, &key)) return std::nullopt;
    return key;
}

// The entries of tasks whose effective parent is parentId, by order key.
std::vector<const LineItemPtr*> siblingEntries(const std::vector<LineItemPtr>& tasks,
                                               const std::optional<std::string>& parentId) {
    // These point at elements of tasks and hold only while that vector is left unchanged.
    std::vector<const LineItemPtr*> siblings;
    if (parentId) {
        // A parent that is not loaded has nothing under it: its children count as top-level.
        const bool parentLoaded = std::any_of(tasks.begin(), tasks.end(),
                                              [&](const LineItemPtr& task) { return task && task->id == *parentId; });
        if (!parentLoaded) return siblings;
        for (const LineItemPtr& task : tasks) {
            if (task && task->parentLineItem && task->parentLineItem->id == *parentId) siblings.push_back(&task);
        }
    } else {
        // Only tasks that name a parent need the ids: a list of top-level tasks builds no index.
        std::unordered_set<std::string_view> ids;
        bool indexed = false;
        for (const LineItemPtr& task : tasks) {
            if (!task) continue;
            if (task->parentLineItem) {
                // Built once, at the first task that names a parent. It covers the whole list
                // because a parent may come after its child, and its views refer to the tasks' own
                // id strings.
                if (!indexed) {
                    ids.reserve(tasks.size());
                    for (const LineItemPtr& other : tasks) {
                        if (other) ids.insert(other->id);
                    }
                    indexed = true;
                }
                if (ids.contains(task->parentLineItem->id)) continue;
            }
            siblings.push_back(&task);
        }
    }
    // Two keyless tasks compare as equal, and a keyed one comes before a keyless one. The sort
    // must be stable so that equal and keyless tasks keep their list order.
    const auto byKey = [](const LineItemPtr* a, const LineItemPtr* b) {
        const auto& left = (*a)->orderKey;
        const auto& right = (*b)->orderKey;
        if (!left || !right) return left.has_value() && !right.has_value();
        return *left < *right;
    };
    if (!std::is_sorted(siblings.begin(), siblings.end(), byKey)) {
        std::stable_sort(siblings.begin(), siblings.end(), byKey);
    }
    return siblings;
}

}  // namespace

std::vector<LineItemPtr> decodeIssueList(std::string_view body, bool keptWhole) {
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    // The npos test comes first because npos is no valid index. This branch ends in an exception
    // whatever the text holds, so the reading below starts only at an opening bracket.
    if (first == std::string_view::npos || body[first] != '[') {
        // Valid JSON of another kind is a type error; anything else a format error.
        const Json value = HttpResponse::parseJson(body);
        throwWrongType(value, "List<dynamic>", "");
    }
    // The same few people named in thousands of tasks are read once.
    LineListReading reading(keptWhole);
    RecordListSink<LineItemPtr, LineItemReader> tasks{LineItemReader{}};
    HttpResponse::forEachJsonElementTape(body, tasks);
    return std::move(tasks.records);
}

LineItemPtr decodeIssueReply(std::string_view body) {
    const Json reply = HttpResponse::parseJson(body);
    requireObject(reply);
    return LineItem::fromJson(reply);
}

LineItemPtr decodeIssueDetail(std::string_view body) {
    const Json reply = HttpResponse::parseJson(body);
    // Null has to be caught before the object check, which would turn a task that does not exist
    // into an error.
    if (reply.is_null()) return nullptr;
    requireObject(reply);
    return LineItem::fromJson(reply);
}

Json IssueWrite::toJson() const {
    Json body = Json::object({{"set", set}});
    if (remove) body["remove"] = *remove;
    return body;
}

Json createIssueBody(const std::string& lineItemType, const std::string& name,
                     const std::optional<std::string>& parentId, const std::optional<DateTime>& timeStart,
                     const std::optional<DateTime>& timeEnd, const CreateIssueOptions& options,
                     const UserPtr& signedIn, const DateTime& now) {
    std::vector<UserPtr> assignees;
    if (options.assignedUsers) {
        assignees = *options.assignedUsers;
    } else if (signedIn) {
        assignees.push_back(signedIn);
    }
    std::optional<DateTime> start = timeStart;
    std::optional<DateTime> end = timeEnd;
    // The default applies only when both dates are missing: a local now of 5 March gives 5 March
    // and 12 March. A caller's single date is never completed with a second one.
    if (!start && !end) {
        start = dateOnly(now.toLocal());
        // Calendar days: adding 168 hours lands on the sixth day when the clocks go back.
        end = addCalendarDays(*start, 7);
    }

    Json body = Json::object();
    body["name"] = name;
    body["lineItemType"] = lineItemType;
    if (present(options.description)) body["description"] = *options.description;
    body["status"] = options.status.toJson();
    if (present(options.priority)) body["priority"] = *options.priority;
    if (present(options.workflowStatusId)) body["workflowStatusId"] = *options.workflowStatusId;
    Json users = Json::array();
    for (const UserPtr& user : assignees) {
        if (user) users.push_back(idObject(user->id));
    }
    // With no assignee, or only null entries, the key is left out instead of being sent as an
    // empty array.
    if (!users.empty()) body["assignedUser"] = std::move(users);
    // Converted to local time first, so the day sent is the local one: 21:00 UTC on 4 March is 5
    // March at +13:00.
    if (start) body["timeStart"] = formatCalendarDate(start->toLocal());
    if (end) body["timeEnd"] = formatCalendarDate(end->toLocal());
    if (parentId) body["parentLineItem"] = idObject(*parentId);
    return body;
}

std::optional<std::string> rawParentId(const LineItem& task) {
    if (!task.parentLineItem) return std::nullopt;
    return task.parentLineItem->id;
}

std::vector<LineItemPtr> siblingsOf(const std::vector<LineItemPtr>& tasks,
                                    const std::optional<std::string>& parentId) {
    std::vector<LineItemPtr> siblings;
    // Copies the shared pointers, so unlike the entries the result stays valid after tasks
    // changes.
    for (const LineItemPtr* entry : siblingEntries(tasks, parentId)) siblings.push_back(*entry);
    return siblings;
}

Json ParentMove::body() const {
    Json body = Json::object();
    if (newParentId) body["set"] = Json::object({{"parentLineItem", idObject(*newParentId)}});
    if (oldParentId) body["remove"] = Json::object({{"parentLineItem", idObject(*oldParentId)}});
    return body;
}

ReorderPlan planReorder(const std::vector<LineItemPtr>& tasks, const LineItem& dragged, const LineItem& target,
                        IssueDropPosition position) {
    ReorderPlan plan;
    if (dragged.id == target.id) return plan;
    const std::optional<std::string> destination = rawParentId(target);

    std::vector<const LineItemPtr*> siblings = siblingEntries(tasks, destination);
    const LineItemPtr* draggedEntry = nullptr;
    // The dragged task must not count as its own neighbour when it moves within one parent. Its
    // first entry is remembered for putting it back.
    std::erase_if(siblings, [&](const LineItemPtr* task) {
        if ((*task)->id != dragged.id) return false;
        if (!draggedEntry) draggedEntry = task;
        return true;
    });
    const auto at = std::find_if(siblings.begin(), siblings.end(),
                                 [&](const LineItemPtr* task) { return (*task)->id == target.id; });
    // A target whose parent is not loaded also ends here, as siblingEntries then finds nothing.
    // Past this point the target is in the list, so at + 1 is a valid place and the dragged task
    // has at least one neighbour.
    if (at == siblings.end()) return plan;

    // The list's own object, so the writes refresh what the views hold.
    if (!draggedEntry) {
        for (const LineItemPtr& task : tasks) {
            if (task && task->id == dragged.id) {
                draggedEntry = &task;
                break;
            }
        }
    }
    // Stands in when the dragged task is not in the list. It must live until the plan is filled,
    // because siblings then holds its address; the key writes take their own shared pointer.
    const LineItemPtr copy = draggedEntry ? nullptr : std::make_shared<LineItem>(dragged);
    if (!draggedEntry) draggedEntry = &copy;
    const auto place = siblings.insert(position == IssueDropPosition::above ? at : at + 1, draggedEntry);
    const std::size_t index = static_cast<std::size_t>(place - siblings.begin());

    // The dragged task's own key does not matter, since it is about to be replaced. Any other
    // missing key forces a renumbering, even far from the drop.
    const bool keyless = std::any_of(siblings.begin(), siblings.end(), [&](const LineItemPtr* task) {
        return task != draggedEntry && !(*task)->orderKey;
    });
    std::optional<std::int64_t> key;
    if (!keyless) {
        const LineItemPtr* before = index > 0 ? siblings[index - 1] : nullptr;
        const LineItemPtr* after = index + 1 < siblings.size() ? siblings[index + 1] : nullptr;
        key = keyBetween(before, after);
    }
    if (key) {
        plan.keyWrites.push_back({*draggedEntry, *key});
    } else {
        for (std::size_t i = 0; i < siblings.size(); ++i) {
            const auto renumbered = static_cast<std::int64_t>(i + 1) * orderKeyStep;
            // Only keys that differ are written, and a missing key always differs. With A at 1000,
            // B at 1001 and a keyless D dropped between them, A stays, D gets 2000 and B gets
            // 3000.
            if ((*siblings[i])->orderKey != renumbered) plan.keyWrites.push_back({*siblings[i], renumbered});
        }
    }

    const std::optional<std::string> current = rawParentId(dragged);
    // Raw parent ids are compared, so a drop among the same siblings plans no move. From parent p
    // to the top level, the destination is none and the body only removes p.
    if (current != destination) plan.parentMove = ParentMove{destination, current};
    return plan;
}

Json reparentBody(const LineItem& task, const LineItem& newParent) {
    return ParentMove{newParent.id, rawParentId(task)}.body();
}

namespace {

// Only the presence of a key counts, not its value, so a field set to null is a hit too. Either
// side is enough.
bool holdsAny(const Json& set, const std::optional<Json>& remove, std::span<const std::string_view> setKeys,
              std::span<const std::string_view> removeKeys) {
    if (set.is_object()) {
        for (std::string_view key : setKeys) {
            if (set.contains(key)) return true;
        }
    }
    if (remove && remove->is_object()) {
        for (std::string_view key : removeKeys) {
            if (remove->contains(key)) return true;
        }
    }
    return false;
}

}  // namespace

bool touchesPersonalLists(const Json& set, const std::optional<Json>& remove) {
    static constexpr std::string_view setKeys[] = {"status", "priority", "assignedUser", "timeStart", "timeEnd"};
    static constexpr std::string_view removeKeys[] = {"priority", "assignedUser", "timeStart", "timeEnd"};
    return holdsAny(set, remove, setKeys, removeKeys);
}

// A write that sets only "timeEnd" gives false here but true in touchesPersonalLists.
bool detailEditTouchesPersonalLists(const Json& set, const std::optional<Json>& remove) {
    static constexpr std::string_view setKeys[] = {"status", "priority", "assignedUser"};
    static constexpr std::string_view removeKeys[] = {"priority", "assignedUser"};
    return holdsAny(set, remove, setKeys, removeKeys);
}

}  // namespace vondi
