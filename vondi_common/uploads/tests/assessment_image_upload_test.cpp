// Photos of an assessment: stored, registered as photo records one after
// another (a failing one skipped and logged), and deleted.
#include "vondi_common/uploads/assessment_image_upload_service.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <string>

using namespace vondi;
using namespace vondi::client_testing;

namespace {

// Each test gets a fresh fixture with its own service, assessment and counter, so object ids start
// again at obj-1. The routes in SetUp play the server for the whole way of a photo, from the hash
// lookup to the photo record.
class AssessmentImageUploads : public ClientTest {
protected:
    AssessmentImageUploadService service;
    AssessmentPtr assessment = std::make_shared<Assessment>("as-1");
    int created = 0;
    // The photo route reads this name when a request arrives, so a test can change it after SetUp.
    std::string failingName = "broken.jpg";

    void SetUp() override {
        ClientTest::SetUp();
        // No digest is known to this backend, so a photo is not taken for one that is already
        // stored.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "none"}})));
        // The key repeats the hash the client sent, and the "proxy" mode goes with the
        // upload-proxy route below.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "b"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/s3-objects", [this](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            // The counter is raised before use, so the first record becomes obj-1. The other
            // fields are the request's own, sent back.
            record["id"] = "obj-" + std::to_string(++created);
            return Reply::json(201, record);
        });
        backend.on("POST", "/go-api/assessment-images", [this](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            if (body["name"] == failingName) return Reply::json(500, Json::object({{"error", "no photo"}}));
            Json photo = body;
            // The photo's id is built from its object's id, obj-1 giving img-obj-1, which lets a
            // test see which object a photo was made from.
            photo["id"] = "img-" + body["image"]["id"].get<std::string>();
            photo["image"] = Json::object({{"id", body["image"]["id"]}, {"bucket", "b"}, {"key", "k"}});
            return Reply::json(201, photo);
        });
    }

    static PlatformFilePtr photo(const std::string& name, const std::string& content) {
        return LocalPlatformFile::fromBytes(Bytes(content.begin(), content.end()), name);
    }
    std::vector<Json> photoBodies() const {
        std::vector<Json> out;
        for (const auto& request : requests("POST", "/go-api/assessment-images")) out.push_back(Json::parse(request.body));
        return out;
    }
};

TEST_F(AssessmentImageUploads, AFailingPhotoIsSkippedAndTheOthersKeepTheirOrder) {
    // The failing photo sits in the middle, so the test also covers photos that come after a
    // failure.
    failingName = "c.jpg";
    std::vector<PlatformFilePtr> files;
    // Each file's content is its own name, which gives the five files different bytes and so
    // different hashes.
    for (const char* name : {"a.jpg", "b.png", "c.jpg", "d.jpg", "e.jpg"}) files.push_back(photo(name, name));
    auto images = settle(service.uploadImages(assessment, Json::object(), files));
    std::vector<std::string> names;
    for (const auto& image : images) names.push_back(image->name.value_or(""));
    ASSERT_EQ(names, (std::vector<std::string>{"a.jpg", "b.png", "d.jpg", "e.jpg"}));
    ASSERT_TRUE(images[0]->image);
    // Objects are numbered as they are recorded, so obj-1 here shows that the first photo's object
    // was recorded first.
    EXPECT_EQ(images[0]->image->id, "obj-1");
    auto errors = messages("error");
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text; what follows it is left open.
    EXPECT_EQ(errors[0].rfind("Error uploading image c.jpg: ApiError: Failed to upload image: "
                              "Failed to create assessment image: ",
                              0),
              0u)
        << errors[0];
}

TEST_F(AssessmentImageUploads, TheBodyTakesTheMetadataAndAPhotoWithoutExtensionIsJpeg) {
    // The name here must win over the file's name "IMG", and the null description must not show up
    // in the body.
    Json metadata = Json::object({{"name", "Front door"}, {"description", nullptr}, {"location", "Porch"}});
    auto image = settle(service.uploadSingleImage(assessment, metadata, photo("IMG", "pixels")));
    EXPECT_EQ(image->id, "img-obj-1");
    auto bodies = photoBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The bodies are compared as text, so the order of the keys is checked along with their
    // values.
    EXPECT_EQ(bodies[0].dump(),
              R"({"name":"Front door","isChecked":false,"status":"NOT_STARTED","image":{"id":"obj-1"},)"
              R"("assessment":{"id":"as-1"},"location":"Porch"})");
    auto objects = requests("POST", "/go-api/s3-objects");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Json::parse(objects[0].body)["contentType"], "image/jpeg");
}

TEST_F(AssessmentImageUploads, DeleteRemovesThePhotoFromTheAssessmentOrFailsWithItsCode) {
    // The server accepts the deletion of img-1 and refuses that of img-2, so one list serves both
    // outcomes.
    assessment->images = {std::make_shared<AssessmentImage>("img-1"), std::make_shared<AssessmentImage>("img-2")};
    backend.on("DELETE", "/go-api/assessment-images/img-1", Reply::empty(204));
    backend.on("DELETE", "/go-api/assessment-images/img-2", Reply::json(409, Json::object({{"error", "in use"}})));
    settle(service.deleteImage(assessment, assessment->images[0]));
    ASSERT_EQ(assessment->images.size(), 1u);
    EXPECT_EQ(assessment->images[0]->id, "img-2");
    try {
        // img-2 has moved to the front after the first deletion, so this call is the one that gets
        // the 409.
        settle(service.deleteImage(assessment, assessment->images[0]));
        // Without this line the test would pass even if the refused deletion raised nothing.
        ADD_FAILURE() << "no failure";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "IMAGE_DELETE_ERROR");
        EXPECT_EQ(error.message(), "Failed to delete image: ApiError: in use (code: HTTP_409)");
    }
    // A refused deletion must leave the photo in the assessment.
    EXPECT_EQ(assessment->images.size(), 1u);

    // With the container gone the failure no longer comes from a server reply, yet it must carry
    // the same prefix and code.
    endContainer();
    auto image = std::make_shared<AssessmentImage>("img-2");
    EXPECT_EQ(failureOf(service.deleteImage(assessment, image)),
              "ApiError: Failed to delete image: Global provider container not initialized. Call "
              "initializeGlobalProviderContainer() first. (code: IMAGE_DELETE_ERROR)");
}

}  // namespace
