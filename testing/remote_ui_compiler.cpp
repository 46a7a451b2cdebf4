#include "testing/remote_ui_compiler.h"

#include "engine/embedding/fl_message_codec.h"
#include "engine/embedding/fl_value.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/sha256.h"

#include <glib.h>

#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {

FlValue* toFlValue(const vondi::Json& json) {
    if (json.is_boolean()) return fl_value_new_bool(json.get<bool>());
    if (json.is_number_float()) return fl_value_new_float(json.get<double>());
    if (json.is_number_integer()) return fl_value_new_int(json.get<std::int64_t>());
    if (json.is_string()) return fl_value_new_string(json.get<std::string>().c_str());
    if (json.is_array()) {
        FlValue* list = fl_value_new_list();
        for (const vondi::Json& element : json.arrayRef()) fl_value_append_take(list, toFlValue(element));
        return list;
    }
    if (json.is_object()) {
        FlValue* map = fl_value_new_map();
        for (const auto& [key, value] : json.items()) fl_value_set_string_take(map, key.c_str(), toFlValue(value));
        return map;
    }
    return fl_value_new_null();
}

}  // namespace

std::vector<std::uint8_t> compileRemoteUiLibrary(std::string_view json) {
    FlValue* value = toFlValue(vondi::Json::parse(json));
    GError* error = nullptr;
    FlStandardMessageCodec* codec = fl_standard_message_codec_new();
    GBytes* encoded = fl_message_codec_encode_message(FL_MESSAGE_CODEC(codec), value, &error);
    g_object_unref(codec);
    fl_value_unref(value);
    if (!encoded) {
        const std::string message = error ? error->message : "encoding failed";
        if (error) g_error_free(error);
        throw std::runtime_error(message);
    }
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(encoded, &size));
    std::vector<std::uint8_t> bytes = {0x51, 0x52, 0x55, 0x49, 0x01};
    bytes.insert(bytes.end(), data, data + size);
    g_bytes_unref(encoded);
    return bytes;
}

vondi::RemoteUiDocument remoteUiDocumentForBytes(std::span<const std::uint8_t> bytes, std::string source,
                                                 const RemoteUiEnvelopeOptions& options) {
    gchar* base64 = g_base64_encode(bytes.data(), bytes.size());
    vondi::Json envelope = vondi::Json::object();
    envelope["version"] = 1;
    envelope["surface"] = options.surface;
    envelope["widgetApiVersion"] = 1;
    envelope["compilerVersion"] = kRemoteUiTestCompilerVersion;
    envelope["source"] = std::move(source);
    envelope["compiledBlob"] = std::string(base64);
    envelope["compiledSHA256"] = vondi::sha256Hex(bytes);
    envelope["bindings"] = vondi::Json::array();
    envelope["events"] = vondi::Json::array();
    for (const auto& event : options.events) envelope["events"].push_back(event);
    envelope["widgets"] = vondi::Json::array();
    for (const auto& widget : options.widgets) envelope["widgets"].push_back(widget);
    g_free(base64);
    return vondi::RemoteUiDocument::fromJson(envelope);
}

vondi::RemoteUiDocument compileRemoteUiDocument(std::string_view json, const RemoteUiEnvelopeOptions& options) {
    return remoteUiDocumentForBytes(compileRemoteUiLibrary(json), std::string(json), options);
}

}  // namespace testing_support
