/*
 * Plays a Cognito-style user pool over loopback HTTP: sign-up, SRP password sign-in, signed
 * tokens, refresh, revocation and an OAuth code flow. A JSON request goes from the backend route
 * to handleService, which takes a queued fault if there is one, lets operate do the work and turns
 * a thrown ServiceError into an error reply; the two OAuth endpoints have handlers of their own.
 * They share the maps in Impl, where users go by e-mail and an origin id ties a refresh grant to
 * its tokens, so that revoking the origin reaches both. A sign-in takes two requests, InitiateAuth
 * and then RespondToAuthChallenge, joined by the secret block. After each request to these
 * endpoints the lasting part of the state is written to the store, if one was given. The /control
 * routes and the public methods set up users, lifetimes and faults, and read back the logged
 * calls.
 */
#include "testing/fake_identity.h"

#include "testing/fake_store.h"

#include "vondi_common/utils/json.h"

#include <glib.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <stdexcept>

namespace testing_support {

using vondi::Json;

namespace fake_srp {

namespace {

// The modulus N of the SRP group. Verifiers are computed modulo this number, so with another value
// the ones already kept in a store would no longer match their passwords, and a client has to use
// the same one.
constexpr const char* groupPrimeHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B"
    "302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE6"
    "49286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D"
    "670C354E4ABC9804F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718"
    "3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7D"
    "B3970F85A6E1E4C7ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";

// Owns one OpenSSL number and frees it at the end of the scope. A default-made one holds zero and
// is meant to be written to; copying is barred because two owners would free the same pointer.
struct BigNum {
    BIGNUM* n = BN_new();
    BigNum() = default;
    explicit BigNum(std::string_view hex) {
        const std::string text(hex);
        // BN_hex2bn returns how many characters it read and stops at the first one that is not
        // hex. Comparing that with the length catches trailing rubbish: "12xz" reads 2 of 4 and
        // throws.
        if (text.empty() || BN_hex2bn(&n, text.c_str()) != static_cast<int>(text.size())) {
            throw std::invalid_argument("fake SRP: not hex");
        }
    }
    BigNum(const BigNum&) = delete;
    ~BigNum() { BN_free(n); }
};

// Scratch space that OpenSSL's modular arithmetic asks for, freed with the scope.
struct Ctx {
    BN_CTX* c = BN_CTX_new();
    ~Ctx() { BN_CTX_free(c); }
};

// Big-endian bytes with a zero byte in front when the top bit is set.
std::string signSafeBytes(const BIGNUM* n) {
    std::string out(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data()));
    // A hash over these bytes must match the client's, so the form has to be exact: 0x7f stays one
    // byte, 0x80 becomes 00 80, and zero, which has no bytes at all, becomes a single 00.
    if (out.empty() || (static_cast<unsigned char>(out[0]) & 0x80)) out.insert(out.begin(), '\0');
    return out;
}

// SHA-256 as 32 raw bytes, not hex. Callers feed the result into further hashes or encode it
// themselves.
std::string digest(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(out), length);
}

// HMAC-SHA256 as raw bytes, with the key first. The order of the arguments matters, since both are
// plain byte strings and a swap would compile.
std::string mac(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}

// Reads the bytes as one big-endian number and overwrites what n held.
void setFromBytes(BIGNUM* n, std::string_view bytes) {
    BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), n);
}

std::string hexOf(const BIGNUM* n) {
    char* raw = BN_bn2hex(n);
    // Copied before the OpenSSL buffer is released. The library writes upper case and whole bytes,
    // so the rest brings the text to lower case without leading zeros: 10 comes as "0A" and leaves
    // as "a", and zero stays "0".
    std::string out(raw);
    OPENSSL_free(raw);
    for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
    const auto first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

// Two digits for each byte, leading zeros kept, unlike hexOf: the byte 0a gives "0a" here and "a"
// there. Use this one for keys, salts and random bytes, where the length counts.
std::string bytesToHex(std::string_view bytes) {
    std::string out;
    char buffer[3];
    for (unsigned char c : bytes) {
        g_snprintf(buffer, sizeof(buffer), "%02x", c);
        out += buffer;
    }
    return out;
}

// Goes through BigNum, so text that is not hex, or is empty, throws. A number drops its leading
// zeros, and they are put back from the length of the text: "000a" becomes 00 0a, and the odd
// "abc" becomes 0a bc.
std::string hexToBytes(std::string_view hex) {
    BigNum n(hex);
    std::string out(static_cast<std::size_t>(BN_num_bytes(n.n)), '\0');
    BN_bn2bin(n.n, reinterpret_cast<unsigned char*>(out.data()));
    // keep the leading zero bytes the hex spelled out
    const std::size_t wanted = (hex.size() + 1) / 2;
    if (out.size() < wanted) out.insert(0, wanted - out.size(), '\0');
    return out;
}

// The part of the pool id after the first underscore, or the whole id when it has none:
// "region_Abc" gives "Abc". The verifier and the signature both hash this part, so the two must go
// on using the same rule.
std::string poolPart(std::string_view poolId) {
    const auto underscore = poolId.find('_');
    return std::string(underscore == std::string_view::npos ? poolId : poolId.substr(underscore + 1));
}

// The constants of the protocol: modulus N, generator g = 2 and multiplier k, the hash of N and g.
// The member initialisers run before the constructor's body, so N is ready when k is hashed from
// it.
struct Group {
    BigNum N{groupPrimeHex};
    BigNum g;
    BigNum k;
    Group() {
        BN_set_word(g.n, 2);
        setFromBytes(k.n, digest(signSafeBytes(N.n) + signSafeBytes(g.n)));
    }
};

// Built at the first use and shared from then on, because parsing N and hashing k again for each
// sign-in would gain nothing. Callers read it and must not write through its pointers.
const Group& grp() {
    static const Group instance;
    return instance;
}

}  // namespace

// Computes v = g^x mod N, where x hashes the salt with an inner hash of pool part, user id, colon
// and password. The user id is the user's sub here, not the e-mail. Equal input gives equal text,
// which passwordMatches relies on.
std::string verifierHex(std::string_view poolId, std::string_view userId, std::string_view password,
                        std::string_view saltHex) {
    Ctx ctx;
    BigNum salt(saltHex);
    const std::string inner = digest(poolPart(poolId) + std::string(userId) + ":" + std::string(password));
    BigNum x;
    setFromBytes(x.n, digest(signSafeBytes(salt.n) + inner));
    BigNum v;
    BN_mod_exp(v.n, grp().g.n, x.n, grp().N.n, ctx.c);
    return hexOf(v.n);
}

// The server's public value B = k*v + g^b mod N. b must be the same secret that is later passed to
// keyHex, which is why initiateAuth keeps it with the pending sign-in.
std::string serverPublicHex(std::string_view verifierHex, std::string_view bHex) {
    Ctx ctx;
    BigNum v(verifierHex), b(bHex), gb, kv, B;
    BN_mod_exp(gb.n, grp().g.n, b.n, grp().N.n, ctx.c);
    BN_mod_mul(kv.n, grp().k.n, v.n, grp().N.n, ctx.c);
    BN_mod_add(B.n, kv.n, gb.n, grp().N.n, ctx.c);
    return hexOf(B.n);
}

// The server's half of the key agreement. u hashes both public values and S = (A * v^u)^b mod N,
// the number a client with the right password reaches from its own side. An HKDF step then turns S
// into a 16-byte key, returned as 32 hex digits.
std::string keyHex(std::string_view verifierHex, std::string_view aPublicHex, std::string_view bHex,
                   std::string_view bPublicHex) {
    Ctx ctx;
    BigNum v(verifierHex), A(aPublicHex), b(bHex), B(bPublicHex), u, vu, base, S;
    setFromBytes(u.n, digest(signSafeBytes(A.n) + signSafeBytes(B.n)));
    BN_mod_exp(vu.n, v.n, u.n, grp().N.n, ctx.c);
    BN_mod_mul(base.n, A.n, vu.n, grp().N.n, ctx.c);
    BN_mod_exp(S.n, base.n, b.n, grp().N.n, ctx.c);
    // Extract, with u as the salt and S as the input, then expand. One block is enough for 16
    // bytes, so the info text ends in the counter byte 01 and no second round follows.
    const std::string prk = mac(signSafeBytes(u.n), signSafeBytes(S.n));
    const std::string info = std::string("Caldera Derived Key") + '\x01';
    return bytesToHex(mac(prk, info).substr(0, 16));
}

