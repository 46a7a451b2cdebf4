#pragma once

// The names the viewers derive from an entry: the extensions their badges
// show and the temporary file name of audio held in memory.

#include "app/screens/files/file_viewer_item.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// The stored object's key (else the name) after its last ".", lower-cased;
// "file" when it holds no ".". A key without one wins over a named extension.
std::string unsupportedFileExtension(const FileViewerItem& item);
// The entry's name (else its key) after the last ".", lower-cased; "audio" without a ".".
std::string audioFileExtension(const FileViewerItem& item);
// FNV-1a over the text: the same number in every run.
std::uint64_t stableTextHash(std::string_view text);
// The extension when it is 1 to 10 of [a-z0-9]; "audio" otherwise.
std::string safePreviewExtension(std::string_view extension);
// "audio_preview_<hash of id>.<safe extension>": a bare file name, never a path.
std::string audioPreviewFileName(std::string_view id, std::string_view extension);

}  // namespace quillory
