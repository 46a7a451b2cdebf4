/*
 * Drives the empty upload area of an assessment in a window and checks its texts, its drop zone,
 * its file dialog and its two attach buttons. A test opens the widget on a record, "a1" unless
 * told otherwise, then feeds it through dropped paths, a scripted file dialog or taps. Accepted
 * images land as pending uploads in the detail controller of that same id, and the tests read them
 * back from there and from the tiles. Server answers come from handlers registered on the backend
 * before the presses that need them. Results arrive through the loop, so a check comes after
 * settle() or inside pumpUntil().
 */
#include "app/screens/assessments/widgets/empty_state_upload_widget.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "plugins/drop_target/client/drop_target.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/s3_object.h"

#include <gdkmm/pixbuf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace assessment_views_testing {
namespace {

using quillory::EmptyStateUploadWidget;

// Adds a scripted file dialog and a temporary directory to the views fixture. Both are renewed by
// SetUp() and dropped by TearDown(), so a test may run that pair itself to start over in the
// middle of its body.
class EmptyStateTest : public ViewsTest {
protected:
    // A member, not a local of a test, because the selector installed in SetUp() is built on its
    // messenger. TearDown() takes that selector out while the picker still exists.
    testing_support::ScriptedFileSelector picker;
    // Stays empty when the base fixture skips the test, which TearDown() uses to tell that there
    // is no directory to remove.
    std::string dir;

    void SetUp() override {
        ViewsTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be asked for
        // here before anything more is set up.
        if (IsSkipped()) return;
        // The selector is set through a static call and would outlast this test, hence the
        // matching reset to null in TearDown().
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        gchar* made = g_dir_make_tmp("empty-state-XXXXXX", nullptr);
        dir = made;
        // The path came from GLib's allocator and was copied into the string, so it is released
        // with g_free.
        g_free(made);
    }
    void TearDown() override {
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        ViewsTest::TearDown();
        // Removes whatever photos the test wrote along with the directory. The check on the name
        // keeps a skipped test away from the file system.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Starts the window, places the widget on a fresh record and lets the loop settle, so a caller
    // can read texts at once. The id matters beyond the record: pending() and the controllers the
    // tests read are looked up by the same "a1".
    EmptyStateUploadWidget* open(std::optional<std::string> category, std::string id = "a1") {
        start();
        auto record = std::make_shared<vondi::Assessment>(std::move(id));
        record->category = std::move(category);
        auto* widget = place(Gtk::manage(new EmptyStateUploadWidget(screen->scopes().ref(), record)));
        settle();
        return widget;
    }
    // Compares the whole message with the toasts() list, so a toast that merely contains the text
    // does not count.
    bool toasted(const std::string& message) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    // A widget that was never built counts as not shown, as does one whose parent is hidden, since
    // is_visible() looks at the parents too. Tests can therefore ask for a button without knowing
    // which way it is kept away.
    bool shown(const std::string& name) {
        auto* widget = find(name);
        return widget && widget->is_visible();
    }
    // A small real photo on disk.
    std::string photoFile(const std::string& name) {
        const std::string path = dir + "/" + name;
        // 32 by 24 pixels, 8 bits a channel, no alpha, saved as PNG whatever the name says. The
        // pixels are never filled in, because what matters is that the file decodes.
        Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 24)->save(path, "png");
        return path;
    }
    // Reads the provider's state directly instead of counting tiles, so it tells what the
    // controller holds even before the widget has redrawn.
    std::vector<quillory::PendingImageUpload> pending(const std::string& id = "a1") {
        return container->read(quillory::assessmentDetailProvider(id)).pendingUploads;
    }
};

// Walks the categories and compares title, text, hint and buttons. Of the three,
// "damageAssessment" alone gets the button for attaching images, while "basic" alone names the
// limit of 5; the site visit button is there for each of them.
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
        // The second sentence is joined to the category's own by a line break inside one label, so
        // both are compared as a single string.
        EXPECT_EQ(text("empty_state_text"), std::string(c.text) + "\nAI will automatically analyze each image.");
        EXPECT_EQ(text("empty_state_hint"), c.hint);
        EXPECT_EQ(shown("empty_state_attach_images"), c.attach);
        EXPECT_TRUE(shown("empty_state_attach_site_visit"));
        // Takes the whole fixture down and builds it again, so the next open() starts a new window
        // and no widget of the last category is left to be found by name. The framework's own
        // TearDown() then ends the last round.
        TearDown();
        SetUp();
    }
    // The placeholder shown while the record loads has no id to attach to.
    open("damageAssessment", "");
    EXPECT_FALSE(shown("empty_state_attach_site_visit"));
    EXPECT_EQ(text("empty_state_title"), "No images uploaded yet");
}

