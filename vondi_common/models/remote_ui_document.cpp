/*
 * Reads the envelope of a compiled remote UI from JSON, checks it and writes it back as JSON or as
 * a map. RemoteUiDocument::fromJson fills a local document member by member and then calls
 * validate, so a failed check throws before the caller holds anything. The
 * tryParseRemoteUiDocument overloads for Json and AnyValue sit on top and turn exceptions into an
 * empty result. The AnyValue one converts to Json first, and a text is parsed through HttpResponse
 * before it reaches fromJson.
 */
#include "vondi_common/models/remote_ui_document.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include "vondi_common/utils/sha256.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

namespace {

// Turns an empty result of optionalInt into a TypeError that names the key, so a missing version
// stamp can't pass as the member's default of 0.
std::int64_t requiredInt(const Json& json, const std::string& key) {
    if (auto value = optionalInt(json, key)) return *value;
    throw TypeError("type 'Null' is not a subtype of type 'int' in \"" + key + "\"");
}

// An absent member gives an empty list, but a single element that is not a string fails the whole
// read. Order and duplicates are kept.
std::vector<std::string> nameList(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (!value) return {};
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", key);
    // No reserve from the list's length: a long list that fails on its
    // first element would reserve for nothing.
    std::vector<std::string> names;
    for (const Json& element : *value) {
        if (!element.is_string()) throwWrongType(element, "String", key);
        names.push_back(element.get_ref<const std::string&>());
    }
    return names;
}

bool isBlank(std::string_view text) { return trimWhitespace(text).empty(); }

// Copying, writing and comparing JSON recurse once per level, so data sets
// nested deeper than a reply may be are refused before they are copied.
constexpr int maxDatasetDepth = 512;

// Walks the tree with its own stack of pointers, so the check itself can't run out of call stack.
// The root counts as level 1: in {"a":{"b":[]}} the list is at level 3. Level 512 passes and level
// 513 throws.
void checkNesting(const Json& root) {
    std::vector<std::pair<const Json*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (depth > maxDatasetDepth) throw FormatException("Remote UI datasets are nested too deeply");
        if (value->is_structured()) {
            for (const Json& child : *value) {
                // Scalars add no level, so leaving them out keeps the pending stack small for long
                // flat lists.
                if (child.is_structured()) pending.emplace_back(&child, depth + 1);
            }
        }
    }
}

// Gives the 6-bit value of a character, for example 26 for 'a' and 52 for '0', or -1 for one
// outside the alphabet, which includes "=".
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// Collects 6 bits per character and emits a byte once 8 are there. For "TWE=" the values are 19,
// 22 and 4: after the second, 12 bits are held and 77 ('M') goes out, after the third 97 ('a'),
// and the 2 bits left over are dropped. An empty text gives no bytes, which validate refuses on
// its own.
std::vector<std::uint8_t> decodeBase64Strict(std::string_view text) {
    if (text.size() % 4 != 0) {
        throw FormatException("Invalid Base64 length " + std::to_string(text.size()) + ": not a multiple of four");
    }
    // Up to two trailing "=" pad the last group; any other "=" is refused below.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // At most two "=" were counted, so in "A===" the data part is "A=" and the loop reports the
    // padding at offset 1.
    const std::size_t dataLength = text.size() - padding;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < dataLength; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0) {
            throw FormatException(text[i] == '='
                                      ? "Invalid Base64 padding at offset " + std::to_string(i)
                                      : "Invalid Base64 character at offset " + std::to_string(i));
        }
        // The buffer is never cleared. Used-up high bits shift out of the unsigned value, and the
        // mask below keeps just the 8 bits wanted; at most 12 bits are pending at a time.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// The list is built on first use and shared by reference afterwards. A surface added here is
// accepted by validate at once.
const std::vector<std::string>& RemoteUiDocument::acceptedSurfaces() {
    static const std::vector<std::string> surfaces{"assessment.summary", "lineItem.details", "assessmentTodo.details",
                                                   "damageItem.details", "rateCalibration.summary"};
    return surfaces;
}

