// The tender page's operations, driven through the page's own members and
// the hooks its views call: uploads, drops, attaching, re-indexing,
// downloads, citations, jumps, summary events and edits, agent runs, the
// header's actions and line-item edits.

#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/screens/assessments/tests/views_fixture.h"
#include "app/core/routing/route_extras.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/report_renderer/anchored_edit.h"
#include "app/services/providers/run_delivery_provider.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/tab_controller.h"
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

#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace assessment_views_testing {
namespace {

using quillory::TenderAssessmentDetailScreen;
using quillory::TenderDetailTab;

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

class TenderActionsTest : public ViewsTest {
protected:
    Json record = Json::object(
        {{"id", "t1"},
         {"name", "School"},
         {"category", "tender"},
         {"userRoles", Json::array({Json::object({{"id", "r1"},
                                                  {"role", "OWNER"},
                                                  {"user", Json::object({{"id", "u1"}, {"email", "ann@site.test"}})}})})}});
    Reply assessmentReply = Reply::json(200, record);
    Json files = Json::array();
    Reply filesReply = Reply::json(200, Json());
    bool filesFail = false;
    bool holdRegistration = false;
    int indexStatus = 200;
    int created = 0;
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    testing_support::ScriptedFileSelector picker;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<engine::Router> router;
    std::string dir;
    // The extras "/file-preview" was pushed with.
    std::vector<quillory::RouteExtraMap> previews;

