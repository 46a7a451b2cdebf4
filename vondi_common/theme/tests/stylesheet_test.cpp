// The generated stylesheet: every style, brightness and factor parses, and
// widgets under a display read back the theme's values.
#include "vondi_common/theme/theme_stylesheet.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"

#include "testing/locales.h"
#include "testing/loop.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace vondi;

namespace {

// Checks the generated sheets in two ways: as text, and as the values GTK computes for real
// widgets. The small readers at the top turn computed styles into colours and numbers that compare
// with the scheme. Tests that read computed styles follow one order: install the theme, build and
// show the widgets, pump the loop until idle, then read. The installed theme is shared by the
// whole process, so each of these tests installs its own first. The last test leaves sheets aside
// and checks how a widget finds its theme through its parents.
Argb toArgb(const GdkRGBA& c) {
    // Rounds instead of truncating, because a byte that went through a double may come back
    // slightly low: 0x33 is stored as 0.2, and 0.2 * 255 must give 51, not 50.
    const auto ch = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return argbOf(ch(c.alpha), ch(c.red), ch(c.green), ch(c.blue));
}

// Reads the colour for the state the widget is in at the time of the call, so a disabled or
// hovered widget reports that state's colour. No transparency is resolved: the alpha is returned
// as computed.
Argb background(Gtk::Widget& widget) {
    GtkStyleContext* ctx = gtk_widget_get_style_context(widget.gobj());
    GdkRGBA* rgba = nullptr;
    // GTK hands back an allocated copy, which is converted before it is freed.
    gtk_style_context_get(ctx, gtk_style_context_get_state(ctx), "background-color", &rgba, nullptr);
    const Argb out = toArgb(*rgba);
    gdk_rgba_free(rgba);
    return out;
}

// The text colour is inherited in CSS, so a widget without a rule of its own reports its parent's.
Argb foreground(Gtk::Widget& widget) {
    GtkStyleContext* ctx = gtk_widget_get_style_context(widget.gobj());
    GdkRGBA rgba;
    gtk_style_context_get_color(ctx, gtk_style_context_get_state(ctx), &rgba);
    return toArgb(rgba);
}

// GTK packs this shorthand into one integer taken from the top-left corner, so corners of
// different sizes would not show here. The starting -1 matches no real radius and reveals a read
// that wrote nothing.
int radius(Gtk::Widget& widget) {
    GtkStyleContext* ctx = gtk_widget_get_style_context(widget.gobj());
    int value = -1;
    gtk_style_context_get(ctx, gtk_style_context_get_state(ctx), "border-radius", &value, nullptr);
    return value;
}

// Font size comes as a double in pixels, which keeps fractions such as 17.5.
double fontSize(Gtk::Widget& widget) {
    GtkStyleContext* ctx = gtk_widget_get_style_context(widget.gobj());
    double value = 0;
    gtk_style_context_get(ctx, gtk_style_context_get_state(ctx), "font-size", &value, nullptr);
    return value;
}

// Reads the top side alone, standing for all four; borderWidth does the same.
Argb borderColor(Gtk::Widget& widget) {
    GtkStyleContext* ctx = gtk_widget_get_style_context(widget.gobj());
    GdkRGBA* rgba = nullptr;
    gtk_style_context_get(ctx, gtk_style_context_get_state(ctx), "border-top-color", &rgba, nullptr);
    const Argb out = toArgb(*rgba);
    gdk_rgba_free(rgba);
    return out;
}

int borderWidth(Gtk::Widget& widget) {
    GtkStyleContext* ctx = gtk_widget_get_style_context(widget.gobj());
    GtkBorder border;
    gtk_style_context_get_border(ctx, gtk_style_context_get_state(ctx), &border);
    return border.top;
}

// Loads the sheet into a provider that is not attached to any screen or widget, so parsing it
// styles nothing. Each error is both counted for the caller and reported as a failure with its
// line, which is why one bad sheet can produce several failures.
int parseErrors(const std::string& css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    int errors = 0;
    // Connected before the load, since the signal fires while the text is being parsed. The
    // handler writes to the local counter through the data pointer, and the provider is released
    // before that counter goes out of scope.
    g_signal_connect(provider, "parsing-error",
                     G_CALLBACK(+[](GtkCssProvider*, GtkCssSection* section, GError* error, gpointer data) {
                         ++*static_cast<int*>(data);
                         // GTK counts lines from 0, hence the + 1.
                         ADD_FAILURE() << "line " << gtk_css_section_get_start_line(section) + 1 << ": "
                                       << error->message;
                     }),
                     &errors);
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    g_object_unref(provider);
    return errors;
}

bool hasDisplay() { return gdk_display_get_default() != nullptr; }

TEST(ThemeStylesheet, EveryStyleBrightnessAndFactorParses) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    for (AppStyle style : {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic}) {
        for (bool dark : {false, true}) {
            // 1.25 is there to bring fractional sizes into the sheet: 14 * 1.25 = 17.5. With 3
            // styles and 2 brightnesses this makes 12 themes, and three sheets are parsed for
            // each.
            for (double factor : {1.0, 1.25}) {
                SCOPED_TRACE(std::string(appStyleName(style)) + (dark ? " dark " : " light ") + std::to_string(factor));
                const AppThemeData theme = AppTheme::getTheme(0xFF39BF97u, style, dark, factor);
                EXPECT_EQ(parseErrors(themeStylesheet(theme)), 0);
                EXPECT_EQ(parseErrors(themeStylesheet(theme, "sign-in-theme")), 0);
                EXPECT_EQ(parseErrors(themeRoleStylesheet(theme)), 0);
            }
        }
    }
}

