// The tender page's operations, driven through the page's own members and
// the hooks its views call: uploads, drops, attaching, re-indexing,
// downloads, citations, jumps, summary events and edits, agent runs, the
// header's actions and line-item edits.

#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/screens/assessments/tests/views_fixture.h"
#include "app/core/routing/route_extras.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/assessments/tender/widgets/tender_header.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/screens/assessments/widgets/run_assessment_wording.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/report_renderer/anchored_edit.h"
#include "app/services/providers/run_delivery_provider.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/files/expand_dropped_items.h"

#include <gmock/gmock.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace assessment_views_testing {
namespace {

using quillory::TenderAssessmentDetailScreen;
using quillory::TenderDetailTab;

// Stands in for the platform's launcher and records each address instead of opening it. An address
// is recorded even when opens is false, so a test can tell a refused launch from one that was
// never tried.
class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        co_return opens;
    }
    engine::Future<bool> canLaunch(std::string) override { co_return opens; }
    std::vector<std::string> launched;
    bool opens = true;
};

// Builds a file record as the backend sends it. For id "f1" the stored object is "obj-f1" with key
// "k/f1", and that key shows up again in the signed address. With stored set to false the whole
// "file" member is left out, which gives a record that has a name but nothing to download.
Json fileJson(const std::string& id, const std::string& name, const std::string& status = "SUCCEEDED",
              bool stored = true) {
    Json file = Json::object({{"id", id}, {"name", name}, {"contentType", "application/pdf"}, {"status", status}});
    if (stored) file["file"] = Json::object({{"id", "obj-" + id}, {"bucket", "other-bucket"}, {"key", "k/" + id}});
    return file;
}

// The index requests' client, signed in without the identity service.
class FixedHttpClientController : public vondi::HttpClientController {
protected:
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> build() override {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("views-token")); };
        co_return std::make_shared<vondi::HttpClientWrapper>(token, token);
    }
};

// Opens the whole tender page against a scripted backend. The routes capture the fixture and look
// at its members when a request arrives, so a test changes the server's behaviour by assigning a
// member, before open() or between two requests. Page operations return futures, which run()
// drives to their end on the virtual clock.
class TenderActionsTest : public ViewsTest {
protected:
    Json record = Json::object(
        {{"id", "t1"},
         {"name", "School"},
         {"category", "tender"},
         {"userRoles", Json::array({Json::object({{"id", "r1"},
                                                  {"role", "OWNER"},
                                                  {"user", Json::object({{"id", "u1"}, {"email", "ann@site.test"}})}})})}});
    // Built from record while the fixture is constructed, so record has to be declared above it. A
    // later change to record does not reach this reply by itself: tests that change a field assign
    // the reply again.
    Reply assessmentReply = Reply::json(200, record);
    // What the files route lists. A registration through the POST route appends to it, so a reload
    // after an upload shows the new file.
    Json files = Json::array();
    Reply filesReply = Reply::json(200, Json());
    bool filesFail = false;
    // While set, a file registration gets no answer. That keeps an upload in progress until the
    // test clears the flag and releases the pending requests.
    bool holdRegistration = false;
    // Any value other than 200 makes the index route answer with that status and an error body.
    int indexStatus = 200;
    int created = 0;
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    testing_support::ScriptedFileSelector picker;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<engine::Router> router;
    // A temporary directory for this test alone. Upload tests need real files on disk, and
    // TearDown() removes the directory with all that was written into it.
    std::string dir;
    // The extras "/file-preview" was pushed with.
    std::vector<quillory::RouteExtraMap> previews;

