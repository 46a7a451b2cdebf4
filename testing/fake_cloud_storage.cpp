/*
 * Runs two in-process HTTP fakes for tests: one hands out temporary credentials for a login, the
 * other stores objects and accepts only requests signed with those credentials. A client calls
 * GetId, then GetCredentialsForIdentity; the pool records each credential it issues. For each
 * object request the storage looks the access key up in that pool, recomputes the Signature
 * Version 4 signature from the logged request and compares it with the one sent, so the pool must
 * outlive the storage. Outcomes are logged as checks, and tests can inject errors, hold uploads or
 * stall reads. A FakeStore, when attached, keeps identities and objects beyond the life of either
 * fake.
 */
#include "testing/fake_cloud_storage.h"

#include "testing/fake_store.h"

#include "testing/range_reply.h"

#include "testing/fake_identity.h"
#include "vondi_common/utils/json.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace testing_support {

using vondi::Json;

namespace fake_sigv4 {

namespace {

std::string hexBytes(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] / 16];
        out += digits[data[i] % 16];
    }
    return out;
}

// Hex digest of data in lowercase, the form in which the string to sign carries the hash of the
// canonical request.
std::string sha256Hex(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, out, &length);
    EVP_MD_CTX_free(ctx);
    return hexBytes(out, length);
}

// HMAC through the provider interface (EVP_MAC).
std::string hmac(std::string_view key, std::string_view data) {
    // The result is raw bytes, not hex, because sign() feeds each MAC in as the key of the next.
    EVP_MAC* algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(algorithm);
    // A writable array, since the OSSL_PARAM constructor takes a non-const char pointer; the size
    // 0 passed with it makes OpenSSL measure the string itself.
    char digestName[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0), OSSL_PARAM_END};
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    const bool ok = EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) == 1 &&
                    EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
                    EVP_MAC_final(ctx, out, &length, sizeof out) == 1;
    // Both objects are freed before the check below throws, so a failed MAC leaks nothing.
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(algorithm);
    if (!ok) throw std::runtime_error("fake storage: HMAC failed");
    return std::string(reinterpret_cast<char*>(out), length);
}

// Returns -1 for a character that is no hex digit, which unescape() uses to tell a real escape
// from a stray percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A broken escape stays as it is: the signature then simply does not match.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist inside the text: "%2F" becomes "/", while "%2" at the end or
        // "%zz" is copied unchanged. A plus sign is not turned into a blank.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Percent-encodes everything outside the unreserved set, slash included, with uppercase digits:
