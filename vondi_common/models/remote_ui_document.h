#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// The envelope of a compiled structured document, as the backend sends it
// inside the details of line items and damage items.
class RemoteUiDocument {
public:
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

    // The scalar keys are required with their JSON kinds; the name lists and
    // "datasets" may be missing or null. Anything else raises TypeError.
    static RemoteUiDocument fromJson(const Json& json);

    // "datasets" only when not empty.
    Json toJson() const;
    AnyMap toMap() const;

    bool operator==(const RemoteUiDocument& other) const = default;
};

// Lenient readers for a "details" value. Never throw: a document is returned
// as it is; a blank text, a text that is not JSON, a map that does not read,
// and every other value give none.
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const Json& value);
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const AnyValue& value);
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const RemoteUiDocument& document);
std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const std::optional<RemoteUiDocument>& document);

}  // namespace vondi
