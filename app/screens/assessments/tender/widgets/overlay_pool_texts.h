#pragma once

// What the overlay pool panel says of a staged change, without any widget.

#include "app/models/pooled_overlay_change.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

// Line-item ids to display names, in the tree's order (each item before its children).
struct OverlayPoolLineItemNames {
    std::vector<std::pair<std::string, std::string>> ordered;
    std::unordered_map<std::string, std::string> byId;

    // The name, or the id itself when it is not known.
    const std::string& nameOf(const std::string& id) const;
    std::string namesOf(const std::vector<std::string>& ids) const;
};

// What a card says of a change; edit is the user's edited value (JSON text), if any.
// Texts from the server are read with the bounded JSON reader: anything it
// refuses shows as its raw text.
struct OverlayPoolTexts {
    static OverlayPoolLineItemNames lineItemNames(const std::vector<vondi::LineItemPtr>& topLevel);
    static std::string summarize(const PooledOverlayChange& change, const OverlayPoolLineItemNames& names,
                                 const std::optional<std::string>& edit);
    static std::string impact(const PooledOverlayChange& change, const OverlayPoolLineItemNames& names);
    static std::string displayValue(std::string_view text);
    static std::string decodedText(const PooledOverlayChange& change, const std::optional<std::string>& edit);
    static std::vector<std::string> stagedLineItemIds(const PooledOverlayChange& change,
                                                      const std::optional<std::string>& edit);
};

}  // namespace quillory
