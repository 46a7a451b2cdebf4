// The building-model viewer: one request per direction, the request's
// query and time-out, failure texts, and the image kept over a failure.
#include "app/screens/assessments/tender/widgets/viewers/bim_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "testing/demo_session.h"
#include "testing/media_samples.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

// Serves preview requests from the fixture's backend. A test sets failures or delay, opens a
// viewer, lets settled() drive the virtual clock until loading ends, then reads the sent queries
// with previews(). The handler looks at both fields when a request arrives, so a test can change
// them between two requests to the same viewer.
class BimViewer : public viewer_testing::StoredFiles {
protected:
    BimFileViewer* viewer = nullptr;
    // Keyed by the request's view value, such as "east". An entry turns that direction's reply
    // into a 500 carrying the text as its message.
    std::map<std::string, std::string> failures;
    std::optional<engine::Duration> delay;

    void SetUp() override {
        StoredFiles::SetUp();
        backend.on("GET", "/go-api/assessment-files/*", [this](const viewer_testing::LoggedRequest& request) {
            const std::string view = request.queryValue("view").value_or("");
            // The lookup with [] runs only after count() has found the key, so asking for a
            // direction never adds an empty failure for it.
            viewer_testing::Reply reply =
                failures.count(view) ? viewer_testing::Reply::json(500, vondi::Json::object({{"message", failures[view]}}))
                                     : viewer_testing::Reply::text(200, testing_support::solidPicture(4, 3), "image/png");
            if (delay) reply.after(*delay);
            return reply;
        });
    }
    BimFileViewer& open(engine::Ref ref, BimFileViewerInputs inputs) {
        // The managed widget belongs to root once packed, and viewer is a plain pointer to the
        // latest one. A test that opens twice must take the first one out itself.
        viewer = Gtk::manage(new BimFileViewer(std::move(ref), std::move(inputs)));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    bool settled() {
        return pumpUntil([&] {
            // Each poll moves the clock by 100 ms, so delayed replies and time-outs come due
            // without real waiting.
            clock->advance(std::chrono::milliseconds(100));
            return !viewer->loading();
        });
    }
    // The path holds the id m1 that model() gives its file, so requests for another id would not
    // be counted.
    std::vector<viewer_testing::LoggedRequest> previews() const { return backend.requestsTo("/go-api/assessment-files/m1/bim-preview"); }
    static FileViewerItem model(std::string key = "k/model.ifc") {
        return FileViewerItem::fromAssessmentFile(
            std::make_shared<vondi::AssessmentFile>("m1", "model.ifc", vondi::S3Object("s1", "b", std::move(key))));
    }
};

TEST_F(BimViewer, FetchesEachDirectionOnceWithTheAnchorsIds) {
    testing_support::DemoSession session(backend);
    vondi::SourceAnchor anchor("a1", "key-1");
    anchor.bimGlobalIds = {"g1", "g2", "g3"};
    auto& view = open(session.ref(), {.item = model(), .sourceAnchor = anchor});
    EXPECT_FALSE(findByName(view, "bim_viewer_fit")->get_sensitive());
    EXPECT_FALSE(findByName(view, "bim_viewer_download")->get_sensitive());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(view.imageShown());
    EXPECT_TRUE(findByName(view, "bim_viewer_fit")->get_sensitive());
    // North has not been shown yet, so this choice costs the second request.
    view.choose(vondi::BimPreviewView::north);
    ASSERT_TRUE(settled());
    view.choose(vondi::BimPreviewView::iso);
    // Checked with no pumping after choose(), so a request for iso would still be running here.
    EXPECT_FALSE(view.loading()) << "a fetched direction shows at once";
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(findByName(view, "bim_view_iso"))->get_active());
    EXPECT_FALSE(dynamic_cast<Gtk::ToggleButton*>(findByName(view, "bim_view_north"))->get_active());
    EXPECT_EQ(view.view(), vondi::BimPreviewView::iso) << "the segments set from the viewer choose nothing";
    const auto sent = previews();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].queryValue("view").value_or(""), "iso");
    // The ids go out as one comma-separated value in the anchor's order.
    EXPECT_EQ(sent[0].queryValue("global_ids").value_or(""), "g1,g2,g3");
    EXPECT_EQ(sent[1].queryValue("view").value_or(""), "north");
    auto* label = dynamic_cast<Gtk::Label*>(findByName(view, "bim_viewer_elements"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_text(), "3 IFC elements");

    // Another anchor empties the cache and fetches the opening direction with its ids.
    vondi::SourceAnchor other("a2", "key-2");
    other.bimGlobalIds = {"g9"};
    // The model is m1 again, so the third request can come only from the changed anchor.
    view.setInputs({.item = model(), .sourceAnchor = other});
    ASSERT_TRUE(settled());
    ASSERT_EQ(previews().size(), 3u);
    EXPECT_EQ(previews()[2].queryValue("view").value_or(""), "iso");
    EXPECT_EQ(previews()[2].queryValue("global_ids").value_or(""), "g9");
}

