#include "app/services/platform/libmpv_preload.h"

#include "vondi_common/logging/app_logging_service.h"

#include <dlfcn.h>

#include <array>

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

void preloadLibmpv(const LibraryOpener& open) {
    static constexpr std::array<const char*, 3> names = {"libmpv.so", "libmpv.so.2", "libmpv.so.1"};
    const int flags = libmpvPreloadFlags();
    for (const char* name : names) {
        // The handle stays open for the process; the player opens the same library later.
        if (open(name, flags) != nullptr) {
            vondi::logInfo(std::string("[VoiceRecording] ") + name +
                           ((flags & RTLD_DEEPBIND) ? " pre-loaded with RTLD_DEEPBIND for audio playback"
                                                     : " pre-loaded for audio playback (sanitizer build: no RTLD_DEEPBIND)"));
            return;
        }
    }
    vondi::logWarning(
        "libmpv could not be pre-loaded with RTLD_DEEPBIND; audio playback may crash if another Lua runtime is "
        "present in the process");
}

void preloadLibmpv() {
    preloadLibmpv([](const std::string& name, int flags) { return dlopen(name.c_str(), flags); });
}

}  // namespace quillory
