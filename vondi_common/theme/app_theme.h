/*
 * Declares plain value structs for text, insets, outlines and each component, gathered in
 * AppThemeData, together with the static builders that fill them. The structs have no setters or
 * validation: a builder writes the members, and consumers read them. Their equality is memberwise
 * except for AppThemeData, whose extensions are held by pointer and need a comparison by value.
 * Member defaults matter in two ways: some are overwritten during the build, while others, such as
 * the tooltip delays and table metrics, are the values a built theme ends up with.
 */
#pragma once

// The typed theme: four inputs (seed, brightness, style, font-size factor)
// give the scheme, the text scales, the component settings and the five
// extensions. Widgets take the GTK part through the generated stylesheet
// (theme_stylesheet.h); cairo drawing reads the typed values.

#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/extensions/theme_extension.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/app_style.h"
#include "vondi_common/theme/tokens/box_decoration.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

// A forward declaration is enough, since this header just names the type inside a shared_ptr. Code
// that uses the pointed-to object has to include app_decorations.h.
class AppDecorations;

// Used when no seed is supplied. The layout is alpha, red, green, blue from the high byte down, so
// the leading FF makes it opaque.
inline constexpr Argb kDefaultSeedColor = 0xFF39BF97u;

// An empty optional means the property was not specified, which is different from a value of zero.
// Equality keeps that distinction: a style with no letter spacing is not equal to one with spacing
// 0.
struct TextStyle {
    std::optional<Argb> color;
    std::optional<double> fontSize;
    std::optional<int> fontWeight;
    std::optional<double> letterSpacing;
    std::optional<std::string> fontFamily;
    // Tried in order. Under cupertino the theme fills this while leaving fontFamily empty, so
    // readers should not assume that a fallback list comes with a primary family.
    std::vector<std::string> fontFamilyFallback;
    // Pairs of an OpenType feature tag and its value, for example {"tnum", 1}.
    std::vector<std::pair<std::string, int>> fontFeatures;
    // Each line's height as a multiple of the font size, the extra shared above and below; none: the font's own.
    std::optional<double> lineHeight;

