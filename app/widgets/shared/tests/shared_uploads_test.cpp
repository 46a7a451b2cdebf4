// The upload-candidate filter and batch summary, and the default settings of
// new assessments.
#include "app/widgets/shared/assessment_creation_service.h"
#include "app/widgets/shared/assessment_upload_candidates.h"
#include "app/widgets/shared/pending_image_upload.h"

#include "app/services/api/assessment_files_api.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/money.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

namespace {

vondi::Bytes bytesOf(const std::string& text) { return vondi::Bytes(text.begin(), text.end()); }

vondi::S3Object storedWithHash(std::optional<std::string> hash) {
    vondi::S3Object object;
    object.id = "obj";
    object.fileHash = std::move(hash);
    return object;
}

TEST(UploadCandidates, ContentAlreadyAttachedOrRepeatedIsSkippedByName) {
    const std::string planHash = vondi::BaseUploadService::computeSha256Hex(bytesOf("plan"));
    const std::string photoHash = vondi::BaseUploadService::computeSha256Hex(bytesOf("photo"));
    AssessmentFilesData existing;
    auto image = std::make_shared<vondi::AssessmentImage>("img-1", storedWithHash(" " + photoHash + "\n"));
    for (char& c : *image->image->fileHash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    existing.images.push_back(image);
    auto file = std::make_shared<vondi::AssessmentFile>("file-1");
    file->file = storedWithHash(std::string("  "));
    existing.files.push_back(file);
    existing.files.push_back(std::make_shared<vondi::AssessmentFile>("file-2"));

    std::vector<AssessmentUploadCandidate> candidates = {
        {"photo copy.JPG", bytesOf("photo"), "JPG"},
        {"plan.pdf", bytesOf("plan"), "pdf"},
        {"plan again.pdf", bytesOf("plan"), "pdf"},
        {"notes", bytesOf("notes"), std::nullopt},
    };
    auto result = filterAssessmentUploadCandidates(candidates, existing);
    std::vector<std::string> accepted;
    for (const auto& c : result.accepted) accepted.push_back(c.name);
    EXPECT_EQ(accepted, (std::vector<std::string>{"plan.pdf", "notes"}));
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"photo copy.JPG", "plan again.pdf"}));
    EXPECT_EQ(planHash.size(), 64u);
}

TEST(UploadCandidates, BatchSummaryJoinsThePartsThatApply) {
    struct Case {
        AssessmentUploadBatchResult result;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0, 0, {}}, ""},
        {{2, 0, {}}, "Uploaded 2"},
        {{0, 3, {}}, "skipped 3 already attached"},
        {{2, 1, {{"a.pdf"}, {"b c.png"}}}, "Uploaded 2; skipped 1 already attached; failed 2: a.pdf, b c.png"},
        {{0, 0, {{"x.dwg"}}}, "failed 1: x.dwg"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAssessmentUploadResult(c.result), c.text);
}

class CreationDefaults : public vondi::session_testing::SessionTest {
protected:
    std::optional<Json> company;
    std::map<std::string, Reply> records;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        backend.on("GET", "/go-api/companies", [this](const LoggedRequest&) {
            Json roles = Json::array();
            if (company) roles.push_back(Json::object({{"id", "r-co"}, {"entity", *company}}));
            return Reply::json(200, Json::object({{"userRoles", roles}}));
        });
        backend.on("GET", "/go-api/default-configs/:country", [this](const LoggedRequest& request) {
            auto it = records.find(request.params.at("country"));
            if (it == records.end()) return Reply::json(404, Json::object({{"error", "none"}}));
            return it->second;
        });
    }
    void withUser(Json fields) {
        for (const auto& entry : fields.items()) knownUsers["ann@example.com"][entry.key()] = entry.value();
    }
    Json load(const std::string& country) {
        signIn(account("cognito-ann", "ann@example.com"));
        auto service = container->read(assessmentCreationServiceProvider);
        return settle(service->loadDefaultConfigs(country));
    }
    static Json companyWith(Json fields) {
        Json c = Json::object({{"id", "co"}, {"email", "co@example.com"}, {"userType", "COMPANY"}});
        for (const auto& entry : fields.items()) c[entry.key()] = entry.value();
        return c;
    }
};