    void SetUp() override {
        ViewsTest::SetUp();
        // A skip in the base's SetUp() only returns from that function, so it has to be checked
        // again here. Without this the lines below would use a fixture that was not fully set up.
        if (IsSkipped()) return;
        vondi::Preferences::setInstance(store);
        // The override is in the list before a test calls open() or openRouted(), whose start()
        // brings up the providers.
        extraOverrides.push_back(vondi::httpClientControllerProvider.overrideWith(
            [] { return std::make_shared<FixedHttpClientController>(); }));
        // The real selector is replaced by one that speaks to the scripted picker, so no file
        // dialog appears and a test decides what was picked and when. Like the launcher and the
        // preferences it is shared by the whole process and is reset in TearDown().
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        // The cache is shared by the whole process. An address kept from an earlier test could
        // otherwise be used instead of asking this test's download-url route.
        vondi::signedUrlCache().clear();
        gchar* made = g_dir_make_tmp("tender-actions-XXXXXX", nullptr);
        dir = made;
        // GLib hands over ownership of the string, so it is copied into dir and then freed with
        // g_free.
        g_free(made);
        // The handler looks at assessmentReply when the request comes in, so a test can change
        // what the next poll or refresh gets while the page is open.
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        backend.on("GET", "/go-api/assessments/:id/todos", Reply::json(200, Json::object({{"todos", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/project", Reply::json(200, Json::object({{"project", nullptr}})));
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            if (filesFail) return Reply::json(500, Json::object({{"error", "files down"}}));
            return Reply::json(200, Json::object({{"images", Json::array()}, {"files", files}}));
        });
        // The upload steps: content-addressed storage, then the file's registration and its index.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "not found"}})));
        // Answers with a key made from the file's hash and the mode "proxy", so the bytes go to
        // the upload-proxy route of this same backend. The lookup by hash above always says 404,
        // so no upload is cut short because its content is already stored.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "broker-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            // The object's id is taken from the first eight characters of the hash, so different
            // content normally gets a different id and the same content gets the same one.
            body["id"] = "obj-" + body["fileHash"].get<std::string>().substr(0, 8);
            return Reply::json(201, body);
        });
        backend.on("POST", "/go-api/assessments/:id/files", [this](const LoggedRequest& request) {
            if (holdRegistration) return Reply::never();
            Json body = Json::parse(request.body);
            // Registered files are numbered new-1, new-2 and so on, and start as QUEUED. The held
            // branch above returns before this point, so a held registration neither counts up nor
            // adds to files.
            Json file = fileJson("new-" + std::to_string(++created), body["name"].get<std::string>(), "QUEUED");
            files.push_back(file);
            return Reply::json(201, file);
        });
        backend.on("POST", "/go-api/assessment/:id/file/:file/index", [this](const LoggedRequest&) {
            return indexStatus == 200 ? Reply::json(200, Json::object())
                                      : Reply::json(indexStatus, Json::object({{"error", "no index"}}));
        });
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            // The signed address repeats what was asked for: key, disposition and file name. A
            // test can therefore check the request by looking at the address the launcher
            // received. The "sig" part gives the log checks a word to search for.
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + body.value("key", "") +
                                                     "?sig=secret&disposition=" + body.value("disposition", "") +
                                                     "&name=" + body.value("filename", "")},
                                         {"expiresIn", 3600}});
        });
    }

    void TearDown() override {
        // A routed page is left for "/home" first, so it is taken down while the backend and the
        // providers still exist. The router is released before the base fixture ends for the same
        // reason.
        if (router) {
            router->go("/home");
            settle();
        }
        router.reset();
        ViewsTest::TearDown();
        // After a skip, SetUp() returned before it replaced any of the shared instances, so there
        // is nothing to put back.
        if (IsSkipped()) return;
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        // Later tests find a launcher that opens nothing outside.
        url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<RecordingLauncher>());
        vondi::Preferences::setInstance(nullptr);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // The page on the test screen, editable unless a snapshot.
    TenderAssessmentDetailScreen* open(int width = 1280, bool snapshot = false) {
        start(width, 800);
        signIn();
        // The page starts from a record with no more than an id and a category, as it would from a
        // link. Name, roles and status arrive with the backend's reply.
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        auto* shown = place(Gtk::manage(new TenderAssessmentDetailScreen(root->ref(), given, snapshot, std::nullopt)));
        // The page is packed to expand and fill, so it gets the full height of the screen instead
        // of its minimum height.
        gtk_box_set_child_packing(GTK_BOX(screen->gobj()), GTK_WIDGET(shown->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
        // Returns to the test only once the page has left its loading state, so tests can use the
        // header and the panes at once. A test whose assessment never loads cannot use this
        // method.
        EXPECT_TRUE(pumpUntil([&] { return working(); }));
        return shown;
    }
    // The read-only page as a route's page on "/t", over "/home", with "/file-preview" recording its extras.
    TenderAssessmentDetailScreen* openRouted() {
        start(1280, 800);
        signIn();
        engine::RouterConfig config;
        config.initialLocation = "/home";
        config.routes.push_back(engine::Route{.path = "/home", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
            auto* label = Gtk::manage(new Gtk::Label("Home"));
            label->set_name("home-page");
            return label;
        }});
        config.routes.push_back(engine::Route{.path = "/t", .builder = [](const engine::PageContext& c) -> Gtk::Widget* {
            auto given = std::make_shared<vondi::Assessment>("t1");
            given->category = "tender";
            return Gtk::manage(new TenderAssessmentDetailScreen(c.ref, given, true, std::nullopt));
        }});
        config.routes.push_back(engine::Route{
            .path = "/file-preview", .builder = [this](const engine::PageContext& c) -> Gtk::Widget* {
                // The extras are recorded when the preview page is built, so the number of entries
                // in previews is also the number of previews opened with a map of this type.
                if (const auto* map = c.state.extraAs<quillory::RouteExtraMap>()) previews.push_back(*map);
                auto* label = Gtk::manage(new Gtk::Label("Preview"));
                label->set_name("preview-page");
                return label;
            }});
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        place(view);
        gtk_box_set_child_packing(GTK_BOX(screen->gobj()), GTK_WIDGET(view->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
        // The push's future is left to run by itself. The wait below goes by the page in the
        // widget tree instead.
        engine::unawaited(router->push("/t"));
        settle();
        // page() is null until the route has been built, so it is tested before working() and
        // again returned after the wait.
        EXPECT_TRUE(pumpUntil([&] { return page() && working(); }));
        return page();
    }
    // Finds the page by its widget name, so it gives a null pointer once the page is gone. Tests
    // use this instead of a stored pointer after they destroy the page.
    TenderAssessmentDetailScreen* page() {
        return dynamic_cast<TenderAssessmentDetailScreen*>(find("TenderAssessmentDetailScreen"));
    }
    // The page keeps its phases in a stack, and "working" is the one that shows the loaded
    // assessment. False is also the answer when the stack does not exist yet.
    bool working() {
        auto* pages = dynamic_cast<Gtk::Stack*>(find("tender-pages"));
        return pages && pages->get_visible_child_name() == "working";
    }
    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
    const quillory::TenderAssessmentState& state() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1"));
    }
    // Advances the clock by whole frames and lets the work due in each one run, as an animation
    // needs. For example, tick(30) covers 480 ms, which the tests use to let a tab change finish.
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            clock->advance(engine::milliseconds(16));
            testing_support::pumpUntilIdle();
        }
    }
    // Compares the whole message. For messages that end in an error text or a list, use
    // toastedStartingWith().
    bool toasted(const std::string& message) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    bool toastedStartingWith(const std::string& prefix) {
        for (const auto& shown : toasts()) {
            // rfind with position 0 can match only at the very start, so this is a prefix test and
            // does not search the rest of the message.
            if (shown.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // A record of the log (any level) whose text holds text.
    bool loggedAnywhere(const std::string& text) const {
        // Searches the serialized record, so a word is found in its extra fields too and not just
        // in the message. That is what the checks that something stays out of the log depend on.
        for (const Json& record : logs->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
    bool progressShown() { return find("tender-upload-progress") != nullptr; }
    // Creates missing parent folders and returns the full path. Files written without a content
    // argument hold the same bytes, which matters with storage that goes by content: tests that
    // need distinct uploads pass their own text.
    std::string writeFile(const std::string& relative, const std::string& content = "bytes") {
        const std::filesystem::path path = std::filesystem::path(dir) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk before the path is returned.
        std::ofstream(path) << content;
        return path.string();
    }
    // Lets the shown toasts run out.
    void clearToasts() {
        // Moves the clock past the time the toasts are shown. Tests that compare the full list of
        // toasts call this between cases, since a message left from the case before would count as
        // well.
        clock->advance(std::chrono::seconds(6));
        settle();
        pumpUntil([&] { return toasts().empty(); });
    }
    // The POST bodies of the newest agent session's messages.
    std::vector<Json> sentMessages() const {
        std::vector<Json> out;
        // Only the newest session is read, so messages sent to an earlier one are not included.
        // With no session at all the result is empty, which is how tests show that nothing was
        // sent.
        const auto ids = agent->sessionIds();
        if (ids.empty()) return out;
        for (const auto& request : agent->requestsFor(ids.back(), "/messages")) {
            if (request.method == "POST") out.push_back(Json::parse(request.body));
        }
        return out;
    }
    // Runs an operation of the page to its end on the virtual clock.
    template <typename T>
    void run(engine::Future<T> work) {
        // The first settle() waits for the operation itself, the second for what it set off, such
        // as rebuilds and toasts.
        settle(work);
        settle();
    }
    // Gives a null pointer for an id the controller does not hold, so tests wait for the files to
    // load before they pass the result on.
    vondi::AssessmentFilePtr fileOf(const std::string& id) {
        for (const auto& file : state().files) {
            if (file->id == id) return file;
        }
        return nullptr;
    }
    std::optional<quillory::TakeoffDocumentTab> shownDocument() {
        // Looks at the focused tab only. Both no focused tab and a focused work tab, such as the
        // line items, give an empty result.
        auto focused = container->read(quillory::takeoffWorkspaceProvider("t1")).focusedActiveTab();
        if (!focused || !focused->document()) return std::nullopt;
        return *focused->document();
    }
    bool lineItemsShown() {
        return container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::lineItems);
    }
    // Closes the line items tab before a case, so that finding it open afterwards proves that the
    // tested call opened it.
    void hideLineItems() {
        container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->hide(quillory::TakeoffWorkTabKind::lineItems);
    }
};

// --- uploads ---

TEST_F(TenderActionsTest, PickedFilesUploadWithTheRejectedNamedFirst) {
    auto* screen = open();
    picker.script(testing_support::ScriptedFileSelector::selected(
        {writeFile("plan.pdf"), writeFile("notes.txt"), writeFile("setup.exe")}));
    // Registrations are held so that the progress dialog stays up long enough to be checked. The
    // transfers before them still run normally.
    holdRegistration = true;
    auto upload = screen->handleUploadFiles();
    ASSERT_TRUE(pumpUntil([&] { return progressShown(); })) << testing::PrintToString(toasts());
    EXPECT_TRUE(toasted("setup.exe is not a supported file type. Supported: PDF, CAD (.dwg/.dxf), BIM "
                        "(.ifc/.ifcxml/.ifczip), Word, Excel, CSV, text, Markdown, HTML, images, audio, email (.msg) "
                        "and archives."));
    // Three files were picked, and the .exe is left out of the count.
    EXPECT_EQ(text("tender-upload-progress-text"), "Uploading 2 file(s)...");
    // Neither Escape nor a tap outside closes it.
    {
        // The dialog has to survive both usual ways of dismissing one, the Escape key and a click
        // near the window's corner.
        auto input = testing_support::InputDriver::of(*screen);
        input.key(GDK_KEY_Escape);
        input.click(testing_support::WindowPoint{4, 4});
    }
    settle();
    EXPECT_TRUE(progressShown());
    // A second press while the upload runs does nothing.
    run(screen->handleUploadFiles());
    // Still the one call from the first press: the second returned before it reached the picker.
    EXPECT_EQ(picker.calls().size(), 1u);
    // The flag is cleared before the pending requests are released, so a registration that arrives
    // after this point is answered by the route instead of being held for good.
    holdRegistration = false;
    backend.releasePending(Reply::json(201, fileJson("new-a", "plan.pdf", "QUEUED")));
    backend.releasePending(Reply::json(201, fileJson("new-b", "notes.txt", "QUEUED")));
    ASSERT_TRUE(pumpUntil([&] {
        // The clock has to move while waiting, because steps of the upload that depend on time
        // would never come due with pumping alone.
        tick();
        return upload.isDone();
    }));
    settle();
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(toasted("2 file(s) uploaded successfully"));
    EXPECT_FALSE(screen->isUploadInProgress());
}

TEST_F(TenderActionsTest, OnlyRejectedFilesWarnWithoutADialogAndAHeldPickerTakesNoSecondPress) {
    auto* screen = open();
    // With no supported file among the picked ones, the upload ends after the warning. No dialog
    // is shown, and the page is ready for another press.
    picker.script(testing_support::ScriptedFileSelector::selected({writeFile("a.exe"), writeFile("b.bin")}));
    run(screen->handleUploadFiles());
    EXPECT_TRUE(toastedStartingWith("Skipped 2 unsupported files: a.exe, b.bin. Supported: "));
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(screen->isUploadInProgress());

    picker.script(testing_support::ScriptedFileSelector::held());
    auto first = screen->handleUploadFiles();
    ASSERT_TRUE(pumpUntil([&] { return picker.heldCount() == 1; }));
    // The page counts as busy from the moment the picker opens, not just from the first byte sent.
    // That is what blocks a second press while the user is still choosing.
    EXPECT_TRUE(screen->isUploadInProgress());
    run(screen->handleUploadFiles());
    // One call from the rejected pick above and one that is held now; the press in between added
    // none.
    EXPECT_EQ(picker.calls().size(), 2u);
    // Cancelling must clear the busy state too, or the upload button would be dead for the rest of
    // the page's life.
    picker.answerHeld(testing_support::ScriptedFileSelector::cancelled());
    settle(first);
    EXPECT_FALSE(screen->isUploadInProgress());
}

TEST_F(TenderActionsTest, AFailingUploadClosesTheDialogFirstThenSaysSo) {
    auto* screen = open();
    // Only the list of files fails; the storage and registration routes still answer. The
    // operation has to end as a failed upload all the same, with the dialog gone and the busy flag
    // cleared.
    filesFail = true;
    picker.script(testing_support::ScriptedFileSelector::selected({writeFile("plan.pdf")}));
    run(screen->handleUploadFiles());
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(toastedStartingWith("Upload failed: ")) << testing::PrintToString(toasts());
    EXPECT_TRUE(loggedAnywhere("File upload failed"));
    EXPECT_FALSE(screen->isUploadInProgress());
}

// The operation outlives its page here: the picker answers after the widget is destroyed, and the
// rest of the operation must then touch neither the page nor the backend.
TEST_F(TenderActionsTest, LeavingThePageDuringThePickShowsNothing) {
    auto* screen = open();
    picker.script(testing_support::ScriptedFileSelector::held());
    screen->hooks().handleUploadFiles();
    ASSERT_TRUE(pumpUntil([&] { return picker.heldCount() == 1; }));
    engine::ui::destroyOnIdle(*screen);
    settle();
    // Confirms the page is really gone before the picker answers, since the test would otherwise
    // check an upload on a live page.
    ASSERT_EQ(page(), nullptr);
    // One supported and one rejected file are chosen on purpose. On a living page this answer
    // would bring up both the progress dialog and a warning, so the silence below covers both.
    picker.answerHeld(testing_support::ScriptedFileSelector::selected({writeFile("plan.pdf"), writeFile("x.exe")}));
    settle();
    tick(10);
    EXPECT_TRUE(toasts().empty()) << testing::PrintToString(toasts());
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/t1/files").empty());
}

// --- drops ---

TEST_F(TenderActionsTest, DroppedFoldersAreWalkedWithoutDotEntriesOrLinksBack) {
    // The folder's path is taken from the first file written into it.
    const std::string folder = std::filesystem::path(writeFile("drop/a.pdf")).parent_path().string();
    writeFile("drop/.hidden.pdf");
    writeFile("drop/.git/config.pdf");
    writeFile("drop/sub/b.png");
    // A link from a subfolder back to its own parent. Following it would walk the same folder over
    // and over and list a.pdf again under sub/up.
    std::filesystem::create_directory_symlink(folder, folder + "/sub/up");
    // A link to a file, unlike one to a folder, is kept: linked.pdf is in the expected list beside
    // the file it points to.
    std::filesystem::create_symlink(folder + "/a.pdf", folder + "/linked.pdf");
    const std::string loose = writeFile("loose.txt");
    const auto expanded = vondi::expandDroppedItemsNow({loose, folder});
    // The folder's files come in the file system's listing order.
    ASSERT_FALSE(expanded.empty());
    EXPECT_EQ(expanded.front(), loose);
    // The matcher also fixes the number of entries at three, so a dot file or a second copy
    // reached through the folder link would fail the test.
    EXPECT_THAT(std::vector<std::string>(expanded.begin() + 1, expanded.end()),
                testing::UnorderedElementsAre(folder + "/a.pdf", folder + "/linked.pdf", folder + "/sub/b.png"));
}

TEST_F(TenderActionsTest, DropsUploadTheSupportedFilesAndASecondDropStartsASecondUpload) {
    auto* screen = open();
    writeFile("drop/plan.pdf");
    writeFile("drop/tool.exe");
    const std::string folder = dir + "/drop";
    holdRegistration = true;
    auto first = screen->handleFilesDropped({folder});
    ASSERT_TRUE(pumpUntil([&] { return progressShown(); }));
    EXPECT_TRUE(toastedStartingWith("tool.exe is not a supported file type."));
    EXPECT_EQ(text("tender-upload-progress-text"), "Uploading 1 file(s)...");
    // Unlike the picker, a drop is taken while another upload runs. The two files have different
    // contents so that they do not share one hash.
    auto second = screen->handleFilesDropped({writeFile("other.pdf", "other"), writeFile("two.pdf", "two")});
    // The running uploads have a dialog each, so two widgets of the same name exist at this point.
    ASSERT_TRUE(pumpUntil([&] { return testing_support::findAllByName(*window, "tender-upload-progress").size() == 2; }));
    holdRegistration = false;
    // Three answers for the one file of the first drop and the two of the second.
    for (int i = 0; i < 3; ++i) backend.releasePending(Reply::json(201, fileJson("n" + std::to_string(i), "x.pdf")));
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return first.isDone() && second.isDone();
    }));
    settle();
    EXPECT_FALSE(progressShown());
    // Each upload reports its own count; the totals are not merged into a message for three files.
    EXPECT_TRUE(toasted("1 file(s) uploaded successfully"));
    EXPECT_TRUE(toasted("2 file(s) uploaded successfully"));
}

