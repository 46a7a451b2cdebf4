#pragma once

// Provenance of a line item's quantity: the measurement that produced it, how
// it was worked out, and where in the sources it was taken. Plain value
// records, not derived from the record bases.

#include "vondi_common/models/optional_box.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class JsonTextWriter;

// What kind of source an anchor points into.
class SourceAnchorKind {
public:
    enum Value : std::uint8_t {
        pdfAnnotation,
        pdfPage,
        assessmentImageAnnotation,
        cadEntitySet,
        cadQuery,
        bimElementSet,
        bimQuery,
        documentRegion,
    };

    constexpr SourceAnchorKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "pdf_annotation", "pdf_page", …
    std::string_view wireText() const;
    // "pdfAnnotation", "pdfPage", …
    std::string_view name() const;
    Json toJson() const;

    // Exact match of the wire text (no case folding); anything else gives none.
    static std::optional<SourceAnchorKind> fromString(std::string_view text);
    // As fromString for a JSON text; none for every other JSON value.
    static std::optional<SourceAnchorKind> maybeFromJson(const Json& value);
    static const std::array<SourceAnchorKind, 8>& values();

private:
    Value v_;
};

// A pointer into a source: a mark on a page or photo, a page, CAD entities or
// query, BIM elements or query, or a document region.
struct SourceAnchor {
    std::string id;
    std::string identityKey;
    std::optional<SourceAnchorKind> kind;
    OptionalBox<std::string> sourceContentHash;
    std::optional<std::string> fileId;
    OptionalBox<std::string> fileName;
    std::optional<std::string> pageId;
    OptionalBox<std::string> imageId;
    std::optional<std::string> annotationId;
    std::optional<std::int64_t> pageNumber;
    std::vector<double> normalizedBounds;
    std::optional<std::int64_t> cadSheetNumber;
    OptionalBox<std::string> cadSheetName;
    std::vector<std::string> cadEntityIds;
    std::vector<std::string> cadLayers;
    std::vector<std::string> bimGlobalIds;
    OptionalBox<std::string> normalizedQuery;
    OptionalBox<std::string> queryFingerprint;
    std::optional<std::string> colour;
    OptionalBox<std::string> layer;
    OptionalBox<std::string> origin;

    SourceAnchor() noexcept;
    explicit SourceAnchor(std::string id, std::string identityKey = {})
        : id(std::move(id)), identityKey(std::move(identityKey)) {}

    // Flat ids ("fileId", "pageId", …) win over the nested objects
    // ("assessmentFile", "pdfPage", …), which are read when a flat id is absent.
    static SourceAnchor fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static SourceAnchor fromTape(const JsonTapeValue& json);
    // The nested form only: file, page, photo and mark as objects holding "id".
    Json toJson() const;
    // The same bytes as toJson().dump(), without the tree.
    void writeJson(JsonTextWriter& writer) const;

    bool operator==(const SourceAnchor&) const noexcept(false);
};

// One step of a quantity's calculation; group steps hold sub-steps.
struct QuantityStep {
    std::string kind;
    std::optional<std::string> op;
    std::optional<std::string> ref;
    std::optional<std::string> label;
    std::optional<std::string> unit;
    std::optional<std::string> tier;
    std::optional<double> value;
    std::optional<double> running;
    std::vector<QuantityStep> steps;

    QuantityStep() noexcept;
    explicit QuantityStep(std::string kind) : kind(std::move(kind)) {}

    static QuantityStep fromJson(const Json& json);
    Json toJson() const;
    void writeJson(JsonTextWriter& writer) const;
    // Null gives no steps; an array gives one step per object element (others
    // skipped); any other value raises TypeError.
    static std::vector<QuantityStep> listFromJson(const Json& value);

    bool operator==(const QuantityStep&) const noexcept(false);
};

// One measured or derived quantity with its method, rule, steps, anchors and
// the measurements it was derived from.
struct AssessmentMeasurement {
    std::string id;
    OptionalBox<std::string> identityKey;
    std::string label;
    double value = 0;
    std::string unit;
    std::optional<std::string> method;
    OptionalBox<std::string> measuredBy;
    std::optional<std::int64_t> confidence;
    std::optional<std::string> tier;
    OptionalBox<std::string> basis;
    OptionalBox<std::string> gap;
    OptionalBox<std::string> formula;
    OptionalBox<std::string> clause;
    OptionalBox<std::string> contextFact;
    std::vector<QuantityStep> steps;
    std::vector<SourceAnchor> sourceAnchors;
    std::vector<std::string> derivedFromUIDs;
    std::vector<AssessmentMeasurement> derivedFrom;

    AssessmentMeasurement() noexcept;
    explicit AssessmentMeasurement(std::string id, std::string label = {}, double value = 0, std::string unit = {})
        : id(std::move(id)), label(std::move(label)), value(value), unit(std::move(unit)) {}

    static AssessmentMeasurement fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static AssessmentMeasurement fromTape(const JsonTapeValue& json);
    Json toJson() const;
    void writeJson(JsonTextWriter& writer) const;

    // This measurement and everything it derives from, depth first, each
    // before its sources; a non-empty id appears once (empty ids never merge).
    std::vector<AssessmentMeasurement> chain() const;

    bool operator==(const AssessmentMeasurement&) const noexcept(false);
};

// A flat reference from a line item to one anchored mark, sent in payloads.
struct MeasurementRef {
    std::string annotationId;
    std::optional<std::string> label;
    std::optional<std::string> resultId;
    std::optional<std::string> source;
    std::optional<std::string> pageId;
    std::optional<std::int64_t> pageNumber;
    std::optional<std::string> fileId;
    std::optional<std::string> imageId;
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<SourceAnchor> sourceAnchor;
    std::optional<std::string> colour;
    std::optional<std::string> layer;
    std::optional<std::string> origin;

    explicit MeasurementRef(std::string annotationId) : annotationId(std::move(annotationId)) {}

    // Flat keys, unlike SourceAnchor::toJson.
    Json toJson() const;

    bool operator==(const MeasurementRef&) const noexcept(false);
};

// A review finding on a line item, such as a lump sum not split into resources.
struct LineItemFinding {
    std::string type;
    std::vector<std::string> madeOf;
    std::optional<std::string> note;

    LineItemFinding() noexcept;
    explicit LineItemFinding(std::string type) : type(std::move(type)) {}

    static LineItemFinding fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const LineItemFinding&) const noexcept(false);
};

// The link of a planned row to the measurements that give its quantity.
struct LineItemLink {
    std::string plannedRowUid;
    std::vector<std::string> measurementUids;
    std::optional<std::string> measurementLabel;

    LineItemLink() noexcept;
    explicit LineItemLink(std::string plannedRowUid, std::vector<std::string> measurementUids = {})
        : plannedRowUid(std::move(plannedRowUid)), measurementUids(std::move(measurementUids)) {}

    static LineItemLink fromJson(const Json& json);
    // "measurementUids" is written even when empty.
    Json toJson() const;

    bool operator==(const LineItemLink&) const noexcept(false);
};

}  // namespace vondi
