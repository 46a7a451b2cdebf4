// The quote requests tab of an assessment with 200 quote requests and 2,000
// contractor quotes, ten a request, listed interleaved as the service may send
// them: each request has one unanswered quote, every other request an applied one.
// Goals: grouping, default selections, picks and the combined total under 1 ms;
// from the quotes' data to the "All quotes" view's first frame under 150 ms;
// a pick to its next frame under 8 ms; the requests view of 200 requests from
// its data to its first frame under 100 ms.
//   xvfb-run -a taskset -c 13,14 build-rel/bench/quote_requests_tab_bench --benchmark_repetitions=5

#include "app/screens/quotes/quote_groups.h"
#include "app/screens/quotes/tabs/quote_compare_chips.h"
#include "app/screens/quotes/tabs/quote_requests_tab.h"
#include "app/services/providers/quote_requests_providers.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// 200 requests times 10 quotes make the 2,000 quotes. The picks below use quote numbers up to 8,
// so kQuotesPerRequest must stay at 9 or more for them to name real quotes.
constexpr int kRequests = 200;
constexpr int kQuotesPerRequest = 10;

// Stands in for the real sign-in and completes with a fixed customer. The id "u1" is the same one
// Setting passes to setUserScope, so keep the two in step.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

std::string requestId(int r) { return "qr-" + std::to_string(r); }
std::string quoteId(int r, int j) { return "cq-" + std::to_string(r) + "-" + std::to_string(j); }

// Quote j of every request, then quote j + 1 of every request: groups interleave.
const std::vector<quillory::AssessmentContractorQuote>& quotes() {
    // Built once, on the first call, and shared by the benchmarks. Each benchmark that needs it
    // calls quotes() before its loop, so the building is not part of a measured time.
    static const std::vector<quillory::AssessmentContractorQuote> list = [] {
        std::vector<quillory::AssessmentContractorQuote> out;
        for (int j = 0; j < kQuotesPerRequest; ++j) {
            for (int r = 0; r < kRequests; ++r) {
                quillory::AssessmentContractorQuote quote;
                quote.id = quoteId(r, j);
                quote.quoteRequestId = requestId(r);
                quote.quoteRequestTitle = "Roof and gutter repairs, block " + std::to_string(r + 1);
                // Every fourth request is closed: r = 3, 7, 11 and so on, 50 of the 200.
                // summaries() uses the same rule, so both lists agree on each request's status.
                quote.quoteRequestStatus = r % 4 == 3 ? vondi::QuoteRequestStatus::closed : vondi::QuoteRequestStatus::open;
                quote.contractorName = "Contractor " + std::to_string(j + 1) + " of request " + std::to_string(r + 1);
                // Quotes 2, 5 and 8 of each request have no email, so rows with and without one
                // both occur.
                if (j % 3 != 2) quote.contractorEmail = "c" + std::to_string(j) + "@builders.test";
                // Quote 0 is the unanswered one: it gets neither a total nor a submission time.
                if (j == 0) {
                    quote.status = vondi::ContractorQuoteStatus::open;
                } else {
                    // The condition groups as (j == 4 && r is even), so quote 4 is applied in
                    // requests 0, 2, 4 and so on, and submitted in the odd ones.
                    quote.status = j == 4 && r % 2 == 0 ? vondi::ContractorQuoteStatus::applied
                                                        : vondi::ContractorQuoteStatus::submitted;
                    // Quote 7 is submitted without a total, so the summing code also meets a
                    // missing amount. The other totals differ within a request: r = 2, j = 4 gives
                    // 3000 + 150 = 3150.
                    if (j != 7) quote.totalAmount = 1000.0 * (r + 1) + 37.5 * j;
                    quote.submittedAt = vondi::DateTime::utc(2024, 3, 1 + j, 9, 30);
                }
                out.push_back(std::move(quote));
            }
        }
        return out;
    }();
    return list;
}

const std::vector<vondi::QuoteRequestSummary>& summaries() {
    static const std::vector<vondi::QuoteRequestSummary> list = [] {
        std::vector<vondi::QuoteRequestSummary> out;
        for (int r = 0; r < kRequests; ++r) {
            vondi::QuoteRequestSummary summary(requestId(r));
            summary.title = "Roof and gutter repairs, block " + std::to_string(r + 1);
            summary.status = r % 4 == 3 ? vondi::QuoteRequestStatus::closed : vondi::QuoteRequestStatus::open;
            // r % 28 keeps the day between 1 and 28, which is valid in February; request 28 starts
            // again at day 1.
            summary.createdAt = vondi::DateTime::utc(2024, 2, 1 + r % 28, 8);
            summary.contractorCount = kQuotesPerRequest;
            // All but quote 0 count as submitted, the applied one included, which matches what
            // quotes() builds.
            summary.submittedCount = kQuotesPerRequest - 1;
            out.push_back(std::move(summary));
        }
        return out;
    }();
    return list;
}

