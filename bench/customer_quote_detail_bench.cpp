// The page of a sent customer quote with its link, two images and a file, over
// a scope of 2,000 line items: flat as the service sends a whole-house schedule,
// and as 100 rooms of 19 items.
// Goal: from the quote's data (the reply read) to the page's first painted
// frame under 200 ms, only the rows in view built.
//   xvfb-run -a taskset -c 13,14 build-rel/bench/customer_quote_detail_bench --benchmark_repetitions=5

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/quotes/customer_quote_detail_screen.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/models/customer_quote.h"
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

namespace {

using vondi::Json;

// Stands in for the real sign-in: build() completes with a fixed customer and waits for nothing.
// The id "u1" is the one Setting passes to setUserScope, so keep the two the same.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// The cost follows from the quantity at 12.5 each, so a quantity of 3 gives 37.5.
Json item(const std::string& id, const std::string& name, int quantity) {
    return Json::object({{"id", id}, {"name", name}, {"quantity", quantity}, {"unit", "each"}, {"cost", 12.5 * quantity}});
}

// Both shapes come to 2,000 rows, so their times can be compared: the flat one has 2,000 items,
// the grouped one 100 rooms plus 100 x 19 = 1,900 children. Change one count and the other has to
// follow.
Json quoteJson(bool grouped) {
    Json scope = Json::array();
    if (grouped) {
        for (int g = 0; g < 100; ++g) {
            Json children = Json::array();
            for (int i = 0; i < 19; ++i) {
                // Quantities run from 1 to 7 and start again: i = 6 gives 7 and i = 7 gives 1.
                children.push_back(item("g" + std::to_string(g) + "i" + std::to_string(i), "Item " + std::to_string(i + 1), 1 + i % 7));
            }
            Json room = Json::object({{"id", "g" + std::to_string(g)}, {"name", "Room " + std::to_string(g + 1)}});
            // The presence of childLineItems is what sets a room apart from a plain item here; the
            // room itself carries no quantity, unit or cost.
            room["childLineItems"] = children;
            scope.push_back(room);
        }
    } else {
        for (int i = 0; i < 2000; ++i) scope.push_back(item("li" + std::to_string(i), "Scope item " + std::to_string(i + 1), 1 + i % 7));
    }
    Json images = Json::array({Json::object({{"id", "im1"}, {"name", "Roof north.jpg"}}),
                               Json::object({{"id", "im2"}, {"name", "Roof south.jpg"}})});
    Json files = Json::array({Json::object({{"id", "f1"}, {"name", "Schedule.pdf"}})});
    return Json::object({{"uid", "cq"}, {"title", "Whole-house repair schedule"}, {"status", "SENT"}, {"kind", "QUOTE"},
                         {"customerName", "Jordan Avery"}, {"customerEmail", "jordan@avery.test"}, {"revision", 2},
                         {"currency", "NZD"}, {"totalAmount", 98000}, {"createdAt", "2025-03-07T23:30:00Z"},
                         {"sentAt", "2025-03-09T02:00:00Z"}, {"link", "https://quotes.quillory.test/q/cq-7f3a"},
                         {"notes", "Priced from the assessor's schedule."}, {"lineItems", scope},
                         {"images", images}, {"files", files}});
}

// The quote as the provider holds it once the reply is read.
bool groupedScope = false;
// The first call decodes both shapes, whichever one the flag asks for, and later calls only pick
// one. The flag is read on each call, so it has to be set before the provider runs.
const vondi::CustomerQuote& decoded() {
    static const vondi::CustomerQuote flat = vondi::CustomerQuote::fromJson(quoteJson(false));
    static const vondi::CustomerQuote grouped = vondi::CustomerQuote::fromJson(quoteJson(true));
    return groupedScope ? grouped : flat;
}

// The members are initialised in the order they are declared, and the scope and the subscription
// are both made from the container, so the container has to stay first.
struct Setting {
    // With both providers overridden, the page gets its user and its quote from memory. The detail
    // override ignores the pair of ids it is asked for and completes with the shape chosen by
    // groupedScope.
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }),
                          quillory::customerQuoteDetailProvider.overrideWith(
                              [](engine::Ref&, const std::pair<std::string, std::string>&)
                                  -> engine::Future<vondi::CustomerQuote> { co_return decoded(); })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    // An empty listener, held for as long as the Setting lives, so the auth provider has a
    // subscriber that does not depend on any screen.
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    Setting() {
        // The user scope is set before the container becomes the global one, and the loop then
        // runs until idle, so this start-up work does not fall into the first timed pass.
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    ~Setting() {
        // The scope was made from the container, so it goes first; the global pointer is cleared
        // before the container is disposed, so nobody can fetch a disposed one through it.
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

// Handles what is already queued and returns; iteration(false) does not wait for new events.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Searches the tree depth first by widget name. A widget with the right name but another type ends
// its branch with null, because the cast fails and its children are not looked at.
quillory::HierarchicalLineItemsList* scopeList(Gtk::Widget& root) {
    if (root.get_name() == "customer-quote-scope-list") return dynamic_cast<quillory::HierarchicalLineItemsList*>(&root);
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = scopeList(*child)) return found;
    }
    return nullptr;
}