TEST_F(CreationDefaults, AccountTaxAndCurrencyComeBeforeTheCountryRecord) {
    company = companyWith(Json::object({{"taxRate", 0}, {"taxName", "  "}}));
    withUser(Json::object({{"taxRate", 0.1}, {"taxName", "GST"}, {"currency", "AUD"}}));
    records["NZ"] = Reply::json(200, Json::object({{"id", "d"}, {"country", "NZ"}, {"taxRate", 0.125},
                                                   {"labourRate", 70}, {"unitSystem", "metric"}}));
    Json defaults = load("NZ");
    EXPECT_EQ(defaults.dump(),
              R"({"labourRate":70.0,"materialRate":100.0,"marginRate":1.3,"taxRate":0.0,"taxName":"GST",)"
              R"("currency":"AUD","currencySymbol":")" +
                  vondi::currencySymbolForCode(std::string("AUD")).value() + R"(","unitSystem":"metric"})");
}

TEST_F(CreationDefaults, TheRecordsEmptyTaxNameStandsAndNoRecordFallsBack) {
    records["NZ"] = Reply::json(200, Json::object({{"id", "d"}, {"country", "NZ"}, {"taxName", ""}}));
    EXPECT_EQ(load("NZ")["taxName"], "");

    Json us = load("us");
    EXPECT_EQ(us["unitSystem"], "imperial");
    EXPECT_EQ(us["taxName"], "TAX");
    EXPECT_EQ(us["currency"], "NZD");
    EXPECT_EQ(us["currencySymbol"], vondi::currencySymbolForCode(std::string("NZD")).value_or("$"));
    EXPECT_EQ(load("")["unitSystem"], "metric");
}

TEST_F(CreationDefaults, AFailingRecordIsLoggedAndCostsOnlyItsValues) {
    company = companyWith(Json::object({{"currency", "EUR"}}));
    records["NZ"] = Reply::json(200, Json::array());
    Json defaults = load("NZ");
    EXPECT_EQ(defaults["currency"], "EUR");
    EXPECT_EQ(defaults["labourRate"].get<double>(), 50.0);
    EXPECT_TRUE(loggedStartingWith("Error loading default configs: "));
}

// A file whose bytes cannot be read.
class UnreadableFile : public vondi::PlatformFile {
public:
    const std::string& name() const override { return name_; }
    const std::optional<std::string>& path() const override { return path_; }
    engine::Future<std::int64_t> length() const override { return engine::makeReadyFuture<std::int64_t>(3); }
    engine::Future<vondi::Bytes> readAsBytes() const override {
        return engine::makeErrorFuture<vondi::Bytes>(std::runtime_error("gone"));
    }

private:
    std::string name_ = "lost.jpg";
    std::optional<std::string> path_;
};

TEST_F(CreationDefaults, APendingUploadStartsUploadingWithItsPreviewWhenReadable) {
    auto readable = settle(PendingImageUpload::create(vondi::LocalPlatformFile::fromBytes(bytesOf("jpg"), "a.jpg"), "u-1"));
    EXPECT_EQ(readable.id, "u-1");
    EXPECT_EQ(readable.phase, ImageUploadPhase::uploading);
    EXPECT_EQ(readable.previewBytes, bytesOf("jpg"));
    EXPECT_EQ(readable.file->name(), "a.jpg");

    auto unreadable = settle(PendingImageUpload::create(std::make_shared<UnreadableFile>(), "u-2"));
    EXPECT_FALSE(unreadable.previewBytes);
    EXPECT_EQ(unreadable.phase, ImageUploadPhase::uploading);
    EXPECT_TRUE(record("Could not read preview bytes for lost.jpg: gone"));
}

}  // namespace
