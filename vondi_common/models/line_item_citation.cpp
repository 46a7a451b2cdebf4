/*
 * Reads, writes and queries the small records attached to a line item: citations, the last change,
 * the edit state, the supplier and inspection entry references. Citations, last changes and
 * suppliers come either from a Json tree or from the parser's tape, and one template per record
 * serves both, so the two paths cannot drift apart. Writing mirrors this: one member list per
 * record feeds a tree in toJson and text in writeJson. A citation can also be built from a deep
 * link, whose query is split first and decoded afterwards. The target checks then tell which of a
 * citation's references can be opened.
 */
#include "vondi_common/models/line_item_citation.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/measurement_read.h"
#include "vondi_common/models/record_members.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json_text_writer.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <cctype>
#include <charconv>
#include <map>
#include <memory>

namespace vondi {

using measurement_read::textElements;

namespace {

// Keeps the key in the output with a null value, where the putIfSet calls of the other records are
// made for unset fields.
Json orNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Text of nothing but whitespace counts as missing. The text itself is not trimmed, so a caller
// that stores it keeps its outer blanks.
bool present(const std::optional<std::string>& text) { return text && !trimWhitespace(*text).empty(); }

// unique_ptr does not call its deleter on a null pointer, so a failed parse never reaches
// g_uri_unref, which needs a real GUri.
struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Gives null when the text is not an absolute URI; the reason is dropped, since no GError is asked
// for. The caller owns the result, and strings obtained from it live only as long as it does.
UriPtr parseUri(std::string_view text) {
    // The C string handed to GLib ends at the first NUL, so without this check only the part
    // before it would be parsed and accepted.
    if (text.find('\0') != std::string_view::npos) return nullptr;
    // The ENCODED flag leaves percent escapes in the query. Decoded here, an escaped "&" or "="
    // inside a value would look like a separator to queryParameters.
    return UriPtr(g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

// Value 0 to 15 of a hex digit in either case, so 'F' and 'f' both give 15; -1 lies outside that
// range and marks any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding of one query name or value; none for a broken escape or a
// result that is not UTF-8 (records must stay writable as JSON).
std::optional<std::string> formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only a literal plus means a blank. Output is not scanned again, so "%2B" stays a plus:
        // "a+b%2Bc" becomes "a b+c".
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Two characters must follow the percent sign. For "%4" the size is 2 and i + 2 is 2,
            // so it is refused before text[i + 2] would read past the end.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hexDigit(text[i + 1]);
            int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // Gives one byte, at most 15 * 16 + 15 = 255. The loop's own ++i passes the percent
            // sign, and the line below passes the two digits.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    // Checked on the whole result because one character may span several escapes: "%C3%A9" gives
    // the bytes 195 and 169, valid only together. With an explicit length GLib also rejects NUL
    // bytes, so "%00" is refused.
    if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return std::nullopt;
    return out;
}

// Name to value; a name given twice keeps its last value.
std::optional<std::map<std::string, std::string>> queryParameters(const char* query) {
    // No query gives an empty map, which differs from none: none means that some name or value
    // could not be decoded.
    std::map<std::string, std::string> out;
    if (!query) return out;
    std::string_view rest(query);
    while (!rest.empty()) {
        std::size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        // With "a=1&b" the first round takes "a=1" and leaves "b"; the second finds no "&", takes
        // all of "b" and leaves an empty rest, which ends the loop.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Skips the gaps left by doubled, leading or trailing separators, as in "a=1&&b=2".
        if (pair.empty()) continue;
        // Only the first "=" separates, so "url=x=y" has the value "x=y". A pair without one is a
        // name with an empty value.
        std::size_t eq = pair.find('=');
        auto name = formDecode(pair.substr(0, eq));
        auto value = formDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        // One undecodable pair rejects the whole query instead of yielding a citation that
        // silently lacks a field.
        if (!name || !value) return std::nullopt;
        out[*name] = *value;
    }
    return out;
}

}  // namespace

// ---- LineItemCitation ----

constexpr auto kCitationKeys = memberKeys({
    "id", "type", "label", "excerpt", "sourceUrl", "fileId", "fileName", "pageId", "pageNumber", "bimPageId",
    "bimView", "imageId", "annotationId", "lineItemId", "chunkNumber", "confidence", "sourceAnchor"
});

namespace {

// J is either Json or JsonTapeValue. A new field needs its key in kCitationKeys, a line here and
// one in putCitationMembers, or it is lost on one of the ways.
template <typename J>
LineItemCitation readCitation(const J& json) {
    requireObject(json, "LineItemCitation");
    const auto in = recordMembers<kCitationKeys>(json);
    // An absent member keeps the new citation's default, which its reader would give.
    LineItemCitation c;
    if (in.has("id")) readText(c.id, in["id"]);
    if (in.has("type")) readText(c.type, in["type"]);
    if (in.has("label")) readText(c.label, in["label"]);
    if (in.has("excerpt")) readText(c.excerpt, in["excerpt"]);
    if (in.has("sourceUrl")) readText(c.sourceUrl, in["sourceUrl"]);
    if (in.has("fileId")) readText(c.fileId, in["fileId"]);
    if (in.has("fileName")) readText(c.fileName, in["fileName"]);
    if (in.has("pageId")) readText(c.pageId, in["pageId"]);
    if (in.has("pageNumber")) c.pageNumber = optionalTruncatedInt(in["pageNumber"]);
    if (in.has("bimPageId")) readText(c.bimPageId, in["bimPageId"]);
    if (in.has("bimView")) readText(c.bimView, in["bimView"]);
    if (in.has("imageId")) readText(c.imageId, in["imageId"]);
    if (in.has("annotationId")) readText(c.annotationId, in["annotationId"]);
    if (in.has("lineItemId")) readText(c.lineItemId, in["lineItemId"]);
    if (in.has("chunkNumber")) c.chunkNumber = optionalTruncatedInt(in["chunkNumber"]);
    if (in.has("confidence")) c.confidence = optionalDouble(in["confidence"]);
    if (in.has("sourceAnchor")) c.sourceAnchor = readIfObject(in["sourceAnchor"], readFromSource<SourceAnchor>);
    return c;
}

}  // namespace

LineItemCitation LineItemCitation::fromJson(const Json& json) { return readCitation(json); }

LineItemCitation LineItemCitation::fromTape(const JsonTapeValue& json) { return readCitation(json); }

namespace {

// W decides whether members land in a tree or in text. An empty id is left out, not written as an
// empty string.
template <typename W>
void putCitationMembers(const LineItemCitation& c, W& w) {
    if (!c.id.empty()) w.put("id", c.id);
    w.putIfSet("type", c.type);
    w.putIfSet("label", c.label);
    w.putIfSet("excerpt", c.excerpt);
    w.putIfSet("sourceUrl", c.sourceUrl);
    w.putIfSet("fileId", c.fileId);
    w.putIfSet("fileName", c.fileName);
    w.putIfSet("pageId", c.pageId);
    w.putIfSet("pageNumber", c.pageNumber);
    w.putIfSet("bimPageId", c.bimPageId);
    w.putIfSet("bimView", c.bimView);
    w.putIfSet("imageId", c.imageId);
    w.putIfSet("annotationId", c.annotationId);
    w.putIfSet("lineItemId", c.lineItemId);
    w.putIfSet("chunkNumber", c.chunkNumber);
    w.putIfSet("confidence", c.confidence);
    if (c.sourceAnchor) w.putRecord("sourceAnchor", *c.sourceAnchor);
}

}  // namespace

Json LineItemCitation::toJson() const {
    // Starts as an object so that a citation with nothing set becomes {} and not null.
    Json json = Json::object();
    TreeMembers w(json);
    putCitationMembers(*this, w);
    return json;
}

void LineItemCitation::writeJson(JsonTextWriter& writer) const {
    // The member list writes no braces, so the object has to be opened before it and closed after
    // it.
    writer.beginObject();
    TextMembers w(writer);
    putCitationMembers(*this, w);
    writer.endObject();
}

std::optional<LineItemCitation> LineItemCitation::fromDeepLink(std::string_view link,
                                                               const std::optional<std::string>& label) {
    UriPtr uri = parseUri(link);
    // GLib gives the scheme in lower case.
    if (!uri || std::string_view(g_uri_get_scheme(uri.get())) != "citation") return std::nullopt;
    auto parameters = queryParameters(g_uri_get_query(uri.get()));
    if (!parameters) return std::nullopt;
    // A parameter given without a value comes back as an empty string, not as none; the target
    // checks treat both as missing because they go through present().
    auto parameter = [&](const char* name) -> std::optional<std::string> {
        auto it = parameters->find(name);
        if (it == parameters->end()) return std::nullopt;
        return it->second;
    };

    LineItemCitation c;
    c.type = parameter("type");
    c.fileId = parameter("file");
    if (auto page = parameter("page")) c.pageNumber = parseWholeNumber(*page);
    c.bimPageId = parameter("bimPage");
    c.annotationId = parameter("annotation");
    c.imageId = parameter("image");
    c.lineItemId = parameter("lineItem");
    c.sourceUrl = parameter("url");
    if (present(label)) c.label = label;
    return c;
}

// The file alone decides; pageId and pageNumber do not count as a target without it.
bool LineItemCitation::hasDocumentTarget() const { return present(fileId); }
bool LineItemCitation::hasBimPageTarget() const { return present(bimPageId); }
bool LineItemCitation::hasImageTarget() const { return present(imageId); }
bool LineItemCitation::hasAnnotationTarget() const { return present(annotationId); }
bool LineItemCitation::hasLineItemTarget() const { return present(lineItemId); }

// True only for an http or https address with a usable host. A missing sourceUrl becomes an empty
// string, which has no scheme and fails to parse.
bool LineItemCitation::hasExternalTarget() const {
    UriPtr uri = parseUri(trimWhitespace(sourceUrl.value_or("")));
    if (!uri) return false;
    std::string_view scheme = g_uri_get_scheme(uri.get());
    if (scheme != "http" && scheme != "https") return false;
    // "https://" has an authority but nothing to open; GLib also lets blanks into a host.
    const char* host = g_uri_get_host(uri.get());
    if (!host || !*host) return false;
    for (const char* p = host; *p; ++p) {
        // The casts matter: bytes above 127 may be negative as plain char, and passing such values
        // to isspace or iscntrl is undefined.
        if (std::isspace(static_cast<unsigned char>(*p)) || std::iscntrl(static_cast<unsigned char>(*p))) return false;
    }
    return true;
}

// The citation's type plays no part, so one that holds only a type and a page number is not
// jumpable. The external check, which parses a URI, runs only when the four before it fail.
bool LineItemCitation::isJumpable() const {
    return hasDocumentTarget() || hasBimPageTarget() || hasImageTarget() || hasAnnotationTarget() ||
           hasExternalTarget() || hasLineItemTarget();
}

// ---- LineItemLastChange ----

constexpr auto kLastChangeKeys = memberKeys({
    "before", "after", "costBefore", "costAfter", "markIds", "source", "at", "seen", "link", "changedByName",
    "changedByKind", "changedByUserId"
});

namespace {

// Shared by fromJson and fromTape. Anything but an object is refused before members are looked up.
template <typename J>
LineItemLastChange readLastChange(const J& json) {
    requireObject(json, "LineItemLastChange");
    const auto in = recordMembers<kLastChangeKeys>(json);
    // As in readCitation, absent members keep their defaults.
    LineItemLastChange c;
    if (in.has("before")) c.before = optionalDouble(in["before"]);
    if (in.has("after")) c.after = optionalDouble(in["after"]);
    if (in.has("costBefore")) c.costBefore = optionalDouble(in["costBefore"]);
    if (in.has("costAfter")) c.costAfter = optionalDouble(in["costAfter"]);
    if (in.has("markIds")) c.markIds = withMember(in["markIds"], [](MemberRef m) { return textElements(m); });
    if (in.has("source")) readText(c.source, in["source"]);
    if (in.has("at")) c.at = optionalDateTime(in["at"]);
    // A null reads as not seen, the same as false.
    if (in.has("seen")) c.seen = optionalBool(in["seen"]).value_or(false);
    // Both sources go through the one LineItemLink::fromJson; putTree is its counterpart when
    // writing.
    if (in.has("link")) c.link = readIfObject(in["link"], LineItemLink::fromJson);
    if (in.has("changedByName")) readText(c.changedByName, in["changedByName"]);
    if (in.has("changedByKind")) readText(c.changedByKind, in["changedByKind"]);
    if (in.has("changedByUserId")) readText(c.changedByUserId, in["changedByUserId"]);
    return c;
}

}  // namespace

LineItemLastChange LineItemLastChange::fromJson(const Json& json) { return readLastChange(json); }

LineItemLastChange LineItemLastChange::fromTape(const JsonTapeValue& json) { return readLastChange(json); }

namespace {

// An empty markIds list is left out, while "seen" is written even when false, so a reader need not
// assume its value.
template <typename W>
void putLastChangeMembers(const LineItemLastChange& c, W& w) {
    if (c.link) w.putTree("link", *c.link);
    w.putIfSet("changedByName", c.changedByName);
    w.putIfSet("changedByKind", c.changedByKind);
    w.putIfSet("changedByUserId", c.changedByUserId);
    w.putIfSet("before", c.before);
    w.putIfSet("after", c.after);
    w.putIfSet("costBefore", c.costBefore);
    w.putIfSet("costAfter", c.costAfter);
    if (!c.markIds.empty()) w.putValues("markIds", c.markIds);
    w.putIfSet("source", c.source);
    w.putUtcTime("at", c.at);
    w.put("seen", c.seen);
}

}  // namespace

Json LineItemLastChange::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putLastChangeMembers(*this, w);
    return json;
}

void LineItemLastChange::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    TextMembers w(writer);
    putLastChangeMembers(*this, w);
    writer.endObject();
}

