/*
 * Checks EntityListView in real GTK windows: what the body shows for each state of its items, how
 * it pages, reuses cards, picks list or grid, applies the theme and refreshes on a pull. Most
 * tests call the fixture's build(), whose card callbacks log record numbers and layouts, then
 * change the view or its input and pump the event loop before reading the widgets back by name.
 * These logs and the provider container are shared by all views built within one test, so tests
 * clear a log before the step they measure.
 */
#include "vondi_common/widgets/entity_list/entity_list_view.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vondi::EntityListView;
using vondi::EntityViewMode;
using Items = engine::AsyncValue<std::vector<int>>;

// Each value equals its index, so a card's text also tells its place in the whole list: with 24 to
// a page, page 4 starts at 3 * 24 = 72.
std::vector<int> records(int count) {
    std::vector<int> out(count);
    for (int i = 0; i < count; ++i) out[i] = i;
    return out;
}

Items failed(const std::string& text) { return Items::error(std::make_exception_ptr(std::runtime_error(text))); }

class EntityListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs, with window and
        // scope both null.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        scope = std::make_unique<engine::ListenerScope>(container);
    }
    void TearDown() override {
        // The window goes first because its view was given a ref to the scope. Pumping in between
        // lets work still queued by the closing window run while the scope exists.
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
    }

    // Tests name only the fields they change. Designated initializers must follow the order of
    // declaration, so moving a field here can break the calls to build().
    struct Setup {
        Items items = Items::loading();
        bool withRefresh = true;
        bool isFiltered = false;
        bool withFooter = true;
        int width = 900;
        // Cards show other records in place, all but those ending in 7.
        bool withUpdater = false;
    };

    // The properties list of a window width wide, its cards labels named
    // "record_card" reading the record's number.
    EntityListView<int>& build(Setup setup) {
        vondi::EntityListViewOptions options;
        options.viewModeKey = "properties";
        options.noun = "properties";
        options.isFiltered = setup.isFiltered;
        options.emptyState = {"home_work", "No properties yet", "Add your first property.", [] {
                                  auto* add = Gtk::make_managed<Gtk::Button>("Add property");
                                  add->set_name("add_property");
                                  return add;
                              }};
        // Without a refresh callback the view has nothing to reload with, which the tests expect
        // to show as no retry button and no reaction to a pull.
        if (setup.withRefresh) {
            options.onRefresh = [this]() -> engine::Future<void> {
                ++refreshes;
                // The future stays pending until a test completes refreshDone, so a refresh lasts
                // as long as the test wants it to.
                return refreshDone.future();
            };
        }
        if (setup.withFooter) {
            auto* footer = Gtk::make_managed<Gtk::Label>("footer");
            footer->set_name("list_footer");
            options.footer = footer;
        }
        auto* view = Gtk::manage(new EntityListView<int>(
            scope->ref(), std::move(options), std::move(setup.items),
            [this](Gtk::Widget&, const int& record, vondi::EntityCardLayout layout) {
                // Logs each card made from scratch. Cards that only take over another record go to
                // updated instead, which lets a test tell reuse from rebuilding.
                built.push_back(record);
                layouts.push_back(layout);
                auto* card = Gtk::make_managed<Gtk::Label>(std::to_string(record));
                card->set_name("record_card");
                return card;
            },
            setup.withUpdater ? EntityListView<int>::ItemUpdater([this](Gtk::Widget& card, const int& record,
                                                                        vondi::EntityCardLayout layout) {
                // Refusing comes before the logging, so updated holds accepted records only. A
                // refused record is then logged by the builder, and layouts gets one entry for
                // each card either way.
                if (record % 10 == 7) return false;
                updated.push_back(record);
                layouts.push_back(layout);
                dynamic_cast<Gtk::Label&>(card).set_text(std::to_string(record));
                return true;
            })
                              : EntityListView<int>::ItemUpdater()));
        // On a second build() within a test this assignment destroys the former window together
        // with its managed view, so a reference returned earlier must not be used afterwards.
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(setup.width, 700);
        window->add(*view);
        window->show_all();
        // The window gets its size through events, not at once, and the view mode depends on the
        // width. Waiting here lets the tests read a settled layout.
        testing_support::pumpUntil([&] { return window->get_allocated_width() == setup.width; });
        testing_support::pumpUntilIdle();
        return *view;
    }

    // Visible on screen: the widget and every ancestor shown.
    static bool showing(Gtk::Widget* widget) { return widget && widget->is_visible() && widget->get_mapped(); }
    std::vector<std::string> cardTexts(Gtk::Widget& root) {
        std::vector<std::string> out;
        for (Gtk::Widget* card : testing_support::findAllByName(root, "record_card")) {
            if (showing(card)) out.push_back(dynamic_cast<Gtk::Label*>(card)->get_text());
        }
        return out;
    }
    std::string labelOf(Gtk::Widget& root, const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, name));
        return label && showing(label) ? std::string(label->get_text()) : std::string("<none>");
    }
    // The colour is read from the style class derived from it, so this holds only while the view
    // names its ink classes with the same prefix.
    bool inked(Gtk::Widget& root, const char* name, vondi::Argb color) {
        Gtk::Widget* part = testing_support::findByName(root, name);
        return part && part->get_style_context()->has_class(vondi::colorClass("entity-list-ink", color));
    }
    // Null when no button carries that number, as when all records fit on one page and no
    // pagination is made.
    Gtk::Widget* pageButton(Gtk::Widget& root, const std::string& number) {
        for (Gtk::Widget* widget : testing_support::findAllByName(root, "entity_pagination_page")) {
            if (dynamic_cast<Gtk::Button*>(widget)->get_label() == number) return widget;
        }
        return nullptr;
    }

    // Declared before scope and window, so it is destroyed after them.
    engine::ProviderContainer container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    engine::Completer<void> refreshDone;
    int refreshes = 0;
    std::vector<int> built;
    std::vector<int> updated;
    std::vector<vondi::EntityCardLayout> layouts;
};

