#pragma once

// The stored form of a split view's pane weights: a JSON array of numbers
// under "split_layout.<id>".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

std::string splitLayoutPreferenceKey(std::string_view id);

// The weights in text when they suit areaCount panes; none when they are to be
// ignored without a word (another count, a negative or non-finite value, all
// zero). Throws when the text is unreadable: not JSON (Json::parse_error), not
// an array or an element that is not a number (TypeError).
std::optional<std::vector<double>> readStoredSplitWeights(std::string_view text, std::size_t areaCount);

}  // namespace quillory
