// The remaining upload steps (object keys, the allow-list, the PDF picker,
// uploads under a key of their own) and the record services built on them:
// property photos, company logos, property PDFs and report library media,
// against the loopback backend and the fake cloud storage.
#include "vondi_common/uploads/base_upload_service.h"

#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/fake_cloud_storage.h"
#include "testing/jwt_text.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/user.h"
#include "vondi_common/storage/cloud_storage_client.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/company_logo_upload_service.h"
#include "vondi_common/uploads/document_upload_service.h"
#include "vondi_common/uploads/property_image_upload_service.h"
#include "vondi_common/uploads/report_library_media_upload_service.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <chrono>
#include <string>
#include <vector>

using namespace vondi;
using namespace vondi::client_testing;
using testing_support::ScriptedFileSelector;

namespace {

// The content is one byte repeated, so size and fill decide its hash: two files with the same of
// both are identical whatever their names. The name alone carries the type.
PlatformFilePtr fileOf(const std::string& name, std::size_t size, char fill = 'x') {
    return LocalPlatformFile::fromBytes(Bytes(size, static_cast<std::uint8_t>(fill)), name);
}

// The wall clock counts microseconds; integer division drops the rest, giving the milliseconds
// that the object keys contain.
std::string epochMillis(const engine::VirtualClock& clock) { return std::to_string(clock.wallNowMicros() / 1000); }

TEST(ObjectKeys, NamesAreSanitisedAfterTheFolderPrefixAndMilliseconds) {
    engine::ScopedVirtualClock clock;
    // Past any key an earlier test of this process was given.
    clock->advance(std::chrono::hours(24 * 365));
    struct Case {
        std::string name;
        std::string folder;
        std::optional<std::string> prefix;
        std::string expected;  // "T" stands for the milliseconds
    };
    // Each character outside the kept set becomes one "_", counted by code point: the two bytes of
    // "é" give one, and the four-byte symbol plus the space after it give two. In the invalid row
    // C3, "(", FF, E2 and 82 give five. Dots are kept but slashes are not, so "../../etc/passwd"
    // stays a single name inside its folder.
    const std::vector<Case> cases = {
        {"site plan (rev B).pdf", "uploads", std::nullopt, "uploads/T-site_plan__rev_B_.pdf"},
        {"site plan (rev B).pdf", "uploads", "logo", "uploads/logo-T-site_plan__rev_B_.pdf"},
        {"\xC3\xA9.pdf", "u", std::nullopt, "u/T-_.pdf"},
        {"\xF0\x9F\x93\x84 a_b-c.PNG", "u", std::nullopt, "u/T-__a_b-c.PNG"},
        // Invalid UTF-8: one "_" per byte.
        {"\xC3(\xFF\xE2\x82.x", "u", std::nullopt, "u/T-_____.x"},
        {"../../etc/passwd", "u", std::nullopt, "u/T-.._.._etc_passwd"},
    };
    for (const auto& c : cases) {
        // Moves on before each key so that it gets the clock's own time. With the clock standing
        // still the key would take a later millisecond than the one expected.
        clock->advance(std::chrono::milliseconds(5));
        std::string expected = c.expected;
        // Replaces the first "T" in the text, so a folder or prefix in the table must not contain
        // a capital T.
        expected.replace(expected.find('T'), 1, epochMillis(*clock));
        EXPECT_EQ(BaseUploadService::generateS3Key(c.name, c.folder, c.prefix), expected) << c.name;
    }
    // The clock has not moved: the second key takes the next millisecond.
    clock->advance(std::chrono::milliseconds(5));
    const std::string T = epochMillis(*clock);
    EXPECT_EQ(BaseUploadService::generateS3Key("a.png", "f"), "f/" + T + "-a.png");
    // The generator remembers the last millisecond it handed out. At the same clock reading T it
    // gives T + 1, so two uploads of the same name cannot share a key.
    EXPECT_EQ(BaseUploadService::generateS3Key("a.png", "f"), "f/" + std::to_string(std::stoll(T) + 1) + "-a.png");
}

TEST(AllowedTypes, TheLowerCasedExtensionMustBeListed) {
    const std::vector<std::string> pdf{"pdf"};
    // A name without a dot has no extension, and so matches nothing in the list.
    EXPECT_FALSE(BaseUploadService::isFileTypeAllowed(*fileOf("README", 1), pdf));
    EXPECT_TRUE(BaseUploadService::isFileTypeAllowed(*fileOf("plan.PDF", 1), pdf));
    // The last extension decides: "plan.pdf.exe" counts as "exe".
    EXPECT_FALSE(BaseUploadService::isFileTypeAllowed(*fileOf("plan.pdf.exe", 1), pdf));
    EXPECT_FALSE(DocumentUploadService::isPdfFile(*fileOf("scan.png", 1)));
    EXPECT_TRUE(DocumentUploadService::isPdfFile(*fileOf("Scan.Pdf", 1)));
}

// Needs neither the backend nor a container: the pickers talk just to the file selector.
class PdfPickerTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    ScriptedFileSelector plugin;
    void SetUp() override {
        // A real selector over a scripted messenger, so the tests also see the arguments that
        // would go to the platform side.
        FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(plugin.messenger()));
    }
    // The selector is process-wide; dropping it keeps later tests from picking through this
    // fixture's plugin.
    void TearDown() override { FilePickerLock::setSelectorForTesting(nullptr); }
};

