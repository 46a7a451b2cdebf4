/*
 * Checks how the identity and storage clients are configured, reconfigured and switched between
 * backend environments, against in-memory storage and a virtual clock. The fixture swaps
 * process-wide services for its own and installs factories that record what each configuration
 * asks for. A test then selects an environment through Config, settles one of the runtime's
 * futures and looks at the installed clients, the credential store and the buffered log records.
 * Since those services are shared by the whole process, TearDown has to undo what SetUp and the
 * test body installed.
 */
#include "app/core/environment/backend_environment_runtime.h"

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/cloud_storage_client.h"
#include "vondi_common/utils/auth_utils.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using vondi::Config;
using vondi::ConfigEnvironment;
using vondi::Json;

// Answers without any network. Its own type is what matters: a cast to it succeeds only if the
// client came from the fixture's factory.
class RecordingStorage : public vondi::StorageClient {
public:
    explicit RecordingStorage(std::string bucketRegion) : region(std::move(bucketRegion)) {}
    engine::Future<void> uploadData(std::string, std::vector<std::uint8_t>, std::string) override { co_return; }
    engine::Future<std::vector<std::uint8_t>> downloadData(std::string, std::optional<vondi::StorageBucket>) override {
        co_return std::vector<std::uint8_t>{};
    }
    engine::Future<std::string> presignedGetUrl(std::string, std::optional<vondi::StorageBucket>,
                                                engine::Duration) override {
        co_return "";
    }
    std::string region;
};

// The factories capture the fixture, and tests may replace its members before they configure
// anything.
class EnvironmentRuntimeTest : public ::testing::Test {
protected:
    // Declared first, so virtual time is in place before the other members are built and outlasts
    // them on destruction.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    // The credential factory reads this pointer when it is called, so a test that assigns another
    // store gets it at the next configuration.
    std::shared_ptr<vondi::identity::InMemoryCredentialStore> store =
        std::make_shared<vondi::identity::InMemoryCredentialStore>();
    // Grows by one for each call of the credential factory, so its size tells how often a store
    // was opened.
    std::vector<std::string> scopes;
    std::vector<std::string> storageDocuments;

    void SetUp() override {
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        Config::resetForTesting();
        // The replaced service is kept so that TearDown can put it back for tests that run later
        // in the process.
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        setAuthSecureStorageFactory([this](const std::string& scope) {
            scopes.push_back(scope);
            return store;
        });
        setStorageClientFactory([this](const vondi::IdentityConfiguration& configuration) {
            storageDocuments.push_back(configuration.pools.userPoolId);
            return std::make_shared<RecordingStorage>(configuration.pools.region);
        });
    }
    // The factories hold this fixture and a registered switcher may hold locals of the test body,
    // so they are dropped here before anything could call them again.
    void TearDown() override {
        setBackendEnvironmentRuntimeSwitcher(nullptr);
        setAuthSecureStorageFactory(nullptr);
        setStorageClientFactory(nullptr);
        vondi::IdentityClient::setInstance(nullptr);
        vondi::StorageClient::setInstance(nullptr);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
        vondi::Preferences::setInstance(nullptr);
    }

    // Drives the virtual clock until the future is done. Returning the call also works for T =
    // void, so one helper serves futures with and without a value.
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    // Messages of one exact level, in the order they were logged; a record without a level is
    // treated as having an empty one.
    std::vector<std::string> messages(const std::string& level) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
    std::vector<std::string> messagesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            const std::string message = record.value("message", "");
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test that does not scan the rest of the message.
            if (message.rfind(prefix, 0) == 0) out.push_back(message);
        }
        return out;
    }
};

