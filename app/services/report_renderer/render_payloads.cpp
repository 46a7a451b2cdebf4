#include "app/services/report_renderer/render_payloads.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace quillory {

namespace {

using vondi::Json;

constexpr std::size_t kMaxAnchors = 10000;
constexpr std::size_t kMaxIdLength = 128;

[[noreturn]] void fail(const std::string& message) { throw vondi::FormatException(message); }

constexpr bool isHex(char c, bool upperToo) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (upperToo && c >= 'A' && c <= 'F');
}

bool isRecordUid(std::string_view text) {
    if (text.size() < 3 || text.size() > kMaxIdLength || text[0] != '0' || text[1] != 'x') return false;
    return std::all_of(text.begin() + 2, text.end(), [](char c) { return isHex(c, true); });
}

bool isStoredBlockId(std::string_view text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return isHex(c, false); });
}

bool isPositionalBlockId(std::string_view text) {
    constexpr std::string_view prefix = "block-";
    if (text.size() > kMaxIdLength || text.size() <= prefix.size() || !text.starts_with(prefix)) return false;
    const std::string_view digits = text.substr(prefix.size());
    if (digits[0] < '1' || digits[0] > '9') return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isScopeAnchor(std::string_view text) {
    return text.size() <= kMaxIdLength && (isStoredBlockId(text) || isPositionalBlockId(text));
}

constexpr std::array<bool, 256> kLowerHexDigit = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = isHex(static_cast<char>(c), false);
    return table;
}();

bool isDigest(std::string_view text) {
    if (text.size() != 64) return false;
    // Every digit looked at, without a branch each: a digest mixes digits and letters at random.
    bool ok = true;
    for (char c : text) ok &= kLowerHexDigit[static_cast<unsigned char>(c)];
    return ok;
}

std::string digestOf(std::string_view bytes) {
    return vondi::sha256Hex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

const Json* member(const Json& object, std::string_view key) { return object.findMember(key); }

// The text of a member, or null when it is absent or not a text.
const std::string* textOf(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

bool textIs(const Json& object, std::string_view key, std::string_view wanted) {
    const std::string* text = textOf(object, key);
    return text && *text == wanted;
}

bool blank(std::string_view text) { return vondi::trimWhitespace(text).empty(); }

struct KeyCheck {
    std::vector<std::string> unexpected;
    std::vector<std::string> missing;
    bool ok() const { return unexpected.empty() && missing.empty(); }
};

KeyCheck checkKeys(const Json& object, std::initializer_list<std::string_view> allowed, std::size_t required) {
    KeyCheck out;
    for (const auto& [key, value] : object.items()) {
        const std::string_view k = key;
        if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) out.unexpected.emplace_back(k);
    }
    std::size_t i = 0;
    for (std::string_view key : allowed) {
        if (i++ >= required) break;
        if (!object.contains(key)) out.missing.emplace_back(key);
    }
    std::sort(out.unexpected.begin(), out.unexpected.end());
    std::sort(out.missing.begin(), out.missing.end());
    return out;
}

std::string bracketed(const std::vector<std::string>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        out += keys[i];
    }
    return out + "]";
}

