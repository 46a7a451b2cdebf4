#pragma once

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vondi {

class JsonElementSink;

using Bytes = std::vector<std::uint8_t>;
// Bytes held once and handed on by reference: a large upload body.
using SharedBytes = std::shared_ptr<const Bytes>;
// Holds bytes once. Bytes of many megabytes are let go on a thread of their
// own: returning their pages to the system takes tens of milliseconds.
SharedBytes shareBytes(Bytes bytes);
// Request headers in order; names compare without regard to case when merged.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What every verb of HttpClientWrapper gives for a 2xx reply.
struct HttpResponse {
    int statusCode = 0;
    // Lower-case names; repeated headers joined by ",".
    std::map<std::string, std::string> headers;
    // The body decoded to UTF-8 by the declared charset (see decodeBody).
    std::string body;
    Bytes bodyBytes;

    // The body as JSON; null when the body is empty. Throws FormatException
    // for a body that is not JSON, nests too deeply or has an object with too
    // many keys.
    Json json() const;
    // A list body read element by element (Json::forEachElement), with json()'s
    // limits: long lists never stand whole as a value tree. A body that is not
    // a JSON list, empty included, throws FormatException; what `each` throws
    // passes through unchanged once the body has been read to its end, and no
    // element is handed over after it.
    template <typename F>
    void forEachJsonElement(F&& each) const {
        using Callable = std::remove_reference_t<F>;
        forEachJsonElement([](void* f, Json& element) { (*static_cast<Callable*>(f))(element); },
                           const_cast<void*>(static_cast<const void*>(&each)));
    }
    void forEachJsonElement(void (*each)(void*, Json&), void* context) const;

    // json() and forEachJsonElement on a part of a body, read where it lies.
    static Json parseJson(std::string_view text);
    template <typename F>
    static void forEachJsonElement(std::string_view text, F&& each) {
        using Callable = std::remove_reference_t<F>;
        forEachJsonElement(text, [](void* f, Json& element) { (*static_cast<Callable*>(f))(element); },
                           const_cast<void*>(static_cast<const void*>(&each)));
    }
    static void forEachJsonElement(std::string_view text, void (*each)(void*, Json&), void* context);
    // forEachJsonElement with each element handed over as a tape, for records
    // read straight from the parser's events. The same limits and errors.
    static void forEachJsonElementTape(std::string_view text, JsonElementSink& sink);
    // parseJson of an object whose list member `key` is read as
    // forEachJsonElement(text, sink) reads a list, in the same pass: see
    // readWithListMember. What the sink throws for the list `listRead` names
    // passes through once the body has been read.
    static Json parseJsonWithList(std::string_view text, std::string_view key, JsonElementSink& sink, bool& listRead);

    // Builds the response from the HTTP layer's parts; throws FormatException
    // when the body does not decode. Without decodeText the body stays empty.
    static HttpResponse fromHttpResponse(int statusCode, std::map<std::string, std::string> headers, Bytes bodyBytes,
                                         bool decodeText = true);
};

// Decodes body bytes by the charset of a Content-Type value: "application/json"
// without one as UTF-8, any other type without one as Latin-1, unknown charset
// names as Latin-1. Bytes invalid in the charset throw FormatException.
std::string decodeBody(const Bytes& bytes, std::string_view contentType);

}  // namespace vondi
