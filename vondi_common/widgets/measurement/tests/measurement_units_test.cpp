#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace vondi {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PaperFormats, KeysNamedByText) {
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> key;
    } cases[] = {
        {"a3", "A3"},           {" A3 ", "A3"},          {"A3 (297 x 420)", "A3"}, {"A3(", "A3"},
        {"A3+", std::nullopt},  {"A10", std::nullopt},   {"ARCH E1", "ARCH E1"},   {"ARCH E foo", "ARCH E"},
        {"arch e1", "ARCH E1"}, {"legal", "Legal"},      {"", std::nullopt},       {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(paperFormatKey(c.text), c.key) << c.text.value_or("(none)");
}

TEST(PaperFormats, SizesFromTheTable) {
    ASSERT_TRUE(paperFormatSize("Letter"));
    EXPECT_EQ(*paperFormatSize("Letter"), *paperFormatSize("ANSI A"));
    EXPECT_DOUBLE_EQ(paperFormatSize("Letter")->width, 279.4);
    EXPECT_EQ(paperFormatSize("ARCH E")->width, 1219.1999999999998);
    EXPECT_EQ(*paperFormatSize("a1"), (MarkSize{841, 594}));
    EXPECT_FALSE(paperFormatSize("B5"));
    EXPECT_EQ(paperFormatDimensions().size(), 18u);
    EXPECT_EQ(paperFormatDimensions().front().first, "A0");
    EXPECT_EQ(paperFormatDimensions().back().first, "Legal");
}

TEST(MeasurementTexts, Lengths) {
    const struct {
        double mm;
        const char* unitSystem;
        const char* text;
    } cases[] = {
        {42.4, "metric", "42 mm"},     {99.6, "metric", "100 mm"},    {100, "metric", "0.100 m"},
        {250, "metric", "0.250 m"},    {999.9, "metric", "1.000 m"},  {1000, "metric", "1.00 m"},
        {1234, "metric", "1.23 m"},    {3048, "imperial", "10.0 ft"}, {304.8, "IMPERIAL", "1.00 ft"},
        {304, "Imperial", "12.0 in"},  {kNaN, "metric", "NaN mm"},    {kInf, "metric", "Infinity m"},
        {-kInf, "metric", "-Infinity mm"}, {kNaN, "imperial", "NaN in"}, {kInf, "imperial", "Infinity ft"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMeasurement(c.mm, c.unitSystem), c.text) << c.mm;
    EXPECT_EQ(formatMeasurement(250), "0.250 m");
    // A huge figure has no fixed buffer to overflow.
    const std::string huge = formatMeasurement(1e308);
    EXPECT_GT(huge.size(), 300u);
    EXPECT_TRUE(huge.ends_with(".00 m"));
}

TEST(MeasurementTexts, FixedDecimalsRoundTheExactValue) {
    // Ties of the exact binary value go to even; values printed as ties whose
    // double lies below or above them go that way.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.125, 2, "0.12"},   {0.375, 2, "0.38"},       {2.675, 2, "2.67"},   {1.005, 2, "1.00"},
        {0.5, 0, "0"},        {1.5, 0, "2"},            {2.5, 0, "2"},        {-0.001, 2, "-0.00"},
        {-0.0, 0, "-0"},      {-2.5, 0, "-2"},          {0.0005, 3, "0.001"}, {999.995, 2, "1000.00"},
        {1e15, 2, "1000000000000000.00"},               {4503599627370495.5, 0, "4503599627370496"},
        {9007199254740993.0, 1, "9007199254740992.0"},  {12.5, 4, "12.5000"}, {1.23456789, 6, "1.234568"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixedDecimals(c.value, c.decimals), c.text) << c.value;

    // Against the standard library's exact rounding over many magnitudes and
    // near-halves, where a shortcut through a scaled double would go wrong.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(next() % 5);
        const double mantissa = static_cast<double>(next() % 100000000) / 1e4;
        double value = mantissa * std::pow(10.0, static_cast<int>(next() % 16) - 6);
        if (i % 3 == 0) value = (std::floor(value * 1000) + 0.5) / 1000;  // near a half at three decimals
        if (i % 2) value = -value;
        char expected[400];
        const auto written = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed, decimals);
        ASSERT_EQ(fixedDecimals(value, decimals), std::string(expected, written.ptr)) << value << " " << decimals;
    }
}

