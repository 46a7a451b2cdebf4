#include "app/services/platform/libmpv_preload.h"

#include "app/services/platform/loader_tables.h"
#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"

#include <dlfcn.h>

#include <array>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLORY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILLORY_ASAN 1
#endif

namespace quillory {

int libmpvPreloadFlags() {
#ifdef QUILLORY_ASAN
    return RTLD_NOW | RTLD_GLOBAL;
#else
    return RTLD_NOW | RTLD_GLOBAL | RTLD_DEEPBIND;
#endif
}

namespace {

// The name of the first library that opened, or null when none did.
const char* openFirstLibmpv(const LibraryOpener& open, int flags) {
    static constexpr std::array<const char*, 3> names = {"libmpv.so", "libmpv.so.2", "libmpv.so.1"};
    for (const char* name : names) {
        // The handle stays open for the process; the player opens the same library later.
        if (open(name, flags) != nullptr) return name;
    }
    return nullptr;
}

void logLibmpvPreload(const char* name, int flags) {
    if (name != nullptr) {
        vondi::logInfo(std::string("[VoiceRecording] ") + name +
                       ((flags & RTLD_DEEPBIND) ? " pre-loaded with RTLD_DEEPBIND for audio playback"
                                                 : " pre-loaded for audio playback (sanitizer build: no RTLD_DEEPBIND)"));
        return;
    }
    vondi::logWarning(
        "libmpv could not be pre-loaded with RTLD_DEEPBIND; audio playback may crash if another Lua runtime is "
        "present in the process");
}

void* openWithDlopen(const std::string& name, int flags) { return dlopen(name.c_str(), flags); }

}  // namespace

void preloadLibmpv(const LibraryOpener& open) {
    const int flags = libmpvPreloadFlags();
    logLibmpvPreload(openFirstLibmpv(open, flags), flags);
}

void preloadLibmpv() { preloadLibmpv(openWithDlopen); }

engine::Future<void> preloadLibmpvOnWorker(LibraryOpener open) {
    if (!open) open = openWithDlopen;
    const int flags = libmpvPreloadFlags();
    const char* name = nullptr;
    try {
        name = co_await engine::runOnWorker([open = std::move(open), flags] {
            const char* opened = openFirstLibmpv(open, flags);
            // Bound at load: the tables of the hundred-odd libraries it brings are not read again.
            if (opened != nullptr) releaseRelocationTables();
            return opened;
        });
    } catch (...) {
        // An opener that throws found nothing: the warning below.
    }
    logLibmpvPreload(name, flags);
}

}  // namespace quillory
