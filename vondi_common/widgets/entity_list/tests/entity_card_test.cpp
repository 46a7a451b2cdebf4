#include "vondi_common/widgets/entity_list/entity_card.h"

#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using vondi::EntityCard;
using vondi::EntityCardForm;
using vondi::EntityCardLayout;

class EntityCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }

    // The card's form once laid out at width.
    EntityCardForm formAt(EntityCardLayout layout, int width,
                          std::string description = "  Two floors, one roof.  ") {
        window = std::make_unique<Gtk::Window>();
        auto* holder = Gtk::manage(new Gtk::Fixed());
        vondi::EntityCardOptions options{
            .listKey = "card_list",
            .gridKey = "card_grid",
            .title = "A rather long record title that ellipsizes",
            .layout = layout,
            .description = description,
            .pills = {Gtk::manage(new vondi::EntityCardPill("Tender", 0xFF3F51B5))},
            .status = Gtk::manage(new vondi::EntityCardPill("Draft", 0xFF6B7280)),
            .timestamp = vondi::DateTime::parse("2026-03-03T10:00:00"),
            .timestampLabel = "Updated",
            .trailing = Gtk::manage(new Gtk::Button("...")),
        };
        card = Gtk::manage(new EntityCard(std::move(options)));
        card->set_size_request(width, -1);
        holder->put(*card, 0, 0);
        window->add(*holder);
        window->show_all();
        testing_support::pumpUntil([&] { return card->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
        return card->form();
    }

    std::unique_ptr<Gtk::Window> window;
    EntityCard* card = nullptr;
};

TEST_F(EntityCardTest, FormFollowsTheWidthAtEachLayoutsBreakpoint) {
    struct Case {
        EntityCardLayout layout;
        int width;
        EntityCardForm form;
        const char* body;
    };
    for (const Case& c : {Case{EntityCardLayout::list, 680, EntityCardForm::inlineRow, "entity-card-inline"},
                          Case{EntityCardLayout::list, 679, EntityCardForm::stacked, "entity-card-stacked"},
                          Case{EntityCardLayout::grid, 300, EntityCardForm::richGrid, "entity-card-rich"},
                          Case{EntityCardLayout::grid, 299, EntityCardForm::stacked, "entity-card-stacked"}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(formAt(c.layout, c.width), c.form);
        EXPECT_NE(testing_support::findByName(*card, c.body), nullptr);
        // Every part survives the move into the new form.
        for (const char* part : {"entity-card-title", "entity-card-description", "entity-card-timestamp",
                                 "entity-card-pills"}) {
            EXPECT_NE(testing_support::findByName(*card, part), nullptr) << part;
        }
        EXPECT_EQ(card->get_name(), c.layout == EntityCardLayout::list ? "card_list" : "card_grid");
        auto* description = dynamic_cast<Gtk::Label*>(testing_support::findByName(*card, "entity-card-description"));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->get_text(), "Two floors, one roof.");
        auto* timestamp = dynamic_cast<Gtk::Label*>(testing_support::findByName(*card, "entity-card-timestamp"));
        EXPECT_EQ(timestamp->get_text(), "Updated 3 Mar 2026");
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(EntityCardTest, ALongDescriptionTakesTheRoomOfItsTwoLinesAboveThePills) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "Water came in through the roof. ";
    for (auto [layout, width] : {std::pair{EntityCardLayout::grid, 400}, std::pair{EntityCardLayout::list, 800}}) {
        SCOPED_TRACE(width);
        formAt(layout, width, text);
        auto* description = dynamic_cast<Gtk::Label*>(testing_support::findByName(*card, "entity-card-description"));
        ASSERT_NE(description, nullptr);
        int laidWidth = 0, laidHeight = 0;
        description->get_layout()->get_pixel_size(laidWidth, laidHeight);
        EXPECT_EQ(description->get_layout()->get_line_count(), 2);
        // Drawn within what it was given, so nothing below is drawn over.
        EXPECT_LE(laidHeight, description->get_allocated_height());
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(EntityCardTest, InitialBadgeShowsTheTrimmedNamesCapitalOrAPlaceholder) {
    Gtk::Window holder;
    auto* named = Gtk::manage(new vondi::EntityCardInitialBadge("  émile zola", "Owner: Émile"));
    auto* empty = Gtk::manage(new vondi::EntityCardInitialBadge("   ", "Owner: Unknown"));
    auto* row = Gtk::manage(new Gtk::Box());
    row->pack_start(*named);
    row->pack_start(*empty);
    holder.add(*row);
    auto* initial = dynamic_cast<Gtk::Label*>(testing_support::findByName(*named, "entity-card-initial"));
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->get_text(), "É");
    EXPECT_EQ(testing_support::findByName(*empty, "entity-card-initial"), nullptr);
    EXPECT_NE(testing_support::findByName(*empty, "entity-card-initial-placeholder"), nullptr);
    EXPECT_EQ(empty->get_tooltip_text(), "Owner: Unknown");
}

}  // namespace