TEST_F(EntityListViewTest, BodyShowsWhatTheItemsCarry) {
    const std::string none = "<none>";
    // One row of the table: the items and options given, then what must be on screen. The name in
    // what is also compared further down to pick the one case that offers the add button.
    struct Case {
        const char* what;
        Items items;
        bool withRefresh;
        bool isFiltered;
        bool spinner;
        std::string title;
        std::string text;
        bool retry;
        bool error;
        std::vector<std::string> cards;
        bool footer;
    };
    const std::vector<std::string> three = {"0", "1", "2"};
    // The tags must appear literally. If the view took the message for markup, get_text() would
    // return it without them and the comparison would fail.
    const std::string kept = "HTTP 500: <b>not</b> markup";
    // The rows fix an order of precedence: records, once there, win over a reload in progress and
    // over a failed reload, so neither spinner nor error replaces them. The footer comes with
    // data, even empty data, but not with a first load or a failure without records.
    const std::vector<Case> cases = {
        {"first load", Items::loading(), true, false, true, none, none, false, false, {}, false},
        {"failed", failed(kept), true, false, false, "Could not load properties", kept, true, true, {}, false},
        {"failed, no reload", failed(kept), false, false, false, "Could not load properties", kept, false, true, {}, false},
        {"reloading", Items::data(records(3)).asLoading(), true, false, false, none, none, false, false, three, true},
        {"failed reload", failed(kept).copyWithPrevious(Items::data(records(3))), true, false, false, none, none, false,
         false, three, true},
        {"empty, filtered", Items::data({}), true, true, false, "No properties match your search or filters", none,
         false, false, {}, true},
        {"empty", Items::data({}), true, false, false, "No properties yet", "Add your first property.", false, false, {},
         true},
        {"records, filtered", Items::data(records(3)), true, true, false, none, none, false, false, three, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one fixture, so the count of an earlier retry would otherwise carry over.
        refreshes = 0;
        auto& view = build({.items = c.items, .withRefresh = c.withRefresh, .isFiltered = c.isFiltered});
        EXPECT_EQ(showing(testing_support::findByName(view, "entity_list_spinner")), c.spinner);
        if (c.spinner) {
            // The first load's indicator stands outside the scrolling body.
            EXPECT_FALSE(showing(testing_support::findByName(view, "entity_list_body")));
        }
        EXPECT_EQ(labelOf(view, "entity_list_message_title"), c.title);
        EXPECT_EQ(labelOf(view, "entity_list_message_text"), c.text);
        EXPECT_EQ(cardTexts(view), c.cards);
        EXPECT_EQ(showing(testing_support::findByName(view, "list_footer")), c.footer);
        auto* retry = testing_support::findByName(view, "entity_list_retry");
        EXPECT_EQ(showing(retry), c.retry);
        if (c.retry) {
            EXPECT_EQ(labelOf(*retry, "entity_list_retry_label"), "Retry");
            EXPECT_TRUE(retry->get_style_context()->has_class("filled"));
            testing_support::tap(*retry);
            EXPECT_EQ(refreshes, 1);
        }
        if (c.title != none) {
            const auto& scheme = vondi::appThemeOf(view).colorScheme;
            // Only failures use the error colour; both empty messages use the muted one at 0.7
            // opacity.
            const vondi::Argb ink = c.error ? scheme.error : vondi::withOpacity(scheme.onSurfaceVariant, 0.7);
            EXPECT_TRUE(inked(view, "entity_list_message_icon", ink));
            EXPECT_TRUE(inked(view, "entity_list_message_title", ink));
        }
        // A filtered list that is empty must not offer the button, since records may exist outside
        // the filter. The conversion to std::string makes this compare text rather than pointers.
        const bool action = std::string(c.what) == "empty";
        EXPECT_EQ(showing(testing_support::findByName(view, "add_property")), action);
    }
}

TEST_F(EntityListViewTest, PagesOf24AndOnlyThePageOnScreenIsBuilt) {
    auto& one = build({.items = Items::data(records(24))});
    EXPECT_EQ(cardTexts(one).size(), 24u);
    // Exactly 24 records still fill a single page, so no pagination may appear.
    EXPECT_EQ(testing_support::findByName(one, "entity_pagination"), nullptr);

    built.clear();
    auto& two = build({.items = Items::data(records(25))});
    // The 25th record belongs to page 2 and must not be built before that page is opened.
    EXPECT_EQ(built.size(), 24u);
    ASSERT_NE(pageButton(two, "2"), nullptr);
    testing_support::tap(*pageButton(two, "2"));
    // Page 2 starts at index 24, which is also the last of 25 records, so it holds a single card.
    EXPECT_EQ(cardTexts(two), std::vector<std::string>{"24"});
    EXPECT_EQ(two.page(), 2);

    auto& none = build({.items = Items::data({})});
    EXPECT_EQ(testing_support::findByName(none, "entity_pagination"), nullptr);
    EXPECT_EQ(labelOf(none, "entity_list_message_title"), "No properties yet");
}

TEST_F(EntityListViewTest, PageStaysThroughReloadsAndResetsOnANewCount) {
    auto& view = build({.items = Items::data(records(100))});
    testing_support::tap(*pageButton(view, "4"));
    ASSERT_EQ(cardTexts(view).front(), "72");

    // As many records again: the page stays.
    view.setItems(Items::data(records(100)));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view.page(), 4);
    EXPECT_EQ(cardTexts(view).front(), "72");

    // A search down to 30: the first page.
    view.setItems(Items::data(records(30)));
    testing_support::pumpUntilIdle();
    // The count went from 100 to 30, and that change sends the view back to page 1, although 30
    // records still have a second page.
    EXPECT_EQ(view.page(), 1);
    EXPECT_EQ(cardTexts(view).front(), "0");

    // A load from nothing leaves the stored page; beyond the count it is clamped on screen only.
    testing_support::tap(*pageButton(view, "2"));
    // Loading without previous data takes the count away, so the 100 records that follow are not
    // seen as a change from 30 and the page is not reset.
    view.setItems(Items::loading());
    view.setItems(Items::data(records(100)));
    testing_support::tap(*pageButton(view, "5"));
    view.setItems(Items::loading());
    view.setItems(Items::data(records(30)));
    testing_support::pumpUntilIdle();
    // 30 records make two pages, so the stored page 5 is shown as page 2, whose first record is
    // 24. page() keeps the stored value and shownPage() gives the clamped one.
    EXPECT_EQ(view.page(), 5);
    EXPECT_EQ(view.shownPage(), 2);
    EXPECT_EQ(cardTexts(view).front(), "24");
    testing_support::tap(*pageButton(view, "1"));
    EXPECT_EQ(view.page(), 1);

    // The other inputs leave the cards as they were.
    for (Gtk::Widget* card : testing_support::findAllByName(view, "record_card")) testing_support::markWidget(*card, "kept");
    // Cleared after marking, so an empty log together with the marks proves that the very same
    // widgets stayed on screen.
    built.clear();
    view.setIsFiltered(true);
    auto* footer = Gtk::make_managed<Gtk::Label>("new footer");
    footer->set_name("new_footer");
    view.setFooter(footer);
    view.setFooter(footer);  // the same one again stays
    // The empty state is not visible while there are records, so replacing it must not touch the
    // cards.
    view.setEmptyState({"inbox", "Nothing", "", {}});
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(built.empty());
    auto cards = testing_support::findAllByName(view, "record_card");
    ASSERT_EQ(cards.size(), 24u);
    for (Gtk::Widget* card : cards) EXPECT_TRUE(testing_support::hasMark(*card, "kept"));
    EXPECT_TRUE(showing(testing_support::findByName(view, "new_footer")));
    EXPECT_EQ(testing_support::findByName(view, "list_footer"), nullptr);
}

