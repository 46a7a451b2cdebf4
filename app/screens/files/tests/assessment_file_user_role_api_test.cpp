// A file's user roles against a loopback backend: the client and the batch
// walks over a selection of files.
#include "app/screens/files/assessment_file_share_rules.h"
#include "app/screens/files/assessment_file_user_role_api.h"

#include "engine/state/state.h"
#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::failureText;
using testing_support::FakeBackend;
using vondi::Config;
using vondi::Json;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::AssessmentFile;
using vondi::AssessmentFilePtr;
using vondi::Role;
using vondi::UserRolePtr;
using Api = AssessmentFileUserRoleApi;

Json roleJson(const std::string& id, const std::string& role, const std::string& userId, const std::string& email = "") {
    Json user = Json::object({{"id", userId}});
    if (!email.empty()) user["email"] = email;
    return Json::object({{"id", id}, {"role", role}, {"user", user}});
}

UserRolePtr entry(const std::string& id, const std::string& role, const std::string& userId) {
    return vondi::UserRole::fromJson(roleJson(id, role, userId));
}

AssessmentFilePtr fileWith(const std::string& id, std::vector<UserRolePtr> roles,
                           std::optional<std::string> name = std::nullopt) {
    auto file = std::make_shared<AssessmentFile>(id, std::move(name));
    file->userRoles = std::move(roles);
    return file;
}

vondi::UserPtr person(const std::string& id, std::optional<std::string> email) {
    return std::make_shared<vondi::User>(id, std::move(email), std::nullopt, std::nullopt, vondi::UserType::contractor);
}

// "id:ROLE" per entry, in order.
std::string rolesOf(const AssessmentFile& file) {
    std::string out;
    for (const auto& role : file.userRoles) {
        if (!out.empty()) out += ",";
        out += role->id + ":" + (role->role ? std::string(role->role->wireText()) : "-");
    }
    return out;
}

class FileUserRoles : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;

    void SetUp() override {
        RestClientTest::SetUp();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(makeClient("file-token"))}});
        engine::initializeGlobalProviderContainer(container);
    }
    void TearDown() override {
        engine::initializeGlobalProviderContainer(nullptr);
        container.reset();
        RestClientTest::TearDown();
    }

    std::vector<std::string> requestLines() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) out.push_back(request.method + " " + request.path + " " + request.body);
        return out;
    }
};

TEST_F(FileUserRoles, EachCallSendsItsRequestAndMirrorsItInTheFile) {
    struct Case {
        const char* name;
        std::function<engine::Future<void>(AssessmentFilePtr)> call;
        const char* method;
        const char* route;
        Reply reply;
        const char* path;
        const char* operation;
        const char* body;
        const char* rolesAfter;
    };
    const std::vector<Case> cases = {
        {"invite appends the created role last, without a reload",
         [](AssessmentFilePtr f) -> engine::Future<void> {
             auto created = co_await Api::addAssessmentFileUser(f, Role::editor, person("u2", "bob@site.example"));
             EXPECT_EQ(created->id, "r9");
         },
         "POST", "/go-api/user-roles/invite", Reply::json(201, roleJson("r9", "EDITOR", "u2", "bob@site.example")),
         "/go-api/user-roles/invite", "inviteAssessmentFileUserRole",
         R"({"entityId":"f1","targetEmail":"bob@site.example","role":"EDITOR"})", "r1:VIEWER,r1:VIEWER,r2:OWNER,r9:EDITOR"},
        {"a role change patches that entry",
         [](AssessmentFilePtr f) { return Api::updateAssessmentFileUserRole(f->userRoles[2], Role::manager); },
         "PATCH", "/go-api/user-roles/r2/role", Reply::json(200, roleJson("r2", "MANAGER", "u9")),
         "/go-api/user-roles/r2/role", "updateAssessmentFileUserRole", R"({"role":"MANAGER"})",
         "r1:VIEWER,r1:VIEWER,r2:MANAGER"},
        {"a removal takes every entry with that id",
         [](AssessmentFilePtr f) { return Api::removeAssessmentFileUser(f, f->userRoles[0]); }, "DELETE",
         "/go-api/user-roles/r1", Reply::empty(204), "/go-api/user-roles/r1", "deleteAssessmentFileUserRole", "",
         "r2:OWNER"},
        {"a refresh takes exactly the server's list",
         [](AssessmentFilePtr f) { return Api::refreshSharedUsers(f); }, "GET", "/go-api/assessment-files/f1",
         Reply::json(200, Json::object({{"id", "f1"},
                                        {"userRoles", Json::array({roleJson("s2", "ADMIN", "u5"),
                                                                   roleJson("s1", "VIEWER", "u6")})}})),
         "/go-api/assessment-files/f1", "getAssessmentFile", "", "s2:ADMIN,s1:VIEWER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackend server;
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = server.baseUrl();
        Config::setDeploymentSettings(settings);
        testing_support::HttpOperationLog ops;
        auto file = fileWith("f1", {entry("r1", "VIEWER", "u1"), entry("r1", "VIEWER", "u1"), entry("r2", "OWNER", "u9")});
        server.on(c.method, c.route, c.reply);
        runUntilComplete(c.call(file));
        ASSERT_EQ(server.requests().size(), 1u);
        const auto& request = server.requests().front();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.header("Authorization"), "Bearer file-token");
        EXPECT_EQ(ops.operations(), std::vector<std::string>{c.operation});
        EXPECT_EQ(rolesOf(*file), c.rolesAfter);
    }
}

