// The detail controller's photo uploads: validation, the rapid-assessment
// limit, the pending upload's phases, the analysis request, retries and
// attaching stored photos.
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_detail_uploads.h"
#include "app/services/providers/assessment_images_api_provider.h"

#include "app/services/providers/tests/files/files_fixture.h"
#include "app/services/providers/view_context.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/property.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cstring>
#include <fstream>

namespace quillory::uploads_testing {
namespace {

using namespace quillory::files_testing;
using testing_support::ScriptedFileSelector;

// A picked file of any length whose bytes are never read.
class SizedFile : public vondi::PlatformFile {
public:
    SizedFile(std::string name, std::int64_t size) : name_(std::move(name)), size_(size) {}
    const std::string& name() const override { return name_; }
    const std::optional<std::string>& path() const override { return path_; }
    engine::Future<std::int64_t> length() const override { return engine::makeReadyFuture(size_); }
    engine::Future<vondi::Bytes> readAsBytes() const override { return engine::makeReadyFuture(vondi::Bytes{}); }

private:
    std::string name_;
    std::optional<std::string> path_;
    std::int64_t size_;
};

class RecordingViewContext : public ViewContext {
public:
    bool shown = true;
    std::vector<std::string> notices;
    bool mounted() const override { return shown; }
    engine::Future<void> showNotice(std::string title, std::string text, std::string buttonLabel) override {
        notices.push_back(title + " | " + text + " | " + buttonLabel);
        return engine::makeReadyFuture();
    }
};

constexpr std::int64_t MiB = 1024 * 1024;

TEST(UploadValidation, SizesFormatsAndEmptyFiles) {
    struct Case {
        const char* name;
        std::int64_t size;
        bool valid;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"big.jpg", 60 * MiB, false, {"big.jpg is too large (60.0 MB > 50.0 MB)"}, {}},
        {"wide.PNG", 12 * MiB, true, {}, {"wide.PNG is large (12.0 MB) and may take longer to process"}},
        {"plan.pdf", 100, false, {"plan.pdf has unsupported format (pdf)"}, {}},
        {"README", 100, false, {"README has unsupported format (null)"}, {}},
        {"empty.heic", 0, false, {"empty.heic has no accessible data"}, {}},
        {"edge.webp", 50 * MiB, true, {}, {"edge.webp is large (50.0 MB) and may take longer to process"}},
    };
    for (const auto& c : cases) {
        auto result = testing_support::runUntilComplete(
            FileValidationHelper::validateFiles({std::make_shared<SizedFile>(c.name, c.size)}));
        EXPECT_EQ(result.isValid, c.valid) << c.name;
        EXPECT_EQ(result.errors, c.errors) << c.name;
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
    }
    auto none = testing_support::runUntilComplete(FileValidationHelper::validateFiles({}));
    EXPECT_FALSE(none.isValid);
    EXPECT_EQ(none.errors, std::vector<std::string>{"No files selected"});
    // Errors and warnings of several files, in file order.
    auto mixed = testing_support::runUntilComplete(FileValidationHelper::validateFiles(
        {std::make_shared<SizedFile>("a.pdf", 1), std::make_shared<SizedFile>("b.jpg", 11 * MiB),
         std::make_shared<SizedFile>("c", 0)}));
    EXPECT_EQ(mixed.errors, (std::vector<std::string>{"a.pdf has unsupported format (pdf)",
                                                      "c has unsupported format (null)"}));
    EXPECT_EQ(mixed.warnings.size(), 1u);
}

TEST(UploadValidation, OnlyRapidAssessmentsHaveAPhotoLimitAndScoresRunFrom40To90) {
    vondi::Assessment rapid("as-r");
    rapid.category = " basicAssessment ";
    vondi::Assessment damage("as-d");
    damage.category = "DAMAGEASSESSMENT";
    vondi::Assessment none("as-n");
    EXPECT_TRUE(isBasicAssessment(rapid));
    EXPECT_FALSE(exceedsBasicAssessmentImageLimit(rapid, 4, 1));
    EXPECT_TRUE(exceedsBasicAssessmentImageLimit(rapid, 4, 2));
    EXPECT_FALSE(exceedsBasicAssessmentImageLimit(damage, 40, 20));
    EXPECT_FALSE(exceedsBasicAssessmentImageLimit(none, 5, 1));
    EXPECT_DOUBLE_EQ(exifAuthenticityScore(1.0, false), 90.0);
    EXPECT_DOUBLE_EQ(exifAuthenticityScore(0.0, true), 40.0);
    EXPECT_DOUBLE_EQ(exifAuthenticityScore(1.0, true), 60.0);
    EXPECT_DOUBLE_EQ(exifAuthenticityScore(0.0, false), 70.0);
}

// A small JPEG carrying the seven camera tags the authenticity score counts.
vondi::Bytes cameraJpeg() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", nullptr, nullptr);
    g_object_unref(pixbuf);
    vondi::Bytes jpeg(buffer, buffer + length);
    g_free(buffer);

