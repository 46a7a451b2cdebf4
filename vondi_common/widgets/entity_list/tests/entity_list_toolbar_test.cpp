#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/entity_list/wide_toolbar_layout.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::EntityListScope;
using vondi::EntityListToolbar;
using vondi::EntityViewMode;
using testing_support::findAllByName;
using testing_support::findByName;

TEST(WideToolbarLayout, LinesPlacesAndHeights) {
    struct Case {
        const char* what;
        vondi::WideToolbarSizes in;
        bool twoLines;
        int searchX, searchWidth, trailingX, trailingY, height;
    };
    // Tabs 40 high, the search 44 (36 and 4 above and below), controls 36.
    const Case cases[] = {
        {"tabs, one line", {1000, 300, 40, 44, 250, 36, true}, false, 390, 360, 750, 4, 44},
        {"tabs, two lines", {800, 300, 40, 44, 350, 36, true}, true, 440, 360, 450, 48, 88},
        {"no tabs", {900, 0, 0, 44, 200, 36, false}, false, 0, 360, 700, 4, 44},
        {"room 180", {1000, 300, 40, 44, 504, 36, true}, false, 316, 180, 496, 4, 44},
        {"room 179", {1000, 300, 40, 44, 505, 36, true}, true, 640, 360, 495, 48, 88},
        {"no tabs, two lines", {400, 0, 0, 44, 300, 36, false}, true, 0, 360, 100, 48, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto boxes = vondi::wideToolbarLayout(c.in);
        EXPECT_EQ(boxes.twoLines, c.twoLines);
        EXPECT_EQ(boxes.search.x, c.searchX);
        EXPECT_EQ(boxes.search.width, c.searchWidth);
        EXPECT_EQ(boxes.trailing.x, c.trailingX);
        EXPECT_EQ(boxes.trailing.y, c.trailingY);
        EXPECT_EQ(boxes.height, c.height);
        // Centred on the first line.
        EXPECT_EQ(boxes.leading.x, 0);
        EXPECT_EQ(boxes.leading.y, c.in.leadingHeight ? 2 : 22);
        EXPECT_EQ(boxes.search.y, 0);
    }
}

class EntityListToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        scope = std::make_unique<engine::ListenerScope>(container);
    }
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
    }

    // Shows widget toolbarWidth wide in a window windowWidth wide.
    template <typename W>
    W& show(W* widget, int toolbarWidth, int windowWidth = 0) {
        if (windowWidth < toolbarWidth) windowWidth = toolbarWidth;
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(windowWidth, 400);
        row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        column->pack_start(*widget, false, false);
        row->pack_start(*column, true, true);
        spacer = Gtk::make_managed<Gtk::Box>();
        spacer->set_size_request(windowWidth - toolbarWidth, 1);
        // Even an empty box takes a pixel.
        spacer->set_no_show_all(windowWidth == toolbarWidth);
        row->pack_start(*spacer, false, false);
        window->add(*row);
        window->show_all();
        const bool sized = testing_support::pumpUntil([&] { return widget->get_allocated_width() == toolbarWidth; });
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(sized) << "window " << window->get_allocated_width() << " widget " << widget->get_allocated_width();
        settle();
        return *widget;
    }
    // The form is chosen after an allocation and laid out in the next frame.
    void settle() {
        testing_support::pumpUntil([&] {
            for (const char* form : {"entity_list_wide_layout", "entity_list_compact_row", "entity_list_compact_search"}) {
                for (Gtk::Widget* part : findAllByName(*window, form)) {
                    if (part->get_visible() && part->get_allocated_height() <= 1) return false;
                }
            }
            return true;
        });
        testing_support::pumpUntilIdle();
    }
    // Resizes the shown toolbar to width in a window of the same width.
    void resize(Gtk::Widget& toolbar, int width) {
        spacer->hide();
        window->resize(width, 400);
        testing_support::pumpUntil([&] { return toolbar.get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
        settle();
    }
    bool visible(Gtk::Widget& root, const char* name) {
        Gtk::Widget* widget = findByName(root, name);
        return widget && testing_support::reachable(*widget);
    }

    EntityListToolbar* toolbar(std::vector<vondi::EntityListFilterModel> filters, Gtk::Widget* tabs = nullptr) {
        return Gtk::manage(new EntityListToolbar(
            scope->ref(), "Search properties", [this](const std::string& text) { reported.push_back(text); }, tabs,
            std::move(filters), "properties", {}));
    }
    vondi::EntityListFilter<std::string> typeFilter(std::string value, std::optional<std::string> selectedLabel = {}) {
        return {"Type",
                std::move(value),
                {{"", "All types"}, {"commercial", "Commercial"}, {"home", "Home"}},
                [this](const std::string& v) { changed.push_back("type=" + v); },
                std::move(selectedLabel)};
    }
    vondi::EntityListFilter<int> sortFilter(int value) {
        return {"Sort", value, {{0, "Newest"}, {1, "Oldest"}}, [this](const int& v) {
                    changed.push_back("sort=" + std::to_string(v));
                }};
    }

    engine::ProviderContainer container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* row = nullptr;
    Gtk::Box* spacer = nullptr;
    std::vector<std::string> reported;
    std::vector<std::string> changed;
};

TEST_F(EntityListToolbarTest, FormFollowsTheToolbarsOwnWidthAndTheSearchOutlivesIt) {
    struct Case {
        int width;
        EntityListToolbar::Form form;
    };
    for (const Case& c : {Case{700, EntityListToolbar::Form::wide}, Case{699, EntityListToolbar::Form::compactRow}}) {
        SCOPED_TRACE(c.width);
        auto& bar = show(toolbar({typeFilter("").model()}), c.width);
        EXPECT_EQ(bar.form(), c.form);
        EXPECT_EQ(visible(bar, "entity_list_search_button"), c.form != EntityListToolbar::Form::wide);
        EXPECT_EQ(visible(bar, "entity_list_search_field"), c.form == EntityListToolbar::Form::wide);
        EXPECT_EQ(visible(bar, "entity_list_filter"), c.form == EntityListToolbar::Form::wide);
        EXPECT_FALSE(visible(bar, "entity_list_search_close"));
        EXPECT_EQ(findByName(bar, "entity_list_toolbar_line")->get_allocated_height(), 1);
    }

    // Open the compact search, type, widen, narrow again: still open, text kept.
    auto& bar = *testing_support::findByType<EntityListToolbar>(*window);
    testing_support::tap(*findByName(bar, "entity_list_search_button"));
    settle();
    EXPECT_EQ(bar.form(), EntityListToolbar::Form::compactSearch);
    EXPECT_TRUE(bar.search().is_focus());
    EXPECT_TRUE(visible(bar, "entity_list_search_close"));
    EXPECT_EQ(findByName(bar, "entity_list_search_close")->get_tooltip_text(), "Close search");
    EXPECT_TRUE(static_cast<Gtk::Bin*>(findByName(bar, "entity_list_search_close"))->get_child()->get_visible());
    testing_support::typeInto(bar, "entity_list_search_field", "oak ");
    resize(bar, 900);
    EXPECT_EQ(bar.form(), EntityListToolbar::Form::wide);
    EXPECT_FALSE(visible(bar, "entity_list_search_close"));
    EXPECT_EQ(bar.search().get_text(), "oak ");
    resize(bar, 600);
    EXPECT_EQ(bar.form(), EntityListToolbar::Form::compactSearch);
    EXPECT_EQ(bar.search().get_text(), "oak ");

    reported.clear();
    testing_support::tap(*findByName(bar, "entity_list_search_close"));
    settle();
    EXPECT_FALSE(bar.searchOpen());
    EXPECT_EQ(bar.form(), EntityListToolbar::Form::compactRow);
    EXPECT_EQ(bar.search().get_text(), "");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), "");
}

