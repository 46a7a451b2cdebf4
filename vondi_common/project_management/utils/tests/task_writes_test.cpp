// Task write bodies, sibling order and drop plans, without HTTP.
#include "vondi_common/project_management/utils/task_writes.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vondi;

namespace {

constexpr std::int64_t maxKey = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minKey = std::numeric_limits<std::int64_t>::min();

LineItemPtr task(const std::string& id, std::optional<std::int64_t> key, std::optional<std::string> parent = {}) {
    auto item = std::make_shared<LineItem>(id);
    item->orderKey = key;
    if (parent) item->parentLineItem = std::make_shared<LineItem>(*parent);
    return item;
}

std::vector<std::string> idsOf(const std::vector<LineItemPtr>& tasks) {
    std::vector<std::string> ids;
    for (const auto& t : tasks) ids.push_back(t->id);
    return ids;
}

// "id=key" of each planned key write, in order.
std::vector<std::string> writesOf(const ReorderPlan& plan) {
    std::vector<std::string> out;
    for (const auto& write : plan.keyWrites) out.push_back(write.task->id + "=" + std::to_string(write.orderKey));
    return out;
}

UserPtr user(const std::string& id) {
    auto u = std::make_shared<User>();
    u->id = id;
    return u;
}

}  // namespace

TEST(SiblingsOf, SortsByKeyWithKeylessLastAndTreatsUnloadedParentsAsTopLevel) {
    std::vector<LineItemPtr> tasks = {
        task("c", std::nullopt),      task("a", 2000), task("orphan", 500, "gone"),
        task("d", std::nullopt),      task("b", 1000), task("child2", 10, "a"),
        task("child1", 5, "a"),
    };
    EXPECT_EQ(idsOf(siblingsOf(tasks, std::nullopt)), (std::vector<std::string>{"orphan", "b", "a", "c", "d"}));
    EXPECT_EQ(idsOf(siblingsOf(tasks, "a")), (std::vector<std::string>{"child1", "child2"}));
    // A parent that is not loaded has no siblings under it.
    EXPECT_TRUE(siblingsOf(tasks, "gone").empty());
}

