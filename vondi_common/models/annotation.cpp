#include "vondi_common/models/annotation.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vondi {

namespace {

struct TypeTexts {
    std::string_view wire;
    std::string_view name;
    std::string_view display;
    std::string_view kind;
};

constexpr std::array<TypeTexts, 6> kTypeTexts = {{
    {"AnnotationType.line", "line", "Line", "Linear measurement between two points"},
    {"AnnotationType.arrow", "arrow", "Arrow", "Directional measurement with arrow"},
    {"AnnotationType.doubleArrow", "doubleArrow", "Double Arrow", "Bidirectional measurement"},
    {"AnnotationType.rectangle", "rectangle", "Rectangle", "Rectangular area measurement"},
    {"AnnotationType.oval", "oval", "Oval", "Circular or elliptical measurement"},
    {"AnnotationType.freeform", "freeform", "Freeform", "Custom drawn measurement outline"},
}};

// Copying and writing JSON recurse once per level, so a free map from a
// hostile reply or packed text must not nest without bound.
constexpr int kMaxMetadataNesting = 256;

// Whether arrays and objects nest more than `limit` levels deep; walks
// without recursion.
bool nestsDeeperThan(const Json& value, int limit) {
    std::vector<std::pair<const Json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) continue;
        if (depth > limit) return true;
        for (const Json& child : *current) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// A JSON value as string interpolation shows it: a text as itself, absent or null as "null".
std::string interpolated(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "null";
    if (nestsDeeperThan(value, kMaxMetadataNesting)) return "(nested too deeply)";
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

double requiredNumber(const Json& map, const std::string& key) {
    const Json& value = memberOrNull(map, key);
    if (!value.is_number()) throwWrongType(value, "num", key);
    return value.get<double>();
}

const Json& requiredObject(const Json& map, const std::string& key) {
    const Json& value = memberOrNull(map, key);
    if (!value.is_object()) throwWrongType(value, "Map<String, dynamic>", key);
    return value;
}

MarkPoint readPointObject(const Json& object) { return {requiredNumber(object, "x"), requiredNumber(object, "y")}; }

MarkPoint readPoint(const Json& map, const std::string& key) { return readPointObject(requiredObject(map, key)); }

MarkRect readRect(const Json& map, const std::string& key) {
    const Json& rect = requiredObject(map, key);
    return {requiredNumber(rect, "left"), requiredNumber(rect, "top"), requiredNumber(rect, "right"),
            requiredNumber(rect, "bottom")};
}

std::vector<MarkPoint> readPointList(const Json& map, const std::string& key) {
    const Json& list = memberOrNull(map, key);
    if (!list.is_array()) throwWrongType(list, "List<dynamic>", key);
    std::vector<MarkPoint> points;
    points.reserve(list.size());
    for (const Json& element : list) {
        if (!element.is_object()) throwWrongType(element, "Map<String, dynamic>", key);
        points.push_back(readPointObject(element));
    }
    return points;
}

Json rectJson(const MarkRect& r) {
    Json json = Json::object();
    json["left"] = r.left;
    json["top"] = r.top;
    json["right"] = r.right;
    json["bottom"] = r.bottom;
    return json;
}

// A double narrowed to the paint's single precision without an out-of-range cast.
float toFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace

// ---- AnnotationType

std::string_view AnnotationType::wireText() const { return kTypeTexts[v_].wire; }
std::string_view AnnotationType::name() const { return kTypeTexts[v_].name; }
std::string_view AnnotationType::displayName() const { return kTypeTexts[v_].display; }
std::string_view AnnotationType::measurementKind() const { return kTypeTexts[v_].kind; }

std::optional<AnnotationType> AnnotationType::match(std::string_view text) {
    for (std::size_t i = 0; i < kTypeTexts.size(); ++i) {
        if (kTypeTexts[i].wire == text) return AnnotationType(static_cast<Value>(i));
    }
    return std::nullopt;
}

AnnotationType AnnotationType::fromJsonValue(const Json& value) {
    if (!value.is_string()) return line;
    return match(value.get_ref<const std::string&>()).value_or(line);
}

AnnotationType AnnotationType::fromString(const std::optional<std::string>& text) {
    if (!text) return line;
    return match(*text).value_or(line);
}

const std::array<AnnotationType, 6>& AnnotationType::values() {
    static const std::array<AnnotationType, 6> all = {line, arrow, doubleArrow, rectangle, oval, freeform};
    return all;
}

// ---- AnnotationPaint

AnnotationPaint AnnotationPaint::fromJson(const Json& json) {
    requireObject(json);
    AnnotationPaint paint;
    const Json& color = memberOrNull(json, "color");
    if (!color.is_number_integer()) throwWrongType(color, "int", "color");
    // Only the low 32 bits are a colour; the stored alpha is replaced by full opacity.
    const std::uint64_t bits = color.is_number_unsigned() ? color.get<std::uint64_t>()
                                                          : static_cast<std::uint64_t>(color.get<std::int64_t>());
    paint.color = static_cast<std::uint32_t>(bits & 0xFFFFFFFFu) | 0xFF000000u;
    paint.strokeWidth = toFloat(requiredNumber(json, "strokeWidth"));
    const Json& style = memberOrNull(json, "style");
    paint.style = style.is_string() && style.get_ref<const std::string&>() == "fill" ? PaintingStyle::fill
                                                                                     : PaintingStyle::stroke;
    return paint;
}

Json AnnotationPaint::toJson() const {
    Json json = Json::object();
    json["color"] = color;
    json["strokeWidth"] = static_cast<double>(strokeWidth);
    json["style"] = style == PaintingStyle::fill ? "fill" : "stroke";
    return json;
}

// ---- MarkMeasurement

MarkMeasurement MarkMeasurement::fromJson(const Json& json) {
    requireObject(json);
    MarkMeasurement m;
    m.id = requiredText(json, "id");
    m.label = optionalText(json, "label").value_or("");
    m.value = optionalDouble(json, "value").value_or(0);
    m.unit = optionalText(json, "unit").value_or("");
    m.adjustedValue = optionalDouble(json, "adjustedValue");
    m.method = optionalText(json, "method");
    // Read by the server's schema but not kept; a wrong type still fails the record.
    optionalText(json, "adjustmentReason");
    if (const Json* pieces = presentMember(json, "pieces"); pieces && !pieces->is_number()) {
        throwWrongType(*pieces, "num?", "pieces");
    }
    for (const char* key : {"annotationIds", "lineItems"}) {
        if (const Json* list = presentMember(json, key); list && !list->is_array()) {
            throwWrongType(*list, "List<dynamic>?", key);
        }
    }
    return m;
}

std::vector<MarkMeasurement> MarkMeasurement::listFromJson(const Json& value) {
    std::vector<MarkMeasurement> out;
    if (value.is_null()) return out;
    if (!value.is_array()) throwWrongType(value, "List<dynamic>?", "measurements");
    for (const Json& element : value) {
        if (element.is_object()) out.push_back(fromJson(element));
    }
    return out;
}

// ---- Annotation

void Annotation::readCommon(const Json& json) {
    id = requiredText(json, "id");
    paint = AnnotationPaint::fromJson(requiredObject(json, "paint"));
    unit = optionalText(json, "unit");
    if (const Json* size = presentMember(json, "referenceSize")) {
        if (!size->is_object()) throwWrongType(*size, "Map<String, dynamic>?", "referenceSize");
        referenceSize = MarkSize{requiredNumber(*size, "width"), requiredNumber(*size, "height")};
    }
    label = optionalText(json, "label");
    if (const Json* map = presentMember(json, "metadata")) {
        if (!map->is_object()) throwWrongType(*map, "Map<String, dynamic>?", "metadata");
        if (nestsDeeperThan(*map, kMaxMetadataNesting)) throw FormatException("Mark " + id + " metadata is nested too deeply");
        metadata = *map;
    }
    source = optionalText(json, "source");
    measurements = MarkMeasurement::listFromJson(memberOrNull(json, "measurements"));
    createdAt = optionalDateTime(json, "createdAt");
    updatedAt = optionalDateTime(json, "updatedAt");
    deletedAt = optionalDateTime(json, "deletedAt");
}

std::string Annotation::labelEnding() const { return label ? " labeled \"" + *label + "\"" : std::string(); }

std::string Annotation::unitOr(std::string_view fallback) const { return unit ? *unit : std::string(fallback); }

void Annotation::writeCommonTail(Json& json) const {
    json["unit"] = textOrNull(unit);
    if (referenceSize) {
        Json size = Json::object();
        size["width"] = referenceSize->width;
        size["height"] = referenceSize->height;
        json["referenceSize"] = std::move(size);
    } else {
        json["referenceSize"] = nullptr;
    }
    json["label"] = textOrNull(label);
    json["metadata"] = metadata;
    json["paint"] = paint.toJson();
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
}

namespace {

// The object a drawable mark can be read from: the record itself, or the shape
// packed into its metadata text, decoded into `unpacked`; null when there is
// none. The record is not copied, so its unread keys are never walked.
const Json* shapeSource(const Json& record, std::optional<Json>& unpacked) {
    if (!record.is_object()) return nullptr;
    const Json& recordType = memberOrNull(record, "type");
    if (recordType.is_string() && recordType.get_ref<const std::string&>() == "unshaped") return nullptr;

    const Json& metadataValue = memberOrNull(record, "metadata");
    if (metadataValue.is_string()) {
        const std::string& text = metadataValue.get_ref<const std::string&>();
        if (marks::trimmed(text).empty()) return nullptr;
        Json decoded;
        try {
            decoded = Json::parse(text);
        } catch (const Json::exception& error) {
            // Unparseable text and numbers too large to hold alike mean "not JSON".
            logWarning("Mark " + interpolated(memberOrNull(record, "id")) + " (" +
                       interpolated(memberOrNull(record, "source")) + ") metadata is not JSON: " + error.what());
            return nullptr;
        }
        if (!decoded.is_object()) return nullptr;
        if (auto id = record.find("id"); id != record.end()) decoded["id"] = *id;
        decoded["source"] = memberOrNull(record, "source");
        decoded["measurements"] = memberOrNull(record, "measurements");
        unpacked = std::move(decoded);
    }
    const Json& candidate = unpacked ? *unpacked : record;

    if (!memberOrNull(candidate, "paint").is_object()) return nullptr;
    auto present = [&](const char* key) { return !memberOrNull(candidate, key).is_null(); };
    bool shaped = false;
    switch (AnnotationType::fromJsonValue(memberOrNull(candidate, "type"))) {
        case AnnotationType::line:
        case AnnotationType::arrow:
        case AnnotationType::doubleArrow: shaped = present("startPoint") && present("endPoint"); break;
        case AnnotationType::rectangle: shaped = present("rectangle"); break;
        case AnnotationType::oval: shaped = present("boundingRect"); break;
        case AnnotationType::freeform: shaped = present("points"); break;
    }
    return shaped ? &candidate : nullptr;
}

}  // namespace

AnnotationPtr Annotation::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    if (memberOrNull(json, "metadata").is_string()) {
        // The shape was packed into the metadata text when the mark was stored.
        std::optional<Json> unpacked;
        const Json* shape = shapeSource(json, unpacked);
        if (!shape) throw FormatException("Mark " + interpolated(memberOrNull(json, "id")) + " carries no shape to draw");
        return fromJson(*shape);
    }
    switch (AnnotationType::fromJsonValue(memberOrNull(json, "type"))) {
        case AnnotationType::line:
        case AnnotationType::arrow:
        case AnnotationType::doubleArrow: return LinearAnnotation::fromJson(json);
        case AnnotationType::rectangle: return RectangleAnnotation::fromJson(json);
        case AnnotationType::oval: return OvalAnnotation::fromJson(json);
        case AnnotationType::freeform: return FreeformAnnotation::fromJson(json);
    }
    return LinearAnnotation::fromJson(json);
}

std::optional<Json> Annotation::shapeRecordOf(const Json& record) {
    std::optional<Json> unpacked;
    const Json* shape = shapeSource(record, unpacked);
    if (!shape) return std::nullopt;
    if (unpacked) return unpacked;
    return *shape;
}

std::vector<AnnotationPtr> Annotation::listFromStoredJson(const Json& value) {
    std::vector<AnnotationPtr> marks;
    if (value.is_null()) return marks;
    if (!value.is_array()) throwWrongType(value, "List<dynamic>?", "annotations");
    for (const Json& element : value) {
        if (!element.is_object()) continue;
        std::optional<Json> unpacked;
        const Json* shape = shapeSource(element, unpacked);
        if (!shape) continue;
        marks.push_back(fromJson(*shape));
    }
    return marks;
}

// ---- LinearAnnotation

std::shared_ptr<LinearAnnotation> LinearAnnotation::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    const MarkPoint start = readPoint(json, "startPoint");
    const MarkPoint end = readPoint(json, "endPoint");
    auto mark = std::make_shared<LinearAnnotation>(std::string(), AnnotationPaint{}, start, end,
                                                   AnnotationType::fromJsonValue(memberOrNull(json, "type")));
    mark->expectedLength = optionalDouble(json, "expectedLength");
    mark->readCommon(json);
    return mark;
}

