/*
 * Turns one JSON task object into a GoAgentBoardTask and sorts its free-form status into the
 * groups the board tests for. Reading is all or nothing: a member of the wrong type throws before
 * the task is returned, even a member whose value is not kept. The status stays as sent, and the
 * tests normalise it afresh on each call. The queued, stalled and in-progress tests also consult
 * the run state, so one status can land in different groups.
 */
#include "vondi_common/models/chat/go_agent_board_task.h"

#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <array>

namespace vondi {

namespace {

// Called for optionalText's type check alone; the text it reads is dropped.
void requireTextIfPresent(const Json& json, std::string_view key) { (void)optionalText(json, key); }

void requireListIfPresent(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (value && !value->is_array()) throwWrongType(*value, "List<dynamic>?", key);
}

}  // namespace

// Trimming and upper-casing let " in_progress " match "IN_PROGRESS". Callers must compare the
// result with upper-case words.
std::string normalizedGoAgentTaskStatus(std::string_view status) {
    return upperCaseForMatching(trimWhitespace(status));
}

bool isCompletedGoAgentTaskStatus(std::string_view status) {
    const std::string normalized = normalizedGoAgentTaskStatus(status);
    return normalized == "SUCCEEDED" || normalized == "COMPLETED";
}

bool isUnsuccessfulGoAgentTaskStatus(std::string_view status) {
    const std::string normalized = normalizedGoAgentTaskStatus(status);
    // Both spellings, "CANCELLED" and "CANCELED", count, and an archived task is grouped with the
    // failed ones.
    for (std::string_view word : {"FAILED", "ERRORED", "CANCELLED", "CANCELED", "ARCHIVED"}) {
        if (normalized == word) return true;
    }
    return false;
}

GoAgentBoardTask GoAgentBoardTask::fromJson(const Json& json) {
    requireObject(json);
    GoAgentBoardTask task;
    task.id = optionalText(json, "id").value_or("");
    task.name = optionalText(json, "name").value_or("");
    task.description = optionalText(json, "description").value_or("");
    task.status = optionalText(json, "status").value_or("BACKLOG");
    task.assignedAgentSessionTeammateId = optionalText(json, "assignedAgentSessionTeammateId").value_or("");
    // Lenient, unlike the members around it: an order key sent as the text "12" gives 12, and one
    // that holds no number leaves the field none instead of throwing.
    if (const Json* order = presentMember(json, "orderKey")) task.orderKey = nullableIntFromJson(order);
    for (std::string_view key : {"priority", "lineItemType", "assignedAgentSessionId", "assignedSkillName",
                                 "assignedAgentType", "requestedBySessionId", "requestedByTeammateId", "tags",
                                 "parentId", "createdAt", "updatedAt", "statusChangedAt"}) {
        requireTextIfPresent(json, key);
    }
    for (std::string_view key : {"assignedUsers", "childIds", "dependencyIds"}) requireListIfPresent(json, key);
    if (const Json* run = presentMember(json, "runState")) {
        if (!run->is_object()) throwWrongType(*run, "Map<String, dynamic>?", "runState");
        task.runState = optionalText(*run, "state").value_or("");
    }
    return task;
}

bool GoAgentBoardTask::isCompleted() const { return isCompletedGoAgentTaskStatus(status); }
bool GoAgentBoardTask::isUnsuccessful() const { return isUnsuccessfulGoAgentTaskStatus(status); }

// The run state is compared exactly as sent, so "Queued" does not match although the status may
// come in any case.
bool GoAgentBoardTask::isQueued() const {
    return normalizedGoAgentTaskStatus(status) == "IN_PROGRESS" && runState == "queued";
}

bool GoAgentBoardTask::isStalled() const {
    return normalizedGoAgentTaskStatus(status) == "IN_PROGRESS" && runState == "stalled";
}

bool GoAgentBoardTask::isInProgress() const {
    const std::string normalized = normalizedGoAgentTaskStatus(status);
    // A task in progress whose run is queued or stalled is not counted here, which keeps the three
    // tests exclusive. Any other run state, including an empty one, counts as in progress.
    if (normalized == "IN_PROGRESS") return !isStalled() && !isQueued();
    return normalized == "TODAY_ACTIVE" || normalized == "UNDER_REVIEW";
}

// Returns a reference into this task, so it must not outlive the task or a change to it. A name
// that is kept comes back untrimmed, and the description may itself be empty.
const std::string& GoAgentBoardTask::displayName() const {
    return trimWhitespace(name).empty() ? description : name;
}

}  // namespace vondi
