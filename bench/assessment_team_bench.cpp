// "Share with Team" for a company of 2,000 members. Timed: the users offered
// worked out from the member roles (within 3x of sorting the same 2,000
// e-mails raw), the section's first frame (goal 50 ms), and a tick to its
// frame (goal 16 ms).
//
//   taskset -c 13,14 xvfb-run -a build-rel/bench/assessment_team_bench --benchmark_repetitions=5

#include "app/services/providers/company_providers.h"
#include "app/widgets/shared/components/assessment_team_rules.h"
#include "app/widgets/shared/components/assessment_team_section.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/session/auth_controller.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts role entries, not people: the repeats built below are included.
constexpr int kMembers = 2000;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Searches depth first, the root itself included, and returns the first match or null.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = named(*child, name)) return found;
        }
    }
    return nullptr;
}

// Shown, its rows in view built at the frame that lays the list out, and drawn.
bool firstFrame(Gtk::Window& window, Gtk::Widget& section) {
    window.show_all();
    auto* list = dynamic_cast<engine::ui::VirtualList*>(named(section, "assessment_team_list"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends when the list has rows and is mapped, or after five seconds, which is also what happens
    // if the list is not found. The iteration does not block, so the deadline is checked even when
    // no event arrives.
    while (!(list && list->builtCount() > 0 && list->get_mapped()) && std::chrono::steady_clock::now() < until) {
        Gtk::Main::iteration(false);
    }
    drain();
    // Paints what is due now instead of waiting for the next frame. A window that is not realised
    // has no GDK window, hence the test.
    if (auto gdk = window.get_window()) gdk->process_updates(true);
    drain();
    return list && list->builtCount() > 0;
}

// A company's members in no particular order: every 40th without an e-mail,
// every 100th listed twice, and the signed-in user among them.
const std::vector<vondi::UserRolePtr>& members() {
    // Built on first use and shared by the benchmarks. The fixed seed gives the same addresses in
    // each run, so results can be compared.
    static const std::vector<vondi::UserRolePtr> roles = [] {
        std::vector<vondi::UserRolePtr> out;
        std::mt19937 random(7);
        for (int i = 0; i < kMembers; ++i) {
            // Entry 199 repeats user u-198 under its own role id. Its e-mail is drawn anew, so the
            // two entries agree in the id but hardly in the address.
            const int n = i % 100 == 99 ? i - 1 : i;
            vondi::Json user = vondi::Json::object(
                {{"id", "u-" + std::to_string(n)}, {"firstName", "Member " + std::to_string(n)}});
            if (n % 40 != 0) {
                // A third of the numbers get a capital S, which plain byte order puts ahead of the
                // small ones.
                user["email"] = (n % 3 == 0 ? "Site." : "site.") + std::to_string(random() % 100000) + "@example.test";
            }
            // Replaces entry 500 with the user who is signed in; the id has to match the one
            // SignedIn returns.
            if (i == 500) user = vondi::Json::object({{"id", "me"}, {"email", "me@example.test"}});
            out.push_back(vondi::UserRole::fromJson(
                vondi::Json::object({{"id", "role-" + std::to_string(i)}, {"role", "USER"}, {"user", user}})));
        }
        return out;
    }();
    return roles;
}

void BM_TwoThousandEmailsSortedRaw(benchmark::State& state) {
    std::vector<std::string> emails;
    // A missing e-mail becomes an empty string, so the baseline still sorts 2,000 entries.
    for (const auto& role : members()) emails.push_back(role->user->email.value_or(""));
    for (auto _ : state) {
        // Copied in each pass, since sorting an already sorted vector is a different job. The copy
        // is part of the baseline's time.
        std::vector<std::string> sorted = emails;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_TwoThousandEmailsSortedRaw)->Unit(benchmark::kMicrosecond);

void BM_TwoThousandMembersOffered(benchmark::State& state) {
    // Names the baseline as text, so it has to follow a rename of that function.
    quillory::bench::goalWithin(state, "BM_TwoThousandEmailsSortedRaw", 3);
    const auto& roles = members();
    for (auto _ : state) {
        // The id is passed so that the signed-in user can be left out of the offer.
        auto users = quillory::availableShareUsers(roles, std::string_view("me"));
        benchmark::DoNotOptimize(users.data());
    }
}
BENCHMARK(BM_TwoThousandMembersOffered)->Unit(benchmark::kMicrosecond);

class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("me", "me@example.test", std::nullopt, std::nullopt,
                                                vondi::UserType::contractor);
    }
};

// A container whose members are loaded and stay so.
struct Company {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    engine::Subscription keepMembers, keepUser;
    Company() {
        // The members are given as a value, so there is no request to wait for; the user comes
        // from SignedIn.
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {quillory::companyMembersProvider.overrideWithValue(members()),
                          vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); })}});
        container->setUserScope("bench");
        scope = std::make_unique<engine::ListenerScope>(*container);
        keepMembers = container->listen(quillory::companyMembersProvider, [](const auto&) {});
        keepUser = container->listen(vondi::authControllerProvider, [](const auto&) {});
        // Lets the sign-in finish before a section is built.
        drain();
    }
    // Assigning empty subscriptions ends the old ones, ahead of the scope and the container they
    // came from. The drain then runs what the disposal queued.
    ~Company() {
        keepMembers = {};
        keepUser = {};
        scope.reset();
        container->dispose();
        drain();
    }
};

