// The contractor cards of a large tender: a scope of 2,010 line items (10
// areas of 10 rooms of 19 items, groups three deep) and 30 contractors, the
// first with a price on every item.
// Goals: the submission's rows with every group total under 2 ms; expanding the
// priced card to its frame under 100 ms; toggling one of the 30 cards to its
// frame under 16 ms.
//   xvfb-run -a taskset -c 13,14 build-rel/bench/contractor_cards_bench --benchmark_repetitions=5

#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/screens/quotes/quote_submission_model.h"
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

// Gives the screen a signed-in customer at once, with no request made.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// Builds the scope and the price lines in one walk, so that they share ids. 10 x 10 x 19 gives
// 1,900 items; with 100 rooms and 10 areas that is 2,010 nodes. An id spells its path: a3r4i7 is
// item 7 of room 4 in area 3.
Json requestJson() {
    Json scope = Json::array(), lines = Json::array();
    for (int a = 0; a < 10; ++a) {
        Json rooms = Json::array();
        for (int r = 0; r < 10; ++r) {
            Json items = Json::array();
            for (int i = 0; i < 19; ++i) {
                const std::string id = "a" + std::to_string(a) + "r" + std::to_string(r) + "i" + std::to_string(i);
                items.push_back(Json::object({{"id", id}, {"name", "Item " + id}, {"quantity", 1 + i % 5}}));
                // Lines are made for the items alone, so rooms and areas have no price of their
                // own. The quoted quantity differs from the scope's on some items: for i = 3 the
                // scope asks for 4 and the line quotes 1.
                lines.push_back(Json::object({{"sourceLineItemUID", id}, {"unitPrice", 10 + i}, {"quantity", 1 + i % 3}}));
            }
            rooms.push_back(Json::object({{"id", "a" + std::to_string(a) + "r" + std::to_string(r)},
                                          {"name", "Room " + std::to_string(r)}, {"childLineItems", items}}));
        }
        scope.push_back(Json::object({{"id", "a" + std::to_string(a)}, {"name", "Area " + std::to_string(a)},
                                      {"childLineItems", rooms}}));
    }
    Json quotes = Json::array();
    for (int c = 0; c < 30; ++c) {
        // Every third contractor, q0 to q27, has submitted a total, ten in all. Of these just q0
        // carries the 1,900 lines; q3, for example, has a total of 43,703.5 and no lines.
        const bool priced = c % 3 == 0;
        Json quote = Json::object({{"uid", "q" + std::to_string(c)}, {"contractorName", "Contractor " + std::to_string(c)},
                                   {"contractorEmail", "c" + std::to_string(c) + "@trades.example"},
                                   {"status", priced ? "SUBMITTED" : "OPEN"},
                                   {"quoteLines", c == 0 ? lines : Json::array()}});
        // Left out altogether for an open quote, rather than set to zero.
        if (priced) quote["totalAmount"] = 40000 + c * 1234.5;
        quotes.push_back(quote);
    }
    return Json::object({{"uid", "qr"}, {"title", "Tender"}, {"status", "OPEN"}, {"createdAt", "2024-03-07T10:00:00Z"},
                         {"scopeLineItems", scope}, {"contractorQuotes", quotes}});
}

// Decoded on the first call and kept, so the rows benchmark can hold references into it.
const vondi::QuoteRequest& decoded() {
    static const vondi::QuoteRequest request = vondi::QuoteRequest::fromJson(requestJson());
    return request;
}

// Order matters: scope and keep are built from container, so it is declared before them.
struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }),
                          quillory::quoteRequestDetailProvider.overrideWith(
                              [](engine::Ref&, const std::string&) -> engine::Future<vondi::QuoteRequest> {
                                  // Gives the same request whatever id is asked for, without a
                                  // network call.
                                  co_return decoded();
                              })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        // Lets queued work finish before a page is built on this container.
        engine::runLoopUntilIdle();
    }
    ~Setting() {
        // Undone from the user inwards: first the scope made from the container, then the global
        // pointer to it, then the container itself.
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Returns the first match in a depth-first walk, or null. expanded() relies on the null to tell
// that a card is closed.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = named(*child, name)) return found;
    }
    return nullptr;
}

