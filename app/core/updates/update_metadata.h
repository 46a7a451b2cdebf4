#pragma once

// The update-metadata feed: fetching it, reading it defensively (a malformed
// field is treated as absent), the links it may offer, the tolerant version
// order, and one channel's update decision for the installed version.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

enum class UpdateDistribution { direct, playstore, appstore };
// A string, trimmed and lower-cased, naming one of the three; anything else gives none.
std::optional<UpdateDistribution> parseUpdateDistribution(const vondi::Json& value);

enum class UpdateTargetPlatform { ios, linux, macos, web };
// "ios", "linux", "macos", "web".
std::string_view updateTargetPlatformName(UpdateTargetPlatform platform);

enum class UpdateRequirement { none, optional, required };

struct UpdateDecision {
    UpdateRequirement requirement = UpdateRequirement::none;
    std::optional<std::string> destinationUrl;
    std::optional<std::string> fallbackUrl;

    bool operator==(const UpdateDecision&) const = default;
};

// App Store links per platform; each only when it is an https link on the store's web host.
struct UpdateStoreUrls {
    std::optional<std::string> ios;
    std::optional<std::string> macos;

    // A missing or non-object value gives the empty value.
    static UpdateStoreUrls fromJson(const vondi::Json* value);
    static const UpdateStoreUrls& empty();

    bool operator==(const UpdateStoreUrls&) const = default;
};

// One channel of the feed. Texts are trimmed and never empty when present.
struct UpdateChannelMetadata {
    UpdateDistribution distribution = UpdateDistribution::direct;
    bool releaseAvailable = true;
    std::optional<vondi::DateTime> availableAt;
    std::optional<std::string> latestVersion;
    std::optional<std::string> minimumVersion;
    std::optional<std::string> downloadUrl;  // trusted update host only
    std::optional<std::string> storeUrl;     // Google Play only
    std::optional<std::string> fallbackUrl;  // trusted update host only
    UpdateStoreUrls storeUrls;
    std::optional<std::string> message;
    std::optional<std::string> releaseNotes;

    // None when the distribution can't be read (from "distribution", else the key).
    static std::optional<UpdateChannelMetadata> fromJson(const std::string& key, const vondi::Json& object);

    bool isAvailableAt(vondi::DateTime now) const;
    // The distribution's own link, else the fallback link.
    std::optional<std::string> destinationUrlFor(UpdateTargetPlatform platform) const;
    // The fallback link, only beside a different primary link.
    std::optional<std::string> fallbackDestinationUrlFor(UpdateTargetPlatform platform) const;
    // Throws vondi::FormatException when a version segment is too large for 64 bits.
    UpdateDecision evaluate(std::string_view installedVersion, vondi::DateTime now, UpdateTargetPlatform platform) const;
};

struct UpdateMetadataFeed {
    // In the order of the feed.
    std::vector<std::pair<std::string, UpdateChannelMetadata>> channels;

    // The members of "channels" when that is an object, else the root's own members.
    static UpdateMetadataFeed fromJson(const vondi::Json& root);
    const UpdateChannelMetadata* channel(std::string_view key) const;
};

// Negative, zero or positive as left sorts before, equal to or after right.
// Valid versions sort after invalid ones; throws vondi::FormatException when a
// numeric segment is too large for 64 bits.
int compareUpdateVersions(std::string_view left, std::string_view right);
bool isVersionNewer(std::string_view candidate, std::string_view installed);

class UpdateMetadataService {
public:
    // The feed request gives up after this long (a stalled feed is a failed fetch).
    static constexpr engine::Duration fetchTimeout = std::chrono::seconds(30);

    UpdateMetadataService(vondi::http_io::Session client, std::string feedUrl);

    // The feed, or none after one logged warning. Never fails.
    engine::Future<std::optional<UpdateMetadataFeed>> fetchFeed() const;

    const std::string& feedUrl() const { return feedUrl_; }

private:
    vondi::http_io::Session client_;
    std::string feedUrl_;
};

// The feed address of the selected backend (read once).
extern const engine::Provider<std::string> updateMetadataFeedUriProvider;
// A plain client: no token, no cookies, no retry. Override it to point elsewhere.
extern const engine::Provider<vondi::http_io::Session> updateMetadataHttpClientProvider;
extern const engine::Provider<std::shared_ptr<UpdateMetadataService>> updateMetadataServiceProvider;

}  // namespace quillory
