// The assessment dialog, opened often. Timed: the dialog built, shown and
// drawn once (from the press to its first frame; goal 150 ms), a type
// change on the type cards up to the start of the introduction's cross-fade
// (goal 16 ms), a user's 5,000 properties listed in the details panel's
// dropdown (goal 50 ms, and within 3x of filling the same store rows raw), and
// "Fill Details" to the panel's first frame (goal 100 ms).
//
//   taskset -c 13,14 xvfb-run -a build-rel/bench/assessment_creation_bench --benchmark_repetitions=5

#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "app/widgets/shared/components/assessment_details_rules.h"
#include "app/widgets/shared/components/assessment_details_section.h"
#include "vondi_common/models/property.h"
#include "app/widgets/shared/components/assessment_type_section.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>

namespace {

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Shown, laid out and drawn once.
void firstFrame(Gtk::Window& window) {
    window.show_all();
    drain();
    if (auto gdk = window.get_window()) gdk->process_updates(true);
    drain();
}

void BM_DialogPressToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1280, 900);
        auto* dialog = Gtk::manage(new quillory::AssessmentCreationDialog(
            scope.ref(), {}, 1280, 900, [](vondi::AssessmentPtr) {}));
        window.add(*dialog);
        firstFrame(window);
        state.PauseTiming();
        window.hide();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogPressToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TypeChangeToFadeStart(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Gtk::Window window;
    window.set_default_size(900, 700);
    auto* section = Gtk::manage(new quillory::AssessmentTypeSection(vondi::AssessmentType::basicAssessment, {}));
    window.add(*section);
    firstFrame(window);
    const vondi::AssessmentType types[] = {vondi::AssessmentType::damageAssessment,
                                           vondi::AssessmentType::tenderAssessment,
                                           vondi::AssessmentType::basicAssessment};
    std::size_t next = 0;
    for (auto _ : state) {
        section->setSelected(types[next++ % 3]);
        drain();
    }
    window.hide();
    drain();
}
BENCHMARK(BM_TypeChangeToFadeStart)->Unit(benchmark::kMillisecond);

Gtk::Widget* named(Gtk::Widget& root, const char* name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = named(*child, name)) return found;
        }
    }
    return nullptr;
}

// A user's properties: ids p-0 … (every 50th listed twice), every 25th without a name.
std::vector<vondi::PropertyPtr> manyProperties(int count) {
    std::vector<vondi::PropertyPtr> properties;
    for (int i = 0; i < count; ++i) {
        vondi::Json json = vondi::Json::object({{"id", "p-" + std::to_string(i % 50 == 49 ? i - 1 : i)}});
        if (i % 25 != 0) json["name"] = std::to_string(i) + " Harbour View Road";
        properties.push_back(vondi::Property::fromJson(json));
    }
    return properties;
}

struct RawColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> index;
    Gtk::TreeModelColumn<Glib::ustring> label;
    RawColumns() {
        add(index);
        add(label);
    }
};

// The yardstick: the same rows, their texts ready, into a new store.
void BM_DropdownRowsFilledRaw(benchmark::State& state) {
    const auto properties = manyProperties(5000);
    std::vector<Glib::ustring> labels = {"-- Create New Property --"};
    for (const auto& option : quillory::propertyOptions(properties, nullptr)) {
        labels.push_back(quillory::propertyOptionLabel(*option));
    }
    static const RawColumns columns;
    for (auto _ : state) {
        auto store = Gtk::ListStore::create(columns);
        int index = -1;
        for (const auto& label : labels) {
            auto row = *store->append();
            row[columns.index] = index++;
            row[columns.label] = label;
        }
        benchmark::DoNotOptimize(store);
    }
}
BENCHMARK(BM_DropdownRowsFilledRaw)->Unit(benchmark::kMillisecond);

// The options worked out and the dropdown filled, for 5,000 loaded properties.
void BM_FiveThousandPropertiesListed(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    quillory::bench::goalWithin(state, "BM_DropdownRowsFilledRaw", 3);
    const auto properties = manyProperties(5000);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    quillory::AssessmentDetailsSection::Options options;
    for (auto* buffer : {&options.controllers.name, &options.controllers.address, &options.controllers.owner,
                         &options.controllers.squareMeter, &options.controllers.bedrooms, &options.controllers.bathrooms,
                         &options.controllers.yearBuilt, &options.controllers.roomHeight, &options.dateText,
                         &options.weather}) {
        *buffer = Gtk::EntryBuffer::create();
    }
    options.description = Gtk::TextBuffer::create();
    options.propertyDropdown = true;
    options.shown = true;
    auto* section = Gtk::manage(new quillory::AssessmentDetailsSection(scope.ref(), std::move(options)));
    window.add(*section);
    firstFrame(window);
    // Shown once, as a loaded list shows it; then each list is filled at once.
    section->listProperties(properties);
    drain();
    for (auto _ : state) section->listProperties(properties);
    window.hide();
    drain();
}
BENCHMARK(BM_FiveThousandPropertiesListed)->Unit(benchmark::kMillisecond);

// "Fill Details" pressed on a shown dialog, to the frame that first draws the panel.
void BM_FillDetailsToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    for (auto _ : state) {
        state.PauseTiming();
        Gtk::Window window;
        window.set_default_size(1280, 900);
        auto* dialog = Gtk::manage(new quillory::AssessmentCreationDialog(
            scope.ref(), {}, 1280, 900, [](vondi::AssessmentPtr) {}));
        window.add(*dialog);
        firstFrame(window);
        auto* toggle = dynamic_cast<Gtk::Button*>(named(*dialog, "details_mode_toggle"));
        state.ResumeTiming();
        toggle->clicked();
        drain();
        if (auto gdk = window.get_window()) gdk->process_updates(true);
        drain();
        state.PauseTiming();
        window.hide();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillDetailsToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.assessmentcreationbench", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
