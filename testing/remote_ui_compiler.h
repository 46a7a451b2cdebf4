#pragma once

// The test compiler of compiled documents: the JSON form of a library
// (imports and components; JSON integers stay integers, reals stay reals)
// turned into the bytes of our format, and into a checked envelope.

#include "vondi_common/models/remote_ui_document.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline constexpr const char* kRemoteUiTestCompilerVersion = "quillory-test-1";

// "QRUI", 0x01 and the tree in the standard message codec. The JSON text
// must parse; a tree the codec cannot write (too deep) raises runtime_error.
std::vector<std::uint8_t> compileRemoteUiLibrary(std::string_view json);

struct RemoteUiEnvelopeOptions {
    std::string surface = "assessment.summary";
    std::vector<std::string> events;
    std::vector<std::string> widgets;
};

// A checked envelope around the compiled JSON: Base64 blob, its lower-case
// SHA-256, source the JSON text, compiler version "quillory-test-1".
vondi::RemoteUiDocument compileRemoteUiDocument(std::string_view json, const RemoteUiEnvelopeOptions& options = {});
// The same around bytes given as they are (malformed libraries).
vondi::RemoteUiDocument remoteUiDocumentForBytes(std::span<const std::uint8_t> bytes, std::string source,
                                                 const RemoteUiEnvelopeOptions& options = {});

}  // namespace testing_support
