#pragma once

// The Line Items tab's search, free of widgets for the bench and the fuzz
// target. The query comes lower-cased by vondi::lowerCaseForMatching, as the
// names and tag texts are before they are compared.

#include "vondi_common/models/model_fwd.h"

#include <string>
#include <vector>

namespace quillory {

// The search: an item matches when its name or its tag text, lower-cased,
// holds the query; a parent that does not keeps only its matching children.
bool lineItemSearchMatches(const vondi::LineItem& item, const std::string& query);
std::vector<vondi::LineItemPtr> filterLineItemsBySearch(const std::vector<vondi::LineItemPtr>& items,
                                                        const std::string& query);

}  // namespace quillory
