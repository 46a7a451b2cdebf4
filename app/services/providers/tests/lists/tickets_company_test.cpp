// Support tickets and the company holders, through the providers.
#include "app/services/providers/company_providers.h"
#include "app/services/providers/tests/lists/lists_fixture.h"
#include "app/services/providers/ticket_providers.h"
#include "app/services/providers/ticket_replies.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/settings/providers/account_company_provider.h"
#include "vondi_common/storage/platform_file.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::lists_testing;
using vondi::LineItemPtr;

namespace {

vondi::PlatformFilePtr fileNamed(const std::string& name) {
    return vondi::LocalPlatformFile::fromBytes(vondi::Bytes(name.begin(), name.end()), name);
}

class Tickets : public ListsTest {
protected:
    Reply listReply = Reply::json(200, Json::parse(R"({"tickets":[{"id":"t1","name":"Old"}],"projectFound":true})"));
    int attachments = 0;
    std::set<std::string> failAttachmentsNamed;

    void SetUp() override {
        ListsTest::SetUp();
        backend.on("GET", "/go-api/tickets", [this](const LoggedRequest&) { return listReply; });
        backend.on("POST", "/go-api/tickets", [](const LoggedRequest& request) {
            Json ticket = Json::parse(request.body);
            ticket["id"] = "t-new";
            return Reply::json(201, ticket);
        });
        backend.on("PUT", "/go-api/tickets/:id", [](const LoggedRequest& request) {
            Json ticket = Json::parse(request.body)["set"];
            ticket["id"] = request.params.at("id");
            return Reply::json(200, ticket);
        });
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "b"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/pm/issues/:id/attachments", [this](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            if (failAttachmentsNamed.count(body["name"].get<std::string>())) {
                return Reply::json(400, Json::object({{"error", "refused"}}));
            }
            return Reply::json(201, Json::object({{"id", "att-" + std::to_string(++attachments)},
                                                  {"name", body["name"]}}));
        });
        backend.on("POST", "/go-api/files/:id/index", Reply::json(200, Json::object()));
        signInAnn();
    }

    std::shared_ptr<TicketNotifier> tickets() { return container->read(ticketProvider.notifier()); }
    std::vector<std::string> listed() {
        const auto* list = container->read(ticketProvider).valueOrNull();
        return list ? idsOf(*list) : std::vector<std::string>{"<no value>"};
    }
};