    void SetUp() override {
        ViewsTest::SetUp();
        if (IsSkipped()) return;
        vondi::Preferences::setInstance(store);
        extraOverrides.push_back(vondi::httpClientControllerProvider.overrideWith(
            [] { return std::make_shared<FixedHttpClientController>(); }));
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        vondi::signedUrlCache().clear();
        gchar* made = g_dir_make_tmp("tender-actions-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            if (filesFail) return Reply::json(500, Json::object({{"error", "files down"}}));
            return Reply::json(200, Json::object({{"images", Json::array()}, {"files", files}}));
        });
        // The upload steps: content-addressed storage, then the file's registration and its index.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "not found"}})));
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "broker-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            body["id"] = "obj-" + body["fileHash"].get<std::string>().substr(0, 8);
            return Reply::json(201, body);
        });
        backend.on("POST", "/go-api/assessments/:id/files", [this](const LoggedRequest& request) {
            if (holdRegistration) return Reply::never();
            Json body = Json::parse(request.body);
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
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + body.value("key", "") +
                                                     "?sig=secret&disposition=" + body.value("disposition", "") +
                                                     "&name=" + body.value("filename", "")},
                                         {"expiresIn", 3600}});
        });
    }

    void TearDown() override {
        if (router) {
            router->go("/home");
            settle();
        }
        router.reset();
        ViewsTest::TearDown();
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
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        auto* shown = place(Gtk::manage(new TenderAssessmentDetailScreen(root->ref(), given, snapshot, std::nullopt)));
        gtk_box_set_child_packing(GTK_BOX(screen->gobj()), GTK_WIDGET(shown->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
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
        engine::unawaited(router->push("/t"));
        settle();
        EXPECT_TRUE(pumpUntil([&] { return page() && working(); }));
        return page();
    }
    TenderAssessmentDetailScreen* page() {
        return dynamic_cast<TenderAssessmentDetailScreen*>(find("TenderAssessmentDetailScreen"));
    }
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
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            clock->advance(engine::milliseconds(16));
            testing_support::pumpUntilIdle();
        }
    }
    bool toasted(const std::string& message) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    bool toastedStartingWith(const std::string& prefix) {
        for (const auto& shown : toasts()) {
            if (shown.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // A record of the log (any level) whose text holds text.
    bool loggedAnywhere(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
    bool progressShown() { return find("tender-upload-progress") != nullptr; }
    std::string writeFile(const std::string& relative, const std::string& content = "bytes") {
        const std::filesystem::path path = std::filesystem::path(dir) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
        return path.string();
    }
    // Lets the shown toasts run out.
    void clearToasts() {
        clock->advance(std::chrono::seconds(6));
        settle();
        pumpUntil([&] { return toasts().empty(); });
    }
    // The POST bodies of the newest agent session's messages.
    std::vector<Json> sentMessages() const {
        std::vector<Json> out;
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
        settle(work);
        settle();
    }
    vondi::AssessmentFilePtr fileOf(const std::string& id) {
        for (const auto& file : state().files) {
            if (file->id == id) return file;
        }
        return nullptr;
    }
    std::optional<quillory::TakeoffDocumentTab> shownDocument() {
        auto focused = container->read(quillory::takeoffWorkspaceProvider("t1")).focusedActiveTab();
        if (!focused || !focused->document()) return std::nullopt;
        return *focused->document();
    }
    bool lineItemsShown() {
        return container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::lineItems);
    }
    void hideLineItems() {
        container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->hide(quillory::TakeoffWorkTabKind::lineItems);
    }
};

// --- uploads ---

TEST_F(TenderActionsTest, PickedFilesUploadWithTheRejectedNamedFirst) {
    auto* screen = open();
    picker.script(testing_support::ScriptedFileSelector::selected(
        {writeFile("plan.pdf"), writeFile("notes.txt"), writeFile("setup.exe")}));
    holdRegistration = true;
    auto upload = screen->handleUploadFiles();
    ASSERT_TRUE(pumpUntil([&] { return progressShown(); })) << testing::PrintToString(toasts());
    EXPECT_TRUE(toasted("setup.exe is not a supported file type. Supported: PDF, CAD (.dwg/.dxf), BIM "
                        "(.ifc/.ifcxml/.ifczip), Word, Excel, CSV, text, Markdown, HTML, images, audio, email (.msg) "
                        "and archives."));
    EXPECT_EQ(text("tender-upload-progress-text"), "Uploading 2 file(s)...");
    // Neither Escape nor a tap outside closes it.
    {
        auto input = testing_support::InputDriver::of(*screen);
        input.key(GDK_KEY_Escape);
        input.click(testing_support::WindowPoint{4, 4});
    }
    settle();
    EXPECT_TRUE(progressShown());
    // A second press while the upload runs does nothing.
    run(screen->handleUploadFiles());
    EXPECT_EQ(picker.calls().size(), 1u);
    holdRegistration = false;
    backend.releasePending(Reply::json(201, fileJson("new-a", "plan.pdf", "QUEUED")));
    backend.releasePending(Reply::json(201, fileJson("new-b", "notes.txt", "QUEUED")));
    ASSERT_TRUE(pumpUntil([&] {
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
    picker.script(testing_support::ScriptedFileSelector::selected({writeFile("a.exe"), writeFile("b.bin")}));
    run(screen->handleUploadFiles());
    EXPECT_TRUE(toastedStartingWith("Skipped 2 unsupported files: a.exe, b.bin. Supported: "));
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(screen->isUploadInProgress());

    picker.script(testing_support::ScriptedFileSelector::held());
    auto first = screen->handleUploadFiles();
    ASSERT_TRUE(pumpUntil([&] { return picker.heldCount() == 1; }));
    EXPECT_TRUE(screen->isUploadInProgress());
    run(screen->handleUploadFiles());
    EXPECT_EQ(picker.calls().size(), 2u);
    picker.answerHeld(testing_support::ScriptedFileSelector::cancelled());
    settle(first);
    EXPECT_FALSE(screen->isUploadInProgress());
}

TEST_F(TenderActionsTest, AFailingUploadClosesTheDialogFirstThenSaysSo) {
    auto* screen = open();
    filesFail = true;
    picker.script(testing_support::ScriptedFileSelector::selected({writeFile("plan.pdf")}));
    run(screen->handleUploadFiles());
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(toastedStartingWith("Upload failed: ")) << testing::PrintToString(toasts());
    EXPECT_TRUE(loggedAnywhere("File upload failed"));
    EXPECT_FALSE(screen->isUploadInProgress());
}

TEST_F(TenderActionsTest, LeavingThePageDuringThePickShowsNothing) {
    auto* screen = open();
    picker.script(testing_support::ScriptedFileSelector::held());
    screen->hooks().handleUploadFiles();
    ASSERT_TRUE(pumpUntil([&] { return picker.heldCount() == 1; }));
    engine::ui::destroyOnIdle(*screen);
    settle();
    ASSERT_EQ(page(), nullptr);
    picker.answerHeld(testing_support::ScriptedFileSelector::selected({writeFile("plan.pdf"), writeFile("x.exe")}));
    settle();
    tick(10);
    EXPECT_TRUE(toasts().empty()) << testing::PrintToString(toasts());
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/t1/files").empty());
}

// --- drops ---

TEST_F(TenderActionsTest, DroppedFoldersAreWalkedWithoutDotEntriesOrLinksBack) {
    const std::string folder = std::filesystem::path(writeFile("drop/a.pdf")).parent_path().string();
    writeFile("drop/.hidden.pdf");
    writeFile("drop/.git/config.pdf");
    writeFile("drop/sub/b.png");
    std::filesystem::create_directory_symlink(folder, folder + "/sub/up");
    std::filesystem::create_symlink(folder + "/a.pdf", folder + "/linked.pdf");
    const std::string loose = writeFile("loose.txt");
    const auto expanded = vondi::expandDroppedItemsNow({loose, folder});
    EXPECT_EQ(expanded, (std::vector<std::string>{loose, folder + "/a.pdf", folder + "/linked.pdf",
                                                  folder + "/sub/b.png"}));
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
    auto second = screen->handleFilesDropped({writeFile("other.pdf", "other"), writeFile("two.pdf", "two")});
    ASSERT_TRUE(pumpUntil([&] { return testing_support::findAllByName(*window, "tender-upload-progress").size() == 2; }));
    holdRegistration = false;
    for (int i = 0; i < 3; ++i) backend.releasePending(Reply::json(201, fileJson("n" + std::to_string(i), "x.pdf")));
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return first.isDone() && second.isDone();
    }));
    settle();
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(toasted("1 file(s) uploaded successfully"));
    EXPECT_TRUE(toasted("2 file(s) uploaded successfully"));
}

// --- attach, re-index, download ---

TEST_F(TenderActionsTest, AttachingExistingFilesCountsThem) {
    auto* screen = open();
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
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    }
    const auto sent = backend.requestsTo("POST", "/go-api/assessments/t1/files/attach").size();
    clearToasts();
    run(screen->handleAttachExistingFiles({}));
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/t1/files/attach").size(), sent);

    attachReply = Reply::json(403, Json::object({{"error", "Not yours"}}));
    run(screen->handleAttachExistingFiles(make(1)));
    EXPECT_TRUE(toastedStartingWith("Could not add files: ")) << testing::PrintToString(toasts());
    EXPECT_NE(toasts().back().find("Not yours"), std::string::npos) << toasts().back();
    EXPECT_TRUE(loggedAnywhere("Failed to add existing files"));
}

TEST_F(TenderActionsTest, TheGuidedPaneOffersTheExistingFileActionsBeforeTheSiteVisit) {
    open();
    ASSERT_TRUE(pumpUntil([&] { return find("guided_source_action_2") != nullptr; }));
    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i) {
        for (auto* widget : testing_support::widgetTree(*find("guided_source_action_" + std::to_string(i)))) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) labels.push_back(label->get_text());
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"From Assessments", "From Records", "Attach site visit"}));
    // Until their pickers exist, each says so and attaches nothing.
    tap("guided_source_action_0");
    ASSERT_TRUE(pumpUntil([&] { return find("existing-files-assessments") != nullptr; }));
    EXPECT_NE(testing_support::findLabelByText(*window, "From Assessments is not available yet."), nullptr);
}