// What a client that knows the password has to send: the HMAC of pool part, user id, secret block
// and timestamp under the agreed key, in base64. The timestamp is signed as text, so the caller
// must pass the very characters it received.
std::string expectedSignature(std::string_view keyHexText, std::string_view poolId, std::string_view userId,
                              std::string_view secretBlockBase64, std::string_view timestamp) {
    gsize length = 0;
    const std::string blockText(secretBlockBase64);
    guchar* block = g_base64_decode(blockText.c_str(), &length);
    // The secret block is signed as decoded bytes, not as base64 text. The length is passed along
    // because random bytes may contain a zero, which would end a plain C string early.
    std::string message = poolPart(poolId) + std::string(userId) + std::string(reinterpret_cast<char*>(block), length) +
                          std::string(timestamp);
    g_free(block);
    const std::string signature = mac(hexToBytes(keyHexText), message);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(signature.data()), signature.size());
    std::string out = encoded;
    g_free(encoded);
    return out;
}

bool timestampWellFormed(std::string_view t) {
    // "Www Mmm D HH:MM:SS UTC YYYY" or with a two-digit day not starting with 0
    gchar** parts = g_strsplit(std::string(t).c_str(), " ", -1);
    // Splitting on single spaces makes padding visible: a day padded with a second space yields an
    // empty part, so seven parts, and is refused. The clock's digits and the month's name are not
    // checked here; timestampNear reads them.
    const guint count = g_strv_length(parts);
    bool ok = count == 6;
    if (ok) {
        const std::string day = parts[2];
        const std::string clock = parts[3];
        ok = std::string(parts[0]).size() == 3 && std::string(parts[1]).size() == 3 && !day.empty() && day.size() <= 2 &&
             day[0] != '0' && g_ascii_isdigit(day[0]) && (day.size() == 1 || g_ascii_isdigit(day[1])) &&
             clock.size() == 8 && clock[2] == ':' && clock[5] == ':' && std::string(parts[4]) == "UTC" &&
             std::string(parts[5]).size() == 4;
    }
    g_strfreev(parts);
    return ok;
}

bool timestampNear(std::string_view t, std::int64_t nowSeconds) {
    // Must come first: the code below indexes parts 1 to 5 without a look at how many there are.
    if (!timestampWellFormed(t)) return false;
    // "Www Mmm D HH:MM:SS UTC YYYY": the weekday is redundant, the rest is read.
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    gchar** parts = g_strsplit(std::string(t).c_str(), " ", -1);
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        // A name that is not in the table leaves month at 0, and the timestamp then counts as not
        // near.
        if (std::string(parts[1]) == months[i]) month = i + 1;
    }
    int hour = 0, minute = 0, second = 0;
    const bool clockRead = std::sscanf(parts[3], "%d:%d:%d", &hour, &minute, &second) == 3;
    // GLib returns null for a date or time that does not exist, such as 30 February or hour 25,
    // and that ends in false as well.
    GDateTime* when = month && clockRead
                          ? g_date_time_new_utc(std::atoi(parts[5]), month, std::atoi(parts[2]), hour, minute, second)
                          : nullptr;
    g_strfreev(parts);
    if (!when) return false;
    const std::int64_t seconds = g_date_time_to_unix(when);
    g_date_time_unref(when);
    // The window reaches both ways, so a client's clock may run ahead as well as behind, and a
    // difference of exactly the window still passes.
    return std::llabs(seconds - nowSeconds) <= std::chrono::duration_cast<std::chrono::seconds>(timestampWindow).count();
}

}  // namespace fake_srp

namespace {

std::string randomBytes(std::size_t n) {
    std::string out(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n));
    return out;
}

std::string b64(std::string_view bytes) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = encoded;
    g_free(encoded);
    return out;
}

