/*
 * Checks how a photo record is read from JSON, written back, turned into a map and created through
 * a POST. The plain tests feed JSON text to fromJson and mostly compare exact output, so key order
 * and number form count. The fixture tests point the REST URL at a fake backend, supply an HTTP
 * client and run the future from create until it completes, then look at both the recorded request
 * and the decoded reply. Config and the global provider container are shared by the whole process,
 * so the fixture resets them around its tests.
 */
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"

#include "engine/async/async.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/jwt_text.h"

#include "vondi_common/models/tests/supplied_client.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {


// A photo with every member, nested records included, in the writer's order.
constexpr const char* kPhoto = R"({"id":"i1","status":"SUCCEEDED","createdAt":"2024-03-05T04:07:09.120Z",)"
    R"("name":"North wall","location":"Kitchen","description":"Water stain","summary":"Stain below the window",)"
    R"("image":{"id":"s1","bucket":"quillory-files","key":"images/i1.jpg","contentType":"image/jpeg"},)"
    R"("isChecked":true,)"
    R"("damageItems":[{"id":"d1","isChecked":true,"damageType":"MOISTURE_WATER","name":"Stain"}],)"
    R"("lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"name":"Repaint wall","orderKey":null}],)"
    R"("assessment":{"id":"a1","name":"Elm Street"},)"
    R"("usages":[{"id":"u1","inputTokens":800,"cost":0.1}],)"
    R"("imageMeasurementResults":[{"id":"m1","method":"AI analysis","overallConfidence":80}],)"
    R"("authenticity":0.93,"relevanceScore":1.0,"suggestions":"Take a wider shot",)"
    R"("metadataAnalysisStatus":"COMPLETED","metadataAnalysisError":"no EXIF",)"
    R"("measurementAnalysisStatus":"FAILED","measurementAnalysisError":"no scale"})";

TEST(AssessmentImage, RoundTripKeepsEveryKeyInOrder) {
    AssessmentImagePtr photo = AssessmentImage::fromJson(parse(kPhoto));
    // Text is compared, not parsed values, so a moved key, a 1.0 written as 1 or a date without
    // its milliseconds fails here.
    EXPECT_EQ(photo->toJson().dump(), kPhoto);

    ASSERT_EQ(photo->damageItems.size(), 1u);
    EXPECT_EQ(photo->damageItems[0]->id, "d1");
    ASSERT_EQ(photo->lineItems.size(), 1u);
    EXPECT_EQ(photo->lineItems[0]->name, "Repaint wall");
    ASSERT_TRUE(photo->assessment);
    EXPECT_EQ(photo->assessment->id, "a1");
    ASSERT_EQ(photo->imageMeasurementResults.size(), 1u);
    EXPECT_EQ(photo->imageMeasurementResults[0]->overallConfidence, 80);
    EXPECT_EQ(photo->relevanceScore, 1.0);
}

TEST(AssessmentImage, SparsePhotoAndItsMapForm) {
    AssessmentImagePtr photo = AssessmentImage::fromJson(parse(R"({"id":"i2","authenticity":1,"damageItems":[]})"));
    // An absent isChecked stays unset but is still written as null, while the empty damageItems
    // list is left out of the output.
    EXPECT_EQ(photo->isChecked, std::nullopt);
    // A whole-number score is still a real.
    EXPECT_EQ(photo->toJson().dump(), R"({"id":"i2","isChecked":null,"authenticity":1.0})");

    const AnyMap map = photo->toMap();
    // The map has its own key order and keeps what the JSON leaves out: unset fields such as
    // assessment appear as null and empty lists as empty lists.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "name", "description", "image", "summary", "location",
                                                    "isChecked", "damageItems", "lineItems", "assessment", "usages",
                                                    "imageMeasurementResults", "authenticity"}));
    EXPECT_TRUE(map.find("assessment")->isNull());
    EXPECT_TRUE(map.find("damageItems")->asList().empty());
    EXPECT_TRUE(map.find("authenticity")->isDouble());

    AssessmentImagePtr full = AssessmentImage::fromJson(parse(kPhoto));
    const AnyMap fullMap = full->toMap();
    // Eight keys more than the sparse map's 13: status, createdAt, relevanceScore, suggestions and
    // the four analysis members enter the map when they are set.
    EXPECT_EQ(fullMap.size(), 21u);
    // Nested records and enums stay typed in the map instead of being turned into JSON.
    EXPECT_EQ(fullMap.find("assessment")->asRecord(), full->assessment);
    EXPECT_EQ(fullMap.find("status")->asEnum<ProcessingStatus>(), ProcessingStatus::succeeded);
    EXPECT_EQ((*full)["measurementAnalysisError"], AnyValue("no scale"));
}

