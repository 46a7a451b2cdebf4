/*
 * Runs the upload services against scripted replies and checks both what they return and which
 * requests they sent. The first tests call the helpers of BaseUploadService directly: type by
 * extension, digest and size text. The later ones share a fixture whose fields the reply handlers
 * read at request time, so a test sets a field and then starts an upload. An upload that yields a
 * record looks up the hash, sends an intent to the broker, puts the bytes and creates the record,
 * stopping early once the object is found. A user file skips lookup and record, and is registered
 * and then indexed.
 */
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/uploads/company_logo_upload_service.h"
#include "vondi_common/uploads/document_upload_service.h"
#include "vondi_common/uploads/file_upload_service.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "testing/locales.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <map>
#include <optional>

using namespace vondi;
using namespace vondi::client_testing;

namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// SHA-256 of "plan bytes".
const std::string kPlanHash = BaseUploadService::computeSha256Hex(bytesOf("plan bytes"));

TEST(BaseUploadServiceTest, ContentTypeOfEachExtensionIgnoresCase) {
    // Extensions come without their dot, so ".pdf" is as unknown as an empty one and falls back to
    // application/octet-stream. The last rows also pin that "tif" and "htm" are not aliases of
    // "tiff" and "html".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pdf", "application/pdf"},
        {"PDF", "application/pdf"},
        {"dwg", "image/vnd.dwg"},
        {"dxf", "image/vnd.dxf"},
        {"ifc", "application/ifc"},
        {"ifcxml", "application/ifc+xml"},
        {"ifczip", "application/ifc+zip"},
        {"jpg", "image/jpeg"},
        {"Jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"bmp", "image/bmp"},
        {"tiff", "image/tiff"},
        {"heic", "image/heic"},
        {"heif", "image/heif"},
        {"SVG", "image/svg+xml"},
        {"svg", "image/svg+xml"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"flac", "audio/flac"},
        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},
        {"opus", "audio/opus"},
        {"m4a", "audio/mp4"},
        {"aac", "audio/aac"},
        {"amr", "audio/amr"},
        {"3gp", "audio/3gpp"},
        {"3gpp", "audio/3gpp"},
        {"aif", "audio/aiff"},
        {"aiff", "audio/aiff"},
        {"caf", "audio/x-caf"},
        {"wma", "audio/x-ms-wma"},
        {"mp4", "video/mp4"},
        {"webm", "audio/webm"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"csv", "text/csv"},
        {"txt", "text/plain"},
        {"md", "text/markdown"},
        {"html", "text/html"},
        {"rtf", "application/rtf"},
        {"msg", "application/vnd.ms-outlook"},
        {"zip", "application/zip"},
        {"7z", "application/x-7z-compressed"},
        {"gz", "application/gzip"},
        {"tgz", "application/gzip"},
        {"tar", "application/x-tar"},
        {"rar", "application/vnd.rar"},
        {"tif", "application/octet-stream"},
        {"htm", "application/octet-stream"},
        {"", "application/octet-stream"},
        {".pdf", "application/octet-stream"},
    };
    for (const auto& [extension, type] : cases) {
        EXPECT_EQ(BaseUploadService::getContentType(extension), type) << extension;
    }
}