// Base64 in the URL alphabet and without padding, the form of JWT segments and PKCE challenges.
// Refresh tokens, authorization codes and sessions use it too.
std::string b64url(std::string_view bytes) {
    std::string out = b64(bytes);
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

std::optional<std::string> unb64url(std::string text) {
    for (char& c : text) {
        // Undoes the URL alphabet. A character outside base64 gives nullopt, and so does "=",
        // because the padding is added below from the length: six characters get two of them.
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (!(g_ascii_isalnum(c) || c == '+' || c == '/')) return std::nullopt;
    }
    while (text.size() % 4) text.push_back('=');
    gsize length = 0;
    guchar* raw = g_base64_decode(text.c_str(), &length);
    std::string out(reinterpret_cast<char*>(raw), length);
    g_free(raw);
    return out;
}

std::string hexBytes(std::size_t n) { return fake_srp::bytesToHex(randomBytes(n)); }

std::string sha256Bytes(std::string_view data) { return fake_srp::digest(data); }

// Reads the engine's clock instead of the system's, so token expiry and the sign-in timestamp are
// judged by the same time that the rest of the engine sees.
std::int64_t nowSeconds() { return engine::Clock::current().wallNowMicros() / 1000000; }

std::string uuid() {
    gchar* raw = g_uuid_string_random();
    std::string out = raw;
    g_free(raw);
    return out;
}

std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é" is one
        // character though it takes two bytes. The password limit is measured this way.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// A missing member, one that is not a string and a value that is not an object give the empty
// string alike. Handlers can therefore read fields without checks, and cannot tell an absent field
// from an empty one.
std::string text(const Json& object, std::string_view key) {
    const Json* member = object.is_object() ? object.findMember(key) : nullptr;
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

// A service error reply, thrown inside the handlers.
struct ServiceError {
    std::string type;
    std::string message;
    // The status of most refusals; faults set their own.
    int status = 400;
};

// Reads a form-encoded body into a map. Of a repeated key the last value wins, and an empty body
// gives an empty map.
std::map<std::string, std::string> parseForm(std::string_view body) {
    std::map<std::string, std::string> out;
    const std::string copy(body);
    gchar** pairs = g_strsplit(copy.c_str(), "&", -1);
    for (gchar** p = pairs; *p; ++p) {
        std::string pair = *p;
        // Plus signs become spaces before the percent escapes are undone. The other way round, a
        // real plus sent as %2B would turn into a space.
        for (char& c : pair) {
            if (c == '+') c = ' ';
        }
        const auto eq = pair.find('=');
        // Splits at the first "=", so "a=b=c" is a with "b=c". Without one, the whole pair is the
        // key and its value is empty.
        const std::string rawKey = pair.substr(0, eq);
        const std::string rawValue = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        gchar* key = g_uri_unescape_string(rawKey.c_str(), nullptr);
        gchar* value = g_uri_unescape_string(rawValue.c_str(), nullptr);
        // GLib returns null for a broken escape, and such a pair is left out instead of failing
        // the whole form. Freeing null is allowed, so the two calls below need no test.
        if (key && value) out[key] = value;
        g_free(key);
        g_free(value);
    }
    g_strfreev(pairs);
    return out;
}

// Percent-encodes everything outside the unreserved characters, UTF-8 bytes included, so that a
// state or code cannot break up the redirect's query.
std::string escape(const std::string& value) {
    gchar* raw = g_uri_escape_string(value.c_str(), nullptr, FALSE);
    std::string out = raw;
    g_free(raw);
    return out;
}

}  // namespace

// The whole state and the request handling. It sits behind a shared pointer so that the routes can
// hold it weakly and notice when the owner is gone.
struct FakeIdentity::Impl {
    // A user as kept: the profile plus salt and verifier. The seed's password is emptied when the
    // verifier is made, so a password check has to go through passwordMatches or the SRP exchange.
    struct User {
        FakeIdentityUser seed;
        std::string salt;
        std::string verifier;
    };
    // What the first sign-in step must remember for the second: the client's A, the secret b and
    // the B that was really sent. It lives in memory alone, so a sign-in does not carry over to
    // another process.
    struct PendingSrp {
        std::string email;
        std::string A, b, B;
    };
    // origin is the id that the tokens carry as origin_jti. Refreshing hands it on, so one revoked
    // origin covers every token that descends from the same sign-in.
    struct RefreshGrant {
        std::string email;
        std::string origin;
        std::string scope;
    };
    // challenge and redirect are held against the token request later, so a code works just for
    // the client that asked for it.
    struct AuthCode {
        std::string email;
        std::string challenge;
        std::string redirect;
        std::string scope;
    };

    FakeBackend backend;
    EVP_PKEY* key = nullptr;
    std::map<std::string, User> users;  // by e-mail
    std::map<std::string, PendingSrp> pendingSrp;  // by secret block
    std::map<std::string, std::string> newPasswordSessions;  // session → e-mail
    std::map<std::string, RefreshGrant> refreshTokens;
    // Readers ask whether an origin is present and do not look at its value, so storing false
    // would still count as revoked in a running fake.
    std::map<std::string, bool> revokedOrigins;
    std::map<std::string, AuthCode> authCodes;
    // One code for each e-mail, shared by sign-up and password reset: a newer code replaces the
    // older one.
    std::map<std::string, std::string> emailedCodes;
    // Queues by operation name. The hosted endpoints use the names "Authorize" and "Token".
    std::map<std::string, std::deque<FakeIdentityFault>> faults;
    std::vector<FakeIdentityCall> calls;
    // Who is signed in on the hosted page. While it is empty, the authorize endpoint answers
    // access_denied.
    std::string hostedUser;
    engine::Duration accessLifetime = std::chrono::hours(1);
    engine::Duration idLifetime = std::chrono::hours(1);

    // Null until keepStateIn is called; until then nothing is saved.
    std::shared_ptr<FakeStore> store;

    Impl() : key(processKey()) {}
    // One signing key a process: making a 2048-bit key was a large share of each
    // fake service's start, and no test tells two fakes of one process apart by it.
    static EVP_PKEY* processKey() {
        static EVP_PKEY* const made = [] {
            EVP_PKEY* made = EVP_RSA_gen(2048);
            if (!made) throw std::runtime_error("fake identity: no RSA key");
            return made;
        }();
        // Each Impl gets a reference of its own. Its destructor, or load when it swaps the key,
        // then gives back that one reference while the static pointer keeps the key alive for the
        // next fake.
        EVP_PKEY_up_ref(made);
        return made;
    }
    ~Impl() { EVP_PKEY_free(key); }

    // --- kept in a store: the signing key, the users, the refresh grants ---
    std::string keyPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        // The pointer leads into the BIO's own buffer, so the text must be copied before the BIO
        // is freed.
        const long length = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<std::size_t>(length));
        BIO_free(bio);
        return pem;
    }
    // The stored form of a user, read back by userOf. A new member has to be added to both, or it
    // is lost at the next start.
    static Json userJson(const User& user) {
        Json attributes = Json::object();
        for (const auto& [name, value] : user.seed.attributes) attributes[name] = value;
        Json json{{"email", user.seed.email},
                  {"sub", user.seed.sub},
                  {"attributes", std::move(attributes)},
                  {"groups", Json(user.seed.groups)},
                  {"confirmed", user.seed.confirmed},
                  {"newPasswordRequired", user.seed.newPasswordRequired},
                  {"passwordResetRequired", user.seed.passwordResetRequired},
                  {"salt", user.salt},
                  {"verifier", user.verifier}};
        // Written just when it is set, because absent and empty differ: absent makes the ID token
        // use the normal groups, empty leaves the ID token without a groups claim.
        if (user.seed.idTokenGroups) json["idTokenGroups"] = Json(*user.seed.idTokenGroups);
        return json;
    }
    static User userOf(const Json& json) {
        User user;
        user.seed.email = text(json, "email");
        user.seed.sub = text(json, "sub");
        if (const Json* attributes = json.findMember("attributes"); attributes && attributes->is_object()) {
            for (const auto& item : attributes->items()) {
                if (item.value().is_string()) user.seed.attributes.emplace_back(item.key(), item.value().get<std::string>());
            }
        }
        for (const Json& group : json.value("groups", Json::array())) user.seed.groups.push_back(group.get<std::string>());
        if (const Json* groups = json.findMember("idTokenGroups"); groups && groups->is_array()) {
            // Makes the list exist even if the stored array is empty, which keeps that difference
            // through a reload.
            user.seed.idTokenGroups.emplace();
            for (const Json& group : *groups) user.seed.idTokenGroups->push_back(group.get<std::string>());
        }
        user.seed.confirmed = json.value("confirmed", true);
        user.seed.newPasswordRequired = json.value("newPasswordRequired", false);
        user.seed.passwordResetRequired = json.value("passwordResetRequired", false);
        user.salt = text(json, "salt");
        user.verifier = text(json, "verifier");
        return user;
    }
    // Takes over what the store holds and needs the store to be set. Kept users replace present
    // ones with the same e-mail, and others stay. Pending sign-ins, authorization codes and
    // e-mailed codes are not kept, so those flows have to begin again.
    void load() {
        if (auto pem = store->value("identity-key")) {
            BIO* bio = BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size()));
            EVP_PKEY* kept = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
            BIO_free(bio);
            // Stops here instead of going on with a fresh key, under which tokens signed before
            // would silently fail to verify.
            if (!kept) throw std::runtime_error("fake identity: the kept key does not read");
            // The reference to the process's key is given back before the kept key takes its
            // place, so the destructor still has exactly one to free.
            EVP_PKEY_free(key);
            key = kept;
        }
        for (const FakeRecord& record : store->list("identity-user")) {
            User user = userOf(record.body);
            users[user.seed.email] = std::move(user);
        }
        for (const FakeRecord& record : store->list("identity-refresh")) {
            refreshTokens[record.id] = RefreshGrant{text(record.body, "email"), text(record.body, "origin"),
                                                    text(record.body, "scope")};
        }
        for (const FakeRecord& record : store->list("identity-revoked")) revokedOrigins[record.id] = true;
    }
    // Everything again: the fake holds a handful of users and grants.
    void save() {
        // Handlers call this after each request, so without a store it has to be a plain no-op.
        if (!store) return;
        // Old records are removed and the present ones written inside one transaction, so that the
        // store is not left between the two. Without the removal, a user deleted from the map
        // would be back at the next load.
        store->transaction([&] {
            store->setValue("identity-key", keyPem());
            for (const char* kind : {"identity-user", "identity-refresh", "identity-revoked"}) {
                for (const FakeRecord& record : store->list(kind)) store->remove(kind, record.id);
            }
            for (const auto& [email, user] : users) store->put({.kind = "identity-user", .id = email, .body = userJson(user)});
            for (const auto& [token, grant] : refreshTokens) {
                store->put({.kind = "identity-refresh",
                            .id = token,
                            .body = Json{{"email", grant.email}, {"origin", grant.origin}, {"scope", grant.scope}}});
            }
            for (const auto& [origin, revoked] : revokedOrigins) {
                if (revoked) store->put({.kind = "identity-revoked", .id = origin});
            }
        });
    }

    // --- users ---
    void setPassword(User& user, const std::string& password) {
        // A fresh salt each time, set before the verifier that is computed from it. The user's sub
        // must be final by now as well, since it is hashed in; a later change would lock the user
        // out.
        user.salt = hexBytes(16);
        user.verifier = fake_srp::verifierHex(FakeIdentity::userPoolId, user.seed.sub, password, user.salt);
        user.seed.password.clear();
    }
    // Computes the verifier again with the user's own salt and compares, since the password itself
    // is not kept.
    bool passwordMatches(const User& user, const std::string& password) const {
        return fake_srp::verifierHex(FakeIdentity::userPoolId, user.seed.sub, password, user.salt) == user.verifier;
    }
    static void checkPolicy(const std::string& password) {
        if (characterCount(password) < 8) {
            throw ServiceError{"InvalidPasswordException", "Password did not conform with policy: Password not long enough"};
        }
    }
    // Returns a reference into the map, which stays good while other users are added but not after
    // this one is erased. An unknown e-mail throws, so callers need no null check.
    User& userNamed(const std::string& email) {
        auto found = users.find(email);
        if (found == users.end()) throw ServiceError{"UserNotFoundException", "User does not exist."};
        return found->second;
    }
    std::string newCode(const std::string& email) {
        unsigned value = 0;
        RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof(value));
        char buffer[8];
        // The remainder keeps at most six digits and the format pads shorter ones: 42 becomes
        // "000042". With the closing zero that is seven of the eight bytes.
        g_snprintf(buffer, sizeof(buffer), "%06u", value % 1000000);
        emailedCodes[email] = buffer;
        return buffer;
    }
    static Json delivery(const std::string& email) {
        const auto at = email.find('@');
        std::string masked = email.empty() ? "" : email.substr(0, 1) + "***" + (at == std::string::npos ? "" : email.substr(at));
        return Json{{"Destination", masked}, {"DeliveryMedium", "EMAIL"}, {"AttributeName", "email"}};
    }

    // --- tokens ---
    std::string sign(const Json& payload) const {
        const std::string head = b64url(R"({"alg":"RS256","kid":"fake-key-1","typ":"JWT"})");
        const std::string input = head + "." + b64url(payload.dump());
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        std::size_t length = 0;
        EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key);
        // Asked without a buffer, OpenSSL reports the largest size a signature may have. The
        // second call signs and sets the real length, to which the string is then cut.
        EVP_DigestSign(md, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        std::string signature(length, '\0');
        EVP_DigestSign(md, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(md);
        signature.resize(length);
        return input + "." + b64url(signature);
    }

    // Returns the payload of a token signed by this fake's key that has not expired, and nullopt
    // for anything else. It does not look at token_use or at revoked origins; userOfAccessToken
    // adds those checks.
    std::optional<Json> verify(std::string_view token) const {
        const auto first = token.find('.');
        // If there is no first dot, the search starts at npos and finds nothing, so both positions
        // are npos and the next line refuses the token.
        const auto second = token.find('.', first == std::string_view::npos ? first : first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
        // Header and payload exactly as received. The signature covers these characters, so
        // printing the parsed JSON anew could give other bytes and fail.
        const std::string_view input = token.substr(0, second);
        auto signature = unb64url(std::string(token.substr(second + 1)));
        auto payloadText = unb64url(std::string(token.substr(first + 1, second - first - 1)));
        if (!signature || !payloadText) return std::nullopt;
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key);
        const int ok = EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                                        reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(md);
        if (ok != 1) return std::nullopt;
        try {
            Json payload = Json::parse(*payloadText);
            const Json* exp = payload.findMember("exp");
            // The second named in exp is already too late: a token with exp 1000 is good at 999
            // and refused at 1000. A missing or non-integer exp is refused too.
            if (!exp || !exp->is_number_integer() || exp->get<std::int64_t>() <= nowSeconds()) return std::nullopt;
            return payload;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Makes an access token and an ID token with the same origin_jti. The refresh token is left
    // out on purpose of its callers: signInTokens adds one, while a refresh returns this result as
    // it is.
    Json issue(const User& user, const std::string& origin, const std::string& scope) const {
        const std::int64_t now = nowSeconds();
        const std::string issuer = std::string("https://fake-identity.invalid/") + FakeIdentity::userPoolId;
        Json access{{"sub", user.seed.sub},
                    {"iss", issuer},
                    {"client_id", FakeIdentity::appClientId},
                    {"origin_jti", origin},
                    {"token_use", "access"},
                    {"scope", scope},
                    {"auth_time", now},
                    {"exp", now + std::chrono::duration_cast<std::chrono::seconds>(accessLifetime).count()},
                    {"iat", now},
                    {"jti", uuid()},
                    {"username", user.seed.sub}};
        // Without groups the claim is left out, not sent as an empty list.
        if (!user.seed.groups.empty()) access["cognito:groups"] = Json(user.seed.groups);
        Json id{{"sub", user.seed.sub},
                {"email_verified", true},
                {"iss", issuer},
                {"cognito:username", user.seed.sub},
                {"origin_jti", origin},
                {"aud", FakeIdentity::appClientId},
                {"token_use", "id"},
                {"auth_time", now},
                {"exp", now + std::chrono::duration_cast<std::chrono::seconds>(idLifetime).count()},
                {"iat", now},
                {"jti", uuid()},
                {"email", user.seed.email}};
        // A list set for the ID token wins even when it is empty, in which case the claim is left
        // out. This lets the two tokens of one user disagree about groups.
        const auto& idGroups = user.seed.idTokenGroups ? *user.seed.idTokenGroups : user.seed.groups;
        if (!idGroups.empty()) id["cognito:groups"] = Json(idGroups);
        // ExpiresIn speaks for the access token alone, also when the ID token was given another
        // lifetime.
        return Json{{"AccessToken", sign(access)},
                    {"IdToken", sign(id)},
                    {"ExpiresIn", std::chrono::duration_cast<std::chrono::seconds>(accessLifetime).count()},
                    {"TokenType", "Bearer"}};
    }

    // Starts a new family of tokens, with a new origin and a refresh token. The latter is 48
    // random bytes as 64 characters, not a JWT, so it means nothing without its entry in the map.
    Json signInTokens(const User& user, const std::string& scope) {
        const std::string origin = uuid();
        Json result = issue(user, origin, scope);
        const std::string refresh = b64url(randomBytes(48));
        refreshTokens[refresh] = RefreshGrant{user.seed.email, origin, scope};
        result["RefreshToken"] = refresh;
        return result;
    }

    User& userOfAccessToken(const std::string& token) {
        auto payload = verify(token);
        // An ID token has the same signature and sub, so token_use is what keeps it from being
        // taken for an access token.
        if (!payload || text(*payload, "token_use") != "access") {
            throw ServiceError{"NotAuthorizedException", "Invalid Access Token"};
        }
        if (revokedOrigins.count(text(*payload, "origin_jti"))) {
            throw ServiceError{"NotAuthorizedException", "Access Token has been revoked"};
        }
        const std::string sub = text(*payload, "sub");
        // The user map goes by e-mail and the access token carries just the sub, hence the walk
        // through the users. A user removed since then is not found and ends in the error below.
        for (auto& [email, user] : users) {
            if (user.seed.sub == sub) return user;
        }
        throw ServiceError{"UserNotFoundException", "User does not exist."};
    }

    // Marks the origins and leaves the grants in the map, so a later refresh is told that its
    // token was revoked instead of being unknown. Access tokens with these origins stop working
    // too.
    void revokeUser(const std::string& email) {
        for (auto& [token, grant] : refreshTokens) {
            if (grant.email == email) revokedOrigins[grant.origin] = true;
        }
    }

    bool takeFault(const std::string& operation, FakeIdentityFault& out) {
        auto found = faults.find(operation);
        if (found == faults.end() || found->second.empty()) return false;
        FakeIdentityFault& front = found->second.front();
        out = front;
        // The fault was copied out above because this may destroy the front entry. With a count of
        // 3, the first two requests leave it in the queue and the third removes it.
        if (--front.count <= 0) found->second.pop_front();
        return true;
    }

    // --- the JSON operations ---
    Json operate(const std::string& operation, const Json& body, FakeIdentityCall& call, bool zeroB) {
        // These three operations prove themselves with an access token and send no client id; the
        // others must name the fake's client.
        const bool needsClient = operation != "GetUser" && operation != "ChangePassword" && operation != "GlobalSignOut";
        if (needsClient && text(body, "ClientId") != FakeIdentity::appClientId) {
            throw ServiceError{"ResourceNotFoundException", "User pool client does not exist."};
        }
        if (operation == "InitiateAuth") return initiateAuth(body, call, zeroB);
        if (operation == "RespondToAuthChallenge") return respondToChallenge(body, call);
        if (operation == "SignUp") {
            const std::string email = text(body, "Username");
            // Set before the first check that can throw, so the logged call names the user even
            // when the operation is refused. The other operations do the same where they can.
            call.user = email;
            if (users.count(email)) throw ServiceError{"UsernameExistsException", "User already exists"};
            const std::string password = text(body, "Password");
            checkPolicy(password);
            FakeIdentityUser seed;
            seed.email = email;
            seed.sub = uuid();
            seed.confirmed = false;
            if (const Json* list = body.findMember("UserAttributes"); list && list->is_array()) {
                for (const auto& item : *list) {
                    const std::string name = text(item, "Name");
                    // The e-mail already has its own member, and GetUser adds it itself; kept here
                    // too it would be listed twice.
                    if (name != "email") seed.attributes.emplace_back(name, text(item, "Value"));
                }
            }
            User user{seed, {}, {}};
            // Comes after the sub was chosen, because the verifier is bound to it.
            setPassword(user, password);
            users[email] = user;
            newCode(email);
            return Json{{"UserConfirmed", false}, {"UserSub", seed.sub}, {"CodeDeliveryDetails", delivery(email)}};
        }
        if (operation == "ConfirmSignUp") {
            const std::string email = text(body, "Username");
            call.user = email;
            User& user = userNamed(email);
            if (user.seed.confirmed) {
                throw ServiceError{"NotAuthorizedException", "User cannot be confirmed. Current status is CONFIRMED"};
            }
            // Checked after the test for a confirmed user, so that a repeated confirmation does
            // not use up a code.
            checkCode(email, text(body, "ConfirmationCode"));
            user.seed.confirmed = true;
            return Json::object();
        }
        if (operation == "ResendConfirmationCode" || operation == "ForgotPassword") {
            const std::string email = text(body, "Username");
            call.user = email;
            // Called for its exception alone: an unknown user gets no code.
            userNamed(email);
            newCode(email);
            return Json{{"CodeDeliveryDetails", delivery(email)}};
        }
        if (operation == "ConfirmForgotPassword") {
            const std::string email = text(body, "Username");
            call.user = email;
            User& user = userNamed(email);
            checkCode(email, text(body, "ConfirmationCode"));
            const std::string password = text(body, "Password");
            checkPolicy(password);
            setPassword(user, password);
            user.seed.passwordResetRequired = false;
            return Json::object();
        }
        if (operation == "GetUser") {
            User& user = userOfAccessToken(text(body, "AccessToken"));
            call.user = user.seed.email;
            Json attributes = Json::array();
            attributes.push_back(Json{{"Name", "sub"}, {"Value", user.seed.sub}});
            attributes.push_back(Json{{"Name", "email"}, {"Value", user.seed.email}});
            for (const auto& [name, value] : user.seed.attributes) attributes.push_back(Json{{"Name", name}, {"Value", value}});
            return Json{{"Username", user.seed.sub}, {"UserAttributes", attributes}};
        }
        if (operation == "ChangePassword") {
            User& user = userOfAccessToken(text(body, "AccessToken"));
            call.user = user.seed.email;
            if (!passwordMatches(user, text(body, "PreviousPassword"))) {
                throw ServiceError{"NotAuthorizedException", "Incorrect username or password."};
            }
            const std::string proposed = text(body, "ProposedPassword");
            checkPolicy(proposed);
            setPassword(user, proposed);
            return Json::object();
        }
        if (operation == "GlobalSignOut") {
            User& user = userOfAccessToken(text(body, "AccessToken"));
            call.user = user.seed.email;
            // Marks the caller's own sign-in as well, so the access token that asked for this is
            // refused next time.
            revokeUser(user.seed.email);
            return Json::object();
        }
        if (operation == "RevokeToken") {
            // An unknown token is answered like a known one, with an empty object; the log shows
            // the difference, as its user stays empty.
            auto found = refreshTokens.find(text(body, "Token"));
            if (found != refreshTokens.end()) {
                call.user = found->second.email;
                revokedOrigins[found->second.origin] = true;
            }
            return Json::object();
        }
        throw ServiceError{"InvalidAction", "Unknown operation"};
    }

    void checkCode(const std::string& email, const std::string& code) {
        auto found = emailedCodes.find(email);
        if (found == emailedCodes.end() || found->second != code) {
            throw ServiceError{"CodeMismatchException", "Invalid verification code provided, please try again."};
        }
        // A code works once. A wrong guess throws before this line, so the right code can still be
        // entered afterwards.
        emailedCodes.erase(found);
    }

    // The first step of a sign-in, or a refresh. It returns a challenge in the first case and
    // finished tokens in the second.
    Json initiateAuth(const Json& body, FakeIdentityCall& call, bool zeroB) {
        const std::string flow = text(body, "AuthFlow");
        call.detail = flow;
        const Json parameters = body.value("AuthParameters", Json::object());
        if (flow == "USER_SRP_AUTH") {
            const std::string email = text(parameters, "USERNAME");
            call.user = email;
            const std::string A = text(parameters, "SRP_A");
            {
                // An empty A is read as zero and so refused below. Text that is not hex throws
                // std::invalid_argument, which handleService reports as a SerializationException.
                fake_srp::BigNum a(A.empty() ? "0" : A);
                fake_srp::Ctx ctx;
                fake_srp::BigNum r;
                // A multiple of N must be turned away: S would be zero whatever the password is,
                // and the client could work out the key without knowing it.
                BN_nnmod(r.n, a.n, fake_srp::grp().N.n, ctx.c);
                if (BN_is_zero(r.n)) throw ServiceError{"InvalidParameterException", "SRP_A is invalid"};
            }
            User& user = userNamed(email);
            const std::string b = hexBytes(256);
            std::string B = fake_srp::serverPublicHex(user.verifier, b);
            // The zeroB fault sends N itself, which is not zero as text but is zero modulo N. It
            // puts the client's own check of B to the test.
            if (zeroB) B = fake_srp::hexOf(fake_srp::grp().N.n);
            const std::string block = b64(randomBytes(64));
            // Keyed by the block, which the client has to send back, so several sign-ins of one
            // user can be under way at once.
            pendingSrp[block] = PendingSrp{email, A, b, B};
            // USERNAME is the sub, not the e-mail that was typed. The client has to answer with it
            // and hash it, since the verifier was made from the sub.
            return Json{{"ChallengeName", "PASSWORD_VERIFIER"},
                        {"ChallengeParameters", Json{{"SALT", user.salt},
                                                     {"SRP_B", B},
                                                     {"SECRET_BLOCK", block},
                                                     {"USER_ID_FOR_SRP", user.seed.sub},
                                                     {"USERNAME", user.seed.sub}}}};
        }
        if (flow == "REFRESH_TOKEN_AUTH" || flow == "REFRESH_TOKEN") {
            auto found = refreshTokens.find(text(parameters, "REFRESH_TOKEN"));
            if (found == refreshTokens.end()) throw ServiceError{"NotAuthorizedException", "Invalid Refresh Token"};
            call.user = found->second.email;
            if (revokedOrigins.count(found->second.origin)) {
                throw ServiceError{"NotAuthorizedException", "Refresh Token has been revoked"};
            }
            User& user = userNamed(found->second.email);
            // Keeps origin and scope and issues no new refresh token, so the client goes on with
            // the one it has.
            return Json{{"AuthenticationResult", issue(user, found->second.origin, found->second.scope)},
                        {"ChallengeParameters", Json::object()}};
        }
        throw ServiceError{"InvalidParameterException", "Unsupported authentication flow"};
    }

    Json respondToChallenge(const Json& body, FakeIdentityCall& call) {
        const std::string name = text(body, "ChallengeName");
        call.detail = name;
        const Json responses = body.value("ChallengeResponses", Json::object());
        if (name == "PASSWORD_VERIFIER") {
            auto found = pendingSrp.find(text(responses, "PASSWORD_CLAIM_SECRET_BLOCK"));
            if (found == pendingSrp.end()) throw ServiceError{"NotAuthorizedException", "Incorrect username or password."};
            // Copied because the entry is erased on the next line, before anything is checked.
            // Each secret block thus allows one attempt, and after a failure the sign-in starts
            // again at InitiateAuth.
            const PendingSrp pending = found->second;
            pendingSrp.erase(found);
            call.user = pending.email;
            User& user = userNamed(pending.email);
            const std::string timestamp = text(responses, "TIMESTAMP");
            if (text(responses, "USERNAME") != user.seed.sub || !fake_srp::timestampWellFormed(timestamp)) {
                throw ServiceError{"NotAuthorizedException", "Incorrect username or password."};
            }
            // Apart from the format check above, so that a client with a wrong clock gets its own
            // message.
            if (!fake_srp::timestampNear(timestamp, nowSeconds())) {
                throw ServiceError{"NotAuthorizedException", "Timestamp is not within the allowed time window"};
            }
            // Uses the stored B, not a new one, since the client hashed the value it was sent.
            const std::string keyHex = fake_srp::keyHex(user.verifier, pending.A, pending.b, pending.B);
            const std::string expected = fake_srp::expectedSignature(keyHex, FakeIdentity::userPoolId, user.seed.sub,
                                                                     text(responses, "PASSWORD_CLAIM_SECRET_BLOCK"),
                                                                     timestamp);
            const std::string given = text(responses, "PASSWORD_CLAIM_SIGNATURE");
            // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths have to
            // be compared first.
            if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
                throw ServiceError{"NotAuthorizedException", "Incorrect username or password."};
            }
            // The state of the account is looked at once the password is proven; until then a
            // wrong password gets the same message whatever that state is.
            if (!user.seed.confirmed) throw ServiceError{"UserNotConfirmedException", "User is not confirmed."};
            if (user.seed.passwordResetRequired) {
                throw ServiceError{"PasswordResetRequiredException", "Password reset required for the user"};
            }
            if (user.seed.newPasswordRequired) {
                // Stands for the password just proven, so the next step needs no second proof. No
                // tokens are issued until the new password is set.
                const std::string session = b64url(randomBytes(32));
                newPasswordSessions[session] = user.seed.email;
                return Json{{"ChallengeName", "NEW_PASSWORD_REQUIRED"},
                            {"Session", session},
                            {"ChallengeParameters",
                             Json{{"USER_ID_FOR_SRP", user.seed.sub}, {"requiredAttributes", "[]"}, {"userAttributes", "{}"}}}};
            }
            return Json{{"AuthenticationResult", signInTokens(user, "aws.cognito.signin.user.admin")},
                        {"ChallengeParameters", Json::object()}};
        }
        if (name == "NEW_PASSWORD_REQUIRED") {
            auto found = newPasswordSessions.find(text(body, "Session"));
            if (found == newPasswordSessions.end()) throw ServiceError{"NotAuthorizedException", "Invalid session for the user."};
            User& user = userNamed(found->second);
            call.user = user.seed.email;
            const std::string password = text(responses, "NEW_PASSWORD");
            checkPolicy(password);
            // Erased after the password passed the policy, so one that is too short can be tried
            // again with the same session. The map entry is not used beyond this point.
            newPasswordSessions.erase(found);
            setPassword(user, password);
            user.seed.newPasswordRequired = false;
            return Json{{"AuthenticationResult", signInTokens(user, "aws.cognito.signin.user.admin")},
                        {"ChallengeParameters", Json::object()}};
        }
        throw ServiceError{"InvalidParameterException", "Unsupported challenge"};
    }

    Reply serviceError(const ServiceError& e) const {
        return Reply::text(e.status, Json{{"__type", e.type}, {"message", e.message}}.dump(),
                           "application/x-amz-json-1.1");
    }

    // Builds the reply that takes the place of the real one. oauth picks the shape of an error:
    // error and error_description for the hosted endpoints, __type and message for the service.
    Reply faultReply(const FakeIdentityFault& fault, bool oauth) const {
        switch (fault.kind) {
            case FakeIdentityFault::Kind::error:
                if (oauth) {
                    return Reply::text(fault.status, Json{{"error", fault.errorType}, {"error_description", fault.message}}.dump(),
                                       "application/json");
                }
                return serviceError(ServiceError{fault.errorType, fault.message, fault.status});
            case FakeIdentityFault::Kind::status:
                return Reply::text(fault.status, "<html>unavailable</html>", "text/html");
            case FakeIdentityFault::Kind::drop:
                return Reply::drop();
            // A delay does not come here, as callers add it to the real reply. zeroB means
            // something to the service alone, so on a hosted endpoint it ends here as an empty
            // 500.
            default:
                return Reply::empty(500);
        }
    }

    static std::string kindName(FakeIdentityFault::Kind kind) {
        switch (kind) {
            case FakeIdentityFault::Kind::error: return "error";
            case FakeIdentityFault::Kind::status: return "status";
            case FakeIdentityFault::Kind::delay: return "delay";
            case FakeIdentityFault::Kind::drop: return "drop";
            case FakeIdentityFault::Kind::zeroB: return "zeroB";
        }
        return "fault";
    }

    Reply handleService(const LoggedRequest& request) {
        const std::string target = request.header("X-Amz-Target").value_or("");
        const std::string_view prefix = "AWSCognitoIdentityProviderService.";
        // The target must be longer than the prefix, so the prefix alone is refused as unknown.
        // Otherwise the rest is the operation: "...Service.GetUser" gives "GetUser".
        const bool knownTarget = target.size() > prefix.size() && target.compare(0, prefix.size(), prefix) == 0;
        const std::string operation = knownTarget ? target.substr(prefix.size()) : target;
        FakeIdentityCall call{operation, {}, {}, "ok"};
        // What the service itself refuses before it looks at the operation.
        if (!knownTarget) {
            call.outcome = "UnknownOperationException";
            calls.push_back(call);
            return serviceError(ServiceError{"UnknownOperationException", "Unknown operation " + target});
        }
        const std::string contentType = request.header("Content-Type").value_or("");
        // Parameters after a semicolon are ignored, so "application/x-amz-json-1.1; charset=utf-8"
        // passes.
        if (contentType.substr(0, contentType.find(';')) != "application/x-amz-json-1.1") {
            call.outcome = "SerializationException";
            calls.push_back(call);
            return serviceError(ServiceError{"SerializationException", "Unsupported content type " + contentType});
        }
        // A first reading just for the log, so that a call cut short by a fault still shows its
        // flow or challenge. A body that does not parse is passed over here and reported by the
        // second reading below.
        try {
            const Json body = Json::parse(request.body);
            call.detail = operation == "InitiateAuth" ? text(body, "AuthFlow") : text(body, "ChallengeName");
        } catch (const std::exception&) {
        }
        FakeIdentityFault fault;
        const bool faulted = takeFault(operation, fault);
        // These faults answer without running the operation, so no state changes. A delay or zeroB
        // goes on, because it alters a real reply.
        if (faulted && fault.kind != FakeIdentityFault::Kind::delay && fault.kind != FakeIdentityFault::Kind::zeroB) {
            call.outcome = "fault:" + kindName(fault.kind);
            calls.push_back(call);
            return faultReply(fault, false);
        }
        Reply reply = Reply::empty(200);
        try {
            const Json body = Json::parse(request.body);
            const Json result = operate(operation, body, call, faulted && fault.kind == FakeIdentityFault::Kind::zeroB);
            reply = Reply::text(200, result.dump(), "application/x-amz-json-1.1");
        } catch (const ServiceError& e) {
            // ServiceError does not derive from std::exception, so it needs this handler of its
            // own; the one below takes parse errors and bad hex.
            call.outcome = e.type;
            reply = serviceError(e);
        } catch (const std::exception&) {
            call.outcome = "SerializationException";
            reply = serviceError(ServiceError{"SerializationException", "The request could not be read"});
        }
        // An altered call keeps its real result in front, as in "ok (fault:delay)".
        if (faulted) call.outcome += " (fault:" + kindName(fault.kind) + ")";
        calls.push_back(call);
        // The operation has already run and its state is changed; just the answer arrives late.
        if (faulted && fault.kind == FakeIdentityFault::Kind::delay) reply.after(fault.delay);
        return reply;
    }

    // --- the hosted page ---
    Reply handleAuthorize(const LoggedRequest& request) {
        // There is no page to click through: the user set beforehand counts as signed in, and the
        // answer is a redirect straight away.
        FakeIdentityCall call{"Authorize", {}, hostedUser, "ok"};
        FakeIdentityFault fault;
        const bool faulted = takeFault("Authorize", fault);
        if (faulted && fault.kind != FakeIdentityFault::Kind::delay) {
            call.outcome = "fault:" + kindName(fault.kind);
            calls.push_back(call);
            return faultReply(fault, true);
        }
        const std::string redirect = request.queryValue("redirect_uri").value_or("");
        const bool loopbackRedirect = redirect.rfind("http://127.0.0.1:", 0) == 0 && redirect.size() > 14 &&
                                      redirect.substr(redirect.size() - 14) == "/auth/callback";
        // A malformed request is answered in place with a 400 and not sent to the redirect
        // address. PKCE with S256 is required, since the token endpoint compares the verifier with
        // the challenge.
        if (request.queryValue("client_id").value_or("") != FakeIdentity::appClientId || !loopbackRedirect ||
            request.queryValue("response_type").value_or("") != "code" ||
            request.queryValue("code_challenge_method").value_or("") != "S256" ||
            request.queryValue("code_challenge").value_or("").empty()) {
            call.outcome = "invalid_request";
            calls.push_back(call);
            return Reply::text(400, "invalid_request");
        }
        const std::string state = request.queryValue("state").value_or("");
        std::string location;
        // A hosted user who was removed in the meantime counts as nobody. The refusal travels
        // through the redirect, with the state, so the client can match it to its request.
        if (hostedUser.empty() || !users.count(hostedUser)) {
            call.outcome = "access_denied";
            location = redirect + "?error=access_denied&state=" + escape(state);
        } else {
            const std::string code = b64url(randomBytes(24));
            authCodes[code] = AuthCode{hostedUser, request.queryValue("code_challenge").value_or(""), redirect,
                                       request.queryValue("scope").value_or("")};
            location = redirect + "?code=" + escape(code) + "&state=" + escape(state);
        }
        calls.push_back(call);
        Reply reply = Reply::empty(302);
        reply.withHeader("Location", location);
        // Other faults have returned by now, so what is left is a delay.
        if (faulted) reply.after(fault.delay);
        return reply;
    }

    // The OAuth token endpoint. It takes a form instead of JSON, and its refusals go through one
    // helper that logs the call before answering.
    Reply handleToken(const LoggedRequest& request) {
        const auto form = parseForm(request.body);
        auto field = [&](const char* name) {
            auto found = form.find(name);
            return found == form.end() ? std::string() : found->second;
        };
        FakeIdentityCall call{"Token", field("grant_type"), {}, "ok"};
        FakeIdentityFault fault;
        const bool faulted = takeFault("Token", fault);
        if (faulted && fault.kind != FakeIdentityFault::Kind::delay) {
            call.outcome = "fault:" + kindName(fault.kind);
            calls.push_back(call);
            return faultReply(fault, true);
        }
        auto invalid = [&](const char* error) {
            call.outcome = error;
            calls.push_back(call);
            return Reply::text(400, Json{{"error", error}}.dump(), "application/json");
        };
        if (field("client_id") != FakeIdentity::appClientId) return invalid("invalid_client");
        Json out;
        if (call.detail == "authorization_code") {
            auto found = authCodes.find(field("code"));
            if (found == authCodes.end()) return invalid("invalid_grant");
            const AuthCode code = found->second;
            authCodes.erase(found);  // single use, even when the exchange fails
            call.user = code.email;
            if (code.redirect != field("redirect_uri")) return invalid("invalid_grant");
            // The verifier is hashed to raw bytes and encoded without padding, which gives 43
            // characters; hex or a trailing "=" would not match what the client sent to the
            // authorize endpoint.
            if (b64url(sha256Bytes(field("code_verifier"))) != code.challenge) return invalid("invalid_grant");
            auto user = users.find(code.email);
            if (user == users.end()) return invalid("invalid_grant");
            const Json tokens = signInTokens(user->second, code.scope);
            out = Json{{"access_token", tokens["AccessToken"]},
                       {"id_token", tokens["IdToken"]},
                       {"refresh_token", tokens["RefreshToken"]},
                       {"expires_in", tokens["ExpiresIn"]},
                       {"token_type", "Bearer"}};
        } else if (call.detail == "refresh_token") {
            auto found = refreshTokens.find(field("refresh_token"));
            // Unknown and revoked tokens get the same answer here, unlike in the JSON flow, which
            // words them differently.
            if (found == refreshTokens.end() || revokedOrigins.count(found->second.origin)) return invalid("invalid_grant");
            call.user = found->second.email;
            auto user = users.find(found->second.email);
            if (user == users.end()) return invalid("invalid_grant");
            const Json tokens = issue(user->second, found->second.origin, found->second.scope);
            // No refresh_token member: the old one remains in use.
            out = Json{{"access_token", tokens["AccessToken"]},
                       {"id_token", tokens["IdToken"]},
                       {"expires_in", tokens["ExpiresIn"]},
                       {"token_type", "Bearer"}};
        } else {
            return invalid("unsupported_grant_type");
        }
        calls.push_back(call);
        Reply reply = Reply::text(200, out.dump(), "application/json");
        if (faulted) reply.after(fault.delay);
        return reply;
    }
};

namespace {

// A name that is not known, or none, means a plain error fault.
FakeIdentityFault::Kind faultKindNamed(const std::string& name) {
    if (name == "status") return FakeIdentityFault::Kind::status;
    if (name == "delay") return FakeIdentityFault::Kind::delay;
    if (name == "drop") return FakeIdentityFault::Kind::drop;
    if (name == "zeroB") return FakeIdentityFault::Kind::zeroB;
    return FakeIdentityFault::Kind::error;
}

// Skips entries that are not strings, and gives an empty list for a value that is not an array.
std::vector<std::string> textList(const Json& value) {
    std::vector<std::string> out;
    if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_string()) out.push_back(item.get<std::string>());
        }
    }
    return out;
}

}  // namespace