TEST(ThemeStylesheet, NumbersIgnoreTheProcessLocale) {
    // A decimal comma would break every fractional value.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string the earlier one returned.
    const std::string saved = previous ? previous : "C";
    // The locale has to be provided before it can be selected. A setlocale call that fails leaves
    // the locale as it was, so skipping here needs no restore.
    if (!testing_support::providePrivateLocale("de_DE") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale";
    const std::string css = themeStylesheet(AppTheme::getTheme(std::nullopt, AppStyle::cupertino, false, 1.25));
    // Restored before the checks, so the rest of the process gets its own number format back
    // whatever they find.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // A 14 px size at factor 1.25 is 17.5; the pair of searches tells a decimal point from a
    // decimal comma.
    EXPECT_NE(css.find("17.5px"), std::string::npos);
    EXPECT_EQ(css.find("17,5px"), std::string::npos);
}

// A window with one widget for each kind of rule under test. Construct it after installing the
// theme: the constructor shows the window and pumps the loop, so the styles have settled when it
// returns.
struct Sample {
    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button filled{"Save"};
    Gtk::Entry entry;
    Gtk::Label label{"Total"};
    Gtk::Label role{"Error"};

    Sample() {
        filled.get_style_context()->add_class("suggested-action");
        applyThemeRole(GTK_WIDGET(role.gobj()), ThemeRole::errorContainer);
        box.pack_start(filled);
        box.pack_start(entry);
        box.pack_start(label);
        box.pack_start(role);
        window.add(box);
        window.show_all();
        testing_support::pumpUntilIdle();
    }
};

TEST(ThemeStylesheet, WidgetsReadBackTheTheme) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    for (AppStyle style : {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic}) {
        for (bool dark : {false, true}) {
            for (double factor : {1.0, 1.25}) {
                SCOPED_TRACE(std::string(appStyleName(style)) + (dark ? " dark " : " light ") + std::to_string(factor));
                const AppThemeData theme = AppTheme::getTheme(0xFF3366CCu, style, dark, factor);
                const ColorScheme& s = theme.colorScheme;
                // Installed before the Sample is built, and each pass builds a new Sample, so no
                // widget carries over styles from the theme before.
                installAppTheme(theme);
                Sample sample;
                // The filled button.
                EXPECT_EQ(background(sample.filled), s.primary);
                EXPECT_EQ(foreground(sample.filled), s.onPrimary);
                // Only cupertino uses the pill radius 999. The expected radius is the same at both
                // factors, while the font size on the next line grows from 14 to 17.5.
                EXPECT_EQ(radius(sample.filled), style == AppStyle::cupertino ? 999 : 8);
                EXPECT_DOUBLE_EQ(fontSize(sample.filled), 14 * factor);
                // The outlined entry: material draws its outlineVariant side, cupertino none.
                EXPECT_EQ(background(sample.entry), dark ? s.surfaceContainer : s.surfaceContainerLow);
                // Here material is the odd one out: the entry has radius 8 there and 12 in the
                // other two styles, although neumorphic shares material's 8 on buttons.
                EXPECT_EQ(radius(sample.entry), style == AppStyle::material ? 8 : 12);
                EXPECT_EQ(borderWidth(sample.entry), style == AppStyle::material ? 1 : 0);
                // Compared only for material, as the other styles expect a border of width 0 and
                // its colour would not be seen.
                if (style == AppStyle::material) EXPECT_EQ(borderColor(sample.entry), s.outlineVariant);
                // The label: bodyMedium in onSurface.
                EXPECT_DOUBLE_EQ(fontSize(sample.label), 14 * factor);
                EXPECT_EQ(foreground(sample.label), s.onSurface);
                // The colour-role classes follow the theme.
                EXPECT_EQ(background(sample.role), s.errorContainer);
                EXPECT_EQ(foreground(sample.role), s.onErrorContainer);
            }
        }
    }
}

