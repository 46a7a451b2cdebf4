/*
 * Converts memories, links, fragments and claims from JSON to typed records, and supplies the wire
 * texts and labels of their enums. The fromJson functions build on small field readers that set
 * the policy: required ones throw, optional ones accept absent or null but reject a wrong type,
 * while unusable links are skipped. Link kinds are parsed and labelled from one table, so both
 * sides agree. toJson, which Memory and MemoryLink have, uses the member names that parsing
 * expects. The hash and text of MemoryQuery close the file.
 */
#include "vondi_common/memory/memory.h"

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <array>
#include <functional>
#include <limits>
#include <utility>

namespace vondi {

namespace {

// One row ties a kind to its wire text and to a label for each direction, so a new kind needs a
// new row here.
struct LinkKindRow {
    MemoryLinkKind kind;
    const char* wire;
    const char* outgoing;
    const char* incoming;
};

// In the order fromWire compares them.
constexpr std::array<LinkKindRow, 5> linkKinds = {{
    {MemoryLinkKind::supersedes, "SUPERSEDES", "Supersedes", "Superseded by"},
    {MemoryLinkKind::augments, "AUGMENTS", "Refines", "Refined by"},
    {MemoryLinkKind::supports, "SUPPORTS", "Supports", "Supported by"},
    {MemoryLinkKind::contradicts, "CONTRADICTS", "Contradicts", "Contradicted by"},
    {MemoryLinkKind::seeAlso, "SEE_ALSO", "See also", "See also"},
}};

const LinkKindRow& rowOf(MemoryLinkKind kind) {
    for (const LinkKindRow& row : linkKinds) {
        if (row.kind == kind) return row;
    }
    // Reached only for a value with no row; it then reads as "See also".
    return linkKinds.back();
}

// The member, or null when absent or JSON null.
const Json* present(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    return value && !value->is_null() ? value : nullptr;
}

[[noreturn]] void fail(std::string_view key, const char* what) {
    throw FormatException("Memory." + std::string(key) + what);
}

// The result refers into json and lives no longer than it. Trimming serves the blank test alone: "
// a " is returned with its spaces, while spaces only are refused.
const std::string& requiredText(const Json& json, std::string_view key) {
    const Json* value = present(json, key);
    if (!value || !value->is_string()) fail(key, " must be a non-empty string");
    const std::string& text = value->get_ref<const std::string&>();
    if (trimWhitespace(text).empty()) fail(key, " must be a non-empty string");
    return text;
}

// Absent and null both read as empty; a number or a list still throws.
std::string optionalText(const Json& json, std::string_view key) {
    const Json* value = present(json, key);
    if (!value) return {};
    if (!value->is_string()) fail(key, " must be a string when present");
    return value->get_ref<const std::string&>();
}

DateTime requiredTimestamp(const Json& json, std::string_view key) {
    std::optional<DateTime> parsed = DateTime::tryParse(requiredText(json, key));
    if (!parsed) fail(key, " must be an ISO-8601 timestamp");
    return *parsed;
}

std::optional<DateTime> optionalTimestamp(const Json& json, std::string_view key) {
    const Json* value = present(json, key);
    if (!value) return std::nullopt;
    std::optional<DateTime> parsed;
    // A present value that is not text leaves parsed empty, so it fails exactly like unreadable
    // text.
    if (value->is_string()) parsed = DateTime::tryParse(value->get_ref<const std::string&>());
    if (!parsed) throw FormatException("Memory metadata must be an ISO-8601 timestamp");
    return parsed;
}

std::vector<std::string> textList(const Json& json, std::string_view key) {
    const Json* value = present(json, key);
    if (!value) return {};
    if (!value->is_array()) throw FormatException("Memory metadata must be a string list");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const Json& element : *value) {
        // One bad element fails the whole list, so no tag or source is lost silently.
        if (!element.is_string()) throw FormatException("Memory metadata must be a string list");
        out.push_back(element.get_ref<const std::string&>());
    }
    return out;
}

// Lenient where textList is strict: a missing or non-array value is an empty list, and elements
// that are not objects or have no known kind or no uid are dropped.
std::vector<MemoryLink> linkList(const Json& json, std::string_view key) {
    std::vector<MemoryLink> out;
    const Json* value = json.findMember(key);
    if (!value || !value->is_array()) return out;
    for (const Json& element : *value) {
        if (!element.is_object()) continue;
        // A text member of the wrong type, such as a numeric kind, still throws from optionalText
        // and fails the whole memory.
        if (std::optional<MemoryLink> link = MemoryLink::tryFromJson(element)) out.push_back(std::move(*link));
    }
    return out;
}

// A whole number only: a real, even 2.0, counts as none.
std::int64_t integerOrZero(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || value->bigIntegerDigits()) return 0;
    // Tested ahead of is_number_integer, which also holds for unsigned values. 9223372036854775807
    // is kept; one more does not fit and gives 0.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(u)
                                                                                          : 0;
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return 0;
}