// The three inputs differ in how they fill SHA-256's 64-byte blocks: nothing at all, three bytes
// inside one block, and 1,000,000 bytes, which is exactly 15,625 full blocks, so the padding needs
// a block of its own.
TEST(BaseUploadServiceTest, Sha256MatchesKnownDigests) {
    EXPECT_EQ(BaseUploadService::computeSha256Hex({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(BaseUploadService::computeSha256Hex(bytesOf("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(BaseUploadService::computeSha256Hex(Bytes(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The unit changes at exact powers of 1024: 1023 stays in B and 1024 becomes 1.0 KB. 1280 / 1024
// is 1.25 and gives 1.3. GB is the largest unit, so 2^40 bytes read 1024.0 GB and not 1.0 TB.
TEST(BaseUploadServiceTest, FileSizeText) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1280, "1.3 KB"},  // an exact half rounds up
        {1331, "1.3 KB"},
        {52428800, "50.0 MB"},
        {std::int64_t{1} << 30, "1.0 GB"},
        {std::int64_t{1} << 40, "1024.0 GB"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(BaseUploadService::formatFileSize(size), text) << size;
}

TEST(BaseUploadServiceTest, FileSizeTextIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text returned by setlocale may be overwritten by the next call, so the old name is
    // copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so the skip, which returns from the test at
    // once, has nothing to restore.
    if (!testing_support::providePrivateLocale("de_DE") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale";
    // The text is made while the German locale is active, where a locale-aware formatter would
    // write "1,5 KB". The old locale comes back before the check, so a failed expectation cannot
    // leave the process in the German one.
    const std::string text = BaseUploadService::formatFileSize(1536);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1.5 KB");
}

// Scripted storage, broker, registration and index endpoints. The handlers capture the fixture and
// read its fields when a request arrives, so a test may change a field between two uploads and the
// second one sees the new value.
class FileUploadServiceTest : public ClientTest {
protected:
    // Status of the catch-all POST reply, which the index calls receive. Anything but 200 turns
    // the reply into an error body.
    int indexReplies = 200;
    // Status of the upload intent; anything but 200 refuses it, even when brokerExisting is set.
    int intentStatus = 200;
    // The default is the success case: a 201 whose assessment_file_uid is the id that the upload
    // returns and then indexes.
    Reply registration = Reply::json(201, Json::object({{"assessment_file_uid", "file-9"}}));
    // Stored-object records the backend knows by hash.
    std::map<std::string, Json> knownByHash;
    // The broker answers the intent with this record as already held.
    std::optional<Json> brokerExisting;

    // Builds a stored-object record whose key follows from the hash in the same way as the
    // broker's intent reply, so tests can compare keys whichever route the object came by.
    static Json objectRecord(const std::string& id, const std::string& hash) {
        return Json::object({{"id", id},
                             {"bucket", "broker-bucket"},
                             {"key", "content/sha256/" + hash},
                             {"fileHash", hash},
                             {"contentType", "application/pdf"}});
    }

    void SetUp() override {
        ClientTest::SetUp();
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", [this](const LoggedRequest& request) {
            auto it = knownByHash.find(request.params.at("hash"));
            // The 404 is not a failure for the uploader: it means the bytes are not stored yet,
            // and the upload goes on to the intent.
            if (it == knownByHash.end()) return Reply::json(404, Json::object({{"error", "not found"}}));
            return Reply::json(200, it->second);
        });
        // Echoes the posted record and adds an id. What a test reads back, such as contentType, is
        // therefore what the client sent, and "obj-new" marks an object that came from this route.
        backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            record["id"] = "obj-new";
            return Reply::json(201, record);
        });
        // The broker takes the bytes by proxy.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [this](const LoggedRequest& request) {
            // The checks run in order of precedence: a refusal first, then an object already held,
            // then the normal answer that tells the client where the bytes go.
            if (intentStatus != 200) return Reply::json(intentStatus, Json::object({{"error", "refused"}}));
            if (brokerExisting) return Reply::json(200, Json::object({{"existing", *brokerExisting}}));
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "broker-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/user/files", [this](const LoggedRequest&) { return registration; });
        // Catches the index calls of both path shapes, with and without an assessment. The exact
        // POST routes above must keep precedence over it, as its empty object has none of the
        // fields that their callers read.
        backend.on("POST", "/*", [this](const LoggedRequest&) {
            return indexReplies == 200 ? Reply::json(200, Json::object())
                                       : Reply::json(indexReplies, Json::object({{"error", "no index"}}));
        });
    }

    // The content is fixed at the ten bytes "plan bytes" and only the name varies. That is why
    // kPlanHash and a size of 10 hold for whatever name a test picks.
    static PlatformFilePtr plan(std::string name = "site plan.pdf") {
        return LocalPlatformFile::fromBytes(bytesOf("plan bytes"), std::move(name));
    }
};

// Follows a user file through its whole route: one intent, one PUT of the raw bytes, one
// registration and one index call, the last addressed by the id that the registration returned.
TEST_F(FileUploadServiceTest, UserFileGoesToTheBrokerIsRegisteredAndIndexed) {
    auto id = settle(FileUploadService::uploadUserFile(http, plan(), std::string("Plans")));
    EXPECT_EQ(id, std::optional<std::string>("file-9"));

    auto intents = requests("POST", "/go-api/s3-objects/upload-intent");
    ASSERT_EQ(intents.size(), 1u);
    Json intent = Json::parse(intents[0].body);
    EXPECT_EQ(intent["fileHash"], kPlanHash);
    EXPECT_EQ(intent["contentType"], "application/pdf");
    auto puts = requests("PUT", "/go-api/s3-objects/upload-proxy/" + kPlanHash);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].body, "plan bytes");
    // No stored-object record on this path.
    for (const auto& request : backend.requests()) {
        // rfind with position 0 can match only at the start, so npos here means that the path does
        // not begin with this prefix.
        EXPECT_EQ(request.path.rfind("/go-api/s3-objects/by-hash", 0), std::string::npos);
        EXPECT_FALSE(request.method == "POST" && request.path == "/go-api/s3-objects");
    }

    auto registrations = requests("POST", "/go-api/user/files");
    ASSERT_EQ(registrations.size(), 1u);
    // Compared as text and not as parsed JSON, so the order of the keys counts too. A field added
    // or moved in the registration body fails here.
    EXPECT_EQ(registrations[0].body,
              R"({"name":"site plan.pdf","s3_bucket":"broker-bucket","s3_key":"content/sha256/)" + kPlanHash +
                  R"(","content_type":"application/pdf","file_size":10,"folder":"Plans"})");
    auto indexing = requests("POST", "/go-api/files/file-9/index");
    ASSERT_EQ(indexing.size(), 1u);
    // Both sides are parsed, so this checks the three index options and their values but not the
    // spacing of the body.
    EXPECT_EQ(Json::parse(indexing[0].body),
              Json::parse(R"({"extractLineItems":true,"extractMeasurements":true,"ocrText":true})"));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "registerUserFile"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "indexFile"), labels.end());
}

