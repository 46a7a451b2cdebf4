/*
 * Checks an entity card and the small widgets it is built from (pills, facts, dates, initial
 * badge, drawn text) by building them in real GTK windows and reading back names, boxes and
 * painted pixels. Time comes from a virtual clock set to noon on 12 March 2026 with the local zone
 * forced to UTC, so relative texts such as "Yesterday" have one right answer. Card tests fill an
 * options value, pass it to the fixture's show, which lays the card out at an exact width and lets
 * its shape settle, and then look parts up by widget name. The shape changes on an idle turn, so a
 * test that resizes a card has to wait and settle again before it measures. The date texts are
 * tested on their own, in a fixture that needs no display.
 */
#include "vondi_common/widgets/entity_list/entity_card.h"

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_card_dates.h"

#include <atkmm/object.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

using vondi::DateTime;
using vondi::EntityCard;
using vondi::EntityCardForm;
using vondi::EntityCardLayout;

// Microseconds, the unit of microsecondsSinceEpoch: 3,600 s times 1,000,000. Offsets passed to ago
// have to be in this unit too.
constexpr std::int64_t kHour = 3'600'000'000;
constexpr std::int64_t kDay = 24 * kHour;

// The virtual clock set to a wall time.
void setNow(engine::VirtualClock& clock, const DateTime& at) {
    // The clock is moved by a step rather than set, so the step is the target minus the clock's
    // present wall time, whatever time it started at.
    clock.advance(engine::Duration(at.microsecondsSinceEpoch() - clock.wallNowMicros()));
}

// Counts back from DateTime::now(), so it belongs after setNow. A negative argument gives a future
// time: -2 * kDay at noon on 12 March is noon on 14 March.
DateTime ago(std::int64_t micros) { return DateTime::fromMicrosecondsSinceEpoch(DateTime::now().microsecondsSinceEpoch() - micros); }

// Fixes the two things the date texts depend on, the present time and the local zone. It opens no
// window, so unlike the card fixture it has no display check.
class EntityCardDatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone is set through a static function and not on an object of this fixture, which is
        // why TearDown has to undo it for the tests that run afterwards.
        DateTime::setLocalTimeZoneForTesting("+00:00");
        setNow(*clock, DateTime::utc(2026, 3, 12, 12));
    }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
    // As a member it is in place before SetUp sets its time, and lasts until after TearDown.
    engine::ScopedVirtualClock clock;
};

TEST_F(EntityCardDatesTest, AgeTextsByWholeDays) {
    struct Case {
        std::int64_t ago;
        const char* text;
    };
    // Units change at 7, 30 and 365 whole days, and the count is rounded down: 20 days are 2
    // weeks, 29 days are 4 weeks, 364 days are 12 blocks of 30, and 400 days are 1 year. The rows
    // sit on both sides of each change. 23 hours back from noon is already the day before on the
    // calendar but still "Today", so elapsed time counts here, not midnights. A future time reads
    // "Today" as well.
    for (const Case& c : {Case{0, "Today"}, Case{23 * kHour, "Today"}, Case{3 * kDay, "3d"}, Case{6 * kDay, "6d"},
                          Case{7 * kDay, "1w"}, Case{20 * kDay, "2w"}, Case{29 * kDay, "4w"}, Case{30 * kDay, "1mo"},
                          Case{360 * kDay, "12mo"}, Case{364 * kDay, "12mo"}, Case{365 * kDay, "1y"},
                          Case{400 * kDay, "1y"}, Case{-2 * kDay, "Today"}}) {
        EXPECT_EQ(vondi::formatEntityCardAge(ago(c.ago)), c.text) << c.ago / kHour << " hours";
    }
}

TEST_F(EntityCardDatesTest, DateTextsByWholeDaysThenTheLocalCalendarDate) {
    struct Case {
        std::int64_t ago;
        const char* text;
    };
    // Here the words stop at 6 days. From 7 days on the text is day/month/year without leading
    // zeros, so 7 days before 12 March gives "5/3/2026". A future time gets its date too, where
    // the age text says "Today".
    for (const Case& c : {Case{0, "Today"}, Case{23 * kHour, "Today"}, Case{kDay, "Yesterday"}, Case{3 * kDay, "3d ago"},
                          Case{6 * kDay, "6d ago"}, Case{7 * kDay, "5/3/2026"}, Case{-2 * kDay, "14/3/2026"}}) {
        EXPECT_EQ(vondi::formatEntityCardDate(ago(c.ago)), c.text) << c.ago / kHour << " hours";
    }
    // Just before midnight UTC is already the next day ten hours ahead.
    const DateTime lateEvening = DateTime::utc(2026, 3, 4, 23, 30);
    // The time lies 7 days and 12.5 hours back, past the relative words, so the zone alone decides
    // the text. At +10:00 the same instant is 09:30 on 5 March.
    EXPECT_EQ(vondi::formatEntityCardDate(lateEvening), "4/3/2026");
    DateTime::setLocalTimeZoneForTesting("+10:00");
    EXPECT_EQ(vondi::formatEntityCardDate(lateEvening), "5/3/2026");
}

