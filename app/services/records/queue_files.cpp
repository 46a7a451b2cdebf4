/*
 * Gives the offline queues their file steps on plain POSIX calls: locking a folder, replacing or
 * copying files into it, reading, listing and deleting. Both writers follow the same path: make
 * sure the folder exists, fill a private side file, sync it, rename it over the target, then sync
 * the folder. Failures mostly travel as QueueFileError with the errno, while deletions only leave
 * a log line for later. The functions that change files take no lock themselves, so a caller that
 * needs exclusion holds a FolderLock around them. The one state shared here is the test hook,
 * guarded by its mutex.
 */
#include "app/services/records/queue_files.h"

#include "vondi_common/logging/app_logging_service.h"

#include <glib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

using vondi::Json;

namespace {

std::string errnoText(int error) { return std::strerror(error); }

[[noreturn]] void failWith(const std::string& what, int error) {
    throw QueueFileError(what + ": " + errnoText(error), error);
}

// An empty folder gives the bare name, which is then relative to the working directory; "/q" and
// "/q/" both give "/q/a" for "a".
std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

void writeAllTo(int fd, std::string_view text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than offered. With 10 bytes and a first write of 4, the
        // next call offers the 6 bytes from offset 4.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWith("Cannot write " + path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// A new private file, never through a link: a stale one of that name goes first.
int createPrivateFile(const std::string& path) {
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if something takes the name again after the unlink, so the
    // descriptor always belongs to a file created by this call.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) failWith("Cannot create " + path, errno);
    return fd;
}

// Takes over the descriptor: it is closed on success and on failure alike, so a caller must not
// close it again.
void syncAndClose(int fd, const std::string& path) {
    if (::fsync(fd) != 0) {
        // Saved first, because close may overwrite errno and the message would then name the wrong
        // error.
        const int error = errno;
        ::close(fd);
        failWith("Cannot sync " + path, error);
    }
    if (::close(fd) != 0) failWith("Cannot close " + path, errno);
}

// A function-local static is built on first use, so the hook can be set or called while other
// static objects are still being initialised.
std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

QueueStepHook& installedHook() {
    static QueueStepHook hook;
    return hook;
}

}  // namespace

Json QueueOwner::toJson() const { return Json{{"userId", userId}, {"environment", environment}}; }

// Wrong types, missing keys and empty texts all give none rather than an error: {"userId": "",
// "environment": "dev"} counts as no owner.
std::optional<QueueOwner> QueueOwner::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* user = value.findMember("userId");
    const Json* environment = value.findMember("environment");
    if (!user || !user->is_string() || !environment || !environment->is_string()) return std::nullopt;
    QueueOwner owner{user->get<std::string>(), environment->get<std::string>()};
    if (owner.userId.empty() || owner.environment.empty()) return std::nullopt;
    return owner;
}

// Dots are refused only as the whole name: "a..b" passes, while "../a" fails on its slash.
bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    // Names go into JSON sidecars, which hold text only.
    return g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
}

// The source is left at -1, so its destructor does nothing; otherwise two objects would close the
// same descriptor number.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        // A lock already held here is given up before the other one is taken over, or its
        // descriptor would leak and stay locked.
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

// May be called repeatedly: after the first call fd_ is -1 and the destructor finds nothing left
// to do.
void FolderLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

namespace {

int openLockFile(const std::string& folder, const char* name) {
    ensureQueueFolder(folder);
    const std::string path = joinPath(folder, name);
    // flock belongs to the open file, not the process, so this fresh open is what lets two holders
    // in one process exclude each other. O_CLOEXEC keeps a program started by exec from inheriting
    // the descriptor and prolonging the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) failWith("Cannot open the lock " + path, errno);
    return fd;
}

}  // namespace

FolderLock FolderLock::acquire(const std::string& folder, const char* name) {
    const int fd = openLockFile(folder, name);
    // Blocks the calling thread until the holder lets go; a signal only restarts the wait.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        failWith("Cannot lock " + joinPath(folder, name), error);
    }
    return FolderLock(fd);
}

std::optional<FolderLock> FolderLock::tryAcquire(const std::string& folder, const char* name) {
    const int fd = openLockFile(folder, name);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // Being busy is an expected answer and not a failure, so only this errno becomes none.
        if (error == EWOULDBLOCK) return std::nullopt;
        failWith("Cannot lock " + joinPath(folder, name), error);
    }
    return FolderLock(fd);
}

void ensureQueueFolder(const std::string& folder) {
    if (folder.empty()) throw QueueFileError("A queue folder needs a path", 0);
    // Starting at 1 skips the leading slash. For "/a/b" the first slash found is at 2, giving
    // "/a"; the next search finds none and the part is the whole "/a/b".
    std::size_t position = 1;
    while (true) {
        position = folder.find('/', position);
        const std::string part = folder.substr(0, position);
        if (!part.empty() && part != "/") {
            // EEXIST is accepted because parents usually exist and another process may create the
            // same folder at the same moment.
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) failWith("Cannot create " + part, errno);
        }
        if (position == std::string::npos) break;
        ++position;
    }
    struct stat info {};
    // EEXIST is also reported when a plain file has the name, so the final path is checked to be a
    // folder.
    if (::stat(folder.c_str(), &info) != 0) failWith("Cannot read " + folder, errno);
    if (!S_ISDIR(info.st_mode)) throw QueueFileError(folder + " is not a folder", ENOTDIR);
}