// A non-negative JSON integer that fits a byte offset; none otherwise.
std::optional<std::size_t> offsetOf(const Json& value) {
    if (!value.is_number_integer() || value.bigIntegerDigits()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::numeric_limits<std::size_t>::max()) return std::nullopt;
        return static_cast<std::size_t>(n);
    }
    const auto n = value.get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// Counts line breaks up to ever later offsets: CR LF, lone CR and lone LF are one each.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes) : bytes_(bytes) {}
    std::size_t lineAt(std::size_t offset) {
        offset = std::min(offset, bytes_.size());
        if (offset <= pos_) return line_;
        // memchr skips the long runs between breaks far faster than a byte loop.
        const char* base = bytes_.data();
        const char* const end = base + offset;
        for (const char* p = base + pos_; (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p) ++line_;
        for (const char* p = base + pos_; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
            if (p == base || p[-1] != '\r') ++line_;
        }
        pos_ = offset;
        return line_;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Strict UTF-8 as g_utf8_validate_len has it (no NUL either). Sequences are
// made of bytes from 0x80 up only, so each run of them between ASCII bytes
// is checked on its own and the ASCII between them eight bytes at a time.
bool isValidUtf8(std::string_view text) {
    constexpr std::uint64_t kLow = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & kHigh) != 0 || ((word - kLow) & ~word & kHigh) != 0) break;
            p += 8;
        }
        if (p == end) break;
        if (*p == 0) return false;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const auto* run = p;
        while (p < end && *p >= 0x80) ++p;
        if (!g_utf8_validate_len(reinterpret_cast<const char*>(run), p - run, nullptr)) return false;
    }
    return true;
}

// The seven members of an anchor entry, found in one pass over it; false
// unless it is an object of exactly those seven.
struct AnchorFields {
    const Json* anchor = nullptr;
    const Json* index = nullptr;
    const Json* startByte = nullptr;
    const Json* endByte = nullptr;
    const Json* startLine = nullptr;
    const Json* endLine = nullptr;
    const Json* blockSha = nullptr;
};

bool readAnchorFields(const Json& entry, AnchorFields& out) {
    if (!entry.is_object() || entry.size() != 7) return false;
    for (const auto& [key, value] : entry.objectRef()) {
        const Json** slot = nullptr;
        switch (key.size()) {
            case 5: slot = key == "index" ? &out.index : nullptr; break;
            case 6: slot = key == "anchor" ? &out.anchor : nullptr; break;
            case 7: slot = key == "endByte" ? &out.endByte : key == "endLine" ? &out.endLine : nullptr; break;
            case 9: slot = key == "startByte" ? &out.startByte : key == "startLine" ? &out.startLine : nullptr; break;
            case 11: slot = key == "blockSha256" ? &out.blockSha : nullptr; break;
            default: break;
        }
        if (!slot || *slot) return false;
        *slot = &value;
    }
    return true;
}

// Anchor texts seen so far. Most payloads name the block at position i
// "block-<i+1>": those are noted by position, and only the others are kept
// in a hash table, by reference into the payload.
class SeenAnchors {
public:
    explicit SeenAnchors(std::size_t count) : byPosition_(count, false) {}
    // False when the anchor at position index repeats an earlier one.
    bool insert(const std::string& text, std::size_t index) {
        if (const auto number = positionalNumber(text)) {
            if (*number == index + 1) {
                if (othersCount_ && contains(text)) return false;
                byPosition_[index] = true;
                return true;
            }
            if (*number - 1 < index && byPosition_[*number - 1]) return false;
        }
        return add(text);
    }

private:
    std::vector<bool> byPosition_;
    std::vector<const std::string*> others_;
    std::size_t othersCount_ = 0;

    // N of a "block-N" anchor (already checked for its form) when it could name a position.
    static std::optional<std::size_t> positionalNumber(std::string_view text) {
        constexpr std::string_view prefix = "block-";
        if (!text.starts_with(prefix) || text.size() > prefix.size() + 18) return std::nullopt;
        std::size_t n = 0;
        for (char c : text.substr(prefix.size())) n = n * 10 + static_cast<std::size_t>(c - '0');
        return n;
    }
    std::size_t slotOf(const std::string& text) const {
        const std::size_t mask = others_.size() - 1;
        std::size_t i = std::hash<std::string_view>{}(text) & mask;
        while (others_[i] && *others_[i] != text) i = (i + 1) & mask;
        return i;
    }
    bool contains(const std::string& text) const { return others_[slotOf(text)] != nullptr; }
    bool add(const std::string& text) {
        if (others_.empty()) others_.assign(std::bit_ceil(std::max<std::size_t>(16, byPosition_.size() * 2)), nullptr);
        const std::size_t slot = slotOf(text);
        if (others_[slot]) return false;
        others_[slot] = &text;
        ++othersCount_;
        return true;
    }
};

