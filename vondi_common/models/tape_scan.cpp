#include "vondi_common/models/tape_scan.h"

#include "vondi_common/utils/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vondi {

namespace {

using ScanKind = JsonTape::Kind;

// Deeper than any record of ours nests; past it the full parser reads the text.
constexpr int kScannedLevels = 64;

[[gnu::always_inline]] inline JsonTape::Token& scanPush(JsonTape& tape, ScanKind kind) {
    tape.tokens.push_back(JsonTape::Token{kind, 0, 0, {0}});
    return tape.tokens.back();
}

bool scanIsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

constexpr std::uint64_t kScanOnes = 0x0101010101010101ull;
constexpr std::uint64_t kScanHighs = 0x8080808080808080ull;

// The high bit of the first byte of `word` that ends a plain run of text: a
// quote, a backslash, a control character or a byte past ASCII. Bytes after
// it may be flagged wrongly (borrows run upwards), never bytes before it.
std::uint64_t scanSpecialBytes(std::uint64_t word) {
    const std::uint64_t quote = word ^ (kScanOnes * '"');
    const std::uint64_t backslash = word ^ (kScanOnes * '\\');
    const std::uint64_t control = (word - kScanOnes * 0x20) & ~word;
    const std::uint64_t quotes = (quote - kScanOnes) & ~quote;
    const std::uint64_t backslashes = (backslash - kScanOnes) & ~backslash;
    return (control | quotes | backslashes | word) & kScanHighs;
}

// The length of the well-formed UTF-8 sequence at `p` whose first byte is
// past ASCII, or 0 (overlong forms, surrogates and code points past U+10FFFF
// are not well formed).
int scanUtf8Length(const char* p, const char* end) {
    const auto at = [p](int i) { return static_cast<unsigned char>(p[i]); };
    const auto follows = [&](int i) { return at(i) >= 0x80 && at(i) <= 0xBF; };
    const unsigned lead = at(0);
    const std::ptrdiff_t left = end - p;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return left >= 2 && follows(1) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3) return 0;
        const unsigned second = at(1);
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return second >= low && second <= high && follows(2) ? 3 : 0;
    }
    if (lead < 0xF5) {
        if (left < 4) return 0;
        const unsigned second = at(1);
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return second >= low && second <= high && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// Four hex digits at p, or -1.
int scanHex4(const char* p, const char* end) {
    if (end - p < 4) return -1;
    int out = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int d = 0;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return -1;
        }
        out = out * 16 + d;
    }
    return out;
}

}  // namespace

JsonTapeScanner::JsonTapeScanner(std::string_view text, const JsonLimits& limits)
    : base_(text.data()), p_(text.data()), end_(text.data() + text.size()),
      maxDepth_(std::min(limits.maxDepth, kScannedLevels)), maxKeys_(limits.maxKeys) {
    // The parser is handed the text without its byte order mark.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) p_ += 3;
    // Skipping deep containers rewrites the text first: left to the full parser.
    if (limits.skipDepth >= 0) ok_ = false;
}

void JsonTapeScanner::skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
}

char JsonTapeScanner::peek() {
    if (!ok_) return 0;
    skipSpace();
    return p_ == end_ ? 0 : *p_;
}

bool JsonTapeScanner::begin(JsonTape& tape, char open) {
    if (!ok_) return false;
    skipSpace();
    if (p_ == end_ || *p_ != open) return stop();
    if (static_cast<int>(levels_.size()) >= maxDepth_) return stop();
    ++p_;
    tape.source = base_;
    const std::size_t token = tape.tokens.size();
    scanPush(tape, open == '{' ? ScanKind::object : ScanKind::array);
    levels_.push_back({&tape, token, 0, 0, open == '{', true});
    return true;
}

