// The memory views in their states, for screenshots under Xvfb against a
// loopback backend. DEMO_SCENE picks one: grid (DEMO_WIDTH wide, 1460 by
// default), empty, loading, error, many (2,000 memories scrolled), hover,
// review (open, each row kind, a busy row) or links. DEMO_DARK=1 for the dark
// theme; DEMO_SHOT=path saves a PNG; quits after DEMO_SECONDS (default 6).
#include "../../../widgets/demo/demo_support.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/memories_providers.h"
#include "vondi_common/memory/widgets/memory_links_section.h"
#include "vondi_common/memory/widgets/memory_review_section.h"
#include "vondi_common/memory/widgets/memory_tab_view.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// A variable that is set but empty counts as unset, so DEMO_WIDTH= still gives the default width.
// The result is a copy and does not depend on the environment afterwards.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

Json memoryJson(const std::string& id, const std::string& name, const std::string& content, const char* origin,
                int day) {
    // Pads the day to two digits, so 4 becomes "2026-01-04T09:30:00Z". The choice is wrapped in a
    // string because two character pointers cannot be added. The day is not checked, and the
    // callers here stay between 1 and 28.
    const std::string date = "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T09:30:00Z";
    return Json::object({{"id", id}, {"origin", origin}, {"name", name}, {"content", content},
                         {"createdAt", date}, {"updatedAt", date}});
}

// The rows go through Memory::fromJson like a server reply, so the demo shows memories with the
// reader's own defaults and checks applied. Between them the rows cover the four origins, text
// with markup and both empty and filled descriptions.
std::vector<Memory> damageMemories() {
    std::vector<Memory> out;
    const struct {
        const char* id;
        const char* name;
        const char* content;
        const char* description;
        const char* origin;
    } rows[] = {
        {"mem-dm-leak", "Leak source", "Water enters at the **north valley** flashing.\n\n- Valley iron rusted\n- Sealant failed",
         "Confirmed on the second visit", "AGENT"},
        {"mem-dm-old", "Early guess", "Possibly a blocked gutter.", "", "DREAM"},
        {"mem-dm-photos", "Roof photos", "Photos 3 to 7 show the valley.", "", "HUMAN"},
        {"mem-dm-moisture", "Moisture readings", "Ceiling at 38% near the hallway; 22% in the bedrooms.", "", "SYSTEM"},
        {"mem-dm-owner", "Owner's account", "Owner reports water after heavy rain only.", "Phone call, 3 Jan", "HUMAN"},
        {"mem-dm-lining", "Ceiling lining", "Replace 12 m² of lining in the hallway. <b>raw tag</b> stays text.", "",
         "AGENT"},
        {"JOB_BRIEF", "JOB_BRIEF", "Storm damage at 14 Harbour Rd: roof valley, hallway ceiling, carpet.", "", "SYSTEM"},
    };
    // Each row is a day later than the one before, from 2 January for "Leak source" to 8 January
    // for JOB_BRIEF, so no two cards carry the same date.
    int day = 2;
    for (const auto& r : rows) {
        Json json = memoryJson(r.id, r.name, r.content, r.origin, day++);
        json["description"] = r.description;
        // The name is made a string first, as comparing two character pointers would compare
        // addresses and not text. Only this row gets a refreshed-through time.
        if (std::string(r.name) == "JOB_BRIEF") json["refreshedThrough"] = "2026-01-09T17:45:00Z";
        out.push_back(Memory::fromJson(json));
    }
    return out;
}

// Holds at least one row of each kind: two memories in different review states, a fragment and a
// claim. The fragment's id must stay frag-1, because main marks that row as busy by its id.
MemoryReviewQueue reviewQueue() {
    MemoryReviewQueue q;
    Json rates = memoryJson("mem-rv-rates", "Labour rates 2026", "Carpenter $78/h, labourer $52/h.", "DREAM", 8);
    rates["reviewState"] = "NEEDS_REVIEW";
    Json board = memoryJson("mem-rv-board", "Site access", "Gate code is kept at the office; call ahead.", "AGENT", 7);
    board["reviewState"] = "PROPOSED";
    // Only this one belongs to a board, so the two memory rows differ in more than their state.
    board["board_uid"] = "board-1";
    q.memories = {Memory::fromJson(rates), Memory::fromJson(board)};
    q.fragments = {MemoryFragment::fromJson(Json::object({{"id", "frag-1"}, {"memoryId", "mem-ann-units"},
                                                          {"memoryName", "Preferred units"}, {"content", "Volumes in m³."},
                                                          {"origin", "AGENT"}, {"createdAt", "2026-01-09T14:05:00Z"}}))};
    q.claims = {MemoryClaim::fromJson(Json::object({{"id", "claim-1"}, {"ownerId", "u-ann"}, {"record", "Client"},
                                                    {"heading", "Prefers"}, {"subject", "Client"},
                                                    {"claim", "Quotes sent by e-mail, not post."}, {"kind", "PREFERENCE"},
                                                    {"support", 5}, {"status", "PENDING"}}))};
    return q;
}

}  // namespace

