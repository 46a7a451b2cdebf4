// Arbitrary text as the changelog resource: the reader never fails and keeps
// only trimmed, non-empty versions and descriptions, each version once; the
// version order fails only with its format error and is a consistent order
// wherever it succeeds.

#include "app/core/changelog/changelog.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void require(bool condition, const char* what, std::string_view detail) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool trimmedNonEmpty(std::string_view text) {
    return !text.empty() && !blank(text.front()) && !blank(text.back()) && text.find('\n') == std::string_view::npos;
}

std::optional<int> order(std::string_view left, std::string_view right) {
    try {
        const long long difference = quillory::compareVersions(left, right);
        return difference > 0 ? 1 : difference < 0 ? -1 : 0;
    } catch (const quillory::VersionFormatError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quillory::Changelog changelog = quillory::_parseChangelog(text);

    std::set<std::string> seen;
    for (const auto& version : changelog) {
        require(trimmedNonEmpty(version.version), "version not trimmed", version.version);
        require(seen.insert(version.version).second, "version twice", version.version);
        for (const auto& entry : version.entries) {
            require(trimmedNonEmpty(entry.description), "description not trimmed", entry.description);
        }
    }

    // Order over the headings found and over the raw text cut in two: each
    // text either orders (consistently against every other that orders) or
    // fails with the format error against anything.
    const std::size_t cut = text.find('\n');
    std::vector<std::string_view> versions{text.substr(0, cut)};
    if (cut != std::string_view::npos) versions.push_back(text.substr(cut + 1));
    for (const auto& version : changelog) {
        if (versions.size() >= 6) break;
        versions.push_back(version.version);
    }
    std::vector<std::string_view> valid;
    for (std::string_view version : versions) {
        const auto self = order(version, version);
        require(!self || *self == 0, "a version differs from itself", version);
        if (self) {
            valid.push_back(version);
        } else {
            require(!order("0", version) && !order(version, "0"), "a malformed version ordered", version);
        }
    }
    for (std::string_view a : valid) {
        for (std::string_view b : valid) {
            const auto ab = order(a, b);
            const auto ba = order(b, a);
            require(ab && ba, "valid versions failed to order", a);
            require(*ab == -*ba, "order not antisymmetric", a);
        }
    }
    return 0;
}
