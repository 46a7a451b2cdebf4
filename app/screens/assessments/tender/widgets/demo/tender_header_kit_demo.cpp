// The pane kit, its dialog and the tender header, saved as PNG files:
//   kit.png            every kit view in each tone, light on the left, dark on the right
//   header_wide.png    the wide header for each status (loading, queued, running, failed, done, cancelled)
//   dialog_floating.png, dialog_full.png   the pane dialog at 1280 and at 700 wide
//   mobile_menu.png    the narrow header's menu for a failed run with unscoped files
//   tender_header_kit_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look of the headers and dialogs)
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/tender/widgets/tender_header.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

const std::vector<std::pair<PaneTone, const char*>> kTones{{PaneTone::neutral, "Neutral"},
                                                           {PaneTone::primary, "Primary"},
                                                           {PaneTone::positive, "Positive"},
                                                           {PaneTone::warning, "Warning"},
                                                           {PaneTone::danger, "Danger"}};

Gtk::Label* caption(const std::string& text, vondi::Argb ink) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    vondi::setDocInk(*label, ink);
    return label;
}

// Every kit view under theme, on the theme's surface.
Gtk::Widget* kitColumn(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    const auto palette = vondi::semanticColors(theme);
    auto* page = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 10));
    page->setLook({.fill = scheme.surfaceContainerLowest});
    page->set_border_width(14);
    vondi::provideAppTheme(*page, theme);

    page->pack_start(*caption(theme.brightness == vondi::Brightness::dark ? "Dark" : "Light", scheme.onSurface), false, false);
    page->pack_start(*Gtk::manage(new PaneStatStrip({
                         {"Labour cost", formatPaneMoney(48215.6, "$"), "6 trades", PaneTone::neutral, 0xE0CC, "labour_total_cost"},
                         {"Hours", formatPaneNumber(1234.5), "154.3 person-days", PaneTone::primary, 0xE087},
                         {"Matched", "92%", "of lines", PaneTone::positive, 0xE226},
                         {"Non-productive", "12.6%", "of cost", PaneTone::warning, 0xE193},
                         {"Over budget", formatPaneMoney(-1500000, "$"), "against estimate", PaneTone::danger, 0xE077},
                     })),
                     false, false);

    for (const bool outlined : {false, true}) {
        auto* pills = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        for (const auto& [tone, name] : kTones) {
            pills->pack_start(*Gtk::manage(new TonePill(name, tone, outlined ? 0 : 0xE226, std::nullopt, outlined)), false,
                              false);
        }
        page->pack_start(*pills, false, false);
    }

    auto* swatches = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    std::vector<ProportionSegment> segments;
    const std::vector<double> shares{0.34, 0.22, 0.16, 0.12, 0.09, 0.07};
    for (int slot = 0; slot < 6; ++slot) {
        const auto colour = paneShareColour(scheme, palette, slot);
        swatches->pack_start(*Gtk::manage(new PaneSwatch(colour, 10)), false, false);
        segments.push_back({.share = shares[slot], .color = colour, .tooltip = "Slot " + std::to_string(slot)});
    }
    page->pack_start(*swatches, false, false);
    page->pack_start(*Gtk::manage(new ProportionBar(segments, 10)), false, false);
    page->pack_start(*Gtk::manage(new ProportionBar({{.share = 0.7, .color = paneShareColour(scheme, palette, 0)},
                                                     {.share = 0.6, .color = paneShareColour(scheme, palette, 3)}},
                                                    6)),
                     false, false);

    auto cardHeader = [&](const std::string& text) {
        auto* label = caption(text, scheme.onSurface);
        label->set_margin_start(12);
        label->set_margin_top(10);
        label->set_margin_bottom(10);
        return label;
    };
    auto row = [&](const std::string& text) {
        auto* label = caption(text, scheme.onSurfaceVariant);
        label->set_margin_start(12);
        label->set_margin_top(6);
        label->set_margin_bottom(6);
        return label;
    };
    auto* cards = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    cards->set_homogeneous(true);
    cards->pack_start(*Gtk::manage(new PaneSectionCard({.header = cardHeader("Header only")})));
    cards->pack_start(*Gtk::manage(new PaneSectionCard({.header = cardHeader("Plain"), .children = {row("Carpentry"), row("Roofing")}})));
    cards->pack_start(*Gtk::manage(new PaneSectionCard(
        {.header = cardHeader("Highlighted"), .children = {row("Selected row")}, .highlighted = true})));
    cards->pack_start(*Gtk::manage(new PaneSectionCard(
        {.header = cardHeader("Accent"), .children = {row("Merchant A")}, .accent = palette.warning})));
    page->pack_start(*cards, false, false);

    for (const auto& [tone, name] : kTones) {
        std::vector<Gtk::Widget*> actions;
        if (tone == PaneTone::warning) actions.push_back(Gtk::manage(new Gtk::Button("Review rates")));
        page->pack_start(*Gtk::manage(new PaneBanner({.icon = 0xE0F9,
                                                      .message = std::string(name) + " banner: three items have no rate yet",
                                                      .tone = tone,
                                                      .actions = actions})),
                         false, false);
    }
    // Three to a line: too narrow for message and action side by side.
    auto* narrow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    narrow->set_homogeneous(true);
    for (const auto& [tone, name] : {kTones[1], kTones[3], kTones[4]}) {
        narrow->pack_start(*Gtk::manage(new PaneBanner({.icon = 0xE193,
                                                        .message = std::string(name) + ", narrow: the action wraps under it",
                                                        .tone = tone,
                                                        .actions = {Gtk::manage(new Gtk::Button("Review"))}})));
    }
    page->pack_start(*narrow, false, false);

    auto* messages = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    messages->set_homogeneous(true);
    messages->pack_start(*Gtk::manage(new PaneMessage({.icon = 0xE0CC, .title = "No labour yet"})));
    messages->pack_start(*Gtk::manage(new PaneMessage({.icon = 0xE077,
                                                       .title = "Failed to load labour",
                                                       .detail = "The server did not answer",
                                                       .action = Gtk::manage(new Gtk::Button("Retry")),
                                                       .tone = PaneTone::danger})));
    page->pack_start(*messages, false, false);
    page->pack_start(*Gtk::manage(new PaneField("Supplier", 0xE1F9, Gtk::manage(new Gtk::Entry()))), false, false);
    return page;
}