// Base for the tests that need real widgets. Each test shows one card at a time in window and
// reads it through card and the lookup helpers below.
class EntityCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but googletest still calls TearDown; window is
        // then null and resetting it does nothing.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        DateTime::setLocalTimeZoneForTesting("+00:00");
        setNow(*clock, DateTime::utc(2026, 3, 12, 12));
    }
    void TearDown() override {
        // The order matters: destroying the window can leave idle work queued, which is run here
        // while the virtual clock and the test zone still hold, and only then is the zone
        // released.
        window.reset();
        testing_support::pumpUntilIdle();
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
    }

    // One card's worth of content with every optional part a shape can show, except icon, leading
    // and facts. Each call makes new managed widgets, so a result can serve one card only. The
    // timestamp is one day back, which reads "Yesterday" as a date and "1d" as an age; the clock
    // must be set first. The two keys differ so that a test can tell which layout named the card.
    static vondi::EntityCardOptions options(EntityCardLayout layout, std::string description = "  Two floors, one roof.  ") {
        return {
            .listKey = "card_list",
            .gridKey = "card_grid",
            .title = "A rather long record title that ellipsizes",
            .accentColor = 0xFF3F51B5,
            .layout = layout,
            .description = std::move(description),
            .pills = {Gtk::manage(new vondi::EntityCardPill("Tender", 0xFF3F51B5))},
            .status = Gtk::manage(new vondi::EntityCardPill("Draft", 0xFF6B7280)),
            .timestamp = DateTime::now().subtract(engine::Duration(kDay)),
            .timestampLabel = "Updated",
            .trailing = named(Gtk::manage(new Gtk::Button("...")), "card_menu"),
        };
    }
    // Hands the widget back so that naming can be done inside an initializer, as for the trailing
    // button above.
    static Gtk::Widget* named(Gtk::Widget* widget, const char* name) {
        widget->set_name(name);
        return widget;
    }

    // The card laid out at width (and height, when given), its shape settled.
    EntityCard& show(vondi::EntityCardOptions options, int width, int height = -1) {
        // Destroys the previous card along with its window, so references and widget pointers from
        // an earlier show are dead from here on. The new options arrive by value with their
        // widgets already made, and are not touched by this.
        window.reset();
        testing_support::pumpUntilIdle();
        window = std::make_unique<Gtk::Window>();
        // A Gtk::Fixed gives its child the child's own minimum size and does not stretch it to the
        // window. The size request raises that minimum to width, which is how a test gets 299 or
        // 300 px exactly.
        auto* holder = Gtk::manage(new Gtk::Fixed());
        card = Gtk::manage(new EntityCard(std::move(options)));
        card->set_size_request(width, height);
        holder->put(*card, 0, 0);
        window->add(*holder);
        window->show_all();
        testing_support::pumpUntil([&] { return card->get_allocated_width() == width; });
        settle();
        return *card;
    }
    // The shape changes on the idle turn; its layout is done here rather than at the next frame.
    void settle() {
        // An idle turn may change the card's shape, and the new shape needs another layout, which
        // in turn may queue more idle work. Alternating the two for three rounds lets such a chain
        // run out before anything is measured.
        for (int round = 0; round < 3; ++round) {
            testing_support::pumpUntilIdle();
            // Laid out now rather than at the frame clock's next turn.
            Gtk::Allocation whole = window->get_allocation();
            // The box is the one the window already has, so its size stays put; the call is there
            // to pass the layout down to children with a resize queued.
            window->size_allocate(whole);
        }
        testing_support::pumpUntilIdle();
    }
    // Shorthand for tests that need nothing special in the options.
    EntityCard& show(EntityCardLayout layout, int width) { return show(options(layout), width); }

    // Searches inside the current card only. A part that the present shape leaves out is not
    // found, and the tests rely on that null to tell the shapes apart.
    Gtk::Widget* find(const char* name) { return testing_support::findByName(*card, name); }
    // Null both when the part is missing and when it is no Gtk::Label. The age is a real label,
    // while title and description are drawn texts and need drawn instead.
    Gtk::Label* label(const char* name) { return dynamic_cast<Gtk::Label*>(find(name)); }
    vondi::EntityCardText* drawn(const char* name) { return dynamic_cast<vondi::EntityCardText*>(find(name)); }
    // A missing part gives an empty box at 0, 0 instead of a crash, so a comparison of positions
    // fails in the ordinary way.
    Gdk::Rectangle at(const char* name) {
        Gtk::Widget* widget = find(name);
        return widget ? at(*widget) : Gdk::Rectangle();
    }
    // A widget's box in the card's coordinates.
    Gdk::Rectangle at(Gtk::Widget& widget) {
        int x = 0, y = 0;
        // A widget's allocation is relative to its GDK window and not to the card, so its own
        // origin is translated. Boxes of parts nested at different depths can then be compared
        // directly.
        widget.translate_coordinates(*card, 0, 0, x, y);
        return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
    }
    // 30 sentences of 32 characters, 960 in all: more than the line limits leave room for at the
    // widths tested, so the limit and not the text sets the number of lines.
    static std::string longText() {
        std::string text;
        for (int i = 0; i < 30; ++i) text += "Water came in through the roof. ";
        return text;
    }

    // Declared before window, and so destroyed after it: widgets still have the virtual clock
    // while they go.
    engine::ScopedVirtualClock clock;
    std::unique_ptr<Gtk::Window> window;
    // Not owned here. The card is managed by its container and dies with window, so this dangles
    // between window.reset() and the next assignment.
    EntityCard* card = nullptr;
};

