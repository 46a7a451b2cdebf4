#pragma once

// One task of the agent's board, as the session's task list gives it.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

struct GoAgentBoardTask {
    std::string id;
    std::string name;
    std::string description;
    // As sent; "BACKLOG" when absent.
    std::string status = "BACKLOG";
    std::string assignedAgentSessionTeammateId;
    std::optional<std::int64_t> orderKey;
    // The "state" inside "runState"; "" when either is absent.
    std::string runState;

    // Camel-case keys. The other known members are only type-checked: a
    // value of the wrong type raises TypeError.
    static GoAgentBoardTask fromJson(const Json& json);

    bool isCompleted() const;
    bool isUnsuccessful() const;
    bool isTerminal() const { return isCompleted() || isUnsuccessful(); }
    bool isNonTerminal() const { return !isTerminal(); }
    bool isQueued() const;
    bool isStalled() const;
    bool isInProgress() const;
    // The name unless it is blank, else the description.
    const std::string& displayName() const;
};

// A status trimmed and upper-cased, as every status test compares it.
std::string normalizedGoAgentTaskStatus(std::string_view status);
bool isCompletedGoAgentTaskStatus(std::string_view status);
bool isUnsuccessfulGoAgentTaskStatus(std::string_view status);

}  // namespace vondi