    TextStyle withColor(Argb c) const;
    TextStyle withWeight(int weight) const;
    TextStyle withLetterSpacing(double spacing) const;
    TextStyle withLineHeight(double factor) const;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The single list of roles. It generates the members of TextTheme and also the scaling statements
// in the implementation, so a role added here gains both, but its font size must then be set in
// buildTextTheme, because scaling dereferences it.
#define VONDI_TEXT_ROLES(X)                                                                            \
    X(headlineLarge) X(headlineMedium) X(headlineSmall) X(titleLarge) X(titleMedium) X(titleSmall)     \
    X(bodyLarge) X(bodyMedium) X(bodySmall) X(labelLarge) X(labelMedium) X(labelSmall)

// The twelve roles; the display roles are left to the toolkit.
struct TextTheme {
// Expands to one TextStyle member per role, so headlineLarge becomes a field of that name.
#define VONDI_TEXT_FIELD(role) TextStyle role;
    VONDI_TEXT_ROLES(VONDI_TEXT_FIELD)
#undef VONDI_TEXT_FIELD
    friend bool operator==(const TextTheme&, const TextTheme&) = default;
};

// Brace lists follow left, top, right, bottom: {0, 0, 12, 0} puts 12 on the right alone.
struct EdgeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
    // The horizontal amount comes first and applies to each side, so symmetric(16, 12) gives 16
    // left and right and 12 top and bottom, adding 32 to the total width and 24 to the height.
    static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
    static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A component's outline: corners, an optional side, or a circle.
struct ShapeBorder {
    CornerRadius radius;
    // Absent means that the shape itself asks for no outline. Some components, such as chips and
    // buttons, keep a separate side beside their shape.
    std::optional<BorderSide> side;
    bool circle = false;
    friend bool operator==(const ShapeBorder&, const ShapeBorder&) = default;
};

struct IconStyle {
    double size = 24;
    // Zero has a zero alpha byte, so a colour left at its default is fully transparent black. The
    // same holds for the other Argb members defaulting to 0.
    Argb color = 0;
    friend bool operator==(const IconStyle&, const IconStyle&) = default;
};

// Has two elevations because the bar may be raised once content scrolls beneath it: material goes
// from 0 to 1, cupertino stays at 0.
struct AppBarSettings {
    Argb background = 0, foreground = 0, surfaceTint = 0;
    double elevation = 0, scrolledUnderElevation = 0;
    IconStyle icons, actionIcons;
    TextStyle title;
    // True asks for dark status icons, which suit a light bar; the builder sets it to the opposite
    // of dark mode.
    bool darkStatusIcons = true;
    friend bool operator==(const AppBarSettings&, const AppBarSettings&) = default;
};

// Filled from a positional list, so the member order is part of the contract with the builder.
struct BottomAppBarSettings {
    Argb color = 0, surfaceTint = 0;
    double elevation = 0;
    bool circularNotch = true;
    friend bool operator==(const BottomAppBarSettings&, const BottomAppBarSettings&) = default;
};

struct TabBarSettings {
    Argb indicator = 0, divider = 0, label = 0, unselectedLabel = 0;
    bool indicatorAsWideAsTab = true;
    TextStyle labelStyle, unselectedLabelStyle;
    friend bool operator==(const TabBarSettings&, const TabBarSettings&) = default;
};

// Navigation bar, rail and drawer share the selected / unselected pairs.
struct NavigationSettings {
    // The builder sets shadow and surfaceTint for the navigation bar alone; in the rail and drawer
    // they keep these zero defaults.
    Argb background = 0, shadow = 0, surfaceTint = 0, indicator = 0;
    double elevation = 0;
    bool useIndicator = true;
    ShapeBorder indicatorShape;
    TextStyle selectedLabel, unselectedLabel;
    Argb selectedIcon = 0, unselectedIcon = 0;
    friend bool operator==(const NavigationSettings&, const NavigationSettings&) = default;
};

// Item colours are separate from the label styles. The builder leaves both labels in the text
// theme's colour, so the state colour has to be taken from selectedItem or unselectedItem.
struct BottomNavigationSettings {
    Argb background = 0, selectedItem = 0, unselectedItem = 0;
    double elevation = 0;
    TextStyle selectedLabel, unselectedLabel;
    bool fixed = true;
    friend bool operator==(const BottomNavigationSettings&, const BottomNavigationSettings&) = default;
};

// Shared by dialogs, sheets, menus, pickers and the drawer. The three colours come first and are
// filled by position, so changing their order would exchange them without a compile error.
struct SurfaceSettings {
    Argb background = 0, surfaceTint = 0, shadow = 0;
    double elevation = 0;
    ShapeBorder shape;
    friend bool operator==(const SurfaceSettings&, const SurfaceSettings&) = default;
};

struct CardSettings {
    bool clipAntiAlias = true;
    Argb color = 0, shadow = 0, surfaceTint = 0;
    double elevation = 0;
    EdgeInsets margin;
    ShapeBorder shape;
    friend bool operator==(const CardSettings&, const CardSettings&) = default;
};

struct DialogSettings {
    SurfaceSettings surface;
    TextStyle title, content;
    friend bool operator==(const DialogSettings&, const DialogSettings&) = default;
};

struct BottomSheetSettings {
    SurfaceSettings surface;
    bool showDragHandle = true, clipAntiAlias = true;
    Argb dragHandle = 0;
    friend bool operator==(const BottomSheetSettings&, const BottomSheetSettings&) = default;
};

// Serves popup menus, menus and dropdown menus. The item colours for enabled and disabled state
// are kept apart from itemText, whose own colour does not change with state.
struct MenuSettings {
    SurfaceSettings surface;
    TextStyle itemText;
    Argb itemForeground = 0, itemDisabledForeground = 0;
    friend bool operator==(const MenuSettings&, const MenuSettings&) = default;
};

struct TooltipSettings {
    EdgeInsets padding;
    Argb background = 0;
    CornerRadius radius;
    TextStyle text;
    // The builder does not touch these: half a second for the wait and two seconds for the display
    // are what a built theme contains.
    std::chrono::milliseconds waitDuration{500}, showDuration{2000};
    friend bool operator==(const TooltipSettings&, const TooltipSettings&) = default;
};

struct SnackBarSettings {
    Argb background = 0, actionText = 0;
    TextStyle content;
    double elevation = 0, inset = 12;
    CornerRadius radius;
    bool floating = true;
    friend bool operator==(const SnackBarSettings&, const SnackBarSettings&) = default;
};

struct BannerSettings {
    Argb background = 0, divider = 0;
    TextStyle content;
    double elevation = 0;
    EdgeInsets padding, leadingPadding;
    friend bool operator==(const BannerSettings&, const BannerSettings&) = default;
};

// The text colour appears twice, as text and inside textStyle. The builder sets both to onError,
// and a change to one should be made to the other.
struct BadgeSettings {
    Argb background = 0, text = 0;
    TextStyle textStyle;
    // Like the tooltip delays, these sizes are used as they stand here.
    double smallSize = 6, largeSize = 16;
    EdgeInsets padding;
    friend bool operator==(const BadgeSettings&, const BadgeSettings&) = default;
};

// space and thickness are separate, so a line can have a thickness while claiming no extra room,
// as the builder does with a space of 0.
struct DividerSettings {
    Argb color = 0;
    double space = 0, thickness = 0;
    friend bool operator==(const DividerSettings&, const DividerSettings&) = default;
};

// An outline border; no side means none is drawn.
struct InputBorder {
    CornerRadius radius;
    std::optional<BorderSide> side;
    friend bool operator==(const InputBorder&, const InputBorder&) = default;
};

// Used for both the text input and the dropdown field. For the latter the builder sets the fill,
// the flags and the borders, so its text styles and padding remain at their empty defaults.
struct InputSettings {
    TextStyle label, floatingLabel, hint, error;
    EdgeInsets contentPadding;
    bool filled = true, dense = false;
    Argb fill = 0;
    // One complete border per state, with no inheritance between them: a state left unset has no
    // side and does not fall back to border.
    InputBorder border, enabledBorder, focusedBorder, errorBorder, focusedErrorBorder, disabledBorder;
    friend bool operator==(const InputSettings&, const InputSettings&) = default;
};

struct TextSelectionSettings {
    Argb cursor = 0, selection = 0, handle = 0;
    friend bool operator==(const TextSelectionSettings&, const TextSelectionSettings&) = default;
};

struct SearchBarSettings {
    double elevation = 0;
    Argb background = 0;
    ShapeBorder shape;
    EdgeInsets padding;
    TextStyle text, hint;
    friend bool operator==(const SearchBarSettings&, const SearchBarSettings&) = default;
};

struct SearchViewSettings {
    SurfaceSettings surface;
    TextStyle headerText, headerHint;
    Argb divider = 0;
    friend bool operator==(const SearchViewSettings&, const SearchViewSettings&) = default;
};

// Describes four button kinds that differ in which optionals are filled: the elevated and filled
// buttons have a background, the outlined one a side, and the text button neither.
struct ButtonSettings {
    double elevation = 0;
    std::optional<Argb> background;
    Argb foreground = 0;
    std::optional<BorderSide> side;
    ShapeBorder shape;
    EdgeInsets padding;
    TextStyle text;
    friend bool operator==(const ButtonSettings&, const ButtonSettings&) = default;
};

struct IconButtonSettings {
    Argb foreground = 0, highlight = 0;
    bool circular = true;
    friend bool operator==(const IconButtonSettings&, const IconButtonSettings&) = default;
};

struct FloatingActionButtonSettings {
    Argb foreground = 0, background = 0;
    // Not overridden by the builder. Focus, hover and press share 8, so the button rises by 2 from
    // its resting 6 in any of those states.
    double elevation = 6, focusElevation = 8, hoverElevation = 8, pressedElevation = 8;
    ShapeBorder shape;
    TextStyle extendedText;
    friend bool operator==(const FloatingActionButtonSettings&, const FloatingActionButtonSettings&) = default;
};

struct SegmentedButtonSettings {
    Argb background = 0, foreground = 0, selectedBackground = 0, selectedForeground = 0;
    // Not optional here, unlike in ButtonSettings, so a side is present in every segmented
    // button's settings.
    BorderSide side;
    CornerRadius radius;
    TextStyle text;
    friend bool operator==(const SegmentedButtonSettings&, const SegmentedButtonSettings&) = default;
};

struct ToggleButtonsSettings {
    TextStyle text;
    Argb color = 0, selectedColor = 0, fill = 0, border = 0, selectedBorder = 0;
    CornerRadius radius;
    friend bool operator==(const ToggleButtonsSettings&, const ToggleButtonsSettings&) = default;
};

// Members come in selected and unselected pairs, selected first. The builder fills all six by
// position, and being of one type they would swap silently if reordered.
struct SwitchSettings {
    Argb thumbSelected = 0, thumb = 0, trackSelected = 0, track = 0, trackOutlineSelected = 0, trackOutline = 0;
    friend bool operator==(const SwitchSettings&, const SwitchSettings&) = default;
};

struct CheckboxSettings {
    Argb fillSelected = 0, fill = 0, check = 0;
    CornerRadius radius;
    BorderSide side;
    friend bool operator==(const CheckboxSettings&, const CheckboxSettings&) = default;
};

struct RadioSettings {
    Argb fillSelected = 0, fill = 0;
    friend bool operator==(const RadioSettings&, const RadioSettings&) = default;
};

struct SliderSettings {
    Argb activeTrack = 0, inactiveTrack = 0, thumb = 0, overlay = 0, valueIndicator = 0;
    TextStyle valueIndicatorText;
    friend bool operator==(const SliderSettings&, const SliderSettings&) = default;
};

// The linear and circular tracks are separate members although the builder gives both the same
// colour; a change meant for one indicator leaves the other alone.
struct ProgressSettings {
    Argb color = 0, linearTrack = 0, circularTrack = 0, refreshBackground = 0;
    double linearMinHeight = 4;
    friend bool operator==(const ProgressSettings&, const ProgressSettings&) = default;
};

struct ChipSettings {
    Argb background = 0, disabled = 0, selected = 0;
    EdgeInsets padding;
    // Holds the chip's outline; the builder gives it a value under material and leaves the side
    // inside shape empty.
    std::optional<BorderSide> side;
    ShapeBorder shape;
    TextStyle label, secondaryLabel;
    double elevation = 0, pressElevation = 1;
    IconStyle icons;
    friend bool operator==(const ChipSettings&, const ChipSettings&) = default;
};

struct ListTileSettings {
    ShapeBorder shape;
    Argb selectedContent = 0, icon = 0, text = 0, tile = 0, selectedTile = 0;
    TextStyle title, subtitle, leadingAndTrailing;
    EdgeInsets contentPadding;
    double horizontalTitleGap = 12, minVerticalPadding = 8;
    friend bool operator==(const ListTileSettings&, const ListTileSettings&) = default;
};

// The colour members alternate between the expanded and the collapsed value, expanded first, and
// are filled in that order.
struct ExpansionTileSettings {
    Argb background = 0, collapsedBackground = 0, icon = 0, collapsedIcon = 0, text = 0, collapsedText = 0;
    EdgeInsets tilePadding, childrenPadding;
    CornerRadius radius, collapsedRadius;
    friend bool operator==(const ExpansionTileSettings&, const ExpansionTileSettings&) = default;
};

struct DataTableSettings {
    BoxDecoration decoration;
    Argb selectedRow = 0, row = 0, headingRow = 0;
    TextStyle dataText, headingText;
    // Default metrics that a built theme keeps. The row limits form a range, so a row grows with
    // its content from 48 up to 64, while the heading has a single height of 56.
    double headingRowHeight = 56, horizontalMargin = 16, columnSpacing = 24, dividerThickness = 1,
           checkboxHorizontalMargin = 12, dataRowMinHeight = 48, dataRowMaxHeight = 64;
    friend bool operator==(const DataTableSettings&, const DataTableSettings&) = default;
};

struct ScrollbarSettings {
    // The geometry stays at these values; the builder sets just the colours. A thickness growing
    // from 4 to 8 on hover makes the bar twice as wide.
    double thickness = 4, hoveredThickness = 8, radius = 4, crossAxisMargin = 2, mainAxisMargin = 4;
    Argb thumb = 0, thumbActive = 0, track = 0, trackBorder = 0;
    bool interactive = true;
    friend bool operator==(const ScrollbarSettings&, const ScrollbarSettings&) = default;
};

struct DatePickerSettings {
    SurfaceSettings surface;
    Argb headerBackground = 0, headerForeground = 0, selectedDayText = 0, disabledDayText = 0, dayText = 0,
         selectedDayBackground = 0, todayText = 0, rangeDivider = 0;
    // Always present in the value; it marks the current day separately from the selected day's
    // background.
    BorderSide todayBorder;
    TextStyle weekdays, days, years;
    friend bool operator==(const DatePickerSettings&, const DatePickerSettings&) = default;
};

struct TimePickerSettings {
    SurfaceSettings surface;
    BorderSide dayPeriodBorder;
    CornerRadius dayPeriodRadius, hourMinuteRadius;
    Argb dialBackground = 0, dialHand = 0, dialText = 0, entryModeIcon = 0;
    friend bool operator==(const TimePickerSettings&, const TimePickerSettings&) = default;
};

// One finished theme as a plain value. Copying it duplicates the settings but shares the extension
// objects through their pointers, so an extension should be treated as immutable once attached.
// The first members record the inputs, apart from the seed, which survives only through the
// colours derived from it.
struct AppThemeData {
    Brightness brightness = Brightness::light;
    AppStyle style = AppStyle::cupertino;
    double fontSizeFactor = 1;
    ColorScheme colorScheme;
    TextTheme textTheme;         // in onSurface
    TextTheme primaryTextTheme;  // in onPrimary

