// Files dropped onto the photo panel through scripted drop events, over a
// loopback backend on a virtual clock: which files upload, the toasts and the
// limit dialog, the overlay, uploads side by side, and the pending section.
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/screens/assessments/widgets/grouped_image_panel_drop.h"

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "engine/async/clock.h"
#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace quillory::dialog_testing {
namespace {

using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::tap;
using Type = drop_target::DropEvent::Type;

// Feeds drop events into a stream put in place of the platform's drop source and follows what the
// panel does with them. The fixture installs that stream and the HTTP handlers before the window
// opens; a test then shows the panel, adds events and watches the detail state, the widgets and
// the backend's request log. A new file passes a hash lookup, an upload intent, a PUT of its
// bytes, a record for the stored object and at last a photo record, and the tests count photo
// records to tell that an upload is complete. Setting holdUploads stops that chain at the PUT,
// which keeps entries pending while they are inspected. Tests that hold uploads set it back to
// false and release them before they end.
class ScriptedDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

class ImageDropTest : public DialogTest {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<ScriptedDrops> drops = std::make_shared<ScriptedDrops>();
    // Managed by GTK and owned by its parent box. It is null before show, and has to be cleared by
    // a test that removes the panel.
    GroupedImagePanel* panel = nullptr;
    // Its id has to match the "a1" used for the detail provider below. The panel and holdState
    // share this one object, so changing the category here also changes what the panel sees.
    vondi::AssessmentPtr assessment = std::make_shared<vondi::Assessment>("a1");
    std::string dir;
    int createdPhotos = 0;
    // Read each time a PUT arrives. Setting it to false lets later requests through, but those
    // already held still wait for releasePending.
    bool holdUploads = false;
    // Pending uploads in the state, with previews, when the first upload request came.
    std::optional<std::size_t> pendingAtFirstRequest;
    std::size_t previewsAtFirstRequest = 0;

    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) return;
        // Has to be in place before the panel is built, so that the panel listens to this stream
        // and not to another drop source.
        drop_target::DropTargetPlatform::setInstance(drops);
        // GLib replaces the six X characters with a unique ending and hands back a string that the
        // caller frees, hence the copy into dir followed by g_free.
        gchar* made = g_dir_make_tmp("image-drop-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        // Answering 404 makes each file look new, so its bytes have to be uploaded. The lookup is
        // also the first request of an upload, which makes it the place to record once how many
        // entries and previews were already in the state.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", [this](const LoggedRequest&) {
            if (!pendingAtFirstRequest) {
                const auto& pending = detailState().pendingUploads;
                pendingAtFirstRequest = pending.size();
                for (const auto& upload : pending) previewsAtFirstRequest += upload.previewBytes ? 1 : 0;
            }
            return Reply::json(404, Json::object({{"error", "none"}}));
        });
        // The proxy mode sends the bytes through the PUT handler below, which keeps them on the
        // loopback backend where a test can hold and measure them.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "b"},
                                                  {"key", "content/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash",
                   [this](const LoggedRequest&) { return holdUploads ? Reply::never() : Reply::empty(200); });
        // Sends the record back with an id made from its key, so a key of content/abc gives
        // obj-content/abc. The photo request that follows refers to this id.
        backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            record["id"] = "obj-" + record.value("key", std::string("x"));
            return Reply::json(201, record);
        });
        backend.on("POST", "/go-api/assessment-images/:id/analyze", Reply::json(200, Json::object()));
        backend.on("POST", "/go-api/assessment-images", [this](const LoggedRequest& request) {
            Json photo = Json::parse(request.body);
            photo["id"] = "img-" + std::to_string(++createdPhotos);
            // The image is reduced to the stored object's id and fixed bucket and key values,
            // giving the reply the shape of a photo with a stored file.
            photo["image"] = Json::object({{"id", photo["image"]["id"]}, {"bucket", "b"}, {"key", "k"}});
            return Reply::json(201, photo);
        });
        backend.on("GET", "/go-api/assessments/:id/damage-items",
                   Reply::json(200, Json::object({{"damageItems", Json::array()}})));
        backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results", Reply::json(200, Json::array()));
        openWindow();
    }
    void TearDown() override {
        // Puts a fresh, silent source in place before the window goes, so nothing built later
        // listens to this test's stream.
        drop_target::DropTargetPlatform::setInstance(std::make_shared<ScriptedDrops>());
        DialogTest::TearDown();
        // The name is empty when SetUp was skipped before a directory was made, and then there is
        // nothing to remove.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Refers to the state held by the container. Code that wants to change it, or to keep a
    // snapshot while uploads go on, takes a copy first.
    const AssessmentDetailState& detailState() { return container->read(assessmentDetailProvider("a1")); }
    std::shared_ptr<AssessmentDetailController> controller() {
        return container->read(assessmentDetailControllerProvider("a1").notifier());
    }

    GroupedImagePanel& show() {
        // The test watches the state itself before the panel exists, so the panel is not its only
        // watcher.
        watch(assessmentDetailProvider("a1"));
        GroupedImagePanelInputs in;
        in.assessment = assessment;
        auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        // The fixed size makes room for two columns of pending tiles. The wait below checks for at
        // least 400 of these 420 pixels, because panelPoint depends on a finished layout.
        frame->set_size_request(420, 700);
        panel = Gtk::manage(new GroupedImagePanel(screenRef(), std::move(in)));
        frame->pack_start(*panel, true, true);
        content->pack_start(*frame, false, false);
        content->show_all();
        // The window is laid out by the display: drops are placed by the panel's position.
        pumpUntil([&] { return panel->get_mapped() && panel->get_allocated_width() >= 400; });
        settle();
        return *panel;
    }
    void settle() {
        for (int i = 0; i < 4; ++i) testing_support::pumpUntilIdle();
    }
    // Writes at most 16 real bytes and sets the length afterwards. A size of 0 gives an empty
    // file, the default gives "xxxxx", and 51 MiB gives 16 bytes followed by a hole. The stream is
    // a temporary that closes at the end of its statement, so the bytes are on file before the
    // resize.
    std::string file(const std::string& name, std::uintmax_t size = 5) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(std::min<std::uintmax_t>(size, 16), 'x');
        // Sparse beyond the first bytes: a large file costs no disk.
        std::filesystem::resize_file(path, size);
        return path;
    }
    // A small real photo, so its preview decodes.
    std::string pngFile(const std::string& name) {
        // Each call draws the same 40 by 30 picture, so files made here differ in name alone and
        // tests tell their uploads apart by name.
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
        gdk_pixbuf_fill(pixbuf, 0x3366aaff);
        const std::string path = dir + "/" + name;
        gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(pixbuf);
        return path;
    }
    // Takes a point 40 pixels inside the panel and converts it to window coordinates, the ones the
    // events carry. The panel has to be laid out for this, which show has waited for.
    std::pair<double, double> panelPoint() {
        int x = 0, y = 0;
        panel->translate_coordinates(*window, 40, 40, x, y);
        return {double(x), double(y)};
    }
    // Sends leave before drop, so the panel must accept dropped files after it has already been
    // told that the drag went away. Other tests send the drop straight after the enter to cover
    // that order too.
    void drop(std::vector<std::string> paths) {
        auto [x, y] = panelPoint();
        drops->controller.add({Type::enter, x, y, {}});
        drops->controller.add({Type::leave, 0, 0, {}});
        drops->controller.add({Type::drop, x, y, std::move(paths)});
        settle();
    }
    // The log covers the whole test, so a caller passes the count taken before its drop to get the
    // names of its own photos, in the order their requests arrived.
    std::vector<std::string> createdNames(std::size_t from) {
        std::vector<std::string> out;
        const auto created = backend.requestsTo("POST", "/go-api/assessment-images");
        for (std::size_t i = from; i < created.size(); ++i) out.push_back(Json::parse(created[i].body).value("name", ""));
        return out;
    }
    std::size_t createdCount() { return backend.requestsTo("POST", "/go-api/assessment-images").size(); }

    // Toasts show one at a time and leave with the clock: every text seen, in order.
    std::vector<std::string> seen;
    void noteToasts() {
        for (const auto& text : toastTexts())
            if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
    }
    // The notice is recognised by its OK button, which is also what the tests tap to close it.
    bool noticeOpen() { return exists("view-notice-ok"); }
    // Runs the clock until each toast in texts was seen and, with a dialog expected, it is open.
    bool waitFor(const std::vector<std::string>& texts, bool dialog) {
        return pumpUntil([&] {
            noteToasts();
            bool all = true;
            for (const auto& text : texts) all = all && std::find(seen.begin(), seen.end(), text) != seen.end();
            if (all && (!dialog || noticeOpen())) return true;
            clock->advance(std::chrono::milliseconds(500));
            return false;
        });
    }
    // Lets queued toasts run out, at most eight rounds of six seconds, and then forgets the texts.
    // Without this a text left from one case could satisfy the next.
    void clearToasts() {
        for (int i = 0; i < 8 && !toastTexts().empty(); ++i) {
            clock->advance(std::chrono::seconds(6));
            settle();
        }
        seen.clear();
    }
    // Replaces the photos and pending entries with plain fillers and leaves the rest of the state
    // as it was. The category is set first, so the panel already sees the right kind of assessment
    // when the new state reaches it. A call with 3, 1 and true leaves a rapid assessment with four
    // places taken.
    void holdState(std::size_t images, std::size_t pending, bool rapid) {
        assessment->category = rapid ? "BASICASSESSMENT" : "DAMAGE";
        auto held = detailState();
        held.images.clear();
        for (std::size_t i = 0; i < images; ++i) held.images.push_back(std::make_shared<vondi::AssessmentImage>("p" + std::to_string(i)));
        held.pendingUploads.clear();
        for (std::size_t i = 0; i < pending; ++i) {
            PendingImageUpload busy;
            busy.id = "busy-" + std::to_string(i);
            held.pendingUploads.push_back(busy);
        }
        controller()->setState(held);
        settle();
    }
};

