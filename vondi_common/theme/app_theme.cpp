/*
 * Turns a seed colour, brightness, style and font-size factor into one fully filled AppThemeData
 * value. Control enters through getTheme or directly through build, which derives the colour
 * scheme first, then the two text themes, then the component settings that copy colours and text
 * styles from them, and last the extension list. Nothing is cached between calls, so each build
 * yields an independent value. Equality and interpolation work on finished themes, and the free
 * accessors read an extension out of a theme or compute a substitute when it is absent.
 */
#include "vondi_common/theme/app_theme.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/extensions/app_extensions.h"

namespace vondi {

// The with-methods return a changed copy and leave the source alone, which lets build derive
// several component styles from one role, for example labelSmall in two colours, without altering
// the text theme. Calls can be chained, since each one starts from the result of the one before.
TextStyle TextStyle::withColor(Argb c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withWeight(int weight) const {
    TextStyle s = *this;
    s.fontWeight = weight;
    return s;
}

TextStyle TextStyle::withLetterSpacing(double spacing) const {
    TextStyle s = *this;
    s.letterSpacing = spacing;
    return s;
}

TextStyle TextStyle::withLineHeight(double factor) const {
    TextStyle s = *this;
    s.lineHeight = factor;
    return s;
}

bool operator==(const AppThemeData& a, const AppThemeData& b) {
    // The size check comes first because the loop below indexes both lists with the same i.
    // Without it a shorter b.extensions would be read past its end.
    if (a.extensions.size() != b.extensions.size()) return false;
    for (std::size_t i = 0; i < a.extensions.size(); ++i) {
        // Extensions are matched by position, not looked up by type, so two themes need the same
        // attachment order to compare equal. The pointers are dereferenced unchecked, which makes
        // a non-null entry a precondition of the list.
        if (!a.extensions[i]->equals(*b.extensions[i])) return false;
    }
    // Everything but the extensions compares field by field.
    const auto tie = [](const AppThemeData& t) {
        // std::tie gathers references, so the comparison copies no settings. The list is kept by
        // hand: a field added to AppThemeData has to be added here too, or two themes differing in
        // that field alone would still compare equal.
        return std::tie(t.brightness, t.style, t.fontSizeFactor, t.colorScheme, t.textTheme, t.primaryTextTheme,
                        t.scaffoldBackground, t.canvas, t.shadow, t.divider, t.hint, t.focus, t.hover, t.splash,
                        t.highlight, t.icons, t.primaryIcons, t.appBar, t.bottomAppBar, t.tabBar, t.navigationBar,
                        t.navigationRail, t.navigationDrawer, t.bottomNavigationBar, t.drawer, t.card, t.dialog,
                        t.bottomSheet, t.popupMenu, t.menu, t.menuBar, t.dropdownMenu, t.dropdownField, t.tooltip,
                        t.snackBar, t.banner, t.badge, t.dividerTheme, t.input, t.textSelection, t.searchBar,
                        t.searchView, t.elevatedButton, t.filledButton, t.outlinedButton, t.textButton,
                        t.iconButton, t.floatingActionButton, t.segmentedButton, t.toggleButtons, t.switchTheme,
                        t.checkbox, t.radio, t.slider, t.progress, t.chip, t.listTile, t.expansionTile,
                        t.dataTable, t.scrollbar, t.datePicker, t.timePicker);
    };
    return tie(a) == tie(b);
}

// Colours, text and component settings are not blended; they are taken whole from one side. At t =
// 0.49 they come from this theme and at exactly 0.5 from the other, while the extensions receive t
// itself and can change gradually. The value of t is passed on without clamping.
AppThemeData AppThemeData::lerp(const AppThemeData& other, double t) const {
    AppThemeData out = t < 0.5 ? *this : other;
    // The copy brought along the chosen side's extensions. They are dropped so that the loop can
    // refill the list with interpolated ones instead of appending behind the originals.
    out.extensions.clear();
    for (const auto& mine : extensions) {
        // Stays null when the other theme has no extension of this type, so every extension's lerp
        // has to accept a null partner. The inner loop does not stop at a match, so with duplicate
        // types the last one would be used.
        const ThemeExtension* theirs = nullptr;
        for (const auto& e : other.extensions) {
            if (e->type() == mine->type()) theirs = e.get();
        }
        out.extensions.push_back(mine->lerp(theirs, t));
    }
    return out;
}

// The fallback is the light palette whatever the theme's brightness, so a dark theme has to carry
// the extension to get dark semantic colours. The palette is returned by value and does not depend
// on the theme's lifetime.
AppSemanticColors semanticColors(const AppThemeData& theme) {
    if (const auto* e = theme.extension<AppSemanticColorsExtension>()) return e->colors;
    return AppSemanticColors::light();
}

// Unlike the semantic palette, this fallback is derived from the theme's own scheme, so it follows
// the seed and brightness even when the extension was not attached.
AppAgentUiColors agentUiColors(const AppThemeData& theme) {
    if (const auto* e = theme.extension<AppAgentUiColorsExtension>()) return e->colors;
    return AppAgentUiColors::fromColorScheme(theme.colorScheme);
}

// Hands out shared ownership, so the result may outlive the theme it was read from. That is why it
// walks the list itself instead of calling extension(), which yields a plain pointer.
std::shared_ptr<const AppDecorations> dec(const AppThemeData& theme) {
    for (const auto& e : theme.extensions) {
        // The static cast relies on the type test just before it: once type() reports
        // AppDecorations, no runtime check is repeated.
        if (e->type() == typeid(AppDecorations)) return std::static_pointer_cast<const AppDecorations>(e);
    }
    // The substitute takes its brightness from the scheme's dark flag and uses the cupertino
    // style. It is allocated on each call, so a theme without the extension gives a different
    // object every time, and pointers from two calls should not be compared.
    return std::make_shared<AppDecorations>(theme.colorScheme, AppStyle::cupertino,
                                            theme.colorScheme.dark ? Brightness::dark : Brightness::light);
}

// Adapts loosely typed settings to build: the bool becomes a Brightness and a missing style
// becomes cupertino. A missing seed is passed through unchanged, because buildColorScheme resolves
// it.
AppThemeData AppTheme::getTheme(std::optional<Argb> seed, std::optional<AppStyle> style, bool dark,
                                double fontSizeFactor) {
    return build(seed, dark ? Brightness::dark : Brightness::light, style.value_or(AppStyle::cupertino),
                 fontSizeFactor);
}

// Generates the tonal scheme from the seed and then replaces two of its roles with fixed neutrals.
// Those two ignore the seed: any light theme gets 0xFFFFFFFF as surface and any dark one
// 0xFF0A0A0A, while the remaining roles stay as generated.
ColorScheme AppTheme::buildColorScheme(Brightness brightness, std::optional<Argb> seed) {
    const bool dark = brightness == Brightness::dark;
    ColorScheme scheme = tonalSpotScheme(seed.value_or(kDefaultSeedColor), dark);
    // The overrides must follow the generator call, which fills the whole scheme. Since build
    // reads its colours from the returned scheme, they reach each component that uses surface or
    // surfaceContainerHighest.
    scheme.surface = dark ? 0xFF0A0A0Au : 0xFFFFFFFFu;
    scheme.surfaceContainerHighest = dark ? 0xFF262626u : 0xFFF3F4F6u;
    return scheme;
}

// Gives unscaled sizes in a single colour. Each role gets a font size here, and scaleTextTheme
// depends on that because it dereferences the optional without a check. Letter spacing is set for
// the two largest headlines and stays empty elsewhere.
TextTheme AppTheme::buildTextTheme(Argb color) {
    const auto role = [color](double size, int weight, std::optional<double> spacing = std::nullopt) {
        TextStyle s;
        s.color = color;
        s.fontSize = size;
        s.fontWeight = weight;
        s.letterSpacing = spacing;
        return s;
    };
    TextTheme t;
    t.headlineLarge = role(32, 700, -0.5);
    t.headlineMedium = role(28, 600, -0.3);
    t.headlineSmall = role(24, 600);
    t.titleLarge = role(20, 500);
    t.titleMedium = role(16, 500);
    t.titleSmall = role(14, 500);
    t.bodyLarge = role(16, 400);
    t.bodyMedium = role(14, 400);
    t.bodySmall = role(12, 400);
    t.labelLarge = role(14, 500);
    t.labelMedium = role(12, 500);
    t.labelSmall = role(11, 500);
    return t;
}

// The size is used as given; the theme's font-size factor is not applied, so a caller that wants
// scaling multiplies first. Colour and weight stay unset and can be added with withColor and
// withWeight.
TextStyle AppTheme::monoStyle(double size) {
    TextStyle s;
    s.fontFamily = "monospace";
    s.fontSize = size;
    // "tnum" is the OpenType feature tag for tabular figures, and the value 1 switches it on,
    // giving digits equal widths in fonts that support it.
    s.fontFeatures = {{"tnum", 1}};
    return s;
}

std::array<Argb, 2> AppTheme::getHeaderGradientFromColor(Argb color) {
    return {scaleLightness(color, 0.6), scaleLightness(color, 0.8)};
}

namespace {

// Changes the theme in place and multiplies the current sizes, so it must run once per text theme:
// with a factor of 1.5 bodyMedium goes from 14 to 21, and a second call would make it 31.5. The
// factor is not clamped. Letter spacing is not scaled.
void scaleTextTheme(TextTheme& theme, double factor, bool cupertino) {
    static const std::vector<std::string> kCupertinoFallback = {"SF Pro Text", "-apple-system", "BlinkMacSystemFont",
                                                                "Helvetica Neue"};
// Each expansion is a run of complete statements ending in a semicolon, which is needed because
// VONDI_TEXT_ROLES places its expansions side by side with no separator. The macro uses the names
// theme, factor and cupertino from the enclosing function and is undefined right after use.
#define VONDI_TEXT_SCALE(role)                                           \
    theme.role.fontSize = *theme.role.fontSize * factor;                 \
    if (cupertino) theme.role.fontFamilyFallback = kCupertinoFallback;
    VONDI_TEXT_ROLES(VONDI_TEXT_SCALE)
#undef VONDI_TEXT_SCALE
    if (cupertino) {
        // These fixed values replace what buildTextTheme set, so under cupertino headlineLarge
        // moves from -0.5 to -0.6 and headlineMedium from -0.3 to -0.6. The other two had no
        // spacing before.
        theme.headlineLarge.letterSpacing = -0.6;
        theme.headlineMedium.letterSpacing = -0.6;
        theme.headlineSmall.letterSpacing = -0.6;
        theme.titleLarge.letterSpacing = -0.3;
    }
}

// Shortens the common case of a non-circular outline. Without a second argument the shape carries
// no side.
ShapeBorder rounded(const CornerRadius& radius, std::optional<BorderSide> side = std::nullopt) {
    return {radius, side, false};
}

}  // namespace

// The order of the steps matters: the scheme comes before anything coloured, and the text themes
// are scaled before any component copies a style from them. Components hold copies, so changing
// textTheme after this function has run does not reach them.
AppThemeData AppTheme::build(std::optional<Argb> seed, Brightness brightness, AppStyle style,
                             double fontSizeFactor) {
    const bool dark = brightness == Brightness::dark;
    // One-letter flags for the style tests below. Where a conditional names just one or two
    // styles, its last branch serves the rest, so a newly added style would silently take those
    // last values.
    const bool C = style == AppStyle::cupertino, N = style == AppStyle::neumorphic, M = style == AppStyle::material;
    // Despite its name this returns the second argument in dark mode and the first otherwise. Both
    // arguments are evaluated either way, which is harmless for plain colours.
    const auto light = [dark](auto l, auto d) { return dark ? d : l; };

    AppThemeData t;
    t.brightness = brightness;
    t.style = style;
    t.fontSizeFactor = fontSizeFactor;
    const ColorScheme s = buildColorScheme(brightness, seed);
    t.colorScheme = s;

    t.textTheme = buildTextTheme(s.onSurface);
    t.primaryTextTheme = buildTextTheme(s.onPrimary);
    // Scaling must happen before the component settings below take their styles. Done later, the
    // textTheme roles would be scaled while the buttons, menus and labels kept the unscaled sizes.
    scaleTextTheme(t.textTheme, fontSizeFactor, C);
    scaleTextTheme(t.primaryTextTheme, fontSizeFactor, C);
    // A reference into t, not a copy, so it already sees the scaled sizes.
    const TextTheme& text = t.textTheme;

    const ShapeBorder buttonShape = rounded(C ? AppShape::pillBorder : AppShape::smBorder);
    const ShapeBorder cardShape = rounded(C ? AppShape::lgBorder : AppShape::mdBorder);

    // Global settings.
    t.scaffoldBackground = C && !dark ? s.surfaceContainerLowest : s.surface;
    t.canvas = t.scaffoldBackground;
    t.shadow = s.shadow;
    // Read as a chain: neumorphic hides dividers, cupertino uses outline at 0.18 opacity, and
    // material takes outlineVariant. It has to be set before dividerTheme below, which reuses it.
    t.divider = N ? kTransparent : C ? withOpacity(s.outline, 0.18) : s.outlineVariant;
    t.hint = s.onSurfaceVariant;
    t.focus = withOpacity(s.primary, 0.12);
    t.hover = withOpacity(s.primary, 0.08);
    t.splash = withOpacity(s.primary, 0.12);
    t.highlight = withOpacity(s.primary, 0.08);
    t.icons = {24, s.onSurface};
    t.primaryIcons = {24, s.onPrimary};

    // Bars and navigation.
    t.appBar.background = C ? kTransparent : s.surface;
    t.appBar.foreground = s.onSurface;
    t.appBar.elevation = 0;
    t.appBar.scrolledUnderElevation = C ? 0 : 1;
    t.appBar.surfaceTint = C ? kTransparent : s.surfaceTint;
    t.appBar.icons = {24, s.onSurface};
    t.appBar.actionIcons = {24, s.onSurfaceVariant};
    // The cupertino title keeps the scaled titleLarge size but overrides weight and spacing, so
    // the -0.3 set during scaling becomes -0.4 here. Weight goes from 500 to 600.
    t.appBar.title = C ? text.titleLarge.withWeight(600).withLetterSpacing(-0.4) : text.titleLarge;
    t.appBar.darkStatusIcons = !dark;

    // Brace lists like this one fill the struct in its declaration order: colour, surface tint,
    // elevation, notch. Many neighbouring members share the type Argb, so swapping them in the
    // header would still compile and silently exchange colours here.
    t.bottomAppBar = {s.surfaceContainer, kTransparent, 0, true};

    t.tabBar.indicator = s.primary;
    t.tabBar.indicatorAsWideAsTab = true;
    t.tabBar.divider = M ? s.outlineVariant : kTransparent;
    t.tabBar.label = s.primary;
    t.tabBar.unselectedLabel = s.onSurfaceVariant;
    t.tabBar.labelStyle = text.labelLarge;
    t.tabBar.unselectedLabelStyle = text.labelLarge;

    t.navigationBar.background = s.surfaceContainer;
    t.navigationBar.elevation = 0;
    t.navigationBar.shadow = kTransparent;
    t.navigationBar.surfaceTint = kTransparent;
    t.navigationBar.indicator = s.secondaryContainer;
    t.navigationBar.indicatorShape = rounded(AppShape::pillBorder);
    // Text roles carry onSurface from buildTextTheme. withColor replaces it so that label and icon
    // match in each state.
    t.navigationBar.selectedLabel = text.labelSmall.withColor(s.onSecondaryContainer);
    t.navigationBar.unselectedLabel = text.labelSmall.withColor(s.onSurfaceVariant);
    t.navigationBar.selectedIcon = s.onSecondaryContainer;
    t.navigationBar.unselectedIcon = s.onSurfaceVariant;

    t.navigationRail.background = s.surfaceContainerLow;
    t.navigationRail.elevation = 0;
    // On the rail the selected label is primary while the selected icon uses onSecondaryContainer,
    // the counterpart of the secondaryContainer indicator. The bar above uses onSecondaryContainer
    // for both.
    t.navigationRail.selectedLabel = text.labelSmall.withColor(s.primary);
    t.navigationRail.unselectedLabel = text.labelSmall.withColor(s.onSurfaceVariant);
    t.navigationRail.selectedIcon = s.onSecondaryContainer;
    t.navigationRail.unselectedIcon = s.onSurfaceVariant;
    t.navigationRail.useIndicator = true;
    t.navigationRail.indicator = s.secondaryContainer;
    t.navigationRail.indicatorShape = rounded(AppShape::pillBorder);

    t.bottomNavigationBar.background = s.surfaceContainer;
    t.bottomNavigationBar.elevation = 3;
    t.bottomNavigationBar.selectedItem = s.primary;
    t.bottomNavigationBar.unselectedItem = s.onSurfaceVariant;
    t.bottomNavigationBar.selectedLabel = text.labelSmall;
    t.bottomNavigationBar.unselectedLabel = text.labelSmall;
    t.bottomNavigationBar.fixed = true;

    const double drawerCorner = M ? 16 : 24;
    t.drawer.background = s.surfaceContainerLow;
    t.drawer.elevation = 8;
    t.drawer.shape = rounded({0, drawerCorner, drawerCorner, 0});

    t.navigationDrawer.background = s.surfaceContainerLow;
    t.navigationDrawer.elevation = 8;
    t.navigationDrawer.indicator = s.secondaryContainer;
    t.navigationDrawer.indicatorShape = rounded(AppShape::smBorder);
    t.navigationDrawer.selectedLabel = text.labelLarge.withColor(s.onSecondaryContainer);
    t.navigationDrawer.unselectedLabel = text.labelLarge.withColor(s.onSurface);

    // Surfaces.
    t.card.clipAntiAlias = true;
    // Light themes use surface in every style. In dark mode neumorphic takes surfaceContainerHigh
    // and the others surfaceContainerLow.
    t.card.color = !dark ? s.surface : N ? s.surfaceContainerHigh : s.surfaceContainerLow;
    // Neumorphic keeps an elevation of 1 but hides its shadow through the colour. Cupertino does
    // the reverse, with a shadow colour but zero elevation.
    t.card.shadow = N ? kTransparent : withOpacity(s.shadow, 0.1);
    t.card.surfaceTint = kTransparent;
    t.card.elevation = C ? 0 : 1;
    t.card.margin = EdgeInsets::all(4);
    t.card.shape = cardShape;

    // The positions are background, surface tint, shadow, elevation and shape, the same for each
    // SurfaceSettings list below.
    t.dialog.surface = {s.surfaceContainerHigh, kTransparent, s.shadow, 6,
                        rounded(M ? AppShape::lgBorder : AppShape::xlBorder)};
    t.dialog.title = text.headlineSmall;
    t.dialog.content = text.bodyMedium;

    const double sheetCorner = M ? 16 : 24;
    t.bottomSheet.surface = {s.surfaceContainerLow, kTransparent, s.shadow, 3,
                             rounded({sheetCorner, sheetCorner, 0, 0})};
    t.bottomSheet.showDragHandle = true;
    t.bottomSheet.dragHandle = s.outlineVariant;
    t.bottomSheet.clipAntiAlias = true;

    t.popupMenu.surface = {s.surface, kTransparent, s.shadow, 3, cardShape};
    t.popupMenu.itemText = text.bodyMedium;
    t.menu.surface = {s.surface, kTransparent, s.shadow, 3, cardShape};
    t.menu.itemText = text.bodyMedium;
    t.menu.itemForeground = s.onSurface;
    t.menu.itemDisabledForeground = withOpacity(s.onSurface, 0.38);
    // Copied from menu, so these two lines must stay after menu's colours are set; placed earlier
    // they would pick up the zero defaults.
    t.popupMenu.itemForeground = t.menu.itemForeground;
    t.popupMenu.itemDisabledForeground = t.menu.itemDisabledForeground;
    t.menuBar = {s.surface, kTransparent, s.shadow, 0, ShapeBorder{}};

    t.dropdownMenu.surface = {s.surfaceContainerHigh, kTransparent, s.shadow, 3, cardShape};
    t.dropdownMenu.itemText = text.bodyMedium;
    t.dropdownMenu.itemForeground = s.onSurface;
    t.dropdownMenu.itemDisabledForeground = withOpacity(s.onSurface, 0.38);
    {
        // One border serves all six states, so the outline of a dropdown field does not change on
        // focus or error, unlike the text input below. Cupertino has no side at all. The explicit
        // optional is required because a conditional expression cannot combine std::nullopt with a
        // bare BorderSide.
        InputBorder field{C ? AppShape::mdBorder : AppShape::smBorder,
                          C ? std::nullopt : std::optional<BorderSide>(BorderSide{s.outlineVariant, 1})};
        t.dropdownField.filled = true;
        t.dropdownField.fill = s.surface;
        t.dropdownField.dense = false;
        t.dropdownField.border = t.dropdownField.enabledBorder = t.dropdownField.focusedBorder =
            t.dropdownField.errorBorder = t.dropdownField.focusedErrorBorder = t.dropdownField.disabledBorder = field;
    }

    t.tooltip.padding = EdgeInsets::symmetric(8, 4);
    t.tooltip.background = s.inverseSurface;
    t.tooltip.radius = AppShape::xsBorder;
    t.tooltip.text = text.bodySmall.withColor(s.onInverseSurface);

    t.snackBar.background = s.inverseSurface;
    t.snackBar.actionText = s.inversePrimary;
    t.snackBar.content = text.bodyMedium.withColor(s.onInverseSurface);
    t.snackBar.elevation = 6;
    t.snackBar.radius = AppShape::smBorder;
    t.snackBar.floating = true;
    t.snackBar.inset = 12;

    t.banner.background = s.surfaceContainerHigh;
    t.banner.divider = s.outlineVariant;
    t.banner.content = text.bodyMedium;
    t.banner.elevation = 0;
    t.banner.padding = EdgeInsets::symmetric(16, 12);
    t.banner.leadingPadding = {0, 0, 12, 0};

    t.badge.background = s.error;
    t.badge.text = s.onError;
    t.badge.textStyle = text.labelSmall.withColor(s.onError);
    t.badge.padding = EdgeInsets::symmetric(4, 0);

    // Zero space in all styles; the thickness is 0 for neumorphic, 0.5 for cupertino and 1 for
    // material, in step with the colour chosen for t.divider.
    t.dividerTheme = {t.divider, 0, N ? 0.0 : C ? 0.5 : 1.0};

    // Text entry.
    const CornerRadius inputRadius = M ? AppShape::smBorder : AppShape::mdBorder;
    t.input.label = text.bodyMedium.withColor(s.onSurfaceVariant);
    t.input.floatingLabel = text.bodySmall.withColor(s.primary);
    t.input.hint = text.bodyMedium.withColor(s.onSurfaceVariant);
    t.input.error = text.bodySmall.withColor(s.error);
    t.input.contentPadding = EdgeInsets::symmetric(16, 12);
    t.input.filled = true;
    t.input.dense = false;
    t.input.fill = light(s.surfaceContainerLow, s.surfaceContainer);
    // Wraps the side in an optional so that it can stand opposite std::nullopt in the conditionals
    // below.
    const auto side = [](Argb c, double w) { return std::optional<BorderSide>(BorderSide{c, w}); };
    // At rest material alone draws an outline; the other styles rely on the fill. Focus and error
    // add a side in every style, and the width tells focus apart: 1 for an error, 1.5 once the
    // field with the error is focused.
    t.input.border = t.input.enabledBorder = {inputRadius, M ? side(s.outlineVariant, 1) : std::nullopt};
    t.input.focusedBorder = {inputRadius, side(s.primary, 1.5)};
    t.input.errorBorder = {inputRadius, side(s.error, 1)};
    t.input.focusedErrorBorder = {inputRadius, side(s.error, 1.5)};
    t.input.disabledBorder = {inputRadius, M ? side(withOpacity(s.outlineVariant, 0.38), 1) : std::nullopt};

    t.textSelection = {s.primary, withOpacity(s.primary, 0.3), s.primary};

    t.searchBar.elevation = 0;
    t.searchBar.background = light(s.surfaceContainerLow, s.surfaceContainer);
    t.searchBar.shape = rounded(AppShape::pillBorder, M ? side(s.outlineVariant, 1) : std::nullopt);
    t.searchBar.padding = EdgeInsets::symmetric(16, 0);
    t.searchBar.text = text.bodyMedium;
    t.searchBar.hint = text.bodyMedium.withColor(s.onSurfaceVariant);

    t.searchView.surface = {s.surfaceContainerHigh, kTransparent, s.shadow, 3,
                            rounded(C ? AppShape::xlBorder : AppShape::lgBorder)};
    t.searchView.headerText = text.bodyMedium;
    t.searchView.headerHint = text.bodyMedium.withColor(s.onSurfaceVariant);
    t.searchView.divider = s.outlineVariant;

    // Buttons and controls.
    t.elevatedButton = {1, s.surfaceContainerHigh, s.primary, std::nullopt, buttonShape,
                        EdgeInsets::symmetric(24, 12), text.labelLarge};
    t.filledButton = {0, s.primary, s.onPrimary, std::nullopt, buttonShape, EdgeInsets::symmetric(24, 12),
                      text.labelLarge};
    // An empty background states that the button has no fill colour of its own, which the outlined
    // and text buttons share. The side is what distinguishes this one.
    t.outlinedButton = {0, std::nullopt, s.primary, BorderSide{s.outline, 1}, buttonShape,
                        EdgeInsets::symmetric(24, 12), text.labelLarge};
    t.textButton = {0, std::nullopt, s.primary, std::nullopt, buttonShape, EdgeInsets::symmetric(12, 8),
                    text.labelLarge};
    t.iconButton = {s.onSurfaceVariant, withOpacity(s.primary, 0.08), true};

    t.floatingActionButton.foreground = s.onPrimaryContainer;
    t.floatingActionButton.background = s.primaryContainer;
    t.floatingActionButton.shape = rounded(C ? AppShape::pillBorder : AppShape::lgBorder);
    t.floatingActionButton.extendedText = text.labelLarge;

    t.segmentedButton = {s.surface, s.onSurface, s.secondaryContainer, s.onSecondaryContainer,
                         BorderSide{s.outline, 1}, AppShape::smBorder, text.labelLarge};
    t.toggleButtons = {text.labelLarge, s.onSurfaceVariant, s.onSecondaryContainer, s.secondaryContainer,
                       s.outline, s.outline, AppShape::smBorder};
    // In order: selected thumb, thumb, selected track, track, selected outline, outline. The
    // selected track drops its outline, while the unselected one has track and outline in the same
    // colour.
    t.switchTheme = {s.onPrimary, s.onSurfaceVariant, s.primary, s.outline, kTransparent, s.outline};
    t.checkbox = {s.primary, kTransparent, s.onPrimary, CornerRadius::all(4), BorderSide{s.outline, 1.5}};
    t.radio = {s.primary, s.onSurfaceVariant};
    t.slider = {s.primary, s.surfaceContainerHighest, s.primary, withOpacity(s.primary, 0.12), s.primary,
                text.labelMedium.withColor(s.onPrimary)};
    t.progress = {s.primary, s.surfaceContainerHighest, s.surfaceContainerHighest, s.surfaceContainerHigh, 4};

    t.chip.background = s.surfaceContainerLow;
    t.chip.disabled = s.surfaceContainerLowest;
    t.chip.selected = s.secondaryContainer;
    t.chip.padding = EdgeInsets::symmetric(8, 4);
    // The outline is kept in the chip's own side member; the shape set next has none. Code that
    // draws a chip from shape.side would miss it.
    t.chip.side = M ? side(s.outlineVariant, 1) : std::nullopt;
    t.chip.shape = rounded(M ? AppShape::smBorder : AppShape::pillBorder);
    t.chip.label = text.labelMedium.withColor(s.onSurface);
    t.chip.secondaryLabel = text.labelMedium.withColor(s.onSecondaryContainer);
    t.chip.elevation = 0;
    t.chip.pressElevation = 1;
    t.chip.icons = {18, s.onSurfaceVariant};

    // Lists, tables and pickers.
    t.listTile.shape = rounded(C ? AppShape::mdBorder : AppShape::smBorder);
    t.listTile.selectedContent = s.onSecondaryContainer;
    t.listTile.icon = s.onSurfaceVariant;
    t.listTile.text = s.onSurface;
    t.listTile.title = text.bodyLarge;
    t.listTile.subtitle = text.bodyMedium.withColor(s.onSurfaceVariant);
    t.listTile.leadingAndTrailing = text.labelSmall;
    t.listTile.contentPadding = EdgeInsets::symmetric(16, 0);
    t.listTile.tile = kTransparent;
    t.listTile.selectedTile = withOpacity(s.secondaryContainer, 0.3);
    t.listTile.horizontalTitleGap = 12;
    t.listTile.minVerticalPadding = 8;

    // The expanded state differs from the collapsed one in its text alone, primary against
    // onSurface. Children are indented by 24 on the left, 8 more than the tile's 16, and have 12
    // below.
    t.expansionTile = {kTransparent, kTransparent, s.onSurfaceVariant, s.onSurfaceVariant, s.primary, s.onSurface,
                       EdgeInsets::symmetric(16, 0), EdgeInsets{24, 0, 16, 12}, AppShape::smBorder,
                       AppShape::smBorder};

    // Material uses the full outlineVariant with small corners; the other styles halve its opacity
    // and use medium corners. Row heights and column spacing are not set here and keep the
    // struct's defaults.
    t.dataTable.decoration = {s.surface, BorderSide{M ? s.outlineVariant : withOpacity(s.outlineVariant, 0.5), 1},
                              M ? AppShape::smBorder : AppShape::mdBorder, false, {}};
    t.dataTable.selectedRow = withOpacity(s.secondaryContainer, 0.3);
    t.dataTable.row = kTransparent;
    t.dataTable.headingRow = s.surfaceContainerLow;
    t.dataTable.dataText = text.bodyMedium;
    t.dataTable.headingText = text.labelLarge;

    t.scrollbar.thumb = withOpacity(s.onSurfaceVariant, 0.4);
    t.scrollbar.thumbActive = withOpacity(s.onSurfaceVariant, 0.7);
    t.scrollbar.track = withOpacity(s.outline, 0.2);
    t.scrollbar.trackBorder = kTransparent;

    t.datePicker.surface = {s.surfaceContainerHigh, kTransparent, s.shadow, 6, rounded(AppShape::lgBorder)};
    t.datePicker.headerBackground = s.primary;
    t.datePicker.headerForeground = s.onPrimary;
    t.datePicker.weekdays = text.labelSmall.withColor(s.onSurfaceVariant);
    t.datePicker.days = text.bodySmall;
    t.datePicker.years = text.bodySmall;
    t.datePicker.selectedDayText = s.onPrimary;
    t.datePicker.disabledDayText = withOpacity(s.onSurface, 0.38);
    t.datePicker.dayText = s.onSurface;
    t.datePicker.selectedDayBackground = s.primary;
    t.datePicker.todayText = s.primary;
    // Today is marked by a primary outline and text, the selected day by a primary fill, so the
    // two remain distinct when both are visible.
    t.datePicker.todayBorder = BorderSide{s.primary, 1};
    t.datePicker.rangeDivider = s.outline;

    t.timePicker.surface = {s.surfaceContainerHigh, kTransparent, s.shadow, 6, rounded(AppShape::lgBorder)};
    t.timePicker.dayPeriodBorder = BorderSide{s.outline, 1};
    t.timePicker.dayPeriodRadius = AppShape::smBorder;
    t.timePicker.hourMinuteRadius = AppShape::mdBorder;
    t.timePicker.dialBackground = s.surfaceContainerHighest;
    t.timePicker.dialHand = s.primary;
    t.timePicker.dialText = s.onSurface;
    t.timePicker.entryModeIcon = s.onSurfaceVariant;

    // The order is fixed because theme equality compares extensions by position. Shapes and
    // elevations take no input here; the others follow the scheme, the brightness or, for the
    // decorations, the style as well. With all five attached, the accessors above do not need
    // their fallbacks.
    t.extensions = {
        AppShapes::defaults(),
        AppElevationsDefaults::instance(),
        AppAgentUiColorsExtension::fromColorScheme(s),
        AppSemanticColorsExtension::forBrightness(brightness),
        std::make_shared<AppDecorations>(s, style, brightness),
    };
    return t;
}

}  // namespace vondi
