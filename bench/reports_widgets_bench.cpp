// The assessment picker over 3,000 assessments (every seventh unnamed), the
// list already read. Goals: from opening to its first painted frame with the
// rows in view built under 100 ms; a search keystroke to its frame under 16 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 13,14 build-rel/bench/reports_widgets_bench --benchmark_repetitions=5

#include "app/screens/reports/widgets/assessment_picker_dialog.h"
#include "app/services/providers/assessment_list_providers.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using quillory::bench::painted;
using quillory::bench::workSeconds;
using Clock = std::chrono::steady_clock;

constexpr int kAssessments = 3000;

// Passing false keeps an iteration from blocking should the pending event be gone by then.
void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Stands in for the real controller through the override in Host: the user is there as soon as
// build() runs, with no sign-in request to the backend. Its id matches the user scope set on the
// container.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// Assessment 4 is named "Subsidence — 5 River Road". Those with i % 7 == 3, such as 3, 10 and 17,
// get no name key at all, which makes 429 of the 3,000 unnamed.
std::vector<Json> assessments() {
    const char* kinds[] = {"Roof leak", "Storm damage", "Water damage", "Fire damage", "Subsidence", "Gutter replacement",
                           "Bathroom reline"};
    const char* streets[] = {"Marine Parade", "Quay Street", "Station Road", "Mill Lane", "River Road"};
    std::vector<Json> all;
    for (int i = 0; i < kAssessments; ++i) {
        Json a = Json::object({{"id", "asm-" + std::to_string(i)}, {"createdAt", "2026-03-01T09:00:00Z"}});
        if (i % 7 != 3) a["name"] = std::string(kinds[i % 7]) + " \u2014 " + std::to_string(i % 97 + 1) + " " + streets[i % 5];
        all.push_back(a);
    }
    return all;
}

// A signed-in container over a loopback backend with every assessment already read.
struct Host {
    // Declared first and so destroyed last: the server outlives the container whose client talks
    // to it.
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* content = nullptr;
    bool ready = false;

    Host() {
        const std::vector<Json> all = assessments();
        // Serves one page as a slice cut off at the end of the list: offset 2900 with first 200
        // gives the last 100, and an offset past the end gives an empty array. The list is
        // captured by value because the handler is called after the constructor's own copy has
        // gone.
        backend.on("POST", "/go-api/assessments", [all](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            const auto offset = static_cast<std::size_t>(body["offset"].get<std::int64_t>());
            const auto first = static_cast<std::size_t>(body["first"].get<std::int64_t>());
            Json page = Json::array();
            for (std::size_t i = offset; i < std::min(offset + first, all.size()); ++i) page.push_back(all[i]);
            return Reply::json(200, page);
        });
        // The backend's address has to be set before the read of the assessments below, which is
        // the first to need it.
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                          vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); })}});
        container->setUserScope("u1");
        // Code that looks up the global container finds this one until the destructor clears it.
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keep.push_back(container->listen(vondi::authControllerProvider, [](const auto&) {}));
        keep.push_back(container->listen(quillory::allAssessmentsProvider, [](const auto&) {}));
        // Waits, for at most 60 seconds, until the whole list is in, so that opening the picker
        // later does not include fetching it.
        const auto list = testing_support::runUntilComplete(container->read(quillory::allAssessmentsProvider.future()),
                                                            std::chrono::seconds(60));
        // Recorded rather than thrown: the benchmarks test it and skip with an error instead of
        // timing a picker over a partial list.
        ready = list.size() == kAssessments;

        window.set_default_size(1200, 900);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        // The box stays empty. It is the widget the picker is opened from, and the layer around it
        // is where dialogs are opened and closed.
        layer->setContent(*content);
        window.add(*layer);
        window.show_all();
        drain();
    }
    // Works from the outside in: the window is hidden first, then the subscriptions and the scope
    // are dropped, and the global pointer is cleared before the container it refers to is
    // disposed. The last drain lets events queued by this run while the members still exist.
    ~Host() {
        window.hide();
        drain();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(window, name); }
    // Closes from the top down until none is open, then lets the closing finish, so the next
    // opening starts from a bare layer.
    void closeDialogs() {
        while (layer->openDialogs() > 0) layer->closeTop();
        drain();
    }
    // The dialog's future is not waited for, so control returns while the picker is still open.
    // The widget is looked up by name straight after the call, and a caller that relies on it has
    // to test for null.
    Gtk::Widget* openPicker() {
        engine::unawaited(quillory::showAssessmentPickerDialog(*content, root->ref(), "Link an assessment"));
        return find("assessment_picker_dialog");
    }
};

void BM_PickerFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the assessments did not load");
        return;
    }
    double built = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Gtk::Widget* picker = host.openPicker();
        auto* list = dynamic_cast<engine::ui::VirtualList*>(host.find("assessment_picker_list"));
        if (!picker || !list) {
            state.SkipWithError("no picker");
            return;
        }
        // The dialog's first frame may come before the list has any rows, so the end time moves on
        // to the first frame after which the list has built some. With an empty list that wait
        // would not end, which the ready check above rules out.
        Clock::time_point at = painted(*picker);
        // The rows in view come with the list's first frame.
        while (list->builtCount() == 0) at = painted(*list);
        // Taken by hand in seconds, from before the opening to that frame; closing the dialog
        // comes after and is not counted.
        state.SetIterationTime(std::chrono::duration<double>(at - start).count());
        built = static_cast<double>(list->builtCount());
        host.closeDialogs();
    }
    state.counters["rows_built"] = built;
}

void BM_SearchKeystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Host host;
    if (!host.ready) {
        state.SkipWithError("the assessments did not load");
        return;
    }
    // One picker serves the whole run. Its first frame and rows are waited for before the loop, so
    // the first keystroke is not charged with the opening.
    Gtk::Widget* picker = host.openPicker();
    auto* list = dynamic_cast<engine::ui::VirtualList*>(host.find("assessment_picker_list"));
    painted(*picker);
    while (list && list->builtCount() == 0) painted(*list);
    drain();
    auto* search = dynamic_cast<Gtk::Entry*>(host.find("assessment_picker_search"));
    // A word typed letter by letter and taken back: rows go and come back.
    const char* texts[] = {"s", "st", "sto", "stor", "storm", "storm d", "storm", "sto", "s", ""};
    std::size_t next = 0;
    // Each text differs from the one before, also when "" wraps round to "s", so set_text() is a
    // real change every time. The sixty iterations set below go through the ten texts six times
    // and end on the empty search.
    for (auto _ : state) {
        const char* text = texts[next++ % 10];
        state.SetIterationTime(workSeconds(*picker, [&] { search->set_text(text); }));
    }
    // Read after that last empty search, so it counts rows built for the unfiltered list.
    state.counters["rows_built"] = list ? static_cast<double>(list->builtCount()) : 0;
    host.closeDialogs();
}

// Both report the time they measured themselves, so each pass has to call SetIterationTime(). The
// fixed counts keep the library from choosing its own number of passes.
BENCHMARK(BM_PickerFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init_check(), this ends the program when no display can be opened, so no
    // benchmark starts without one.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
