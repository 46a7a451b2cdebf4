#include "app/screens/assessments/tender/line_items_search.h"

#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

namespace quillory {

namespace {

bool holds(const std::optional<std::string>& text, const std::string& query) {
    return text && vondi::lowerCaseForMatching(*text).find(query) != std::string::npos;
}

}  // namespace

bool lineItemSearchMatches(const vondi::LineItem& item, const std::string& query) {
    return holds(item.name, query) || holds(item.tags, query);
}

std::vector<vondi::LineItemPtr> filterLineItemsBySearch(const std::vector<vondi::LineItemPtr>& items,
                                                        const std::string& query) {
    if (query.empty()) return items;
    return filterLineItemTree(items, [&query](const vondi::LineItem& item) { return lineItemSearchMatches(item, query); });
}

}  // namespace quillory
