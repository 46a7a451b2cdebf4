/*
 * Runs the start sequence inside a test host widget and judges it by two things: the widgets that
 * appear there and the records left in the log buffer. The fixture swaps the store directory, the
 * library loader and the network for test ones, and its helpers search the tree and the log. Much
 * of the work goes on after the start has returned, so the tests pump the main loop until a result
 * shows or a time limit passes. The provider container, the configuration, the identity client and
 * the file cache are process-wide, so a test that changes environment fetches them again
 * afterwards and compares them with the old ones.
 */
#include "app/main.h"

#include "app/tests/app_host_fixture.h"
#include "app/core/environment/backend_environment_runtime.h"
#include "app/services/platform/reconnect_watcher.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "engine/ui/error_surface.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using vondi::Json;

class StartupTest : public testing_app::AppHostFixture {
protected:
    // The lambdas take what they need by value, since startup calls them after this function has
    // returned.
    StartupOptions options(std::string storeDirectory) {
        StartupOptions o;
        o.host = GTK_WIDGET(host->gobj());
        o.storeDirectory = [storeDirectory] { return storeDirectory; };
        // A null handle means the open failed, so each preload ends in the "libmpv could not be
        // pre-loaded" line that the tests wait for, whatever is installed on the machine.
        o.openLibrary = [](const std::string&, int) -> void* { return nullptr; };
        o.app.connectivity = std::make_shared<testing_app::SilentNetwork>();
        return o;
    }

    // Returning means that the startup task has finished and the loop has gone idle. Results from
    // workers may still be on their way, so callers poll for those.
    void start(std::string storeDirectory) {
        testing_support::runUntilComplete(runStartup(options(std::move(storeDirectory))));
        testing_support::pumpUntilIdle();
    }

    // The sign-in page once the account phase has settled.
    bool signInPageShown() {
        // The wait gives up after five seconds and returns false, so a caller has to check the
        // result.
        return testing_support::pumpUntil(
            [this] { return testing_support::findLabelByText(*host, "Welcome back") != nullptr; },
            std::chrono::seconds(5));
    }

    Gtk::Widget* rootView() { return testing_support::findByName(*host, "quillory_app"); }

    // An empty level takes every record. The buffer's order is kept, which lets a test compare the
    // positions of two messages. A record without a message yields an empty string.
    std::vector<std::string> messages(const std::string& level = "") const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (level.empty() || record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
    // Searching backwards from position 0 can match only at the very start, so a prefix further
    // inside a message does not count.
    std::vector<std::string> startingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& message : messages()) {
            if (message.rfind(prefix, 0) == 0) out.push_back(message);
        }
        return out;
    }
};

TEST_F(StartupTest, StartsWithTheDefaultEnvironmentAndShowsTheSignInPage) {
    start((scratch / "store").string());
    const auto lines = startingWith("[Startup] ");
    // Stops the test here on a wrong count, because reading the first element of an empty list
    // below would be undefined.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], vondi::Config::startupLine());
    EXPECT_NE(lines[0].find(" backendOverride=default"), std::string::npos) << lines[0];
    ASSERT_NE(rootView(), nullptr);
    EXPECT_TRUE(signInPageShown());
    // The file cache opens on workers alongside the start; the page does not wait for it.
    const std::string cacheOpened = "[FileCacheService] initialized OK, 0 files cached (0 bytes)";
    // Waits for the first line and then counts, so a second opening logged by that time would show
    // up as 2.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !startingWith(cacheOpened).empty(); },
                                           std::chrono::seconds(5)));
    EXPECT_EQ(startingWith(cacheOpened).size(), 1u);
    // The playback library loads on a worker; its outcome is logged when that is done.
    EXPECT_TRUE(testing_support::pumpUntil([this] { return !startingWith("libmpv could not be pre-loaded").empty(); },
                                           std::chrono::seconds(5)));
    EXPECT_EQ(startingWith("libmpv could not be pre-loaded").size(), 1u);
    EXPECT_NE(engine::globalProviderContainer(), nullptr);
    // The chat's own widgets are installed for every panel.
    EXPECT_TRUE(vondi::chatAdapterWidgetDefaults().speechInput);
    EXPECT_TRUE(vondi::chatAdapterWidgetDefaults().emptyStateMascot);
    EXPECT_TRUE(fs::is_directory(scratch / "store"));
    // The mask drops the set-id and sticky bits, leaving the nine access bits to equal 0700.
    EXPECT_EQ(fs::status(scratch / "store").permissions() & fs::perms::all, fs::perms::owner_all);
}