// --- attach, re-index, download ---

TEST_F(TenderActionsTest, AttachingExistingFilesCountsThem) {
    auto* screen = open();
    // The route returns whatever this holds at the time, so the refusal further down needs just an
    // assignment.
    Reply attachReply = Reply::json(200, Json::object());
    backend.on("POST", "/go-api/assessments/t1/files/attach", [&](const LoggedRequest&) { return attachReply; });
    auto make = [](int count) {
        std::vector<vondi::AssessmentFilePtr> out;
        for (int i = 0; i < count; ++i) out.push_back(std::make_shared<vondi::AssessmentFile>("x" + std::to_string(i)));
        return out;
    };
    struct Case {
        int count;
        const char* toast;
    };
    for (const Case& c : {Case{1, "1 file added"}, Case{3, "3 files added"}}) {
        clearToasts();
        run(screen->handleAttachExistingFiles(make(c.count)));
        // The full list is compared, so the toast must be the only one, and the wording must
        // change between one file and several.
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    }
    // The count so far is kept because the cases above have already sent requests. An empty list
    // must add none and must stay silent.
    const auto sent = backend.requestsTo("POST", "/go-api/assessments/t1/files/attach").size();
    clearToasts();
    run(screen->handleAttachExistingFiles({}));
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/t1/files/attach").size(), sent);

    attachReply = Reply::json(403, Json::object({{"error", "Not yours"}}));
    run(screen->handleAttachExistingFiles(make(1)));
    EXPECT_TRUE(toastedStartingWith("Could not add files: ")) << testing::PrintToString(toasts());
    // The server's own reason has to reach the user, not just the general text in front of it.
    EXPECT_NE(toasts().back().find("Not yours"), std::string::npos) << toasts().back();
    EXPECT_TRUE(loggedAnywhere("Failed to add existing files"));
}

TEST_F(TenderActionsTest, TheGuidedPaneOffersTheExistingFileActionsBeforeTheSiteVisit) {
    open();
    // Waits for the last of the three buttons, so the loop below can dereference the result of
    // find() for each index.
    ASSERT_TRUE(pumpUntil([&] { return find("guided_source_action_2") != nullptr; }));
    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i) {
        // The wording sits somewhere inside the button, so its widget tree is searched for labels.
        // Going through the indexes in order makes the result check the order of the buttons as
        // well.
        for (auto* widget : testing_support::widgetTree(*find("guided_source_action_" + std::to_string(i)))) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) labels.push_back(label->get_text());
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"From Assessments", "From Records", "Attach site visit"}));
    // Each opens its picker.
    auto press = [&](const std::string& name) {
        // A failed ASSERT returns from this lambda but not from the test. The waits that follow
        // then report that the picker did not open.
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    };
    press("guided_source_action_0");
    ASSERT_TRUE(pumpUntil([&] { return find("assessment_file_picker") != nullptr; }));
    // The first picker is closed before the next one is opened, so the second wait cannot be met
    // by a window left from the first.
    press("assessment_file_picker_cancel");
    ASSERT_TRUE(pumpUntil([&] { return find("assessment_file_picker") == nullptr; }));
    press("guided_source_action_1");
    ASSERT_TRUE(pumpUntil([&] { return find("record_file_picker") != nullptr; }));
}

TEST_F(TenderActionsTest, RetryingAnIndexNamesTheFile) {
    // The second file has no name, which makes the message fall back to the word "file".
    files = Json::array({fileJson("f1", "plan.pdf", "ERRORED"), Json::object({{"id", "f2"}, {"status", "ERRORED"}})});
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 2; }));
    run(screen->handleRetryIndex(fileOf("f1")));
    EXPECT_TRUE(toasted("Retrying index for plan.pdf...")) << testing::PrintToString(toasts());
    run(screen->handleRetryIndex(fileOf("f2")));
    EXPECT_TRUE(toasted("Retrying index for file..."));
    // The message that a retry has begun is shown before the answer is known, so a refused retry
    // is reported by a second message.
    indexStatus = 500;
    run(screen->handleRetryIndex(fileOf("f1")));
    EXPECT_TRUE(toastedStartingWith("Retry failed: ")) << testing::PrintToString(toasts());
}

