/*
 * Stores, fetches and presigns objects in the storage service, with Signature Version 4 on the
 * identity pool's temporary credentials. A call first turns key and bucket into a Target, so an
 * unusable name is refused before credentials are asked for. Impl::send then fetches credentials,
 * hashes the body, signs and transmits, while Impl::presign stops at a signed address. Both take
 * host and path from the same Target, because the signature holds only while the signed text
 * equals the sent text. Calls hold the shared Impl, so one still running does not depend on the
 * client object.
 */
#include "vondi_common/storage/cloud_storage_client.h"

#include "engine/async/clock.h"
#include "engine/async/worker.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/storage/signature_v4.h"
#include "vondi_common/storage/storage_wire.h"
#include "vondi_common/utils/sha256.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <optional>
#include <stdexcept>
#include <string>

namespace vondi {

namespace {

constexpr std::string_view service = "s3";
// Applies to the requests send() makes, uploads and downloads alike; presigning sends nothing to
// the storage service.
constexpr engine::Duration transferLimit = std::chrono::seconds(300);
// Counted on the raw key in bytes, before percent-encoding lengthens it.
constexpr std::size_t maxKeyBytes = 1024;
// A body this large is hashed on a worker: a megabyte hashes in about a millisecond.
constexpr std::size_t hashOffLoopBytes = std::size_t{1} << 20;

bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Bucket names become host labels: 3-63 of a-z 0-9 . -, starting and ending alphanumeric.
void requireBucketName(const std::string& name) {
    // The length test comes first so that front() and back() are not reached for an empty name,
    // where they would be undefined.
    bool ok = name.size() >= 3 && name.size() <= 63 && isLowerAlnum(name.front()) && isLowerAlnum(name.back());
    for (char c : name) ok = ok && (isLowerAlnum(c) || c == '.' || c == '-');
    if (!ok) throw std::invalid_argument("Not a storage bucket name: \"" + name + "\"");
}

// The region is spliced into the host name, so a character such as "/" or "@" could turn the
// request to another host. "eu-west-1" passes, "EU" does not.
void requireRegion(const std::string& region) {
    bool ok = !region.empty() && region.size() <= 32;
    for (char c : region) ok = ok && (isLowerAlnum(c) || c == '-');
    if (!ok) throw std::invalid_argument("Not a storage region: \"" + region + "\"");
}

// The HTTP layer resolves "." and ".." segments, which would address another object.
void requireKey(const std::string& key) {
    if (key.empty() || key.size() > maxKeyBytes) throw std::invalid_argument("An object key is 1 to 1024 bytes");
    std::size_t start = 0;
    // With "<=" the empty segment after a trailing slash is visited too, and the loop still ends:
    // the last segment sets start to size + 1. For "a/../b" the second round covers bytes 2 to 4,
    // finds ".." and throws.
    while (start <= key.size()) {
        const auto end = std::min(key.find('/', start), key.size());
        const std::string_view segment(key.data() + start, end - start);
        // Whole segments are compared, so names that merely contain dots, such as "a/..b", pass.
        if (segment == "." || segment == "..") {
            throw std::invalid_argument("An object key cannot hold \".\" or \"..\" segments");
        }
        start = end + 1;
    }
}

// The HTTP layer writes the content type into the request head unchecked: a
// line break there would add headers of the caller's choosing.
void requireContentType(const std::string& type) {
    for (const char c : type) {
        // Where char is signed, a byte from 0x80 up is negative and would count as a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            throw std::invalid_argument("A content type cannot hold control characters");
        }
    }
}

struct Endpoint {
    std::string scheme;
    std::string host;  // as the Host header carries it (port when not the default)
    std::string basePath;
};

Endpoint parseEndpoint(const std::string& url) {
    if (!identity::isAllowedIdentityUrl(url)) {
        throw std::invalid_argument("The storage address must be https (plain http only to loopback)");
    }
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    Endpoint out;
    out.scheme = g_uri_get_scheme(uri);
    std::string host = g_uri_get_host(uri);
    // GLib returns an IPv6 host without its brackets; they are needed again before a port can
    // follow, so "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    const int port = g_uri_get_port(uri);
    const int standard = out.scheme == "https" ? 443 : 80;
    out.host = port > 0 && port != standard ? host + ":" + std::to_string(port) : host;
    // Trailing slashes are cut below because target() adds its own "/" before the bucket; a bare
    // "/" ends up empty.
    out.basePath = g_uri_get_path(uri);
    // The getters return strings the GUri owns, so it is released after they have been copied.
    g_uri_unref(uri);
    while (!out.basePath.empty() && out.basePath.back() == '/') out.basePath.pop_back();
    return out;
}

std::string bodyText(const Bytes& body) { return {reinterpret_cast<const char*>(body.data()), body.size()}; }

// The file's SHA-256 in hex, read in pieces (worker thread).
std::string fileSha256Hex(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    // 64 KiB at a time, so memory use does not grow with the file.
    std::vector<unsigned char> buffer(1 << 16);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) g_checksum_update(checksum, buffer.data(), n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
    // before the file is closed. The throw waits until the checksum is freed as well.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // The text belongs to the checksum, so it is copied before the free below.
    std::string hex = g_checksum_get_string(checksum);
    g_checksum_free(checksum);
    if (failed) throw std::runtime_error("Cannot read " + path);
    return hex;
}

}  // namespace