// The lists as their providers hold them once the replies are read.
struct Setting {
    // The members are initialised in the order they are declared, and scope and keep both use the
    // container, so it has to stay first. The overrides answer from the lists above, whatever
    // assessment id is asked for.
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }),
                          quillory::quoteRequestsProvider.overrideWith(
                              [](engine::Ref&, const std::string&)
                                  -> engine::Future<std::vector<vondi::QuoteRequestSummary>> { co_return summaries(); }),
                          quillory::assessmentContractorQuotesProvider.overrideWith(
                              [](engine::Ref&, const std::string&)
                                  -> engine::Future<std::vector<quillory::AssessmentContractorQuote>> {
                                  co_return quotes();
                              })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    // The callback does nothing; the subscription is held so that the signed-in controller has a
    // listener for as long as the setting lives.
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        // Work queued by the set-up runs here, before a benchmark starts its clock.
        engine::runLoopUntilIdle();
    }
    // Teardown runs against the order of set-up: the scope built on the container goes first, then
    // the global pointer is cleared, and only then is the container disposed, so the global does
    // not point at a disposed one.
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

// Handles what is pending and returns without blocking. A timer that is not due yet is not waited
// for.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Searches depth first, the root included, and returns the first widget with the name, or null.
// get_children() leaves out a container's internal children, so those are not found.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = named(*child, name)) return found;
    }
    return nullptr;
}

void BM_GroupSelectAndPick(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    const auto& list = quotes();
    double sum = 0;
    std::size_t picked = 0;
    for (auto _ : state) {
        auto groups = quillory::groupQuotesByRequest(list);
        // Requests 0, 3, ..., 198 give 67 picks of quotes 1 to 8, so the unanswered quote 0 is not
        // among them. Request 3 picks quote 4, which is submitted there because 3 is odd; request
        // 6 picks quote 7, the one without a total.
        quillory::QuotePicks picks;
        // A submitted quote picked in every third request, one pick gone stale.
        for (int r = 0; r < kRequests; r += 3) picks.pick(requestId(r), quoteId(r, 1 + r % 8));
        // Request 1 is not a multiple of 3, so this does not replace a pick made above. The id
        // matches no quote in the list.
        picks.pick(requestId(1), "cq-gone");
        auto chosen = quillory::pickedQuotes(groups, list, picks);
        sum = quillory::combinedTotal(chosen, list);
        picked = chosen.size();
        benchmark::DoNotOptimize(sum);
        // The ids name 200 distinct requests, so another group count means the grouping split or
        // merged some, and the run is reported as an error rather than as a time.
        if (groups.size() != kRequests) state.SkipWithError("not 200 groups");
    }
    state.counters["picked"] = static_cast<double>(picked);
}
// CPU time is taken for the whole process, so work on other threads counts too, while wall time
// decides how many iterations run.
BENCHMARK(BM_GroupSelectAndPick)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Holds one window that outlives the tabs shown in it. tab is null except between mount() and
// unmount(), and the other methods need it set.
struct ShownTab {
    Gtk::OffscreenWindow window;
    quillory::QuoteRequestsTab* tab = nullptr;

    ShownTab() {
        // The fixed size bounds the visible area, and with it how many rows a virtual list has to
        // build.
        window.set_size_request(1280, 720);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    }
    void mount(Setting& setting) {
        tab = Gtk::manage(new quillory::QuoteRequestsTab(setting.scope->ref(), std::make_shared<vondi::Assessment>("a1")));
        window.add(*tab);
        window.show_all();
    }
    // A managed widget taken out of its container is no longer deleted by it, hence the explicit
    // delete. Invalidating both lists makes the next mount load them again instead of finding them
    // ready, and settle() handles leftover events before the next iteration.
    void unmount(Setting& setting) {
        window.remove();
        delete tab;
        tab = nullptr;
        setting.container->invalidate(quillory::quoteRequestsProvider("a1"));
        setting.container->invalidate(quillory::assessmentContractorQuotesProvider("a1"));
        settle();
    }
    // Sleeps in the main loop until the list exists and has built a row. The null test comes first
    // because the list may not exist yet. An empty list would keep this waiting, so the data must
    // hold at least one request.
    void waitForRequests() {
        while (!tab->requestsList() || tab->requestsList()->builtCount() == 0) Gtk::Main::iteration(true);
    }
    // Works like waitForRequests(), but the caller has to activate the "All quotes" segment first.
    void waitForQuotes() {
        while (!tab->allQuotesList() || tab->allQuotesList()->builtCount() == 0) Gtk::Main::iteration(true);
    }
    // Null when no widget has the name, or when the one found is not a radio button.
    Gtk::RadioButton* segment(const std::string& name) { return dynamic_cast<Gtk::RadioButton*>(named(*tab, name)); }
};

