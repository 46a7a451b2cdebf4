// The quote request page at the size of a large tender: a scope of 2,000 line
// items (100 groups of 19) and 30 invited contractors, a third of them priced.
// Goals: from the request's data (the reply read) to the page's first frame under 200 ms; a
// refresh whose reply changes one contractor's status to its frame under
// 16 ms, the scope and the other cards kept.
//   xvfb-run -a taskset -c 13,14 build-rel/bench/quote_request_detail_bench --benchmark_repetitions=5

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/services/providers/quote_requests_providers.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using vondi::Json;

// Gives the page a signed-in customer at once: the coroutine awaits nothing and makes no request.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// The status of the sixth contractor, which the refresh flips.
std::string flipped = "OPEN";

// Makes the reply for one state of the request. The parameter hides the global of the same name,
// so the result depends on the argument alone.
Json requestJson(const std::string& flipped) {
    Json scope = Json::array();
    for (int g = 0; g < 100; ++g) {
        Json children = Json::array();
        for (int i = 0; i < 19; ++i) {
            const std::string id = "g" + std::to_string(g) + "i" + std::to_string(i);
            children.push_back(Json::object({{"id", id}, {"name", "Item " + id}, {"quantity", 1 + i % 5}, {"unit", "m2"}}));
        }
        scope.push_back(Json::object({{"id", "g" + std::to_string(g)}, {"name", "Room " + std::to_string(g)},
                                      {"childLineItems", children}}));
    }
    Json quotes = Json::array();
    for (int c = 0; c < 30; ++c) {
        // The contractor at index 5 takes the status passed in; of the others, each third one (0,
        // 3, up to 27, ten in all) is submitted and the rest are open.
        const std::string status = c == 5 ? flipped : c % 3 == 0 ? "SUBMITTED" : "OPEN";
        Json quote = Json::object({{"uid", "q" + std::to_string(c)}, {"contractorName", "Contractor " + std::to_string(c)},
                                   {"contractorEmail", "c" + std::to_string(c) + "@trades.example"},
                                   {"status", status}, {"quoteLines", Json::array()}});
        // Uses the same test as the status, so 0 gets 40000 and 3 gets 43703.5. Index 5 is not a
        // multiple of 3 and has no amount under either status, which leaves the status as the only
        // difference between the two replies.
        if (c % 3 == 0) quote["totalAmount"] = 40000 + c * 1234.5;
        quotes.push_back(quote);
    }
    return Json::object({{"uid", "qr"}, {"title", "Tender"}, {"status", "OPEN"}, {"createdAt", "2024-03-07T10:00:00Z"},
                         {"scopeLineItems", scope}, {"contractorQuotes", quotes}});
}

// The request as the provider holds it once the reply is read, one for each
// status of the sixth contractor (each read on its own, as two replies are).
const vondi::QuoteRequest& decoded(const std::string& status) {
    // Both requests are decoded on the first call, whichever status is asked for, so one early
    // call pays for the two.
    static const vondi::QuoteRequest open = vondi::QuoteRequest::fromJson(requestJson("OPEN"));
    static const vondi::QuoteRequest submitted = vondi::QuoteRequest::fromJson(requestJson("SUBMITTED"));
    // Anything other than OPEN gets the submitted request.
    return status == "OPEN" ? open : submitted;
}

// Holds the container with sign-in and the request provider replaced. The scope and the
// subscription are made from the container, so it must stay the first member.
struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }),
                          quillory::quoteRequestDetailProvider.overrideWith(
                              [](engine::Ref&, const std::string&) -> engine::Future<vondi::QuoteRequest> {
                                  // Reads the global at the moment the provider runs, so changing
                                  // it and then invalidating the provider acts as a refresh with a
                                  // new reply. The decoded request is copied into the future, and
                                  // no parsing happens here.
                                  co_return decoded(flipped);
                              })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    // Completes the sign-in before any page is made, so that it does not fall inside a timed
    // iteration.
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    // The scope goes first because it refers to the container, and the global pointer is cleared
    // before the container it names is disposed.
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The page counts as built when the scope list exists and has at least one card and the contractor
// cards have been built 30 times. That number has to match the quotes in requestJson: with fewer
// quotes, the loops waiting on this would never end.
bool firstFrameBuilt(quillory::QuoteRequestDetailScreen& screen) {
    return screen.scopeList() && screen.scopeList()->builtCardCount() > 0 && screen.cardBuilds() >= 30;
}