void checkAnchors(const Json* anchors, std::string_view html) {
    const bool htmlBlank = blank(html);
    if (!anchors || anchors->is_null()) {
        if (htmlBlank) return;
        fail("HTML render payload is missing anchors");
    }
    if (!anchors->is_array() || anchors->size() > kMaxAnchors) fail("HTML render payload anchors are invalid");
    if (!htmlBlank && anchors->empty()) fail("Non-empty HTML payload requires anchors");
    static const std::string invalid = "HTML render payload anchor is invalid";
    std::size_t previousEndByte = 0;
    std::int64_t previousEndLine = 1;
    SeenAnchors seen(anchors->size());
    LineCursor lines(html);
    std::size_t index = 0;
    for (const Json& entry : anchors->arrayRef()) {
        AnchorFields f;
        if (!readAnchorFields(entry, f)) fail(invalid);
        if (!f.anchor->is_string() || !isScopeAnchor(f.anchor->stringRef())) fail(invalid);
        if (!seen.insert(f.anchor->stringRef(), index)) fail(invalid);
        const auto at = offsetOf(*f.index);
        if (!at || *at != index) fail(invalid);
        const auto start = offsetOf(*f.startByte);
        const auto end = offsetOf(*f.endByte);
        if (!start || !end || *start < previousEndByte) fail(invalid);
        previousEndByte = *end;
        if (*end <= *start || *end > html.size()) fail(invalid);
        if (!f.startLine->is_number_integer() || !f.endLine->is_number_integer() || f.startLine->bigIntegerDigits() ||
            f.endLine->bigIntegerDigits()) {
            fail(invalid);
        }
        const auto lineValue = [](const Json& v) -> std::int64_t {
            if (v.is_number_unsigned()) {
                const auto n = v.get<std::uint64_t>();
                return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                           ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(n);
            }
            return v.get<std::int64_t>();
        };
        const std::int64_t first = lineValue(*f.startLine);
        const std::int64_t last = lineValue(*f.endLine);
        if (first < previousEndLine) fail(invalid);
        previousEndLine = last;
        if (last < first) fail(invalid);
        if (!f.blockSha->is_string() || !isDigest(f.blockSha->stringRef())) fail(invalid);
        const std::string_view block = html.substr(*start, *end - *start);
        if (!isValidUtf8(block)) fail("HTML render payload anchor splits a UTF-8 sequence");
        const auto startLineFound = static_cast<std::int64_t>(lines.lineAt(*start));
        const auto endLineFound = static_cast<std::int64_t>(lines.lineAt(*end));
        if (startLineFound != first || endLineFound != last || digestOf(block) != f.blockSha->stringRef()) {
            fail("HTML render payload anchor does not match its body range");
        }
        ++index;
    }
}

void checkMedia(const Json* media) {
    if (!media || media->is_null()) return;
    static const std::string invalid = "HTML render payload media is invalid";
    if (!media->is_object()) fail(invalid);
    for (const auto& [groupKey, group] : media->items()) {
        const std::string_view name = groupKey;
        const bool fonts = name == "libraryFonts";
        if (!fonts && name != "assessmentImages" && name != "assessmentFiles" && name != "assessmentPages" &&
            name != "libraryMedia") {
            fail(invalid);
        }
        if (!group.is_object()) fail(invalid);
        for (const auto& [itemKey, item] : group.items()) {
            if (!item.is_object()) fail(invalid);
            if (fonts && (!item.contains("family") || !item.contains("source") || !item.contains("licenseBasis"))) {
                fail(invalid);
            }
            for (const auto& [key, value] : item.items()) {
                const std::string_view k = key;
                const bool common = k == "signedUrl" || k == "contentType" || k == "name" || k == "size";
                const bool fontKey = fonts && (k == "family" || k == "source" || k == "licenseBasis");
                if (!common && !fontKey) fail(invalid);
                if (k == "size" ? !value.is_number_integer() || value.bigIntegerDigits() != nullptr
                                : !value.is_string()) {
                    fail(invalid);
                }
            }
        }
    }
}