TEST_F(EntityListToolbarTest, WideSearchIsPlacedByTheRulesWithoutFocusOrCloseButton) {
    auto* tabs = Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "properties", "My properties", true, 63, 5));
    auto* bar0 = toolbar({typeFilter("").model(), sortFilter(0).model()}, tabs);
    std::vector<Gtk::Widget*> actions;
    for (const char* label : {"Import", "Add property"}) {
        auto* action = Gtk::make_managed<Gtk::Button>(label);
        action->set_size_request(120, -1);
        actions.push_back(action);
    }
    bar0->setActions(actions);
    auto& bar = show(bar0, 1280);
    Gtk::Widget* box = findByName(bar, "entity_list_search_box");
    Gtk::Widget* trailing = findByName(bar, "entity_list_toolbar_trailing");
    EXPECT_EQ(box->get_allocated_width(), 360);
    // Flush right against the controls, on one line with them.
    EXPECT_EQ(box->get_allocation().get_x() + 360 + trailing->get_margin_start(), trailing->get_allocation().get_x());
    EXPECT_EQ(trailing->get_allocation().get_x() + trailing->get_allocated_width(), 1280);
    EXPECT_EQ(tabs->get_allocation().get_x(), 0);
    EXPECT_FALSE(bar.search().is_focus());
    EXPECT_EQ(bar.search().get_placeholder_text(), "Search properties");
    const auto& scheme = vondi::appThemeOf(bar).colorScheme;
    EXPECT_TRUE(bar.search().get_style_context()->has_class(
        vondi::colorClass("entity-list-search-hint", scheme.onSurfaceVariant)));

    // Narrow enough for two lines: the controls move below, flush right.
    resize(bar, 760);
    EXPECT_GT(trailing->get_allocation().get_y(), box->get_allocation().get_y() + box->get_allocated_height() - 4);
    EXPECT_EQ(trailing->get_allocation().get_x() + trailing->get_allocated_width(), 760);
}

