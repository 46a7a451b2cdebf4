// The brand-logo section and dialog on a loopback backend, with a scripted
// file dialog: uploads, deletes, the image view and the crop.
#include "vondi_common/widgets/brand_logos/brand_logo_detail_dialog.h"
#include "vondi_common/widgets/brand_logos/company_brand_logos_section.h"

#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace vondi;
using testing_support::click;
using testing_support::findByName;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::ScriptedFileSelector;

namespace {

// A PNG of width × height pixels.
std::string pngBytes(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    // gdk_pixbuf_new leaves the pixels uninitialised, so they are filled before encoding. The
    // colour is read as RGBA; its last byte, FF, makes the picture opaque.
    gdk_pixbuf_fill(pixbuf, 0x3366CCFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    // PNG data holds zero bytes, so the string is built with the explicit size. The buffer is
    // allocated by GdkPixbuf and is released with g_free once copied.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// Each test gets a loopback backend, a scripted picker and its own provider container, while SetUp
// swaps the process-wide config, log service, file selector and global container for test ones.
// The request handlers and the toast callback capture the fixture, so what a test sets in its
// members takes effect on the next request.
class BrandLogosWidgets : public ::testing::Test {
protected:
    testing_support::FakeBackend backend;
    ScriptedFileSelector picker;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    // Filled by the callback that showSection passes in. Tests wait for this to become non-empty,
    // so it has to be cleared before a second action is awaited.
    std::vector<std::pair<BrandLogoToastLevel, std::string>> toasts;
    // The two logos differ on purpose: l1 has a name and gets its image address in SetUp, while l2
    // has only an id and drives the fallback texts and the placeholder icon.
    Json logos = Json::array({Json::object({{"id", "l1"}, {"name", "Main"}, {"imageUrl", ""}}),
                              Json::object({{"id", "l2"}})});
    // Doubles as the mark that SetUp ran to the end of its setup: it stays null when the test is
    // skipped, and TearDown then has nothing to undo.
    gchar* dir = nullptr;

    void SetUp() override {
        // The skip comes before any process-wide state is replaced. GoogleTest still calls
        // TearDown after a skip, which is why that one checks dir.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
        logos[0]["imageUrl"] = backend.baseUrl() + "/logos/main.png";
        Config::resetForTesting();
        // The settings are copied, changed in two fields and set again as a whole, so the other
        // fields keep the values they had after the reset.
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        settings.prodBucket = "logo-bucket";
        Config::setDeploymentSettings(settings);
        // The service in use is handed back here and kept, so that TearDown can reinstate it. The
        // test's own service is the one that logged() searches.
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // A real FileSelector on the scripted messenger: the plugin's client code runs as usual
        // and only the answer of the dialog is scripted.
        FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        // A token is available at once for API calls. That gives the crop test its meaning: image
        // requests must lack an Authorization header although a session token exists.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("session-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token, true))}});
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The routes are registered before a section exists, because showing one requests the list
        // straight away.
        serve();
        dir = g_dir_make_tmp("brand-logos-XXXXXX", nullptr);
        window.set_default_size(1000, 800);
        window.add(layer);
    }

    // The order matters: the widgets leave the window and pending work runs while the scope, the
    // container and the test services are still in place. Then the scope goes before the container
    // it was made from, and the process-wide services are put back last.
    void TearDown() override {
        if (!dir) return;
        window.remove();
        testing_support::pumpUntilIdle();
        scope.reset();
        container->dispose();
        engine::initializeGlobalProviderContainer(nullptr);
        testing_support::pumpUntilIdle();
        FilePickerLock::setSelectorForTesting(nullptr);
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
        // g_rmdir removes only an empty directory, so the files the test wrote go first.
        for (const auto& path : written_) g_remove(path.c_str());
        g_rmdir(dir);
        g_free(dir);
    }

    // Handlers given as lambdas read the fixture's members when a request arrives, so a test may
    // change logos, listReply, holdCreate or cropStatus after this ran. The routes given a plain
    // Reply answer the same way each time.
    void serve() {
        backend.on("GET", "/go-api/user/brand-logos", [this](const LoggedRequest&) {
            return listReply ? *listReply : Reply::json(200, logos);
        });
        // The same 200 × 100 picture stands for main.png, new.png and cropped.png. The crop test
        // relies on its 2:1 shape.
        const std::string png = pngBytes(200, 100);
        backend.on("GET", "/logos/:name", Reply::text(200, png, "image/png"));
        // The lookup by hash finds nothing, so an upload goes through all its steps: the intent,
        // the bytes through the proxy route, then the object's record.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "none"}})));
        // The key is built from the hash in the request: a fileHash of "abc" gives
        // "content/sha256/abc". The mode "proxy" goes with the upload-proxy route below.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "logo-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        // Sends the posted record back with an id added. That id, "obj-new", is what the later
        // brand-logo request must carry as its imageId.
        backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            record["id"] = "obj-new";
            return Reply::json(201, record);
        });
        // With holdCreate set the request stays open until the test calls releasePending, which
        // holds the section in its busy state. Otherwise the reply repeats the name sent, under
        // the id l9, which is not in logos.
        backend.on("POST", "/go-api/user/brand-logos", [this](const LoggedRequest& request) {
            if (holdCreate) return Reply::never();
            Json body = Json::parse(request.body);
            return Reply::json(201, Json::object({{"id", "l9"}, {"name", body["name"]},
                                                  {"imageUrl", backend.baseUrl() + "/logos/new.png"}}));
        });
        // A status other than 200 is returned with an error body. On success the id comes from the
        // path and the image address changes, which lets a test tell the cropped logo from the old
        // one.
        backend.on("POST", "/go-api/user/brand-logos/:id/crop", [this](const LoggedRequest& request) {
            if (cropStatus != 200) return Reply::json(cropStatus, Json::object({{"error", "crop refused"}}));
            return Reply::json(200, Json::object({{"id", request.params.at("id")}, {"name", "Main"},
                                                  {"imageUrl", backend.baseUrl() + "/logos/cropped.png"}}));
        });
        // logos keeps the deleted entry. A row that disappears after a delete is therefore gone
        // through the section's own state; a reloaded list would bring it back.
        backend.on("DELETE", "/go-api/user/brand-logos/:id", Reply::empty(200));
    }

    // When set, this replaces the whole answer to the list request, so a test can give a failure
    // or a body that is not a list.
    std::optional<Reply> listReply;
    bool holdCreate = false;
    int cropStatus = 200;

    // Returns once the row of l1 is there, so a test that replaces logos must keep an entry with
    // that id. The section is a managed widget, owned by the layer it is put into.
    CompanyBrandLogosSection& showSection(bool canManage) {
        auto* section = Gtk::manage(new CompanyBrandLogosSection(
            scope->ref(), "co-1", canManage,
            [this](BrandLogoToastLevel level, const std::string& message) { toasts.emplace_back(level, message); }));
        layer.setContent(*section);
        window.show_all();
        until([&] { return findByName(window, "brand_logo_row_l1") != nullptr; });
        return *section;
    }

    // Turns the main loop until the condition holds, since replies, picture loads and rebuilt
    // widgets arrive through it. ASSERT_TRUE needs a void function, so the condition's result is
    // not returned.
    void until(const std::function<bool()>& condition) {
        ASSERT_TRUE(testing_support::pumpUntil(condition)) << "condition never held";
    }
    // Searches the whole window afresh and gives null when nothing has the name. Tests ask again
    // after a state change, because the section replaces its rows and buttons then.
    Gtk::Widget* named(const std::string& name) { return findByName(window, name); }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = std::string(dir) + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed to the picker.
        std::ofstream(path, std::ios::binary) << bytes;
        written_.push_back(path);
        return path;
    }

