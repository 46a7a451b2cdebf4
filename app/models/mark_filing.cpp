#include "app/models/mark_filing.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"

#include <array>

namespace quillory {

using vondi::Json;

std::string_view MarkFilingMode::wireText() const {
    static constexpr std::array<std::string_view, 3> wire = {"like_sibling", "into_item", "new_item"};
    return wire[v_];
}

std::string_view MarkKind::wireText() const {
    static constexpr std::array<std::string_view, 8> wire = {"wall", "member", "footing", "opening",
                                                             "slab", "pipe",   "fixture", "fitting"};
    return wire[v_];
}

std::string_view MarkPlacement::wireText() const {
    static constexpr std::array<std::string_view, 2> wire = {"centre", "edge"};
    return wire[v_];
}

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