bool JsonTapeScanner::next(bool& more) {
    more = false;
    if (!ok_ || levels_.empty()) return stop();
    Level& level = levels_.back();
    skipSpace();
    if (p_ == end_) return stop();
    // A comma before the end is refused by whatever reads the member or element it promised.
    if (*p_ == (level.object ? '}' : ']')) {
        ++p_;
        JsonTape& tape = *level.tape;
        JsonTape::Token& token = tape.tokens[level.token];
        token.size = static_cast<std::uint32_t>(level.count);
        token.aux = tape.tokens.size();
        levels_.pop_back();
        if (!levels_.empty() && levels_.back().tape == &tape) ++levels_.back().count;
        return true;
    }
    if (level.first) {
        level.first = false;
    } else {
        if (*p_ != ',') return stop();
        ++p_;
    }
    more = true;
    return true;
}

bool JsonTapeScanner::key(JsonTape& tape) {
    if (!ok_ || levels_.empty() || !levels_.back().object) return stop();
    Level& level = levels_.back();
    skipSpace();
    if (p_ == end_ || *p_ != '"') return stop();
    if (level.keys >= maxKeys_) return stop();
    ++level.keys;
    tape.source = base_;
    if (!string(tape)) return false;
    skipSpace();
    if (p_ == end_ || *p_ != ':') return stop();
    ++p_;
    return true;
}

bool JsonTapeScanner::value(JsonTape& tape) {
    if (!ok_) return false;
    tape.source = base_;
    if (!scan(tape, static_cast<int>(levels_.size()))) return false;
    if (!levels_.empty() && levels_.back().tape == &tape) ++levels_.back().count;
    return true;
}

bool JsonTapeScanner::finish() {
    if (!ok_) return false;
    skipSpace();
    if (!levels_.empty() || p_ != end_) return stop();
    return true;
}

std::string_view JsonTapeScanner::lastText(const JsonTape& tape) {
    return JsonTapeValue(&tape, tape.tokens.size() - 1).text();
}