// Calls the widget's methods directly, without a drag from the platform. The dropped paths do not
// exist on disk, so the messages rest on the names alone.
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
    // One skipped file is named in the toast, two or more are counted: plan.pdf gives its name,
    // a.pdf with b.PDF gives "2 non-image files skipped". The capital extension shows that case
    // makes no difference.
    widget->filesDropped({"/tmp/none/a.pdf", "/tmp/none/b.PDF"});
    ASSERT_TRUE(
        pumpUntil([&] { return toasted("2 non-image files skipped. Use the Files tab to upload documents."); }));
    EXPECT_FALSE(widget->dragging());
}

// A plain TEST, as localDroppedPaths() needs neither a window nor a record. Each entry is passed
// alone and must come back as one path or as an empty list.
TEST(EmptyStateDropPaths, OnlyLocalFilesAreTaken) {
    struct Case {
        const char* dropped;
        std::optional<std::string> taken;
    };
    // A file URI loses its scheme and has its escapes decoded, so a%20b.jpg becomes "a b.jpg". An
    // empty host and localhost mean this machine; another host, another scheme or a relative path
    // yields nothing.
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

// Stands in for the platform's source of drag events: what a test adds to the controller reaches
// whoever listens to events(). The controller is public for that purpose.
class EmptyStateDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

// Follows a drop from the platform's event stream through the zone to the toast, where the
// dragging test above starts at filesDropped().
TEST_F(EmptyStateTest, ADropOnTheHoveredZoneReachesTheUploadsWithoutRemoteEntries) {
    auto drops = std::make_shared<EmptyStateDrops>();
    // Has to be in place before open(), since the zone built there takes its events from the
    // platform instance.
    drop_target::DropTargetPlatform::setInstance(drops);
    auto* widget = open("damageAssessment");
    using Type = drop_target::DropEvent::Type;
    int x = 0, y = 0;
    // The zone listens once it is mapped and laid out: the drag moves over it until it hovers.
    ASSERT_TRUE(pumpUntil([&] {
        auto* zone = find("empty_state_drop_zone");
        if (!zone || !zone->get_mapped()) return false;
        // Turns a point 20 px inside the zone into window coordinates, the ones the events carry.
        // It is worked out again on each turn because the layout may still move the zone.
        zone->translate_coordinates(*window, 20, 20, x, y);
        drops->controller.add({Type::move, double(x), double(y), {}});
        settle();
        return widget->dragging();
    }));
    EXPECT_EQ(text("empty_state_drop_title"), "Drop images here");
    // Taken as one more non-image, the remote entry would make this "2 non-image files skipped".
    drops->controller.add(
        {Type::drop, double(x), double(y), {"https://example.com/remote.pdf", "file:///tmp/none/plan.pdf"}});
    // Two entries go in and the toast names one file. That wording appears for a single non-image,
    // so the remote entry was left out before the counting.
    ASSERT_TRUE(pumpUntil([&] { return toasted("plan.pdf is not an image. Use the Files tab to upload documents."); }));
    EXPECT_FALSE(toasted("2 non-image files skipped. Use the Files tab to upload documents."));
    EXPECT_FALSE(widget->dragging());
    EXPECT_EQ(text("empty_state_drop_title"), "Drag & drop images here");
    // Puts a new platform with no listeners in place of the one used here, so that nothing set by
    // this test stays behind the static setter.
    drop_target::DropTargetPlatform::setInstance(std::make_shared<EmptyStateDrops>());
}

// Feeds the controller's state by hand, with no file and no request behind the entries, and checks
// that the title counts each entry whatever its phase: one uploading entry, then three more, gives
// 4.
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
        // One indicator per phase, named after it. The phase is added to a failure's message, as
        // the loop would not show which one is missing.
        EXPECT_NE(find(std::string("empty_state_pending_") + phase), nullptr) << phase;
    }
    int width = 0, height = 0;
    find("empty_state_pending_tile")->get_size_request(width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 80);

    // Entries leave and change phase in place: the remaining tile is the same one, with the new indicator.
    auto tiles = testing_support::findAllByName(*window, "empty_state_pending_tile");
    ASSERT_EQ(tiles.size(), 4u);
    auto state = controller->state();
    // Leaves u2 alone in the list and moves it from analyzing to error in one step. The title
    // falls from 4 to 1, and comparing with tiles[1] proves that its tile was reused and not
    // rebuilt.
    controller->setState(state.copyWith({.pendingUploads = std::vector<quillory::PendingImageUpload>{
                                             state.pendingUploads[1].copyWith(nullptr, Phase::error)}}));
    settle();
    EXPECT_EQ(text("empty_state_pending_title"), "Uploading 1 image...");
    EXPECT_EQ(testing_support::findAllByName(*window, "empty_state_pending_tile"),
              std::vector<Gtk::Widget*>{tiles[1]});
    EXPECT_NE(find("empty_state_pending_error"), nullptr);
    EXPECT_EQ(find("empty_state_pending_analyzing"), nullptr);
    // With no entries left the whole section has to go out of sight, not just its tiles.
    controller->setState(controller->state().copyWith({.pendingUploads = std::vector<quillory::PendingImageUpload>{}}));
    settle();
    EXPECT_FALSE(shown("empty_state_pending"));
}

