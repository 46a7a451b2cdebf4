// The modal bottom sheet: the content's result, none on the barrier, Escape
// or the opener going away, and its height within the cap.
#include "engine/ui/bottom_sheet.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

using namespace engine;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

namespace {

class BottomSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        window.set_default_size(800, 600);
        box.pack_start(opener, false, false);
        layer.setContent(box);
        window.add(layer);
        window.show_all();
        pumpUntilIdle();
    }
    // A sheet of count buttons; each finishes with its number.
    Future<std::optional<int>> open(int count, ui::ModalBottomSheetOptions options = {}) {
        return ui::showModalBottomSheet<int>(
            opener,
            [count](std::function<void(int)> finish) {
                auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                for (int i = 0; i < count; ++i) {
                    auto* button = Gtk::make_managed<Gtk::Button>("choice " + std::to_string(i));
                    button->set_name("choice-" + std::to_string(i));
                    button->set_size_request(-1, 48);
                    button->signal_clicked().connect([finish, i] { finish(i); });
                    column->pack_start(*button, false, false);
                }
                return column;
            },
            std::move(options));
    }

    Gtk::Window window;
    ui::OverlayLayer layer;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button opener{"open"};
};

TEST_F(BottomSheetTest, ATapOnTheContentGivesItsResultAndCloses) {
    auto picked = open(3);
    pumpUntilIdle();
    ASSERT_NE(findByName(window, "bottom-sheet-handle"), nullptr);
    testing_support::tap(*findByName(window, "choice-2"));
    EXPECT_EQ(testing_support::runUntilComplete(picked), std::optional<int>(2));
    pumpUntilIdle();
    EXPECT_EQ(layer.openDialogs(), 0u);
}

TEST_F(BottomSheetTest, TheBarrierEscapeAndTheOpenerGoingAwayGiveNone) {
    auto tapped = open(2);
    pumpUntilIdle();
    testing_support::tap(*findByName(window, "bottom-sheet-entry-scrim"));
    EXPECT_EQ(testing_support::runUntilComplete(tapped), std::nullopt);

    testing_support::InputDriver input(window);
    auto escaped = open(2);
    pumpUntilIdle();
    input.key(GDK_KEY_Escape);
    EXPECT_EQ(testing_support::runUntilComplete(escaped), std::nullopt);

    auto orphaned = open(2);
    pumpUntilIdle();
    box.remove(opener);
    EXPECT_EQ(testing_support::runUntilComplete(orphaned), std::nullopt);
    EXPECT_EQ(layer.openDialogs(), 0u);
}

TEST_F(BottomSheetTest, ASheetThatLeavesThePageSensitiveStillTakesEveryPressBesideIt) {
    int pressed = 0;
    opener.signal_clicked().connect([&] { ++pressed; });
    for (bool staysSensitive : {false, true}) {
        SCOPED_TRACE(staysSensitive);
        auto beside = open(1, {.contentStaysSensitive = staysSensitive});
        pumpUntilIdle();
        EXPECT_EQ(box.is_sensitive(), staysSensitive);
        // A press on the opener, under the barrier, closes the sheet and reaches no button below.
        auto driver = testing_support::InputDriver::of(window);
        driver.click(driver.at(opener, 5, 5));
        EXPECT_EQ(testing_support::runUntilComplete(beside), std::nullopt);
        pumpUntilIdle();
        EXPECT_EQ(pressed, 0);
        EXPECT_TRUE(box.is_sensitive());
    }
}

TEST_F(BottomSheetTest, ATallSheetStaysWithinItsShareOfTheWindowAndSitsAtItsFoot) {
    auto tall = open(40, {.maxHeightFraction = 0.5});
    Gtk::Widget* sheet = nullptr;
    // Laid out once the layer has given it its place.
    testing_support::pumpUntil([&] {
        sheet = findByName(window, "bottom-sheet");
        return sheet && sheet->get_allocated_height() > 1;
    });
    ASSERT_NE(sheet, nullptr);
    const int height = layer.get_allocated_height();
    EXPECT_LE(sheet->get_allocated_height(), height / 2 + 1);
    EXPECT_GT(sheet->get_allocated_height(), height / 4);
    int x = 0, y = 0;
    sheet->translate_coordinates(layer, 0, 0, x, y);
    EXPECT_EQ(y + sheet->get_allocated_height(), height);
    EXPECT_LE(sheet->get_allocated_width(), 640);
    layer.closeTop();
    EXPECT_EQ(testing_support::runUntilComplete(tall), std::nullopt);
}

TEST_F(BottomSheetTest, AContentThatScrollsItselfIsHeldAsItIsWithinItsOwnCap) {
    Gtk::Widget* own = nullptr;
    auto shown = ui::showModalBottomSheet<int>(
        opener,
        [&own](std::function<void(int)>) {
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_name("own-scroller");
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            scroller->set_max_content_height(200);
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            for (int i = 0; i < 40; ++i) {
                auto* button = Gtk::make_managed<Gtk::Button>("choice " + std::to_string(i));
                button->set_size_request(-1, 48);
                column->pack_start(*button, false, false);
            }
            scroller->add(*column);
            own = scroller;
            return scroller;
        },
        {.contentScrolls = true});
    Gtk::Widget* sheet = nullptr;
    testing_support::pumpUntil([&] {
        sheet = findByName(window, "bottom-sheet");
        return sheet && sheet->get_allocated_height() > 1;
    });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(findByName(window, "bottom-sheet-scroller"), nullptr);
    EXPECT_EQ(own->get_parent(), sheet);
    // The handle's strip and the content's own cap, not the 40 buttons.
    EXPECT_LE(sheet->get_allocated_height(), 200 + 28 + 1);
    EXPECT_GE(own->get_allocated_height(), 200);
    int x = 0, y = 0;
    sheet->translate_coordinates(layer, 0, 0, x, y);
    EXPECT_EQ(y + sheet->get_allocated_height(), layer.get_allocated_height());
    layer.closeTop();
    EXPECT_EQ(testing_support::runUntilComplete(shown), std::nullopt);
}

}  // namespace
