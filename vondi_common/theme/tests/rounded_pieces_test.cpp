// A box or an event box drawn in pieces shows the same pixels on the X server as drawn whole.
#include "vondi_common/theme/rounded_pieces.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace {

struct Window {
    Window(const std::string& css, bool inPieces, bool eventBox) {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data("window { background-color: #fafafa; } " + css);
        window.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        Gtk::Widget& card = eventBox ? static_cast<Gtk::Widget&>(events) : box;
        card.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        card.get_style_context()->add_class("card");
        inner.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        inner.get_style_context()->add_class("strip");
        label.set_text("Scope of Works");
        inner.pack_start(label, false, false);
        // Children of their own past the corners, one running into them.
        inner.set_size_request(-1, 40);
        other.set_text("Room 0");
        column.pack_start(inner, false, false);
        column.pack_start(other, false, false);
        if (eventBox) {
            events.add(column);
        } else {
            box.pack_start(column, true, true);
        }
        card.set_margin_start(13);
        card.set_margin_top(11);
        card.set_margin_end(17);
        card.set_margin_bottom(9);
        if (inPieces) vondi::drawRoundedInPieces(card);
        window.add(card);
        // Off screen (still an X pixmap): other programs' windows on the display cannot cover it.
        window.set_size_request(301, 187);
        window.show_all();
    }
    Gtk::OffscreenWindow window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox events;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box inner{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label label;
    Gtk::Label other;
};

TEST(RoundedPieces, SamePixelsAsTheWholeBox) {
    const char* cases[] = {
        // A card: background, border, rounded corners and a shadow outside its allocation.
        ".card { background-color: #ffffff; border: 1px solid rgba(0,0,0,0.35); border-radius: 12px; "
        "box-shadow: 0 1px 3px 1px rgba(0,0,0,0.2); padding: 6px; } .strip { padding: 4px; }",
        // Corners of different sizes, a translucent strip running into the top corners.
        ".card { background-color: #f3f4f6; border-radius: 8px 20px 0 5px; } "
        ".strip { background-color: rgba(243,244,246,0.5); border-radius: 8px 8px 0 0; padding: 8px 12px; }",
        // A pill: the corners meet, no band between them.
        ".card { background-color: #3366cc; border: 2px solid #112244; border-radius: 9999px; }",
        // No radius: drawn whole.
        ".card { background-color: #dd8844; border: 3px solid #000000; }",
    };
    for (const char* css : cases) {
      for (bool eventBox : {false, true}) {
        SCOPED_TRACE(std::string(eventBox ? "event box: " : "box: ") + css);
        Window whole(css, false, eventBox);
        Window pieces(css, true, eventBox);
        const auto expected = testing_support::offscreenPixels(whole.window, 50);
        ASSERT_FALSE(expected.empty());
        const auto drawn = testing_support::offscreenPixels(pieces.window, 0);
        ASSERT_EQ(drawn.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i];
        EXPECT_EQ(differing, 0u);
      }
    }
}

}  // namespace
