#include "vondi_common/storage/file_cache_service.h"

#include "engine/async/clock.h"
#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/box_store.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace vondi {

namespace {

struct CacheState {
    // Shared with the workers that open its boxes.
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<LazyBox> bytes;
    std::shared_ptr<Box> sizes;
    std::shared_ptr<Box> access;
    std::int64_t total = 0;
    std::int64_t maxBytes = FileCacheService::defaultMaxBytes;
    std::optional<std::int64_t> testMaxBytes;
    engine::Future<void> queue = engine::makeReadyFuture();
};

CacheState& state() {
    static CacheState* cache = new CacheState();
    return *cache;
}

std::int64_t nowMicros() { return engine::Clock::current().wallNowMicros(); }

engine::Future<void> swallowFailure(engine::Future<void> task) {
    try {
        co_await task;
    } catch (...) {
    }
}

engine::Future<void> runAfter(engine::Future<void> previous, std::function<void()> task) {
    co_await previous;
    task();
}

// Chains the task behind every earlier one; the queue's tail never fails, so
// one failing task cannot block the rest.
engine::Future<void> serialize(std::function<void()> task) {
    CacheState& cache = state();
    engine::Future<void> chained = runAfter(cache.queue, std::move(task));
    cache.queue = swallowFailure(chained);
    return chained;
}

// A stored size outside what put ever writes can only come from a damaged
// file; counted as 0 so the running total cannot overflow.
std::int64_t sizeFromBox(const BoxValue& value) {
    const auto* size = std::get_if<std::int64_t>(&value);
    if (!size || *size < 0 || *size > FileCacheService::maxEntryBytes) return 0;
    return *size;
}

std::int64_t storedSize(const CacheState& cache, const std::string& key) {
    const std::optional<BoxValue> value = cache.sizes->get(key);
    return value ? sizeFromBox(*value) : 0;
}

void removeEntry(CacheState& cache, const std::string& key) {
    cache.bytes->remove(key);
    cache.sizes->remove(key);
    cache.access->remove(key);
}

// The least recently accessed key: keys without an access time first, then
// the smallest time; ties go to the first key in key order.
std::string chooseVictim(const CacheState& cache) {
    std::optional<std::string> candidate;
    std::optional<std::int64_t> candidateTime;
    for (const auto& [key, size] : cache.sizes->entries()) {
        const std::optional<std::int64_t> time = cache.access->getInt(key);
        if (!candidate) {
            candidate = key;
            candidateTime = time;
        } else if (!time) {
            if (candidateTime && *candidateTime > 0) {
                candidate = key;
                candidateTime = time;
            }
        } else if (*time < candidateTime.value_or(0)) {
            candidate = key;
            candidateTime = time;
        }
    }
    return candidate.value_or(std::string());
}

void writeEntry(const std::string& key, const Bytes& bytes) {
    CacheState& cache = state();
    if (!FileCacheService::isOpen()) return;
    try {
        if (cache.sizes->containsKey(key)) {
            cache.total -= storedSize(cache, key);
            removeEntry(cache, key);
        }
        const auto length = static_cast<std::int64_t>(bytes.size());
        while (cache.total + length > cache.maxBytes && cache.sizes->length() > 0) {
            const std::string victim = chooseVictim(cache);
            const std::int64_t size = storedSize(cache, victim);
            removeEntry(cache, victim);
            cache.total -= size;
        }
        cache.bytes->put(key, bytes);
        cache.sizes->put(key, length);
        cache.access->put(key, nowMicros());
        cache.total += length;
    } catch (...) {
        // A failed write is dropped; the total is recomputed at the next start.
    }
}

void recordAccess(const std::string& key) {
    CacheState& cache = state();
    if (!FileCacheService::isOpen()) return;
    try {
        if (cache.sizes->containsKey(key)) cache.access->put(key, nowMicros());
    } catch (...) {
    }
}

// Creates the store directory and checks that it is this user's alone.
bool preparePrivateDirectory(const std::string& path) {
    try {
        createPrivateDirectory(path);
    } catch (const BoxStoreException& error) {
        logWarning("[FileCacheService] cannot create the cache directory; continuing with the file cache disabled",
                   Json{{"error", error.what()}});
        return false;
    }
    std::string problem;
    if (!isPrivateDirectory(path, &problem)) {
        logWarning("[FileCacheService] cache directory " + problem + "; continuing with the file cache disabled");
        return false;
    }
    return true;
}

std::string storeDirectory(const std::optional<std::string>& directory) {
    if (directory && !directory->empty()) return *directory;
    return FileCacheService::defaultDirectory();
}

void closeBoxes(CacheState& cache) {
    cache.bytes.reset();
    cache.sizes.reset();
    cache.access.reset();
    cache.store.reset();
    cache.total = 0;
}

}  // namespace