TEST_F(PdfPickerTest, CancelledGivesNothingAndAFailingSelectorItsTexts) {
    // One answer is scripted for each pick. The same cancel comes back as an empty list from
    // pickFiles and as a null pointer from pickPdfFile.
    plugin.script(ScriptedFileSelector::cancelled());
    EXPECT_TRUE(testing_support::settleOnVirtualClock(*clock, BaseUploadService::pickFiles()).empty());
    plugin.script(ScriptedFileSelector::cancelled());
    EXPECT_EQ(testing_support::settleOnVirtualClock(*clock, DocumentUploadService::pickPdfFile()), nullptr);
    ASSERT_EQ(plugin.calls().size(), 2u);
    // Call 0 is pickFiles with its defaults: one file at a time, filtered to PDF. Both spellings
    // are listed so that a selector which matches patterns by case still shows "PLAN.PDF".
    EXPECT_EQ(plugin.calls()[0].args.lookup("multiple"), engine::Value(false));
    EXPECT_EQ(*plugin.calls()[0].args.lookup("filters")->at(0).lookup("patterns"), engine::Value::list({"*.pdf", "*.PDF"}));

    plugin.script(ScriptedFileSelector::failure("portal_failed", "no portal"));
    const std::string picked = testing_support::settledFailureText(*clock, BaseUploadService::pickFiles());
    EXPECT_EQ(picked.rfind("Failed to pick files: ", 0), 0u) << picked;
    EXPECT_NE(picked.find("no portal"), std::string::npos) << picked;
    plugin.script(ScriptedFileSelector::failure("portal_failed", "no portal"));
    // pickPdfFile goes through pickFiles, so its prefix is put in front of the one pickFiles has
    // already added.
    const std::string pdf = testing_support::settledFailureText(*clock, DocumentUploadService::pickPdfFile());
    EXPECT_EQ(pdf.rfind("Failed to pick PDF file: Failed to pick files: ", 0), 0u) << pdf;
}

// A signed-in session whose ID token names one user, for the storage credentials.
class SignedInIdentity : public IdentityClient {
public:
    explicit SignedInIdentity(std::string idToken) : idToken_(std::move(idToken)) {}
    // Ignores its argument and gives the same session each time, so the ID token stays the one the
    // identity pool accepts.
    engine::Future<AuthSession> fetchAuthSession(bool) override {
        AuthSession session;
        session.isSignedIn = true;
        // The access token is just filler here. The ID token is the one that must match the login
        // checked by the fixture's pool.
        session.userPoolTokens.emplace(UserPoolTokens{JwtToken{"access"}, JwtToken{idToken_}});
        return engine::makeReadyFuture(std::move(session));
    }

private:
    std::string idToken_;
};

