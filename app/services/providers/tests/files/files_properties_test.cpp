// The property lists and every change to properties, through the holders.
#include "app/services/providers/properties_providers.h"

#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::files_testing;

namespace {

// Hash of the bytes that scan() returns, so the stored object below describes exactly that file.
const std::string kScanHash = vondi::BaseUploadService::computeSha256Hex(vondi::Bytes{'s', 'c', 'a', 'n'});

// Without a value the "property" member is left out altogether, not set to null.
Json roleWith(const std::string& id, std::optional<Json> property) {
    Json role = Json::object({{"id", id}});
    if (property) role["property"] = *property;
    return role;
}

Json propertyJson(const std::string& id, Json documents = Json::array()) {
    return Json::object({{"id", id}, {"address", "1 " + id + " St"}, {"documents", std::move(documents)}});
}

// The object that the lookup by hash returns. Its hash and its size of 4 match scan(), so the
// content counts as already stored and these tests need no upload routes.
Json scanObject() {
    return Json::object({{"id", "obj-scan"}, {"bucket", "test-bucket"}, {"key", "content/sha256/" + kScanHash},
                         {"fileHash", kScanHash}, {"size", 4}});
}

std::vector<std::string> propertyIdsOf(const std::vector<vondi::PropertyPtr>& properties) {
    std::vector<std::string> out;
    for (const auto& property : properties) out.push_back(property->id);
    return out;
}

class Properties : public SignedInTest {
protected:
    // r2 has no property and must be skipped, so this reply yields p1 alone.
    Json ownRoles = Json::array({roleWith("r1", propertyJson("p1")), roleWith("r2", std::nullopt)});
    // Both statuses are read when a request arrives, so a test can let a call fail and then
    // succeed without replacing the route.
    int documentPostStatus = 201;
    int teamStatus = 200;

    void SetUp() override {
        SignedInTest::SetUp();
        backend.on("GET", "/go-api/properties", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"userRoles", ownRoles}}));
        });
        backend.on("GET", "/go-api/properties/team", [this](const LoggedRequest&) {
            // Any status but 200 is answered with an error body, which lets a refresh fail after a
            // first load that worked.
            if (teamStatus != 200) return Reply::json(teamStatus, Json::object({{"error", "no"}}));
            return Reply::json(200, Json::object({{"userRoles", Json::array({roleWith("t1", propertyJson("p9"))})}}));
        });
        // The reply is a role wrapped around the new property, and addProperty has to hand back
        // the property inside it: p-new, not r-new.
        backend.on("POST", "/go-api/properties", [](const LoggedRequest&) {
            return Reply::json(201, roleWith("r-new", propertyJson("p-new")));
        });
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(200, scanObject()));
        backend.on("POST", "/go-api/user/files", Reply::json(201, Json::object({{"assessment_file_uid", "uf-1"}})));
        backend.on("POST", "/go-api/properties/:id/documents",
                   [this](const LoggedRequest&) { return Reply::json(documentPostStatus, Json::object()); });
    }

    std::shared_ptr<PropertiesNotifier> properties() { return container->read(propertiesProvider.notifier()); }
    // Watches the list and waits for it, so later checks of the request count start from one
    // listing.
    std::vector<vondi::PropertyPtr> loaded() {
        watch(propertiesProvider);
        return settle(container->read(propertiesProvider.future()));
    }
    // The name ends in .docx although the file is registered as application/pdf, as the document
    // test checks.
    static vondi::PlatformFilePtr scan() { return vondi::LocalPlatformFile::fromBytes({'s', 'c', 'a', 'n'}, "scan.docx"); }
};

TEST_F(Properties, SignedOutTheListsAndAddingFailWithoutARequest) {
    EXPECT_THROW(loaded(), engine::SignedOutError);
    EXPECT_THROW(watch(teamPropertiesProvider), engine::SignedOutError);
    // Reading the notifier already throws, so a signed-out caller never gets an object to add a
    // property with.
    EXPECT_THROW(properties(), engine::SignedOutError);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requestLines().empty());
}

TEST_F(Properties, RolesWithoutAPropertyAreSkippedAndTheAddressIsMaskedInTheLog) {
    signInAnn();
    EXPECT_EQ(propertyIdsOf(loaded()), (std::vector<std::string>{"p1"}));
    EXPECT_TRUE(record("\U0001F50D Loading properties for user: a***@example.com"));
    // Searches the whole dump of each buffered record, so the address may not appear in any other
    // field either.
    EXPECT_FALSE(anyRecordHolds("ann@example.com"));
}

TEST_F(Properties, TeamFailureGivesAnEmptyList) {
    signInAnn();
    watch(teamPropertiesProvider);
    EXPECT_EQ(propertyIdsOf(settle(container->read(teamPropertiesProvider.future()))), (std::vector<std::string>{"p9"}));
    EXPECT_TRUE(record("\u2705 Loaded 1 team properties"));
    teamStatus = 400;
    // The team list held p9 before this. The failed refresh replaces it with an empty value
    // instead of keeping the old entries or turning into an error.
    settle(container->read(teamPropertiesProvider.notifier())->refresh());
    const auto& state = container->read(teamPropertiesProvider);
    EXPECT_FALSE(state.hasError());
    ASSERT_TRUE(state.hasValue());
    EXPECT_TRUE(state.value().empty());
    EXPECT_TRUE(loggedStartingWith("\u274C Error loading team properties: "));
}