// Covers a click from the dialog to the previews: the dialog is held open while a second request
// is refused, then answered with one readable photo and one broken file.
TEST_F(EmptyStateTest, AClickPicksThroughTheLockAndUploadsWithPreviews) {
    auto* widget = open("damageAssessment");
    signIn();
    // A held answer leaves the dialog open until answerHeld(), which gives the test a stretch of
    // time in which the lock is taken.
    picker.script(testing_support::ScriptedFileSelector::held());
    tap("empty_state_drop_zone");
    ASSERT_TRUE(pumpUntil([&] { return picker.heldCount() == 1; }));
    // One dialog at a time: a second click while it shows asks nothing more.
    widget->pickFiles();
    settle();
    EXPECT_EQ(picker.calls().size(), 1u);
    EXPECT_TRUE(logged("warn", "File picker request ignored because another picker is active"));

    const std::string broken = dir + "/broken.jpg";
    // The name passes as an image and the bytes do not, so the file becomes an upload like the
    // photo and differs from it at the preview.
    std::ofstream(broken) << "not a picture";
    picker.answerHeld(testing_support::ScriptedFileSelector::selected({photoFile("roof.png"), broken}));
    // Both became uploads of the controller (their requests are the upload path's own tests).
    ASSERT_TRUE(pumpUntil([&] { return pending().size() == 2; }));
    EXPECT_EQ(text("empty_state_pending_title"), "Uploading 2 images...");
    // The photo's preview is decoded off the loop; bytes that do not decode keep the images icon.
    auto previews = testing_support::findAllByName(*window, "empty_state_pending_preview");
    ASSERT_EQ(previews.size(), 2u);
    // The previews follow the order of the selection: the first belongs to roof.png, the second to
    // broken.jpg.
    auto* photo = dynamic_cast<vondi::CachedS3Image*>(previews[0]);
    auto* other = dynamic_cast<vondi::CachedS3Image*>(previews[1]);
    ASSERT_TRUE(photo && other);
    ASSERT_TRUE(pumpUntil([&] { return photo->pictureShown(); }));
    ASSERT_TRUE(pumpUntil([&] { return other->shownChild() && other->shownChild()->get_name() == "empty_state_pending_icon"; }));
    EXPECT_FALSE(other->pictureShown());

    // The lock was given back: the next click opens the dialog again.
    widget->pickFiles();
    ASSERT_TRUE(pumpUntil([&] { return picker.calls().size() == 2; }));
}

