/*
 * Checks the widgets around an entity list: page bar, collection, view mode toggle, filter button
 * with its toolbar, ownership tabs and message. Each test puts a widget in a window, finds its
 * parts by name and drives them with simulated taps and keys. Picks are checked where they end up,
 * either in a callback's recorded values or in the provider container that the widgets reach
 * through a listener scope. Colours are checked by the style class generated for them, not by
 * pixels. Providers are looked up by a list key, so widgets with the same key share state and
 * others do not.
 */
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::EntityListScope;
using vondi::EntityViewMode;

// The container holds the provider state, the scope ties listeners to it, and the window owns the
// widgets that listen. They are declared in that order, so the container is the last of them to
// go.
class EntityListKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        scope = std::make_unique<engine::ListenerScope>(container);
    }
    void TearDown() override {
        // Widgets go first, then the idle work they leave behind, and the scope last, because
        // widgets made with scope->ref() may still use it until then.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
    }

    // Shows widget alone in a new window width wide.
    template <typename W>
    W& show(W* widget, int width = 900) {
        // The new window replaces the one before, and destroys it with its widget, so a reference
        // returned by an earlier show must not be used after this.
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 600);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        // Not expanding or filling keeps the widget at its own height, while a vertical box still
        // gives it the full width.
        box->pack_start(*widget, false, false);
        window->add(*box);
        window->show_all();
        testing_support::pumpUntil([&] { return window->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
        // Returned as its own type, so a test can call the widget's methods without a cast.
        return *widget;
    }

    std::vector<std::string> buttonTexts(Gtk::Widget& root) {
        // Reads the page bar as a user would, from left to right: page labels, with "..." for a
        // gap. The arrows have other names and are left out.
        std::vector<std::string> out;
        for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
            if (widget->get_name() == "entity_pagination_gap") out.push_back("...");
            if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && widget->get_name() == "entity_pagination_page") {
                out.push_back(button->get_label());
            }
        }
        return out;
    }
    std::string labelOf(Gtk::Widget& root, const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, name));
        return label ? std::string(label->get_text()) : std::string("<none>");
    }

    engine::ProviderContainer container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(EntityListKitTest, PageBarNumbersArrowsAndTheInertCurrentPage) {
    struct Case {
        std::int64_t page;
        std::int64_t pageCount;
        std::vector<std::string> shown;
    };
    // Shown are the first and last page and the pages up to two away from the current one, with at
    // least five in a run at either end: page 1 gives 1 to 5, page 6 gives 4 to 8, page 10 gives 6
    // to 10. A gap appears only where numbers are left out, so at 3 of 6 the run 1 to 5 meets page
    // 6 directly.
    for (const Case& c : {Case{1, 10, {"1", "2", "3", "4", "5", "...", "10"}},
                          Case{6, 10, {"1", "...", "4", "5", "6", "7", "8", "...", "10"}},
                          Case{10, 10, {"1", "...", "6", "7", "8", "9", "10"}},
                          Case{3, 6, {"1", "2", "3", "4", "5", "6"}}, Case{4, 6, {"1", "2", "3", "4", "5", "6"}},
                          Case{2, 3, {"1", "2", "3"}}}) {
        SCOPED_TRACE(testing::Message() << c.page << " of " << c.pageCount);
        std::vector<std::int64_t> asked;
        auto& bar = show(Gtk::manage(new vondi::EntityPagination(c.page, c.pageCount,
                                                                  [&](std::int64_t to) { asked.push_back(to); })));
        EXPECT_EQ(buttonTexts(bar), c.shown);
        auto* previous = dynamic_cast<Gtk::Button*>(testing_support::findByName(bar, "entity_pagination_previous"));
        auto* next = dynamic_cast<Gtk::Button*>(testing_support::findByName(bar, "entity_pagination_next"));
        ASSERT_TRUE(previous && next);
        // Each arrow is off at its own end of the range: at page 1 there is no previous page, at
        // 10 of 10 no next.
        EXPECT_EQ(previous->get_sensitive(), c.page > 1);
        EXPECT_EQ(next->get_sensitive(), c.page < c.pageCount);
        EXPECT_EQ(previous->get_tooltip_text(), "Previous page");
        EXPECT_EQ(next->get_tooltip_text(), "Next page");
        const auto& scheme = vondi::appThemeOf(bar).colorScheme;
        for (Gtk::Widget* number : testing_support::findAllByName(bar, "entity_pagination_page")) {
            auto* button = dynamic_cast<Gtk::Button*>(number);
            // The current page is known by its label, and everything expected of the button below
            // turns on it.
            const bool current = button->get_label() == std::to_string(c.page);
            EXPECT_GE(button->get_allocated_width(), 40);
            EXPECT_GE(button->get_allocated_height(), 40);
            auto style = button->get_style_context();
            // The class name is made from the colour, so having the class for scheme.primary means
            // that the fill uses that theme colour.
            EXPECT_TRUE(style->has_class(
                vondi::colorClass("entity-page-fill", current ? scheme.primary : scheme.surfaceContainerHighest)));
            EXPECT_TRUE(style->has_class(vondi::colorClass(current ? "entity-page-ink-bold" : "entity-page-ink-normal",
                                                           current ? scheme.onPrimary : scheme.onSurfaceVariant)));
            if (current) {
                EXPECT_TRUE(button->get_style_context()->has_class("filled"));
                // Tapping the current page must report nothing, which the check for an empty list
                // after the loop confirms before the next arrow is tried.
                testing_support::tap(*button);
            }
        }
        EXPECT_TRUE(asked.empty());
        if (next->get_sensitive()) {
            testing_support::tap(*next);
            EXPECT_EQ(asked, std::vector<std::int64_t>{c.page + 1});
        }
    }
}

