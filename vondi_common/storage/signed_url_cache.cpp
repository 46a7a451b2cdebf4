/*
 * Reuses signed URLs per full key: a fresh cached one is returned at once, a load under way is
 * shared, and otherwise a new load starts. Each key has a generation number that invalidate and
 * clear raise; a load remembers the number it started with and touches the maps only if it still
 * matches. That keeps a load overtaken by an invalidation from putting its old result back.
 */
#include "vondi_common/storage/signed_url_cache.h"

#include <functional>
#include <utility>

namespace vondi {

namespace {

// Shifting the running seed makes the result depend on order, so swapping two fields' values
// generally changes the hash.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

void mixOptional(std::size_t& seed, const std::optional<std::string>& text) {
    mix(seed, text ? std::hash<std::string>{}(*text) : 0x5bd1e995u);
    // Presence is mixed in separately, to help keep an absent value apart from a present one.
    mix(seed, text ? 1 : 0);
}

// Fixes the disposition to "inline" and the filename to empty, so callers of this helper reach
// only such entries; a URL cached under another disposition or a download name is not found or
// removed through it.
SignedUrlCacheKey inlineKey(const std::optional<std::string>& assessmentFileId,
                            const std::optional<std::string>& assessmentImageId, const std::string& bucket,
                            const std::string& key, const std::optional<std::string>& reportId) {
    return SignedUrlCacheKey{bucket, key, "inline", "", assessmentFileId, assessmentImageId, reportId};
}

}  // namespace

std::size_t SignedUrlCacheKeyHash::operator()(const SignedUrlCacheKey& key) const {
    std::size_t seed = 0;
    const std::hash<std::string> text;
    mix(seed, text(key.bucket));
    mix(seed, text(key.key));
    mix(seed, text(key.disposition));
    mix(seed, text(key.filename));
    mixOptional(seed, key.assessmentFileId);
    mixOptional(seed, key.assessmentImageId);
    mixOptional(seed, key.reportId);
    return seed;
}

bool SignedUrlCache::isFresh(const SignedReadUrl& url) const {
    // A URL counts as fresh only if it outlives now by more than reuseMargin, which leaves the
    // receiver time to use it.
    return url.expiresAt.isAfter(DateTime::nowUtc().add(reuseMargin));
}

std::int64_t SignedUrlCache::generationOf(const SignedUrlCacheKey& key) const {
    // Looks up without inserting, so a key never invalidated reads as 0 and takes no room in the
    // map.
    auto it = generations_.find(key);
    return it == generations_.end() ? 0 : it->second;
}

engine::Future<SignedReadUrl> SignedUrlCache::getOrLoad(std::string bucket, std::string key, std::string disposition,
                                                        std::string filename,
                                                        std::optional<std::string> assessmentFileId,
                                                        std::optional<std::string> assessmentImageId,
                                                        std::optional<std::string> reportId, Loader loader) {
    SignedUrlCacheKey cacheKey{std::move(bucket),           std::move(key),
                               std::move(disposition),      std::move(filename),
                               std::move(assessmentFileId), std::move(assessmentImageId),
                               std::move(reportId)};
    if (auto it = cached_.find(cacheKey); it != cached_.end() && isFresh(it->second)) {
        return engine::makeReadyFuture(it->second);
    }
    // Callers asking during a load get the same future, and their own loader is not run.
    if (auto it = pending_.find(cacheKey); it != pending_.end()) return it->second;

    const std::int64_t generation = generationOf(cacheKey);
    auto future = load(cacheKey, generation, std::move(loader));
    // The load may already have finished (a loader answering at once): it
    // then removed nothing, so only record it while it is still running.
    if (!future.isDone()) pending_[cacheKey] = future;
    return future;
}

// The key and loader are taken by value because the coroutine can outlive the call that started
// it.
engine::Future<SignedReadUrl> SignedUrlCache::load(SignedUrlCacheKey key, std::int64_t generation, Loader loader) {
    try {
        SignedReadUrl url = co_await loader();
        // Example: a load starts at 0, invalidate raises the key to 1, and a second load becomes
        // pending. When the first ends, 0 differs from 1, so its caller still gets the URL but the
        // second load's pending entry is left alone.
        if (generationOf(key) == generation) {
            cached_[key] = url;
            pending_.erase(key);
        }
        co_return url;
    } catch (...) {
        // A failure is not cached; dropping the pending entry lets the next call try again.
        if (generationOf(key) == generation) pending_.erase(key);
        throw;
    }
}

bool SignedUrlCache::hasFreshOrPending(const std::optional<std::string>& assessmentFileId,
                                       const std::optional<std::string>& assessmentImageId, const std::string& bucket,
                                       const std::string& key) const {
    // Looks with no report id, so a URL loaded for a report does not count here.
    const SignedUrlCacheKey cacheKey = inlineKey(assessmentFileId, assessmentImageId, bucket, key, std::nullopt);
    if (pending_.count(cacheKey)) return true;
    auto it = cached_.find(cacheKey);
    return it != cached_.end() && isFresh(it->second);
}

void SignedUrlCache::invalidate(const std::optional<std::string>& assessmentFileId,
                                const std::optional<std::string>& assessmentImageId, const std::string& bucket,
                                const std::string& key, const std::optional<std::string>& reportId) {
    const SignedUrlCacheKey cacheKey = inlineKey(assessmentFileId, assessmentImageId, bucket, key, reportId);
    cached_.erase(cacheKey);
    pending_.erase(cacheKey);
    ++generations_[cacheKey];
}

void SignedUrlCache::clear() {
    // The numbers are raised before the maps are emptied, since the maps supply the keys.
    // generations_ itself is kept: back at 0, an old load could match again.
    for (const auto& [key, url] : cached_) ++generations_[key];
    for (const auto& [key, future] : pending_) {
        // A key both cached and pending is bumped once.
        if (!cached_.count(key)) ++generations_[key];
    }
    cached_.clear();
    pending_.clear();
}

SignedUrlCache& signedUrlCache() {
    // Never deleted, so a load that resumes during program exit still finds its cache.
    static SignedUrlCache* cache = new SignedUrlCache();
    return *cache;
}

}  // namespace vondi