TEST_F(ImageDropTest, DroppedFilesUploadTheImagesAndNameTheRest) {
    show();
    struct Row {
        const char* name;
        std::vector<std::string> files;  // "name", "name:size", or an absolute path taken as it is
        bool rapid;
        std::size_t images, pending;
        std::vector<std::string> toasts;  // in the order shown
        bool limitDialog;
        std::vector<std::string> uploaded;
    };
    constexpr std::uintmax_t MiB = 1024 * 1024;
    // The rapid rows show a limit of five that counts photos and pending uploads together. With 3
    // + 1 taken, one file makes five and goes through, while two make six and both are refused,
    // not just the second. File types go by the last extension without regard to case: b.HEIC is
    // an image, a.tar.gz and README are not.
    const std::vector<Row> rows = {
        {"a photo and a document", {"IMG_1.JPG", "notes.pdf"}, false, 0, 0,
         {"notes.pdf is not an image. Use the Files tab to upload documents."}, false, {"IMG_1.JPG"}},
        {"three documents", {"a.pdf", "b.pdf", "c.pdf"}, false, 0, 0,
         {"3 non-image files skipped. Use the Files tab to upload documents."}, false, {}},
        {"no extension, two extensions, upper case", {"README", "a.tar.gz", "b.HEIC"}, false, 0, 0,
         {"2 non-image files skipped. Use the Files tab to upload documents."}, false, {"b.HEIC"}},
        {"rapid, two over the limit", {"x.jpg", "y.png"}, true, 3, 1, {}, true, {}},
        {"rapid, one fits", {"z.webp"}, true, 3, 1, {}, false, {"z.webp"}},
        {"rapid at the limit: the toast, then the dialog", {"w.jpg", "plan.pdf"}, true, 5, 0,
         {"plan.pdf is not an image. Use the Files tab to upload documents."}, true, {}},
        {"an empty and an oversized file are left out", {"empty.jpg:0", "big.png:" + std::to_string(51 * MiB), "ok.gif"},
         false, 0, 0,
         {"empty.jpg could not be uploaded: no accessible data.",
          "big.png could not be uploaded: too large (51.0 MB > 50.0 MB)."},
         false, {"ok.gif"}},
        {"an unreadable path", {"/no/such/dir/gone.png", "fine.bmp"}, false, 0, 0,
         {"gone.png could not be uploaded: the file could not be read."}, false, {"fine.bmp"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one window, one backend and one state, so each starts by clearing toasts,
        // resetting the state and noting how many photos exist already.
        clearToasts();
        holdState(row.images, row.pending, row.rapid);
        const std::size_t before = createdCount();
        std::vector<std::string> paths;
        for (const auto& given : row.files) {
            if (given.starts_with("/")) {
                paths.push_back(given);
                continue;
            }
            // "empty.jpg:0" becomes a file called empty.jpg with no bytes; a name without a colon
            // gets the default size. Absolute paths were passed on above without creating a file,
            // which is what makes them unreadable.
            const auto colon = given.find(':');
            paths.push_back(colon == std::string::npos ? file(given) : file(given.substr(0, colon), std::stoull(given.substr(colon + 1))));
        }
        drop(paths);
        ASSERT_TRUE(waitFor(row.toasts, row.limitDialog));
        // Compares the first toasts with the expected ones, in order. The min keeps the range
        // valid when fewer were seen, and further texts after the expected ones are not looked at.
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + std::min(seen.size(), row.toasts.size())), row.toasts);
        if (row.limitDialog) {
            tap(named("view-notice-ok"));
            settle();
        }
        // A row with uploads waits until enough photos exist. The exact comparison below, after
        // another settle, then catches a file that should have been left out.
        if (!row.uploaded.empty()) ASSERT_TRUE(pumpUntil([&] { return createdCount() >= before + row.uploaded.size(); }));
        settle();
        EXPECT_EQ(createdNames(before), row.uploaded);
    }
}