TEST_F(FileUserRoles, ARoleIdIsOnePathSegment) {
    backend.on("PATCH", "/go-api/user-roles/a%2Fb/role", Reply::json(200, roleJson("a/b", "VIEWER", "u1")));
    backend.on("DELETE", "/go-api/user-roles/a%2Fb", Reply::empty(204));
    auto file = fileWith("f1", {entry("a/b", "EDITOR", "u1")});
    runUntilComplete(Api::updateAssessmentFileUserRole(file->userRoles[0], Role::viewer));
    runUntilComplete(Api::removeAssessmentFileUser(file, file->userRoles[0]));
    EXPECT_EQ(requestLines(), (std::vector<std::string>{R"(PATCH /go-api/user-roles/a%2Fb/role {"role":"VIEWER"})",
                                                        "DELETE /go-api/user-roles/a%2Fb "}));
    EXPECT_EQ(rolesOf(*file), "");
}

TEST_F(FileUserRoles, RefusalsSendNothing) {
    auto file = fileWith("f1", {entry("r1", "VIEWER", "u1")});
    for (const auto& user : {person("u2", std::nullopt), person("u2", ""), vondi::UserPtr()}) {
        auto added = Api::addAssessmentFileUser(file, Role::viewer, user);
        EXPECT_EQ(failureText(added), "User email is required to share a file.");
        EXPECT_THROW(runUntilComplete(added), vondi::ArgumentError);
    }
    // "." or ".." would address the collection or its parent.
    for (const std::string id : {".", ".."}) {
        EXPECT_THROW(runUntilComplete(Api::updateAssessmentFileUserRole(entry(id, "VIEWER", "u1"), Role::editor)),
                     std::invalid_argument);
        EXPECT_THROW(runUntilComplete(Api::removeAssessmentFileUser(file, entry(id, "VIEWER", "u1"))),
                     std::invalid_argument);
        EXPECT_THROW(runUntilComplete(Api::refreshSharedUsers(fileWith(id, {}))), std::invalid_argument);
    }
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(rolesOf(*file), "r1:VIEWER");
}

