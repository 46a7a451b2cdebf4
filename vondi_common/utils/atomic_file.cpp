/*
 * Writes a new file under a temporary name in the target's folder, then renames it over the
 * target. The order carries the guarantee: all bytes written, permissions set, data synced,
 * descriptor closed, and only then the rename. A failure before or at the rename removes the
 * temporary file and throws an error holding the step and its errno value.
 */
#include "vondi_common/utils/atomic_file.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondi {

namespace {

const char* stepText(AtomicWriteError::Step step) {
    switch (step) {
        case AtomicWriteError::Step::create: return "cannot create a file in";
        case AtomicWriteError::Step::write: return "cannot write";
        case AtomicWriteError::Step::sync: return "cannot sync";
        case AtomicWriteError::Step::close: return "cannot close";
        case AtomicWriteError::Step::replace: return "cannot replace";
    }
    return "cannot write";
}

void writeAll(int fd, std::span<const std::byte> bytes, const std::string& tmp) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than asked for, so the loop goes on from what was
        // accepted; an interrupted call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AtomicWriteError(AtomicWriteError::Step::write, tmp, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// The file a chain of symbolic links ends at (which may not exist yet).
std::filesystem::path throughLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // The kernel's own limit on links followed in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // A name that does not exist ends the chain too, so a dangling link leads to its missing
        // target being created.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) throw AtomicWriteError(AtomicWriteError::Step::replace, path, error.value());
        // A relative link counts from the folder of the link itself: /a/link naming b/file gives
        // /a/b/file.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw AtomicWriteError(AtomicWriteError::Step::replace, path, ELOOP);
}

}  // namespace

AtomicWriteError::AtomicWriteError(Step step, const std::filesystem::path& path, int error)
    : std::runtime_error(std::string(stepText(step)) + " " + path.string() + ": " + std::strerror(error)),
      step_(step),
      error_(error) {}

void writeFileAtomically(const std::filesystem::path& chosen, std::span<const std::byte> bytes,
                         const AtomicWriteOptions& options) {
    using Step = AtomicWriteError::Step;
    const std::filesystem::path path = options.writeThroughLinks ? throughLinks(chosen) : chosen;
    const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const std::string head = options.tempNameHead.empty() ? path.filename().string() : options.tempNameHead;
    // The same folder keeps both names on one file system, which rename needs. The call below
    // overwrites the X characters in place, so tmpl then holds the real name for cleanup and
    // errors.
    std::string tmpl = (dir / ("." + head + ".XXXXXX")).string();
    const int fd = g_mkstemp_full(tmpl.data(), O_WRONLY | O_CLOEXEC, static_cast<int>(options.mode));
    if (fd < 0) throw AtomicWriteError(Step::create, dir, errno);
    try {
        struct stat existing {};
        // With no regular file at the target, the mode given at creation stays. Otherwise an
        // existing 0644 wins over an asked 0600, and fchmod is not subject to the umask.
        if (options.keepExistingMode && ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::fchmod(fd, existing.st_mode & 07777) != 0) {
            throw AtomicWriteError(Step::write, tmpl, errno);
        }
        writeAll(fd, bytes, tmpl);
        // Syncing before the rename keeps a crash from leaving the target's name on data that
        // never reached the disk.
        if (::fsync(fd) != 0) throw AtomicWriteError(Step::sync, tmpl, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    // This stands outside the try block because its handler would close the descriptor a second
    // time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmpl.c_str());
        throw AtomicWriteError(Step::close, tmpl, error);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(tmpl.c_str());
        throw AtomicWriteError(Step::replace, path, error);
    }
    if (options.syncDirectory) {
        // The new file is already in place here, so a folder that cannot be opened or synced
        // raises no error.
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
}

}  // namespace vondi
