/*
 * Keeps the process-wide storage client and supplies the behaviour used when a client is absent or
 * implements only part of the interface. Callers get the installed client, or one shared
 * substitute whose calls return failed futures, so they never receive null and meet the error
 * where they await. The base class builds presignedGet on presignedGetUrl and refuses uploads from
 * a file.
 */
#include "vondi_common/providers/storage_client.h"

namespace vondi {

namespace {

// presignedGet needs no override: the base version awaits presignedGetUrl, so the same
// StorageClientMissing comes through.
class MissingStorageClient : public StorageClient {
public:
    engine::Future<void> uploadData(std::string, std::vector<std::uint8_t>, std::string) override {
        return engine::makeErrorFuture<void>(StorageClientMissing());
    }
    engine::Future<void> uploadFile(std::string, std::string, std::string, engine::AbortSignal) override {
        return engine::makeErrorFuture<void>(StorageClientMissing());
    }
    engine::Future<std::vector<std::uint8_t>> downloadData(std::string, std::optional<StorageBucket>) override {
        return engine::makeErrorFuture<std::vector<std::uint8_t>>(StorageClientMissing());
    }
    engine::Future<std::string> presignedGetUrl(std::string, std::optional<StorageBucket>,
                                                engine::Duration) override {
        return engine::makeErrorFuture<std::string>(StorageClientMissing());
    }
};

// A function-local static is created on first use, so it is ready even when called during another
// file's static initialisation.
std::shared_ptr<StorageClient>& installedStorageClient() {
    static std::shared_ptr<StorageClient> client;
    return client;
}

}  // namespace

engine::Future<void> StorageClient::uploadFile(std::string, std::string, std::string, engine::AbortSignal) {
    return engine::makeErrorFuture<void>(std::logic_error("This storage client cannot upload from a file"));
}

engine::Future<PresignedUrl> StorageClient::presignedGet(std::string path, std::optional<StorageBucket> bucket,
                                                         engine::Duration expiresIn) {
    // Read before the await, so time spent signing never makes the expiry too late. Starting at
    // 1,000,000 with 60 seconds gives 61,000,000, even if signing takes two seconds.
    const std::int64_t signedAt = engine::Clock::current().wallNowMicros();
    std::string url = co_await presignedGetUrl(std::move(path), std::move(bucket), expiresIn);
    co_return PresignedUrl{std::move(url),
                           signedAt + std::chrono::duration_cast<std::chrono::microseconds>(expiresIn).count()};
}

std::shared_ptr<StorageClient> StorageClient::instance() {
    static const std::shared_ptr<StorageClient> missing = std::make_shared<MissingStorageClient>();
    const auto& client = installedStorageClient();
    // Returned as a shared owner, so a caller's client stays alive if another is installed
    // meanwhile.
    return client ? client : missing;
}

void StorageClient::setInstance(std::shared_ptr<StorageClient> client) { installedStorageClient() = std::move(client); }

}  // namespace vondi