// Null, or an object of text values.
bool metadataOk(const Json* metadata) {
    if (!metadata || metadata->is_null()) return true;
    if (!metadata->is_object()) return false;
    for (const auto& [key, value] : metadata->items()) {
        if (!value.is_string()) return false;
    }
    return true;
}

// "html" as a text: empty when absent or null.
std::string_view htmlOf(const Json& object) {
    const std::string* text = textOf(object, "html");
    return text ? std::string_view(*text) : std::string_view();
}

bool bodyDigestMatches(const Json& object, std::string_view html) {
    const std::string* digest = textOf(object, "bodySha256");
    return digest && digestOf(html) == *digest;
}

template <typename Constraint>
std::optional<Constraint> constraintFrom(const std::optional<std::string>& block, const std::string& uid) {
    if (!block) return std::nullopt;
    return Constraint{uid, *block};
}

std::shared_ptr<const Json> keep(const Json& json) { return std::make_shared<const Json>(json); }

}  // namespace

vondi::Json ReportEditConstraint::toJson() const { return Json::object({{"reportUid", reportUid}, {"blockId", blockId}}); }

vondi::Json AssessmentSummaryEditConstraint::toJson() const {
    return Json::object({{"assessmentUid", assessmentUid}, {"blockId", blockId}});
}

vondi::Json ReportTemplateEditConstraint::toJson() const {
    return Json::object({{"templateId", templateId}, {"blockId", blockId}});
}

namespace {

// Whether key, lower-cased with "-" read as "_", is folded (already in that form).
bool foldsTo(std::string_view key, std::string_view folded) {
    if (key.size() != folded.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        const char f = c == '-' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (f != folded[i]) return false;
    }
    return true;
}

}  // namespace

bool isCredentialLikeKey(std::string_view key) {
    // "token", "accessToken", "id_token", "refresh-token"... all end in "token";
    // the rest of the names are matched whole or by their first word. Every
    // key of a payload passes here, so nothing is copied or folded whole.
    const std::size_t n = key.size();
    // Every such name ends in "n" or starts with "a" or "j": most keys stop here.
    if (n < 3) return false;
    const char first = static_cast<char>(key.front() | 0x20);
    if ((key.back() | 0x20) != 'n' && first != 'a' && first != 'j') return false;
    if (n >= 5 && foldsTo(key.substr(n - 5), "token")) return true;
    switch (n) {
        case 3: return foldsTo(key, "jwt");
        case 4: return foldsTo(key, "auth");
        case 13: return foldsTo(key, "authorization");
        case 14: return foldsTo(key, "authentication");
        default: break;
    }
    return (n >= 15 && foldsTo(key.substr(0, 15), "authentication_")) ||
           (n >= 14 && foldsTo(key.substr(0, 14), "authorization_"));
}

bool isCredentialFree(const vondi::Json& value) {
    if (value.is_object()) {
        for (const auto& [key, child] : value.objectRef()) {
            if (isCredentialLikeKey(key) || (child.is_structured() && !isCredentialFree(child))) return false;
        }
    } else if (value.is_array()) {
        for (const Json& child : value.arrayRef()) {
            if (child.is_structured() && !isCredentialFree(child)) return false;
        }
    }
    return true;
}

std::string renderPayloadDigest(std::string_view text) { return digestOf(text); }

std::string HtmlRenderPayload::htmlText() const { return std::string(htmlOf(json())); }

bool HtmlRenderPayload::htmlBlank() const { return blank(htmlOf(json())); }

