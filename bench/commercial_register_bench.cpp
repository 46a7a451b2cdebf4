// The commercial register of a tender with 5,000 documents.
// Goals: one keystroke's filtering plus the status list under 3 ms; a
// keystroke in the search box to its painted frame under 16 ms; the register's
// data to the first frame of the register view under 200 ms.
//   xvfb-run -a taskset -c 13,14 build-rel/bench/commercial_register_bench --benchmark_repetitions=5

#include "app/screens/assessments/commercial/commercial_register_filters.h"
#include "app/screens/assessments/commercial/commercial_workspace_tab.h"
#include "app/services/providers/commercial_documents_providers.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"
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

// Stands in for a real sign-in: the coroutine finishes with a fixed customer and waits on nothing.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// Built on the first call and shared after that. The benchmarks call it before their loops so that
// making the 5,000 documents is not timed.
const quillory::CommercialRegister& decoded() {
    static const quillory::CommercialRegister reg = [] {
        const char* types[] = {"QUOTE_REQUEST", "CUSTOMER_QUOTE", "INVOICE"};
        const char* statuses[] = {"OPEN", "SENT", "SUBMITTED", "APPROVED", "CLOSED", "NEEDS_REVIEW", "PAID"};
        Json docs = Json::array();
        for (int i = 0; i < 5000; ++i) {
            Json d = Json::object({{"id", "doc-" + std::to_string(i)}, {"documentType", types[i % 3]},
                                   {"title", "Document " + std::to_string(i)}, {"status", statuses[i % 7]},
                                   {"contactName", "Supplier " + std::to_string(i % 97)},
                                   {"createdAt", "2026-03-02T09:30:00Z"}, {"totalCents", 10000 + i * 37}});
            // Quote requests alone carry a bid count, and it runs through 0, 3, 2, 1: i = 3 gives
            // 3, i = 6 gives 2.
            if (i % 3 == 0) d["bidCount"] = i % 4;
            // Holds for i = 5, 20, 35 and so on, one document in 15, which makes 333 invoices with
            // this extraction status.
            if (i % 3 == 2 && i % 5 == 0) d["extractionStatus"] = "NEEDS_REVIEW";
            docs.push_back(std::move(d));
        }
        return quillory::CommercialRegister::fromJson(Json::object(
            {{"documents", docs}, {"summary", Json::object({{"openRequestCount", 700}, {"bidCount", 2500}})}}));
    }();
    return reg;
}

// The members are initialised in the order written, and both scope and keep are made from
// container, so container has to stay first.
struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }),
                          quillory::assessmentCommercialRegisterProvider.overrideWith(
                              [](engine::Ref&, const std::string&) -> engine::Future<quillory::CommercialRegister> {
                                  // Answers with the register already in memory, so opening the
                                  // tab includes no request and no decoding of a reply.
                                  co_return decoded();
                              })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    // The callback does nothing; the subscription is there to keep a listener on the signed-in
    // user for as long as the Setting lives.
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        // Runs the work queued by the steps above, so a screen opened after this constructor does
        // not share its time with the set-up.
        engine::runLoopUntilIdle();
    }
    ~Setting() {
        // The scope was made from the container, so it goes first. The global pointer is cleared
        // next, so that it does not refer to a container already disposed of.
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Searches depth first and returns the first widget with the name, the root included, or null when
// there is none. A widget that is not a container ends its branch.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = named(*child, name)) return found;
    }
    return nullptr;
}

vondi::AssessmentPtr assessment() {
    auto a = std::make_shared<vondi::Assessment>();
    // This id is also the key that Shown::close() invalidates; the two have to stay the same.
    a->id = "asm-big";
    a->name = "Big tender";
    a->currency = "NZD";
    return a;
}

// Neighbouring entries differ, also where the list wraps round, so each keystroke really changes
// the search text.
const char* const kQueries[] = {"supplier 4", "supplier 42", "document 1", "document 12", "DOC", ""};

