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

Json replyObject(std::string_view body, const char* operation) {
    Json reply = HttpResponse::parseJson(body);
    requireObject(reply, std::string(operation) + " response");
    return reply;
}

}  // namespace

std::vector<Memory> readMemoryList(std::string_view body) {
    const Json reply = replyObject(body, "listMemories");
    const Json* memories = reply.findMember("memories");
    if (!memories || !memories->is_array()) throw FormatException("listMemories response missing memories");
    std::vector<Memory> out;
    out.reserve(memories->size());
    for (const Json& element : *memories) {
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
    if (!id || id->is_null()) id = reply.findMember(key = "uid");
    if (!id || id->is_null()) throw ArgumentError("uid is required", "uid", "");
    if (!id->is_string()) throwWrongType(*id, "String?", key);
    const std::string_view trimmed = trimWhitespace(id->get_ref<const std::string&>());
    if (trimmed.empty()) throw ArgumentError("uid is required", "uid", id->get_ref<const std::string&>());
    return std::string(trimmed);
}

void requireMemoryConfirmation(std::string_view body, std::string_view operation) {
    const Json reply = HttpResponse::parseJson(body);
    const Json* ok = reply.is_object() ? reply.findMember("ok") : nullptr;
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) {
        throw FormatException(std::string(operation) + " response missing success confirmation");
    }
}

}  // namespace vondi