std::optional<std::string> HtmlRenderPayload::anchorIn(std::string_view anchor) const {
    const Json* anchors = member(json(), "anchors");
    if (!anchors || !anchors->is_array()) return std::nullopt;
    for (const Json& entry : *anchors) {
        if (entry.is_object() && textIs(entry, "anchor", anchor)) return std::string(anchor);
    }
    return std::nullopt;
}

// Every rule of a report payload; a vondi::FormatException names the first that fails.
static void checkReportPayload(const vondi::Json& json) {
    static const std::string unsupported = "HTML render payload has unsupported fields";
    if (!json.is_object()) fail(unsupported);
    static const std::string metadata = "HTML render payload metadata is invalid";
    if (!checkKeys(json,
                   {"reportUid", "assessmentUid", "markdown", "contentFormat", "bodySha256", "defaultTemplate",
                    "html", "anchors", "metadata", "theme", "layout", "media", "programmeStale"},
                   6)
             .ok() ||
        !isCredentialFree(json)) {
        fail(unsupported);
    }
    const std::string* reportUid = textOf(json, "reportUid");
    const std::string* assessmentUid = textOf(json, "assessmentUid");
    const std::string* defaultTemplate = textOf(json, "defaultTemplate");
    const std::string* digest = textOf(json, "bodySha256");
    const Json* html = member(json, "html");
    if (!reportUid || !isRecordUid(*reportUid) || !assessmentUid ||
        (!assessmentUid->empty() && !isRecordUid(*assessmentUid)) || !textIs(json, "markdown", "") ||
        !textIs(json, "contentFormat", "HTML") || !digest || !isDigest(*digest) || !defaultTemplate ||
        defaultTemplate->empty() || (html && !html->is_null() && !html->is_string())) {
        fail(metadata);
    }
    const std::string_view body = htmlOf(json);
    if (!bodyDigestMatches(json, body)) fail("HTML render payload body hash is invalid");
    checkAnchors(member(json, "anchors"), body);
    if (!metadataOk(member(json, "metadata"))) fail(metadata);
    checkMedia(member(json, "media"));
    const Json* stale = member(json, "programmeStale");
    if (stale && !stale->is_null() && !stale->is_boolean()) fail("Programme stale flag must be a boolean");
}

ReportRenderPayload ReportRenderPayload::fromJson(const vondi::Json& json) {
    checkReportPayload(json);
    return ReportRenderPayload(keep(json));
}

ReportRenderPayload ReportRenderPayload::fromJson(vondi::Json&& json) {
    checkReportPayload(json);
    return ReportRenderPayload(std::make_shared<const Json>(std::move(json)));
}

std::string ReportRenderPayload::reportUid() const { return json().value("reportUid", ""); }

bool ReportRenderPayload::programmeStale() const {
    const Json* stale = member(json(), "programmeStale");
    return stale && stale->is_boolean() && stale->get<bool>();
}

std::optional<ReportEditConstraint> ReportRenderPayload::constraintForAnchor(std::string_view anchor) const {
    return constraintFrom<ReportEditConstraint>(anchorIn(anchor), reportUid());
}