// "/" is 0x2F, so its halves 2 and 15 give "%2F". The uppercase matters, because the result goes
// into the text that is hashed.
std::string escape(std::string_view text) {
    std::string out;
    // The loop variable is unsigned because std::isalnum is undefined for negative values, which
    // bytes above 127 would be with a signed char.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Keeps empty pieces, so the result has at least one element: "a;;b" gives "a", "" and "b", and an
// empty text gives one empty string.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// Trims the value and turns each inner run of blanks and tabs into one blank, as canonical headers
// require: "  a \t b " becomes "a b".
std::string collapsed(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// Builds the canonical request, the string to sign and the signature from the parts of a request
// as they were sent. All three are returned, so a mismatch can be traced to the step where the two
// sides diverge. rawPath is used as it stands; only the query is normalised.
Signed sign(std::string_view secretKey, std::string_view method, std::string_view rawPath, std::string_view rawQuery,
            const Headers& headers, std::string_view signedHeaders, std::string_view payloadHash,
            std::string_view amzDate, std::string_view scope) {
    std::vector<std::pair<std::string, std::string>> params;
    // Without this test split() would yield one empty item, and the canonical query would become
    // "=" instead of staying empty.
    if (!rawQuery.empty()) {
        for (const std::string& item : split(rawQuery, '&')) {
            const auto equals = item.find('=');
            // Decoding and encoding again brings different spellings to one form: "%7e" and "~"
            // both end as "~", and "%2f" becomes "%2F". An item without an equals sign gets an
            // empty value.
            std::string name = unescape(item.substr(0, equals));
            std::string value = equals == std::string::npos ? std::string() : unescape(item.substr(equals + 1));
            // The signature of a presigned URL cannot cover itself, so it is left out; the other
            // query parameters are all signed.
            if (name == "X-Amz-Signature") continue;
            params.emplace_back(escape(name), escape(value));
        }
    }
    // Sorted after encoding, by name and then by value, so the order in which the client sent its
    // parameters does not affect the signature.
    std::sort(params.begin(), params.end());
    std::string query;
    for (const auto& [name, value] : params) query += (query.empty() ? "" : "&") + name + "=" + value;

    std::string headerBlock;
    // Follows the order and spelling of the signed list, not the order of arrival. Repeated
    // headers are joined with commas, and a listed header that was not sent adds a line with an
    // empty value.
    for (const std::string& name : split(signedHeaders, ';')) {
        std::string joined;
        for (const std::string& value : headers.getAll(name)) joined += (joined.empty() ? "" : ",") + collapsed(value);
        headerBlock += name + ":" + joined + "\n";
    }

    Signed out;
    // headerBlock already ends in a newline, so the extra one here produces the blank line that
    // the format needs between the headers and the list of signed names.
    out.canonicalRequest = std::string(method) + "\n" + std::string(rawPath) + "\n" + query + "\n" + headerBlock +
                           "\n" + std::string(signedHeaders) + "\n" + std::string(payloadHash);
    out.stringToSign = "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" + std::string(scope) + "\n" +
                       sha256Hex(out.canonicalRequest);
    std::string key = "AWS4" + std::string(secretKey);
    // Derives the signing key by chaining over the scope: for "20130524/eu-west-2/s3/aws4_request"
    // the secret keys the date, that MAC keys the region, then the service, then the closing word.
    // A key is therefore good for one day, region and service.
    for (const std::string& part : split(scope, '/')) key = hmac(key, part);
    const std::string mac = hmac(key, out.stringToSign);
    out.signature = hexBytes(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
    return out;
}

}  // namespace fake_sigv4

namespace {

// Reads engine::Clock, the clock reply delays run on too, so credential expiry and request age
// follow whichever clock is current there rather than the system time.
std::int64_t nowSeconds() { return engine::Clock::current().wallNowMicros() / 1000000; }

std::string randomText(std::size_t bytes, std::string_view alphabet) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    std::string out;
    // The remainder is unbiased only when the alphabet's length divides 256, as it does for the
    // lengths in use here: 16, 32 and 64. Another length would favour its first characters.
    for (const unsigned char c : raw) out += alphabet[c % alphabet.size()];
    return out;
}

constexpr std::string_view upperAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view anyAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An error in the shape of the AWS JSON protocol, where the client reads the error type from the
// "__type" member of the body.
Reply serviceError(int status, const std::string& type, const std::string& message) {
    return Reply::text(status, Json{{"__type", type}, {"message", message}}.dump(), "application/x-amz-json-1.1");
}

// "20130524T000000Z" as Unix seconds; none when malformed.
std::optional<std::int64_t> parseAmzDate(std::string_view text) {
    // sscanf alone would accept shorter fields and trailing text, so the length and the two fixed
    // letters are tested first.
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
    std::tm tm{};
    const std::string s(text);
    if (std::sscanf(s.c_str(), "%4d%2d%2dT%2d%2d%2dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec) != 6) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0: for "20130524T000000Z" the fields become
    // 113 and 4. timegm then reads them as UTC, whatever the local time zone is.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm));
}

// A claim of a JWT whose signature was already checked; empty when absent.
std::string claimOf(std::string_view token, std::string_view name) {
    const auto first = token.find('.');
    // When there is no first dot, the search starts at npos and finds nothing, so a token with
    // fewer than two dots ends at the return below.
    const auto second = token.find('.', first == std::string_view::npos ? first : first + 1);
    if (second == std::string_view::npos) return {};
    std::string payload;
    unsigned bits = 0;
    int count = 0;
    // Decodes the base64url payload by hand: each character adds six bits, and a byte is taken off
    // the top once eight are waiting. "eyJ" carries 30, 50 and 9; after two characters 1970 >> 4
    // gives 123, "{", and the third completes the quote mark. Bits left over at the end are
    // dropped.
    for (const char c : token.substr(first + 1, second - first - 1)) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '-') value = 62;
        else if (c == '_') value = 63;
        // Any character outside the base64url alphabet, padding included, makes the claim count as
        // absent.
        if (value < 0) return {};
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            payload += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    try {
        const Json claims = Json::parse(payload);
        // A payload that is no object, a missing claim and a claim that is not a string all give
        // the same empty result as a payload that does not parse.
        const Json* member = claims.is_object() ? claims.findMember(name) : nullptr;
        return member && member->is_string() ? member->get<std::string>() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The identity pool

struct FakeIdentityPool::Impl {
    // A scripted error for one operation; count is the number of answers it still has to spoil,
    // and at 0 the entry stays in the map without effect.
    struct Fault {
        std::string type;
        std::string message;
        int status;
        int count;
    };

    FakeBackend backend;
    std::string loginProvider;
    LoginVerifier verifier;
    engine::Duration lifetime = std::chrono::hours(1);
    // Login subject to identity id. With a store attached this is a cache in front of it, filled
    // when a subject first turns up.
    std::map<std::string, std::string> identityOfSubject;
    std::shared_ptr<FakeStore> store;
    // Grows with each successful GetCredentialsForIdentity and is never pruned, so expired
    // credentials can still be found and reported as expired rather than unknown.
    std::vector<FakeIssuedCredentials> issued;
    std::map<std::string, Fault> faults;
    // Operation names in arrival order, including unknown ones and those answered with an injected
    // error.
    std::vector<std::string> calls;

    // The login's subject, when the request carries a valid login of our provider.
    std::optional<std::string> subjectOf(const Json& body) const {
        // The login must be filed under this pool's own provider name; a token under another name
        // is never shown to the verifier.
        const Json* logins = body.findMember("Logins");
        if (!logins || !logins->is_object()) return std::nullopt;
        const Json* token = logins->findMember(loginProvider);
        if (!token || !token->is_string()) return std::nullopt;
        return verifier(token->get<std::string>());
    }

    Reply handle(const LoggedRequest& request) {
        const std::string target = request.header("X-Amz-Target").value_or("");
        const std::string prefix = "AWSCognitoIdentityService.";
        // Faults and call counts use the bare name: "AWSCognitoIdentityService.GetId" becomes
        // "GetId". A target without the prefix is kept whole, and ends as an unknown operation
        // unless it is already a bare known name.
        const std::string operation = target.rfind(prefix, 0) == 0 ? target.substr(prefix.size()) : target;
        calls.push_back(operation);
        // Checked before the body is parsed, so an injected error also answers a request that
        // would have been refused anyway, and uses up one of its count.
        if (auto fault = faults.find(operation); fault != faults.end() && fault->second.count > 0) {
            --fault->second.count;
            return serviceError(fault->second.status, fault->second.type, fault->second.message);
        }
        Json body;
        try {
            body = Json::parse(request.body);
        } catch (const std::exception&) {
            return serviceError(400, "SerializationException", "The request is not JSON");
        }
        if (!body.is_object()) return serviceError(400, "SerializationException", "The request is not an object");
        if (operation == "GetId") return getId(body);
        if (operation == "GetCredentialsForIdentity") return getCredentials(body);
        return serviceError(400, "UnknownOperationException", "Unknown operation " + operation);
    }

    Reply getId(const Json& body) {
        const Json* pool = body.findMember("IdentityPoolId");
        if (!pool || !pool->is_string() || pool->get<std::string>() != identityPoolId) {
            return serviceError(400, "ResourceNotFoundException", "IdentityPool not found.");
        }
        const auto subject = subjectOf(body);
        if (!subject) return serviceError(400, "NotAuthorizedException", "Invalid login token.");
        // A reference into the map: operator[] adds an empty entry for a new subject, and the
        // assignments below fill it in place. Later calls for the same subject return the same id.
        auto& id = identityOfSubject[*subject];
        // The store is asked before a new id is made, so a subject keeps its identity when another
        // pool runs on the same store.
        if (id.empty() && store) id = store->value("pool-identity:" + *subject).value_or("");
        if (id.empty()) {
            id = "eu-west-2:" + randomText(16, "0123456789abcdef");
            if (store) store->setValue("pool-identity:" + *subject, id);
        }
        return Reply::text(200, Json{{"IdentityId", id}}.dump(), "application/x-amz-json-1.1");
    }

    Reply getCredentials(const Json& body) {
        const Json* identity = body.findMember("IdentityId");
        const auto subject = subjectOf(body);
        if (!subject) return serviceError(400, "NotAuthorizedException", "Invalid login token.");
        // A client may come with an identity id it got from an earlier pool on this store, without
        // calling GetId here; the kept id is loaded so that the comparison below can succeed.
        if (store && !identityOfSubject.count(*subject)) {
            if (auto kept = store->value("pool-identity:" + *subject)) identityOfSubject[*subject] = *kept;
        }
        auto known = identityOfSubject.find(*subject);
        // The id must be the one recorded for this very subject: a valid login cannot draw
        // credentials for somebody else's identity, nor before an identity exists.
        if (!identity || !identity->is_string() || known == identityOfSubject.end() ||
            known->second != identity->get<std::string>()) {
            return serviceError(400, "NotAuthorizedException", "Logins don't match. Please include at least one valid login for this identity or identity pool.");
        }
        FakeIssuedCredentials c;
        c.accessKeyId = "ASIA" + randomText(16, upperAlnum);
        c.secretAccessKey = randomText(40, anyAlnum);
        c.sessionToken = randomText(96, anyAlnum);
        c.identityId = known->second;
        c.subject = *subject;
        // A lifetime with a fraction of a second is cut to whole seconds. The expiry is fixed at
        // this moment, so changing the lifetime later leaves credentials already issued as they
        // are.
        c.expiration = nowSeconds() + std::chrono::duration_cast<std::chrono::seconds>(lifetime).count();
        // Recorded before the reply goes out, so the storage can find the key as soon as the
        // client uses it.
        issued.push_back(c);
        // The service sends the expiry as a floating-point number of seconds.
        Json credentials{{"AccessKeyId", c.accessKeyId},
                         {"SecretKey", c.secretAccessKey},
                         {"SessionToken", c.sessionToken},
                         {"Expiration", static_cast<double>(c.expiration)}};
        Json reply{{"IdentityId", c.identityId}};
        reply["Credentials"] = std::move(credentials);
        return Reply::text(200, reply.dump(), "application/x-amz-json-1.1");
    }
};

FakeIdentityPool::FakeIdentityPool(std::string loginProvider, LoginVerifier verifier) : impl_(std::make_shared<Impl>()) {
    impl_->loginProvider = std::move(loginProvider);
    impl_->verifier = std::move(verifier);
    // The handler lives in the backend, which Impl owns. A shared pointer in the capture would
    // form a cycle and keep the pool alive for good; with the weak one, a request after its end is
    // dropped.
    std::weak_ptr<Impl> weak = impl_;
    impl_->backend.on("POST", "/", [weak](const LoggedRequest& request) {
        auto impl = weak.lock();
        return impl ? impl->handle(request) : Reply::drop();
    });
}

// Builds the provider name from the region and the user pool id, and uses idp to verify tokens.
// The verifier holds idp by reference, so idp must outlive this pool.
FakeIdentityPool::FakeIdentityPool(const FakeIdentity& idp, std::string userPoolRegion)
    : FakeIdentityPool("cognito-idp." + userPoolRegion + ".amazonaws.com/" + FakeIdentity::userPoolId,
                       [&idp](std::string_view token) -> std::optional<std::string> {
                           // The pool takes the user pool's ID token as login, never its access token.
                           auto subject = idp.subjectOfBearer(token);
                           // subjectOfBearer() comes first because claimOf() only decodes and
                           // checks no signature.
                           if (!subject || claimOf(token, "token_use") != "id") return std::nullopt;
                           return subject;
                       }) {}

FakeIdentityPool::~FakeIdentityPool() = default;

std::string FakeIdentityPool::serviceUrl() const { return impl_->backend.baseUrl() + "/"; }
const std::string& FakeIdentityPool::loginProvider() const { return impl_->loginProvider; }
void FakeIdentityPool::setCredentialLifetime(engine::Duration lifetime) { impl_->lifetime = lifetime; }

// Replaces any fault still set for the same operation, including its remaining count; faults for
// other operations are untouched.
void FakeIdentityPool::injectError(std::string operation, std::string type, std::string message, int status, int count) {
    impl_->faults[std::move(operation)] = Impl::Fault{std::move(type), std::move(message), status, count};
}

// An empty operation counts all calls.
std::size_t FakeIdentityPool::callCount(std::string_view operation) const {
    if (operation.empty()) return impl_->calls.size();
    return static_cast<std::size_t>(std::count(impl_->calls.begin(), impl_->calls.end(), operation));
}

void FakeIdentityPool::keepIdentitiesIn(std::shared_ptr<FakeStore> store) { impl_->store = std::move(store); }

std::vector<FakeIssuedCredentials> FakeIdentityPool::issued() const { return impl_->issued; }

// Expired credentials are returned too; judging the expiry is left to the caller, as FakeStorage
// does in verify().
std::optional<FakeIssuedCredentials> FakeIdentityPool::credentialsFor(std::string_view accessKeyId) const {
    for (const auto& c : impl_->issued) {
        if (c.accessKeyId == accessKeyId) return c;
    }
    return std::nullopt;
}

FakeBackend& FakeIdentityPool::backend() { return impl_->backend; }

// ---------------------------------------------------------------------------
// The storage service

struct FakeStorage::Impl {
    struct Object {
        std::string bytes;
        std::string contentType;
        // Set until the first read makes the bytes (putObjectMadeOnRead).
        std::function<std::string()> make;
    };
    // What a request claims about its signature.
    struct Claim {
        std::string accessKeyId;
        std::string scope;
        std::string date8;
        std::string region;
        std::string service;
        std::string signedHeaders;
        std::string signature;
        std::string amzDate;
        std::string sessionToken;
        std::string payloadHash;
        std::int64_t expires = 0;  // presigned only
    };
    // An error answer that is not yet a Reply: its code is also logged as the outcome of the check
    // before xmlError() renders it.
    struct Refusal {
        int status;
        std::string code;
        std::string message;
    };

    // Not owned; set once by the constructor and used for each signature check.
    const FakeIdentityPool* pool = nullptr;
    FakeBackend backend;
    std::map<std::string, std::string> buckets;  // name → region
    // Keyed by bucket and decoded key, the form that tests pass in and that handle() derives from
    // the path.
    std::map<std::pair<std::string, std::string>, Object> objects;
    std::vector<FakeStorageCheck> checks;
    bool holdPuts = false;
    FakeStorage::ReadFaults readFaults;
    std::set<std::pair<std::string, std::string>> stalledReads;
    // Uploads that passed their checks while holdPuts was set. They cannot be read until
    // releaseHeldUploads() moves them into objects.
    std::vector<std::pair<std::pair<std::string, std::string>, Object>> held;
    std::optional<Refusal> putFailure;
    int putFailures = 0;
    // Keys of uploads that came over HTTP, in the order stored, repeats kept and without their
    // bucket; objects placed by a test's putObject() are not listed.
    std::vector<std::string> stored;
    std::shared_ptr<FakeStore> store;

    void keep(const std::pair<std::string, std::string>& id, Object object) {
        // Written to the store before the move below empties the object. One that is still to be
        // made has no bytes yet, so bytesOf() writes it later.
        if (store && !object.make) store->putObject({id.first, id.second, object.contentType, object.bytes});
        objects[id] = std::move(object);
    }
    // An object made on read is made once, and kept in the store from then on.
    const std::string& bytesOf(const std::pair<std::string, std::string>& id, Object& object) {
        if (object.make) {
            // std::exchange clears make as it hands the function over, so the next read finds the
            // finished bytes and does not run it again.
            object.bytes = std::exchange(object.make, nullptr)();
            if (store) store->putObject({id.first, id.second, object.contentType, object.bytes});
        }
        return object.bytes;
    }

    static Reply xmlError(const Refusal& r) {
        return Reply::text(r.status,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + r.code + "</Code><Message>" +
                               r.message + "</Message><RequestId>FAKE0001</RequestId></Error>",
                           "application/xml");
    }

    static std::optional<std::string> field(std::string_view text, std::string_view name) {
        // "Credential=…,SignedHeaders=…,Signature=…" (blanks after commas allowed)
        for (std::string part : fake_sigv4::split(text, ',')) {
            while (!part.empty() && part.front() == ' ') part.erase(part.begin());
            // The equals sign belongs to the comparison, so a name matches only in full and not as
            // the beginning of a longer one.
            if (part.rfind(std::string(name) + "=", 0) == 0) return part.substr(name.size() + 1);
        }
        return std::nullopt;
    }

    std::optional<Refusal> readClaim(const LoggedRequest& request, Claim& claim, bool& presigned) {
        const auto authorization = request.header("Authorization");
        // The Authorization header wins when a request carries both forms. The flag is set before
        // any refusal can return, so the log is right for refused requests too.
        presigned = !authorization && request.queryValue("X-Amz-Algorithm").has_value();
        std::string credential;
        if (authorization) {
            const std::string prefix = "AWS4-HMAC-SHA256 ";
            if (authorization->rfind(prefix, 0) != 0) return Refusal{400, "InvalidArgument", "Unsupported Authorization Type"};
            const std::string rest = authorization->substr(prefix.size());
            credential = field(rest, "Credential").value_or("");
            claim.signedHeaders = field(rest, "SignedHeaders").value_or("");
            claim.signature = field(rest, "Signature").value_or("");
            claim.amzDate = request.header("x-amz-date").value_or("");
            claim.sessionToken = request.header("x-amz-security-token").value_or("");
            claim.payloadHash = request.header("x-amz-content-sha256").value_or("");
            if (claim.payloadHash.empty()) return Refusal{400, "InvalidRequest", "Missing required header for this request: x-amz-content-sha256"};
        } else if (presigned) {
            if (request.queryValue("X-Amz-Algorithm") != std::string("AWS4-HMAC-SHA256")) {
                return Refusal{400, "AuthorizationQueryParametersError", "X-Amz-Algorithm only supports \"AWS4-HMAC-SHA256\""};
            }
            credential = request.queryValue("X-Amz-Credential").value_or("");
            claim.signedHeaders = request.queryValue("X-Amz-SignedHeaders").value_or("");
            claim.signature = request.queryValue("X-Amz-Signature").value_or("");
            claim.amzDate = request.queryValue("X-Amz-Date").value_or("");
            claim.sessionToken = request.queryValue("X-Amz-Security-Token").value_or("");
            // A URL is signed before any body exists, so its signature covers this fixed word in
            // place of a hash.
            claim.payloadHash = "UNSIGNED-PAYLOAD";
            try {
                // A missing parameter becomes an empty string, which std::stoll rejects with an
                // exception, so it is refused like a value that is no number.
                claim.expires = std::stoll(request.queryValue("X-Amz-Expires").value_or(""));
            } catch (const std::exception&) {
                return Refusal{400, "AuthorizationQueryParametersError", "X-Amz-Expires should be a number"};
            }
            if (claim.expires < 1 || claim.expires > 604800) {
                return Refusal{400, "AuthorizationQueryParametersError", "X-Amz-Expires must be between 1 and 604800 seconds"};
            }
        } else {
            return Refusal{403, "AccessDenied", "Access Denied"};
        }
        // AKID/date/region/service/aws4_request
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            const auto slash = credential.find('/', start);
            parts.push_back(credential.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        if (parts.size() != 5 || parts[4] != "aws4_request" || claim.signature.empty() || claim.signedHeaders.empty()) {
            return Refusal{400, "AuthorizationHeaderMalformed", "The authorization header is malformed"};
        }
        claim.accessKeyId = parts[0];
        claim.date8 = parts[1];
        claim.region = parts[2];
        claim.service = parts[3];
        // Everything after the first slash: "ASIA…/20130524/eu-west-2/s3/aws4_request" leaves
        // "20130524/eu-west-2/s3/aws4_request", which sign() needs both as text and as the steps
        // of its key.
        claim.scope = credential.substr(parts[0].size() + 1);
        return std::nullopt;
    }

    // Returns nothing when the request may proceed. The first failed test decides the code that is
    // answered and logged, so reordering them changes what tests see for a request with several
    // faults. The signature comes last, since it needs the secret found through the access key.
    std::optional<Refusal> verify(const LoggedRequest& request, const std::string& bucketRegion, bool& presigned) {
        Claim claim;
        if (auto refusal = readClaim(request, claim, presigned)) return refusal;
        const auto issued = pool->credentialsFor(claim.accessKeyId);
        if (!issued) return Refusal{403, "InvalidAccessKeyId", "The AWS Access Key Id you provided does not exist in our records."};
        if (claim.sessionToken != issued->sessionToken) return Refusal{400, "InvalidToken", "The provided token is malformed or otherwise invalid."};
        const std::int64_t now = nowSeconds();
        // The expiry second itself already counts as expired.
        if (now >= issued->expiration) return Refusal{400, "ExpiredToken", "The provided token has expired."};
        const auto date = parseAmzDate(claim.amzDate);
        // The key is derived from the day in the scope, so the timestamp must fall on that same
        // day: "20130524T000000Z" goes with "20130524".
        if (!date || claim.amzDate.substr(0, 8) != claim.date8) {
            return Refusal{400, "AuthorizationHeaderMalformed", "The date of the request does not match its scope"};
        }
        if (claim.service != "s3" || claim.region != bucketRegion) {
            return Refusal{400, "AuthorizationHeaderMalformed",
                           "The authorization header is malformed; the region '" + claim.region + "' is wrong; expecting '" + bucketRegion + "'"};
        }
        // Semicolons on both ends let a name be searched as a whole: ";host;" is found in
        // ";host;x-amz-date;" but not in ";x-host;".
        const std::string names = ";" + claim.signedHeaders + ";";
        if (names.find(";host;") == std::string::npos) return Refusal{400, "AuthorizationHeaderMalformed", "The host header must be signed"};
        if (presigned) {
            // A URL dated at second 1000 with expires 60 still works at 1060 and is refused from
            // 1061. It may also be dated up to 900 seconds ahead, to allow for clocks that differ.
            if (now > *date + claim.expires) return Refusal{403, "AccessDenied", "Request has expired"};
            if (*date > now + 900) return Refusal{403, "AccessDenied", "Request is not valid yet"};
        } else {
            // A header-signed request has no lifetime of its own, so its date may be at most 900
            // seconds away from now in either direction.
            if (std::llabs(now - *date) > 900) {
                return Refusal{403, "RequestTimeTooSkewed", "The difference between the request time and the current time is too large."};
            }
            if (names.find(";x-amz-date;") == std::string::npos || names.find(";x-amz-content-sha256;") == std::string::npos ||
                names.find(";x-amz-security-token;") == std::string::npos) {
                return Refusal{400, "AuthorizationHeaderMalformed", "The date, payload hash and token headers must be signed"};
            }
            // The signature covers only the hash the client declared; this comparison ties that
            // hash to the bytes that arrived. A client may opt out by declaring the payload
            // unsigned.
            if (claim.payloadHash != "UNSIGNED-PAYLOAD" && claim.payloadHash != bodyHash(request.body)) {
                return Refusal{400, "XAmzContentSHA256Mismatch", "The provided 'x-amz-content-sha256' header does not match what was computed."};
            }
        }
        const auto expected = fake_sigv4::sign(issued->secretAccessKey, request.method, request.path, request.rawQuery,
                                               request.headers, claim.signedHeaders, claim.payloadHash, claim.amzDate,
                                               claim.scope);
        // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be
        // equal before it is called.
        if (expected.signature.size() != claim.signature.size() ||
            CRYPTO_memcmp(expected.signature.data(), claim.signature.data(), claim.signature.size()) != 0) {
            return Refusal{403, "SignatureDoesNotMatch",
                           "The request signature we calculated does not match the signature you provided. Check your key and signing method."};
        }
        return std::nullopt;
    }

    static std::string bodyHash(const std::string& body) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(body.data(), body.size(), out, &length, EVP_sha256(), nullptr);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            hex += digits[out[i] >> 4];
            hex += digits[out[i] & 15];
        }
        return hex;
    }

    // Resolves bucket and key, verifies the signature, then serves PUT or GET. The bucket comes
    // first because verify() needs its region. A check is logged on each path, so checks() also
    // shows the refused requests.
    Reply handle(const LoggedRequest& request) {
        FakeStorageCheck check;
        check.method = request.method;
        // "/<bucket>/<key…>", the key still encoded as sent.
        const std::string& path = request.path;
        // The search starts after the leading slash: "/photos/a%20b/c" gives bucket "photos" and
        // key "a b/c". Only the first slash separates them; later ones belong to the key.
        const auto slash = path.find('/', 1);
        check.bucket = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        if (slash != std::string::npos) check.key = fake_sigv4::unescape(path.substr(slash + 1));
        // Holds check by reference, so a refusal logs whatever has been filled in by the time it
        // is called.
        auto refuse = [&](const Refusal& r) {
            check.outcome = r.code;
            checks.push_back(check);
            return xmlError(r);
        };
        const auto bucket = buckets.find(check.bucket);
        if (bucket == buckets.end()) return refuse({404, "NoSuchBucket", "The specified bucket does not exist"});
        bool presigned = false;
        if (auto refusal = verify(request, bucket->second, presigned)) {
            check.presigned = presigned;
            return refuse(*refusal);
        }
        check.presigned = presigned;
        if (check.key.empty()) return refuse({400, "InvalidRequest", "An object key is required"});
        const auto id = std::make_pair(check.bucket, check.key);
        // A presigned URL serves only for reading here; a PUT through one falls to the 405 at the
        // end.
        if (request.method == "PUT" && !presigned) {
            // Tested after the signature and before holding, so a badly signed upload uses up no
            // injected failure, and a failing one is not held.
            if (putFailures > 0 && putFailure) {
                --putFailures;
                return refuse(*putFailure);
            }
            Object object{request.body, request.header("Content-Type").value_or("binary/octet-stream"), {}};
            if (holdPuts) {
                held.emplace_back(id, std::move(object));
                check.outcome = "held";
                checks.push_back(check);
                // The connection stays open without an answer until releaseHeldUploads() answers
                // it through the backend.
                return Reply::never();
            }
            stored.push_back(check.key);
            keep(id, std::move(object));
            check.outcome = "ok";
            checks.push_back(check);
            // The tag is the first 32 of the 64 hex digits of the body's SHA-256, in quotes as
            // HTTP requires; it changes with the content but is no MD5.
            return Reply::empty(200).withHeader("ETag", "\"" + bodyHash(request.body).substr(0, 32) + "\"");
        }
        if (request.method == "GET") {
            const auto found = objects.find(id);
            if (found == objects.end()) return refuse({404, "NoSuchKey", "The specified key does not exist."});
            check.outcome = "ok";
            checks.push_back(check);
            // Answers before bytesOf() is called, so an object made on read stays unmade while
            // this fault is set. The log still says "ok", since the request itself was in order.
            if (readFaults.corrupt) return rangeReply(request, "%PDF-1.7 this is no drawing", {}, found->second.contentType);
            const std::string& bytes = bytesOf(id, found->second);
            if (readFaults.stall || stalledReads.count(id)) {
                // Sends at most the first 1024 bytes and leaves the response open, so the client
                // sees a download that starts and then stops moving. The object's own content type
                // is set in place of an event stream's.
                Reply held = Reply::eventStream({{.data = bytes.substr(0, 1024)}}, false);
                held.contentType = found->second.contentType;
                return held;
            }
            return rangeReply(request, bytes, {}, found->second.contentType);
        }
        return refuse({405, "MethodNotAllowed", "The specified method is not allowed against this resource."});
    }
};

FakeStorage::FakeStorage(const FakeIdentityPool& pool) : impl_(std::make_shared<Impl>()) {
    impl_->pool = &pool;
    std::weak_ptr<Impl> weak = impl_;
    // Methods the storage does not support are routed as well, so they pass through the same
    // signature checks and are logged before they get their 405.
    for (const char* method : {"GET", "PUT", "POST", "DELETE", "HEAD"}) {
        impl_->backend.on(method, "/*", [weak](const LoggedRequest& request) {
            auto impl = weak.lock();
            return impl ? impl->handle(request) : Reply::drop();
        });
    }
}

FakeStorage::~FakeStorage() = default;

std::string FakeStorage::endpoint() const { return impl_->backend.baseUrl(); }

// Applies to reads of all objects from the next request on; stallReadsOf() picks out a single one.
void FakeStorage::setReadFaults(ReadFaults faults) { impl_->readFaults = faults; }

void FakeStorage::stallReadsOf(const std::string& bucket, const std::string& key) {
    impl_->stalledReads.insert({bucket, key});
}

// The region is the one clients must name in their credential scope. Adding a bucket again changes
// its region and keeps its objects.
void FakeStorage::addBucket(std::string name, std::string region) { impl_->buckets[std::move(name)] = std::move(region); }

void FakeStorage::putObject(const std::string& bucket, const std::string& key, std::string bytes, std::string contentType) {
    impl_->keep({bucket, key}, Impl::Object{std::move(bytes), std::move(contentType), {}});
}

void FakeStorage::putObjectMadeOnRead(const std::string& bucket, const std::string& key,
                                      std::function<std::string()> make, std::string contentType) {
    impl_->keep({bucket, key}, Impl::Object{{}, std::move(contentType), std::move(make)});
}

// Reading an object from a test counts as a read: one that is made on read is made here, and
// written to the store when there is one.
std::optional<std::string> FakeStorage::object(const std::string& bucket, const std::string& key) const {
    const auto found = impl_->objects.find({bucket, key});
    if (found == impl_->objects.end()) return std::nullopt;
    return impl_->bytesOf(found->first, found->second);
}

// Does not make the bytes of an object that is made on read.
std::optional<std::string> FakeStorage::contentTypeOf(const std::string& bucket, const std::string& key) const {
    const auto found = impl_->objects.find({bucket, key});
    if (found == impl_->objects.end()) return std::nullopt;
    return found->second.contentType;
}

std::vector<FakeStorageCheck> FakeStorage::checks() const { return impl_->checks; }

// Turning this off affects only later uploads; those already held wait for releaseHeldUploads().
void FakeStorage::holdUploads(bool hold) { impl_->holdPuts = hold; }

std::size_t FakeStorage::heldUploadCount() const { return impl_->held.size(); }

// Objects are stored before the clients are answered, so a client that has its 200 can read the
// object back at once. Uploads to the same key are applied in arrival order, and the last one
// stays.
void FakeStorage::releaseHeldUploads() {
    for (auto& [id, object] : impl_->held) {
        impl_->stored.push_back(id.second);
        impl_->keep(id, std::move(object));
    }
    impl_->held.clear();
    impl_->backend.releasePending(Reply::empty(200));
}

// The next count correctly signed uploads get this error; a further call replaces both the error
// and the count, and a count of 0 ends the failures.
void FakeStorage::failUploads(int status, std::string code, int count) {
    impl_->putFailure = Impl::Refusal{status, std::move(code), "Injected failure"};
    impl_->putFailures = count;
}

std::vector<std::string> FakeStorage::storedKeys() const { return impl_->stored; }

void FakeStorage::keepObjectsIn(std::shared_ptr<FakeStore> store) {
    // Loads what the store holds, replacing objects here that have the same bucket and key. It
    // writes to the map directly because keep() would send the same bytes back once a store is
    // set. Objects put earlier are not copied into the store.
    for (FakeStoredObject& object : store->objects()) {
        impl_->objects[{object.bucket, object.key}] = Impl::Object{std::move(object.bytes), std::move(object.contentType), {}};
    }
    impl_->store = std::move(store);
}

FakeBackend& FakeStorage::backend() { return impl_->backend; }

}  // namespace testing_support