FakeIdentity::FakeIdentity() : impl_(std::make_shared<Impl>()) {
    // The backend that keeps these handlers belongs to Impl, so a shared pointer in them would
    // make a cycle and Impl would not be freed. A request that finds the owner gone is dropped.
    std::weak_ptr<Impl> weak = impl_;
    impl_->backend.on("POST", "/", [weak](const LoggedRequest& request) {
        auto impl = weak.lock();
        if (!impl) return Reply::drop();
        Reply reply = impl->handleService(request);
        // Saved after refused requests too, since a failed call may have changed state.
        impl->save();
        return reply;
    });
    impl_->backend.on("GET", "/oauth2/authorize", [weak](const LoggedRequest& request) {
        auto impl = weak.lock();
        if (!impl) return Reply::drop();
        Reply reply = impl->handleAuthorize(request);
        impl->save();
        return reply;
    });
    impl_->backend.on("POST", "/oauth2/token", [weak](const LoggedRequest& request) {
        auto impl = weak.lock();
        if (!impl) return Reply::drop();
        Reply reply = impl->handleToken(request);
        impl->save();
        return reply;
    });
    // The control surface over HTTP, for tests that drive the fake from outside C++.
    FakeIdentity* self = this;
    // These handlers use the FakeIdentity object itself through a plain pointer, so it has to stay
    // at its address while requests can come in.
    impl_->backend.on("POST", "/control/users", [self](const LoggedRequest& request) {
        try {
            const Json body = Json::parse(request.body);
            FakeIdentityUser user;
            user.email = text(body, "email");
            user.password = text(body, "password");
            user.sub = text(body, "sub");
            if (const Json* attributes = body.findMember("attributes"); attributes && attributes->is_object()) {
                for (const auto& item : attributes->items()) {
                    if (item.value().is_string()) user.attributes.emplace_back(item.key(), item.value().get<std::string>());
                }
            }
            user.groups = textList(body.value("groups", Json::array()));
            // Set just when the member is sent, so a test can ask for an ID token without groups
            // by sending an empty list.
            if (body.contains("idTokenGroups")) user.idTokenGroups = textList(body["idTokenGroups"]);
            user.confirmed = body.value("confirmed", true);
            user.newPasswordRequired = body.value("newPasswordRequired", false);
            user.passwordResetRequired = body.value("passwordResetRequired", false);
            return Reply::json(200, Json{{"sub", self->addUser(std::move(user))}});
        } catch (const std::exception& e) {
            return Reply::json(400, Json{{"error", e.what()}});
        }
    });
    impl_->backend.on("POST", "/control/lifetimes", [self](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        // A lifetime left out falls back to 3600 seconds, so sending one of them also resets the
        // other.
        self->setTokenLifetimes(std::chrono::seconds(body.value("accessSeconds", 3600)),
                                std::chrono::seconds(body.value("idSeconds", 3600)));
        return Reply::empty(204);
    });
    impl_->backend.on("POST", "/control/revoke", [self](const LoggedRequest& request) {
        self->revokeRefreshTokens(text(Json::parse(request.body), "email"));
        return Reply::empty(204);
    });
    impl_->backend.on("POST", "/control/remove-user", [self](const LoggedRequest& request) {
        self->removeUser(text(Json::parse(request.body), "email"));
        return Reply::empty(204);
    });
    impl_->backend.on("GET", "/control/code", [self](const LoggedRequest& request) {
        auto code = self->lastEmailedCode(request.queryValue("email").value_or(""));
        return code ? Reply::json(200, Json{{"code", *code}}) : Reply::json(404, Json{{"error", "no code"}});
    });
    impl_->backend.on("POST", "/control/faults", [self](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        FakeIdentityFault fault;
        fault.kind = faultKindNamed(text(body, "kind"));
        // Members that are not sent keep the defaults of the fault type.
        if (body.contains("errorType")) fault.errorType = text(body, "errorType");
        if (body.contains("message")) fault.message = text(body, "message");
        fault.status = body.value("status", fault.status);
        fault.delay = std::chrono::milliseconds(body.value("delayMs", 0));
        fault.count = body.value("count", 1);
        self->injectFault(text(body, "operation"), fault);
        return Reply::empty(204);
    });
    impl_->backend.on("GET", "/control/calls", [self](const LoggedRequest&) {
        Json list = Json::array();
        for (const auto& call : self->calls()) {
            list.push_back(Json{{"operation", call.operation}, {"detail", call.detail}, {"user", call.user},
                                {"outcome", call.outcome}});
        }
        return Reply::json(200, list);
    });
    impl_->backend.on("POST", "/control/hosted-user", [self](const LoggedRequest& request) {
        self->setHostedPageUser(text(Json::parse(request.body), "email"));
        return Reply::empty(204);
    });
}