    // Compares the whole message. A test that knows only the beginning of a message goes through
    // the buffered records itself.
    bool logged(const std::string& message) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) return true;
        }
        return false;
    }

    // Opens the dialog by clicking the logo's row, so it is set up by the section, including
    // whether it offers cropping.
    BrandLogoDetailDialog& openDialog(const std::string& logoId) {
        click(window, "brand_logo_row_" + logoId);
        testing_support::pumpUntil([&] { return named("brand_logo_dialog") != nullptr; });
        return *dynamic_cast<BrandLogoDetailDialog*>(named("brand_logo_dialog"));
    }

    std::vector<std::string> written_;
};

// The cases fix the rule: the name is cut at the last dot, so "brand.logo.png" keeps "brand.logo",
// but a dot in first place cuts nothing, or ".png" would leave no name at all. A trailing dot is
// dropped.
TEST(BrandLogoName, ProposedFromTheFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"brand.logo.png", "brand.logo"}, {".hidden", ".hidden"}, {".png", ".png"},
        {"logo", "logo"},                 {"a.svg", "a"},         {"logo.", "logo"},
    };
    for (const auto& [file, proposal] : cases) EXPECT_EQ(brandLogoNameFromFile(file), proposal) << file;
}

// A 200 reply without a body counts as an empty list, just like an empty array. For the 403 the
// user sees the general permission text and not the server's "not yours".
TEST_F(BrandLogosWidgets, ListShowsEmptyAndFailedStates) {
    struct Case {
        Reply reply;
        std::string shown;
        std::string name;
    };
    const Case cases[] = {
        {Reply::empty(200), "No saved logos yet.", "brand_logos_empty"},
        {Reply::json(200, Json::array()), "No saved logos yet.", "brand_logos_empty"},
        {Reply::json(403, Json::object({{"error", "not yours"}})),
         "Could not load brand logos: You do not have permission to perform this action.", "brand_logos_error"},
    };
    for (const Case& c : cases) {
        // Set before the provider is invalidated, so that the fetch this causes already gets the
        // reply of the case.
        listReply = c.reply;
        // A fresh list for each case.
        container->invalidate(brandLogosProvider);
        // Built here and not by showSection, which waits for the row of l1; neither state has
        // rows. No toast callback is passed, as nothing is uploaded or deleted.
        auto* section = Gtk::manage(new CompanyBrandLogosSection(scope->ref(), "co-1", true, nullptr));
        layer.setContent(*section);
        window.show_all();
        until([&] { return named(c.name) != nullptr; });
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(named(c.name))->get_text(), c.shown);
        // The upload button stays offered.
        EXPECT_TRUE(named("brand_logo_upload")->is_sensitive()) << c.shown;
    }
}

