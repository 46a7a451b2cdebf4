// AppCard and ContentCard under a scoped theme: the decoration chosen, the
// fill override, restyling on a theme change, taps and the clipped highlight.
#include "vondi_common/widgets/cards/app_card.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace vondi;

namespace {

// Widgets can't be created without a display, so each test skips itself when GDK has none.
bool hasDisplay() { return gdk_display_get_default() != nullptr; }

// Everything but style and darkness is fixed, so two calls with the same arguments build themes
// whose decorations can be compared by value.
AppThemeData theme(AppStyle style, bool dark) { return AppTheme::getTheme(0xFF3366CCu, style, dark, 1); }

struct Host {
    Gtk::Window window;
    Gtk::Box root{Gtk::ORIENTATION_VERTICAL};
    explicit Host(const AppThemeData& t) {
        // The theme is provided on the root box before any card is added, so cards find it as soon
        // as they are packed below it.
        provideAppTheme(root, t);
        window.add(root);
    }
    void show() {
        window.show_all();
        // Waits for the loop to settle so that sizes are allocated; the pixel and input tests
        // depend on them.
        testing_support::pumpUntilIdle();
    }
};

// The card belongs to the host's root box, so the returned reference is good as long as the host
// lives, or until the card is removed without an extra reference.
AppCard& addCard(Host& host, AppCard::Options options) {
    auto* label = Gtk::manage(new Gtk::Label("Content"));
    auto* card = Gtk::manage(new AppCard(*label, std::move(options)));
    host.root.pack_start(*card, false, false);
    return *card;
}

TEST(AppCard, PicksTheVariantAndKeepsBorderAndShadowsUnderAColor) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    const AppThemeData t = theme(AppStyle::material, true);
    const auto d = dec(t);
    Host host(t);
    AppCard& plain = addCard(host, {});
    AppCard& elevated = addCard(host, {.elevated = true});
    // Both flags are set to show that selected takes precedence over elevated.
    AppCard& selected = addCard(host, {.selected = true, .elevated = true});
    AppCard& colored = addCard(host, {.color = 0xFFAA5500u});
    host.show();

    EXPECT_EQ(plain.decoration(), d->card());
    EXPECT_EQ(elevated.decoration(), d->cardElevated());
    EXPECT_EQ(selected.decoration(), d->cardSelected());
    BoxDecoration expected = d->card();
    // These two checks give the comparison its meaning: if the plain card had no border or
    // shadows, a colour override that dropped them would still pass.
    ASSERT_TRUE(expected.border);
    ASSERT_FALSE(expected.shadows.empty());
    expected.color = 0xFFAA5500u;
    EXPECT_EQ(colored.decoration(), expected);
}

TEST(AppCard, RestylesWhenTheThemeChanges) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    Host host(theme(AppStyle::material, false));
    AppCard& card = addCard(host, {});
    host.show();
    EXPECT_EQ(card.decoration().borderRadius, AppShape::mdBorder);
    // Providing a theme again on the same root changes its value and reaches the listening card at
    // once, so the checks follow without pumping the loop.
    provideAppTheme(host.root, theme(AppStyle::neumorphic, true));
    EXPECT_EQ(card.decoration(), dec(theme(AppStyle::neumorphic, true))->card());
    EXPECT_EQ(card.decoration().shadows.size(), 2u);
}

