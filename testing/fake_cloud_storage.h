#pragma once

// Loopback fakes of the identity pool (storage credentials) and of the
// object storage service, for tests and the developer's fake environment.
//
//   testing_support::FakeIdentity idp;                 // the user pool
//   testing_support::FakeIdentityPool pool(idp);       // logins: idp's ID tokens
//   testing_support::FakeStorage storage(pool);        // path-style buckets
//   storage.addBucket("quillory-test-files", "ap-southeast-2");
//   settings.identityPool.serviceUrl = pool.serviceUrl();  settings.endpoint = storage.endpoint();
//
// The pool hands out temporary credentials whose expiry follows
// engine::Clock; the storage fake accepts only requests signed with them
// (Authorization header or presigned query), checking the signature with
// its own Signature Version 4 code, written apart from the client's.

#include "engine/async/clock.h"
#include "testing/fake_backend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class FakeIdentity;
class FakeStore;

// Credentials the pool issued.
struct FakeIssuedCredentials {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string sessionToken;
    std::string identityId;
    std::string subject;      // the login's "sub"
    std::int64_t expiration;  // Unix seconds
};

class FakeIdentityPool {
public:
    static constexpr const char* identityPoolId = "eu-west-2:0f0e0d0c-0b0a-4900-8800-777766665555";
    // Gives the login token's subject, none when the token does not verify.
    using LoginVerifier = std::function<std::optional<std::string>(std::string_view token)>;

    FakeIdentityPool(std::string loginProvider, LoginVerifier verifier);
    // Logins are ID tokens of idp's user pool ("cognito-idp.<region>.amazonaws.com/<pool>"), checked by
    // idp, which must outlive the fake.
    explicit FakeIdentityPool(const FakeIdentity& idp, std::string userPoolRegion = "eu-west-2");
    ~FakeIdentityPool();
    FakeIdentityPool(const FakeIdentityPool&) = delete;
    FakeIdentityPool& operator=(const FakeIdentityPool&) = delete;

    // "http://127.0.0.1:<port>/"
    std::string serviceUrl() const;
    const std::string& loginProvider() const;
    // Lifetime of the credentials issued from now on (default one hour).
    void setCredentialLifetime(engine::Duration lifetime);
    // The next `count` calls of operation ("GetId", "GetCredentialsForIdentity") fail with the service's error.
    void injectError(std::string operation, std::string type, std::string message, int status = 400, int count = 1);
    // How many calls of operation arrived (all of them when empty).
    std::size_t callCount(std::string_view operation = {}) const;
    std::vector<FakeIssuedCredentials> issued() const;
    // The identity given to each login subject is kept in store (and found
    // there when it was given before), so a started-again service gives the
    // same identity, and with it the same storage folder.
    void keepIdentitiesIn(std::shared_ptr<FakeStore> store);
    std::optional<FakeIssuedCredentials> credentialsFor(std::string_view accessKeyId) const;

    FakeBackend& backend();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// One request the storage fake judged: its method, the object key and the
// outcome ("ok" or the error code it answered with).
struct FakeStorageCheck {
    std::string method;
    std::string bucket;
    std::string key;
    bool presigned = false;
    std::string outcome;
};

class FakeStorage {
public:
    // Accepts the credentials pool issued (pool must outlive the fake).
    explicit FakeStorage(const FakeIdentityPool& pool);
    ~FakeStorage();
    FakeStorage(const FakeStorage&) = delete;
    FakeStorage& operator=(const FakeStorage&) = delete;

    // The base address buckets are paths under: "http://127.0.0.1:<port>".
    std::string endpoint() const;
    // A bucket and the region its requests must be signed for.
    void addBucket(std::string name, std::string region);
    void putObject(const std::string& bucket, const std::string& key, std::string bytes,
                   std::string contentType = "application/octet-stream");
    // An object whose bytes make() gives at its first read (a request or object()),
    // for seeded pictures most runs never fetch.
    void putObjectMadeOnRead(const std::string& bucket, const std::string& key, std::function<std::string()> make,
                             std::string contentType);
    std::optional<std::string> object(const std::string& bucket, const std::string& key) const;
    std::optional<std::string> contentTypeOf(const std::string& bucket, const std::string& key) const;
    std::vector<FakeStorageCheck> checks() const;

    // Upload faults, for signed PUTs that pass every check.
    // While held, a PUT gets no answer (outcome "held"); its object exists
    // once releaseHeldUploads answers it with 200.
    void holdUploads(bool hold);
    std::size_t heldUploadCount() const;
    void releaseHeldUploads();
    // The next count PUTs are answered with status and the storage error code.
    void failUploads(int status, std::string code, int count = 1);
    // Read faults, for signed GETs that pass every check: stall sends the
    // first kilobyte and then nothing more; corrupt sends bytes that are no PDF.
    struct ReadFaults {
        bool stall = false;
        bool corrupt = false;
    };
    void setReadFaults(ReadFaults faults);
    // Reads of this one object stall after its first kilobyte, whatever the faults.
    void stallReadsOf(const std::string& bucket, const std::string& key);

    // PUTs that were stored, in order (keys).
    std::vector<std::string> storedKeys() const;

    // Keeps the objects in store from now on: those it holds already are
    // served, and every object stored later is written to it as well.
    void keepObjectsIn(std::shared_ptr<FakeStore> store);

    FakeBackend& backend();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The fake's own Signature Version 4, over a request as it arrived.
namespace fake_sigv4 {

struct Signed {
    std::string canonicalRequest;
    std::string stringToSign;
    std::string signature;
};

// rawPath and rawQuery as sent (X-Amz-Signature in the query is left out);
// signedHeaders "host;range;…"; scope "20130524/us-east-1/s3/aws4_request".
Signed sign(std::string_view secretKey, std::string_view method, std::string_view rawPath, std::string_view rawQuery,
            const Headers& headers, std::string_view signedHeaders, std::string_view payloadHash,
            std::string_view amzDate, std::string_view scope);

}  // namespace fake_sigv4

}  // namespace testing_support
