// The project link: create-or-open bodies and the two 409 cases that turn
// into results, the linked-project holder, and the date-only text.
#include "app/services/providers/project_link_provider.h"

#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/api/api_error.h"

#include <gtest/gtest.h>

namespace quillory::link_project_tests {
namespace {

using namespace quillory::files_testing;

Json project(const std::string& id, const std::string& commencement, std::optional<std::string> completion = {}) {
    Json p = Json::object({{"id", id}, {"name", "Job " + id}, {"status", "ACTIVE"},
                           {"commencementDate", commencement}, {"updatedAt", "2026-01-01T00:00:00Z"}});
    if (completion) p["contractCompletionDate"] = *completion;
    return p;
}

class ProjectLink : public SignedInTest {
protected:
    std::shared_ptr<ProjectLinkGateway> api() { return container->read(projectLinkApiProvider); }
    std::vector<Json> bodies(const std::string& method, const std::string& path) const {
        std::vector<Json> out;
        for (const auto& request : requests(method, path)) out.push_back(Json::parse(request.body));
        return out;
    }
};

TEST_F(ProjectLink, CreateOrOpenSendsOnlyTheGivenNameAndDates) {
    signInAnn();
    backend.on("POST", "/go-api/assessments/as-1/project", Reply::json(201, project("p9", "2025-03-01")));
    const auto march1 = vondi::DateTime::local(2025, 3, 1, 23, 30);
    const auto year987 = vondi::DateTime::local(987, 7, 9);
    auto created = settle(api()->createOrOpen("as-1", std::string(""), std::nullopt, std::nullopt));
    EXPECT_EQ(created.project.id, "p9");
    EXPECT_FALSE(created.alreadyLinked);
    settle(api()->createOrOpen("as-1", std::string("Kitchen job"), march1, year987));
    settle(api()->createOrOpen("as-1", std::nullopt, std::nullopt, year987));
    settle(createOrOpenProject(screenRef(), "as-1"));

    auto sent = bodies("POST", "/go-api/assessments/as-1/project");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].dump(), "{}");
    EXPECT_EQ(sent[1].dump(),
              R"({"name":"Kitchen job","commencementDate":"2025-03-01","contractCompletionDate":"0987-07-09"})");
    EXPECT_EQ(sent[2].dump(), R"({"contractCompletionDate":"0987-07-09"})");
    EXPECT_EQ(sent[3].dump(), "{}");
    EXPECT_EQ(projectDateText(year987), "0987-07-09");
}

TEST_F(ProjectLink, AConflictNamingTheLinkedProjectOpensIt) {
    signInAnn();
    backend.on("POST", "/go-api/assessments/as-1/project",
               Reply::json(409, Json::object({{"error", "already linked"}, {"existingProjectId", "p1"}})));
    backend.on("GET", "/go-api/assessments/as-1/project",
               Reply::json(200, Json::object({{"project", project("p1", "2025-03-03")}})));
    auto outcome = settle(api()->createOrOpen("as-1"));
    EXPECT_EQ(outcome.project.id, "p1");
    EXPECT_TRUE(outcome.alreadyLinked);

    struct Case {
        const char* name;
        Reply conflict;
        Json fetched;
    };
    const std::vector<Case> cases = {
        {"empty existingProjectId", Reply::json(409, Json::object({{"existingProjectId", ""}})),
         Json::object({{"project", project("p1", "2025-03-03")}})},
        {"numeric existingProjectId", Reply::json(409, Json::object({{"existingProjectId", 7}})),
         Json::object({{"project", project("p1", "2025-03-03")}})},
        {"body not JSON", Reply::text(409, "conflict"), Json::object({{"project", project("p1", "2025-03-03")}})},
        {"the fetch finds none", Reply::json(409, Json::object({{"existingProjectId", "p1"}})),
         Json::object({{"project", nullptr}})},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "as-c" + std::to_string(++n);
        backend.on("POST", "/go-api/assessments/" + id + "/project", c.conflict);
        backend.on("GET", "/go-api/assessments/" + id + "/project", Reply::json(200, c.fetched));
        try {
            settle(api()->createOrOpen(id));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const vondi::ApiError& error) {
            EXPECT_EQ(error.code(), "HTTP_409") << c.name;
        }
    }
    // Another status is never read as a link.
    backend.on("POST", "/go-api/assessments/as-5/project",
               Reply::json(410, Json::object({{"existingProjectId", "p1"}})));
    EXPECT_EQ(failureOf(api()->createOrOpen("as-5")), "ApiError: HTTP error 410 (code: HTTP_410)");
    EXPECT_TRUE(requests("GET", "/go-api/assessments/as-5/project").empty());
}

