// The image viewer: where its picture comes from, zoom and pan, the
// highlight, failures, and switching entries while one loads.
#include "app/screens/assessments/tender/widgets/viewers/image_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"

#include <gtkmm.h>

using namespace quillory;
using namespace std::chrono_literals;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

std::string pngBytes(int width, int height) { return testing_support::solidPicture(width, height); }
using testing_support::pngHeaderOnly;

FileViewerItem fileItem(const std::string& id, const std::string& name, const std::string& key) {
    return FileViewerItem::fromAssessmentFile(
        std::make_shared<vondi::AssessmentFile>(id, name, vondi::S3Object("s-" + id, "bucket", key)));
}

class ImageViewer : public viewer_testing::StoredFiles {
protected:
    ImageFileViewer* viewer = nullptr;

    ImageFileViewer& open(ImageFileViewerInputs inputs) {
        viewer = Gtk::manage(new ImageFileViewer(engine::Ref(), std::move(inputs)));
        root->pack_start(*viewer, true, true);
        viewer->show();
        pumpUntilIdle();
        return *viewer;
    }
    bool settled() {
        return pumpUntil([&] {
            clock->advance(10ms);
            return !viewer->loading();
        });
    }
    std::string zoomText() { return static_cast<Gtk::Label*>(findByName(*viewer, "image_viewer_zoom_level"))->get_text(); }
    void press(const char* name) { testing_support::tap(*findByName(*viewer, name)); }
};

TEST_F(ImageViewer, TakesItsPictureFromTheAddressUnlessBytesAreNeeded) {
    objects["roof"] = pngBytes(40, 30);
    const struct {
        const char* label;
        FileViewerItem item;
        bool measure;
        bool bytes;
        std::size_t signings;
    } cases[] = {
        {"view only", fileItem("f1", "roof.png", "roof"), false, false, 1},
        {"measuring", fileItem("f1", "roof.png", "roof"), true, true, 1},
        {"in memory", FileViewerItem::fromBytes("m1", "roof.png", vondi::Bytes(objects["roof"].begin(), objects["roof"].end())),
         false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        objects["roof"] = pngBytes(40, 30);
        const std::size_t signedBefore = backend.requestsTo("POST", "/go-api/s3-objects/download-url").size();
        const std::size_t getsBefore = blobGets("roof");
        int measured = 0;
        auto& view = open({.item = c.item, .onMeasure = c.measure ? std::function<void()>([&] { ++measured; }) : nullptr});
        ASSERT_TRUE(settled());
        EXPECT_FALSE(view.error());
        EXPECT_EQ(view.hasBytes(), c.bytes);
        EXPECT_EQ(view.imageUrl().has_value(), !c.bytes);
        EXPECT_EQ(view.imageSize(), std::make_pair(40, 30));
        EXPECT_EQ(backend.requestsTo("POST", "/go-api/s3-objects/download-url").size() - signedBefore, c.signings);
        // One GET at most: the size probe and the picture share the loader's cache.
        ASSERT_TRUE(pumpUntil([&] { return findByName(view, "image_viewer_canvas")->is_visible(); }));
        EXPECT_EQ(blobGets("roof") - getsBefore, c.signings);
        if (!c.bytes) EXPECT_FALSE(backend.requestsTo("/blob/roof").back().header("Authorization"));
        EXPECT_EQ(findByName(view, "image_viewer_measure") != nullptr, c.measure);
        if (c.measure) {
            press("image_viewer_measure");
            EXPECT_EQ(measured, 1);
        }
        EXPECT_TRUE(logged("Loading image from S3: roof"));
        EXPECT_TRUE(logged("Image loaded successfully"));
        EXPECT_TRUE(logsHoldNoAddress());
    }
}

TEST_F(ImageViewer, ButtonsSetAPureScaleAndGesturesOnlyTheMatrix) {
    objects["roof"] = pngBytes(40, 30);
    auto& view = open({.item = fileItem("f1", "roof.png", "roof")});
    ASSERT_TRUE(settled());
    EXPECT_EQ(zoomText(), "100%");
    press("image_viewer_zoom_in");
    EXPECT_EQ(zoomText(), "125%");
    EXPECT_EQ(view.matrix(), scalingMatrix(1.25));
    for (int i = 0; i < 20; ++i) press("image_viewer_zoom_in");
    EXPECT_EQ(zoomText(), "400%");
    for (int i = 0; i < 20; ++i) press("image_viewer_zoom_out");
    EXPECT_EQ(zoomText(), "50%");
    press("image_viewer_zoom_in");
    EXPECT_EQ(zoomText(), "75%");

    // A pan moves the matrix; the readout keeps the button's scale.
    auto& canvas = *findByName(view, "image_viewer_canvas");
    ASSERT_TRUE(pumpUntil([&] { return canvas.is_visible() && canvas.get_allocated_width() > 100; }));
    auto input = testing_support::InputDriver::of(canvas);
    input.drag(input.at(canvas, 100, 100), input.at(canvas, 160, 130));
    EXPECT_NEAR(view.matrix()[3], 60, 1);
    EXPECT_NEAR(view.matrix()[7], 30, 1);
    EXPECT_EQ(view.matrix()[0], 0.75);
    EXPECT_EQ(zoomText(), "75%");
    // The next button starts from 75 % and drops the pan.
    press("image_viewer_zoom_in");
    EXPECT_EQ(zoomText(), "100%");
    EXPECT_EQ(view.matrix(), identityMatrix());
    press("image_viewer_zoom_in");
    input.drag(input.at(canvas, 100, 100), input.at(canvas, 120, 100));
    press("image_viewer_fit");
    EXPECT_EQ(zoomText(), "100%");
    EXPECT_EQ(view.matrix(), identityMatrix());

    // Another entry keeps the scale and the gesture's matrix.
    press("image_viewer_zoom_in");
    input.drag(input.at(canvas, 100, 100), input.at(canvas, 130, 110));
    const ViewerMatrix panned = view.matrix();
    EXPECT_NE(panned, scalingMatrix(1.25));
    objects["wall"] = pngBytes(30, 40);
    view.setInputs({.item = fileItem("f2", "wall.png", "wall")});
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.shownObjectId(), "s-f2");
    EXPECT_EQ(view.matrix(), panned);
    EXPECT_EQ(zoomText(), "125%");
}