    // Screen-wide colours, separate from the component settings. The builder copies divider into
    // dividerTheme, so changing it later on a finished theme leaves that copy as it was.
    Argb scaffoldBackground = 0, canvas = 0, shadow = 0, divider = 0, hint = 0;
    Argb focus = 0, hover = 0, splash = 0, highlight = 0;
    IconStyle icons, primaryIcons;

    AppBarSettings appBar;
    BottomAppBarSettings bottomAppBar;
    TabBarSettings tabBar;
    NavigationSettings navigationBar, navigationRail, navigationDrawer;
    BottomNavigationSettings bottomNavigationBar;
    // Holds the drawer panel's surface, while navigationDrawer above describes the entries inside
    // it and has its own background and elevation.
    SurfaceSettings drawer;
    CardSettings card;
    DialogSettings dialog;
    BottomSheetSettings bottomSheet;
    MenuSettings popupMenu, menu;
    SurfaceSettings menuBar;
    MenuSettings dropdownMenu;
    InputSettings dropdownField;
    TooltipSettings tooltip;
    SnackBarSettings snackBar;
    BannerSettings banner;
    BadgeSettings badge;
    DividerSettings dividerTheme;
    InputSettings input;
    TextSelectionSettings textSelection;
    SearchBarSettings searchBar;
    SearchViewSettings searchView;
    ButtonSettings elevatedButton, filledButton, outlinedButton, textButton;
    IconButtonSettings iconButton;
    FloatingActionButtonSettings floatingActionButton;
    SegmentedButtonSettings segmentedButton;
    ToggleButtonsSettings toggleButtons;
    SwitchSettings switchTheme;
    CheckboxSettings checkbox;
    RadioSettings radio;
    SliderSettings slider;
    ProgressSettings progress;
    ChipSettings chip;
    ListTileSettings listTile;
    ExpansionTileSettings expansionTile;
    DataTableSettings dataTable;
    ScrollbarSettings scrollbar;
    DatePickerSettings datePicker;
    TimePickerSettings timePicker;

