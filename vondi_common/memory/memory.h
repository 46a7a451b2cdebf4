#pragma once

// The agent's memories: named notes the agent keeps per user, company or
// assessment, with the links between them, and the key of one memory list.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

enum class MemoryScope { user, company, assessment };

// "user", "company", "assessment": the `scope` parameter.
const char* wireText(MemoryScope scope);
// "My Memory", "Company Memory", "Assessment Memory".
const char* label(MemoryScope scope);

enum class MemoryLinkKind { supersedes, augments, supports, contradicts, seeAlso };

// Exact, case-sensitive: "SUPERSEDES", "AUGMENTS", "SUPPORTS", "CONTRADICTS", "SEE_ALSO".
std::optional<MemoryLinkKind> memoryLinkKindFromWire(std::string_view text);
const char* wireText(MemoryLinkKind kind);
// The label on the memory that holds the link as its source.
const char* outgoingLabel(MemoryLinkKind kind);
// The label on the memory the link points at.
const char* incomingLabel(MemoryLinkKind kind);

struct MemoryLink {
    MemoryLinkKind kind = MemoryLinkKind::seeAlso;
    bool outgoing = false;
    std::string otherUid;
    std::string otherName;
    std::string otherDescription;
    std::string reason;
    std::int64_t evidenceCount = 0;

    // None for an unknown kind or an empty other uid; a non-text where a text
    // belongs raises FormatException.
    static std::optional<MemoryLink> tryFromJson(const Json& json);
    Json toJson() const;

    bool operator==(const MemoryLink&) const = default;
};

struct Memory {
    std::string id;
    std::string origin = "AGENT";
    std::vector<std::string> tags;
    std::optional<DateTime> validFrom;
    std::string reviewState = "ACTIVE";
    std::vector<std::string> sourceRefs;
    std::optional<DateTime> refreshedThrough;
    std::string name;
    std::string description;
    std::string content;
    std::string userUid;
    std::string boardUid;
    std::string assessmentUid;
    std::string category;
    DateTime createdAt;
    DateTime updatedAt;
    // "updatedAt" exactly as it arrived: what a review sends back.
    std::string updatedAtText;
    std::vector<MemoryLink> links;

    // Reads the keys in a fixed order, so the first bad one names the
    // FormatException; a non-object raises TypeError.
    static Memory fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const Memory&) const = default;
};

// What a review decision is about. A decision on a memory sends no kind.
enum class MemoryReviewKind { memory, fragment, claim };

// "fragment", "claim"; null for memory.
const char* wireText(MemoryReviewKind kind);

// "HUMAN" "You", "DREAM" "Inferred", "SYSTEM" "System", anything else "Agent".
const char* memoryOriginLabel(std::string_view origin);

// A pending proposal to merge new text into an existing memory.
struct MemoryFragment {
    std::string id;
    std::string memoryId;
    std::string memoryName;
    std::string content;
    std::string description;
    // Empty when absent: no "AGENT" fallback here.
    std::string origin;
    std::string reviewState;
    DateTime createdAt;

    static MemoryFragment fromJson(const Json& json);
    bool operator==(const MemoryFragment&) const = default;
};

// A fact the agent inferred from repeated observations.
struct MemoryClaim {
    std::string id;
    std::string ownerId;
    std::string record;
    std::string heading;
    std::string subject;
    std::string claim;
    std::string kind;
    // An integer on the wire; anything else raises TypeError.
    std::int64_t support = 0;
    std::string status;

    static MemoryClaim fromJson(const Json& json);
    bool operator==(const MemoryClaim&) const = default;
};

struct MemoryReviewQueue {
    std::vector<Memory> memories;
    std::vector<MemoryFragment> fragments;
    std::vector<MemoryClaim> claims;

    std::size_t size() const { return memories.size() + fragments.size() + claims.size(); }
    bool operator==(const MemoryReviewQueue&) const = default;
};

// What the user may review: an active company membership, and whether as its owner or admin.
struct MemoryAccess {
    bool hasActiveCompany = false;
    bool isCompanyAdmin = false;

    static const MemoryAccess none;
    bool operator==(const MemoryAccess&) const = default;
};

// The key of one memory list. An empty assessment uid is another key than
// none, though both ask for the same list.
struct MemoryQuery {
    MemoryScope scope = MemoryScope::user;
    std::optional<std::string> assessmentUid{};

    using OwnsItsData = void;  // a family key
    bool operator==(const MemoryQuery&) const = default;
    std::size_t hash() const;
    // "user", "assessment, a1": how a family member names itself, "memoriesProvider(user)".
    std::string toString() const;
};

}  // namespace vondi