// Each case stores a version, configures, and compares the warnings and what is left. "v1", "none"
// and an absent version are accepted; "v2" is removed with a warning. The session entry must
// survive in every case, since the repair may touch only the version.
TEST_F(EnvironmentRuntimeTest, RepairClearsOnlyUnknownCredentialStoreVersions) {
    struct Case {
        // nullopt means that the key is never written, which differs from writing an empty text.
        std::optional<std::string> stored;
        bool kept;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"v2", false, {"Cleared corrupt Cognito credential-store version \"v2\""}},
        {"", false, {"Cleared corrupt Cognito credential-store version \"\""}},
        {"v1", true, {}},
        {"none", true, {}},
        {std::nullopt, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>"));
        logs->initialize("test");
        store = std::make_shared<vondi::identity::InMemoryCredentialStore>();
        if (c.stored) settle(store->write("version", *c.stored));
        settle(store->write("session", "kept"));
        // Taken after the store has been filled, so the loop below sees just the records that the
        // configuration adds.
        const auto before = logs->bufferedRecords().size();
        settle(configureCloudForCurrentEnvironment());
        std::vector<std::string> warnings;
        for (std::size_t i = before; i < logs->bufferedRecords().size(); ++i) {
            const Json& record = logs->bufferedRecords()[i];
            if (record.value("level", "") == "warn") warnings.push_back(record.value("message", ""));
        }
        EXPECT_EQ(warnings, c.warnings);
        // For "v1" both sides are true. For "v2" kept is false, so the entry must be gone. For the
        // absent case kept is true but has_value() is false, so no entry may have been created
        // either.
        EXPECT_EQ(store->entries().count("version") == 1, c.stored.has_value() && c.kept);
        EXPECT_EQ(store->entries().at("session"), "kept");
    }
}

// A store that cannot be read must cost one logged error and no more: the identity client is
// installed all the same.
TEST_F(EnvironmentRuntimeTest, UnreadableCredentialStoreIsLoggedAndConfigurationGoesOn) {
    store->setFailing(true);
    settle(configureCloudForCurrentEnvironment());
    const auto errors = messagesStartingWith("Credential-store version check failed: ");
    // Stops the test here on a mismatch, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CredentialStoreError"), std::string::npos);
    EXPECT_NE(std::dynamic_pointer_cast<vondi::identity::UserPoolClient>(vondi::IdentityClient::instance()), nullptr);
}

