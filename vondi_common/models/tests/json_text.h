#pragma once

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"

#include <string>
#include <string_view>

namespace vondi {

// Fixture text as a JSON value.
inline Json parse(std::string_view text) { return Json::parse(text); }

inline LineItemPtr readLineItem(std::string_view text) { return LineItem::fromJson(parse(text)); }

// A line's text through its value tree, invalid UTF-8 replaced as the direct writer does.
inline std::string treeText(const LineItem& item) {
    return item.toJson().dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vondi
