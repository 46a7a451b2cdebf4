#pragma once

// Line-item trees for the review mode tests.

#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/line_item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace review_fixtures {

using namespace line_item_fixtures;

inline vondi::LineItemPtr approved(vondi::LineItemPtr line) {
    line->approvedBy.push_back(std::make_shared<vondi::EditLog>("log_" + line->id));
    return line;
}

inline vondi::LineItemPtr costing(vondi::LineItemPtr line, std::optional<double> cost) {
    line->storedCost = cost;
    return line;
}

inline vondi::LineItemPtr keyed(vondi::LineItemPtr line, std::int64_t key) {
    line->orderKey = key;
    return line;
}

inline vondi::LineItemPtr named(vondi::LineItemPtr line, const std::string& name) {
    line->name = name;
    return line;
}

}  // namespace review_fixtures
