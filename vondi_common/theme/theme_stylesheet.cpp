/*
 * Turns a theme into the text of a GTK 3 stylesheet. Helpers write sizes, fonts and shadows as CSS
 * fragments, and Sheet collects the rules and puts the scope class in front of each selector.
 * themeStylesheet writes the page first, then the widgets kind by kind, then the role classes. The
 * order of its calls matters: between equally specific selectors the later rule wins. With an
 * empty scope it also defines GTK's named colours and styles dialogs, menus and tooltips. Nothing
 * here calls GTK; the caller loads the string.
 */
#include "vondi_common/theme/theme_stylesheet.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/box_decoration.h"

#include <fmt/format.h>

#include <cctype>
#include <initializer_list>
#include <optional>
#include <utility>

namespace vondi {

namespace {

// fmt ignores the locale here, so 1.5 becomes "1.5px" even where the decimal sign is a comma,
// which CSS would reject.
std::string px(double v) { return fmt::format("{}px", v); }

// CSS wants top, right, bottom, left, while EdgeInsets starts at the left: left 16, top 8, right
// 24, bottom 4 becomes "8px 24px 4px 16px".
std::string paddingCss(const EdgeInsets& e) {
    return fmt::format("{} {} {} {}", px(e.top), px(e.right), px(e.bottom), px(e.left));
}

// Writes just the properties the style has, so the missing ones are inherited. The colour is left
// out on purpose: most callers set it from another field, and the others use textCss.
std::string fontCss(const TextStyle& s) {
    std::string out;
    if (s.fontFamily || !s.fontFamilyFallback.empty()) {
        std::string families;
        if (s.fontFamily) families = fmt::format("\"{}\"", *s.fontFamily);
        // The comma goes in only when a name stands before it, so a fallback list also works
        // without a main family: A and B give "A", "B", sans-serif.
        for (const auto& f : s.fontFamilyFallback) families += fmt::format("{}\"{}\"", families.empty() ? "" : ", ", f);
        // The fallback list names fonts this platform rarely has: end on the generic family.
        out += fmt::format("font-family: {}, sans-serif; ", families);
    }
    if (s.fontSize) out += fmt::format("font-size: {}; ", px(*s.fontSize));
    if (s.fontWeight) out += fmt::format("font-weight: {}; ", *s.fontWeight);
    // Written even when unset: letter spacing is inherited, and a label inside a widely spaced
    // parent would otherwise take over its spacing.
    out += fmt::format("letter-spacing: {}; ", px(s.letterSpacing.value_or(0)));
    if (!s.fontFeatures.empty()) {
        // GTK 3 takes one string in Pango's feature syntax.
        std::string features;
        // Builds, for example, "tnum=1, liga=0" within a single pair of quotes.
        for (const auto& [tag, value] : s.fontFeatures)
            features += fmt::format("{}{}={}", features.empty() ? "" : ", ", tag, value);
        out += fmt::format("font-feature-settings: \"{}\"; ", features);
    }
    return out;
}

std::string textCss(const TextStyle& s) {
    std::string out = fontCss(s);
    if (s.color) out += fmt::format("color: {}; ", cssColor(*s.color));
    return out;
}

// Material's elevation levels as key and ambient shadows.
std::string elevationCss(double elevation, Argb shadow) {
    // "none" rather than an empty string, because callers put the result straight after
    // "box-shadow: " and it must also cancel a shadow from a weaker rule.
    if (elevation <= 0) return "none";
    // Offsets, blurs and spread in pixels. The key shadow has no spread, so there is no field for
    // it.
    struct Level {
        double keyY, keyBlur, ambientY, ambientBlur, ambientSpread;
    };
    static constexpr Level levels[] = {{1, 2, 1, 3, 1}, {1, 2, 2, 6, 2}, {1, 3, 4, 8, 3}, {2, 3, 6, 10, 4},
                                       {4, 4, 8, 12, 6}};
    // Values between two levels take the higher one, and everything above 8 the last. Elevation 6
    // gives index 2: a key shadow 1 down with blur 3, and an ambient one 4 down with blur 8 and
    // spread 3.
    const int index = elevation <= 1 ? 0 : elevation <= 3 ? 1 : elevation <= 6 ? 2 : elevation <= 8 ? 3 : 4;
    const Level& l = levels[index];
    return shadowsCss({{withOpacity(shadow, 0.3), 0, l.keyY, l.keyBlur, 0},
                       {withOpacity(shadow, 0.15), 0, l.ambientY, l.ambientBlur, l.ambientSpread}});
}

// A state layer: the content colour at opacity over the container.
Argb stateLayer(Argb content, double opacity, Argb container) {
    // A widget has one background colour in CSS, so the layer is mixed in beforehand. Black at
    // 0.08 over white gives 255 * 0.92 = 234.6, a light grey.
    return alphaBlend(withOpacity(content, opacity), container);
}

// bodyMedium becomes body-medium. A capital at the start would give a leading hyphen, so names are
// expected to begin in lower case.
std::string kebab(std::string_view camel) {
    std::string out;
    for (char c : camel) {
        // The cast is needed because std::isupper is undefined for negative values, which a plain
        // char can hold.
        if (std::isupper(static_cast<unsigned char>(c))) {
            out += '-';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

// Calls each(selector) for every selector of a comma list, leading spaces trimmed.
template <typename Each>
void forEachSelector(std::string_view selectors, Each each) {
    // For "a, b" the pieces are "a" and, after trimming, "b"; start then becomes 5, past the size
    // of 4, and the loop ends. The split looks at commas alone, so a selector must not have one
    // inside parentheses. An empty list still gives one call, with an empty piece.
    std::size_t start = 0;
    while (start <= selectors.size()) {
        std::size_t end = selectors.find(',', start);
        if (end == std::string_view::npos) end = selectors.size();
        std::string_view one = selectors.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        // The view points into the caller's text, so each must copy what it wants to keep.
        each(one);
        start = end + 1;
    }
}

// Each selector of a comma list with the pseudo-classes appended.
std::string withStates(std::string_view selectors, std::initializer_list<std::string_view> states) {
    // "a, b" with :active and :checked becomes "a:active, a:checked, b:active, b:checked".
    // Appending to the whole list instead would give the state to the last selector alone. The
    // state lands on the selector's last element.
    std::string out;
    forEachSelector(selectors, [&](std::string_view one) {
        for (std::string_view state : states) out += fmt::format("{}{}{}", out.empty() ? "" : ", ", one, state);
    });
    return out;
}

// Collects rules in the order of the calls, which is also the order in which GTK weighs equally
// specific ones.
class Sheet {
public:
    // Takes the class name without its dot. An empty name means the whole screen, and then
    // selectors are written as they come.
    explicit Sheet(std::string_view scope) : scope_(scope.empty() ? "" : fmt::format(".{}", scope)) {}

    // selectors: a comma list; each gets the scope as its ancestor.
    void rule(std::string_view selectors, const std::string& body) {
        std::string scoped;
        // With scope x, "a, b" becomes ".x a, .x b". One prefix before the whole list would leave
        // b applying to the entire screen.
        forEachSelector(selectors, [&](std::string_view one) {
            if (!scoped.empty()) scoped += ", ";
            scoped += scope_.empty() ? std::string(one) : fmt::format("{} {}", scope_, one);
        });
        // The doubled braces are literal ones. The body goes in unchanged, so it has to end its
        // own last declaration.
        out_ += fmt::format("{} {{ {}}}\n", scoped, body);
    }
    // A rule for the scope's root itself (the screen's windows when unscoped).
    void rootRule(std::string_view unscoped, const std::string& body) {
        // The scope class sits on the root widget itself, which a descendant selector from rule()
        // would miss.
        out_ += fmt::format("{} {{ {}}}\n", scope_.empty() ? std::string(unscoped) : scope_, body);
    }
    bool scoped() const { return !scope_.empty(); }
    // Moves the text out, so it is the last call on a sheet.
    std::string take() { return std::move(out_); }

private:
    // Either empty or the class with its dot, ready to be put before a selector.
    std::string scope_;
    std::string out_;
};

// Clears what the toolkit's theme paints on its widgets. A background image lies over the
// background colour, so without this a gradient would hide the theme's fill. It opens the body, so
// declarations after it in the same rule can still set these properties.
constexpr const char* kReset = "background-image: none; border-image: none; text-shadow: none; -gtk-icon-shadow: none; ";

// Writes the normal, hovered and pressed look of one kind of button. base is the colour behind the
// button, needed for kinds without a fill of their own.
void buttonRules(Sheet& sheet, std::string_view selector, const ButtonSettings& b, Argb shadow, Argb base) {
    const Argb fill = b.background.value_or(kTransparent);
    // The state layers need a colour to lie on. A text button is transparent at rest, but its
    // hover colour is worked out over the page colour.
    const Argb under = b.background.value_or(base);
    // The zero minimum sizes leave the button's size to its text and padding instead of the
    // toolkit theme's minimums.
    sheet.rule(selector, fmt::format("{}background-color: {}; color: {}; {}border-radius: {}; padding: {}; "
                                     "box-shadow: {}; min-height: 0; min-width: 0; {}",
                                     kReset, cssColor(fill), cssColor(b.foreground), borderCss(b.side),
                                     radiusCss(b.shape.radius), paddingCss(b.padding), elevationCss(b.elevation, shadow),
                                     fontCss(b.text)));
    sheet.rule(withStates(selector, {":hover"}),
               fmt::format("background-color: {}; ", cssColor(stateLayer(b.foreground, 0.08, under))));
    // Stands after the hover rule, which is equally specific: a pressed button is also hovered,
    // and the stronger 0.12 layer has to win.
    sheet.rule(withStates(selector, {":active", ":checked"}),
               fmt::format("background-color: {}; ", cssColor(stateLayer(b.foreground, 0.12, under))));
}

// What a colour-role class sets: a background, a text colour or both. The
// switch names every role, so a new one cannot go unstyled.
struct RoleColors {
    // An empty one means that the class leaves that property alone.
    std::optional<Argb> background, foreground;
};

// Backgrounds that come with a matching text colour set both, so the text stays readable; the
// plain surface containers keep the text colour around them.
RoleColors roleColors(ThemeRole role, const ColorScheme& s) {
    switch (role) {
        case ThemeRole::primaryContainer: return {s.primaryContainer, s.onPrimaryContainer};
        case ThemeRole::secondaryContainer: return {s.secondaryContainer, s.onSecondaryContainer};
        case ThemeRole::tertiaryContainer: return {s.tertiaryContainer, s.onTertiaryContainer};
        case ThemeRole::errorContainer: return {s.errorContainer, s.onErrorContainer};
        case ThemeRole::surfaceContainer: return {s.surfaceContainer, std::nullopt};
        case ThemeRole::surfaceContainerHigh: return {s.surfaceContainerHigh, std::nullopt};
        case ThemeRole::onSurfaceVariant: return {std::nullopt, s.onSurfaceVariant};
        case ThemeRole::error: return {std::nullopt, s.error};
        case ThemeRole::errorFill: return {s.error, s.onError};
        case ThemeRole::primary: return {std::nullopt, s.primary};
        case ThemeRole::outline: return {std::nullopt, s.outline};
        case ThemeRole::surface: return {s.surface, s.onSurface};
        case ThemeRole::surfaceContainerHighest: return {s.surfaceContainerHighest, std::nullopt};
    }
    // Reached just for a value outside the enum; it gives a rule without declarations.
    return {};
}

void roleRules(Sheet& sheet, const ColorScheme& s) {
    // Walks the enum by number, which needs the roles to run from 0 without gaps and
    // kLastThemeRole to be the last of them.
    for (int i = 0; i <= static_cast<int>(kLastThemeRole); ++i) {
        const auto role = static_cast<ThemeRole>(i);
        const RoleColors colors = roleColors(role, s);
        std::string body;
        if (colors.background) body += fmt::format("background-color: {}; ", cssColor(*colors.background));
        if (colors.foreground) body += fmt::format("color: {}; ", cssColor(*colors.foreground));
        sheet.rule(fmt::format(".{}", themeRoleClass(role)), body);
    }
}

// GTK's named colours, which widgets with a sheet of their own use
// (@theme_base_color, @borders …), taken from the scheme. Names are global to
// the screen, so only the screen-wide sheet defines them.
void namedColors(std::string& out, const AppThemeData& t) {
    const ColorScheme& s = t.colorScheme;
    // The two insensitive colours use 0.12 for fills and 0.38 for text, the same strengths as the
    // disabled buttons in the rules below.
    const std::pair<const char*, Argb> colors[] = {
        {"theme_bg_color", t.scaffoldBackground},
        {"theme_fg_color", s.onSurface},
        {"theme_base_color", s.surface},
        {"theme_text_color", s.onSurface},
        {"theme_selected_bg_color", s.primary},
        {"theme_selected_fg_color", s.onPrimary},
        {"insensitive_bg_color", withOpacity(s.onSurface, 0.12)},
        {"insensitive_fg_color", withOpacity(s.onSurface, 0.38)},
        {"borders", s.outlineVariant},
    };
    for (const auto& [name, color] : colors) out += fmt::format("@define-color {} {};\n", name, cssColor(color));
}

}  // namespace

// For example "text-body-medium" for bodyMedium. The sheet below builds its selectors with this
// function as well, so widgets that ask it for a class get one with a rule.
std::string textRoleClass(std::string_view role) { return "text-" + kebab(role); }

// The role rules alone, without the widget rules. installAppTheme puts this text in place of the
// default role sheet.
std::string themeRoleStylesheet(const AppThemeData& theme, std::string_view scopeClass) {
    Sheet sheet(scopeClass);
    roleRules(sheet, theme.colorScheme);
    return sheet.take();
}

// Needs a theme whose bodyMedium has a font size, because the mono style takes its size from there
// unchecked.
std::string themeStylesheet(const AppThemeData& t, std::string_view scopeClass) {
    const ColorScheme& s = t.colorScheme;
    const TextTheme& text = t.textTheme;
    std::string defines;
    // Kept apart from the sheet, which can write nothing but rules, and put in front at the end.
    if (scopeClass.empty()) namedColors(defines, t);
    Sheet sheet(scopeClass);

    // Page background and the default text (bodyMedium in onSurface).
    sheet.rootRule("window.background, dialog.background",
                   fmt::format("background-color: {}; color: {}; {}", cssColor(t.scaffoldBackground),
                               cssColor(s.onSurface), fontCss(text.bodyMedium)));
    // The toolkit's theme fades these labels by opacity. The muted colour takes over that job, so
    // opacity goes back to 1; otherwise the text would be dimmed twice.
    sheet.rule(".dim-label", fmt::format("color: {}; opacity: 1; ", cssColor(s.onSurfaceVariant)));
// One token gives both the class name and the style field, so the two cannot drift apart.
#define VONDI_TEXT_CLASS(role) sheet.rule("." + textRoleClass(#role), fontCss(text.role));
    VONDI_TEXT_ROLES(VONDI_TEXT_CLASS)
#undef VONDI_TEXT_CLASS
    sheet.rule(".mono", fontCss(AppTheme::monoStyle(*text.bodyMedium.fontSize)));
    sheet.rule("selection, label selection, entry selection, textview text selection",
               fmt::format("background-color: {}; color: {}; ", cssColor(t.textSelection.selection),
                           cssColor(s.onSurface)));

    // Buttons: the default is the elevated button; suggested and .filled the
    // filled one, .outlined the outlined one, flat the text button.
    buttonRules(sheet, "button", t.elevatedButton, t.shadow, t.scaffoldBackground);
    // Each kind repeats the full set of properties, and its single class makes it stronger than
    // the plain button rule.
    buttonRules(sheet, "button.suggested-action, button.filled", t.filledButton, t.shadow, t.scaffoldBackground);
    // A copy of the filled button, so shape, padding and font follow it and just the two colours
    // differ.
    ButtonSettings destructive = t.filledButton;
    destructive.background = s.error;
    destructive.foreground = s.onError;
    buttonRules(sheet, "button.destructive-action", destructive, t.shadow, t.scaffoldBackground);
    buttonRules(sheet, "button.outlined", t.outlinedButton, t.shadow, t.scaffoldBackground);
    buttonRules(sheet, "button.flat", t.textButton, t.shadow, t.scaffoldBackground);
    // button:disabled is exactly as specific as button.filled or button.outlined, so it has to
    // come after them. Moved up, a disabled filled button would get its full colour back.
    sheet.rule("button:disabled",
               fmt::format("background-color: {}; color: {}; box-shadow: none; ",
                           cssColor(withOpacity(s.onSurface, 0.12)), cssColor(withOpacity(s.onSurface, 0.38))));
    // Takes back the grey fill for the kinds that have none; the faded text colour of the rule
    // above still applies.
    sheet.rule("button.flat:disabled, button.outlined:disabled", "background-color: transparent; ");
    // Icon buttons: circular, no fill.
    sheet.rule("button.image-button, button.circular",
               fmt::format("{}background-color: transparent; color: {}; border: 0 solid transparent; "
                           "border-radius: 9999px; padding: 8px; box-shadow: none; ",
                           kReset, cssColor(t.iconButton.foreground)));
    // Uses the icon button's own highlight colour instead of a computed state layer.
    sheet.rule("button.image-button:hover, button.circular:hover",
               fmt::format("background-color: {}; ", cssColor(t.iconButton.highlight)));
    // Compact buttons of dense cards: icon buttons with 6 pixels around the glyph and no
    // minimum size, and a small tonal button.
    sheet.rule("button.compact-icon",
               fmt::format("{}background-color: transparent; color: {}; border: 0 solid transparent; "
                           "border-radius: 9999px; padding: 6px; min-width: 0; min-height: 0; box-shadow: none; ",
                           kReset, cssColor(t.iconButton.foreground)));
    // Repeated for this class because the compact rule above is as specific as button:hover and
    // comes later, so it would keep the background transparent.
    sheet.rule("button.compact-icon:hover", fmt::format("background-color: {}; ", cssColor(t.iconButton.highlight)));
    sheet.rule("button.compact-tonal",
               fmt::format("{}background-color: {}; color: {}; border: 0 solid transparent; border-radius: 9999px; "
                           "padding: 4px 12px; min-width: 0; min-height: 0; box-shadow: none; ",
                           kReset, cssColor(s.secondaryContainer), cssColor(s.onSecondaryContainer)));
    // Restated for the same reason: button.compact-tonal comes after button:disabled with equal
    // weight and would otherwise keep its full colours.
    sheet.rule("button.compact-tonal:disabled",
               fmt::format("background-color: {}; color: {}; ", cssColor(withOpacity(s.onSurface, 0.12)),
                           cssColor(withOpacity(s.onSurface, 0.38))));
    // Toggle buttons.
    const ToggleButtonsSettings& tb = t.toggleButtons;
    // The frame is a fixed 1 pixel in each state; the states change just its colour, so the button
    // keeps its size.
    sheet.rule("button.toggle",
               fmt::format("{}background-color: transparent; color: {}; border: 1px solid {}; border-radius: {}; "
                           "box-shadow: none; padding: 8px 16px; {}",
                           kReset, cssColor(tb.color), cssColor(tb.border), radiusCss(tb.radius), fontCss(tb.text)));
    // The disabled rule that follows is equally specific, so a chosen toggle that gets disabled
    // loses this fill.
    sheet.rule("button.toggle:checked", fmt::format("background-color: {}; color: {}; border-color: {}; ",
                                                    cssColor(tb.fill), cssColor(tb.selectedColor),
                                                    cssColor(tb.selectedBorder)));
    // A toggle that cannot be chosen reads as such, as other disabled buttons do.
    sheet.rule("button.toggle:disabled", fmt::format("background-color: transparent; color: {}; border-color: {}; ",
                                                     cssColor(withOpacity(s.onSurface, 0.38)),
                                                     cssColor(withOpacity(s.onSurface, 0.12))));
    // Buttons that are parts of other widgets keep a plain look.
    sheet.rule("spinbutton button, treeview header button, notebook tab button, headerbar button, "
               "scrollbar button, calendar button",
               fmt::format("{}background-color: transparent; color: {}; border: 0 solid transparent; "
                           "box-shadow: none; border-radius: 9999px; padding: 4px 8px; ",
                           kReset, cssColor(s.onSurfaceVariant)));

    // Entries: outlined fields on the input fill.
    const InputSettings& in = t.input;
    // Keeps frame and corner radius together, so a state replaces the whole outline and not half
    // of it.
    const auto inputBorder = [](const InputBorder& b) {
        return fmt::format("{}border-radius: {}; ", borderCss(b.side), radiusCss(b.radius));
    };
    sheet.rule("entry, spinbutton:not(.vertical)",
               fmt::format("{}background-color: {}; color: {}; caret-color: {}; {}padding: {}; min-height: 0; "
                           "box-shadow: none; {}",
                           kReset, cssColor(in.fill), cssColor(s.onSurface), cssColor(t.textSelection.cursor),
                           inputBorder(in.enabledBorder), paddingCss(in.contentPadding), fontCss(text.bodyLarge)));
    // A horizontal spin button has an entry inside it. The frame and padding are on the outer
    // node, so the inner one gives up its own; otherwise there would be two frames. This selector
    // also outranks entry:focus, so the inner frame does not return on focus.
    sheet.rule("spinbutton:not(.vertical) entry",
               "background-color: transparent; border: 0 solid transparent; padding: 0; box-shadow: none; ");
    sheet.rule("entry:focus, spinbutton:focus", inputBorder(in.focusedBorder));
    // As specific as entry:focus and placed after it, so the error outline stays when the field
    // has the focus; the next rule then gives that combination its own outline.
    sheet.rule("entry.error", fmt::format("{}color: {}; ", inputBorder(in.errorBorder), cssColor(s.onSurface)));
    sheet.rule("entry.error:focus", inputBorder(in.focusedErrorBorder));
    // Comes after the error rule with equal weight, so a disabled field shows the disabled outline
    // even with an error on it.
    sheet.rule("entry:disabled, spinbutton:disabled",
               fmt::format("{}color: {}; ", inputBorder(in.disabledBorder), cssColor(withOpacity(s.onSurface, 0.38))));
    sheet.rule("entry image", fmt::format("color: {}; ", cssColor(s.onSurfaceVariant)));
    // Stands after the state rules with the same weight as entry:focus, so a search field keeps
    // the search bar's shape and border while it is being typed in.
    sheet.rule("entry.search",
               fmt::format("background-color: {}; {}border-radius: {}; padding: {}; {}",
                           cssColor(t.searchBar.background), borderCss(t.searchBar.shape.side),
                           radiusCss(t.searchBar.shape.radius), paddingCss(EdgeInsets::symmetric(16, 8)),
                           fontCss(t.searchBar.text)));
    // Text views on the input fill, as entries: not the toolkit's white, under light text in the dark theme.
    sheet.rule("textview text", fmt::format("background-color: {}; color: {}; caret-color: {}; ", cssColor(in.fill),
                                            cssColor(s.onSurface), cssColor(t.textSelection.cursor)));
    // Combo boxes: the dropdown menu's field.
    const InputSettings& dd = t.dropdownField;
    // The visible field of a combo box is a button inside it. With two elements and a class the
    // selector outranks the plain button rules, hover included, so the box looks like an entry.
    sheet.rule("combobox button.combo",
               fmt::format("{}background-color: {}; color: {}; {}padding: 8px 12px; box-shadow: none; {}", kReset,
                           cssColor(dd.fill), cssColor(s.onSurface), inputBorder(dd.enabledBorder),
                           fontCss(t.dropdownMenu.itemText)));

    // Tabs.
    const TabBarSettings& tab = t.tabBar;
    // The divider is an inset shadow along the lower edge: it takes no space, as a border would.
    sheet.rule("notebook > header",
               fmt::format("{}background-color: transparent; border: 0 solid transparent; box-shadow: inset 0 -1px {}; ",
                           kReset, cssColor(tab.divider)));
    sheet.rule("notebook > header tab",
               fmt::format("{}background-color: transparent; color: {}; border: 0 solid transparent; box-shadow: none; "
                           "padding: 8px 16px; {}",
                           kReset, cssColor(tab.unselectedLabel), fontCss(tab.unselectedLabelStyle)));
    sheet.rule("notebook > header tab:checked", fmt::format("color: {}; {}", cssColor(tab.label), fontCss(tab.labelStyle)));
    // The indicator lies on the edge facing the page: the lower one for tabs on top, the upper one
    // for tabs at the bottom, hence the opposite signs. Being a shadow, it does not move the
    // label.
    sheet.rule("notebook > header.top tab:checked", fmt::format("box-shadow: inset 0 -3px {}; ", cssColor(tab.indicator)));
    sheet.rule("notebook > header.bottom tab:checked", fmt::format("box-shadow: inset 0 3px {}; ", cssColor(tab.indicator)));
    sheet.rule("notebook > stack:not(:only-child)", "background-color: transparent; ");
    sheet.rule("notebook", "background-color: transparent; border: 0 solid transparent; ");

    // Toggles.
    const SwitchSettings& sw = t.switchTheme;
    // The toolkit draws its on and off marks in the text colour, so a transparent colour hides
    // them.
    sheet.rule("switch", fmt::format("{}background-color: {}; border: 2px solid {}; border-radius: 9999px; "
                                     "box-shadow: none; color: transparent; ",
                                     kReset, cssColor(sw.track), cssColor(sw.trackOutline)));
    // Changes colours alone; the 2 pixel frame from the rule above stays, so the switch does not
    // jump when flipped.
    sheet.rule("switch:checked", fmt::format("background-color: {}; border-color: {}; ", cssColor(sw.trackSelected),
                                             cssColor(sw.trackOutlineSelected)));
    sheet.rule("switch slider", fmt::format("{}background-color: {}; border: 2px solid transparent; "
                                            "border-radius: 9999px; box-shadow: none; ",
                                            kReset, cssColor(sw.thumb)));
    sheet.rule("switch:checked slider", fmt::format("background-color: {}; ", cssColor(sw.thumbSelected)));
    const CheckboxSettings& cb = t.checkbox;
    // color is that of the tick, which GTK draws as an icon in the text colour.
    sheet.rule("check", fmt::format("{}background-color: {}; border: {} solid {}; border-radius: {}; color: {}; "
                                    "box-shadow: none; ",
                                    kReset, cssColor(cb.fill), px(cb.side.width), cssColor(cb.side.color),
                                    radiusCss(cb.radius), cssColor(cb.check)));
    // Frame and fill get the same colour, so the box reads as one solid shape. The undecided state
    // is filled as well and differs by its mark.
    sheet.rule("check:checked, check:indeterminate",
               fmt::format("background-color: {}; border-color: {}; ", cssColor(cb.fillSelected), cssColor(cb.fillSelected)));
    // The dot takes the text colour, so it is set to the selected colour here already; the ring
    // changes to it just when checked.
    sheet.rule("radio", fmt::format("{}background-color: transparent; border: 2px solid {}; border-radius: 9999px; "
                                    "color: {}; box-shadow: none; ",
                                    kReset, cssColor(t.radio.fill), cssColor(t.radio.fillSelected)));
    sheet.rule("radio:checked", fmt::format("border-color: {}; ", cssColor(t.radio.fillSelected)));

    // Scales and progress.
    const SliderSettings& sl = t.slider;
    sheet.rule("scale trough", fmt::format("{}background-color: {}; border: 0 solid transparent; border-radius: 9999px; "
                                           "box-shadow: none; ",
                                           kReset, cssColor(sl.inactiveTrack)));
    sheet.rule("scale highlight", fmt::format("{}background-color: {}; border: 0 solid transparent; "
                                              "border-radius: 9999px; ",
                                              kReset, cssColor(sl.activeTrack)));
    sheet.rule("scale slider", fmt::format("{}background-color: {}; border: 0 solid transparent; border-radius: 9999px; "
                                           "box-shadow: none; min-width: 20px; min-height: 20px; ",
                                           kReset, cssColor(sl.thumb)));
    // The halo is a shadow with a spread of 6 and no blur: 20 pixels of slider plus 6 on either
    // side make 32 across, without changing the layout.
    sheet.rule("scale slider:hover, scale slider:active",
               fmt::format("box-shadow: 0 0 0 6px {}; ", cssColor(sl.overlay)));
    sheet.rule("scale value", textCss(text.labelMedium));
    const ProgressSettings& pr = t.progress;
    // Trough and bar get the same minimum height, so the filled part covers the full thickness of
    // the track.
    sheet.rule("progressbar trough", fmt::format("{}background-color: {}; border: 0 solid transparent; "
                                                 "border-radius: 9999px; min-height: {}; box-shadow: none; ",
                                                 kReset, cssColor(pr.linearTrack), px(pr.linearMinHeight)));
    sheet.rule("progressbar progress", fmt::format("{}background-color: {}; border: 0 solid transparent; "
                                                   "border-radius: 9999px; min-height: {}; box-shadow: none; ",
                                                   kReset, cssColor(pr.color), px(pr.linearMinHeight)));
    sheet.rule("spinner", fmt::format("color: {}; ", cssColor(pr.color)));

    // Lists and tables: list tiles and the data table.
    const ListTileSettings& lt = t.listTile;
    sheet.rule("list", fmt::format("background-color: {}; color: {}; ", cssColor(lt.tile), cssColor(lt.text)));
    // The sides come from the content padding, top and bottom from the minimum vertical padding.
    // The braces follow the field order of EdgeInsets: left, top, right, bottom.
    sheet.rule("list row", fmt::format("{}background-color: transparent; border-radius: {}; padding: {}; {}", kReset,
                                       radiusCss(lt.shape.radius),
                                       paddingCss({lt.contentPadding.left, lt.minVerticalPadding,
                                                   lt.contentPadding.right, lt.minVerticalPadding}),
                                       fontCss(lt.title)));
    // Left translucent, unlike the button states: the row is transparent, so the list's colour
    // shows through.
    sheet.rule("list row:hover", fmt::format("background-color: {}; ", cssColor(withOpacity(s.onSurface, 0.08))));
    // After the hover rule with equal weight, so a selected row keeps its colour under the
    // pointer.
    sheet.rule("list row:selected", fmt::format("background-color: {}; color: {}; ", cssColor(lt.selectedTile),
                                                cssColor(lt.selectedContent)));
    const DataTableSettings& dt = t.dataTable;
    // A table decoration without a colour falls back to the surface.
    sheet.rule("treeview.view", fmt::format("background-color: {}; color: {}; {}",
                                            cssColor(dt.decoration.color.value_or(s.surface)), cssColor(s.onSurface),
                                            fontCss(dt.dataText)));
    sheet.rule("treeview.view:selected", fmt::format("background-color: {}; color: {}; ", cssColor(dt.selectedRow),
                                                     cssColor(s.onSurface)));
    // Has the same weight as the rule for buttons inside other widgets, which lists this selector
    // too. Coming later, it replaces the round corners and transparent fill there, while the reset
    // of that rule still holds.
    sheet.rule("treeview header button",
               fmt::format("background-color: {}; color: {}; border-radius: 0; min-height: {}; padding: 0 {}; "
                           "border-bottom: {} solid {}; {}",
                           cssColor(dt.headingRow), cssColor(s.onSurface), px(dt.headingRowHeight),
                           px(dt.horizontalMargin), px(dt.dividerThickness),
                           cssColor(dt.decoration.border ? dt.decoration.border->color : s.outlineVariant),
                           fontCss(dt.headingText)));

    // Scrollbars.
    const ScrollbarSettings& sc = t.scrollbar;
    sheet.rule("scrollbar", fmt::format("{}background-color: transparent; border: 0 solid transparent; ", kReset));
    sheet.rule("scrollbar trough", fmt::format("background-color: {}; border: 0 solid transparent; ", cssColor(sc.track)));
    // One rule serves both directions: the minimum width is the thickness of a vertical bar, the
    // minimum height that of a horizontal one. The other value is then the shortest length of the
    // slider.
    sheet.rule("scrollbar slider", fmt::format("{}background-color: {}; border: 0 solid transparent; border-radius: {}; "
                                               "min-width: {}; min-height: {}; ",
                                               kReset, cssColor(sc.thumb), px(sc.radius), px(sc.thickness),
                                               px(sc.thickness)));
    // With two values CSS takes top and bottom first, then the sides. A vertical bar runs along
    // the first pair, so the main axis margin leads; the horizontal rule swaps them.
    sheet.rule("scrollbar.vertical slider", fmt::format("margin: {} {}; ", px(sc.mainAxisMargin), px(sc.crossAxisMargin)));
    sheet.rule("scrollbar.horizontal slider", fmt::format("margin: {} {}; ", px(sc.crossAxisMargin), px(sc.mainAxisMargin)));
    sheet.rule("scrollbar slider:hover, scrollbar slider:active",
               fmt::format("background-color: {}; ", cssColor(sc.thumbActive)));
    // The hover is on the scrollbar and not on the slider, so the slider grows as soon as the
    // pointer enters the bar.
    sheet.rule("scrollbar.vertical:hover slider", fmt::format("min-width: {}; ", px(sc.hoveredThickness)));
    sheet.rule("scrollbar.horizontal:hover slider", fmt::format("min-height: {}; ", px(sc.hoveredThickness)));

    // Dividers and the app bar.
    const DividerSettings& dv = t.dividerTheme;
    // Both minimums are set because one rule covers horizontal and vertical lines; the direction
    // in which the line is stretched does not need its minimum.
    sheet.rule("separator", fmt::format("background-color: {}; min-width: {}; min-height: {}; ",
                                        cssColor(dv.color), px(dv.thickness), px(dv.thickness)));
    const AppBarSettings& ab = t.appBar;
    sheet.rule("headerbar", fmt::format("{}background-color: {}; color: {}; border: 0 solid transparent; box-shadow: none; ",
                                        kReset, cssColor(ab.background), cssColor(ab.foreground)));
    sheet.rule("headerbar .title", fontCss(ab.title));

    // Banners on info bars (warnings and errors keep their own colours).
    const BannerSettings& bn = t.banner;
    // The path follows GTK's nodes: the visible area of an info bar is a box inside a revealer.
    // The three message types are named one by one to leave out warnings and errors.
    sheet.rule("infobar.info > revealer > box, infobar.question > revealer > box, infobar.other > revealer > box",
               fmt::format("{}background-color: {}; color: {}; border-bottom: 1px solid {}; padding: {}; {}", kReset,
                           cssColor(bn.background), cssColor(s.onSurface), cssColor(bn.divider),
                           paddingCss(bn.padding), fontCss(bn.content)));
    // Named directly because a colour set on the label itself would win over the one inherited
    // from the box.
    sheet.rule("infobar.info label, infobar.question label, infobar.other label",
               fmt::format("color: {}; ", cssColor(s.onSurface)));

    // The calendar: the date picker's days.
    const DatePickerSettings& dp = t.datePicker;
    sheet.rule("calendar", fmt::format("background-color: {}; color: {}; border: 0 solid transparent; {}",
                                       cssColor(dp.surface.background), cssColor(dp.dayText), fontCss(dp.days)));
    sheet.rule("calendar:selected", fmt::format("background-color: {}; color: {}; border-radius: 9999px; ",
                                                cssColor(dp.selectedDayBackground), cssColor(dp.selectedDayText)));
    sheet.rule("calendar.header", fmt::format("background-color: {}; color: {}; border: 0 solid transparent; ",
                                              cssColor(dp.headerBackground), cssColor(dp.headerForeground)));
    sheet.rule("calendar.highlight", textCss(dp.weekdays));
    // GTK draws the days of the neighbouring months in the inconsistent state, which CSS calls
    // :indeterminate.
    sheet.rule("calendar:indeterminate", fmt::format("color: {}; ", cssColor(dp.disabledDayText)));

    // Toplevels: dialogs, and what no subtree reaches (menus, popovers, tooltips).
    const DialogSettings& dg = t.dialog;
    // A scoped sheet skips this block, so these windows keep the look of the screen-wide theme.
    if (!sheet.scoped()) {
        // dialog.background already got the page's colours from the root rule. This one has the
        // same weight and comes later, so the dialog's own surface wins.
        sheet.rule("dialog.background, messagedialog.background",
                   fmt::format("background-color: {}; color: {}; {}", cssColor(dg.surface.background),
                               cssColor(s.onSurface), fontCss(dg.content)));
        // With client-side decorations the window's shadow and outer corners belong to the
        // decoration node, so they are set there.
        sheet.rule("dialog.csd decoration, messagedialog.csd decoration",
                   fmt::format("border-radius: {}; box-shadow: {}; ", radiusCss(dg.surface.shape.radius),
                               elevationCss(dg.surface.elevation, t.shadow)));
        sheet.rule("messagedialog label.title", fontCss(dg.title));
        const MenuSettings& mn = t.menu;
        sheet.rule("menu, .menu, .context-menu",
                   fmt::format("{}background-color: {}; border: 0 solid transparent; padding: 4px 0; ", kReset,
                               cssColor(mn.surface.background)));
        sheet.rule("menuitem, popover modelbutton",
                   fmt::format("{}color: {}; background-color: transparent; padding: 8px 12px; {}", kReset,
                               cssColor(mn.itemForeground), fontCss(mn.itemText)));
        // The layer is mixed with the menu's own background, not the page's, because that is what
        // lies under the item.
        sheet.rule("menuitem:hover, popover modelbutton:hover",
                   fmt::format("background-color: {}; color: {}; ",
                               cssColor(stateLayer(mn.itemForeground, 0.08, mn.surface.background)),
                               cssColor(mn.itemForeground)));
        sheet.rule("menuitem:disabled, popover modelbutton:disabled",
                   fmt::format("color: {}; ", cssColor(mn.itemDisabledForeground)));
        sheet.rule("popover, popover.background",
                   fmt::format("{}background-color: {}; color: {}; border: 1px solid {}; border-radius: {}; "
                               "box-shadow: {}; ",
                               kReset, cssColor(mn.surface.background), cssColor(s.onSurface),
                               cssColor(withOpacity(s.shadow, 0.12)), radiusCss(mn.surface.shape.radius),
                               elevationCss(mn.surface.elevation, t.shadow)));
        const TooltipSettings& tt = t.tooltip;
        sheet.rule("tooltip, tooltip.background",
                   fmt::format("{}background-color: {}; border: 0 solid transparent; border-radius: {}; padding: {}; "
                               "box-shadow: none; ",
                               kReset, cssColor(tt.background), radiusCss(tt.radius), paddingCss(tt.padding)));
        // Colour and font go to the label, as the rule above sets neither.
        sheet.rule("tooltip label", textCss(tt.text));
    }
    // The agent chat panel's card: a border and the raised card's shadow.
    sheet.rule(".floating-chat-panel", fmt::format("border: 1px solid {}; border-radius: 12px; box-shadow: {}; ",
                                                   cssColor(s.outlineVariant), elevationCss(8, t.shadow)));
    // The engine's modal bottom sheet carries these classes; it cannot read the theme itself.
    const BottomSheetSettings& bs = t.bottomSheet;
    // A normal rule, so in a scoped sheet it reaches sheets below the scope's root and not the
    // root itself.
    sheet.rule(".engine-bottom-sheet",
               fmt::format("background-color: {}; color: {}; border-radius: {}; box-shadow: {}; ",
                           cssColor(bs.surface.background), cssColor(s.onSurface), radiusCss(bs.surface.shape.radius),
                           elevationCss(bs.surface.elevation, t.shadow)));
    sheet.rule(".engine-bottom-sheet-handle",
               fmt::format("background-color: {}; border-radius: 2px; ", cssColor(bs.dragHandle)));

    // Needed here although the role sheet has the same classes: a scoped theme loads just this
    // text, and its prefixed rules give the subtree its own role colours.
    roleRules(sheet, s);
    return defines + sheet.take();
}

}  // namespace vondi
