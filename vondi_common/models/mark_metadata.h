#pragma once

// Readers of three more kinds of mark metadata: snap evidence ("snap"),
// symbol-count numbering ("countIndex") and framed-run member lengths
// ("memberLengthMM").

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// How one point of a mark snapped. Travels as its name.
class SnapKind {
public:
    enum Value : std::uint8_t { vertex, edge, none };

    constexpr SnapKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "vertex", "edge", "none".
    std::string_view wireText() const;
    std::string_view name() const { return wireText(); }
    Json toJson() const { return std::string(wireText()); }
    // "SnapKind.vertex", …
    std::string toString() const;

    // "vertex" and "edge" give their values; anything else, none included, gives none.
    static SnapKind fromString(const std::optional<std::string>& text);
    static const std::array<SnapKind, 3>& values();

private:
    Value v_;
};

// A printed dimension found on the drawing beside a snapped edge.
struct PrintedDimensionConfirmation {
    std::string text;
    double printedMM = 0;
    double measuredMM = 0;
    double deltaMM = 0;
    bool agrees = false;

    static PrintedDimensionConfirmation fromJson(const Json& json);
    // All five keys: "text", "printedMM", "measuredMM", "deltaMM", "agrees".
    Json toJson() const;
};

// One snapped edge: from point index to point index, its measured length.
struct SnappedMeasurementEdge {
    std::int64_t from = 0;
    std::int64_t to = 0;
    double lengthMM = 0;
    std::optional<PrintedDimensionConfirmation> confirmation;

    static SnappedMeasurementEdge fromJson(const Json& json);
};

// The snap evidence of a mark.
struct AnnotationSnapRecord {
    std::optional<std::string> source;
    std::vector<SnapKind> kinds;
    std::vector<SnappedMeasurementEdge> edges;

    // None unless the value is an object; wrong types inside raise TypeError.
    static std::optional<AnnotationSnapRecord> fromMetadataValue(const Json& value);
    bool hasAgreeingEdge() const;
    // The confirmation of the first edge that starts at the index (which may have none).
    std::optional<PrintedDimensionConfirmation> confirmationForEdgeFrom(std::int64_t index) const;
};

// The snap evidence under the mark's metadata "snap".
std::optional<AnnotationSnapRecord> annotationSnapRecord(const Annotation& mark);

// The 1-based number of a symbol-count mark ("type" "symbolCount"); none for
// other marks or an index that is not a number or a text holding an integer.
std::optional<std::int64_t> annotationCountIndex(const Json& metadata);

// A framed-run member's "memberLengthMM" when it is a number, else 0.
double memberLengthMM(const Json& metadata);
// The sum of the members' lengths; 0 for none.
double framedRunLengthMM(const std::vector<Json>& members);

}  // namespace vondi
