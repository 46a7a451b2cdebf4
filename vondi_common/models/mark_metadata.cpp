#include "vondi_common/models/mark_metadata.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace vondi {

namespace {

// Whole JSON numbers as they are; fractions dropped; saturating beyond int64.
std::int64_t wholeNumber(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    return marks::truncateToInt(value.get<double>());
}

std::int64_t wholeNumberOrZero(const Json& map, const char* key) {
    const Json& value = memberOrNull(map, key);
    if (value.is_null()) return 0;
    if (!value.is_number()) throwWrongType(value, "num?", key);
    return wholeNumber(value);
}

// An integer text: optional sign, decimal digits or "0x" and hex digits, with
// the white space around it ignored; none when it is not one or does not fit.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    const std::string trimmed = marks::trimmed(text);
    std::string_view rest = trimmed;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    if (rest.empty()) return std::nullopt;
    for (char c : rest) {
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)))) {
            return std::nullopt;
        }
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

// ---- SnapKind

std::string_view SnapKind::wireText() const {
    switch (v_) {
        case vertex: return "vertex";
        case edge: return "edge";
        case none: break;
    }
    return "none";
}

std::string SnapKind::toString() const { return "SnapKind." + std::string(wireText()); }

SnapKind SnapKind::fromString(const std::optional<std::string>& text) {
    if (text == "vertex") return vertex;
    if (text == "edge") return edge;
    return none;
}

const std::array<SnapKind, 3>& SnapKind::values() {
    static const std::array<SnapKind, 3> all = {vertex, edge, none};
    return all;
}

// ---- PrintedDimensionConfirmation

PrintedDimensionConfirmation PrintedDimensionConfirmation::fromJson(const Json& json) {
    PrintedDimensionConfirmation c;
    c.text = optionalText(json, "text").value_or("");
    c.printedMM = numberOrZero(json, "printedMM");
    c.measuredMM = numberOrZero(json, "measuredMM");
    c.deltaMM = numberOrZero(json, "deltaMM");
    c.agrees = optionalBool(json, "agrees").value_or(false);
    return c;
}

Json PrintedDimensionConfirmation::toJson() const {
    Json json = Json::object();
    json["text"] = text;
    json["printedMM"] = printedMM;
    json["measuredMM"] = measuredMM;
    json["deltaMM"] = deltaMM;
    json["agrees"] = agrees;
    return json;
}

// ---- SnappedMeasurementEdge

SnappedMeasurementEdge SnappedMeasurementEdge::fromJson(const Json& json) {
    SnappedMeasurementEdge edge;
    const Json& confirmation = memberOrNull(json, "confirmation");
    if (!confirmation.is_null() && !confirmation.is_object()) {
        throwWrongType(confirmation, "Map<String, dynamic>?", "confirmation");
    }
    edge.from = wholeNumberOrZero(json, "from");
    edge.to = wholeNumberOrZero(json, "to");
    edge.lengthMM = numberOrZero(json, "lengthMM");
    if (confirmation.is_object()) edge.confirmation = PrintedDimensionConfirmation::fromJson(confirmation);
    return edge;
}

// ---- AnnotationSnapRecord

std::optional<AnnotationSnapRecord> AnnotationSnapRecord::fromMetadataValue(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    AnnotationSnapRecord record;
    record.source = optionalText(value, "source");
    const Json& kinds = memberOrNull(value, "kinds");
    if (!kinds.is_null()) {
        if (!kinds.is_array()) throwWrongType(kinds, "List<dynamic>?", "kinds");
        record.kinds.reserve(kinds.size());
        for (const Json& kind : kinds) {
            if (kind.is_null()) {
                record.kinds.push_back(SnapKind::none);
            } else if (kind.is_string()) {
                record.kinds.push_back(SnapKind::fromString(kind.get<std::string>()));
            } else {
                throwWrongType(kind, "String?", "kinds");
            }
        }
    }
    record.edges = readObjectListSkipping(value, "edges", [](const Json& e) { return SnappedMeasurementEdge::fromJson(e); });
    return record;
}

bool AnnotationSnapRecord::hasAgreeingEdge() const {
    for (const SnappedMeasurementEdge& edge : edges) {
        if (edge.confirmation && edge.confirmation->agrees) return true;
    }
    return false;
}

std::optional<PrintedDimensionConfirmation> AnnotationSnapRecord::confirmationForEdgeFrom(std::int64_t index) const {
    for (const SnappedMeasurementEdge& edge : edges) {
        if (edge.from == index) return edge.confirmation;
    }
    return std::nullopt;
}

std::optional<AnnotationSnapRecord> annotationSnapRecord(const Annotation& mark) {
    return AnnotationSnapRecord::fromMetadataValue(memberOrNull(mark.metadata, "snap"));
}

// ---- Symbol counts and framed runs

std::optional<std::int64_t> annotationCountIndex(const Json& metadata) {
    const Json& type = memberOrNull(metadata, "type");
    if (!type.is_string() || type.get_ref<const std::string&>() != "symbolCount") return std::nullopt;
    const Json& index = memberOrNull(metadata, "countIndex");
    if (index.is_number()) return wholeNumber(index);
    if (index.is_string()) return parseInteger(index.get_ref<const std::string&>());
    return std::nullopt;
}

double memberLengthMM(const Json& metadata) {
    const Json& length = memberOrNull(metadata, "memberLengthMM");
    return length.is_number() ? length.get<double>() : 0;
}

double framedRunLengthMM(const std::vector<Json>& members) {
    double total = 0;
    for (const Json& member : members) total += memberLengthMM(member);
    return total;
}

}  // namespace vondi