TEST_F(EnvironmentRuntimeTest, ConfigurationInstallsBothClientsForTheSelectedDocument) {
    settle(configureCloudForCurrentEnvironment());
    EXPECT_NE(std::dynamic_pointer_cast<vondi::identity::UserPoolClient>(vondi::IdentityClient::instance()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<RecordingStorage>(vondi::StorageClient::instance()), nullptr);
    // No override has been set, so this is the default selection; the copy stays usable after the
    // override changes further down.
    const auto production = Config::identityConfiguration();
    // The version check and the client share the store: each new one would look for a
    // Secret Service again.
    EXPECT_EQ(scopes.size(), 1u);
    // The scope is derived from both the pool and the app client, so a change of either one leads
    // to a different scope.
    EXPECT_EQ(scopes.back(),
              vondi::identity::credentialScope(production.pools.userPoolId, production.pools.appClientId));
    EXPECT_EQ(messages("info").back(), "Identity client configured");

    const Json document = Json::parse(cloudconfig());
    EXPECT_EQ(document["document"].get<std::string>(), "production");
    const Json& auth = document["auth"]["plugins"]["awsCognitoAuthPlugin"]["Auth"]["Default"];
    EXPECT_EQ(auth["socialProviders"], Json::array({"GOOGLE", "APPLE"}));
    EXPECT_EQ(auth["authenticationFlowType"].get<std::string>(), "USER_SRP_AUTH");
    EXPECT_EQ(document["storage"]["plugins"]["awsS3StoragePlugin"]["defaultAccessLevel"].get<std::string>(),
              "private");
    EXPECT_EQ(document["storage"]["plugins"]["awsS3StoragePlugin"]["bucket"].get<std::string>(), Config::bucket());
    EXPECT_EQ(document["storage"]["plugins"]["awsS3StoragePlugin"]["buckets"]["data"]["bucketName"].get<std::string>(),
              production.storage.data.bucket);

    // Clearing the factory does not touch the installed client; the cloud client appears only
    // after the next configuration.
    setStorageClientFactory(nullptr);
    settle(configureCloudForCurrentEnvironment());
    EXPECT_NE(std::dynamic_pointer_cast<vondi::CloudStorageClient>(vondi::StorageClient::instance()), nullptr);

    // From here on no client is configured again: cloudconfig() follows the override by itself, so
    // the document changes from "production" to "test" and its provider list becomes empty.
    settle(Config::setBackendOverride(ConfigEnvironment::test));
    const Json test = Json::parse(cloudconfig());
    EXPECT_EQ(test["document"].get<std::string>(), "test");
    EXPECT_EQ(test["auth"]["plugins"]["awsCognitoAuthPlugin"]["Auth"]["Default"]["socialProviders"], Json::array());
    EXPECT_TRUE(vondi::socialProvidersFromCloudConfig(cloudconfig()).empty());
    settle(Config::setBackendOverride(std::nullopt));
    EXPECT_EQ(vondi::socialProvidersFromCloudConfig(cloudconfig()).size(), 2u) << "the sign-in screen reads the same document";
}

// A failed switch must leave the installed client in place and must not log a success.
TEST_F(EnvironmentRuntimeTest, SwitchWithoutRegisteredSwitcherFailsAndChangesNothing) {
    settle(configureCloudForCurrentEnvironment());
    auto client = vondi::IdentityClient::instance();
    EXPECT_EQ(testing_support::settledFailureText(*clock, switchBackendEnvironmentRuntime()),
              "Backend environment runtime switcher is not registered");
    EXPECT_EQ(vondi::IdentityClient::instance(), client);
    EXPECT_TRUE(messagesStartingWith("Backend environment runtime switched").empty());
}

TEST_F(EnvironmentRuntimeTest, SwitchRunsTheHookAndLogsTheNewEnvironment) {
    int runs = 0;
    // The hook counts its runs and then reconfigures as start-up's would. The count is captured by
    // reference, so the hook must not run after this test body ends.
    setBackendEnvironmentRuntimeSwitcher([&]() -> engine::Future<void> {
        ++runs;
        co_await reconfigureCloudForCurrentEnvironment();
    });
    settle(configureCloudForCurrentEnvironment());
    // Holding the old client keeps its address in use, so the new one cannot compare equal to it
    // by chance.
    auto before = vondi::IdentityClient::instance();
    settle(Config::setBackendOverride(ConfigEnvironment::test));
    settle(switchBackendEnvironmentRuntime());
    EXPECT_EQ(runs, 1);
    EXPECT_NE(vondi::IdentityClient::instance(), before);
    EXPECT_EQ(scopes.back(), vondi::identity::credentialScope(Config::identityConfiguration().pools.userPoolId,
                                                              Config::identityConfiguration().pools.appClientId));
    // Comparing the whole list also proves that there was one reconfiguration. The first call
    // logged "Identity client configured", which this prefix does not match.
    EXPECT_EQ(messagesStartingWith("Identity client reconfigured"),
              std::vector<std::string>{"Identity client reconfigured for backendOverride=test goRestUrl=" +
                                       Config::goRestUrl()});
    // Ends up at the last matching record, or stays null when the switch logged nothing, which the
    // assertion below catches before the pointer is used.
    const Json* switched = nullptr;
    for (const Json& record : logs->bufferedRecords()) {
        if (record.value("message", "") == "Backend environment runtime switched") switched = &record;
    }
    ASSERT_NE(switched, nullptr);
    EXPECT_EQ((*switched)["backendOverride"].get<std::string>(), "test");
    EXPECT_EQ((*switched)["goRestUrl"].get<std::string>(), Config::goRestUrl());
}

// Holds the first read until released, so a reconfiguration stays in flight.
class HeldStore : public vondi::identity::InMemoryCredentialStore {
public:
    // The key is taken by value, so it is still valid when the coroutine resumes after the wait.
    engine::Future<std::optional<std::string>> read(std::string key) override {
        // Counted before the wait, so a read that has begun but is still held is already visible
        // to the test.
        ++reads;
        if (reads == 1) co_await held.future();
        co_return co_await InMemoryCredentialStore::read(std::move(key));
    }
    int reads = 0;
    engine::Completer<void> held;
};

// The first call stops inside its read and the second has to queue behind it, so reads stays at 1.
// The override moves to dev before the release, and the second line must name dev: a queued
// reconfiguration uses the environment selected when it runs, not when it was requested.
TEST_F(EnvironmentRuntimeTest, QuickSwitchesReconfigureOneAfterTheOther) {
    auto held = std::make_shared<HeldStore>();
    store = held;
    settle(Config::setBackendOverride(ConfigEnvironment::test));
    auto first = reconfigureCloudForCurrentEnvironment();
    auto second = reconfigureCloudForCurrentEnvironment();
    // Neither future can finish while the read is held, so the loop is run until idle instead of
    // settling one of them.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(held->reads, 1) << "the second began before the first ended";
    settle(Config::setBackendOverride(ConfigEnvironment::dev));
    held->held.complete();
    settle(first);
    settle(second);
    EXPECT_EQ(held->reads, 2);
    const auto lines = messagesStartingWith("Identity client reconfigured for backendOverride=");
    // Only the second line is compared, because the override changed while the first call was in
    // flight.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Identity client reconfigured for backendOverride=dev goRestUrl=" + Config::goRestUrl());
}

}  // namespace
}  // namespace quillory
