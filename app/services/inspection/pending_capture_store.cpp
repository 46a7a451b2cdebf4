#include "app/services/inspection/pending_capture_store.h"

#include "engine/async/clock.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillory {

namespace fs = std::filesystem;
using vondi::Json;

namespace {

constexpr std::int64_t staleAfterSeconds = 300;
constexpr const char* logTag = "[PendingCaptures] ";

std::function<void(std::string_view)>& captureStepHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

void captureStep(std::string_view step) {
    if (auto& hook = captureStepHook()) hook(step);
}

std::int64_t nowEpochSeconds() { return engine::Clock::current().wallNowMicros() / 1000000; }

[[noreturn]] void throwErrno(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A new private file, never through a link: O_EXCL after removing a leftover of ours.
int createPrivateFile(const fs::path& path) {
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throwErrno("cannot create", path, errno);
    return fd;
}

void writeAllTo(int fd, const char* data, std::size_t size, const fs::path& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno("cannot write", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void finishFile(int fd, const fs::path& path) {
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throwErrno("cannot sync", path, error);
    }
    if (::close(fd) != 0) throwErrno("cannot close", path, errno);
}

void moveInto(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(from.c_str());
        throwErrno("cannot move into place", to, error);
    }
    syncFolder(to.parent_path());
}

// Copies a regular file through "<target>.part", so a kill never leaves a short photo under its name.
void copyIntoPlace(const fs::path& source, const fs::path& target) {
    const fs::path part = fs::path(target.string() + ".part");
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throwErrno("cannot open", source, errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int error = errno;
        ::close(in);
        throwErrno("cannot read", source, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        throwErrno("not a regular file", source, EINVAL);
    }
    int out = -1;
    try {
        out = createPrivateFile(part);
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                throwErrno("cannot read", source, errno);
            }
            if (n == 0) break;
            writeAllTo(out, buffer, static_cast<std::size_t>(n), part);
        }
        const int fd = out;
        out = -1;
        finishFile(fd, part);
    } catch (...) {
        if (out >= 0) ::close(out);
        ::close(in);
        ::unlink(part.c_str());
        throw;
    }
    ::close(in);
    captureStep("photo.part");
    moveInto(part, target);
    captureStep("photo.placed");
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// From the last "." when it is neither the first nor the last character.
std::optional<std::string> extensionOf(const std::string& text) {
    const auto dot = text.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) return std::nullopt;
    return lowerAscii(text.substr(dot));
}

std::string lastPathComponent(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Extensions that would give the copy a name the queue keeps for its own files.
bool reservedExtension(const std::string& extension) {
    return extension == ".json" || extension == ".tmp" || extension == ".part" || extension == ".lock";
}

bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Modification time in whole seconds; none when it cannot be read.
std::optional<std::int64_t> modifiedEpoch(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

bool isRegularNoFollow(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The folder's ".lock", held for one operation against other processes.
struct PendingCaptureStore::Lock {
    std::optional<engine::Future<void>> last;
};

namespace {

class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fs::create_directories(folder);
        const fs::path path = folder / ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) throwErrno("cannot open", path, errno);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd_);
            throwErrno("cannot lock", path, error);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace

std::string capturePhotoFileName(const std::string& id, const std::optional<std::string>& name,
                                 const std::string& sourcePath) {
    std::optional<std::string> extension;
    if (name) extension = extensionOf(*name);
    if (!extension) extension = extensionOf(lastPathComponent(sourcePath));
    return id + extension.value_or(".jpg");
}

PendingCaptureStore::PendingCaptureStore(fs::path directory)
    : directory_(std::move(directory)), lock_(std::make_unique<Lock>()) {}

PendingCaptureStore::~PendingCaptureStore() = default;

void PendingCaptureStore::setStepHook(std::function<void(std::string_view step)> hook) {
    captureStepHook() = std::move(hook);
}

template <typename F>
auto PendingCaptureStore::locked(F operation, bool createFolder) -> engine::Future<decltype(operation())> {
    using R = decltype(operation());
    // Operations of this process in call order; a failing one never blocks the next.
    engine::Future<void> previous = lock_->last ? *lock_->last : engine::makeReadyFuture();
    auto self = shared_from_this();
    auto run = [](std::shared_ptr<PendingCaptureStore> store, engine::Future<void> before, F op,
                  bool create) -> engine::Future<R> {
        try {
            co_await before;
        } catch (...) {
        }
        std::error_code error;
        // A listing of a folder that does not exist yet creates nothing.
        std::optional<FolderLock> folder;
        if (create || fs::is_directory(store->directory_, error)) folder.emplace(store->directory_);
        if constexpr (std::is_void_v<R>) {
            op();
            co_return;
        } else {
            co_return op();
        }
    };
    engine::Future<R> result = run(self, std::move(previous), std::move(operation), createFolder);
    engine::Completer<void> settled;
    result.onComplete([settled, result]() mutable {
        result.ignoreError();
        settled.complete();
    });
    lock_->last = settled.future();
    return result;
}

void PendingCaptureStore::writeSidecar(const PendingCapture& capture) {
    fs::create_directories(directory_);
    const std::string text = capture.toMap().dump();
    const fs::path temp = directory_ / (capture.id + ".json.tmp");
    const int fd = createPrivateFile(temp);
    try {
        writeAllTo(fd, text.data(), text.size(), temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    finishFile(fd, temp);
    captureStep("sidecar.tmp");
    moveInto(temp, directory_ / (capture.id + ".json"));
    captureStep("sidecar.written");
}

void PendingCaptureStore::deleteQuietly(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return;
    if (!fs::remove(path, error) && error) {
        vondi::logWarning(std::string(logTag) + "Failed to delete " + path.string() + " (non-fatal): " +
                          error.message());
    }
}

engine::Future<PendingCapture> PendingCaptureStore::enqueuePhoto(std::optional<std::string> entryId, std::string id,
                                                                 std::optional<Json> newEntry, std::string recordId,
                                                                 fs::path source, std::optional<std::string> name,
                                                                 std::optional<CaptureOwner> owner) {
    if (entryId.has_value() == newEntry.has_value()) {
        throw vondi::ArgumentError("A photo goes onto an entry or a new observation");
    }
    if (!isPlainName(id)) throw vondi::ArgumentError("A capture id must be a plain name: " + id);
    const std::string fileName = capturePhotoFileName(id, name, source.string());
    if (reservedExtension(fileName.substr(id.size()))) {
        throw vondi::ArgumentError("A photo cannot be queued as " + fileName.substr(id.size()));
    }
    return locked([self = shared_from_this(), entryId = std::move(entryId), id = std::move(id),
                   newEntry = std::move(newEntry), recordId = std::move(recordId), source = std::move(source),
                   name = std::move(name), owner = std::move(owner)] {
        return self->enqueuePhotoNow(entryId, id, newEntry, recordId, source, name, owner);
    });
}

PendingCapture PendingCaptureStore::enqueuePhotoNow(const std::optional<std::string>& entryId, const std::string& id,
                                                    const std::optional<Json>& newEntry, const std::string& recordId,
                                                    const fs::path& source, const std::optional<std::string>& name,
                                                    const std::optional<CaptureOwner>& owner) {
    fs::create_directories(directory_);
    const std::string fileName = capturePhotoFileName(id, name, source.string());
    copyIntoPlace(source, directory_ / fileName);
    PendingCapture capture;
    capture.id = id;
    capture.kind = PendingCaptureKind::photo;
    capture.recordId = recordId;
    capture.createdAtEpoch = nowEpochSeconds();
    capture.fileName = fileName;
    capture.sourceName = name;
    capture.entryId = entryId;
    capture.newEntry = newEntry;
    capture.owner = owner;
    writeSidecar(capture);
    vondi::logInfo(std::string(logTag) + "Queued photo " + fileName + " for record " + recordId);
    return capture;
}

engine::Future<PendingCapture> PendingCaptureStore::enqueueNote(std::string id, Json newEntry, std::string recordId,
                                                                std::optional<CaptureOwner> owner) {
    if (!newEntry.is_object() || !newEntry.contains("captureKey") || !newEntry.at("captureKey").is_string()) {
        throw vondi::ArgumentError("newEntry: needs a captureKey");
    }
    if (!isPlainName(id)) throw vondi::ArgumentError("A capture id must be a plain name: " + id);
    return locked([self = shared_from_this(), id = std::move(id), newEntry = std::move(newEntry),
                   recordId = std::move(recordId), owner = std::move(owner)] {
        return self->enqueueNoteNow(id, newEntry, recordId, owner);
    });
}

PendingCapture PendingCaptureStore::enqueueNoteNow(const std::string& id, const Json& newEntry,
                                                   const std::string& recordId,
                                                   const std::optional<CaptureOwner>& owner) {
    fs::create_directories(directory_);
    PendingCapture capture;
    capture.id = id;
    capture.kind = PendingCaptureKind::note;
    capture.recordId = recordId;
    capture.createdAtEpoch = nowEpochSeconds();
    capture.newEntry = newEntry;
    capture.owner = owner;
    writeSidecar(capture);
    vondi::logInfo(std::string(logTag) + "Queued observation " + id + " for record " + recordId);
    return capture;
}

engine::Future<PendingCapture> PendingCaptureStore::save(PendingCapture capture) {
    return locked([self = shared_from_this(), capture = std::move(capture)] {
        self->writeSidecar(capture);
        return capture;
    });
}

engine::Future<void> PendingCaptureStore::remove(PendingCapture capture) {
    return locked([self = shared_from_this(), capture = std::move(capture)] { self->removeNow(capture); });
}

void PendingCaptureStore::removeNow(const PendingCapture& capture) {
    if (capture.fileName) {
        deleteQuietly(directory_ / *capture.fileName);
        captureStep("removed.photo");
    }
    deleteQuietly(directory_ / (capture.id + ".json"));
    vondi::logInfo(std::string(logTag) + "Removed " + capture.id);
}

engine::Future<std::vector<PendingCapture>> PendingCaptureStore::list() {
    return locked([self = shared_from_this()] { return self->listUnlocked(); }, /*createFolder=*/false);
}

std::vector<PendingCapture> PendingCaptureStore::listNow() {
    std::error_code error;
    if (!fs::is_directory(directory_, error)) return {};
    FolderLock folder(directory_);
    return listUnlocked();
}

std::vector<PendingCapture> PendingCaptureStore::listUnlocked() {
    std::error_code error;
    if (!fs::is_directory(directory_, error)) return {};
    const std::int64_t now = nowEpochSeconds();
    auto stale = [now](const fs::path& path) {
        const auto modified = modifiedEpoch(path);
        return modified && *modified <= now - staleAfterSeconds;
    };

    std::vector<fs::path> sidecars;
    std::vector<std::pair<fs::path, std::string>> others;
    std::map<std::string, bool> sidecarStems;
    for (fs::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;  // the folder's locks
        if (endsWith(name, ".tmp") || endsWith(name, ".part")) {
            if (stale(it->path())) deleteQuietly(it->path());
        } else if (endsWith(name, ".json")) {
            sidecars.push_back(it->path());
            sidecarStems[name.substr(0, name.size() - 5)] = true;
        } else {
            others.emplace_back(it->path(), name);
        }
    }

    std::vector<PendingCapture> result;
    for (const fs::path& path : sidecars) {
        std::optional<PendingCapture> capture;
        try {
            std::string text;
            {
                const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) throwErrno("cannot open", path, errno);
                char buffer[8192];
                for (;;) {
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n < 0) {
                        if (errno == EINTR) continue;
                        const int e = errno;
                        ::close(fd);
                        throwErrno("cannot read", path, e);
                    }
                    if (n == 0) break;
                    text.append(buffer, static_cast<std::size_t>(n));
                }
                ::close(fd);
            }
            PendingCapture read = PendingCapture::fromMap(Json::parse(text));
            if (read.id + ".json" != path.filename().string()) {
                throw vondi::FormatException("it names capture " + read.id);
            }
            capture = std::move(read);
        } catch (const std::exception& e) {
            vondi::logWarning(std::string(logTag) + "Unreadable sidecar " + path.string() + ": " + e.what());
            continue;
        }
        if (capture->isPhoto() && (!capture->fileName || !isRegularNoFollow(directory_ / *capture->fileName))) {
            vondi::logWarning(std::string(logTag) + "Photo for " + capture->id + " vanished; dropping it");
            deleteQuietly(path);
            continue;
        }
        result.push_back(std::move(*capture));
    }

    // A photo copy whose sidecar never arrived (killed between copy and sidecar) would stay for ever.
    for (const auto& [path, name] : others) {
        const auto dot = name.rfind('.');
        const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
        if (sidecarStems.count(stem) != 0) continue;
        if (stale(path)) deleteQuietly(path);
    }

    std::stable_sort(result.begin(), result.end(), [](const PendingCapture& a, const PendingCapture& b) {
        if (a.createdAtEpoch != b.createdAtEpoch) return a.createdAtEpoch < b.createdAtEpoch;
        return a.id < b.id;
    });
    return result;
}

fs::path PendingCaptureStore::photoFile(const PendingCapture& capture) const {
    return directory_ / capture.fileName.value_or(std::string());
}

}  // namespace quillory