TEST_F(TenderActionsTest, DownloadsGoToTheLauncherAsSignedAttachments) {
    // The second record has no stored object and so no key. Its download must end before any
    // address is requested, which the empty request list shows.
    files = Json::array({fileJson("f1", "plan.pdf"), fileJson("f2", "bare.pdf", "SUCCEEDED", false)});
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 2; }));
    run(screen->handleDownloadFile(fileOf("f2")));
    EXPECT_TRUE(launcher->launched.empty());
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/s3-objects/download-url").empty());

    run(screen->handleDownloadFile(fileOf("f1")));
    ASSERT_EQ(launcher->launched.size(), 1u);
    // The address is the one the fake route made: key "k/f1" from fileJson(), the disposition
    // "attachment" so that it is saved and not displayed, and the file's own name.
    EXPECT_EQ(launcher->launched[0], backend.baseUrl() + "/blob/k/f1?sig=secret&disposition=attachment&name=plan.pdf");
    const Json body = Json::parse(backend.requestsTo("POST", "/go-api/s3-objects/download-url").at(0).body);
    // The request names the assessment file as well as the storage key.
    EXPECT_EQ(body.value("assessmentFileId", ""), "f1");
    // The signed address reaches no log line.
    EXPECT_FALSE(logged("info", "sig=secret"));
    EXPECT_FALSE(logged("debug", "sig=secret"));
    EXPECT_FALSE(logged("error", "sig=secret"));

    // The launcher now refuses. The address itself is still issued, so the failure can only come
    // from the launch.
    launcher->opens = false;
    // Emptied so that this download asks for an address again instead of depending on the one kept
    // from the download above.
    vondi::signedUrlCache().clear();
    run(screen->handleDownloadFile(fileOf("f1")));
    EXPECT_TRUE(toasted("Failed to download: Could not open download URL")) << testing::PrintToString(toasts());
}

// --- citations and jumps ---

TEST_F(TenderActionsTest, CitationsResolveThroughTheControllerOrOpenOnlyWebLinks) {
    files = Json::array({fileJson("f1", "plan.pdf")});
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})},
                                  {"totalCount", 1}});
    // The routed page is used because a file held elsewhere opens as a page of its own, and only
    // this setup has the "/file-preview" route.
    auto* screen = openRouted();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 1 && !state().lineItems.empty(); }));
    backend.on("GET", "/go-api/assessment-files/:id", [](const LoggedRequest& request) {
        // The id is the last segment of the path. "gone" fails on the server, "nokey" comes back
        // without a stored object, and any other id is found as a file that this assessment does
        // not hold.
        const std::string id = request.path.substr(request.path.rfind('/') + 1);
        if (id == "gone") return Reply::json(500, Json::object({{"error", "down"}}));
        if (id == "nokey") return Reply::json(200, fileJson("nokey", "n.pdf", "SUCCEEDED", false));
        return Reply::json(200, fileJson(id, "elsewhere.pdf"));
    });
    enum class Then { document, lineItems, toast, preview, launched };
    struct Case {
        const char* name;
        std::optional<std::string> fileId;
        std::optional<std::string> sourceUrl;
        std::optional<std::string> lineItemId;
        std::optional<std::string> imageId;
        Then then;
        const char* toast;
    };
    // The first case has both a file and a link, and the file wins: nothing may be launched. Among
    // the plain links only http and https with a host are opened. "https:x" has the right scheme
    // but no host and is refused like "mailto:" or "file:".
    const std::vector<Case> cases{
        {"file and link: the controller", "f1", "https://host/x", std::nullopt, std::nullopt, Then::document, ""},
        {"line item", std::nullopt, std::nullopt, "li1", std::nullopt, Then::lineItems, ""},
        {"unknown photo", std::nullopt, std::nullopt, std::nullopt, "img9", Then::toast, "Cited image is unavailable"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Then::toast,
         "Citation target is unavailable"},
        {"file held elsewhere", "other", std::nullopt, std::nullopt, std::nullopt, Then::preview, ""},
        {"file without a key", "nokey", std::nullopt, std::nullopt, std::nullopt, Then::toast,
         "Citation file is unavailable"},
        {"file lookup fails", "gone", std::nullopt, std::nullopt, std::nullopt, Then::toast,
         "Citation file is unavailable"},
        {"https", std::nullopt, "https://host/x", std::nullopt, std::nullopt, Then::launched, ""},
        {"http", std::nullopt, "http://host/x", std::nullopt, std::nullopt, Then::launched, ""},
        {"mailto", std::nullopt, "mailto:a@b", std::nullopt, std::nullopt, Then::toast, "Could not open citation link"},
        {"file url", std::nullopt, "file:///etc/passwd", std::nullopt, std::nullopt, Then::toast,
         "Could not open citation link"},
        {"ftp", std::nullopt, "ftp://host/x", std::nullopt, std::nullopt, Then::toast, "Could not open citation link"},
        {"no scheme", std::nullopt, "host/x", std::nullopt, std::nullopt, Then::toast, "Could not open citation link"},
        {"no authority", std::nullopt, "https:x", std::nullopt, std::nullopt, Then::toast,
         "Could not open citation link"},
    };
    // All cases share one page, so whatever a case could leave behind is reset first: toasts,
    // launches, previews, the line items tab and the shown tab.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        launcher->launched.clear();
        previews.clear();
        hideLineItems();
        // Starts from another tab, so that ending on the takeoff tab shows that the jump moved
        // there.
        screen->animateToTab(TenderDetailTab::reports);
        tick(30);
        vondi::LineItemCitation citation("c1");
        citation.fileId = c.fileId;
        citation.sourceUrl = c.sourceUrl;
        // The optional fields are assigned only when the case has a value, so otherwise the
        // citation keeps the defaults from its constructor.
        if (c.lineItemId) citation.lineItemId = *c.lineItemId;
        if (c.imageId) citation.imageId = *c.imageId;
        run(screen->handleJumpToCitation(citation));
        tick(30);
        switch (c.then) {
        case Then::document:
            EXPECT_EQ(shownDocument(), (quillory::TakeoffDocumentTab{.source = quillory::TakeoffDocumentSource::file,
                                                                     .id = "f1"}));
            EXPECT_EQ(screen->shownTab(), TenderDetailTab::takeoff);
            EXPECT_TRUE(launcher->launched.empty());
            break;
        case Then::lineItems:
            EXPECT_TRUE(lineItemsShown());
            EXPECT_EQ(screen->shownTab(), TenderDetailTab::takeoff);
            break;
        case Then::toast: EXPECT_EQ(toasts(), std::vector<std::string>{c.toast}); break;
        case Then::preview: {
            // Exactly one preview with the file's item and the id of the assessment the citation
            // was opened from. The pointers are checked because a missing key or another type
            // gives null.
            ASSERT_EQ(previews.size(), 1u);
            const auto* item = quillory::extraMapValue<quillory::FileViewerItem>(previews[0], "item");
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->id, "other");
            const auto* id = quillory::extraMapValue<std::string>(previews[0], "assessmentId");
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(*id, "t1");
            // Goes back to the tender page, since the next case runs on it.
            router->pop();
            settle();
            break;
        }
        case Then::launched:
            EXPECT_EQ(launcher->launched, std::vector<std::string>{*c.sourceUrl});
            EXPECT_TRUE(toasts().empty());
            break;
        }
    }
    // The user sees the same message for a failed lookup and for a file without a key; the log is
    // where the failure is recorded with the file's id.
    EXPECT_TRUE(logged("error", "Failed to open file citation gone: "));
}

TEST_F(TenderActionsTest, AMissingFileWithABlankIdAsksNoServer) {
    auto* screen = open();
    vondi::LineItemCitation citation("c1");
    // Blanks only: the id is present but names no file, so it must be treated as missing instead
    // of being put into a request path.
    citation.fileId = "   ";
    run(screen->handleJumpToCitation(citation));
    const auto shown = toasts();
    // The controller answers a blank id as a missing file or a missing target; neither asks the server.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0] == "Citation file is unavailable" || shown[0] == "Citation target is unavailable") << shown[0];
    // Goes through every request the backend has seen, including those of the page's own loading,
    // so the check does not depend on the id that would have been asked for.
    for (const auto& request : backend.requests()) {
        EXPECT_EQ(request.path.find("/go-api/assessment-files/"), std::string::npos) << request.path;
    }
}