TEST_F(EntityListKitTest, APageBarShowingAnotherPageKeepsItsButtonsWhileItsShapeHolds) {
    std::vector<std::int64_t> asked;
    auto& bar = show(Gtk::manage(new vondi::EntityPagination(1, 10, [&](std::int64_t to) { asked.push_back(to); })));
    for (Gtk::Widget* number : testing_support::findAllByName(bar, "entity_pagination_page")) {
        // The mark stays with the widget object, so a button that was thrown away and built again
        // would lack it.
        testing_support::markWidget(*number, "first");
    }
    const auto& scheme = vondi::appThemeOf(bar).colorScheme;
    // Gives the labels of the filled buttons, and on the way checks that each button has exactly
    // one of the two fill classes. A reused button that kept its old class beside the new one
    // would fail here.
    auto current = [&] {
        std::vector<std::string> out;
        for (Gtk::Widget* number : testing_support::findAllByName(bar, "entity_pagination_page")) {
            auto style = number->get_style_context();
            const bool filled = style->has_class("filled");
            EXPECT_EQ(style->has_class(vondi::colorClass("entity-page-fill", scheme.primary)), filled);
            EXPECT_EQ(style->has_class(vondi::colorClass("entity-page-fill", scheme.surfaceContainerHighest)), !filled);
            if (filled) out.push_back(dynamic_cast<Gtk::Button*>(number)->get_label());
        }
        return out;
    };
    // Pages 1 and 2 of 10 give the same seven entries, so only the highlight has to move and the
    // buttons can stay.
    bar.setPage(2, 10);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(buttonTexts(bar), (std::vector<std::string>{"1", "2", "3", "4", "5", "...", "10"}));
    EXPECT_EQ(current(), std::vector<std::string>{"2"});
    for (Gtk::Widget* number : testing_support::findAllByName(bar, "entity_pagination_page")) {
        EXPECT_TRUE(testing_support::hasMark(*number, "first"));
    }
    // Entry 1 is page 2, now the current page, and reports nothing; entry 0 asks for page 1. The
    // bar does not move by itself on a tap, so the next arrow still counts from page 2 and asks
    // for 3. Hence {1, 3}.
    testing_support::tap(*testing_support::findAllByName(bar, "entity_pagination_page")[1]);
    testing_support::tap(*testing_support::findAllByName(bar, "entity_pagination_page")[0]);
    testing_support::tap(*testing_support::findByName(bar, "entity_pagination_next"));
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 3}));

    // Page 6 needs nine entries with two gaps, so the shape changes and the marks are no longer
    // checked, just the texts and the highlight.
    bar.setPage(6, 10);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(buttonTexts(bar), (std::vector<std::string>{"1", "...", "4", "5", "6", "7", "8", "...", "10"}));
    EXPECT_EQ(current(), std::vector<std::string>{"6"});
    bar.setPage(10, 10);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(buttonTexts(bar), (std::vector<std::string>{"1", "...", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(current(), std::vector<std::string>{"10"});
    EXPECT_FALSE(testing_support::findByName(bar, "entity_pagination_next")->get_sensitive());
}

TEST_F(EntityListKitTest, GridColumnsAndCardWidthsFollowTheCollectionsWidth) {
    struct Case {
        int width;
        int columns;
        double cardWidth;
    };
    // The expected widths show the gap between cards: at 699 px it is 10, (699 - 10) / 2 = 344.5,
    // and from 700 px it is 16, (700 - 16) / 2 = 342. Six columns at 2000 px have five gaps, 80 px
    // together. At 300 px one card takes the whole width.
    for (const Case& c : {Case{699, 2, 344.5}, Case{700, 2, 342}, Case{2000, 6, (2000 - 80) / 6.0}, Case{300, 1, 300}}) {
        SCOPED_TRACE(c.width);
        // The values do not matter, only that there are eight cards to spread, enough to fill the
        // six columns of the widest case.
        std::vector<int> items(8);
        auto* collection = vondi::EntityCollection::of(
            items, EntityViewMode::grid,
            [](int, vondi::EntityCardLayout) {
                auto* card = Gtk::make_managed<Gtk::Label>("card");
                card->set_name("placeholder_card");
                return card;
            },
            1, 1, nullptr);
        window = std::make_unique<Gtk::Window>();
        // The fixture's show sizes the window; here the collection itself needs an exact width,
        // which a Gtk::Fixed gives it through the size request.
        auto* holder = Gtk::make_managed<Gtk::Fixed>();
        collection->set_size_request(c.width, -1);
        holder->put(*collection, 0, 0);
        window->add(*holder);
        window->show_all();
        // Until laid out in those columns: cards moved to their new cells keep their old place until then.
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            auto cards = testing_support::findAllByName(*collection, "placeholder_card");
            // The last condition rejects a card width left over from fewer columns: one card 2000
            // px wide, times six, does not fit in 2000.
            return collection->columns() == c.columns && cards.size() == 8 && cards[0]->get_allocated_width() > 1 &&
                   cards[0]->get_allocated_width() * c.columns <= c.width;
        }));
        testing_support::pumpUntilIdle();
        auto cards = testing_support::findAllByName(*collection, "placeholder_card");
        // Allocations are whole pixels, so 344.5 cannot be met exactly.
        EXPECT_NEAR(cards[0]->get_allocated_width(), c.cardWidth, 1.0);
        // One page in total and no callback: no page bar is added.
        EXPECT_EQ(testing_support::findByName(*collection, "entity_pagination"), nullptr);
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(EntityListKitTest, APickOfViewModeShowsOnEveryToggleOfTheKey) {
    auto* both = Gtk::make_managed<Gtk::Box>();
    // Two toggles on one key and a third on another, to show both that a pick is shared and where
    // the sharing ends.
    auto* first = Gtk::manage(new vondi::EntityViewModeToggle(scope->ref(), "assessments"));
    auto* second = Gtk::manage(new vondi::EntityViewModeToggle(scope->ref(), "assessments"));
    auto* other = Gtk::manage(new vondi::EntityViewModeToggle(scope->ref(), "tickets"));
    std::vector<int> items(3);
    auto* collection = vondi::EntityCollection::of(
        items, EntityViewMode::list,
        [](int, vondi::EntityCardLayout) { return Gtk::make_managed<Gtk::Label>("card"); }, 1, 1, nullptr);
    both->pack_start(*collection);
    both->pack_start(*first);
    both->pack_start(*second);
    both->pack_start(*other);
    show(both, 1280);
    // From here on the stored mode for the key overrides the one passed to of. Nothing has been
    // picked yet, and the collection turns to grid.
    collection->followViewMode(scope->ref(), "assessments");
    EXPECT_EQ(collection->mode(), EntityViewMode::grid);
    auto selected = [](Gtk::Widget& toggle, const char* name) {
        return testing_support::findByName(toggle, name)->get_style_context()->has_class("selected");
    };
    EXPECT_TRUE(selected(*first, "entity_view_mode_grid"));
    // One tap on the first toggle has to reach the provider, the second toggle and the collection,
    // with no call from the test to any of them.
    testing_support::tap(*testing_support::findByName(*first, "entity_view_mode_list"));
    EXPECT_EQ(container.read(vondi::entityViewModeProvider("assessments")), EntityViewMode::list);
    EXPECT_TRUE(selected(*second, "entity_view_mode_list"));
    EXPECT_EQ(collection->mode(), EntityViewMode::list);
    EXPECT_NE(testing_support::findByName(*collection, "entity_collection_list"), nullptr);
    EXPECT_FALSE(selected(*second, "entity_view_mode_grid"));
    // The toggle under the other key keeps its own mode.
    EXPECT_TRUE(selected(*other, "entity_view_mode_grid"));
    EXPECT_EQ(testing_support::findByName(*first, "entity_view_mode_list")->get_tooltip_text(), "List view");
}

TEST_F(EntityListKitTest, FilterButtonShowsItsStateAndTheSearchReportsEveryChange) {
    const std::vector<std::pair<std::string, std::string>> options = {{"", "All types"}, {"tender", "Tender"}, {"quote", "Quote"}};
    struct Case {
        std::string value;
        std::string shown;
        bool active;
    };
    std::vector<std::string> picked;
    // An empty value means no filter, so the button shows the filter's name and is not active. A
    // value that is not among the options still counts as active, but has no label of its own and
    // reads "All types".
    for (const Case& c : {Case{"", "Type", false}, Case{"tender", "Tender", true}, Case{"gone", "All types", true}}) {
        SCOPED_TRACE(c.value);
        vondi::EntityListFilter<std::string> value{"Type", c.value, options,
                                                   [&](const std::string& v) { picked.push_back(v); }};
        std::vector<std::string> typed;
        auto* toolbar = Gtk::manage(new vondi::EntityListToolbar(
            scope->ref(), "Search assessments", [&](const std::string& text) { typed.push_back(text); }, nullptr,
            {value.model()}, "assessments", {}));
        show(toolbar);
        auto* filter = dynamic_cast<vondi::EntityListFilterButton*>(testing_support::findByName(*toolbar, "entity_list_filter"));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(labelOf(*filter, "entity_list_filter_label"), c.shown);
        EXPECT_EQ(filter->active(), c.active);
        testing_support::tap(*filter);
        ASSERT_NE(filter->menu(), nullptr);
        std::vector<std::string> checked;
        for (Gtk::Widget* option : testing_support::findAllByName(*filter->menu(), "entity_list_filter_option")) {
            // Every option has a check widget; the ones not chosen hide it through opacity, so
            // finding the widget says nothing and its opacity has to be read.
            if (testing_support::findByName(*option, "entity_list_filter_check")->get_opacity() == 1) {
                checked.push_back(labelOf(*option, "entity_list_filter_option_label"));
            }
        }
        // An unknown value ticks no option, even though the button reads "All types". With no
        // filter the button reads "Type" while the ticked option is "All types", hence the
        // mapping.
        EXPECT_EQ(checked, c.value == "gone" ? std::vector<std::string>{} : std::vector<std::string>{c.shown == "Type" ? "All types" : c.shown});
        // Option 2 is "quote", which none of the cases starts with, so the reported value can only
        // come from this tap.
        testing_support::tap(*testing_support::findAllByName(*filter->menu(), "entity_list_filter_option")[2]);
        EXPECT_EQ(picked.back(), "quote");

        // Each keystroke is reported at once and as typed, with the trailing space kept: "a", "a
        // ", then "a" again after the backspace.
        testing_support::typeInto(*toolbar, "entity_list_search_field", "a ");
        testing_support::InputDriver(*window).key(GDK_KEY_BackSpace);
        EXPECT_EQ(typed, (std::vector<std::string>{"a", "a ", "a"}));
        EXPECT_EQ(testing_support::findByName(*toolbar, "entity_list_search_field")->get_allocated_height(), 36);
        // The toolbar's search callback refers to typed, which ends with this pass of the loop, so
        // the window has to go before it does.
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(EntityListKitTest, APickThatRebuildsTheToolbarStillReportsItsValue) {
    const std::vector<std::pair<std::string, std::string>> options = {{"", "All types"}, {"tender", "Tender"}};
    std::vector<std::string> picked;
    auto* filter = vondi::entityListFilter<std::string>("Type", "", options, [&](const std::string& value) {
        // As a screen does: the old toolbar goes before the value is kept.
        window.reset();
        picked.push_back(value);
    });
    show(filter);
    testing_support::tap(*filter);
    ASSERT_NE(filter->menu(), nullptr);
    testing_support::tap(*testing_support::findAllByName(*filter->menu(), "entity_list_filter_option")[1]);
    // Runs whatever the tap left queued, now that the button and its window no longer exist.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(picked, std::vector<std::string>{"tender"});
}

TEST_F(EntityListKitTest, OwnershipTabsWithCountsStoreTheScopePicked) {
    // The flag offers the team tab, and the two numbers are the counts added after the labels, the
    // own one first.
    auto& tabs = show(Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "assessments", "My assessments", true, 3, 2)));
    EXPECT_EQ(labelOf(tabs, "entity_list_tab_mine_label"), "My assessments 3");
    EXPECT_EQ(labelOf(tabs, "entity_list_tab_team_label"), "Team 2");
    EXPECT_TRUE(testing_support::findByName(tabs, "entity_list_tab_mine")->get_style_context()->has_class("selected"));
    testing_support::tap(*testing_support::findByName(tabs, "entity_list_tab_team"));
    // The pick is stored under the list's key, not just shown on the tab.
    EXPECT_EQ(container.read(vondi::entityListScopeProvider("assessments")), EntityListScope::team);
    EXPECT_TRUE(testing_support::findByName(tabs, "entity_list_tab_team")->get_style_context()->has_class("selected"));

    // No team offered: one tab, and it is the one shown whatever is stored.
    auto& alone = show(Gtk::manage(new vondi::EntityListOwnershipTabs(scope->ref(), "assessments", "My assessments", false)));
    // The container still holds team from the tap above, yet "mine" is the selected tab, because a
    // stored scope that is not on offer is passed over. Without counts the label has no number.
    EXPECT_EQ(testing_support::findByName(alone, "entity_list_tab_team"), nullptr);
    EXPECT_EQ(labelOf(alone, "entity_list_tab_mine_label"), "My assessments");
    EXPECT_TRUE(testing_support::findByName(alone, "entity_list_tab_mine")->get_style_context()->has_class("selected"));
}

TEST_F(EntityListKitTest, MessageTitleInTheErrorColourOnlyForErrors) {
    auto& message = show(Gtk::manage(new vondi::EntityListMessage("error_outline", "Error loading assessments",
                                                                  "<b>not markup</b>", true)));
    // The text appears with its tags as plain characters, so a server's error text containing < or
    // & cannot break the label.
    EXPECT_EQ(labelOf(message, "entity_list_message_text"), "<b>not markup</b>");
    EXPECT_EQ(labelOf(message, "entity_list_message_title"), "Error loading assessments");
    const auto& scheme = vondi::appThemeOf(message).colorScheme;
    // Tells whether the title has the ink class generated for a given colour.
    auto inked = [](Gtk::Widget& root, vondi::Argb color) {
        return testing_support::findByName(root, "entity_list_message_title")
            ->get_style_context()
            ->has_class(vondi::colorClass("entity-list-ink", color));
    };
    EXPECT_TRUE(inked(message, scheme.error));
    auto& muted = show(Gtk::manage(new vondi::EntityListMessage("inbox", "No assessments yet", "Create one.", false)));
    // Without the error flag the title takes the muted surface colour at 0.7 opacity, and the
    // class has to be built from that same mixed colour to match.
    EXPECT_TRUE(inked(muted, vondi::withOpacity(scheme.onSurfaceVariant, 0.7)));
    EXPECT_FALSE(inked(muted, scheme.error));
    // The four-argument form shows no text for an empty one.
    auto& bare = show(Gtk::manage(new vondi::EntityListMessage("search_off", "No match", "", false)));
    EXPECT_EQ(testing_support::findByName(bare, "entity_list_message_text"), nullptr);
}

TEST_F(EntityListKitTest, MessageWithAnActionShowsItLastAndColoursTheIconToo) {
    auto* action = Gtk::make_managed<Gtk::Button>("Try again");
    action->set_name("message_action");
    // This form takes an optional text and an action widget, which the message then holds as its
    // last child.
    auto& message = show(Gtk::manage(
        new vondi::EntityListMessage("error_outline", "Could not load reports", std::string("Timed out"), action, true)));
    std::vector<std::string> order;
    for (Gtk::Widget* child : message.get_children()) order.push_back(child->get_name());
    EXPECT_EQ(order, (std::vector<std::string>{"entity_list_message_icon", "entity_list_message_title",
                                               "entity_list_message_text", "message_action"}));
    EXPECT_EQ(labelOf(message, "entity_list_message_text"), "Timed out");
    const auto& scheme = vondi::appThemeOf(message).colorScheme;
    for (const char* part : {"entity_list_message_icon", "entity_list_message_title"}) {
        // With the error flag both icon and title take the error colour.
        EXPECT_TRUE(testing_support::findByName(message, part)->get_style_context()->has_class(
            vondi::colorClass("entity-list-ink", scheme.error)))
            << part;
    }
    // The margin is added by the message; the button was made without one.
    EXPECT_EQ(action->get_margin_top(), 16);
    EXPECT_EQ(message.get_border_width(), 48u);

    auto& silent = show(Gtk::manage(new vondi::EntityListMessage("inbox", "Nothing here", std::nullopt, nullptr, false)));
    EXPECT_EQ(testing_support::findByName(silent, "entity_list_message_text"), nullptr);
    // With no text and no action just the icon and the title remain, and no empty placeholder
    // takes up space.
    EXPECT_EQ(silent.get_children().size(), 2u);
}

}  // namespace