Json LinearAnnotation::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["type"] = type.toJson();
    json["startPoint"] = markPointJson(startPoint);
    json["endPoint"] = markPointJson(endPoint);
    json["expectedLength"] = numberOrNull(expectedLength);
    writeCommonTail(json);
    return json;
}

// ---- RectangleAnnotation

std::shared_ptr<RectangleAnnotation> RectangleAnnotation::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    auto mark = std::make_shared<RectangleAnnotation>(std::string(), AnnotationPaint{}, readRect(json, "rectangle"),
                                                      AnnotationType::rectangle);
    mark->expectedWidth = optionalDouble(json, "expectedWidth");
    mark->expectedHeight = optionalDouble(json, "expectedHeight");
    mark->readCommon(json);
    return mark;
}

Json RectangleAnnotation::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["type"] = type.toJson();
    json["rectangle"] = rectJson(rectangle);
    json["expectedWidth"] = numberOrNull(expectedWidth);
    json["expectedHeight"] = numberOrNull(expectedHeight);
    writeCommonTail(json);
    return json;
}

// ---- OvalAnnotation

std::shared_ptr<OvalAnnotation> OvalAnnotation::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    auto mark = std::make_shared<OvalAnnotation>(std::string(), AnnotationPaint{}, readRect(json, "boundingRect"),
                                                 AnnotationType::oval);
    mark->expectedRadius = optionalDouble(json, "expectedRadius");
    mark->readCommon(json);
    return mark;
}

