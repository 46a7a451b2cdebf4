#include "app/models/takeoff_records.h"

#include "app/models/drawing_tool_replies.h"
#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace quillory {

using vondi::Json;
using vondi::numberOrZero;
using vondi::optionalTruncatedInt;
using vondi::readObjectList;
using vondi::requireObject;
using vondi::requiredText;

namespace {

// A 1024-bit sketch of a set of piece keys, by length and last eight bytes:
// most marks of other pieces are turned away before their key is hashed.
class PieceKeySketch {
public:
    void add(std::string_view key) {
        const std::size_t at = slot(key);
        bits_[at >> 6] |= std::uint64_t{1} << (at & 63);
    }
    bool mayHold(std::string_view key) const { return holdsSlot(slot(key)); }
    bool holdsSlot(std::size_t at) const { return (bits_[at >> 6] >> (at & 63)) & 1; }

    static std::size_t slot(std::string_view key) {
        std::uint64_t tail = 0;
        const std::size_t n = std::min<std::size_t>(key.size(), sizeof tail);
        std::memcpy(&tail, key.data() + key.size() - n, n);
        return static_cast<std::size_t>(((tail ^ key.size()) * 0x9E3779B97F4A7C15ull) >> 54);
    }

private:

    std::array<std::uint64_t, 16> bits_{};
};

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

TakeoffComponentFrame TakeoffComponentFrame::fromJson(const Json& json) {
    requireObject(json);
    TakeoffComponentFrame out;
    out.widthMm = numberOrZero(json, "width_mm");
    out.heightMm = numberOrZero(json, "height_mm");
    out.depthMm = numberOrZero(json, "depth_mm");
    out.panels = wholeOrZero(json, "panels");
    out.frameLayer = textOrEmpty(json, "frame_layer");
    out.basis = textOrEmpty(json, "basis");
    out.witness = textOrEmpty(json, "witness");
    out.reason = textOrEmpty(json, "reason");
    return out;
}

TakeoffComponentSection TakeoffComponentSection::fromJson(const Json& json) {
    requireObject(json);
    TakeoffComponentSection out;
    out.widthMm = numberOrZero(json, "width_mm");
    out.depthMm = numberOrZero(json, "depth_mm");
    out.diameterMm = numberOrZero(json, "diameter_mm");
    out.basis = textOrEmpty(json, "basis");
    out.witness = textOrEmpty(json, "witness");
    out.reason = textOrEmpty(json, "reason");
    out.layers = vondi::readObjectListSkipping(json, "layers", TakeoffSectionLayer::fromJson);
    checkTexts(json, {"traced_layer", "reference_line"});
    checkBools(json, {"override"});
    return out;
}

TakeoffComponentZ TakeoffComponentZ::fromJson(const Json& json) {
    requireObject(json);
    return {numberOrZero(json, "base_mm"), numberOrZero(json, "height_mm"), textOrEmpty(json, "basis"),
            textOrEmpty(json, "witness"), textOrEmpty(json, "reason")};
}

TakeoffComponentFacts TakeoffComponentFacts::fromJson(const Json& json) {
    requireObject(json);
    TakeoffComponentFacts out;
    out.kind = textOrEmpty(json, "kind");
    out.mark = textOrEmpty(json, "mark");
    out.section = vondi::readIfObject(json, "section", TakeoffComponentSection::fromJson);
    out.z = vondi::readIfObject(json, "z", TakeoffComponentZ::fromJson);
    out.nature = vondi::readIfObject(json, "nature", TakeoffComponentNature::fromJson);
    out.frame = vondi::readIfObject(json, "frame", TakeoffComponentFrame::fromJson);
    return out;
}

TakeoffRepeat TakeoffRepeat::fromJson(const Json& json) {
    requireObject(json);
    return {textOrEmpty(json, "id"), textOrEmpty(json, "name"), textOrEmpty(json, "layer")};
}

TakeoffDerivedQuantity TakeoffDerivedQuantity::fromJson(const Json& json) {
    requireObject(json);
    TakeoffDerivedQuantity out;
    out.id = textOrEmpty(json, "id");
    out.item = textOrEmpty(json, "item");
    out.value = numberOrZero(json, "value");
    out.unit = textOrEmpty(json, "unit");
    out.tier = textOrEmpty(json, "tier");
    out.clause = textOrEmpty(json, "clause");
    out.contextFact = textOrEmpty(json, "contextFact");
    out.basis = textOrEmpty(json, "basis");
    out.gap = textOrEmpty(json, "gap");
    out.formula = textOrEmpty(json, "formula");
    checkTexts(json, {"componentId"});
    checkNumbers(json, {"knowledgeUnitId"});
    nonEmptyTextElements(json, "derivedFrom");
    nonEmptyTextElements(json, "lineItemIds");
    return out;
}

std::string TakeoffDerivedQuantity::provenance() const {
    std::string out;
    auto add = [&out](std::string_view prefix, const std::string& text) {
        if (text.empty()) return;
        if (!out.empty()) out += '\n';
        out.append(prefix).append(text);
    };
    add("", formula);
    add("", clause);
    add("", contextFact);
    add("", basis);
    add("Gap: ", gap);
    return out;
}

std::string TakeoffScheduleMark::takeoffKey() const {
    const std::string name = vondi::lowerCaseForMatching(vondi::trimWhitespace(takeoff));
    if (name.empty()) return {};
    std::string key = std::to_string(page);
    key.push_back('\0');
    key += name;
    return key;
}

TakeoffRing TakeoffScheduleMark::ring_(const Json* value, std::string_view key) {
    TakeoffRing out;
    if (!value || value->is_null()) return out;
    if (!value->is_array()) vondi::throwWrongType(*value, "List<dynamic>?", key);
    out.reserve(value->size());
    for (const Json& point : *value) {
        if (point.is_array() && point.size() >= 2) out.push_back(pagePointOf(point));
    }
    if (out.size() < 3) out.clear();
    return out;
}

TakeoffScheduleMark TakeoffScheduleMark::fromJson(const Json& json) {
    requireObject(json);
    TakeoffScheduleMark out;
    out.id = textOrEmpty(json, "id");
    out.page = wholeOrZero(json, "page");
    out.name = textOrEmpty(json, "name");
    out.quantity = textOrEmpty(json, "quantity");
    out.value = numberOrZero(json, "value");
    out.unit = textOrEmpty(json, "unit");
    out.disputed = vondi::optionalBool(json, "disputed").value_or(false);
    out.disputeReason = textOrEmpty(json, "disputeReason");
    out.takeoff = textOrEmpty(json, "takeoff");
    out.drawingRing = ring_(json.findMember("drawingRing"), "drawingRing");
    if (const Json* holes = vondi::presentMember(json, "drawingHoles")) {
        if (!holes->is_array()) vondi::throwWrongType(*holes, "List<dynamic>?", "drawingHoles");
        out.drawingHoles.reserve(holes->size());
        for (const Json& hole : *holes) out.drawingHoles.push_back(ring_(&hole, "drawingHoles"));
    }
    out.drawingAreaM2 = numberOrZero(json, "drawingAreaM2");
    out.componentId = textOrEmpty(json, "componentId");
    out.componentUID = textOrEmpty(json, "componentUID");
    out.lineItemIds = nonEmptyTextElements(json, "lineItemIds");
    nonEmptyTextElements(json, "measurementIds");
    out.derived = readObjectList(json, "derived", TakeoffDerivedQuantity::fromJson);
    out.repeats = readObjectList(json, "repeats", TakeoffRepeat::fromJson);
    out.component = vondi::readIfObject(json, "component", TakeoffComponentFacts::fromJson);
    return out;
}

TakeoffScheduleTotal TakeoffScheduleTotal::fromJson(const Json& json) {
    requireObject(json);
    TakeoffScheduleTotal out{textOrEmpty(json, "unit"), numberOrZero(json, "value")};
    checkNumbers(json, {"marks"});
    return out;
}

TakeoffScheduleLayer TakeoffScheduleLayer::fromJson(const Json& json) {
    requireObject(json);
    TakeoffScheduleLayer out;
    out.name = textOrEmpty(json, "name");
    out.colour = textOrEmpty(json, "colour");
    out.marks = readObjectList(json, "marks", TakeoffScheduleMark::fromJson);
    out.totals = readObjectList(json, "totals", TakeoffScheduleTotal::fromJson);
    return out;
}

std::vector<std::vector<const TakeoffScheduleMark*>> TakeoffScheduleLayer::takeoffs() const {
    std::vector<std::vector<const TakeoffScheduleMark*>> groups;
    std::unordered_map<std::string, std::size_t> groupOfKey;
    groupOfKey.reserve(marks.size());
    for (const TakeoffScheduleMark& mark : marks) {
        std::string key = mark.takeoffKey();
        if (key.empty()) {
            groups.push_back({&mark});
            continue;
        }
        const auto [at, fresh] = groupOfKey.try_emplace(std::move(key), groups.size());
        if (fresh) groups.emplace_back();
        groups[at->second].push_back(&mark);
    }
    return groups;
}

const TakeoffScheduleMark* TakeoffSchedule::markById(std::string_view id) const {
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            if (mark.id == id) return &mark;
        }
    }
    return nullptr;
}