TEST_F(TenderActionsTest, JumpsSelectAndRevealTheirPane) {
    files = Json::array({fileJson("f1", "plan.pdf")});
    // The second item sits below the first, so the jump to li2 works only if the search goes down
    // into the children. A search of the top level would treat it as unknown.
    lineItemsTree = Json::object(
        {{"allItems", Json::array({Json::object({{"id", "li1"},
                                                 {"name", "Walls"},
                                                 {"childLineItems", Json::array({Json::object({{"id", "li2"}, {"name", "Studs"}})})}})})},
         {"totalCount", 2}});
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 1 && !state().lineItems.empty(); }));
    // A related line item: unknown does nothing, a nested one is selected, jumped to, revealed.
    hideLineItems();
    screen->animateToTab(TenderDetailTab::reports);
    tick(30);
    // An unknown id must change nothing: the tab stays and no line item becomes selected. The
    // frames in between give a late tab change time to show.
    screen->openRelatedLineItemById("nope");
    tick(30);
    EXPECT_EQ(screen->shownTab(), TenderDetailTab::reports);
    EXPECT_FALSE(container->read(quillory::selectedLineItemIdProvider("t1")));
    screen->openRelatedLineItemById("li2");
    tick(30);
    // Three separate effects are checked: the selection, the controller's highlight and the tab
    // that holds the line items. Selecting alone would leave the item out of sight.
    EXPECT_EQ(container->read(quillory::selectedLineItemIdProvider("t1")), std::optional<std::string>("li2"));
    EXPECT_TRUE(state().highlightedLineItemIds.count("li2"));
    EXPECT_TRUE(lineItemsShown());
    EXPECT_EQ(screen->shownTab(), TenderDetailTab::takeoff);

    // A measurement: the controller's jump with the highlights, then the document.
    screen->animateToTab(TenderDetailTab::reports);
    tick(30);
    vondi::MeasurementRef reference("m1");
    reference.fileId = "f1";
    // Goes through the hook that the views call, with two annotations to highlight. Both must
    // arrive in the controller's state, and the takeoff tab must come to the front.
    screen->hooks().handleJumpToMeasurement(reference, {"a1", "a2"});
    tick(30);
    EXPECT_EQ(state().highlightedAnnotationIds, (std::set<std::string>{"a1", "a2"}));
    EXPECT_EQ(screen->shownTab(), TenderDetailTab::takeoff);
}

// --- summary events and anchored edits ---

TEST_F(TenderActionsTest, SummaryEventsActOnlyOnTheirTextPayloads) {
    files = Json::array({fileJson("f1", "plan.pdf")});
    // The citation belongs to li1, so opening it by id leads to that line item.
    const Json citation = Json::object({{"id", "cite1"}, {"lineItemId", "li1"}});
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"},
                                                                          {"citations", Json::array({citation})}})})},
                                  {"totalCount", 1}});
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return !state().lineItems.empty(); }));
    struct Case {
        const char* event;
        Json payload;
        bool revealsLineItems;
        int projectCounter;
    };
    // Payloads come from a document, so their types are not guaranteed. A number, an array, an
    // empty string, an unknown id or a payload that is no object must leave the page as it was.
    // The citation's id is accepted under "citationId" or "sourceId".
    const std::vector<Case> cases{
        {"openCitation", Json::object({{"citationId", "cite1"}}), true, 0},
        {"openCitation", Json::object({{"sourceId", "cite1"}}), true, 0},
        {"openCitation", Json::object({{"citationId", 5}}), false, 0},
        {"openCitation", Json::object({{"citationId", "unknown"}}), false, 0},
        {"openItem", Json::object({{"itemId", "li1"}}), true, 0},
        {"openItem", Json::object({{"itemId", Json::array()}}), false, 0},
        {"focusMeasurement", Json::object({{"measurementId", "unknown"}}), false, 0},
        {"openProjectTask", Json::object({{"taskId", ""}}), false, 0},
        {"openProjectTask", Json::object({{"taskId", 7}}), false, 0},
        {"openProjectTask", Json::object({{"taskId", "task-1"}}), false, 1},
        {"somethingElse", Json::object({{"itemId", "li1"}}), false, 0},
        {"openItem", Json("li1"), false, 0},
    };
    // A running total and not a value per case: only the event with a usable task id raises it,
    // from then on by one.
    int counter = screen->projectFocusCounter();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.payload.dump());
        hideLineItems();
        screen->animateToTab(TenderDetailTab::reports);
        tick(30);
        // The handler returns nothing to wait for, so the settling and the frames below give it
        // time to act, or to show that it does not.
        screen->handleSummaryDocumentEvent(c.event, c.payload);
        settle();
        tick(30);
        EXPECT_EQ(lineItemsShown(), c.revealsLineItems);
        counter += c.projectCounter;
        EXPECT_EQ(screen->projectFocusCounter(), counter);
        // One expected tab per outcome: line items live on the takeoff tab, a task on the project
        // tab, and an ignored event leaves the reports tab in front.
        EXPECT_EQ(screen->shownTab(), c.revealsLineItems ? TenderDetailTab::takeoff
                                      : c.projectCounter ? TenderDetailTab::project
                                                         : TenderDetailTab::reports);
    }
}

TEST_F(TenderActionsTest, AReviewTaskOnASnapshotOpensTheDialogReadOnly) {
    // Opened as a snapshot, which makes the page read-only. The dialog may still be opened there
    // to read the task, but canDecide() has to be false.
    auto* screen = open(1280, true);
    // An empty task id opens no dialog at all, although the event's name is known.
    screen->handleSummaryDocumentEvent("openReviewTask", Json::object({{"taskId", ""}}));
    settle();
    EXPECT_EQ(overlay->openDialogs(), 0u);
    screen->handleSummaryDocumentEvent("openReviewTask", Json::object({{"taskId", "todo-1"}}));
    ASSERT_TRUE(pumpUntil([&] { return overlay->openDialogs() == 1; }));
    auto* dialog = testing_support::findByType<quillory::AssessmentTodoDialogView>(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->canDecide());
}

TEST_F(TenderActionsTest, AnAnchoredSummaryEditGoesToTheAgentAndAFailureClearsOnlyItsOwnScope) {
    auto* screen = open();
    // Minimized first, so that the open panel afterwards is the work of the edit.
    panel()->setMinimized(true);
    quillory::AssessmentSummaryAnchoredEdit edit;
    edit.instruction = "Shorten this";
    edit.anchor = "scope";
    edit.selectedText = "long words";
    // Reads the provider anew on each call, so the checks see the scope as it is then and not a
    // copy from the start of the test.
    auto scope = [&] { return container->read(quillory::assessmentSummaryEditScopeProvider("t1")); };
    run(screen->handleAssessmentSummaryAnchoredEdit(edit));
    EXPECT_FALSE(panel()->state().isMinimized);
    ASSERT_TRUE(scope());
    EXPECT_EQ(scope()->instruction, "Shorten this");
    const auto sent = sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The text sent is compared with the shared prompt builder's result, so the page must pass the
    // anchor, the subject, the instruction and the selected words in that order.
    EXPECT_EQ(sent[0].value("content", ""),
              quillory::anchoredEditPrompt("scope", "the assessment summary (t1)", "Shorten this", "long words"));
    // A missing member gives a null pointer, which is why it is asserted before use.
    const Json* metadata = sent[0].findMember("metadata");
    ASSERT_TRUE(metadata && metadata->is_object());
    EXPECT_EQ(metadata->value("assessment_id", ""), "t1");
    EXPECT_EQ(metadata->value("message_subtype", ""), "assessment_summary_anchored_edit");
    ASSERT_NE(metadata->findMember("tool_constraints"), nullptr);
    // The constraints travel with the message in its metadata and must match those of the edit
    // itself. Comparing the serialized text covers nested values too.
    EXPECT_EQ(metadata->findMember("tool_constraints")->dump(), edit.toolConstraints().dump());

    // A failed send clears the scope while it is still this edit's.
    agent->addFault({.route = testing_support::AgentRoute::sendMessage, .status = 400});
    run(screen->handleAssessmentSummaryAnchoredEdit(edit));
    // After a refused send no edit is under way, so a scope left in place would show one that will
    // never finish.
    EXPECT_FALSE(scope());
    EXPECT_TRUE(logged("error", "TenderDetailScreen: anchored summary edit dispatch failed: "));
    EXPECT_TRUE(toasted("Could not send the summary edit."));

    // A newer edit set meanwhile stays.
    // A newer edit takes the scope while the send is on its way; the send then fails.
    agent->addFault({.route = testing_support::AgentRoute::sendMessage, .status = 400});
    // The future is kept instead of being run to its end, so the scope can be changed while the
    // send is still open.
    auto failing = screen->handleAssessmentSummaryAnchoredEdit(edit);
    quillory::AssessmentSummaryAnchoredEdit newer = edit;
    newer.anchor = "other";
    // Replaces the scope as a second edit would. When the first send fails, the page has to see
    // that the scope is no longer its own and leave it, or the newer edit would lose its mark.
    container->read(quillory::assessmentSummaryEditScopeProvider("t1").notifier())->update([&](const auto&) {
        return std::optional<quillory::AssessmentSummaryAnchoredEdit>(newer);
    });
    settle(failing);
    ASSERT_TRUE(scope());
    EXPECT_EQ(scope()->anchor, "other");
}

// --- agent runs ---

Json runDispatch(const std::string& triggerId) {
    // The body of a started run. A trigger id is added only for a run that is put off until later;
    // with an empty argument the key is missing, as it is for a run that starts at once.
    Json reply = Json::object({{"session_id", "s1"}});
    if (!triggerId.empty()) reply["trigger_id"] = triggerId;
    return reply;
}

