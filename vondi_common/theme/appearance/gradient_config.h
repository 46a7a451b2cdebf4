#pragma once

// One linear gradient of the appearance preferences, and the named presets.

#include "vondi_common/theme/appearance/linear_gradient.h"
#include "vondi_common/theme/tokens/app_style.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct GradientConfig {
    std::vector<std::uint32_t> colors;
    // None spaces the colours evenly.
    std::optional<std::vector<double>> stops;
    GradientDirection direction = GradientDirection::vertical;
    // A preset's display name; none for a gradient the user built.
    std::optional<std::string> presetName;

    // 2 to 6 colours, and no stops or one per colour.
    bool isValid() const;
    LinearGradient toLinearGradient() const;

    Json toJson() const;
    // Throws TypeError for a value of the wrong type ("colors" is required;
    // stops must be reals, so 0 and 1 written without a point fail).
    static GradientConfig fromJson(const Json& json);

    // An absent stop list differs from an empty one.
    friend bool operator==(const GradientConfig&, const GradientConfig&) = default;
    std::size_t hash() const;
};

// A colour stored as a JSON integer: its low 32 bits as 0xAARRGGBB. Anything
// else throws TypeError naming key.
std::uint32_t readStoredColor(const Json& value, std::string_view key);

// The begin and end points of a direction's axis.
Alignment gradientBegin(GradientDirection direction);
Alignment gradientEnd(GradientDirection direction);

// The named gradients of the preset grid, in the grid's order.
struct GradientPresets {
    static const GradientConfig& vibrantMesh();
    static const GradientConfig& dreamyHorizon();
    static const GradientConfig& sunsetGlow();
    static const GradientConfig& oceanBreeze();
    static const GradientConfig& forestDawn();
    static const GradientConfig& cottonCandy();
    static const GradientConfig& fireAndIce();
    static const GradientConfig& auroraBorealis();
    static const GradientConfig& royalPurple();
    static const GradientConfig& cherryBlossom();
    static const GradientConfig& peachy();
    static const GradientConfig& coolSky();
    static const GradientConfig& emeraldWater();
    static const GradientConfig& amethyst();
    static const GradientConfig& sunnyDays();
    static const GradientConfig& raspberry();
    static const GradientConfig& mintChocolate();
    static const GradientConfig& cosmicFusion();
    static const GradientConfig& lemonLime();

    static const std::vector<GradientConfig>& allPresets();
};

}  // namespace vondi
