#pragma once

// Loads the audio playback library into the process early, before anything
// else can pull in a second Lua runtime that it would bind against.

#include "engine/async/future.h"

#include <functional>
#include <string>

namespace quillory {

// Opens a shared library by name with dlopen flags; null when it cannot.
using LibraryOpener = std::function<void*(const std::string& name, int flags)>;

// RTLD_NOW | RTLD_GLOBAL | RTLD_DEEPBIND, or without deep binding in
// AddressSanitizer builds (the sanitizer aborts on RTLD_DEEPBIND).
int libmpvPreloadFlags();

// Tries "libmpv.so", "libmpv.so.2", "libmpv.so.1" in order and keeps the
// first that opens for the life of the process. Never fails: every outcome
// is a log line.
void preloadLibmpv();
void preloadLibmpv(const LibraryOpener& open);

// The same search on a worker thread: the library pulls in a hundred-odd
// others, which would otherwise hold up the main loop. The outcome is logged
// on the main loop; the future completes after that and never fails.
engine::Future<void> preloadLibmpvOnWorker(LibraryOpener open = {});

}  // namespace quillory