TEST_F(EntityCardTest, FormFollowsTheWidthAtEachLayoutsBreakpoint) {
    struct Case {
        EntityCardLayout layout;
        int width;
        EntityCardForm form;
        const char* key;
        int descriptionLines;
    };
    // Two pairs one pixel apart: a tile turns rich at 300 px, a list card becomes a row at 680.
    // The widget name follows the layout asked for, not the shape, so a stacked list card is still
    // "card_list". The line limit belongs to the combination: a stacked card shows 2 description
    // lines in a grid but 1 in a list.
    for (const Case& c : {Case{EntityCardLayout::grid, 299, EntityCardForm::stacked, "card_grid", 2},
                          Case{EntityCardLayout::grid, 300, EntityCardForm::richGrid, "card_grid", 3},
                          Case{EntityCardLayout::list, 679, EntityCardForm::stacked, "card_list", 1},
                          Case{EntityCardLayout::list, 680, EntityCardForm::inlineRow, "card_list", 2}}) {
        SCOPED_TRACE(c.width);
        show(options(c.layout, longText()), c.width);
        EXPECT_EQ(card->form(), c.form);
        EXPECT_EQ(card->get_name(), c.key);
        auto* description = drawn("entity-card-description");
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->shownLayout()->get_line_count(), c.descriptionLines);
        // Drawn within what it was given, so nothing below is drawn over.
        int laidWidth = 0, laidHeight = 0;
        description->shownLayout()->get_pixel_size(laidWidth, laidHeight);
        EXPECT_LE(laidHeight, description->get_allocated_height());
        // Every part made it into the shape.
        for (const char* part : {"entity-card-title", "card_menu", "entity-card-pill"}) {
            EXPECT_NE(find(part), nullptr) << part;
        }
    }
}

TEST_F(EntityCardTest, ACardMovesItsOwnPartsWhenItsWidthCrossesTheBreakpoint) {
    show(EntityCardLayout::grid, 400);
    // Kept to compare addresses later. Equal pointers after both changes of shape show that the
    // card moves its title and menu between shapes and does not build new ones, so state held in a
    // caller's trailing widget survives.
    Gtk::Widget* title = find("entity-card-title");
    Gtk::Widget* menu = find("card_menu");
    card->set_size_request(250, -1);
    // A new size request takes effect through a layout and then an idle turn, so the form is
    // waited for first; settle then finishes the layout of the new shape.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return card->form() == EntityCardForm::stacked; }));
    settle();
    EXPECT_EQ(find("entity-card-title"), title);
    EXPECT_EQ(find("card_menu"), menu);
    // The date belongs to the rich tile and the age to the stacked card. One replaces the other,
    // and the way back at 400 px checks the reverse, so neither lingers.
    EXPECT_EQ(find("entity-card-date"), nullptr);
    ASSERT_NE(label("entity-card-age"), nullptr);
    card->set_size_request(400, -1);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return card->form() == EntityCardForm::richGrid; }));
    settle();
    EXPECT_EQ(find("entity-card-title"), title);
    ASSERT_NE(find("entity-card-date"), nullptr);
    EXPECT_EQ(label("entity-card-age"), nullptr);
}