    ExifData* data = exif_data_new();
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    ExifMem* mem = exif_mem_new_default();
    auto add = [&](ExifIfd ifd, ExifTag tag, ExifFormat format, const std::string& ascii, ExifRational rational) {
        ExifEntry* entry = exif_entry_new();
        entry->tag = tag;
        entry->format = format;
        if (format == EXIF_FORMAT_ASCII) {
            entry->components = ascii.size() + 1;
            entry->size = static_cast<unsigned>(entry->components);
            entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, entry->size));
            std::memcpy(entry->data, ascii.c_str(), entry->size);
        } else if (format == EXIF_FORMAT_SHORT) {
            entry->components = 1;
            entry->size = 2;
            entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, entry->size));
            exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, 200);
        } else {
            entry->components = 1;
            entry->size = 8;
            entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, entry->size));
            exif_set_rational(entry->data, EXIF_BYTE_ORDER_INTEL, rational);
        }
        exif_content_add_entry(data->ifd[ifd], entry);
        exif_entry_unref(entry);
    };
    add(EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, "Quillcam", {});
    add(EXIF_IFD_0, EXIF_TAG_MODEL, EXIF_FORMAT_ASCII, "Q1", {});
    add(EXIF_IFD_0, EXIF_TAG_DATE_TIME, EXIF_FORMAT_ASCII, "2025:03:03 10:00:00", {});
    add(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, EXIF_FORMAT_RATIONAL, "", {1, 125});
    add(EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, EXIF_FORMAT_RATIONAL, "", {28, 10});
    add(EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, EXIF_FORMAT_SHORT, "", {});
    add(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, EXIF_FORMAT_RATIONAL, "", {9, 2});
    unsigned char* saved = nullptr;
    unsigned int savedLength = 0;
    exif_data_save_data(data, &saved, &savedLength);
    vondi::Bytes block(saved, saved + savedLength);
    free(saved);
    exif_mem_unref(mem);
    exif_data_unref(data);

    // An APP1 segment right after the start-of-image marker.
    vondi::Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t segment = block.size() + 2;
    out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)});
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

class PhotoUploads : public SignedInTest {
protected:
    ScriptedFileSelector picker;
    std::shared_ptr<RecordingViewContext> view = std::make_shared<RecordingViewContext>();
    vondi::AssessmentPtr assessment = std::make_shared<vondi::Assessment>("as-1");
    int storedObjects = 0;
    int createdPhotos = 0;
    // Photo-record creations answer this status while set.
    std::optional<int> photoCreateStatus;
    gchar* dir = nullptr;

