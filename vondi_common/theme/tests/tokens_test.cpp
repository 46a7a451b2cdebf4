// Palettes, lightening, the extensions' interpolation, the getters'
// fallbacks and the standard decorations.
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/extensions/app_extensions.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vondi;

namespace {

// Checks the palette in two independent ways: against literals, and against lighten() applied to
// the light palette. A slip in the formula or in one literal therefore shows up on its own.
TEST(SemanticColors, DarkColumnIsTheLightOneLightened) {
    // The dark column as written down, field by field.
    const AppSemanticColors dark = AppSemanticColors::dark();
    // In the order in which VONDI_SEMANTIC_COLORS lists the fields, one entry per field. A field
    // added to the list needs its value at the same place here, since expected[i] does no bounds
    // check.
    const std::array<Argb, 19> expected = {
        0xFFF8BB54, 0xFF84B1F9, 0xFFBFA4FA, 0xFF29ECAC, 0xFFF58A8A, 0xFF9399A5, 0xFFA9ABF7,
        0xFFFBA061, 0xFFF58A8A, 0xFFF8BB54, 0xFF29ECAC, 0xFF29ECAC, 0xFFF8BB54, 0xFF84B1F9,
        0xFFEA8F0A, 0xFFFF916E, 0xFF00E2CD, 0xFF7280CE, 0xFF8AA2AE};
    std::size_t i = 0;
// Expanded once per colour. #name puts the field's name into the failure message, which an index
// alone would not tell, and the closing ++i keeps expected in step with the list. The light value
// that the list passes along is not needed here.
#define VONDI_CHECK_DARK(name, lightValue)                                                        \
    EXPECT_EQ(dark.name, expected[i]) << #name;                                             \
    EXPECT_EQ(dark.name, AppSemanticColors::lighten(AppSemanticColors::light().name)) << #name; \
    ++i;
    VONDI_SEMANTIC_COLORS(VONDI_CHECK_DARK)
#undef VONDI_CHECK_DARK
    EXPECT_EQ(AppSemanticColors::forBrightness(Brightness::light), AppSemanticColors::light());
    // Compares whole palettes by value, so forBrightness must agree with dark() in every field
    // checked above.
    EXPECT_EQ(AppSemanticColors::forBrightness(Brightness::dark), dark);
}

// The samples show 0.15 being added to the HSL lightness: 10B981 has lightness (185 + 16) / 510 =
// 0.394, and 29ECAC has (236 + 41) / 510 = 0.543. Black goes from 0 to 0.15, and 0.15 * 255 =
// 38.25 gives the grey 0x26.
TEST(SemanticColors, Lighten) {
    EXPECT_EQ(AppSemanticColors::lighten(0xFF10B981u), 0xFF29ECACu);
    // Lightness above 0.85 ends at exactly 1: white, opacity kept.
    EXPECT_EQ(AppSemanticColors::lighten(0xFFF0F0F0u), 0xFFFFFFFFu);
    // FFE4E1 has lightness (255 + 225) / 510 = 0.94, so it ends at white although it has a hue;
    // the 0x80 opacity passes through unchanged.
    EXPECT_EQ(AppSemanticColors::lighten(0x80FFE4E1u), 0x80FFFFFFu);
    // Greys keep hue 0 and saturation 0.
    EXPECT_EQ(AppSemanticColors::lighten(0xFF000000u), 0xFF262626u);
}

// The order is part of the contract, because the arrays are compared slot by slot. The fifth
// colour, 06B6D4, is the same in both palettes; the other seven dark entries are lightened palette
// colours.
TEST(SemanticColors, ChartCategorical) {
    const std::array<Argb, 8> dark = {0xFF84B1F9, 0xFFBFA4FA, 0xFF29ECAC, 0xFFF8BB54,
                                      0xFF06B6D4, 0xFFF58A8A, 0xFF9399A5, 0xFF7280CE};
    EXPECT_EQ(AppSemanticColors::dark().chartCategorical(), dark);
    const std::array<Argb, 8> light = {0xFF3B82F6, 0xFF8B5CF6, 0xFF10B981, 0xFFF59E0B,
                                       0xFF06B6D4, 0xFFEF4444, 0xFF6B7280, 0xFF3F51B5};
    EXPECT_EQ(AppSemanticColors::light().chartCategorical(), light);
}

// Two kinds of colour are told apart here: those read from the scheme, compared with the scheme's
// own fields, and fixed ones chosen by the scheme's brightness, compared with literals.
TEST(AgentUiColors, FromTheSchemeByBrightness) {
    for (bool dark : {false, true}) {
        // The scheme comes out of a complete theme, so the brightness that fromColorScheme reads
        // is the one getTheme stored for this dark flag.
        const ColorScheme scheme = AppTheme::getTheme(0xFF0F9B0Fu, AppStyle::material, dark, 1).colorScheme;
        const AppAgentUiColors c = AppAgentUiColors::fromColorScheme(scheme);
        EXPECT_EQ(c.toolRunning, dark ? 0xFFFBBF24u : 0xFFD97706u);
        EXPECT_EQ(c.toolFailed, scheme.error);
        EXPECT_EQ(c.timelineMuted, withOpacity(scheme.onSurfaceVariant, 0.72));
        EXPECT_EQ(c.previewBorder, scheme.outlineVariant);
        EXPECT_EQ(c.previewText, scheme.onSurface);
        EXPECT_EQ(c.inlineCodeBackground, dark ? withOpacity(0xFFFBBF24u, 0.1) : withOpacity(0xFFB45309u, 0.1));
        EXPECT_EQ(c.noticeBackground, dark ? withOpacity(0xFFFBBF24u, 0.16) : withOpacity(0xFFF59E0Bu, 0.12));
        // 0x73 is 115, which is 0.45 of 255 rounded; the border is stronger than the notice fill
        // of 0.16 or 0.12.
        EXPECT_EQ(c.noticeBorder, dark ? 0x73FBBF24u : 0x73F59E0Bu);
    }
}

// Covers what lerp promises for the extensions that blend: values in between for the same type,
// the target's values at 1, and the receiver for a foreign type or null.
TEST(Extensions, Interpolation) {
    // Elevations: defaults towards all zero at 0.5; the result is a plain AppElevations.
    const auto defaults = AppElevationsDefaults::instance();
    const auto zero = std::make_shared<AppElevations>(std::array<double, 6>{});
    // lerp returns the common base type, so the cast is needed to reach the levels. A wrong type
    // gives null and stops at the ASSERT instead of being dereferenced.
    const auto half = std::dynamic_pointer_cast<const AppElevations>(defaults->lerp(zero.get(), 0.5));
    ASSERT_TRUE(half);
    // With zero as the target, the middle is half of each default, so the defaults are 0, 1, 3, 6,
    // 8 and 12.
    EXPECT_EQ(half->levels, (std::array<double, 6>{0, 0.5, 1.5, 3, 4, 6}));
    const AppElevations& plain = *half;
    // typeid on a reference to a polymorphic object gives its dynamic type, so a derived type
    // coming back from lerp would fail here.
    EXPECT_EQ(typeid(plain), typeid(AppElevations));
    // The other direction, at the far end: the all-zero set must arrive at the defaults by value.
    EXPECT_EQ(zero->lerp(defaults.get(), 1)->equals(*defaults), true);

    // Another type, or none, gives the receiver itself at any t.
    const auto semantic = AppSemanticColorsExtension::forBrightness(Brightness::light);
    const auto agent = AppAgentUiColorsExtension::fromColorScheme(tonalSpotScheme(0xFF39BF97u, false));
    const auto shapes = AppShapes::defaults();
    // Both ends are included: even at t = 1 a foreign target must not replace the receiver. The
    // pointers are compared, so an equal copy would fail too.
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        EXPECT_EQ(semantic->lerp(shapes.get(), t).get(), semantic.get());
        EXPECT_EQ(semantic->lerp(nullptr, t).get(), semantic.get());
        EXPECT_EQ(agent->lerp(semantic.get(), t).get(), agent.get());
        EXPECT_EQ(shapes->lerp(defaults.get(), t).get(), shapes.get());
        EXPECT_EQ(defaults->lerp(shapes.get(), t).get(), defaults.get());
    }

