// Text colours against the backgrounds the theme pairs them with, in the light
// and the dark theme: every pair reads at AA contrast.
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/contrast.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vondi;

namespace {

// Checks contrast at three levels: the ratio arithmetic on known colours, then the colour pairs of
// a scheme taken straight from AppTheme::getTheme, then the colours GTK computes for text widgets
// once installAppTheme has run. The first two work on plain values and run without a display; the
// third skips when there is none. The scheme pairs and the widget colours are held to the same
// floor, kReadableTextContrast.
TEST(Contrast, RatiosAsTheGuidelinesMeasureThem) {
    // The two ends of the scale: black on white gives (1 + 0.05) / (0 + 0.05) = 21, and a colour
    // on itself gives 1.
    EXPECT_NEAR(contrastRatio(0xFF000000u, 0xFFFFFFFFu), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFFFFFFFFu, 0xFFFFFFFFu), 1.0, 1e-9);
    // Channel 0x77 is 0.467 of full, about 0.184 in linear light, so the ratio is 1.05 / 0.234 =
    // 4.48, just short of the 4.5 that AA asks of body text.
    EXPECT_NEAR(contrastRatio(0xFF777777u, 0xFFFFFFFFu), 4.48, 0.01);
    // A translucent colour counts as what it looks like on the background.
    EXPECT_NEAR(contrastRatio(0x00000000u, 0xFFFFFFFFu), 1.0, 1e-9);
    // Backgrounds come first, candidates second, and the result is one of the candidates. White on
    // a white background has ratio 1, so the near-black wins here; on 0x0A0A0A the choice flips to
    // white.
    EXPECT_EQ(mostReadableOn({0xFFFFFFFFu, 0xFFEEEEEEu}, {0xFFFFFFFFu, 0xFF111111u}), 0xFF111111u);
    EXPECT_EQ(mostReadableOn({0xFF0A0A0Au}, {0xFFFFFFFFu, 0xFF111111u}), 0xFFFFFFFFu);
}

TEST(Contrast, EveryTextColourOfTheThemeReadsOnItsBackgroundInBothThemes) {
    for (bool dark : {false, true}) {
        for (AppStyle style : {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic}) {
            // Two brightnesses by three styles make 6 schemes, each checked on the 15 pairs below.
            const ColorScheme s = AppTheme::getTheme(std::nullopt, style, dark, 1).colorScheme;
            struct Pair {
                const char* what;
                Argb text;
                Argb background;
            };
            const std::vector<Pair> pairs = {
                {"onSurface on surface", s.onSurface, s.surface},
                {"onSurfaceVariant on surface", s.onSurfaceVariant, s.surface},
                {"onSurface on surfaceContainerLow", s.onSurface, s.surfaceContainerLow},
                {"onSurface on surfaceContainer", s.onSurface, s.surfaceContainer},
                {"onSurface on surfaceContainerHigh", s.onSurface, s.surfaceContainerHigh},
                {"onSurface on surfaceContainerHighest", s.onSurface, s.surfaceContainerHighest},
                {"onSurfaceVariant on surfaceContainerHighest", s.onSurfaceVariant, s.surfaceContainerHighest},
                {"onPrimary on primary", s.onPrimary, s.primary},
                {"onPrimaryContainer on primaryContainer", s.onPrimaryContainer, s.primaryContainer},
                {"onSecondaryContainer on secondaryContainer", s.onSecondaryContainer, s.secondaryContainer},
                {"onTertiaryContainer on tertiaryContainer", s.onTertiaryContainer, s.tertiaryContainer},
                {"onError on error", s.onError, s.error},
                {"onErrorContainer on errorContainer", s.onErrorContainer, s.errorContainer},
                {"primary on surface", s.primary, s.surface},
                {"error on surface", s.error, s.surface},
            };
            for (const Pair& p : pairs) {
                // An EXPECT rather than an ASSERT, so one failing pair does not hide the others;
                // the message names pair, brightness and style.
                EXPECT_GE(contrastRatio(p.text, p.background), kReadableTextContrast)
                    << p.what << (dark ? " (dark, " : " (light, ") << appStyleName(style) << ")";
            }
        }
    }
}

