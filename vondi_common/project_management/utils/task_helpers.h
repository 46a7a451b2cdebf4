#pragma once

// Small rules the task views share: an assignee change as a set and remove
// pair, the company's people once each, the dates a task gets when it moves
// to Today, and the label of its last update.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

class DateTime;

// Each side, when present, is {"assignedUser": [{"id": …}, …]}.
struct AssigneeDiff {
    std::optional<Json> setInput{};
    std::optional<Json> removeInput{};

    bool isEmpty() const { return !setInput && !removeInput; }
};

// By user id: added in the new list's order, removed in the old list's order.
AssigneeDiff computeAssigneeDiff(const std::vector<UserPtr>& oldUsers, const std::vector<UserPtr>& newUsers);

// The people an assignee picker offers: the first record of each user id,
// in order; records without a user dropped.
std::vector<UserRolePtr> onePerUser(std::vector<UserRolePtr> roles);

// The date fields a move to Today adds to its write ("timeStart", "timeEnd"
// as yyyy-MM-dd), set on the task as well; empty when its dates stand.
// Today is the local date of the clock.
Json applyTodayStatusDates(LineItem& task);

// "Updated Mar 5, 9:05 AM" in local time, the year only when it is not this
// one; "Updated unknown" without a time.
std::string formatUpdatedAt(const std::optional<DateTime>& time);

}  // namespace vondi