// Every role of ThemeRole, with the scheme colours its class sets.
struct RoleRow {
    ThemeRole role;
    // Pointers to members, so one table serves any scheme: s.*row.background picks the colour from
    // the scheme at hand. A null pointer means that property is not checked for the role.
    Argb ColorScheme::*background;
    Argb ColorScheme::*foreground;
};
// Rows must stand in the enum's order, since the test below matches row i with role value i. A new
// role needs a row at its own position.
constexpr RoleRow kRoleRows[] = {
    {ThemeRole::primaryContainer, &ColorScheme::primaryContainer, &ColorScheme::onPrimaryContainer},
    {ThemeRole::secondaryContainer, &ColorScheme::secondaryContainer, &ColorScheme::onSecondaryContainer},
    {ThemeRole::tertiaryContainer, &ColorScheme::tertiaryContainer, &ColorScheme::onTertiaryContainer},
    {ThemeRole::errorContainer, &ColorScheme::errorContainer, &ColorScheme::onErrorContainer},
    {ThemeRole::surfaceContainer, &ColorScheme::surfaceContainer, nullptr},
    {ThemeRole::surfaceContainerHigh, &ColorScheme::surfaceContainerHigh, nullptr},
    {ThemeRole::onSurfaceVariant, nullptr, &ColorScheme::onSurfaceVariant},
    {ThemeRole::error, nullptr, &ColorScheme::error},
    {ThemeRole::errorFill, &ColorScheme::error, &ColorScheme::onError},
    {ThemeRole::primary, nullptr, &ColorScheme::primary},
    {ThemeRole::outline, nullptr, &ColorScheme::outline},
    {ThemeRole::surface, &ColorScheme::surface, &ColorScheme::onSurface},
    {ThemeRole::surfaceContainerHighest, &ColorScheme::surfaceContainerHighest, nullptr},
};

