/*
 * Builds the identity and storage clients from the current configuration, installs them as shared
 * instances, and rebuilds them when the backend environment changes. Reconfigurations form a
 * chain: each waits for the one before, drops both clients and then configures again. The
 * credential store and storage client come from replaceable factories, which are consulted at each
 * configuration, so a new factory does not affect clients already installed. The same
 * configuration can also be written out as a JSON document.
 */
#include "app/core/environment/backend_environment_runtime.h"

#include "engine/async/future.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/cloud_storage_client.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/auth/backend_environment_switch.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace quillory {

namespace {

// Built on first use, so a setter may run before this file's own statics would have been
// initialised. An empty factory means the default is used.
CredentialStoreFactory& credentialStoreFactory() {
    static CredentialStoreFactory factory;
    return factory;
}

StorageClientFactory& storageClientFactory() {
    static StorageClientFactory factory;
    return factory;
}

// The tail of the chain of reconfigurations; a failed one is swallowed here.
engine::Future<void>& reconfigureOperation() {
    // Starts out ready, so the first reconfiguration has nothing to wait for.
    static engine::Future<void> tail = engine::makeReadyFuture();
    return tail;
}

std::string overrideText() {
    auto selected = vondi::Config::backendOverride();
    // "default" stands for no override and is used only in log text.
    return selected ? std::string(selected->value()) : "default";
}

// The scope follows the user pool and app client ids, not the name of the environment.
std::string credentialScopeOf(const vondi::IdentityConfiguration& configuration) {
    return vondi::identity::credentialScope(configuration.pools.userPoolId, configuration.pools.appClientId);
}

vondi::Json textList(const std::vector<std::string>& texts) {
    vondi::Json out = vondi::Json::array();
    for (const auto& text : texts) out.push_back(text);
    return out;
}

vondi::Json target(const vondi::StorageTarget& t) {
    return vondi::Json::object({{"bucketName", t.bucket}, {"region", t.region}});
}

const char* documentName(vondi::IdentityConfiguration::Document document) {
    switch (document) {
        case vondi::IdentityConfiguration::Document::production: return "production";
        case vondi::IdentityConfiguration::Document::test: return "test";
        case vondi::IdentityConfiguration::Document::development: return "development";
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when an enumerator is added.
    return "production";
}

// Removes only the version key, and only when it holds something other than "none" or the current
// value; a missing version is left alone. Errors are logged and not passed on, so a store that
// cannot be read does not stop the configuration. Taking the pointer by value keeps the store
// alive across the awaits.
engine::Future<void> repairCorruptCredentialStore(std::shared_ptr<vondi::identity::CredentialStore> store) {
    try {
        auto version = co_await store->read(vondi::identity::credentialVersionKey);
        // The client reads only these; anything else would keep it from starting.
        if (version && *version != "none" && *version != vondi::identity::credentialVersionValue) {
            co_await store->remove(vondi::identity::credentialVersionKey);
            vondi::logWarning("Cleared corrupt Cognito credential-store version \"" + *version + "\"");
        }
    } catch (...) {
        vondi::logError("Credential-store version check failed: " + vondi::errorText(std::current_exception()));
    }
}

engine::Future<void> replaceCloudForReconfigure() {
    // The storage client goes first: nothing may sign with the old identity.
    vondi::StorageClient::setInstance(nullptr);
    vondi::IdentityClient::setInstance(nullptr);
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

engine::Future<void> reconfigureBody(engine::Future<void> previous) {
    try {
        co_await previous;
    } catch (...) {
        // Already reported by its own caller; the next one runs regardless.
    }
    // From here until configuration installs new clients both instances are null, and that stretch
    // includes awaits on the credential store. Code that runs meanwhile must expect to find no
    // client.
    co_await replaceCloudForReconfigure();
    co_await configureCloudForCurrentEnvironment();
    vondi::logInfo("Identity client reconfigured for backendOverride=" + overrideText() +
                   " goRestUrl=" + vondi::Config::goRestUrl());
}

// Turns any outcome into success, so the stored tail never carries an old exception.
engine::Future<void> swallowed(engine::Future<void> operation) {
    try {
        co_await operation;
    } catch (...) {
    }
}

// The override is read at the moment of the call, so it has to be stored before switching.
engine::Future<void> runSwitch() {
    co_await vondi::switchBackendEnvironmentRuntime(vondi::Config::backendOverride());
    vondi::logInfo("Backend environment runtime switched",
                   vondi::Json::object({{"backendOverride", overrideText()}, {"goRestUrl", vondi::Config::goRestUrl()}}));
}

}  // namespace

CredentialStoreFactory authSecureStorageFactory() {
    if (credentialStoreFactory()) return credentialStoreFactory();
    // Each call makes a new store; a caller that needs the same one twice must hold on to it.
    return [](const std::string& scope) -> std::shared_ptr<vondi::identity::CredentialStore> {
        return std::make_shared<vondi::identity::SecretServiceCredentialStore>(scope);
    };
}

// Passing an empty factory brings back the Secret Service default.
void setAuthSecureStorageFactory(CredentialStoreFactory factory) { credentialStoreFactory() = std::move(factory); }

// Passing an empty factory brings back the cloud storage client.
void setStorageClientFactory(StorageClientFactory factory) { storageClientFactory() = std::move(factory); }

void setBackendEnvironmentRuntimeSwitcher(BackendEnvironmentRuntimeSwitcher switcher) {
    // An empty switcher must be cleared explicitly. Wrapped in the lambda below it would register
    // as a usable hook and throw std::bad_function_call when invoked.
    if (!switcher) {
        vondi::registerBackendEnvironmentRuntimeSwitcher(nullptr);
        return;
    }
    // The sign-in screen has stored the override already; the hook reads it.
    vondi::registerBackendEnvironmentRuntimeSwitcher(
        [switcher = std::move(switcher)](std::optional<vondi::ConfigEnvironment>) { return switcher(); });
}

engine::Future<void> switchBackendEnvironmentRuntime() { return runSwitch(); }

std::string cloudconfig() {
    const auto c = vondi::Config::identityConfiguration();
    using vondi::Json;
    Json pool = Json::object({{"PoolId", c.pools.identityPoolId}, {"Region", c.pools.identityPoolRegion}});
    Json userPool = Json::object({{"PoolId", c.pools.userPoolId},
                                  {"AppClientId", c.pools.appClientId},
                                  {"Region", c.pools.region},
                                  {"Endpoint", c.pools.serviceUrl}});
    Json oauth = Json::object({{"WebDomain", c.pools.hostedDomain},
                               {"AppClientId", c.pools.appClientId},
                               {"SignInRedirectURI", textList(c.signInRedirects)},
                               {"SignOutRedirectURI", textList(c.signOutRedirects)},
                               {"Scopes", textList(c.scopes)}});
    // The username attribute and verification mechanism are single values in the configuration but
    // lists in the document, so each is wrapped in an array. Password characters and sign-up
    // attributes are always written as empty arrays.
    Json auth = Json::object(
        {{"authenticationFlowType", c.authenticationFlow},
         {"mfaConfiguration", c.mfa},
         {"mfaTypes", textList(c.mfaTypes)},
         {"passwordProtectionSettings",
          Json::object({{"passwordPolicyMinLength", c.passwordMinLength},
                        {"passwordPolicyCharacters", Json::array()}})},
         {"signupAttributes", Json::array()},
         {"usernameAttributes", Json::array({c.usernameAttribute})},
         {"verificationMechanisms", Json::array({c.verification})},
         {"socialProviders", textList(c.socialProviders)},
         {"OAuth", oauth}});
    // The identity client's document layout: each plug-in section under "Default".
    const auto underDefault = [](Json section) { return Json::object({{"Default", std::move(section)}}); };
    Json cognito = Json::object({{"CredentialsProvider", Json::object({{"CognitoIdentity", underDefault(pool)}})},
                                 {"CognitoUserPool", underDefault(userPool)},
                                 {"Auth", underDefault(auth)}});
    // Unlike the auth sections, this one is not wrapped as a whole: only its bucket map has a
    // "Default" key, next to "data". Each bucket also carries its own region.
    Json storage = Json::object({{"bucket", c.storageBucket},
                                 {"region", c.storage.region},
                                 {"defaultAccessLevel", c.storageAccessLevel},
                                 {"buckets", Json::object({{"Default", target(c.storage.defaultTarget)},
                                                           {"data", target(c.storage.data)}})}});
    Json document = Json::object(
        {{"document", documentName(c.document)},
         {"auth", Json::object({{"plugins", Json::object({{"awsCognitoAuthPlugin", cognito}})}})},
         {"storage", Json::object({{"plugins", Json::object({{"awsS3StoragePlugin", storage}})}})}});
    return document.dump();
}

// Failures are logged and not thrown. If reading the configuration or making the store fails, it
// returns before touching either instance, so after a reconfiguration's teardown both stay null.
engine::Future<void> configureCloudForCurrentEnvironment() {
    // One store for the check and the client: without a Secret Service, the check has
    // already found that out (each new store would ask again, starting a session bus).
    std::shared_ptr<vondi::identity::CredentialStore> store;
    vondi::IdentityConfiguration configuration;
    try {
        configuration = vondi::Config::identityConfiguration();
        store = authSecureStorageFactory()(credentialScopeOf(configuration));
    } catch (...) {
        vondi::logError("Configuring the identity client failed: " + vondi::errorText(std::current_exception()));
        co_return;
    }
    // Must finish before the client is created, since the client reads the version from this same
    // store. The pointer is copied here and moved only at its last use below.
    co_await repairCorruptCredentialStore(store);
    try {
        auto client = vondi::identity::UserPoolClient::create(
            vondi::identity::UserPoolClientSettings::fromConfiguration(configuration), std::move(store));
        vondi::IdentityClient::setInstance(client);
        // Storage is installed after identity, the reverse of the teardown order. If making it
        // throws, the new identity client stays in place.
        vondi::StorageClient::setInstance(storageClientFactory() ? storageClientFactory()(configuration)
                                                                 : vondi::makeCloudStorageClient(configuration));
        vondi::logInfo("Identity client configured");
    } catch (...) {
        vondi::logError("Configuring the identity client failed: " + vondi::errorText(std::current_exception()));
    }
}

engine::Future<void> reconfigureCloudForCurrentEnvironment() {
    // The new tail is stored before this function first waits, so a call arriving meanwhile queues
    // behind it: with calls A, B and C, B waits for A and C for B. Both the tail and this caller
    // await the same operation, but only this caller sees its failure.
    auto chained = reconfigureBody(reconfigureOperation());
    reconfigureOperation() = swallowed(chained);
    try {
        co_await chained;
    } catch (...) {
        vondi::logError("Reconfiguring the identity client for the selected backend environment failed: " +
                        vondi::errorText(std::current_exception()));
        throw;
    }
}

}  // namespace quillory
