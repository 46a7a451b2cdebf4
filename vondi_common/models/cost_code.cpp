/*
 * Reads and writes cost codes and code compliance records, and resolves free text to an entry of a
 * fixed catalogue of work categories. Cost codes can be read from a Json tree or a JSON tape, and
 * written to a tree or straight to a text writer; one template serves both sources and another
 * both targets, so the forms stay in step. Compliance records use the tree alone, with their
 * status and category matched against name tables. WorkCategory::lookup normalises its text and
 * searches two indexes that are built on first use and point into the catalogue.
 */
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/record_members.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/errors.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>

namespace vondi {

namespace {

// Any value's text form as a date; absent or unparseable gives none.
std::optional<DateTime> lenientDateTime(MemberRef member) {
    // An absent member ends here with none; anything else is turned into text first, so a value
    // that is not a string also gets a parse attempt instead of being refused for its type.
    const Json* value = presentMember(member);
    if (!value) return std::nullopt;
    return DateTime::tryParse(detail::jsonTextForm(*value));
}

// Indexed by the enum value, so the rows must stay in the order of the enumerators; each row pairs
// the wire text with the name used by toString.
constexpr std::array<WireName, 3> kComplianceStatusNames = {{
    {"COMPLIANT", "compliant"},
    {"NON_COMPLIANT", "nonCompliant"},
    {"REQUIRED", "required"},
}};

// The same rule holds here: row position is the enum value.
constexpr std::array<WireName, 2> kComplianceCategoryNames = {{
    {"GENERAL", "general"},
    {"SPECIFIC", "specific"},
}};

std::string lowerCased(std::string_view text) {
    // Plain ASCII (tokens nearly always are) lower-cases byte by byte; a NUL
    // goes the long way, which ends the text there.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
        // Plain char may be signed, in which case a byte such as 0xC3 would be negative and pass
        // the "< 0x80" test; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
    // Text that is not valid UTF-8 also takes the byte path, because g_utf8_strdown requires valid
    // input. There g_ascii_tolower changes A to Z and leaves all other bytes as they are.
    if (ascii || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string out(text);
        for (char& c : out) c = g_ascii_tolower(c);
        return out;
    }
    // GLib allocates the result, which may differ in byte length from the input, so it is copied
    // into a string and then released with g_free.
    gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lower);
    g_free(lower);
    return out;
}

}  // namespace

// CostCode

constexpr auto kCostCodeKeys = memberKeys({
    "id", "uid", "externalId", "generalLedgerAccount", "code", "description", "costType", "isTimeSheetCost",
    "active", "createdAt", "updatedAt"
});

namespace {

// None covers both an absent member and a value that CostType does not accept; readCostCode keeps
// none in either case and does not fall back to a default type.
std::optional<CostType> costCodeType(MemberRef member) {
    const Json* type = presentMember(member);
    return type ? CostType::maybeFromJson(*type) : std::nullopt;
}

// A text on the tape is matched in place, without its value.
std::optional<CostType> costCodeType(const TapeMemberRef& member) {
    if (member.value && member.value.isString()) return CostType::maybeFromText(member.value.text());
    // Absent members and values other than strings go through the Json overload above, so both
    // sources follow the same rules. The lambda is needed because costCodeType is overloaded and
    // its bare name could not be deduced as an argument.
    return withMember(member, [](MemberRef value) { return costCodeType(value); });
}

// J is Json or JsonTapeValue. The body sticks to calls that work for both, and overload resolution
// picks the matching costCodeType, so a change here affects fromJson and fromTape alike.
template <typename J>
CostCode readCostCode(const J& json) {
    requireObject(json);
    // Members are fetched through the key list kCostCodeKeys, which names every key looked up
    // below; a new member has to be added in both places.
    const auto in = recordMembers<kCostCodeKeys>(json);
    CostCode code;
    code.id = optionalText(in["id"]).value_or(std::string{});
    // The switch to "uid" depends on whether "id" is present, not on whether its text came out
    // empty. With {"uid": "c7"} the id becomes "c7"; with both given, "id" is used.
    if (!isPresent(in["id"])) code.id = optionalText(in["uid"]).value_or(std::string{});
    code.externalId = optionalText(in["externalId"]);
    code.generalLedgerAccount = optionalText(in["generalLedgerAccount"]);
    code.code = optionalText(in["code"]).value_or(std::string{});
    code.description = optionalText(in["description"]).value_or(std::string{});
    code.costType = costCodeType(in["costType"]);
    code.isTimeSheetCost = optionalBool(in["isTimeSheetCost"]).value_or(false);
    // The two flags default in opposite directions: a cost code that says nothing is active and is
    // not a time sheet cost.
    code.active = optionalBool(in["active"]).value_or(true);
    code.createdAt = withMember(in["createdAt"], lenientDateTime);
    code.updatedAt = withMember(in["updatedAt"], lenientDateTime);
    return code;
}

}  // namespace

