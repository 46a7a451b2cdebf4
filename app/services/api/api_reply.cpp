#include "app/services/api/api_reply.h"

#include "vondi_common/utils/errors.h"

namespace quillory {

namespace {

void wrongListElement(const Json& element, std::string_view key) {
    vondi::throwWrongType(element, "Map<String, dynamic>", key);
}

bool startsAsList(const std::string& body) {
    for (char c : body) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        return c == '[';
    }
    return false;
}

}  // namespace

Json replyJson(const HttpResponse& reply) { return reply.json(); }

void requireReplyObject(const Json& value) { vondi::requireObject(value); }

Json replyObject(const HttpResponse& reply) {
    Json value = reply.json();
    requireReplyObject(value);
    return value;
}

void forEachReplyObject(const HttpResponse& reply, ListStyle style, const std::function<void(const Json&)>& each) {
    auto visit = [&](Json& element) {
        if (element.is_object()) {
            each(element);
        } else if (style == ListStyle::strict) {
            wrongListElement(element, "");
        }
    };
    if (startsAsList(reply.body)) {
        reply.forEachJsonElement(visit);
        return;
    }
    // Not a list: read it whole to tell a malformed body from a wrong kind.
    Json value = reply.json();
    if (value.is_null()) return;
    vondi::throwWrongType(value, "List<dynamic>", "");
}

void forEachListObject(const Json* list, std::string_view key, ListStyle style,
                       const std::function<void(const Json&)>& each) {
    if (!list || list->is_null()) return;
    if (!list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", key);
    for (const Json& element : *list) {
        if (element.is_object()) {
            each(element);
        } else if (style == ListStyle::strict) {
            wrongListElement(element, key);
        }
    }
}

void forEachEnvelopeObject(const HttpResponse& reply, std::string_view key, ListStyle style,
                           const std::function<void(const Json&)>& each) {
    Json value = reply.json();
    if (value.is_null()) return;
    requireReplyObject(value);
    forEachListObject(value.findMember(key), key, style, each);
}

}  // namespace quillory