FakeIdentity::~FakeIdentity() = default;

// Ends in a slash because the service is the route "/"; hostedDomain has none, as callers append a
// path to it.
std::string FakeIdentity::serviceUrl() const { return impl_->backend.baseUrl() + "/"; }

std::string FakeIdentity::hostedDomain() const { return impl_->backend.baseUrl(); }

// Registers a user and returns the sub, which is made up when none was given. Throws for an empty
// or taken e-mail and for a password under eight characters; the control route turns that into a
// 400.
std::string FakeIdentity::addUser(FakeIdentityUser user) {
    if (user.email.empty() || impl_->users.count(user.email)) throw std::invalid_argument("fake identity: e-mail taken or empty");
    if (characterCount(user.password) < 8) throw std::invalid_argument("fake identity: password shorter than 8");
    if (user.sub.empty()) user.sub = uuid();
    // Copied out first, because the user is moved into the stored record and setPassword then
    // empties the password there.
    const std::string password = user.password;
    Impl::User stored{std::move(user), {}, {}};
    impl_->setPassword(stored, password);
    const std::string sub = stored.seed.sub;
    impl_->users[stored.seed.email] = std::move(stored);
    impl_->save();
    return sub;
}

bool FakeIdentity::hasUser(const std::string& email) const { return impl_->users.count(email) > 0; }