TEST(ThemeStylesheet, EveryColourRoleFollowsTheTheme) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    // The table walks every role, in order, and no role comes after the last.
    constexpr int roles = static_cast<int>(kLastThemeRole) + 1;
    // Checked first so that the loop below stays inside the table. With 13 rows, kLastThemeRole
    // must have the value 12.
    ASSERT_EQ(std::size(kRoleRows), static_cast<std::size_t>(roles)) << "a role without a row";
    for (int i = 0; i < roles; ++i) ASSERT_EQ(static_cast<int>(kRoleRows[i].role), i);
    // Asks for the class of the value just past the last role. If a role were added there without
    // moving kLastThemeRole, it would have a class name and fail here.
    EXPECT_STREQ(themeRoleClass(static_cast<ThemeRole>(roles)), "") << "a role after kLastThemeRole";

    for (bool dark : {false, true}) {
        const AppThemeData theme = AppTheme::getTheme(0xFF3366CCu, AppStyle::material, dark, 1);
        const ColorScheme& s = theme.colorScheme;
        installAppTheme(theme);
        const std::string sheet = themeStylesheet(theme), roleSheet = themeRoleStylesheet(theme);
        Gtk::Window window;
        Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
        // Held by pointer, so the labels stay where they are when the vector grows while the box
        // already holds them.
        std::vector<std::unique_ptr<Gtk::Label>> labels;
        for (const RoleRow& row : kRoleRows) {
            labels.push_back(std::make_unique<Gtk::Label>(themeRoleClass(row.role)));
            applyThemeRole(GTK_WIDGET(labels.back()->gobj()), row.role);
            box.pack_start(*labels.back());
        }
        window.add(box);
        window.show_all();
        testing_support::pumpUntilIdle();
        for (std::size_t i = 0; i < std::size(kRoleRows); ++i) {
            const RoleRow& row = kRoleRows[i];
            // The closing " {" makes the search match the whole class name, so a longer class that
            // merely begins with this one does not count.
            const std::string cls = std::string(".") + themeRoleClass(row.role) + " {";
            SCOPED_TRACE(cls + (dark ? " dark" : " light"));
            EXPECT_NE(sheet.find(cls), std::string::npos);
            EXPECT_NE(roleSheet.find(cls), std::string::npos);
            if (row.background) EXPECT_EQ(background(*labels[i]), s.*row.background);
            if (row.foreground) EXPECT_EQ(foreground(*labels[i]), s.*row.foreground);
        }
    }
}

// Widgets with a provider of their own name GTK's colours; the screen-wide
// sheet defines them from the scheme, the scoped one leaves them alone.
TEST(ThemeStylesheet, DefinesGtksNamedColoursFromTheScheme) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    for (AppStyle style : {AppStyle::material, AppStyle::cupertino}) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(appStyleName(style)) + (dark ? " dark" : " light"));
            const AppThemeData theme = AppTheme::getTheme(0xFF3366CCu, style, dark, 1);
            const ColorScheme& s = theme.colorScheme;
            const std::string sheet = themeStylesheet(theme);
            EXPECT_EQ(parseErrors(sheet), 0);
            EXPECT_EQ(themeStylesheet(theme, "scoped-theme-test").find("@define-color"), std::string::npos);
            installAppTheme(theme);

            // A field styled the way the tax fields style theirs.
            Gtk::Window window;
            Gtk::Box field;
            auto own = Gtk::CssProvider::create();
            // This provider belongs to the one widget and defines no colours itself, so the @names
            // must resolve to the definitions in the installed sheet.
            own->load_from_data(".probe { background-color: @theme_base_color; color: @theme_text_color; "
                                "border: 1px solid alpha(@borders, 0.5); }"
                                ".probe:disabled { background-color: @insensitive_bg_color; }");
            field.get_style_context()->add_provider(own, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            field.get_style_context()->add_class("probe");
            window.add(field);
            window.show_all();
            testing_support::pumpUntilIdle();
            EXPECT_EQ(background(field), s.surface);
            EXPECT_EQ(foreground(field), s.onSurface);
            // alpha() multiplies the colour's own alpha, so an opaque border ends at 0.5, which
            // toArgb rounds to 128. withOpacity has to round the same way for the two to match.
            EXPECT_EQ(borderColor(field), withOpacity(s.outlineVariant, 0.5));

            // Looked up by name, which also covers the names the probe does not show: its disabled
            // rule is not in effect, as the field is enabled. For an opaque colour 0.12 becomes
            // alpha 31 and 0.38 becomes 97.
            const struct {
                const char* name;
                Argb expected;
            } named[] = {
                {"theme_bg_color", theme.scaffoldBackground},
                {"theme_fg_color", s.onSurface},
                {"theme_base_color", s.surface},
                {"theme_text_color", s.onSurface},
                {"theme_selected_bg_color", s.primary},
                {"theme_selected_fg_color", s.onPrimary},
                {"insensitive_bg_color", withOpacity(s.onSurface, 0.12)},
                {"insensitive_fg_color", withOpacity(s.onSurface, 0.38)},
                {"borders", s.outlineVariant},
            };
            for (const auto& n : named) {
                GdkRGBA rgba;
                // An ASSERT, because rgba is filled in only when the name is found.
                ASSERT_TRUE(gtk_style_context_lookup_color(field.get_style_context()->gobj(), n.name, &rgba)) << n.name;
                EXPECT_EQ(toArgb(rgba), n.expected) << n.name;
            }
        }
    }
}