// Put into a window already up and narrower than the row's breakpoint, a list
// card is stacked before its first layout, never laid out as a row first; a
// wider window leaves the choice to the allocation.
TEST_F(EntityCardTest, ACardPutIntoANarrowWindowIsStackedBeforeItsFirstLayout) {
    for (const int windowWidth : {600, 1200}) {
        SCOPED_TRACE(windowWidth);
        window.reset();
        testing_support::pumpUntilIdle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(windowWidth, 400);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window->add(*column);
        window->show_all();
        // The window has to have its real width before the card goes in, because that width is
        // what the card can go by ahead of its own first allocation.
        ASSERT_TRUE(testing_support::pumpUntil([&] { return window->get_allocated_width() == windowWidth; }));
        card = Gtk::manage(new EntityCard(options(EntityCardLayout::list)));
        std::vector<EntityCardForm> laidOutAs;
        // Connected before the card is packed, so the first allocation is recorded as well.
        // Checking the final form alone would miss a card that was laid out as a row and then
        // corrected itself.
        card->signal_size_allocate().connect([&](Gtk::Allocation&) { laidOutAs.push_back(card->form()); });
        column->pack_start(*card, false, false);
        card->show();
        settle();
        // Has to stop the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(laidOutAs.empty());
        // 600 is below the row's breakpoint and 1200 above it, so the first pass expects a stacked
        // card and the second a row.
        const auto expected = windowWidth < EntityCard::kInlineWidth ? EntityCardForm::stacked : EntityCardForm::inlineRow;
        EXPECT_EQ(laidOutAs.front(), expected);
        EXPECT_EQ(card->form(), expected);
    }
}