CostCode CostCode::fromJson(const Json& json) { return readCostCode(json); }

CostCode CostCode::fromTape(const JsonTapeValue& json) { return readCostCode(json); }

namespace {

// W is TreeMembers or TextMembers. Both outputs get their members and order from this one list, so
// a member added here appears in toJson and writeJson together.
template <typename W>
void putCostCodeMembers(const CostCode& c, W& w) {
    w.put("id", c.id);
    w.putIfSet("externalId", c.externalId);
    w.put("code", c.code);
    // Unlike the optional texts, an unset cost type is still written, as empty text, so "costType"
    // is passed on for every cost code.
    w.put("costType", c.costType ? c.costType->value() : std::string_view());
    w.put("description", c.description);
    w.putIfSet("generalLedgerAccount", c.generalLedgerAccount);
    w.put("isTimeSheetCost", c.isTimeSheetCost);
    w.put("active", c.active);
    w.putTime("createdAt", c.createdAt);
    w.putTime("updatedAt", c.updatedAt);
}

}  // namespace

Json CostCode::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putCostCodeMembers(*this, w);
    return json;
}

// Streams the members without building a tree first. The object has to be opened before the first
// member is put and closed after the last.
void CostCode::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    TextMembers w(writer);
    putCostCodeMembers(*this, w);
    writer.endObject();
}

// ComplianceStatus

std::string_view ComplianceStatus::wireText() const { return kComplianceStatusNames[v_].wire; }

std::string_view ComplianceStatus::name() const { return kComplianceStatusNames[v_].name; }

std::string ComplianceStatus::toString() const { return "ComplianceStatus." + std::string(name()); }

// Matches wire texts, not names, after upper-casing: "non_compliant" gives nonCompliant, but
// "nonCompliant" becomes "NONCOMPLIANT", which no row holds, and so gives required. No text also
// gives required.
ComplianceStatus ComplianceStatus::fromString(const std::optional<std::string>& text) {
    if (!text) return required;
    const std::string upper = upperCaseForMatching(*text);
    for (ComplianceStatus status : values()) {
        if (status.wireText() == upper) return status;
    }
    return required;
}

const std::array<ComplianceStatus, 3>& ComplianceStatus::values() {
    static const std::array<ComplianceStatus, 3> all = {compliant, nonCompliant, required};
    return all;
}

// ComplianceCategory

std::string_view ComplianceCategory::wireText() const { return kComplianceCategoryNames[v_].wire; }

std::string_view ComplianceCategory::name() const { return kComplianceCategoryNames[v_].name; }

std::string ComplianceCategory::toString() const { return "ComplianceCategory." + std::string(name()); }

// Same matching as for the status, with general as the result for no text or an unknown one.
ComplianceCategory ComplianceCategory::fromString(const std::optional<std::string>& text) {
    if (!text) return general;
    const std::string upper = upperCaseForMatching(*text);
    for (ComplianceCategory category : values()) {
        if (category.wireText() == upper) return category;
    }
    return general;
}

const std::array<ComplianceCategory, 2>& ComplianceCategory::values() {
    static const std::array<ComplianceCategory, 2> all = {general, specific};
    return all;
}

// CodeCompliance

