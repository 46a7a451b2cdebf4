#include "app/models/takeoff_records.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

using vondi::Json;
using vondi::numberOrZero;
using vondi::optionalTruncatedInt;
using vondi::readObjectList;
using vondi::requireObject;
using vondi::requiredText;

namespace {

std::int64_t wholeOrZero(const Json& json, std::string_view key) { return optionalTruncatedInt(json, key).value_or(0); }

}  // namespace

TakeoffSectionLayer TakeoffSectionLayer::fromJson(const Json& json) {
    requireObject(json);
    return {textOrEmpty(json, "material"), numberOrZero(json, "thickness_mm"), textOrEmpty(json, "basis"),
            textOrEmpty(json, "witness"),  textOrEmpty(json, "reason"),        textOrEmpty(json, "clause_key"),
            textOrEmpty(json, "citation")};
}

Json TakeoffSectionLayer::toJson() const {
    Json out = Json::object({{"material", material}, {"thickness_mm", thicknessMm}, {"basis", basis}});
    if (!witness.empty()) out["witness"] = witness;
    if (!reason.empty()) out["reason"] = reason;
    if (!clauseKey.empty()) out["clause_key"] = clauseKey;
    if (!citation.empty()) out["citation"] = citation;
    return out;
}

TakeoffComponentNature TakeoffComponentNature::fromJson(const Json& json) {
    requireObject(json);
    return {textOrEmpty(json, "element"), textOrEmpty(json, "side"), textOrEmpty(json, "from"), textOrEmpty(json, "to")};
}

Json TakeoffComponentNature::toJson() const {
    return Json::object({{"element", element}, {"side", side}, {"from", from}, {"to", to}});
}

TakeoffComponentSection TakeoffComponentSection::fromJson(const Json& json) {
    requireObject(json);
    TakeoffComponentSection out;
    out.widthMm = numberOrZero(json, "width_mm");
    out.depthMm = numberOrZero(json, "depth_mm");
    checkNumbers(json, {"diameter_mm"});
    out.basis = textOrEmpty(json, "basis");
    checkTexts(json, {"witness", "reason", "traced_layer", "reference_line"});
    checkBools(json, {"override"});
    out.layers = vondi::readObjectListSkipping(json, "layers", TakeoffSectionLayer::fromJson);
    return out;
}

TakeoffComponentFacts TakeoffComponentFacts::fromJson(const Json& json) {
    requireObject(json);
    TakeoffComponentFacts out;
    out.kind = textOrEmpty(json, "kind");
    out.mark = textOrEmpty(json, "mark");
    out.section = vondi::readIfObject(json, "section", TakeoffComponentSection::fromJson);
    out.nature = vondi::readIfObject(json, "nature", TakeoffComponentNature::fromJson);
    return out;
}

TakeoffScheduleMark TakeoffScheduleMark::fromJson(const Json& json) {
    requireObject(json);
    TakeoffScheduleMark out;
    out.id = textOrEmpty(json, "id");
    out.page = wholeOrZero(json, "page");
    out.name = textOrEmpty(json, "name");
    checkTexts(json, {"quantity", "disputeReason", "takeoff", "componentUID"});
    out.value = numberOrZero(json, "value");
    out.unit = textOrEmpty(json, "unit");
    checkBools(json, {"disputed"});
    out.componentId = textOrEmpty(json, "componentId");
    out.lineItemIds = nonEmptyTextElements(json, "lineItemIds");
    nonEmptyTextElements(json, "measurementIds");
    checkNumbers(json, {"drawingAreaM2"});
    readObjectList(json, "derived", [](const Json&) { return 0; });
    readObjectList(json, "repeats", [](const Json&) { return 0; });
    out.component = vondi::readIfObject(json, "component", TakeoffComponentFacts::fromJson);
    return out;
}

TakeoffScheduleLayer TakeoffScheduleLayer::fromJson(const Json& json) {
    requireObject(json);
    TakeoffScheduleLayer out;
    out.name = textOrEmpty(json, "name");
    out.colour = textOrEmpty(json, "colour");
    out.marks = readObjectList(json, "marks", TakeoffScheduleMark::fromJson);
    out.totals = readObjectList(json, "totals", [](const Json& total) {
        checkNumbers(total, {"marks"});
        return TakeoffScheduleTotal{textOrEmpty(total, "unit"), numberOrZero(total, "value")};
    });
    return out;
}

TakeoffSchedule TakeoffSchedule::fromJson(const Json& json) {
    requireObject(json);
    TakeoffSchedule out;
    out.layers = readObjectList(json, "layers", TakeoffScheduleLayer::fromJson);
    if (auto pages = vondi::optionalDoubleList(json, "pages")) {
        for (double page : *pages) out.pages.push_back(static_cast<std::int64_t>(page));
    }
    out.marks = wholeOrZero(json, "marks");
    out.disputed = wholeOrZero(json, "disputed");
    out.repeated = wholeOrZero(json, "repeated");
    return out;
}

TakeoffType TakeoffType::fromJson(const Json& json) {
    requireObject(json);
    TakeoffType out;
    out.name = requiredText(json, "name");
    out.shape = requiredText(json, "shape");
    out.lineItemId = textOrEmpty(json, "lineItemId");
    out.unit = textOrEmpty(json, "unit");
    out.marks = wholeOrZero(json, "marks");
    out.kind = textOrEmpty(json, "kind");
    out.mark = textOrEmpty(json, "mark");
    out.widthMM = numberOrZero(json, "widthMM");
    out.heightMM = numberOrZero(json, "heightMM");
    readObjectList(json, "leaves", [](const Json&) { return 0; });
    return out;
}

FiledComponent FiledComponent::fromJson(const Json& json) {
    requireObject(json);
    FiledComponent out;
    out.key = requiredText(json, "key");
    out.componentId = requiredText(json, "componentId");
    out.name = requiredText(json, "name");
    out.annotationId = textOrEmpty(json, "annotationId");
    return out;
}

std::vector<TwinFaceOpening> TwinFaceOpening::listFromEvent(const Json& value) {
    std::vector<TwinFaceOpening> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        if (!element.is_object()) continue;
        const Json* area = element.findMember("areaM2");
        if (area && area->is_number()) out.push_back({area->get<double>()});
    }
    return out;
}

}  // namespace quillory