// Like records() but starting at from, so that new records differ from those already shown. A run
// of ten holds exactly one number ending in 7, the one the updater refuses.
std::vector<int> numbers(int from, int count) {
    std::vector<int> out(count);
    for (int i = 0; i < count; ++i) out[i] = from + i;
    return out;
}

// Follows the same cards through a shorter list, a longer one and a page change, once as a list
// and once as a grid. Marks set on the widgets before each step show which of them survived it.
TEST_F(EntityListViewTest, AnUpdaterShowsNewRecordsInTheCardsOnScreen) {
    for (int width : {900, 1280}) {
        SCOPED_TRACE(width);
        // A stored pick would override the width, and this test relies on the width alone to
        // choose the mode.
        container.read(vondi::entityViewModeProvider("properties").notifier())->setState(std::nullopt);
        auto& view = build({.items = Items::data(records(30)), .width = width, .withUpdater = true});
        const bool grid = view.collection()->mode() == EntityViewMode::grid;
        EXPECT_EQ(grid, width == 1280);
        // The record shown in the card of each place on the page, in order.
        const auto shown = [&] {
            std::vector<int> out;
            auto* cells = dynamic_cast<Gtk::Grid*>(testing_support::findByName(view, "entity_collection_grid"));
            auto* rows = dynamic_cast<Gtk::Box*>(testing_support::findByName(view, "entity_collection_list"));
            const int columns = view.collection()->columns();
            for (int i = 0;; ++i) {
                Gtk::Widget* card = nullptr;
                if (grid) {
                    // Places run row by row: with 3 columns, place 4 is column 1 of row 1.
                    card = cells->get_child_at(i % columns, i / columns);
                } else {
                    const auto children = rows->get_children();
                    card = i < static_cast<int>(children.size()) ? children[i] : nullptr;
                }
                // Stops at the first place without a visible card, so a gap in the middle shortens
                // the result and fails the comparison.
                if (!card || card->get_name() != "record_card" || !showing(card)) return out;
                out.push_back(std::stoi(dynamic_cast<Gtk::Label*>(card)->get_text()));
            }
        };
        // Counts marked cards still in the view; a card built after the last markAll() has no
        // mark.
        const auto kept = [&] {
            int n = 0;
            for (Gtk::Widget* card : testing_support::findAllByName(view, "record_card")) n += testing_support::hasMark(*card, "kept");
            return n;
        };
        const auto markAll = [&] {
            for (Gtk::Widget* card : testing_support::findAllByName(view, "record_card")) testing_support::markWidget(*card, "kept");
        };
        const auto layout = grid ? vondi::EntityCardLayout::grid : vondi::EntityCardLayout::list;

        // Fewer records (a search): the first cards show them, one refused is built anew, the rest go.
        markAll();
        built.clear();
        updated.clear();
        layouts.clear();
        view.setItems(Items::data(numbers(100, 10)));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(shown(), numbers(100, 10));
        // Of 100 to 109 only 107 is refused, so one card is built and the other nine are reused.
        EXPECT_EQ(built, std::vector<int>{107});
        EXPECT_EQ(updated.size(), 9u);
        // Built or shown, every card in the layout of the mode on screen.
        EXPECT_EQ(layouts, std::vector<vondi::EntityCardLayout>(10, layout));
        EXPECT_EQ(kept(), 9);
        EXPECT_EQ(testing_support::findAllByName(view, "record_card").size(), 10u);

        // More again: those ten show the first ten, the others are built.
        markAll();
        built.clear();
        view.setItems(Items::data(numbers(200, 30)));
        testing_support::pumpUntilIdle();
        // Only the first 24 of the 30 records fit on the page.
        EXPECT_EQ(shown(), numbers(200, 24));
        EXPECT_EQ(kept(), 9);
        // One card replaces the refused 207 and 14 more fill the places from 210 to 223: 24 - 10 +
        // 1 = 15. Record 217 needs a new card anyway, so its ending makes no difference.
        EXPECT_EQ(built.size(), 15u);

        // Another page: the same cards show its six records.
        markAll();
        built.clear();
        testing_support::tap(*pageButton(view, "2"));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(shown(), numbers(224, 6));
        // Page 2 holds 224 to 229. Five of these go into cards from page 1, 227 is refused and
        // built, and the remaining cards are removed.
        EXPECT_EQ(built, std::vector<int>{227});
        EXPECT_EQ(kept(), 5);
        EXPECT_EQ(testing_support::findAllByName(view, "record_card").size(), 6u);
    }
}