// Best effort: neither a failed open nor a failed sync is reported, as the callers' rename has
// already taken effect.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void writeSidecarFile(const std::string& folder, const std::string& name, std::string_view text) {
    ensureQueueFolder(folder);
    const std::string target = joinPath(folder, name);
    const std::string temp = target + ".tmp";
    const int fd = createPrivateFile(temp);
    try {
        writeAllTo(fd, text, temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // Kept apart from the write step because syncAndClose closes the descriptor even when it
    // throws; a shared handler would close it twice.
    try {
        syncAndClose(fd, temp);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    queueStep("sidecar.temp-written");
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        failWith("Cannot replace " + target, error);
    }
    syncFolder(folder);
}

void copyIntoFolder(const std::string& source, const std::string& folder, const std::string& name) {
    ensureQueueFolder(folder);
    const std::string target = joinPath(folder, name);
    const std::string part = target + ".part";
    // Opened before the side file is made, so an unreadable source leaves nothing behind in the
    // folder.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) failWith("Cannot read " + source, errno);
    int out = -1;
    try {
        out = createPrivateFile(part);
        // The copy holds at most 65,536 bytes in memory. A source of 150,000 bytes read in full
        // chunks takes 65,536, 65,536 and 18,928, and a read of 0 ends the loop.
        std::string buffer(1 << 16, '\0');
        while (true) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                failWith("Cannot read " + source, errno);
            }
            if (n == 0) break;
            writeAllTo(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)), part);
            queueStep("copy.chunk-written");
        }
        // Clearing out first tells the handler below that syncAndClose now owns the descriptor.
        const int closing = std::exchange(out, -1);
        syncAndClose(closing, part);
    } catch (...) {
        if (out >= 0) ::close(out);
        ::close(in);
        ::unlink(part.c_str());
        throw;
    }
    ::close(in);
    queueStep("copy.part-complete");
    if (::rename(part.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        failWith("Cannot move " + part + " to " + target, error);
    }
    syncFolder(folder);
}

void renameDurably(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) failWith("Cannot move " + from + " to " + to, errno);
    const auto slash = to.rfind('/');
    // "/q/a" syncs "/q", "/a" syncs "/" and a bare "a" syncs the working directory.
    syncFolder(slash == std::string::npos ? std::string(".") : to.substr(0, slash == 0 ? 1 : slash));
}

std::string readQueueFile(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting for a writer if the name turns out to be a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) failWith("Cannot read " + path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        throw QueueFileError(path + " is not a regular file", error);
    }
    // Checked before the buffer is sized, so an oversized file costs no memory; exactly maxBytes
    // is still accepted.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        throw QueueFileError(path + " is too large", EFBIG);
    }
    std::string out;
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            failWith("Cannot read " + path, error);
        }
        // The file became shorter after its size was taken; the text is cut to what was read.
        // Bytes appended meanwhile are not read, so the limit holds.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    ::close(fd);
    return out;
}

std::vector<QueueFileInfo> listQueueFolder(const std::string& folder) {
    std::vector<QueueFileInfo> out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT) return out;
        failWith("Cannot list " + folder, errno);
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // An entry can vanish between being listed and being examined, so it is skipped rather
        // than failing the whole listing.
        if (::fstatat(dirFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        QueueFileInfo file;
        file.name = name;
        file.size = static_cast<std::int64_t>(info.st_size);
        file.modifiedEpoch = static_cast<std::int64_t>(info.st_mtim.tv_sec);
        out.push_back(std::move(file));
    }
    ::closedir(dir);
    return out;
}

// An unknown time is never stale. With now at 1000, a file of 700 is stale and one of 701 is not.
bool isStaleQueueFile(const std::optional<std::int64_t>& modifiedEpoch, std::int64_t nowEpoch) {
    return modifiedEpoch && *modifiedEpoch <= nowEpoch - 300;
}

void emitQueueLog(const QueueLog& log) {
    for (const auto& line : log) {
        switch (line.level) {
            case QueueLogLine::Level::info: vondi::logInfo(line.text); break;
            case QueueLogLine::Level::warning: vondi::logWarning(line.text); break;
            case QueueLogLine::Level::error: vondi::logError(line.text); break;
        }
    }
}

void deleteQuietly(const std::string& path, std::string_view tag, QueueLog& log) {
    // A file that is already gone counts as deleted, so a clean-up can be repeated without
    // warnings.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
    log.push_back({QueueLogLine::Level::warning,
                   std::string(tag) + " Failed to delete " + path + " (non-fatal): " + errnoText(errno)});
}

std::int64_t sidecarInteger(const Json& value) {
    // Unsigned values are kept out of this branch so that those above INT64_MAX reach the range
    // check below instead of turning negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        if (value.bigIntegerDigits()) return 0;
        const double d = value.get<double>();
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
        // Truncates toward zero: 12.9 gives 12 and -12.9 gives -12. The range check has to come
        // first, since converting a double that does not fit is undefined.
        return static_cast<std::int64_t>(d);
    }
    return 0;
}

void setQueueStepHook(QueueStepHook hook) {
    std::lock_guard guard(hookMutex());
    installedHook() = std::move(hook);
}

int queueStep(std::string_view step) {
    QueueStepHook hook;
    {
        std::lock_guard guard(hookMutex());
        // Copied under the mutex and called after it is released, so a hook may itself call
        // setQueueStepHook without deadlocking.
        hook = installedHook();
    }
    return hook ? hook(step) : 0;
}

}  // namespace quillory