// Packs GTK's 0 to 1 channels into bytes, alpha highest. Values round to nearest, so 0.5 gives
// 127.5 and then 128. A channel above 1 would spill into its neighbour's bits.
Argb rgbaToArgb(const GdkRGBA& c) {
    auto part = [](double v) { return static_cast<Argb>(std::lround(v * 255)); };
    return (part(c.alpha) << 24) | (part(c.red) << 16) | (part(c.green) << 8) | part(c.blue);
}

// What the installed theme gives a field's text and its background, the text node of a
// text view (the chat's composer, its hint over it) included: readable in both themes.
TEST(Contrast, TypedTextReadsOnItsFieldInBothThemes) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const AppThemeData theme = AppTheme::getTheme(std::nullopt, AppStyle::material, dark, 1);
        installAppTheme(theme);
        Gtk::Window window;
        Gtk::Box box;
        Gtk::Entry entry;
        Gtk::TextView view;
        box.pack_start(entry);
        box.pack_start(view);
        window.add(box);
        window.show_all();
        // Returns text and background colours. GTK fills the first in place but allocates the
        // second, so the pair is built before that copy is freed.
        auto colours = [](GtkStyleContext* context) {
            GdkRGBA text;
            GdkRGBA* background = nullptr;
            gtk_style_context_get_color(context, GTK_STATE_FLAG_NORMAL, &text);
            gtk_style_context_get(context, GTK_STATE_FLAG_NORMAL, "background-color", &background, nullptr);
            const std::pair<Argb, Argb> pair{rgbaToArgb(text), rgbaToArgb(*background)};
            gdk_rgba_free(background);
            return pair;
        };
        const auto [entryText, entryBackground] = colours(entry.get_style_context()->gobj());
        // Setting the alpha bits makes the background opaque, as the colour behind the text:
        // 0x80FFFFFF is measured as 0xFFFFFFFF.
        EXPECT_GE(contrastRatio(entryText, entryBackground | 0xFF000000u), kReadableTextContrast) << "entry";
        // The view's "text" node, styled as GTK styles it: under the view, on the same screen.
        GtkWidgetPath* path = gtk_widget_path_copy(gtk_widget_get_path(GTK_WIDGET(view.gobj())));
        // The new path element has no widget type, just a node name; index -1 addresses the
        // element just appended. The path is a copy because the original belongs to the widget.
        gtk_widget_path_append_type(path, G_TYPE_NONE);
        gtk_widget_path_iter_set_object_name(path, -1, "text");
        GtkStyleContext* context = gtk_style_context_new();
        gtk_style_context_set_screen(context, gdk_screen_get_default());
        gtk_style_context_set_path(context, path);
        // The parent context supplies inherited values, such as the text colour when no rule sets
        // one on the node itself.
        gtk_style_context_set_parent(context, view.get_style_context()->gobj());
        const auto [viewText, viewBackground] = colours(context);
        g_object_unref(context);
        gtk_widget_path_unref(path);
        EXPECT_GE(contrastRatio(viewText, viewBackground | 0xFF000000u), kReadableTextContrast) << "text view";
        // A field's hint lies over it in the muted text colour.
        EXPECT_GE(contrastRatio(theme.colorScheme.onSurfaceVariant, viewBackground | 0xFF000000u), kReadableTextContrast)
            << "hint on the text view";
    }
    // The loop ends on the dark theme, and an installed theme outlasts this test, so the light one
    // is put back for whatever runs next in the process.
    installAppTheme(AppTheme::getTheme(std::nullopt, AppStyle::material, false, 1));
}

}  // namespace