Json OvalAnnotation::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["type"] = type.toJson();
    json["boundingRect"] = rectJson(boundingRect);
    json["expectedRadius"] = numberOrNull(expectedRadius);
    writeCommonTail(json);
    return json;
}

// ---- FreeformAnnotation

std::shared_ptr<FreeformAnnotation> FreeformAnnotation::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    auto mark = std::make_shared<FreeformAnnotation>(std::string(), AnnotationPaint{}, readPointList(json, "points"),
                                                     AnnotationType::freeform);
    mark->isClosed = optionalBool(json, "isClosed").value_or(false);
    mark->expectedPerimeter = optionalDouble(json, "expectedPerimeter");
    mark->expectedArea = optionalDouble(json, "expectedArea");
    mark->readCommon(json);
    return mark;
}

Json FreeformAnnotation::toJson() const {
    Json pointList = Json::array();
    for (const MarkPoint& p : points) pointList.push_back(markPointJson(p));
    Json json = Json::object();
    json["id"] = id;
    json["type"] = type.toJson();
    json["points"] = std::move(pointList);
    json["isClosed"] = isClosed;
    json["expectedPerimeter"] = numberOrNull(expectedPerimeter);
    json["expectedArea"] = numberOrNull(expectedArea);
    writeCommonTail(json);
    return json;
}

}  // namespace vondi