void BM_DataToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    // Set before the first decoded() call and before any screen is made, since the provider
    // override reads it when it runs.
    groupedScope = state.range(0) != 0;
    state.SetLabel(groupedScope ? "100 rooms of 19" : "2,000 flat");
    // Decodes the quotes now, so that the JSON work stays out of the first timed pass.
    decoded();
    Setting setting;
    Gtk::OffscreenWindow window;
    window.set_size_request(1280, 720);
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    // The same two ids the screen is given below. Invalidating another pair would leave the
    // screen's own entry in place.
    const auto key = std::make_pair(std::string("a1"), std::string("cq"));
    std::size_t built = 0;
    for (auto _ : state) {
        const auto start = quillory::bench::FrameClock::now();
        auto* screen = Gtk::manage(new quillory::CustomerQuoteDetailScreen(setting.scope->ref(), "a1", "cq", nullptr));
        window.add(*screen);
        window.show_all();
        // The list may not be in the tree yet, so each turn of the loop searches again, and the
        // null test comes before builtCardCount is called. iteration(true) sleeps until there is
        // an event to handle.
        quillory::HierarchicalLineItemsList* list = nullptr;
        while (!(list = scopeList(*screen)) || list->builtCardCount() == 0) Gtk::Main::iteration(true);
        const auto paintedAt = quillory::bench::painted(*screen);
        // The time is handed over here, so the clean-up below is not counted.
        state.SetIterationTime(std::chrono::duration<double>(paintedAt - start).count());
        built = list->builtCardCount();
        // A window holds one child, so the screen has to be out before the next pass adds its own.
        // It is removed first and deleted after.
        window.remove();
        delete screen;
        // Drops the quote held for this key so the next screen asks the provider again; otherwise
        // later passes would start from a value already there.
        setting.container->invalidate(quillory::customerQuoteDetailProvider(key));
        settle();
    }
    // This is the count from the last pass, not an average. Against 2,000 rows, the limit of 200
    // fails a list that builds them all.
    state.counters["rows_built"] = static_cast<double>(built);
    quillory::bench::goalAtMost(state, "rows_built", 200);
}
// Argument 0 is the flat scope and 1 the grouped one. Manual time makes the benchmark use the
// values given to SetIterationTime.
BENCHMARK(BM_DataToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // The check form returns false when no display opens, which leaves room for the message and
    // exit code 1. It also takes GTK's own options out of argv before the benchmark library reads
    // the rest.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "customer_quote_detail_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // No Gtk::Main object is made here, so gtkmm's type wrappers have to be set up by hand before
    // any of its widgets is created.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