TEST_F(BrandLogosWidgets, UploadStoresThePickedFileUnderTheChosenName) {
    showSection(true);
    const std::string path = writeFile("brand.logo.png", pngBytes(40, 20));
    // An emptied field falls back to the proposal; a typed name is trimmed.
    const std::pair<std::string, std::string> names[] = {{"", "brand.logo"}, {"  Letterhead  ", "Letterhead"}};
    for (const auto& [typed, sent] : names) {
        // Without this the second round would find the first round's toast and go on before its
        // own upload had finished.
        toasts.clear();
        picker.script(ScriptedFileSelector::selected({path}));
        click(window, "brand_logo_upload");
        until([&] { return named("brand_logo_name_field") != nullptr; });
        auto* field = dynamic_cast<Gtk::Entry*>(named("brand_logo_name_field"));
        EXPECT_EQ(field->get_text(), "brand.logo");
        EXPECT_EQ(field->get_placeholder_text(), "Logo name");
        // The first round clears the field, and "brand.logo" must still be sent; the second types
        // spaces around "Letterhead", and only the word may arrive.
        field->set_text(typed);
        click(window, "brand_logo_name_upload");
        until([&] { return !toasts.empty(); });
        EXPECT_EQ(toasts, (decltype(toasts){{BrandLogoToastLevel::success, "Logo uploaded."}}));
        // The backend keeps the requests of both rounds, so the last one belongs to the name just
        // typed.
        const auto created = backend.requestsTo("POST", "/go-api/user/brand-logos");
        ASSERT_FALSE(created.empty());
        const Json body = Json::parse(created.back().body);
        // Exactly two fields are sent, imageId and name; a further one would fail here.
        EXPECT_EQ(body.size(), 2u);
        EXPECT_EQ(body["imageId"], "obj-new");
        EXPECT_EQ(body["name"], sent);
    }
    // The dialog asked for images only.
    EXPECT_EQ(picker.calls()[0].args.lookup("filters")->at(0).lookup("mimeTypes")->at(0), engine::Value("image/*"));
    // The new logo heads the list.
    auto* list = dynamic_cast<Gtk::Box*>(named("brand_logos_list"));
    // The backend's list has no l9, so this row can only come from the reply to the create
    // request. The search goes through the first child, since the named row may sit inside it.
    EXPECT_EQ(findByName(*list->get_children().front(), "brand_logo_row_l9") != nullptr, true);
}

