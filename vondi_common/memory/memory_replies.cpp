// The readers of the memory client's replies, apart from the client so the
// fuzz target and the bench take them without the HTTP layer's transport.
#include "vondi_common/api/http_response.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <string>

namespace vondi {

namespace {

// The parsed value is returned by value, and callers must keep it in a local: the pointers
// findMember gives point into it. The operation goes into the context of the error, so a root that
// is no object under "listMemories" is reported against "listMemories response".
Json replyObject(std::string_view body, const char* operation) {
    Json reply = HttpResponse::parseJson(body);
    requireObject(reply, std::string(operation) + " response");
    return reply;
}

}  // namespace

std::vector<Memory> readMemoryList(std::string_view body) {
    const Json reply = replyObject(body, "listMemories");
    const Json* memories = reply.findMember("memories");
    // A missing key and a value that is no array raise the same FormatException, while an empty
    // array is a good reply and gives an empty vector.
    if (!memories || !memories->is_array()) throw FormatException("listMemories response missing memories");
    std::vector<Memory> out;
    out.reserve(memories->size());
    for (const Json& element : *memories) {
        // One bad element fails the whole list: after a good memory, a 7 raises TypeError and the
        // memory already read is dropped.
        requireObject(element, "listMemories memories");
        out.push_back(Memory::fromJson(element));
    }
    return out;
}

Memory readMemory(std::string_view body) { return Memory::fromJson(replyObject(body, "getMemory")); }

std::string readCreatedMemoryId(std::string_view body) {
    const Json reply = replyObject(body, "createMemory");
    const char* key = "id";
    const Json* id = reply.findMember(key);
    // The assignment inside the call keeps `key` on the member being read, so a wrong type is
    // reported under the right name. A null id falls through to "uid", but {"id": 5} does not: it
    // raises TypeError for "id".
    if (!id || id->is_null()) id = reply.findMember(key = "uid");
    if (!id || id->is_null()) throw ArgumentError("uid is required", "uid", "");
    if (!id->is_string()) throwWrongType(*id, "String?", key);
    const std::string_view trimmed = trimWhitespace(id->get_ref<const std::string&>());
    if (trimmed.empty()) throw ArgumentError("uid is required", "uid", id->get_ref<const std::string&>());
    // `trimmed` is a view into `reply`, so the text has to be copied out before the function
    // returns.
    return std::string(trimmed);
}

void requireMemoryConfirmation(std::string_view body, std::string_view operation) {
    const Json reply = HttpResponse::parseJson(body);
    const Json* ok = reply.is_object() ? reply.findMember("ok") : nullptr;
    // Only the boolean true passes. The text "true", false, a missing key and a root that is no
    // object end in the same FormatException.
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) {
        throw FormatException(std::string(operation) + " response missing success confirmation");
    }
}

MemoryReviewQueue readMemoryReviewQueue(std::string_view body) {
    const Json reply = replyObject(body, "memoryReviewQueue");
    const Json* memories = reply.findMember("memories");
    if (!memories || !memories->is_array()) throw FormatException("memoryReviewQueue requires memories");
    const Json* fragments = presentMember(reply, "fragments");
    const Json* claims = presentMember(reply, "claims");
    // The shape of both optional lists is checked before an element is read, so a numeric
    // "fragments" is reported even when a memory is bad too. An absent or null list leaves its
    // vector empty.
    if ((fragments && !fragments->is_array()) || (claims && !claims->is_array())) {
        throw FormatException("memoryReviewQueue fragments and claims must be lists");
    }
    MemoryReviewQueue queue;
    queue.memories.reserve(memories->size());
    for (const Json& element : *memories) {
        requireObject(element, "memoryReviewQueue memories");
        queue.memories.push_back(Memory::fromJson(element));
    }
    if (fragments) {
        queue.fragments.reserve(fragments->size());
        for (const Json& element : *fragments) {
            requireObject(element, "memoryReviewQueue fragments");
            queue.fragments.push_back(MemoryFragment::fromJson(element));
        }
    }
    if (claims) {
        queue.claims.reserve(claims->size());
        for (const Json& element : *claims) {
            requireObject(element, "memoryReviewQueue claims");
            queue.claims.push_back(MemoryClaim::fromJson(element));
        }
    }
    return queue;
}

MemoryAccess readMemoryAccess(std::string_view body) {
    const Json reply = replyObject(body, "getMemoryAccess");
    const Json* roles = reply.findMember("userRoles");
    if (!roles || !roles->is_array()) throw FormatException("getMemoryAccess response missing userRoles");
    const auto upper = [](const Json& map, std::string_view key) {
        const Json* value = map.findMember(key);
        return value && value->is_string() ? upperCaseForMatching(value->get_ref<const std::string&>()) : std::string();
    };
    for (const Json& role : *roles) {
        requireObject(role, "getMemoryAccess userRoles");
        const Json* entity = role.findMember("entity");
        // A role without a usable entity is passed over, whereas a role that is itself no object
        // raises above.
        if (!entity || !entity->is_object()) continue;
        if (upper(*entity, "userType") != "COMPANY" || upper(role, "status") != "ACTIVE") continue;
        const std::string kind = upper(role, "role");
        // The first active company role decides and later ones are not looked at: a member role
        // followed by an owner role gives isCompanyAdmin false.
        return MemoryAccess{.hasActiveCompany = true, .isCompanyAdmin = kind == "OWNER" || kind == "ADMIN"};
    }
    return MemoryAccess::none;
}

void requireReviewedId(std::string_view body, std::string_view uid) {
    const Json reply = HttpResponse::parseJson(body);
    const Json* id = reply.is_object() ? reply.findMember("id") : nullptr;
    // The comparison is exact, with no trimming or case folding, so `uid` must be in the form the
    // server echoes.
    if (!id || !id->is_string() || id->get_ref<const std::string&>() != uid) {
        throw FormatException("reviewMemory response missing record id");
    }
}

}  // namespace vondi