SummaryHtmlRenderPayload SummaryHtmlRenderPayload::fromJson(const vondi::Json& json) {
    if (!json.is_object()) fail("Summary HTML render payload has unsupported fields");
    if (!checkKeys(json,
                   {"documentUid", "documentKind", "assessmentUid", "html", "contentFormat", "bodySha256",
                    "editKind", "anchors", "media"},
                   6)
             .ok() ||
        !isCredentialFree(json)) {
        fail("Summary HTML render payload has unsupported fields");
    }
    const std::string* documentUid = textOf(json, "documentUid");
    const std::string* kind = textOf(json, "documentKind");
    const std::string* assessmentUid = textOf(json, "assessmentUid");
    const std::string* digest = textOf(json, "bodySha256");
    const bool assessmentKind = kind && *kind == "assessment-summary";
    if (!documentUid || !isRecordUid(*documentUid) || !kind || (!assessmentKind && *kind != "record-summary") ||
        !assessmentUid || !isRecordUid(*assessmentUid) || (assessmentKind && *assessmentUid != *documentUid) ||
        !textOf(json, "html") || !textIs(json, "contentFormat", "HTML") || !digest || !isDigest(*digest) ||
        !bodyDigestMatches(json, htmlOf(json))) {
        fail("Summary HTML render payload metadata is invalid");
    }
    const bool hasEditKind = json.contains("editKind");
    if (hasEditKind != json.contains("anchors") ||
        (hasEditKind && (!assessmentKind || !textIs(json, "editKind", "assessment-summary")))) {
        fail("Summary HTML render payload edit metadata is invalid");
    }
    if (json.contains("anchors")) checkAnchors(member(json, "anchors"), htmlOf(json));
    checkMedia(member(json, "media"));
    return SummaryHtmlRenderPayload(keep(json));
}

std::string SummaryHtmlRenderPayload::assessmentUid() const { return json().value("assessmentUid", ""); }

bool SummaryHtmlRenderPayload::isEditable() const { return textIs(json(), "editKind", "assessment-summary"); }

std::optional<AssessmentSummaryEditConstraint> SummaryHtmlRenderPayload::constraintForAnchor(
    std::string_view anchor) const {
    if (!isEditable()) return std::nullopt;
    return constraintFrom<AssessmentSummaryEditConstraint>(anchorIn(anchor), assessmentUid());
}

ReportTemplateHtmlRenderPayload ReportTemplateHtmlRenderPayload::fromJson(const vondi::Json& json) {
    if (!json.is_object()) fail("Report template HTML payload has unsupported fields");
    const KeyCheck keys = checkKeys(json,
                                    {"documentUid", "documentKind", "html", "contentFormat", "bodySha256",
                                     "editKind", "anchors", "metadata", "media"},
                                    5);
    if (!keys.ok() || !isCredentialFree(json)) {
        std::string message = "Report template HTML payload has unsupported fields";
        if (!keys.unexpected.empty()) message += " (unexpected: " + bracketed(keys.unexpected) + ")";
        if (!keys.missing.empty()) message += " (missing: " + bracketed(keys.missing) + ")";
        fail(message);
    }
    const std::string* documentUid = textOf(json, "documentUid");
    const std::string* digest = textOf(json, "bodySha256");
    if (!documentUid || !isRecordUid(*documentUid) || !textIs(json, "documentKind", "report-template") ||
        !textOf(json, "html") || !textIs(json, "contentFormat", "HTML") || !digest || !isDigest(*digest) ||
        !bodyDigestMatches(json, htmlOf(json))) {
        fail("Report template HTML payload metadata is invalid");
    }
    const bool hasEditKind = json.contains("editKind");
    if (hasEditKind != json.contains("anchors") || (hasEditKind && !textIs(json, "editKind", "report-template"))) {
        fail("Report template HTML payload edit metadata is invalid");
    }
    if (json.contains("anchors")) checkAnchors(member(json, "anchors"), htmlOf(json));
    if (!metadataOk(member(json, "metadata"))) fail("HTML render payload metadata is invalid");
    checkMedia(member(json, "media"));
    return ReportTemplateHtmlRenderPayload(keep(json));
}

std::string ReportTemplateHtmlRenderPayload::templateUid() const { return json().value("documentUid", ""); }

bool ReportTemplateHtmlRenderPayload::isEditable() const { return textIs(json(), "editKind", "report-template"); }

std::optional<ReportTemplateEditConstraint> ReportTemplateHtmlRenderPayload::constraintForAnchor(
    std::string_view anchor) const {
    if (!isEditable()) return std::nullopt;
    return constraintFrom<ReportTemplateEditConstraint>(anchorIn(anchor), templateUid());
}

