// The assessment header and cards as a screen lays them out.
// Goals on one core: the header (every action, four tabs) re-laid out across
// 768 px, switching between its desktop and mobile forms, under 16 ms; 60
// assessment cards in the grid layout built and laid out, three to a row at
// 1,200 px, under 50 ms.
//   xvfb-run -a build/bench/assessment_header_card_bench

#include "app/screens/assessments/widgets/assessment_card.h"
#include "app/screens/assessments/widgets/assessment_header.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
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

// Answers the sign-in with a fixed user. The coroutine has nothing to await, so no server or
// stored login is involved.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// Provider state for one benchmark. Members are initialised in declaration order and scope and
// keep are both made from container, so container has to stay first.
struct Setting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {vondi::authControllerProvider.overrideWith(
                                             [] { return std::make_shared<SignedIn>(); })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    // The callback is empty because the subscription is there to hold the auth provider, not to
    // react to it.
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    // The user scope carries the same id as the user SignedIn returns. Running the loop until idle
    // lets the sign-in finish here, so its cost stays out of the timings.
    Setting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    // The scope was made from the container and goes before it. The global pointer is cleared
    // before dispose(), so nothing can reach a disposed container through it.
    ~Setting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

// Handles whatever is ready, idle callbacks included, and returns without blocking. A timer that
// is not yet due is not waited for.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Allocates the window directly, so the layout is done when the call returns instead of at some
// later frame.
void layOut(Gtk::Window& window, int width, int height) {
    // The window asks for the width it is given, so a resize it queues keeps it.
    window.set_size_request(width, height);
    Gtk::Allocation allocation(0, 0, width, height);
    window.size_allocate(allocation);
}

// One iteration is one crossing in one direction: 767 px, then 768, then 767 again. The goal
// therefore applies to a single change of form.
void BM_HeaderAcrossTheBreakpoint(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    // Declared before the window so that it is destroyed after it: the header holds a ref from
    // this scope and dies with the window.
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto assessment = vondi::Assessment::fromJson(Json::object({{"id", "a1"}, {"name", "14 Elm Street"}}));
    // The callbacks do nothing, but they are set so that the header has its actions to lay out.
    // The tab controller's count of 4 matches the four labels.
    quillory::AssessmentHeaderOptions options{
        .onBack = [] {},
        .onRefresh = [] {},
        .tabController = std::make_shared<engine::ui::TabController>(4),
        .tabs = {"Overview", "Line items", "Photos", "Files"},
        .assessmentId = assessment->id,
        .assessment = assessment,
        .onRun = [] {},
        .hasUnanalysedImages = true,
        .onGenerateReport = [] {},
        .onGenerateProject = [] {},
        .onEditAssessment = [] {},
        .onShowSnapshots = [] {},
        .onClearChat = [] {},
    };
    auto* header = Gtk::manage(new quillory::AssessmentHeader(setting.scope->ref(), options));
    window.add(*header);
    window.show_all();
    // Starts on the desktop side of the breakpoint, in step with narrow = false, so the first
    // timed pass is already a real change of form.
    layOut(window, 1024, 120);
    settle();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        // The allocation tells the chrome; the form changes on the idle turn, then lays out again.
        layOut(window, narrow ? 767 : 768, 120);
        settle();
        layOut(window, narrow ? 767 : 768, 120);
        // 768 px itself belongs to the desktop form and 767 is the first mobile width. Without
        // this check a header that ignored the width would pass with a very good time.
        if (header->chrome().isMobileForm() != narrow) state.SkipWithError("the form did not follow the width");
    }
}
BENCHMARK(BM_HeaderAcrossTheBreakpoint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The assessments are parsed once, ahead of the loop, so an iteration times the making of the
// widgets and their layout, not the JSON.
void BM_SixtyGridCardsBuiltAndLaidOut(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    Setting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::vector<vondi::AssessmentPtr> assessments;
    // Four categories against five statuses repeat after 20 cards, so 60 cards show each pairing
    // three times. Card 7 gets 7 % 4 = 3, PROJECTMANAGEMENT, and 7 % 5 = 2, DRAFT.
    const char* categories[] = {"DAMAGEASSESSMENT", "TENDERASSESSMENT", "BASICASSESSMENT", "PROJECTMANAGEMENT"};
    const char* statuses[] = {"SUCCEEDED", "QUEUED", "DRAFT", "ERRORED", "UNDER_REVIEW"};
    for (int i = 0; i < 60; ++i) {
        // The owner is u1, the id that is signed in, so the cards all belong to the current user.
        // The role ids differ from card to card.
        Json owner = Json::object({{"id", "r" + std::to_string(i)},
                                   {"role", "OWNER"},
                                   {"user", Json::object({{"id", "u1"}, {"firstName", "Ann"}, {"lastName", "Lee"}})}});
        assessments.push_back(vondi::Assessment::fromJson(
            Json::object({{"id", "asm-" + std::to_string(i)},
                          {"name", "Assessment number " + std::to_string(i)},
                          {"category", categories[i % 4]},
                          {"status", statuses[i % 5]},
                          {"description", "Storm damage to the roof, gutters and the north-facing windows."},
                          {"updatedAt", "2026-12-14T09:30:00Z"},
                          {"userRoles", Json::array({owner})}})));
    }
    for (auto _ : state) {
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_column_spacing(12);
        grid->set_row_spacing(12);
        // Equal columns: 1,200 px less two gaps of 12 leaves 1,176, so 392 px a card as long as
        // none asks for more.
        grid->set_column_homogeneous(true);
        window.add(*grid);
        for (int i = 0; i < 60; ++i) {
            auto* card = Gtk::manage(new quillory::AssessmentCard(
                setting.scope->ref(), {.assessment = assessments[static_cast<std::size_t>(i)],
                                       .onDelete = [](auto) {},
                                       .onDuplicated = [](auto) {},
                                       .onRefresh = [] {},
                                       .layout = vondi::EntityCardLayout::grid}));
            // Card 7 lands in column 1 of row 2, and the 60 cards fill rows 0 to 19.
            grid->attach(*card, i % 3, i / 3);
        }
        grid->show_all();
        int minimum = 0, natural = 0;
        // The height depends on the width, so it is asked for at 1,200 px and the natural answer
        // is then allocated.
        grid->get_preferred_height_for_width(1200, minimum, natural);
        layOut(window, 1200, natural);
        benchmark::DoNotOptimize(natural);
        // Teardown is left out of the time. The window holds one child, so the old grid has to be
        // out before the next add(), and settle() works off what the removal queued.
        state.PauseTiming();
        window.remove();
        delete grid;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SixtyGridCardsBuiltAndLaidOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // gtk_init_check() reports a missing display, where gtk_init() would end the program itself.
    // GTK also takes its own options out of argv before the benchmark library reads the rest.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "assessment_header_card_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C call, so gtkmm's wrapper types have to be registered
    // separately before the first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