TEST(PlanReorder, KeysAndRenumbersByTheDropTable) {
    struct Case {
        const char* name;
        std::vector<LineItemPtr> tasks;
        std::string dragged;
        std::string target;
        IssueDropPosition position;
        std::vector<std::string> writes;
        bool moves = false;
    };
    const auto above = IssueDropPosition::above;
    const auto below = IssueDropPosition::below;
    const std::vector<Case> cases = {
        {"onto itself", {task("a", 1000), task("b", 2000)}, "a", "a", above, {}},
        {"above a first key 1000", {task("a", 1000), task("b", 2000), task("x", 3000)}, "x", "a", above, {"x=0"}},
        {"above a first key 0", {task("a", 0), task("x", 3000)}, "x", "a", above, {"x=-1000"}},
        {"between 1000 and 2000", {task("a", 1000), task("b", 2000), task("x", 3000)}, "x", "a", below, {"x=1500"}},
        {"between 1000 and 1001 renumbers changed keys only",
         {task("a", 1000), task("b", 1001), task("c", 3000), task("x", 5000)},
         "x",
         "b",
         above,
         {"x=2000", "b=3000", "c=4000"}},
        {"one keyless sibling renumbers all",
         {task("a", 1000), task("k", std::nullopt), task("x", 2000)},
         "x",
         "a",
         below,
         {"k=3000"}},
        {"after the last", {task("a", 1000), task("b", 3000), task("x", 1500)}, "x", "b", below, {"x=4000"}},
        {"next to the maximum renumbers", {task("a", maxKey - 10), task("x", 1)}, "x", "a", below, {"a=1000",
                                                                                                   "x=2000"}},
        {"below the minimum renumbers", {task("a", minKey + 10), task("x", 0)}, "x", "a", above, {"x=1000",
                                                                                                 "a=2000"}},
        {"a gap beyond the range renumbers",
         {task("a", minKey), task("b", maxKey), task("x", 0)},
         "x",
         "a",
         below,
         {"a=1000", "x=2000", "b=3000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineItemPtr* dragged = nullptr;
        const LineItemPtr* target = nullptr;
        for (const auto& t : c.tasks) {
            if (t->id == c.dragged) dragged = &t;
            if (t->id == c.target) target = &t;
        }
        const ReorderPlan plan = planReorder(c.tasks, **dragged, **target, c.position);
        EXPECT_EQ(writesOf(plan), c.writes);
        EXPECT_FALSE(plan.parentMove);
        // The writes name the list's own objects, which the notifier refreshes.
        for (const auto& write : plan.keyWrites) {
            EXPECT_TRUE(std::any_of(c.tasks.begin(), c.tasks.end(), [&](const auto& t) { return t == write.task; }));
        }
    }
}

TEST(PlanReorder, MovesTheParentAfterTheKeyAndSkipsTargetsOutsideTheSiblings) {
    std::vector<LineItemPtr> tasks = {task("p", 1000),        task("q", 2000),        task("a", 1000, "p"),
                                      task("b", 2000, "p"),   task("x", 1000, "q"),   task("lost", 1000, "gone")};
    // Under another parent: the key first, then "set" and "remove".
    ReorderPlan plan = planReorder(tasks, *tasks[4], *tasks[3], IssueDropPosition::below);
    EXPECT_EQ(writesOf(plan), std::vector<std::string>{"x=3000"});
    ASSERT_TRUE(plan.parentMove);
    EXPECT_EQ(plan.parentMove->body(), Json::parse(R"({"set":{"parentLineItem":{"id":"p"}},
                                                      "remove":{"parentLineItem":{"id":"q"}}})"));
    // To the top level: only "remove".
    plan = planReorder(tasks, *tasks[4], *tasks[0], IssueDropPosition::above);
    EXPECT_EQ(writesOf(plan), std::vector<std::string>{"x=0"});
    ASSERT_TRUE(plan.parentMove);
    EXPECT_EQ(plan.parentMove->body().dump(), R"({"remove":{"parentLineItem":{"id":"q"}}})");
    // The target's parent is not loaded: its siblings are the top level, where it is not.
    plan = planReorder(tasks, *tasks[0], *tasks[5], IssueDropPosition::above);
    EXPECT_TRUE(plan.empty());
    // A task whose parent is not loaded sits at the top level, and a drop
    // there still sends the raw parent's removal.
    plan = planReorder(tasks, *tasks[5], *tasks[1], IssueDropPosition::below);
    EXPECT_EQ(writesOf(plan), std::vector<std::string>{"lost=3000"});
    ASSERT_TRUE(plan.parentMove);
    EXPECT_EQ(plan.parentMove->body().dump(), R"({"remove":{"parentLineItem":{"id":"gone"}}})");
}

TEST(CreateIssueBody, OrdersMembersAndFillsDefaults) {
    const DateTime now = DateTime::local(2026, 3, 30, 15, 20);
    CreateIssueOptions full;
    full.description = "Strip out";
    full.assignedUsers = std::vector<UserPtr>{user("u1"), user("u2")};
    full.priority = "HIGH";
    full.status = ProcessingStatus::inProgress;
    full.workflowStatusId = "wf";
    EXPECT_EQ(createIssueBody("TASK", "Demo", "parent", DateTime::local(2026, 4, 1), DateTime::local(2026, 4, 3), full,
                              user("me"), now)
                  .dump(),
              R"({"name":"Demo","lineItemType":"TASK","description":"Strip out","status":"IN_PROGRESS",)"
              R"("priority":"HIGH","workflowStatusId":"wf","assignedUser":[{"id":"u1"},{"id":"u2"}],)"
              R"("timeStart":"2026-04-01","timeEnd":"2026-04-03","parentLineItem":{"id":"parent"}})");

    // No dates, no list, empty texts: today and a week later, the signed-in user, BACKLOG.
    CreateIssueOptions blank;
    blank.description = "";
    blank.priority = "";
    blank.workflowStatusId = "";
    EXPECT_EQ(createIssueBody("BUG", "Leak", std::nullopt, std::nullopt, std::nullopt, blank, user("me"), now).dump(),
              R"({"name":"Leak","lineItemType":"BUG","status":"BACKLOG","assignedUser":[{"id":"me"}],)"
              R"("timeStart":"2026-03-30","timeEnd":"2026-04-06"})");

    // Only an end date; an explicitly empty list; nobody signed in.
    CreateIssueOptions nobody;
    nobody.assignedUsers = std::vector<UserPtr>{};
    EXPECT_EQ(createIssueBody("TASK", "T", std::nullopt, std::nullopt, DateTime::local(2026, 5, 2), nobody, user("me"),
                              now)
                  .dump(),
              R"({"name":"T","lineItemType":"TASK","status":"BACKLOG","timeEnd":"2026-05-02"})");
    EXPECT_FALSE(createIssueBody("TASK", "T", std::nullopt, DateTime::local(2026, 5, 2), std::nullopt, {}, nullptr, now)
                     .contains("assignedUser"));
}

TEST(CreateIssueBody, TheWeekIsSevenCalendarDaysWhenTheClocksGoBack) {
    DateTime::setLocalTimeZoneForTesting("Europe/London");
    const Json body = createIssueBody("TASK", "T", std::nullopt, std::nullopt, std::nullopt, {}, nullptr,
                                      DateTime::local(2026, 10, 20, 9));
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
    EXPECT_EQ(body["timeStart"], "2026-10-20");
    EXPECT_EQ(body["timeEnd"], "2026-10-27");
}

TEST(WriteBodies, SetRemoveReparentAndWhatTouchesThePersonalLists) {
    EXPECT_EQ(IssueWrite{Json::object({{"name", "N"}})}.toJson().dump(), R"({"set":{"name":"N"}})");
    EXPECT_EQ((IssueWrite{Json::object(), Json::object({{"priority", "HIGH"}})}.toJson().dump()),
              R"({"set":{},"remove":{"priority":"HIGH"}})");

    auto moved = task("t", 1000, "old");
    EXPECT_EQ(reparentBody(*moved, *task("new", 1)).dump(),
              R"({"set":{"parentLineItem":{"id":"new"}},"remove":{"parentLineItem":{"id":"old"}}})");
    EXPECT_EQ(reparentBody(*task("t", 1), *task("new", 1)).dump(), R"({"set":{"parentLineItem":{"id":"new"}}})");

    // The list's writes refresh the personal lists for dates too; the open task's do not.
    struct Case {
        const char* set;
        const char* remove;
        bool touches;
        bool detailTouches;
    };
    const std::vector<Case> cases = {
        {R"({"name":"N"})", nullptr, false, false},
        {R"({"status":"BLOCKED"})", nullptr, true, true},
        {R"({"priority":"LOW"})", nullptr, true, true},
        {R"({"assignedUser":[{"id":"u"}]})", nullptr, true, true},
        {R"({"timeStart":"2026-01-01"})", nullptr, true, false},
        {R"({"timeEnd":"2026-01-01"})", nullptr, true, false},
        {R"({})", R"({"priority":"HIGH"})", true, true},
        {R"({})", R"({"assignedUser":[{"id":"u"}]})", true, true},
        {R"({})", R"({"timeEnd":true})", true, false},
        {R"({})", R"({"status":true})", false, false},
        {R"({"orderKey":5,"description":"d","durationDays":3,"customFieldValues":"{}",)"
         R"("dependencyLineItems":[{"id":"x"}],"workflowStatusId":"w"})",
         R"({"description":true,"dependencyLineItems":[{"id":"x"}]})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        std::optional<Json> remove;
        if (c.remove) remove = Json::parse(c.remove);
        EXPECT_EQ(touchesPersonalLists(Json::parse(c.set), remove), c.touches);
        EXPECT_EQ(detailEditTouchesPersonalLists(Json::parse(c.set), remove), c.detailTouches);
    }
}

// A reply of many tasks, each with its dependency and some with a parent as an id
// alone; assignees and creators as the service embeds them.
std::string manyTasksReply(int count) {
    Json list = Json::array();
    for (int n = 0; n < count; ++n) {
        Json task = Json::object();
        task["id"] = "t" + std::to_string(n);
        task["name"] = "Task number " + std::to_string(n) + " of the fit-out";
        task["orderKey"] = (n + 1) * 1000;
        task["timeEnd"] = "2026-05-1" + std::to_string(n % 10);
        // One in five names u1 with another e-mail: the same id, another form.
        const std::string email = n % 5 == 4 ? "old@example.com" : "u1@example.com";
        task["assignedUser"] = Json::array({Json{{"id", "u1"}, {"email", email}, {"firstName", "Ann"}},
                                            Json{{"id", "u" + std::to_string(2 + n % 3)}, {"labourRate", 42.5}}});
        task["createdBy"] = Json{{"id", "u1"}, {"email", "u1@example.com"}, {"firstName", "Ann"}};
        task["dependencyLineItems"] = n > 0 ? Json::array({Json{{"id", "t" + std::to_string(n - 1)}}}) : Json::array();
        if (n % 3 == 2) task["parentLineItem"] = Json{{"id", "t" + std::to_string(n - 2)}};
        list.push_back(std::move(task));
    }
    return list.dump();
}

TEST(DecodeIssueList, ReadsWhatTheValueReaderReadsAndSharesOnlyTheSameUsers) {
    // Enough tasks to fill several of the blocks the reading places lines in.
    const std::string body = manyTasksReply(200);
    std::vector<LineItemPtr> tasks = decodeIssueList(body);
    std::vector<LineItemPtr> byValue;
    for (const Json& element : Json::parse(body)) byValue.push_back(LineItem::fromJson(element));
    ASSERT_EQ(tasks.size(), 200u);
    // Ids alone (dependencies, parents) read back and write back as the value reader's do.
    EXPECT_EQ(LineItem::toJsonText(tasks), LineItem::toJsonText(byValue));
    EXPECT_EQ(tasks[7]->dependencyLineItems.at(0)->id, "t6");
    EXPECT_EQ(tasks[8]->parentLineItem->id, "t6");
    EXPECT_EQ(tasks[8]->parentLineItem->toJsonText(), LineItem("t6").toJsonText());

    const UserPtr& ann = tasks[0]->assignedUser.at(0);
    EXPECT_EQ(tasks[1]->assignedUser.at(0), ann);
    EXPECT_EQ(tasks[199]->createdBy, ann);
    EXPECT_EQ(tasks[3]->assignedUser.at(1), tasks[0]->assignedUser.at(1));  // u2 again
    // The same id in another form is its own user, with its own fields.
    EXPECT_NE(tasks[4]->assignedUser.at(0), ann);
    EXPECT_EQ(tasks[4]->assignedUser.at(0)->email, "old@example.com");
    EXPECT_EQ(tasks[9]->assignedUser.at(0), tasks[4]->assignedUser.at(0));
    EXPECT_EQ(ann->email, "u1@example.com");

    // Each line outlives the others: what one keeps stays readable after the list goes.
    LineItemPtr dependency = tasks[150]->dependencyLineItems.at(0);
    LineItemPtr last = tasks.back();
    tasks = {};
    EXPECT_EQ(dependency->id, "t149");
    EXPECT_EQ(last->dependencyLineItems.at(0)->id, "t198");
    EXPECT_EQ(last->toJsonText(), byValue.back()->toJsonText());
}

TEST(DecodeIssueList, AUserMetBeforeStillFailsWhereLinesNestTooDeeply) {
    // The same assignee on a top-level task and on a sub-task `levels` deep.
    for (const int levels : {62, 63}) {
        SCOPED_TRACE(levels);
        Json inner = Json{{"id", "deep"}, {"assignedUser", Json::array({Json{{"id", "u1"}, {"email", "a@example.com"}}})}};
        for (int n = 0; n < levels; ++n) inner = Json{{"id", "c" + std::to_string(n)}, {"childLineItems", Json::array({inner})}};
        const Json first = Json{{"id", "top"}, {"assignedUser", Json::array({Json{{"id", "u1"}, {"email", "a@example.com"}}})}};
        const std::string body = Json::array({first, inner}).dump();
        bool valueReaderFailed = false;
        try {
            for (const Json& element : Json::parse(body)) LineItem::fromJson(element);
        } catch (const FormatException&) {
            valueReaderFailed = true;
        }
        EXPECT_EQ(valueReaderFailed, levels == 63);
        if (valueReaderFailed) {
            EXPECT_THROW(decodeIssueList(body), FormatException);
        } else {
            const auto tasks = decodeIssueList(body);
            EXPECT_EQ(tasks.at(0)->assignedUser.at(0)->email, "a@example.com");
        }
    }
}

TEST(DecodeIssueList, KeepsTheServersOrderAndRefusesOtherShapes) {
    EXPECT_EQ(idsOf(decodeIssueList(R"( [{"id":"b"},{"id":"a","parentLineItem":{"id":"b"}}])")),
              (std::vector<std::string>{"b", "a"}));
    for (const char* body : {"", "{}", "null", R"({"items":[]})", R"([{"id":"a"},3])"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(decodeIssueList(body), TypeError);
    }
    EXPECT_THROW(decodeIssueList("[{"), FormatException);
    EXPECT_THROW(decodeIssueList("<html>"), FormatException);
    EXPECT_THROW(decodeIssueReply(""), TypeError);
    EXPECT_THROW(decodeIssueReply("[]"), TypeError);
    EXPECT_EQ(decodeIssueReply(R"({"id":"x","orderKey":5})")->orderKey, 5);
}