TEST_F(ImageViewer, HighlightNeedsExactlyFourBounds) {
    EXPECT_EQ(highlightRect({0.25, 0.5, 0.75, 1.0}, 800, 600), (ViewerRect{200, 300, 400, 300}));
    EXPECT_FALSE(highlightRect({0.25, 0.5, 0.75}, 800, 600));
    EXPECT_FALSE(highlightRect({}, 800, 600));

    // In the viewer it lines up with the picture's aspect box.
    objects["tall"] = pngBytes(30, 60);
    auto& view = open({.item = fileItem("f1", "tall.png", "tall"), .normalizedBounds = {0.25, 0.5, 0.75, 1.0}});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return view.pictureBox().has_value(); }));
    const auto box = *view.pictureBox();
    EXPECT_NEAR(box.width * 2, box.height, 1);
    EXPECT_EQ(view.highlight(), (ViewerRect{box.width * 0.25, box.height * 0.5, box.width * 0.5, box.height * 0.5}));
}

TEST_F(ImageViewer, FailuresShowTheirTextAndRetryLoadsAgain) {
    objects["huge"] = pngHeaderOnly(20000, 20000);
    objects["junk"] = "not an image at all";
    objects["vector"] = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'></svg>";
    const struct {
        const char* label;
        FileViewerItem item;
        bool measure;
        std::string shown;
        bool logs;
    } cases[] = {
        {"too many pixels", fileItem("f1", "huge.png", "huge"), true, "Failed to load image", true},
        {"too many pixels by address", fileItem("f1", "huge.png", "huge"), false, "Failed to load image", true},
        {"unreadable size", fileItem("f2", "junk.jpg", "junk"), false, "Failed to load image", true},
        {"svg named as an image", fileItem("f3", "plan.png", "vector"), true, "Failed to load image", true},
        {"signing fails", fileItem("f4", "x.png", "broken"), false, "Failed to load image", true},
        {"no stored object", FileViewerItem{.id = "f5", .name = std::string("x.png")}, false, "No image file attached",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t from = logs->bufferedRecords().size();
        auto& view = open({.item = c.item, .onMeasure = c.measure ? std::function<void()>([] {}) : nullptr});
        ASSERT_TRUE(settled());
        EXPECT_EQ(view.error(), c.shown);
        EXPECT_EQ(static_cast<Gtk::Label*>(findByName(view, "image_viewer_error_text"))->get_text(), c.shown);
        const vondi::Json* record = logged("Error loading image: ", from);
        EXPECT_EQ(record != nullptr, c.logs);
        if (record) {
            const std::string expectedId = c.item.s3Object ? c.item.s3Object->id : "unknown";
            EXPECT_EQ(record->dump().find("\"fileId\":\"" + expectedId + "\"") != std::string::npos, true)
                << record->dump();
        }
        EXPECT_TRUE(logsHoldNoAddress());
        root->remove(view);
        delete &view;
    }

    // Retry repeats the load: a fixed object now shows.
    auto& view = open({.item = fileItem("f2", "junk.jpg", "junk")});
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.error(), "Failed to load image");
    objects["junk"] = pngBytes(8, 8);
    press("image_viewer_retry");
    ASSERT_TRUE(settled());
    EXPECT_FALSE(view.error());
    EXPECT_EQ(view.imageSize(), std::make_pair(8, 8));
}

