// A widget whose blurred shadow is painted from its kept surface shows the pixels GTK draws for it.
#include "engine/ui/cached_shadow.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Shown {
    Shown(const std::string& css, bool cached) {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data("window { background-color: #f0f2f4; } " + css);
        window.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        button.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        button.get_style_context()->add_class("raised");
        label.set_text("Authenticity 95%");
        button.add(label);
        button.set_halign(Gtk::ALIGN_CENTER);
        button.set_valign(Gtk::ALIGN_CENTER);
        button.set_margin_top(3);
        if (cached) engine::ui::paintShadowFromCache(button, 16);
        box.pack_start(button, true, true);
        window.add(box);
        // Off screen (still an X pixmap): other programs' windows on the display cannot cover it.
        window.set_size_request(240, 90);
        window.show_all();
    }
    Gtk::OffscreenWindow window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button button;
    Gtk::Label label;
};

// How many channel values differ, and by how much at most.
struct Difference {
    size_t values = 0;
    int most = 0;
};
Difference compare(Shown& whole, Shown& cached) {
    const auto expected = testing_support::offscreenPixels(whole.window);
    const auto drawn = testing_support::offscreenPixels(cached.window, 0);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(drawn.size(), expected.size());
    Difference d;
    for (size_t i = 0; i < std::min(drawn.size(), expected.size()); ++i) {
        const int by = std::abs(int(drawn[i]) - int(expected[i]));
        d.values += by != 0;
        d.most = std::max(d.most, by);
    }
    return d;
}

constexpr const char* kLook =
    ".raised { background-image: none; background-color: #2e7d32; color: white; border: none; border-radius: 8px;"
    " padding: 6px 12px; box-shadow: 0 2px 4px alpha(black, 0.3); }"
    " .raised:hover { background-color: #1b5e20; }";

TEST(CachedShadow, OneShadowPaintsTheSamePixelsAtEachSizeAndState) {
    Shown whole(kLook, false);
    Shown cached(kLook, true);
    Difference d = compare(whole, cached);
    EXPECT_EQ(d.values, 0u);
    // The clip still takes in the shadow, so the parent draws it where the shadow falls.
    Gtk::Allocation wholeClip = whole.button.get_clip(), cachedClip = cached.button.get_clip();
    GdkRectangle both;
    gdk_rectangle_union(wholeClip.gobj(), cachedClip.gobj(), &both);
    EXPECT_TRUE(gdk_rectangle_equal(&both, cachedClip.gobj()));
    // A new size and a new state draw a new shadow and background, not the kept ones.
    for (Shown* s : {&whole, &cached}) {
        s->button.set_size_request(170, 40);
        s->button.set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    }
    d = compare(whole, cached);
    EXPECT_EQ(d.values, 0u);
    // Back to the first size and state: the one kept from before fits again.
    for (Shown* s : {&whole, &cached}) {
        s->button.set_size_request(-1, -1);
        s->button.unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
    }
    d = compare(whole, cached);
    EXPECT_EQ(d.values, 0u);
    // A new style likewise.
    auto recoloured = Gtk::CssProvider::create();
    recoloured->load_from_data(".raised { box-shadow: 0 1px 5px alpha(#b71c1c, 0.5); border-radius: 12px; }");
    for (Shown* s : {&whole, &cached})
        s->button.get_style_context()->add_provider(recoloured, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    d = compare(whole, cached);
    EXPECT_EQ(d.values, 0u);
}

TEST(CachedShadow, TwoShadowsDifferByAtMostOneLevelWhereTheyOverlap) {
    // Two shadows are blended together before they meet what lies under them: the rounding of one
    // blend in place of two moves a few values by one level, never more.
    const std::string look = std::string(kLook) +
                             " .raised { box-shadow: 0 1px 2px alpha(black, 0.3), 0 1px 3px 1px alpha(black, 0.15); }";
    Shown whole(look, false);
    Shown cached(look, true);
    const Difference d = compare(whole, cached);
    EXPECT_LE(d.most, 1);
}

TEST(CachedShadow, AnInsetShadowLeavesTheWidgetToDrawItsShadowsItself) {
    // An inset shadow is drawn over the background: a surface painted under the widget would be
    // covered by it. Such a widget keeps GTK's own drawing, whatever else its shadows hold.
    const std::string look = std::string(kLook) +
                             " .raised { background-color: #f6f5f4; color: black;"
                             " box-shadow: inset 0 1px white, inset 0 -2px alpha(black, 0.2), 0 1px 2px alpha(black, 0.3); }";
    Shown whole(look, false);
    Shown cached(look, true);
    EXPECT_EQ(compare(whole, cached).values, 0u);
}

}  // namespace