CloudStorageSettings CloudStorageSettings::fromConfiguration(const IdentityConfiguration& configuration) {
    CloudStorageSettings out;
    out.identityPool.serviceUrl = configuration.pools.identityPoolServiceUrl;
    out.identityPool.identityPoolId = configuration.pools.identityPoolId;
    // The provider name uses the user pool's region, which is configured apart from the bucket's
    // region below.
    out.identityPool.loginProvider =
        "cognito-idp." + configuration.pools.region + ".amazonaws.com/" + configuration.pools.userPoolId;
    out.bucket = configuration.storageBucket;
    out.region = configuration.storage.region;
    out.endpoint = configuration.storage.endpoint;
    return out;
}

struct CloudStorageClient::Impl : std::enable_shared_from_this<CloudStorageClient::Impl> {
    struct Target {
        std::string url;
        std::string host;
        std::string path;  // as sent
        std::string region;
    };

    CloudStorageSettings settings;
    // Set when the settings name an endpoint; target() then puts the bucket in the path instead of
    // the host name.
    std::optional<Endpoint> endpoint;
    std::shared_ptr<IdentityPoolCredentials> credentials;
    http_io::Session http = http_io::createPlatformClient();

    // Checks the names and builds the address, without any I/O. Throws std::invalid_argument.
    Target target(const std::string& key, const std::optional<StorageBucket>& bucket) const {
        requireKey(key);
        const std::string name = bucket ? bucket->name : settings.bucket;
        // A given bucket replaces name and region together: an empty region in it is refused, not
        // filled from the settings.
        const std::string region = bucket ? bucket->region : settings.region;
        requireBucketName(name);
        requireRegion(region);
        // Encoded once, and the same text is used for signing and for the URL. Encoding it again
        // on either side would make the signatures differ.
        const std::string encodedKey = sigv4::uriEncode(key, true);
        Target out;
        out.region = region;
        std::string scheme = "https";
        if (endpoint) {
            scheme = endpoint->scheme;
            out.host = endpoint->host;
            // With base path "/store", bucket "media" and key "b.jpg" the path is
            // "/store/media/b.jpg".
            out.path = endpoint->basePath + "/" + name + "/" + encodedKey;
        } else if (name.find('.') != std::string::npos) {
            // A dotted name is no single host label under the service's certificate.
            out.host = "s3." + region + ".amazonaws.com";
            out.path = "/" + name + "/" + encodedKey;
        } else {
            // Bucket "media" in "eu-west-1" gives "media.s3.eu-west-1.amazonaws.com", and the path
            // holds just the key.
            out.host = name + ".s3." + region + ".amazonaws.com";
            out.path = "/" + encodedKey;
        }
        out.url = scheme + "://" + out.host + out.path;
        return out;
    }

    // A body streamed from a file whose SHA-256 (hex) is already known.
    struct FileBody {
        std::string path;
        std::string sha256Hex;
    };

