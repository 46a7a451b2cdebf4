// The CAD and 3D viewer pages as the views host them, on the real web view
// plug-in, against a loopback backend serving a two-sheet drawing and a model
// manifest; writes a screenshot of the screen once the page has reported.
//   viewer_pages_demo SCENE OUT.png   SCENE: sheet1 sheet2 locator failure model

#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/cad_viewer/tests/dxf_fixture.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "app/widgets/viewer_host/tests/host_test_support.h"
#include "app/widgets/viewer_host/viewer_page_host.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "vondi_common/utils/asset_path.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

Reply allowingThePage(Reply reply) { return std::move(reply.withHeader("Access-Control-Allow-Origin", "*")); }

// Lets the page draw a few frames after it reported, then grabs the screen.
void screenshot(const char* out) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    testing_support::pumpUntil([&] { return std::chrono::steady_clock::now() > until; }, std::chrono::seconds(3));
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, 1000, 720);
    gdk_pixbuf_save(shot, out, "png", nullptr, nullptr);
    g_object_unref(shot);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("NO_AT_BRIDGE", "1", 1);
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    g_main_context_acquire(g_main_context_default());
    if (argc < 3) {
        std::fprintf(stderr, "usage: viewer_pages_demo sheet1|sheet2|locator|failure|model OUT.png\n");
        return 2;
    }
    const std::string scene = argv[1];
    vondi::setAssetRoot(QUILLORY_BUNDLE_DATA);

    testing_support::FakeBackend backend;
    backend.on("OPTIONS", "/*", allowingThePage(Reply::empty(204))
                                    .withHeader("Access-Control-Allow-Headers", "Authorization")
                                    .withHeader("Access-Control-Allow-Methods", "GET"));
    backend.on("GET", "/drawing.dxf", allowingThePage(Reply::text(200, dxf_fixture::twoSheetDxf(), "application/dxf")));
    backend.on("GET", "/manifest",
               allowingThePage(Reply::json(200, Json::object({{"links", Json::array({
                   Json::object({{"guid", "2O2Fr$t4X7Zf8NOew3FLOH"}, {"markId", "mark-wall-north"}}),
                   Json::object({{"guid", "2O2Fr$t4X7Zf8NOew3FLKI"}, {"markId", "mark-wall-east"}}),
                   Json::object({{"guid", "1hOSvn6df7F8_7GcBWlS_W"}, {"markId", "mark-slab-ground"}}),
                   Json::object({{"guid", "1hOSvn6df7F8_7GcBWlS_W"}, {"markId", "mark-slab-screed"}})})}}))));

    testing_support::PluginHost host;
    gtk_window_resize(host.window(), 1000, 720);
    gtk_window_move(host.window(), 0, 0);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(host.view()), box);
    host.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    host.show();
    web_view::WebViewPlatform::setInstance(std::make_shared<web_view::MethodChannelWebView>(host.messenger(), host.view()));

    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    // The failure scene: the only port is held by another program.
    host_testing::HeldPort taken;
    std::vector<uint16_t> ports = scene == "failure" ? std::vector<uint16_t>{taken.port()} : host_testing::freePorts(1);
    auto pages = std::make_shared<quillory::ViewerPageHost>(ports);

    bool reported = false;
    quillory::ViewerPageView* view = nullptr;
    quillory::CadDrawingInputs cad{.drawing = dxf_fixture::twoSheetDrawing(backend.baseUrl() + "/drawing.dxf", "Bearer demo"),
                                   .sheet = scene == "sheet2" ? 2 : 1,
                                   .onSheetChanged = [&](int64_t) { reported = true; }};
    cad.drawing["initialSheet"] = cad.sheet;
    if (scene == "model") {
        quillory::TwinModelInputs in{.manifestUrl = backend.baseUrl() + "/manifest", .authorization = "Bearer demo"};
        in.onReady = [&](const quillory::TwinModelSummary&) { reported = true; };
        view = Gtk::manage(new quillory::TwinModelView(scope.ref(), quillory::resolveViewerPageUrl(pages, "assets/twin"), in));
    } else {
        view = Gtk::manage(new quillory::CadDrawingView(scope.ref(), quillory::resolveViewerPageUrl(pages, "assets/cad"), cad));
    }
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view->gobj()), TRUE, TRUE, 0);
    view->show();
    if (scene == "failure") {
        testing_support::pumpUntil([&] { return false; }, std::chrono::milliseconds(500));
    } else {
        testing_support::pumpUntil([&] { return reported; }, std::chrono::seconds(60));
    }
    if (scene == "locator" && view->webViewId()) {
        engine::unawaited(web_view::WebViewPlatform::instance()->evaluateJavascript(
            *view->webViewId(), "window.cadViewer.focusLocator({sheet: 1, entityIds: ['A3', 'A4'], layers: ['DOORS']}); 1"));
    }
    if (scene == "model" && view->webViewId()) {
        engine::unawaited(web_view::WebViewPlatform::instance()->evaluateJavascript(
            *view->webViewId(), "window.twinViewer.selectByGuid('2O2Fr$t4X7Zf8NOew3FLKI'); 1"));
    }
    screenshot(argv[2]);
    gtk_widget_destroy(GTK_WIDGET(view->gobj()));
    testing_support::pumpUntilIdle();
    std::printf("%s: %s\n", scene.c_str(), reported ? "page reported" : "no report");
    return 0;
}