// Depth-first search for a label by name. A widget with the right name that is not a label gives
// null for its whole subtree, and the search goes on with its siblings.
Gtk::Label* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return dynamic_cast<Gtk::Label*>(&root);
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = named(*child, name)) return found;
    }
    return nullptr;
}

void BM_DataToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    // Called for its side effect: it decodes both requests now, so the first iteration does not
    // pay for it.
    decoded(flipped);
    Setting setting;
    Gtk::OffscreenWindow window;
    window.set_size_request(1280, 720);
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    for (auto _ : state) {
        auto* screen = Gtk::manage(new quillory::QuoteRequestDetailScreen(setting.scope->ref(), "a1", "qr", nullptr, nullptr));
        window.add(*screen);
        window.show_all();
        while (!firstFrameBuilt(*screen)) Gtk::Main::iteration(true);
        settle();
        state.PauseTiming();
        window.remove();
        delete screen;
        // Done after the old page is deleted, so that page does not react to it, and with the
        // clock stopped. The next page then gets its request through a new run of the provider
        // instead of a value left from this one.
        setting.container->invalidate(quillory::quoteRequestDetailProvider("qr"));
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DataToFirstFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RefreshChangingOneStatus(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    // There is no early call to decoded here: the provider makes it while the first frame is
    // awaited, which is before the timed loop.
    Setting setting;
    Gtk::OffscreenWindow window;
    window.set_size_request(1280, 720);
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* screen = Gtk::manage(new quillory::QuoteRequestDetailScreen(setting.scope->ref(), "a1", "qr", nullptr, nullptr));
    window.add(*screen);
    window.show_all();
    while (!firstFrameBuilt(*screen)) Gtk::Main::iteration(true);
    settle();
    // The counts after the first frame are the baseline, so later builds can be put down to the
    // refreshes.
    const int scopeBuilds = screen->scopeBuilds();
    const int cardBuilds = screen->cardBuilds();
    int refreshes = 0;
    for (auto _ : state) {
        // Flipped before the invalidation because the provider reads it when it runs again.
        // Toggling works from either value, which matters as the global outlives a run of this
        // function.
        flipped = flipped == "OPEN" ? "SUBMITTED" : "OPEN";
        setting.container->invalidate(quillory::quoteRequestDetailProvider("qr"));
        for (;;) {
            // The label is looked up afresh on each pass, since a refresh may replace the card it
            // sits in and an old pointer would dangle. When the text is not there yet, the loop
            // blocks for the next event.
            Gtk::Label* status = named(*screen, "contractor-card-status-q5");
            if (status && status->get_text() == flipped) break;
            Gtk::Main::iteration(true);
        }
        settle();
        ++refreshes;
    }
    // A changed status must leave the scope alone, so even one extra build over all the refreshes
    // fails the run.
    if (screen->scopeBuilds() != scopeBuilds) state.SkipWithError("the scope was built again");
    // With 50 refreshes and 50 new card builds this gives 1, the most the goal allows: only the
    // changed contractor's card. The test for zero avoids a division when no iteration ran.
    state.counters["cards_built_per_refresh"] =
        refreshes ? static_cast<double>(screen->cardBuilds() - cardBuilds) / refreshes : 0;
    quillory::bench::goalAtMost(state, "cards_built_per_refresh", 1);
    window.remove();
    delete screen;
    settle();
}
BENCHMARK(BM_RefreshChangingOneStatus)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// Without a display the check fails and the program leaves with a hint and status 1. GTK comes
// before gtkmm's tables, and both before the benchmarks, which create widgets.
int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "quote_request_detail_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
