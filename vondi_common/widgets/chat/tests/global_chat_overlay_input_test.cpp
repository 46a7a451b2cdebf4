// The overlay's chat panel used as a user uses it: the pointer and the keyboard
// reach its buttons and composer while the page beside it keeps them, and it
// places itself inside the window, clear of the page's app bar and totals strip.

#include "vondi_common/widgets/chat/global_chat_overlay.h"

#include "vondi_common/widgets/chat/chat_panel_keep_clear.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"
#include "vondi_common/widgets/chat/global_chat_host.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::TestAdapter;

// A page with a 56 px app bar along its top, a button below it and, along its bottom, a
// 70 px totals strip with a button of its own at the right end; both strips keep the
// panel clear.
class OverlayInputTest : public ChatPanelTest {
protected:
    std::shared_ptr<TestAdapter> adapter = std::make_shared<TestAdapter>("a");
    std::optional<GlobalChatHost> chat;
    int pagePresses = 0;
    int totalsPresses = 0;

    void SetUp() override {
        ChatPanelTest::SetUp();
        if (IsSkipped()) return;
        auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        auto* bar = Gtk::make_managed<Gtk::Box>();
        bar->set_name("app_bar_strip");
        bar->set_size_request(-1, 56);
        keepClearOfFloatingChatPanel(*bar);
        page->pack_start(*bar, false, false);
        auto* top = Gtk::make_managed<Gtk::Button>("Page");
        top->set_name("page_button");
        top->set_vexpand(true);
        top->signal_clicked().connect([this] { ++pagePresses; });
        page->pack_start(*top, true, true);
        auto* totals = Gtk::make_managed<Gtk::Box>();
        totals->set_name("totals_strip");
        totals->set_size_request(-1, 70);
        keepClearOfFloatingChatPanel(*totals);
        auto* price = Gtk::make_managed<Gtk::Button>("Total");
        price->set_name("totals_button");
        price->signal_clicked().connect([this] { ++totalsPresses; });
        totals->pack_end(*price, false, false);
        page->pack_start(*totals, false, false);
        host->pack_start(*Gtk::make_managed<GlobalChatOverlay>(scope->ref(), *page), true, true);
        window->show_all();
        chat.emplace(scope->ref(), [] { return true; });
    }
    void TearDown() override {
        chat.reset();
        ChatPanelTest::TearDown();
    }
    void publish() {
        chat->syncGlobalChat(adapter, false);
        ASSERT_TRUE(waitFor([&] {
            Gtk::Widget* card = testing_support::findByName(*window, "floating_chat_panel_card");
            return card && card->get_mapped() && session("a").isConnected;
        }));
        frames();
    }
    FloatingChatPanel& panel() { return dynamic_cast<FloatingChatPanel&>(find("global_chat_panel")); }
    // A widget's place in the window.
    Gdk::Rectangle placeOf(const char* name) {
        Gtk::Widget& widget = find(name);
        int x = 0;
        int y = 0;
        widget.translate_coordinates(*window, 0, 0, x, y);
        return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
    }
};

TEST_F(OverlayInputTest, ThePointerAndTheKeyboardReachThePanelAndThePageBesideIt) {
    publish();
    // The header's chat mark is the icon font's glyph, not a themed icon the theme lacks.
    EXPECT_EQ(dynamic_cast<Gtk::Image*>(&find("floating_chat_panel_leading_icon")), nullptr);
    EXPECT_TRUE(find("floating_chat_panel_leading_icon").get_style_context()->has_class("material-icon"));
    // The composer takes a click and what is typed after it.
    testing_support::tap(find("chat_input_field"));
    auto input = testing_support::InputDriver::of(find("chat_input_field"));
    input.type("What is missing?");
    EXPECT_EQ(panel().composerText(), "What is missing?");

    // The header's buttons take clicks: minimise, then the bubble brings the panel back.
    testing_support::click(*window, "chat_minimize_button");
    frames();
    ASSERT_TRUE(find("floating_chat_panel_bubble").get_mapped());
    EXPECT_FALSE(find("floating_chat_panel_card").get_mapped());
    testing_support::tap(find("floating_chat_panel_bubble"));
    ASSERT_TRUE(waitFor([&] { return find("floating_chat_panel_card").get_mapped(); }));
    frames();

    // Beside the panel, and where the bubble is not, the page keeps the pointer.
    const Gdk::Rectangle card = placeOf("floating_chat_panel_card");
    testing_support::InputDriver page(*window);
    page.click({card.get_x() / 2.0, card.get_y() + 40.0});
    EXPECT_EQ(pagePresses, 1);
    testing_support::click(*window, "totals_button");
    EXPECT_EQ(totalsPresses, 1);
}

TEST_F(OverlayInputTest, ThePanelAnchorsInsideTheWindowBetweenTheStripsUnlessTheUserMovesIt) {
    publish();
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 600}, {1280, 720}, {1000, 480}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        window->resize(width, height);
        ASSERT_TRUE(waitFor([&] {
            const Gdk::Rectangle card = placeOf("floating_chat_panel_card");
            return window->get_allocated_height() == height && card.get_y() + card.get_height() <= height;
        }));
        frames();
        const Gdk::Rectangle card = placeOf("floating_chat_panel_card");
        const Gdk::Rectangle header = placeOf("floating_chat_panel_header");
        const Gdk::Rectangle totals = placeOf("totals_strip");
        const Gdk::Rectangle bar = placeOf("app_bar_strip");
        EXPECT_GE(header.get_y(), bar.get_y() + bar.get_height());
        EXPECT_GE(card.get_x(), 0);
        EXPECT_LE(card.get_x() + card.get_width(), width);
        EXPECT_LE(card.get_y() + card.get_height(), totals.get_y());
    }

    // Dragged over the totals by its header, it stays there until the window changes size.
    const Gdk::Rectangle header = placeOf("floating_chat_panel_header");
    testing_support::InputDriver input(*window);
    const testing_support::WindowPoint from{header.get_x() + 60.0, header.get_y() + 20.0};
    input.drag(from, {from.x, from.y + 200.0}, 8);
    frames();
    const Gdk::Rectangle totals = placeOf("totals_strip");
    const Gdk::Rectangle moved = placeOf("floating_chat_panel_card");
    EXPECT_GT(moved.get_y() + moved.get_height(), totals.get_y());
    window->resize(1280, 720);
    ASSERT_TRUE(waitFor([&] {
        const Gdk::Rectangle card = placeOf("floating_chat_panel_card");
        return card.get_y() + card.get_height() <= placeOf("totals_strip").get_y();
    }));
    // Minimised, the bubble sits above the totals too.
    testing_support::click(*window, "chat_minimize_button");
    ASSERT_TRUE(waitFor([&] { return find("floating_chat_panel_bubble").get_mapped(); }));
    frames();
    const Gdk::Rectangle bubble = placeOf("floating_chat_panel_bubble");
    EXPECT_LE(bubble.get_y() + bubble.get_height(), placeOf("totals_strip").get_y());
    EXPECT_EQ(bubble.get_x() + bubble.get_width(), 1280 - 24);
}

}  // namespace
}  // namespace vondi