    void SetUp() override {
        SignedInTest::SetUp();
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        dir = g_dir_make_tmp("uploads-XXXXXX", nullptr);
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "none"}})));
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "b"},
                                                  {"key", "content/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/s3-objects", [this](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            record["id"] = "obj-" + std::to_string(++storedObjects);
            return Reply::json(201, record);
        });
        backend.on("POST", "/go-api/assessment-images/:id/analyze", Reply::json(200, Json::object()));
        backend.on("POST", "/go-api/assessment-images", [this](const LoggedRequest& request) {
            if (photoCreateStatus) return Reply::json(*photoCreateStatus, Json::object({{"error", "refused"}}));
            Json photo = Json::parse(request.body);
            photo["id"] = "img-" + std::to_string(++createdPhotos);
            photo["image"] = Json::object({{"id", photo["image"]["id"]}, {"bucket", "b"}, {"key", "k"}});
            return Reply::json(201, photo);
        });
        backend.on("GET", "/go-api/assessments/:id/damage-items", Reply::json(200, Json::object({{"damageItems", Json::array()}})));
        backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results", Reply::json(200, Json::array()));
    }
    void TearDown() override {
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        SignedInTest::TearDown();
        if (dir) {
            for (const auto& path : written) g_remove(path.c_str());
            g_rmdir(dir);
            g_free(dir);
        }
    }

    std::vector<std::string> written;
    std::string fileOnDisk(const std::string& name, const vondi::Bytes& bytes) {
        std::string path = std::string(dir) + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        written.push_back(path);
        return path;
    }

    // Pumps the loop, moving virtual time on a millisecond at a time (the
    // photo summary waits on short delays) until pred holds.
    bool runUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < 2000; ++i) {
            if (testing_support::pumpUntil(pred, std::chrono::milliseconds(5))) return true;
            clock->advance(engine::milliseconds(1));
        }
        return pred();
    }

    std::shared_ptr<AssessmentDetailController> controller() {
        watch(assessmentDetailProvider("as-1"));
        return container->read(assessmentDetailControllerProvider("as-1").notifier());
    }
    const AssessmentDetailState& state() { return container->read(assessmentDetailProvider("as-1")); }
    std::vector<Json> bodies(const std::string& method, const std::string& path) const {
        std::vector<Json> out;
        for (const auto& request : requests(method, path)) out.push_back(Json::parse(request.body));
        return out;
    }
    std::vector<Json> analyzeBodies() const {
        std::vector<Json> out;
        for (const auto& request : backend.requests()) {
            if (request.method == "POST" && request.path.ends_with("/analyze")) out.push_back(Json::parse(request.body));
        }
        return out;
    }
    engine::Future<PendingImageUpload> pending(const std::string& name, const std::string& content) {
        return PendingImageUpload::create(vondi::LocalPlatformFile::fromBytes(vondi::Bytes(content.begin(), content.end()), name),
                                          "up-" + name);
    }
    // Signed in, on a rapid assessment holding three photos and busy pending uploads.
    std::shared_ptr<AssessmentDetailController> rapidWithThreePhotos(int busy) {
        signInAnn();
        assessment->category = "BASICASSESSMENT";
        auto detail = controller();
        auto held = state();
        held.images = {photoRecord("p1"), photoRecord("p2"), photoRecord("p3")};
        held.selectedImage = held.images.front();
        for (int i = 0; i < busy; ++i) held.pendingUploads.push_back(settle(pending("busy.jpg", "busy")));
        detail->setState(held);
        return detail;
    }
    static vondi::AssessmentImagePtr photoRecord(const std::string& id, std::optional<std::string> objectId = {}) {
        std::optional<vondi::S3Object> stored;
        if (objectId) {
            stored.emplace();
            stored->id = *objectId;
        }
        auto image = std::make_shared<vondi::AssessmentImage>(id, stored);
        return image;
    }
};

TEST_F(PhotoUploads, ARapidAssessmentWithFourHeldAcceptsOneMorePickAndRefusesTwo) {
    auto detail = rapidWithThreePhotos(1);

    const std::string a = fileOnDisk("a.jpg", {1, 2, 3});
    const std::string b = fileOnDisk("b.jpg", {4, 5, 6});
    picker.script(ScriptedFileSelector::selected({a, b}));
    settle(detail->pickAndUploadImages(assessment, view));
    EXPECT_EQ(view->notices, std::vector<std::string>{
                                 "Image limit reached | Only 5 images are allowed for rapid assessment. | OK"});
    EXPECT_EQ(state().pendingUploads.size(), 1u);

    picker.script(ScriptedFileSelector::selected({a}));
    settle(detail->pickAndUploadImages(assessment, view));
    EXPECT_EQ(view->notices.size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return requests("POST", "/go-api/assessment-images").size() == 1; }));

    // A closed screen gets no dialog.
    view->shown = false;
    picker.script(ScriptedFileSelector::selected({a, b}));
    settle(detail->pickAndUploadImages(assessment, view));
    EXPECT_EQ(view->notices.size(), 1u);
}