void BM_KeystrokeFilter(benchmark::State& state) {
    quillory::bench::goalMs(state, 3);
    const auto& docs = decoded().documents;
    // Made once when the register arrives, as the tab does.
    const auto index = quillory::CommercialSearchIndex::of(docs);
    std::size_t i = 0, visible = 0;
    for (auto _ : state) {
        quillory::CommercialRegisterFilters filters{.search = kQueries[i++ % std::size(kQueries)]};
        // The count is overwritten on each pass, so the "visible" counter reports the last query
        // run, not a sum or a mean. The status options below are taken from all the documents, not
        // from the filtered ones.
        visible = quillory::commercialApplyFilters(docs, filters, &index).size();
        benchmark::DoNotOptimize(quillory::commercialStatusOptions(docs));
    }
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_KeystrokeFilter)->Unit(benchmark::kMillisecond);

// The setting is declared first and therefore destroyed last, after the window whose tab uses its
// scope.
struct Shown {
    Setting setting;
    Gtk::OffscreenWindow window;
    quillory::CommercialWorkspaceTab* tab = nullptr;
    Shown() {
        window.set_size_request(1280, 800);
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    }
    quillory::CommercialWorkspaceTab* open() {
        tab = Gtk::manage(new quillory::CommercialWorkspaceTab(setting.scope->ref(), {assessment(), true, {}}));
        window.add(*tab);
        window.show_all();
        engine::ui::VirtualList* list = nullptr;
        // The list is looked up again on each turn because it may not exist until the register has
        // arrived. iteration(true) sleeps until there is an event, and the loop ends once a row is
        // built; there is no time limit.
        while (!(list = dynamic_cast<engine::ui::VirtualList*>(named(*tab, "commercial-register-list"))) ||
               list->builtCount() == 0)
            Gtk::Main::iteration(true);
        return tab;
    }
    void close() {
        // The tab is taken out of the window before it is deleted, so the window holds no pointer
        // to it.
        window.remove();
        delete tab;
        tab = nullptr;
        // Makes the next open() ask for the register again; otherwise it could show data kept from
        // the pass before. This and the settling come after the frame time is taken, so they are
        // not counted.
        setting.container->invalidate(quillory::assessmentCommercialRegisterProvider("asm-big"));
        settle();
    }
};

void BM_DataToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    decoded();
    Shown shown;
    std::size_t built = 0;
    for (auto _ : state) {
        const auto start = quillory::bench::FrameClock::now();
        auto* tab = shown.open();
        const auto paintedAt = quillory::bench::painted(*tab);
        // The time reported is the one set here, from before the tab is constructed until its
        // frame is painted. Closing the tab falls outside it.
        state.SetIterationTime(std::chrono::duration<double>(paintedAt - start).count());
        // Has to be read before close(), which deletes the list.
        built = dynamic_cast<engine::ui::VirtualList*>(named(*tab, "commercial-register-list"))->builtCount();
        shown.close();
    }
    state.counters["rows_built"] = static_cast<double>(built);
    // Guards the virtual list: 5,000 documents may lead to at most 100 built rows. The name has to
    // match the counter set above.
    quillory::bench::goalAtMost(state, "rows_built", 100);
}
BENCHMARK(BM_DataToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_KeystrokeToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    decoded();
    Shown shown;
    auto* tab = shown.open();
    // Waits for the opening frame, so that the first keystroke is not charged with painting the
    // whole tab.
    quillory::bench::painted(*tab);
    auto* search = dynamic_cast<Gtk::Entry*>(named(*tab, "commercial-search"));
    std::size_t i = 0;
    for (auto _ : state) {
        // The string is made before the timed call, which covers setting the text and the work
        // that follows from it.
        const std::string query = kQueries[i++ % std::size(kQueries)];
        state.SetIterationTime(quillory::bench::workSeconds(*tab, [&] { search->set_text(query); }));
    }
    shown.close();
}
BENCHMARK(BM_KeystrokeToFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false when no display can be opened, so the program can say
    // what it needs and exit with 1. It also takes GTK's own options out of argv before the
    // benchmark library reads the rest.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "commercial_register_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C function, so gtkmm's wrapper types still have to be set up
    // before a gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