TEST_F(EntityListViewTest, ViewModeFollowsTheWindowAndTheStoredPick) {
    auto stored = container.read(vondi::entityViewModeProvider("properties").notifier());
    struct Case {
        int width;
        std::optional<EntityViewMode> stored;
        EntityViewMode shown;
    };
    // The rows sit on the edges: at 767 the list wins even over a stored grid, at 768 the default
    // is still the list, and at 1024 it becomes the grid unless a list was picked.
    for (const Case& c : {Case{767, EntityViewMode::grid, EntityViewMode::list}, Case{768, std::nullopt, EntityViewMode::list},
                          Case{1024, std::nullopt, EntityViewMode::grid}, Case{1024, EntityViewMode::list, EntityViewMode::list}}) {
        SCOPED_TRACE(c.width);
        stored->setState(c.stored);
        // Cleared only after the pick is stored, because the view of the previous case is still in
        // its window at that point and must not add to this count.
        layouts.clear();
        auto& view = build({.items = Items::data(records(3)), .width = c.width});
        ASSERT_NE(view.collection(), nullptr);
        EXPECT_EQ(view.collection()->mode(), c.shown);
        // Built once, in the mode shown.
        EXPECT_EQ(layouts, std::vector<vondi::EntityCardLayout>(3, c.shown == EntityViewMode::grid
                                                                      ? vondi::EntityCardLayout::grid
                                                                      : vondi::EntityCardLayout::list));
    }
    // The pick of the last case outlives its view; a pick redraws, a narrow window lists.
    auto& again = build({.items = Items::data(records(3)), .width = 1280});
    // At 1280 the default would be the grid, so a list here can come only from the stored pick.
    EXPECT_EQ(again.collection()->mode(), EntityViewMode::list);
    stored->setState(EntityViewMode::grid);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(again.collection()->mode(), EntityViewMode::grid);
    window->resize(700, 700);
    // The stored pick is still the grid, so the width alone causes this change. The resize arrives
    // through events, hence the wait.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return again.collection()->mode() == EntityViewMode::list; }));
}

