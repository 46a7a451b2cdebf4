// Directory syncs: a file's data is durable after fsync on the file, but its
// name (a create or a rename) only after fsync on the directory holding it.
#pragma once

#include <cstdint>
#include <string>

namespace sonvelle::native {

// fsyncs the directory that holds `path` ("." for a bare name). Returns 0 or
// the errno value of the failed step.
int sync_parent_directory(const std::string& path);

// Directory syncs that succeeded in this process (for tests).
int64_t directory_sync_count();

}  // namespace sonvelle::native