std::string FileCacheService::defaultDirectory() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
            home = env;
        } else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) {
            home = entry->pw_dir;
        }
        if (home.empty()) return {};
        base = home + "/.cache";
    }
    return base + "/quillory/file_cache";
}

engine::Future<void> FileCacheService::init(std::optional<std::string> directory) {
    CacheState& cache = state();
    closeBoxes(cache);
    cache.maxBytes = cache.testMaxBytes.value_or(defaultMaxBytes);

    const std::string path = storeDirectory(directory);
    if (path.empty()) {
        logWarning("[FileCacheService] no cache directory; continuing with the file cache disabled");
        co_return;
    }
    if (!preparePrivateDirectory(path)) co_return;

    if (lockedByAnotherInstance(path)) {
        logWarning(lockedWarning);
        co_return;
    }

    // The three databases open side by side, off the main loop.
    auto store = std::make_shared<BoxStore>(path);
    cache.store = store;
    auto bytes = engine::runOnWorker([store] { return store->openLazyBox(bytesBoxName); });
    auto sizes = engine::runOnWorker([store] { return store->openBox(sizeBoxName); });
    auto access = engine::runOnWorker([store] { return store->openBox(accessBoxName); });
    std::exception_ptr failure;
    std::shared_ptr<LazyBox> bytesBox;
    std::shared_ptr<Box> sizesBox, accessBox;
    try {
        bytesBox = co_await bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        sizesBox = co_await sizes;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        accessBox = co_await access;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // Closed or opened anew while the workers ran: what they opened goes with the old store.
    if (cache.store != store) co_return;
    if (failure) {
        closeBoxes(cache);
        std::rethrow_exception(failure);
    }
    cache.bytes = std::move(bytesBox);
    cache.sizes = std::move(sizesBox);
    cache.access = std::move(accessBox);

    std::int64_t total = 0;
    for (const auto& [key, value] : cache.sizes->entries()) total += sizeFromBox(value);
    cache.total = total;
}

bool FileCacheService::lockedByAnotherInstance(const std::optional<std::string>& directory) {
    if (!directory) return false;
    for (const char* box : {bytesBoxName, sizeBoxName, accessBoxName}) {
        if (isBoxLockHeld(*directory, box)) return true;
    }
    return false;
}

bool FileCacheService::isOpen() {
    const CacheState& cache = state();
    return cache.bytes && cache.bytes->isOpen() && cache.sizes && cache.sizes->isOpen() && cache.access &&
           cache.access->isOpen();
}

std::int64_t FileCacheService::count() { return isOpen() ? static_cast<std::int64_t>(state().sizes->length()) : 0; }

std::int64_t FileCacheService::totalBytes() { return state().total; }

engine::Future<void> FileCacheService::put(std::string key, Bytes bytes) {
    if (!isOpen()) co_return;
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (length > maxEntryBytes || length > state().maxBytes) co_return;
    auto shared = std::make_shared<Bytes>(std::move(bytes));
    std::function<void()> task = [key, shared] { writeEntry(key, *shared); };
    engine::Future<void> queued = serialize(std::move(task));
    co_await queued;
}

engine::Future<std::optional<Bytes>> FileCacheService::get(std::string key) {
    if (!isOpen()) co_return std::nullopt;
    std::optional<Bytes> bytes;
    try {
        bytes = state().bytes->getBytes(key);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!bytes) co_return std::nullopt;
    std::function<void()> task = [key] { recordAccess(key); };
    engine::unawaited(serialize(std::move(task)));
    co_return bytes;
}

void FileCacheService::resetForTesting() {
    CacheState& cache = state();
    closeBoxes(cache);
    cache.queue = engine::makeReadyFuture();
}

void FileCacheService::setMaxBytesForTesting(std::optional<std::int64_t> maxBytes) { state().testMaxBytes = maxBytes; }

bool isBoxLockHeld(const std::string& directory, const std::string& boxName) {
    if (directory.empty()) return false;
    const std::string path = directory + "/" + boxName + ".lock";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
    } else {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

}  // namespace vondi
