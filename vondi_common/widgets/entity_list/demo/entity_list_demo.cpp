// The list body of the entity-list kit over 60 generated properties (no
// server), with a row of controls for each state it shows: loading, failed
// (with and without "Retry"), empty, no match and full. Typing in the search
// narrows the records; the toolbar above carries scope tabs with counts, a
// type and a sort filter and one action ("Without tabs" drops the tabs).
// The cards vary by record: icon, owner badge, menu, facts, pills, status,
// timestamps fresh and old, one selected; the grid's are rich tiles, the
// list's rows, and below 680 px (list) or 300 px (grid) they stack.
//   entity_list_demo               a window to try it in (DEMO_DARK=1 for the dark look)
//   entity_list_demo OUTPUT_DIR    saves each state as a PNG there and quits
#include "vondi_common/widgets/demo/demo_support.h"
#include "engine/async/timer.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/entity_list/entity_list_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The number picks a card's make-up in propertyCard and its type in push; the address and the
// suburb are the texts the search looks through.
struct DemoProperty {
    int number = 0;
    std::string address;
    std::string suburb;
};

// Builds the same 60 records at each call, so push can start from a full list instead of keeping
// one. The remainders walk the two name lists at their own pace: number 7 is 21 Wattle Street (7 %
// 6 = 1) in Brunswick (7 % 5 = 2).
std::vector<DemoProperty> generatedProperties() {
    const std::vector<std::string> streets = {"Harbour", "Wattle", "Kingsway", "Ridge", "Mill", "Orchard"};
    const std::vector<std::string> suburbs = {"Northcote", "Fairfield", "Brunswick", "Carlton", "Ascot Vale"};
    std::vector<DemoProperty> out;
    for (int i = 1; i <= 60; ++i) {
        out.push_back({i, std::to_string(i * 3) + " " + streets[i % streets.size()] + " Street",
                       suburbs[i % suburbs.size()]});
    }
    return out;
}

// Lucide glyphs of the demo's cards.
constexpr char32_t kHouseGlyph = 0xE0F5;
constexpr char32_t kUnitGlyph = 0xE290;
constexpr char32_t kBedGlyph = 0xE2C1;
constexpr char32_t kBathGlyph = 0xE2AB;
constexpr char32_t kRulerGlyph = 0xE14B;
constexpr char32_t kMenuGlyph = 0xE0B7;