TEST_F(EntityCardTest, RichTileLaysOutItsHeadFactsAndBottomLine) {
    auto o = options(EntityCardLayout::grid);
    for (const char* text : {"3 bedrooms", "2 bathrooms", "Garage", "140 m2 of floor"}) {
        o.facts.push_back(Gtk::manage(new vondi::EntityCardFact(0xE087, text)));
    }
    // Taller than its content needs.
    show(std::move(o), 320, 400);
    // The boxes below are measured against the body and not the card, so the numbers leave out the
    // card's border.
    auto* body = find("entity-card-body");
    ASSERT_NE(body, nullptr);
    const Gdk::Rectangle whole = at(*body);
    const Gdk::Rectangle bar = card->accentBar();
    EXPECT_EQ(bar.get_x(), whole.get_x());
    EXPECT_EQ(bar.get_width(), 4);
    EXPECT_EQ(bar.get_y(), whole.get_y());
    // The bar runs the full height of the body. The forced 400 px make this differ from a bar that
    // is merely as tall as the content.
    EXPECT_EQ(bar.get_height(), whole.get_height());

    auto* title = drawn("entity-card-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->weight(), 700);
    EXPECT_LE(title->shownLayout()->get_line_count(), 2);
    // The title starts after the 4 px bar and 16 px of space, 20 px in from the body's edge; the
    // type pill further down lines up with it.
    EXPECT_EQ(at(*title).get_x(), whole.get_x() + 4 + 16);
    EXPECT_EQ(at(*title).get_y(), whole.get_y() + 16);
    auto* date = dynamic_cast<vondi::EntityCardDate*>(find("entity-card-date"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "Yesterday");
    EXPECT_FALSE(date->showsClock());
    // The tooltip joins the timestamp label and the date text with a space, "Updated" and
    // "Yesterday".
    EXPECT_EQ(date->get_tooltip_text(), "Updated Yesterday");

    // Facts flow 8 px apart in a row and 4 px between rows.
    auto facts = testing_support::findAllByName(*card, "entity-card-fact");
    // Stops the test on a wrong count, because the facts are read by index below.
    ASSERT_EQ(facts.size(), 4u);
    const auto first = at(*facts[0]), second = at(*facts[1]);
    EXPECT_EQ(second.get_x(), first.get_x() + first.get_width() + 8);
    EXPECT_EQ(second.get_y(), first.get_y());
    const auto last = at(*facts[3]);
    EXPECT_GT(last.get_y(), first.get_y());
    // The fourth fact is exactly one fact height plus the 4 px gap below the first, so the four
    // facts take two rows and not three.
    EXPECT_EQ(last.get_y(), first.get_y() + first.get_height() + 4);

    // The status pill at the bottom right, 16 px in; the pill at the left.
    const auto status = at("entity-card-pill");
    auto pills = testing_support::findAllByName(*card, "entity-card-pill");
    // Type pill and status pill share one widget name; they are told apart by their order in the
    // tree, the type pill first.
    ASSERT_EQ(pills.size(), 2u);
    const auto typePill = at(*pills[0]), statusPill = at(*pills[1]);
    EXPECT_EQ(typePill.get_x(), whole.get_x() + 20);
    EXPECT_EQ(statusPill.get_x() + statusPill.get_width(), whole.get_x() + whole.get_width() - 16);
    EXPECT_EQ(statusPill.get_y() + statusPill.get_height(), whole.get_y() + whole.get_height() - 16);
    (void)status;
}

TEST_F(EntityCardTest, StackedCardKeepsItsInnerSpaceAndShowsTheAge) {
    for (bool withMenu : {true, false}) {
        SCOPED_TRACE(withMenu);
        auto o = options(EntityCardLayout::list);
        if (!withMenu) {
            // The button was made with Gtk::manage but has no container yet, so nothing else would
            // free it. The pointer is cleared as well, because the card would otherwise be handed
            // a deleted widget.
            delete o.trailing;
            o.trailing = nullptr;
        }
        show(std::move(o), 500);
        ASSERT_EQ(card->form(), EntityCardForm::stacked);
        auto* surface = card->get_child();
        auto* body = find("entity-card-body");
        // The decoration may have no border, which counts as 0. Its width is taken off below so
        // that the expected numbers are the inner space alone.
        const int border = static_cast<int>(card->decoration().border ? card->decoration().border->width : 0);
        const auto inner = at(*surface), content = at(*body);
        EXPECT_EQ(content.get_x() - inner.get_x() - border, 12);
        // The top space is 8 px with a menu and 12 without one; the other three sides are the same
        // in both passes.
        EXPECT_EQ(content.get_y() - inner.get_y() - border, withMenu ? 8 : 12);
        EXPECT_EQ(inner.get_x() + inner.get_width() - border - (content.get_x() + content.get_width()), 4);
        EXPECT_EQ(inner.get_y() + inner.get_height() - border - (content.get_y() + content.get_height()), 12);
        const auto bar = card->accentBar();
        // In the stacked card the bar starts 4 px below the content's top but still ends level
        // with its bottom, unlike the rich tile, where it spans the whole body.
        EXPECT_EQ(bar.get_y(), content.get_y() + 4);
        EXPECT_EQ(bar.get_y() + bar.get_height(), content.get_y() + content.get_height());
        EXPECT_EQ(bar.get_width(), 4);
        auto* age = label("entity-card-age");
        ASSERT_NE(age, nullptr);
        // The label has the short age, while its tooltip has the longer date text for the same
        // timestamp.
        EXPECT_EQ(age->get_text(), "1d");
        EXPECT_EQ(age->get_tooltip_text(), "Updated Yesterday");
    }
}

// A title that wraps to two lines gets their height, and the line below starts under it,
// in the stacked list card (which starts as a row and changes shape) and in the tiles.
TEST_F(EntityCardTest, ATwoLineTitleTakesTwoLinesAndPushesTheRestDown) {
    // Widths are chosen by breakpoint: 420 is under the list's 680, 250 under the tile's 300 and
    // 330 over it.
    const struct {
        EntityCardLayout layout;
        int width;
        EntityCardForm form;
    } cases[] = {{EntityCardLayout::list, 420, EntityCardForm::stacked},
                 {EntityCardLayout::grid, 250, EntityCardForm::stacked},
                 {EntityCardLayout::grid, 330, EntityCardForm::richGrid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto o = options(c.layout);
        o.title = "Kitchen and laundry walkthrough with the owners and the plumber";
        show(std::move(o), c.width);
        ASSERT_EQ(card->form(), c.form);
        auto* title = drawn("entity-card-title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->shownLayout()->get_line_count(), 2);
        int textWidth = 0, textHeight = 0;
        title->shownLayout()->get_pixel_size(textWidth, textHeight);
        const auto head = at(*title);
        // The height given must hold both drawn lines. A height worked out for one line, for
        // instance before the change of shape, would let the second line run into the description.
        EXPECT_GE(head.get_height(), textHeight);
        const auto below = at("entity-card-description");
        EXPECT_GE(below.get_y(), head.get_y() + head.get_height());
    }
}

TEST_F(EntityCardTest, ListRowEndsWithTheTimePillsStatusAndMenuOrSpace) {
    for (bool withMenu : {true, false}) {
        SCOPED_TRACE(withMenu);
        auto o = options(EntityCardLayout::list);
        if (!withMenu) {
            delete o.trailing;
            o.trailing = nullptr;
        }
        show(std::move(o), 900);
        ASSERT_EQ(card->form(), EntityCardForm::inlineRow);
        const auto bar = card->accentBar();
        EXPECT_EQ(bar.get_height(), 48);
        EXPECT_EQ(bar.get_width(), 4);
        auto* time = dynamic_cast<vondi::EntityCardDate*>(find("entity-card-date"));
        ASSERT_NE(time, nullptr);
        const auto slot = at(*time);
        // The time has a slot of a set width, and text and clock are placed inside it from the
        // right.
        EXPECT_EQ(slot.get_width(), 110);
        EXPECT_TRUE(time->showsClock());
        EXPECT_EQ(time->text(), "Yesterday");
        EXPECT_EQ(time->get_tooltip_text(), "Updated Yesterday");
        // The text at the slot's right end, the clock 4 px before it.
        const auto date = time->textPlace(), clockIcon = time->clockPlace();
        EXPECT_EQ(date.get_x() + date.get_width(), slot.get_width());
        EXPECT_GT(date.get_width(), 0);
        EXPECT_EQ(clockIcon.get_x() + clockIcon.get_width() + 4, date.get_x());
        auto pills = testing_support::findAllByName(*card, "entity-card-pill");
        ASSERT_EQ(pills.size(), 2u);
        const auto pill = at(*pills[0]), status = at(*pills[1]);
        // Gaps from left to right: 12 px from the time slot to the first pill, 4 px between pills,
        // none before the menu. Without a menu, 8 px of space end the row instead.
        EXPECT_EQ(pill.get_x(), slot.get_x() + slot.get_width() + 12);
        EXPECT_EQ(status.get_x(), pill.get_x() + pill.get_width() + 4);
        const auto content = at(*find("entity-card-body"));
        const int end = content.get_x() + content.get_width();
        if (withMenu) {
            const auto menu = at("card_menu");
            EXPECT_EQ(menu.get_x(), status.get_x() + status.get_width());
            EXPECT_EQ(menu.get_x() + menu.get_width(), end);
        } else {
            EXPECT_EQ(status.get_x() + status.get_width() + 8, end);
        }
    }
}

TEST_F(EntityCardTest, LeadingIconDescriptionTapAndSelection) {
    // Neither icon nor leading: the title starts right after the bar's space.
    auto plain = options(EntityCardLayout::grid, " \t ");
    bool tapped = false;
    show(std::move(plain), 320);
    EXPECT_EQ(find("entity-card-icon"), nullptr);
    EXPECT_EQ(find("entity-card-description"), nullptr);
    EXPECT_EQ(at("entity-card-title").get_x(), at(*find("entity-card-body")).get_x() + 20);
    // Without onTap nothing answers a press.
    EXPECT_FALSE(card->get_can_focus());
    testing_support::tap(*find("entity-card-title"));

    auto withIcon = options(EntityCardLayout::grid);
    withIcon.icon = 0xE087;
    withIcon.leadingTooltip = "Residential";
    withIcon.onTap = [&] { tapped = true; };
    show(std::move(withIcon), 320);
    auto* icon = find("entity-card-icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->get_tooltip_text(), "Residential");
    EXPECT_EQ(at("entity-card-title").get_x(), at(*icon).get_x() + icon->get_allocated_width() + 8);
    // The tap lands on the title, a part inside the card, and still has to reach the card's onTap.
    testing_support::tap(*find("entity-card-title"));
    EXPECT_TRUE(tapped);
    EXPECT_EQ(card->decoration(), vondi::dec(*card)->card());

    auto withLeading = options(EntityCardLayout::grid);
    // Icon and leading are both set here on purpose: the leading widget wins and the icon is not
    // built.
    withLeading.icon = 0xE087;
    withLeading.leading = Gtk::manage(new vondi::EntityCardInitialBadge("ann", "Owner: ann"));
    withLeading.selected = true;
    show(std::move(withLeading), 320);
    EXPECT_EQ(find("entity-card-icon"), nullptr);
    EXPECT_NE(find("entity-card-initial-badge"), nullptr);
    EXPECT_EQ(card->decoration(), vondi::dec(*card)->cardSelected());
    // The accent bar is drawn in its colour inside the selected border.
    const auto bar = card->accentBar();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, card->get_allocated_width(), card->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(card->gobj()), cr->cobj());
    surface->flush();
    // Address of one pixel: row times stride, then 4 bytes per pixel. The row is halfway down the
    // bar and the column 2 px into its 4, well away from corners and edges.
    const unsigned char* px =
        surface->get_data() + (bar.get_y() + bar.get_height() / 2) * surface->get_stride() + 4 * (bar.get_x() + 2);
    // On a little-endian machine an ARGB32 pixel lies in memory as B, G, R, A, so the bytes are
    // put together in reverse. The accent is opaque, so premultiplying leaves its colour as it is.
    EXPECT_EQ((px[2] << 16) | (px[1] << 8) | px[0], 0x3F51B5);
    // Its top end follows the card's rounded corner.
    const unsigned char* corner = surface->get_data() + bar.get_y() * surface->get_stride() + 4 * bar.get_x();
    EXPECT_NE((corner[2] << 16) | (corner[1] << 8) | corner[0], 0x3F51B5);
}

TEST_F(EntityCardTest, PillWithLeadingShowsItOnATwelvePercentFill) {
    Gtk::OffscreenWindow holder;
    auto* spinner = named(Gtk::manage(new Gtk::Spinner()), "pill_spinner");
    auto* pill = Gtk::manage(new vondi::EntityCardPill("Uploading", 0xFF0000FF, 0xE087, spinner));
    holder.add(*pill);
    holder.show_all();
    testing_support::pumpUntilIdle();
    // An icon was passed along with the spinner; the leading widget takes its place.
    EXPECT_FALSE(pill->showsIcon());
    EXPECT_EQ(testing_support::findByName(*pill, "pill_spinner"), spinner);
    EXPECT_EQ(spinner->get_allocation().get_x() - pill->get_allocation().get_x(), 8);
    // The pill alone on a clear surface: a pixel of its inner space, halfway down.
    const int w = pill->get_allocated_width(), h = pill->get_allocated_height();
    // A new image surface starts out fully transparent, so the alpha read below comes from the
    // pill's fill alone and not from a window background.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(pill->gobj()), cr->cobj());
    surface->flush();
    // Column 4 (times 4 bytes) lies in the 8 px of space before the spinner, so neither spinner
    // nor label can colour it.
    const unsigned char* px = surface->get_data() + (h / 2) * surface->get_stride() + 4 * 4;
    // Premultiplied B, G, R, A: blue at 12 % (31 of 255).
    EXPECT_NEAR(px[3], 31, 2);
    EXPECT_NEAR(px[0], 31, 2);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);

    // The label is painted in the pill's colour past the spinner.
    int inked = 0;
    // Starts past the spinner so that its own strokes are not counted as label.
    for (int x = 8 + spinner->get_allocated_width(); x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const unsigned char* at = surface->get_data() + y * surface->get_stride() + 4 * x;
            // The fill's alpha is only about 31, so a limit of 200 leaves just the strokes of the
            // text.
            if (at[3] > 200 && at[0] > 150 && at[1] == 0 && at[2] == 0) ++inked;
        }
    }
    EXPECT_GT(inked, 10);

    // Short of room, a label of several words wraps instead of widening its pill.
    Gtk::OffscreenWindow narrow;
    auto* fixed = Gtk::manage(new Gtk::Fixed());
    auto* wide = Gtk::manage(new vondi::EntityCardPill("Damage & Maintenance", 0xFFFF5722));
    wide->set_size_request(110, -1);
    fixed->put(*wide, 0, 0);
    narrow.add(*fixed);
    narrow.show_all();
    // GTK reports a width of 1 until a widget has had its first allocation.
    testing_support::pumpUntil([&] { return wide->get_allocated_width() > 1; });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(wide->get_allocated_width(), 110);
    EXPECT_GT(wide->shownLines(), 1);
    // Its fill covers the taller pill, wrapped lines and all.
    int oneLine = 0, natural = 0;
    // The same pill with no width set on it gives the height to compare with; the wrapped one has
    // to be taller.
    Gtk::OffscreenWindow roomy;
    auto* alone = Gtk::manage(new vondi::EntityCardPill("Damage & Maintenance", 0xFFFF5722));
    roomy.add(*alone);
    roomy.show_all();
    // The call fills in both a minimum and a natural height; the minimum is the one used.
    alone->get_preferred_height(oneLine, natural);
    EXPECT_EQ(alone->label(), "Damage & Maintenance");
    EXPECT_GT(wide->get_allocated_height(), oneLine);
}

// A drawn title or description takes the place, lines and pixels of the label it
// replaced, and is read aloud as its text, at a width it fits, wraps or is cut at.
TEST_F(EntityCardTest, ADrawnTextLooksAndMeasuresAsTheLabelItReplaced) {
    struct Case {
        const char* text;
        int lines;  // 0: one cut line
        int width;
    };
    const std::string long_ = "Storm damage to the roof, gutters and the north-facing windows.";
    // The long text is laid out under limits of 3, 2, 1 and 0 lines, where 0 turns wrapping off
    // and cuts the text at the end of its one line. The row with tags checks that markup is shown
    // as plain characters.
    for (const Case& c : {Case{"14 Elm Street", 2, 300}, Case{long_.c_str(), 3, 180}, Case{long_.c_str(), 2, 120},
                          Case{long_.c_str(), 1, 150}, Case{long_.c_str(), 0, 140}, Case{"<b>Walk</b> & talk", 2, 200}}) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.lines) + " at " + std::to_string(c.width));
        Gtk::OffscreenWindow holder;
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        const vondi::TextStyle style{.fontSize = 13};
        auto* label = Gtk::manage(new Gtk::Label(c.text));
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_line_wrap(c.lines > 0);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // -1 is GTK's value for no line limit, which goes with wrapping being off.
        label->set_lines(c.lines > 0 ? c.lines : -1);
        vondi::setEntityCardTextStyle(*label, style, 700, 0xFF3F51B5, 1.25);
        auto* drawn = Gtk::manage(new vondi::EntityCardText(c.text));
        drawn->setLook(style, 700, 0xFF3F51B5, 1.25);
        drawn->setLines(c.lines);
        for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(label), static_cast<Gtk::Widget*>(drawn)}) {
            w->set_size_request(c.width, -1);
            // Start alignment keeps the column from stretching either widget to its own width.
            w->set_halign(Gtk::ALIGN_START);
            column->pack_start(*w, false, false);
        }
        holder.add(*column);
        holder.show_all();
        testing_support::pumpUntil([&] { return drawn->get_allocated_width() == c.width; });
        testing_support::pumpUntilIdle();
        EXPECT_EQ(drawn->get_allocated_height(), label->get_allocated_height());
        EXPECT_EQ(drawn->shownLayout()->get_line_count(), label->get_layout()->get_line_count());
        EXPECT_EQ(drawn->get_accessible()->get_name(), c.text);
        // Both painted on clear surfaces of the same size: the same pixels.
        const int w = c.width, h = label->get_allocated_height();
        const auto paint = [&](Gtk::Widget& widget) {
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
            surface->flush();
            return surface;
        };
        const auto want = paint(*label), got = paint(*drawn);
        int differ = 0, inked = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned char* a = want->get_data() + y * want->get_stride() + 4 * x;
                const unsigned char* b = got->get_data() + y * got->get_stride() + 4 * x;
                if (a[3] > 0) ++inked;
                // Alpha and the first colour byte are compared, with up to 8 levels allowed for
                // small differences in smoothing.
                if (std::abs(a[3] - b[3]) > 8 || std::abs(a[0] - b[0]) > 8) ++differ;
            }
        }
        // Guards the check after it: two blank surfaces would also have no differing pixels.
        EXPECT_GT(inked, 50);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(EntityCardTest, FactWithATooltipIsReadAsTheTooltip) {
    Gtk::Window holder;
    auto* plain = Gtk::manage(new vondi::EntityCardFact(0xE087, "3 days"));
    auto* explained = Gtk::manage(new vondi::EntityCardFact(0xE087, "3 days", "Three days on site"));
    auto* row = Gtk::manage(new Gtk::Box());
    row->pack_start(*plain);
    row->pack_start(*explained);
    holder.add(*row);
    EXPECT_EQ(explained->get_tooltip_text(), "Three days on site");
    EXPECT_EQ(explained->get_accessible()->get_name(), "Three days on site");
    auto* text = dynamic_cast<Gtk::Label*>(testing_support::findByName(*explained, "entity-card-fact-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), "3 days");
    // The inner label carries the tooltip as its accessible name too, so a screen reader that
    // lands on it does not read the shorter visible text.
    EXPECT_EQ(text->get_accessible()->get_name(), "Three days on site");
    EXPECT_FALSE(plain->get_has_tooltip());
}

TEST_F(EntityCardTest, InitialBadgeShowsTheTrimmedNamesCapitalOrAPlaceholder) {
    struct Case {
        std::string name;
        std::string initial;  // empty for the person icon
    };
    // The initial is the first whole character as a reader sees it, not the first byte or code
    // point: an e followed by a combining accent stays together as it is capitalised, and the two
    // code points that form a flag are not split. Empty and blank names both give an empty
    // initial.
    for (const Case& c : {Case{"  anna", "A"}, Case{"", ""}, Case{"   ", ""}, Case{"éclair", "É"},
                          Case{"e\u0301mile", "E\u0301"}, Case{"\U0001F1F3\U0001F1FFteam", "\U0001F1F3\U0001F1FF"}}) {
        SCOPED_TRACE(c.name);
        Gtk::Window holder;
        auto* badge = Gtk::manage(new vondi::EntityCardInitialBadge(c.name, "Owner: " + c.name));
        holder.add(*badge);
        // The tooltip is kept as given, blanks included; trimming applies to the initial only.
        EXPECT_EQ(badge->get_tooltip_text(), "Owner: " + c.name);
        EXPECT_EQ(badge->initial(), c.initial);
        EXPECT_EQ(badge->get_accessible()->get_name(), c.initial);
    }
}

}  // namespace
