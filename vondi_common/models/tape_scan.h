#pragma once

// Internal to the records library: a reader of JSON text of our own that
// records values on a JsonTape as the parser's tape builder does, for the
// hot lists of large replies. Each number is read once, exactly; texts
// without escapes stay where they lie in the text.
//
// It reads only what it is sure the full parser reads the same way. Anything
// else (a syntax error, a limit reached, a lone surrogate, minus zero, an
// integer of 19 digits or more, a real out of range, nesting past 64 levels,
// a skip depth) stops it: ok() turns false, every call after does nothing,
// and the caller reads the text again with the full parser, which then gives
// the value or the failure.

#include "vondi_common/utils/json.h"
#include "vondi_common/utils/json_tape.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vondi {

class JsonTapeScanner {
public:
    JsonTapeScanner(std::string_view text, const JsonLimits& limits);

    bool ok() const { return ok_; }
    // The first character of the next value, 0 at the end or once stopped.
    char peek();

    // Opens the container that comes next, its token recorded on `tape`;
    // false when something else comes.
    bool beginObject(JsonTape& tape) { return begin(tape, '{'); }
    bool beginArray(JsonTape& tape) { return begin(tape, '['); }
    // Steps to the next member or element of the innermost open container:
    // `more` tells whether one comes. At its end the container is closed, its
    // token holding the members or elements recorded on its own tape.
    bool next(bool& more);
    // An open object's next key, recorded on `tape` as a string token.
    bool key(JsonTape& tape);
    // The next value, whole, recorded on `tape`.
    bool value(JsonTape& tape);
    // Nothing but white space is left.
    bool finish();

    // The text of the tape's last token, a string.
    static std::string_view lastText(const JsonTape& tape);

private:
    struct Level {
        JsonTape* tape;
        std::size_t token;
        std::size_t count;
        std::size_t keys;
        bool object;
        bool first;
    };

    bool begin(JsonTape& tape, char open);
    bool stop() { return ok_ = false; }
    void skipSpace();
    bool scan(JsonTape& tape, int depth);
    bool string(JsonTape& tape);
    // Each returns where the value read ends, or null where the scanner stops.
    const char* scanValue(const char* p, JsonTape& tape, int depth);
    const char* scanContainer(const char* p, JsonTape& tape, int depth);
    const char* scanScalar(const char* p, JsonTape& tape);
    const char* scanString(const char* p, JsonTape& tape);
    const char* scanShortString(const char* p, JsonTape& tape);
    const char* scanEscaped(const char* q, const char* start, JsonTape& tape);
    const char* scanNumber(const char* p, JsonTape& tape);

    const char* base_;
    const char* p_;
    const char* end_;
    int maxDepth_;
    std::size_t maxKeys_;
    bool ok_ = true;
    std::vector<Level> levels_;
};

}  // namespace vondi
