#include "app/screens/assessments/widgets/empty_state_upload_widget.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/models/assessment.h"

#include <algorithm>

namespace assessment_views_testing {
namespace {

using quillory::EmptyStateUploadWidget;

class EmptyStateTest : public ViewsTest {
protected:
    EmptyStateUploadWidget* open(std::optional<std::string> category) {
        start();
        auto record = std::make_shared<vondi::Assessment>("a1");
        record->category = std::move(category);
        auto* widget = place(Gtk::manage(new EmptyStateUploadWidget(screen->scopes().ref(), record)));
        settle();
        return widget;
    }
    bool toasted(const std::string& message) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
};

TEST_F(EmptyStateTest, TextsAndTheAttachButtonFollowTheCategory) {
    struct Case {
        std::optional<std::string> category;
        const char* text;
        const char* hint;
        bool attach;
    };
    const std::vector<Case> cases{
        {"basic", "Upload up to 5 images for this assessment.", "Rapid assessments allow up to 5 images", false},
        {"damageAssessment", "Upload images for this assessment.", "Multiple images allowed", true},
        {"tender", "Upload images for this assessment.", "Multiple images allowed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category.value_or("<none>"));
        open(c.category);
        EXPECT_EQ(text("empty_state_title"), "No images uploaded yet");
        EXPECT_EQ(text("empty_state_text"), std::string(c.text) + "\nAI will automatically analyze each image.");
        EXPECT_EQ(text("empty_state_hint"), c.hint);
        EXPECT_EQ(find("empty_state_attach_images") != nullptr, c.attach);
        TearDown();
        SetUp();
    }
}

TEST_F(EmptyStateTest, DraggingChangesTheZoneAndDropsNameTheNonImages) {
    auto* widget = open("damageAssessment");
    EXPECT_EQ(text("empty_state_drop_title"), "Drag & drop images here");
    widget->setDragging(true);
    EXPECT_EQ(text("empty_state_drop_title"), "Drop images here");
    EXPECT_TRUE(find("empty_state_drop_zone")->get_style_context()->has_class("drop-zone-dragging"));
    widget->setDragging(false);
    EXPECT_EQ(text("empty_state_drop_title"), "Drag & drop images here");

    widget->filesDropped({"/tmp/none/plan.pdf"});
    ASSERT_TRUE(pumpUntil([&] { return toasted("plan.pdf is not an image. Use the Files tab to upload documents."); }));
    widget->filesDropped({"/tmp/none/a.pdf", "/tmp/none/b.PDF"});
    ASSERT_TRUE(
        pumpUntil([&] { return toasted("2 non-image files skipped. Use the Files tab to upload documents."); }));
    EXPECT_FALSE(widget->dragging());
}

TEST(EmptyStateDropPaths, OnlyLocalFilesAreTaken) {
    struct Case {
        const char* dropped;
        std::optional<std::string> taken;
    };
    const std::vector<Case> cases{
        {"file:///tmp/photos/a%20b.jpg", "/tmp/photos/a b.jpg"},
        {"file://localhost/tmp/c.png", "/tmp/c.png"},
        {"/tmp/d.png", "/tmp/d.png"},
        {"https://example.com/e.jpg", std::nullopt},
        {"http://example.com/f.jpg", std::nullopt},
        {"file://other-host/tmp/g.jpg", std::nullopt},
        {"smb://share/h.jpg", std::nullopt},
        {"relative/i.jpg", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        const auto taken = quillory::localDroppedPaths({c.dropped});
        if (c.taken) {
            EXPECT_EQ(taken, std::vector<std::string>{*c.taken});
        } else {
            EXPECT_TRUE(taken.empty());
        }
    }
}

class EmptyStateDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

TEST_F(EmptyStateTest, ADropOnTheHoveredZoneReachesTheUploadsWithoutRemoteEntries) {
    auto drops = std::make_shared<EmptyStateDrops>();
    drop_target::DropTargetPlatform::setInstance(drops);
    auto* widget = open("damageAssessment");
    using Type = drop_target::DropEvent::Type;
    int x = 0, y = 0;
    // The zone listens once it is mapped and laid out: the drag moves over it until it hovers.
    ASSERT_TRUE(pumpUntil([&] {
        auto* zone = find("empty_state_drop_zone");
        if (!zone || !zone->get_mapped()) return false;
        zone->translate_coordinates(*window, 20, 20, x, y);
        drops->controller.add({Type::move, double(x), double(y)});
        settle();
        return widget->dragging();
    }));
    EXPECT_EQ(text("empty_state_drop_title"), "Drop images here");
    // Taken as one more non-image, the remote entry would make this "2 non-image files skipped".
    drops->controller.add(
        {Type::drop, double(x), double(y), {"https://example.com/remote.pdf", "file:///tmp/none/plan.pdf"}});
    ASSERT_TRUE(pumpUntil([&] { return toasted("plan.pdf is not an image. Use the Files tab to upload documents."); }));
    EXPECT_FALSE(toasted("2 non-image files skipped. Use the Files tab to upload documents."));
    EXPECT_FALSE(widget->dragging());
    EXPECT_EQ(text("empty_state_drop_title"), "Drag & drop images here");
    drop_target::DropTargetPlatform::setInstance(std::make_shared<EmptyStateDrops>());
}

TEST_F(EmptyStateTest, PendingUploadsAreCountedWithTheirPhases) {
    open("damageAssessment");
    using Phase = quillory::ImageUploadPhase;
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    auto upload = [](std::string id, Phase phase) {
        quillory::PendingImageUpload out;
        out.id = std::move(id);
        out.phase = phase;
        return out;
    };
    controller->addPendingUploads({upload("u1", Phase::uploading)});
    settle();
    EXPECT_EQ(text("empty_state_pending_title"), "Uploading 1 image...");
    controller->addPendingUploads({upload("u2", Phase::analyzing), upload("u3", Phase::completed),
                                   upload("u4", Phase::error)});
    settle();
    EXPECT_EQ(text("empty_state_pending_title"), "Uploading 4 images...");
    for (const char* phase : {"uploading", "analyzing", "completed", "error"}) {
        EXPECT_NE(find(std::string("empty_state_pending_") + phase), nullptr) << phase;
    }
    int width = 0, height = 0;
    find("empty_state_pending_tile")->get_size_request(width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 80);
}

}  // namespace
}  // namespace assessment_views_testing
