// The update check: which notice a feed gives for the installed version, the
// stored dismissal of one offered version, and what a failed check leaves.

#include "app/core/updates/tests/update_notice_fixture.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace quillory::update_notice_testing {
namespace {

using Status = UpdateNoticeStatus;

// The minimum decides whether an update is required, but the target is the latest version where
// there is one: with 1.3.0 installed, a minimum of 1.3.1 leads to 1.4.0. The minimum becomes the
// target only when the feed names no latest.
TEST_F(UpdateNoticeFixture, TheFeedAndTheInstalledVersionDecideTheNotice) {
    struct Case {
        const char* name;
        std::string feed;
        std::string installed;
        Status status;
        // Also set when nothing is offered: an up-to-date install still learns the latest version.
        // It is empty only in the case without a matching channel.
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {"latest above, minimum below: optional", directFeed({.latest = "1.4.0", .minimum = "1.0.0"}), "1.3.0",
         Status::optionalUpdate, "1.4.0"},
        {"minimum above: required, to the latest", directFeed({.latest = "1.4.0", .minimum = "1.3.1"}), "1.3.0",
         Status::requiredUpdate, "1.4.0"},
        {"only a minimum above: required to it", directFeed({.minimum = "2.0.0"}), "1.3.0", Status::requiredUpdate,
         "2.0.0"},
        {"up to date: nothing, the latest kept", directFeed({.latest = "1.4.0", .minimum = "1.0.0"}), "1.4.0",
         Status::none, "1.4.0"},
        {"no channel of ours", R"({"channels": {"beta": {"distribution": "direct", "latestVersion": "9.0.0"}}})",
         "1.3.0", Status::none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed = c.feed;
        installed = c.installed;
        // The installed version was copied into the old container, so a new one has to be made for
        // each case. The feed alone would not need this.
        container.reset();
        const UpdateNoticeState state = check();
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.targetVersion, c.target);
        // Holds in the "beta" case too: the state names the channel that was looked for, not one
        // found in the feed.
        EXPECT_EQ(state.channel, "direct");
        EXPECT_EQ(state.platform, UpdateTargetPlatform::linux);
        EXPECT_EQ(state.installedVersion, c.installed);
        EXPECT_EQ(state.errorMessage, std::nullopt);
    }
}

TEST_F(UpdateNoticeFixture, AnOfferCarriesItsLinksMessageAndReleaseNotes) {
    feed = directFeed({.latest = "1.4.0",
                       .minimum = "1.3.1",
                       .fallbackUrl = kMirror,
                       .message = "Please update",
                       .releaseNotes = "Faster sync"});
    // The minimum 1.3.1 is above the installed 1.3.0, so the offer is a required one.
    const UpdateNoticeState state = check();
    UpdateNoticeState expected;
    expected.status = Status::requiredUpdate;
    expected.channel = "direct";
    expected.platform = UpdateTargetPlatform::linux;
    expected.installedVersion = "1.3.0";
    expected.targetVersion = "1.4.0";
    expected.destinationUrl = kDownload;
    expected.fallbackUrl = kMirror;
    expected.message = "Please update";
    expected.releaseNotes = "Faster sync";
    // Compares the whole state, so any field not set above must still have its default value, the
    // error message among them.
    EXPECT_EQ(state, expected);
}

TEST_F(UpdateNoticeFixture, LaterHidesExactlyTheOfferedVersion) {
    ASSERT_EQ(check().status, Status::optionalUpdate);
    testing_support::runUntilComplete(controller()->dismiss());
    // The key is made of channel, platform and offered version, which is what limits a dismissal
    // to exactly one offer.
    EXPECT_EQ(stored("update_notice_dismissed_v1:direct:linux:1.4.0"), true);
    UpdateNoticeState hidden = notice();
    // Hiding drops the status and the link but keeps both versions, so the state can still tell
    // what is installed and what is newest.
    EXPECT_EQ(hidden.status, Status::none);
    EXPECT_EQ(hidden.targetVersion, "1.4.0");
    EXPECT_EQ(hidden.installedVersion, "1.3.0");
    EXPECT_EQ(hidden.destinationUrl, std::nullopt);

    // The next check remembers; a newer offer comes back.
    EXPECT_EQ(check().status, Status::none);
    // 1.4.1 makes a different key, for which nothing is stored, so the banner returns.
    feed = directFeed({.latest = "1.4.1", .minimum = "1.0.0"});
    EXPECT_EQ(check().status, Status::optionalUpdate);
    EXPECT_EQ(notice().targetVersion, "1.4.1");

    // A required 1.4.0 is not hidden by the stored 1.4.0 dismissal, and can't be dismissed.
    feed = directFeed({.latest = "1.4.0", .minimum = "1.3.1"});
    // The same target as the dismissed one, but 1.3.0 is now below the minimum 1.3.1, and a
    // required update doesn't heed the stored key.
    EXPECT_EQ(check().status, Status::requiredUpdate);
    testing_support::runUntilComplete(controller()->dismiss());
    EXPECT_EQ(notice().status, Status::requiredUpdate);
    // 1.4.1 was offered but never dismissed, so its key must not exist.
    EXPECT_EQ(stored("update_notice_dismissed_v1:direct:linux:1.4.1"), std::nullopt);
}

TEST_F(UpdateNoticeFixture, ADismissalThatCantBeStoredLeavesTheBanner) {
    // A preferences file under a path whose "directory" is a plain file: every write fails.
    const std::filesystem::path blocker = std::filesystem::temp_directory_path() /
                                          ("update_notice_blocker_" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the file exists before the
    // preferences use its path. The process id in the name keeps parallel runs apart.
    std::ofstream(blocker) << "x";
    // Replaced before the first check, because the container takes the preferences when it is
    // made.
    preferences = std::make_shared<vondi::Preferences>(blocker / "preferences.json");
    // Preferences with nothing readable in them count as "not dismissed", so the offer still
    // appears.
    ASSERT_EQ(check().status, Status::optionalUpdate);
    const auto dismissed = controller()->dismiss();
    // Any failure will do: its text comes from the file system and may differ between systems.
    EXPECT_NE(testing_support::failureText(dismissed), "<no failure>");
    // The banner stays because the dismissal did not reach the store; hiding it would last only
    // until the next check.
    EXPECT_EQ(notice().status, Status::optionalUpdate);
    std::filesystem::remove(blocker);
}

TEST_F(UpdateNoticeFixture, AFeedThatCantBeHadShowsNothing) {
    feedStatus = 500;
    const UpdateNoticeState state = check();
    EXPECT_EQ(state.status, Status::errorNoNotice);
    EXPECT_EQ(state.errorMessage, "Update metadata unavailable");
    // The installed version is reported even though the feed failed.
    EXPECT_EQ(state.installedVersion, "1.3.0");
    // The fetch logs its own warning for a bad status, so the check must not add a second one for
    // the same failure.
    EXPECT_TRUE(warnings("Update notice check failed").empty());
}

// Covers failures outside the fetch: a version that can't be compared and one that can't be had.
// Both must end as a state, not as an exception that leaves the check.
TEST_F(UpdateNoticeFixture, OtherFailuresEndTheCheckWithOneWarning) {
    struct Case {
        const char* name;
        std::string installed;
        std::string feed;
        // Empty means that the wording is left open; the test then asks only that there is a
        // message.
        std::string error;
    };
    // Twenty nines are about 1e20, above the 1.8e19 that an unsigned 64-bit number can hold.
    const Case cases[] = {
        {"a segment too large for 64 bits", "1.3.0", directFeed({.latest = "1.99999999999999999999.0"}), ""},
        {"no installed version", "", directFeed({.latest = "1.4.0"}), "no package info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installed = c.installed;
        feed = c.feed;
        container.reset();
        // A new log for each case keeps the count at one. previousLogs is left alone, so TearDown
        // still restores the instance from before the test.
        logs = std::make_shared<vondi::AppLoggingService>();
        vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        const UpdateNoticeState state = check();
        EXPECT_EQ(state.status, Status::errorNoNotice);
        ASSERT_TRUE(state.errorMessage.has_value());
        if (!c.error.empty()) EXPECT_EQ(*state.errorMessage, c.error);
        // Keeps these failures apart from a feed that could not be had, which has this fixed text.
        EXPECT_NE(*state.errorMessage, "Update metadata unavailable");
        const auto logged = warnings("Update notice check failed: ");
        ASSERT_EQ(logged.size(), 1u);
        // The log and the state carry the same error text, so one can be matched with the other.
        EXPECT_EQ(logged[0].value("message", ""), "Update notice check failed: " + *state.errorMessage);
        EXPECT_EQ(logged[0].value("channel", ""), "direct");
        // "platform" names the running system in every record; the check's own goes beside it.
        EXPECT_EQ(logged[0].value("prop_platform", ""), "linux");
    }
}

TEST_F(UpdateNoticeFixture, TheWebMakesNoRequest) {
    // Set before the first check, since the container takes the platform when it is made.
    platform = UpdateTargetPlatform::web;
    const UpdateNoticeState state = check();
    EXPECT_EQ(state.status, Status::none);
    EXPECT_EQ(state.platform, UpdateTargetPlatform::web);
    EXPECT_EQ(state.channel, "direct");
    // The check ends before the version is recorded, although the fixture has 1.3.0 ready.
    EXPECT_EQ(state.installedVersion, std::nullopt);
    EXPECT_TRUE(backend.requestsTo("GET", kFeedPath).empty());
}

TEST_F(UpdateNoticeFixture, ARunningCheckKeepsTheNoticeOnScreenAndDropsTheOldError) {
    feedStatus = 500;
    ASSERT_EQ(check().errorMessage, "Update metadata unavailable");
    feedStatus = 200;
    holdFeed = true;
    // Started but not awaited, so that the state can be looked at while the feed request is still
    // held.
    const auto running = controller()->checkForUpdate();
    // Two requests in all: the one answered with 500 and the held one. Once the second has
    // arrived, the new check is known to be waiting for the feed.
    ASSERT_TRUE(backend.waitForRequests(2));
    // While a check runs the old status stays, so the screen doesn't flicker, but the error text
    // of the earlier check is already gone.
    EXPECT_EQ(notice().status, Status::errorNoNotice);
    EXPECT_EQ(notice().errorMessage, std::nullopt);
    // The held request gets its answer before the wait below, which needs it to finish.
    backend.releasePending(testing_support::Reply::text(200, feed, "application/json"));
    testing_support::runUntilComplete(running);
    EXPECT_EQ(notice().status, Status::optionalUpdate);
}

TEST(UpdateNoticeState, CopyWithKeepsWhatItIsNotGivenButTheError) {
    UpdateNoticeState state;
    state.status = UpdateNoticeStatus::optionalUpdate;
    state.targetVersion = "1.4.0";
    state.errorMessage = "earlier";
    // With no arguments the other fields are kept but the error is cleared, so an old error can't
    // outlive a state change unless it is passed on explicitly.
    const UpdateNoticeState same = state.copyWith();
    EXPECT_EQ(same.status, UpdateNoticeStatus::optionalUpdate);
    EXPECT_EQ(same.targetVersion, "1.4.0");
    EXPECT_EQ(same.errorMessage, std::nullopt);
    // A status of none is a given value and not "keep the old one"; the target, which is not
    // given, stays at 1.4.0.
    const UpdateNoticeState changed = state.copyWith({.status = UpdateNoticeStatus::none, .errorMessage = "now"});
    EXPECT_EQ(changed.status, UpdateNoticeStatus::none);
    EXPECT_EQ(changed.targetVersion, "1.4.0");
    EXPECT_EQ(changed.errorMessage, "now");
}

}  // namespace
}  // namespace quillory::update_notice_testing