// Adds the run route to the page's fixture. The reply is a member, so a case can choose between
// started, queued and refused before it starts a run.
class TenderRunsTest : public TenderActionsTest {
protected:
    Reply runReply = Reply::json(200, runDispatch(""));
    const vondi::ChatDeliverySelection fiveMinutes = vondi::ChatDeliveryDelay{{5, vondi::AgentTriggerDelayUnit::minutes}};

    void SetUp() override {
        TenderActionsTest::SetUp();
        if (IsSkipped()) return;
        backend.on("POST", "/go-api/assessment/:id/run", [this](const LoggedRequest&) { return runReply; });
    }
    std::shared_ptr<vondi::ChatDeliverySelectionController> choice() { return ViewsTest::choice("t1"); }
    std::vector<LoggedRequest> runs() const { return ViewsTest::runs("t1"); }
    void typeInto(const std::string& name, const std::string& typed) {
        auto* field = find(name);
        ASSERT_NE(field, nullptr) << name;
        // Typed keys go to the focused widget, so the field takes the focus before the text is
        // sent.
        field->grab_focus();
        testing_support::InputDriver::of(*field).type(typed);
    }
};

TEST_F(TenderRunsTest, AFailedRapidRunsChipRetriesAtOnce) {
    // The server's record says "basic" although the page was opened with a record of category
    // "tender". For this category the retry starts the run without asking for a prompt.
    record["category"] = "basic";
    record["status"] = "ERRORED";
    assessmentReply = Reply::json(200, record);
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return find("tender_status_retry") != nullptr; }));
    tap("tender_status_retry");
    ASSERT_TRUE(pumpUntil([&] { return runs().size() == 1; }));
    // The guided window and the running stage must show as soon as the run is asked for, without
    // waiting for a poll to bring a new status.
    EXPECT_TRUE(screen->isGuidedRunRequested());
    EXPECT_EQ(screen->lifecycleStage(), quillory::AssessmentLifecycleStage::running);
    // No prompt dialog was opened on the way, which is the difference from the tender case that
    // follows.
    EXPECT_EQ(find("detection-prompt-field"), nullptr);
}

TEST_F(TenderRunsTest, AFailedTendersChipAsksForAPromptAndCancelStartsNothing) {
    record["status"] = "ERRORED";
    assessmentReply = Reply::json(200, record);
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return find("tender_status_retry") != nullptr; }));
    tap("tender_status_retry");
    ASSERT_TRUE(pumpUntil([&] { return find("detection-prompt-cancel") != nullptr; }));
    tap("detection-prompt-cancel");
    settle();
    // Some frames more, so that a run started late after the cancel would still be seen.
    tick(10);
    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(screen->isGuidedRunRequested());
}

TEST_F(TenderRunsTest, ScopeGenerationGoesByTheDeliveryAndClearsTheChoiceOnlyOnceStarted) {
    struct Case {
        const char* name;
        vondi::ChatDeliverySelection delivery;
        Reply reply;
        const char* typed;
        std::string toast;
        bool cleared;
    };
    // A run that starts at once and one that is queued are both a success and clear the chosen
    // delivery. A refusal keeps it, so the user can try again without choosing once more.
    const std::vector<Case> cases{
        {"now, no prompt", vondi::ChatDeliveryImmediate{}, Reply::json(200, runDispatch("")), "", "Analysis started in chat",
         true},
        {"delayed, a prompt", fiveMinutes, Reply::json(200, runDispatch("trig-1")), "roof",
         "Analysis queued \u2014 it will run " + quillory::describeDeferredRun(fiveMinutes), true},
        {"refused", vondi::ChatDeliveryImmediate{}, Reply::json(400, Json::object({{"error", "no credits"}})), "",
         "Scope generation failed: ", false},
    };
    auto* screen = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        delivery = c.delivery;
        // The effective delivery is held by a provider, so it is invalidated after the fixture's
        // value changes. Without this the second case could still run with the first case's
        // delivery.
        container->invalidate(quillory::assessmentRunDeliveryProvider("t1"));
        runReply = c.reply;
        // A choice is made in every case, also where the delivery is immediate, so that it can be
        // seen whether the run cleared it.
        choice()->select(fiveMinutes);
        // Runs add up over the cases, so each case compares with the count before it.
        const auto before = runs().size();
        auto run = screen->handleRunScopeGeneration();
        ASSERT_TRUE(pumpUntil([&] { return find("detection-prompt-run") != nullptr; }));
        // An empty string in the case means that the prompt is left blank; the run button must
        // work without one.
        if (*c.typed) typeInto("detection-prompt-field", c.typed);
        tap("detection-prompt-run");
        ASSERT_TRUE(pumpUntil([&] {
            tick();
            return run.isDone();
        }));
        settle();
        ASSERT_EQ(runs().size(), before + 1);
        EXPECT_EQ(sentPrompt(runs().back()), *c.typed ? c.typed : "<none>");
        EXPECT_TRUE(toastedStartingWith(c.toast)) << testing::PrintToString(toasts());
        EXPECT_EQ(!container->read(vondi::chatDeliverySelectionControllerProvider("t1")).has_value(), c.cleared);
        // Scope generation started from here does not ask for the guided window, whatever the
        // outcome.
        EXPECT_FALSE(screen->isGuidedRunRequested());
    }
    // The prompt's words stay out of the log; its length is there.
    EXPECT_TRUE(logged("info", "Tender scope generation: Starting with custom prompt of 4 characters"));
    EXPECT_FALSE(loggedAnywhere("roof"));
}

TEST_F(TenderRunsTest, ScopeGenerationWithoutALoadedAssessmentSaysSo) {
    // The record never arrives, so the page stays without a loaded assessment for the whole test.
    assessmentReply = Reply::never();
    start();
    signIn();
    auto given = std::make_shared<vondi::Assessment>("t1");
    // Built by hand because open() waits for the working page, which is never reached here.
    auto* screen = place(Gtk::manage(new TenderAssessmentDetailScreen(root->ref(), given, false, std::nullopt)));
    settle();
    run(screen->handleRunScopeGeneration());
    EXPECT_EQ(toasts(), std::vector<std::string>{"Assessment not loaded"});
    // The message replaces the dialog: the check comes before the prompt is asked for, so the user
    // does not type one for nothing.
    EXPECT_EQ(find("detection-prompt-run"), nullptr);
}

