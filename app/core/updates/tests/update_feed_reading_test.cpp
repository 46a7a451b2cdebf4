/*
 * Checks how feed JSON becomes channels and how a channel is judged, without any network. The main
 * table runs the full path: parse the document, look up a channel by key, then evaluate it for an
 * installed version, a fixed instant and a platform. The remaining tests look at single fields and
 * at where the accepted link hosts come from. Those hosts live in the global Config and are
 * applied while the JSON is read, so they must be set before any parsing.
 */
#include "app/core/updates/update_metadata.h"
#include "vondi_common/config/config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillory {
namespace update_feed_reading_test {

using vondi::Config;
using vondi::DateTime;
using vondi::Json;

// Known trusted hosts, whatever the build was configured with.
class UpdateFeedReading : public ::testing::Test {
protected:
    // Starts from the reset settings and replaces only the five hosts, so the other settings stay
    // as the build gives them.
    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.updateWebHost = "quillory.example";
        settings.updateProdApiHost = "api.quillory.example";
        settings.updateTestApiHost = "api.test.quillory.example";
        settings.playStoreHost = "play.google.com";
        settings.appStoreHost = "apps.apple.com";
        Config::setDeploymentSettings(settings);
    }
    // Config is global to the process; without the reset these hosts would leak into later tests.
    void TearDown() override { Config::resetForTesting(); }
};

// The fixed "now" that the availableAt rows are measured against: 12:00:01Z is one second ahead
// and hides the release, while 12:00:00Z is equal and already counts as available.
const DateTime feedNow = DateTime::utc(2026, 3, 1, 12);

// One table row: a feed document, the key to look up in it, and what evaluating that channel must
// give. With hasChannel false the row ends at the lookup and its decision is not compared. An
// empty decision {} stands for no update and no links.
struct FeedCase {
    const char* name;
    const char* feed;
    const char* channel;
    const char* installed;
    UpdateTargetPlatform platform;
    bool hasChannel;
    UpdateDecision decision;
};

// GCC and Clang predefine linux as a macro in their GNU dialects on Linux, so this name needs a
// strict -std=c++ mode or an #undef ahead of it.
constexpr auto linux = UpdateTargetPlatform::linux;
constexpr auto macos = UpdateTargetPlatform::macos;
constexpr auto none = UpdateRequirement::none;
// This is the enumerator. The standard template is written std::optional throughout, so the two
// names don't clash.
constexpr auto optional = UpdateRequirement::optional;
constexpr auto required = UpdateRequirement::required;
// The two links sit on different accepted hosts, the web host and the production API host, so a
// row can tell the main destination from the fallback.
const std::string dl = "https://quillory.example/download/quillory.deb";
const std::string alt = "https://api.quillory.example/files/quillory.deb";

