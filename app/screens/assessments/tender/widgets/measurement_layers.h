#pragma once

// An assessment's measurements grouped by layer, each layer with its count and
// the colour most of its measurements carry.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentMeasurementListItem;

// Stands for the measurements without a layer.
inline constexpr const char* kUnlayeredLayerName = "Unlayered";

struct MeasurementLayer {
    std::string name;
    std::int64_t count = 0;
    // 32-bit ARGB.
    std::optional<std::uint32_t> colour;

    bool operator==(const MeasurementLayer&) const = default;
};

// The layer trimmed, or "Unlayered" when nothing is left.
std::string measurementLayerName(const AssessmentMeasurementListItem& measurement);

// By the character codes of the lower-case forms, "Unlayered" last; names equal in lower case
// keep their input order.
std::vector<MeasurementLayer> measurementLayersOf(const std::vector<AssessmentMeasurementListItem>& measurements);

// The colour seen most often, the first seen winning a tie; missing ones skipped.
std::optional<std::uint32_t> dominantColour(const std::vector<std::optional<std::uint32_t>>& colours);

}  // namespace quillory