std::vector<const TakeoffScheduleMark*> TakeoffSchedule::widened_(std::vector<const TakeoffScheduleMark*> given,
                                                                   const std::vector<PieceRef_>* pieces) const {
    std::unordered_set<std::string_view> ids;
    std::unordered_set<std::string_view> keys;
    PieceKeySketch sketch;
    for (const TakeoffScheduleMark* mark : given) {
        ids.insert(mark->id);
        if (mark->pieceKey().empty()) continue;
        keys.insert(mark->pieceKey());
        sketch.add(mark->pieceKey());
    }
    if (keys.empty()) return given;
    auto visit = [&](const TakeoffScheduleMark& mark) {
        if (keys.contains(mark.pieceKey()) && !ids.contains(mark.id)) given.push_back(&mark);
    };
    if (pieces) {
        // The slots were taken in the caller's pass: most marks are turned
        // away here without touching them again.
        for (const PieceRef_& piece : *pieces) {
            if (sketch.holdsSlot(piece.slot)) visit(*piece.mark);
        }
        return given;
    }
    // One piece (the common case) is a plain comparison per mark.
    const std::optional<std::string_view> only =
        keys.size() == 1 ? std::optional<std::string_view>(*keys.begin()) : std::nullopt;
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            const std::string& key = mark.pieceKey();
            if (only ? key == *only : !key.empty() && sketch.mayHold(key)) visit(mark);
        }
    }
    return given;
}