TEST_F(EntityListViewTest, CardsAreMadeInTheThemeOfTheList) {
    const auto dark = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::cupertino, 1.0);
    std::vector<vondi::Argb> surfaces;
    vondi::EntityListViewOptions options;
    options.viewModeKey = "properties";
    auto* view = Gtk::manage(new EntityListView<int>(
        scope->ref(), std::move(options), Items::data(records(2)), [&](Gtk::Widget&, const int&, vondi::EntityCardLayout) {
            auto* card = Gtk::make_managed<Gtk::Label>("card");
            // The card has no parent yet, so its own ancestors cannot supply the theme; the view
            // has to make it available while the builder runs.
            surfaces.push_back(vondi::appThemeOf(*card).colorScheme.surface);
            return card;
        }));
    window = std::make_unique<Gtk::Window>();
    // The view already exists here but was not yet in a window. Cards made before this point would
    // miss the dark theme, and the check for exactly two dark surfaces would fail.
    vondi::provideAppTheme(*window, dark);
    window->add(*view);
    window->show_all();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(surfaces, std::vector<vondi::Argb>(2, dark.colorScheme.surface));
    Gtk::Label outside("outside");
    // Guards the check above: if a widget outside the window had the same surface colour, the
    // match would prove nothing.
    EXPECT_NE(dark.colorScheme.surface, vondi::appThemeOf(outside).colorScheme.surface);
}