// Room held for photos still on their way in counts against the limit for
// every other add, the picker's among them, until it is given back.
TEST_F(PhotoUploads, HeldRoomCountsAgainstTheRapidLimitUntilGivenBack) {
    auto detail = rapidWithThreePhotos(0);

    auto two = detail->reserveImageSlots(*assessment, 2);
    ASSERT_TRUE(two.has_value());
    EXPECT_FALSE(detail->reserveImageSlots(*assessment, 1).has_value());
    const std::string a = fileOnDisk("a.jpg", {1, 2, 3});
    picker.script(ScriptedFileSelector::selected({a}));
    settle(detail->pickAndUploadImages(assessment, view));
    EXPECT_EQ(view->notices.size(), 1u);
    EXPECT_TRUE(state().pendingUploads.empty());

    // Moved, the room is still held once; destroyed, it is free again.
    auto moved = std::move(*two);
    two.reset();
    EXPECT_FALSE(detail->reserveImageSlots(*assessment, 1).has_value());
    { auto gone = std::move(moved); }
    EXPECT_TRUE(detail->reserveImageSlots(*assessment, 2).has_value());
    // Other assessments have no limit to hold room against.
    vondi::Assessment damage("as-1");
    damage.category = "DAMAGE";
    auto many = detail->reserveImageSlots(damage, 40);
    EXPECT_TRUE(many.has_value());
}

TEST(InMemoryPhotoFile, ReadsCopyOnAWorker) {
    const vondi::Bytes bytes(3 * 1024 * 1024, 7);
    auto file = inMemoryPhotoFile(bytes, "kept.jpg");
    EXPECT_EQ(file->name(), "kept.jpg");
    EXPECT_FALSE(file->path().has_value());
    EXPECT_EQ(testing_support::runUntilComplete(file->length()), static_cast<std::int64_t>(bytes.size()));
    auto read = file->readAsBytes();
    EXPECT_FALSE(read.isDone());
    EXPECT_EQ(testing_support::runUntilComplete(std::move(read)), bytes);
    // Each read is a copy of its own.
    EXPECT_EQ(testing_support::runUntilComplete(file->readAsBytes()), bytes);
}

TEST_F(PhotoUploads, ADroppedPhotoGoesThroughItsPhasesAndLeavesTwoSecondsAfterCompleting) {
    signInAnn();
    auto detail = controller();
    std::vector<std::string> phases;
    engine::Duration completedAt{};
    keep.push_back(container->listen(assessmentDetailProvider("as-1"), [&](const AssessmentDetailState& s) {
        static const char* names[] = {"uploading", "analyzing", "completed", "error"};
        std::string now = s.pendingUploads.empty() ? "gone" : names[static_cast<int>(s.pendingUploads[0].phase)];
        if (!phases.empty() && phases.back() == now) return;
        phases.push_back(now);
        if (now == "completed") completedAt = clock->monotonicNow();
    }));
    auto upload = settle(pending("door.jpg", "not really a jpeg"));
    ASSERT_TRUE(upload.previewBytes);
    detail->addPendingUploads({upload});
    auto processing = detail->processDroppedFileUpload(assessment, upload);
    ASSERT_TRUE(runUntil([&] { return !phases.empty() && phases.back() == "completed"; }));
    clock->advance(completedAt + engine::milliseconds(1999) - clock->monotonicNow());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(phases.back(), "completed");
    clock->advance(engine::milliseconds(1));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(phases, (std::vector<std::string>{"uploading", "analyzing", "completed", "gone"}));
    EXPECT_TRUE(processing.isDone());
    ASSERT_EQ(state().images.size(), 1u);
    EXPECT_EQ(state().images[0]->id, "img-1");
    EXPECT_EQ(state().images[0]->metadataAnalysisStatus, "IN_PROGRESS");
    // The first photo of an assessment without a selection becomes the selection.
    ASSERT_TRUE(state().selectedImage);
    EXPECT_EQ(state().selectedImage->id, "img-1");
}