std::vector<const TakeoffScheduleMark*> TakeoffSchedule::samePiece(const TakeoffScheduleMark& mark) const {
    return widened_({&mark});
}

std::vector<std::string> TakeoffSchedule::lineItemIdsForMark(std::string_view id) const {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            if (mark.id != id) continue;
            for (const TakeoffScheduleMark* piece : widened_({&mark})) {
                for (const std::string& lineItemId : piece->lineItemIds) {
                    if (seen.insert(lineItemId).second) out.push_back(lineItemId);
                }
            }
        }
    }
    return out;
}

std::vector<const TakeoffScheduleMark*> TakeoffSchedule::marksForLineItem(std::string_view lineItemId) const {
    std::vector<const TakeoffScheduleMark*> feeding;
    std::vector<PieceRef_> pieces;
    std::size_t count = 0;
    for (const TakeoffScheduleLayer& layer : layers) count += layer.marks.size();
    pieces.reserve(count);
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            if (std::find(mark.lineItemIds.begin(), mark.lineItemIds.end(), lineItemId) != mark.lineItemIds.end()) {
                feeding.push_back(&mark);
            }
            if (!mark.pieceKey().empty()) pieces.push_back({&mark, PieceKeySketch::slot(mark.pieceKey())});
        }
    }
    return widened_(std::move(feeding), &pieces);
}

TakeoffSchedule TakeoffSchedule::fromJson(const Json& json) {
    requireObject(json);
    TakeoffSchedule out;
    out.layers = readObjectList(json, "layers", TakeoffScheduleLayer::fromJson);
    if (const Json* pages = vondi::presentMember(json, "pages")) {
        if (!pages->is_array()) vondi::throwWrongType(*pages, "List<dynamic>?", "pages");
        out.pages.reserve(pages->size());
        for (const Json& page : *pages) {
            // A null element is no number either; the truncation refuses numbers past the 64-bit range.
            if (!page.is_number()) vondi::throwWrongType(page, "num", "pages");
            out.pages.push_back(*optionalTruncatedInt(vondi::MemberRef{&page, "pages"}));
        }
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
    checkTexts(json, {"siblingId", "siblingName", "referenceLine"});
    checkBools(json, {"briefed"});
    // The service lists leaves by name.
    (void)vondi::optionalTextList(json, "leaves");
    return out;
}

std::string TakeoffType::summary() const {
    std::vector<std::string> parts;
    if (!kind.empty()) parts.push_back(kind);
    if (!mark.empty()) parts.push_back(mark);
    if (widthMM > 0) parts.push_back(fixedText(widthMM, 0) + " mm thick");
    if (heightMM > 0) parts.push_back(fixedText(heightMM, 0) + " mm high");
    parts.push_back(std::to_string(marks) + (marks == 1 ? " mark" : " marks"));
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " - ") + part;
    return out;
}

FiledComponent FiledComponent::fromJson(const Json& json) {
    requireObject(json);
    FiledComponent out;
    out.key = requiredText(json, "key");
    out.componentId = requiredText(json, "componentId");
    out.name = requiredText(json, "name");
    out.annotationId = textOrEmpty(json, "annotationId");
    checkNumbers(json, {"lengthM", "thicknessMM", "openings"});
    checkBools(json, {"alreadyFiled"});
    return out;
}

std::vector<TwinFaceOpening> TwinFaceOpening::listFromEvent(const Json& value) {
    std::vector<TwinFaceOpening> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        if (!element.is_object()) continue;
        const Json* area = element.findMember("areaM2");
        if (!area || !area->is_number()) continue;
        out.push_back({.areaM2 = area->get<double>(),
                       .guid = vondi::optionalText(element, "guid").value_or(""),
                       .markId = vondi::optionalText(element, "markId").value_or(""),
                       .name = vondi::optionalText(element, "name").value_or(""),
                       .widthM = vondi::numberOrZero(element, "widthM"),
                       .heightM = vondi::numberOrZero(element, "heightM"),
                       .sillM = vondi::numberOrZero(element, "sillM")});
    }
    return out;
}

}  // namespace quillory