    // Colours channel by channel, opacity included.
    const auto dark = AppSemanticColorsExtension::forBrightness(Brightness::dark);
    const auto mid = std::dynamic_pointer_cast<const AppSemanticColorsExtension>(semantic->lerp(dark.get(), 0.5));
    ASSERT_TRUE(mid);
    // One field stands for the palette; its light and dark values are the ones from the tables
    // above.
    EXPECT_EQ(mid->colors.statusDone, lerpArgb(0xFF10B981u, 0xFF29ECACu, 0.5));
    const auto agentDark = AppAgentUiColorsExtension::fromColorScheme(tonalSpotScheme(0xFF39BF97u, true));
    const auto agentEnd = std::dynamic_pointer_cast<const AppAgentUiColorsExtension>(agent->lerp(agentDark.get(), 1));
    EXPECT_EQ(agentEnd->colors, agentDark->colors);
    // Half of 255 is 127.5, which rounds up to 0x80 in both opacity and red. The channels are
    // blended as stored; with premultiplied colours the red would have stayed at FF.
    EXPECT_EQ(lerpArgb(0x00000000u, 0xFFFF0000u, 0.5), 0x80800000u);

    // Shapes corner by corner.
    auto round = std::make_shared<AppShapes>(*shapes);
    // Four different corners, so that a lerp that mixes corners up or uses one for all of them is
    // caught.
    round->sm = {0, 8, 16, 24};
    const auto shapesMid = std::dynamic_pointer_cast<const AppShapes>(shapes->lerp(round.get(), 0.5));
    // The default sm radius is 8 at each corner: (8 + 0) / 2 = 4, (8 + 8) / 2 = 8, (8 + 16) / 2 =
    // 12 and (8 + 24) / 2 = 16.
    EXPECT_EQ(shapesMid->sm, (CornerRadius{4, 8, 12, 16}));
    // md is equal on both sides, so blending must leave it as it was.
    EXPECT_EQ(shapesMid->md, AppShape::mdBorder);
}

