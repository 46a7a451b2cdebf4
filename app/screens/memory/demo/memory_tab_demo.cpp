// The memory tab outside an assessment, for screenshots under Xvfb against a
// loopback backend: the scopes an assessment's tab never offers. DEMO_SCENE:
// add (an owner's own memories, the editor of a new memory with the scope
// selector, "Company Memory" chosen), member (a member's company memories:
// read only), view (a member opening a company memory). DEMO_DARK=1 for the
// dark theme; DEMO_SHOT=path saves a PNG.
#include "app/screens/memory/memory_edit_route.h"
#include "app/screens/memory/memory_tab.h"
#include "../../../../vondi_common/widgets/demo/demo_support.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

namespace {

// A variable set to nothing counts as unset: an empty DEMO_SCENE still gives "add".
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The dates are fixed, so whatever the page shows of them does not change from one run to the
// next.
Json memoryJson(const std::string& id, const std::string& name, const std::string& content, const char* origin) {
    return Json::object({{"id", id}, {"origin", origin}, {"name", name}, {"content", content},
                         {"tags", Json::array()}, {"createdAt", "2026-01-05T09:30:00Z"},
                         {"updatedAt", "2026-01-06T09:30:00Z"}});
}

// A widget that is not found is passed over silently: the later steps still run, and the
// screenshot then shows the page without that tap's effect.
void tap(Gtk::Window& window, const char* name) {
    if (Gtk::Widget* w = testing_support::findByName(window, name)) testing_support::tap(*w);
}

}  // namespace

