#pragma once

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The kind of a line: the estimating kinds (materials, labour, ...) and the
// project-management kinds, since line items also serve as tasks. The wire
// text of each value is its name.
class LineItemType {
public:
    enum Value : std::uint8_t {
        SOQ,
        MATERIAL,
        PRODUCT,
        LABOUR,
        EQUIPMENT,
        SUBCONTRACT,
        OVERHEAD,
        SITESERVICE,
        GROUP,
        EPIC,
        SPRINT,
        STORY,
        TASK,
        BUG,
        FEATURE,
        MILESTONE,
    };

    constexpr LineItemType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const { return wireText(); }
    // The display label: "SOQ", "Material", ..., "Site Service", ..., "Milestone".
    std::string_view label() const;
    Json toJson() const { return std::string(wireText()); }
    // "LineItemType.MATERIAL"
    std::string toString() const;

    // The nine kinds that price work (SOQ to GROUP).
    bool isEstimating() const;
    // Kinds that hold other agile work: EPIC, SPRINT, STORY, FEATURE, MILESTONE.
    bool isAgileContainer() const;

    // Upper-cased and matched against the names; none or no match gives MATERIAL. No trimming.
    static LineItemType fromString(const std::optional<std::string>& text);
    static const std::array<LineItemType, 16>& values();

private:
    Value v_;
};

// The cost category of a line or a cost code. Wire texts match exactly, case included.
class CostType {
public:
    enum Value : std::uint8_t { labour, materials, subcontract, plant, overhead };

    constexpr CostType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // The wire text: "LABOUR", "MATERIALS", ...
    std::string_view value() const;
    std::string_view wireText() const { return value(); }
    // "Labour", "Materials", ...
    std::string_view label() const;
    // "labour", "materials", ...
    std::string_view name() const;
    Json toJson() const { return std::string(value()); }
    // "CostType.plant"
    std::string toString() const;

    // The value's text form, trimmed, matched exactly; null, empty text or no match gives none.
    static std::optional<CostType> maybeFromJson(const Json& value);
    // maybeFromJson of a JSON text.
    static std::optional<CostType> maybeFromText(std::string_view text);
    // As maybeFromJson, but no match raises FormatException "Unsupported cost type: <value>".
    static CostType fromJson(const Json& value);
    static const std::array<CostType, 5>& values();

private:
    Value v_;
};

// The agent's structured explanation of a line, shown as bullets. Its keys
// are snake case, unlike the line item around it. It has no writer.
struct LineItemFacts {
    std::vector<std::string> why;
    std::vector<std::string> how;
    std::vector<std::string> assumptions;
    std::string quantityFormula;
    std::string rateBasis;  // may hold several lines
    std::string wastage;
    std::vector<std::string> inclusions;
    std::vector<std::string> exclusions;
    std::vector<std::string> notes;
    std::optional<DateTime> explainedAt;
    std::string factsHash;
    std::string currentBasisHash;
    bool isStale = false;
    bool explanationOnly = false;

    LineItemFacts() = default;
    LineItemFacts(std::vector<std::string> why, std::vector<std::string> how, std::vector<std::string> assumptions,
                  std::string quantityFormula, std::string rateBasis, std::string wastage,
                  std::vector<std::string> inclusions, std::vector<std::string> exclusions,
                  std::vector<std::string> notes, std::optional<DateTime> explainedAt, std::string factsHash,
                  std::string currentBasisHash, bool isStale, bool explanationOnly);

    // Facts when the value is a JSON object, otherwise none. Wrong-kind members still raise TypeError.
    static std::optional<LineItemFacts> tryFromJson(const Json& value);
    // Wrong-kind text or boolean members raise TypeError.
    static LineItemFacts fromJson(const Json& json);
    // A text is one bullet, a list its text elements; trimmed, empty ones dropped.
    static std::vector<std::string> bulletsFromJson(const Json& value);

    // The rate basis split at line feeds, trimmed, empty lines dropped.
    std::vector<std::string> rateBasisLines() const;

    bool operator==(const LineItemFacts&) const = default;
};

namespace detail {
// A JSON value as text: a string as itself, null as "null", anything else as its JSON form.
std::string jsonTextForm(const Json& value);
}  // namespace detail

}  // namespace vondi