int main(int, char** argv) {
    auto app = Gtk::Application::create("app.quillory.memorydemo");
    registerIconFonts(MEMORY_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);

    // Declared ahead of the client, the container and the widgets. Locals are destroyed in reverse
    // order, so the backend outlives all that may still talk to it.
    testing_support::FakeBackend backend;
    Config::resetForTesting();
    // Changes a copy in which only the REST address differs, and the other deployment settings
    // stay as they were. This is done before the client is made, so that its requests go to the
    // loopback backend.
    auto settings = Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    Config::setDeploymentSettings(settings);
    Json links = Json::array();
    // The evidence must stay an int here. Passed as a double, even 3.0 would be read back as 0.
    const auto link = [](const char* kind, bool outgoing, const char* uid, const char* name, const char* reason,
                         int evidence) {
        return Json::object({{"kind", kind}, {"outgoing", outgoing}, {"other_uid", uid}, {"other_name", name},
                             {"reason", reason}, {"evidence_count", evidence}});
    };
    // A record of its own for the detail route. It shares the id of the first card in the grid but
    // not its date or its full text.
    Json leak = memoryJson("mem-dm-leak", "Leak source", "Water enters at the north valley flashing.", "AGENT", 4);
    // One link of each kind, three outgoing and two incoming. The last has no reason and no
    // evidence, so the sparsest row is on screen as well.
    leak["links"] = Json::array({link("SUPERSEDES", true, "mem-dm-old", "Early guess", "Confirmed on site", 3),
                                 link("AUGMENTS", true, "mem-dm-photos", "Roof photos", "Photos show the gap", 2),
                                 link("SUPPORTS", false, "mem-dm-moisture", "Moisture readings", "High readings", 4),
                                 link("CONTRADICTS", true, "mem-dm-owner", "Owner's account", "Owner blamed gutters", 1),
                                 link("SEE_ALSO", false, "mem-dm-lining", "Ceiling lining", "", 0)});
    backend.on("GET", "/go-api/memories/mem-dm-leak", [leak](const LoggedRequest&) { return Reply::json(200, leak); });
    // Any other detail is left waiting and never answered, so a request for one cannot put an
    // error into a screenshot.
    backend.on("GET", "/go-api/memories/:id", [](const LoggedRequest&) { return Reply::never(); });

    // The token is ready at once, so no scene has to wait for a sign-in.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo")); };
    auto api = std::make_shared<MemoriesApi>(std::make_shared<HttpClientWrapper>(token, token, false));
    // Swaps in the finished API object, so the views use this client and need nothing set up for
    // the app's usual one.
    engine::ProviderContainer container(
        engine::ProviderContainerOptions{.overrides = {memoriesApiProvider.overrideWithValue(api)}});
    // The memory holders work only for a signed-in user, so this comes before a view is built.
    container.setUserScope("u-ann");
    // The views reach the container through this scope. Being declared after the container, it is
    // also gone before it.
    engine::ListenerScope scope(container);

    const std::string scene = env("DEMO_SCENE", "grid");
    // Expects plain digits: atoi reads 900 from "900px" and gives 0, without an error, for text
    // that does not start with a number.
    const int width = std::atoi(env("DEMO_WIDTH", "1460").c_str());
    Gtk::Window window;
    window.set_title("memory views: " + scene);
    window.set_default_size(width, 720);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    // The layers nest from the outside in: window, toasts, overlays, page. Toasts therefore wrap
    // the overlays, and each scene only fills the page.
    toasts.setContent(layer);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 0);
    provideAppTheme(page, theme);
    layer.setContent(page);
    window.add(toasts);

    MemoryTabViewParams params;
    params.title = "Assessment Memory";
    params.canEdit = true;
    params.onAdd = [] {};
    // Completes at once and changes nothing, so a deleted card stays where it is.
    params.onDelete = [](const Memory&) { return engine::makeReadyFuture(); };
    params.onOpen = [](const Memory&) {};
    params.hiddenNames = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};
    // Must name a row of damageMemories to have an effect. In the scene with many memories no id
    // matches, and no card is busy.
    params.busyIds = {"mem-dm-photos"};
    // Null means that a card has no tags. The label is managed, so the container it is put into
    // takes care of deleting it.
    params.tagsBuilder = [](const Memory& m) -> Gtk::Widget* {
        if (m.id == "mem-dm-leak") return Gtk::manage(new Gtk::Label("roof, water"));
        return nullptr;
    };
    std::vector<Memory> memories = damageMemories();
    if (scene == "many") {
        memories.clear();
        // The values follow from the number alone, so each run gives the same picture. Number 41
        // becomes "Tender note 41", clause 1, origin AGENT, 14 January. Every third one, beginning
        // with 0, is HUMAN.
        for (int i = 0; i < 2000; ++i) {
            memories.push_back(Memory::fromJson(memoryJson("mem-td-" + std::to_string(i), "Tender note " + std::to_string(i),
                                                           "Clause " + std::to_string(i % 40) + " of the tender schedule.",
                                                           i % 3 ? "AGENT" : "HUMAN", 1 + i % 28)));
        }
    }
    // The starting point for each scene; the lines below replace it for three of them. A name that
    // matches no scene therefore ends up as the plain grid.
    params.memories = engine::AsyncValue<std::vector<Memory>>::data(memories);
    if (scene == "empty") params.memories = engine::AsyncValue<std::vector<Memory>>::data({});
    if (scene == "loading") params.memories = engine::AsyncValue<std::vector<Memory>>::loading();
    if (scene == "error") {
        params.memories = engine::AsyncValue<std::vector<Memory>>::error(
            std::make_exception_ptr(std::runtime_error("ApiError: The memory service is down")));
    }

    // Both stay null in the links scene, which builds neither view. For that reason the steps test
    // them before use.
    MemoryTabView* grid = nullptr;
    MemoryReviewSection* review = nullptr;
    if (scene == "links") {
        auto* heading = Gtk::manage(new Gtk::Label("Leak source: links of every kind"));
        heading->set_xalign(0);
        heading->set_margin_start(16);
        heading->set_margin_top(16);
        page.pack_start(*heading, false, false);
        // Gets only the memory's uid, so its links have to come through the container from the
        // route for mem-dm-leak. This is the one scene that depends on that reply.
        auto* links = Gtk::manage(new MemoryLinksSection(scope.ref(), "mem-dm-leak", [](const Memory&) {}));
        links->set_margin_start(16);
        links->set_margin_end(16);
        page.pack_start(*links, false, false);
    } else {
        // The review section is built in each scene except links, above the grid, with the same
        // queue, whatever state the grid is in.
        MemoryReviewSectionParams reviewParams;
        reviewParams.queue = engine::AsyncValue<MemoryReviewQueue>::data(reviewQueue());
        reviewParams.onReview = [](const std::string&, bool, MemoryReviewKind, std::optional<std::string>) {
            return engine::makeReadyFuture();
        };
        reviewParams.canReview = false;
        // The id of the one fragment in reviewQueue, which makes that row the busy one.
        reviewParams.busyIds = {"frag-1"};
        review = Gtk::manage(new MemoryReviewSection(scope.ref(), reviewParams));
        page.pack_start(*review, false, false);
        grid = Gtk::manage(new MemoryTabView(scope.ref(), params));
        // The grid takes the height that is left, while the review section keeps to what it needs.
        // Opening the section therefore shrinks the grid.
        page.pack_start(*grid, true, true);
    }
    // Comes before the steps, which look up widgets by name, scroll and take a picture, and so
    // need the window on screen.
    window.show_all();

    std::vector<std::function<void()>> steps;
    // An empty step goes first, so a scene's own step is not the first thing to run.
    steps.push_back([] {});
    // The offset lies far beyond the window's 720 pixels of height, so the picture shows cards
    // from well down the list and not the first screen.
    if (scene == "many" && grid) steps.push_back([grid] { grid->grid().scrollToOffset(12000); });
    if (scene == "review" && review) {
        steps.push_back([] {
            // Goes through all top-level windows. The cast gives null both for a window without
            // the section and for a widget of another type, so those are passed over.
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (auto* e = dynamic_cast<Gtk::Expander*>(testing_support::findByName(*w, "memory-needs-review"))) {
                    e->set_expanded(true);
                }
            }
        });
    }
    if (scene == "hover" && grid) {
        steps.push_back([&window] {
            if (Gtk::Widget* card = testing_support::findByName(window, "memory-card-mem-dm-leak")) {
                // The pointer is aimed at the card itself and not at fixed coordinates, so the
                // step holds for any DEMO_WIDTH.
                auto input = testing_support::InputDriver::of(*card);
                input.move(input.at(*card));
            }
        });
    }
    // Runs after the hover step and before the picture, so that a tooltip raised by the pointer
    // does not cover the card.
    steps.push_back([] { demo::hideTooltips(); });
    // Without DEMO_SHOT this step does nothing, and the demo can simply be watched.
    steps.push_back([&window] {
        if (const char* shot = std::getenv("DEMO_SHOT")) demo::snapshot(window, shot);
    });
    // Must stay the last step: once the window is hidden there is nothing left to take a picture
    // of.
    steps.push_back([&window] { window.hide(); });
    // The steps hold the window by reference and the views by plain pointer. Both remain valid,
    // since they live in main until this call has returned.
    return demo::runSteps(app, window, std::move(steps), argv);
}
