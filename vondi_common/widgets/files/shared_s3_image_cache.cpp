/*
 * Holds image bytes in one process-wide list, oldest first, under the text keys that keyFor joins
 * from an object's parts. Lookups and removals scan that list, and the clear functions match the
 * beginning of a key. No lock is taken, so callers have to keep to one thread.
 */
#include "vondi_common/widgets/files/shared_s3_image_cache.h"

#include "vondi_common/models/s3_object.h"

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

using ImageEntries = std::vector<std::pair<std::string, std::shared_ptr<const Bytes>>>;

// Insertion order is eviction order; 50 entries make a linear search cheap.
ImageEntries& imageEntries() {
    // Allocated once and not deleted, so the list can still be used by destructors that run at
    // process exit.
    static auto* entries = new ImageEntries();
    return *entries;
}

void eraseKeysStartingWith(const std::string& prefix) {
    auto& entries = imageEntries();
    std::erase_if(entries, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

}  // namespace

std::string SharedS3ImageCache::keyFor(const S3Object& object, const std::string& assessmentFileId) {
    return object.bucket + "_" + object.key + "_" + object.id + "_" + assessmentFileId;
}

std::shared_ptr<const Bytes> SharedS3ImageCache::get(const std::string& key) {
    for (const auto& [entryKey, bytes] : imageEntries()) {
        // The caller gets its own share of the bytes, which stay valid after the entry is evicted
        // or replaced.
        if (entryKey == key) return bytes;
    }
    return nullptr;
}

void SharedS3ImageCache::put(const std::string& key, std::shared_ptr<const Bytes> bytes) {
    // With 50 entries held, 50 - 49 = 1 is erased, then the new one makes 50 again. Replacing a
    // held key in a full list therefore leaves 49, and if that key was the oldest it is erased and
    // appended at the end.
    auto& entries = imageEntries();
    // Room is made before storing, even when the key is already held.
    if (entries.size() > kMaxEntries - 1) entries.erase(entries.begin(), entries.end() - (kMaxEntries - 1));
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != entries.end()) {
        found->second = std::move(bytes);
    } else {
        entries.emplace_back(key, std::move(bytes));
    }
}

void SharedS3ImageCache::remove(const std::string& key) {
    std::erase_if(imageEntries(), [&](const auto& entry) { return entry.first == key; });
}

void SharedS3ImageCache::clearForS3Object(const S3Object& object) {
    // The closing "_" keeps "a/bc" out when "a/b" is cleared, but "a/b_c" still matches.
    eraseKeysStartingWith(object.bucket + "_" + object.key + "_");
}

void SharedS3ImageCache::clearForPath(const std::string& bucket, const std::string& pathPrefix) {
    // No separator follows the prefix, so it can end inside a name: "companies/7" also matches
    // "companies/70".
    eraseKeysStartingWith(bucket + "_" + pathPrefix);
}

std::size_t SharedS3ImageCache::size() { return imageEntries().size(); }

void SharedS3ImageCache::clearForTesting() { imageEntries().clear(); }

}  // namespace vondi
