/*
 * Runs the libmpv preload and the reconnect watcher against fakes and judges them mainly by the
 * log lines they leave. A fixture puts a fresh log service in place of the shared one, so a test
 * reads just its own records. The preload tests pass in an opener that stands for dlopen and notes
 * what was tried; the watcher tests push connection kinds through a stream they control. Work that
 * lands on the loop shows up only after the loop is pumped, so the checks follow a pump or a run
 * to completion.
 */
#include "app/services/platform/libmpv_preload.h"
#include "app/services/platform/reconnect_watcher.h"

#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillory {
namespace {

// GoogleTest builds a new fixture for each test, so the log buffer is not carried from one test to
// the next.
class PlatformServicesTest : public ::testing::Test {
protected:
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;

    void SetUp() override {
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    // Puts back the service that SetUp replaced, so later tests in the process do not log into
    // this one.
    void TearDown() override { vondi::AppLoggingService::replaceInstanceForTesting(previousLogs); }

    // Keeps the messages of one level in the order they were logged; a record without a level
    // reads as "" and matches only that.
    std::vector<std::string> lines(const std::string& level) const {
        std::vector<std::string> out;
        for (const vondi::Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
};

// Each row lists the names that would open, the names that must be tried, and the name the log
// reports. With .so.2 and .so.1 present, the search tries libmpv.so, opens .so.2 and never asks
// for .so.1.
TEST_F(PlatformServicesTest, PreloadTakesTheFirstLibraryThatOpens) {
    struct Case {
        std::set<std::string> present;
        std::vector<std::string> tried;
        std::string info;  // empty: the warning
    };
    const std::vector<Case> cases = {
        {{"libmpv.so", "libmpv.so.2"}, {"libmpv.so"}, "libmpv.so"},
        {{"libmpv.so.2", "libmpv.so.1"}, {"libmpv.so", "libmpv.so.2"}, "libmpv.so.2"},
        {{"libmpv.so.1"}, {"libmpv.so", "libmpv.so.2", "libmpv.so.1"}, "libmpv.so.1"},
        {{}, {"libmpv.so", "libmpv.so.2", "libmpv.so.1"}, ""},
    };
    // Only the address matters: any non-null pointer counts as an opened library.
    static int handle = 0;
    for (const auto& c : cases) {
        logs->initialize("test");
        // Counted after initialize, so whatever that call leaves in the buffer is not taken for
        // the preload's output.
        const auto before = logs->bufferedRecords().size();
        std::vector<std::string> tried;
        std::vector<int> flags;
        preloadLibmpv([&](const std::string& name, int f) -> void* {
            tried.push_back(name);
            flags.push_back(f);
            return c.present.count(name) ? &handle : nullptr;
        });
        EXPECT_EQ(tried, c.tried);
        for (int f : flags) EXPECT_EQ(f, libmpvPreloadFlags());
        std::vector<std::string> added;
        for (std::size_t i = before; i < logs->bufferedRecords().size(); ++i) {
            added.push_back(logs->bufferedRecords()[i].value("message", ""));
        }
        // One line per preload whatever the outcome; ASSERT stops here because added[0] is read
        // next.
        ASSERT_EQ(added.size(), 1u);
        if (c.info.empty()) {
            EXPECT_EQ(added[0],
                      "libmpv could not be pre-loaded with RTLD_DEEPBIND; audio playback may crash if another Lua "
                      "runtime is present in the process");
        } else {
            // rfind with position 0 can match only at the start, so this is a prefix test and the
            // rest of the line stays free.
            EXPECT_EQ(added[0].rfind("[VoiceRecording] " + c.info + " pre-loaded", 0), 0u) << added[0];
        }
    }
}

// The opener must run on another thread while the log line is there once the future completes on
// the test's loop.
TEST_F(PlatformServicesTest, PreloadOnAWorkerOpensOffTheMainThreadAndLogsOnTheLoop) {
    static int handle = 0;
    std::mutex mutex;
    std::vector<std::string> tried;
    std::thread::id openedOn;
    const auto before = logs->bufferedRecords().size();
    auto preload = preloadLibmpvOnWorker([&](const std::string& name, int) -> void* {
        // The worker writes these variables and the test thread reads them, so both sides take the
        // lock.
        std::lock_guard lock(mutex);
        tried.push_back(name);
        openedOn = std::this_thread::get_id();
        return name == "libmpv.so.2" ? &handle : nullptr;
    });
    testing_support::runUntilComplete(std::move(preload));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(tried, (std::vector<std::string>{"libmpv.so", "libmpv.so.2"}));
        EXPECT_NE(openedOn, std::this_thread::get_id());
    }
    ASSERT_EQ(logs->bufferedRecords().size(), before + 1);
    EXPECT_EQ(logs->bufferedRecords()[before].value("message", "").rfind("[VoiceRecording] libmpv.so.2 pre-loaded", 0),
              0u);

    // An opener that throws counts as nothing found.
    testing_support::runUntilComplete(
        preloadLibmpvOnWorker([](const std::string&, int) -> void* { throw std::runtime_error("no loader"); }));
    // The count grew by one again: the throw was turned into the usual warning and did not come
    // out of runUntilComplete.
    ASSERT_EQ(logs->bufferedRecords().size(), before + 2);
    EXPECT_EQ(logs->bufferedRecords()[before + 1].value("message", "").rfind("libmpv could not be pre-loaded", 0), 0u);
}

TEST_F(PlatformServicesTest, PreloadFlagsBindDeeplyOutsideSanitizerBuilds) {
    const int flags = libmpvPreloadFlags();
    // The mask picks out the two flags that hold in both kinds of build.
    EXPECT_EQ(flags & (RTLD_NOW | RTLD_GLOBAL), RTLD_NOW | RTLD_GLOBAL);
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
    EXPECT_EQ(flags & RTLD_DEEPBIND, 0);
#else
    // On Linux with glibc this is RTLD_NOW 2 + RTLD_DEEPBIND 8 + RTLD_GLOBAL 256 = 266.
    EXPECT_EQ(flags, 266);
#endif
}

// Lets a test play the network: what is added to the controller arrives at whoever listens to
// changes().
class FakeConnectivity : public ConnectivitySource {
public:
    engine::Stream<ConnectionKinds> changes() override { return controller.stream(); }
    engine::StreamController<ConnectionKinds> controller;
};

// A drain needs a step from "no network" to "some network". wifi, none, wifi gives one; wifi to
// ethernet gives none, as the link was never lost. An empty list counts as no network, and so does
// a list holding nothing but "none", while {"none", "wifi"} counts as connected.
TEST_F(PlatformServicesTest, ReconnectDrainsOnlyWhenTheNetworkReturnsFromNone) {
    struct Case {
        std::vector<ConnectionKinds> events;
        int drains;
    };
    const std::vector<Case> cases = {
        {{{"wifi"}, {"none"}, {"wifi"}}, 1},
        {{{"wifi"}, {"wifi"}}, 0},
        {{{"none"}, {"none"}, {"ethernet"}}, 1},
        {{{}, {"mobile"}}, 1},
        {{{"wifi"}, {"ethernet"}}, 0},
        {{{"none", "none"}, {"none", "wifi"}}, 1},
    };
    for (const auto& c : cases) {
        auto connectivity = std::make_shared<FakeConnectivity>();
        int drains = 0;
        ReconnectWatcher watcher([&] { ++drains; }, connectivity);
        watcher.start();
        watcher.start();  // one subscription only
        for (const auto& kinds : c.events) connectivity->controller.add(kinds);
        // Events reach the watcher through the loop, so the count is read only after it has gone
        // idle.
        testing_support::pumpUntilIdle();
        EXPECT_EQ(drains, c.drains) << c.events.size() << " events";
        // Finished before the next row, because the callback refers to this row's local counter.
        testing_support::runUntilComplete(watcher.stop());
    }
    const auto info = lines("info");
    EXPECT_NE(std::find(info.begin(), info.end(), "[Reconnect] Network is back ([wifi]); draining upload queues"),
              info.end());
}

TEST_F(PlatformServicesTest, StoppedWatcherHearsNothingAndStreamErrorsAreLogged) {
    auto connectivity = std::make_shared<FakeConnectivity>();
    int drains = 0;
    ReconnectWatcher watcher([&] { ++drains; }, connectivity);
    watcher.start();
    connectivity->controller.add({"none"});
    connectivity->controller.addError(std::make_exception_ptr(std::runtime_error("bus gone")));
    // Delivers "none" and the error before the stop, so the watcher has seen the network go.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(lines("warn"), std::vector<std::string>{"[Reconnect] Connectivity updates failed: bus gone"});
    testing_support::runUntilComplete(watcher.stop());
    connectivity->controller.add({"wifi"});
    testing_support::pumpUntilIdle();
    // The wifi event after "none" would have been a return and a drain, had the watcher still been
    // listening.
    EXPECT_EQ(drains, 0);
}

}  // namespace
}  // namespace quillory