TEST(ThemeStylesheet, EverySelectorOfAScopedSheetStartsAtTheScope) {
    // A selector left unscoped would style the whole screen from the scoped provider.
    const std::string sheet = themeStylesheet(AppTheme::getTheme(0xFFCC3366u, AppStyle::material, false, 1), "x-y");
    const std::string unscoped = themeStylesheet(AppTheme::getTheme(0xFFCC3366u, AppStyle::material, false, 1));
    std::size_t rules = 0, selectors = 0;
    // Splits the sheet by its text layout: rules end with "}\n" and selectors are separated from
    // declarations by " { ". A change to the generator's spacing would fail here even if the CSS
    // stayed valid.
    for (std::size_t start = 0; start < sheet.size();) {
        const std::size_t end = sheet.find("}\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string rule = sheet.substr(start, end - start);
        const std::size_t open = rule.find(" { ");
        ASSERT_NE(open, std::string::npos) << rule;
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = rule.find(", ", from);
            // A comma may also lie in the declarations, or not exist at all, so the cut is capped
            // at the brace. In ".x-y a, .x-y b { " the comma at 6 gives ".x-y a"; the next search
            // starts at 8, finds none before the brace and gives ".x-y b".
            const std::string one = rule.substr(from, std::min(comma, open) - from);
            // Accepts the scope itself or a descendant of it. The space after the class matters:
            // ".x-yz" would be a different class and is refused.
            EXPECT_TRUE(one == ".x-y" || one.rfind(".x-y ", 0) == 0) << one;
            ++selectors;
            // A missing comma is npos, the largest value, so it too counts as past the brace and
            // ends the list.
            if (comma > open) break;
            from = comma + 2;
        }
        ++rules;
        start = end + 2;
    }
    // Guards against a walk that passes because it saw almost nothing. More selectors than rules
    // means that at least one list was split.
    EXPECT_GT(rules, 80u);
    EXPECT_GT(selectors, rules);
    // The unscoped sheet's own rules name no scope, and it alone defines the named colours.
    EXPECT_EQ(unscoped.find(".x-y"), std::string::npos);
    EXPECT_EQ(sheet.find("@define-color"), std::string::npos);
    // rfind with position 0 is a starts-with test: the colour definitions open the sheet.
    EXPECT_EQ(unscoped.rfind("@define-color theme_bg_color ", 0), 0u);
}