// An empty folder name counts as no folder: the key is left out altogether instead of being sent
// as "" or null.
TEST_F(FileUploadServiceTest, EmptyOrMissingFolderSendsNoFolderKey) {
    settle(FileUploadService::uploadUserFile(http, plan(), std::string("")));
    settle(FileUploadService::uploadUserFile(http, plan()));
    auto registrations = requests("POST", "/go-api/user/files");
    ASSERT_EQ(registrations.size(), 2u);
    for (const auto& request : registrations) EXPECT_FALSE(Json::parse(request.body).contains("folder"));
}

TEST_F(FileUploadServiceTest, FileWithoutKnownExtensionIsOctetStream) {
    settle(FileUploadService::uploadUserFile(http, plan("README")));
    auto registrations = requests("POST", "/go-api/user/files");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(Json::parse(registrations[0].body)["content_type"], "application/octet-stream");
}

// The reply carries a usable id, yet status 200 is not accepted: a registration counts only with
// 201. The refusal is logged with the reply's body, and as there is no id, no index call follows.
TEST_F(FileUploadServiceTest, RegistrationThatIsNotA201GivesNoneAndSkipsIndexing) {
    registration = Reply::json(200, Json::object({{"assessment_file_uid", "file-9"}}));
    EXPECT_EQ(settle(FileUploadService::uploadUserFile(http, plan())), std::nullopt);
    EXPECT_TRUE(requests("POST", "/go-api/files/file-9/index").empty());
    EXPECT_TRUE(record(R"(FileUploadService: registerUserFile HTTP 200: {"assessment_file_uid":"file-9"})"));
    EXPECT_TRUE(record("FileUploadService: register returned null for site plan.pdf"));
}