CodeCompliance CodeCompliance::fromJson(const Json& json) {
    requireObject(json);
    CodeCompliance compliance;
    compliance.id = optionalText(json, "id").value_or(std::string{});
    compliance.code = optionalText(json, "code").value_or(std::string{});
    compliance.description = optionalText(json, "description");
    // fromString is called when there is a text, so an absent category or status does not turn
    // into general or required. An unknown text still does, and the two cases can be told apart
    // afterwards.
    if (auto text = optionalText(json, "category")) compliance.category = ComplianceCategory::fromString(text);
    if (auto text = optionalText(json, "status")) compliance.status = ComplianceStatus::fromString(text);
    return compliance;
}

Json CodeCompliance::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["code"] = code;
    if (description) json["description"] = *description;
    if (category) json["category"] = category->toJson();
    if (status) json["status"] = status->toJson();
    return json;
}

// The id is not part of the map, though toJson writes it. Unset members are entered too, where
// toJson skips them.
AnyMap CodeCompliance::toMap() const {
    AnyMap map;
    map.set("code", code);
    map.set("description", description);
    map.set("category", category);
    map.set("status", status);
    return map;
}

// Unset members print as null, for example "CodeCompliance(code: B1, description: null, category:
// ComplianceCategory.general, status: null)".
std::string CodeCompliance::toString() const {
    return "CodeCompliance(code: " + code + ", description: " + description.value_or("null") +
           ", category: " + (category ? category->toString() : "null") +
           ", status: " + (status ? status->toString() : "null") + ")";
}

// WorkCategory

const std::vector<WorkCategory>& WorkCategory::values() {
    // Built once and constant from then on; lookup keeps and returns pointers to these elements,
    // so they must not move or change. Slugs are indexed as written and must already be in the
    // form normalizeToken yields, lower case with single inner hyphens. Aliases are normalised
    // when indexed.
    static const std::vector<WorkCategory> catalogue = {
        {"preliminaries", "Preliminaries & General", 'A', {"siteworks", "site-works", "p&g", "prelims"}},
        {"demolition", "Demolition & Strip-out", 'A', {"demo", "strip-out", "stripout"}},
        {"asbestos-hazmat", "Asbestos & Hazardous Material", 'A', {"asbestos", "hazmat"}},
        {"scaffolding", "Scaffolding & Access", 'A', {"scaffold"}},
        {"temporary-works", "Temporary Works, Propping & Shoring", 'A', {"propping", "shoring"}},
        {"haulage-disposal", "Haulage, Cartage & Disposal", 'A', {"haulage", "cartage", "disposal"}},
        {"earthworks", "Earthworks", 'B', {"earthwork"}},
        {"excavation", "Excavation & Trenching", 'B', {"excavate", "trenching"}},
        {"piling", "Piling & Ground Improvement", 'B', {"pile"}},
        {"retaining", "Retaining Structures", 'B', {"retaining-wall"}},
        {"drainage", "Drainage & Drainlaying", 'B', {"drainlaying", "drain"}},
        {"civil-external-works", "Civil & External Works", 'B', {"civil-works", "external-works", "pavement"}},
        {"landscaping", "Landscaping & Fencing", 'B', {"landscape", "fencing", "fence"}},
        {"concrete", "Concrete", 'C', {"concreting"}},
        {"formwork", "Formwork", 'C', {}},
        {"reinforcement", "Reinforcement", 'C', {"rebar", "reinforcing"}},
        {"masonry", "Masonry & Blockwork", 'C', {"blockwork", "brickwork", "bricklaying"}},
        {"structural-steel", "Structural Steel & Metalwork", 'C', {"steelwork", "metalwork"}},
        {"carpentry", "Carpentry & Framing", 'C', {"carpenter", "framing"}},
        {"roofing", "Roofing & Rainwater", 'D', {"roof", "rainwater"}},
        {"cladding", "Cladding & Facade", 'D', {"facade", "render"}},
        {"windows", "Windows & Glazing", 'D', {"glazing", "window"}},
        {"doors", "Doors & Hardware", 'D', {"door", "doorsets"}},
        {"waterproofing", "Waterproofing & Tanking", 'D', {"tanking", "waterproof"}},
        {"insulation", "Insulation", 'D', {"insulate"}},
        {"plumbing", "Plumbing", 'E', {"plumber"}},
        {"gasfitting", "Gasfitting", 'E', {"gas-fitting", "gasfitter", "gas"}},
        {"electrical", "Electrical", 'E', {"electrician", "electric", "sparky"}},
        {"mechanical-hvac", "Mechanical & HVAC", 'E', {"hvac", "mechanical", "ventilation"}},
        {"fire-services", "Fire Protection", 'E', {"fire-protection", "fire", "sprinkler"}},
        {"security-comms", "Security, Data & Communications", 'E', {"security", "comms", "data"}},
        {"lifts-conveyance", "Lifts & Conveyance", 'E', {"lifts", "lift", "elevators"}},
        {"solar-renewables", "Solar & Renewables", 'E', {"solar", "pv", "renewables"}},
        {"internal-finishes", "Internal Linings & Finishes", 'F', {"linings", "lining"}},
        {"tiling", "Tiling", 'F', {"tile", "tiler"}},
        {"flooring", "Floor Coverings", 'F', {"floor-covering", "floor"}},
        {"painting", "Painting & Decorating", 'F', {"painter", "decorating", "paint"}},
        {"joinery", "Joinery & Cabinetry", 'F', {"cabinetry"}},
        {"internal-fixtures", "Internal Fixtures & Fittings", 'F', {"fixtures", "fittings", "sanitaryware"}},
        {"cleaning", "Cleaning", 'G', {"clean"}},
        {"testing-commissioning", "Testing, Commissioning & Certification", 'G', {"commissioning", "testing"}},
        {"professional-services", "Professional & Consultant Services", 'G', {"consultant"}},
        {"make-safe", "Make-safe & Emergency Response", 'G', {"make-safe", "emergency"}},
        {"restoration", "Restoration & Remediation", 'G', {"remediation", "restore"}},
    };
    return catalogue;
}

