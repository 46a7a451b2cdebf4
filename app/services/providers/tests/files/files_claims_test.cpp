// Claims: all events of the user's properties, whole and in pages of 20.
#include "app/services/providers/claims_providers.h"

#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/models/event.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::files_testing;

namespace {

// count events, the i-th created i minutes after a fixed time.
Json eventsJson(int count, const std::string& prefix) {
    // With count 21 the ids run from prefix0 at 00:00 to prefix20 at 00:20, oldest first. A list
    // sorted newest first has to reverse them, so a reply passed on in its own order would be
    // noticed.
    Json events = Json::array();
    for (int i = 0; i < count; ++i) {
        events.push_back(Json::object({{"id", prefix + std::to_string(i)},
                                       {"createdAt", vondi::DateTime::utc(2025, 1, 1, 0, i).toIso8601String()}}));
    }
    return Json::object({{"events", events}});
}

// Builds the reply for the property list: one role per id, then a role without a property. That
// last one must lead to no events request, which the request list of the paging test confirms.
Json rolesOf(const std::vector<std::string>& propertyIds) {
    Json roles = Json::array();
    for (const auto& id : propertyIds) {
        roles.push_back(Json::object({{"id", "role-" + id}, {"property", Json::object({{"id", id}})}}));
    }
    roles.push_back(Json::object({{"id", "role-none"}}));
    return Json::object({{"userRoles", roles}});
}

class Claims : public SignedInTest {
protected:
    // The handlers capture this and read these members when a request arrives, so a test changes
    // the next reply by assigning to one of them.
    Json roles = rolesOf({"p1", "p2"});
    Json p1Events = eventsJson(21, "a");
    // An object without "events" counts as a property with no events, whereas an array in its
    // place makes the load fail.
    Json p2Events = Json::object();

    void SetUp() override {
        SignedInTest::SetUp();
        backend.on("GET", "/go-api/properties", [this](const LoggedRequest&) { return Reply::json(200, roles); });
        backend.on("GET", "/go-api/properties/p1/events", [this](const LoggedRequest&) {
            return Reply::json(200, p1Events);
        });
        backend.on("GET", "/go-api/properties/p2/events", [this](const LoggedRequest&) {
            return Reply::json(200, p2Events);
        });
    }

    std::shared_ptr<PaginatedEventsNotifier> pages() { return container->read(paginatedEventsProvider.notifier()); }
    // Waits for both levels of loading: the provider's own state and the isLoading flag inside its
    // value, which is set while a page is being fetched. An error ends the wait as well. The
    // subscription goes into keep, so the provider stays watched between calls.
    PaginatedEventsResult page() {
        watch(paginatedEventsProvider);
        EXPECT_TRUE(pumpUntil([&] {
            const auto& state = container->read(paginatedEventsProvider);
            return !state.isLoading() && (state.hasValue() || state.hasError()) &&
                   !(state.hasValue() && state.value().isLoading);
        }));
        return container->read(paginatedEventsProvider).value();
    }
};

TEST_F(Claims, TwentyOneEventsMakeTwoPages) {
    signInAnn();
    auto first = page();
    EXPECT_EQ(first.events.size(), 20u);
    EXPECT_TRUE(first.pagination.hasNextPage);
    EXPECT_EQ(first.pagination.totalCount, 21);
    EXPECT_EQ(first.events[0]->id, "a20");

    // Already on page 0, so going back must leave the index at 0 and not make it negative.
    settle(pages()->loadPreviousPage());
    EXPECT_EQ(page().pagination.currentPage, 0);
    settle(pages()->loadNextPage());
    auto second = page();
    EXPECT_EQ(second.pagination.currentPage, 1);
    ASSERT_EQ(second.events.size(), 1u);
    // Newest first, a20 to a1 fill the first page and a0, the oldest, is left for the second.
    EXPECT_EQ(second.events[0]->id, "a0");
    EXPECT_FALSE(second.pagination.hasNextPage);
    EXPECT_EQ(second.pagination.totalCount, 21);
    // Page 1 is the last one, so another step forward changes nothing.
    settle(pages()->loadNextPage());
    EXPECT_EQ(page().pagination.currentPage, 1);
    // The properties were asked once, one after the other; paging asks nothing.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /go-api/properties", "GET /go-api/properties/p1/events",
                                                        "GET /go-api/properties/p2/events"}));
}

TEST_F(Claims, PageTable) {
    struct Case {
        int count;
        std::int64_t page;
        std::size_t shown;
        bool hasNext;
        std::int64_t total;
    };
    // Each row is count, page, events shown, next page and total. Exactly 20 events fill page 0
    // and give no next page; with 41, page 1 holds 20 and one event is left, so there is a next
    // page.
    for (const auto& c : std::vector<Case>{{0, 0, 0, false, 0}, {20, 0, 20, false, 20}, {21, 0, 20, true, 21},
                                            {21, 1, 1, false, 21}, {41, 1, 20, true, 41}}) {
        std::vector<vondi::EventPtr> all;
        for (int i = 0; i < c.count; ++i) all.push_back(vondi::Event::fromJson(Json::object({{"id", std::to_string(i)}})));
        auto result = eventsPage(all, c.page);
        EXPECT_EQ(result.events.size(), c.shown) << c.count << "/" << c.page;
        EXPECT_EQ(result.pagination.hasNextPage, c.hasNext) << c.count << "/" << c.page;
        EXPECT_EQ(result.pagination.totalCount, c.total) << c.count << "/" << c.page;
    }
}

TEST_F(Claims, UndatedEventsComeLastAndOneFailingPropertyFailsTheList) {
    signInAnn();
    // The bare 5 is not an event and is dropped, which leaves two of the three entries.
    p1Events = Json::parse(R"({"events":[{"id":"undated"},{"id":"dated","createdAt":"2020-01-01T00:00:00Z"},5]})");
    p2Events = Json::array();
    watch(eventsProvider);
    // rfind with position 0 tests for a prefix: it gives 0 if the text begins with it and npos
    // otherwise.
    EXPECT_EQ(failureOf(container->read(eventsProvider.future())).rfind("Failed to load all events: ", 0), 0u);
    EXPECT_TRUE(loggedStartingWith("Events provider error: Failed to load all events: "));

    p2Events = Json::object();
    // Discards the failed load; without this the changed reply for p2 would not be asked for.
    container->invalidate(allEventsControllerProvider);
    auto events = settle(container->read(eventsProvider.future()));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->id, "dated");
    EXPECT_EQ(events[1]->id, "undated");
    EXPECT_TRUE(record("Events provider: Loaded 2 events"));
}

TEST_F(Claims, SignedOutFailsAndAnotherUserGetsTheirOwnEvents) {
    EXPECT_THROW(watch(eventsProvider), engine::SignedOutError);
    // Lets queued work run first, so a request started late would still show up in the check
    // below.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requestLines().empty());

    signInAnn();
    EXPECT_EQ(page().events.size(), 20u);
    // The replies change before the session does, because the switch itself may start the new
    // load.
    roles = rolesOf({"p2"});
    p2Events = eventsJson(2, "b");
    switchToBob();
    EXPECT_EQ(page().events.size(), 2u);
    EXPECT_EQ(page().events[0]->id, "b1");
    // One property listing for each user: the repeated page() calls cause no further one.
    EXPECT_EQ(requests("GET", "/go-api/properties").size(), 2u);
}

}  // namespace
