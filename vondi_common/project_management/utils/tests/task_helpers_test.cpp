// The assignee diff, the move-to-Today dates and the update label, on the virtual clock.
#include "vondi_common/project_management/utils/task_helpers.h"

#include "engine/async/clock.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

std::vector<UserPtr> users(std::initializer_list<const char*> ids) {
    std::vector<UserPtr> out;
    for (const char* id : ids) {
        auto user = std::make_shared<User>();
        user->id = id;
        out.push_back(user);
    }
    return out;
}

std::string dump(const std::optional<Json>& side) { return side ? side->dump() : "none"; }

// Today is 30 March 2026 in Auckland, a week before its clocks go back (5 April).
class TaskHelpers : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;

    void SetUp() override {
        DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
        moveClockTo(DateTime::local(2026, 3, 30, 16, 45));
    }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }

    void moveClockTo(const DateTime& at) {
        clock->advance(engine::Duration(at.microsecondsSinceEpoch() - DateTime::now().microsecondsSinceEpoch()));
    }
};

}  // namespace

TEST(ComputeAssigneeDiff, SetsTheAddedAndRemovesTheDroppedByUserId) {
    struct Case {
        const char* name;
        std::vector<UserPtr> before;
        std::vector<UserPtr> after;
        const char* set;
        const char* remove;
    };
    const Case cases[] = {
        {"A, B to B, C", users({"A", "B"}), users({"B", "C"}), R"({"assignedUser":[{"id":"C"}]})",
         R"({"assignedUser":[{"id":"A"}]})"},
        {"unchanged, in another order", users({"A", "B"}), users({"B", "A"}), "none", "none"},
        {"from nobody", {}, users({"B", "A"}), R"({"assignedUser":[{"id":"B"},{"id":"A"}]})", "none"},
        {"to nobody", users({"A", "B"}), {}, "none", R"({"assignedUser":[{"id":"A"},{"id":"B"}]})"},
        // Other objects for the same people: compared by id, not by object.
        {"the same ids in new objects", users({"A"}), users({"A", "D"}), R"({"assignedUser":[{"id":"D"}]})", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssigneeDiff diff = computeAssigneeDiff(c.before, c.after);
        EXPECT_EQ(dump(diff.setInput), c.set);
        EXPECT_EQ(dump(diff.removeInput), c.remove);
        EXPECT_EQ(diff.isEmpty(), std::string(c.set) == "none" && std::string(c.remove) == "none");
    }
}

TEST_F(TaskHelpers, MovingToTodayFillsOrRenewsTheDates) {
    const auto day = [](int month, int d) { return DateTime::local(2026, month, d); };
    struct Case {
        const char* name;
        std::optional<DateTime> start;
        std::optional<DateTime> end;
        const char* fields;
        const char* startAfter;
        const char* endAfter;
    };
    const Case cases[] = {
        {"no dates", std::nullopt, std::nullopt, R"({"timeStart":"2026-03-30","timeEnd":"2026-04-06"})", "2026-03-30",
         "2026-04-06"},
        {"ended last week", day(3, 16), day(3, 23), R"({"timeEnd":"2026-04-06"})", "2026-03-16", "2026-04-06"},
        {"ended yesterday", day(3, 20), day(3, 29), R"({"timeEnd":"2026-04-06"})", "2026-03-20", "2026-04-06"},
        {"start only, across the change", day(4, 2), std::nullopt, R"({"timeEnd":"2026-04-09"})", "2026-04-02",
         "2026-04-09"},
        {"only an end", std::nullopt, day(3, 2), "{}", "none", "2026-03-02"},
        {"ends today", day(3, 25), day(3, 30), "{}", "2026-03-25", "2026-03-30"},
        {"ends later", day(3, 25), day(4, 8), "{}", "2026-03-25", "2026-04-08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineItem task("t");
        task.timeStart = c.start;
        task.timeEnd = c.end;
        EXPECT_EQ(applyTodayStatusDates(task).dump(), c.fields);
        EXPECT_EQ(task.timeStart ? formatCalendarDate(*task.timeStart) : "none", c.startAfter);
        EXPECT_EQ(task.timeEnd ? formatCalendarDate(*task.timeEnd) : "none", c.endAfter);
        // Set dates are local midnights, as read from the wire.
        if (task.timeEnd) EXPECT_EQ(*task.timeEnd, dateOnly(*task.timeEnd));
    }
}

TEST_F(TaskHelpers, TheUpdateLabelReadsTheLocalTimeOnATwelveHourClock) {
    struct Case {
        std::optional<DateTime> time;
        const char* label;
    };
    const Case cases[] = {
        {DateTime::local(2026, 3, 5, 9, 5), "Updated Mar 5, 9:05 AM"},
        {DateTime::local(2026, 3, 5, 0, 0), "Updated Mar 5, 12:00 AM"},
        {DateTime::local(2026, 3, 5, 12, 0), "Updated Mar 5, 12:00 PM"},
        {DateTime::local(2026, 3, 5, 13, 30), "Updated Mar 5, 1:30 PM"},
        {DateTime::local(2026, 11, 20, 23, 59), "Updated Nov 20, 11:59 PM"},
        {DateTime::local(2025, 12, 31, 23, 59), "Updated Dec 31, 2025, 11:59 PM"},
        // A UTC time is shown as the local clock read it: 20:05 UTC is 9:05 the next morning here.
        {DateTime::utc(2026, 3, 4, 20, 5), "Updated Mar 5, 9:05 AM"},
        {std::nullopt, "Updated unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(formatUpdatedAt(c.time), c.label);
    }
}