std::optional<std::string> FakeIdentity::emailOfSubject(std::string_view sub) const {
    for (const auto& [email, user] : impl_->users) {
        if (user.seed.sub == sub) return email;
    }
    return std::nullopt;
}

void FakeIdentity::keepStateIn(std::shared_ptr<FakeStore> store) {
    impl_->store = std::move(store);
    // Load has to come before save: the other way round, the present state would replace what the
    // store held. Saving then adds the users that were already here.
    impl_->load();
    impl_->save();
}

// Applies to tokens issued from now on; older ones carry their own exp. The lifetimes are not
// written to the store.
void FakeIdentity::setTokenLifetimes(engine::Duration access, engine::Duration id) {
    impl_->accessLifetime = access;
    impl_->idLifetime = id;
}

void FakeIdentity::revokeRefreshTokens(const std::string& email) {
    impl_->revokeUser(email);
    impl_->save();
}

void FakeIdentity::removeUser(const std::string& email) {
    // The user's refresh grants stay in the map, but using one fails because the e-mail is no
    // longer found.
    impl_->users.erase(email);
    impl_->save();
}

std::optional<std::string> FakeIdentity::lastEmailedCode(const std::string& email) const {
    auto found = impl_->emailedCodes.find(email);
    // Empty also after the code was used, since checkCode erases it.
    if (found == impl_->emailedCodes.end()) return std::nullopt;
    return found->second;
}