vondi::AssessmentPtr tender(const std::optional<std::string>& status) {
    auto json = Json::object({{"id", "tdr-77"}, {"name", "Riverside school tender"}, {"category", "TENDERASSESSMENT"}});
    if (status) json.insert("status", Json(*status));
    return vondi::Assessment::fromJson(json);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.tenderheaderkitdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const auto light = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    const auto night = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1.0);
    const auto& theme = dark ? night : light;
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/custom-prompts", Reply::json(200, Json::object({{"customPrompts", Json::array()}})));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("pane kit and tender header");
    window.set_default_size(1280, 1000);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    auto* kit = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    kit->set_homogeneous(true);
    kit->pack_start(*kitColumn(light));
    kit->pack_start(*kitColumn(night));
    screen->pack_start(*kit, true, true);

    // The wide header, one per status.
    auto* headers = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    headers->set_no_show_all(true);
    const std::vector<std::optional<std::string>> statuses{std::nullopt, "QUEUED",    "IN_PROGRESS",
                                                           "ERRORED",    "SUCCEEDED", "CANCELLED"};
    std::vector<TenderHeader*> built;
    for (const auto& status : statuses) {
        TenderHeaderOptions options{.onBack = [] {}, .onRefresh = [] {}};
        if (status) {
            options.tabController = std::make_shared<engine::ui::TabController>(6);
            options.tabs = {"Takeoff", "Team", "Memory", "Reports", "Project", "Quotes & Invoices"};
            options.assessment = tender(status);
            options.onRun = [] {};
            options.isRunning = *status == "QUEUED" || *status == "IN_PROGRESS";
            options.hasUnscopedFiles = true;
            options.onRetryRun = [] {};
            options.onGenerateReport = [] {};
            options.onGenerateProject = [] {};
            options.isGeneratingProject = *status == "SUCCEEDED";
            options.onEditAssessment = [] {};
            options.onShowSnapshots = [] {};
            options.onClearChat = [] {};
            options.canClearChat = *status != "IN_PROGRESS";
        }
        auto* header = Gtk::manage(new TenderHeader(screen->scopes().ref(), options));
        built.push_back(header);
        headers->pack_start(*caption(status ? *status : std::string("loading"), theme.colorScheme.onSurfaceVariant), false, false);
        headers->pack_start(*header, false, false);
    }
    screen->pack_start(*headers, false, false);
    window.add(*toasts);
    window.show_all();

    auto dialogOptions = [&] {
        auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        body->pack_start(*Gtk::manage(new PaneField("Trade", 0xE1F9, Gtk::manage(new Gtk::Entry()))), false, false);
        body->pack_start(*Gtk::manage(new PaneBanner({.icon = 0xE0F9, .message = "Rates come from the 2026 price list", .tone = PaneTone::primary})), false, false);
        return PaneDialogOptions{.title = "Carpentry labour",
                                 .body = body,
                                 .icon = 0xE0CC,
                                 .eyebrow = "Labour",
                                 .tone = PaneTone::primary,
                                 .chips = {Gtk::manage(new TonePill("Exact", PaneTone::positive)),
                                           Gtk::manage(new TonePill("12.6%", PaneTone::warning, 0, std::nullopt, true))},
                                 .actions = {Gtk::manage(new Gtk::Button("Cancel")), Gtk::manage(new Gtk::Button("Save"))},
                                 .maxWidth = 560,
                                 .scrollBody = true};
    };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { demo::snapshot(window, out + "/kit.png"); },
        [&] {
            kit->hide();
            headers->set_no_show_all(false);
            headers->show_all();
        },
        [&] { demo::snapshot(window, out + "/header_wide.png"); },
        [&] { engine::unawaited(PaneDialog::show(*screen, dialogOptions())); },
        [&] { demo::snapshot(window, out + "/dialog_floating.png"); },
        [&] {
            overlay->closeTop();
            window.resize(700, 1000);
        },
        [&] { engine::unawaited(PaneDialog::show(*screen, dialogOptions())); },
        [&] { demo::snapshot(window, out + "/dialog_full.png"); },
        [&] {
            overlay->closeTop();
            window.resize(600, 1000);
        },
        [&] {},
        [&] { built[3]->chrome().openMobileMenu(); },
        [&] {
            demo::snapshot(window, out + "/mobile_menu.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
