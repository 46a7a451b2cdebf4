#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The envelope of a compiled structured document: the backend's compiled
// component library (Base64 with its SHA-256 digest), the source it came
// from, version stamps, the surface it is meant for and the names and data
// it uses. An envelope is only ever built when every check of validate()
// passes, so a held envelope is always a checked one.
class RemoteUiDocument {
public:
    static constexpr std::int64_t supportedVersion = 1;

    std::int64_t version = 0;
    std::string surface;
    std::int64_t widgetApiVersion = 0;
    std::string compilerVersion;
    std::string source;
    std::string compiledBlob;
    std::string compiledSHA256;
    std::vector<std::string> bindings;
    std::vector<std::string> events;
    std::vector<std::string> widgets;
    // A JSON object; empty when the envelope has no data sets.
    Json datasets = Json::object();

    // The surfaces a document may be meant for, matched exactly.
    static const std::vector<std::string>& acceptedSurfaces();

    // Reads and checks: a missing or wrongly typed member raises TypeError, a
    // failed check FormatException (see validate).
    static RemoteUiDocument fromJson(const Json& json);

    // The checks in order; the first failure raises FormatException:
    // "Unsupported remote UI envelope version <v>", "Unsupported remote UI
    // widget API <v>", "Unsupported remote UI surface <s>", "Incomplete remote
    // UI document metadata", the Base64 decoder's own error, "Compiled remote
    // UI blob is empty", "Compiled remote UI blob hash does not match", and
    // "Invalid compiled remote UI blob" (nesting the cause) for anything else.
    void validate() const;

    // "datasets" only when not empty.
    Json toJson() const;
    AnyMap toMap() const;

    bool operator==(const RemoteUiDocument& other) const = default;
};

// Strict RFC 4648 Base64 (standard alphabet, padded to a multiple of four):
// any other character, a misplaced "=" or a bad length raises FormatException.
// Unlike g_base64_decode, nothing is skipped silently.
std::vector<std::uint8_t> decodeBase64Strict(std::string_view text);

// Lenient readers for a value that may hold an envelope. Never throw: an
// envelope is returned as it is; nothing, a blank text, a text that is not
// JSON, a map that does not read or check, and every other value give none.
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const Json& value);
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const AnyValue& value);
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const RemoteUiDocument& document);
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const std::optional<RemoteUiDocument>& document);

}  // namespace vondi