TEST_F(EntityListToolbarTest, CompactRowOffersFiltersOnlyWithFiltersAndTheToggleOnlyOffPhones) {
    struct Case {
        const char* what;
        bool withFilters;
        bool active;
        int windowWidth;
        bool toggle;
    };
    for (const Case& c : {Case{"filters, desktop window", true, false, 1000, true},
                          Case{"an active filter, 768 window", true, true, 768, true},
                          Case{"no filters, phone window", false, false, 767, false}}) {
        SCOPED_TRACE(c.what);
        std::vector<vondi::EntityListFilterModel> filters;
        if (c.withFilters) filters.push_back(typeFilter(c.active ? "home" : "").model());
        auto& bar = show(toolbar(filters), 600, c.windowWidth);
        ASSERT_EQ(bar.form(), EntityListToolbar::Form::compactRow);
        EXPECT_TRUE(visible(bar, "entity_list_search_button"));
        EXPECT_EQ(findByName(bar, "entity_list_search_button")->get_tooltip_text(), "Search");
        EXPECT_EQ(visible(bar, "entity_list_filters_button"), c.withFilters);
        EXPECT_EQ(findByName(bar, "entity_list_filters_button")->get_style_context()->has_class("selected"), c.active);
        auto& compactRow = *findByName(bar, "entity_list_compact_row");
        EXPECT_EQ(visible(compactRow, "entity_view_mode_grid") || visible(compactRow, "entity_view_mode_list"), c.toggle);
        // With its icon, not an empty button.
        if (c.toggle) EXPECT_TRUE(static_cast<Gtk::Bin*>(findByName(compactRow, "entity_view_mode_list"))->get_child()->get_visible());
        // No tabs: a 44 px space leads.
        EXPECT_GE(findByName(bar, "entity_list_compact_row")->get_allocated_height(), 44);
    }
}

TEST_F(EntityListToolbarTest, FilterButtonsAndTheCompactMenuShowTheChoice) {
    struct Case {
        const char* what;
        vondi::EntityListFilter<std::string> filter;
        std::string button;
        bool active;
        std::string title;
        std::vector<float> checks;
    };
    const Case cases[] = {
        {"nothing chosen", typeFilter(""), "Type", false, "Type: All types", {1, 0, 0}},
        {"chosen", typeFilter("commercial"), "Commercial", true, "Type: Commercial", {0, 1, 0}},
        {"selectedLabel", typeFilter("home", "Homes (2)"), "Homes (2)", true, "Type: Homes (2)", {0, 0, 1}},
        {"matches no option", typeFilter("gone"), "All types", true, "Type: All types", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto model = c.filter.model();
        EXPECT_EQ(model.buttonLabel(), c.button);
        EXPECT_EQ(model.isActive, c.active);
        auto& bar = show(toolbar({model}), 900);
        auto* button = dynamic_cast<vondi::EntityListFilterButton*>(findByName(bar, "entity_list_filter"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(*button, "entity_list_filter_label"))->get_text(), c.button);
        EXPECT_GE(button->get_allocated_height(), 36);
        const auto& scheme = vondi::appThemeOf(bar).colorScheme;
        const vondi::Argb fill = c.active ? scheme.primaryContainer : scheme.surfaceContainerHighest;
        const vondi::Argb ink = c.active ? scheme.onPrimaryContainer : scheme.onSurface;
        EXPECT_TRUE(button->get_style_context()->has_class(
            vondi::colorClass(vondi::colorClass("entity-list-filter", fill), ink)));

        auto* menu = bar.filtersMenu();
        ASSERT_NE(menu, nullptr);
        auto items = menu->get_children();
        auto* submenuItem = dynamic_cast<Gtk::MenuItem*>(items.front());
        EXPECT_EQ(submenuItem->get_label(), c.title);
        std::vector<float> checks;
        for (Gtk::Widget* option : submenuItem->get_submenu()->get_children()) {
            checks.push_back(findByName(*option, "entity_list_filter_check")->get_opacity());
        }
        EXPECT_EQ(checks, c.checks);
        // "Clear filters" last, only while a filter is active.
        EXPECT_EQ(items.size(), c.active ? 2u : 1u);
        if (c.active) EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items.back())->get_label(), "Clear filters");
    }
}