    // Signs and sends one request; the reply's status has been checked.
    engine::Future<http_io::Reply> send(std::string method, Target where, std::optional<Bytes> body,
                                        std::string contentType, std::optional<FileBody> file = std::nullopt,
                                        engine::AbortSignal abort = {},
                                        std::size_t maxReplyBytes = http_io::maxRecordReplyBytes) {
        // The members are used again after suspensions, so the coroutine holds its own reference
        // to the Impl.
        auto keep = shared_from_this();
        // Held once: signed, then handed to the HTTP layer without a copy.
        const SharedBytes held = body ? shareBytes(std::move(*body)) : nullptr;
        // Moving out of the optional leaves it engaged with an emptied vector; from here on, held
        // alone tells whether there is a body.
        body.reset();
        const sigv4::Credentials key = co_await credentials->current();
        // The credentials call is not given the signal, so an abort during that wait is noticed
        // here.
        abort.throwIfAborted();
        std::string payloadHash;
        if (file) {
            payloadHash = file->sha256Hex;
        } else if (held && held->size() >= hashOffLoopBytes) {
            // The lambda shares ownership of the bytes, so they stay valid on the worker whatever
            // becomes of this coroutine.
            payloadHash = co_await engine::runOnWorker([held] { return sha256Hex(*held); });
            abort.throwIfAborted();
        } else {
            // A request without a body is signed over the hash of zero bytes.
            payloadHash = held ? sha256Hex(*held) : sha256Hex({});
        }
        // Read after the waits for credentials and hashing, so they do not use up the time the
        // signature is accepted. The one text serves both the header and the signature.
        const std::string date = sigv4::amzDate(engine::Clock::current().wallNowMicros() / 1000000);
        sigv4::Request toSign;
        toSign.method = method;
        toSign.canonicalUri = where.path;
        toSign.payloadHash = std::move(payloadHash);
        // The local hash was moved from just above, so the header reads it from toSign.
        toSign.headers = {{"Host", where.host},
                          {"x-amz-content-sha256", toSign.payloadHash},
                          {"x-amz-date", date},
                          {"x-amz-security-token", key.sessionToken}};
        if (held || file) toSign.headers.emplace_back("Content-Type", contentType);

        http_io::Request request;
        request.method = method;
        request.url = where.url;
        // Copied before Authorization is added, since the signature cannot cover itself. A header
        // that must be signed belongs in toSign.headers, above this point.
        request.headers = toSign.headers;
        request.headers.emplace_back("Authorization",
                                     sigv4::authorizationHeader(key, toSign, date, where.region, service));
        http_io::Options options;
        if (held) {
            options.sharedBody = held;
            request.bodyContentType = contentType;
        } else if (file) {
            request.bodyContentType = contentType;
        }
        options.timeout = transferLimit;
        options.abort = abort;
        if (file) options.bodyFile = file->path;
        options.maxBodyBytes = maxReplyBytes;
        const http_io::Reply reply = co_await http_io::send(http, std::move(request), std::move(options));
        storage_wire::checkStorageReply(reply.status, bodyText(reply.body));
        co_return reply;
    }

    engine::Future<PresignedUrl> presign(Target where, engine::Duration expiresIn) {
        auto keep = shared_from_this();
        // The cast drops fractions of a second: 1.9 s signs as 1, and 999 ms becomes 0 and is
        // refused.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(expiresIn).count();
        if (seconds < 1 || seconds > sigv4::maxPresignSeconds) {
            throw std::invalid_argument("A presigned address is valid for one second to seven days");
        }
        const sigv4::Credentials key = co_await credentials->current();
        const std::int64_t signedAt = engine::Clock::current().wallNowMicros() / 1000000;
        const std::string date = sigv4::amzDate(signedAt);
        sigv4::Request toSign;
        toSign.method = "GET";
        toSign.canonicalUri = where.path;
        // Host is the one header signed, so a plain GET of the address works without special
        // headers.
        toSign.headers = {{"host", where.host}};
        // The address dies with the temporary keys it was signed with, however long it says it lives.
        std::int64_t diesAt = signedAt + seconds;
        // Both sides are in seconds; an expiration of 0 or less sets no bound. Signed at 1000 for
        // 3600 s with keys ending at 2800, the result says 2800 (in microseconds), while the query
        // still carries 3600.
        if (key.expiration > 0) diesAt = std::min(diesAt, key.expiration);
        co_return PresignedUrl{
            where.url + "?" + sigv4::presignedQuery(key, std::move(toSign), date, where.region, service, seconds),
            diesAt * 1000000};
    }
};

