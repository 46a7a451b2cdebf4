// Arbitrary bytes and keys through the embedded-font de-obfuscation and the
// font check: the first byte picks how long the key text is, the rest split
// into the key and the stored font. De-obfuscation touches the first 32
// bytes only and undoes itself; the check accepts only a TrueType or OpenType
// header whose table directory fits, within the size cap.
#include "fuzz/fuzz_require.h"
#include "vondi_common/widgets/files/office/docx_font_loader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty()) return 0;
    const std::size_t keyLength = static_cast<unsigned char>(bytes[0]) % 48;
    const std::string_view rest = bytes.substr(1);
    const std::string_view key = rest.substr(0, std::min(keyLength, rest.size()));
    const std::string_view font = rest.substr(key.size());

    const auto parsed = vondi::docxFontKey(key);
    const auto plain = vondi::deobfuscateDocxFont(font, key);
    require(plain.has_value() == (parsed.has_value() && font.size() >= 32), "a de-obfuscation without its key or bytes",
            std::string(key));
    if (plain) {
        require(plain->size() == font.size(), "de-obfuscation changed the size", "");
        require(plain->substr(32) == font.substr(32), "bytes past 32 changed", "");
        require(vondi::deobfuscateDocxFont(*plain, key) == std::string(font), "de-obfuscation does not undo itself", "");
    }
    for (const std::string_view candidate : {font, plain ? std::string_view(*plain) : font}) {
        if (const auto extension = vondi::sfntFontExtension(candidate)) {
            require(*extension == ".ttf" || *extension == ".otf", "an extension of our own", *extension);
            require(candidate.size() <= vondi::kMaxEmbeddedFontBytes && candidate.size() >= 12, "a font past the caps", "");
        }
    }
    return 0;
}
