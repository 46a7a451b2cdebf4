#pragma once

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"

#include <string_view>

namespace vondi {

// Fixture text as a JSON value.
inline Json parse(std::string_view text) { return Json::parse(text); }

inline LineItemPtr readLineItem(std::string_view text) { return LineItem::fromJson(parse(text)); }

}  // namespace vondi