TEST_F(FileUserRoles, FailedRepliesChangeNothing) {
    auto file = fileWith("f1", {entry("r1", "VIEWER", "u1")});
    backend.onSequence("POST", "/go-api/user-roles/invite",
                       {Reply::empty(200), Reply::json(500, Json::object({{"message", "boom"}}))});
    // An empty body reads as no object.
    EXPECT_NE(failureText(Api::addAssessmentFileUser(file, Role::viewer, person("u2", "b@x.example"))), "<no failure>");
    EXPECT_THROW(runUntilComplete(Api::addAssessmentFileUser(file, Role::viewer, person("u2", "b@x.example"))),
                 vondi::ApiError);
    backend.on("PATCH", "/go-api/user-roles/r1/role", Reply::json(500, Json::object({{"message", "boom"}})));
    EXPECT_THROW(runUntilComplete(Api::updateAssessmentFileUserRole(file->userRoles[0], Role::admin)), vondi::ApiError);
    EXPECT_EQ(backend.requests().size(), 3u);
    EXPECT_EQ(rolesOf(*file), "r1:VIEWER");
}

TEST_F(FileUserRoles, WithoutTheGlobalContainerEveryCallFails) {
    engine::initializeGlobalProviderContainer(nullptr);
    auto file = fileWith("f1", {entry("r1", "VIEWER", "u1")});
    const std::vector<engine::Future<void>> calls = {
        Api::updateAssessmentFileUserRole(file->userRoles[0], Role::editor),
        Api::removeAssessmentFileUser(file, file->userRoles[0]),
        Api::refreshSharedUsers(file),
    };
    for (const auto& call : calls) EXPECT_EQ(failureText(call), "Global provider container not initialized.");
    EXPECT_EQ(failureText(Api::addAssessmentFileUser(file, Role::viewer, person("u2", "b@x.example"))),
              "Global provider container not initialized.");
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(rolesOf(*file), "r1:VIEWER");
}

TEST_F(FileUserRoles, AppliedRoleReplacesItsIdAndGoesLast) {
    auto file = fileWith("f1", {entry("r1", "VIEWER", "u1"), entry("r2", "OWNER", "u9")});
    Api::applySharedUser(*file, entry("r1", "EDITOR", "u1"));
    EXPECT_EQ(rolesOf(*file), "r2:OWNER,r1:EDITOR");
    Api::applySharedUser(*file, entry("r3", "VIEWER", "u3"));
    EXPECT_EQ(rolesOf(*file), "r2:OWNER,r1:EDITOR,r3:VIEWER");
    EXPECT_TRUE(backend.requests().empty());
}

// The batch walks ------------------------------------------------------------

TEST(FileShareTitles, NamesOrCounts) {
    EXPECT_EQ(file_share_rules::singleFileTitle(*fileWith("f1", {}, "Roof plan.pdf")), "Roof plan.pdf");
    EXPECT_EQ(file_share_rules::singleFileTitle(*fileWith("f1", {})), "this file");
    EXPECT_EQ(file_share_rules::singleFileTitle(*fileWith("f1", {}, "")), "this file");
    EXPECT_EQ(file_share_rules::batchTitle({fileWith("f1", {}, "Roof plan.pdf")}), "Roof plan.pdf");
    EXPECT_EQ(file_share_rules::batchTitle({fileWith("f1", {}, "")}), "file");
    EXPECT_EQ(file_share_rules::batchTitle({fileWith("f1", {}), fileWith("f2", {}), fileWith("f3", {})}), "3 files");
}

TEST(FileShareMembers, OnePerUserInTheOrderFirstMet) {
    auto nobody = vondi::UserRole::fromJson(Json::object({{"id", "n1"}, {"role", "VIEWER"}}));
    auto blank = entry("b1", "VIEWER", "");
    const std::vector<AssessmentFilePtr> files = {
        fileWith("f1", {nobody, entry("r1", "VIEWER", "u1"), blank}),
        fileWith("f2", {entry("r2", "EDITOR", "u1"), entry("r3", "OWNER", "u2")}),
    };
    std::vector<std::string> ids;
    for (const auto& member : file_share_rules::loadSharedUsers(files)) ids.push_back(member->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"r1", "r3"}));
}