namespace {

const char* scanSkipSpace(const char* p, const char* end) {
    while (p != end && static_cast<unsigned char>(*p) <= ' ' &&
           (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
        ++p;
    }
    return p;
}

// The digits at p, up to 19 of them exact in `digits` (more wrap, and are
// counted), eight at a time where eight follow.
const char* scanDigits(const char* p, const char* end, std::uint64_t& digits, int& count) {
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
            0x3333333333333333ull) {
            break;
        }
        word -= 0x3030303030303030ull;
        word = word * 10 + (word >> 8);
        word = (((word & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                (((word >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
               32;
        digits = digits * 100000000 + word;
        count += 8;
        p += 8;
    }
    while (p != end && scanIsDigit(*p)) {
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        ++count;
    }
    return p;
}

}  // namespace

bool JsonTapeScanner::scan(JsonTape& tape, int depth) {
    const char* const at = scanValue(p_, tape, depth);
    if (!at) return stop();
    p_ = at;
    return true;
}

bool JsonTapeScanner::string(JsonTape& tape) {
    const char* const at = scanString(p_, tape);
    if (!at) return stop();
    p_ = at;
    return true;
}

// Most texts are short and plain: when the first sixteen bytes hold the
// closing quote and nothing else to look at, the text is recorded here.
[[gnu::always_inline]] inline const char* JsonTapeScanner::scanShortString(const char* p, JsonTape& tape) {
#if defined(__SSE2__)
    const char* const start = p + 1;
    if (end_ - start >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
        const __m128i quotes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
        const __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
        const unsigned special =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, backslashes), controls))) |
            static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (special) {
            const unsigned length = static_cast<unsigned>(__builtin_ctz(special));
            if (start[length] == '"') {
                JsonTape::Token& token = scanPush(tape, ScanKind::string);
                token.size = length;
                token.aux = 1;
                token.offset = static_cast<std::uint64_t>(start - base_);
                return start + length + 1;
            }
        }
    }
#endif
    return scanString(p, tape);
}

const char* JsonTapeScanner::scanValue(const char* p, JsonTape& tape, int depth) {
    p = scanSkipSpace(p, end_);
    if (p == end_) return nullptr;
    return *p == '{' || *p == '[' ? scanContainer(p, tape, depth) : scanScalar(p, tape);
}

[[gnu::always_inline]] inline const char* JsonTapeScanner::scanScalar(const char* p, JsonTape& tape) {
    const char* const end = end_;
    switch (*p) {
        case '"': return scanShortString(p, tape);
        case 't':
            if (end - p < 4 || std::memcmp(p, "true", 4) != 0) return nullptr;
            scanPush(tape, ScanKind::boolean).b = true;
            return p + 4;
        case 'f':
            if (end - p < 5 || std::memcmp(p, "false", 5) != 0) return nullptr;
            scanPush(tape, ScanKind::boolean).b = false;
            return p + 5;
        case 'n':
            if (end - p < 4 || std::memcmp(p, "null", 4) != 0) return nullptr;
            scanPush(tape, ScanKind::null);
            return p + 4;
        default: return scanNumber(p, tape);
    }
}

// p is at the container's opening character.
const char* JsonTapeScanner::scanContainer(const char* p, JsonTape& tape, int depth) {
    if (depth >= maxDepth_) return nullptr;
    const char* const end = end_;
    const bool object = *p == '{';
    const char close = object ? '}' : ']';
    const std::size_t at = tape.tokens.size();
    scanPush(tape, object ? ScanKind::object : ScanKind::array);
    std::size_t count = 0;
    p = scanSkipSpace(p + 1, end);
    if (p != end && *p == close) {
        ++p;
    } else {
        for (;;) {
            if (object) {
                p = scanSkipSpace(p, end);
                if (p == end || *p != '"' || count >= maxKeys_) return nullptr;
                p = scanShortString(p, tape);
                if (!p) return nullptr;
                p = scanSkipSpace(p, end);
                if (p == end || *p != ':') return nullptr;
                ++p;
            }
            p = scanSkipSpace(p, end);
            if (p == end) return nullptr;
            p = *p == '{' || *p == '[' ? scanContainer(p, tape, depth + 1) : scanScalar(p, tape);
            if (!p) return nullptr;
            ++count;
            p = scanSkipSpace(p, end);
            if (p == end) return nullptr;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != close) return nullptr;
            ++p;
            break;
        }
    }
    JsonTape::Token& token = tape.tokens[at];
    token.size = static_cast<std::uint32_t>(count);
    token.aux = tape.tokens.size();
    return p;
}

const char* JsonTapeScanner::scanString(const char* p, JsonTape& tape) {
    const char* const end = end_;
    const char* const start = p + 1;
    const char* q = start;
    for (;;) {
#if defined(__SSE2__)
        while (end - q >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i quotes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
            const __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
            // Below 0x20: the unsigned minimum with 0x1F is the byte itself.
            const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
            const unsigned special =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, backslashes), controls))) |
                static_cast<unsigned>(_mm_movemask_epi8(bytes));
            if (special) {
                q += __builtin_ctz(special);
                goto found;
            }
            q += 16;
        }
#endif
        while (end - q >= 8) {
            std::uint64_t word;
            std::memcpy(&word, q, 8);
            const std::uint64_t special = scanSpecialBytes(word);
            if (special) {
                q += __builtin_ctzll(special) / 8;
                break;
            }
            q += 8;
        }
#if defined(__SSE2__)
    found:
#endif
        if (q == end) return nullptr;
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == '"') break;
        if (c == '\\') return scanEscaped(q, start, tape);
        if (c < 0x20) return nullptr;
        if (c < 0x80) {
            ++q;
            continue;
        }
        const int length = scanUtf8Length(q, end);
        if (length == 0) return nullptr;
        q += length;
    }
    if (q - start > 0xFFFFFFFF) return nullptr;
    JsonTape::Token& token = scanPush(tape, ScanKind::string);
    token.size = static_cast<std::uint32_t>(q - start);
    token.aux = 1;
    token.offset = static_cast<std::uint64_t>(start - base_);
    return q + 1;
}

