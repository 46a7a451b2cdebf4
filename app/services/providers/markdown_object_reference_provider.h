#pragma once

// Line items that object references in text point at, by uid.

#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <string>

namespace quillory {

// Fetched once per uid while watched; a failure stays in the entry. Every
// view that shows an item watches its entry, so invalidating it after a
// change makes them all read the item again.
extern const engine::FutureProviderFamily<vondi::LineItemPtr, std::string> lineItemByUidProvider;

}  // namespace quillory
