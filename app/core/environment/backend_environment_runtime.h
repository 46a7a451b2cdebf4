#pragma once

// Keeps the identity and storage clients on the selected backend environment,
// and lets the sign-in screen switch environments without restarting.

#include "engine/async/future.h"

#include <functional>
#include <memory>
#include <string>

namespace quillory {

// The restart hook start-up registers: new container, reconfigured clients,
// root view run again. Null unregisters.
using BackendEnvironmentRuntimeSwitcher = std::function<engine::Future<void>()>;
void setBackendEnvironmentRuntimeSwitcher(BackendEnvironmentRuntimeSwitcher switcher);

// Runs the registered restart hook for the override the caller has already
// stored (Config::setBackendOverride). Fails with StateError "Backend
// environment runtime switcher is not registered" when start-up has not
// registered one, and with the hook's failure when it fails.
engine::Future<void> switchBackendEnvironmentRuntime();

// Configures the identity and storage clients for the selected environment.
// Never fails: failures are logged.
engine::Future<void> configureCloudForCurrentEnvironment();

// Replaces and configures the clients again, one reconfiguration after the
// other; a failure is logged and passed on (and never blocks the next one).
engine::Future<void> reconfigureCloudForCurrentEnvironment();

// The identity configuration document of the selected environment, as JSON text.
std::string cloudconfig();

}  // namespace quillory

// --- Seams (start-up wiring and tests) ---
namespace vondi::identity {
class CredentialStore;
}
namespace vondi {
class StorageClient;
struct IdentityConfiguration;
}

namespace quillory {

// Creates the identity client's secure credential store for a scope (the
// Secret Service unless replaced); the repair opens the same store.
using CredentialStoreFactory = std::function<std::shared_ptr<vondi::identity::CredentialStore>(const std::string& scope)>;
CredentialStoreFactory authSecureStorageFactory();
void setAuthSecureStorageFactory(CredentialStoreFactory factory);  // null restores the Secret Service

// Builds the storage client for a configuration (tests); null restores the cloud storage client.
using StorageClientFactory =
    std::function<std::shared_ptr<vondi::StorageClient>(const vondi::IdentityConfiguration& configuration)>;
void setStorageClientFactory(StorageClientFactory factory);

}  // namespace quillory