TEST_F(BrandLogosWidgets, CancellingThePickerOrTheNameSendsNothing) {
    showSection(true);
    picker.script(ScriptedFileSelector::cancelled());
    click(window, "brand_logo_upload");
    // Waits for the picker's call and for the lock to be released. Checking earlier would find no
    // name field merely because the answer had not been handled yet.
    until([&] { return picker.calls().size() == 1 && !FilePickerLock::isActive(); });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(named("brand_logo_name_field"), nullptr);

    picker.script(ScriptedFileSelector::selected({writeFile("logo.png", pngBytes(10, 10))}));
    click(window, "brand_logo_upload");
    until([&] { return named("brand_logo_name_cancel") != nullptr; });
    click(window, "brand_logo_name_cancel");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(named("brand_logo_name_field"), nullptr);
    EXPECT_TRUE(toasts.empty());
    // The list and the pictures are fetched with GET, so any other method would mean that part of
    // an upload was sent before the name was confirmed.
    for (const auto& request : backend.requests()) EXPECT_EQ(request.method, "GET") << request.path;
}

// The type is refused only after the name is confirmed, and the same refusal text ends up behind
// two prefixes: one for the user's toast, one for the log. No logo is created.
TEST_F(BrandLogosWidgets, RefusedUploadIsLoggedAndToasted) {
    showSection(true);
    picker.script(ScriptedFileSelector::selected({writeFile("logo.bmp", "BM")}));
    click(window, "brand_logo_upload");
    until([&] { return named("brand_logo_name_upload") != nullptr; });
    click(window, "brand_logo_name_upload");
    until([&] { return !toasts.empty(); });
    const std::string refusal = "Invalid file type. Allowed types: jpg, jpeg, png, gif, webp, svg";
    EXPECT_EQ(toasts[0], std::make_pair(BrandLogoToastLevel::error, "Failed to upload logo: " + refusal));
    EXPECT_TRUE(logged("CompanyBrandLogosSection: upload error: " + refusal));
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/user/brand-logos").empty());
}

TEST_F(BrandLogosWidgets, BusyStateDisablesUploadAndDelete) {
    showSection(true);
    // Set before the click, so that the create request at the end of the upload is left
    // unanswered.
    holdCreate = true;
    picker.script(ScriptedFileSelector::selected({writeFile("logo.png", pngBytes(10, 10))}));
    click(window, "brand_logo_upload");
    until([&] { return named("brand_logo_name_upload") != nullptr; });
    click(window, "brand_logo_name_upload");
    // One open request means the file itself has been stored and only the create call is waiting.
    // The idle pump after it lets the section show its busy state.
    until([&] { return backend.pendingCount() == 1; });
    testing_support::pumpUntilIdle();
    auto* upload = named("brand_logo_upload");
    EXPECT_FALSE(upload->is_sensitive());
    EXPECT_NE(testing_support::findByType<Gtk::Spinner>(*upload), nullptr);
    // Both rows are checked: an upload blocks deleting for the whole list, not for one logo.
    EXPECT_FALSE(named("brand_logo_delete_l1")->is_sensitive());
    EXPECT_FALSE(named("brand_logo_delete_l2")->is_sensitive());

    // This reply has no imageUrl; the upload still has to end with a toast, enabled buttons and no
    // spinner.
    backend.releasePending(Reply::json(201, Json::object({{"id", "l9"}, {"name", "logo"}})));
    until([&] { return !toasts.empty(); });
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(named("brand_logo_upload")->is_sensitive());
    EXPECT_EQ(testing_support::findByType<Gtk::Spinner>(*named("brand_logo_upload")), nullptr);
    EXPECT_TRUE(named("brand_logo_delete_l1")->is_sensitive());
}

