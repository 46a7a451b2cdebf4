#pragma once

// The take-off schedule of a drawing file, the component facts it carries,
// take-off types and filed components, and the small values that component
// edits and wall filings send.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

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
};

struct TakeoffComponentNature {
    std::string element;
    std::string side;
    std::string from;
    std::string to;

    static TakeoffComponentNature fromJson(const vondi::Json& json);
    // {"element", "side", "from", "to"}, empty texts included.
    vondi::Json toJson() const;
};

struct TakeoffComponentFrame {
    double widthMm = 0;
    double heightMm = 0;
    double depthMm = 0;
    std::int64_t panels = 0;
    std::string frameLayer;
};

struct TakeoffComponentSection {
    double widthMm = 0;
    double depthMm = 0;
    std::string basis;
    std::vector<TakeoffSectionLayer> layers;

    static TakeoffComponentSection fromJson(const vondi::Json& json);
};

struct TakeoffComponentFacts {
    std::string kind;
    std::string mark;
    std::optional<TakeoffComponentSection> section;
    std::optional<TakeoffComponentNature> nature;

    static TakeoffComponentFacts fromJson(const vondi::Json& json);
};

struct TakeoffScheduleMark {
    std::string id;
    std::int64_t page = 0;
    std::string name;
    double value = 0;
    std::string unit;
    std::string componentId;
    std::vector<std::string> lineItemIds;
    std::optional<TakeoffComponentFacts> component;

    static TakeoffScheduleMark fromJson(const vondi::Json& json);
};

struct TakeoffScheduleTotal {
    std::string unit;
    double value = 0;
};

struct TakeoffScheduleLayer {
    std::string name;
    std::string colour;
    std::vector<TakeoffScheduleMark> marks;
    std::vector<TakeoffScheduleTotal> totals;

    static TakeoffScheduleLayer fromJson(const vondi::Json& json);
};

struct TakeoffSchedule {
    std::vector<TakeoffScheduleLayer> layers;
    std::vector<std::int64_t> pages;
    std::int64_t marks = 0;
    std::int64_t disputed = 0;
    std::int64_t repeated = 0;

    bool isEmpty() const { return marks == 0; }
    static TakeoffSchedule fromJson(const vondi::Json& json);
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

    // "name" and "shape" are required texts.
    static TakeoffType fromJson(const vondi::Json& json);
};

struct FiledComponent {
    std::string key;
    std::string componentId;
    std::string name;
    std::string annotationId;

    // "key", "componentId" and "name" are required texts.
    static FiledComponent fromJson(const vondi::Json& json);
};

// What a wall filing sends is the nature the schedule reads.
using WallNature = TakeoffComponentNature;

struct TwinFaceOpening {
    double areaM2 = 0;

    // The objects of a list that carry a numeric "areaM2"; anything else gives none.
    static std::vector<TwinFaceOpening> listFromEvent(const vondi::Json& value);
};

}  // namespace quillory
