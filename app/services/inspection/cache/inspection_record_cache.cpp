/*
 * Keeps offline copies of records as files, with the disk work done on a worker. put and get chain
 * themselves behind last_, so operations on one cache run one after another in call order. Each
 * operation finds its directory and file name, hands plain copies of them to the worker, and turns
 * a failure into a logged warning. The cache must be owned by a shared pointer, since the
 * coroutines hold one across their waits.
 */
#include "app/services/inspection/cache/inspection_record_cache.h"

#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/box_store.h"
#include "vondi_common/utils/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quillory {

namespace {

bool keptAsIs(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
            return true;
        default:
            return false;
    }
}

// One hook for the whole process, shared by every cache and created on first use. An empty hook
// tests false and is skipped.
std::function<void(std::string_view)>& cacheStepHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

// The copy replaces the old one as a whole (synced temp file, rename, synced folder).
void writeCopy(const std::string& directory, const std::string& fileName, const std::string& text) {
    namespace fs = std::filesystem;
    vondi::createPrivateDirectory(directory);
    vondi::AtomicWriteOptions options;
    options.mode = 0600;
    options.syncDirectory = true;
    vondi::writeFileAtomically(fs::path(directory) / fileName, std::as_bytes(std::span(text.data(), text.size())),
                               options);
}

struct StoredCopy {
    std::string text;
    std::int64_t modifiedMicros = 0;
};

// None when there is no copy; a link or anything but a regular file is not one of ours.
std::optional<StoredCopy> readCopy(const std::string& directory, const std::string& fileName) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(directory) / fileName;
    // A symbolic link as the last path component makes the open fail, so it ends in the throw
    // below, not in "no copy".
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or folder is the normal case of a record not stored yet, so it gives none
        // without a warning.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw fs::filesystem_error("cannot open", path, std::error_code(errno, std::generic_category()));
    }
    StoredCopy copy;
    struct stat st {};
    // Type and time come from the open descriptor, not the path, so they describe the file being
    // read even if a writer renames a new copy into place meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw fs::filesystem_error("not a regular file", path, std::make_error_code(std::errc::invalid_argument));
    }
    // Microseconds since the epoch, with the rest of the nanoseconds cut off: 2 s and 1500 ns give
    // 2000001.
    copy.modifiedMicros = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    char buffer[1 << 15];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw fs::filesystem_error("cannot read", path, std::error_code(error, std::generic_category()));
        }
        if (n == 0) break;
        copy.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return copy;
}

// Call it inside a catch block, as it asks for the current exception's stack. The newline makes
// the result non-empty even for an empty what(), so callers can use an empty text to mean success.
std::string failureText(const std::exception& e) {
    std::string text = e.what();
    const std::string stack = engine::detail::stackTextForCurrentException();
    return text + "\n" + stack;
}

}  // namespace

InspectionRecordCache::InspectionRecordCache(DirectoryFn directory) : directoryFn_(std::move(directory)) {}

void InspectionRecordCache::setStepHook(std::function<void(std::string_view step)> hook) {
    cacheStepHook() = std::move(hook);
}

// Works on bytes, so "a/b" gives "a%2Fb.json" and a two-byte UTF-8 letter gives two escapes. An
// encoded slash keeps the id within one path component. The unsigned type matters: a negative char
// would index outside hex.
std::string InspectionRecordCache::fileNameFor(const std::string& recordId) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : recordId) {
        if (keptAsIs(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out + ".json";
}

// An empty answer is remembered too. If the function throws, nothing is stored and the next
// operation asks again.
const std::string& InspectionRecordCache::directory() {
    if (!directory_) directory_ = directoryFn_ ? directoryFn_() : std::string();
    return *directory_;
}

engine::Future<void> InspectionRecordCache::put(std::string recordId, vondi::Json record) {
    engine::Future<void> previous = last_ ? *last_ : engine::makeReadyFuture();
    // The JSON is turned into text now, before any waiting, so the worker needs no access to the
    // record.
    engine::Future<void> writing = writeAfter(std::move(previous), std::move(recordId), record.dump());
    last_ = writing;
    return writing;
}

engine::Future<std::optional<CachedInspectionRecord>> InspectionRecordCache::get(std::string recordId) {
    engine::Future<void> previous = last_ ? *last_ : engine::makeReadyFuture();
    auto reading = readAfter(std::move(previous), std::move(recordId));
    // last_ carries no value, so a separate future stands for the end of this read. It completes
    // whether or not a copy was found, and a put called right after waits for the read.
    engine::Completer<void> settled;
    reading.onComplete([settled] { settled.complete(); });
    last_ = settled.future();
    return reading;
}

engine::Future<void> InspectionRecordCache::writeAfter(engine::Future<void> previous, std::string recordId,
                                                       std::string text) {
    auto self = shared_from_this();
    co_await previous;  // never fails: every operation settles its own failure
    std::string failure;
    try {
        const std::string dir = directory();
        if (dir.empty()) throw std::runtime_error("no directory for offline copies");
        if (auto& hook = cacheStepHook()) hook("copy.writing");
        // The closure owns its values and touches no member of the cache, since it runs on another
        // thread. recordId stays here for the warning.
        co_await engine::runOnWorker(
            [dir, name = fileNameFor(recordId), text = std::move(text)] { writeCopy(dir, name, text); });
        if (auto& hook = cacheStepHook()) hook("copy.written");
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) vondi::logWarning("[InspectionCache] Could not keep record " + recordId + ": " + failure);
}

engine::Future<std::optional<CachedInspectionRecord>> InspectionRecordCache::readAfter(engine::Future<void> previous,
                                                                                       std::string recordId) {
    auto self = shared_from_this();
    co_await previous;
    std::string failure;
    try {
        const std::string dir = directory();
        // Without a directory a read is simply a miss, while a put logs a warning.
        if (dir.empty()) co_return std::nullopt;
        auto copy = co_await engine::runOnWorker([dir, name = fileNameFor(recordId)] { return readCopy(dir, name); });
        if (!copy) co_return std::nullopt;
        vondi::Json json = vondi::Json::parse(copy->text);
        // Text that parses but holds, say, an array ends in the same warning as broken JSON.
        if (!json.is_object()) throw std::runtime_error("the copy is not a JSON object");
        CachedInspectionRecord cached{vondi::InspectionRecord::fromJson(json),
                                      vondi::DateTime::fromMicrosecondsSinceEpoch(copy->modifiedMicros)};
        co_return cached;
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = "unknown error";
    }
    vondi::logWarning("[InspectionCache] Unreadable copy of record " + recordId + ": " + failure);
    co_return std::nullopt;
}

}  // namespace quillory