// A text with escapes, decoded into the tape's characters; q is at the first backslash.
const char* JsonTapeScanner::scanEscaped(const char* q, const char* start, JsonTape& tape) {
    const char* const end = end_;
    std::string& out = tape.chars;
    const std::size_t at = out.size();
    out.append(start, static_cast<std::size_t>(q - start));
    for (;;) {
        if (q == end) return nullptr;
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == '"') break;
        if (c == '\\') {
            if (++q == end) return nullptr;
            switch (*q++) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    const int unit = scanHex4(q, end);
                    if (unit < 0) return nullptr;
                    q += 4;
                    std::uint32_t cp = static_cast<std::uint32_t>(unit);
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return nullptr;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // Only a pair makes a code point; a lone half is left to the parser.
                        if (end - q < 6 || q[0] != '\\' || q[1] != 'u') return nullptr;
                        const int low = scanHex4(q + 2, end);
                        if (low < 0xDC00 || low > 0xDFFF) return nullptr;
                        q += 6;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: return nullptr;
            }
            continue;
        }
        if (c < 0x20) return nullptr;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++q;
            continue;
        }
        const int length = scanUtf8Length(q, end);
        if (length == 0) return nullptr;
        out.append(q, static_cast<std::size_t>(length));
        q += length;
    }
    if (out.size() - at > 0xFFFFFFFF) return nullptr;
    JsonTape::Token& token = scanPush(tape, ScanKind::string);
    token.size = static_cast<std::uint32_t>(out.size() - at);
    token.offset = at;
    return q + 1;
}

const char* JsonTapeScanner::scanNumber(const char* p, JsonTape& tape) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const end = end_;
    const char* const start = p;
    const char* q = p;
    const bool negative = *q == '-';
    if (negative) ++q;
    if (q == end || !scanIsDigit(*q)) return nullptr;
    // Every digit after a lone leading zero; exact while there are at most 19.
    std::uint64_t mantissa = 0;
    int count = 0;
    int scale = 0;
    if (*q == '0') {
        ++q;
        if (q != end && scanIsDigit(*q)) return nullptr;
    } else {
        q = scanDigits(q, end, mantissa, count);
    }
    const int whole = count;
    bool real = false;
    if (q != end && *q == '.') {
        ++q;
        if (q == end || !scanIsDigit(*q)) return nullptr;
        const int before = count;
        q = scanDigits(q, end, mantissa, count);
        scale -= count - before;
        real = true;
    }
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        bool down = false;
        if (q != end && (*q == '+' || *q == '-')) down = *q++ == '-';
        if (q == end || !scanIsDigit(*q)) return nullptr;
        int exponent = 0;
        while (q != end && scanIsDigit(*q)) exponent = std::min(exponent * 10 + (*q++ - '0'), 100000);
        scale += down ? -exponent : exponent;
        real = true;
    }
    if (!real) {
        // Past 18 digits it may not fit 64 bits; minus zero is the parser's to judge.
        if (whole > 18 || (negative && mantissa == 0)) return nullptr;
        scanPush(tape, ScanKind::int64).i =
            negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
        return q;
    }
    double value = 0;
    if (count <= 19 && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        // Both exact: one rounding, to the nearest.
        value = static_cast<double>(mantissa);
        value = scale < 0 ? value / kPowers[-scale] : value * kPowers[scale];
        if (negative) value = -value;
    } else {
        const auto read = std::from_chars(start, q, value);
        if (read.ec != std::errc() || read.ptr != q) return nullptr;
    }
    scanPush(tape, ScanKind::real).d = value;
    return q;
}

}  // namespace vondi
