/*
 * Builds line-item trees from an id, a type, children and dependencies, and turns lists of items
 * back into their ids, so that a test can compare content and order as plain strings.
 */
#pragma once

// Small line-item trees for the tests of this folder.

#include "vondi_common/models/line_item.h"

#include <memory>
#include <string>
#include <vector>

namespace line_item_fixtures {

inline vondi::LineItemPtr item(const std::string& id, const std::string& type = "MATERIAL",
                               std::vector<vondi::LineItemPtr> children = {},
                               std::vector<vondi::LineItemPtr> dependencies = {}) {
    auto line = std::make_shared<vondi::LineItem>(id);
    line->lineItemType = type;
    line->childLineItems = std::move(children);
    line->dependencyLineItems = std::move(dependencies);
    return line;
}

inline vondi::LineItemPtr group(const std::string& id, std::vector<vondi::LineItemPtr> children = {}) {
    return item(id, "GROUP", std::move(children));
}

inline std::vector<std::string> idsOf(const std::vector<vondi::LineItemPtr>& items) {
    std::vector<std::string> ids;
    // A null entry becomes "<null>" instead of being dropped, so the positions after it still
    // match.
    for (const vondi::LineItemPtr& line : items) ids.push_back(line ? line->id : "<null>");
    return ids;
}

inline std::vector<std::string> idsOf(const std::vector<const vondi::LineItem*>& items) {
    std::vector<std::string> ids;
    // Unlike the overload above, this one reads the id without a check: the list must hold no null
    // pointers.
    for (const vondi::LineItem* line : items) ids.push_back(line->id);
    return ids;
}

}  // namespace line_item_fixtures