    // In attachment order; a screen finds one by its type.
    std::vector<ThemeExtensionPtr> extensions;

    // Looks for the exact type: an extension reporting a derived class is not found under its
    // base. The result is null when nothing matches, so callers must check it. The pointer is
    // borrowed and stays valid only while something, normally this theme, keeps the extension
    // alive.
    template <typename T>
    const T* extension() const {
        for (const auto& e : extensions) {
            // Comparing types first means the cast runs at most once per lookup, on the first
            // match. With duplicates, later entries are not reached.
            if (e->type() == typeid(T)) return dynamic_cast<const T*>(e.get());
        }
        return nullptr;
    }
    // The theme the animation shows at t: every extension interpolated with the
    // other theme's of the same type; the rest switches at the midpoint.
    AppThemeData lerp(const AppThemeData& other, double t) const;

    // Value equality, extensions compared by value.
    friend bool operator==(const AppThemeData& a, const AppThemeData& b);
};

// Screens read the palettes and decorations through these, with fallbacks
// for a theme built without the extension.
AppSemanticColors semanticColors(const AppThemeData& theme);
AppAgentUiColors agentUiColors(const AppThemeData& theme);
// Does not return null, and the caller shares ownership, so the decorations may be kept after the
// theme is gone.
std::shared_ptr<const AppDecorations> dec(const AppThemeData& theme);

// A stateless group of static functions. getTheme is the convenient entry; build takes the
// resolved brightness and style, and uses the smaller builders in turn.
struct AppTheme {
    // style absent: cupertino.
    static AppThemeData getTheme(std::optional<Argb> seed, std::optional<AppStyle> style, bool dark,
                                 double fontSizeFactor);
    // seed absent: 0xFF39BF97. Builds everything anew on every call.
    static AppThemeData build(std::optional<Argb> seed, Brightness brightness, AppStyle style,
                              double fontSizeFactor);
    // Callable alone when just the colours are needed. The result matches the colorScheme of a
    // theme built from the same brightness and seed, since style and font size do not affect it.
    static ColorScheme buildColorScheme(Brightness brightness, std::optional<Argb> seed);
    // Returns the base sizes. The font-size factor and the cupertino adjustments are applied
    // afterwards inside build, so this result can differ from the textTheme of a finished theme.
    static TextTheme buildTextTheme(Argb color);
    // Monospace with tabular figures, for amounts that must line up.
    static TextStyle monoStyle(double size);
    // Lightness times 0.6, then times 0.8.
    static std::array<Argb, 2> getHeaderGradientFromColor(Argb color);
};

}  // namespace vondi
