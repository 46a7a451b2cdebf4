/*
 * Turns a gradient record into a paintable LinearGradient, into stored JSON and back, and supplies
 * the built-in presets. Reading checks the types of colours and stops and throws on a mismatch,
 * whereas the rules on how many there may be sit in isValid; neither calls the other. The presets
 * are built on first use and handed out by const reference.
 */
#include "vondi_common/theme/appearance/gradient_config.h"

#include "engine/state/keys.h"
#include "vondi_common/models/json_read.h"

#include <functional>
#include <utility>

namespace vondi {

// Accepts a 32-bit colour stored as either a positive or a negative integer, because the cast
// keeps the low 32 bits. Both 4281974679 and -12992617 read as 0xFF39BF97. A real number or any
// other type is reported as wrong, with the key named.
std::uint32_t readStoredColor(const Json& value, std::string_view key) {
    if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
    throwWrongType(value, "int", key);
}

// Must stay paired with gradientEnd: the two together give the axis, so diagonalTRBL starts at the
// top right here and ends at the bottom left there.
Alignment gradientBegin(GradientDirection direction) {
    switch (direction) {
    case GradientDirection::vertical: return Alignment::topCenter();
    case GradientDirection::horizontal: return Alignment::centerLeft();
    case GradientDirection::diagonalTLBR: return Alignment::topLeft();
    case GradientDirection::diagonalTRBL: return Alignment::topRight();
    }
    // Reached only by a value outside the four cases, which is then treated as vertical. Having no
    // default label lets compilers warn when a new direction is left out of the switch.
    return Alignment::topCenter();
}

Alignment gradientEnd(GradientDirection direction) {
    switch (direction) {
    case GradientDirection::vertical: return Alignment::bottomCenter();
    case GradientDirection::horizontal: return Alignment::centerRight();
    case GradientDirection::diagonalTLBR: return Alignment::bottomRight();
    case GradientDirection::diagonalTRBL: return Alignment::bottomLeft();
    }
    return Alignment::bottomCenter();
}

// Two to six colours, and either no stops or exactly one per colour: three colours with two stops
// fail. Only the counts are compared; the values of the stops play no part.
bool GradientConfig::isValid() const {
    return colors.size() >= 2 && colors.size() <= 6 && (!stops || stops->size() == colors.size());
}

// Copies colours and stops as they are, without asking isValid first.
LinearGradient GradientConfig::toLinearGradient() const {
    return LinearGradient{gradientBegin(direction), gradientEnd(direction), colors, stops};
}

Json GradientConfig::toJson() const {
    Json out = Json::object();
    Json colorList = Json::array();
    // Widening from unsigned 32 to signed 64 bits keeps the number positive, so 0xFF39BF97 is
    // written as 4281974679.
    for (std::uint32_t color : colors) colorList.push_back(Json(static_cast<std::int64_t>(color)));
    out["colors"] = std::move(colorList);
    if (stops) {
        Json stopList = Json::array();
        for (double stop : *stops) stopList.push_back(Json(stop));
        out["stops"] = std::move(stopList);
    } else {
        // Absent stops, like an absent preset name below, are written as an explicit null, so the
        // object has the same four keys for every record.
        out["stops"] = nullptr;
    }
    out["direction"] = std::string(gradientDirectionName(direction));
    out["presetName"] = presetName ? Json(*presetName) : Json();
    return out;
}

// Colours are required, while stops may be left out. The result is built in a local, so a throw
// part way leaves the caller with no half-read record.
GradientConfig GradientConfig::fromJson(const Json& json) {
    requireObject(json, "GradientConfig");
    GradientConfig out;
    const Json* colorList = presentMember(json, "colors");
    if (!colorList) throw TypeError("GradientConfig: \"colors\" is missing");
    if (!colorList->is_array()) throwWrongType(*colorList, "List<dynamic>", "colors");
    for (const Json& color : *colorList) out.colors.push_back(readStoredColor(color, "colors"));
    if (const Json* stopList = presentMember(json, "stops")) {
        if (!stopList->is_array()) throwWrongType(*stopList, "List<dynamic>?", "stops");
        std::vector<double> stops;
        for (const Json& stop : *stopList) {
            // The stored form writes reals; an integer element is a wrong type.
            if (!stop.is_number_float()) throwWrongType(stop, "double", "stops");
            stops.push_back(stop.get<double>());
        }
        // Assigned only after the whole list has been read; an empty array gives an engaged but
        // empty list, which is not the same as no stops.
        out.stops = std::move(stops);
    }
    // More lenient than the lists above: a missing or non-string direction keeps the record's
    // default, and an unknown name becomes vertical, with no throw from this code in either case.
    if (const Json* direction = presentMember(json, "direction"); direction && direction->is_string()) {
        out.direction = gradientDirectionFromName(direction->get<std::string>()).value_or(GradientDirection::vertical);
    }
    out.presetName = optionalText(json, "presetName");
    return out;
}

// Mixes in every field that toJson writes, so records equal in those fields get the same hash.
std::size_t GradientConfig::hash() const {
    std::size_t seed = 0;
    for (std::uint32_t color : colors) engine::hashCombine(seed, std::hash<std::uint32_t>{}(color));
    // A fixed value between the two lists marks where the colours end and the stops begin.
    engine::hashCombine(seed, 0x5eed);
    if (stops) {
        for (double stop : *stops) engine::hashCombine(seed, std::hash<double>{}(stop));
    }
    engine::hashCombine(seed, static_cast<std::size_t>(direction));
    // A missing name still takes part, as 0, so the number of mixing steps after the stops is
    // constant.
    engine::hashCombine(seed, presetName ? std::hash<std::string>{}(*presetName) : 0);
    return seed;
}

namespace {

// The braces fill the record in member order: colours, stops, direction, name. Presets carry no
// stops of their own.
GradientConfig preset(const char* name, GradientDirection direction, std::vector<std::uint32_t> colors) {
    return GradientConfig{std::move(colors), std::nullopt, direction, std::string(name)};
}

using D = GradientDirection;

}  // namespace

// Each use defines one accessor holding its own static record. The colours come last as variadic
// arguments because their commas would otherwise split them into separate macro parameters.
#define VONDI_GRADIENT_PRESET(field, name, direction, ...)                     \
    const GradientConfig& GradientPresets::field() {                            \
        static const GradientConfig value = preset(name, direction, {__VA_ARGS__}); \
        return value;                                                           \
    }

// Colours are listed from the start of the gradient to its end, alpha byte first. Each preset has
// between two and six, so all of them satisfy isValid.
VONDI_GRADIENT_PRESET(vibrantMesh, "Vibrant Mesh", D::diagonalTLBR, 0xFFB794F4, 0xFFF687B3, 0xFFFBB6CE, 0xFFFBD38D,
                      0xFF68D391, 0xFF4299E1)
VONDI_GRADIENT_PRESET(dreamyHorizon, "Dreamy Horizon", D::diagonalTLBR, 0xFFFF1B6B, 0xFFFF8A5B, 0xFFFFC371,
                      0xFF5DFDCB, 0xFF8E44AD, 0xFF4A90E2)
VONDI_GRADIENT_PRESET(sunsetGlow, "Sunset Glow", D::vertical, 0xFFFF6B6B, 0xFFFF8E53, 0xFFFECA57, 0xFFEE5A6F)
VONDI_GRADIENT_PRESET(oceanBreeze, "Ocean Breeze", D::diagonalTLBR, 0xFF667EEA, 0xFF4299E1, 0xFF0BC5EA, 0xFF48BB78)
VONDI_GRADIENT_PRESET(forestDawn, "Forest Dawn", D::vertical, 0xFF38B2AC, 0xFF48BB78, 0xFF9AE6B4, 0xFFF6E05E)
VONDI_GRADIENT_PRESET(cottonCandy, "Cotton Candy", D::diagonalTLBR, 0xFFFFB6D9, 0xFFFFE5B4, 0xFFB5F5EC, 0xFFB5C6FF)
VONDI_GRADIENT_PRESET(fireAndIce, "Fire & Ice", D::horizontal, 0xFFFF4E50, 0xFFF9D423, 0xFF56CCF2, 0xFF2F80ED)
VONDI_GRADIENT_PRESET(auroraBorealis, "Aurora Borealis", D::diagonalTRBL, 0xFF00F260, 0xFF0575E6, 0xFF8E2DE2)
VONDI_GRADIENT_PRESET(royalPurple, "Royal Purple", D::vertical, 0xFF5B21B6, 0xFF7C3AED, 0xFFA78BFA)
VONDI_GRADIENT_PRESET(cherryBlossom, "Cherry Blossom", D::diagonalTRBL, 0xFFEC4899, 0xFFF472B6, 0xFFFBCFE8)
VONDI_GRADIENT_PRESET(peachy, "Peachy", D::vertical, 0xFFED4264, 0xFFFFEDBC)
VONDI_GRADIENT_PRESET(coolSky, "Cool Sky", D::vertical, 0xFF2E3192, 0xFF1BFFFF)
VONDI_GRADIENT_PRESET(emeraldWater, "Emerald Water", D::diagonalTLBR, 0xFF348F50, 0xFF56B4D3)
VONDI_GRADIENT_PRESET(amethyst, "Amethyst", D::vertical, 0xFF9D50BB, 0xFF6E48AA)
VONDI_GRADIENT_PRESET(sunnyDays, "Sunny Days", D::diagonalTRBL, 0xFFEDE574, 0xFFE1F5C4)
VONDI_GRADIENT_PRESET(raspberry, "Raspberry", D::vertical, 0xFFD31027, 0xFFEA384D)
VONDI_GRADIENT_PRESET(mintChocolate, "Mint Chocolate", D::diagonalTLBR, 0xFF000000, 0xFF0F9B0F)
VONDI_GRADIENT_PRESET(cosmicFusion, "Cosmic Fusion", D::horizontal, 0xFFFF00CC, 0xFF333399)
VONDI_GRADIENT_PRESET(lemonLime, "Lemon Lime", D::vertical, 0xFFBDC581, 0xFF92FFC0)

#undef VONDI_GRADIENT_PRESET

const std::vector<GradientConfig>& GradientPresets::allPresets() {
    // Holds copies in the order shown here, not in an order taken from the definitions above. A
    // new preset needs its own entry in this list as well as its macro line.
    static const std::vector<GradientConfig> all{
        vibrantMesh(),  dreamyHorizon(), sunsetGlow(),   oceanBreeze(),   forestDawn(),
        cottonCandy(),  fireAndIce(),    auroraBorealis(), royalPurple(), cherryBlossom(),
        peachy(),       coolSky(),       emeraldWater(), amethyst(),      sunnyDays(),
        raspberry(),    mintChocolate(), cosmicFusion(), lemonLime()};
    return all;
}

}  // namespace vondi