TEST_F(Properties, AddingSendsOnlyWhatIsGivenAndReloadsBeforeReturning) {
    signInAnn();
    loaded();
    watch(teamPropertiesProvider);
    settle(container->read(teamPropertiesProvider.future()));
    // The backend's list must hold the new property before the call, since addProperty reloads the
    // list before it returns.
    ownRoles.push_back(roleWith("r-new", propertyJson("p-new")));
    auto created = settle(properties()->addProperty(
        NewProperty{.address = "1 Main St", .propertyType = vondi::PropertyType::commercial}));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, "p-new");
    // Two fields were given and two are sent; the unset ones do not appear as null.
    EXPECT_EQ(requests("POST", "/go-api/properties")[0].body, R"({"address":"1 Main St","propertyType":"COMMERCIAL"})");
    // Read without pumping: the own list must already be reloaded here. The team list is reloaded
    // too, but its request is only waited for below.
    const auto& state = container->read(propertiesProvider);
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(propertyIdsOf(state.value()), (std::vector<std::string>{"p1", "p-new"}));
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/properties/team").size() == 2; }));

    // No propertyType is set, and the body still holds RESIDENTIAL, so that is the default. The
    // owner field is sent under the name propertyOwner.
    NewProperty full{.address = "2 Main St", .country = "NZ", .name = "Home", .owner = "Ann",
                     .roomHeight = 2.4, .yearBuilt = 1990, .insurer = "Ins", .policyNumber = "P-1",
                     .squareMeter = 120.5, .bedrooms = 3, .bathrooms = 2};
    // The comparison is on the dumped text, so it fixes the order of the members as well as their
    // values.
    EXPECT_EQ(full.toRequestBody().dump(),
              R"({"name":"Home","address":"2 Main St","insurer":"Ins","policyNumber":"P-1","yearBuilt":1990,)"
              R"("propertyOwner":"Ann","propertyType":"RESIDENTIAL","country":"NZ","roomHeight":2.4,)"
              R"("squareMeter":120.5,"bedrooms":3,"bathrooms":2})");
}

TEST_F(Properties, ADocumentTheRecordHoldsIsRegisteredButNotPosted) {
    signInAnn();
    loaded();
    // This record already lists the stored object that the lookup by hash will return for scan().
    auto property = vondi::Property::fromJson(propertyJson("p1", Json::array({scanObject()})));
    settle(properties()->addDocumentToProperty(scan(), property));
    const auto registrations = requests("POST", "/go-api/user/files");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(Json::parse(registrations[0].body)["content_type"], "application/pdf");
    EXPECT_TRUE(requests("POST", "/go-api/properties/p1/documents").empty());
    // The list is loaded again although nothing was posted: one request from loaded() and one
    // after the change.
    EXPECT_EQ(requests("GET", "/go-api/properties").size(), 2u);
    EXPECT_EQ(property->documents.size(), 1u);
}

TEST_F(Properties, AFailedDocumentPostLeavesTheRecordWithoutIt) {
    signInAnn();
    loaded();
    documentPostStatus = 500;
    auto property = vondi::Property::fromJson(propertyJson("p1"));
    // Caught by hand instead of with EXPECT_THROW, because both the code and the start of the
    // message are checked.
    try {
        settle(properties()->addDocumentToProperty(scan(), property));
        FAIL() << "a failed post succeeded";
    } catch (const vondi::ApiError& error) {
        EXPECT_EQ(error.code(), std::optional<std::string>("DOCUMENT_ADD_ERROR"));
        EXPECT_EQ(error.message().rfind("Failed to add document to property: ", 0), 0u) << error.message();
    }
    // The caller's own object must stay as it was; a document left in it would look stored and
    // would keep a second try from posting.
    EXPECT_TRUE(property->documents.empty());
    // Asks for at least one post and leaves open how many attempts are made.
    EXPECT_FALSE(requests("POST", "/go-api/properties/p1/documents").empty());
    // Still the single listing from loaded(): a failed change does not reload.
    EXPECT_EQ(requests("GET", "/go-api/properties").size(), 1u);

    documentPostStatus = 201;
    settle(properties()->addDocumentToProperty(scan(), property));
    // The second try uses the same property object, and now the document is added to it in place.
    ASSERT_EQ(property->documents.size(), 1u);
    EXPECT_EQ(property->documents[0].id, "obj-scan");
    // back() is needed because the log still holds the failed attempts. The body names the stored
    // object by its id and carries nothing else.
    EXPECT_EQ(requests("POST", "/go-api/properties/p1/documents").back().body, R"({"document":{"id":"obj-scan"}})");
}

TEST_F(Properties, AChangeKeepsTheHolderAliveWithoutWatchers) {
    signInAnn();
    // The reply is held back until releasePending, which keeps the change in flight while the
    // holder is examined.
    backend.on("PATCH", "/go-api/properties/p1", Reply::never());
    // Only the notifier is read and nothing is watched, so no subscription keeps the provider
    // alive.
    auto notifier = properties();
    auto update = notifier->updateProperty(vondi::Property::fromJson(propertyJson("p1")), Json::object({{"name", "x"}}));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Gives the container the chance to dispose of an unwatched provider; the unfinished change
    // has to prevent that.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(container->exists(propertiesProvider));
    backend.releasePending(Reply::json(200, propertyJson("p1")));
    settle(update);
    // One listing from creating the holder and one after the change, so the reload still happens
    // without watchers.
    EXPECT_EQ(requests("GET", "/go-api/properties").size(), 2u);
}

}  // namespace