class RecordUploads : public ClientTest {
protected:
    // Declared before `pool` and `storage`, because members are built in this order: the pool's
    // check reads the token, and the storage is built on the pool.
    const std::string token = testing_support::unsignedJwt(Json{{"sub", "user-1"}});
    testing_support::FakeIdentityPool pool{"cognito-idp.eu-west-2.amazonaws.com/eu-west-2_Pool",
                                           [this](std::string_view login) -> std::optional<std::string> {
                                               // Any login other than this fixture's token is
                                               // turned down, so an upload that sends the wrong
                                               // token gets no identity.
                                               if (login != token) return std::nullopt;
                                               return "user-1";
                                           }};
    testing_support::FakeStorage storage{pool};
    // Number of object records made so far. It gives the ids "obj-1", "obj-2" and so on, in the
    // order of the requests.
    int created = 0;

    void SetUp() override {
        // Must run first: it sets up the configuration and the HTTP client that the record
        // services call.
        ClientTest::SetUp();
        storage.addBucket(kBucket, "ap-southeast-2");
        // Bucket and region repeat what was registered with the fake storage above, so the client
        // addresses the bucket that exists there.
        CloudStorageSettings settings;
        settings.identityPool = {pool.serviceUrl(), testing_support::FakeIdentityPool::identityPoolId,
                                 pool.loginProvider()};
        settings.bucket = kBucket;
        settings.region = "ap-southeast-2";
        settings.endpoint = storage.endpoint();
        IdentityClient::setInstance(std::make_shared<SignedInIdentity>(token));
        StorageClient::setInstance(CloudStorageClient::create(settings));

        // No content is known beforehand, so a content-addressed upload cannot reuse an existing
        // object and has to go on to ask for an intent.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "none"}})));
        // Derives the key from the hash in the request. The mode "proxy" directs the bytes to the
        // PUT route below and not to the bucket.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "b"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        // Returns the posted record with an id added, so the object a service hands back reflects
        // what it sent.
        backend.on("POST", "/go-api/s3-objects", [this](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            record["id"] = "obj-" + std::to_string(++created);
            return Reply::json(201, record);
        });
    }
    // Takes down the storage client before the identity it was set up with, and the base's
    // container and configuration after both.
    void TearDown() override {
        StorageClient::setInstance(nullptr);
        IdentityClient::setInstance(nullptr);
        ClientTest::TearDown();
    }
    std::vector<Json> objectBodies() const {
        std::vector<Json> out;
        for (const auto& request : requests("POST", "/go-api/s3-objects")) out.push_back(Json::parse(request.body));
        return out;
    }
    // Requests of the content-addressed road.
    std::size_t brokerRequests() const {
        std::size_t count = 0;
        for (const auto& request : backend.requests()) {
            // The three tests are joined with "or", so a request adds at most one to the count.
            // Zero means that an upload went to the bucket without the broker.
            count += request.path.find("/by-hash/") != std::string::npos ||
                     request.path.find("/upload-intent") != std::string::npos ||
                     request.path.find("/upload-proxy/") != std::string::npos;
        }
        return count;
    }
};

