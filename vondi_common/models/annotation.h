#pragma once

// Drawing marks ("annotations"): lines, arrows, rectangles, ovals and freeform
// outlines drawn on a page or photo, with their paint, label, free metadata
// map and the server's measurement summaries. Coordinates are page fractions.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// {"x": …, "y": …}, as marks store their points.
Json markPointJson(const MarkPoint& p);

// The kind of shape. Travels as "AnnotationType." + name; the order is the
// order of the reader's dispatch.
class AnnotationType {
public:
    enum Value : std::uint8_t { line, arrow, doubleArrow, rectangle, oval, freeform };

    constexpr AnnotationType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "AnnotationType.line", …
    std::string_view wireText() const;
    // "line", "doubleArrow", …
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "Line", "Double Arrow", … (the summaries' "annotationType").
    std::string_view displayName() const;
    // "Linear measurement between two points", … (opens a line's description).
    std::string_view measurementKind() const;

    // The wire text matched exactly; none if nothing matches.
    static std::optional<AnnotationType> match(std::string_view text);
    // A JSON value matched against the wire texts; anything else (a non-text,
    // null, an unknown text) gives line. Never throws.
    static AnnotationType fromJsonValue(const Json& value);
    static AnnotationType fromString(const std::optional<std::string>& text);
    static const std::array<AnnotationType, 6>& values();

private:
    Value v_;
};

enum class PaintingStyle { fill, stroke };

// How a mark is painted. The colour is 32-bit ARGB; a read colour is always opaque.
struct AnnotationPaint {
    std::uint32_t color = 0xFF000000u;
    float strokeWidth = 1.0f;
    PaintingStyle style = PaintingStyle::stroke;

    // "color" (integer, required), "strokeWidth" (number, required), "style"
    // ("fill", else stroke). Wrong types raise TypeError.
    static AnnotationPaint fromJson(const Json& json);
    // "color", "strokeWidth", "style".
    Json toJson() const;

    bool operator==(const AnnotationPaint&) const = default;
};

// A measurement summary that the server attaches to a mark. Read only.
struct MarkMeasurement {
    std::string id;
    std::string label;
    double value = 0;
    std::string unit;
    std::optional<double> adjustedValue;
    std::optional<std::string> method;

    static MarkMeasurement fromJson(const Json& json);
    // Null gives an empty list; another non-array raises TypeError; elements
    // that are not objects are skipped.
    static std::vector<MarkMeasurement> listFromJson(const Json& value);
};

// The base of the four shapes. Property lookup answers only "id" and the times.
class Annotation : public BaseModel {
public:
    AnnotationType type;
    AnnotationPaint paint;
    std::optional<std::string> label;
    // Free map of the drawing tools (always a JSON object).
    Json metadata = Json::object();
    // Where the mark came from; read but never written.
    std::optional<std::string> source;
    std::vector<MarkMeasurement> measurements;
    // Unit of the expected values (free text).
    std::optional<std::string> unit;
    // The page's or photo's size in pixels that the fractions refer to.
    std::optional<MarkSize> referenceSize;

    // The shape class chosen by "type" (unmatched gives a line); a mark whose
    // "metadata" is a text is read from the shape packed into that text, and
    // fails with FormatException "Mark <id> carries no shape to draw" when
    // there is none. Errors of the shape readers reach the caller.
    static AnnotationPtr fromJson(const Json& json);
    // The object a drawable mark can be read from, or none (an "unshaped"
    // record, blank or non-JSON or non-object packed metadata, no paint
    // object, or a missing shape key). Logs a warning for non-JSON metadata.
    static std::optional<Json> shapeRecordOf(const Json& record);
    // The drawable marks of a stored list (array or null, else TypeError);
    // elements without a usable shape are skipped.
    static std::vector<AnnotationPtr> listFromStoredJson(const Json& value);

    Json toJson() const override = 0;

    // The defining points scaled by the size (x by width, y by height).
    virtual std::vector<MarkPoint> toAbsoluteCoordinates(const MarkSize& size) const = 0;
    virtual MarkRect getBoundingBox() const = 0;
    virtual std::vector<MarkPoint> getDefininingPoints() const = 0;
    // A structured summary for the AI agent.
    virtual Json toAIAnalysisFormat() const = 0;
    // A one-line English description for the AI agent.
    virtual std::string getAIDescription() const = 0;

protected:
    Annotation(std::string id, AnnotationPaint paint, AnnotationType type)
        : BaseModel(std::move(id)), type(type), paint(paint) {}

