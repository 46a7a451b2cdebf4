/*
 * Builds the preference key and turns stored text into weights, throwing for a wrong shape but
 * returning none for numbers that don't suit the panes.
 */
#include "app/core/layout/split_layout_weights.h"

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <algorithm>
#include <cmath>

namespace quillory {

std::string splitLayoutPreferenceKey(std::string_view id) { return "split_layout." + std::string(id); }

std::optional<std::vector<double>> readStoredSplitWeights(std::string_view text, std::size_t areaCount) {
    // One array of numbers: anything nested deeper is unreadable.
    const vondi::Json parsed = vondi::Json::parse(text, vondi::JsonLimits{.maxDepth = 2});
    if (!parsed.is_array()) throw vondi::TypeError("split layout is not a list: " + parsed.dump());
    // Comes before the element checks: a list of the wrong length is ignored even if it holds
    // text.
    if (parsed.size() != areaCount) return std::nullopt;
    std::vector<double> weights;
    weights.reserve(parsed.size());
    for (const vondi::Json& element : parsed) {
        if (!element.is_number()) throw vondi::TypeError("split layout weight is not a number: " + element.dump());
        weights.push_back(element.get<double>());
    }
    for (double weight : weights) {
        // The finite test is needed for NaN, which the comparison with 0 would let through.
        if (!std::isfinite(weight) || weight < 0) return std::nullopt;
    }
    // An empty list ends here too.
    if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0; })) return std::nullopt;
    return weights;
}

}  // namespace quillory