// The page in an offscreen window, every card built.
struct Page {
    // Declared first so that it outlives the window and the screen, which was given a reference
    // from its scope.
    Setting setting;
    Gtk::OffscreenWindow window;
    quillory::QuoteRequestDetailScreen* screen;
    Page() {
        window.set_size_request(1280, 720);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        screen = Gtk::manage(new quillory::QuoteRequestDetailScreen(setting.scope->ref(), "a1", "qr", nullptr, nullptr));
        window.add(*screen);
        window.show_all();
        while (screen->cardBuilds() < 30) Gtk::Main::iteration(true);
        // The thirtieth card being built does not mean that layout and drawing are over; what is
        // left runs here, outside the timings.
        settle();
    }
    ~Page() {
        // The screen is detached and deleted by hand, and the events this causes are run while the
        // window and the setting still exist.
        window.remove();
        delete screen;
        settle();
    }
    // A primary release on the card's header, as a tap ends.
    void tap(const std::string& id) {
        // The id is the quote's uid, such as q0. The header has to be on screen already, as its
        // GDK window is used below.
        Gtk::Widget* header = named(*screen, "contractor-card-header-" + id);
        GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
        event->button.button = 1;
        // The event owns a reference to its window, which gdk_event_free drops. Without the extra
        // reference the free would take away one that belongs to the widget.
        event->button.window = GDK_WINDOW(g_object_ref(header->get_window()->gobj()));
        // Hands the event straight to the header, so no X server round trip or pointer position is
        // involved.
        gtk_widget_event(header->gobj(), event);
        gdk_event_free(event);
    }
    // A card counts as open when its expanded part exists in the widget tree, whether or not it is
    // drawn.
    bool expanded(const std::string& id) { return named(*screen, "contractor-card-expanded-" + id) != nullptr; }
    // A tap flips the card, so it must be in the opposite state when this is called. The loop then
    // waits, with no time limit, for the tree to show the new state, and settle() takes in the
    // remaining layout and drawing.
    void toggleTo(const std::string& id, bool open) {
        tap(id);
        while (expanded(id) != open) Gtk::Main::iteration(true);
        settle();
    }
};

void BM_SubmissionRowsWithGroupTotals(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    const vondi::QuoteRequest& request = decoded();
    // The first quote is the one with a line for each item. Its lookup by source id is made once,
    // before the loop, so the time covers the rows and their totals alone.
    const auto lines = quillory::quoteLinesBySource(request.contractorQuotes.front());
    for (auto _ : state) {
        auto rows = quillory::submissionRows(request.lineItems, lines, "$");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SubmissionRowsWithGroupTotals)->Unit(benchmark::kMillisecond);

void BM_ExpandThePricedCard(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        // Closing is not timed. The first pass closes the card too, so q0 has to be open when the
        // page has loaded; each pass then leaves it open for the next.
        page.toggleTo("q0", false);
        state.ResumeTiming();
        page.toggleTo("q0", true);
    }
}
// The goal is about what a user waits for, so wall time decides; the CPU column covers all threads
// of the process, not just this one.
BENCHMARK(BM_ExpandThePricedCard)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ToggleOneOfThirty(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Page page;
    // Starts true because q3 is taken to be open on arrival: the first pass flips this to false
    // and closes it. Passes then alternate, so the time reported is a mean of closing and opening.
    bool open = true;
    for (auto _ : state) {
        open = !open;
        page.toggleTo("q3", open);
    }
}
BENCHMARK(BM_ToggleOneOfThirty)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Reports a missing display and exits with 1, where gtk_init would end the program itself.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "contractor_cards_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // Needed because GTK was started through C: gtkmm's type wrappers have to be registered before
    // a page is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
