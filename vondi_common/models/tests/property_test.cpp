#include "vondi_common/models/property.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/user.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/tests/fake_identity.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::Reply;
using testing_support::runUntilComplete;
using testing_support::failureText;

namespace {


// Every member, in the writer's order.
constexpr const char* kProperty = R"({"id":"p1","name":"Elm House","address":"12 Elm St, Auckland",)"
    R"("latitude":-36.85,"longitude":174.76,"insurer":"Acme Insurance","propertyOwner":"Jane Doe",)"
    R"("description":"Two storeys","squareMeter":120.5,"bedrooms":3,"bathrooms":2,)"
    R"("constructionType":"Timber frame","roofType":"Tile",)"
    R"("policy":{"id":"pol1","name":"Home cover","documents":[{"id":"s3","bucket":"b","key":"pol/1.pdf"}]},)"
    R"("propertyType":"COMMERCIAL","roomHeight":2.7,"country":"NZ","yearBuilt":1998,)"
    R"("policyNumber":"PN-1","policyType":"Comprehensive",)"
    R"("images":[{"id":"s1","bucket":"b","key":"img/front.jpg"}],)"
    R"("documents":[{"id":"s2","bucket":"b","key":"doc/plan.pdf"}],)"
    R"("events":[{"id":"e1","name":"Storm","eventType":"PROPERTY"}],)"
    R"("userRoles":[{"id":"r1","role":"OWNER","userRoleType":"PROPERTY"}],)"
    R"("createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-02-03T04:05:06.789Z"})";

TEST(Property, RoundTripKeepsEveryKeyInOrder) {
    PropertyPtr property = Property::fromJson(parse(kProperty));
    EXPECT_EQ(property->toJson().dump(), kProperty);
    EXPECT_EQ(property->propertyType, PropertyType::commercial);
    ASSERT_TRUE(property->policy);
    EXPECT_EQ(property->policy->documents.size(), 1u);
    ASSERT_EQ(property->events.size(), 1u);
    EXPECT_EQ(property->events[0]->eventType, EventType::property);
    ASSERT_EQ(property->userRoles.size(), 1u);
    EXPECT_EQ(property->userRoles[0]->role, Role::owner);
}

TEST(Property, OnlyIdGivesResidentialWithNullRoomHeight) {
    PropertyPtr property = Property::fromJson(parse(R"({"id":"p1","images":[],"events":null,"roomHeight":null})"));
    EXPECT_EQ(property->propertyType, PropertyType::residential);
    EXPECT_EQ(property->roomHeight, std::nullopt);
    EXPECT_TRUE(property->images.empty());
    EXPECT_TRUE(property->events.empty());
    EXPECT_EQ(property->toJson().dump(), R"({"id":"p1","propertyType":"RESIDENTIAL","roomHeight":null})");
}

TEST(Property, AssessmentsAreReadAndWrittenAsTheirOwnRecords) {
    PropertyPtr property = Property::fromJson(parse(R"({"id":"p1","assessments":[{"id":"a1"},{"id":"a2"}]})"));
    ASSERT_EQ(property->assessments.size(), 2u);
    EXPECT_EQ(property->assessments[1]->id, "a2");
    const Json written = property->toJson();
    ASSERT_TRUE(written.contains("assessments"));
    EXPECT_EQ(written["assessments"].size(), 2u);
    EXPECT_EQ(written["assessments"][0]["id"], "a1");
}

TEST(Property, NumberFieldsAlsoTakeText) {
    struct Case {
        const char* json;
        std::optional<double> roomHeight, latitude, squareMeter;
        std::optional<std::int64_t> yearBuilt;
    };
    const Case cases[] = {
        {R"({"id":"p","roomHeight":"high"})", 2.4, {}, {}, {}},
        {R"({"id":"p","roomHeight":"2.7"})", 2.7, {}, {}, {}},
        {R"({"id":"p","roomHeight":3})", 3.0, {}, {}, {}},
        {R"({"id":"p","latitude":"-36.85","squareMeter":120})", {}, -36.85, 120.0, {}},
        {R"({"id":"p","latitude":"north","squareMeter":"big"})", {}, {}, {}, {}},
        {R"({"id":"p","yearBuilt":"1998"})", {}, {}, {}, 1998},
        {R"({"id":"p","yearBuilt":"-12"})", {}, {}, {}, -12},
        {R"({"id":"p","yearBuilt":"+1998"})", {}, {}, {}, 1998},
        {R"({"id":"p","yearBuilt":"+-12"})", {}, {}, {}, {}},
        {R"({"id":"p","yearBuilt":"c1998"})", {}, {}, {}, {}},
        {R"({"id":"p","yearBuilt":"1998 "})", {}, {}, {}, {}},
        {R"({"id":"p","yearBuilt":"1998.0"})", {}, {}, {}, {}},
        {R"({"id":"p","yearBuilt":"99999999999999999999"})", {}, {}, {}, {}},
        {R"({"id":"p","yearBuilt":""})", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        PropertyPtr property = Property::fromJson(parse(c.json));
        EXPECT_EQ(property->roomHeight, c.roomHeight) << c.json;
        EXPECT_EQ(property->latitude, c.latitude) << c.json;
        EXPECT_EQ(property->squareMeter, c.squareMeter) << c.json;
        EXPECT_EQ(property->yearBuilt, c.yearBuilt) << c.json;
    }
    // Whole numbers read as reals are written as reals.
    EXPECT_EQ(Property::fromJson(parse(R"({"id":"p","squareMeter":120,"roomHeight":3})"))->toJson().dump(),
              R"({"id":"p","squareMeter":120.0,"propertyType":"RESIDENTIAL","roomHeight":3.0})");
}

TEST(Property, TypeReadsAnyCaseAndFallsBackToResidential) {
    const std::pair<const char*, PropertyType> cases[] = {
        {R"({"id":"p","propertyType":"commercial"})", PropertyType::commercial},
        {R"({"id":"p","propertyType":"Industrial"})", PropertyType::industrial},
        {R"({"id":"p","propertyType":"COMMERCIAL"})", PropertyType::commercial},
        {R"({"id":"p","propertyType":"barn"})", PropertyType::residential},
        {R"({"id":"p","propertyType":null})", PropertyType::residential},
    };
    for (const auto& [json, type] : cases) EXPECT_EQ(Property::fromJson(parse(json))->propertyType, type) << json;
    EXPECT_EQ(PropertyType(PropertyType::industrial).displayText(), "Industrial");
    EXPECT_EQ(PropertyType(PropertyType::residential).displayText(), "Residential");
    EXPECT_EQ(PropertyType(PropertyType::commercial).toString(), "PropertyType.commercial");
}

TEST(Property, ReaderErrors) {
    struct Case {
        const char* json;
        bool format;  // FormatException rather than TypeError
    };
    const Case cases[] = {
        {R"([])", false},
        {R"({"name":"no id"})", false},
        {R"({"id":7})", false},
        {R"({"id":"p","name":["a"]})", false},
        {R"({"id":"p","yearBuilt":1998.5})", false},
        {R"({"id":"p","bedrooms":true})", false},
        {R"({"id":"p","latitude":{}})", false},
        {R"({"id":"p","policy":"gold"})", false},
        {R"({"id":"p","policy":{"name":"no id"}})", false},
        {R"({"id":"p","images":{}})", false},
        {R"({"id":"p","events":[1]})", false},
        {R"({"id":"p","userRoles":[{"id":"r","role":5}]})", false},
        {R"({"id":"p","createdAt":"31/12/2024"})", true},
    };
    for (const Case& c : cases) {
        try {
            Property::fromJson(parse(c.json));
            ADD_FAILURE() << c.json << ": no failure";
        } catch (const TypeError&) {
            EXPECT_FALSE(c.format) << c.json;
        } catch (const FormatException&) {
            EXPECT_TRUE(c.format) << c.json;
        }
    }
    // A property inside its own claims inside its own claims…: fails, no stack overflow.
    Json nested = parse(R"({"id":"p"})");
    for (int i = 0; i < 200; ++i) {
        nested = Json{{"id", "p"}, {"events", Json::array({Json{{"id", "e"}, {"property", nested}}})}};
    }
    EXPECT_THROW(Property::fromJson(nested), FormatException);
}

TEST(Property, MapFormHoldsEveryKeyInItsOrder) {
    PropertyPtr property = Property::fromJson(parse(kProperty));
    const AnyMap map = property->toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{
                              "id", "name", "address", "latitude", "longitude", "insurer", "propertyOwner",
                              "description", "squareMeter", "bedrooms", "bathrooms", "constructionType", "roofType",
                              "policy", "propertyType", "yearBuilt", "roomHeight", "country", "images", "assessments",
                              "documents", "policyNumber", "policyType", "events", "userRoles", "createdAt",
                              "updatedAt", "deletedAt"}));
    EXPECT_EQ((*property)["propertyType"].asEnum<PropertyType>(), PropertyType::commercial);
    EXPECT_EQ((*property)["bedrooms"].asInt(), 3);
    EXPECT_EQ((*property)["policy"].asRecordOf<Policy>()->id, "pol1");
    EXPECT_TRUE((*property)["assessments"].asList().empty());
    EXPECT_TRUE((*property)["deletedAt"].isNull());
    EXPECT_EQ((*property)["createdAt"].asDateTime(), DateTime::utc(2024, 1, 2, 3, 4, 5));
}

