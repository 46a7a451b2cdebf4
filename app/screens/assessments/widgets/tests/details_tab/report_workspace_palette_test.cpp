// The report workspace's palette: its values over a base theme, and its
// stylesheet drawing a filled button inside the subtree.

#include "app/screens/assessments/reports/report_workspace_palette.h"
#include "testing/loop.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/theme_stylesheet.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>

namespace quillory {
namespace {

using vondi::AppTheme;
using vondi::AppThemeData;
using vondi::Argb;

// Checks the palette in two halves: the roles it sets are compared with literal colours, then
// those groups are put back to the base's and the whole theme must equal the base. A field changed
// by accident outside the listed groups fails the second half.
TEST(ReportWorkspacePalette, SetsItsRolesAndLeavesTheRestOfTheBase) {
    const AppThemeData base = AppTheme::getTheme(0xFF3366CCu, vondi::AppStyle::material, false, 1);
    const AppThemeData t = ReportWorkspacePalette::theme(base);
    const auto& s = t.colorScheme;
    // Values are ARGB, so the selection's 0x38F5B301 is the primary colour at alpha 56 of 255,
    // about 22 percent. The rows marked with a star dereference optional colours while the table
    // is built, so those must be set before any expectation runs.
    const struct {
        const char* role;
        Argb actual;
        Argb expected;
    } roles[] = {
        {"primary", s.primary, 0xFFF5B301u},
        {"on primary", s.onPrimary, 0xFF231F04u},
        {"primary container", s.primaryContainer, 0xFFFDF3D7u},
        {"on primary container", s.onPrimaryContainer, 0xFF1C2330u},
        {"surface", s.surface, 0xFFFFFFFFu},
        {"lowest container", s.surfaceContainerLowest, 0xFFFFFFFFu},
        {"low container", s.surfaceContainerLow, 0xFFFAFBFCu},
        {"container", s.surfaceContainer, 0xFFF4F5F7u},
        {"high container", s.surfaceContainerHigh, 0xFFEEF1F5u},
        {"on surface", s.onSurface, 0xFF1C2330u},
        {"on surface variant", s.onSurfaceVariant, 0xFF5B6472u},
        {"outline", s.outline, 0xFFE3E6EAu},
        {"outline variant", s.outlineVariant, 0xFFE3E6EAu},
        {"tertiary", s.tertiary, 0xFFD97706u},
        {"body text", *t.textTheme.bodyMedium.color, 0xFF1C2330u},
        {"display text", *t.textTheme.headlineLarge.color, 0xFF1C2330u},
        {"filled button", *t.filledButton.background, 0xFFF5B301u},
        {"filled button text", t.filledButton.foreground, 0xFF231F04u},
        {"outlined button text", t.outlinedButton.foreground, 0xFF1C2330u},
        {"outlined button border", t.outlinedButton.side->color, 0xFFE3E6EAu},
        {"text button", t.textButton.foreground, 0xFF5B6472u},
        {"page", t.scaffoldBackground, 0xFFF4F5F7u},
        {"divider", t.divider, 0xFFE3E6EAu},
        {"input fill", t.input.fill, 0xFFFFFFFFu},
        {"hint", *t.input.hint.color, 0xFF8A93A3u},
        {"progress", t.progress.color, 0xFFF5B301u},
        {"cursor", t.textSelection.cursor, 0xFFF5B301u},
        {"handles", t.textSelection.handle, 0xFFF5B301u},
        {"selection", t.textSelection.selection, 0x38F5B301u},
    };
    // A mismatch does not stop the loop, so one run reports every wrong role by name.
    for (const auto& r : roles) EXPECT_EQ(r.actual, r.expected) << r.role;
    EXPECT_FALSE(t.input.filled);
    EXPECT_EQ(t.filledButton.shape.radius, vondi::CornerRadius::all(8));
    EXPECT_EQ(t.outlinedButton.shape.radius, vondi::CornerRadius::all(8));
    EXPECT_EQ(t.input.hint.fontSize, t.textTheme.bodyMedium.fontSize);

    // Everything else stays the base's.
    AppThemeData rest = t;
    // Whole groups are put back, which hides differences inside them. That is why error and
    // secondary, which the palette leaves alone, are compared on their own at the end.
    rest.colorScheme = base.colorScheme;
    rest.textTheme = base.textTheme;
    rest.filledButton = base.filledButton;
    rest.outlinedButton = base.outlinedButton;
    rest.textButton = base.textButton;
    rest.scaffoldBackground = base.scaffoldBackground;
    rest.divider = base.divider;
    rest.dividerTheme = base.dividerTheme;
    rest.input = base.input;
    rest.progress = base.progress;
    rest.textSelection = base.textSelection;
    EXPECT_TRUE(rest == base);
    EXPECT_EQ(s.error, base.colorScheme.error);
    EXPECT_EQ(s.secondary, base.colorScheme.secondary);
}

TEST(ReportWorkspacePalette, ItsStylesheetLoadsAndDrawsAFilledButtonInThePrimary) {
    // GTK widgets and their styles need a display, so the test is skipped where there is none.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    const AppThemeData base = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    bool parseError = false;
    auto css = Gtk::CssProvider::create();
    // Connected before loading, because parse errors are signalled while load_from_data runs.
    css->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error&) { parseError = true; });
    // The two sheets are joined and parsed as one text, so the place where they meet has to be
    // valid CSS as well.
    css->load_from_data(vondi::themeStylesheet(ReportWorkspacePalette::theme(base), ReportWorkspacePalette::kStyleClass) +
                        ReportWorkspacePalette::extraStylesheet());
    EXPECT_FALSE(parseError);

    Gtk::Window window;
    Gtk::Box root(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button filled("Generate");
    filled.get_style_context()->add_class("suggested-action");
    root.pack_start(filled);
    window.add(root);
    // Applied to the box rather than to the button, so the colours read below show that the style
    // reaches a descendant.
    ReportWorkspacePalette::apply(root, base);
    window.show_all();
    testing_support::pumpUntilIdle();
    // Rounds instead of truncating: 0xF5 is held as 245/255, and multiplying back may give
    // slightly less than 245.
    const auto channel = [](double v) { return static_cast<Argb>(std::lround(v * 255)); };
    // Alpha is set to opaque here, so the comparison covers red, green and blue.
    const auto argb = [&](const GdkRGBA& c) {
        return 0xFF000000u | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
    };
    // Reads the button's current state at the time of the call, so the same lambda serves the
    // enabled and the disabled check.
    const auto drawn = [&] {
        GdkRGBA background{}, text{};
        auto* context = gtk_widget_get_style_context(GTK_WIDGET(filled.gobj()));
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_style_context_get_background_color(context, gtk_style_context_get_state(context), &background);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gtk_style_context_get_color(context, gtk_style_context_get_state(context), &text);
        return std::pair{argb(background), argb(text)};
    };
    EXPECT_EQ(drawn(), (std::pair{0xFFF5B301u, 0xFF231F04u}));
    // The theme looked up from the button must agree with the stylesheet, since code may read
    // either.
    EXPECT_EQ(vondi::appThemeOf(filled).colorScheme.primary, 0xFFF5B301u);
    filled.set_sensitive(false);
    testing_support::pumpUntilIdle();
    // These are the outline and hint colours that the first test expects of the palette.
    EXPECT_EQ(drawn(), (std::pair{0xFFE3E6EAu, 0xFF8A93A3u})) << "disabled";
}

}  // namespace
}  // namespace quillory
