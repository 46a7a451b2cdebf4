#include "app/screens/assessments/tender/line_items_search.h"

#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>

namespace quillory {

namespace {

bool holds(const std::optional<std::string>& text, const std::string& query) {
    if (!text) return false;
    // ASCII text lowers byte by byte: searched in place, without a lowered copy per item and keystroke.
    if (std::all_of(text->begin(), text->end(), [](char c) { return (c & 0x80) == 0; })) {
        return std::search(text->begin(), text->end(), query.begin(), query.end(), [](char a, char b) {
                   return g_ascii_tolower(a) == b;
               }) != text->end() || query.empty();
    }
    return vondi::lowerCaseForMatching(*text).find(query) != std::string::npos;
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
