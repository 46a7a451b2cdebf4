// The cached contact reads and the controller that writes contacts and then
// drops the reads it made stale.
#include "vondi_common/crm/contacts_controller.h"

#include "engine/state/state.h"
#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <map>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// The signed-in user's token as the session would switch it.
const auto contactsToken = engine::stateProvider("testContactsToken", [](engine::Ref&) { return std::string("t-A"); });

Json contactJson(const std::string& uid, const std::string& owner = "A") {
    return Json::object({{"uid", uid},
                         {"displayName", owner + "'s contact " + uid},
                         {"stage", "LEAD"},
                         {"status", "NEW"},
                         {"createdAt", "2026-03-07T09:00:00Z"},
                         {"updatedAt", "2026-03-07T09:00:00Z"}});
}

Json funnelJson() {
    Json stages = Json::array();
    for (const char* stage : {"LEAD", "MARKETING_QUALIFIED", "SALES_QUALIFIED", "OPPORTUNITY", "CUSTOMER", "EVANGELIST",
                              "OTHER"}) {
        stages.push_back(Json::object({{"stage", stage}, {"count", 0}}));
    }
    return Json::object({{"summary", Json::object({{"total", 0}, {"overdueFollowUps", 0}, {"byStage", stages},
                                                   {"byStatus", Json::array()}})},
                         {"topPriority", Json::array()}});
}

class ContactsProviders : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::vector<engine::Subscription> watching;
    int httpClientsMade = 0;
    std::optional<Reply> createReply;

    void SetUp() override {
        RestClientTest::SetUp();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {httpClientProvider.overrideWith([this](engine::Ref& ref) {
                ++httpClientsMade;
                return engine::makeReadyFuture(makeClient(ref.watch(contactsToken)));
            })}});
        container->setUserScope("A");
        const auto owner = [](const LoggedRequest& request) {
            return request.header("Authorization") == std::optional<std::string>("Bearer t-B") ? "B" : "A";
        };
        backend.on("GET", "/go-api/marketing/contacts", [owner](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"items", Json::array({contactJson("c1", owner(request))})},
                                                  {"total", 1}, {"offset", 0}, {"limit", 100}}));
        });
        backend.on("GET", "/go-api/marketing/contacts/funnel", Reply::json(200, funnelJson()));
        backend.on("GET", "/go-api/marketing/contact-tags", Reply::json(200, Json::object({{"tags", Json::array()}})));
        backend.on("GET", "/go-api/marketing/contacts/:id", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"contact", contactJson(request.params.at("id"))}}));
        });
        backend.on("PATCH", "/go-api/marketing/contacts/:id", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"contact", contactJson(request.params.at("id"))}}));
        });
        backend.on("POST", "/go-api/marketing/contacts", [this](const LoggedRequest&) {
            if (createReply) return *createReply;
            return Reply::json(201, Json::object({{"contact", contactJson("new")}}));
        });
        backend.on("DELETE", "/go-api/marketing/contacts/:id", Reply::json(500, Json::object({{"error", "busy"}})));
    }
    void TearDown() override {
        watching.clear();
        container->dispose();
        RestClientTest::TearDown();
    }

    template <typename P>
    void watch(const P& provider) {
        watching.push_back(container->listen(provider, [](const auto&) {}, {.fireImmediately = true}));
    }

    // GET requests per path and query, once everything has settled (retries included).
    std::map<std::string, int> fetches() {
        settle();
        std::map<std::string, int> out;
        for (const LoggedRequest& request : backend.requests()) {
            if (request.method == "GET") ++out[request.path + (request.rawQuery.empty() ? "" : "?" + request.rawQuery)];
        }
        return out;
    }
    void settle() {
        for (int i = 0; i < 10; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(engine::seconds(2));
        }
        testing_support::pumpUntilIdle();
    }

    ContactsController& controller() { return *container->read(contactsControllerProvider.notifier()); }

    void watchEveryRead() {
        watch(contactsProvider(ContactsFilters{}));
        watch(contactsProvider(ContactsFilters{.search = "roof", .limit = 8}));
        watch(contactFunnelProvider);
        watch(ownerContactTagsProvider);
        watch(contactDetailProvider("c1"));
        watch(contactDetailProvider("c2"));
        fetches();
    }

    std::size_t reportsWithContext(const std::string& context) const {
        std::size_t reports = 0;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.dump().find("\"context\":\"" + context + "\"") != std::string::npos) ++reports;
        }
        return reports;
    }
};

const std::map<std::string, int> kEveryReadOnce = {
    {"/go-api/marketing/contacts?offset=0&limit=100", 1}, {"/go-api/marketing/contacts?q=roof&offset=0&limit=8", 1},
    {"/go-api/marketing/contacts/funnel", 1},             {"/go-api/marketing/contact-tags", 1},
    {"/go-api/marketing/contacts/c1", 1},                 {"/go-api/marketing/contacts/c2", 1},
};

std::map<std::string, int> plus(std::map<std::string, int> counts, std::initializer_list<const char*> paths) {
    for (const char* path : paths) ++counts[path];
    return counts;
}