// The playback library's hundred-odd libraries would hold up the sign-in page's
// first frames: they load once the root view has read the session, and once only.
TEST_F(StartupTest, ThePlaybackLibraryLoadsOnceAfterTheRootViewHasReadTheSession) {
    // Shared because the loader lambda may outlive this scope, and atomic because the count goes
    // up on a worker while the test reads it.
    auto opened = std::make_shared<std::atomic<int>>(0);
    StartupOptions o = options((scratch / "store").string());
    o.openLibrary = [opened](const std::string&, int) -> void* {
        ++*opened;
        return nullptr;
    };
    // The fixture's own start helper would not do here: it also pumps until idle, which could let
    // the preload begin before the check for zero.
    testing_support::runUntilComplete(runStartup(std::move(o)));
    EXPECT_EQ(opened->load(), 0) << "not before the root view has started";
    ASSERT_TRUE(signInPageShown());
    const std::string outcome = "libmpv could not be pre-loaded";
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !startingWith(outcome).empty(); }, std::chrono::seconds(5)));
    // One snapshot serves both searches, since the iterators compared below must belong to the
    // same vector. The wait above has already made sure that the outcome is in it.
    const auto all = messages();
    const auto read = std::find(all.begin(), all.end(), "Application initialized successfully");
    const auto loaded =
        std::find_if(all.begin(), all.end(), [&](const std::string& m) { return m.rfind(outcome, 0) == 0; });
    ASSERT_NE(read, all.end());
    EXPECT_LT(read, loaded);
    // Every open fails here, so the loader goes through all its candidate names; three calls are
    // one for each.
    EXPECT_EQ(opened->load(), 3) << "each name tried once";

    // A new tree on an environment switch starts no second preload.
    testing_support::runUntilComplete(vondi::Config::setBackendOverride(vondi::ConfigEnvironment::test));
    testing_support::runUntilComplete(switchBackendEnvironmentRuntime());
    EXPECT_TRUE(signInPageShown());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(opened->load(), 3);
    EXPECT_EQ(startingWith(outcome).size(), 1u);
}

TEST_F(StartupTest, WithoutHomeTheStoreFallsBackToTheAccountsHomeOrAFreshPrivateDirectory) {
    // HOME unset: the password database names the home.
    const char* home = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the variable is
    // unset.
    const std::string savedHome = home ? home : "";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CACHE_HOME");
    // With both variables gone, the account entry is what remains to name a home. An entry of
    // /home/ann would give /home/ann/.cache/quillory/file_cache.
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(vondi::FileCacheService::defaultDirectory(), std::string(entry->pw_dir) + "/.cache/quillory/file_cache");
    if (!savedHome.empty()) ::setenv("HOME", savedHome.c_str(), 1);
    if (!savedXdg.empty()) ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);

    // No home at all, or one that cannot hold the store: a fresh private directory each time.
    const std::string blocker = (scratch / "a-file").string();
    // A regular file cannot have children, so creating a store below it fails even for a
    // privileged user.
    std::ofstream(blocker) << "x";
    for (const std::string& given : {std::string(), blocker + "/store"}) {
        SCOPED_TRACE(given);
        // The log carries over from one pass to the next, so the count is relative: if the first
        // pass goes from 0 to 2, the second has to go from 2 to 4.
        const auto before = startingWith("[BoxStore] documents dir unavailable (").size();
        const std::string first = decideBoxStoreDirectory([given] { return given; });
        const std::string second = decideBoxStoreDirectory([given] { return given; });
        EXPECT_EQ(startingWith("[BoxStore] documents dir unavailable (").size(), before + 2);
        EXPECT_NE(first, second);
        for (const auto& dir : {first, second}) {
            struct stat info {};
            // lstat does not follow links, so a symbolic link to a directory would fail the
            // directory check below.
            ASSERT_EQ(::lstat(dir.c_str(), &info), 0) << dir;
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            EXPECT_EQ(info.st_uid, ::geteuid());
            fs::remove_all(dir);
        }
    }
    // This reason belongs to the empty path. For the path below a regular file only the common
    // prefix is checked.
    EXPECT_NE(startingWith("[BoxStore] documents dir unavailable (no home directory), using fallback path").size(),
              0u);
}

