#pragma once

// The program's own changelog: a Markdown resource read into versions with
// categorised entries, the newest versions and those newer than a given one.
// Versions are ordered strictly: every dotted segment must be an integer.

#include "engine/async/future.h"
#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

enum class ChangeCategory { added, improved, fixed, update };

// The category whose marker (any case, already trimmed) is marker, or none.
std::optional<ChangeCategory> parseChangeCategory(std::string_view marker);
vondi::Argb changeCategoryColor(ChangeCategory category);
// The Material icon name drawn beside an entry of the category.
std::string_view changeCategoryIcon(ChangeCategory category);

struct ChangelogEntry {
    ChangeCategory category = ChangeCategory::added;
    std::string description;  // Markdown, trimmed, never empty
    friend bool operator==(const ChangelogEntry&, const ChangelogEntry&) = default;
};

struct ChangelogVersion {
    std::string version;
    std::vector<ChangelogEntry> entries;
    friend bool operator==(const ChangelogVersion&, const ChangelogVersion&) = default;
};

// Versions in the order of the text (or newest first, where the operation says so).
using Changelog = std::vector<ChangelogVersion>;

// A version text with a segment that is not an integer.
class VersionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The resource's path inside the bundle's data folder.
inline constexpr std::string_view kChangelogAsset = "assets/changelog.md";

// Reads the text; malformed lines are skipped, never an error.
Changelog _parseChangelog(std::string_view text);

// Left minus right at the first differing segment (a missing segment counts
// as 0), or 0; the difference is clamped to the int64 range. Throws
// VersionFormatError for a segment that is not an integer.
long long compareVersions(std::string_view left, std::string_view right);

// The resource read (its text cached per file once read) and parsed; fails
// when it is missing or not UTF-8.
engine::Future<Changelog> loadChangelog();
// The three newest versions, newest first.
engine::Future<Changelog> getLatestChanges();
// Every version strictly newer than version, newest first.
engine::Future<Changelog> getChangesSince(std::string version);

}  // namespace quillory