// A decoration set has a style, which has no halfway value, so lerp picks one of the two objects.
// The boundary belongs to the target: 0.49 still gives the receiver, 0.5 already the other.
TEST(Extensions, DecorationsSwitchAtTheMidpoint) {
    const auto light = std::make_shared<AppDecorations>(tonalSpotScheme(0xFF39BF97u, false), AppStyle::material,
                                                        Brightness::light);
    const auto dark = std::make_shared<AppDecorations>(tonalSpotScheme(0xFF39BF97u, true), AppStyle::neumorphic,
                                                       Brightness::dark);
    EXPECT_EQ(light->lerp(dark.get(), 0.49).get(), light.get());
    EXPECT_EQ(light->lerp(dark.get(), 0.5).get(), dark.get());
    // A foreign type past the midpoint must not be switched to.
    EXPECT_EQ(light->lerp(AppShapes::defaults().get(), 0.9).get(), light.get());

    // The theme animation: extensions interpolate, decorations switch.
    const AppThemeData a = AppTheme::build(std::nullopt, Brightness::light, AppStyle::material, 1);
    const AppThemeData b = AppTheme::build(std::nullopt, Brightness::dark, AppStyle::material, 1);
    // At 0.25 the two behaviours can be seen in one theme: the decorations are still the light
    // ones, while the warning colour has already gone a quarter of the way.
    const AppThemeData early = a.lerp(b, 0.25);
    EXPECT_EQ(dec(early)->brightness, Brightness::light);
    EXPECT_EQ(semanticColors(early).warning, lerpArgb(0xFFF59E0Bu, 0xFFF8BB54u, 0.25));
    EXPECT_EQ(dec(a.lerp(b, 0.75))->brightness, Brightness::dark);
}

// A theme without extensions must still answer each getter. The three fallbacks differ in what
// they follow: a fixed palette, the scheme, and a fixed style combined with the scheme.
TEST(Getters, FallBackWhenTheThemeLacksTheExtension) {
    AppThemeData bare = AppTheme::build(std::nullopt, Brightness::dark, AppStyle::material, 1);
    // Copied before the extensions are cleared, so both states of the same theme can be compared.
    const AppThemeData built = bare;
    bare.extensions.clear();
    // The light palette whatever the brightness; the built dark theme has the dark one.
    EXPECT_EQ(semanticColors(bare), AppSemanticColors::light());
    EXPECT_EQ(semanticColors(built).warning, 0xFFF8BB54u);
    // Agent colours from the theme's own scheme.
    EXPECT_EQ(agentUiColors(bare).toolRunning, 0xFFFBBF24u);
    EXPECT_EQ(agentUiColors(bare), AppAgentUiColors::fromColorScheme(bare.colorScheme));
    // Decorations: cupertino with the scheme and its brightness.
    const auto fallback = dec(bare);
    EXPECT_EQ(fallback->style, AppStyle::cupertino);
    EXPECT_EQ(fallback->brightness, Brightness::dark);
    EXPECT_EQ(fallback->card().borderRadius, AppShape::lgBorder);
    // at() throws on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(fallback->card().shadows.at(0).blur, 3);
    // The built theme is material and the fallback cupertino, so this shows that a present
    // extension wins over the fallback.
    EXPECT_EQ(dec(built)->style, AppStyle::material);
}