// An error from the registration does not reach the caller as an exception. It is logged under the
// file's name and becomes an empty result, unlike a failure to store the bytes, which is thrown.
TEST_F(FileUploadServiceTest, FailedRegistrationIsLoggedAndGivesNone) {
    registration = Reply::json(500, Json::object({{"error", "boom"}}));
    EXPECT_EQ(settle(FileUploadService::uploadUserFile(http, plan())), std::nullopt);
    auto errors = messages("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind("FileUploadService: registerUserFile error for site plan.pdf: ", 0), 0u) << errors[0];
    EXPECT_EQ(backend.requestsTo("/go-api/files/file-9/index").size(), 0u);
}

// Indexing comes after the file is stored and registered, so its failure costs one warning and the
// caller still gets the id.
TEST_F(FileUploadServiceTest, IndexingFailureStillGivesTheId) {
    indexReplies = 400;
    EXPECT_EQ(settle(FileUploadService::uploadUserFile(http, plan())), std::optional<std::string>("file-9"));
    auto warnings = messages("warn");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("FileUploadService: indexing failed for file-9 \u2014 ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(" \u2014 "), std::string::npos);
    // 19 is the length of the expected ending, counting its leading space. The middle of the
    // message is the error's own text and is left unchecked.
    EXPECT_EQ(warnings[0].substr(warnings[0].size() - 19), " (upload succeeded)");
}

// An empty assessment id is treated like a missing one and selects the plain files path. Ids are
// escaped as single path segments, so the slash in "as/1" becomes %2F and cannot add a level to
// the path.
TEST_F(FileUploadServiceTest, IndexPathWithAndWithoutAssessment) {
    settle(FileUploadService::indexFile(std::string("as/1"), http, "f 2"));
    settle(FileUploadService::indexFile(std::string(""), http, "f3"));
    settle(FileUploadService::indexFile(std::nullopt, http, "f4"));
    ASSERT_EQ(backend.requests().size(), 3u);
    EXPECT_EQ(backend.requests()[0].path, "/go-api/assessment/as%2F1/file/f%202/index");
    EXPECT_EQ(backend.requests()[1].path, "/go-api/files/f3/index");
    EXPECT_EQ(backend.requests()[2].path, "/go-api/files/f4/index");
    // ".." is a path step and not a usable id, so it is refused before sending; the request count
    // stays at three.
    EXPECT_THROW(settle(FileUploadService::indexFile(std::nullopt, http, "..")), std::invalid_argument);
    EXPECT_EQ(backend.requests().size(), 3u);
}

// With createRecord false the callback gets the storage details but a null s3Object. The id it
// returns then goes into the index path, here together with the assessment id. The name keeps its
// case while "JPG" still maps to image/jpeg.
TEST_F(FileUploadServiceTest, CustomRegistrationStepGetsTheStoredObject) {
    std::optional<UploadedFileData> seen;
    auto id = settle(FileUploadService::uploadAndIndexFile(
        std::string("as-1"), http, /*createRecord=*/false, plan("photo.JPG"),
        [&](UploadedFileData data) {
            seen = data;
            return engine::makeReadyFuture(std::optional<std::string>("f-7"));
        }));
    EXPECT_EQ(id, std::optional<std::string>("f-7"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, "photo.JPG");
    EXPECT_EQ(seen->bucket, "broker-bucket");
    EXPECT_EQ(seen->key, "content/sha256/" + kPlanHash);
    EXPECT_EQ(seen->contentType, "image/jpeg");
    EXPECT_EQ(seen->size, 10);
    EXPECT_EQ(seen->fileHash, kPlanHash);
    EXPECT_EQ(seen->s3Object, nullptr);
    EXPECT_EQ(requests("POST", "/go-api/assessment/as-1/file/f-7/index").size(), 1u);
}

// The lookup by hash comes first, and a hit ends the upload: it is the single request, with no
// intent, PUT or new record.
TEST_F(FileUploadServiceTest, BytesKnownByHashAreNotSentAgain) {
    knownByHash[kPlanHash] = objectRecord("obj-known", kPlanHash);
    S3Object object = settle(BaseUploadService::uploadBytesToS3(bytesOf("plan bytes"), "application/pdf"));
    EXPECT_EQ(object.id, "obj-known");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].path, "/go-api/s3-objects/by-hash/" + kPlanHash);
}

// Here the lookup misses, so the bytes are sent and a record is created. Bucket and key in that
// record are the ones the broker answered with, and the body is compared as text, key order
// included.
TEST_F(FileUploadServiceTest, NewBytesAreStoredThenGetARecord) {
    S3Object object = settle(BaseUploadService::uploadBytesToS3(bytesOf("plan bytes"), "application/pdf"));
    EXPECT_EQ(object.id, "obj-new");
    EXPECT_EQ(requests("PUT", "/go-api/s3-objects/upload-proxy/" + kPlanHash).size(), 1u);
    auto creations = requests("POST", "/go-api/s3-objects");
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].body, R"({"bucket":"broker-bucket","key":"content/sha256/)" + kPlanHash +
                                     R"(","contentType":"application/pdf","size":10,"fileHash":")" + kPlanHash +
                                     R"("})");
}

