#include "vondi_common/models/line_item_type.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

namespace vondi {

namespace detail {

std::string jsonTextForm(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace detail

namespace {

constexpr std::array<std::string_view, 16> kLineItemTypeNames = {
    "SOQ",      "MATERIAL", "PRODUCT", "LABOUR", "EQUIPMENT", "SUBCONTRACT", "OVERHEAD", "SITESERVICE",
    "GROUP",    "EPIC",     "SPRINT",  "STORY",  "TASK",      "BUG",         "FEATURE",  "MILESTONE",
};

struct CostTypeNames {
    std::string_view value;
    std::string_view label;
    std::string_view name;
};

constexpr std::array<CostTypeNames, 5> kCostTypeNames = {{
    {"LABOUR", "Labour", "labour"},
    {"MATERIALS", "Materials", "materials"},
    {"SUBCONTRACT", "Subcontract", "subcontract"},
    {"PLANT", "Plant", "plant"},
    {"OVERHEAD", "Overhead", "overhead"},
}};

std::optional<CostType> matchCostTypeText(std::string_view text) {
    // Matched as it stands before it is trimmed: the names have no blanks,
    // and trimming costs more than the match.
    for (CostType type : CostType::values()) {
        if (type.value() == text) return type;
    }
    const std::string_view trimmed = trimWhitespace(text);
    if (trimmed.size() == text.size()) return std::nullopt;
    for (CostType type : CostType::values()) {
        if (type.value() == trimmed) return type;
    }
    return std::nullopt;
}

std::optional<CostType> matchCostType(const Json& value) {
    if (value.is_null()) return std::nullopt;
    // A text is matched in place.
    if (value.is_string()) return matchCostTypeText(value.get_ref<const std::string&>());
    return matchCostTypeText(detail::jsonTextForm(value));
}

std::vector<std::string> bulletsAt(const Json& json, const char* key) {
    const Json* value = presentMember(json, key);
    return value ? LineItemFacts::bulletsFromJson(*value) : std::vector<std::string>{};
}

std::string textAt(const Json& json, const char* key) { return optionalText(json, key).value_or(std::string{}); }

}  // namespace

// LineItemType

std::string_view LineItemType::wireText() const { return kLineItemTypeNames[v_]; }

std::string_view LineItemType::label() const {
    static constexpr std::string_view kLabels[] = {"SOQ",   "Material", "Product", "Labour",   "Equipment", "Subcontract",
                                                   "Overhead", "Site Service", "Group", "Epic", "Sprint", "Story",
                                                   "Task",  "Bug",      "Feature", "Milestone"};
    return kLabels[v_];
}

std::string LineItemType::toString() const { return "LineItemType." + std::string(wireText()); }

bool LineItemType::isEstimating() const { return v_ <= GROUP; }

bool LineItemType::isAgileContainer() const {
    switch (v_) {
        case EPIC:
        case SPRINT:
        case STORY:
        case FEATURE:
        case MILESTONE: return true;
        default: return false;
    }
}

LineItemType LineItemType::fromString(const std::optional<std::string>& text) {
    if (!text) return MATERIAL;
    const std::string upper = upperCaseForMatching(*text);
    for (LineItemType type : values()) {
        if (type.wireText() == upper) return type;
    }
    return MATERIAL;
}

const std::array<LineItemType, 16>& LineItemType::values() {
    static const std::array<LineItemType, 16> all = {SOQ,      MATERIAL, PRODUCT, LABOUR, EQUIPMENT, SUBCONTRACT,
                                                     OVERHEAD, SITESERVICE, GROUP, EPIC,   SPRINT,    STORY,
                                                     TASK,     BUG,      FEATURE, MILESTONE};
    return all;
}

// CostType

std::string_view CostType::value() const { return kCostTypeNames[v_].value; }

std::string_view CostType::label() const { return kCostTypeNames[v_].label; }

std::string_view CostType::name() const { return kCostTypeNames[v_].name; }

std::string CostType::toString() const { return "CostType." + std::string(name()); }

std::optional<CostType> CostType::maybeFromJson(const Json& value) { return matchCostType(value); }

std::optional<CostType> CostType::maybeFromText(std::string_view text) { return matchCostTypeText(text); }

CostType CostType::fromJson(const Json& value) {
    if (auto type = matchCostType(value)) return *type;
    throw FormatException("Unsupported cost type: " + detail::jsonTextForm(value));
}

const std::array<CostType, 5>& CostType::values() {
    static const std::array<CostType, 5> all = {labour, materials, subcontract, plant, overhead};
    return all;
}

// LineItemFacts

LineItemFacts::LineItemFacts(std::vector<std::string> why, std::vector<std::string> how,
                             std::vector<std::string> assumptions, std::string quantityFormula, std::string rateBasis,
                             std::string wastage, std::vector<std::string> inclusions,
                             std::vector<std::string> exclusions, std::vector<std::string> notes,
                             std::optional<DateTime> explainedAt, std::string factsHash, std::string currentBasisHash,
                             bool isStale, bool explanationOnly)
    : why(std::move(why)),
      how(std::move(how)),
      assumptions(std::move(assumptions)),
      quantityFormula(std::move(quantityFormula)),
      rateBasis(std::move(rateBasis)),
      wastage(std::move(wastage)),
      inclusions(std::move(inclusions)),
      exclusions(std::move(exclusions)),
      notes(std::move(notes)),
      explainedAt(explainedAt),
      factsHash(std::move(factsHash)),
      currentBasisHash(std::move(currentBasisHash)),
      isStale(isStale),
      explanationOnly(explanationOnly) {}

std::optional<LineItemFacts> LineItemFacts::tryFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return fromJson(value);
}

LineItemFacts LineItemFacts::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    LineItemFacts facts;
    facts.why = bulletsAt(json, "why");
    facts.how = bulletsAt(json, "how");
    facts.assumptions = bulletsAt(json, presentMember(json, "assumptions") ? "assumptions" : "assumption");
    facts.quantityFormula = textAt(json, "quantity_formula");
    facts.rateBasis = textAt(json, "rate_basis");
    facts.wastage = textAt(json, "wastage");
    facts.inclusions = bulletsAt(json, "inclusions");
    facts.exclusions = bulletsAt(json, "exclusions");
    facts.notes = bulletsAt(json, "notes");
    if (auto text = optionalText(json, "explained_at")) facts.explainedAt = DateTime::tryParse(*text);
    facts.factsHash = textAt(json, "facts_hash");
    facts.currentBasisHash = textAt(json, "current_basis_hash");
    facts.isStale = optionalBool(json, "is_stale").value_or(false);
    facts.explanationOnly = optionalBool(json, "explanation_only").value_or(false);
    return facts;
}

std::vector<std::string> LineItemFacts::bulletsFromJson(const Json& value) {
    std::vector<std::string> bullets;
    auto add = [&](const Json& element) {
        if (!element.is_string()) return;
        auto trimmed = trimWhitespace(element.get_ref<const std::string&>());
        if (!trimmed.empty()) bullets.emplace_back(trimmed);
    };
    if (value.is_string()) {
        add(value);
    } else if (value.is_array()) {
        for (const Json& element : value) add(element);
    }
    return bullets;
}

std::vector<std::string> LineItemFacts::rateBasisLines() const {
    std::vector<std::string> lines;
    std::string_view rest = rateBasis;
    while (true) {
        const std::size_t end = rest.find('\n');
        auto line = trimWhitespace(rest.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace vondi