TEST_F(EntityListViewTest, APullPastTheTopRefreshesOnceUntilDone) {
    for (bool withRefresh : {true, false}) {
        SCOPED_TRACE(withRefresh);
        refreshes = 0;
        // The first pass completes its completer, so each pass needs a fresh one to keep its
        // refresh pending.
        refreshDone = engine::Completer<void>();
        auto& view = build({.items = Items::data(records(3)), .withRefresh = withRefresh});
        auto* body = testing_support::findByName(view, "entity_list_body");
        auto input = testing_support::InputDriver::of(view);
        // Three pulls in a row while the first refresh is still pending, so the count of one shows
        // that the later pulls start nothing.
        for (int pull = 0; pull < 3; ++pull) input.scroll(input.at(*body), 0, -5);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(refreshes, withRefresh ? 1 : 0);
        EXPECT_EQ(view.refreshing(), withRefresh);
        EXPECT_EQ(showing(testing_support::findByName(view, "entity_list_refresh_indicator")), withRefresh);
        if (!withRefresh) continue;
        refreshDone.complete();
        // The end of the refresh reaches the view through the event loop, so the flag is awaited
        // rather than read at once.
        ASSERT_TRUE(testing_support::pumpUntil([&] { return !view.refreshing(); }));
        EXPECT_FALSE(showing(testing_support::findByName(view, "entity_list_refresh_indicator")));
    }
}

}  // namespace
