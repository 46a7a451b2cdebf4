#pragma once

// How every product client reads a 2xx reply. The body is decoded by the one
// JSON rule (empty gives null, anything unparseable is a FormatException);
// a value of the wrong shape is a TypeError.

#include "engine/async/worker.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/api/off_loop_decode.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillory {

using vondi::HttpResponse;
using vondi::Json;

using vondi::kReplyDecodedOffLoopFrom;

// decode(reply), on a worker for a big reply: thousands of marks or lines take
// many frames to read, and the loop goes on drawing meanwhile. decode must
// touch no application state; what it throws reaches the awaiting caller.
template <typename F, typename R = std::invoke_result_t<F&, const HttpResponse&>>
engine::Future<R> decodeOffLoop(HttpResponse reply, F decode) {
    if (reply.body.size() < kReplyDecodedOffLoopFrom) co_return decode(reply);
    co_return co_await engine::runOnWorker([reply = std::move(reply), decode = std::move(decode)] { return decode(reply); });
}

// Lenient lists skip elements that are not objects; strict lists fail on them.
enum class ListStyle { lenient, strict };

// The body as JSON; null for an empty body.
Json replyJson(const HttpResponse& reply);
// The body as a JSON object; an empty body or another kind is a TypeError.
Json replyObject(const HttpResponse& reply);
// A decoded value that must be an object.
void requireReplyObject(const Json& value);

// Each object of a list reply, read element by element so a long list never
// stands whole. An empty body or null gives nothing; another kind is a TypeError.
void forEachReplyObject(const HttpResponse& reply, ListStyle style, const std::function<void(const Json&)>& each);

// Each object of the list under `key` in an object reply. An empty body, an
// absent key or null gives nothing; a reply that is not an object, or a key
// holding something other than a list, is a TypeError.
void forEachEnvelopeObject(const HttpResponse& reply, std::string_view key, ListStyle style,
                           const std::function<void(const Json&)>& each);

// Each object of a list value already decoded (null or absent gives nothing).
void forEachListObject(const Json* list, std::string_view key, ListStyle style,
                       const std::function<void(const Json&)>& each);

template <typename F>
std::vector<vondi::ReadResult<F>> replyList(const HttpResponse& reply, ListStyle style, F read) {
    std::vector<vondi::ReadResult<F>> out;
    forEachReplyObject(reply, style, [&](const Json& element) { out.push_back(read(element)); });
    return out;
}

template <typename F>
std::vector<vondi::ReadResult<F>> replyEnvelope(const HttpResponse& reply, std::string_view key, ListStyle style,
                                                F read) {
    std::vector<vondi::ReadResult<F>> out;
    forEachEnvelopeObject(reply, key, style, [&](const Json& element) { out.push_back(read(element)); });
    return out;
}

// The list under `key` of an object: lenient or strict, null or absent empty.
template <typename F>
std::vector<vondi::ReadResult<F>> memberList(const Json& object, std::string_view key, ListStyle style, F read) {
    std::vector<vondi::ReadResult<F>> out;
    forEachListObject(object.findMember(key), key, style, [&](const Json& element) { out.push_back(read(element)); });
    return out;
}

}  // namespace quillory