// A choice above the limit is refused as a whole. Six photos, dropped or picked, leave no pending
// upload at all instead of the first five, and a notice says why.
TEST_F(EmptyStateTest, ARapidAssessmentTakesNoSixthPhoto) {
    auto* widget = open("basic");
    signIn();
    std::vector<std::string> six;
    for (int i = 0; i < 6; ++i) six.push_back("file://" + photoFile("p" + std::to_string(i) + ".png"));
    struct Case {
        const char* name;
        std::function<void()> add;
    };
    const std::vector<Case> cases{
        {"dropped", [&] { widget->filesDropped(six); }},
        {"picked",
         [&] {
             std::vector<std::string> paths;
             for (const auto& uri : six) paths.push_back(uri.substr(7));
             picker.script(testing_support::ScriptedFileSelector::selected(paths));
             tap("empty_state_drop_zone");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.add();
        ASSERT_TRUE(pumpUntil([&] { return find("view-notice") != nullptr; }));
        EXPECT_EQ(text("view-notice-title"), "Image limit reached");
        EXPECT_EQ(text("view-notice-message"), "Only 5 images are allowed for rapid assessment.");
        // The notice is closed in each round, or the next one would find the old notice and pass
        // without its own.
        tap("view-notice-ok");
        settle();
        EXPECT_EQ(find("view-notice"), nullptr);
        EXPECT_TRUE(pending().empty());
    }
    // Five fit.
    six.pop_back();
    widget->filesDropped(six);
    ASSERT_TRUE(pumpUntil([&] { return pending().size() == 5; }));
    EXPECT_EQ(find("view-notice"), nullptr);
}

// One attach through a picker: what is ticked (none: cancelled), the server's status and the toast (null: none).
struct AttachCase {
    const char* name;
    std::vector<std::string> tick;
    int status;
    const char* toast;
};

// Sends the button's flow through the dialog to the server for four outcomes: cancelled, one
// visit, two visits and a refusal.
TEST_F(EmptyStateTest, AttachSiteVisitOffersTheOthersAndReportsTheOutcome) {
    backend.on("GET", "/go-api/inspections",
               Reply::json(200, Json::object({{"records", Json::array({Json::object({{"id", "v1"}, {"title", "North wing"}}),
                                                                        Json::object({{"id", "v2"}, {"title", "Loft"}})})}})));
    Reply attachReply = Reply::json(200, Json::object({{"records", Json::array()}}));
    // The handler reads attachReply by reference when a request comes in, so each case can change
    // the answer without registering the route again.
    backend.on("POST", "/go-api/assessments/:id/inspections/attach",
               [&](const LoggedRequest&) { return attachReply; });
    const std::vector<AttachCase> cases{
        {"cancelled", {}, 200, nullptr},
        {"one", {"v2"}, 200, "Site visit attached"},
        {"two", {"v1", "v2"}, 200, "2 site visits attached"},
        {"refused", {"v1"}, 500, "Could not attach site visits: attach down"},
    };
    auto* widget = open("damageAssessment");
    signIn();
    // A second press while the first is under way: one list request, one dialog.
    auto first = widget->attachSiteVisits();
    auto second = widget->attachSiteVisits();
    // The refused second call is finished on return, without waiting for the dialog, while the
    // first stays open until the dialog is cancelled.
    EXPECT_TRUE(second.isDone());
    ASSERT_TRUE(pumpUntil([&] { return find("attach-inspection-v1") != nullptr; }));
    settle();
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/inspections").size(), 1u);
    EXPECT_EQ(testing_support::findAllByName(*window, "site_visit_attach_dialog").size(), 1u);
    tap("site_visit_attach_cancel");
    ASSERT_TRUE(pumpUntil([&] { return first.isDone(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attachReply = c.status == 200 ? Reply::json(200, Json::object({{"records", Json::array()}}))
                                      : Reply::json(c.status, Json::object({{"detail", "attach down"}}));
        // The backend's log grows over the cases, so a case is judged by the difference: one
        // request more after a confirm, none after a cancel.
        const auto attachesBefore = backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach").size();
        tap("empty_state_attach_site_visit");
        ASSERT_TRUE(pumpUntil([&] { return find("attach-inspection-v1") != nullptr; }));
        // Only the visits not on this assessment are asked for.
        const auto lists = backend.requestsTo("GET", "/go-api/inspections");
        ASSERT_FALSE(lists.empty());
        EXPECT_EQ(lists.back().queryValue("notOn"), std::optional<std::string>("a1"));
        // With nothing ticked there is nothing to attach, so the confirm button starts out
        // insensitive and the ticks below have to enable it.
        EXPECT_FALSE(find("site_visit_attach_confirm")->is_sensitive());
        for (const auto& id : c.tick) tap("attach-inspection-" + id);
        tap(c.tick.empty() ? "site_visit_attach_cancel" : "site_visit_attach_confirm");
        if (c.toast) {
            // The messages of the cases all differ, so a toast left from an earlier round cannot
            // satisfy this wait.
            ASSERT_TRUE(pumpUntil([&] {
                clock->advance(engine::milliseconds(100));
                return toasted(c.toast);
            }));
            const auto attaches = backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach");
            ASSERT_EQ(attaches.size(), attachesBefore + 1);
            // The body carries the ids in the order they were ticked, {"v1", "v2"} in the case of
            // two.
            EXPECT_EQ(Json::parse(attaches.back().body)["recordIds"], Json(c.tick));
        } else {
            settle();
            EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach").size(), attachesBefore);
        }
        EXPECT_EQ(find("site_visit_attach_dialog"), nullptr);
    }
    EXPECT_TRUE(logged("warn", "Attach inspections failed: ServerError: attach down"));
}

// Picks photos of another assessment and attaches them to this one. The photo whose stored object
// is already here must not be offered, and the toast must give the number attached.
TEST_F(EmptyStateTest, AttachFromAssessmentsLeavesOutPresentPhotosAndCountsWhatWasAttached) {
    auto photo = [](const std::string& id, const std::string& object) {
        return Json::object({{"id", id}, {"name", "Photo " + id},
                             {"image", Json::object({{"id", object}, {"bucket", "b"}, {"key", "k-" + object}})}});
    };
    backend.on("POST", "/go-api/assessments",
               Reply::json(200, Json::array({Json::object({{"id", "a1"}, {"name", "This one"}}),
                                             Json::object({{"id", "b"}, {"name", "Other"}})})));
    backend.on("GET", "/go-api/assessments/b/files",
               Reply::json(200, Json::object({{"images", Json::array({photo("b1", "o1"), photo("b2", "o2"),
                                                                       photo("b3", "o3"), photo("b4", "o4")})},
                                              {"files", Json::array()}})));
    int createStatus = 201;
    int created = 0;
    // Answers by createStatus as it stands at the time of the request. Each record made gets its
    // own id, new-1, new-2 and so on, so three attached photos stay three records.
    backend.on("POST", "/go-api/assessment-images", [&](const LoggedRequest& request) {
        if (createStatus != 201) return Reply::json(createStatus, Json::object({{"detail", "refused"}}));
        // The record as the server keeps it: its stored object in full.
        Json body = Json::parse(request.body);
        body["id"] = "new-" + std::to_string(++created);
        body["image"] = Json::object({{"id", "o"}, {"bucket", "b"}, {"key", "k"}});
        return Reply::json(201, body);
    });
    const std::vector<AttachCase> cases{
        {"cancelled", {}, 201, nullptr},
        {"one", {"b2"}, 201, "1 image attached"},
        {"three", {"b2", "b3", "b4"}, 201, "3 images attached"},
        {"every one refused", {"b3"}, 500, nullptr},
    };
    auto* widget = open("damageAssessment");
    signIn();
    // A second press while the picker shows opens no second one.
    auto first = widget->attachImages();
    auto second = widget->attachImages();
    EXPECT_TRUE(second.isDone());
    ASSERT_TRUE(pumpUntil([&] { return find("image_picker_row_toggle_b") != nullptr; }));
    settle();
    EXPECT_EQ(testing_support::findAllByName(*window, "image_picker_row_toggle_b").size(), 1u);
    tap("image_picker_cancel");
    ASSERT_TRUE(pumpUntil([&] { return first.isDone(); }));
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    // Already here: its stored object is not offered again.
    auto present = std::make_shared<vondi::AssessmentImage>("i1");
    // Shares the object id o1 with photo b1 of the other assessment, while the image ids i1 and b1
    // differ. The match is therefore made on the stored object.
    present->image = vondi::S3Object::fromJson(Json::object({{"id", "o1"}, {"bucket", "b"}, {"key", "k-o1"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the images back to that single one in each round, replacing whatever the attaches
        // of the round before added.
        controller->setState(controller->state().copyWith({.images = std::vector<vondi::AssessmentImagePtr>{present}}));
        createStatus = c.status;
        const auto toastsBefore = toasts().size();
        tap("empty_state_attach_images");
        ASSERT_TRUE(pumpUntil([&] { return find("image_picker_row_toggle_b") != nullptr; }));
        tap("image_picker_row_toggle_b");
        ASSERT_TRUE(pumpUntil([&] {
            clock->advance(engine::milliseconds(100));
            return find("image_picker_tick_b2") != nullptr;
        }));
        EXPECT_EQ(find("image_picker_tick_b1"), nullptr);
        for (const auto& id : c.tick) tap("image_picker_tick_" + id);
        tap(c.tick.empty() ? "image_picker_cancel" : "image_picker_attach");
        if (c.toast) {
            ASSERT_TRUE(pumpUntil([&] {
                clock->advance(engine::milliseconds(100));
                return toasted(c.toast);
            }));
        } else if (!c.tick.empty()) {
            ASSERT_TRUE(pumpUntil([&] {
                clock->advance(engine::milliseconds(100));
                // A round in which the server refuses everything shows no toast, so the log record
                // is the sign that it is over.
                for (const Json& record : logs->bufferedRecords()) {
                    if (record.dump().find("Failed to attach assessment images") != std::string::npos) return true;
                }
                return false;
            }));
        }
        settle();
        // Counts instead of searching for a text, which also catches a toast that should not have
        // appeared in the cancelled and refused rounds.
        EXPECT_EQ(toasts().size(), toastsBefore + (c.toast ? 1 : 0));
    }
}

}  // namespace
}  // namespace assessment_views_testing
