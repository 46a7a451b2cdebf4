// The signed-in shell in a real window: a switch between two top-level
// destinations (router change, one rebuild after the frame, sidebar and app
// bar told the new location, layout) and a resize across 768 px (sidebar out,
// drawer in, or back). CPU is the process's own time; Time also holds the
// waits for the toolkit's frame clock.
//
//   xvfb-run -a build-rel/bench/shell_bench

#include "app/core/shell/shell_layout.h"
#include "engine/async/future.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// Builds the shell around a fixed signed-in user and two label pages, then drives it through the
// router or the window's size. Each benchmark step makes one change and pumps the main loop until
// the widget tree shows the result, so the time covers the change and what follows from it. Host
// owns the container, scope, router and window, and both benchmarks start from a fresh one.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

Gtk::Widget* labelPage(const engine::PageContext& context) {
    auto* label = Gtk::manage(new Gtk::Label(context.state.uri));
    label->show();
    return label;
}

engine::RouterConfig routes() {
    engine::RouterConfig config;
    config.initialLocation = "/dashboard";
    auto branch = [](const char* path) {
        return engine::ShellBranch{.routes = {engine::Route{.path = path, .builder = labelPage}}};
    };
    config.routes.emplace_back(engine::StatefulShellRoute{
        .builder = [](const engine::ShellContext& context) -> Gtk::Widget* {
            return Gtk::manage(new quillory::ShellLayout(context.navigator));
        },
        .branches = {branch("/dashboard"), branch("/files")}});
    return config;
}

// Iterates the main loop until done() holds (or two seconds pass).
bool pumpUntil(const std::function<bool()>& done) {
    // The steady clock keeps the limit unmoved when the wall clock is set.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Blocking iterations: waiting for the frame clock costs no CPU.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    // Work that is ready but left over is run here, so it does not spill into the next measured
    // step.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return true;
}

// Depth first, starting with root itself; the first match wins, and null means the name is nowhere
// in the tree.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

struct Host {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Not owned: it points into the window's widget tree and goes with it.
    quillory::ShellLayout* shell = nullptr;

    explicit Host(int width) {
        // Nothing leaves the machine: the notification requests meet a closed loopback port.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = "http://127.0.0.1:9";
        vondi::Config::setDeploymentSettings(settings);
        // The settings and preferences are process-wide and are set before the container, so
        // whatever it builds finds these values.
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); })}});
        scope = std::make_unique<engine::ListenerScope>(*container);
        router = std::make_shared<engine::Router>(routes());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 720);
        window->add(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->show_all();
        pumpUntil([this] {
            shell = dynamic_cast<quillory::ShellLayout*>(findNamed(*window, "ShellLayout"));
            // Waits for a second build, so the shell's early rebuild is not counted as the first
            // switch's.
            return shell && shell->buildCount() > 1;
        });
    }
    ~Host() {
        // The view in the window was given the router and the scope's ref, so the window goes
        // first, and the container is disposed after all three.
        window.reset();
        // An always-true condition skips the blocking part of pumpUntil and just runs what is
        // ready.
        pumpUntil([] { return true; });
        router.reset();
        scope.reset();
        container->dispose();
        vondi::Preferences::setInstance(nullptr);
    }
};

void BM_ShellSwitchTopLevelDestination(benchmark::State& state) {
    Host host(1280);
    bool files = false;
    for (auto _ : state) {
        // The router starts at /dashboard, so the first step goes to /files and every later one
        // also changes the location.
        files = !files;
        // Read before go(), so the rebuild counts whether it comes at once or after a frame.
        const int builds = host.shell->buildCount();
        host.router->go(files ? "/files" : "/dashboard");
        if (!pumpUntil([&] { return host.shell->buildCount() > builds; })) state.SkipWithError("no rebuild");
    }
}
// With real time the library picks the iteration count from wall time; CPU time, small beside the
// frame waits, would ask for far more iterations.
BENCHMARK(BM_ShellSwitchTopLevelDestination)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ShellResizeAcross768(benchmark::State& state) {
    Host host(900);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        host.window->resize(narrow ? 700 : 900, 720);
        const bool arrived = pumpUntil([&] {
            const bool sidebar = findNamed(*host.window, "navigation_sidebar") != nullptr;
            const bool drawer = findNamed(*host.window, "shell_drawer") != nullptr;
            // Both halves must hold: at 700 px narrow is true, so the sidebar must be gone and the
            // drawer present; at 900 px the reverse. A half-swapped tree keeps pumping.
            return sidebar != narrow && drawer == narrow;
        });
        if (!arrived) state.SkipWithError("the chrome did not follow the width");
    }
}
BENCHMARK(BM_ShellResizeAcross768)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "shell_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // gtk_init_check sets up only the C library; gtkmm's type wrappers need this before the first
    // C++ widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