TEST_F(RecordUploads, AnUploadUnderItsOwnKeyGoesStraightToTheBucketAndMakesARecord) {
    const auto file = fileOf("a.txt", 3, 'q');
    const S3Object stored =
        settle(BaseUploadService::uploadToS3("text/plain", file, "reports/own/a.txt", /*useContentAddressedKey=*/false));
    // The id comes from the backend's record, so the returned object is the registered one and not
    // one made up locally.
    EXPECT_EQ(stored.id, "obj-1");
    EXPECT_EQ(storage.storedKeys(), (std::vector<std::string>{"reports/own/a.txt"}));
    EXPECT_EQ(storage.object(kBucket, "reports/own/a.txt"), "qqq");
    EXPECT_EQ(storage.contentTypeOf(kBucket, "reports/own/a.txt"), "text/plain");
    EXPECT_EQ(brokerRequests(), 0u);
    const auto bodies = objectBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Compared as whole text, so an additional field would fail as well. The hash is worked out
    // from the same three bytes and covers the content, not the key.
    EXPECT_EQ(bodies[0].dump(), std::string(R"({"bucket":"configured-bucket","key":"reports/own/a.txt",)") +
                                    R"("contentType":"text/plain","size":3,"fileHash":")" +
                                    BaseUploadService::computeSha256Hex(Bytes(3, 'q')) + R"("})");
    EXPECT_EQ(labels.back(), "createS3Object");
}

TEST_F(RecordUploads, ReportMediaIsCheckedThenStoredAsANewObjectEveryTime) {
    struct Refusal {
        PlatformFilePtr file;
        std::string owner;
        std::string error;
    };
    // The size refused is 25 * 1024 * 1024 + 1, one byte too many. The owner becomes a segment of
    // the object key, so an empty one, a dot segment or one with a slash is turned down before it
    // can change the path.
    const std::vector<Refusal> refusals = {
        {fileOf("chart.bmp", 10), "u1", "Invalid file type. Allowed types: jpg, jpeg, png, gif, webp"},
        {fileOf("chart", 10), "u1", "Invalid file type. Allowed types: jpg, jpeg, png, gif, webp"},
        {fileOf("big.png", 26'214'401), "u1", "File size exceeds 25MB limit"},
        {fileOf("a.png", 1), "", "Invalid report library owner"},
        {fileOf("a.png", 1), ".", "Invalid report library owner"},
        {fileOf("a.png", 1), "..", "Invalid report library owner"},
        {fileOf("a.png", 1), "a/b", "Invalid report library owner"},
    };
    for (const auto& refusal : refusals) {
        const std::string failure = failureOf(ReportLibraryMediaUploadService::upload(refusal.file, refusal.owner));
        EXPECT_NE(failure.find(refusal.error), std::string::npos) << refusal.owner << ": " << failure;
    }
    // The refusals come before any traffic: nothing reached the bucket and no record was asked
    // for.
    EXPECT_TRUE(storage.storedKeys().empty());
    EXPECT_TRUE(backend.requests().empty());

    // Exactly 25 * 1024 * 1024 bytes, the largest size that is accepted.
    const auto limit = fileOf("Site photo.PNG", 26'214'400);
    const std::string T = epochMillis(*clock);
    const S3Object first = settle(ReportLibraryMediaUploadService::upload(limit, "u1"));
    // The same file again. Its hash is the same, so a content-addressed key would repeat; media
    // must get a second key and a second record.
    const S3Object second = settle(ReportLibraryMediaUploadService::upload(limit, "u1"));
    EXPECT_NE(first.id, second.id);
    const auto keys = storage.storedKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    const std::string shape = "report-library-media/u1/media-";
    for (const auto& key : keys) {
        ASSERT_EQ(key.rfind(shape, 0), 0u) << key;
        // Searching from the end of the shape finds the dash after the milliseconds, so what is
        // left is the sanitised file name with its letter case kept.
        EXPECT_EQ(key.substr(key.find('-', shape.size())), "-Site_photo.PNG") << key;
        // stoll stops at that dash and so reads just the milliseconds. They may be later than T,
        // since the clock can move during an upload and a taken millisecond is skipped.
        EXPECT_GE(std::stoll(key.substr(shape.size())), std::stoll(T)) << key;
    }
    const auto bodies = objectBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["key"], keys[0]);
    EXPECT_EQ(bodies[1]["key"], keys[1]);
    // The type follows from the extension regardless of its letter case: "PNG" gives image/png.
    EXPECT_EQ(bodies[0]["contentType"], "image/png");
    EXPECT_EQ(bodies[0]["size"], 26'214'400);
    EXPECT_EQ(brokerRequests(), 0u);
}

