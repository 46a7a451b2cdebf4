// This month's figures and the list kit, saved as PNG files:
//   dashboard_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// The figures are the ones the section builds from the server's replies: the
// full row at 1280 px, the strip at 600 px, the hours unavailable and
// loading, the counts failing; then the kit's toolbar, tabs, pages and message.
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/dashboard/widgets/components/dashboard_stats_section.h"
#include "app/screens/dashboard/widgets/components/stats_figures.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using quillory::DashboardStatsSection;
using quillory::FigureLoad;

// The 12 px top margin adds to the page's 8 px spacing, so a caption stands 20 px below the group
// before it and 8 px above its own.
Gtk::Widget* caption(const std::string& text) {
    auto* label = vondi::plainLabel(text, "demo_caption");
    label->set_margin_top(12);
    return label;
}

// The collections in kit() call this as their card builder, with an item's number and a layout;
// item 3 becomes "Assessment 3". The layout goes on to the card unchanged, so one builder serves
// both the grid and the list.
Gtk::Widget* placeholderCard(int index, vondi::EntityCardLayout layout) {
    return Gtk::manage(new vondi::EntityCard({
        .listKey = "demo_card_list",
        .gridKey = "demo_card_grid",
        .title = "Assessment " + std::to_string(index),
        .layout = layout,
        .description = std::string("Roof and two bathrooms"),
    }));
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.dashboarddemo");
    const char* darkEnv = std::getenv("DEMO_DARK");
    // Just the first character counts: "1" and "10" give the dark look, while "0", an empty value
    // and an unset variable give the light one.
    const bool dark = darkEnv && *darkEnv == '1';
    const std::string suffix = dark ? "_dark" : "_light";
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);

    engine::ProviderContainer container;
    // The scope works on the container and the widgets take their ref from the scope, so the order
    // is container, scope, window. Destruction runs the other way and the widgets go first.
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_default_size(1280, 800);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 8);
    page.set_border_width(16);
    vondi::provideAppTheme(page, theme);
    window.add(page);

    quillory::DashboardStats stats{12, 15, 184, 141, 57, 57};
    const quillory::DashboardWorkingHours hours{7.24, 9.5};
    // Rebuilds the page for one window width. The loop walks a copy of the child list, so taking
    // widgets out does not disturb it, and the old ones are deleted before the new ones are
    // packed.
    auto fill = [&](int width) {
        for (Gtk::Widget* child : page.get_children()) page.remove(*child), delete child;
        window.resize(width, 800);
        // The page's 16 px border takes 32 px off the window: 1248 px are left at 1280, 568 at
        // 600. The requested width is used, as the window gets its new size only once the main
        // loop runs.
        const bool row = width - 32 >= DashboardStatsSection::rowMinimumWidth(width);
        const int gap = quillory::statsCardGap(width);
        page.pack_start(*caption("Figures"), false, false);
        page.pack_start(*DashboardStatsSection::cardsView(page, quillory::dashboardStatsCards(stats, FigureLoad::ready, hours), row, gap), false, false);
        page.pack_start(*caption("Hours unavailable"), false, false);
        // The counts stay ready here and in the next group; the hours' load state alone differs,
        // and there are no hours to pass with it.
        page.pack_start(*DashboardStatsSection::cardsView(page, quillory::dashboardStatsCards(stats, FigureLoad::failed, {}), row, gap), false, false);
        page.pack_start(*caption("Hours loading"), false, false);
        page.pack_start(*DashboardStatsSection::cardsView(page, quillory::dashboardStatsCards(stats, FigureLoad::loading, {}), row, gap), false, false);
        page.pack_start(*caption("Counts loading, then failed"), false, false);
        // The counts' spinner and error are put together by hand here, outside cardsView, so a
        // change to how the section shows them has to be repeated in this place.
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->start();
        page.pack_start(*spinner, false, false);
        page.pack_start(*vondi::plainLabel("Error loading stats: Failed to load dashboard stats: HTTP 500", "demo_error"),
                        false, false);
        // Newly packed widgets start hidden, so each refill has to show them again.
        page.show_all();
    };
    // Replaces the figures with the list kit, in the same page and at the wide size again.
    auto kit = [&] {
        for (Gtk::Widget* child : page.get_children()) page.remove(*child), delete child;
        window.resize(1280, 800);
        auto* tabs = Gtk::manage(new vondi::EntityListOwnershipTabs(scope.ref(), "assessments", "My assessments", true, 3, 2));
        const std::vector<std::pair<std::string, std::string>> types = {{"", "All types"}, {"tender", "Tender"}};
        const std::vector<std::pair<std::string, std::string>> states = {{"", "All states"}, {"draft", "Draft"}};
        // The callbacks of the filters and the search field do nothing, because the picture needs
        // just their look.
        vondi::EntityListFilter<std::string> type{"Type", "tender", types, [](const std::string&) {}};
        vondi::EntityListFilter<std::string> state{"State", "", states, [](const std::string&) {}};
        page.pack_start(*Gtk::manage(new vondi::EntityListToolbar(scope.ref(), "Search assessments",
                                                                  [](const std::string&) {}, tabs, {type.model(), state.model()},
                                                                  "assessments", {})),
                        false, false);
        std::vector<int> items = {1, 2, 3, 4, 5, 6};
        // The grid holds cards 1 to 6 and the list below it 7 and 8, so a card's number tells
        // which collection drew it.
        page.pack_start(*vondi::EntityCollection::of(items, vondi::EntityViewMode::grid, placeholderCard, 6, 10, nullptr),
                        false, false);
        std::vector<int> rows = {7, 8};
        page.pack_start(*vondi::EntityCollection::of(rows, vondi::EntityViewMode::list, placeholderCard, 1, 1, nullptr),
                        false, false);
        page.pack_start(*Gtk::manage(new vondi::EntityListMessage("error_outline", "Error loading assessments",
                                                                  "Failed to load assessments: HTTP 500", true)),
                        false, false);
        page.show_all();
    };
    // The first fill comes before the window is shown, so it opens with the figures in place.
    fill(1280);
    window.show_all();

    // A change of the page and its picture are separate steps, so that the main loop can resize
    // and draw in between. The steps hold references to the locals of main and must have run
    // before it returns.
    std::vector<std::function<void()>> steps = {
        [&] { demo::snapshot(window, out + "/dashboard_figures_1280" + suffix + ".png"); },
        [&] { fill(600); },
        [&] { demo::snapshot(window, out + "/dashboard_figures_600" + suffix + ".png"); },
        [&] { kit(); },
        [&] {
            demo::snapshot(window, out + "/entity_list_kit" + suffix + ".png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
