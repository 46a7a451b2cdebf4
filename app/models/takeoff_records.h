#pragma once

// The take-off schedule of a drawing file, the component facts it carries,
// take-off types and filed components, and the small values that component
// edits and wall filings send.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class JsonElementSink;
}  // namespace vondi

namespace quillory {

// Every reader here is strict about types and lenient about absence: a
// missing or null key gives the field's default, a value of the wrong type
// fails the whole read with TypeError (FormatException for a number too
// large to be a whole number). Keys that are read and not kept are
// type-checked all the same.

// One material layer of a component section with its thickness.
struct TakeoffSectionLayer {
    std::string material;
    double thicknessMm = 0;
    std::string basis;
    std::string witness;
    std::string reason;
    std::string clauseKey;
    std::string citation;

    static TakeoffSectionLayer fromJson(const vondi::Json& json);
    // "material", "thickness_mm", "basis" always; the rest when not empty.
    vondi::Json toJson() const;

    bool operator==(const TakeoffSectionLayer&) const = default;
};

// The nature of a wall element, as sent.
struct TakeoffComponentNature {
    std::string element;
    std::string side;
    std::string from;
    std::string to;

    static TakeoffComponentNature fromJson(const vondi::Json& json);
    // {"element", "side", "from", "to"}, empty texts included.
    vondi::Json toJson() const;

    bool operator==(const TakeoffComponentNature&) const = default;
};

// Frame dimensions (millimetres) and panels of a component.
struct TakeoffComponentFrame {
    double widthMm = 0;
    double heightMm = 0;
    double depthMm = 0;
    std::int64_t panels = 0;
    std::string frameLayer;
    std::string basis;
    std::string witness;
    std::string reason;

    static TakeoffComponentFrame fromJson(const vondi::Json& json);

    bool operator==(const TakeoffComponentFrame&) const = default;
};

// Cross-section of a component, in millimetres. "basis" is "person" when a
// user entered the figures.
struct TakeoffComponentSection {
    double widthMm = 0;
    double depthMm = 0;
    double diameterMm = 0;
    std::string basis;
    std::string witness;
    std::string reason;
    // Elements of "layers" that are not objects are skipped, unlike every
    // other list of the schedule.
    std::vector<TakeoffSectionLayer> layers;

    static TakeoffComponentSection fromJson(const vondi::Json& json);

    bool operator==(const TakeoffComponentSection&) const = default;
};

// Vertical placement of a component, in millimetres.
struct TakeoffComponentZ {
    double baseMm = 0;
    double heightMm = 0;
    std::string basis;
    std::string witness;
    std::string reason;

    static TakeoffComponentZ fromJson(const vondi::Json& json);

    bool operator==(const TakeoffComponentZ&) const = default;
};

struct TakeoffComponentFacts {
    // Maps to a mark kind by its wire word ("wall", "member", ...).
    std::string kind;
    // The component's type mark; with the kind it names a component type.
    std::string mark;
    // Each is read only when its value is an object; anything else leaves it absent.
    std::optional<TakeoffComponentSection> section;
    std::optional<TakeoffComponentZ> z;
    std::optional<TakeoffComponentNature> nature;
    std::optional<TakeoffComponentFrame> frame;

    static TakeoffComponentFacts fromJson(const vondi::Json& json);

    bool operator==(const TakeoffComponentFacts&) const = default;
};

// Another mark that measures the same ground.
struct TakeoffRepeat {
    std::string id;
    std::string name;
    std::string layer;

    static TakeoffRepeat fromJson(const vondi::Json& json);

    bool operator==(const TakeoffRepeat&) const = default;
};

// A quantity the service derived from a mark.
struct TakeoffDerivedQuantity {
    std::string id;
    std::string item;
    double value = 0;
    std::string unit;
    // "measured", "derived", ...
    std::string tier;
    std::string clause;
    std::string contextFact;
    std::string basis;
    std::string gap;
    std::string formula;

    static TakeoffDerivedQuantity fromJson(const vondi::Json& json);
    // Where the quantity comes from, one line each: the non-empty formula,
    // clause, context fact and basis, then "Gap: " + gap; "" when all are empty.
    std::string provenance() const;

    bool operator==(const TakeoffDerivedQuantity&) const = default;
};

using TakeoffRing = std::vector<vondi::MarkPoint>;

struct TakeoffScheduleMark {
    std::string id;
    std::int64_t page = 0;
    std::string name;
    // The quantity as display text.
    std::string quantity;
    // The measured value.
    double value = 0;
    std::string unit;
    // The mark and the drawing under it do not agree, and why.
    bool disputed = false;
    std::string disputeReason;
    // The marks of one page with the same take-off name form one take-off.
    std::string takeoff;
    // The outline the drawing itself shows for the mark, coordinates as sent;
    // empty unless it has three points or more. Elements that are lists of two
    // entries or more give (first, second), both numbers or TypeError; other
    // elements are skipped; a non-list fails.
    TakeoffRing drawingRing;
    // Empty rings are kept: they hold their place in the list.
    std::vector<TakeoffRing> drawingHoles;
    double drawingAreaM2 = 0;
    std::string componentId;
    std::string componentUID;
    std::vector<std::string> lineItemIds;
    std::vector<TakeoffDerivedQuantity> derived;
    std::vector<TakeoffRepeat> repeats;
    std::optional<TakeoffComponentFacts> component;

    static TakeoffScheduleMark fromJson(const vondi::Json& json);

