#include "app/screens/assessments/tender/widgets/overlay_pool_texts.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <exception>

namespace quillory {

using vondi::Json;

namespace {

// Values deeper or larger than this show as their raw text.
constexpr int kShownJsonDepth = 64;
constexpr std::size_t kShownJsonEntries = 10000;

std::optional<Json> readShown(std::string_view text) {
    return vondi::parseBoundedJson(text, kShownJsonDepth, kShownJsonEntries);
}

// A number as its decimal text, a text as itself; anything else as JSON.
std::string scalarText(const Json& value) {
    if (value.is_string()) return value.stringRef();
    return value.dump();
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// The change's unit, or none when it has none or the reasoning's is not a text.
std::optional<std::string> unitOf(const PooledOverlayChange& change) {
    try {
        return change.effectiveUnit();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool blank(const std::optional<std::string>& text) {
    return !text || vondi::trimWhitespace(*text).empty();
}

void walkNames(const std::vector<vondi::LineItemPtr>& items, OverlayPoolLineItemNames& out) {
    // Depth first, each item before its children, without recursing.
    std::vector<const vondi::LineItem*> stack;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (*it) stack.push_back(it->get());
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        std::string name = item->name.value_or(item->id);
        if (out.byId.emplace(item->id, name).second) out.ordered.emplace_back(item->id, std::move(name));
        for (auto it = item->childLineItems.rbegin(); it != item->childLineItems.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
}

}  // namespace

const std::string& OverlayPoolLineItemNames::nameOf(const std::string& id) const {
    auto found = byId.find(id);
    return found == byId.end() ? id : found->second;
}

std::string OverlayPoolLineItemNames::namesOf(const std::vector<std::string>& ids) const {
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const auto& id : ids) names.push_back(nameOf(id));
    return joined(names, ", ");
}

OverlayPoolLineItemNames OverlayPoolTexts::lineItemNames(const std::vector<vondi::LineItemPtr>& topLevel) {
    OverlayPoolLineItemNames out;
    walkNames(topLevel, out);
    return out;
}

std::string OverlayPoolTexts::displayValue(std::string_view text) {
    std::optional<Json> value = readShown(text);
    if (!value) return std::string(text);
    if (value->is_string() || value->is_number()) return scalarText(*value);
    if (value->is_array()) {
        std::vector<std::string> items;
        for (const Json& item : value->arrayRef()) items.push_back(scalarText(item));
        return joined(items, ", ");
    }
    return std::string(text);
}

std::string OverlayPoolTexts::decodedText(const PooledOverlayChange& change, const std::optional<std::string>& edit) {
    if (!edit) return change.proposedText();
    std::optional<Json> value = readShown(*edit);
    if (value && value->is_string()) return value->stringRef();
    return *edit;
}

std::vector<std::string> OverlayPoolTexts::stagedLineItemIds(const PooledOverlayChange& change,
                                                             const std::optional<std::string>& edit) {
    if (!edit) return change.proposedLineItemIds();
    std::vector<std::string> out;
    std::optional<Json> value = readShown(*edit);
    if (!value || !value->is_array()) return out;
    for (const Json& item : value->arrayRef())
        if (item.is_string()) out.push_back(item.stringRef());
    return out;
}

std::string OverlayPoolTexts::summarize(const PooledOverlayChange& change, const OverlayPoolLineItemNames& names,
                                        const std::optional<std::string>& edit) {
    if (change.field == "lineItems") {
        const std::vector<std::string> ids = stagedLineItemIds(change, edit);
        if (ids.empty()) return "Leaves this mark backing no line item";
        return "Makes this mark the evidence for " + names.namesOf(ids);
    }
    if (change.field == "label")
        return "Label: " + displayValue(change.effectiveBeforeValue()) + " → " + decodedText(change, edit);
    const std::optional<std::string> unit = unitOf(change);
    const std::string unitText = unit ? " " + *unit : std::string();
    const std::string after = edit ? displayValue(*edit) : displayValue(change.effectiveAfterValue());
    return change.field + ": " + displayValue(change.effectiveBeforeValue()) + unitText + " → " + after + unitText;
}

std::string OverlayPoolTexts::impact(const PooledOverlayChange& change, const OverlayPoolLineItemNames& names) {
    std::vector<std::string> parts;
    const std::vector<std::string> direct = change.effectiveDirectLineItemIds();
    if (!direct.empty()) parts.push_back("Direct: " + names.namesOf(direct));
    const std::vector<std::string> indirect = change.effectiveIndirectLineItemIds();
    if (!indirect.empty()) parts.push_back("Indirect: " + names.namesOf(indirect));
    const std::optional<std::string> unit = unitOf(change);
    if (!blank(unit)) parts.push_back("Unit: " + *unit);
    return joined(parts, " • ");
}

}  // namespace quillory
