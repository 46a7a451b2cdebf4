// "Your sections" with 1,000 saved sections. Goals, pinned to two cores in the
// optimised build: the screen's first frame under 100 ms; a reload with one
// section changed under 16 ms, updating that card and building no other.
//   xvfb-run -a taskset -c 13,14 build-rel/bench/saved_sections_bench --benchmark_repetitions=5

#include "app/screens/inspections/saved_sections/saved_sections_screen.h"
#include "app/services/inspection/inspection_providers.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::SavedSection;

std::vector<SavedSection> manySections(int count) {
    std::vector<SavedSection> sections;
    sections.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        SavedSection section;
        section.id = "s" + std::to_string(i);
        section.title = "Section " + std::to_string(i);
        section.alwaysSuggest = i % 5 == 0;
        section.sensitive = i % 7 == 0;
        section.items = {"Ceiling", "Walls", "Floor", "Window " + std::to_string(i)};
        section.useCount = i % 13;
        if (i % 2 == 0) section.lastUsedAt = vondi::DateTime::fromMillisecondsSinceEpoch(1709595000000LL + i * 60000LL);
        sections.push_back(std::move(section));
    }
    return sections;
}

struct Setting {
    std::vector<SavedSection> sections = manySections(1000);
    int served = 0;
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {quillory::savedSectionsProvider.overrideWith(
            [this](engine::Ref&) -> engine::Future<std::vector<SavedSection>> {
                ++served;
                co_return sections;
            })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs the loop until `done`, waiting for the next source (a frame's tick) when nothing is pending.
template <typename Done>
bool pumpUntil(Done done) {
    bool late = false;
    auto timer = Glib::signal_timeout().connect([&late] { late = true; return false; }, 2000);
    while (!done() && !late) Gtk::Main::iteration(true);
    timer.disconnect();
    return done();
}

Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root))
        for (auto* child : container->get_children())
            if (auto* found = named(*child, name)) return found;
    return nullptr;
}

void layOut(Gtk::Window& window, int width, int height) {
    window.set_size_request(width, height);
    Gtk::Allocation allocation(0, 0, width, height);
    window.size_allocate(allocation);
}

// Shows the screen and settles until its cards are built.
quillory::SavedSectionsScreen* showScreen(Setting& setting, Gtk::Window& window) {
    auto* screen = Gtk::manage(new quillory::SavedSectionsScreen(setting.scope->ref()));
    window.add(*screen);
    window.show_all();
    layOut(window, 1280, 800);
    pumpUntil([screen] { return screen->list().builtCount() > 2; });
    return screen;
}

void BM_ThousandSectionsToTheFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Setting setting;
    Gtk::Window window;
    window.set_default_size(1280, 800);
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::size_t built = 0;
    for (auto _ : state) {
        auto* screen = showScreen(setting, window);
        built = screen->list().builtCount();
        if (built <= 2) {
            state.SkipWithError("no cards built");
            break;
        }
        state.PauseTiming();
        window.remove();
        delete screen;
        setting.container->invalidate(quillory::savedSectionsProvider);
        settle();
        state.ResumeTiming();
    }
    state.counters["built_rows"] = static_cast<double>(built);
}
BENCHMARK(BM_ThousandSectionsToTheFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReloadWithOneSectionChanged(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "rebuilt_rows", 0);
    Setting setting;
    Gtk::Window window;
    window.set_default_size(1280, 800);
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* screen = showScreen(setting, window);
    auto& list = screen->list();
    double rebuilt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::pair<std::string, Gtk::Widget*>> before;
        for (const auto& key : list.keys())
            if (auto* widget = list.widgetFor(key)) before.emplace_back(key.text(), widget);
        // The first card's section changes; the rest are as they were.
        setting.sections.front().alwaysSuggest = !setting.sections.front().alwaysSuggest;
        const int served = setting.served;
        state.ResumeTiming();
        setting.container->invalidate(quillory::savedSectionsProvider);
        const bool wanted = setting.sections.front().alwaysSuggest;
        pumpUntil([&] {
            auto* card = list.widgetFor(engine::ui::RowKey("section:s0"));
            auto* toggle = card ? dynamic_cast<Gtk::Switch*>(named(*card, "saved_section_always")) : nullptr;
            return toggle && toggle->get_active() == wanted;
        });
        settle();
        state.PauseTiming();
        if (setting.served == served || before.size() <= 2) {
            state.SkipWithError("the list did not reload");
            break;
        }
        for (const auto& [key, widget] : before)
            if (list.widgetFor(engine::ui::RowKey(key)) != widget) ++rebuilt;
        state.ResumeTiming();
    }
    state.counters["rebuilt_rows"] = rebuilt;
}
BENCHMARK(BM_ReloadWithOneSectionChanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "saved_sections_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