TEST_F(ImageViewer, AnotherEntryNeverShowsTheEarlierPicture) {
    objects["wide"] = pngBytes(20, 10);
    objects["tall"] = pngBytes(10, 20);
    auto& view = open({.item = fileItem("a", "wide.png", "wide")});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return view.pictureShown(); }));
    view.setInputs({.item = fileItem("b", "tall.png", "tall")});
    // Once the second entry has loaded, the wide picture never shows in its tall box.
    bool earlierShown = false;
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(10ms);
        const auto drawn = view.drawnPictureSize();
        if (!view.loading() && drawn && drawn->first > drawn->second) earlierShown = true;
        return view.pictureShown() && view.shownObjectId() == "s-b";
    }));
    EXPECT_FALSE(earlierShown);
    EXPECT_LT(view.drawnPictureSize()->first, view.drawnPictureSize()->second);
}

TEST_F(ImageViewer, ASecondImageWhileTheFirstLoadsShowsOnlyTheSecondAtTheScaleLeft) {
    objects["first"] = pngBytes(20, 10);
    objects["second"] = pngBytes(10, 20);
    signingDelay["first"] = 500ms;
    auto& view = open({.item = fileItem("a", "first.png", "first")});
    press("image_viewer_zoom_in");
    press("image_viewer_zoom_in");
    EXPECT_EQ(zoomText(), "150%");
    view.setInputs({.item = fileItem("b", "second.png", "second")});
    // The same id again changes nothing.
    view.setInputs({.item = fileItem("b", "second.png", "second")});
    ASSERT_TRUE(settled());
    clock->advance(600ms);
    pumpUntil([] { return false; }, 200ms);
    pumpUntilIdle();
    EXPECT_EQ(view.shownObjectId(), "s-b");
    EXPECT_EQ(view.imageSize(), std::make_pair(10, 20));
    EXPECT_EQ(zoomText(), "150%");
    EXPECT_EQ(view.matrix(), scalingMatrix(1.5));
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(view, "file_viewer_toolbar_title"))->get_text(), "second.png");
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/s3-objects/download-url").size(), 2u);
}

}  // namespace
