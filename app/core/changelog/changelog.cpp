/*
 * Loads the changelog asset and answers which versions are newest or newer than a given one. Both
 * queries go through loadChangelog, which parses the cached text afresh, so each caller owns its
 * list and may move from it or cut it. Only the text is shared, in a cache guarded by a mutex and
 * keyed by path.
 */
#include "app/core/changelog/changelog.h"

#include "vondi_common/utils/asset_path.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace quillory {

namespace {

// Newest first; compareVersions' format error leaves through the sort.
void sortNewestFirst(Changelog& versions) {
    std::stable_sort(versions.begin(), versions.end(), [](const ChangelogVersion& a, const ChangelogVersion& b) {
        return compareVersions(a.version, b.version) > 0;
    });
}

std::string readAssetText(const std::string& path) {
    // The bundle's files do not change while the program runs: read each once.
    static std::mutex lock;
    static std::map<std::string, std::string> cache;
    {
        std::lock_guard guard(lock);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Unable to load asset: " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("Unable to read asset: " + path);
    std::string content = std::move(text).str();
    if (!g_utf8_validate(content.data(), static_cast<gssize>(content.size()), nullptr)) {
        throw std::runtime_error("Asset is not UTF-8: " + path);
    }
    // The lock is not held while reading, so two threads may both load a file; emplace keeps the
    // first entry and both return that text. A failed read throws before this point and is tried
    // again next time.
    std::lock_guard guard(lock);
    return cache.emplace(path, std::move(content)).first->second;
}

}  // namespace

engine::Future<Changelog> loadChangelog() {
    co_return _parseChangelog(readAssetText(vondi::assetPath(kChangelogAsset)));
}

engine::Future<Changelog> getLatestChanges() {
    Changelog versions = co_await loadChangelog();
    sortNewestFirst(versions);
    // Cut only after sorting, since the file's order need not be by version.
    if (versions.size() > 3) versions.resize(3);
    co_return versions;
}

engine::Future<Changelog> getChangesSince(std::string version) {
    Changelog versions = co_await loadChangelog();
    Changelog newer;
    for (ChangelogVersion& candidate : versions) {
        if (compareVersions(candidate.version, version) > 0) newer.push_back(std::move(candidate));
    }
    sortNewestFirst(newer);
    co_return newer;
}

}  // namespace quillory
