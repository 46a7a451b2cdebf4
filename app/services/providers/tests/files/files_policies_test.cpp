// Insurance policies: the list, one by id, and the detail screen's changes.
#include "app/services/providers/policies_providers.h"

#include "app/services/providers/record_lists.h"
#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::files_testing;

namespace {

// Hash of the same four bytes that the document test uploads, so it can be compared with the key
// and fileHash that are sent.
const std::string kDocxHash = vondi::BaseUploadService::computeSha256Hex(vondi::Bytes{'d', 'o', 'c', 'x'});

class Policies : public SignedInTest {
protected:
    // The string "x" is no policy and is skipped, so this reply decodes to two policies. A test
    // may replace it before the next load.
    Json listed = Json::parse(R"({"policies":[{"id":"pol-1","name":"Home"},"x",{"id":"pol-2"}]})");

    void SetUp() override {
        SignedInTest::SetUp();
        backend.on("GET", "/go-api/policies", [this](const LoggedRequest&) { return Reply::json(200, listed); });
        backend.on("PATCH", "/go-api/policies/:id", Reply::json(200, Json::object()));
        // Removing a document from pol-1 is set to fail, for the case where a change must not
        // reload the list.
        backend.on("DELETE", "/go-api/policies/pol-1/documents/:doc", Reply::json(500, Json::object()));
        backend.on("POST", "/go-api/policies/:id/documents", Reply::json(201, Json::object()));
        // The key is built from the fileHash in the request, so the document body compared later
        // shows that the client's hash and the returned key both reach the policy.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "test-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/user/files", Reply::json(201, Json::object({{"assessment_file_uid", "uf-1"}})));
    }

    std::shared_ptr<PolicyNotifier> notifier() { return container->read(policyProvider.notifier()); }
    // Watches before it waits, and keep holds the subscription to the end of the test, so the
    // lookup is not dropped between calls.
    vondi::PolicyPtr byId(const std::string& id) {
        watch(policyByIdProvider(id));
        return settle(container->read(policyByIdProvider(id).future()));
    }
    // Counts list requests, which is how the tests tell a reload from its absence: 1 after the
    // first load, 2 after one reload.
    std::size_t listings() const { return requests("GET", "/go-api/policies").size(); }
};

TEST_F(Policies, ListAndLookUpById) {
    EXPECT_THROW(byId("pol-1"), engine::SignedOutError);
    EXPECT_EQ(listings(), 0u);

    signInAnn();
    auto found = byId("pol-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, std::optional<std::string>("Home"));
    // An id that is not in the list gives a null policy, not a failure.
    EXPECT_EQ(byId("missing"), nullptr);
    EXPECT_EQ(settle(container->read(policyProvider.future())).size(), 2u);
    EXPECT_TRUE(decodePolicyList(Json::object()).empty());
}

TEST_F(Policies, AnyDocumentIsStoredAndPostedAsPdf) {
    signInAnn();
    auto policy = byId("pol-1");
    settle(notifier()->addDocumentToPolicy(vondi::LocalPlatformFile::fromBytes({'d', 'o', 'c', 'x'}, "terms.docx"),
                                           policy));
    // The file is named terms.docx, yet it is declared as a PDF; the registration further down
    // keeps the original name.
    EXPECT_EQ(Json::parse(requests("POST", "/go-api/s3-objects/upload-intent")[0].body)["contentType"],
              "application/pdf");
    const auto registrations = requests("POST", "/go-api/user/files");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(Json::parse(registrations[0].body)["name"], "terms.docx");
    // Compared as text, so the order of the members counts too. The size 4 is the byte count of
    // the content.
    EXPECT_EQ(requests("POST", "/go-api/policies/pol-1/documents")[0].body,
              R"({"bucket":"test-bucket","key":"content/sha256/)" + kDocxHash +
                  R"(","contentType":"application/pdf","size":4,"fileHash":")" + kDocxHash + R"("})");
    EXPECT_TRUE(record("Policy document updated successfully"));
    // The reload may still be on its way when the call returns, so its request is waited for.
    ASSERT_TRUE(pumpUntil([&] { return listings() == 2; }));
}

TEST_F(Policies, UpdateSendsBothFieldsAndAFailedChangeDoesNotReload) {
    signInAnn();
    auto policy = byId("pol-1");
    // The description comes first and the name second. The empty description is sent as "" and not
    // left out, so it can clear the stored one.
    settle(notifier()->updatePolicy("", "Renamed", policy));
    EXPECT_EQ(requests("PATCH", "/go-api/policies/pol-1")[0].body, R"({"name":"Renamed","description":""})");
    ASSERT_TRUE(pumpUntil([&] { return listings() == 2; }));

    vondi::S3Object document("doc-1", "test-bucket", "k");
    const std::string failure = failureOf(notifier()->removeDocumentFromPolicy(document, policy));
    EXPECT_EQ(failure.rfind("Failed to remove document from policy: ", 0), 0u) << failure;
    // Runs everything that is queued, so a reload started after the failure would raise the count
    // above 2.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(listings(), 2u);
}

TEST_F(Policies, AnotherUserGetsTheirOwnList) {
    signInAnn();
    ASSERT_TRUE(byId("pol-1"));
    listed = Json::parse(R"({"policies":[{"id":"pol-b"}]})");
    switchToBob();
    // keep still holds the subscription made under the first user, yet the list holder is gone
    // after the switch, so nothing of the old list can be read.
    EXPECT_FALSE(container->exists(policyProvider));
    EXPECT_EQ(byId("pol-1"), nullptr);
    EXPECT_TRUE(byId("pol-b"));
    // One listing per user; both lookups after the switch share the second.
    EXPECT_EQ(listings(), 2u);
}

}  // namespace
