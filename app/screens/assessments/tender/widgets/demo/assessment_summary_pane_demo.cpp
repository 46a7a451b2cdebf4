// The assessment summary pane in each of its states, in the real web view,
// saved as PNG files: summary_<state>.png for structured, html, fragment,
// markdown, updating, first_run and none (DEMO_DARK=1 for the dark look).
//   assessment_summary_pane_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"
#include "engine/async/future.h"
#include "engine/embedding/method_channel.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/media_samples.h"
#include "testing/plugin_host.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

// Of the document components, tables and cost breakdowns are drawn so far.
const char* const kDocument = R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Table",
  "args": {"caption": "North wing: lining and paint, from the rates in the data",
  "columns": ["item", {"key": "qty", "align": "right"}, {"key": "unit", "align": "center"}],
  "rows": {"$": "data", "path": ["rates"]}}}}})";

const char* const kMarkdown =
    "\n\n## Storm damage\n\nThe **roof** lost twelve tiles and the bedroom ceiling is stained.\n\n"
    "- Replace the slipped tiles\n- Treat and repaint the ceiling\n- Clear the north gutter\n\n"
    "Scaffold is needed for the ridge.";

std::vector<std::pair<std::string, AssessmentSummaryPaneInputs>> states() {
    const auto regenerate = [] {};
    return {
        {"none", {}},
        {"structured",
         {.summary = "North wing", .document = testing_support::compileRemoteUiDocument(kDocument, {.surface = "assessment.summary"}),
          .documentData = Json::object({{"rates", Json::array({Json::object({{"item", "Plasterboard 10 mm"}, {"qty", 42}, {"unit", "sheet"}}),
                                                              Json::object({{"item", "Stopping compound"}, {"qty", 6}, {"unit", "bag"}}),
                                                              Json::object({{"item", "Acrylic paint"}, {"qty", 12}, {"unit", "L"}})})}}),
          .contentFormat = " remote_ui ", .onRegenerate = regenerate}},
        {"html",
         {.summary = "<!DOCTYPE html><html><head><style>body{font-family:sans-serif;margin:24px}td,th{border:1px solid #999;"
                     "padding:4px 8px}table{border-collapse:collapse}</style></head><body><h1>Rear fence</h1><p>Six panels "
                     "are down after the storm; the posts are sound.</p><table><tr><th>Item</th><th>Qty</th></tr><tr>"
                     "<td>Fence panel 1.8 m</td><td>6</td></tr><tr><td>Gravel board</td><td>6</td></tr></table></body></html>",
          .onRegenerate = regenerate}},
        {"fragment",
         {.summary = "<h3>Site note</h3><p>The <em>north</em> gutter overflows in heavy rain.</p><ul><li>Clear outlet</li>"
                     "<li>Check fall</li></ul>",
          .onRegenerate = regenerate}},
        {"markdown", {.summary = kMarkdown, .onRegenerate = regenerate}},
        {"updating", {.summary = kMarkdown, .isGenerating = true, .onRegenerate = regenerate}},
        {"first_run", {.isGenerating = true, .onRegenerate = regenerate}},
        {"prompt", {.onRegenerate = regenerate}},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    demo::applyBrightness();
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light,
                               vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);
    const vondi::AppThemeForNewWidgets inTheme(theme);

    testing_support::PluginHost host;
    gtk_window_resize(host.window(), 900, 640);
    host.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    engine::setDefaultBinaryMessenger(host.messenger());
    web_view::setPlatformViewHost(host.view());

    testing_support::FakeBackend backend;
    testing_support::useLoopbackRest(backend);
    backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, Json::object({{"allItems", Json::array()}})));
    testing_support::DemoSession session(backend);

    auto* stack = Gtk::manage(new Gtk::Stack());
    vondi::provideAppTheme(*stack, theme);
    std::vector<std::string> names;
    for (auto& [name, inputs] : states()) {
        inputs.assessmentId = "a1";
        stack->add(*Gtk::manage(new AssessmentSummaryPane(session.ref(), std::move(inputs))), name);
        names.push_back(name);
    }
    gtk_container_add(GTK_CONTAINER(host.view()), GTK_WIDGET(stack->gobj()));
    gtk_widget_show_all(GTK_WIDGET(host.window()));
    host.show();

    Gtk::Window* window = Glib::wrap(host.window());
    auto loop = Glib::MainLoop::create();
    std::size_t next = 0;
    bool shotPending = false;
    Glib::signal_timeout().connect(
        [&] {
            if (shotPending) {
                demo::snapshot(*window, out + "/summary_" + names[next] + ".png");
                shotPending = false;
                ++next;
                return true;
            }
            if (next == names.size()) {
                loop->quit();
                return false;
            }
            stack->set_visible_child(names[next]);
            shotPending = true;
            return true;
        },
        2500);
    loop->run();
    gtk_widget_destroy(GTK_WIDGET(stack->gobj()));
    session.end();
    return 0;
}