TEST(AppCard, MovedCardsFollowTheThemeTheyAreUnder) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    const AppThemeData light = theme(AppStyle::material, false), dark = theme(AppStyle::neumorphic, true);
    Host first(light);
    Host second(dark);
    AppCard& card = addCard(first, {});
    first.show();
    second.show();
    // This card is built with no parent and packed into a window already shown; being packed is
    // what makes it follow the theme, so its light look can be read straight away.
    auto* content = Gtk::manage(new ContentCard(*Gtk::manage(new Gtk::Label("Inner")), {}));
    first.root.pack_start(*content, false, false);
    const BoxDecoration contentLight = content->innerDecoration();

    // A row moved within the same theme, by way of no parent at all.
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    first.root.pack_start(*row, false, false);
    // The extra reference keeps the managed card alive while it has no parent; without it, removal
    // could drop the last reference and destroy it.
    card.reference();
    first.root.remove(card);
    EXPECT_EQ(card.decoration(), dec(light)->card()) << "out of every theme it keeps its look";
    row->pack_start(card, false, false);
    card.unreference();
    // The row sits under the same provider, so the card finds the theme it already follows and
    // keeps its listener.
    EXPECT_EQ(card.decoration(), dec(light)->card());

    // Into the other theme's subtree: its look, and its changes only.
    for (Gtk::Widget* moved : {static_cast<Gtk::Widget*>(&card), static_cast<Gtk::Widget*>(content)}) {
        moved->reference();
        // The parents differ: the AppCard is in the row by now, the ContentCard directly in the
        // first root.
        static_cast<Gtk::Container*>(moved->get_parent())->remove(*moved);
        second.root.pack_start(*moved, false, false);
        moved->unreference();
    }
    EXPECT_EQ(card.decoration(), dec(dark)->card());
    EXPECT_NE(content->innerDecoration(), contentLight);
    const BoxDecoration contentDark = content->innerDecoration();
    // A third look for the old root: a subscription left behind there would restyle the moved
    // cards and fail the two checks below.
    provideAppTheme(first.root, theme(AppStyle::cupertino, false));
    EXPECT_EQ(card.decoration(), dec(dark)->card());
    EXPECT_EQ(content->innerDecoration(), contentDark);
    // The second root now gets the light values, so both cards must return to the looks they had
    // under the first root, this time through the new subscription.
    provideAppTheme(second.root, light);
    EXPECT_EQ(card.decoration(), dec(light)->card());
    EXPECT_EQ(content->innerDecoration(), contentLight);

    // The theme changed while the card was out of every row: it takes it on its return.
    card.reference();
    second.root.remove(card);
    // The card's listener still fires here, finds the card outside this theme and clears the
    // followed pointer. That makes the return below count as a change even though the provider is
    // the same one.
    provideAppTheme(second.root, dark);
    second.root.pack_start(card, false, false);
    card.unreference();
    EXPECT_EQ(card.decoration(), dec(dark)->card());
}

TEST(AppCard, TapsAndKeysCallOnTap) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    Host host(theme(AppStyle::cupertino, false));
    int taps = 0;
    AppCard& card = addCard(host, {.onTap = [&] { ++taps; }});
    host.show();
    testing_support::InputDriver input(host.window);
    // A press and release at the same point inside the card makes one tap.
    input.click(input.at(card, 5, 5));
    EXPECT_EQ(taps, 1);
    // Released outside the card: no tap.
    input.press(input.at(card, 5, 5));
    // The point lies 20 pixels left of the card's edge, so the release ends the press without
    // calling onTap and the count stays at 1.
    input.release(input.at(card, -20, 5));
    EXPECT_EQ(taps, 1);
    // Focus is possible because a card with onTap makes itself focusable; the Return key then goes
    // to it.
    card.grab_focus();
    input.key(GDK_KEY_Return);
    EXPECT_EQ(taps, 2);
}

// The pixel at (x, y) of the widget drawn on its own.
std::uint32_t pixel(Gtk::Widget& widget, int x, int y) {
    // The surface is exactly as large as the allocation, so x and y must lie within it and the
    // widget must have been allocated. Shadows outside the allocation don't show up.
    const int w = widget.get_allocated_width(), h = widget.get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget.gobj(), cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the image memory is read directly.
    cairo_surface_flush(surface);
    // Rows are stride bytes apart, so the row is found in bytes and then indexed as 32-bit pixels.
    // In ARGB32 the top byte is alpha, which the tests read with >> 24.
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    cairo_surface_destroy(surface);
    return value;
}

