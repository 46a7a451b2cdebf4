#pragma once

// Signed read URLs already issued by the broker, reused until they come close
// to expiry. Concurrent requests for one key share a single load; generations
// keep a load that was invalidated meanwhile from storing its result.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/utils/date_time.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace vondi {

// A time-limited read address of a stored object.
struct SignedReadUrl {
    std::string url;
    DateTime expiresAt;
};

struct SignedUrlCacheKey {
    std::string bucket;
    std::string key;
    std::string disposition;
    std::string filename;
    std::optional<std::string> assessmentFileId;
    std::optional<std::string> assessmentImageId;
    std::optional<std::string> reportId;

    bool operator==(const SignedUrlCacheKey&) const = default;
};

struct SignedUrlCacheKeyHash {
    std::size_t operator()(const SignedUrlCacheKey& key) const;
};

class SignedUrlCache {
public:
    // A cached URL is handed out only while it has more than this left.
    static constexpr engine::Duration reuseMargin = engine::seconds(600);

    using Loader = std::function<engine::Future<SignedReadUrl>()>;

    // The cached URL when fresh, else the pending load, else a new load.
    engine::Future<SignedReadUrl> getOrLoad(std::string bucket, std::string key, std::string disposition,
                                            std::string filename, std::optional<std::string> assessmentFileId,
                                            std::optional<std::string> assessmentImageId,
                                            std::optional<std::string> reportId, Loader loader);

    // Whether the inline preview key (no filename, no report id) has a load in
    // flight or a fresh URL.
    bool hasFreshOrPending(const std::optional<std::string>& assessmentFileId,
                           const std::optional<std::string>& assessmentImageId, const std::string& bucket,
                           const std::string& key) const;

    // Drops the inline preview key (no filename) and bumps its generation.
    void invalidate(const std::optional<std::string>& assessmentFileId,
                    const std::optional<std::string>& assessmentImageId, const std::string& bucket,
                    const std::string& key, const std::optional<std::string>& reportId);

    // Drops everything cached or pending (sign-out).
    void clear();

    std::size_t cachedCount() const { return cached_.size(); }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    engine::Future<SignedReadUrl> load(SignedUrlCacheKey key, std::int64_t generation, Loader loader);
    std::int64_t generationOf(const SignedUrlCacheKey& key) const;
    bool isFresh(const SignedReadUrl& url) const;

    std::unordered_map<SignedUrlCacheKey, SignedReadUrl, SignedUrlCacheKeyHash> cached_;
    std::unordered_map<SignedUrlCacheKey, engine::Future<SignedReadUrl>, SignedUrlCacheKeyHash> pending_;
    std::unordered_map<SignedUrlCacheKey, std::int64_t, SignedUrlCacheKeyHash> generations_;
};

// The process-wide cache, created on first use.
SignedUrlCache& signedUrlCache();

}  // namespace vondi
