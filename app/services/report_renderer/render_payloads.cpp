#include "app/services/report_renderer/render_payloads.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

using vondi::Json;

constexpr std::size_t kMaxAnchors = 10000;
constexpr std::size_t kMaxIdLength = 128;

[[noreturn]] void fail(const std::string& message) { throw vondi::FormatException(message); }

bool isHex(char c, bool upperToo) {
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

bool isDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return isHex(c, false); });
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
        for (; pos_ < offset; ++pos_) {
            const char c = bytes_[pos_];
            if (c == '\r' || (c == '\n' && (pos_ == 0 || bytes_[pos_ - 1] != '\r'))) ++line_;
        }
        return line_;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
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
    std::unordered_set<std::string> seen;
    LineCursor lines(html);
    std::size_t index = 0;
    for (const Json& entry : *anchors) {
        if (!entry.is_object() || entry.size() != 7) fail(invalid);
        const Json* anchor = member(entry, "anchor");
        const Json* position = member(entry, "index");
        const Json* startByte = member(entry, "startByte");
        const Json* endByte = member(entry, "endByte");
        const Json* startLine = member(entry, "startLine");
        const Json* endLine = member(entry, "endLine");
        const Json* blockSha = member(entry, "blockSha256");
        if (!anchor || !position || !startByte || !endByte || !startLine || !endLine || !blockSha) fail(invalid);
        if (!anchor->is_string() || !isScopeAnchor(anchor->get_ref<const std::string&>())) fail(invalid);
        if (!seen.insert(anchor->get_ref<const std::string&>()).second) fail(invalid);
        const auto at = offsetOf(*position);
        if (!at || *at != index) fail(invalid);
        const auto start = offsetOf(*startByte);
        const auto end = offsetOf(*endByte);
        if (!start || !end || *start < previousEndByte) fail(invalid);
        previousEndByte = *end;
        if (*end <= *start || *end > html.size()) fail(invalid);
        if (!startLine->is_number_integer() || !endLine->is_number_integer() || startLine->bigIntegerDigits() ||
            endLine->bigIntegerDigits()) {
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
        const std::int64_t first = lineValue(*startLine);
        const std::int64_t last = lineValue(*endLine);
        if (first < previousEndLine) fail(invalid);
        previousEndLine = last;
        if (last < first) fail(invalid);
        if (!blockSha->is_string() || !isDigest(blockSha->get_ref<const std::string&>())) fail(invalid);
        const std::string_view block = html.substr(*start, *end - *start);
        if (!g_utf8_validate_len(block.data(), block.size(), nullptr)) {
            fail("HTML render payload anchor splits a UTF-8 sequence");
        }
        const auto startLineFound = static_cast<std::int64_t>(lines.lineAt(*start));
        const auto endLineFound = static_cast<std::int64_t>(lines.lineAt(*end));
        if (startLineFound != first || endLineFound != last ||
            digestOf(block) != blockSha->get_ref<const std::string&>()) {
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

bool isCredentialLikeKey(std::string_view key) {
    // Most keys are short: folded on the stack, no allocation per key.
    char folded[64];
    std::string heap;
    char* out = folded;
    if (key.size() > sizeof folded) {
        heap.resize(key.size());
        out = heap.data();
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        out[i] = c == '-' ? '_' : static_cast<char>(g_ascii_tolower(c));
    }
    const std::string_view k(out, key.size());
    static constexpr std::string_view exact[] = {"token",        "jwt",          "auth",          "authorization",
                                                 "accesstoken",  "access_token", "idtoken",       "id_token",
                                                 "refreshtoken", "refresh_token", "authentication"};
    for (std::string_view e : exact) {
        if (k == e) return true;
    }
    return k.starts_with("authentication_") || k.starts_with("authorization_") || k.ends_with("token");
}

bool isCredentialFree(const vondi::Json& value) {
    if (value.is_object()) {
        for (const auto& [key, child] : value.items()) {
            if (isCredentialLikeKey(key) || !isCredentialFree(child)) return false;
        }
    } else if (value.is_array()) {
        for (const Json& child : value) {
            if (!isCredentialFree(child)) return false;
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

ReportRenderPayload ReportRenderPayload::fromJson(const vondi::Json& json) {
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
    return ReportRenderPayload(keep(json));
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