TEST(AppCard, CardsOfOneSizeShareTheirLookUntilItChanges) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    Host host(theme(AppStyle::material, false));
    AppCard& first = addCard(host, {});
    AppCard& second = addCard(host, {});
    AppCard& selected = addCard(host, {.selected = true});
    host.show();
    // The card's direct child is its CardSurface, which paints the background and border.
    auto surfaceOf = [](AppCard& card) -> Gtk::Widget& { return *card.get_child(); };
    // Half the width keeps the sample clear of the rounded corners, so row 0 meets the top border.
    const int x = surfaceOf(first).get_allocated_width() / 2, mid = surfaceOf(first).get_allocated_height() / 2;
    // The same x is used on all the cards, which holds as a comparison if their widths agree.
    ASSERT_EQ(surfaceOf(selected).get_allocated_width(), surfaceOf(first).get_allocated_width());
    const std::uint32_t border = pixel(surfaceOf(first), x, 0), fill = pixel(surfaceOf(first), x, mid);
    EXPECT_EQ(pixel(surfaceOf(second), x, 0), border);
    EXPECT_EQ(pixel(surfaceOf(second), x, mid), fill);
    // Painted backgrounds are shared between cards, with the CSS text as part of the match;
    // sharing by size alone would give the selected card the plain border.
    EXPECT_NE(pixel(surfaceOf(selected), x, 0), border) << "the selected border, not the plain one of the same size";
    provideAppTheme(host.root, theme(AppStyle::material, true));
    testing_support::pumpUntilIdle();
    EXPECT_NE(pixel(surfaceOf(first), x, mid), fill) << "the dark fill after the change";
    // Both cards must have moved on to the new look, not just the one drawn first.
    EXPECT_EQ(pixel(surfaceOf(second), x, mid), pixel(surfaceOf(first), x, mid));
}

// The middle filled flat and the image of the edges around it give the very pixels the
// style's own background and frame give, selected (a wider border) or not.
TEST(AppCard, AFlatMiddleAndItsEdgesPaintAsTheWholeBackground) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    for (const bool selected : {false, true}) {
        // Names the variant in a failure message, since both run through the same checks.
        SCOPED_TRACE(selected);
        Host host(theme(AppStyle::material, false));
        // An empty box as content leaves nothing but the background in the picture.
        auto* empty = Gtk::manage(new Gtk::Box());
        // The flat middle is used when both sides exceed twice the inset plus 8: an inset of 14
        // needs more than 36. This size leaves ample room for that path to be the one tested.
        empty->set_size_request(220, 120);
        auto* card = Gtk::manage(new AppCard(*empty, {.selected = selected}));
        host.root.pack_start(*card, false, false);
        host.show();
        auto* surface = static_cast<CardSurface*>(card->get_child());
        const int w = surface->get_allocated_width(), h = surface->get_allocated_height();
        ASSERT_GT(w, 100);
        // Paints either the style's background and frame straight from CSS, or the widget through
        // its own draw code, each onto a fresh image of the same size.
        const auto paint = [&](bool direct) {
            auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            // A fresh context has no scaling and no fractional offset, which the shared painted
            // image requires; otherwise the widget would draw directly and the comparison would
            // prove nothing.
            auto cr = Cairo::Context::create(image);
            if (direct) {
                surface->get_style_context()->render_background(cr, 0, 0, w, h);
                surface->get_style_context()->render_frame(cr, 0, 0, w, h);
            } else {
                gtk_widget_draw(GTK_WIDGET(surface->gobj()), cr->cobj());
            }
            image->flush();
            return image;
        };
        auto painted = paint(false), whole = paint(true);
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            const auto* a = reinterpret_cast<const std::uint32_t*>(painted->get_data() + y * painted->get_stride());
            const auto* b = reinterpret_cast<const std::uint32_t*>(whole->get_data() + y * whole->get_stride());
            // Each comparison adds 0 or 1, so the sum is the number of differing pixels. The loop
            // stops at w, leaving any padding at the end of a row out of it.
            for (int x = 0; x < w; ++x) differing += a[x] != b[x];
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(AppCard, PressHighlightStaysInsideTheRoundedCorners) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    Host host(theme(AppStyle::material, false));
    // The padding keeps the label away from row 4, where the highlight is sampled. The empty onTap
    // is needed because a card without one shows no highlight.
    AppCard& card = addCard(host, {.padding = EdgeInsets::all(24), .onTap = [] {}});
    host.show();
    auto* surface = static_cast<CardSurface*>(card.get_child());
    ASSERT_NE(surface, nullptr);
    const int cx = surface->get_allocated_width() / 2, cy = 4;
    const std::uint32_t centreBefore = pixel(*surface, cx, cy);
    testing_support::InputDriver input(host.window);
    // The button is held while the pixels are read, so the pressed highlight is the one showing.
    input.press(input.at(card, 5, 5));
    EXPECT_NE(pixel(*surface, cx, cy), centreBefore) << "the highlight shows inside";
    // Alpha 0 means nothing at all was painted there; a highlight filling the whole rectangle
    // would leave a tint.
    EXPECT_EQ(pixel(*surface, 0, 0) >> 24, 0u) << "and not in the rounded-off corner";
    input.release(input.at(card, 5, 5));
    input.move(input.at(card, -20, 5));  // away, so no hover look either
    // With both press and hover over, the pixel must return to exactly its earlier value.
    EXPECT_EQ(pixel(*surface, cx, cy), centreBefore);
}

