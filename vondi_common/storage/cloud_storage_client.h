#pragma once

// The storage client the program installs (StorageClient::setInstance): the
// object storage service over HTTPS with Signature Version 4, on credentials
// the identity pool gives the signed-in user. Object keys are used as given.
// Failures: SignedOutException before anything is sent when nobody is signed
// in; IdentityException from the identity pool; StorageServiceException with
// the storage service's code; std::invalid_argument for a key, bucket or
// region that cannot be addressed, or a content type with control characters;
// transport errors as the HTTP layer gives them.

#include "vondi_common/config/config.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/identity_pool_credentials.h"

#include <memory>
#include <string>

namespace vondi {

struct CloudStorageSettings {
    IdentityPoolSettings identityPool;
    // The default bucket and the region of the client.
    std::string bucket;
    std::string region;
    // Empty: "https://<bucket>.s3.<region>.amazonaws.com"; otherwise the base
    // address buckets are paths under (https, plain http only to loopback).
    std::string endpoint;

    static CloudStorageSettings fromConfiguration(const IdentityConfiguration& configuration);
};

class CloudStorageClient : public StorageClient {
public:
    // Throws std::invalid_argument for an address that is neither https nor
    // http to loopback, or an unusable default bucket or region.
    static std::shared_ptr<CloudStorageClient> create(CloudStorageSettings settings);
    ~CloudStorageClient() override;

    // A PUT signed over the body's SHA-256, Content-Type as given.
    engine::Future<void> uploadData(std::string path, std::vector<std::uint8_t> bytes,
                                    std::string contentType) override;
    // The same PUT with the body read from the file: its SHA-256 is computed
    // off the UI thread, then the file is streamed. The file must not change
    // meanwhile (the signature covers its hash).
    engine::Future<void> uploadFile(std::string path, std::string filePath, std::string contentType,
                                    engine::AbortSignal abort) override;
    engine::Future<std::vector<std::uint8_t>> downloadData(std::string path,
                                                           std::optional<StorageBucket> bucket) override;
    // The query-string form, signed at engine::Clock's time, with the session token.
    engine::Future<std::string> presignedGetUrl(std::string path, std::optional<StorageBucket> bucket,
                                                engine::Duration expiresIn) override;
    // Dies at the earlier of its own expiry and the end of the identity pool's credentials.
    engine::Future<PresignedUrl> presignedGet(std::string path, std::optional<StorageBucket> bucket,
                                              engine::Duration expiresIn) override;

    const CloudStorageSettings& settings() const { return settings_; }

private:
    struct Impl;
    explicit CloudStorageClient(CloudStorageSettings settings);
    std::shared_ptr<Impl> impl_;
    CloudStorageSettings settings_;
};

// The storage client of an identity document (Config::identityConfiguration()
// for the selected environment).
std::shared_ptr<StorageClient> makeCloudStorageClient(const IdentityConfiguration& configuration);

}  // namespace vondi