std::shared_ptr<CloudStorageClient> CloudStorageClient::create(CloudStorageSettings settings) {
    requireBucketName(settings.bucket);
    requireRegion(settings.region);
    // The constructor is private, so std::make_shared cannot reach it.
    auto client = std::shared_ptr<CloudStorageClient>(new CloudStorageClient(std::move(settings)));
    return client;
}

CloudStorageClient::CloudStorageClient(CloudStorageSettings settings)
    : impl_(std::make_shared<Impl>()), settings_(std::move(settings)) {
    // Reads the member, because the parameter has already been moved from.
    impl_->settings = settings_;
    if (!settings_.endpoint.empty()) impl_->endpoint = parseEndpoint(settings_.endpoint);
    impl_->credentials = IdentityPoolCredentials::create(settings_.identityPool);
}

// Drops the client's own reference to the Impl; calls still running hold theirs.
CloudStorageClient::~CloudStorageClient() = default;

engine::Future<void> CloudStorageClient::uploadData(std::string path, std::vector<std::uint8_t> bytes,
                                                    std::string contentType) {
    auto impl = impl_;
    auto where = impl->target(path, std::nullopt);
    requireContentType(contentType);
    if (contentType.empty()) contentType = "application/octet-stream";
    // Empty bytes still count as a body: the optional is set, so Content-Type is signed and an
    // empty object is written.
    co_await impl->send("PUT", std::move(where), std::move(bytes), std::move(contentType));
}

engine::Future<void> CloudStorageClient::uploadFile(std::string path, std::string filePath, std::string contentType,
                                                    engine::AbortSignal abort) {
    auto impl = impl_;
    auto where = impl->target(path, std::nullopt);
    requireContentType(contentType);
    if (contentType.empty()) contentType = "application/octet-stream";
    abort.throwIfAborted();
    std::string hash = co_await engine::runOnWorker([filePath] { return fileSha256Hex(filePath); });
    // The hashing worker does not see the signal and reads the file to its end; an abort meanwhile
    // takes effect here, before the upload starts.
    abort.throwIfAborted();
    co_await impl->send("PUT", std::move(where), std::nullopt, std::move(contentType),
                        Impl::FileBody{std::move(filePath), std::move(hash)}, abort);
}

engine::Future<std::vector<std::uint8_t>> CloudStorageClient::downloadData(std::string path,
                                                                           std::optional<StorageBucket> bucket) {
    auto impl = impl_;
    auto where = impl->target(path, bucket);
    // Passes the reply limit for files in place of the record limit send() defaults to, and an
    // empty signal, so a download cannot be aborted by the caller.
    http_io::Reply reply =
        co_await impl->send("GET", std::move(where), std::nullopt, {}, std::nullopt, {}, http_io::maxFileReplyBytes);
    // A member of a local is not moved implicitly; without std::move the whole download would be
    // copied.
    co_return std::move(reply.body);
}

engine::Future<std::string> CloudStorageClient::presignedGetUrl(std::string path, std::optional<StorageBucket> bucket,
                                                                engine::Duration expiresIn) {
    auto impl = impl_;
    auto where = impl->target(path, bucket);
    // The moment the address dies is dropped here; a caller that keeps addresses for reuse gets it
    // from presignedGet.
    PresignedUrl presigned = co_await impl->presign(std::move(where), expiresIn);
    co_return std::move(presigned.url);
}

engine::Future<PresignedUrl> CloudStorageClient::presignedGet(std::string path, std::optional<StorageBucket> bucket,
                                                              engine::Duration expiresIn) {
    auto impl = impl_;
    auto where = impl->target(path, bucket);
    PresignedUrl presigned = co_await impl->presign(std::move(where), expiresIn);
    co_return presigned;
}

std::shared_ptr<StorageClient> makeCloudStorageClient(const IdentityConfiguration& configuration) {
    // Throws std::invalid_argument, through create(), when the configured bucket, region or
    // endpoint is unusable.
    return CloudStorageClient::create(CloudStorageSettings::fromConfiguration(configuration));
}

}  // namespace vondi
