#pragma once

// A line item's free-form tags: split, normalised, matched against the work
// categories, ordered for display and coloured by a hash of their key.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
struct AppThemeData;
struct WorkCategory;
}  // namespace vondi

namespace quillory {

struct LineItemTag {
    // The category's slug, else the normalised tag; unique among one item's tags.
    std::string key;
    std::string label;
    const vondi::WorkCategory* category = nullptr;
    bool operator==(const LineItemTag&) const = default;
};

// Pieces between runs of commas and white space, in text order, the first of a key kept.
std::vector<LineItemTag> parseLineItemTags(const std::optional<std::string>& text);
std::vector<LineItemTag> lineItemTags(const vondi::LineItem& item);
// Trimmed, lower case, "_" as "-", runs of "-" collapsed, outer "-" removed.
std::string normalizeTag(std::string_view text);
// The tag repeating the item's own type left out; then soq, the categorised tags, the rest.
std::vector<LineItemTag> lineItemTagsForDisplay(const vondi::LineItem& item);

// Entry (h mod 8) of the palette, h hashed over the key's UTF-16 code units.
vondi::Argb lineItemTagColor(bool dark, std::string_view key);
vondi::Argb lineItemTagColor(const vondi::AppThemeData& theme, std::string_view key);

}  // namespace quillory