TEST_F(Tickets, CreateSendsOnlyTheGivenKeysAndAttachesFilesInOrder) {
    watch(ticketProvider);
    settle(container->read(ticketProvider.future()));
    struct Row {
        const char* what;
        std::optional<std::string> description;
        bool withAssessment;
        std::string body;
    };
    const std::vector<Row> rows = {
        {"bare", std::nullopt, false, R"({"name":"Crash","lineItemType":"BUG"})"},
        {"empty description", "", false, R"({"name":"Crash","lineItemType":"BUG"})"},
        {"everything", "It crashed", true,
         R"({"name":"Crash","lineItemType":"BUG","description":"It crashed","relatedAssessment":{"id":"a/1"}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t before = requests("POST", "/go-api/tickets").size();
        settle(tickets()->createTicket(row.description, {}, "Crash",
                                       row.withAssessment ? std::make_shared<vondi::Assessment>("a/1") : nullptr));
        ASSERT_EQ(requests("POST", "/go-api/tickets").size(), before + 1);
        EXPECT_EQ(requests("POST", "/go-api/tickets")[before].body, row.body);
    }
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/pm/issues/t-new/attachments").empty());

    LineItemPtr ticket = settle(tickets()->createTicket("Two files", {fileNamed("a.png"), fileNamed("b.pdf")}, "Files"));
    ASSERT_EQ(ticket->attachments.size(), 2u);
    EXPECT_EQ(ticket->attachments[0]->id, "att-1");
    EXPECT_EQ(ticket->attachments[1]->id, "att-2");
    const auto registered = requests("POST", "/go-api/pm/issues/t-new/attachments");
    ASSERT_EQ(registered.size(), 2u);
    const Json first = Json::parse(registered[0].body);
    EXPECT_EQ(first["name"].get<std::string>(), "a.png");
    EXPECT_EQ(first["contentType"].get<std::string>(), "image/png");
    EXPECT_EQ(first["size"].get<std::int64_t>(), 5);
    EXPECT_EQ(first["fileHash"].get<std::string>().size(), 64u);
    EXPECT_EQ(requests("POST", "/go-api/files/att-1/index").size(), 1u);
    EXPECT_EQ(requests("POST", "/go-api/files/att-2/index").size(), 1u);
    EXPECT_EQ(listed(), (std::vector<std::string>{"t1", "t-new", "t-new", "t-new", "t-new"}));
}

TEST_F(Tickets, WritesOverAListWithoutAValue) {
    // The first load still running: updating or attaching leaves an empty list.
    listReply = Reply::never();
    watch(ticketProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    auto ticket = vondi::LineItem::fromJson(Json::parse(R"({"id":"t1","name":"Old"})"));
    settle(tickets()->updateTicket(ticket, Json::object({{"name", "Renamed"}})));
    EXPECT_EQ(requests("PUT", "/go-api/tickets/t1")[0].body, R"({"set":{"name":"Renamed"}})");
    EXPECT_EQ(ticket->name, "Renamed");
    EXPECT_EQ(listed(), std::vector<std::string>{});
    settle(tickets()->addAttachment(ticket, fileNamed("c.txt")));
    EXPECT_EQ(listed(), std::vector<std::string>{});
    ASSERT_EQ(ticket->attachments.size(), 1u);

    // The load fails: a new ticket makes a list of itself alone.
    backend.releasePending(Reply::json(400, Json::object({{"error", "no"}})));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container->read(ticketProvider).hasError(); }));
    settle(tickets()->createTicket(std::nullopt, {}, "New"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"t-new"}));

    // A failed reload keeps the old list beside its error; writes still build
    // on no list at all.
    listReply = Reply::json(200, Json::parse(R"({"tickets":[{"id":"t1"}]})"));
    settle(tickets()->refresh());
    EXPECT_EQ(listed(), (std::vector<std::string>{"t1"}));
    listReply = Reply::json(400, Json::object({{"error", "no"}}));
    settle(tickets()->refresh());
    ASSERT_TRUE(container->read(ticketProvider).hasError());
    settle(tickets()->createTicket(std::nullopt, {}, "New"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"t-new"}));
    settle(tickets()->refresh());
    ASSERT_TRUE(container->read(ticketProvider).hasError());
    settle(tickets()->updateTicket(ticket, Json::object({{"name", "Again"}})));
    EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST_F(Tickets, AFailingAttachmentPassesOnAndLeavesTheTicketOutOfTheList) {
    watch(ticketProvider);
    settle(container->read(ticketProvider.future()));
    failAttachmentsNamed.insert("b.pdf");
    EXPECT_NE(failureOf(tickets()->createTicket(std::nullopt, {fileNamed("a.png"), fileNamed("b.pdf")}, "Files")),
              "<no failure>");
    EXPECT_EQ(requests("POST", "/go-api/pm/issues/t-new/attachments").size(), 2u);
    EXPECT_EQ(listed(), (std::vector<std::string>{"t1"}));
}

TEST_F(Tickets, TheProjectFlagIsTrueOnlyForJsonTrue) {
    struct Row {
        const char* body;
        bool found;
    };
    const std::vector<Row> rows = {
        {R"({"projectFound":true})", true},   {R"({"projectFound":false})", false},
        {R"({"tickets":[]})", false},         {R"({"projectFound":"true"})", false},
        {R"({"projectFound":1})", false},     {R"({"projectFound":null})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        vondi::HttpResponse reply;
        reply.statusCode = 200;
        reply.body = row.body;
        EXPECT_EQ(decodeTicketProjectFound(reply), row.found);
    }
    listReply = Reply::json(200, Json::parse(R"({"projectFound":true})"));
    EXPECT_TRUE(settle(container->read(ticketProjectFoundProvider.future())));
    ASSERT_EQ(requests("GET", "/go-api/tickets").size(), 1u);
}

class Company : public ListsTest {
protected:
    Json roles = Json::parse(R"({"userRoles":[
        {"id":"r-personal","entity":{"id":"u-ann","userType":"CONTRACTOR"}},
        {"id":"r-no-entity"},
        "not an object",
        {"id":"r-acme","entity":{"id":"acme","name":"Acme","userType":"COMPANY"}},
        {"id":"r-globex","entity":{"id":"globex","userType":"COMPANY"}}]})");
    Reply membersReply = Reply::json(200, Json::parse(R"({"userRoles":[{"id":"m1"}]})"));
    bool holdRoles = false;

    void SetUp() override {
        ListsTest::SetUp();
        backend.on("GET", "/go-api/companies", [this](const LoggedRequest&) {
            return holdRoles ? Reply::never() : Reply::json(200, roles);
        });
        backend.on("GET", "/go-api/companies/:id/members", [this](const LoggedRequest&) { return membersReply; });
    }
};

