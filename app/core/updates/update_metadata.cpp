/*
 * Turns the update feed, a JSON document of release channels, into a decision whether an installed
 * version must, may or need not be updated, and which link to open. The service downloads and
 * parses the feed, and the fromJson functions keep the members that pass their checks, so later
 * code sees trimmed, non-empty texts and https links on configured hosts. A channel is then
 * weighed against the installed version, the time and the platform, using the version order
 * defined here. Failed fetches end in an empty optional, but a version segment beyond 64 bits
 * throws out of the comparison.
 */
#include "app/core/updates/update_metadata.h"

#include "engine/async/timer.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillory {

namespace {

// A string member, trimmed, when it is not empty.
std::optional<std::string> trimmedText(const vondi::Json* value) {
    // Missing, not a string and blank all give the same none, so callers need one test. A JSON
    // number isn't turned into text.
    if (!value || !value->is_string()) return std::nullopt;
    std::string_view text = vondi::trimWhitespace(value->stringRef());
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> memberText(const vondi::Json& object, std::string_view key) {
    return trimmedText(object.findMember(key));
}

// An https link with a host and no user information whose lower-cased host
// passes hostAllowed; the trimmed text, or none.
template <typename HostTest>
std::optional<std::string> httpsUrlOn(const vondi::Json* value, HostTest hostAllowed) {
    std::optional<std::string> text = trimmedText(value);
    if (!text) return std::nullopt;
    // No blanks or control characters anywhere: GLib would stop reading at a
    // NUL, leaving a tail the host test never saw.
    if (std::any_of(text->begin(), text->end(), [](char c) {
            // Goes through unsigned char because plain char may be signed: a UTF-8 byte such as
            // 0xC3 would then be negative and pass for a control character.
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        }))
        return std::nullopt;
    GUri* uri = g_uri_parse(text->c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* userInfo = g_uri_get_userinfo(uri);
    const bool accepted = scheme && vondi::lowerAscii(scheme) == "https" && host && *host != '\0' && !userInfo &&
                          hostAllowed(vondi::lowerAscii(host));
    g_uri_unref(uri);
    if (!accepted) return std::nullopt;
    return text;
}

// Expects host in lower case already and lowers just the setting. The whole host must match, so a
// subdomain of a configured host needs its own entry. An empty setting matches nothing, and a
// store without a configured host accepts no link.
bool sameHost(const std::string& host, const std::string& setting) {
    return !setting.empty() && host == vondi::lowerAscii(setting);
}

std::optional<std::string> trustedUpdateUrl(const vondi::Json* value) {
    const auto hosts = vondi::Config::trustedUpdateHosts();
    return httpsUrlOn(value, [&](const std::string& host) {
        return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) { return sameHost(host, h); });
    });
}

std::optional<std::string> playStoreUrl(const vondi::Json* value) {
    const std::string store = vondi::Config::playStoreHost();
    return httpsUrlOn(value, [&](const std::string& host) { return sameHost(host, store); });
}

std::optional<std::string> appStoreUrl(const vondi::Json* value) {
    const std::string store = vondi::Config::appStoreHost();
    return httpsUrlOn(value, [&](const std::string& host) { return sameHost(host, store); });
}

// A version text read by the tolerant grammar: numeric core segments, an
// optional pre-release, build metadata ignored.
struct UpdateVersion {
    // This view and prerelease point into the text given to parseVersion, so a parsed version must
    // not outlive that text.
    std::string_view raw;  // trimmed
    bool valid = false;
    std::vector<std::int64_t> segments;
    std::optional<std::string_view> prerelease;
};

// Digits only; throws FormatException past the 64-bit range.
std::int64_t segmentValue(std::string_view digits) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : digits) {
        const int digit = c - '0';
        // Tested before the multiplication, since signed overflow is undefined. After the digits
        // 922337203685477580 a final 7 fits, because (max - 7) / 10 is exactly that number; for a
        // final 8 the quotient is one less, so it throws.
        if (value > (max - digit) / 10)
            throw vondi::FormatException("Version segment out of range: " + std::string(digits));
        value = value * 10 + digit;
    }
    return value;
}