TEST_F(ImageDropTest, TheOverlayShowsWhileFilesAreOverThePanel) {
    show();
    EXPECT_FALSE(panel->isDraggingFiles());
    EXPECT_FALSE(named("image_panel_drop_overlay").get_visible());
    auto [x, y] = panelPoint();
    drops->controller.add({Type::enter, x, y, {}});
    settle();
    EXPECT_TRUE(panel->isDraggingFiles());
    // Being mapped is stricter than being visible: the overlay has to be on screen, with its
    // parents shown as well.
    EXPECT_TRUE(named("image_panel_drop_overlay").get_mapped());
    EXPECT_EQ(text("image_panel_drop_title"), "Drop images to upload");
    drops->controller.add({Type::leave, 0, 0, {}});
    settle();
    EXPECT_FALSE(named("image_panel_drop_overlay").get_visible());
    drops->controller.add({Type::enter, x, y, {}});
    settle();
    // No leave is sent this time, so the drop itself has to end the drag state and hide the
    // overlay.
    drops->controller.add({Type::drop, x, y, {file("late.png")}});
    settle();
    EXPECT_FALSE(panel->isDraggingFiles());
    EXPECT_FALSE(named("image_panel_drop_overlay").get_visible());
    // The drop's upload outlives the test otherwise, and lands on the next one's server.
    ASSERT_TRUE(pumpUntil([&] { return createdCount() == 1; }));
}