// ---- LineItemEditState ----

LineItemEditState LineItemEditState::fromJson(const Json& json) {
    // Read from a Json tree only. Without "locked", or with null there, the line counts as not
    // locked.
    requireObject(json, "LineItemEditState");
    LineItemEditState s;
    s.locked = optionalBool(json, "locked").value_or(false);
    s.source = optionalText(json, "source");
    s.byName = optionalText(json, "byName");
    s.byUserId = optionalText(json, "byUserId");
    s.at = optionalDateTime(json, "at");
    return s;
}

Json LineItemEditState::toJson() const {
    // All five keys are present in the result, with null for unset texts, unlike the citation,
    // which omits an empty id.
    Json json = Json::object();
    json["locked"] = locked;
    json["source"] = orNull(source);
    json["byName"] = orNull(byName);
    json["byUserId"] = orNull(byUserId);
    json["at"] = orNull(SkeletonModel::formatDateTime(at));
    return json;
}

// ---- LineItemSupplier ----

constexpr auto kSupplierKeys = memberKeys({"id", "name"});

namespace {

template <typename J>
LineItemSupplier readSupplier(const J& json) {
    requireObject(json, "LineItemSupplier");
    const auto in = recordMembers<kSupplierKeys>(json);
    // A missing id or name becomes an empty string, so after reading it can no longer be told
    // apart from one sent empty.
    return LineItemSupplier(optionalText(in["id"]).value_or(""), optionalText(in["name"]).value_or(""));
}

}  // namespace