TEST_F(BimViewer, FailuresTheirTextsAndTheKeptImage) {
    testing_support::DemoSession session(backend);
    // The first text shows that matching ignores case and accepts words around the phrase; "boom"
    // matches none and gets the general message.
    const struct {
        std::string error, shown;
    } texts[] = {{"Render TIMED OUT after 120s", "The model took too long to render."},
                 {"model too complex", "This model is too complex to preview."},
                 {"has no renderable geometry", "This model contains no renderable geometry."},
                 {"boom", "This model could not be previewed."}};
    for (const auto& t : texts) EXPECT_EQ(bimFailureMessage(t.error), t.shown) << t.error;
    EXPECT_EQ(bimElementsLabel({"g1"}), "IFC element g1");
    // With no ids there is no label text at all, rather than a count of zero.
    EXPECT_EQ(bimElementsLabel({}), std::nullopt);
    // The key sha256/abc has no extension, so it is taken from the file name model.ifc.
    EXPECT_EQ(bimExtension(model("sha256/abc")), "ifc");

    failures["iso"] = "boom";
    for (const bool download : {false, true}) {
        if (viewer) {
            // open() packs beside whatever root holds and overwrites the pointer, so the first
            // round's viewer has to go before the second.
            root->remove(*viewer);
            delete viewer;
        }
        auto& view = open(session.ref(), {.item = model(), .onDownload = download ? std::function<void()>([] {}) : nullptr});
        ASSERT_TRUE(settled());
        EXPECT_TRUE(findByName(view, "bim_viewer_retry"));
        EXPECT_EQ(findByName(view, "bim_viewer_failure_download") != nullptr, download);
    }
    // The viewer still shows the failed iso of the last round. With the map empty, retry() gets a
    // picture, which the east failure below then has to leave standing.
    failures.clear();
    viewer->retry();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(viewer->imageShown());
    failures["east"] = "boom";
    viewer->choose(vondi::BimPreviewView::east);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(viewer->imageShown());
    // The chosen direction moves to east although the picture kept on screen is still the iso one.
    EXPECT_EQ(viewer->view(), vondi::BimPreviewView::east);
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(findByName(*viewer, "bim_view_east"))->get_active());
    EXPECT_TRUE(testing_support::findLabelByText(*viewer, "This model could not be previewed. Tap to retry."));
    EXPECT_TRUE(logged("Failed to preview BIM file m1: "));
}

TEST_F(BimViewer, TheRequestWaitsUpToTwoMinutes) {
    testing_support::DemoSession session(backend);
    delay = std::chrono::seconds(100);
    auto& view = open(session.ref(), {.item = model()});
    // 100 s in steps of 100 ms is about 1000 polls. A time-out would end loading as well, so the
    // image check is what tells the two apart.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(view.imageShown()) << "a reply after 100 s still arrives";
}

}  // namespace
