#pragma once

// The start-up of the application logic: crash hooks, then logging, the
// backend-environment override, the file cache, the identity and storage
// clients, the state container and the root view. A backend-environment
// switch runs the restart hook: a new container and a new root view.

#include "app/core/root/quillory_app.h"
#include "app/services/platform/libmpv_preload.h"
#include "engine/async/future.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _FlView FlView;

namespace engine {
class ProviderContainer;
}

namespace quillory {

struct StartupOptions {
    // Where the root view goes: the view's container (a plain box in tests).
    GtkWidget* host = nullptr;
    // The box store's directory as the platform gives it; empty when there is
    // no home at all (FileCacheService::defaultDirectory by default).
    std::function<std::string()> storeDirectory{};
    // dlopen by default.
    LibraryOpener openLibrary{};
    QuilloryAppOptions app{};
};

// Installs the crash hooks and runs the start-up body inside them.
void runQuillory(FlView* view);

// The start-up body; every step is awaited before the next.
engine::Future<void> runStartup(StartupOptions options);

// A new state container: the session's options, provider failures logged,
// registered as the global container, the log relay kept alive.
std::shared_ptr<engine::ProviderContainer> createProviderContainer();

// Runs a new root view bound to container in the host, in place of the one
// before; the old tree and its container are disposed on the loop's next turn.
void runApp(std::shared_ptr<engine::ProviderContainer> container);

// Step 7: the store directory (created private), or on no home the warning and
// a fresh private directory under the temporary directory.
std::string decideBoxStoreDirectory(const std::function<std::string()>& storeDirectory);

// Step 9: starts the file cache there and logs how it went; never fails.
engine::Future<void> startFileCache(std::string directory);

// Forgets the running root view and container (tests).
void resetStartupForTesting();

}  // namespace quillory