LineItemSupplier LineItemSupplier::fromJson(const Json& json) { return readSupplier(json); }

LineItemSupplier LineItemSupplier::fromTape(const JsonTapeValue& json) { return readSupplier(json); }

namespace {

template <typename W>
void putSupplierMembers(const LineItemSupplier& supplier, W& w) {
    // Both members are written even when empty, matching the reader's defaults.
    w.put("id", supplier.id);
    w.put("name", supplier.name);
}

}  // namespace

Json LineItemSupplier::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putSupplierMembers(*this, w);
    return json;
}

void LineItemSupplier::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    TextMembers w(writer);
    putSupplierMembers(*this, w);
    writer.endObject();
}

// ---- InspectionEntryReference ----

std::optional<InspectionEntryReference> InspectionEntryReference::tryFromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto idValue = json.find("id");
    // The order matters: get_ref raises an error on a value that is not a string, so the type is
    // tested before the content. An entry without a usable id gives none.
    if (idValue == json.end() || !idValue->is_string() || idValue->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    InspectionEntryReference ref(idValue->get<std::string>());
    if (const Json* record = presentMember(json, "record")) {
        // Tolerance ends at the id. An entry such as {"id": "e1", "record": 5} raises an error
        // instead of giving none.
        if (!record->is_object()) throwWrongType(*record, "Map<String, dynamic>?", "record");
        ref.recordId = optionalText(*record, "id");
    }
    if (const Json* section = presentMember(json, "section")) {
        if (!section->is_object()) throwWrongType(*section, "Map<String, dynamic>?", "section");
        ref.sectionTitle = optionalText(*section, "title");
    }
    return ref;
}

// Writes the id alone. recordId and sectionTitle are read but not sent back, so they do not
// survive a round trip through this JSON.
Json InspectionEntryReference::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    return json;
}

}  // namespace vondi