TEST_F(TenderRunsTest, InstructionsGoByTheChoiceAndOpenTheGuidedWindow) {
    auto* screen = open();
    // The agent's worker is reported as connected as soon as a session is created, so sending does
    // not have to wait for it.
    agent->setWorkerConnectedOnCreate(true);
    // Closed without text: nothing sent, no guided window.
    auto none = screen->handleInstructAgent();
    ASSERT_TRUE(pumpUntil([&] { return find("agent_instruction_cancel") != nullptr; }));
    tap("agent_instruction_cancel");
    settle(none);
    EXPECT_FALSE(screen->isGuidedRunRequested());
    EXPECT_TRUE(sentMessages().empty());

    struct Case {
        const char* name;
        std::optional<vondi::ChatDeliverySelection> chosen;
        bool fails;
        std::string toast;
    };
    // The first and the last case differ only in whether the send fails, so the different message
    // follows from the failure alone.
    const std::vector<Case> cases{
        {"now", std::nullopt, false, "Sent to the chat panel"},
        {"delayed", fiveMinutes, false, "Queued \u2014 it will run " + quillory::describeDeferredRun(fiveMinutes)},
        {"refused", std::nullopt, true, "Could not send that to the agent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        if (c.chosen) choice()->select(*c.chosen);
        // Keeps the fixture's delivery in step with the choice, and the provider is invalidated
        // afterwards so that the page takes the new value.
        delivery = c.chosen.value_or(vondi::ChatDeliveryImmediate{});
        container->invalidate(quillory::assessmentRunDeliveryProvider("t1"));
        // The fault is added for this case just before the send, after the earlier cases have used
        // the same route without one.
        if (c.fails) agent->addFault({.route = testing_support::AgentRoute::sendMessage, .status = 400});
        auto sent = screen->handleInstructAgent();
        ASSERT_TRUE(pumpUntil([&] { return find("agent_instruction_send") != nullptr; }));
        typeInto("agent_instruction_field", "Price the roof");
        tap("agent_instruction_send");
        ASSERT_TRUE(pumpUntil([&] {
            tick();
            return sent.isDone();
        }));
        settle();
        // The guided window is asked for in every case, a refused send included.
        EXPECT_TRUE(screen->isGuidedRunRequested());
        EXPECT_EQ(screen->guidedRunKind(), quillory::GuidedRunKind::assessment);
        EXPECT_TRUE(toasted(c.toast)) << testing::PrintToString(toasts());
    }
    EXPECT_TRUE(logged("error", "TenderDetailScreen: agent instruction dispatch failed: "));
}

TEST_F(TenderRunsTest, RegeneratingTheSummaryOpensItsGuidedWindowAndSaysOnlyWhenQueued) {
    auto* screen = open();
    struct Case {
        const char* name;
        std::optional<vondi::ChatDeliverySelection> chosen;
        Reply reply;
        std::vector<std::string> toasts;
    };
    // A summary that starts at once says nothing, since its guided window already shows it. A
    // queued one has nothing to show yet, so a message tells when it will run.
    const std::vector<Case> cases{
        {"now", std::nullopt, Reply::json(200, runDispatch("")), {}},
        {"delayed", fiveMinutes, Reply::json(200, runDispatch("trig-2")),
         {"Summary queued \u2014 it will run " + quillory::describeDeferredRun(fiveMinutes)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        if (c.chosen) choice()->select(*c.chosen);
        runReply = c.reply;
        run(screen->handleRegenerateSummary());
        EXPECT_TRUE(screen->isGuidedRunRequested());
        EXPECT_EQ(screen->guidedRunKind(), quillory::GuidedRunKind::summary);
        // The whole list is compared, so in the first case any toast at all is a failure.
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(TenderRunsTest, TheIndexingSwitchSetsOrLeavesTheChoice) {
    auto* screen = open();
    auto chosen = [&] { return container->read(vondi::chatDeliverySelectionControllerProvider("t1")); };
    // On: wait for the files.
    screen->handleWaitForIndexingChanged(true);
    // Switching on sets a choice of its own, and it replaces whatever delay was chosen.
    EXPECT_EQ(chosen(), std::optional<vondi::ChatDeliverySelection>(vondi::ChatDeliveryFileIndex{}));
    // Off while no file indexing runs: nothing changes (the effective delivery is immediate then).
    choice()->select(fiveMinutes);
    // Switching off may only undo waiting for the files. Here the choice is a delay of five
    // minutes, so it has to stay.
    screen->handleWaitForIndexingChanged(false);
    EXPECT_EQ(chosen(), std::optional<vondi::ChatDeliverySelection>(fiveMinutes));
    choice()->clear();
    // With no choice at all, switching off must not create one.
    screen->handleWaitForIndexingChanged(false);
    EXPECT_FALSE(chosen().has_value());
}

// --- header ---

TEST_F(TenderActionsTest, RefreshReloadsEachPartInTurnAndStopsAtAFailure) {
    auto* screen = open();
    // Counts the reads of one path. The numbers before the refresh are needed because opening the
    // page has read the same parts already.
    auto count = [&](const std::string& path) { return backend.requestsTo("GET", path).size(); };
    const auto todos = count("/go-api/assessments/t1/todos");
    const auto project = count("/go-api/assessments/t1/project");
    const auto records = count("/go-api/assessments/t1");
    run(screen->handleRefresh());
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Refreshing...", "Data refreshed"}));
    // Greater than, not exactly one more, because the page's own polling may read the record in
    // between.
    EXPECT_GT(count("/go-api/assessments/t1"), records);
    EXPECT_GT(count("/go-api/assessments/t1/todos"), todos);
    EXPECT_GT(count("/go-api/assessments/t1/project"), project);

    clearToasts();
    assessmentReply = Reply::json(500, Json::object({{"error", "record down"}}));
    const auto todosBefore = count("/go-api/assessments/t1/todos");
    run(screen->handleRefresh());
    EXPECT_TRUE(toasted("Refresh failed: record down")) << testing::PrintToString(toasts());
    EXPECT_FALSE(toasted("Data refreshed"));
    // The parts are read one after the other, so a failure at the record means the to-do list is
    // not asked for any more. If the parts were read side by side, this count would have gone up.
    EXPECT_EQ(count("/go-api/assessments/t1/todos"), todosBefore);
    // The page keeps what it showed.
    EXPECT_TRUE(working());
}

TEST_F(TenderActionsTest, ACancelledEditDialogRefreshesNothing) {
    auto* screen = open();
    auto edit = screen->handleEditAssessment();
    ASSERT_TRUE(pumpUntil([&] { return overlay->openDialogs() == 1; }));
    // Closes the dialog from outside, as a dismissal without a result. The page has to tell this
    // from a saved edit, which would refresh the data.
    overlay->closeTop();
    settle(edit);
    // No toast also means no "Refreshing...", which handleRefresh() shows first.
    EXPECT_TRUE(toasts().empty()) << testing::PrintToString(toasts());
}

// What the header is handed, by page state; its own tests cover how it draws them.
struct HeaderCase {
    const char* status;
    // Whether the assessment has a file that was indexed with success. When false it has no files
    // at all.
    bool indexedFile;
    bool retry;
    // Whether the dot for missing scope is to be seen. It needs more than a file: while a run is
    // in progress it stays off.
    bool dot;
};

// One test body runs for each page state in the list below it, each time with a fresh page.
class TenderHeaderTest : public TenderActionsTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(TenderHeaderTest, ShowsWhatThePageHandsIt) {
    const HeaderCase& c = GetParam();
    record["status"] = c.status;
    assessmentReply = Reply::json(200, record);
    if (c.indexedFile) files = Json::array({fileJson("f1", "plan.pdf")});
    open();
    // The header depends on the files as well as on the status, so both must have arrived before
    // it is checked. Without files the condition holds at once, and settle() covers the rest.
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == (c.indexedFile ? 1u : 0u); }));
    settle();
    EXPECT_EQ(find("tender_status_retry") != nullptr, c.retry);
    auto* dot = find("tender_header_unscoped_dot");
    // The dot counts as shown only if the widget exists and is visible, so a header may either
    // hide it or leave it out.
    EXPECT_EQ(dot && dot->get_visible(), c.dot);
}

// The failed state with a file shows both the retry and the dot. The finished state without files
// shows neither, and the running state has a file and still shows neither.
INSTANTIATE_TEST_SUITE_P(PageStates, TenderHeaderTest,
                         ::testing::Values(HeaderCase{"ERRORED", true, true, true},
                                           HeaderCase{"SUCCEEDED", false, false, false},
                                           HeaderCase{"IN_PROGRESS", true, false, false}));

TEST_F(TenderActionsTest, APollWithTheSameRecordLeavesTheHeaderAndANewStatusRebuildsIt) {
    record["status"] = "QUEUED";
    assessmentReply = Reply::json(200, record);
    open();
    ASSERT_TRUE(pumpUntil([&] { return find("tender_status_chip") != nullptr; }));
    // Static: the chip may outlive this body, to the page's end.
    static int destroyed;
    // A static keeps its value when the test is repeated in the same process, so it is set back
    // before the signal is connected.
    destroyed = 0;
    auto* chip = find("tender_status_chip");
    // The signal counts how often the chip is destroyed, which shows a rebuild even if the new
    // chip looks the same. The plus sign turns the lambda into the plain function pointer that
    // GLib's callback macro needs.
    g_signal_connect(chip->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer count) { ++*static_cast<int*>(count); }),
                     &destroyed);
    auto polls = [&] { return backend.requestsTo("GET", "/go-api/assessments/t1").size(); };
    for (int i = 0; i < 3; ++i) {
        // Each round waits for a request beyond those seen so far, so that three separate polls
        // have really gone out before the chip is checked.
        const auto before = polls();
        clock->advance(quillory::TenderAssessmentController::pollInterval);
        ASSERT_TRUE(pumpUntil([&] { return polls() > before; }));
        settle();
    }
    EXPECT_EQ(destroyed, 0);
    // The same pointer, so the chip was neither replaced nor hidden behind a second one of the
    // same name.
    EXPECT_EQ(find("tender_status_chip"), chip);
    // A changed record is drawn: the failed chip with its retry.
    record["status"] = "ERRORED";
    assessmentReply = Reply::json(200, record);
    clock->advance(quillory::TenderAssessmentController::pollInterval);
    ASSERT_TRUE(pumpUntil([&] { return find("tender_status_retry") != nullptr; }));
    // Exactly once: the new status replaces the old chip in one rebuild.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(TenderActionsTest, TheMobileHeaderOffersClearChatWhileTheAgentIsIdle) {
    // At a width of 600 the page takes its mobile form, where the header's actions move into a
    // popup menu.
    open(600);
    ASSERT_TRUE(pumpUntil([&] { return page()->isMobile(); }));
    tick(5);
    auto* bar = testing_support::findByType<quillory::TenderHeader>(*find("tender-working-page"));
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> got;
    for (const quillory::HeaderMenuEntry& entry : bar->mobilePopupItems()) {
        // Dividers carry no action and are skipped. Each entry becomes its value and a flag, so
        // "run:1" is an enabled run action, and a single comparison covers order, presence and
        // state.
        if (!entry.isDivider) got.push_back(entry.value + ":" + (entry.enabled ? "1" : "0"));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"run:1", "snapshots:1", "project_programme:1", "refresh:1", "export:1",
                                             "report:1", "edit:1", "clear_chat:1"}));
}

// --- line items ---

class TenderLineItemsTest : public TenderActionsTest {
protected:
    // What the create route answers. The id "li-new" does not occur in the tree, so finding it on
    // the client shows that the created item was taken from this reply.
    Reply createReply = Reply::json(201, Json::object({{"id", "li-new"}, {"name", "Studs"}}));
    Reply deleteReply = Reply::json(200, Json::object());