TEST_F(ProjectLink, ABaselineConflictOnTheSameDayReturnsTheServersProject) {
    signInAnn();
    vondi::LinkedProjectSummary linked("p1");
    linked.updatedAt = vondi::DateTime::utc(2026, 1, 2, 3, 4, 5);
    backend.on("PUT", "/go-api/pm/projects/p1/programme-baseline",
               Reply::json(409, Json::object({{"project", project("p1", "2025-03-03T21:45:00Z", "2025-09-30")}})));
    const auto march3 = vondi::DateTime::utc(2025, 3, 3);

    auto same = settle(api()->setProgrammeBaseline(linked, march3));
    EXPECT_EQ(same.id, "p1");
    ASSERT_TRUE(same.commencementDate);
    auto withCompletion = settle(api()->setProgrammeBaseline(linked, march3, vondi::DateTime::utc(2025, 9, 30, 8)));
    EXPECT_EQ(withCompletion.id, "p1");

    EXPECT_EQ(failureOf(api()->setProgrammeBaseline(linked, vondi::DateTime::utc(2025, 3, 4))),
              "ApiError: HTTP error 409 (code: HTTP_409)");
    EXPECT_EQ(failureOf(api()->setProgrammeBaseline(linked, march3, vondi::DateTime::utc(2025, 10, 1))),
              "ApiError: HTTP error 409 (code: HTTP_409)");

    auto sent = bodies("PUT", "/go-api/pm/projects/p1/programme-baseline");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].dump(), R"({"commencementDate":"2025-03-03","expectedUpdatedAt":"2026-01-02T03:04:05.000Z"})");
    EXPECT_EQ(sent[1]["contractCompletionDate"], "2025-09-30");
}

TEST_F(ProjectLink, ARequestedCompletionFailsAgainstAProjectWithoutOne) {
    signInAnn();
    backend.on("PUT", "/go-api/pm/projects/p1/programme-baseline",
               Reply::json(409, Json::object({{"project", project("p1", "2025-03-03")}})));
    EXPECT_EQ(failureOf(api()->setProgrammeBaseline(vondi::LinkedProjectSummary("p1"), vondi::DateTime::utc(2025, 3, 3),
                                                    vondi::DateTime::utc(2025, 9, 30))),
              "ApiError: HTTP error 409 (code: HTTP_409)");
    backend.on("PUT", "/go-api/pm/projects/p2/programme-baseline",
               Reply::json(200, project("p2", "2025-04-01")));
    EXPECT_EQ(settle(api()->setProgrammeBaseline(vondi::LinkedProjectSummary("p2"), vondi::DateTime::utc(2025, 4, 1))).id,
              "p2");
}

TEST_F(ProjectLink, TheLinkedProjectIsKeptUntilInvalidated) {
    signInAnn();
    backend.onSequence("GET", "/go-api/assessments/as-1/project",
                       {Reply::json(200, Json::object({{"project", nullptr}})),
                        Reply::json(200, Json::object({{"project", project("p1", "2025-03-03")}}))});
    backend.on("GET", "/go-api/assessments/as-2/project", Reply::json(200, Json::object({{"project", "p1"}})));
    backend.on("GET", "/go-api/assessments/as-3/project", Reply::json(200, Json::array()));

    EXPECT_FALSE(settle(container->read(linkedProjectProvider("as-1").future())));
    EXPECT_FALSE(settle(container->read(linkedProjectProvider("as-1").future())));
    EXPECT_EQ(requests("GET", "/go-api/assessments/as-1/project").size(), 1u);
    container->invalidate(linkedProjectProvider("as-1"));
    auto linked = settle(container->read(linkedProjectProvider("as-1").future()));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->id, "p1");

    EXPECT_NE(failureOf(container->read(linkedProjectProvider("as-2").future())), "<no failure>");
    EXPECT_NE(failureOf(container->read(linkedProjectProvider("as-3").future())), "<no failure>");
}

TEST(ProjectLinkReplies, ConflictBodiesAreReadDefensively) {
    EXPECT_EQ(linkedProjectIdFromConflict(R"({"existingProjectId":"p1"})"), "p1");
    for (const char* body : {R"({"existingProjectId":""})", R"({"existingProjectId":null})", "[]", "", "{",
                             R"("p1")", R"({"existingProjectId":["p1"]})"}) {
        EXPECT_FALSE(linkedProjectIdFromConflict(body)) << body;
    }
    EXPECT_TRUE(conflictingProjectFromBody(R"({"project":{"id":"p1"}})"));
    for (const char* body : {R"({"project":"p1"})", R"({"project":{"id":"p1","commencementDate":"soon"}})", "x"}) {
        EXPECT_FALSE(conflictingProjectFromBody(body)) << body;
    }
    EXPECT_TRUE(sameProjectDate(vondi::DateTime::utc(2025, 3, 3, 23, 59), vondi::DateTime::local(2025, 3, 3)));
    EXPECT_FALSE(sameProjectDate(std::nullopt, vondi::DateTime::local(2025, 3, 3)));
}

}  // namespace
}  // namespace quillory::link_project_tests