TEST_F(ContactsProviders, EqualFilterSetsShareOneRequest) {
    watch(contactsProvider(ContactsFilters{.tags = {"roof"}}));
    watch(contactsProvider(ContactsFilters{.tags = {std::string("ro") + "of"}}));
    EXPECT_EQ(fetches(), (std::map<std::string, int>{{"/go-api/marketing/contacts?tags=roof&offset=0&limit=100", 1}}));
    EXPECT_EQ(container->read(contactsProvider(ContactsFilters{.tags = {"roof"}})).value().items.at(0).uid, "c1");
}

TEST_F(ContactsProviders, AnUpdateRefetchesEveryPageTheFunnelTheTagsAndThatContactOnly) {
    watchEveryRead();
    ASSERT_EQ(fetches(), kEveryReadOnce);
    EXPECT_EQ(runUntilComplete(controller().update("c1", Json::object({{"displayName", "A's contact c1"}}))).uid, "c1");
    EXPECT_EQ(fetches(), plus(kEveryReadOnce, {"/go-api/marketing/contacts?offset=0&limit=100",
                                               "/go-api/marketing/contacts?q=roof&offset=0&limit=8",
                                               "/go-api/marketing/contacts/funnel", "/go-api/marketing/contact-tags",
                                               "/go-api/marketing/contacts/c1"}));
}

TEST_F(ContactsProviders, ACreateRefetchesNoDetail) {
    watchEveryRead();
    EXPECT_EQ(runUntilComplete(controller().create(Json::object({{"displayName", "A's contact new"}}))).uid, "new");
    EXPECT_EQ(fetches(), plus(kEveryReadOnce, {"/go-api/marketing/contacts?offset=0&limit=100",
                                               "/go-api/marketing/contacts?q=roof&offset=0&limit=8",
                                               "/go-api/marketing/contacts/funnel", "/go-api/marketing/contact-tags"}));
}

TEST_F(ContactsProviders, AFailedDeleteIsLoggedReportedRaisedAndDropsNothing) {
    watchEveryRead();
    auto deleting = controller().del("c1");
    settle();
    try {
        runUntilComplete(std::move(deleting));
        FAIL() << "the delete succeeded";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "SERVER_ERROR");
    }
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/marketing/contacts/c1").size(), 3u) << "the client's three attempts";
    EXPECT_EQ(fetches(), kEveryReadOnce);
    const auto entries = loggedStartingWith("error", "Failed to delete contact: ");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(reportsWithContext("contactsController.delete"), 1u);
}

// The service stored the contact, but its reply lacks what was written: the
// reads must not keep showing the list from before, inviting a second create.
TEST_F(ContactsProviders, AStoredWriteWhoseReplyFailsItsCheckStillRefreshesTheReads) {
    watchEveryRead();
    createReply = Reply::json(201, Json::object({{"contact", contactJson("new")}}));
    try {
        runUntilComplete(controller().create(Json::object({{"displayName", "A's contact new"}, {"email", "a@b.test"}})));
        FAIL() << "the create succeeded";
    } catch (const FormatException& error) {
        EXPECT_STREQ(error.what(), "createContact response missing matching submitted contact fields");
    }
    EXPECT_EQ(fetches(), plus(kEveryReadOnce, {"/go-api/marketing/contacts?offset=0&limit=100",
                                               "/go-api/marketing/contacts?q=roof&offset=0&limit=8",
                                               "/go-api/marketing/contacts/funnel", "/go-api/marketing/contact-tags"}));
    EXPECT_EQ(loggedStartingWith("error", "Failed to create contact: ").size(), 1u);
    EXPECT_EQ(reportsWithContext("contactsController.create"), 1u);
}

TEST_F(ContactsProviders, AWriteWhoseCallerIsGoneStillRunsToItsEnd) {
    watch(contactsProvider(ContactsFilters{}));
    fetches();
    createReply = Reply::never();
    { auto dropped = controller().create(Json::object({{"displayName", "A's contact new"}})); }
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    ASSERT_TRUE(backend.releaseOldestPending(Reply::json(201, Json::object({{"contact", contactJson("new")}}))));
    EXPECT_EQ(fetches(), (std::map<std::string, int>{{"/go-api/marketing/contacts?offset=0&limit=100", 2}}));
}

TEST_F(ContactsProviders, TheClientReadsTheHttpClientOnceAndAChangeOfUserDropsTheReads) {
    watch(contactsProvider(ContactsFilters{}));
    watch(contactDetailProvider("c1"));
    fetches();
    EXPECT_EQ(httpClientsMade, 1);
    EXPECT_EQ(container->read(contactsProvider(ContactsFilters{})).value().items.at(0).displayName, "A's contact c1");

    const std::size_t before = backend.requests().size();
    container->read(contactsToken.notifier())->setState("t-B");
    container->setUserScope("B");
    // A's listeners ended with A's scope; B's screen watches afresh.
    watching.clear();
    watch(contactsProvider(ContactsFilters{}));
    fetches();
    const auto& page = container->read(contactsProvider(ContactsFilters{}));
    ASSERT_TRUE(page.hasValue());
    EXPECT_EQ(page.value().items.at(0).displayName, "B's contact c1") << "none of A's shows";
    for (std::size_t i = before; i < backend.requests().size(); ++i) {
        EXPECT_EQ(backend.requests()[i].header("Authorization"), "Bearer t-B") << backend.requests()[i].path;
    }
}

}  // namespace
