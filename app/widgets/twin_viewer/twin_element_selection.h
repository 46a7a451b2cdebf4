#pragma once

// What the 3D model page reports about its elements, decoded from the page's
// message objects. A member of the wrong JSON type fails the whole message:
// the part readers throw (vondi::TypeError, FormatException for a whole
// number out of range; TwinEditable and TwinEditableFigure too, for a
// wrong-typed member they keep), and the message readers (the selection, the
// summary, the edit request and the geometry edit) catch that and give none.
// Lists of texts keep only their text elements, and anything that is not a
// list reads as an empty list. Flags are true only for the JSON true.

#include "app/models/takeoff_records.h"
#include "app/services/api/assessment_files_api.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class TwinFigureTier { grounded, inferred, assumed };

// A figure the page shows for an element, with how firmly it is known.
struct TwinFigure {
    std::string term;
    std::string value;
    TwinFigureTier tier = TwinFigureTier::grounded;

    static std::vector<TwinFigure> listFromEvent(const vondi::Json& value);
    bool operator==(const TwinFigure&) const = default;
};

enum class TwinEditableField { length, height, area, count };

// The field of that wire name.
std::optional<TwinEditableField> twinEditableFieldNamed(std::string_view name);

// An object read as a line's edit lock; anything else none.
std::optional<vondi::LineItemEditState> twinEditStateOf(const vondi::Json& value);

struct TwinEditableFigure {
    TwinEditableField field = TwinEditableField::length;
    double value = 0;
    std::optional<std::string> measurementId;
    std::optional<std::string> label;
    std::optional<std::string> unit;
    std::optional<vondi::LineItemEditState> editState;

    bool isMeasured() const { return measurementId && !measurementId->empty(); }
    // None unless an object whose "field" names a field and whose "value" is a number.
    static std::optional<TwinEditableFigure> fromEvent(const vondi::Json& value);
    bool operator==(const TwinEditableFigure&) const = default;
};

// What the user may change of an element from the model.
struct TwinEditable {
    std::vector<TwinEditableFigure> figures;

    // None for a non-object, or one with neither figures nor a known field name.
    static std::optional<TwinEditable> fromEvent(const vondi::Json& value);
    bool operator==(const TwinEditable&) const = default;
};

// A drawing mark the element is measured by.
struct TwinElementMark {
    std::string markId;
    std::optional<std::string> name;
    std::optional<std::string> kind;
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<int64_t> page;
    std::vector<std::string> lineItemIds;

    // The objects of a list with a non-empty text "markId"; other entries are skipped.
    static std::vector<TwinElementMark> listFromEvent(const vondi::Json& value);
    std::string toString() const;
    bool operator==(const TwinElementMark&) const = default;
};

// An element's area above and below one storey plane, in square metres.
struct TwinPlaneSplit {
    std::string tag;
    std::optional<double> aboveM2;
    std::optional<double> belowM2;

    // The objects of a list whose "tag" is a text.
    static std::vector<TwinPlaneSplit> listFromEvent(const vondi::Json& value);
    std::string toString() const;
    bool operator==(const TwinPlaneSplit&) const = default;
};

// The element the user picked in the model.
class TwinElementSelection {
public:
    std::string guid;
    std::optional<std::string> name;
    std::optional<std::string> kind;
    std::optional<std::string> colour;
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<std::string> storey;
    bool wholeFrame = false;
    bool disputed = false;
    std::vector<std::string> assumed;
    std::vector<TwinFigure> figures;
    std::optional<TwinEditable> editable;
    std::optional<vondi::LineItemEditState> editState;
    std::vector<TwinElementMark> marks;
    std::optional<std::string> markId;
    std::optional<std::string> componentId;
    std::optional<std::string> fileId;
    std::optional<int64_t> page;
    std::vector<std::string> lineItemIds;
    std::vector<std::string> measurementIds;
    std::vector<std::string> materialNames;
    std::optional<std::string> focusLineItemId;
    std::optional<TwinFace> face;
    std::vector<TwinPlaneSplit> planes;

    // None unless "guid" is a non-empty text and every member reads.
    static std::optional<TwinElementSelection> fromEvent(const vondi::Json& value);

    // The name trimmed, or "element" when that leaves nothing.
    std::string displayName() const;
    std::string toString() const;

    // One element, whatever the page says of it now.
    bool operator==(const TwinElementSelection& other) const { return guid == other.guid; }
};

struct TwinModelSummary {
    int64_t elements = 0;
    int64_t provisional = 0;
    int64_t doubleReadings = 0;
    std::vector<TwinPlaneSplit> planes;

    static std::optional<TwinModelSummary> fromEvent(const vondi::Json& value);
    bool operator==(const TwinModelSummary&) const = default;
};

// The user asked to edit the element on its drawing.
struct TwinEditRequest {
    TwinElementSelection selection;
    std::string displayName;
    std::vector<TwinElementMark> marks;

    static TwinEditRequest of(const TwinElementSelection& selection);
    static std::optional<TwinEditRequest> fromEvent(const vondi::Json& value);
};

// A point in the page fractions (0 to 1) that drawing marks use.
struct TwinPagePoint {
    double x = 0;
    double y = 0;
    bool operator==(const TwinPagePoint&) const = default;
};

// The user reshaped the element's outline in plan.
struct TwinGeometryEdit {
    TwinElementSelection selection;
    std::vector<TwinPagePoint> points;
    double pageWidthMM = 0;
    double pageHeightMM = 0;

    static std::optional<TwinGeometryEdit> fromEvent(const vondi::Json& value);
};

// The line items staged to link to and unlink from an element.
class TwinPendingLinks {
public:
    TwinPendingLinks(std::vector<std::string> added, std::vector<std::string> removed);

    const std::vector<std::string>& added() const { return added_; }
    const std::vector<std::string>& removed() const { return removed_; }
    std::size_t hash() const;
    bool operator==(const TwinPendingLinks&) const = default;

private:
    std::vector<std::string> added_;
    std::vector<std::string> removed_;
};

}  // namespace quillory

template <>
struct std::hash<quillory::TwinElementSelection> {
    std::size_t operator()(const quillory::TwinElementSelection& s) const noexcept {
        return std::hash<std::string>{}(s.guid);
    }
};

template <>
struct std::hash<quillory::TwinPendingLinks> {
    std::size_t operator()(const quillory::TwinPendingLinks& links) const noexcept { return links.hash(); }
};