// Rows with a rejected link show that a newer version alone is not enough: 2.0.0 is above 1.3.0,
// yet without a usable destination the decision stays empty. Two of the foreign hosts begin with
// an accepted name, so a host has to match as a whole and not by its beginning.
TEST_F(UpdateFeedReading, FeedDocumentsGiveChannelsAndDecisions) {
    // The minimum is the first usable string among minimumVersion, minimumSupportedVersion and
    // minVersion. With 3, "1.3.1" and "1.0.0" the number is skipped and 1.3.1 is taken, which is
    // above 1.3.0, so the update is required; taking 1.0.0 would have given none. In versions,
    // "1.3.0+9" equals "1.3": the part after the plus is ignored and a missing segment counts as
    // zero. An empty installed version counts as older, so even 0.0.1 is offered.
    const FeedCase cases[] = {
        {"root channel map without \"channels\"",
         R"({"direct": {"latestVersion": "1.4.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}})",
         "direct", "1.3.0", linux, true, {optional, dl, {}}},
        {"\"channels\" not an object: the root is the map",
         R"({"channels": [1], "direct": {"latestVersion": "1.4.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}})",
         "direct", "1.3.0", linux, true, {optional, dl, {}}},
        {"other key without distribution is dropped",
         R"({"channels": {"stable": {"latestVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "stable", "1.3.0", linux, false, {}},
        {"padded mixed-case distribution is read",
         R"({"channels": {"stable": {"distribution": " Direct ", "latestVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "stable", "1.3.0", linux, true, {optional, dl, {}}},
        {"unreadable distribution falls back to the key",
         R"({"channels": {"direct": {"distribution": "sideload", "latestVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {optional, dl, {}}},
        {"releaseAvailable as the string true: unavailable",
         R"({"channels": {"direct": {"releaseAvailable": "true", "minimumVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"releaseAvailable false: unavailable",
         R"({"channels": {"direct": {"releaseAvailable": false, "latestVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"releaseAvailable null: available",
         R"({"channels": {"direct": {"releaseAvailable": null, "latestVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {optional, dl, {}}},
        {"http link dropped",
         R"({"channels": {"direct": {"latestVersion": "2.0.0", "downloadUrl": "http://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"link with user information dropped",
         R"({"channels": {"direct": {"latestVersion": "2.0.0", "downloadUrl": "https://someone@quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"link on a foreign host dropped",
         R"({"channels": {"direct": {"latestVersion": "2.0.0", "downloadUrl": "https://quillory.example.attacker.test/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"link with a NUL before a foreign host dropped",
         R"({"channels": {"direct": {"latestVersion": "2.0.0", "downloadUrl": "https://quillory.example\u0000@attacker.test/x"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"trusted host in capitals with a port kept as written",
         R"({"channels": {"direct": {"latestVersion": "2.0.0", "downloadUrl": " HTTPS://API.TEST.QUILLORY.EXAMPLE:8443/d "}}})",
         "direct", "1.3.0", linux, true, {optional, "HTTPS://API.TEST.QUILLORY.EXAMPLE:8443/d", {}}},
        {"appstore on linux falls back",
         R"({"channels": {"mac": {"distribution": "appstore", "latestVersion": "1.4.0", "storeUrls": {"macos": "https://apps.apple.com/app/id1"}, "fallbackUrl": "https://api.quillory.example/files/quillory.deb"}}})",
         "mac", "1.3.0", linux, true, {optional, alt, {}}},
        {"appstore on macos: the store link with the fallback beside it",
         R"({"channels": {"mac": {"distribution": "appstore", "latestVersion": "1.4.0", "storeUrls": {"macos": "https://apps.apple.com/app/id1"}, "fallbackUrl": "https://api.quillory.example/files/quillory.deb"}}})",
         "mac", "1.3.0", macos, true, {optional, "https://apps.apple.com/app/id1", alt}},
        {"playstore link off Google Play dropped",
         R"({"channels": {"android": {"distribution": "playstore", "latestVersion": "1.4.0", "storeUrl": "https://play.google.com.example/x"}}})",
         "android", "1.3.0", linux, true, {}},
        {"download equal to fallback: no fallback",
         R"({"channels": {"direct": {"minimumVersion": "1.4.0", "downloadUrl": "https://quillory.example/download/quillory.deb", "fallbackUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {required, dl, {}}},
        {"different fallback offered",
         R"({"channels": {"direct": {"minimumVersion": "1.4.0", "downloadUrl": "https://quillory.example/download/quillory.deb", "fallbackUrl": "https://api.quillory.example/files/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {required, dl, alt}},
        {"future availableAt hides a required update",
         R"({"channels": {"direct": {"availableAt": "2026-03-01T12:00:01Z", "minimumVersion": "9.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {}},
        {"availableAt equal to now is available",
         R"({"channels": {"direct": {"availableAt": "2026-03-01T12:00:00Z", "minimumVersion": "9.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {required, dl, {}}},
        {"unreadable availableAt is absent",
         R"({"channels": {"direct": {"availableAt": "soon", "latestVersion": "1.4.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {optional, dl, {}}},
        {"minVersion when minimumVersion is missing",
         R"({"channels": {"direct": {"minVersion": "2.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {required, dl, {}}},
        {"blank minimumVersion falls through",
         R"({"channels": {"direct": {"minimumVersion": "   ", "minVersion": "2.0.0", "latestVersion": "2.1.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {required, dl, {}}},
        {"numeric minimumVersion falls through to minimumSupportedVersion",
         R"({"channels": {"direct": {"minimumVersion": 3, "minimumSupportedVersion": "1.3.1", "minVersion": "1.0.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {required, dl, {}}},
        {"minimum met, latest newer: optional",
         R"({"channels": {"direct": {"minimumVersion": "1.0.0", "latestVersion": "1.4.0", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3.0", linux, true, {optional, dl, {}}},
        {"latest equal to installed: none",
         R"({"channels": {"direct": {"latestVersion": "1.3.0+9", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "1.3", linux, true, {}},
        {"unreadable installed version is offered any valid release",
         R"({"channels": {"direct": {"latestVersion": "0.0.1", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})",
         "direct", "", linux, true, {optional, dl, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing and reading are separate steps: the row's text is valid JSON in each case, and
        // what is malformed is the content that fromJson has to cope with.
        const UpdateMetadataFeed feed = UpdateMetadataFeed::fromJson(Json::parse(c.feed));
        // Looked up by the key in the document, not by distribution: the row with " Direct " is
        // still found under "stable". The pointer refers into feed, which therefore has to outlive
        // it.
        const UpdateChannelMetadata* channel = feed.channel(c.channel);
        // A fatal check, so a channel missing against expectation ends the test here instead of
        // being passed over by the next line.
        ASSERT_EQ(channel != nullptr, c.hasChannel);
        // Reached with null only in rows that expect no channel, such as "stable" without a
        // distribution.
        if (!channel) continue;
        // The instant and the platform are passed in, so the outcome depends neither on the
        // machine's clock nor on its system. The same App Store channel gives the fallback link on
        // linux, and on macos the store link with the fallback beside it.
        const UpdateDecision decision = channel->evaluate(c.installed, feedNow, c.platform);
        EXPECT_EQ(decision.requirement, c.decision.requirement);
        // Links are compared as text: surrounding blanks are gone, but capitals and port stay as
        // the feed wrote them.
        EXPECT_EQ(decision.destinationUrl, c.decision.destinationUrl);
        // Empty as well when the fallback is the same link as the destination, since it would
        // offer nothing new.
        EXPECT_EQ(decision.fallbackUrl, c.decision.fallbackUrl);
    }
}

// A malformed field costs only that field, not its channel; an entry that is not an object costs
// the entry, not the feed.
TEST_F(UpdateFeedReading, FieldsAreTrimmedAndMalformedOnesAbsent) {
    const auto feed = UpdateMetadataFeed::fromJson(Json::parse(R"({"channels": {
        "direct": {"latestVersion": " 1.4.0 ", "message": "  Faster sync  ", "releaseNotes": "", "minimumVersion": [],
                   "downloadUrl": 7, "storeUrls": {"ios": "https://apps.apple.com/app/id1", "macos": "http://apps.apple.com/x"}},
        "android": {"distribution": "PLAYSTORE", "storeUrl": "https://play.google.com/store/apps/details?id=q", "storeUrls": "none"},
        "broken": 5}})"));
    // "broken" holds the number 5 and is dropped, which leaves two of three entries.
    ASSERT_EQ(feed.channels.size(), 2u);
    // Channels keep the document's order: sorted by key, "android" would come first.
    EXPECT_EQ(feed.channels[0].first, "direct");
    EXPECT_EQ(feed.channels[1].first, "android");
    const auto& direct = feed.channels[0].second;
    // The entry names no distribution, so it is taken from the key "direct".
    EXPECT_EQ(direct.distribution, UpdateDistribution::direct);
    EXPECT_EQ(direct.latestVersion, "1.4.0");
    EXPECT_EQ(direct.message, "Faster sync");
    // An empty text is read as absent, so a caller needs to test only for a value and not for
    // blank strings too.
    EXPECT_EQ(direct.releaseNotes, std::nullopt);
    // An array here and a number for the download link: values of the wrong type are treated as
    // missing, not converted.
    EXPECT_EQ(direct.minimumVersion, std::nullopt);
    EXPECT_EQ(direct.downloadUrl, std::nullopt);
    // Each store link is judged by itself: the ios one stays although the macos one beside it is
    // plain http and dropped.
    EXPECT_EQ(direct.storeUrls.ios, "https://apps.apple.com/app/id1");
    EXPECT_EQ(direct.storeUrls.macos, std::nullopt);
    // Without an availableAt a release counts as available at once.
    EXPECT_TRUE(direct.isAvailableAt(feedNow));
    const auto& android = feed.channels[1].second;
    EXPECT_EQ(android.distribution, UpdateDistribution::playstore);
    // The single storeUrl serves as the destination, even when asked for linux.
    EXPECT_EQ(android.destinationUrlFor(linux), "https://play.google.com/store/apps/details?id=q");
    // The text "none" is not an object, so it reads like a missing storeUrls.
    EXPECT_EQ(android.storeUrls, UpdateStoreUrls::empty());
}

// The hosts are settings: a deployment with another web domain trusts that one instead.
TEST_F(UpdateFeedReading, TrustedHostsFollowTheDeploymentSettings) {
    // One link on the host about to be configured and one on the fixture's web host, which is
    // about to be replaced.
    const Json channel = Json::parse(R"({"downloadUrl": "https://downloads.example.org/q.deb",
                                         "fallbackUrl": "https://quillory.example/q.deb"})");
    auto settings = Config::deploymentSettings();
    // Written in mixed case on purpose: the link uses lower case and must still match. The table
    // above covers the reverse, capitals in the link.
    settings.updateWebHost = "Downloads.Example.org";
    // Has to come before fromJson, because links are filtered while the channel is read and not
    // when it is evaluated.
    Config::setDeploymentSettings(settings);
    const auto read = UpdateChannelMetadata::fromJson("direct", channel);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->downloadUrl, "https://downloads.example.org/q.deb");
    // The former web host is no longer accepted once the setting names another, so its link is
    // gone while the channel itself stays readable.
    EXPECT_EQ(read->fallbackUrl, std::nullopt);
}

// By default the trusted hosts are those of the build's own web site and API addresses.
TEST(UpdateFeedSettings, DefaultHostsComeFromTheDeploymentAddresses) {
    // Read straight from the build and not through Config, so this test needs no fixture and no
    // reset.
    const auto build = vondi::DeploymentSettings::fromBuild();
    auto hostOf = [](const std::string& url) {
        const auto start = url.find("://") + 3;
        return url.substr(start, url.find_first_of(":/", start) - start);
    };
    EXPECT_EQ(build.updateWebHost, hostOf(build.websiteUrl));
    EXPECT_EQ(build.updateProdApiHost, hostOf(build.prodRestUrl));
    EXPECT_EQ(build.updateTestApiHost, hostOf(build.testRestUrl));
    // The store hosts are fixed names and do not follow the deployment's addresses.
    EXPECT_EQ(build.playStoreHost, "play.google.com");
    EXPECT_EQ(build.appStoreHost, "apps.apple.com");
}

}  // namespace update_feed_reading_test
}  // namespace quillory