// The panel goes while the dropped files are still being read: the uploads go on, no toast follows.
TEST_F(ImageDropTest, ADropOutlivesThePanel) {
    show();
    auto [x, y] = panelPoint();
    drops->controller.add({Type::enter, x, y, {}});
    ASSERT_TRUE(pumpUntil([&] { return panel->isDraggingFiles(); }));
    drops->controller.add({Type::drop, x, y, {pngFile("kept.png"), file("notes.pdf")}});
    // The drag flag falls when the panel has taken the drop. That is the moment to remove the
    // panel: earlier the drop might not have reached it, later the files might already be through.
    ASSERT_TRUE(pumpUntil([&] { return !panel->isDraggingFiles(); }));
    // The box gives up its managed child and GTK may destroy it, so the pointer is cleared at once
    // and must not be used after this.
    panel->get_parent()->remove(*panel);
    panel = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return createdCount() == 1; }));
    settle();
    EXPECT_EQ(createdNames(0), std::vector<std::string>{"kept.png"});
    noteToasts();
    // The document's toast may or may not have been shown before the panel went, so both outcomes
    // pass. Any other text fails.
    EXPECT_TRUE(seen.empty() || seen == std::vector<std::string>{"notes.pdf is not an image. Use the Files tab to upload documents."});
}

TEST_F(ImageDropTest, UploadsStartAtOnceAndRunSideBySide) {
    show();
    // Set before the drop, so that neither PUT can finish before the two have been seen waiting
    // together.
    holdUploads = true;
    drop({pngFile("one.png"), pngFile("two.png")});
    // Both uploads are in the state, with previews, before the first request; both bodies go out together.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 2; }));
    // These numbers were recorded by the hash lookup, the first step of an upload, and not read
    // now, when both entries would be there in any case.
    EXPECT_EQ(pendingAtFirstRequest, 2u);
    EXPECT_EQ(previewsAtFirstRequest, 2u);
    EXPECT_EQ(text("image_panel_pending_count"), "2 images");
    holdUploads = false;
    backend.releasePending(Reply::empty(200));
    ASSERT_TRUE(pumpUntil([&] { return createdCount() == 2; }));
}