CalibrationHtmlRenderPayload CalibrationHtmlRenderPayload::fromJson(const vondi::Json& json) {
    if (!json.is_object()) fail("Calibration HTML render payload has unsupported fields");
    if (json.size() != 5 || !checkKeys(json, {"documentUid", "documentKind", "html", "contentFormat", "bodySha256"}, 5).ok() ||
        !isCredentialFree(json)) {
        fail("Calibration HTML render payload has unsupported fields");
    }
    const std::string* documentUid = textOf(json, "documentUid");
    const std::string* html = textOf(json, "html");
    const std::string* digest = textOf(json, "bodySha256");
    if (!documentUid || !isRecordUid(*documentUid) || !textIs(json, "documentKind", "calibration-report") || !html ||
        blank(*html) || !textIs(json, "contentFormat", "HTML") || !digest || !isDigest(*digest) ||
        digestOf(*html) != *digest) {
        fail("Calibration HTML render payload metadata is invalid");
    }
    return CalibrationHtmlRenderPayload(keep(json));
}

CalibrationHtmlRenderPayload CalibrationHtmlRenderPayload::fromDocument(const std::string& documentUid,
                                                                        const std::string& html) {
    return fromJson(Json::object({{"documentUid", documentUid},
                                  {"documentKind", "calibration-report"},
                                  {"html", html},
                                  {"contentFormat", "HTML"},
                                  {"bodySha256", digestOf(html)}}));
}

vondi::Json reportRendererPayloadJsonWithColorScheme(const HtmlRenderPayload& payload,
                                                      const std::string& colorScheme) {
    Json out = payload.json();
    out["colorScheme"] = colorScheme;
    return out;
}

bool isAllowedNativeReportRendererNavigation(std::string_view target, std::string_view rendererUri) {
    const std::string targetText(target);
    GUri* to = g_uri_parse(targetText.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!to) return false;
    const auto same = [](const char* a, const char* b) {
        return (!a && !b) || (a && b && g_ascii_strcasecmp(a, b) == 0);
    };
    const char* scheme = g_uri_get_scheme(to);
    bool allowed = false;
    if (same(scheme, "about")) {
        const std::string_view path = g_uri_get_path(to);
        allowed = path == "blank" || path == "srcdoc";
    } else {
        const std::string rendererText(rendererUri);
        GUri* page = g_uri_parse(rendererText.c_str(), G_URI_FLAGS_ENCODED, nullptr);
        if (page) {
            allowed = same(scheme, g_uri_get_scheme(page)) && same(g_uri_get_host(to), g_uri_get_host(page)) &&
                      g_uri_get_port(to) == g_uri_get_port(page) &&
                      std::string_view(g_uri_get_path(to)) == std::string_view(g_uri_get_path(page));
            g_uri_unref(page);
        }
    }
    g_uri_unref(to);
    return allowed;
}

ReportStyle ReportStyle::fromJson(const vondi::Json& json) {
    vondi::requireObject(json, "ReportStyle");
    ReportStyle style;
    style.id = vondi::optionalText(json, "id").value_or("");
    style.name = vondi::optionalText(json, "name").value_or("");
    style.title = vondi::optionalText(json, "title").value_or("");
    style.description = vondi::optionalText(json, "description").value_or("");
    style.renderTemplate = vondi::optionalText(json, "renderTemplate").value_or("");
    style.source = vondi::optionalText(json, "source").value_or("");
    (void)vondi::optionalText(json, "scope");
    style.sections = vondi::readObjectListSkipping(json, "sections", [](const vondi::Json& section) {
        const std::string* key = textOf(section, "key");
        const std::string* title = textOf(section, "title");
        return ReportStyleSection{section, key ? *key : std::string(), title ? *title : std::string()};
    });
    return style;
}

}  // namespace quillory