UserPtr user(const std::string& id) {
    return std::make_shared<User>(id, id + "@example.com", std::nullopt, std::nullopt, UserType::contractor);
}

UserRolePtr roleFor(const std::string& roleId, UserPtr holder, Role role) {
    auto entry = std::make_shared<UserRole>(roleId);
    entry->user = std::move(holder);
    entry->role = role;
    return entry;
}

TEST(Property, AdminsAreTheOwnersAndAdmins) {
    Property property("p1");
    property.userRoles = {roleFor("r1", user("owner"), Role::owner), roleFor("r2", user("editor"), Role::editor),
                          roleFor("r3", nullptr, Role::admin), roleFor("r4", user("admin"), Role::admin)};
    const std::vector<UserPtr> admins = property.adminUsers();
    ASSERT_EQ(admins.size(), 3u);
    EXPECT_EQ(admins[0]->id, "owner");
    EXPECT_EQ(admins[1], nullptr);
    EXPECT_EQ(admins[2]->id, "admin");
    EXPECT_TRUE(property.isAdmin(*user("owner")));
    EXPECT_TRUE(property.isAdmin(*user("admin")));
    EXPECT_FALSE(property.isAdmin(*user("editor")));
    EXPECT_FALSE(property.isAdmin(*user("stranger")));
}

