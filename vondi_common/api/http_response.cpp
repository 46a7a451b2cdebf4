/*
 * Turns a reply's raw bytes into UTF-8 text and that text into JSON. fromHttpResponse looks up the
 * content type, decodeBody chooses a decoder by its charset, and the JSON readers parse the text
 * later, under one shared set of limits. The readers that hand out list elements hold back what
 * the receiver throws until the parse is over, so a syntax error further on takes precedence.
 * Parser errors leave as FormatException, while a receiver's exception keeps its own type.
 */
#include "vondi_common/api/http_response.h"

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json_tape.h"

#include <glib.h>

#include <exception>
#include <thread>
#include <vector>

namespace vondi {

SharedBytes shareBytes(Bytes bytes) {
    // 8 * 2^20 = 8388608 bytes; a buffer of exactly this size already takes the threaded path.
    constexpr std::size_t largeBytes = std::size_t{8} << 20;
    if (bytes.size() < largeBytes) return std::make_shared<const Bytes>(std::move(bytes));
    // The deleter runs on whichever thread drops the last reference. shared_ptr also calls it if
    // its control block cannot be allocated, so the new Bytes does not leak.
    return SharedBytes(new Bytes(std::move(bytes)), [](const Bytes* held) noexcept {
        try {
            // If the thread cannot start, the lambda never runs, so the handler below is then the
            // one place that deletes. Detaching spares the releasing thread the wait.
            std::thread([held] { delete held; }).detach();
        } catch (...) {
            delete held;  // no thread to be had: here, late rather than never
        }
    });
}

namespace {

// Trims and lowers ASCII only, whatever the locale; text of nothing but white space gives an empty
// string.
std::string trimLower(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && g_ascii_isspace(text[begin])) ++begin;
    while (end > begin && g_ascii_isspace(text[end - 1])) --end;
    std::string out(text.substr(begin, end - begin));
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
}

struct MediaType {
    std::string type;
    std::optional<std::string> charset;
};

// Reads a Content-Type value: `Text/HTML; Charset="UTF-8"` gives type "text/html" and charset
// "utf-8". Without a charset parameter the optional stays empty, which decodeBody treats
// differently from a named one.
MediaType parseMediaType(std::string_view value) {
    MediaType media;
    std::size_t semi = value.find(';');
    // With no semicolon semi is npos, so substr takes the whole value and the loop is skipped.
    media.type = trimLower(value.substr(0, semi));
    while (semi != std::string_view::npos) {
        std::size_t next = value.find(';', semi + 1);
        std::string_view param = value.substr(semi + 1, next == std::string_view::npos ? next : next - semi - 1);
        // Must advance before the `continue` below, or a parameter other than charset would be
        // read again forever.
        semi = next;
        std::size_t eq = param.find('=');
        if (eq == std::string_view::npos || trimLower(param.substr(0, eq)) != "charset") continue;
        std::string charset = trimLower(param.substr(eq + 1));
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
            charset = charset.substr(1, charset.size() - 2);
        }
        // The first charset parameter wins; later ones are not looked at.
        media.charset = charset;
        break;
    }
    return media;
}

// Each Latin-1 byte is its own code point, so this accepts any input. Bytes from 0x80 up become
// two: 0xE9 gives 0xC3 0xA9.
std::string latin1ToUtf8(const Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string utf8(const Bytes& bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    if (!g_utf8_validate_len(data, bytes.size(), nullptr)) {
        throw FormatException("Invalid UTF-8 byte sequence in the reply body");
    }
    return std::string(data, bytes.size());
}

// Expects the name already lower-cased, as parseMediaType leaves it.
bool isLatin1Name(const std::string& name) {
    return name == "iso-8859-1" || name == "latin1" || name == "latin-1" || name == "l1" || name == "iso_8859-1" ||
           name == "iso8859-1" || name == "iso-ir-100" || name == "cp819" || name == "ibm819" || name == "csisolatin1";
}

}  // namespace

std::string decodeBody(const Bytes& bytes, std::string_view contentType) {
    MediaType media = parseMediaType(contentType);
    // The type must match exactly: "application/problem+json" without a charset is read as
    // Latin-1.
    if (!media.charset) return media.type == "application/json" ? utf8(bytes) : latin1ToUtf8(bytes);
    const std::string& charset = *media.charset;
    if (charset == "utf-8" || charset == "utf8") return utf8(bytes);
    if (isLatin1Name(charset)) return latin1ToUtf8(bytes);
    if (charset == "us-ascii" || charset == "ascii") {
        for (std::uint8_t b : bytes) {
            if (b >= 0x80) throw FormatException("Invalid ASCII byte in the reply body");
        }
        // ASCII bytes are already UTF-8, so a plain copy is enough.
        return std::string(bytes.begin(), bytes.end());
    }
    // A charset the system cannot convert is read as Latin-1, like one without a name.
    GIConv converter = g_iconv_open("UTF-8", charset.c_str());
    // iconv reports failure as -1, not as null.
    if (converter == reinterpret_cast<GIConv>(-1)) return latin1ToUtf8(bytes);
    // The converter was opened only to learn whether the name is known. That separates an unknown
    // charset, which falls back, from bad bytes, which make g_convert fail below.
    g_iconv_close(converter);
    GError* error = nullptr;
    gsize written = 0;
    gchar* converted = g_convert(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()),
                                 "UTF-8", charset.c_str(), nullptr, &written, &error);
    if (!converted) {
        // Copied first, because g_error_free releases the message.
        std::string message = error->message;
        g_error_free(error);
        throw FormatException("Reply body does not decode as " + charset + ": " + message);
    }
    // The explicit length keeps NUL characters inside the converted text.
    std::string out(converted, written);
    g_free(converted);
    return out;
}

