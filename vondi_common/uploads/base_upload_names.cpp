// The upload steps that only look at names: object keys and the extension
// allow-list (apart from the transfers, so the name fuzz target can build them alone).
#include "vondi_common/uploads/base_upload_service.h"

#include "engine/async/clock.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <atomic>

namespace vondi {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale. Every byte of a multi-byte
// character is 0x80 or above and therefore never kept.
bool keptInKey(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// Continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 gives 0x80, while a lead byte such as
// 0xC3 gives 0xC0.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at text[i]; 0 when the byte starts none.
std::size_t utf8CharLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The range allowed for the second byte, narrowed below for four lead bytes. 0xE0 and 0xF0
    // raise the lower bound to refuse overlong forms, 0xED lowers the upper one to refuse
    // surrogates, and 0xF4 does so to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, since a character cut off at the end of the text would
    // otherwise be read past its end.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(byte(i + k))) return 0;
    }
    return length;
}

std::string sanitisedKeyName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (keptInKey(c)) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        out.push_back('_');
        // Moves past a whole character, so "é" (two bytes) gives one "_", but an invalid byte
        // moves on by one only. Neighbouring replacements are not merged: "Plan é.pdf" becomes
        // "Plan__.pdf".
        const std::size_t length = c < 0x80 ? 1 : utf8CharLength(name, i);
        i += length == 0 ? 1 : length;
    }
    return out;
}

// Two keys asked for in one millisecond would name the same object.
std::int64_t uniqueEpochMillis() {
    static std::atomic<std::int64_t> lastIssued{0};
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000;
    std::int64_t last = lastIssued.load();
    std::int64_t issued = 0;
    // A failed exchange reloads `last`, and the number is worked out again from it. With 1000
    // issued last and the clock still at 1000, or set back to 990, the result is 1001.
    do {
        issued = std::max(now, last + 1);
    } while (!lastIssued.compare_exchange_weak(last, issued));
    return issued;
}

}  // namespace

std::string BaseUploadService::generateS3Key(std::string_view fileName, std::string_view folder,
                                             std::optional<std::string> prefix) {
    std::string key(folder);
    key += '/';
    // Only the file name is sanitised; folder and prefix go in as given. Folder "docs", prefix "a"
    // and name "x y.pdf" at 1700000000000 give "docs/a-1700000000000-x_y.pdf".
    if (prefix) key += *prefix + "-";
    key += std::to_string(uniqueEpochMillis());
    key += '-';
    key += sanitisedKeyName(fileName);
    return key;
}

bool BaseUploadService::isFileTypeAllowed(const PlatformFile& file, const std::vector<std::string>& allowed) {
    const auto extension = file.extension();
    if (!extension) return false;
    // Only the file's extension is lower-cased, so an upper-case entry in the list never matches.
    return std::find(allowed.begin(), allowed.end(), lowerAscii(*extension)) != allowed.end();
}

}  // namespace vondi