TEST_F(TenderActionsTest, RetryingAnIndexNamesTheFile) {
    files = Json::array({fileJson("f1", "plan.pdf", "ERRORED"), Json::object({{"id", "f2"}, {"status", "ERRORED"}})});
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 2; }));
    run(screen->handleRetryIndex(fileOf("f1")));
    EXPECT_TRUE(toasted("Retrying index for plan.pdf...")) << testing::PrintToString(toasts());
    run(screen->handleRetryIndex(fileOf("f2")));
    EXPECT_TRUE(toasted("Retrying index for file..."));
    indexStatus = 500;
    run(screen->handleRetryIndex(fileOf("f1")));
    EXPECT_TRUE(toastedStartingWith("Retry failed: ")) << testing::PrintToString(toasts());
}

TEST_F(TenderActionsTest, DownloadsGoToTheLauncherAsSignedAttachments) {
    files = Json::array({fileJson("f1", "plan.pdf"), fileJson("f2", "bare.pdf", "SUCCEEDED", false)});
    auto* screen = open();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 2; }));
    run(screen->handleDownloadFile(fileOf("f2")));
    EXPECT_TRUE(launcher->launched.empty());
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/s3-objects/download-url").empty());

    run(screen->handleDownloadFile(fileOf("f1")));
    ASSERT_EQ(launcher->launched.size(), 1u);
    EXPECT_EQ(launcher->launched[0], backend.baseUrl() + "/blob/k/f1?sig=secret&disposition=attachment&name=plan.pdf");
    const Json body = Json::parse(backend.requestsTo("POST", "/go-api/s3-objects/download-url").at(0).body);
    EXPECT_EQ(body.value("assessmentFileId", ""), "f1");
    // The signed address reaches no log line.
    EXPECT_FALSE(logged("info", "sig=secret"));
    EXPECT_FALSE(logged("debug", "sig=secret"));
    EXPECT_FALSE(logged("error", "sig=secret"));

    launcher->opens = false;
    vondi::signedUrlCache().clear();
    run(screen->handleDownloadFile(fileOf("f1")));
    EXPECT_TRUE(toasted("Failed to download: Could not open download URL")) << testing::PrintToString(toasts());
}