namespace {

// Deeper nesting than any reply of ours would overflow the stack of whoever
// copies or prints the value later, so it counts as unreadable. Objects with a
// vast number of keys are refused too: they only cost memory.
JsonLimits replyLimits() {
    JsonLimits limits;
    limits.maxDepth = 512;
    limits.maxKeys = 20000;
    return limits;
}

}  // namespace

// Parses anew on each call; nothing is cached, so keep the result if it is needed twice.
Json HttpResponse::json() const { return parseJson(body); }

Json HttpResponse::parseJson(std::string_view text) {
    // Only zero-length text counts as an empty reply; white space alone goes to the parser.
    if (text.empty()) return Json();
    try {
        return Json::parse(text, replyLimits());
    } catch (const Json::exception& e) {
        throw FormatException(std::string("Invalid JSON reply: ") + e.what());
    }
}

void HttpResponse::forEachJsonElement(void (*each)(void*, Json&), void* context) const {
    forEachJsonElement(body, each, context);
}

void HttpResponse::forEachJsonElement(std::string_view text, void (*each)(void*, Json&), void* context) {
    // The reader's failure waits until the whole body is read: a body that is
    // not JSON is a FormatException whatever its first elements held.
    std::exception_ptr failed;
    // After the first failure the parse goes on but elements are no longer handed over.
    auto guarded = [&](Json& element) {
        if (failed) return;
        try {
            each(context, element);
        } catch (...) {
            failed = std::current_exception();
        }
    };
    try {
        // Thrown inside the try so that an empty body ends in the same FormatException as other
        // bodies that are not lists.
        if (text.empty()) throw Json::type_error(302, "[json.exception.type_error.302] type must be array, but is null");
        Json::forEachElement(text, replyLimits(), guarded);
    } catch (const Json::exception& e) {
        throw FormatException(std::string("Invalid JSON reply: ") + e.what());
    }
    // Outside the try on purpose: a Json::exception thrown by `each` itself would otherwise be
    // reworded as an invalid reply.
    if (failed) std::rethrow_exception(failed);
}

namespace {

// Holds back what the receiver throws until the body is read, as
// forEachJsonElement does; a restarted list forgets it. A nested list goes
// straight to the receiver's own sink for it, which holds back for itself.
class DeferringSink final : public JsonElementSink {
public:
    explicit DeferringSink(JsonElementSink& inner) : inner_(inner) {}
    void element(const JsonTapeValue& element) override { guarded([&] { inner_.element(element); }); }
    void element(Json& element) override { guarded([&] { inner_.element(element); }); }
    void restart() override {
        // The failure came from elements of the list now being given up, so it must not surface
        // for the new one.
        failed_ = nullptr;
        inner_.restart();
    }
    NestedList nestedList() override { return inner_.nestedList(); }
    // To be called once the parse has ended; does nothing if the receiver never threw.
    void rethrow() const {
        if (failed_) std::rethrow_exception(failed_);
    }

private:
    template <typename F>
    void guarded(F&& hand) {
        if (failed_) return;
        try {
            hand();
        } catch (...) {
            failed_ = std::current_exception();
        }
    }

    // Not owned: the receiver must outlive this sink, which lives only for one parse call.
    JsonElementSink& inner_;
    std::exception_ptr failed_;
};

}  // namespace

void HttpResponse::forEachJsonElementTape(std::string_view text, JsonElementSink& sink) {
    DeferringSink deferring(sink);
    try {
        if (text.empty()) throw Json::type_error(302, "[json.exception.type_error.302] type must be array, but is null");
        forEachElementTape(text, replyLimits(), deferring);
    } catch (const Json::exception& e) {
        throw FormatException(std::string("Invalid JSON reply: ") + e.what());
    }
    // Reached only if the body parsed; a failure of the sink leaves here with its own type.
    deferring.rethrow();
}

Json HttpResponse::parseJsonWithList(std::string_view text, std::string_view key, JsonElementSink& sink,
                                     bool& listRead) {
    // Set before any return or throw, so the caller never sees a stale value.
    listRead = false;
    if (text.empty()) return Json();
    DeferringSink deferring(sink);
    Json root;
    try {
        root = readWithListMember(text, replyLimits(), key, deferring, listRead);
    } catch (const Json::exception& e) {
        throw FormatException(std::string("Invalid JSON reply: ") + e.what());
    }
    // When no list was read under `key`, a failure held from the sink is discarded and the root is
    // returned as usual.
    if (listRead) deferring.rethrow();
    return root;
}

HttpResponse HttpResponse::fromHttpResponse(int statusCode, std::map<std::string, std::string> headers,
                                            Bytes bodyBytes, bool decodeText) {
    HttpResponse response;
    response.statusCode = statusCode;
    if (decodeText) {
        // The lookup is case-sensitive, so the header names must arrive in lower case.
        auto type = headers.find("content-type");
        response.body =
            decodeBody(bodyBytes, type == headers.end() ? std::string_view() : std::string_view(type->second));
    }
    // The moves come last because decodeBody reads both the header value, through `type`, and the
    // bytes.
    response.headers = std::move(headers);
    response.bodyBytes = std::move(bodyBytes);
    return response;
}

}  // namespace vondi