// Cards of every make-up: by the record's number with or without an icon, an
// owner badge in its place, a menu, facts, a spinner pill, a status, a fresh
// or an old timestamp; one near the top selected.
Gtk::Widget* propertyCard(const DemoProperty& property, vondi::EntityCardLayout layout) {
    const int n = property.number;
    // push splits the records by the same parity, so a change here has to be made there too, or
    // the House filter would show cards marked Unit.
    const bool house = n % 2 == 0;
    const vondi::Argb accent = house ? 0xFF3F51B5 : 0xFF00897B;
    // Number 59 stands second in the newest-first order. Where n % 5 is 4 the description is two
    // blanks, which the card trims to nothing and then makes no description for. The onTap that
    // does nothing still counts as a handler.
    vondi::EntityCardOptions options{
        .listKey = "demo_property_card_list",
        .gridKey = "demo_property_card_grid",
        .title = property.address,
        .accentColor = accent,
        .onTap = [] {},
        .layout = layout,
        .leadingTooltip = house ? "House" : "Unit",
        .selected = n == 59,
        .description = n % 5 == 4 ? std::string("  ") : property.suburb + ": two storeys, a garden at the back and off-street parking.",
        .timestampLabel = "Updated",
    };
    // A remainder of 2 sets neither badge nor icon, so the card begins with its title. Number 59
    // is such a card: it also lacks a status (59 % 4 = 3) and a timestamp (59 % 6 = 5), but has
    // facts and a menu.
    if (n % 3 == 0) {
        options.leading = Gtk::manage(new vondi::EntityCardInitialBadge(property.suburb, "Owner: " + property.suburb));
    } else if (n % 3 == 1) {
        options.icon = house ? kHouseGlyph : kUnitGlyph;
    }
    // Number 10 gets 3 beds (1 + 10 % 4), 1 bath (1 + 10 % 2) and 90 m² (60 + 30). Numbers 1, 5, 9
    // and so on leave the list empty, and the card then makes no row for facts.
    if (n % 4 != 1) {
        options.facts = {Gtk::manage(new vondi::EntityCardFact(kBedGlyph, std::to_string(1 + n % 4) + " beds")),
                         Gtk::manage(new vondi::EntityCardFact(kBathGlyph, std::to_string(1 + n % 2) + " baths")),
                         Gtk::manage(new vondi::EntityCardFact(kRulerGlyph, std::to_string(60 + n * 3) + " m²",
                                                               std::string("Floor area"))),};
    }
    options.pills.push_back(Gtk::manage(new vondi::EntityCardPill(house ? "House" : "Unit", accent)));
    if (n % 5 == 0) {
        // A GTK spinner stands still until start() is called; the 12 px request gives it a size to
        // sit beside the pill's text.
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(12, 12);
        spinner->start();
        options.pills.push_back(Gtk::manage(new vondi::EntityCardPill("Syncing", 0xFF8B5CF6, std::nullopt, spinner)));
    }
    // Remainders 0 and 1 are active, 2 is archived, and 3 goes without a status, which tests the
    // line with its right end free.
    if (n % 4 != 3) {
        options.status = Gtk::manage(new vondi::EntityCardPill(n % 4 == 2 ? "Archived" : "Active",
                                                               n % 4 == 2 ? 0xFF6B7280 : 0xFF10B981, 0xE07C));
    }
    if (n % 6 != 5) {
        // Fresh for the first records, months and years old further on.
        const int days = (n * n) % 500;
        // The age is n squared, wrapped at 500 days: number 1 is a day old, 10 is 100 days and 25
        // is 125 (625 - 500). The LL suffix makes the product 64 bits wide; one day in
        // microseconds is already too much for a 32-bit int.
        options.timestamp = vondi::DateTime::now().subtract(engine::Duration(days * 86'400'000'000LL));
    }
    if (n % 2 == 1) {
        auto* menu = Gtk::make_managed<Gtk::Button>();
        menu->set_name("demo_card_menu");
        menu->set_relief(Gtk::RELIEF_NONE);
        menu->set_tooltip_text("Property actions");
        menu->add(*vondi::entityCardGlyph(kMenuGlyph, 18, 0xFF6B7280));
        options.trailing = menu;
    }
    // A managed card belongs to the container it is put in, so the caller must not delete it.
    return Gtk::manage(new vondi::EntityCard(std::move(options)));
}

// The two failed states show the same error and differ in whether the view has a refresh callback.
// empty and noMatch both give the view no records and differ in the filtered flag set at the end
// of push.
enum class DemoState { loading, failed, failedNoRetry, empty, noMatch, full };

// Holds one list view and puts it in the state asked for.
class DemoHost {
public:
    // The slot is held by reference and has to outlive the host; main declares it first for that
    // reason.
    DemoHost(engine::Ref ref, Gtk::Box& slot) : ref_(std::move(ref)), slot_(slot) {}

    // The refresh callback is part of the options a view is built with, so going to or from
    // failedNoRetry needs a new view; between the other states the same one is kept and gets new
    // items.
    void show(DemoState state) {
        state_ = state;
        const bool retry = state != DemoState::failedNoRetry;
        if (!view_ || retry != withRetry_) make(retry);
        search_ = "";
        push();
    }
    void search(const std::string& text) {
        search_ = text;
        push();
    }
    // The choice is remembered because make builds a new toolbar and has to give it the same tabs.
    // A show() must have come first, as it creates the toolbar used here.
    void setTabs(bool withTabs) {
        withTabs_ = withTabs;
        toolbar_->setScopeTabs(withTabs ? tabs() : nullptr);
    }
    // The type comes by value, so the sort filter can hand in type_ itself. The filter models
    // carry the chosen values, so they are built again before the records are pushed.
    void setFilters(std::string type, int sort) {
        type_ = std::move(type);
        sort_ = sort;
        toolbar_->setFilters(filters());
        push();
    }
    vondi::EntityListToolbar* toolbar() { return toolbar_; }

private:
    using Items = vondi::EntityListView<DemoProperty>::Items;

    void make(bool retry) {
        withRetry_ = retry;
        // get_children returns a list of its own, so taking children out does not disturb the
        // loop. view_ and toolbar_ point at deleted widgets from here until they are set again
        // below.
        for (Gtk::Widget* child : slot_.get_children()) slot_.remove(*child), delete child;
        vondi::EntityListViewOptions options;
        options.viewModeKey = "properties";
        options.noun = "properties";
        auto* add = Gtk::make_managed<Gtk::Button>("Add property");
        add->set_name("demo_toolbar_add");
        toolbar_ = Gtk::manage(new vondi::EntityListToolbar(
            ref_, "Search properties", [this](const std::string& text) { search(text); },
            withTabs_ ? tabs() : nullptr, filters(), "properties", {add}));
        options.toolbar = toolbar_;
        // The button is made by a callback, so a fresh one is created each time the empty state
        // asks for it.
        options.emptyState = {"home_work", "No properties yet", "Add a property to start an assessment for it.", [] {
                                  auto* add = Gtk::make_managed<Gtk::Button>("Add property");
                                  add->set_name("demo_add_property");
                                  add->get_style_context()->add_class("filled");
                                  return add;
                              }};
        // Without this callback the view has nothing to run again, which is what sets
        // failedNoRetry apart.
        if (retry) {
            options.onRefresh = [this]() -> engine::Future<void> {
                // A second to reload, then the records.
                auto done = std::make_shared<engine::Completer<void>>();
                // The timer is a member because a local one would be destroyed on return. The
                // records are pushed before the future completes, so whoever waits for the reload
                // finds them in place.
                reload_ = std::make_unique<engine::Timer>(std::chrono::seconds(1), [this, done] {
                    state_ = DemoState::full;
                    push();
                    done->complete();
                });
                return done->future();
            };
        }
        auto* footer = Gtk::make_managed<Gtk::Label>("Showing generated records");
        footer->set_name("demo_footer");
        footer->get_style_context()->add_class("dim-label");
        options.footer = footer;
        // The view starts out loading; show() calls push right after make, which puts in the items
        // of the state asked for.
        view_ = Gtk::manage(new vondi::EntityListView<DemoProperty>(
            ref_, std::move(options), Items::loading(),
            [](Gtk::Widget&, const DemoProperty& property, vondi::EntityCardLayout layout) {
                return propertyCard(property, layout);
            }));
        slot_.pack_start(*view_, true, true);
        // GTK 3 widgets start hidden, and the window may be on screen already when a new view is
        // made.
        slot_.show_all();
    }

    // Makes a new widget at each call, for a new toolbar or for tabs switched back on. The counts
    // are fixed numbers, so the search and the filters do not move them.
    Gtk::Widget* tabs() {
        return Gtk::manage(new vondi::EntityListOwnershipTabs(ref_, "properties", "My properties", true, 60, 12));
    }
    // Each callback passes its own new value with the other filter's current one, read when it
    // runs, so changing the sort keeps the type and the other way round.
    std::vector<vondi::EntityListFilterModel> filters() {
        vondi::EntityListFilter<std::string> type{
            "Type", type_, {{"", "All types"}, {"house", "House"}, {"unit", "Unit"}},
            [this](const std::string& v) { setFilters(v, sort_); }};
        vondi::EntityListFilter<int> sort{"Sort", sort_, {{0, "Newest"}, {1, "Oldest"}},
                                          [this](const int& v) { setFilters(type_, v); }};
        return {type.model(), sort.model()};
    }

    void push() {
        auto all = generatedProperties();
        // The records are generated in rising order, so sort 0 (Newest) turns them round to begin
        // with number 60, and sort 1 leaves them as they are.
        if (sort_ == 0) std::reverse(all.begin(), all.end());
        std::vector<DemoProperty> shown;
        for (const auto& property : all) {
            // Even numbers are houses, odd ones units.
            if (!type_.empty() && (type_ == "house") != (property.number % 2 == 0)) continue;
            // The match is case-sensitive, and an empty search matches every record because find
            // then returns 0.
            if (property.address.find(search_) != std::string::npos || property.suburb.find(search_) != std::string::npos) {
                shown.push_back(property);
            }
        }
        // Only the full state uses the narrowed list; the others give the view the same items
        // whatever was typed or chosen.
        switch (state_) {
        case DemoState::loading: view_->setItems(Items::loading()); break;
        case DemoState::failed:
        case DemoState::failedNoRetry:
            view_->setItems(Items::error(std::make_exception_ptr(std::runtime_error("The server did not answer in time"))));
            break;
        case DemoState::empty: view_->setItems(Items::data({})); break;
        case DemoState::noMatch: view_->setItems(Items::data({})); break;
        case DemoState::full: view_->setItems(Items::data(shown)); break;
        }
        // This flag is what tells "No match" from "Empty", as both pass no records. A search text
        // sets it too, so a search that finds nothing reads as no match.
        view_->setIsFiltered(state_ == DemoState::noMatch || !search_.empty());
    }

    engine::Ref ref_;
    Gtk::Box& slot_;
    vondi::EntityListView<DemoProperty>* view_ = nullptr;
    vondi::EntityListToolbar* toolbar_ = nullptr;
    bool withTabs_ = true;
    std::string type_;
    int sort_ = 0;
    bool withRetry_ = true;
    DemoState state_ = DemoState::loading;
    std::string search_;
    std::unique_ptr<engine::Timer> reload_;
};

// The first filter button of the toolbar, to open its menu.
Gtk::Button* firstFilterButton(Gtk::Widget& root) {
    // Searches depth first, so the leftmost filter in child order is found. A widget of that name
    // that is no button gives null, and the caller's loop goes on with the next child.
    if (root.get_name() == "entity_list_filter") return dynamic_cast<Gtk::Button*>(&root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Button* found = firstFilterButton(*child)) return found;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument turns on the screenshot run, and the first one is the folder the pictures go
    // to.
    const bool shots = argc > 1;
    const std::string out = shots ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.entitylistdemo");
    vondi::registerIconFonts(ENTITY_LIST_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const bool dark = demo::darkRequested();
    const std::string suffix = dark ? "_dark" : "_light";
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);

    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("Entity list");
    window.set_default_size(1440, 900);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
    page.set_border_width(16);
    vondi::provideAppTheme(page, theme);
    window.add(page);

    // Wraps, so the window can be as narrow as a phone.
    Gtk::FlowBox controls;
    controls.set_selection_mode(Gtk::SELECTION_NONE);
    controls.set_column_spacing(8);
    controls.set_row_spacing(8);
    controls.set_max_children_per_line(8);
    Gtk::Box slot(Gtk::ORIENTATION_VERTICAL);
    page.pack_start(controls, false, false);
    page.pack_start(slot, true, true);
    // The buttons' handlers below keep a reference to the host, which lives on main's stack for as
    // long as the window runs.
    DemoHost host(scope.ref(), slot);
    const std::vector<std::pair<const char*, DemoState>> states = {
        {"Loading", DemoState::loading}, {"Error", DemoState::failed},   {"Error without Retry", DemoState::failedNoRetry},
        {"Empty", DemoState::empty},     {"No match", DemoState::noMatch}, {"Full", DemoState::full}};
    for (const auto& [label, state] : states) {
        auto* button = Gtk::make_managed<Gtk::Button>(label);
        button->set_name(std::string("demo_state_") + label);
        // The state is copied into the handler, since the loop's own variable is gone by the time
        // of a click.
        button->signal_clicked().connect([&host, state = state] { host.show(state); });
        controls.add(*button);
    }
    auto* noTabs = Gtk::make_managed<Gtk::CheckButton>("Without tabs");
    noTabs->set_name("demo_without_tabs");
    noTabs->signal_toggled().connect([&host, noTabs] { host.setTabs(!noTabs->get_active()); });
    controls.add(*noTabs);
    // Builds the first view and toolbar before the "Without tabs" box can be used, as setTabs
    // needs a toolbar.
    host.show(DemoState::full);
    window.show_all();
    if (!shots) return app->run(window, argc, argv);

    // The key is the viewModeKey that make gives the view, so setting this state switches the
    // demo's own list between grid and list.
    auto stored = container.read(vondi::entityViewModeProvider("properties").notifier());
    // Width and state are copied into the step because it runs after at() has returned; the window
    // and the host are main's and can be referred to.
    auto at = [&](int width, DemoState state) {
        return [&, width, state] {
            window.resize(width, 900);
            host.show(state);
        };
    };
    auto shot = [&](const std::string& name) {
        return [&, name] {
            demo::hideTooltips();
            demo::snapshot(window, out + "/entity_list_" + name + suffix + ".png");
        };
    };
    // The steps run in order and build on one another: the view mode, filters and tabs stay until
    // a later step changes them, so moving a picture can change what it shows. full_list_900, for
    // one, relies on the list mode set two steps before its resize.
    std::vector<std::function<void()>> steps = {
        at(1440, DemoState::full),          shot("full_grid_1440"),
        [&] { stored->setState(vondi::EntityViewMode::list); }, shot("full_list_1440"),
        at(900, DemoState::full),           shot("full_list_900"),
        [&] { stored->setState(vondi::EntityViewMode::grid); }, shot("full_grid_900"),
        at(600, DemoState::full),           shot("full_narrow_600"),
        at(900, DemoState::loading),        shot("loading_900"),
        at(900, DemoState::failed),         shot("error_900"),
        at(900, DemoState::failedNoRetry),  shot("error_no_retry_900"),
        at(900, DemoState::empty),          shot("empty_900"),
        at(900, DemoState::noMatch),        shot("no_match_900"),
        at(600, DemoState::failed),         shot("error_600"),
        at(1440, DemoState::full),          [&] { host.setFilters("house", 1); }, shot("toolbar_two_active_1440"),
        [&] {
            // The menu is opened in a step of its own, and the picture is taken in the next one.
            auto* type = firstFilterButton(window);
            if (type) type->clicked();
        },
        shot("toolbar_filter_menu_1440"),
        [&] { host.setFilters("", 0); host.setTabs(false); }, shot("toolbar_without_tabs_1440"),
        [&] { host.setTabs(true); window.resize(760, 900); }, shot("toolbar_two_lines_760"),
        [&] { host.setTabs(true); host.setFilters("unit", 0); window.resize(600, 900); }, shot("toolbar_compact_600"),
        [&] { window.hide(); },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
