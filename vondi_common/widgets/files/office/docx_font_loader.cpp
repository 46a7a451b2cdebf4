/*
 * Turns a DOCX's embedded fonts into application fonts that Pango can pick by family name.
 * registerDocxFonts drives it: under one lock, each font not yet added is decoded with its GUID
 * key, has its header checked, is written to a temporary folder, opened by FreeType and handed to
 * fontconfig. Pango's font map is told once at the end, and only if something was added. The
 * folder, its files and the lists of what was added sit in one process-wide object, whose
 * destructor deletes the files.
 */
#include "vondi_common/widgets/files/office/docx_font_loader.h"

#include "vondi_common/widgets/files/office/office_readers.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <fontconfig/fcfreetype.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <set>

namespace vondi {

namespace {

// Gives -1 for a character that is not a hex digit, which docxFontKey relies on to reject a
// malformed GUID.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Does no bounds check: the caller makes sure that at + 4 bytes exist. The casts to unsigned char
// keep a byte such as 0xFF from being sign-extended over the higher ones.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(bytes[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 3]));
}

// The run's private folder and the files in it, removed when the process ends.
struct FontFolder {
    std::mutex mutex;
    std::string path;
    std::vector<std::string> files;
    // Family and style together, so a regular and a bold of one family are added separately.
    std::set<std::pair<std::string, std::string>> registered;
    std::set<std::string> families;
    int next = 0;

    ~FontFolder() {
        // The files go first, as g_rmdir removes only an empty directory.
        for (const auto& file : files) g_unlink(file.c_str());
        if (!path.empty()) g_rmdir(path.c_str());
    }

    // On failure path stays empty, so the next font tries again; once it has succeeded the same
    // folder is reused.
    bool ensure() {
        if (!path.empty()) return true;
        // g_dir_make_tmp makes it 0700.
        gchar* made = g_dir_make_tmp("quillory-docx-fonts-XXXXXX", nullptr);
        if (!made) return false;
        path = made;
        g_free(made);
        return true;
    }

    // A new file of our own naming holding bytes, 0600; empty on failure.
    std::string write(std::string_view bytes, const std::string& extension) {
        // Needs ensure() to have succeeded. The counter moves on even when opening fails, so no
        // name is tried twice.
        const std::string file = path + "/font-" + std::to_string(next++) + extension;
        const int fd = g_open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return {};
        std::size_t done = 0;
        // write() may take only part of the bytes, so the rest is offered again until all are
        // written or a call fails.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        // Recorded before the length check, so that a partly written file is deleted at exit too.
        files.push_back(file);
        if (done != bytes.size()) return {};
        return file;
    }
};

FontFolder& folder() {
    static FontFolder instance;
    return instance;
}

}  // namespace

std::optional<std::array<unsigned char, 16>> docxFontKey(std::string_view guid) {
    // Only a matching pair of braces is stripped; a lone one stays and fails as a non-hex
    // character.
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}') guid = guid.substr(1, guid.size() - 2);
    std::string digits;
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const char c = guid[i];
        if (c == '-') {
            // Only where a GUID has them: 8-4-4-4-12.
            if (i != 8 && i != 13 && i != 18 && i != 23) return std::nullopt;
            continue;
        }
        if (hexValue(c) < 0) return std::nullopt;
        digits += c;
    }
    // Dashes may be left out, but the digits must come to exactly 32, which keeps the indexing
    // below in range.
    if (digits.size() != 32) return std::nullopt;
    std::array<unsigned char, 16> key{};
    for (std::size_t i = 0; i < 16; ++i) {
        // For 00112233-4455-6677-8899-AABBCCDDEEFF, i = 0 reads digits 30 and 31, so key[0] is
        // 0xFF, and i = 15 reads digits 0 and 1, so key[15] is 0x00.
        const std::size_t at = 30 - 2 * i;
        key[i] = static_cast<unsigned char>(hexValue(digits[at]) * 16 + hexValue(digits[at + 1]));
    }
    return key;
}

std::optional<std::string> deobfuscateDocxFont(std::string_view data, std::string_view fontKey) {
    const auto key = docxFontKey(fontKey);
    if (!key || data.size() < 32) return std::nullopt;
    std::string out(data);
    // The 16-byte key is used twice over: byte 16 meets key[0] again. Bytes from 32 on are stored
    // plainly.
    for (std::size_t i = 0; i < 32; ++i) out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ (*key)[i % 16]);
    return out;
}

std::optional<std::string> sfntFontExtension(std::string_view font) {
    // Twelve bytes are the header read below. The upper limit also bounds what is written to disk
    // for one font.
    if (font.size() < 12 || font.size() > kMaxEmbeddedFontBytes) return std::nullopt;
    const std::uint32_t version = bigEndian32(font, 0);
    const std::uint32_t tables = (std::uint32_t(static_cast<unsigned char>(font[4])) << 8) |
                                 static_cast<unsigned char>(font[5]);
    // The table directory must fit: 12 bytes of header, 16 per table.
    if (tables == 0 || 12 + 16ull * tables > font.size()) return std::nullopt;
    if (version == 0x00010000u || version == 0x74727565u /* "true" */) return ".ttf";
    if (version == 0x4F54544Fu /* "OTTO" */) return ".otf";
    return std::nullopt;
}

std::vector<std::string> registerDocxFonts(const std::vector<DocxEmbeddedFont>& fonts) {
    auto& state = folder();
    std::lock_guard lock(state.mutex);
    bool added = false;
    for (const auto& font : fonts) {
        const auto key = std::make_pair(font.family, font.style);
        // The key is stored only after success, so a font that failed is tried again on the next
        // call, while a repeat within the same list is skipped.
        if (state.registered.count(key) || !font.data) continue;
        const auto plain = deobfuscateDocxFont(*font.data, font.fontKey);
        if (!plain) continue;
        const auto extension = sfntFontExtension(*plain);
        if (!extension || !state.ensure()) continue;
        const std::string file = state.write(*plain, *extension);
        if (file.empty()) continue;
        // FreeType must read it as a font before fontconfig is given it.
        int faces = 0;
        // Parses the first face (index 0). The returned pattern belongs to the caller and serves
        // only as proof that the file can be read, hence its immediate release.
        FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &faces);
        if (!face) continue;
        FcPatternDestroy(face);
        if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()))) continue;
        state.registered.insert(key);
        state.families.insert(font.family);
        added = true;
    }
    if (added) {
        // The font map keeps results from the earlier configuration, so without this call text
        // might not find the new families. The type check covers Pango backends that do not use
        // fontconfig.
        PangoFontMap* map = pango_cairo_font_map_get_default();
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    }
    return {state.families.begin(), state.families.end()};
}

bool docxFontRegistered(const std::string& family, const std::string& style) {
    auto& state = folder();
    std::lock_guard lock(state.mutex);
    return state.registered.count({family, style}) != 0;
}

}  // namespace vondi
