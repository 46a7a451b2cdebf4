#include "vondi_common/remote_ui/remote_ui_format.h"

#include "engine/embedding/fl_message_codec.h"
#include "engine/embedding/fl_value.h"
#include "vondi_common/remote_ui/remote_ui_limits.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace vondi {

namespace {

struct FlValueRelease {
    void operator()(FlValue* value) const { fl_value_unref(value); }
};

RemoteUiValue plainValue(FlValue* value) {
    switch (fl_value_get_type(value)) {
    case FL_VALUE_TYPE_NULL: return {};
    case FL_VALUE_TYPE_BOOL: return fl_value_get_bool(value);
    case FL_VALUE_TYPE_INT: return static_cast<std::int64_t>(fl_value_get_int(value));
    case FL_VALUE_TYPE_FLOAT: return fl_value_get_float(value);
    case FL_VALUE_TYPE_STRING: return std::string(fl_value_get_string(value));
    case FL_VALUE_TYPE_LIST: {
        const std::size_t n = fl_value_get_length(value);
        RemoteUiList list;
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) list.push_back(plainValue(fl_value_get_list_value(value, i)));
        return list;
    }
    case FL_VALUE_TYPE_MAP: {
        const std::size_t n = fl_value_get_length(value);
        RemoteUiMap map;
        map.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            FlValue* key = fl_value_get_map_key(value, i);
            if (fl_value_get_type(key) != FL_VALUE_TYPE_STRING) throw RemoteUiError("a map key is not a text");
            map.emplace_back(fl_value_get_string(key), plainValue(fl_value_get_map_value(value, i)));
        }
        return map;
    }
    default: throw RemoteUiError("a value of an unsupported kind");
    }
}

}  // namespace

bool QuilloryLibraryFormat::recognises(std::span<const std::uint8_t> bytes) const {
    return bytes.size() >= 4 && std::equal(kMagic, kMagic + 4, bytes.begin());
}

RemoteUiDecodedLibrary QuilloryLibraryFormat::decode(std::span<const std::uint8_t> bytes) const {
    if (!recognises(bytes)) throw RemoteUiError("not a compiled library");
    if (bytes.size() < 6 || bytes[4] != kVersion) throw RemoteUiError("unsupported library version");
    // The standard codec, with its nesting limit; the bytes are not copied.
    static FlStandardMessageCodec* const codec = fl_standard_message_codec_new();
    GBytes* value = g_bytes_new_static(bytes.data() + 5, bytes.size() - 5);
    GError* error = nullptr;
    std::unique_ptr<FlValue, FlValueRelease> root(
        fl_message_codec_decode_message(FL_MESSAGE_CODEC(codec), value, &error));
    g_bytes_unref(value);
    if (!root) {
        if (error) g_error_free(error);
        throw RemoteUiError("the library value does not decode");
    }
    const RemoteUiValue tree = plainValue(root.get());
    const RemoteUiMap* top = tree.map();
    if (!top || top->size() != 2) throw RemoteUiError("the library is not a map of imports and components");
    const RemoteUiValue* imports = tree.find("imports");
    const RemoteUiValue* components = tree.find("components");
    if (!imports || !imports->list() || !components || !components->map()) {
        throw RemoteUiError("the library is not a map of imports and components");
    }
    RemoteUiDecodedLibrary library;
    for (const RemoteUiValue& name : *imports->list()) {
        if (!name.text()) throw RemoteUiError("an import is not a text");
        library.imports.push_back(*name.text());
    }
    for (const auto& [name, body] : *components->map()) {
        if (!isRemoteUiComponentName(name)) throw RemoteUiError("a component name is not a name");
    }
    library.components = *components->map();
    return library;
}

RemoteUiDecodedLibrary decodeRemoteUiLibrary(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > remote_ui::kMaxLibraryBytes) throw RemoteUiLimitError("the library is too large");
    static const QuilloryLibraryFormat quillory;
    static const RemoteUiLibraryFormat* const formats[] = {&quillory};
    for (const RemoteUiLibraryFormat* format : formats) {
        if (format->recognises(bytes)) return format->decode(bytes);
    }
    throw RemoteUiError("not a compiled library");
}

bool isRemoteUiComponentName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace vondi