TEST_F(RecordUploads, APropertyPhotoIsAttachedOnceOrFailsWithItsCodeAndNothingAppended) {
    auto property = std::make_shared<Property>("prop-1");
    // The handler holds this by reference, so changing it later turns the next attach into a 409
    // without registering the route again.
    bool attachFails = false;
    backend.on("POST", "/go-api/properties/prop-1/images", [&](const LoggedRequest&) {
        return attachFails ? Reply::json(409, Json::object({{"error", "full"}})) : Reply::json(200, Json::object({{"ok", true}}));
    });
    // The name has no extension; the type checked below shows that such a photo is taken for a
    // JPEG.
    const S3Object stored = settle(PropertyImageUploadService().uploadPropertyImage(fileOf("IMG_0001", 4), property));
    const auto attaches = requests("POST", "/go-api/properties/prop-1/images");
    ASSERT_EQ(attaches.size(), 1u);
    // Just the id is sent: the property refers to the object record already made.
    EXPECT_EQ(attaches[0].body, R"({"image":{"id":"obj-1"}})");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "addPropertyImage"), labels.end());
    ASSERT_EQ(property->images.size(), 1u);
    EXPECT_EQ(property->images[0].id, stored.id);
    ASSERT_EQ(objectBodies().size(), 1u);
    EXPECT_EQ(objectBodies()[0]["contentType"], "image/jpeg");

    attachFails = true;
    // Caught by hand and not through failureOf, because the code is checked as well as the text.
    try {
        settle(PropertyImageUploadService().uploadPropertyImage(fileOf("b.png", 5), property));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "PROPERTY_IMAGE_UPLOAD_ERROR");
        // Each layer puts its own prefix in front, so the backend's "full" and the HTTP status
        // stay readable at the end.
        EXPECT_EQ(error.message(),
                  "Failed to upload property image: Failed to add image to property: ApiError: full (code: HTTP_409)");
    }
    // The photo is appended after the attach has succeeded, so the failed one leaves the list with
    // the first image alone.
    EXPECT_EQ(property->images.size(), 1u);
}

TEST_F(RecordUploads, TheCompanyLogoBecomesTheAvatarAndTheReplyTheUser) {
    auto user = std::make_shared<User>("co-7", "ann@example.test", "Ann", std::nullopt, UserType::contractor);
    // The reply carries a legal name that was not given to the user above. Finding it in the
    // result shows that the returned user is read from the reply and is not a copy of the
    // argument.
    backend.on("PATCH", "/go-api/companies/co-7", [](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"id", "co-7"}, {"email", "ann@example.test"}, {"legalName", "Ann Ltd"}}));
    });
    const UserPtr updated = settle(CompanyLogoUploadService::updateUserLogo(fileOf("logo.SVG", 12), user));
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->id, "co-7");
    EXPECT_EQ(updated->legalName.value_or(""), "Ann Ltd");
    const auto patches = requests("PATCH", "/go-api/companies/co-7");
    ASSERT_EQ(patches.size(), 1u);
    // The patch holds just the avatar, so the company's other fields are not sent along with a new
    // logo.
    EXPECT_EQ(patches[0].body, R"({"avatar":{"id":"obj-1"}})");
    EXPECT_EQ(labels.back(), "updateCompanyLogo");
    EXPECT_EQ(objectBodies()[0]["contentType"], "image/svg+xml");

    // One byte more than 2 * 1024 * 1024. Logos have a smaller limit than report media.
    EXPECT_EQ(failureOf(CompanyLogoUploadService::updateUserLogo(fileOf("logo.png", 2'097'153), user)),
              "File size exceeds 2MB limit");
    // Still the one patch from before: the oversized logo was refused without touching the
    // company.
    EXPECT_EQ(requests("PATCH", "/go-api/companies/co-7").size(), 1u);
}

}  // namespace
