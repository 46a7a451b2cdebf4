#pragma once

// MIME type lookups through the desktop's shared MIME database.

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// The type before any ";", trimmed and lower-cased.
std::string mimeTypeEssence(std::string_view mimeType);

// "text/plain" and "application/octet-stream", parameters and case ignored;
// false for none or empty.
bool isGenericMimeType(const std::optional<std::string>& mimeType);

// The type a file name stands for by its name alone; none when the database
// knows no pattern for it.
std::optional<std::string> mimeTypeForFileName(std::string_view fileName);

// The standard extension of a type, without the dot: the first plain
// "*.<ext>" pattern of the highest weight (aliases resolved); none when the
// database gives none.
std::optional<std::string> extensionForMimeType(std::string_view mimeType);

}  // namespace vondi