TEST_F(EntityListToolbarTest, ClearFiltersResetsOnlyTheActiveOnesInOrderWhileTheScreenRebuilds) {
    EntityListToolbar* bar = nullptr;
    std::string type = "commercial";
    std::string status = "";
    int sort = 1;
    std::function<void()> rebuild;
    rebuild = [&] {
        vondi::EntityListFilter<std::string> t{"Type", type, {{"", "All types"}, {"commercial", "Commercial"}},
                                               [&](const std::string& v) {
                                                   changed.push_back("type=" + v);
                                                   type = v;
                                                   rebuild();
                                               }};
        vondi::EntityListFilter<std::string> s{"Status", status, {{"", "All"}, {"open", "Open"}},
                                               [&](const std::string& v) { changed.push_back("status=" + v); }};
        vondi::EntityListFilter<int> o{"Sort", sort, {{0, "Newest"}, {1, "Oldest"}}, [&](const int& v) {
                                           changed.push_back("sort=" + std::to_string(v));
                                           sort = v;
                                           rebuild();
                                       }};
        bar->setFilters({t.model(), s.model(), o.model()});
    };
    bar = &show(toolbar({}), 600);
    rebuild();
    testing_support::pumpUntilIdle();
    auto items = bar->filtersMenu()->get_children();
    ASSERT_EQ(items.size(), 4u);
    dynamic_cast<Gtk::MenuItem*>(items.back())->activate();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(changed, (std::vector<std::string>{"type=", "sort=0"}));
    // Nothing active now: no "Clear filters", and the button is plain again.
    EXPECT_EQ(bar->filtersMenu()->get_children().size(), 3u);
    EXPECT_FALSE(findByName(*bar, "entity_list_filters_button")->get_style_context()->has_class("selected"));

    // A pick from a submenu reports its value.
    changed.clear();
    auto* statusItem = dynamic_cast<Gtk::MenuItem*>(bar->filtersMenu()->get_children()[1]);
    dynamic_cast<Gtk::MenuItem*>(statusItem->get_submenu()->get_children()[1])->activate();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(changed, std::vector<std::string>{"status=open"});
}

TEST_F(EntityListToolbarTest, SettersKeepTheSearchTheTabsAndTheForm) {
    auto* tabs = Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "properties", "My properties", true, 1, 2));
    auto& bar = show(toolbar({typeFilter("").model()}, tabs), 600);
    testing_support::tap(*findByName(bar, "entity_list_search_button"));
    testing_support::typeInto(bar, "entity_list_search_field", "elm");
    testing_support::markWidget(bar.search(), "kept");
    testing_support::markWidget(*tabs, "kept");
    bar.setFilters({typeFilter("home").model()});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(bar.form(), EntityListToolbar::Form::compactSearch);
    EXPECT_EQ(bar.search().get_text(), "elm");
    EXPECT_TRUE(testing_support::hasMark(bar.search(), "kept"));
    EXPECT_TRUE(testing_support::hasMark(*findByName(bar, "entity_list_ownership_tabs"), "kept"));
    EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(bar.filtersMenu()->get_children().front())->get_label(), "Type: Home");
    EXPECT_EQ(findAllByName(bar, "entity_list_filter").size(), 1u);
}