TEST_F(Company, TheFirstCompanyRoleWinsAndARefusedMemberListIsEmpty) {
    signInAnn();
    watch(companyProvider);
    watch(companyRoleProvider);
    vondi::UserPtr company = settle(container->read(companyProvider.future()));
    ASSERT_TRUE(company);
    EXPECT_EQ(company->id, "acme");
    vondi::UserRolePtr role = settle(container->read(companyRoleProvider.future()));
    ASSERT_TRUE(role);
    EXPECT_EQ(role->id, "r-acme");
    // The settings screens' holder finds the same account.
    vondi::UserPtr accountCompany = settle(container->read(vondi::accountCompanyProvider.future()));
    ASSERT_TRUE(accountCompany);
    EXPECT_EQ(accountCompany->id, "acme");
    auto members = settle(container->read(companyMembersProvider.future()));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(requests("GET", "/go-api/companies/acme/members").size(), 1u);

    membersReply = Reply::json(403, Json::object({{"error", "forbidden"}}));
    testing_support::pumpUntilIdle();
    const std::size_t errorsBefore = records("error").size();
    EXPECT_TRUE(settle(container->read(companyMembersProvider.future())).empty());
    EXPECT_EQ(records("error").size(), errorsBefore);

    membersReply = Reply::json(409, Json::object({{"error", "conflict"}}));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(failureOf(container->read(companyMembersProvider.future())), "ApiError: conflict (code: HTTP_409)");
    EXPECT_TRUE(loggedStartingWith("Failed to fetch company members: "));
}

TEST_F(Company, NoCompanyWithoutACompanyRoleOrASignedInUser) {
    EXPECT_THROW(watch(companyProvider), engine::SignedOutError);
    EXPECT_THROW(watch(companyRoleProvider), engine::SignedOutError);
    EXPECT_THROW(container->read(companyMembersProvider.future()), engine::SignedOutError);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/companies").empty());

    roles = Json::parse(R"({"userRoles":[{"id":"r-personal","entity":{"id":"u-ann","userType":"CONTRACTOR"}}]})");
    signInAnn();
    watch(companyProvider);
    watch(companyRoleProvider);
    settle(container->read(companyProvider.notifier())->refresh());
    EXPECT_EQ(container->read(companyProvider).value(), nullptr);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& role = container->read(companyRoleProvider);
        return !role.isLoading() && role.hasValue();
    }));
    EXPECT_EQ(container->read(companyRoleProvider).value(), nullptr);
    EXPECT_TRUE(settle(container->read(companyMembersProvider.future())).empty());
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/companies/acme/members").empty());
}

TEST_F(Company, MembersLeftWhileWaitingForTheCompanyAskAndLogNothing) {
    signInAnn();
    holdRoles = true;
    watch(companyProvider);
    auto members = container->listen(companyMembersProvider, [](const auto&) {});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    members.close();
    testing_support::pumpUntilIdle();
    const std::size_t errorsBefore = records("error").size();
    backend.releasePending(Reply::json(200, roles));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container->read(companyProvider).hasValue(); }));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/companies/acme/members").empty());
    EXPECT_EQ(records("error").size(), errorsBefore);
}

TEST_F(Company, AFailedLoadIsACompanyLoadError) {
    roles = Json::parse(R"({"userRoles":{}})");
    signInAnn();
    watch(companyProvider);
    const std::string failure = failureOf(container->read(companyProvider.future()));
    EXPECT_EQ(failure.rfind("ApiError: Failed to load company: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("(code: COMPANY_LOAD_ERROR)"), std::string::npos) << failure;
    EXPECT_TRUE(loggedStartingWith("Error loading company: "));
}

}  // namespace