// --- citations and jumps ---

TEST_F(TenderActionsTest, CitationsResolveThroughTheControllerOrOpenOnlyWebLinks) {
    files = Json::array({fileJson("f1", "plan.pdf")});
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})},
                                  {"totalCount", 1}});
    auto* screen = openRouted();
    ASSERT_TRUE(pumpUntil([&] { return state().files.size() == 1 && !state().lineItems.empty(); }));
    backend.on("GET", "/go-api/assessment-files/:id", [](const LoggedRequest& request) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        launcher->launched.clear();
        previews.clear();
        hideLineItems();
        screen->animateToTab(TenderDetailTab::reports);
        tick(30);
        vondi::LineItemCitation citation("c1");
        citation.fileId = c.fileId;
        citation.sourceUrl = c.sourceUrl;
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
            ASSERT_EQ(previews.size(), 1u);
            const auto* item = quillory::extraMapValue<quillory::FileViewerItem>(previews[0], "item");
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->id, "other");
            const auto* id = quillory::extraMapValue<std::string>(previews[0], "assessmentId");
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(*id, "t1");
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
    EXPECT_TRUE(logged("error", "Failed to open file citation gone: "));
}

TEST_F(TenderActionsTest, AMissingFileWithABlankIdAsksNoServer) {
    auto* screen = open();
    vondi::LineItemCitation citation("c1");
    citation.fileId = "   ";
    run(screen->handleJumpToCitation(citation));
    const auto shown = toasts();
    // The controller answers a blank id as a missing file or a missing target; neither asks the server.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0] == "Citation file is unavailable" || shown[0] == "Citation target is unavailable") << shown[0];
    for (const auto& request : backend.requests()) {
        EXPECT_EQ(request.path.find("/go-api/assessment-files/"), std::string::npos) << request.path;
    }
}

TEST_F(TenderActionsTest, JumpsSelectAndRevealTheirPane) {
    files = Json::array({fileJson("f1", "plan.pdf")});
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
    screen->openRelatedLineItemById("nope");
    tick(30);
    EXPECT_EQ(screen->shownTab(), TenderDetailTab::reports);
    EXPECT_FALSE(container->read(quillory::selectedLineItemIdProvider("t1")));
    screen->openRelatedLineItemById("li2");
    tick(30);
    EXPECT_EQ(container->read(quillory::selectedLineItemIdProvider("t1")), std::optional<std::string>("li2"));
    EXPECT_TRUE(state().highlightedLineItemIds.count("li2"));
    EXPECT_TRUE(lineItemsShown());
    EXPECT_EQ(screen->shownTab(), TenderDetailTab::takeoff);

    // A measurement: the controller's jump with the highlights, then the document.
    screen->animateToTab(TenderDetailTab::reports);
    tick(30);
    vondi::MeasurementRef reference("m1");
    reference.fileId = "f1";
    screen->hooks().handleJumpToMeasurement(reference, {"a1", "a2"});
    tick(30);
    EXPECT_EQ(state().highlightedAnnotationIds, (std::set<std::string>{"a1", "a2"}));
    EXPECT_EQ(screen->shownTab(), TenderDetailTab::takeoff);
}