void BM_RequestsViewToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    summaries();
    Setting setting;
    ShownTab shown;
    std::size_t built = 0;
    for (auto _ : state) {
        // The clock starts before the tab is constructed, so construction, loading, layout and
        // painting all count. unmount() comes after the time is set and stays out of it.
        const auto start = quillory::bench::FrameClock::now();
        shown.mount(setting);
        shown.waitForRequests();
        const auto paintedAt = quillory::bench::painted(*shown.tab);
        state.SetIterationTime(std::chrono::duration<double>(paintedAt - start).count());
        built = shown.tab->requestsList()->builtCount();
        shown.unmount(setting);
    }
    state.counters["rows_built"] = static_cast<double>(built);
}
BENCHMARK(BM_RequestsViewToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AllQuotesToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    quotes();
    Setting setting;
    ShownTab shown;
    std::size_t built = 0;
    for (auto _ : state) {
        shown.mount(setting);
        shown.waitForRequests();
        // Finishes what the requests view still has pending, so that it is not charged to the
        // switch measured below.
        settle();
        auto* allQuotes = shown.segment("quote-requests-view-all-quotes");
        if (!allQuotes) {
            state.SkipWithError("no \"All quotes\" segment");
            return;
        }
        const auto start = quillory::bench::FrameClock::now();
        allQuotes->set_active(true);
        shown.waitForQuotes();
        const auto paintedAt = quillory::bench::painted(*shown.tab);
        state.SetIterationTime(std::chrono::duration<double>(paintedAt - start).count());
        built = shown.tab->allQuotesList()->builtCount();
        shown.unmount(setting);
    }
    state.counters["rows_built"] = static_cast<double>(built);
}
BENCHMARK(BM_AllQuotesToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PickToNextFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    quotes();
    Setting setting;
    ShownTab shown;
    shown.mount(setting);
    shown.waitForRequests();
    settle();
    shown.segment("quote-requests-view-all-quotes")->set_active(true);
    shown.waitForQuotes();
    settle();
    // The first request's submitted quotes in turn, with the second request picked too.
    std::vector<Gtk::RadioButton*> radios;
    // In request 0 quotes 1 to 3 are submitted and quote 4 is applied. The list builds rows on
    // demand, so a missing radio means that the row was not built at this window size.
    for (int j : {1, 2, 3}) {
        auto* radio = dynamic_cast<Gtk::RadioButton*>(named(*shown.tab, "quote-radio-" + quoteId(0, j)));
        if (!radio) {
            state.SkipWithError("a quote row of the first request is not built");
            return;
        }
        radios.push_back(radio);
    }
    if (auto* second = dynamic_cast<Gtk::RadioButton*>(named(*shown.tab, "quote-radio-" + quoteId(1, 1)))) {
        second->set_active(true);
        settle();
    }
    std::size_t turn = 0;
    for (auto _ : state) {
        // Cycles through the three radios, so no pick repeats the one before it. That matters
        // because set_active(true) on an active button changes nothing, and there would be no work
        // to time.
        Gtk::RadioButton* radio = radios[turn++ % radios.size()];
        state.SetIterationTime(quillory::bench::workSeconds(*shown.tab, [&] { radio->set_active(true); }));
        if (!radio->get_active()) state.SkipWithError("the pick did not hold");
    }
    Gtk::Widget* chips = named(*shown.tab, "all-quotes-compare-chips");
    // Counted once after the loop; 0 also stands for a chips widget that was not found.
    state.counters["chips"] = chips ? static_cast<double>(quillory::quoteCompareChipPlaces(*chips).size()) : 0;
    shown.unmount(setting);
}
BENCHMARK(BM_PickToNextFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false when no display can be opened, which leaves room for a
    // helpful message. It also removes GTK's own options from argv before the benchmark library
    // reads the rest.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "quote_requests_tab_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // No Gtk::Main object is created here, so gtkmm's type and wrapper tables have to be set up by
    // hand before the first widget.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
