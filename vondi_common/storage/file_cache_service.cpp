#include "vondi_common/storage/file_cache_service.h"

#include "engine/async/clock.h"
#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/box_store.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace vondi {

namespace {

// The boxes a started init's workers open, each in its own slot; read once all
// three are done.
struct Opening {
    std::shared_ptr<BoxStore> store;
    std::mutex mutex;
    std::condition_variable finished;
    int remaining = 3;
    std::shared_ptr<LazyBox> bytes;
    std::shared_ptr<Box> sizes;
    std::shared_ptr<Box> access;
    std::exception_ptr failures[3];
    // Main thread only: taken into the cache, and the failure it then had.
    bool settled = false;
    std::exception_ptr failure;
};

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
    // The started init's boxes until they are taken in, and the init itself (never
    // fails), which get and put wait for.
    std::shared_ptr<Opening> opening;
    engine::Future<void> started = engine::makeReadyFuture();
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
    cache.opening.reset();
    cache.bytes.reset();
    cache.sizes.reset();
    cache.access.reset();
    cache.store.reset();
    cache.total = 0;
}

// Opens one box on a worker into its slot; the future never fails.
template <typename Open>
engine::Future<void> openOnWorker(std::shared_ptr<Opening> opening, int slot, Open open) {
    return engine::runOnWorker([opening = std::move(opening), slot, open] {
        std::exception_ptr failure;
        try {
            open(*opening);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(opening->mutex);
        opening->failures[slot] = failure;
        if (--opening->remaining == 0) opening->finished.notify_all();
    });
}

// Takes the started init's boxes in, waiting for its workers when they are not
// done yet: no reader sees the cache closed while it is being opened. A box
// that failed (the first in box order) leaves the cache closed.
void settleOpening(CacheState& cache) {
    std::shared_ptr<Opening> opening = std::exchange(cache.opening, nullptr);
    if (!opening) return;
    {
        std::unique_lock<std::mutex> lock(opening->mutex);
        opening->finished.wait(lock, [&] { return opening->remaining == 0; });
    }
    opening->settled = true;
    for (const std::exception_ptr& failure : opening->failures) {
        if (failure && !opening->failure) opening->failure = failure;
    }
    if (opening->failure) {
        // The boxes that did open let go of their locks now.
        opening->bytes.reset();
        opening->sizes.reset();
        opening->access.reset();
        closeBoxes(cache);
        return;
    }
    cache.bytes = std::move(opening->bytes);
    cache.sizes = std::move(opening->sizes);
    cache.access = std::move(opening->access);
    std::int64_t total = 0;
    for (const auto& [key, value] : cache.sizes->entries()) total += sizeFromBox(value);
    cache.total = total;
}

engine::Future<void> openCache(std::optional<std::string> directory);

bool lockedByAnotherInstance(const std::string& directory) {
    for (const char* box : {FileCacheService::bytesBoxName, FileCacheService::sizeBoxName,
                            FileCacheService::accessBoxName}) {
        if (isBoxLockHeld(directory, box)) return true;
    }
    return false;
}

// Waits for the started init, and for one started while waiting.
engine::Future<void> untilStarted() {
    for (;;) {
        engine::Future<void> started = state().started;
        if (started.isDone()) co_return;
        co_await started;
    }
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
    engine::Future<void> opened = openCache(std::move(directory));
    state().started = swallowFailure(opened);
    return opened;
}

namespace {

engine::Future<void> openCache(std::optional<std::string> directory) {
    CacheState& cache = state();
    closeBoxes(cache);
    cache.maxBytes = cache.testMaxBytes.value_or(FileCacheService::defaultMaxBytes);

    const std::string path = storeDirectory(directory);
    if (path.empty()) {
        logWarning("[FileCacheService] no cache directory; continuing with the file cache disabled");
        co_return;
    }
    if (!preparePrivateDirectory(path)) co_return;

    if (lockedByAnotherInstance(path)) {
        logWarning(FileCacheService::lockedWarning);
        co_return;
    }

    // The three databases open side by side, off the main loop.
    auto store = std::make_shared<BoxStore>(path);
    cache.store = store;
    auto opening = std::make_shared<Opening>();
    opening->store = store;
    cache.opening = opening;
    auto bytes = openOnWorker(opening, 0, [](Opening& o) {
        auto box = o.store->openLazyBox(FileCacheService::bytesBoxName);
        std::lock_guard<std::mutex> lock(o.mutex);
        o.bytes = std::move(box);
    });
    auto sizes = openOnWorker(opening, 1, [](Opening& o) {
        auto box = o.store->openBox(FileCacheService::sizeBoxName);
        std::lock_guard<std::mutex> lock(o.mutex);
        o.sizes = std::move(box);
    });
    auto access = openOnWorker(opening, 2, [](Opening& o) {
        auto box = o.store->openBox(FileCacheService::accessBoxName);
        std::lock_guard<std::mutex> lock(o.mutex);
        o.access = std::move(box);
    });
    co_await bytes;
    co_await sizes;
    co_await access;
    // A reader may have taken the boxes in already.
    if (cache.opening == opening) settleOpening(cache);
    // Closed or opened anew while the workers ran: what they opened goes with the old store.
    if (!opening->settled) co_return;
    if (opening->failure) std::rethrow_exception(opening->failure);
}

}  // namespace

bool FileCacheService::isOpen() {
    CacheState& cache = state();
    settleOpening(cache);
    return cache.bytes && cache.bytes->isOpen() && cache.sizes && cache.sizes->isOpen() && cache.access &&
           cache.access->isOpen();
}

std::int64_t FileCacheService::count() { return isOpen() ? static_cast<std::int64_t>(state().sizes->length()) : 0; }

std::int64_t FileCacheService::totalBytes() {
    settleOpening(state());
    return state().total;
}

engine::Future<void> FileCacheService::put(std::string key, Bytes bytes) {
    co_await untilStarted();
    if (!isOpen()) co_return;
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (length > maxEntryBytes || length > state().maxBytes) co_return;
    auto shared = std::make_shared<Bytes>(std::move(bytes));
    std::function<void()> task = [key, shared] { writeEntry(key, *shared); };
    engine::Future<void> queued = serialize(std::move(task));
    co_await queued;
}

engine::Future<std::optional<Bytes>> FileCacheService::get(std::string key) {
    co_await untilStarted();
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
    cache.started = engine::makeReadyFuture();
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