TEST(AssessmentImage, StoredImageCarriesThePhotoScope) {
    AssessmentImagePtr photo = AssessmentImage::fromJson(parse(kPhoto));
    ASSERT_TRUE(photo->image);
    // The image object in kPhoto names no photo; the photo's reader hands its own id, i1, down to
    // the stored image.
    EXPECT_EQ(photo->image->assessmentImageId, "i1");
    EXPECT_EQ(photo->image->assessmentFileId, std::nullopt);

    // The constructor passes the id down in the same way, so a photo built in code matches a
    // decoded one.
    AssessmentImage local("i3", S3Object("s3", "b", "k"));
    EXPECT_EQ(local.image->assessmentImageId, "i3");
}

TEST(AssessmentImage, AssessmentIsReadOnlyWithAnId) {
    // An assessment without an id is dropped rather than refused. An id of the wrong type is
    // different: it fails the whole read, as the next test shows.
    EXPECT_FALSE(AssessmentImage::fromJson(parse(R"({"assessment":{"title":"no id"}})"))->assessment);
    EXPECT_FALSE(AssessmentImage::fromJson(parse(R"({"assessment":null})"))->assessment);
}

TEST(AssessmentImage, WrongTypesFailTheDecode) {
    // The nested cases show that an error inside a child record fails the whole photo; the bad
    // child is not skipped.
    for (const char* json : {R"({"id":1})", R"({"name":false})", R"({"image":"k"})", R"({"isChecked":0})",
                             R"({"damageItems":{}})", R"({"lineItems":["li1"]})", R"({"assessment":"a1"})",
                             R"({"assessment":{"id":5}})", R"({"usages":[{"id":"u1","inputTokens":1.5}]})",
                             R"({"imageMeasurementResults":[{"overallConfidence":"high"}]})",
                             R"({"authenticity":"0.9"})", R"({"suggestions":[]})", R"({"errorMessage":1})", "null"}) {
        EXPECT_THROW(AssessmentImage::fromJson(parse(json)), TypeError) << json;
    }
    // Right types with unusable content raise other errors: an image lacking its key is an
    // ArgumentError, a date text that cannot be read a FormatException.
    EXPECT_THROW(AssessmentImage::fromJson(parse(R"({"image":{"id":"s1","bucket":"b"}})")), ArgumentError);
    EXPECT_THROW(AssessmentImage::fromJson(parse(R"({"updatedAt":"last week"})")), FormatException);
}

// A token valid for a year of virtual time.
std::string makeToken() {
    // A JWT gives exp in seconds, so 365 * 86400 adds 31536000 and the token expires at
    // 1798761600.
    Json payload{{"sub", "user-1"}, {"exp", 1767225600 + 365 * 86400}};
    return testing_support::unsignedJwt(payload);
}

// Members are destroyed in reverse order: the supplied client goes first, before the token its
// callbacks read and the backend it talks to, and the virtual clock goes last. Keep that order
// when adding members.
class AssessmentImageCreate : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::string token = makeToken();

    void SetUp() override {
        Config::resetForTesting();
        // The settings are read, changed in one place and stored again, so the other deployment
        // values keep their defaults.
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
    }
    void TearDown() override {
        // Both resets undo process-wide state that would otherwise reach the next test.
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    // Both token callbacks give the same token in an already completed future. They capture the
    // fixture, so the client must not be used after the fixture is gone. Tests that need create to
    // fail early leave this call out.
    void registerClient() {
        auto client = std::make_shared<HttpClientWrapper>(
            [this] { return engine::makeReadyFuture(std::optional<std::string>(token)); },
            [this] { return engine::makeReadyFuture(std::optional<std::string>(token)); });
        supplied.emplace(client);
    }

    // The body has no photo id, since the reply supplies it. It is built afresh on each call, so a
    // test can send one copy and compare the request with another.
    static Json uploadBody() {
        return parse(R"({"name":"North wall","isChecked":false,"status":"NOT_STARTED","image":{"id":"s1"},)"
                     R"("assessment":{"id":"a/1"},"authenticity":0.9})");
    }
    std::optional<SuppliedClient> supplied;
};