Json textListJson(const std::vector<std::string>& texts) {
    Json out = Json::array();
    for (const std::string& text : texts) out.push_back(text);
    return out;
}

// Null for an absent time, which optionalTimestamp reads back as absent.
Json timestampOrNull(const std::optional<DateTime>& time) {
    return time ? Json(time->toIso8601String()) : Json();
}

}  // namespace

const char* wireText(MemoryScope scope) {
    switch (scope) {
        case MemoryScope::user: return "user";
        case MemoryScope::company: return "company";
        case MemoryScope::assessment: return "assessment";
    }
    return "user";
}

const char* label(MemoryScope scope) {
    switch (scope) {
        case MemoryScope::user: return "My Memory";
        case MemoryScope::company: return "Company Memory";
        case MemoryScope::assessment: return "Assessment Memory";
    }
    return "My Memory";
}

// Exact and case-sensitive: "SEE_ALSO" matches, "see_also" gives none.
std::optional<MemoryLinkKind> memoryLinkKindFromWire(std::string_view text) {
    for (const LinkKindRow& row : linkKinds) {
        if (text == row.wire) return row.kind;
    }
    return std::nullopt;
}

const char* wireText(MemoryLinkKind kind) { return rowOf(kind).wire; }
const char* outgoingLabel(MemoryLinkKind kind) { return rowOf(kind).outgoing; }
const char* incomingLabel(MemoryLinkKind kind) { return rowOf(kind).incoming; }

std::optional<MemoryLink> MemoryLink::tryFromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    // A missing kind reads as "", which matches no row.
    const std::optional<MemoryLinkKind> kind = memoryLinkKindFromWire(optionalText(json, "kind"));
    std::string otherUid = optionalText(json, "other_uid");
    if (!kind || otherUid.empty()) return std::nullopt;
    MemoryLink link;
    link.kind = *kind;
    std::string otherName = optionalText(json, "other_name");
    // The uid doubles as the name when none came. It is copied here, so this must stay ahead of
    // the move below.
    link.otherName = otherName.empty() ? otherUid : std::move(otherName);
    link.otherUid = std::move(otherUid);
    const Json* outgoing = json.findMember("outgoing");
    // Only JSON true counts; the text "true" or a missing member gives false.
    link.outgoing = outgoing && outgoing->is_boolean() && outgoing->get<bool>();
    link.otherDescription = optionalText(json, "other_description");
    link.reason = optionalText(json, "reason");
    link.evidenceCount = integerOrZero(json, "evidence_count");
    return link;
}

Json MemoryLink::toJson() const {
    return Json::object({{"kind", wireText(kind)},
                         {"outgoing", outgoing},
                         {"other_uid", otherUid},
                         {"other_name", otherName},
                         {"other_description", otherDescription},
                         {"reason", reason},
                         {"evidence_count", evidenceCount}});
}

// Members are read in this order, so with several bad ones the first one read decides the error.
Memory Memory::fromJson(const Json& json) {
    if (!json.is_object()) throw TypeError("Memory must be a JSON object, not " + std::string(json.type_name()));
    Memory memory;
    // Presence alone picks the key: {"id": null, "uid": "m1"} fails on id, and uid is used only
    // when id is absent.
    memory.id = requiredText(json, json.contains("id") ? "id" : "uid");
    memory.origin = optionalText(json, "origin");
    // Absent, null and empty all take the default; spaces alone do not, as optionalText does not
    // trim.
    if (memory.origin.empty()) memory.origin = "AGENT";
    memory.tags = textList(json, "tags");
    memory.validFrom = optionalTimestamp(json, "validFrom");
    memory.reviewState = optionalText(json, "reviewState");
    if (memory.reviewState.empty()) memory.reviewState = "ACTIVE";
    memory.sourceRefs = textList(json, "sourceRefs");
    memory.refreshedThrough = optionalTimestamp(json, "refreshedThrough");
    memory.name = requiredText(json, "name");
    memory.description = optionalText(json, "description");
    memory.content = requiredText(json, "content");
    memory.userUid = optionalText(json, "user_uid");
    memory.boardUid = optionalText(json, "board_uid");
    memory.assessmentUid = optionalText(json, "assessment_uid");
    memory.category = optionalText(json, "category");
    memory.createdAt = requiredTimestamp(json, "createdAt");
    memory.updatedAt = requiredTimestamp(json, "updatedAt");
    // The lookup cannot be null, since the line above required the member as text. The exact
    // spelling is kept because a review can send it back as expectedUpdatedAt, and a re-rendered
    // time could differ from the server's.
    memory.updatedAtText = json.findMember("updatedAt")->get_ref<const std::string&>();
    memory.links = linkList(json, "links");
    return memory;
}

