/*
 * Makes a file's name durable by opening the directory that holds it and calling fsync on that
 * descriptor, and counts the syncs that succeeded.
 */
#include "plugins/sonvelle/src/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace sonvelle::native {

namespace {

std::atomic<int64_t> syncs{0};

}  // namespace

int sync_parent_directory(const std::string& path) {
    size_t slash = path.rfind('/');
    // "/a/b.aac" gives "/a", "/b.aac" gives "/", and "b.aac" gives ".".
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int result = 0;
    if (fsync(fd) != 0) result = errno;
    if (close(fd) != 0 && result == 0) result = errno;
    if (result == 0) ++syncs;
    return result;
}

int64_t directory_sync_count() { return syncs.load(); }

}  // namespace sonvelle::native
