#pragma once

// Filing a drawing mark into line items: the request and the service's reply.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class MarkFilingMode {
public:
    enum Value : std::uint8_t { likeSibling, intoItem, newItem };
    constexpr MarkFilingMode(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "like_sibling", "into_item", "new_item".
    std::string_view wireText() const;

private:
    Value v_;
};

class MarkPlacement {
public:
    enum Value : std::uint8_t { centre, edge };
    constexpr MarkPlacement(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view wireText() const;
    // "Centre line", "Edge to edge".
    std::string_view label() const;

private:
    Value v_;
};

class MarkKind {
public:
    enum Value : std::uint8_t { wall, member, footing, opening, slab, pipe, fixture, fitting };
    constexpr MarkKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view wireText() const;
    // "Wall", "Framing", ..., "Window / door", ...
    std::string_view label() const;
    // The placement the filing card sets when the kind is chosen.
    MarkPlacement defaultPlacement() const;

private:
    Value v_;
};

// How one mark is to be filed; the mode says which targets are used.
struct MarkFiling {
    MarkFilingMode mode = MarkFilingMode::intoItem;
    std::optional<std::string> siblingId;
    std::optional<std::string> lineItemId;
    std::optional<std::string> name;
    std::optional<std::string> parentId;
    std::optional<std::string> unit;
    std::optional<MarkKind> kind;
    // Section width and height in millimetres.
    std::optional<double> width;
    std::optional<double> height;
    std::optional<MarkPlacement> placement;

    // The request body: "mode", the mode's targets (null when unset),
    // "component" when a kind, width or height is set, "placement" when set.
    vondi::Json toJson() const;

    // The same component filed into one existing line item.
    MarkFiling intoItem(std::string id) const;
    // "<target> · 90 mm · 2.40 m · Centre line": the target always first,
    // then the parts that are set.
    std::string describe(std::string_view targetName) const;
    // The targets the mode needs are all set and non-empty.
    bool isComplete() const;
};

// The measurement of a filed mark.
struct MarkReading {
    double value = 0;
    std::string unit;

    // "value" must be a number (missing fails); "unit" defaults to "".
    static MarkReading fromJson(const vondi::Json& json);
};

struct MarkFilingRow {
    std::string lineItemName;
    std::string item;
    std::string unit;
    std::optional<std::string> formula;
    std::optional<double> value;
    std::optional<std::string> pending;
    std::vector<std::string> heightWritten;

    static MarkFilingRow fromJson(const vondi::Json& json);
};

struct MarkFilingRemoved {
    std::string item;
    double value = 0;
    std::string unit;
    std::vector<std::string> lineItemNames;

    static MarkFilingRemoved fromJson(const vondi::Json& json);
};

// What a filing (or its preview) did.
struct MarkFilingResult {
    std::string message;
    std::optional<MarkReading> reading;
    std::vector<std::string> lineItemIds;
    std::vector<MarkFilingRow> rows;
    std::vector<MarkFilingRemoved> removed;
    std::vector<std::string> notes;

    // A value of the wrong type anywhere fails the whole read.
    static MarkFilingResult fromJson(const vondi::Json& json);
};

// A filing kept for the next marks drawn, with its target's name.
struct ArmedFiling {
    MarkFiling filing;
    std::string targetName;

    // Shown on the viewer's armed-filing chip.
    std::string description() const { return filing.describe(targetName); }
};

// What the filing card hands back after a filing succeeded.
struct MarkFilingOutcome {
    MarkFilingResult result;
    MarkFiling filing;
    std::string targetName;
    // Keep filing the next marks the same way.
    bool keep = false;

    // After a new item was made, later marks go into it rather than making another.
    MarkFiling repeated() const;
    ArmedFiling armed() const { return ArmedFiling{repeated(), targetName}; }
};

// The instruction sent to the agent to file one mark.
std::string describeMarkFilingForOxa(std::string_view markId, const std::vector<std::string>& linkedNames,
                                     std::string_view label, const std::optional<MarkReading>& reading);

// Why no line item counts a mark yet.
class UncountedReason {
public:
    enum Value : std::uint8_t { linkedToNothing, headingsOnly, leavesLocked };
    constexpr UncountedReason(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view wireText() const;
    std::string_view label() const;
    // "UncountedReason.linkedToNothing".
    std::string toString() const;
    // None for any other text.
    static std::optional<UncountedReason> fromWire(std::string_view wire);

private:
    Value v_;
};

// The filing string lists: null or absent gives an empty list; anything but a
// list of texts fails with TypeError.
std::vector<std::string> markFilingStrings(const vondi::Json& map, std::string_view key);

}  // namespace quillory