TEST_F(BrandLogosWidgets, WithoutManageRightsNothingChangesALogo) {
    showSection(false);
    EXPECT_EQ(named("brand_logo_upload"), nullptr);
    EXPECT_EQ(named("brand_logo_delete_l1"), nullptr);
    // l2 has no name, so its row shows the fallback title.
    EXPECT_NE(testing_support::findLabelByText(window, "Untitled logo"), nullptr);
    openDialog("l1");
    // Waits for the loaded image before looking for the crop button, so that its absence is due to
    // the missing right and not to a load still running.
    until([&] { return named("brand_logo_dialog_image") != nullptr; });
    EXPECT_EQ(named("brand_logo_dialog_crop"), nullptr);
    EXPECT_NE(named("brand_logo_dialog_close"), nullptr);
}

TEST_F(BrandLogosWidgets, DeleteAsksFirstThenRemovesTheLogo) {
    showSection(true);
    struct Case {
        std::string id;
        std::string question;
    };
    // l2 has no name, so its question falls back to "this logo". Both questions are cancelled,
    // which must leave the logos as they are.
    for (const Case& c : {Case{"l1", "Delete \"Main\"?"}, Case{"l2", "Delete \"this logo\"?"}}) {
        click(window, "brand_logo_delete_" + c.id);
        until([&] { return named("brand_logo_delete_message") != nullptr; });
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("brand_logo_delete_message"))->get_text(), c.question);
        click(window, "brand_logo_delete_cancel");
    }
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/user/brand-logos/l1").empty());

    // The rows a new state replaces are destroyed, not left alive off screen.
    bool oldRowGone = false;
    // Connected before the delete, as the row can no longer be found by name afterwards.
    auto gone = engine::ui::onWidgetDestroy(*named("brand_logo_row_l1"), [&] { oldRowGone = true; });
    click(window, "brand_logo_delete_l1");
    until([&] { return named("brand_logo_delete_confirm") != nullptr; });
    click(window, "brand_logo_delete_confirm");
    until([&] { return !toasts.empty(); });
    EXPECT_EQ(toasts[0], std::make_pair(BrandLogoToastLevel::success, std::string("Logo deleted.")));
    // One request in total: the confirmed delete. The question cancelled earlier sent none.
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/user/brand-logos/l1").size(), 1u);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(named("brand_logo_row_l1"), nullptr);
    EXPECT_TRUE(oldRowGone);
}

TEST_F(BrandLogosWidgets, LogoWithoutImageShowsThePlaceholderAndNoCrop) {
    showSection(true);
    // The row's picture stands aside for the icon only when there is no image.
    EXPECT_TRUE(findByName(*named("brand_logo_thumbnail_l2"), "brand_logo_placeholder")->get_visible());
    // l1's picture becomes visible only after its load, hence the wait. The check on l2 above
    // needs none, because there is nothing to load.
    until([&] { return findByName(*named("brand_logo_thumbnail_l1"), "brand_logo_picture")->get_visible(); });
    EXPECT_FALSE(findByName(*named("brand_logo_thumbnail_l1"), "brand_logo_placeholder")->get_visible());

    auto& dialog = openDialog("l2");
    until([&] { return named("brand_logo_dialog_error") != nullptr; });
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("brand_logo_dialog_error"))->get_text(), "This logo has no stored image.");
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("brand_logo_dialog_title"))->get_text(), "Untitled logo");
    // Without a stored image there is nothing to crop, so the button is missing. A logo whose
    // image exists but fails to load keeps it, as the next test shows.
    EXPECT_EQ(named("brand_logo_dialog_crop"), nullptr);
    click(window, "brand_logo_dialog_close");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(named("brand_logo_dialog"), nullptr);
    (void)dialog;
}