TEST_F(PhotoUploads, FailedUploadsStayInErrorWithTheirReason) {
    // Signed out there is no holder to drop a photo on, and nothing goes out.
    EXPECT_THROW(controller(), engine::SignedOutError);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requests("POST", "/go-api/assessment-images").empty());

    signInAnn();
    auto detail = controller();
    photoCreateStatus = 400;
    auto refused = settle(pending("b.jpg", "b"));
    detail->addPendingUploads({refused});
    settle(detail->processDroppedFileUpload(assessment, refused));
    clock->advance(engine::seconds(10));
    testing_support::pumpUntilIdle();
    ASSERT_EQ(state().pendingUploads.size(), 1u);
    EXPECT_EQ(state().pendingUploads[0].phase, ImageUploadPhase::error);
    EXPECT_EQ(state().pendingUploads[0].errorMessage, "Upload returned no images");
    EXPECT_TRUE(state().images.empty());
    EXPECT_TRUE(loggedStartingWith("Error uploading image b.jpg: "));
}

TEST_F(PhotoUploads, TheAnalysisRequestCarriesTheScoreAndTheContext) {
    signInAnn();
    auto property = std::make_shared<vondi::Property>("prop-1");
    property->address = "12 Quay St";
    property->propertyType = vondi::PropertyType::commercial;
    assessment->property = property;
    auto detail = controller();

    const std::string camera = fileOnDisk("camera.jpg", cameraJpeg());
    picker.script(ScriptedFileSelector::selected({camera}));
    settle(detail->pickAndUploadImages(assessment, view,
                                       {.name = std::string("Door"), .description = std::string(""),
                                        .location = std::string("Kitchen")}));
    ASSERT_TRUE(runUntil([&] { return analyzeBodies().size() == 1; }));

    auto plain = settle(pending("plain.png", "no exif here"));
    detail->addPendingUploads({plain});
    settle(detail->processDroppedFileUpload(assessment, plain));
    ASSERT_TRUE(runUntil([&] { return analyzeBodies().size() == 2; }));

    auto sent = analyzeBodies();
    EXPECT_EQ(sent[0]["exifAuthenticity"].get<double>(), 90.0);
    EXPECT_EQ(sent[0]["assessmentContext"], "Address: 12 Quay St, Property type: PropertyType.commercial, Location: Kitchen");
    EXPECT_EQ(sent[0]["fileName"], "camera.jpg");
    EXPECT_TRUE(sent[0]["exifMetadata"].is_string());
    EXPECT_EQ(sent[1]["exifAuthenticity"].get<double>(), 40.0);
    EXPECT_EQ(sent[1]["assessmentContext"], "Address: 12 Quay St, Property type: PropertyType.commercial");
    // The picked photo's record took the given name and location; an empty description is left out.
    auto created = bodies("POST", "/go-api/assessment-images");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]["name"], "Door");
    EXPECT_EQ(created[0]["location"], "Kitchen");
    EXPECT_FALSE(created[0].contains("description"));
    EXPECT_EQ(created[1]["name"], "plain.png");
    EXPECT_TRUE(pumpUntil([&] { return record("Metadata analysis triggered for image img-2").has_value(); }));
}

