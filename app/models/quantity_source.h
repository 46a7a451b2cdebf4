#pragma once

// Where a line item's quantity comes from, as the line-item tree reply names it.

#include "vondi_common/utils/json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class QuantitySource {
public:
    enum Value : unsigned char { formula, placed, document, allowance, none };

    constexpr QuantitySource(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "formula", "placed", ...
    std::string_view wireValue() const;
    // "Formula", ..., "No source"
    std::string_view label() const;
    // "QuantitySource.placed"
    std::string toString() const;

    static std::optional<QuantitySource> fromWire(std::string_view text);
    // An object from line item id to wire value; entries that match no value
    // are left out, anything but an object gives an empty map. Never fails.
    static std::map<std::string, QuantitySource> mapFromJson(const vondi::Json& value);

private:
    Value v_;
};

}  // namespace quillory