// A picked file's bytes are handed on, not copied: they go out whole and the
// file still reads the same afterwards.
TEST_F(FileUploadServiceTest, AFileUploadSendsTheFilesOwnBytesAndLeavesThemIntact) {
    const PlatformFilePtr file = plan();
    S3Object object = settle(BaseUploadService::uploadToS3("application/pdf", file));
    EXPECT_EQ(object.id, "obj-new");
    auto puts = requests("PUT", "/go-api/s3-objects/upload-proxy/" + kPlanHash);
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].body, "plan bytes");
    EXPECT_EQ(settle(file->readAsBytes()), bytesOf("plan bytes"));
}

// The lookup misses but the broker reports the object in its reply to the intent. Its record is
// returned as it is, so neither the bytes nor a second record may be sent.
TEST_F(FileUploadServiceTest, BrokerHoldingTheBytesGivesItsRecordWithoutCreatingOne) {
    brokerExisting = objectRecord("obj-held", kPlanHash);
    S3Object object = settle(BaseUploadService::uploadBytesToS3(bytesOf("plan bytes"), "application/pdf"));
    EXPECT_EQ(object.id, "obj-held");
    EXPECT_TRUE(requests("POST", "/go-api/s3-objects").empty());
    EXPECT_TRUE(requests("PUT", "/go-api/s3-objects/upload-proxy/" + kPlanHash).empty());
}

// This path returns where the bytes lie and nothing more. It goes straight to the intent, so a
// caller that needs a record id must use uploadToS3 or uploadBytesToS3.
TEST_F(FileUploadServiceTest, BytesOnlyUploadNeitherLooksUpNorCreatesARecord) {
    UploadedS3Data data = settle(BaseUploadService::uploadFileBytesToS3("application/pdf", plan()));
    EXPECT_EQ(data.bucket, "broker-bucket");
    EXPECT_EQ(data.key, "content/sha256/" + kPlanHash);
    EXPECT_EQ(data.contentType, "application/pdf");
    EXPECT_EQ(data.size, 10);
    EXPECT_EQ(data.fileHash, kPlanHash);
    EXPECT_TRUE(requests("GET", "/go-api/s3-objects/by-hash/" + kPlanHash).empty());
    EXPECT_TRUE(requests("POST", "/go-api/s3-objects").empty());

    // The broker's own object is named when it already held the bytes.
    brokerExisting = Json::object({{"id", "obj-held"}, {"bucket", "old-bucket"}, {"key", "old/key"}});
    // The same bytes now come back under "old/key", which is not built from the hash. The client
    // must take the location from the broker's reply and not work it out itself.
    data = settle(BaseUploadService::uploadFileBytesToS3("application/pdf", plan()));
    EXPECT_EQ(data.bucket, "old-bucket");
    EXPECT_EQ(data.key, "old/key");
}

// A configured bucket is a precondition even though the bucket in the results comes from the
// broker. It is checked before the first request, hence the empty request log, and the PDF path
// puts its own prefix before the same message.
TEST_F(FileUploadServiceTest, EveryStoringPathNeedsAConfiguredBucket) {
    auto settings = Config::deploymentSettings();
    settings.prodBucket = "";
    Config::setDeploymentSettings(settings);
    EXPECT_EQ(failureOf(BaseUploadService::uploadBytesToS3(bytesOf("x"), "text/plain")),
              "S3 bucket cannot be empty");
    EXPECT_EQ(failureOf(BaseUploadService::uploadToS3("text/plain", plan())), "S3 bucket cannot be empty");
    EXPECT_EQ(failureOf(BaseUploadService::uploadFileBytesToS3("text/plain", plan())), "S3 bucket cannot be empty");
    EXPECT_EQ(failureOf(DocumentUploadService::uploadPdf(plan())), "Error uploading PDF: S3 bucket cannot be empty");
    EXPECT_TRUE(backend.requests().empty());
}