TEST_F(PhotoUploads, ARetrySendsTheFileAgainWithoutItsNamesAndOnlyOnce) {
    signInAnn();
    auto detail = controller();
    photoCreateStatus = 400;
    const std::string a = fileOnDisk("a.jpg", {1, 2, 3});
    picker.script(ScriptedFileSelector::selected({a}));
    settle(detail->pickAndUploadImages(assessment, view,
                                       {.name = std::string("Front"), .location = std::string("Porch")}));
    ASSERT_TRUE(pumpUntil([&] {
        return state().pendingUploads.size() == 1 && state().pendingUploads[0].phase == ImageUploadPhase::error;
    }));
    const std::string id = state().pendingUploads[0].id;

    photoCreateStatus.reset();
    auto first = detail->retryPendingUpload(assessment, id);
    EXPECT_EQ(state().pendingUploads[0].phase, ImageUploadPhase::uploading);
    // The earlier reason stays until something replaces it.
    EXPECT_EQ(state().pendingUploads[0].errorMessage, "Upload returned no images");
    auto second = detail->retryPendingUpload(assessment, id);
    settle(first);
    settle(second);
    auto created = bodies("POST", "/go-api/assessment-images");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]["name"], "Front");
    EXPECT_EQ(created[0]["location"], "Porch");
    EXPECT_EQ(created[1]["name"], "a.jpg");
    EXPECT_FALSE(created[1].contains("location"));
    EXPECT_EQ(state().images.size(), 1u);

    EXPECT_EQ(failureOf(detail->retryPendingUpload(assessment, "nope")), "Pending upload not found");
}

TEST_F(PhotoUploads, AttachingStoredPhotosKeepsOnePerObjectInBodyOrder) {
    signInAnn();
    auto detail = controller();
    auto a = photoRecord("src-a", "o1");
    a->name = "Roof";
    a->summary = "Moss";
    auto b = photoRecord("src-b", "o2");
    auto c = photoRecord("src-c", "o1");
    c->name = "Roof again";
    auto loose = photoRecord("src-d");
    EXPECT_EQ(settle(detail->attachExistingImages(assessment, view, {a, b, loose, c})), 2);
    auto sent = bodies("POST", "/go-api/assessment-images");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].dump(),
              R"({"name":"Roof again","description":"","location":"","summary":"","isChecked":true,)"
              R"("status":"NOT_STARTED","image":{"id":"o1"},"assessment":{"id":"as-1"}})");
    EXPECT_EQ(sent[1]["image"]["id"], "o2");
    EXPECT_EQ(state().images.size(), 2u);

    EXPECT_EQ(settle(detail->attachExistingImages(assessment, view, {photoRecord("x", "o5"), photoRecord("y", "o5"),
                                                                     photoRecord("z", "o5")})),
              1);
    EXPECT_EQ(settle(detail->attachExistingImages(assessment, view, {loose})), 0);

    photoCreateStatus = 410;
    EXPECT_EQ(failureOf(detail->attachExistingImages(assessment, view, {photoRecord("f1", "o7"), photoRecord("f2", "o8")})),
              "ApiError: refused (code: HTTP_410)");
    EXPECT_TRUE(record("Failed to attach assessment image f1: ApiError: refused (code: HTTP_410)").has_value());
}

TEST_F(PhotoUploads, UploadedPhotosFromElsewhereJoinTheListAndTheFirstIsSelected) {
    signInAnn();
    auto detail = controller();
    detail->addUploadedImages({});
    detail->addUploadedImages({photoRecord("e1"), photoRecord("e2")});
    ASSERT_EQ(state().images.size(), 2u);
    ASSERT_TRUE(state().selectedImage);
    EXPECT_EQ(state().selectedImage->id, "e1");
    detail->addUploadedImages({photoRecord("e3")});
    EXPECT_EQ(state().images.size(), 3u);
    EXPECT_EQ(state().selectedImage->id, "e1");
}

TEST_F(PhotoUploads, AfterAUserChangeTheImagesClientSendsAsTheNewUser) {
    signInAnn();
    backend.on("DELETE", "/go-api/assessment-images/:id", Reply::empty(204));
    auto asAnn = settle(container->read(assessmentImagesApiProvider.future()));
    settle(asAnn->del("img-a"));
    switchToBob();
    auto asBob = settle(container->read(assessmentImagesApiProvider.future()));
    settle(asBob->del("img-b"));
    auto a = requests("DELETE", "/go-api/assessment-images/img-a");
    auto b = requests("DELETE", "/go-api/assessment-images/img-b");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(subjectOf(a[0].header("Authorization")), "cognito-ann");
    EXPECT_EQ(subjectOf(b[0].header("Authorization")), "cognito-bob");
}

}  // namespace
}  // namespace quillory::uploads_testing
