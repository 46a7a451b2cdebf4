#pragma once

// Loads the audio playback library into the process early, before anything
// else can pull in a second Lua runtime that it would bind against.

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

// Starts the same search with open on a worker thread, so that loading the
// library and its many dependencies overlaps the work before the preload's
// turn; the next preloadLibmpv() waits for it and logs its outcome. A second
// call does nothing.
void startLibmpvPreload();
void startLibmpvPreload(LibraryOpener open);

}  // namespace quillory