// Members are read before anything is judged, so an envelope with version 2 and no "source" fails
// for the missing text, not for its version.
RemoteUiDocument RemoteUiDocument::fromJson(const Json& json) {
    requireObject(json);
    RemoteUiDocument document;
    document.version = requiredInt(json, "version");
    document.surface = requiredText(json, "surface");
    document.widgetApiVersion = requiredInt(json, "widgetApiVersion");
    document.compilerVersion = requiredText(json, "compilerVersion");
    document.source = requiredText(json, "source");
    document.compiledBlob = requiredText(json, "compiledBlob");
    document.compiledSHA256 = requiredText(json, "compiledSHA256");
    document.bindings = nameList(json, "bindings");
    document.events = nameList(json, "events");
    document.widgets = nameList(json, "widgets");
    if (const Json* datasets = presentMember(json, "datasets")) {
        if (!datasets->is_object()) throwWrongType(*datasets, "Map<String, dynamic>?", "datasets");
        checkNesting(*datasets);
        document.datasets = *datasets;
    }
    document.validate();
    return document;
}

// Cheap comparisons come first; decoding and hashing the blob are left to the end.
void RemoteUiDocument::validate() const {
    if (version != supportedVersion) {
        throw FormatException("Unsupported remote UI envelope version " + std::to_string(version));
    }
    if (widgetApiVersion != 1 && widgetApiVersion != 2) {
        throw FormatException("Unsupported remote UI widget API " + std::to_string(widgetApiVersion));
    }
    const auto& surfaces = acceptedSurfaces();
    if (std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end()) {
        throw FormatException("Unsupported remote UI surface " + surface);
    }
    // Trimming is for the test alone: the stored texts keep their white space.
    if (isBlank(source) || isBlank(compilerVersion)) throw FormatException("Incomplete remote UI document metadata");
    try {
        // The digest covers the decoded bytes, not the Base64 text.
        const std::vector<std::uint8_t> bytes = decodeBase64Strict(compiledBlob);
        if (bytes.empty()) throw FormatException("Compiled remote UI blob is empty");
        // Exact comparison: an upper-case digest does not match.
        if (sha256Hex(bytes) != compiledSHA256) throw FormatException("Compiled remote UI blob hash does not match");
    } catch (const FormatException&) {
        // This handler has to stand before the general one, which would otherwise wrap these
        // precise messages too.
        throw;
    } catch (...) {
        std::throw_with_nested(FormatException("Invalid compiled remote UI blob"));
    }
}

// The three name lists are written even when empty. Data sets left out here read back as the
// default empty object, so the result compares equal.
Json RemoteUiDocument::toJson() const {
    Json json = Json::object();
    json["version"] = version;
    json["surface"] = surface;
    json["widgetApiVersion"] = widgetApiVersion;
    json["compilerVersion"] = compilerVersion;
    json["source"] = source;
    json["compiledBlob"] = compiledBlob;
    json["compiledSHA256"] = compiledSHA256;
    json["bindings"] = bindings;
    json["events"] = events;
    json["widgets"] = widgets;
    if (!datasets.empty()) json["datasets"] = datasets;
    return json;
}

AnyMap RemoteUiDocument::toMap() const { return AnyValue::fromJson(toJson()).asMap(); }

std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const Json& value) {
    try {
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            if (isBlank(text)) return std::nullopt;
            // The reply parser's limits (nesting, keys per object) apply to
            // an envelope that arrives as text inside a reply as well.
            HttpResponse wrapped;
            wrapped.body = text;
            const Json parsed = wrapped.json();
            // Valid JSON of another kind, such as a list, gives none. A text inside the text is
            // not unpacked a second time.
            if (!parsed.is_object()) return std::nullopt;
            return RemoteUiDocument::fromJson(parsed);
        }
        if (value.is_object()) return RemoteUiDocument::fromJson(value);
    } catch (...) {
        // Whatever the envelope's reader rejects is simply not a document.
    }
    return std::nullopt;
}

std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const AnyValue& value) {
    try {
        // The kind is tested first, so lists and numbers are not converted just to be turned down.
        if (value.isString() || value.isMap()) return tryParseRemoteUiDocument(value.toJson());
    } catch (...) {
        // A map that has no JSON form is not a document either.
    }
    return std::nullopt;
}

// Hands back a copy without running validate again.
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const RemoteUiDocument& document) { return document; }

std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const std::optional<RemoteUiDocument>& document) {
    return document;
}

}  // namespace vondi