// Sets up theme, fake backend, providers, router and window, then plays the scene as a list of
// steps. Everything lives in this function's locals, which the steps and the window use until
// runSteps returns.
int main(int, char** argv) {
    auto app = Gtk::Application::create("app.quillory.memorytabdemo");
    vondi::registerIconFonts(MEMORY_TAB_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    vondi::installAppTheme(theme);

    const std::string scene = env("DEMO_SCENE", "add");
    // Any scene but "add" is shown as a member, so an unknown name gives the same page as
    // "member": the company list with no taps.
    const bool member = scene != "add";
    testing_support::FakeBackend backend;
    vondi::Config::resetForTesting();
    // The settings are read, changed in one field and put back, so the others keep their values.
    // The backend must exist by now, as its address is asked for here.
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    // Both kinds of scene use the same company; only the role differs, OWNER for "add" and USER
    // otherwise.
    backend.on("GET", "/go-api/companies",
               Reply::json(200, Json::object({{"userRoles",
                                               Json::array({Json::object(
                                                   {{"id", "role-co"},
                                                    {"role", member ? "USER" : "OWNER"},
                                                    {"status", "ACTIVE"},
                                                    {"entity", Json::object({{"id", "co-1"},
                                                                             {"firstName", "Harbour Builders"},
                                                                             {"userType", "COMPANY"}})}})})}})));
    // This path also has the shape of /memories/:id, whose handler below would answer 404 to the
    // id "review"; here it gets an empty list.
    backend.on("GET", "/go-api/memories/review", Reply::json(200, Json::object({{"memories", Json::array()}})));
    const Json user = Json::array({memoryJson("mem-ann-ctx", "QUILLORY", "Quillory context. Edit to add notes the assistant should remember.", "SYSTEM"),
                                   memoryJson("mem-ann-units", "Preferred units", "Metric throughout; areas in m², lengths in mm.", "HUMAN"),
                                   memoryJson("mem-ann-tone", "Report tone", "Plain language, short paragraphs, no jargon for owners.", "HUMAN")});
    // The "view" scene taps the card named after the id mem-co-margin, so changing that id means
    // changing the tap as well.
    const Json company = Json::array({memoryJson("mem-co-ctx", "QUILLORY", "Quillory context. Edit to add notes the assistant should remember.", "SYSTEM"),
                                      memoryJson("mem-co-margin", "Standard margin", "Apply **18%** margin on materials unless quoted.", "AGENT"),
                                      memoryJson("mem-co-suppliers", "Preferred suppliers", "Timber from Harbour Timber; plumbing fittings from Southern Pipe.", "HUMAN")});
    // A request without a scope, or with any other than "company", gets the user's memories. The
    // lists are captured by copy, so the handler does not depend on these locals.
    backend.on("GET", "/go-api/memories", [user, company](const LoggedRequest& r) {
        return Reply::json(200, Json::object({{"memories", r.queryValue("scope") == "company" ? company : user}}));
    });
    // Looks only among the company memories: mem-co-margin is found, while mem-ann-tone gets the
    // 404.
    backend.on("GET", "/go-api/memories/:id", [company](const LoggedRequest& r) {
        for (const Json& m : company) {
            if (m.value("id", std::string()) == r.params.at("id")) return Reply::json(200, m);
        }
        return Reply::json(404, Json::object({{"error", "no such memory"}}));
    });

    // One callable serves for both token arguments. Its future is ready at once, so no request
    // waits for a sign-in.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(
            std::make_shared<vondi::HttpClientWrapper>(token, token, false))}});
    container->setUserScope("u-ann");
    // Declared after the container, so it is destroyed before the container it refers to.
    engine::ListenerScope scope(*container);

    engine::RouterConfig config;
    config.initialLocation = "/start";
    // The "add" scene opens on the user's own memories; the company scope is chosen later, in the
    // editor.
    const vondi::MemoryScope shown = member ? vondi::MemoryScope::company : vondi::MemoryScope::user;
    config.routes.push_back(engine::Route{.path = "/start", .builder = [shown](const engine::PageContext& c) -> Gtk::Widget* {
                                              return Gtk::manage(new quillory::MemoryTab(c.ref, shown, std::nullopt, false));
                                          }});
    // openMemoryEditScreen pushes this route's location, so the editor can open over the start
    // page only when it is registered here.
    config.routes.push_back(quillory::memoryEditRoute());
    auto router = std::make_shared<engine::Router>(std::move(config));

    Gtk::Window window;
    window.set_title("memory tab: " + scene);
    // DEMO_WIDTH sets the window's width, 1280 when unset; the height stays 720.
    window.set_default_size(std::atoi(env("DEMO_WIDTH", "1280").c_str()), 720);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    // The layers nest from the outside in: window, toasts, overlays, router view. Toasts thus wrap
    // the overlays, and both wrap whatever page the router shows.
    toasts.setContent(layer);
    engine::RouterView view(router, scope.ref());
    vondi::provideAppTheme(view, theme);
    layer.setContent(view);
    window.add(toasts);
    window.show_all();

    std::vector<std::function<void()>> steps;
    // An empty step goes first, so that no tap is the very first thing the runner does.
    steps.push_back([] {});
    if (scene == "add") {
        steps.push_back([&window] { tap(window, "memory-add-button"); });
        // A step of its own, after the tap that opens the editor, since the selector exists only
        // once that page is built. The choice is searched for inside the selector, not in the
        // whole window.
        steps.push_back([&window] {
            if (Gtk::Widget* selector = testing_support::findByName(window, "memory-edit-scope")) {
                if (Gtk::Widget* company = testing_support::findByName(*selector, "memory-scope-company")) {
                    testing_support::tap(*company);
                }
            }
        });
    }
    if (scene == "view") steps.push_back([&window] { tap(window, "memory-card-mem-co-margin"); });
    // Comes right before the picture, so that no tooltip left by the taps is in it.
    steps.push_back([] { demo::hideTooltips(); });
    steps.push_back([&window] {
        if (const char* shot = std::getenv("DEMO_SHOT")) demo::snapshot(window, shot);
    });
    // The window is hidden only after the picture, which is taken from it.
    steps.push_back([&window] { window.hide(); });
    return demo::runSteps(app, window, std::move(steps), argv);
}