// ---- Role operations

class PropertyRoles : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<FakeIdentity> identity = std::make_shared<FakeIdentity>();
    UserPtr alice = user("alice");
    UserPtr bob = user("bob");
    PropertyPtr property = std::make_shared<Property>("p1");

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        IdentityClient::setInstance(identity);
        property->userRoles = {roleFor("r1", alice, Role::owner), roleFor("r2", bob, Role::editor),
                               roleFor("r3", user("bob"), Role::viewer)};
    }
    void TearDown() override {
        IdentityClient::setInstance(nullptr);
        Config::resetForTesting();
    }

    std::vector<std::string> roleIds() const {
        std::vector<std::string> ids;
        for (const auto& entry : property->userRoles) ids.push_back(entry->id);
        return ids;
    }
};

TEST_F(PropertyRoles, AddUserPostsTheRoleAndAppendsTheReply) {
    backend.on("POST", "/go-api/properties/p1/user-roles",
               Reply::json(201, {{"id", "r9"}, {"role", "EDITOR"}, {"user", {{"id", "carol"}}}}));
    UserPtr carol = user("carol");
    runUntilComplete(property->addUser(carol, Role::editor));

    ASSERT_EQ(backend.requests().size(), 1u);
    const auto& request = backend.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/go-api/properties/p1/user-roles");
    EXPECT_EQ(request.header("Authorization"), "Bearer pool-access-token");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, R"({"userId":"carol","role":"EDITOR"})");
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3", "r9"}));
    EXPECT_EQ(property->userRoles.back()->user->id, "carol");
    EXPECT_EQ(property->userRoles.back()->role, Role::editor);
}

TEST_F(PropertyRoles, AddUserForSomeoneWhoHoldsARoleSendsNothing) {
    runUntilComplete(property->addUser(user("bob"), Role::admin));
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3"}));
}

TEST_F(PropertyRoles, AddUserFailureNamesStatusAndBodyAndChangesNothing) {
    backend.on("POST", "/go-api/properties/p1/user-roles", Reply::text(403, "not yours"));
    EXPECT_EQ(failureText(property->addUser(user("carol"), Role::user)),
              "Failed to add property user: HTTP 403: not yours");
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3"}));

    // 200 is accepted as well; a reply that is not an object fails the read.
    backend.on("POST", "/go-api/properties/p2/user-roles", Reply::json(200, Json::array()));
    auto other = std::make_shared<Property>("p2");
    EXPECT_THROW(runUntilComplete(other->addUser(user("carol"), Role::user)), TypeError);
    EXPECT_TRUE(other->userRoles.empty());
}