    // The component piece the mark belongs to: componentUID, else
    // componentId; empty for a mark of no piece.
    const std::string& pieceKey() const { return componentUID.empty() ? componentId : componentUID; }
    // Page, U+0000 and the trimmed, lower-cased take-off name; "" when the
    // name is blank. The NUL is part of the key: keep it a whole std::string.
    std::string takeoffKey() const;
    // The drawing shows an outline of its own for the mark.
    bool hasRivalOutline() const { return !drawingRing.empty(); }

    bool operator==(const TakeoffScheduleMark&) const = default;
};

// One total of a layer: the summed value of one unit.
struct TakeoffScheduleTotal {
    std::string unit;
    double value = 0;

    static TakeoffScheduleTotal fromJson(const vondi::Json& json);

    bool operator==(const TakeoffScheduleTotal&) const = default;
};

struct TakeoffScheduleLayer {
    std::string name;
    // A colour string, as sent.
    std::string colour;
    std::vector<TakeoffScheduleMark> marks;
    std::vector<TakeoffScheduleTotal> totals;

    static TakeoffScheduleLayer fromJson(const vondi::Json& json);
    // The marks grouped by take-off key, groups in the order they started; a
    // mark with an empty key is a group of its own. Pointers into marks.
    std::vector<std::vector<const TakeoffScheduleMark*>> takeoffs() const;

    bool operator==(const TakeoffScheduleLayer&) const = default;
};

// The service's tabulation of the marks measured on one drawing file.
struct TakeoffSchedule {
    std::vector<TakeoffScheduleLayer> layers;
    // The page numbers that carry marks; every element must be a number.
    std::vector<std::int64_t> pages;
    std::int64_t marks = 0;
    std::int64_t disputed = 0;
    std::int64_t repeated = 0;

    // The count alone decides, not the layers.
    bool isEmpty() const { return marks == 0; }
    static TakeoffSchedule fromJson(const vondi::Json& json);
    // fromJson(Json::parse(text, limits)) without a value tree of the layers:
    // they are read as the parser goes by. The same record, and the same
    // failure (a parse error first, then the readers' errors in their order).
    static TakeoffSchedule fromText(std::string_view text, const vondi::JsonLimits& limits = {});
    // fromText with the text parsed by `parse` (as HttpResponse::parseJsonWithList), so a
    // reply keeps the limits and the failure text every reply's JSON has. A text
    // nested at most 64 deep with at most 1,000 keys an object may be read without
    // `parse`, which must then take it as it is.
    using ParseWithList = vondi::Json (*)(std::string_view text, std::string_view key, vondi::JsonElementSink& sink,
                                          bool& listRead);
    static TakeoffSchedule fromText(std::string_view text, ParseWithList parse);

    // The queries walk all marks: layer by layer, each layer's marks in order.
    // Marks come back as pointers into this schedule (or to the mark given),
    // valid while both live unchanged.

    // The first mark with the id, or null.
    const TakeoffScheduleMark* markById(std::string_view id) const;
    // The mark, then every other piece of its component.
    std::vector<const TakeoffScheduleMark*> samePiece(const TakeoffScheduleMark& mark) const;
    // The line items fed by every mark with the id and the other pieces of
    // its component, each once, in first-seen order.
    std::vector<std::string> lineItemIdsForMark(std::string_view id) const;
    // The marks that feed the line item, then the other pieces of their components.
    std::vector<const TakeoffScheduleMark*> marksForLineItem(std::string_view lineItemId) const;

    bool operator==(const TakeoffSchedule&) const = default;

private:
    // The given marks as given (twice stays twice), then every other mark
    // whose id is not among theirs and whose piece key is, in all-marks
    // order. `slots`, when given, holds the sketch slot of every mark's key
    // in that order (0xFFFF for none), taken in the caller's own pass.
    std::vector<const TakeoffScheduleMark*> widened_(std::vector<const TakeoffScheduleMark*> given,
                                                     const std::vector<std::uint16_t>* slots = nullptr) const;
};

struct TakeoffType {
    std::string name;
    std::string shape;
    std::string lineItemId;
    std::string unit;
    std::int64_t marks = 0;
    std::string kind;
    std::string mark;
    double widthMM = 0;
    double heightMM = 0;

    // "name" and "shape" are required texts; "leaves", when given, a list of texts.
    static TakeoffType fromJson(const vondi::Json& json);
    // "Wall - W1 - 90 mm thick - 2400 mm high - 3 marks": the kind, mark and
    // sizes when given, the count of marks always.
    std::string summary() const;

    bool operator==(const TakeoffType&) const = default;
};

struct FiledComponent {
    std::string key;
    std::string componentId;
    std::string name;
    std::string annotationId;

    // "key", "componentId" and "name" are required texts.
    static FiledComponent fromJson(const vondi::Json& json);

    bool operator==(const FiledComponent&) const = default;
};

// What a wall filing sends is the nature the schedule reads.
using WallNature = TakeoffComponentNature;

// A window or door in a model element's face; lengths in metres.
struct TwinFaceOpening {
    double areaM2 = 0;
    std::string guid;
    std::string markId;
    std::string name;
    double widthM = 0;
    double heightM = 0;
    double sillM = 0;

    // The objects of a list that carry a numeric "areaM2"; anything else gives none.
    static std::vector<TwinFaceOpening> listFromEvent(const vondi::Json& value);
    bool operator==(const TwinFaceOpening&) const = default;
};

}  // namespace quillory
