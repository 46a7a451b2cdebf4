#include "app/widgets/twin_viewer/twin_element_selection.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

namespace {

using vondi::Json;

std::optional<std::string> text(const Json& map, std::string_view key) { return vondi::optionalText(map, key); }
std::optional<double> real(const Json& map, std::string_view key) { return vondi::optionalDouble(map, key); }
std::optional<int64_t> whole(const Json& map, std::string_view key) {
    return vondi::optionalTruncatedInt(map, key);
}

const Json& member(const Json& map, std::string_view key) {
    static const Json absent;
    const Json* value = map.findMember(key);
    return value ? *value : absent;
}

std::string numberText(const std::optional<double>& value) { return value ? Json(*value).dump() : "null"; }

// Throws on the first member of the wrong type.
TwinElementSelection readSelection(const Json& value) {
    TwinElementSelection s;
    s.guid = value.findMember("guid")->stringRef();
    s.name = text(value, "name");
    s.kind = text(value, "kind");
    s.colour = text(value, "colour");
    s.value = real(value, "value");
    s.unit = text(value, "unit");
    s.storey = text(value, "storey");
    s.wholeFrame = memberIsTrue(value, "wholeFrame");
    s.disputed = memberIsTrue(value, "disputed");
    s.assumed = textElements(value, "assumed");
    s.figures = TwinFigure::listFromEvent(member(value, "figures"));
    if (const Json* editable = value.findMember("editable")) s.editable = TwinEditable::fromEvent(*editable);
    s.editState = twinEditStateOf(member(value, "editState"));
    s.marks = TwinElementMark::listFromEvent(member(value, "marks"));
    s.markId = text(value, "markId");
    s.componentId = text(value, "componentId");
    s.fileId = text(value, "fileId");
    s.page = whole(value, "page");
    s.lineItemIds = textElements(value, "lineItemIds");
    s.measurementIds = textElements(value, "measurementIds");
    s.materialNames = textElements(value, "materialNames");
    s.focusLineItemId = text(value, "focusLineItemId");
    if (const Json* face = value.findMember("face")) s.face = TwinFace::fromEvent(*face);
    s.planes = TwinPlaneSplit::listFromEvent(member(value, "planes"));
    return s;
}

bool hasGuid(const Json& value) {
    const Json* guid = value.is_object() ? value.findMember("guid") : nullptr;
    return guid && guid->is_string() && !guid->stringRef().empty();
}

}  // namespace

std::vector<TwinFigure> TwinFigure::listFromEvent(const Json& value) {
    std::vector<TwinFigure> out;
    if (!value.is_array()) return out;
    for (const Json& entry : value) {
        if (!entry.is_object()) continue;
        const Json* term = entry.findMember("term");
        const Json* figure = entry.findMember("value");
        if (!term || !term->is_string() || !figure || !figure->is_string()) continue;
        TwinFigureTier tier = TwinFigureTier::grounded;
        if (const Json* named = entry.findMember("tier"); named && named->is_string()) {
            if (named->stringRef() == "inferred") tier = TwinFigureTier::inferred;
            if (named->stringRef() == "assumed") tier = TwinFigureTier::assumed;
        }
        out.push_back({term->stringRef(), figure->stringRef(), tier});
    }
    return out;
}

std::optional<TwinEditableField> twinEditableFieldNamed(std::string_view name) {
    if (name == "length") return TwinEditableField::length;
    if (name == "height") return TwinEditableField::height;
    if (name == "area") return TwinEditableField::area;
    if (name == "count") return TwinEditableField::count;
    return std::nullopt;
}

std::optional<vondi::LineItemEditState> twinEditStateOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return vondi::LineItemEditState::fromJson(value);
}

std::optional<TwinEditableFigure> TwinEditableFigure::fromEvent(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* field = value.findMember("field");
    const Json* number = value.findMember("value");
    if (!field || !field->is_string() || !number || !number->is_number()) return std::nullopt;
    const auto named = twinEditableFieldNamed(field->stringRef());
    if (!named) return std::nullopt;
    return TwinEditableFigure{.field = *named,
                              .value = number->get<double>(),
                              .measurementId = text(value, "measurementId"),
                              .label = text(value, "label"),
                              .unit = text(value, "unit"),
                              .editState = twinEditStateOf(member(value, "editState"))};
}

std::optional<TwinEditable> TwinEditable::fromEvent(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    TwinEditable editable;
    if (const Json* figures = value.findMember("figures"); figures && figures->is_array()) {
        for (const Json& entry : *figures) {
            if (auto figure = TwinEditableFigure::fromEvent(entry)) editable.figures.push_back(std::move(*figure));
        }
    }
    const std::vector<std::string> fields = textElements(value, "fields");
    const bool knowsAField =
        std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return twinEditableFieldNamed(f); });
    if (editable.figures.empty() && !knowsAField) return std::nullopt;
    return editable;
}

