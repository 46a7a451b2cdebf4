/*
 * Answers MIME questions by two separate routes. File names go to GLib's content type guesser,
 * while extensions come from an in-memory table parsed from the globs2 and aliases files of the
 * user's and the system's data directories. The first extension lookup builds that table, and
 * later lookups only read it, so they share it without a lock. Types are lower-cased both when
 * stored and when looked up, so the two sides must keep using the same folding.
 */
#include "vondi_common/storage/mime_types.h"

#include "vondi_common/utils/text.h"

#include <gio/gio.h>

#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vondi {

namespace {

// A pattern that names one plain extension: "*.pdf", not "*.so.[0-9]*" nor "README".
std::optional<std::string> plainExtension(std::string_view pattern) {
    // At least three characters are needed, since "*." alone names no extension. Dots inside are
    // allowed: "*.tar.gz" gives "tar.gz".
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return std::nullopt;
    const std::string_view extension = pattern.substr(2);
    if (extension.find_first_of("*?[]\\") != std::string_view::npos) return std::nullopt;
    return std::string(extension);
}

// The database's standard extensions and aliases, read once. Directories
// earlier in the data path (the user's first) win.
class MimeDatabase {
public:
    // The language guarantees that one thread builds the static while others wait, so the first
    // caller pays for reading the files.
    static const MimeDatabase& instance() {
        static const MimeDatabase database;
        return database;
    }

    // Follows one alias step at most; a type that is no alias is looked up under its own name.
    std::optional<std::string> extensionFor(const std::string& type) const {
        const auto alias = aliases_.find(type);
        const std::string& canonical = alias == aliases_.end() ? type : alias->second;
        const auto found = extensions_.find(canonical);
        if (found == extensions_.end()) return std::nullopt;
        return found->second.extension;
    }

private:
    struct Best {
        int weight = 0;
        std::string extension;
    };

    MimeDatabase() {
        std::vector<std::string> dirs{g_get_user_data_dir()};
        for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) dirs.emplace_back(*dir);
        for (const std::string& dir : dirs) read(dir + "/mime");
    }

    // A directory without these files adds nothing, because getline fails at once on a stream that
    // did not open.
    void read(const std::string& mimeDir) {
        // Types this directory already gave; a later directory does not override them.
        std::unordered_map<std::string, Best> found;
        std::ifstream globs(mimeDir + "/globs2");
        std::string line;
        while (std::getline(globs, line)) {
            if (line.empty() || line[0] == '#') continue;
            // weight:type:pattern[:flags]
            const auto first = line.find(':');
            // For "50:application/pdf:*.pdf" the colons are at 2 and 18, so the type is characters
            // 3 to 17 and the pattern starts at 19. A line without a second colon is skipped.
            const auto second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos) continue;
            const auto third = line.find(':', second + 1);
            const auto weight = parseInteger(line.substr(0, first));
            if (!weight) continue;
            const std::string type = lowerAscii(line.substr(first + 1, second - first - 1));
            const auto extension =
                plainExtension(std::string_view(line).substr(second + 1, third == std::string::npos ? std::string::npos
                                                                                                   : third - second - 1));
            // extensions_ holds only earlier directories at this point, so this test does not
            // block a heavier pattern further down the same file.
            if (!extension || extensions_.count(type)) continue;
            auto [at, inserted] = found.try_emplace(type, Best{static_cast<int>(*weight), *extension});
            // The first pattern of the highest weight.
            if (!inserted && *weight > at->second.weight) at->second = Best{static_cast<int>(*weight), *extension};
        }
        // Merged after the whole file is read, so that patterns of one directory compete by weight
        // before the result becomes fixed.
        for (auto& [type, best] : found) extensions_.emplace(type, std::move(best));

        std::ifstream aliasFile(mimeDir + "/aliases");
        while (std::getline(aliasFile, line)) {
            const auto space = line.find(' ');
            if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
            // The alias comes first on the line and the canonical type second. emplace keeps an
            // existing entry, so the earlier directory wins here too.
            aliases_.emplace(lowerAscii(line.substr(0, space)), lowerAscii(line.substr(space + 1)));
        }
    }

    // Accepts digits only, from 0 to 1000. The limit is tested after each digit, so a long run of
    // digits stops before it could overflow.
    static std::optional<long long> parseInteger(const std::string& text) {
        if (text.empty()) return std::nullopt;
        long long value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > 1000) return std::nullopt;
        }
        return value;
    }

    std::unordered_map<std::string, Best> extensions_;
    std::unordered_map<std::string, std::string> aliases_;
};

}  // namespace

std::string mimeTypeEssence(std::string_view mimeType) {
    return lowerAscii(trimWhitespace(mimeType.substr(0, mimeType.find(';'))));
}

bool isGenericMimeType(const std::optional<std::string>& mimeType) {
    if (!mimeType || mimeType->empty()) return false;
    const std::string essence = mimeTypeEssence(*mimeType);
    return essence == "text/plain" || essence == "application/octet-stream";
}

std::optional<std::string> mimeTypeForFileName(std::string_view fileName) {
    const std::string name(fileName);
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    std::optional<std::string> out;
    // Without content to look at, an uncertain guess means no pattern matched.
    if (type && !uncertain) {
        // GLib returns a new string here, separate from type, so each is freed on its own; g_free
        // accepts null.
        gchar* mime = g_content_type_get_mime_type(type);
        if (mime) out = lowerAscii(mime);
        g_free(mime);
    }
    g_free(type);
    return out;
}

std::optional<std::string> extensionForMimeType(std::string_view mimeType) {
    // Only case is folded here: a type with parameters must be cut down first, for example by
    // mimeTypeEssence, or no entry matches.
    return MimeDatabase::instance().extensionFor(lowerAscii(mimeType));
}

}  // namespace vondi