// updatedAt goes out verbatim when its text is known, while createdAt is rendered afresh. The uid
// is written as "id", which fromJson prefers.
Json Memory::toJson() const {
    Json links = Json::array();
    // The this-> is needed: the local array hides the member of the same name.
    for (const MemoryLink& link : this->links) links.push_back(link.toJson());
    return Json::object({{"id", id},
                         {"origin", origin},
                         {"tags", textListJson(tags)},
                         {"validFrom", timestampOrNull(validFrom)},
                         {"reviewState", reviewState},
                         {"sourceRefs", textListJson(sourceRefs)},
                         {"refreshedThrough", timestampOrNull(refreshedThrough)},
                         {"name", name},
                         {"description", description},
                         {"content", content},
                         {"user_uid", userUid},
                         {"board_uid", boardUid},
                         {"assessment_uid", assessmentUid},
                         {"category", category},
                         {"createdAt", createdAt.toIso8601String()},
                         {"updatedAt", updatedAtText.empty() ? updatedAt.toIso8601String() : updatedAtText},
                         {"links", std::move(links)}});
}

const char* wireText(MemoryReviewKind kind) {
    switch (kind) {
        case MemoryReviewKind::memory: return nullptr;
        case MemoryReviewKind::fragment: return "fragment";
        case MemoryReviewKind::claim: return "claim";
    }
    return nullptr;
}

// Matching is exact: "human", "" and any unknown origin fall through to Agent.
const char* memoryOriginLabel(std::string_view origin) {
    if (origin == "HUMAN") return "You";
    if (origin == "DREAM") return "Inferred";
    if (origin == "SYSTEM") return "System";
    return "Agent";
}

// Unlike in Memory, an absent origin or reviewState stays empty here; no default is filled in.
MemoryFragment MemoryFragment::fromJson(const Json& json) {
    if (!json.is_object()) throw TypeError("MemoryFragment must be a JSON object, not " + std::string(json.type_name()));
    MemoryFragment fragment;
    fragment.id = requiredText(json, "id");
    fragment.memoryId = requiredText(json, "memoryId");
    fragment.memoryName = requiredText(json, "memoryName");
    fragment.content = requiredText(json, "content");
    fragment.description = optionalText(json, "description");
    fragment.origin = optionalText(json, "origin");
    fragment.reviewState = optionalText(json, "reviewState");
    fragment.createdAt = requiredTimestamp(json, "createdAt");
    return fragment;
}

MemoryClaim MemoryClaim::fromJson(const Json& json) {
    if (!json.is_object()) throw TypeError("MemoryClaim must be a JSON object, not " + std::string(json.type_name()));
    MemoryClaim claim;
    claim.id = requiredText(json, "id");
    claim.ownerId = requiredText(json, "ownerId");
    claim.record = requiredText(json, "record");
    claim.heading = requiredText(json, "heading");
    claim.subject = requiredText(json, "subject");
    claim.claim = requiredText(json, "claim");
    claim.kind = requiredText(json, "kind");
    const Json* support = json.findMember("support");
    // Stricter than integerOrZero: a missing value, a real such as 2.0 or one above the int64
    // maximum throws instead of becoming 0. Negative numbers pass. The null test comes first so
    // the later ones may dereference.
    if (!support || support->bigIntegerDigits() || !support->is_number_integer() ||
        (support->is_number_unsigned() &&
         support->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        throw TypeError("Memory.support must be an integer, not " +
                        std::string(support ? support->type_name() : "null"));
    }
    claim.support = support->get<std::int64_t>();
    claim.status = requiredText(json, "status");
    return claim;
}

const MemoryAccess MemoryAccess::none{};

std::size_t MemoryQuery::hash() const {
    // The low bit separates an absent uid from an empty one, which hash alike below: a scope of
    // value 1 gives 2 without a uid and 3 with one.
    std::size_t seed = static_cast<std::size_t>(scope) * 2 + (assessmentUid.has_value() ? 1 : 0);
    seed ^= std::hash<std::string>{}(assessmentUid.value_or("")) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

std::string MemoryQuery::toString() const {
    std::string out = wireText(scope);
    // The user scope alone gives "user"; assessment with uid a1 gives "assessment, a1".
    if (assessmentUid) out += ", " + *assessmentUid;
    return out;
}

}  // namespace vondi