TEST(MeasurementTexts, Areas) {
    const struct {
        double mm2;
        const char* unitSystem;
        const char* text;
    } cases[] = {
        {100, "metric", "100 mm²"},        {9900, "metric", "9900 mm²"},         {10000, "metric", "0.01 m²"},
        {929030.4, "imperial", "10.0 sqft"}, {92903.04, "imperial", "1.00 sqft"}, {kNaN, "metric", "NaN mm²"},
        {kInf, "metric", "Infinity m²"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatArea(c.mm2, c.unitSystem), c.text) << c.mm2;
}

TEST(MeasurementTexts, PitchedAreasAndPitches) {
    EXPECT_EQ(formatPitchedArea(30, "metric", 10e6), "11.55 m² on 30° · 10.00 m² flat");
    EXPECT_EQ(formatPitchedArea(0, "metric", 10e6), "10.00 m² on 0° · 10.00 m² flat");
    EXPECT_EQ(formatPitchedArea(std::nullopt, "metric", 10e6), "10.00 m²");
    const PitchedAreaFigures figures = pitchedAreaFigures(std::nullopt, "metric", 10e6);
    EXPECT_EQ(figures.flatText, "10.00 m²");
    EXPECT_FALSE(figures.pitchedText);
    EXPECT_EQ(formatPitch(30.02), "30°");
    EXPECT_EQ(formatPitch(22.5), "22.5°");
    EXPECT_EQ(formatPitch(29.5), "29.5°");
}

TEST(ScaleDenominators, Texts) {
    const struct {
        double denominator;
        const char* text;
    } cases[] = {
        {50, "50"},     {49.996, "50"}, {49.99, "49.99"}, {100.002, "100"}, {87.5, "87.50"},
        {99.996, "100"}, {62.5, "62.50"}, {kNaN, "NaN"},   {kInf, "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatScaleDenominator(c.denominator), c.text) << c.denominator;
}

TEST(ScaleDenominators, FromAKnownLength) {
    // A quarter of an A1 sheet's longer side known to be 21.025 m long is 1:100.
    const std::optional<double> fraction = sheetFractionForNormalizedSpan({0, 0.5}, {841, 594}, {0.25, 0.5});
    ASSERT_TRUE(fraction);
    EXPECT_DOUBLE_EQ(*fraction, 0.25);
    EXPECT_EQ(scaleDenominatorForKnownLength(*paperFormatSize("A1"), 21025, *fraction), 100);

    EXPECT_FALSE(sheetFractionForNormalizedSpan({0, 0}, {0, 594}, {1, 1}));
    EXPECT_FALSE(sheetFractionForNormalizedSpan({0.3, 0.3}, {841, 594}, {0.3, 0.3}));
    EXPECT_FALSE(sheetFractionForNormalizedSpan({0, 0}, {841, 594}, {kNaN, 0}));
    EXPECT_FALSE(scaleDenominatorForKnownLength({0, 0}, 21025, 0.25));
    EXPECT_FALSE(scaleDenominatorForKnownLength({841, 594}, 0, 0.25));
    EXPECT_FALSE(scaleDenominatorForKnownLength({841, 594}, 21025, kNaN));
    EXPECT_FALSE(scaleDenominatorForKnownLength({841, 594}, kInf, 0.25));
}

TEST(PixelsToMillimetres, ThroughTheSheet) {
    // 4000 × 3000 fitted into 800 × 600: 5 image pixels per container pixel.
    EXPECT_DOUBLE_EQ(pixelsToMM({4000, 3000}, "A3", {800, 600}, 100, 50), 2625);
    EXPECT_DOUBLE_EQ(pixelsToMM({4000, 3000}, "A3", {800, 600}, 100, 50, MarkSize{841, 594}), 5256.25);
    EXPECT_EQ(pixelsToMM({4000, 3000}, "napkin", {800, 600}, 100, 50), 0);
    EXPECT_EQ(pixelsToMM({4000, 3000}, std::nullopt, {800, 600}, 100, 50), 0);
    // An empty container fits nothing: 0 instead of a division by zero.
    EXPECT_EQ(pixelsToMM({4000, 3000}, "A3", {0, 0}, 100, 50), 0);
    EXPECT_EQ(pixelsToMM({0, 0}, "A3", {800, 600}, 100, 50), 0);

    const MarkRect fitted = computeFittedImageRect({4000, 1000}, {800, 600});
    EXPECT_EQ(fitted, (MarkRect{0, 200, 800, 400}));
}

TEST(Geometry, AreasLengthsCentroids) {
    const std::vector<MarkPoint> clockwise = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<MarkPoint> counter = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    EXPECT_EQ(shoelaceArea(clockwise), 4);
    EXPECT_EQ(shoelaceArea(counter), 4);
    EXPECT_EQ(shoelaceArea({{0, 0}, {1, 1}}), 0);

    // Two half circles about one centre: the chord terms cancel, π r² is left.
    const MarkSize size{100, 100};
    const std::vector<MeasurementPiece> circle = {
        {{0.3, 0.5}, {0.7, 0.5}, MarkPoint{0.5, 0.5}, std::nullopt, 180},
        {{0.7, 0.5}, {0.3, 0.5}, MarkPoint{0.5, 0.5}, std::nullopt, 180},
    };
    EXPECT_NEAR(annotationRingArea({}, size, circle), std::numbers::pi * 400, 1e-9);
    EXPECT_EQ(annotationRingArea({{0, 0}, {1, 1}}, size), 0);
    EXPECT_DOUBLE_EQ(annotationRingArea(clockwise, {0.5, 0.5}), 1);

    EXPECT_NEAR(annotationPieceLength(MarkPoint{0.5, 0.5}, {0.5, 0.7}, size, std::nullopt, {0.3, 0.5}, 90),
                10 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(annotationPieceLength(MarkPoint{0.5, 0.5}, {0.5, 0.7}, size, 10.0, {0.3, 0.5}, -90),
                5 * std::numbers::pi, 1e-12);
    EXPECT_EQ(annotationPieceLength(MarkPoint{0.5, 0.5}, {0.5, 0.7}, size, 10.0, {0.3, 0.5}, 0), 0);
    EXPECT_DOUBLE_EQ(annotationPieceLength(std::nullopt, {0.3, 0.9}, size, std::nullopt, {0.0, 0.5}, 0), 50);

    EXPECT_EQ(polygonCentroid({}), (MarkPoint{0, 0}));
    EXPECT_EQ(polygonCentroid({{0, 0}, {3, 0}, {0, 3}}), (MarkPoint{1, 1}));
}

TEST(Geometry, SlopeFigureColourTurnsTheHue) {
    // Red at half alpha turns to a spring green; the alpha stays.
    EXPECT_EQ(slopeFigureColor(0x80FF0000u), 0x8000FF80u);
    // 150° and 210° more bring it back round.
    EXPECT_EQ(slopeFigureColor(slopeFigureColor(0xFF0000FFu)) >> 24, 0xFFu);
    // A grey has no hue to turn.
    EXPECT_EQ(slopeFigureColor(0xFF808080u), 0xFF808080u);
}

TEST(UnitSystems, ValuesAndUnits) {
    EXPECT_EQ(areaMeasurementUnitForSystem("Imperial"), "sqft");
    EXPECT_EQ(areaMeasurementUnitForSystem(std::nullopt), "m2");
    EXPECT_DOUBLE_EQ(areaMeasurementValueForSystem("imperial", 92903.04), 1);
    EXPECT_DOUBLE_EQ(areaMeasurementValueForSystem("metric", 2e6), 2);
    EXPECT_EQ(linearMeasurementUnitForSystem("imperial"), "ft");
    EXPECT_EQ(linearMeasurementUnitForSystem("metric"), "mm");
    EXPECT_DOUBLE_EQ(linearMeasurementValueForSystem("imperial", 304.79999999999995), 1);
    EXPECT_DOUBLE_EQ(pdfPhysicalPageSizeMM({72, 144}).height, 50.8);
}

}  // namespace
}  // namespace vondi