// Gives the key form shared by the alias index and the queries. " Site__Works - " is trimmed and
// lower-cased to "site__works -", becomes "site-works-" in the loop and leaves as "site-works".
std::string WorkCategory::normalizeToken(std::string_view text) {
    // "_" and blanks become "-", and runs of "-" collapse to one.
    std::string token;
    for (char c : lowerCased(trimWhitespace(text))) {
        if (c == '_' || c == ' ') c = '-';
        // Tested after the replacement above, so mixed runs such as "_ -" collapse as well. One
        // leading or trailing hyphen can survive the loop and is cut off below.
        if (c == '-' && !token.empty() && token.back() == '-') continue;
        token.push_back(c);
    }
    const std::size_t begin = token.find_first_not_of('-');
    // Reached with nothing left but hyphens, or nothing at all: "--" and blank text both give an
    // empty token.
    if (begin == std::string::npos) return {};
    const std::size_t end = token.find_last_not_of('-');
    return token.substr(begin, end - begin + 1);
}

// The result points into the catalogue and is not the caller's to free; null means no match. Just
// slugs and aliases are indexed, not the longer display texts: "Fence" finds landscaping through
// an alias, while "Floor Coverings" becomes "floor-coverings" and finds nothing.
const WorkCategory* WorkCategory::lookup(std::string_view text) {
    using Index = std::unordered_map<std::string, const WorkCategory*>;
    static const Index bySlug = [] {
        Index index;
        // emplace keeps the first entry if a slug were repeated, the reverse of the alias index
        // below, where assignment lets the last one win.
        for (const WorkCategory& category : values()) index.emplace(std::string(category.slug), &category);
        return index;
    }();
    static const Index byAlias = [] {
        Index index;
        // Later categories win a shared token.
        for (const WorkCategory& category : values()) {
            for (std::string_view alias : category.aliases) index[normalizeToken(alias)] = &category;
        }
        return index;
    }();

    const std::string token = normalizeToken(text);
    if (token.empty()) return nullptr;
    // Slugs are searched before aliases, so a category's own slug cannot be taken over by another
    // category's alias.
    if (auto it = bySlug.find(token); it != bySlug.end()) return it->second;
    if (auto it = byAlias.find(token); it != byAlias.end()) return it->second;
    return nullptr;
}

}  // namespace vondi