TEST_F(StartupTest, FileCacheStartIsLoggedForEachOutcome) {
    const std::string dir = (scratch / "cache").string();
    // Two entries from an earlier run.
    testing_support::runUntilComplete(vondi::FileCacheService::init(dir));
    testing_support::runUntilComplete(vondi::FileCacheService::put("a", vondi::Bytes{1, 2, 3}));
    testing_support::runUntilComplete(vondi::FileCacheService::put("b", vondi::Bytes{4, 5}));
    vondi::FileCacheService::resetForTesting();
    testing_support::runUntilComplete(startFileCache(dir));
    // Comparing the whole list also proves that there is just one such line. The entries hold 3
    // and 2 bytes, hence 5.
    EXPECT_EQ(startingWith("[FileCacheService] initialized OK, "),
              std::vector<std::string>{"[FileCacheService] initialized OK, 2 files cached (5 bytes)"});
    vondi::FileCacheService::resetForTesting();

    // Another instance holds the locks.
    const std::string lock = dir + "/" + vondi::FileCacheService::sizeBoxName + ".lock";
    // flock belongs to the open file description, so a lock taken through this descriptor blocks
    // another open of the file even within the same process. That lets the test play the other
    // instance until it closes the descriptor.
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    testing_support::runUntilComplete(startFileCache(dir));
    EXPECT_EQ(startingWith("[FileCacheService] disabled"),
              std::vector<std::string>{"[FileCacheService] disabled (cache lock held by another instance)"});
    ::close(fd);
    vondi::FileCacheService::resetForTesting();

    // A box that cannot be read.
    const std::string broken = (scratch / "broken").string();
    fs::create_directories(broken);
    fs::permissions(broken, fs::perms::owner_all, fs::perm_options::replace);
    // SQLite expects a fixed signature at the start of a database file, so plain text is rejected
    // when the box is read.
    std::ofstream(broken + "/" + vondi::FileCacheService::sizeBoxName + ".sqlite")
        << "not a database at all, just some text that is long enough to fill a header page of sqlite3 ....";
    for (const auto& entry : fs::directory_iterator(broken)) {
        // Replacing sets the mode exactly, whatever the umask left, so the content is what the
        // start trips over.
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    testing_support::runUntilComplete(startFileCache(broken));
    const auto failed = startingWith("[FileCacheService] INIT FAILED: ");
    ASSERT_EQ(failed.size(), 1u) << ::testing::PrintToString(messages());
    // Counted over all buffered records, so the one error leaves no room for the held lock to have
    // been logged as an error too.
    EXPECT_EQ(messages("error").size(), 1u);
}

TEST_F(StartupTest, ASecondInstanceStillReachesTheSignInPage) {
    const std::string dir = (scratch / "store").string();
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    // The lock is on the bytes box this time, where the test of the outcomes holds the one on the
    // size box; either is enough to disable the cache.
    const std::string lock = dir + "/" + vondi::FileCacheService::bytesBoxName + ".lock";
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    start(dir);
    ::close(fd);
    EXPECT_EQ(startingWith("[FileCacheService] disabled (cache lock held by another instance)").size(), 1u);
    EXPECT_TRUE(signInPageShown());
}

TEST_F(StartupTest, AnEnvironmentSwitchRebuildsTheTreeOnANewContainer) {
    start((scratch / "store").string());
    Gtk::Widget* before = rootView();
    // Fetched before the switch, because the global lookup gives the new container afterwards and
    // the old one is still needed to ask whether it was disposed.
    auto oldContainer = engine::globalProviderContainer();
    auto oldIdentity = vondi::IdentityClient::instance();
    // The override has to be set first, as the switch rebuilds the runtime from the configuration
    // it finds.
    testing_support::runUntilComplete(vondi::Config::setBackendOverride(vondi::ConfigEnvironment::test));
    testing_support::runUntilComplete(switchBackendEnvironmentRuntime());
    testing_support::pumpUntilIdle();

    EXPECT_EQ(startingWith("[Startup] ").size(), 1u) << "no second start-up line";
    EXPECT_EQ(startingWith("Identity client reconfigured for backendOverride=test goRestUrl=").size(), 1u);
    EXPECT_EQ(startingWith("Backend environment runtime switched").size(), 1u);
    ASSERT_NE(rootView(), nullptr);
    EXPECT_NE(rootView(), before);
    // A different root alone could mean a second tree beside the first; a count of one shows that
    // the old tree has left the host.
    EXPECT_EQ(testing_support::findAllByName(*host, "quillory_app").size(), 1u);
    EXPECT_NE(engine::globalProviderContainer(), oldContainer);
    EXPECT_TRUE(oldContainer->disposed()) << "nothing goes on with the old user's token";
    EXPECT_NE(vondi::IdentityClient::instance(), oldIdentity);
    EXPECT_TRUE(signInPageShown());
}

TEST_F(StartupTest, SwitchingOnTheSignInPageRebuildsTheTreeAndShowsTheToast) {
    start((scratch / "store").string());
    ASSERT_TRUE(signInPageShown());
    // Looks the widget up afresh on each call, since the switch replaces the page and old pointers
    // must not be used again.
    auto find = [this](const char* name) { return testing_support::findByName(*host, name); };
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("login-version") && find("signin-email"); },
                                           std::chrono::seconds(5)));
    EXPECT_NE(find("login-signup-link"), nullptr);
    // Tall enough that the version line at the foot of the page is on screen to be tapped.
    window->resize(1280, 1000);
    // A resize is only a request; the new height arrives once the main loop has handled it.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return window->get_allocated_height() == 1000; }));
    for (int i = 0; i < 10; ++i) {
        auto* version = find("login-version");
        ASSERT_TRUE(version && version->get_realized()) << i;
        testing_support::tap(*version);
        testing_support::pumpUntilIdle();
    }
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("login-backend-selector") != nullptr; },
                                           std::chrono::seconds(5)));
    Gtk::Widget* before = rootView();
    auto oldContainer = engine::globalProviderContainer();
    // Choosing the entry emits the combo box's change signal, and that alone drives the switch:
    // the test calls neither the configuration nor the runtime itself.
    dynamic_cast<Gtk::ComboBoxText*>(find("login-backend-selector"))->set_active_id("test");

    const std::string toast = "Backend environment set to Test. Cognito and API endpoints switched.";
    auto toastTexts = [&] {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*host, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    };
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] {
            // Kept in a local so that begin and end come from the same vector; two calls would
            // give iterators into different ones.
            const auto texts = toastTexts();
            return std::find(texts.begin(), texts.end(), toast) != texts.end();
        },
        std::chrono::seconds(5)))
        << ::testing::PrintToString(toastTexts());
    testing_support::pumpUntilIdle();
    EXPECT_NE(rootView(), before);
    EXPECT_EQ(testing_support::findAllByName(*host, "quillory_app").size(), 1u);
    EXPECT_TRUE(oldContainer->disposed());
    EXPECT_EQ(startingWith("Identity client reconfigured for backendOverride=test goRestUrl=").size(), 1u);
    // The new page has to be there before the checks for missing widgets, which would otherwise
    // pass on a page not yet built. The sign-up link was present before the switch, so its absence
    // comes from the new environment.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("signin-email") != nullptr; }, std::chrono::seconds(5)));
    EXPECT_EQ(find("login-signup-link"), nullptr);
    EXPECT_EQ(find("social-google"), nullptr);
    EXPECT_EQ(messages("error"), std::vector<std::string>{});
    EXPECT_EQ(startingWith("Backend environment runtime switched").size(), 1u);
}

}  // namespace
}  // namespace quillory
