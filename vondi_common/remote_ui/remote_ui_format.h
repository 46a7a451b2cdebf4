#pragma once

// Compiled libraries as bytes. Each format recognises its own bytes and
// decodes them to one tree (imports and component bodies); the runtime
// checks and interprets that tree, so another format can be added beside
// ours without touching the runtime or the views. FORMAT.md describes ours.

#include "vondi_common/remote_ui/remote_ui_value.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondi {

// A library that cannot be decoded, registered or evaluated.
class RemoteUiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bound of remote_ui_limits.h was passed.
class RemoteUiLimitError : public RemoteUiError {
public:
    using RemoteUiError::RemoteUiError;
};

struct RemoteUiDecodedLibrary {
    // Library names, each already registered, searched in this order.
    std::vector<std::string> imports;
    // Component name to body, in the library's order.
    RemoteUiMap components;
};

class RemoteUiLibraryFormat {
public:
    virtual ~RemoteUiLibraryFormat() = default;
    // Whether the bytes are meant to be in this format (their leading bytes).
    virtual bool recognises(std::span<const std::uint8_t> bytes) const = 0;
    // The tree; RemoteUiError when the bytes do not decode.
    virtual RemoteUiDecodedLibrary decode(std::span<const std::uint8_t> bytes) const = 0;
};

// Our own format, version 1: "QRUI", 0x01, one value in the standard message codec.
class QuilloryLibraryFormat final : public RemoteUiLibraryFormat {
public:
    static constexpr std::uint8_t kMagic[4] = {0x51, 0x52, 0x55, 0x49};
    static constexpr std::uint8_t kVersion = 0x01;
    bool recognises(std::span<const std::uint8_t> bytes) const override;
    RemoteUiDecodedLibrary decode(std::span<const std::uint8_t> bytes) const override;
};

// The size limit, then the first format that recognises the bytes; none is an error.
RemoteUiDecodedLibrary decodeRemoteUiLibrary(std::span<const std::uint8_t> bytes);

// Whether name is a component name: one or more ASCII letters, digits and "_".
bool isRemoteUiComponentName(std::string_view name);

}  // namespace vondi