std::vector<TwinElementMark> TwinElementMark::listFromEvent(const Json& value) {
    std::vector<TwinElementMark> out;
    if (!value.is_array()) return out;
    for (const Json& entry : value) {
        if (!entry.is_object()) continue;
        const Json* id = entry.findMember("markId");
        if (!id || !id->is_string() || id->stringRef().empty()) continue;
        out.push_back({.markId = id->stringRef(),
                       .name = text(entry, "name"),
                       .kind = text(entry, "kind"),
                       .value = real(entry, "value"),
                       .unit = text(entry, "unit"),
                       .page = whole(entry, "page"),
                       .lineItemIds = textElements(entry, "lineItemIds")});
    }
    return out;
}

std::string TwinElementMark::toString() const {
    return "TwinElementMark(" + markId + ", " + numberText(value) + " " + unit.value_or("") + ")";
}

std::vector<TwinPlaneSplit> TwinPlaneSplit::listFromEvent(const Json& value) {
    std::vector<TwinPlaneSplit> out;
    if (!value.is_array()) return out;
    for (const Json& entry : value) {
        if (!entry.is_object()) continue;
        const Json* tag = entry.findMember("tag");
        if (!tag || !tag->is_string()) continue;
        // Read for their types only.
        (void)text(entry, "orientation");
        (void)real(entry, "heightMM");
        out.push_back({tag->stringRef(), real(entry, "aboveM2"), real(entry, "belowM2")});
    }
    return out;
}

std::string TwinPlaneSplit::toString() const {
    return "TwinPlaneSplit(" + tag + ", above: " + numberText(aboveM2) + ", below: " + numberText(belowM2) + ")";
}

std::optional<TwinElementSelection> TwinElementSelection::fromEvent(const Json& value) {
    if (!hasGuid(value)) return std::nullopt;
    try {
        return readSelection(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string TwinElementSelection::displayName() const {
    if (!name) return "element";
    const std::string_view trimmed = vondi::trimWhitespace(*name);
    return trimmed.empty() ? std::string("element") : std::string(trimmed);
}

std::string TwinElementSelection::toString() const {
    return "TwinElementSelection(" + guid + ", mark: " + markId.value_or("null") + ")";
}

std::optional<TwinModelSummary> TwinModelSummary::fromEvent(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    try {
        return TwinModelSummary{.elements = whole(value, "elements").value_or(0),
                                .provisional = whole(value, "provisional").value_or(0),
                                .doubleReadings = whole(value, "doubleReadings").value_or(0),
                                .planes = TwinPlaneSplit::listFromEvent(member(value, "planes"))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TwinEditRequest TwinEditRequest::of(const TwinElementSelection& selection) {
    return {selection, selection.displayName(), selection.marks};
}

std::optional<TwinEditRequest> TwinEditRequest::fromEvent(const Json& value) {
    auto selection = TwinElementSelection::fromEvent(value);
    if (!selection) return std::nullopt;
    return of(*selection);
}

std::optional<TwinGeometryEdit> TwinGeometryEdit::fromEvent(const Json& value) {
    auto selection = TwinElementSelection::fromEvent(value);
    if (!selection) return std::nullopt;
    const Json* points = value.findMember("points");
    const Json* page = value.findMember("pageMM");
    if (!points || !points->is_array() || !page || !page->is_array() || page->size() != 2) return std::nullopt;
    const Json& width = page->at(std::size_t{0});
    const Json& height = page->at(std::size_t{1});
    if (!width.is_number() || !height.is_number()) return std::nullopt;
    TwinGeometryEdit edit{.selection = std::move(*selection),
                          .pageWidthMM = width.get<double>(),
                          .pageHeightMM = height.get<double>()};
    for (const Json& point : *points) {
        if (!point.is_array() || point.size() != 2 || !point.at(std::size_t{0}).is_number() || !point.at(std::size_t{1}).is_number()) continue;
        edit.points.push_back({point.at(std::size_t{0}).get<double>(), point.at(std::size_t{1}).get<double>()});
    }
    if (edit.points.size() < 2) return std::nullopt;
    return edit;
}

TwinPendingLinks::TwinPendingLinks(std::vector<std::string> added, std::vector<std::string> removed)
    : added_(std::move(added)), removed_(std::move(removed)) {
    std::sort(added_.begin(), added_.end());
    std::sort(removed_.begin(), removed_.end());
}

std::size_t TwinPendingLinks::hash() const {
    std::size_t seed = 0;
    const auto mix = [&seed](const std::string& id) {
        seed ^= std::hash<std::string>{}(id) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    };
    for (const auto& id : added_) mix(id);
    // Keeps ("a"), () apart from (), ("a").
    mix("\x1f");
    for (const auto& id : removed_) mix(id);
    return seed;
}

}  // namespace quillory