TEST_F(PropertyRoles, IdsAreOneEncodedPathSegment) {
    backend.on("POST", "/go-api/properties/a%2F..%3Fx/user-roles", Reply::json(201, {{"id", "r9"}}));
    auto odd = std::make_shared<Property>("a/..?x");
    runUntilComplete(odd->addUser(user("carol"), Role::user));
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests().front().path, "/go-api/properties/a%2F..%3Fx/user-roles");
}

TEST_F(PropertyRoles, DeleteUserRemovesEveryRoleOfTheUser) {
    backend.on("DELETE", "/go-api/property-user-roles/:id", Reply::empty(204));
    runUntilComplete(property->deleteUser(user("bob")));

    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests()[0].method, "DELETE");
    EXPECT_EQ(backend.requests()[0].path, "/go-api/property-user-roles/r2");
    EXPECT_EQ(backend.requests()[1].path, "/go-api/property-user-roles/r3");
    for (const auto& request : backend.requests()) {
        EXPECT_EQ(request.header("Authorization"), "Bearer pool-access-token");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.body, "");
    }
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1"}));

    // Nobody to remove: nothing sent.
    runUntilComplete(property->deleteUser(user("stranger")));
    EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(PropertyRoles, DeleteUserFailingPartWayKeepsBothRoles) {
    backend.on("DELETE", "/go-api/property-user-roles/r2", Reply::json(200, Json::object()));
    backend.on("DELETE", "/go-api/property-user-roles/r3", Reply::text(500, "boom"));
    EXPECT_EQ(failureText(property->deleteUser(bob)), "Failed to remove property user: HTTP 500: boom");
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3"}));
}

TEST_F(PropertyRoles, DeleteUserStopsAtTheFirstFailure) {
    backend.on("DELETE", "/go-api/property-user-roles/r2", Reply::text(404, "gone"));
    EXPECT_EQ(failureText(property->deleteUser(bob)), "Failed to remove property user: HTTP 404: gone");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3"}));
}

TEST_F(PropertyRoles, UpdateRolePatchesAndChangesTheSharedEntry) {
    backend.on("PATCH", "/go-api/property-user-roles/r2/role", Reply::json(200, Json::object()));
    UserRolePtr entry = property->userRoles[1];
    std::vector<UserRolePtr> elsewhere = {entry};
    runUntilComplete(property->updatePropertyUserRole(entry, Role::admin));

    ASSERT_EQ(backend.requests().size(), 1u);
    const auto& request = backend.requests().front();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.header("Authorization"), "Bearer pool-access-token");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, R"({"role":"ADMIN"})");
    EXPECT_EQ(elsewhere[0]->role, Role::admin);
    EXPECT_TRUE(property->isAdmin(*bob));
}

TEST_F(PropertyRoles, UpdateRoleAcceptsOnly200) {
    backend.on("PATCH", "/go-api/property-user-roles/r2/role", Reply::text(204, ""));
    EXPECT_EQ(failureText(property->updatePropertyUserRole(property->userRoles[1], Role::admin)),
              "Failed to update property user role: HTTP 204: ");
    EXPECT_EQ(property->userRoles[1]->role, Role::editor);
}

TEST_F(PropertyRoles, TokenFailuresReachTheCallerAndNothingIsSent) {
    identity->session.userPoolTokens = UserPoolTokensResult(std::make_exception_ptr(StateError("signed out")));
    EXPECT_EQ(failureText(property->addUser(user("carol"), Role::user)), "signed out");
    EXPECT_EQ(failureText(property->deleteUser(bob)), "signed out");
    EXPECT_EQ(failureText(property->updatePropertyUserRole(property->userRoles[0], Role::user)), "signed out");
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3"}));
}

TEST_F(PropertyRoles, OneAttemptOnly) {
    backend.on("POST", "/go-api/properties/p1/user-roles", Reply::drop());
    EXPECT_ANY_THROW(runUntilComplete(property->addUser(user("carol"), Role::user)));
    EXPECT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(roleIds(), (std::vector<std::string>{"r1", "r2", "r3"}));
}

}  // namespace
