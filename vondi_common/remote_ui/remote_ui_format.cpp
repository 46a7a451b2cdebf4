#include "vondi_common/remote_ui/remote_ui_format.h"

#include "engine/embedding/standard_codec.h"
#include "vondi_common/remote_ui/remote_ui_limits.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vondi {

namespace {

// The standard message codec's value read straight into plain values: the
// bytes a tree of codec values would accept, with no such tree in between
// (a 1 MiB library is some hundred thousand nodes). Typed lists are decodable
// but no kind of plain value, so they fail here as they would after decoding.
class ValueReader {
public:
    ValueReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The library's top level: a map whose "components" map is read as the map itself,
    // so the registration takes it without a copy.
    void library(RemoteUiValue& imports, RemoteUiMap& components, bool& hasComponents) {
        if (byte() != kMap) throw RemoteUiError("the library is not a map of imports and components");
        const std::size_t n = size();
        need(2 * n);
        if (n != 2) throw RemoteUiError("the library is not a map of imports and components");
        bool hasImports = false;
        for (std::size_t i = 0; i < n; ++i) {
            const RemoteUiValue key = value(1);
            const std::string* name = key.text();
            if (!name) throw RemoteUiError("a map key is not a text");
            if (*name == "components" && !hasComponents && peek() == kMap) {
                ++pos_;
                components = mapBody(1);
                hasComponents = true;
            } else if (*name == "imports" && !hasImports) {
                imports = value(1);
                hasImports = true;
            } else {
                (void)value(1);
            }
        }
        if (pos_ != size_) throw RemoteUiError("the library value does not decode");
    }

private:
    enum : std::uint8_t {
        kNull = 0, kTrue = 1, kFalse = 2, kInt32 = 3, kInt64 = 4, kFloat64 = 6, kString = 7,
        kUint8List = 8, kInt32List = 9, kInt64List = 10, kFloat64List = 11, kList = 12, kMap = 13, kFloat32List = 14,
    };

    [[noreturn]] static void undecodable() { throw RemoteUiError("the library value does not decode"); }

    void need(std::size_t n) const {
        if (size_ - pos_ < n) undecodable();
    }
    const std::uint8_t* take(std::size_t n) {
        need(n);
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    std::uint8_t byte() { return *take(1); }
    std::uint8_t peek() const {
        need(1);
        return data_[pos_];
    }
    template <typename T>
    T scalar() {
        T v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    std::size_t size() {
        const std::uint8_t b = byte();
        if (b < 254) return b;
        if (b == 254) return scalar<std::uint16_t>();
        return scalar<std::uint32_t>();
    }
    // Aligned to the start of the message, not to memory.
    void align(std::size_t width) { take((width - pos_ % width) % width); }

    // UTF-8 where NUL is a character, as the codec has it.
    static bool validUtf8(const char* p, std::size_t n) {
        const char* end = p + n;
        // Keys and words are ASCII: those bytes need no decoder.
        while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
        while (p < end) {
            const gchar* stop = nullptr;
            if (g_utf8_validate_len(p, static_cast<gssize>(end - p), &stop)) return true;
            if (*stop != '\0') return false;
            p = stop + 1;
        }
        return true;
    }
    std::string_view text() {
        const std::size_t n = size();
        const auto* p = reinterpret_cast<const char*>(take(n));
        if (!validUtf8(p, n)) undecodable();
        return {p, n};
    }

    RemoteUiMap mapBody(int depth) {
        if (depth >= engine::codec::kMaxDepth) undecodable();
        const std::size_t n = size();
        need(2 * n);
        RemoteUiMap map;
        map.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (byte() != kString) throw RemoteUiError("a map key is not a text");
            std::string key(text());
            map.emplace_back(std::move(key), value(depth + 1));
        }
        return map;
    }

    RemoteUiValue value(int depth) {
        const std::uint8_t type = byte();
        switch (type) {
        case kNull: return {};
        case kTrue: return true;
        case kFalse: return false;
        case kInt32: return static_cast<std::int64_t>(scalar<std::int32_t>());
        case kInt64: return scalar<std::int64_t>();
        case kFloat64: align(8); return scalar<double>();
        case kString: {
            // A library repeats its words ("widget", "data", a filler text) thousands of times:
            // equal texts share one value, as any copy of a value does.
            const std::string_view t = text();
            auto [at, added] = texts_.try_emplace(t);
            if (added) at->second = RemoteUiValue(std::string(t));
            return at->second;
        }
        case kUint8List:
        case kInt32List:
        case kInt64List:
        case kFloat64List:
        case kFloat32List: throw RemoteUiError("a value of an unsupported kind");
        case kList: {
            if (depth >= engine::codec::kMaxDepth) undecodable();
            const std::size_t n = size();
            need(n);  // every element takes a byte at least
            RemoteUiList list;
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
            return list;
        }
        case kMap: return mapBody(depth);
        default: undecodable();
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    // Keyed by the bytes they were read from, which outlive the reading.
    std::unordered_map<std::string_view, RemoteUiValue> texts_;
};

}  // namespace

bool QuilloryLibraryFormat::recognises(std::span<const std::uint8_t> bytes) const {
    return bytes.size() >= 4 && std::equal(kMagic, kMagic + 4, bytes.begin());
}

RemoteUiDecodedLibrary QuilloryLibraryFormat::decode(std::span<const std::uint8_t> bytes) const {
    if (!recognises(bytes)) throw RemoteUiError("not a compiled library");
    if (bytes.size() < 6 || bytes[4] != kVersion) throw RemoteUiError("unsupported library version");
    RemoteUiValue imports;
    RemoteUiDecodedLibrary library;
    bool hasComponents = false;
    ValueReader(bytes.data() + 5, bytes.size() - 5).library(imports, library.components, hasComponents);
    if (!imports.list() || !hasComponents) throw RemoteUiError("the library is not a map of imports and components");
    for (const RemoteUiValue& name : *imports.list()) {
        if (!name.text()) throw RemoteUiError("an import is not a text");
        library.imports.push_back(*name.text());
    }
    for (const auto& [name, body] : library.components) {
        if (!isRemoteUiComponentName(name)) throw RemoteUiError("a component name is not a name");
    }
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