void FakeIdentity::injectFault(const std::string& operation, FakeIdentityFault fault) {
    // Added behind earlier faults of the same operation, which are served first. A count of zero
    // or less adds nothing.
    if (fault.count > 0) impl_->faults[operation].push_back(std::move(fault));
}

std::vector<FakeIdentityCall> FakeIdentity::calls() const { return impl_->calls; }

std::size_t FakeIdentity::callCount(std::string_view operation, std::string_view detail) const {
    std::size_t n = 0;
    for (const auto& call : impl_->calls) {
        // An empty detail matches any call of the operation.
        if (call.operation == operation && (detail.empty() || call.detail == detail)) ++n;
    }
    return n;
}

void FakeIdentity::clearCalls() { impl_->calls.clear(); }

void FakeIdentity::setHostedPageUser(const std::string& email) { impl_->hostedUser = email; }

std::optional<std::string> FakeIdentity::subjectOfBearer(std::string_view bearer) const {
    // The prefix is optional and matched by case; a bare token works as well. An ID token is
    // accepted like an access token, since verify does not tell them apart.
    if (bearer.rfind("Bearer ", 0) == 0) bearer.remove_prefix(7);
    auto payload = impl_->verify(bearer);
    if (!payload) return std::nullopt;
    const std::string sub = text(*payload, "sub");
    if (sub.empty()) return std::nullopt;
    return sub;
}

FakeBackend& FakeIdentity::backend() { return impl_->backend; }

}  // namespace testing_support