TEST_F(AssessmentImageCreate, PostsTheBodyAndDecodesTheReply) {
    registerClient();
    // The reply's id and its QUEUED status differ from what is uploaded, so the checks below can
    // pass only if the photo is decoded from the reply and not from the body sent.
    backend.on("POST", "/go-api/assessment-images",
               Reply::json(201, parse(R"({"id":"i9","name":"North wall","status":"QUEUED",)"
                                      R"("image":{"id":"s1","bucket":"b","key":"images/i9.jpg"},"isChecked":false})")));

    AssessmentImagePtr photo = runUntilComplete(AssessmentImage::create(uploadBody()));

    ASSERT_EQ(backend.requests().size(), 1u);
    const auto& request = backend.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/go-api/assessment-images");
    // The request body is parsed before comparing, so its spacing does not matter, but the slash
    // in the assessment id must arrive unchanged.
    EXPECT_EQ(Json::parse(request.body), uploadBody());
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
    EXPECT_EQ(request.header("Content-Type"), "application/json");

    EXPECT_EQ(photo->id, "i9");
    EXPECT_EQ(photo->status, ProcessingStatus::queued);
    EXPECT_EQ(photo->isChecked, false);
    EXPECT_EQ(photo->image->assessmentImageId, "i9");
}

TEST_F(AssessmentImageCreate, HttpFailuresPassThrough) {
    registerClient();
    // The replies are handed out in order: the first create gets the 400, the second the 503.
    backend.onSequence("POST", "/go-api/assessment-images",
                       {Reply::json(400, Json{{"message", "name missing"}}), Reply::json(503, Json::object())});
    try {
        runUntilComplete(AssessmentImage::create(uploadBody()));
        FAIL() << "a refused body was taken";
    } catch (const ValidationError& error) {
        // The error carries the text of the reply's message member.
        EXPECT_EQ(error.message(), "name missing");
    }
    // A POST is not repeated after a server error either.
    auto failed = AssessmentImage::create(uploadBody());
    EXPECT_THROW(runUntilComplete(failed), ServerError);
    // Two calls make two requests; a retry after the 503 would have made a third.
    EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(AssessmentImageCreate, ReplyMustBeAnObject) {
    registerClient();
    // All three replies have status 200, so the body alone must cause the failure: a list around
    // the record, no body at all, and a record whose image is text.
    backend.onSequence("POST", "/go-api/assessment-images",
                       {Reply::json(200, Json::array({Json{{"id", "i9"}}})), Reply::empty(200),
                        Reply::json(200, parse(R"({"id":"i9","image":"s3://b/k"})"))});
    EXPECT_THROW(runUntilComplete(AssessmentImage::create(uploadBody())), TypeError);
    EXPECT_THROW(runUntilComplete(AssessmentImage::create(uploadBody())), TypeError);
    EXPECT_THROW(runUntilComplete(AssessmentImage::create(uploadBody())), TypeError);
}

TEST_F(AssessmentImageCreate, WithoutTheGlobalContainerNothingIsSent) {
    engine::initializeGlobalProviderContainer(nullptr);
    // Called outside the try block on purpose of the check: create must not throw by itself, and
    // the error has to arrive through the future.
    auto future = AssessmentImage::create(uploadBody());
    try {
        runUntilComplete(future);
        FAIL() << "create succeeded without a container";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "Global provider container not initialized. Call initializeGlobalProviderContainer() first.");
    }
    // Letting the loop run dry gives a request started in the background the chance to show up
    // before the list is checked.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(AssessmentImageCreate, SignedOutContainerFailsWithoutSending) {
    // Signed out, the shared client cannot be had.
    engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>());
    // The source is process-wide, so the old one is kept and put back at the end. The checks
    // between are EXPECT macros, which carry on after a failure; an ASSERT there could return
    // before the source is restored.
    const SharedHttpClientSource previous = setSharedHttpClientSource([] {
        return engine::makeErrorFuture<std::shared_ptr<HttpClientWrapper>>(
            AuthRequiredException("Cannot create HTTP client: User not authenticated"));
    });
    EXPECT_THROW(runUntilComplete(AssessmentImage::create(uploadBody())), AuthRequiredException);
    EXPECT_TRUE(backend.requests().empty());
    setSharedHttpClientSource(previous);
}

}  // namespace