bool allAsciiDigits(std::string_view text) {
    // The empty test is needed because all_of is true for no characters: the gap in "1..2" would
    // otherwise pass and count as 0.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

UpdateVersion parseVersion(std::string_view text) {
    UpdateVersion version;
    version.raw = vondi::trimWhitespace(text);
    std::string_view rest = version.raw;
    if (rest.empty()) return version;
    // The '+' is cut before the '-' is looked for, so the dash in 1.0.0+a-b starts no pre-release.
    // Of several dashes the first counts: 1.2.3-beta-2 has the pre-release beta-2, and 1.2.3- has
    // none.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) rest = rest.substr(0, plus);
    std::string_view core = rest;
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        core = rest.substr(0, dash);
        std::string_view pre = rest.substr(dash + 1);
        if (!pre.empty()) version.prerelease = pre;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = core.find('.', start);
        parts.push_back(core.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // All parts are checked before the first is converted. One part that isn't a number makes the
    // text invalid, to be ordered by its raw text, even if another part is too large; only an
    // all-digit core can throw.
    for (std::string_view part : parts) {
        if (!allAsciiDigits(part)) {
            version.prerelease.reset();
            return version;
        }
    }
    for (std::string_view part : parts) version.segments.push_back(segmentValue(part));
    version.valid = true;
    return version;
}

int sign(int value) { return (value > 0) - (value < 0); }

// string_view::compare promises just the sign of its result, so it is reduced to -1, 0 or 1 like
// the other comparisons.
int compareText(std::string_view a, std::string_view b) { return sign(a.compare(b)); }

std::vector<std::string_view> splitDots(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        out.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

// Compares part by part until one differs: numbers by value, a number before a word, words by
// their bytes. beta.2 against beta.11 ties on beta, then 2 < 11 gives -1. When the shorter list
// runs out without a difference it comes first, so alpha sorts before alpha.1.
int comparePrerelease(std::string_view left, std::string_view right) {
    const auto a = splitDots(left);
    const auto b = splitDots(right);
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const auto x = vondi::parseWholeNumber(a[i]);
        const auto y = vondi::parseWholeNumber(b[i]);
        int result = 0;
        if (x && y) {
            result = (*x > *y) - (*x < *y);
        } else if (x) {
            result = -1;
        } else if (y) {
            result = 1;
        } else {
            result = compareText(a[i], b[i]);
        }
        if (result != 0) return result;
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}

// A valid version beats an invalid one: the candidate "next" is not newer than 1.0.0, and an empty
// installed version is older than 0.0.1. Missing segments count as 0, so 1.3 equals 1.3.0. With
// equal segments the version without a pre-release wins, which puts 2.0.0 above 2.0.0-rc.1.
int compareVersions(const UpdateVersion& a, const UpdateVersion& b) {
    if (a.valid != b.valid) return a.valid ? 1 : -1;
    if (!a.valid) return compareText(a.raw, b.raw);
    const std::size_t length = std::max(a.segments.size(), b.segments.size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::int64_t x = i < a.segments.size() ? a.segments[i] : 0;
        const std::int64_t y = i < b.segments.size() ? b.segments[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.prerelease == b.prerelease) return 0;
    if (!a.prerelease) return 1;
    if (!b.prerelease) return -1;
    return comparePrerelease(*a.prerelease, *b.prerelease);
}

// The distribution's own link for the platform.
std::optional<std::string> primaryUrl(const UpdateChannelMetadata& channel, UpdateTargetPlatform platform) {
    switch (channel.distribution) {
    case UpdateDistribution::direct: return channel.downloadUrl;
    case UpdateDistribution::playstore: return channel.storeUrl;
    // The two Apple platforms have separate links. For linux and web there is none, and
    // destinationUrlFor turns to the fallback.
    case UpdateDistribution::appstore:
        if (platform == UpdateTargetPlatform::ios) return channel.storeUrls.ios;
        if (platform == UpdateTargetPlatform::macos) return channel.storeUrls.macos;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<UpdateDistribution> parseUpdateDistribution(const vondi::Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = vondi::lowerAscii(vondi::trimWhitespace(value.stringRef()));
    if (text == "direct") return UpdateDistribution::direct;
    if (text == "playstore") return UpdateDistribution::playstore;
    if (text == "appstore") return UpdateDistribution::appstore;
    return std::nullopt;
}

std::string_view updateTargetPlatformName(UpdateTargetPlatform platform) {
    switch (platform) {
    case UpdateTargetPlatform::ios: return "ios";
    case UpdateTargetPlatform::linux: return "linux";
    case UpdateTargetPlatform::macos: return "macos";
    case UpdateTargetPlatform::web: return "web";
    }
    return "linux";
}

UpdateStoreUrls UpdateStoreUrls::fromJson(const vondi::Json* value) {
    if (!value || !value->is_object()) return empty();
    return UpdateStoreUrls{appStoreUrl(value->findMember("ios")), appStoreUrl(value->findMember("macos"))};
}

const UpdateStoreUrls& UpdateStoreUrls::empty() {
    static const UpdateStoreUrls none;
    return none;
}

std::optional<UpdateChannelMetadata> UpdateChannelMetadata::fromJson(const std::string& key,
                                                                     const vondi::Json& object) {
    if (!object.is_object()) return std::nullopt;
    std::optional<UpdateDistribution> distribution;
    // A distribution that is missing or not recognised gives way to the channel's key: "other"
    // under the key "playstore" is read as playstore. If neither names a known one, the channel is
    // dropped.
    if (const vondi::Json* named = object.findMember("distribution")) distribution = parseUpdateDistribution(*named);
    if (!distribution) distribution = parseUpdateDistribution(vondi::Json(key));
    if (!distribution) return std::nullopt;

    UpdateChannelMetadata channel;
    channel.distribution = *distribution;
    const vondi::Json* available = object.findMember("releaseAvailable");
    // Absent and null both mean released. A value of another type, such as the string "true",
    // counts as not released.
    channel.releaseAvailable = !available || available->is_null() || (available->is_boolean() && available->boolean());
    if (auto at = memberText(object, "availableAt")) channel.availableAt = vondi::DateTime::tryParse(*at);
    channel.latestVersion = memberText(object, "latestVersion");
    // The first name that holds a non-blank string wins, so an empty minimumVersion doesn't hide a
    // filled minVersion.
    for (const char* name : {"minimumVersion", "minimumSupportedVersion", "minVersion"}) {
        channel.minimumVersion = memberText(object, name);
        if (channel.minimumVersion) break;
    }
    // A link that fails its check becomes none while the channel itself stays, so one bad link
    // doesn't cost the others.
    channel.downloadUrl = trustedUpdateUrl(object.findMember("downloadUrl"));
    channel.storeUrl = playStoreUrl(object.findMember("storeUrl"));
    channel.fallbackUrl = trustedUpdateUrl(object.findMember("fallbackUrl"));
    channel.storeUrls = UpdateStoreUrls::fromJson(object.findMember("storeUrls"));
    channel.message = memberText(object, "message");
    channel.releaseNotes = memberText(object, "releaseNotes");
    return channel;
}

bool UpdateChannelMetadata::isAvailableAt(vondi::DateTime now) const {
    // The flag outranks the time: a channel marked as not released stays unavailable even after
    // availableAt has passed. The exact instant of availableAt already counts as available.
    if (!releaseAvailable) return false;
    if (!availableAt) return true;
    return availableAt->microsecondsSinceEpoch() <= now.microsecondsSinceEpoch();
}

std::optional<std::string> UpdateChannelMetadata::destinationUrlFor(UpdateTargetPlatform platform) const {
    if (auto primary = primaryUrl(*this, platform)) return primary;
    return fallbackUrl;
}

// The second link, for when the first doesn't open. Download A with fallback B gives B. With
// fallback A it gives none, so the same address isn't tried twice. Without a download link B is
// already the destination, and nothing is left to fall back on.
std::optional<std::string> UpdateChannelMetadata::fallbackDestinationUrlFor(UpdateTargetPlatform platform) const {
    const auto primary = primaryUrl(*this, platform);
    if (!primary || !fallbackUrl || *primary == *fallbackUrl) return std::nullopt;
    return fallbackUrl;
}

UpdateDecision UpdateChannelMetadata::evaluate(std::string_view installedVersion, vondi::DateTime now,
                                               UpdateTargetPlatform platform) const {
    const auto destination = destinationUrlFor(platform);
    // With no link to open the result is the default decision, even for a version below the
    // minimum.
    if (!isAvailableAt(now) || !destination) return {};
    // The minimum comes first, since a version below it is usually below the latest as well. With
    // minimum 1.1.0 and latest 1.4.0, an installed 1.0.0 gives required, 1.2.0 gives optional and
    // 1.4.0 the default. A FormatException from either comparison passes to the caller.
    if (minimumVersion && isVersionNewer(*minimumVersion, installedVersion))
        return {UpdateRequirement::required, destination, fallbackDestinationUrlFor(platform)};
    if (latestVersion && isVersionNewer(*latestVersion, installedVersion))
        return {UpdateRequirement::optional, destination, fallbackDestinationUrlFor(platform)};
    return {};
}

UpdateMetadataFeed UpdateMetadataFeed::fromJson(const vondi::Json& root) {
    UpdateMetadataFeed feed;
    if (!root.is_object()) return feed;
    const vondi::Json* nested = root.findMember("channels");
    // Channels may sit under "channels" or directly at the root. If "channels" is not an object
    // the root is read, and the loop then skips that member like other plain values.
    const vondi::Json& members = nested && nested->is_object() ? *nested : root;
    for (const auto& member : members.items()) {
        if (!member.value().is_object()) continue;
        auto channel = UpdateChannelMetadata::fromJson(member.key(), member.value());
        if (!channel) continue;
        // A repeated key keeps its first place and its last value, as a map would.
        auto same = std::find_if(feed.channels.begin(), feed.channels.end(),
                                 [&](const auto& entry) { return entry.first == member.key(); });
        if (same != feed.channels.end()) {
            same->second = std::move(*channel);
        } else {
            feed.channels.emplace_back(member.key(), std::move(*channel));
        }
    }
    return feed;
}

// The key must match exactly, while fromJson ignores case when it reads a distribution from it: a
// channel stored under "Direct" isn't found as "direct". The pointer leads into this feed and must
// not outlive it or a change to its channels.
const UpdateChannelMetadata* UpdateMetadataFeed::channel(std::string_view key) const {
    for (const auto& [name, channel] : channels) {
        if (name == key) return &channel;
    }
    return nullptr;
}

int compareUpdateVersions(std::string_view left, std::string_view right) {
    return compareVersions(parseVersion(left), parseVersion(right));
}

bool isVersionNewer(std::string_view candidate, std::string_view installed) {
    return compareUpdateVersions(candidate, installed) > 0;
}

UpdateMetadataService::UpdateMetadataService(vondi::http_io::Session client, std::string feedUrl)
    : client_(std::move(client)), feedUrl_(std::move(feedUrl)) {}

engine::Future<std::optional<UpdateMetadataFeed>> UpdateMetadataService::fetchFeed() const {
    // Copies: the service may go while the request is out.
    const vondi::http_io::Session client = client_;
    const std::string feedUrl = feedUrl_;
    vondi::http_io::Reply reply;
    // From here on the coroutine reads its locals and not the service's members. A failed request,
    // a status other than 200 and a bad body are each logged and end in nullopt, so the caller
    // can't tell them apart.
    try {
        vondi::http_io::Request request;
        request.method = "GET";
        request.url = feedUrl;
        vondi::http_io::Options options;
        options.timeout = fetchTimeout;
        options.timeoutMessage = "no reply within 30 seconds";
        reply = co_await vondi::http_io::send(client, std::move(request), std::move(options));
    } catch (...) {
        vondi::logWarning("Update metadata fetch failed: " + vondi::errorText(std::current_exception()),
                          vondi::Json::object({{"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    if (reply.status != 200) {
        vondi::logWarning("Update metadata fetch returned non-200 status",
                          vondi::Json::object({{"statusCode", std::to_string(reply.status)}, {"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    vondi::Json root;
    try {
        const auto type = reply.headers.find("content-type");
        // Decoding sits inside the try together with parsing, so an exception from either is
        // logged as a parse failure. A reply without a content type passes an empty view.
        root = vondi::Json::parse(
            vondi::decodeBody(reply.body, type == reply.headers.end() ? std::string_view() : type->second));
    } catch (...) {
        vondi::logWarning("Update metadata feed JSON parse failed: " + vondi::errorText(std::current_exception()),
                          vondi::Json::object({{"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    // UpdateMetadataFeed::fromJson would turn such a root into an empty feed. Stopping here keeps
    // a malformed reply distinct from a valid feed without channels.
    if (!root.is_object()) {
        vondi::logWarning("Update metadata feed root is not a JSON object", vondi::Json::object({{"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    co_return UpdateMetadataFeed::fromJson(root);
}

const engine::Provider<std::string> updateMetadataFeedUriProvider = engine::provider(
    "updateMetadataFeedUriProvider", [](engine::Ref&) { return vondi::Config::updateMetadataUrl(); });

const engine::Provider<vondi::http_io::Session> updateMetadataHttpClientProvider =
    engine::provider("updateMetadataHttpClientProvider", [](engine::Ref& ref) {
        vondi::http_io::Session client = vondi::http_io::createPlatformClient();
        // The callback holds its own copy of the session, because the local is gone by the time
        // the provider is disposed.
        ref.onDispose([client] { client.abort(); });
        return client;
    });

const engine::Provider<std::shared_ptr<UpdateMetadataService>> updateMetadataServiceProvider =
    engine::provider("updateMetadataServiceProvider", [](engine::Ref& ref) {
        // Client and address both come in through ref, so the service itself doesn't depend on the
        // configuration and can be built with others.
        vondi::http_io::Session client = ref.watch(updateMetadataHttpClientProvider);
        std::string feedUrl = ref.watch(updateMetadataFeedUriProvider);
        return std::make_shared<UpdateMetadataService>(std::move(client), std::move(feedUrl));
    });

}  // namespace quillory