// --- summary events and anchored edits ---

TEST_F(TenderActionsTest, SummaryEventsActOnlyOnTheirTextPayloads) {
    files = Json::array({fileJson("f1", "plan.pdf")});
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
    int counter = screen->projectFocusCounter();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.payload.dump());
        hideLineItems();
        screen->animateToTab(TenderDetailTab::reports);
        tick(30);
        screen->handleSummaryDocumentEvent(c.event, c.payload);
        settle();
        tick(30);
        EXPECT_EQ(lineItemsShown(), c.revealsLineItems);
        counter += c.projectCounter;
        EXPECT_EQ(screen->projectFocusCounter(), counter);
        EXPECT_EQ(screen->shownTab(), c.revealsLineItems ? TenderDetailTab::takeoff
                                      : c.projectCounter ? TenderDetailTab::project
                                                         : TenderDetailTab::reports);
    }
}

TEST_F(TenderActionsTest, AReviewTaskOnASnapshotOpensTheDialogReadOnly) {
    auto* screen = open(1280, true);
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
    panel()->setMinimized(true);
    quillory::AssessmentSummaryAnchoredEdit edit;
    edit.instruction = "Shorten this";
    edit.anchor = "scope";
    edit.selectedText = "long words";
    auto scope = [&] { return container->read(quillory::assessmentSummaryEditScopeProvider("t1")); };
    run(screen->handleAssessmentSummaryAnchoredEdit(edit));
    EXPECT_FALSE(panel()->state().isMinimized);
    ASSERT_TRUE(scope());
    EXPECT_EQ(scope()->instruction, "Shorten this");
    const auto sent = sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("content", ""),
              quillory::anchoredEditPrompt("scope", "the assessment summary (t1)", "Shorten this", "long words"));
    const Json* metadata = sent[0].findMember("metadata");
    ASSERT_TRUE(metadata && metadata->is_object());
    EXPECT_EQ(metadata->value("assessment_id", ""), "t1");
    EXPECT_EQ(metadata->value("message_subtype", ""), "assessment_summary_anchored_edit");
    ASSERT_NE(metadata->findMember("tool_constraints"), nullptr);
    EXPECT_EQ(metadata->findMember("tool_constraints")->dump(), edit.toolConstraints().dump());

    // A failed send clears the scope while it is still this edit's.
    agent->addFault({.route = testing_support::AgentRoute::sendMessage, .status = 400});
    run(screen->handleAssessmentSummaryAnchoredEdit(edit));
    EXPECT_FALSE(scope());
    EXPECT_TRUE(logged("error", "TenderDetailScreen: anchored summary edit dispatch failed: "));
    EXPECT_TRUE(toasted("Could not send the summary edit."));

    // A newer edit set meanwhile stays.
    // A newer edit takes the scope while the send is on its way; the send then fails.
    agent->addFault({.route = testing_support::AgentRoute::sendMessage, .status = 400});
    auto failing = screen->handleAssessmentSummaryAnchoredEdit(edit);
    quillory::AssessmentSummaryAnchoredEdit newer = edit;
    newer.anchor = "other";
    container->read(quillory::assessmentSummaryEditScopeProvider("t1").notifier())->update([&](const auto&) {
        return std::optional<quillory::AssessmentSummaryAnchoredEdit>(newer);
    });
    settle(failing);
    ASSERT_TRUE(scope());
    EXPECT_EQ(scope()->anchor, "other");
}

}  // namespace
}  // namespace assessment_views_testing
