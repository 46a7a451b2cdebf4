#include "app/models/mark_filing.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/decimal_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quillory {

using vondi::Json;

std::string_view MarkFilingMode::wireText() const {
    static constexpr std::array<std::string_view, 3> wire = {"like_sibling", "into_item", "new_item"};
    return wire[v_];
}

namespace {

struct MarkKindNames {
    std::string_view wire;
    std::string_view label;
    MarkPlacement::Value placement;
};

constexpr std::array<MarkKindNames, 8> kMarkKinds{{
    {"wall", "Wall", MarkPlacement::centre},
    {"member", "Framing", MarkPlacement::centre},
    {"footing", "Footing", MarkPlacement::centre},
    {"opening", "Window / door", MarkPlacement::edge},
    {"slab", "Slab", MarkPlacement::centre},
    {"pipe", "Pipe", MarkPlacement::centre},
    {"fixture", "Fixture", MarkPlacement::edge},
    {"fitting", "Fitting", MarkPlacement::edge},
}};

constexpr std::array<std::string_view, 2> kPlacementWire = {"centre", "edge"};
constexpr std::array<std::string_view, 2> kPlacementLabels = {"Centre line", "Edge to edge"};

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

namespace {

struct UncountedReasonNames {
    std::string_view wire;
    std::string_view value;
    std::string_view label;
};

constexpr std::array<UncountedReasonNames, 3> kUncountedReasons{{
    {"linked_to_nothing", "linkedToNothing", "Not linked to a line item"},
    {"headings_only", "headingsOnly", "Linked to headings only"},
    {"leaves_locked", "leavesLocked", "Its line items are locked"},
}};

}  // namespace

std::string_view UncountedReason::wireText() const { return kUncountedReasons[v_].wire; }
std::string_view UncountedReason::label() const { return kUncountedReasons[v_].label; }
std::string UncountedReason::toString() const { return "UncountedReason." + std::string(kUncountedReasons[v_].value); }

std::optional<UncountedReason> UncountedReason::fromWire(std::string_view wire) {
    for (std::size_t i = 0; i < kUncountedReasons.size(); ++i) {
        if (kUncountedReasons[i].wire == wire) return UncountedReason(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view MarkKind::wireText() const { return kMarkKinds[v_].wire; }
std::string_view MarkKind::label() const { return kMarkKinds[v_].label; }
MarkPlacement MarkKind::defaultPlacement() const { return kMarkKinds[v_].placement; }

std::string_view MarkPlacement::wireText() const { return kPlacementWire[v_]; }
std::string_view MarkPlacement::label() const { return kPlacementLabels[v_]; }

Json MarkFiling::toJson() const {
    Json out = Json::object();
    out["mode"] = std::string(mode.wireText());
    switch (mode) {
        case MarkFilingMode::likeSibling:
            out["siblingId"] = vondi::textOrNull(siblingId);
            break;
        case MarkFilingMode::intoItem:
            out["lineItemId"] = vondi::textOrNull(lineItemId);
            break;
        case MarkFilingMode::newItem:
            out["name"] = vondi::textOrNull(name);
            out["parentId"] = vondi::textOrNull(parentId);
            out["unit"] = vondi::textOrNull(unit);
            break;
    }
    if (kind || width || height) {
        Json component = Json::object();
        if (kind) component["kind"] = std::string(kind->wireText());
        if (width) component["section"] = Json{{"width_mm", *width}, {"basis", "person"}};
        if (height) component["z"] = Json{{"height_mm", *height}, {"basis", "person"}};
        out["component"] = std::move(component);
    }
    if (placement) out["placement"] = std::string(placement->wireText());
    return out;
}

MarkFiling MarkFiling::intoItem(std::string id) const {
    MarkFiling out;
    out.mode = MarkFilingMode::intoItem;
    out.lineItemId = std::move(id);
    out.kind = kind;
    out.width = width;
    out.height = height;
    out.placement = placement;
    return out;
}

std::string MarkFiling::describe(std::string_view targetName) const {
    static constexpr std::string_view kJoin = " \u00B7 ";
    std::string out(targetName);
    if (width) {
        out.append(kJoin).append(fixedText(*width, 0)).append(" mm");
    }
    if (height) out.append(kJoin).append(fixedText(*height / 1000, 2)).append(" m");
    if (placement) out.append(kJoin).append(placement->label());
    return out;
}

bool MarkFiling::isComplete() const {
    switch (mode) {
        case MarkFilingMode::likeSibling:
            return hasText(siblingId);
        case MarkFilingMode::intoItem:
            return hasText(lineItemId);
        case MarkFilingMode::newItem:
            return hasText(name) && hasText(parentId) && hasText(unit);
    }
    return false;
}

MarkFiling MarkFilingOutcome::repeated() const {
    if (filing.mode == MarkFilingMode::newItem && !result.lineItemIds.empty()) {
        return filing.intoItem(result.lineItemIds.front());
    }
    return filing;
}

std::string describeMarkFilingForOxa(std::string_view markId, const std::vector<std::string>& linkedNames,
                                     std::string_view label, const std::optional<MarkReading>& reading) {
    std::string out = "File mark ";
    out.append(markId).append(" (\"").append(label).append("\"");
    if (reading) out.append(", ").append(fixedText(reading->value, 2)).append(" ").append(reading->unit);
    out.append(") into the line items it counts for, with file_mark.");
    if (!linkedNames.empty()) {
        out.append(" It is linked to: ");
        for (std::size_t i = 0; i < linkedNames.size(); ++i) {
            if (i > 0) out.append(", ");
            out.append(linkedNames[i]);
        }
        out.append(".");
    }
    out.append(" Read the drawing around it first, and file it like an existing sibling group where one matches.");
    return out;
}

MarkReading MarkReading::fromJson(const Json& json) {
    vondi::requireObject(json);
    const Json* value = json.findMember("value");
    if (!value || !value->is_number()) vondi::throwWrongType(value ? *value : Json(), "num", "value");
    return MarkReading{value->get<double>(), textOrEmpty(json, "unit")};
}

std::vector<std::string> markFilingStrings(const Json& map, std::string_view key) {
    return vondi::optionalTextList(map, key).value_or(std::vector<std::string>{});
}

MarkFilingRow MarkFilingRow::fromJson(const Json& json) {
    vondi::requireObject(json);
    MarkFilingRow out;
    out.lineItemName = textOrEmpty(json, "lineItemName");
    out.item = textOrEmpty(json, "item");
    out.unit = textOrEmpty(json, "unit");
    out.formula = vondi::optionalText(json, "formula");
    out.value = vondi::optionalDouble(json, "value");
    out.pending = vondi::optionalText(json, "pending");
    out.heightWritten = markFilingStrings(json, "heightWritten");
    checkTexts(json, {"lineItemId"});
    return out;
}

MarkFilingRemoved MarkFilingRemoved::fromJson(const Json& json) {
    vondi::requireObject(json);
    MarkFilingRemoved out;
    out.item = textOrEmpty(json, "item");
    out.value = vondi::numberOrZero(json, "value");
    out.unit = textOrEmpty(json, "unit");
    out.lineItemNames = markFilingStrings(json, "lineItemNames");
    return out;
}

MarkFilingResult MarkFilingResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    MarkFilingResult out;
    out.message = textOrEmpty(json, "message");
    out.reading = vondi::readIfObject(json, "reading", MarkReading::fromJson);
    out.lineItemIds = markFilingStrings(json, "lineItemIds");
    out.rows = vondi::readObjectList(json, "rows", MarkFilingRow::fromJson);
    out.removed = vondi::readObjectList(json, "removed", MarkFilingRemoved::fromJson);
    out.notes = markFilingStrings(json, "notes");
    checkTexts(json, {"annotationId", "groupName"});
    checkBools(json, {"preview"});
    return out;
}

}  // namespace quillory
