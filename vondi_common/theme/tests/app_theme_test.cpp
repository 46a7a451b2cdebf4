// The theme builder: the scheme and its overrides, the cells that differ by
// style and brightness, the text scale and the extensions.
#include "vondi_common/theme/app_theme.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/extensions/app_extensions.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>

using namespace vondi;

namespace {

// Together with kBrightnesses this spans the six cells that the style test walks; a new style is
// not covered there until it is listed here.
constexpr AppStyle kStyles[] = {AppStyle::material, AppStyle::cupertino, AppStyle::neumorphic};
constexpr Brightness kBrightnesses[] = {Brightness::light, Brightness::dark};

// Labels a failure with the style's name followed by " dark" or " light", since the same
// expectations run for six themes.
std::string cell(AppStyle style, Brightness brightness) {
    return std::string(appStyleName(style)) + (brightness == Brightness::dark ? " dark" : " light");
}

// The seed list holds both an empty seed and 0xFF39BF97, which must lead to the same scheme, and
// takes in black and white as extremes.
TEST(AppTheme, SchemeIsTheTonalSpotSchemeWithTheTwoOverrides) {
    for (std::optional<Argb> seed : {std::optional<Argb>{}, std::optional<Argb>{0xFF39BF97u},
                                     std::optional<Argb>{0xFF0F9B0Fu}, std::optional<Argb>{0xFF000000u},
                                     std::optional<Argb>{0xFFFFFFFFu}, std::optional<Argb>{0xFF123456u}}) {
        for (bool dark : {false, true}) {
            // An empty seed shows up as 0 in the trace, which no seed in the list equals.
            SCOPED_TRACE(::testing::Message() << std::hex << seed.value_or(0) << (dark ? " dark" : " light"));
            // The expectation comes straight from the generator, with the default seed filled in
            // by hand, and is not const because two roles are replaced below.
            ColorScheme expected = tonalSpotScheme(seed.value_or(0xFF39BF97u), dark);
            const ColorScheme scheme = AppTheme::getTheme(seed, AppStyle::material, dark, 1).colorScheme;
            // The two overrides are fixed literals that depend on brightness alone, so they must
            // hold for every seed in the list.
            EXPECT_EQ(scheme.surface, dark ? 0xFF0A0A0Au : 0xFFFFFFFFu);
            EXPECT_EQ(scheme.surfaceContainerHighest, dark ? 0xFF262626u : 0xFFF3F4F6u);
            EXPECT_EQ(scheme.dark, dark);
            // Every other role comes from the generated scheme unchanged.
            expected.surface = scheme.surface;
            expected.surfaceContainerHighest = scheme.surfaceContainerHighest;
            // The two overridden roles were copied from the result, so this can fail only on
            // another role; the literals above are what check those two.
            EXPECT_EQ(scheme, expected);
        }
    }
}

// One row per cell that differs by style; each expectation reads the scheme.
TEST(AppTheme, CellsThatDifferByStyleAndBrightness) {
    // C, N and M stand for cupertino, neumorphic and material as the loop below passes them.
    // Exactly one is true in a call, so an expectation that tests only C treats the other two
    // styles alike.
    struct Row {
        const char* what;
        std::function<void(const AppThemeData&, const ColorScheme&, bool C, bool N, bool M, bool dark)> check;
    };
    // The lambdas capture nothing and use EXPECT rather than ASSERT, so one wrong value does not
    // hide the rest of its row or the rows after it.
    const Row rows[] = {
        {"app bar",
         [](const AppThemeData& t, const ColorScheme& s, bool C, bool, bool, bool dark) {
             EXPECT_EQ(t.appBar.background, C ? kTransparent : s.surface);
             EXPECT_EQ(t.appBar.surfaceTint, C ? kTransparent : s.surfaceTint);
             EXPECT_EQ(t.appBar.scrolledUnderElevation, C ? 0 : 1);
             EXPECT_EQ(t.appBar.title.fontWeight, C ? 600 : 500);
             // An unset spacing is expected outside cupertino, which is not the same as 0. The
             // explicit optional gives both arms of the conditional a common type.
             EXPECT_EQ(t.appBar.title.letterSpacing, C ? std::optional<double>(-0.4) : std::nullopt);
             // Depends on brightness only: a light theme needs dark icons, in any style.
             EXPECT_EQ(t.appBar.darkStatusIcons, !dark);
         }},
        {"dividers",
         [](const AppThemeData& t, const ColorScheme& s, bool C, bool N, bool, bool) {
             // Neumorphic is tested first, then cupertino, and material is what remains. That
             // gives transparent at thickness 0, outline at 0.18 opacity and 0.5 thick, and
             // outlineVariant 1 thick.
             const Argb color = N ? kTransparent : C ? withOpacity(s.outline, 0.18) : s.outlineVariant;
             EXPECT_EQ(t.divider, color);
             EXPECT_EQ(t.dividerTheme.color, color);
             EXPECT_EQ(t.dividerTheme.thickness, N ? 0 : C ? 0.5 : 1);
             // Cupertino parts from the general divider here: its tab bar has none, although its
             // dividers are visible.
             EXPECT_EQ(t.tabBar.divider, C || N ? kTransparent : s.outlineVariant);
         }},
        {"cards",
         [](const AppThemeData& t, const ColorScheme& s, bool C, bool N, bool, bool dark) {
             // Style matters only in the dark: all light cards sit on surface, while dark ones
             // take surfaceContainerHigh for neumorphic and surfaceContainerLow for the other two.
             EXPECT_EQ(t.card.color, !dark ? s.surface : N ? s.surfaceContainerHigh : s.surfaceContainerLow);
             // Shadow colour and elevation vary separately. Neumorphic keeps elevation 1 with a
             // transparent shadow, cupertino keeps the shadow colour with elevation 0.
             EXPECT_EQ(t.card.shadow, N ? kTransparent : withOpacity(s.shadow, 0.1));
             EXPECT_EQ(t.card.elevation, C ? 0 : 1);
             EXPECT_EQ(t.card.margin, EdgeInsets::all(4));
             EXPECT_EQ(t.card.shape.radius, C ? AppShape::lgBorder : AppShape::mdBorder);
         }},
        {"dialogs",
         [](const AppThemeData& t, const ColorScheme& s, bool, bool, bool M, bool) {
             EXPECT_EQ(t.dialog.surface.background, s.surfaceContainerHigh);
             // Here material is the odd one out, whereas for cards it is cupertino.
             EXPECT_EQ(t.dialog.surface.shape.radius, M ? AppShape::lgBorder : AppShape::xlBorder);
             EXPECT_EQ(t.dialog.surface.elevation, 6);
         }},
        {"input borders",
         [](const AppThemeData& t, const ColorScheme& s, bool, bool, bool M, bool dark) {
             // One radius serves all five borders, so a field keeps its outline shape as its state
             // changes.
             const CornerRadius r = M ? AppShape::smBorder : AppShape::mdBorder;
             // Returns an optional so that it can share a conditional with std::nullopt, which
             // stands for a border without a line.
             const auto side = [](Argb c, double w) { return std::optional<BorderSide>(BorderSide{c, w}); };
             // Outside material an idle or disabled field has no line, but the focused and error
             // states below draw one in every style.
             EXPECT_EQ(t.input.enabledBorder, (InputBorder{r, M ? side(s.outlineVariant, 1) : std::nullopt}));
             EXPECT_EQ(t.input.focusedBorder, (InputBorder{r, side(s.primary, 1.5)}));
             EXPECT_EQ(t.input.errorBorder, (InputBorder{r, side(s.error, 1)}));
             EXPECT_EQ(t.input.focusedErrorBorder, (InputBorder{r, side(s.error, 1.5)}));
             EXPECT_EQ(t.input.disabledBorder,
                       (InputBorder{r, M ? side(withOpacity(s.outlineVariant, 0.38), 1) : std::nullopt}));
             // The fill follows brightness and not style.
             EXPECT_EQ(t.input.fill, dark ? s.surfaceContainer : s.surfaceContainerLow);
         }},
        {"chips",
         [](const AppThemeData& t, const ColorScheme& s, bool, bool, bool M, bool) {
             EXPECT_EQ(t.chip.shape.radius, M ? AppShape::smBorder : AppShape::pillBorder);
             // Chips follow the same rule as idle inputs: a line in material, an unset side
             // elsewhere.
             EXPECT_EQ(t.chip.side, M ? std::optional<BorderSide>(BorderSide{s.outlineVariant, 1}) : std::nullopt);
         }},
        {"list tiles",
         [](const AppThemeData& t, const ColorScheme& s, bool C, bool, bool, bool) {
             // Only cupertino differs in shape, and the selected colour is the same formula in all
             // six cells.
             EXPECT_EQ(t.listTile.shape.radius, C ? AppShape::mdBorder : AppShape::smBorder);
             EXPECT_EQ(t.listTile.selectedTile, withOpacity(s.secondaryContainer, 0.3));
         }},
        {"data tables",
         [](const AppThemeData& t, const ColorScheme& s, bool, bool, bool M, bool) {
             // Unlike chips and inputs, a table has a border of width 1 in every style; outside
             // material it is drawn at half opacity instead of being left out.
             EXPECT_EQ(t.dataTable.decoration.border,
                       (BorderSide{M ? s.outlineVariant : withOpacity(s.outlineVariant, 0.5), 1}));
             EXPECT_EQ(t.dataTable.decoration.borderRadius, M ? AppShape::smBorder : AppShape::mdBorder);
             EXPECT_EQ(t.dataTable.headingRow, s.surfaceContainerLow);
         }},
        {"button and card shapes",
         [](const AppThemeData& t, const ColorScheme&, bool C, bool, bool M, bool) {
             const CornerRadius button = C ? AppShape::pillBorder : AppShape::smBorder;
             // Pointers avoid copying the four button themes, and the list compiles only while
             // they share one type.
             for (const auto* b : {&t.elevatedButton, &t.filledButton, &t.outlinedButton, &t.textButton})
                 EXPECT_EQ(b->shape.radius, button);
             // The same choice as in the cards row, so menus and cards must change radius
             // together.
             const CornerRadius card = C ? AppShape::lgBorder : AppShape::mdBorder;
             EXPECT_EQ(t.popupMenu.surface.shape.radius, card);
             EXPECT_EQ(t.menu.surface.shape.radius, card);
             EXPECT_EQ(t.dropdownMenu.surface.shape.radius, card);
             // Two of the four radii stay 0 in every style; the other two are 16 for material and
             // 24 for the rest.
             EXPECT_EQ(t.drawer.shape.radius, (CornerRadius{0, M ? 16.0 : 24.0, M ? 16.0 : 24.0, 0}));
         }},
        {"scaffold",
         [](const AppThemeData& t, const ColorScheme& s, bool C, bool, bool, bool dark) {
             // Light cupertino is the single cell with a different background; dark cupertino goes
             // back to surface like the others.
             EXPECT_EQ(t.scaffoldBackground, C && !dark ? s.surfaceContainerLowest : s.surface);
             EXPECT_EQ(t.canvas, t.scaffoldBackground);
         }},
    };
    for (AppStyle style : kStyles) {
        for (Brightness brightness : kBrightnesses) {
            // Built once per cell and passed to all ten rows, with text factor 1 so that sizes
            // play no part.
            const AppThemeData theme = AppTheme::build(0xFF3366CCu, brightness, style, 1);
            for (const Row& row : rows) {
                SCOPED_TRACE(cell(style, brightness) + ": " + row.what);
                row.check(theme, theme.colorScheme, style == AppStyle::cupertino, style == AppStyle::neumorphic,
                          style == AppStyle::material, brightness == Brightness::dark);
            }
        }
    }
}

// An empty style must resolve to cupertino, which is checked through the style field and through
// values that only cupertino has in the rows above.
TEST(AppTheme, NoStyleIsCupertino) {
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    EXPECT_EQ(theme.style, AppStyle::cupertino);
    EXPECT_EQ(theme.appBar.background, kTransparent);
    EXPECT_EQ(theme.filledButton.shape.radius, AppShape::pillBorder);
    const std::vector<std::string> fallback = {"SF Pro Text", "-apple-system", "BlinkMacSystemFont", "Helvetica Neue"};
    // Cupertino's changes must reach both text themes, not just the main one.
    for (const TextTheme* texts : {&theme.textTheme, &theme.primaryTextTheme}) {
        EXPECT_EQ(texts->bodySmall.fontFamilyFallback, fallback);
        EXPECT_EQ(texts->headlineLarge.letterSpacing, -0.6);
        EXPECT_EQ(texts->headlineMedium.letterSpacing, -0.6);
        EXPECT_EQ(texts->headlineSmall.letterSpacing, -0.6);
        EXPECT_EQ(texts->titleLarge.letterSpacing, -0.3);
        // The tightening ends at titleLarge; from the next role the spacing is left unset.
        EXPECT_EQ(texts->titleMedium.letterSpacing, std::nullopt);
    }
    // The other styles keep the table's spacing and no fallback list.
    const AppThemeData material = AppTheme::getTheme(std::nullopt, AppStyle::material, false, 1);
    // These differ per role, so cupertino's single -0.6 replaces -0.5 and -0.3 and also fills
    // headlineSmall, which has no spacing here.
    EXPECT_EQ(material.textTheme.headlineLarge.letterSpacing, -0.5);
    EXPECT_EQ(material.textTheme.headlineMedium.letterSpacing, -0.3);
    EXPECT_EQ(material.textTheme.headlineSmall.letterSpacing, std::nullopt);
    EXPECT_TRUE(material.textTheme.bodySmall.fontFamilyFallback.empty());
}

TEST(AppTheme, FontSizeFactorScalesBothTextThemes) {
    const AppThemeData scaled = AppTheme::build(std::nullopt, Brightness::light, AppStyle::material, 1.25);
    // The unscaled size is 14, and 14 * 1.25 = 17.5; likewise headlineLarge goes from 32 to 40.
    EXPECT_DOUBLE_EQ(*scaled.textTheme.bodyMedium.fontSize, 17.5);
    EXPECT_DOUBLE_EQ(*scaled.textTheme.headlineLarge.fontSize, 40);
    EXPECT_DOUBLE_EQ(*scaled.primaryTextTheme.bodyMedium.fontSize, 17.5);
    // Scaling must leave colours alone, and these two colours are what tells the text themes
    // apart.
    EXPECT_EQ(scaled.textTheme.bodyMedium.color, scaled.colorScheme.onSurface);
    EXPECT_EQ(scaled.primaryTextTheme.bodyMedium.color, scaled.colorScheme.onPrimary);
    // Component text follows the scaled roles.
    EXPECT_DOUBLE_EQ(*scaled.filledButton.text.fontSize, 17.5);

    const AppThemeData plain = AppTheme::build(std::nullopt, Brightness::light, AppStyle::material, 1);
    // With factor 1 the whole theme must equal the unscaled table, so scaling may not touch any
    // field on the way through.
    EXPECT_EQ(plain.textTheme, AppTheme::buildTextTheme(plain.colorScheme.onSurface));
    EXPECT_EQ(*plain.textTheme.labelSmall.fontSize, 11);
    EXPECT_EQ(*plain.textTheme.headlineLarge.fontWeight, 700);
}

TEST(AppTheme, FiveExtensionsInOrderFoundByType) {
    const AppThemeData theme = AppTheme::build(0xFF0F9B0Fu, Brightness::dark, AppStyle::neumorphic, 1);
    // An ASSERT, because the loop below indexes five entries and must not run on a shorter list.
    ASSERT_EQ(theme.extensions.size(), 5u);
    const std::type_index order[] = {typeid(AppShapes), typeid(AppElevations), typeid(AppAgentUiColorsExtension),
                                     typeid(AppSemanticColorsExtension), typeid(AppDecorations)};
    // Compares the type each extension reports at run time, so a change of order fails even though
    // lookup by type would still succeed.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(theme.extensions[i]->type(), order[i]) << i;
    ASSERT_NE(theme.extension<AppShapes>(), nullptr);
    EXPECT_EQ(theme.extension<AppShapes>()->pill, AppShape::pillBorder);
    ASSERT_NE(theme.extension<AppElevations>(), nullptr);
    EXPECT_EQ(theme.extension<AppElevations>()->levels, (std::array<double, 6>{0, 1, 3, 6, 8, 12}));
    // The theme was built dark, so the dark set is expected; the agent colours are instead derived
    // from the theme's own scheme.
    EXPECT_EQ(theme.extension<AppSemanticColorsExtension>()->colors, AppSemanticColors::dark());
    EXPECT_EQ(theme.extension<AppAgentUiColorsExtension>()->colors,
              AppAgentUiColors::fromColorScheme(theme.colorScheme));
    const auto* decorations = theme.extension<AppDecorations>();
    ASSERT_NE(decorations, nullptr);
    // The decorations carry their own style, brightness and scheme, which must agree with those of
    // the theme that holds them.
    EXPECT_EQ(decorations->style, AppStyle::neumorphic);
    EXPECT_EQ(decorations->brightness, Brightness::dark);
    EXPECT_EQ(decorations->colorScheme, theme.colorScheme);
}

TEST(AppTheme, EqualInputsGiveEqualThemes) {
    const auto build = [](AppStyle style, double factor) {
        return AppTheme::build(0xFF39BF97u, Brightness::light, style, factor);
    };
    // Two separate builds are compared, so equality has to go by value, including what the
    // extensions contain if the comparison covers them.
    EXPECT_TRUE(build(AppStyle::material, 1) == build(AppStyle::material, 1));
    EXPECT_FALSE(build(AppStyle::material, 1) == build(AppStyle::cupertino, 1));
    // Only the factor differs here, so text sizes must take part in the comparison.
    EXPECT_FALSE(build(AppStyle::material, 1) == build(AppStyle::material, 1.25));
}

// The expected channels are 0.6 and 0.8 of the input, rounded to nearest, with alpha kept at FF.
// For 0xFF39BF97, red 0x39 is 57: 34.2 gives 0x22 and 45.6 gives 0x2E. White gives 153 and 204,
// that is 0x99 and 0xCC, and black stays black.
TEST(AppTheme, HeaderGradientFromColor) {
    const struct {
        Argb color, first, second;
    } cases[] = {
        {0xFF39BF97u, 0xFF22735Bu, 0xFF2E9979u},
        {0xFFFFFFFFu, 0xFF999999u, 0xFFCCCCCCu},
        {0xFF000000u, 0xFF000000u, 0xFF000000u},
    };
    for (const auto& c : cases) {
        const auto gradient = AppTheme::getHeaderGradientFromColor(c.color);
        EXPECT_EQ(gradient[0], c.first) << std::hex << c.color;
        EXPECT_EQ(gradient[1], c.second) << std::hex << c.color;
    }
}

TEST(AppTheme, MonoStyleHasTabularFigures) {
    const TextStyle mono = AppTheme::monoStyle(13);
    EXPECT_EQ(mono.fontFamily, "monospace");
    EXPECT_EQ(mono.fontSize, 13);
    // "tnum" is the OpenType feature for digits of equal width, and 1 turns it on, so numbers line
    // up in columns.
    EXPECT_EQ(mono.fontFeatures, (std::vector<std::pair<std::string, int>>{{"tnum", 1}}));
    // Tests that the optional is empty, not that its value is zero: colour and weight are left for
    // the caller to decide.
    EXPECT_FALSE(mono.color);
    EXPECT_FALSE(mono.fontWeight);
}

}  // namespace
