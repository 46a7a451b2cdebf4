#pragma once

// The file kinds every file view knows, with the glyph and tint each shows.

#include <cstdint>

namespace vondi {

enum class SupportedFileType { pdf, xlsx, xls, csv, docx, doc, image, audio, markdown, msg, html, cad, bim, unsupported };

// The type's name: "pdf", "xlsx", ... "unsupported".
const char* supportedFileTypeName(SupportedFileType type);
// The Lucide code point shown for the type.
char32_t supportedFileTypeGlyph(SupportedFileType type);
// The type's tint as 0xAARRGGBB.
std::uint32_t supportedFileTypeTint(SupportedFileType type);

}  // namespace vondi