TEST(ThemeStylesheet, ScopedSheetChangesOnlyItsSubtree) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    const AppThemeData outside = AppTheme::getTheme(0xFF3366CCu, AppStyle::material, false, 1);
    // Differs from the outer theme in colour, style, brightness and factor, so a value leaking
    // across the border in either direction shows up in the checks below.
    const AppThemeData inside = AppTheme::getTheme(0xFFCC3366u, AppStyle::cupertino, true, 1.25);
    ASSERT_NE(outside.colorScheme.primary, inside.colorScheme.primary);
    installAppTheme(outside);

    Gtk::Window window;
    Gtk::Box root(Gtk::ORIENTATION_VERTICAL);
    Gtk::Box scoped(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button before("Outside"), within("Inside");
    Gtk::Label label("Inside");
    // Both buttons carry the same class, so what tells them apart is whether they sit under the
    // scoped box.
    for (Gtk::Button* b : {&before, &within}) b->get_style_context()->add_class("suggested-action");
    scoped.pack_start(within);
    scoped.pack_start(label);
    root.pack_start(before);
    root.pack_start(scoped);
    window.add(root);
    applyScopedAppTheme(scoped, inside, "scoped-theme-test");
    window.show_all();
    testing_support::pumpUntilIdle();

    EXPECT_EQ(background(before), outside.colorScheme.primary);
    EXPECT_EQ(radius(before), 8);
    EXPECT_EQ(background(within), inside.colorScheme.primary);
    EXPECT_EQ(radius(within), 999);
    // 14 * 1.25 = 17.5, the inner factor; the outer theme would give 14.
    EXPECT_DOUBLE_EQ(fontSize(label), 17.5);
    EXPECT_EQ(background(scoped), inside.scaffoldBackground);
    // The scoped value goes with it.
    EXPECT_EQ(appThemeOf(label).colorScheme, inside.colorScheme);
    // Installing a theme styles the screen but does not make it the value appThemeOf returns: a
    // widget with no provider above it gets the default theme, not the one installed here.
    EXPECT_EQ(appThemeOf(before).colorScheme, AppTheme::getTheme(std::nullopt, std::nullopt, false, 1).colorScheme);
}

// No window is needed, since the lookup follows the chain of parents from leaf to inner to outer.
// The steps build on one another, so their order matters: no provider, one on outer, changes to
// it, then a nearer one on inner.
TEST(ThemeScope, GettersReadTheNearestThemeAndHearOnlyRealChanges) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    Gtk::Box outer, inner;
    Gtk::Label leaf("x");
    inner.pack_start(leaf);
    outer.pack_start(inner);

    // Without a provider: the light palette and the cupertino decorations.
    EXPECT_EQ(semanticColors(leaf), AppSemanticColors::light());
    EXPECT_EQ(dec(leaf)->style, AppStyle::cupertino);

    const AppThemeData dark = AppTheme::build(std::nullopt, Brightness::dark, AppStyle::material, 1);
    provideAppTheme(outer, dark);
    EXPECT_EQ(semanticColors(leaf).warning, 0xFFF8BB54u);
    EXPECT_EQ(agentUiColors(leaf).toolRunning, 0xFFFBBF24u);
    EXPECT_EQ(dec(leaf)->style, AppStyle::material);

    int heard = 0;
    auto subscription = listenAppTheme(leaf, [&](const AppThemeData&) { ++heard; });
    // Built anew rather than reusing the value above, so the comparison must be by content and not
    // by identity.
    provideAppTheme(outer, AppTheme::build(std::nullopt, Brightness::dark, AppStyle::material, 1));
    EXPECT_EQ(heard, 0) << "an equal theme is no change";
    // Only the style differs from the theme before, and that is enough to count as a change: heard
    // goes from 0 to 1.
    provideAppTheme(outer, AppTheme::build(std::nullopt, Brightness::dark, AppStyle::neumorphic, 1));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(dec(leaf)->style, AppStyle::neumorphic);

    // A nearer provider wins.
    provideAppTheme(inner, AppTheme::build(std::nullopt, Brightness::light, AppStyle::cupertino, 1));
    // The outer box still provides a dark theme, so the light colours can only come from inner.
    EXPECT_EQ(semanticColors(leaf), AppSemanticColors::light());
}

}  // namespace
