/*
 * Runs workbench operations on a container of their own and compares the whole state they leave.
 * SetUp puts the store and a new log in place as the shared instances before the container exists;
 * TearDown disposes the container and pumps the loop before it puts them back. expectCases saves
 * each starting state as layout text, restores a notifier from it, and then checks state and
 * revision.
 */
#pragma once

// One container with the workbench holder, an in-memory preferences store, a
// fresh log and the virtual clock.

#include "app/models/tests/takeoff_workbench_testing.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace workbench_testing {

// A starting state, the calls made on it, the whole state they leave and the
// number of commits (revisions) they made.
struct WorkbenchCase {
    const char* name;
    TakeoffWorkspaceState start;
    std::function<void(TakeoffWorkspaceNotifier&)> operations;
    TakeoffWorkspaceState expected;
    // Compared with revision(), which is 0 after a restore; 0 here means that the calls must
    // commit nothing.
    int commits = 1;
};

class WorkbenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        vondi::Preferences::setInstance(store);
        freshLogs();
        container = std::make_unique<engine::ProviderContainer>();
    }

    void TearDown() override {
        // Disposed and pumped while the store and log are still installed, so that late work does
        // not run without them.
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::Preferences::setInstance(nullptr);
        if (previousLogs) vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
    }

    // A new log, so that identical records are not folded across cases.
    void freshLogs() {
        logs = std::make_shared<vondi::AppLoggingService>();
        auto previous = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        // Only the first call keeps the replaced log, so a test may call this again and TearDown
        // still restores the one from before the test.
        if (!previousLogs) previousLogs = previous;
        logs->initialize("test");
    }

    std::shared_ptr<TakeoffWorkspaceNotifier> workbench(const std::string& assessmentId = "a1") {
        (void)container->read(takeoffWorkspaceProvider(assessmentId));
        return container->read(takeoffWorkspaceProvider(assessmentId).notifier());
    }
    // Built, with the stored layout (if any) applied.
    std::shared_ptr<TakeoffWorkspaceNotifier> restoredWorkbench(const std::string& assessmentId = "a1") {
        auto notifier = workbench(assessmentId);
        testing_support::runUntilComplete(notifier->restored());
        return notifier;
    }
    TakeoffWorkspaceState stateOf(const std::string& assessmentId = "a1") {
        return container->read(takeoffWorkspaceProvider(assessmentId));
    }

    // Call it before the workbench of that id is first read, since the stored text is applied
    // while the notifier restores.
    void storeLayout(const std::string& text, const std::string& assessmentId = "a1") {
        testing_support::runUntilComplete(store->setString(takeoffWorkspaceStorageKey(assessmentId), text));
    }
    std::optional<std::string> stored(const std::string& assessmentId = "a1") {
        return testing_support::runUntilComplete(store->getString(takeoffWorkspaceStorageKey(assessmentId)));
    }

    // Each case on a workbench of its own, restored from its starting state.
    void expectCases(const std::vector<WorkbenchCase>& cases) {
        // The ids case0, case1 and so on give each case its own storage key, so a layout saved by
        // one case cannot become the start of another.
        int n = 0;
        for (const auto& c : cases) {
            const std::string assessment = "case" + std::to_string(n++);
            storeLayout(encodeTakeoffWorkspaceLayout(c.start), assessment);
            auto notifier = restoredWorkbench(assessment);
            // Proves first that the starting state survives being encoded and restored. A failure
            // here leaves the function and skips the remaining cases, while a wrong result below
            // lets them go on.
            ASSERT_EQ(stateOf(assessment), c.start) << c.name << ": the starting state";
            ASSERT_EQ(notifier->revision(), 0) << c.name;
            c.operations(*notifier);
            EXPECT_EQ(stateOf(assessment), c.expected) << c.name;
            EXPECT_EQ(notifier->revision(), c.commits) << c.name;
        }
    }

    std::vector<vondi::Json> errors() const {
        std::vector<vondi::Json> out;
        for (const auto& record : logs->bufferedRecords()) {
            if (record.value("level", std::string()) == "error") out.push_back(record);
        }
        return out;
    }

    // Declared first and therefore destroyed last of these members, after the container and the
    // logs.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    std::shared_ptr<vondi::AppLoggingService> logs;
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::unique_ptr<engine::ProviderContainer> container;
};

}  // namespace workbench_testing