    // The keys every shape shares, read from json into this record.
    void readCommon(const Json& json);
    // The ending of a description: ` labeled "<label>"`, or nothing.
    std::string labelEnding() const;
    // The unit, or `fallback` when there is none.
    std::string unitOr(std::string_view fallback) const;
    // Writes "unit", "referenceSize", "label", "metadata", "paint", then the times.
    void writeCommonTail(Json& json) const;
};

class LinearAnnotation : public Annotation {
public:
    MarkPoint startPoint;
    MarkPoint endPoint;
    std::optional<double> expectedLength;

    // type is one of line, arrow, doubleArrow.
    LinearAnnotation(std::string id, AnnotationPaint paint, MarkPoint startPoint, MarkPoint endPoint,
                     AnnotationType type)
        : Annotation(std::move(id), paint, type), startPoint(startPoint), endPoint(endPoint) {}

    static std::shared_ptr<LinearAnnotation> fromJson(const Json& json);
    Json toJson() const override;

    std::vector<MarkPoint> toAbsoluteCoordinates(const MarkSize& size) const override;
    MarkRect getBoundingBox() const override;
    std::vector<MarkPoint> getDefininingPoints() const override;
    Json toAIAnalysisFormat() const override;
    std::string getAIDescription() const override;

private:
    double calculatePixelLength() const;
};

class RectangleAnnotation : public Annotation {
public:
    MarkRect rectangle;
    std::optional<double> expectedWidth;
    std::optional<double> expectedHeight;

    RectangleAnnotation(std::string id, AnnotationPaint paint, MarkRect rectangle,
                        AnnotationType type)
        : Annotation(std::move(id), paint, type), rectangle(rectangle) {}

    static std::shared_ptr<RectangleAnnotation> fromJson(const Json& json);
    Json toJson() const override;

    std::vector<MarkPoint> toAbsoluteCoordinates(const MarkSize& size) const override;
    MarkRect getBoundingBox() const override;
    std::vector<MarkPoint> getDefininingPoints() const override;
    Json toAIAnalysisFormat() const override;
    std::string getAIDescription() const override;
};

class OvalAnnotation : public Annotation {
public:
    MarkRect boundingRect;
    std::optional<double> expectedRadius;

    OvalAnnotation(std::string id, AnnotationPaint paint, MarkRect boundingRect,
                   AnnotationType type)
        : Annotation(std::move(id), paint, type), boundingRect(boundingRect) {}

    static std::shared_ptr<OvalAnnotation> fromJson(const Json& json);
    Json toJson() const override;

    std::vector<MarkPoint> toAbsoluteCoordinates(const MarkSize& size) const override;
    MarkRect getBoundingBox() const override;
    std::vector<MarkPoint> getDefininingPoints() const override;
    Json toAIAnalysisFormat() const override;
    std::string getAIDescription() const override;
};

class FreeformAnnotation : public Annotation {
public:
    std::vector<MarkPoint> points;
    bool isClosed = false;
    std::optional<double> expectedPerimeter;
    std::optional<double> expectedArea;

    FreeformAnnotation(std::string id, AnnotationPaint paint, std::vector<MarkPoint> points,
                       AnnotationType type)
        : Annotation(std::move(id), paint, type), points(std::move(points)) {}

    static std::shared_ptr<FreeformAnnotation> fromJson(const Json& json);
    Json toJson() const override;

    std::vector<MarkPoint> toAbsoluteCoordinates(const MarkSize& size) const override;
    MarkRect getBoundingBox() const override;
    std::vector<MarkPoint> getDefininingPoints() const override;
    Json toAIAnalysisFormat() const override;
    std::string getAIDescription() const override;

private:
    // In fractions squared; 0 when open or with at most 2 points.
    double calculateArea() const;
    // In fractions; closes back to the first point when closed with 3 or more points.
    double calculatePerimeter() const;
};

}  // namespace vondi