TEST_F(BrandLogosWidgets, ImagesThatCannotLoadShowTheMessageAndKeepCrop) {
    // A missing image, and an address that is not http or https (never fetched).
    logos = Json::array({Json::object({{"id", "l1"}, {"name", "Main"}, {"imageUrl", backend.baseUrl() + "/gone.png"}}),
                         Json::object({{"id", "l3"}, {"name", "Local"}, {"imageUrl", "file:///etc/hostname"}})});
    // Registered outside /logos/, where the route would answer with a picture.
    backend.on("GET", "/gone.png", Reply::json(404, Json::object({{"error", "gone"}})));
    showSection(true);
    for (const char* id : {"l1", "l3"}) {
        // The row's picture gives way to the placeholder icon.
        const std::string thumbnail = std::string("brand_logo_thumbnail_") + id;
        until([&] { return findByName(*named(thumbnail), "brand_logo_placeholder")->get_visible(); });
        EXPECT_FALSE(findByName(*named(thumbnail), "brand_logo_picture")->get_visible()) << id;
    }
    for (const char* id : {"l1", "l3"}) {
        auto& dialog = openDialog(id);
        until([&] { return named("brand_logo_dialog_error") != nullptr; });
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("brand_logo_dialog_error"))->get_text(),
                  "Could not load this logo image.");
        // Crop mode shows the same message, so the selection stays whole and nothing is sent.
        click(window, "brand_logo_dialog_crop");
        // Entering crop mode does not hide the failure: the message stays and no overlay is built,
        // so there is nothing to drag.
        EXPECT_NE(named("brand_logo_dialog_error"), nullptr);
        EXPECT_EQ(dialog.cropOverlay(), nullptr);
        // The selection is still the whole image, so applying just leaves crop mode without a
        // request.
        click(window, "brand_logo_dialog_apply_crop");
        testing_support::pumpUntilIdle();
        EXPECT_FALSE(dialog.cropping());
        // Closed before the next logo is opened, because the dialog and its message are looked up
        // by name and the next round must find its own.
        click(window, "brand_logo_dialog_close_icon");
        testing_support::pumpUntilIdle();
    }
    EXPECT_TRUE(logged("BrandLogoDetailDialog: image load error: image request failed with status 404"));
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/user/brand-logos/l1/crop").empty());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(BrandLogosWidgets, CropSendsTheDraggedSelectionAndShowsTheNewImage) {
    showSection(true);
    auto& dialog = openDialog("l1");
    until([&] { return named("brand_logo_dialog_image") != nullptr; });
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("brand_logo_dialog_hint"))->get_text(),
              "The full saved image, as reports will use it.");
    // Images go out without the session's token.
    const auto imageRequests = backend.requestsTo("GET", "/logos/main.png");
    ASSERT_FALSE(imageRequests.empty());
    EXPECT_EQ(imageRequests[0].header("Authorization"), std::nullopt);

    // Applying the whole image sends nothing.
    click(window, "brand_logo_dialog_crop");
    // The selection starts as the whole image. Applying it ends crop mode within the click, with
    // no reply to wait for.
    EXPECT_TRUE(dialog.cropping());
    click(window, "brand_logo_dialog_apply_crop");
    EXPECT_FALSE(dialog.cropping());

    click(window, "brand_logo_dialog_crop");
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("brand_logo_dialog_hint"))->get_text(),
              "Drag to select the logo artwork, then apply the crop.");
    CropRectOverlay* overlay = dialog.cropOverlay();
    ASSERT_NE(overlay, nullptr);
    // The overlay turns pointer positions into fractions of its own size, so it needs its real
    // allocation before the drags are computed.
    until([&] { return overlay->get_allocated_width() > 100; });
    const double w = overlay->get_allocated_width();
    const double h = overlay->get_allocated_height();
    // The image's aspect ratio (200 × 100) sizes the overlay.
    EXPECT_NEAR(w / h, 2.0, 0.02);
    // The first drag takes the top-left corner of the full image to (0.25, 0.2), the second the
    // bottom-right corner to (0.75, 0.6). The selection is then 0.5 wide and 0.4 high, as the
    // request body must say later.
    overlay->panStart(0, 0);
    overlay->panUpdate(0.25 * w, 0.2 * h);
    overlay->panStart(w, h);
    overlay->panUpdate(0.75 * w, 0.6 * h);
    EXPECT_NEAR(dialog.cropRect().left, 0.25, 1e-9);
    EXPECT_NEAR(dialog.cropRect().bottom, 0.6, 1e-9);
    // The overlay only reports rectangles; equal values show that the dialog stored the reported
    // one and fed it back.
    EXPECT_EQ(overlay->rect(), dialog.cropRect());

    cropStatus = 500;
    click(window, "brand_logo_dialog_apply_crop");
    until([&] { return !toasts.empty(); });
    EXPECT_EQ(toasts[0].first, BrandLogoToastLevel::error);
    // Plain words in the toast; the error's class and code only in the log.
    EXPECT_EQ(toasts[0].second.rfind("Failed to crop logo: ", 0), 0u) << toasts[0].second;
    EXPECT_EQ(toasts[0].second.find("code:"), std::string::npos) << toasts[0].second;
    EXPECT_EQ(toasts[0].second.find("Error:"), std::string::npos) << toasts[0].second;
    bool detailLogged = false;
    for (const Json& record : logs->bufferedRecords()) {
        const std::string message = record.value("message", "");
        detailLogged = detailLogged || (message.rfind("BrandLogoDetailDialog: crop error: ", 0) == 0 &&
                                        message.find("code:") != std::string::npos);
    }
    // The log has to keep the "code:" detail that the toast leaves out, or a failure could not be
    // traced from the log.
    EXPECT_TRUE(detailLogged) << logs->bufferedRecords().size();
    // Still cropping with the same selection, to try again.
    EXPECT_TRUE(dialog.cropping());
    EXPECT_FALSE(dialog.applying());
    EXPECT_NEAR(dialog.cropRect().right, 0.75, 1e-9);

    toasts.clear();
    cropStatus = 200;
    // What the turn of the click leaves, before the reply.
    bool applying = false;
    bool cancelSensitive = true;
    bool closeSensitive = true;
    // This handler is connected after the dialog's own, so it runs second in the same click and
    // sees the state that one set. The values are copied out here because the reply may change
    // them soon after.
    auto look = dynamic_cast<Gtk::Button*>(named("brand_logo_dialog_apply_crop"))->signal_clicked().connect([&] {
        applying = dialog.applying();
        cancelSensitive = named("brand_logo_dialog_cancel_crop")->is_sensitive();
        closeSensitive = named("brand_logo_dialog_close_icon")->is_sensitive();
    });
    click(window, "brand_logo_dialog_apply_crop");
    // The handler writes to local variables by reference, so it is removed as soon as it has done
    // its work.
    look.disconnect();
    EXPECT_TRUE(applying);
    EXPECT_FALSE(cancelSensitive);
    EXPECT_FALSE(closeSensitive);
    until([&] { return !toasts.empty(); });
    EXPECT_EQ(toasts[0], std::make_pair(BrandLogoToastLevel::success, std::string("Logo cropped.")));
    const auto crops = backend.requestsTo("POST", "/go-api/user/brand-logos/l1/crop");
    // Two requests: the one refused with 500 and the one that succeeded. The apply with the whole
    // image selected is not among them.
    ASSERT_EQ(crops.size(), 2u);
    const Json body = Json::parse(crops[1].body);
    EXPECT_NEAR(body["x"].get<double>(), 0.25, 1e-9);
    EXPECT_NEAR(body["y"].get<double>(), 0.2, 1e-9);
    EXPECT_NEAR(body["width"].get<double>(), 0.5, 1e-9);
    EXPECT_NEAR(body["height"].get<double>(), 0.4, 1e-9);
    EXPECT_FALSE(dialog.cropping());
    // The old fractions mean nothing on the cropped image, so the selection returns to the whole.
    EXPECT_EQ(dialog.cropRect(), NormalizedRect::full());
    EXPECT_EQ(dialog.logo().imageUrl, backend.baseUrl() + "/logos/cropped.png");
    until([&] { return named("brand_logo_dialog_image") != nullptr; });
    // The dialog and the list's row both show the cropped image now.
    EXPECT_FALSE(backend.requestsTo("GET", "/logos/cropped.png").empty());
    auto* list = dynamic_cast<Gtk::Box*>(named("brand_logos_list"));
    // Still two rows: the cropped logo takes the place of l1 and is not added as a new entry.
    EXPECT_EQ(list->get_children().size(), 2u);
}

}  // namespace
