/*
 * Checks gradient records from outside: validity limits, reading and writing JSON, equality
 * against hashing, the alignments behind each direction, and the preset list. Most tests build
 * their input with a small helper that fills in one repeated colour, or parse literal JSON, and
 * then compare whole values. The JSON tests pin the stored format, so a change to key order,
 * number form or fallback rules shows up here first.
 */
#include "vondi_common/theme/appearance/gradient_config.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using vondi::GradientConfig;
using vondi::GradientDirection;
using vondi::GradientPresets;
using vondi::Json;

// An empty stopCount leaves the stops absent, while 0 gives a list that is present but empty; the
// validity and equality tests depend on that difference. The values are all alike because only
// their counts matter.
GradientConfig gradient(std::size_t colorCount, std::optional<std::size_t> stopCount) {
    GradientConfig out;
    out.colors.assign(colorCount, 0xFF112233u);
    if (stopCount) out.stops = std::vector<double>(*stopCount, 0.5);
    return out;
}

TEST(GradientConfigTest, ValidityCountsColoursAndStops) {
    struct Case {
        std::size_t colors;
        std::optional<std::size_t> stops;
        bool valid;
    };
    // Two to six colours pass, with 1 and 7 just outside. Stops, when present, must match the
    // colours in number: 6 with 6 passes, 3 with 2 fails, and 2 with an empty list fails although
    // 2 with no list passes.
    const Case cases[] = {
        {1, std::nullopt, false}, {7, std::nullopt, false}, {3, 2, false},
        {3, std::nullopt, true},  {6, 6, true},             {2, std::nullopt, true},
        {0, std::nullopt, false}, {2, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gradient(c.colors, c.stops).isValid(), c.valid) << c.colors << " colours";
    }
}

TEST(GradientConfigTest, ReadsTheStoredForm) {
    const GradientConfig diagonal = GradientConfig::fromJson(
        Json::parse(R"({"colors":[4278190080,-1,4294967297],"stops":[0.0,0.5,1.0],"direction":"diagonalTRBL","presetName":"Mine"})"));
    // A negative colour reads by its low 32 bits, as does one beyond them.
    EXPECT_EQ(diagonal.colors, (std::vector<std::uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0x00000001u}));
    EXPECT_EQ(diagonal.stops, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(diagonal.direction, GradientDirection::diagonalTRBL);
    EXPECT_EQ(diagonal.presetName, "Mine");

    // The direction is read leniently: an unknown name and even a number give vertical. A preset
    // name of the wrong type, by contrast, throws in the next test.
    EXPECT_EQ(GradientConfig::fromJson(Json::parse(R"({"colors":[1,2],"direction":"diagonal"})")).direction,
              GradientDirection::vertical);
    EXPECT_EQ(GradientConfig::fromJson(Json::parse(R"({"colors":[1,2],"direction":3})")).direction,
              GradientDirection::vertical);
    EXPECT_EQ(GradientConfig::fromJson(Json::parse(R"({"colors":[1,2],"stops":[0.0,1.0]})")).stops,
              (std::vector<double>{0.0, 1.0}));
    const GradientConfig plain = GradientConfig::fromJson(Json::parse(R"({"colors":[1,2],"stops":null})"));
    EXPECT_FALSE(plain.stops);
    EXPECT_FALSE(plain.presetName);
}

TEST(GradientConfigTest, WrongTypesFail) {
    // Integer stops such as [0,1] fail while [0.0,1.0] is read above, so a stored stop must keep
    // its decimal point. In the same way a colour of 2.5 is refused, not rounded.
    const char* failing[] = {
        R"({})",
        R"({"colors":null})",
        R"({"colors":"red"})",
        R"({"colors":[1,"2"]})",
        R"({"colors":[1,2.5]})",
        R"({"colors":[1,2],"stops":[0,1]})",
        R"({"colors":[1,2],"stops":0.5})",
        R"({"colors":[1,2],"presetName":7})",
        R"([1,2])",
    };
    for (const char* text : failing) {
        EXPECT_THROW(GradientConfig::fromJson(Json::parse(text)), vondi::TypeError) << text;
    }
}

TEST(GradientConfigTest, WritesEveryKeyInOrderAndReadsBack) {
    const Json json = GradientPresets::sunsetGlow().toJson();
    // Absent stops are written as null, not left out, and colours as unsigned decimals: 0xFFFF6B6B
    // becomes 4294929259.
    EXPECT_EQ(json.dump(),
              R"({"colors":[4294929259,4294938195,4294888023,4293810799],"stops":null,"direction":"vertical",)"
              R"("presetName":"Sunset Glow"})");
    EXPECT_EQ(GradientConfig::fromJson(json), GradientPresets::sunsetGlow());

    GradientConfig custom = gradient(3, 3);
    custom.direction = GradientDirection::horizontal;
    const Json customJson = custom.toJson();
    EXPECT_EQ(customJson.dump(), R"({"colors":[4279312947,4279312947,4279312947],"stops":[0.5,0.5,0.5],)"
                                 R"("direction":"horizontal","presetName":null})");
    // Going through text, not just the Json value, proves that the dumped stops still parse as
    // decimals and that a null name comes back as absent.
    EXPECT_EQ(GradientConfig::fromJson(Json::parse(customJson.dump())), custom);
}

TEST(GradientConfigTest, EqualityAndHash) {
    GradientConfig noStops = gradient(2, std::nullopt);
    GradientConfig emptyStops = noStops;
    emptyStops.stops = std::vector<double>{};
    EXPECT_NE(noStops, emptyStops);
    EXPECT_EQ(noStops.hash(), emptyStops.hash());  // hashed alike, told apart by equality

    GradientConfig copy = noStops;
    EXPECT_EQ(copy, noStops);
    EXPECT_EQ(copy.hash(), noStops.hash());
    copy.presetName = "Named";
    EXPECT_NE(copy, noStops);
    copy = noStops;
    // Only the direction differs here, and both equality and the hash must notice it. For the name
    // above, just inequality is asserted.
    copy.direction = GradientDirection::diagonalTLBR;
    EXPECT_NE(copy, noStops);
    EXPECT_NE(copy.hash(), noStops.hash());
}

TEST(GradientConfigTest, DirectionsGiveTheirAxes) {
    GradientConfig config = gradient(2, std::nullopt);
    config.direction = GradientDirection::diagonalTRBL;
    const vondi::LinearGradient linear = config.toLinearGradient();
    EXPECT_EQ(linear.begin, vondi::Alignment::topRight());
    EXPECT_EQ(linear.end, vondi::Alignment::bottomLeft());
    EXPECT_EQ(linear.colors, config.colors);
    EXPECT_EQ(vondi::gradientBegin(GradientDirection::horizontal), vondi::Alignment::centerLeft());
    EXPECT_EQ(vondi::gradientEnd(GradientDirection::vertical), vondi::Alignment::bottomCenter());
}

TEST(GradientConfigTest, PresetsAreValidAndInGridOrder) {
    const auto& all = GradientPresets::allPresets();
    // This has to stop the test on a mismatch, because the index 6 below would read outside a
    // shorter list.
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), GradientPresets::vibrantMesh());
    EXPECT_EQ(all[6].presetName, "Fire & Ice");
    EXPECT_EQ(all.back(), GradientPresets::lemonLime());
    for (const GradientConfig& preset : all) {
        EXPECT_TRUE(preset.isValid()) << *preset.presetName;
        EXPECT_FALSE(preset.stops);
    }
}

}  // namespace