// With createRecord true the lookup runs, and its hit reaches the callback as s3Object, along with
// the same key, hash and type as plain fields. No intent is sent, and without an assessment the
// index call takes the plain files path.
TEST_F(FileUploadServiceTest, RecordCreatingUploadHandsTheRecordToTheRegistration) {
    knownByHash[kPlanHash] = objectRecord("obj-known", kPlanHash);
    std::optional<UploadedFileData> seen;
    auto id = settle(FileUploadService::uploadAndIndexFile(
        std::nullopt, http, /*createRecord=*/true, plan(), [&](UploadedFileData data) {
            seen = data;
            return engine::makeReadyFuture(std::optional<std::string>("f-8"));
        }));
    EXPECT_EQ(id, std::optional<std::string>("f-8"));
    // The first operand guards the second: if the callback never ran, seen is empty and must not
    // be dereferenced.
    ASSERT_TRUE(seen && seen->s3Object);
    EXPECT_EQ(seen->s3Object->id, "obj-known");
    EXPECT_EQ(seen->key, "content/sha256/" + kPlanHash);
    EXPECT_EQ(seen->fileHash, kPlanHash);
    EXPECT_EQ(seen->contentType, "application/pdf");
    EXPECT_TRUE(requests("POST", "/go-api/s3-objects/upload-intent").empty());
    EXPECT_EQ(requests("POST", "/go-api/files/f-8/index").size(), 1u);
}

// The name "scan.docx" does not stop the upload: uploadPdf does not insist on a .pdf extension,
// and reuse depends on the digest alone.
TEST_F(FileUploadServiceTest, PdfUploadReusesTheObjectWithTheSameDigest) {
    knownByHash[kPlanHash] = objectRecord("obj-known", kPlanHash);
    S3Object object = settle(DocumentUploadService::uploadPdf(plan("scan.docx")));
    EXPECT_EQ(object.id, "obj-known");
    EXPECT_EQ(backend.requests().size(), 1u);

    // The known hash has to go first. Otherwise the lookup would hit again and the failing intent
    // would never be asked for.
    knownByHash.clear();
    intentStatus = 500;
    const std::string failure = failureOf(DocumentUploadService::uploadPdf(plan()));
    EXPECT_EQ(failure.rfind("Error uploading PDF: ", 0), 0u) << failure;
}

// Without stored bytes there is nothing to register, so the error leaves as an ApiError before the
// registration request.
TEST_F(FileUploadServiceTest, StoreFailurePassesOnAndRegistersNothing) {
    intentStatus = 400;
    EXPECT_THROW(settle(FileUploadService::uploadUserFile(http, plan())), ApiError);
    EXPECT_TRUE(requests("POST", "/go-api/user/files").empty());
}

TEST_F(FileUploadServiceTest, CompanyLogoKeepsToItsTypesAndSizeLimit) {
    auto logo = [](std::string name, std::size_t size) {
        // The content is a run of one letter and no real image, so acceptance here depends on the
        // name and the size alone.
        return LocalPlatformFile::fromBytes(Bytes(size, 'x'), std::move(name));
    };
    const std::string types = "Invalid file type. Allowed types: jpg, jpeg, png, gif, webp, svg";
    struct Refusal {
        std::string name;
        std::size_t size;
        std::string failure;
    };
    // A wrong extension and a missing one give the same message. 2,097,153 is 2 * 1024 * 1024 + 1,
    // the smallest size over the limit.
    const Refusal refusals[] = {
        {"logo.bmp", 10, types},
        {"logo", 10, types},
        {"logo.png", 2'097'153, "File size exceeds 2MB limit"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(failureOf(CompanyLogoUploadService::uploadCompanyLogo(logo(r.name, r.size), "co-1")), r.failure)
            << r.name;
    }
    // Refusals happen before the hash lookup, so a rejected logo causes no traffic at all.
    EXPECT_TRUE(backend.requests().empty());

    // Exactly 2 MiB is allowed; the type follows the extension in any case.
    struct Upload {
        std::string name;
        std::size_t size;
        std::string contentType;
    };
    const Upload uploads[] = {{"logo.png", 2'097'152, "image/png"}, {"Brand.SVG", 64, "image/svg+xml"}};
    for (const Upload& u : uploads) {
        S3Object object = settle(CompanyLogoUploadService::uploadCompanyLogo(logo(u.name, u.size), "co-1"));
        EXPECT_EQ(object.id, "obj-new");
        EXPECT_EQ(object.contentType, u.contentType);
    }
    // One record for each of the two accepted logos; the refused ones added none.
    EXPECT_EQ(requests("POST", "/go-api/s3-objects").size(), 2u);
}

}  // namespace
