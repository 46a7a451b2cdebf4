#include "app/services/api/api_reply.h"

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json_scan.h"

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

// One element of a list: objects go to `each`; a strict list refuses anything else.
void visitListElement(const Json& element, std::string_view key, ListStyle style,
                      const std::function<void(const Json&)>& each) {
    if (element.is_object()) {
        each(element);
    } else if (style == ListStyle::strict) {
        wrongListElement(element, key);
    }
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
    if (startsAsList(reply.body)) {
        reply.forEachJsonElement([&](Json& element) { visitListElement(element, "", style, each); });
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
    for (const Json& element : *list) visitListElement(element, key, style, each);
}

void forEachEnvelopeObject(const HttpResponse& reply, std::string_view key, ListStyle style,
                           const std::function<void(const Json&)>& each) {
    // A long list (a full page of measurements is megabytes) is read element by element.
    if (const auto span = vondi::findRootListMember(reply.body, key)) {
        // The rest of the reply, with the list emptied, must be JSON too.
        HttpResponse rest;
        rest.body.reserve(reply.body.size() - (span->end - span->begin) + 2);
        rest.body.append(reply.body, 0, span->begin).append("[]").append(reply.body, span->end);
        (void)rest.json();
        HttpResponse list;
        list.body.assign(reply.body, span->begin, span->end - span->begin);
        list.forEachJsonElement([&](Json& element) { visitListElement(element, key, style, each); });
        return;
    }
    Json value = reply.json();
    if (value.is_null()) return;
    requireReplyObject(value);
    forEachListObject(value.findMember(key), key, style, each);
}

}  // namespace quillory
