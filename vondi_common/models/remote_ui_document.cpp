#include "vondi_common/models/remote_ui_document.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <string_view>

namespace vondi {

namespace {

std::int64_t requiredInt(const Json& json, const std::string& key) {
    if (auto value = optionalInt(json, key)) return *value;
    throw TypeError("type 'Null' is not a subtype of type 'int' in \"" + key + "\"");
}

std::vector<std::string> nameList(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (!value) return {};
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", key);
    std::vector<std::string> names;
    names.reserve(value->size());
    for (const Json& element : *value) {
        if (!element.is_string()) throwWrongType(element, "String", key);
        names.push_back(element.get<std::string>());
    }
    return names;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

}  // namespace

RemoteUiDocument RemoteUiDocument::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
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
        document.datasets = *datasets;
    }
    return document;
}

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
            Json parsed = Json::parse(text, nullptr, false);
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
        if (value.isString() || value.isMap()) return tryParseRemoteUiDocument(value.toJson());
    } catch (...) {
        // A map that has no JSON form is not a document either.
    }
    return std::nullopt;
}

std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const RemoteUiDocument& document) { return document; }

std::optional<RemoteUiDocument> tryParseRemoteUiDocument(const std::optional<RemoteUiDocument>& document) {
    return document;
}

}  // namespace vondi