// Two drops close together on a rapid assessment holding three photos: the
// first holds its two places while its files are read, so the second is
// refused; a file the first leaves out gives its place back.
TEST_F(ImageDropTest, DropsBackToBackShareTheRapidLimit) {
    show();
    // Three of the five places are taken. The first drop reserves two and makes five, so r2.png
    // would be the sixth and brings the notice. Once gone.png has failed, four are taken and
    // r3.png fits.
    holdState(3, 0, true);
    // Keeps r1.png pending, so that it still takes its place as an upload when the third drop is
    // counted.
    holdUploads = true;
    auto [x, y] = panelPoint();
    const std::vector<std::string> first = {pngFile("r1.png"), "/no/such/dir/gone.png"};
    // The events are added without pumping in between, so the second drop arrives before the files
    // of the first have been read.
    drops->controller.add({Type::enter, x, y, {}});
    drops->controller.add({Type::drop, x, y, first});
    drops->controller.add({Type::enter, x, y, {}});
    drops->controller.add({Type::drop, x, y, {pngFile("r2.png")}});
    ASSERT_TRUE(waitFor({"gone.png could not be uploaded: the file could not be read."}, true));
    tap(named("view-notice-ok"));
    settle();
    // Reads the names from the entries' files. The fillers of holdState have no file, which is
    // fine here because this test asks for none of them.
    auto pendingNames = [&] {
        std::vector<std::string> names;
        for (const auto& upload : detailState().pendingUploads) names.push_back(upload.file->name());
        return names;
    };
    ASSERT_TRUE(pumpUntil([&] { return pendingNames().size() == 1; }));
    EXPECT_EQ(pendingNames(), std::vector<std::string>{"r1.png"});

    drop({pngFile("r3.png")});
    ASSERT_TRUE(pumpUntil([&] { return pendingNames().size() == 2; }));
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"r1.png", "r3.png"}));
    EXPECT_FALSE(noticeOpen());
    // The held uploads end here: left held, one was retried into the next case's service.
    holdUploads = false;
    backend.releasePending(Reply::empty(200));
    ASSERT_TRUE(pumpUntil([&] { return createdCount() == 2; }));
}

// A drawing's tile shows it rendered from its bytes; a broken one keeps the image icon.
TEST_F(ImageDropTest, DroppedDrawingsShowTheirPreview) {
    show();
    holdUploads = true;
    const std::string plan = dir + "/plan.svg";
    std::ofstream(plan) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">)"
                           R"(<rect width="40" height="30" fill="#3366aa"/></svg>)";
    // A drawing whose text would hold the worker for seconds goes without a
    // preview, and the photo behind it still gets its own.
    const std::string essay = dir + "/essay.svg";
    {
        std::ofstream out(essay);
        out << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><text y="10">)";
        for (int i = 0; i < 2000; ++i) out << "lorem ipsum ";
        out << "</text></svg>";
    }
    // broken.svg holds five plain characters and no drawing. The order matters: after.png comes
    // behind both the broken and the heavy file, so its preview shows that neither blocks the ones
    // after it.
    drop({plan, file("broken.svg"), essay, pngFile("after.png")});
    ASSERT_TRUE(pumpUntil([&] { return detailState().pendingUploads.size() == 4; }));
    // A copy, so the ids and previews can still be compared after the uploads have ended and left
    // the state.
    const auto pending = detailState().pendingUploads;
    EXPECT_TRUE(pending[0].previewBytes.has_value());
    EXPECT_FALSE(pending[1].previewBytes.has_value());
    EXPECT_FALSE(pending[2].previewBytes.has_value());
    EXPECT_TRUE(pending[3].previewBytes.has_value());
    auto shown = [&](const PendingImageUpload& upload) {
        return named<vondi::CachedS3Image>("pending_upload_photo_" + upload.id).pictureShown();
    };
    ASSERT_TRUE(pumpUntil([&] { return shown(pending[0]); }));
    settle();
    EXPECT_FALSE(shown(pending[1]));
    // Nothing waits behind the drawing left without a preview: every upload ends.
    holdUploads = false;
    backend.releasePending(Reply::empty(200));
    ASSERT_TRUE(pumpUntil([&] { return createdCount() == 4; }));
    // The uploads run side by side and may finish in any order, so the names are sorted before
    // they are compared.
    std::vector<std::string> names = createdNames(0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"after.png", "broken.svg", "essay.svg", "plan.svg"}));
}

