// Arbitrary input through the line-item views' pure functions. The first
// byte picks the kind: 0 text through the quantity field and the quantity
// texts; 1 every 8 bytes as a double through every number text, both modes;
// anything else JSON read as line items through order, outline, flattening,
// ancestors, warnings, lookup, filtering and levels, then once more with the
// first item linked into its own dependencies. Nothing may crash, exhaust
// the stack or change the items it is given.
#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzing::require;
using quillory::LineItemsComponents;
using quillory::QsFormat;
using vondi::Json;
using vondi::LineItem;
using vondi::LineItemPtr;

void quantityText(std::string_view text) {
    const std::optional<double> parsed = quillory::LineItemQuantityInput::parse(text);
    require(!parsed || std::isfinite(*parsed), "parse gave a non-finite quantity", std::string(text));
    const std::optional<std::string> forItem = quillory::LineItemQuantityInput::validate(text, false);
    const std::optional<std::string> forGroup = quillory::LineItemQuantityInput::validate(text, true);
    require(!forItem || forGroup, "a group accepts what an item does not", std::string(text));
    const std::string unit(text);
    (void)LineItemsComponents::formatQuantityWithUnit(unit, parsed.value_or(2.5));
    (void)QsFormat().quantityWithUnit(parsed.value_or(1234.5), unit);
    (void)QsFormat(true).quantityWithUnit(parsed.value_or(0.1), unit);
}

void numberTexts(double value) {
    for (const bool exact : {false, true}) {
        const QsFormat format(exact);
        for (const char* unit : {"each", "hours", "m2", ""}) {
            require(!format.quantity(unit, value).empty(), "empty quantity", std::to_string(value));
            (void)format.quantityWithUnit(value, unit);
        }
        const std::string rate = format.rate(value);
        require(rate.find('$') != std::string::npos, "a rate without its symbol", rate);
        require((value < 0) == (rate.rfind("\u2212", 0) == 0), "a rate's sign does not follow the value", rate);
        (void)format.total(value);
        (void)format.percent(value);
    }
    (void)LineItemsComponents::formatCost(value);
    (void)LineItemsComponents::costText("$", quillory::CostTextStyle{value}, value);
    (void)LineItemsComponents::formatQuantityWithUnit("20kg", value);
    (void)LineItemsComponents::formatRatePercentage(value);
    (void)LineItemsComponents::marginLabel(true, value);
    (void)LineItemsComponents::marginLabel(false, value);
}

std::string snapshot(const std::vector<LineItemPtr>& items) { return LineItem::toJsonText(items); }

void walks(const std::vector<LineItemPtr>& roots) {
    const std::vector<LineItemPtr> sorted = quillory::sortLineItemsForDisplay(roots);
    require(sorted.size() == roots.size(), "the sort lost items", std::to_string(roots.size()));
    const std::vector<quillory::LineItemOutlineNode> outline = quillory::buildLineItemOutline(roots);
    const auto flat = quillory::flattenLineItemOutline(outline);
    std::vector<std::string> ids = {"", "missing"};
    for (const auto* node : flat) {
        require(node->warningCount() <= node->itemCount(), "more warnings than items", node->id());
        if (ids.size() < 8) ids.push_back(node->id());
    }
    for (const LineItemPtr& root : roots) {
        if (!root) continue;
        if (ids.size() < 10) ids.push_back(root->id);
        const bool has = quillory::lineItemHasWarningRecursive(*root);
        require(has == !quillory::lineItemWarningMessagesRecursive(*root).empty(), "warning walks disagree", root->id);
        (void)quillory::lineItemCostableChildren(*root);
        (void)LineItemsComponents::approvalSummary(*root);
    }
    (void)LineItemsComponents::groupApprovalSummary(roots);
    quillory::ExpandedIds expanded;
    for (const std::string& id : ids) {
        (void)quillory::outlineAncestorIds(outline, id);
        const LineItemPtr found = LineItemsComponents::findLineItemByUid(roots, id);
        require(!found || found->id == id, "lookup found another id", id);
        expanded.insert(id);
        const auto levels = quillory::lineItemTreeLevels(roots);
        const int current = levels.currentLevel(expanded);
        require(current >= 0 && current <= levels.maxLevel(), "level out of range", id);
        (void)levels.idsToExpandOneLevel(expanded);
        (void)levels.idsToCollapseOneLevel(expanded);
        (void)quillory::outlineTreeLevels(outline).allParentIds();
    }
    std::size_t tested = 0;
    (void)quillory::filterLineItemTree(roots, [&](const LineItem& item) {
        ++tested;
        return !item.id.empty() && (item.id.back() & 1);
    });
}

void tree(std::string_view text) {
    vondi::JsonLimits limits;
    limits.maxDepth = 512;
    limits.maxKeys = 20000;
    Json json;
    try {
        json = Json::parse(text, limits);
    } catch (const std::exception&) {
        return;
    }
    std::vector<LineItemPtr> roots;
    const auto read = [&](const Json& element) {
        fuzzing::guarded("LineItem::fromJson", [&] { roots.push_back(LineItem::fromJson(element)); });
    };
    if (json.is_array()) {
        for (const Json& element : json) read(element);
    } else {
        read(json);
    }
    if (roots.empty()) return;
    const std::string before = snapshot(roots);
    walks(roots);
    require(snapshot(roots) == before, "the walks changed the items", before);
    // The same once more with the first item in its own dependencies.
    if (roots[0]) {
        roots[0]->dependencyLineItems.push_back(roots[0]);
        walks(roots);
        roots[0]->dependencyLineItems.pop_back();
    }
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0]) {
        case 0: quantityText(rest); break;
        case 1:
            // A few values per input keep the runs quick; the fuzzer varies them.
            for (std::size_t at = 0; at + sizeof(double) <= std::min<std::size_t>(rest.size(), 64); at += sizeof(double)) {
                double value = 0;
                std::memcpy(&value, rest.data() + at, sizeof value);
                numberTexts(value);
            }
            break;
        default: tree(rest); break;
    }
    return 0;
}