// Pins the numbers behind the names, and that the AppShapes extension starts from the same
// constants.
TEST(Shapes, Tokens) {
    EXPECT_EQ(AppShape::xsBorder, CornerRadius::all(4));
    EXPECT_EQ(AppShape::mdRounded.radius, CornerRadius::all(12));
    EXPECT_EQ(AppShape::pillBorder, CornerRadius::all(999));
    EXPECT_EQ(AppShapes::defaults()->xl, AppShape::xlBorder);
}

// The standard decorations: one row per edge case.
TEST(Decorations, EdgeCases) {
    // Makes a new object on each call, with a scheme that matches the brightness. Two calls with
    // equal arguments must therefore agree by value, which the comparisons below rely on.
    const auto make = [](AppStyle style, Brightness brightness) {
        return AppDecorations(tonalSpotScheme(0xFF3366CCu, brightness == Brightness::dark), style, brightness);
    };
    const auto L = Brightness::light, D = Brightness::dark;
    const auto M = AppStyle::material, C = AppStyle::cupertino, N = AppStyle::neumorphic;
    {
        SCOPED_TRACE("card in dark material");
        // Kept in a variable because the expected colours are taken from its own scheme.
        const auto d = make(M, D);
        const BoxDecoration card = d.card();
        EXPECT_EQ(card.color, d.colorScheme.surface);
        EXPECT_EQ(card.border, (BorderSide{withOpacity(d.colorScheme.outlineVariant, 0.35), 1}));
        EXPECT_EQ(card.borderRadius, CornerRadius::all(12));
        ASSERT_EQ(card.shadows.size(), 1u);
        // The numbers after the colour are x offset, y offset, blur and spread.
        EXPECT_EQ(card.shadows[0], (BoxShadow{withOpacity(d.colorScheme.shadow, 0.5), 0, 1, 1, 0}));
        // The thin outline belongs to the dark card; the light one has none.
        EXPECT_FALSE(make(M, L).card().border);
    }
    {
        SCOPED_TRACE("cardSelected");
        const BoxDecoration cupertino = make(C, L).cardSelected();
        EXPECT_EQ(cupertino.border->width, 2);
        // Here the selection is shown by the border alone, while the neumorphic card below keeps
        // its pair of shadows.
        EXPECT_TRUE(cupertino.shadows.empty());
        const auto n = make(N, L);
        const BoxDecoration neumorphic = n.cardSelected();
        EXPECT_EQ(neumorphic.border->width, 1.5);
        EXPECT_EQ(neumorphic.shadows, n.neumorphicShadows());
        ASSERT_EQ(neumorphic.shadows.size(), 2u);
        // Highlight: white at 0.7 over the surface, opaque; drop: shadow at 0.12.
        EXPECT_EQ(neumorphic.shadows[0],
                  (BoxShadow{alphaBlend(withOpacity(kWhite, 0.7), n.colorScheme.surface), -3, -3, 8, 0}));
        // Blending onto an opaque surface gives an opaque colour, even though the white goes in at
        // 0.7.
        EXPECT_EQ(alphaOf(neumorphic.shadows[0].color), 255);
        EXPECT_EQ(neumorphic.shadows[1], (BoxShadow{withOpacity(n.colorScheme.shadow, 0.12), 3, 3, 8, 0}));
    }
    {
        SCOPED_TRACE("tintedSurface with borderAlpha 0.2");
        const Argb tint = 0xFF10B981u;
        // The radius is left empty, so the style's own applies.
        const AppDecorations::TintedSurface options{.fillAlpha = 0.1, .borderAlpha = 0.2, .radius = {}};
        // The same options give four results: material draws the asked border in the tint, light
        // cupertino none, dark cupertino its usual outline instead, and neumorphic none.
        EXPECT_EQ(make(M, L).tintedSurface(tint, options).border, (BorderSide{withOpacity(tint, 0.2), 1}));
        EXPECT_FALSE(make(M, L).tintedSurface(tint).border);
        EXPECT_FALSE(make(C, L).tintedSurface(tint, options).border);
        const auto cd = make(C, D);
        EXPECT_EQ(cd.tintedSurface(tint, options).border,
                  (BorderSide{withOpacity(cd.colorScheme.outlineVariant, 0.35), 1}));
        EXPECT_FALSE(make(N, D).tintedSurface(tint, options).border);
        EXPECT_EQ(make(N, D).tintedSurface(tint).shadows, make(N, D).neumorphicShadowsSmall());
        // Without options the fill is the tint at 0.1.
        EXPECT_EQ(make(M, L).tintedSurface(tint).color, withOpacity(tint, 0.1));
        EXPECT_EQ(make(M, L).tintedSurface(tint).borderRadius, AppShape::smBorder);
        EXPECT_EQ(make(C, L).tintedSurface(tint).borderRadius, AppShape::mdBorder);
    }
    {
        SCOPED_TRACE("solidSurface without radius");
        EXPECT_EQ(make(M, L).solidSurface(0xFF123456u).borderRadius, CornerRadius::all(4));
        EXPECT_EQ(make(C, L).solidSurface(0xFF123456u).borderRadius, CornerRadius::all(8));
        EXPECT_EQ(make(N, L).solidSurface(0xFF123456u).borderRadius, CornerRadius::all(8));
        // An explicit radius wins over the style's 4 or 8.
        EXPECT_EQ(make(M, L).solidSurface(0xFF123456u, AppShape::xlBorder).borderRadius, AppShape::xlBorder);
    }
    {
        SCOPED_TRACE("coloredCircle and coloredDot");
        const Argb half = 0x80123456u;
        // The circle forces full opacity, turning 80123456 into FF123456; the dot below keeps the
        // colour as given.
        EXPECT_EQ(make(M, L).coloredCircle(half).color, 0xFF123456u);
        EXPECT_TRUE(make(M, L).coloredCircle(half).circle);
        EXPECT_EQ(make(M, L).coloredDot(half).color, half);
        EXPECT_EQ(make(M, L).solidPill(half).borderRadius, AppShape::pillBorder);
    }
    {
        SCOPED_TRACE("the other cards");
        EXPECT_EQ(make(C, L).cardElevated().shadows.at(0), (BoxShadow{withOpacity(make(C, L).colorScheme.shadow, 0.12), 0, 4, 8, 0}));
        EXPECT_EQ(make(N, D).cardElevated().shadows, make(N, D).neumorphicShadowsStrong());
        EXPECT_EQ(make(M, L).cardFilled().borderRadius, AppShape::mdBorder);
        EXPECT_EQ(make(C, L).chipNeutral().borderRadius, AppShape::mdBorder);
        // The corner is 8 here against 12 in cupertino, so the radius of a neutral chip depends on
        // the style.
        EXPECT_EQ(make(N, L).chipNeutral().borderRadius, AppShape::smBorder);
        EXPECT_EQ(make(M, D).imageThumbnail().border->color, withOpacity(make(M, D).colorScheme.outlineVariant, 0.3));
        EXPECT_EQ(make(M, L).accentedCard(0xFFFF0000u).border, (BorderSide{0xFFFF0000u, 1.5}));
        EXPECT_EQ(make(M, L).circleAccent().color, withOpacity(make(M, L).colorScheme.primary, 0.12));
    }
}

TEST(CssColor, OpaqueIsSixLowercaseHexDigitsTranslucentIsRgba) {
    // Every value in every channel, against printf's own hex.
    for (int v = 0; v < 256; ++v) {
        for (int channel = 0; channel < 3; ++channel) {
            // The channels not being tested hold three different bytes, so swapped channels show
            // up, and 0x0f shows up a lost leading zero.
            const int r = channel == 0 ? v : 0x5a, g = channel == 1 ? v : 0xa5, b = channel == 2 ? v : 0x0f;
            // A hash, six digits and the terminating zero.
            char expected[8];
            std::snprintf(expected, sizeof expected, "#%02x%02x%02x", r, g, b);
            EXPECT_EQ(cssColor(argbOf(255, r, g, b)), expected);
        }
    }
    // Full transparency is written as a plain 0, without decimals.
    EXPECT_EQ(cssColor(argbOf(0, 1, 2, 3)), "rgba(1,2,3,0)");
    // 128 / 255 = 0.50196, written with three decimals.
    EXPECT_EQ(cssColor(argbOf(128, 255, 0, 16)), "rgba(255,0,16,0.502)");
}

}  // namespace