// A preview that never ends in time: the file uploads without one, read again
// while the worker still holds the first copy.
TEST_F(ImageDropTest, ASlowPreviewIsLeftOutAndTheFileStillUploads) {
    // Blocks the preview worker until the test lets it go. It is held by shared pointer from the
    // preview maker as well, so a worker that is still waking up does not outlive the mutex it
    // uses.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        // Written on the worker and read by the test's polling without the mutex, hence atomic.
        std::atomic<bool> entered = false;
        void release() {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    // Runs on every way out, including a failed ASSERT, which returns from the test. The gate is
    // opened first so that the worker can finish, and then the normal preview maker is put back
    // for later tests.
    struct Restore {
        std::shared_ptr<Gate> gate;
        ~Restore() {
            gate->release();
            setDroppedPreviewMakerForTesting({});
        }
    } restore{gate};
    setDroppedPreviewMakerForTesting([gate](const std::string&, const vondi::Bytes&) -> std::optional<vondi::Bytes> {
        gate->entered = true;
        std::unique_lock lock(gate->mutex);
        // The condition is checked under the lock, so a release that came before the wait is not
        // missed and a spurious wake-up goes back to sleep.
        gate->opened.wait(lock, [&] { return gate->open; });
        return vondi::Bytes{1, 2, 3};
    });
    show();
    const std::string photo = pngFile("slow.png");
    drop({photo});
    // The wait starts once the file is read: its clock is the one advanced here.
    ASSERT_TRUE(pumpUntil([&] { return gate->entered.load(); }));
    // A file enters the state once its preview is ready or given up, so nothing is pending while
    // the worker is blocked.
    EXPECT_TRUE(detailState().pendingUploads.empty());
    // Four seconds are enough to end the wait for the preview. The gate is still closed at this
    // point, so the upload that follows cannot have waited for the worker.
    clock->advance(std::chrono::seconds(4));
    ASSERT_TRUE(pumpUntil([&] { return createdCount() == 1; }));
    EXPECT_EQ(createdNames(0), std::vector<std::string>{"slow.png"});
    std::vector<std::size_t> sent;
    for (const auto& request : backend.requests())
        if (request.method == "PUT") sent.push_back(request.body.size());
    // One PUT with the full size of the file: the bytes were sent whole and once, although the
    // first copy is still with the worker.
    EXPECT_EQ(sent, std::vector<std::size_t>{std::filesystem::file_size(photo)});
}

TEST_F(ImageDropTest, ThePendingSectionShowsEachPhaseAndRetries) {
    show();
    EXPECT_FALSE(named("image_panel_pending_uploads").get_visible());
    // Makes an entry in a chosen phase without starting an upload. With withResult it also carries
    // its finished photo, which is the case the section leaves out.
    auto upload = [](const std::string& id, ImageUploadPhase phase, bool withResult = false) {
        PendingImageUpload out;
        out.id = id;
        out.file = vondi::LocalPlatformFile::fromBytes(vondi::Bytes{1, 2, 3}, id + ".jpg");
        out.phase = phase;
        if (withResult) out.result = std::make_shared<vondi::AssessmentImage>("img-" + id);
        return out;
    };
    // Puts the given entries in place of the pending ones and keeps the rest of the state. Nothing
    // runs behind them, so they stay in their phase until the test acts.
    auto setPending = [&](std::vector<PendingImageUpload> pending) {
        auto held = detailState();
        held.pendingUploads = std::move(pending);
        controller()->setState(held);
        settle();
    };
    setPending({upload("u1", ImageUploadPhase::uploading)});
    EXPECT_TRUE(named("image_panel_pending_uploads").get_mapped());
    EXPECT_EQ(text("image_panel_pending_title"), "Uploading");
    EXPECT_EQ(text("image_panel_pending_count"), "1 image");
    EXPECT_EQ(text("pending_upload_status_u1"), "Uploading...");
    // The section fits a 160 px pane inside the list's 12 px padding.
    int least = 0, natural = 0;
    named("image_panel_pending_card").get_preferred_width(least, natural);
    // 160 less 12 on either side leaves 136 pixels as the widest minimum the card may ask for.
    EXPECT_LE(least, 160 - 2 * 12);

    setPending({upload("u1", ImageUploadPhase::uploading), upload("u2", ImageUploadPhase::analyzing, true),
                upload("u3", ImageUploadPhase::analyzing), upload("u4", ImageUploadPhase::completed),
                upload("u5", ImageUploadPhase::error)});
    // Only those without a result are shown, in list order.
    EXPECT_EQ(text("image_panel_pending_count"), "4 images");
    EXPECT_FALSE(exists("pending_upload_u2"));
    EXPECT_EQ(text("pending_upload_status_u3"), "Analyzing...");
    EXPECT_TRUE(exists("pending_upload_done_u4"));
    EXPECT_EQ(text("pending_upload_status_u5"), "Error");
    EXPECT_EQ(text("pending_upload_retry_label_u5"), "Retry");
    // The section is built anew on each change: the grid is looked up each time.
    auto indexOf = [&](const std::string& name) {
        auto& grid = named<Gtk::Grid>("image_panel_pending_grid");
        auto& tile = named(name);
        // The width is taken from the grid itself: a child in the second cell of the first row
        // means two columns.
        const int columns = grid.get_child_at(1, 0) ? 2 : 1;
        return grid.child_property_top_attach(tile).get_value() * columns +
               grid.child_property_left_attach(tile).get_value();
    };
    // Two columns at this width, laid out once the grid knows it.
    ASSERT_TRUE(pumpUntil([&] { return named<Gtk::Grid>("image_panel_pending_grid").get_child_at(1, 0) != nullptr; }));
    const int place = indexOf("pending_upload_u5");
    // The shown tiles are u1, u3, u4 and u5. The last one is in the second row and second column,
    // which gives 1 * 2 + 1 = 3.
    EXPECT_EQ(place, 3);

    // Holds the retried upload at its PUT, so the tile can be checked while it is uploading and a
    // second retry finds the first still running.
    holdUploads = true;
    // A rebuilt section leaves its old widgets until an idle turn: press the one shown.
    // Pressed through its own signal: the section is rebuilt on every state change, so a
    // pointer tap can land on a tile being replaced.
    ASSERT_TRUE(pumpUntil([&] { return findAllByName(*window, "pending_upload_retry_u5").size() == 1; }));
    named<Gtk::Button>("pending_upload_retry_u5").clicked();
    // Waits until a single status label is left, since the old tile and its replacement can exist
    // together for a moment. The message after it prints the label count, the text and the pending
    // requests when the wait fails.
    ASSERT_TRUE(pumpUntil([&] {
        return findAllByName(*window, "pending_upload_status_u5").size() == 1 &&
               text("pending_upload_status_u5") == "Uploading...";
    })) << findAllByName(*window, "pending_upload_status_u5").size() << " "
        << (exists("pending_upload_status_u5") ? text("pending_upload_status_u5") : std::string("<none>")) << " "
        << backend.pendingCount();
    // A retry changes the entry where it stands and does not move it to the end of the list.
    EXPECT_EQ(indexOf("pending_upload_u5"), place);
    EXPECT_FALSE(exists("pending_upload_retry_u5"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // A second retry while it runs sends nothing more.
    testing_support::runUntilComplete(controller()->retryPendingUpload(assessment, "u5"));
    settle();
    EXPECT_EQ(backend.pendingCount(), 1u);
    // Counts the PUTs over the whole test. The entries set by hand never sent any, so the one
    // found belongs to the first retry.
    std::size_t puts = 0;
    for (const auto& request : backend.requests())
        if (request.method == "PUT" && request.path.starts_with("/go-api/s3-objects/upload-proxy/")) ++puts;
    EXPECT_EQ(puts, 1u);

    // With its photo the entry leaves the section.
    holdUploads = false;
    backend.releasePending(Reply::empty(200));
    ASSERT_TRUE(pumpUntil([&] { return !exists("pending_upload_u5"); }));
    // u1 was set by hand with no upload behind it, so it stays when u5 completes: finishing one
    // entry must not clear its neighbours.
    EXPECT_TRUE(exists("pending_upload_u1"));
    setPending({});
    EXPECT_FALSE(named("image_panel_pending_uploads").get_visible());
}

}  // namespace
}  // namespace quillory::dialog_testing