// Window and section are made anew in each pass, because a section that has been shown once has no
// first frame left to time.
void BM_TeamSectionFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    Company company;
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(900, 700);
        auto* section = Gtk::manage(new quillory::AssessmentTeamSection(company.scope->ref(), {}, {}));
        window.add(*section);
        const bool shown = firstFrame(window, *section);
        state.PauseTiming();
        // Expects 2000 - 20 - 1 = 1979 users: the twenty repeats and the signed-in user drop out,
        // while members without an e-mail stay.
        if (!shown || section->users().size() != kMembers - kMembers / 100 - 1) {
            state.SkipWithError("the members did not show");
        }
        window.hide();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TeamSectionFirstFrame)->Unit(benchmark::kMillisecond);

// One section serves all the passes, so building it is not in the time.
void BM_TickToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Company company;
    Gtk::Window window;
    window.set_default_size(900, 700);
    std::size_t ticks = 0;
    auto* section = Gtk::manage(new quillory::AssessmentTeamSection(
        company.scope->ref(), {}, [&ticks](const vondi::UserPtr&, bool) { ++ticks; }));
    window.add(*section);
    firstFrame(window, *section);
    // The list builds the rows in view, so the row is taken from near the top. It is found by the
    // user id in its name and kept for the whole loop.
    auto* row = section->users().empty()
                    ? nullptr
                    : dynamic_cast<Gtk::CheckButton*>(named(*section, "assessment_team_user_" + section->users()[1]->id));
    if (!row) {
        state.SkipWithError("no row to tick");
        return;
    }
    for (auto _ : state) {
        // Alternates between ticking and unticking, so each pass is a real change and not a repeat
        // the button would ignore.
        row->set_active(!row->get_active());
        drain();
        // Forces the repaint, so the pass covers the tick up to its painted frame.
        if (auto gdk = window.get_window()) gdk->process_updates(true);
        drain();
    }
    // Guards the result: if the callback had not run, the time would be that of a button redrawing
    // itself.
    if (ticks == 0) state.SkipWithError("the ticks did not reach the section");
    window.hide();
    drain();
}
BENCHMARK(BM_TickToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.assessmentteambench", Gio::APPLICATION_NON_UNIQUE);
    // Registering starts GTK without entering the application's own loop, since the benchmarks
    // turn the main loop themselves. As a non-unique application it does not hand over to an
    // instance that is already running.
    app->register_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