    void SetUp() override {
        TenderActionsTest::SetUp();
        if (IsSkipped()) return;
        // The second item has no name, for the wording of the delete question. The tree is set
        // before any test opens the page, since the page reads it while loading.
        lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}}),
                                                               Json::object({{"id", "li2"}})})},
                                      {"totalCount", 2}});
        backend.on("POST", "/go-api/line-items", [this](const LoggedRequest&) { return createReply; });
        backend.on("DELETE", "/go-api/line-items/:id", [this](const LoggedRequest&) { return deleteReply; });
    }
    // Searches the top level only, which is enough for this tree. It gives the controller's own
    // object, so a test that keeps the pointer sees changes made to that object.
    vondi::LineItemPtr item(const std::string& id) {
        for (const auto& held : state().lineItems) {
            if (held->id == id) return held;
        }
        return nullptr;
    }
    void fillAddDialog() {
        // Waits for the confirm button, after which the casts below can rely on the fields being
        // there.
        ASSERT_TRUE(pumpUntil([&] { return find("add_item_confirm") != nullptr; }));
        dynamic_cast<Gtk::Entry*>(find("add_item_name"))->set_text("Studs");
        dynamic_cast<Gtk::Entry*>(find("add_item_quantity"))->set_text("2");
        dynamic_cast<Gtk::Entry*>(find("add_item_unit_price"))->set_text("5");
        auto* description = testing_support::findByType<Gtk::TextView>(*find("add_item_description"));
        // The name may belong to the text view itself or to a widget around it. The children are
        // searched first, then the widget.
        if (!description) description = dynamic_cast<Gtk::TextView*>(find("add_item_description"));
        ASSERT_NE(description, nullptr);
        description->get_buffer()->set_text("Metal studs at 600 mm");
        auto* unit = testing_support::findByType<Gtk::ComboBox>(*find("add_item_unit"));
        // A unit is chosen only if the dialog has none selected, so a default it brings along is
        // kept.
        if (unit && unit->get_active_row_number() < 0) unit->set_active(0);
        tap("add_item_confirm");
    }
    // Counts how often the tree was read, which is how a test sees a reload that may bring back
    // the same data.
    std::size_t treeReads() const { return backend.requestsTo("GET", "/go-api/assessments/t1/line-items-tree").size(); }
};

TEST_F(TenderLineItemsTest, AddingCreatesOnTheAssessmentAndReloadsTheTree) {
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return item("li1") != nullptr; }));
    const auto reads = treeReads();
    // The hook is used as the views use it: it returns nothing to wait for, so the test goes by
    // the dialog and the toast.
    screen->hooks().handleAddLineItem();
    fillAddDialog();
    ASSERT_TRUE(pumpUntil([&] { return toasted("Line item added"); })) << testing::PrintToString(toasts());
    const auto posts = backend.requestsTo("POST", "/go-api/line-items");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = Json::parse(posts[0].body);
    EXPECT_EQ(body.value("name", ""), "Studs");
    ASSERT_NE(body.findMember("assessment"), nullptr);
    // The request refers to the assessment by its id alone and does not send the whole record
    // along.
    EXPECT_EQ(body.findMember("assessment")->dump(), R"({"id":"t1"})");
    // An item added at the top level leaves the parent out completely instead of sending null.
    EXPECT_EQ(body.findMember("parentLineItem"), nullptr);
    EXPECT_GT(treeReads(), reads);

    clearToasts();
    // The second attempt is refused by the server, after the same dialog was filled in the same
    // way. The message must name the failure, and the toasts were cleared so that the earlier
    // success cannot be mistaken for it.
    createReply = Reply::json(422, Json::object({{"error", "bad unit"}}));
    screen->hooks().handleAddLineItem();
    fillAddDialog();
    ASSERT_TRUE(pumpUntil([&] { return toastedStartingWith("Failed to add line item: "); }))
        << testing::PrintToString(toasts());
}

TEST_F(TenderLineItemsTest, AChildGoesUnderItsParentBeforeTheTreeReloads) {
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return item("li1") != nullptr; }));
    // The pointer is kept from before the change, so the check below looks at the very object the
    // page was handed.
    auto parent = item("li1");
    // The reload is held: the parent holds its new child already.
    backend.on("GET", "/go-api/assessments/t1/line-items-tree", Reply::never());
    lineItemsTree = Json();
    screen->hooks().handleAddChildLineItem(parent);
    fillAddDialog();
    ASSERT_TRUE(pumpUntil([&] { return !backend.requestsTo("POST", "/go-api/line-items").empty(); }));
    // The tree route no longer answers, so the child cannot have come from a reload. The page has
    // to add it to the parent by itself, and the user sees it at once.
    ASSERT_TRUE(pumpUntil([&] { return !parent->childLineItems.empty(); }));
    EXPECT_EQ(parent->childLineItems.back()->id, "li-new");
    const Json body = Json::parse(backend.requestsTo("POST", "/go-api/line-items")[0].body);
    ASSERT_NE(body.findMember("parentLineItem"), nullptr);
    // As with the assessment, the parent is sent as a reference with its id only.
    EXPECT_EQ(body.findMember("parentLineItem")->dump(), R"({"id":"li1"})");
}

TEST_F(TenderLineItemsTest, DeletingAsksByNameAndSaysSoOnlyWhenDeleted) {
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return item("li2") != nullptr; }));
    struct Case {
        const char* name;
        const char* id;
        const char* button;
        Reply reply;
        const char* question;
        bool toast;
    };
    // The question uses the item's name, or "this item" when there is none. Only the last case
    // reports a deletion: a refused one reaches the server but must not claim success.
    const std::vector<Case> cases{
        {"cancel", "li1", "tender-delete-line-item-cancel", Reply::json(200, Json::object()),
         "Are you sure you want to delete \"Walls\"?", false},
        {"refused", "li1", "tender-delete-line-item-delete", Reply::json(409, Json::object({{"error", "locked"}})),
         "Are you sure you want to delete \"Walls\"?", false},
        {"deleted, no name", "li2", "tender-delete-line-item-delete", Reply::json(200, Json::object()),
         "Are you sure you want to delete \"this item\"?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        deleteReply = c.reply;
        // Counted for this item's path, because the first two cases both work on li1.
        const auto deletes = backend.requestsTo("DELETE", std::string("/go-api/line-items/") + c.id).size();
        // The future ends when the dialog has been answered and the request is over, so the checks
        // below come after the page has finished.
        auto asked = screen->handleDeleteLineItem(item(c.id));
        ASSERT_TRUE(pumpUntil([&] { return find("tender-delete-line-item-message") != nullptr; }));
        EXPECT_EQ(text("tender-delete-line-item_title"), "Delete Line Item");
        EXPECT_EQ(text("tender-delete-line-item-message"), c.question);
        tap(c.button);
        ASSERT_TRUE(pumpUntil([&] {
            tick();
            return asked.isDone();
        }));
        settle();
        // Taken from the button's name: cancelling must send no request, while both delete cases
        // send exactly one, the refused one included.
        const bool cancelled = std::string(c.button).ends_with("cancel");
        EXPECT_EQ(backend.requestsTo("DELETE", std::string("/go-api/line-items/") + c.id).size(),
                  deletes + (cancelled ? 0 : 1));
        EXPECT_EQ(toasted("Line item deleted"), c.toast) << testing::PrintToString(toasts());
    }
}

TEST_F(TenderLineItemsTest, EditsGoThroughTheControllerAndItsFailureReachesTheDialog) {
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return item("li1") != nullptr; }));
    // The server refuses the edit as locked. The route reads this variable when it is called, so
    // the status could be changed while the page is open.
    int editStatus = 409;
    backend.on("PUT", "/go-api/line-items/batch-edit", [&](const LoggedRequest&) {
        return editStatus == 200 ? Reply::json(200, Json::object({{"items", Json::array()}}))
                                 : Reply::json(editStatus, Json::object({{"error", "locked"}}));
    });
    // The dialog gets the controller's own item. Saving goes through the batch-edit route, even
    // for a single item.
    screen->hooks().handleEditLineItem(item("li1"));
    ASSERT_TRUE(pumpUntil([&] { return find("edit_item_confirm") != nullptr; }));
    dynamic_cast<Gtk::Entry*>(find("edit_item_name"))->set_text("Walls and ceilings");
    tap("edit_item_confirm");
    ASSERT_TRUE(pumpUntil([&] { return !backend.requestsTo("PUT", "/go-api/line-items/batch-edit").empty(); }));
    // The request alone is not enough: its refusal has to travel back through the controller to
    // the dialog, and the frames that follow give a wrongly closing dialog time to disappear.
    settle();
    tick(10);
    // The failure stays with the dialog, which stays open; the page adds no toast of its own.
    EXPECT_NE(find("edit_item_confirm"), nullptr);
    // Other toasts are allowed; what must not appear is a message about the line item from the
    // page, since the dialog already shows the failure.
    for (const auto& shown : toasts()) EXPECT_EQ(shown.find("Line item"), std::string::npos) << shown;
}

}  // namespace
}  // namespace assessment_views_testing
