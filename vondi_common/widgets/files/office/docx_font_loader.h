#pragma once

// Fonts a DOCX carries, made usable by the text engine: each one's
// obfuscation removed (the first 32 bytes XORed with the key its GUID
// gives, as Office Open XML stores them), checked to be a TrueType or
// OpenType font, written 0600 under a name of our own into a 0700 directory
// made for the run (removed at exit), and added to fontconfig, with Pango's
// font map told. A family and style is added once per run; a font that
// cannot be added is skipped.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct DocxEmbeddedFont;

inline constexpr std::size_t kMaxEmbeddedFontBytes = 32u << 20;

// The key of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional): its
// 32 hex digits read from the last pair to the first. None when malformed.
std::optional<std::array<unsigned char, 16>> docxFontKey(std::string_view guid);
// The stored bytes with their first 32 XORed with the key; none for a bad key or fewer than 32 bytes.
std::optional<std::string> deobfuscateDocxFont(std::string_view data, std::string_view fontKey);
// A TrueType or OpenType font's header within the size cap; the extension it is written with.
std::optional<std::string> sfntFontExtension(std::string_view font);

// Adds the fonts not yet added (UI thread: it refreshes Pango's font map);
// gives the families now available, the earlier ones included.
std::vector<std::string> registerDocxFonts(const std::vector<DocxEmbeddedFont>& fonts);
// Whether a family and style was added by this run.
bool docxFontRegistered(const std::string& family, const std::string& style);

}  // namespace vondi