TEST_F(EntityListToolbarTest, ScopeTabsStoreTheScopeAndFollowWhetherATeamIsOffered) {
    auto* both = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* first = Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "properties", "My properties", true, 63, 5));
    auto* second = Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "properties", "My properties", true));
    both->pack_start(*first, false, false);
    both->pack_start(*second, false, false);
    show(both, 900);
    auto selected = [](Gtk::Widget& root, const char* name) {
        return findByName(root, name)->get_style_context()->has_class("selected");
    };
    // What a screen reader hears: a selectable push button, selected or not.
    auto heardSelected = [](Gtk::Widget& root, const char* name) {
        AtkStateSet* states = atk_object_ref_state_set(findByName(root, name)->get_accessible()->gobj());
        EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SELECTABLE));
        const bool on = atk_state_set_contains_state(states, ATK_STATE_SELECTED);
        g_object_unref(states);
        return on;
    };
    EXPECT_TRUE(selected(*first, "entity_list_tab_mine"));
    EXPECT_EQ(findByName(*first, "entity_list_tab_mine")->get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
    EXPECT_TRUE(heardSelected(*first, "entity_list_tab_mine"));
    EXPECT_FALSE(heardSelected(*first, "entity_list_tab_team"));
    EXPECT_EQ(findByName(*first, "entity_list_tab_team")->get_accessible()->get_name(), "Team 5");
    // 20 px between tabs.
    auto* scopeTabs = dynamic_cast<vondi::EntityListScopeTabs*>(findByName(*first, "entity_list_scope_tabs"));
    EXPECT_EQ(scopeTabs->get_spacing(), 20);
    // The selected tab does nothing.
    testing_support::tap(*findByName(*first, "entity_list_tab_mine"));
    EXPECT_EQ(container.read(vondi::entityListScopeProvider("properties")), EntityListScope::mine);
    testing_support::tap(*findByName(*first, "entity_list_tab_team"));
    EXPECT_EQ(container.read(vondi::entityListScopeProvider("properties")), EntityListScope::team);
    EXPECT_TRUE(selected(*second, "entity_list_tab_team"));
    EXPECT_TRUE(heardSelected(*first, "entity_list_tab_team"));
    EXPECT_FALSE(heardSelected(*first, "entity_list_tab_mine"));

    // No team offered: the own tab alone, selected; offered again: team is back.
    EXPECT_EQ(vondi::watchEntityListScope(scope->ref(), "properties", false), EntityListScope::mine);
    EXPECT_EQ(vondi::watchEntityListScope(scope->ref(), "properties", true), EntityListScope::team);
    auto& alone = show(Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "properties", "My properties", false)), 900);
    EXPECT_EQ(findByName(alone, "entity_list_tab_team"), nullptr);
    EXPECT_TRUE(selected(alone, "entity_list_tab_mine"));
    auto& again = show(Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "properties", "My properties", true)), 900);
    EXPECT_TRUE(selected(again, "entity_list_tab_team"));
}

TEST_F(EntityListToolbarTest, CompactToggleOffersTheOtherModeAndAPickIsStoredEvenWhenCurrent) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    auto* compact = Gtk::manage(new vondi::EntityViewModeToggle(scope->ref(), "properties", true));
    auto* full = Gtk::manage(new vondi::EntityViewModeToggle(scope->ref(), "properties"));
    box->pack_start(*compact, false, false);
    box->pack_start(*full, false, false);
    show(box, 1280);
    // No stored mode at 1280: grid, so the compact one offers the list.
    EXPECT_TRUE(visible(*compact, "entity_view_mode_list"));
    EXPECT_FALSE(visible(*compact, "entity_view_mode_grid"));
    EXPECT_EQ(findByName(*compact, "entity_view_mode_list")->get_tooltip_text(), "List view");
    testing_support::tap(*findByName(*compact, "entity_view_mode_list"));
    EXPECT_EQ(container.read(vondi::entityViewModeProvider("properties")), EntityViewMode::list);
    EXPECT_TRUE(visible(*compact, "entity_view_mode_grid"));
    EXPECT_FALSE(visible(*compact, "entity_view_mode_list"));
    EXPECT_EQ(findByName(*compact, "entity_view_mode_grid")->get_tooltip_text(), "Grid view");
    EXPECT_TRUE(findByName(*full, "entity_view_mode_list")->get_style_context()->has_class("selected"));
    EXPECT_TRUE(visible(*full, "entity_view_mode_grid"));

    // A press on the current mode still stores it (over a cleared value).
    container.read(vondi::entityViewModeProvider("properties").notifier())->setState(std::nullopt);
    testing_support::pumpUntilIdle();
    testing_support::tap(*findByName(*full, "entity_view_mode_grid"));
    EXPECT_EQ(container.read(vondi::entityViewModeProvider("properties")), EntityViewMode::grid);
}

TEST_F(EntityListToolbarTest, OnASmallDesktopWindowAPickIsStoredWhileTheListStaysAList) {
    std::vector<int> items(3);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = toolbar({});
    auto* collection = vondi::EntityCollection::of(
        items, EntityViewMode::list, [](int, vondi::EntityCardLayout) { return Gtk::make_managed<Gtk::Label>("c"); },
        1, 1, nullptr);
    box->pack_start(*bar, false, false);
    box->pack_start(*collection, false, false);
    show(box, 740);
    collection->followViewMode(scope->ref(), "properties");
    ASSERT_EQ(bar->form(), EntityListToolbar::Form::wide);
    testing_support::tap(*findByName(*bar, "entity_view_mode_grid"));
    EXPECT_EQ(container.read(vondi::entityViewModeProvider("properties")), EntityViewMode::grid);
    EXPECT_EQ(collection->mode(), EntityViewMode::list);
}

}  // namespace
