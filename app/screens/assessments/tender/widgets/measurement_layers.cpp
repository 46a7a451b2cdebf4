#include "app/screens/assessments/tender/widgets/measurement_layers.h"

#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <map>

namespace quillory {

std::string measurementLayerName(const AssessmentMeasurementListItem& measurement) {
    if (!measurement.layer) return kUnlayeredLayerName;
    const std::string_view layer = vondi::trimWhitespace(*measurement.layer);
    if (layer.empty()) return kUnlayeredLayerName;
    return std::string(layer);
}

std::vector<MeasurementLayer> measurementLayersOf(const std::vector<AssessmentMeasurementListItem>& measurements) {
    // Names in the order first seen, with their measurements' colours.
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::optional<std::uint32_t>>> colours;
    for (const auto& measurement : measurements) {
        std::string name = measurementLayerName(measurement);
        auto [at, added] = colours.try_emplace(name);
        if (added) names.push_back(name);
        at->second.push_back(measurement.color());
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool aLast = a == kUnlayeredLayerName;
        const bool bLast = b == kUnlayeredLayerName;
        if (aLast || bLast) return !aLast && bLast;
        return vondi::lowerCaseForMatching(a) < vondi::lowerCaseForMatching(b);
    });
    std::vector<MeasurementLayer> out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        const auto& seen = colours.at(name);
        out.push_back({name, static_cast<std::int64_t>(seen.size()), dominantColour(seen)});
    }
    return out;
}

std::optional<std::uint32_t> dominantColour(const std::vector<std::optional<std::uint32_t>>& colours) {
    std::vector<std::pair<std::uint32_t, std::int64_t>> counted;  // in the order first seen
    for (const auto& colour : colours) {
        if (!colour) continue;
        auto at = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == *colour; });
        if (at == counted.end()) counted.emplace_back(*colour, 1);
        else ++at->second;
    }
    std::optional<std::pair<std::uint32_t, std::int64_t>> best;
    for (const auto& entry : counted) {
        if (!best || entry.second > best->second) best = entry;
    }
    if (!best) return std::nullopt;
    return best->first;
}

}  // namespace quillory
