/*
 * Works out small task changes from data already in memory. Assignee changes are a two-way set
 * difference by user id, with null users skipped. The Today rule edits the task it is given and
 * returns the same changes as JSON, so the caller's object and the write stay in step. The update
 * label depends on the clock as well as on its argument.
 */
#include "vondi_common/project_management/utils/task_helpers.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/date_time.h"

#include <fmt/format.h>

#include <unordered_set>

namespace vondi {

namespace {

constexpr int kTodayDays = 7;

std::unordered_set<std::string> idsOf(const std::vector<UserPtr>& users) {
    std::unordered_set<std::string> ids;
    for (const UserPtr& user : users) {
        if (user) ids.insert(user->id);
    }
    return ids;
}

// The users of `from` whose id is not in `other`, as {"assignedUser": […]}.
std::optional<Json> missingFrom(const std::vector<UserPtr>& from, const std::unordered_set<std::string>& other) {
    Json entries = Json::array();
    for (const UserPtr& user : from) {
        if (!user || other.contains(user->id)) continue;
        entries.push_back(Json::object({{"id", user->id}}));
    }
    if (entries.empty()) return std::nullopt;
    return Json::object({{"assignedUser", std::move(entries)}});
}

}  // namespace

// The same difference is taken twice with the lists swapped: old a, b and new b, c give c to set
// and a to remove. A side without entries stays unset.
AssigneeDiff computeAssigneeDiff(const std::vector<UserPtr>& oldUsers, const std::vector<UserPtr>& newUsers) {
    AssigneeDiff diff;
    diff.setInput = missingFrom(newUsers, idsOf(oldUsers));
    diff.removeInput = missingFrom(oldUsers, idsOf(newUsers));
    return diff;
}

std::vector<UserRolePtr> onePerUser(std::vector<UserRolePtr> roles) {
    std::unordered_set<std::string> seen;
    std::erase_if(roles, [&](const UserRolePtr& role) {
        // The null checks must come first, as the insert reads the user's id. The insert reports
        // false for an id already seen, which drops the repeated record.
        return !role || !role->user || !seen.insert(role->user->id).second;
    });
    return roles;
}

Json applyTodayStatusDates(LineItem& task) {
    const DateTime today = dateOnly(DateTime::now());
    Json fields = Json::object();
    if (!task.timeStart && !task.timeEnd) {
        task.timeStart = today;
        task.timeEnd = addCalendarDays(today, kTodayDays);
        fields["timeStart"] = formatCalendarDate(*task.timeStart);
        fields["timeEnd"] = formatCalendarDate(*task.timeEnd);
    } else if (task.timeStart && !task.timeEnd) {
        task.timeEnd = addCalendarDays(*task.timeStart, kTodayDays);
        fields["timeEnd"] = formatCalendarDate(*task.timeEnd);
    } else if (task.timeStart && calendarDaysBetween(*task.timeEnd, today) > 0) {
        // A start gets as far as this condition only together with an end, so reading timeEnd
        // there is valid. The start is kept and only the end moves. A task with an end but no
        // start matches no branch and gives an empty object.
        task.timeEnd = addCalendarDays(today, kTodayDays);
        fields["timeEnd"] = formatCalendarDate(*task.timeEnd);
    }
    return fields;
}

std::string formatUpdatedAt(const std::optional<DateTime>& time) {
    if (!time) return "Updated unknown";
    const DateTime local = time->toLocal();
    const DateTime::Day day = local.calendarDay();
    std::string text = fmt::format("Updated {} {}", englishMonthAbbreviation(day.month), day.day);
    if (day.year != DateTime::now().year()) text += fmt::format(", {}", day.year);
    const int hour = local.hour();
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    text += fmt::format(", {}:{:02} {}", hour12, local.minute(), hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace vondi