TEST(AppCard, ClipsTheContentAsAsked) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    Host host(theme(AppStyle::material, false));
    // Returns the card's surface rather than the card, as that is the widget that does the
    // clipping.
    const auto add = [&](CardClip clip) -> CardSurface& {
        // Content that paints all of its box red.
        auto* red = Gtk::manage(new Gtk::DrawingArea());
        red->set_size_request(80, 40);
        // Fills whatever clip is in force, so the red reaches exactly as far as the surface lets
        // it. Returning true ends the drawing of this widget.
        red->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(1, 0, 0);
            cr->paint();
            return true;
        });
        auto* card = Gtk::manage(new AppCard(*red, {.clip = clip}));
        host.root.pack_start(*card, false, false);
        return *static_cast<CardSurface*>(card->get_child());
    };
    CardSurface& antiAlias = add(CardClip::antiAlias);
    CardSurface& hardEdge = add(CardClip::hardEdge);
    CardSurface& none = add(CardClip::none);
    host.show();
    // The rounded-off corner shows the content only without a clip.
    EXPECT_EQ(pixel(antiAlias, 0, 0) >> 24, 0u);
    EXPECT_EQ(pixel(hardEdge, 0, 0) >> 24, 0u);
    // Opaque red as ARGB: alpha FF, red FF, green and blue 00.
    EXPECT_EQ(pixel(none, 0, 0), 0xFFFF0000u);
    // A point well inside the shape, showing that the clip removes the corners and not the content
    // itself.
    EXPECT_EQ(pixel(antiAlias, 40, 20), 0xFFFF0000u);
}

TEST(ContentCard, SoftShadowAndSurfaceInEveryStyle) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    // The host is local to the loop body, so each style gets its own window and theme.
    for (AppStyle style : {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic}) {
        const AppThemeData t = theme(style, true);
        Host host(t);
        auto* label = Gtk::manage(new Gtk::Label("Body"));
        auto* card = Gtk::manage(new ContentCard(*label, {.padding = EdgeInsets::all(16)}));
        // Same theme and same parent as the other card, so the missing shadow can come from the
        // elevation of 0 alone.
        auto* flat = Gtk::manage(new ContentCard(*Gtk::manage(new Gtk::Label("Flat")), {.elevation = 0}));
        host.root.pack_start(*card);
        host.root.pack_start(*flat);
        host.show();
        EXPECT_EQ(card->outerDecoration().borderRadius, AppShape::smBorder);
        EXPECT_EQ(card->outerDecoration().shadows,
                  (std::vector<BoxShadow>{{withOpacity(t.colorScheme.shadow, 0.05), 0, 1, 3, 0}}));
        // The expected colours come from each style's own scheme: the recipe is the same for all
        // three, while the colours may differ.
        EXPECT_EQ(card->innerDecoration().color, t.colorScheme.surface);
        EXPECT_EQ(card->innerDecoration().borderRadius, AppShape::smBorder);
        EXPECT_TRUE(flat->outerDecoration().shadows.empty());
    }
}

}  // namespace