class FileShareBatch : public FileUserRoles {
protected:
    // u1 is viewer on the first file, editor on the second and absent from the third.
    std::vector<AssessmentFilePtr> files = {
        fileWith("f1", {entry("r1", "VIEWER", "u1"), entry("o1", "OWNER", "u9")}),
        fileWith("f2", {entry("o2", "OWNER", "u9"), entry("r2", "EDITOR", "u1")}),
        fileWith("f3", {entry("o3", "OWNER", "u9")}),
    };
};

TEST_F(FileShareBatch, ARoleChangeUpdatesEntriesAndInvitesWhereThereIsNone) {
    backend.on("PATCH", "/go-api/user-roles/:id/role", [](const testing_support::LoggedRequest& r) {
        return Reply::json(200, roleJson(r.params.at("id"), "EDITOR", "u1"));
    });
    backend.on("POST", "/go-api/user-roles/invite", Reply::json(201, roleJson("r4", "EDITOR", "u1", "ann@site.example")));
    auto user = files[0]->userRoles[0]->user;
    user->email = "ann@site.example";
    runUntilComplete(file_share_rules::upsertUserRole(files, user, Role::editor));
    EXPECT_EQ(requestLines(),
              (std::vector<std::string>{
                  R"(PATCH /go-api/user-roles/r1/role {"role":"EDITOR"})",
                  R"(PATCH /go-api/user-roles/r2/role {"role":"EDITOR"})",
                  R"(POST /go-api/user-roles/invite {"entityId":"f3","targetEmail":"ann@site.example","role":"EDITOR"})"}));
    EXPECT_EQ(rolesOf(*files[0]), "r1:EDITOR,o1:OWNER");
    EXPECT_EQ(rolesOf(*files[1]), "o2:OWNER,r2:EDITOR");
    EXPECT_EQ(rolesOf(*files[2]), "o3:OWNER,r4:EDITOR");
}

TEST_F(FileShareBatch, RemovalLeavesOwnersAlone) {
    files[2]->userRoles.push_back(entry("o4", "OWNER", "u1"));
    files[1]->userRoles.push_back(entry("r5", "GUEST", "u1"));
    backend.on("DELETE", "/go-api/user-roles/:id", Reply::empty(204));
    runUntilComplete(file_share_rules::removeUser(files, files[0]->userRoles[0]));
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"DELETE /go-api/user-roles/r1 ", "DELETE /go-api/user-roles/r2 ",
                                                        "DELETE /go-api/user-roles/r5 "}));
    EXPECT_EQ(rolesOf(*files[0]), "o1:OWNER");
    EXPECT_EQ(rolesOf(*files[1]), "o2:OWNER");
    EXPECT_EQ(rolesOf(*files[2]), "o3:OWNER,o4:OWNER");

    // An entry without user removes nothing.
    runUntilComplete(file_share_rules::removeUser(files, vondi::UserRole::fromJson(Json::object({{"id", "x"}}))));
    EXPECT_EQ(backend.requests().size(), 3u);
}

TEST_F(FileShareBatch, TheFirstFailureStopsTheWalk) {
    backend.onSequence("PATCH", "/go-api/user-roles/:id/role",
                       {Reply::json(200, roleJson("r1", "ADMIN", "u1")), Reply::json(500, Json::object({{"message", "down"}}))});
    backend.on("POST", "/go-api/user-roles/invite", Reply::json(201, roleJson("r4", "ADMIN", "u1")));
    auto user = files[0]->userRoles[0]->user;
    user->email = "ann@site.example";
    EXPECT_THROW(runUntilComplete(file_share_rules::upsertUserRole(files, user, Role::admin)), vondi::ApiError);
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(rolesOf(*files[0]), "r1:ADMIN,o1:OWNER");
    EXPECT_EQ(rolesOf(*files[1]), "o2:OWNER,r2:EDITOR");
    EXPECT_EQ(rolesOf(*files[2]), "o3:OWNER");
}

}  // namespace
}  // namespace quillory
