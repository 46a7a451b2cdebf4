#include "vondi_common/identity/srp.h"

#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/identity_client.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <ctime>
#include <fmt/format.h>

namespace vondi::identity {

namespace {

struct BnFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Bn newBn() {
    Bn n(BN_new());
    if (!n) throw std::bad_alloc();
    return n;
}

void check(int ok) {
    if (ok != 1) throw IdentityException("SrpError", "Big-number arithmetic failed");
}

Bn bnFromHex(std::string_view hex) {
    if (hex.empty() || hex.size() > 2048) throw IdentityException("SrpError", "A value of the challenge is not hex");
    for (char c : hex) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) throw IdentityException("SrpError", "A value of the challenge is not hex");
    }
    BIGNUM* raw = nullptr;
    const std::string text(hex);
    if (BN_hex2bn(&raw, text.c_str()) == 0) throw IdentityException("SrpError", "A value of the challenge is not hex");
    return Bn(raw);
}

Bn bnFromBytes(std::string_view bytes) {
    Bn n(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr));
    if (!n) throw std::bad_alloc();
    return n;
}

std::string lowerHex(const BIGNUM* n) {
    if (BN_is_zero(n)) return "0";
    char* raw = BN_bn2hex(n);
    if (!raw) throw std::bad_alloc();
    std::string out(raw);
    OPENSSL_free(raw);
    std::size_t start = 0;
    while (start + 1 < out.size() && out[start] == '0') ++start;  // BN_bn2hex pads to whole bytes
    out.erase(0, start);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The service's padding: a byte string whose top bit never reads as a sign.
std::string paddedBytes(const BIGNUM* n) {
    std::string hex = lowerHex(n);
    if (hex.size() % 2 == 1) {
        hex.insert(0, "0");
    } else if (hex[0] >= '8') {
        hex.insert(0, "00");
    }
    return fromHex(hex);
}

struct Group {
    Bn N;
    Bn g;
    Bn k;
};

const Group& group() {
    static const Group instance = [] {
        Group out{Bn(BN_get_rfc3526_prime_3072(nullptr)), newBn(), nullptr};
        if (!out.N) throw std::bad_alloc();
        check(BN_set_word(out.g.get(), 2));
        out.k = bnFromBytes(sha256(paddedBytes(out.N.get()) + paddedBytes(out.g.get())));
        return out;
    }();
    return instance;
}

}  // namespace

struct SrpClient::Secret {
    Bn a;
};

std::string_view poolNameOf(std::string_view poolId) {
    const auto underscore = poolId.find('_');
    return underscore == std::string_view::npos ? poolId : poolId.substr(underscore + 1);
}

std::string srpTimestamp(std::int64_t epochSeconds) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{} {} {} {:02}:{:02}:{:02} UTC {}", days[tm.tm_wday], months[tm.tm_mon], tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

SrpClient::SrpClient(std::unique_ptr<Secret> secret) : secret_(std::move(secret)) {
    const Group& grp = group();
    Ctx ctx(BN_CTX_secure_new());
    Bn A = newBn();
    check(BN_mod_exp(A.get(), grp.g.get(), secret_->a.get(), grp.N.get(), ctx.get()));
    if (BN_is_zero(A.get())) throw IdentityException("SrpError", "The public value is zero");
    publicHex_ = lowerHex(A.get());
}

SrpClient::SrpClient() : SrpClient([] {
    auto secret = std::make_unique<Secret>();
    secret->a = Bn(BN_secure_new());
    if (!secret->a) throw std::bad_alloc();
    // 256 random bytes, reduced below N; a zero draw is astronomically unlikely but refused.
    do {
        const std::string bytes = secureRandomBytes(256);
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), secret->a.get());
        Ctx ctx(BN_CTX_secure_new());
        check(BN_nnmod(secret->a.get(), secret->a.get(), group().N.get(), ctx.get()));
    } while (BN_is_zero(secret->a.get()));
    return secret;
}()) {}

SrpClient::~SrpClient() = default;
SrpClient::SrpClient(SrpClient&&) noexcept = default;
SrpClient& SrpClient::operator=(SrpClient&&) noexcept = default;

SrpClient SrpClient::withSecretForTesting(std::string_view aHex) {
    auto secret = std::make_unique<Secret>();
    secret->a = bnFromHex(aHex);
    return SrpClient(std::move(secret));
}

std::string SrpClient::passwordKey(std::string_view poolId, std::string_view userIdForSrp, std::string_view password,
                                   std::string_view saltHex, std::string_view serverBHex) const {
    const Group& grp = group();
    Ctx ctx(BN_CTX_secure_new());
    if (!ctx) throw std::bad_alloc();

    Bn B = bnFromHex(serverBHex);
    Bn bModN = newBn();
    check(BN_nnmod(bModN.get(), B.get(), grp.N.get(), ctx.get()));
    if (BN_is_zero(bModN.get())) throw IdentityException("SrpError", "The server's public value is invalid");

    Bn A = bnFromHex(publicHex_);
    Bn u = bnFromBytes(sha256(paddedBytes(A.get()) + paddedBytes(B.get())));
    if (BN_is_zero(u.get())) throw IdentityException("SrpError", "The scrambling value is zero");

    Bn salt = bnFromHex(saltHex);
    std::string identity(poolNameOf(poolId));
    identity.append(userIdForSrp).append(":").append(password);
    Bn x = bnFromBytes(sha256(paddedBytes(salt.get()) + sha256(identity)));
    OPENSSL_cleanse(identity.data(), identity.size());

    // S = (B - k·g^x) ^ (a + u·x) mod N
    Bn gx = newBn();
    check(BN_mod_exp(gx.get(), grp.g.get(), x.get(), grp.N.get(), ctx.get()));
    Bn kgx = newBn();
    check(BN_mod_mul(kgx.get(), grp.k.get(), gx.get(), grp.N.get(), ctx.get()));
    Bn base = newBn();
    check(BN_mod_sub(base.get(), bModN.get(), kgx.get(), grp.N.get(), ctx.get()));
    Bn exponent(BN_secure_new());
    check(BN_mul(exponent.get(), u.get(), x.get(), ctx.get()));
    check(BN_add(exponent.get(), exponent.get(), secret_->a.get()));
    Bn S(BN_secure_new());
    check(BN_mod_exp(S.get(), base.get(), exponent.get(), grp.N.get(), ctx.get()));

    std::string ikm = paddedBytes(S.get());
    const std::string prk = hmacSha256(paddedBytes(u.get()), ikm);
    OPENSSL_cleanse(ikm.data(), ikm.size());
    static constexpr char info[] = "Caldera Derived Key\x01";
    return hmacSha256(prk, std::string_view(info, sizeof(info) - 1)).substr(0, 16);
}

SrpClaim SrpClient::claim(std::string_view poolId, std::string_view userIdForSrp, std::string_view password,
                          std::string_view saltHex, std::string_view serverBHex, std::string_view secretBlockBase64,
                          std::int64_t epochSeconds) const {
    std::string secretBlock;
    try {
        secretBlock = base64Decode(secretBlockBase64);
    } catch (const std::invalid_argument&) {
        throw IdentityException("SrpError", "The secret block is not base64");
    }
    const std::string key = passwordKey(poolId, userIdForSrp, password, saltHex, serverBHex);
    SrpClaim out;
    out.timestamp = srpTimestamp(epochSeconds);
    std::string message(poolNameOf(poolId));
    message.append(userIdForSrp).append(secretBlock).append(out.timestamp);
    out.signature = base64Encode(hmacSha256(key, message));
    return out;
}

}  // namespace vondi::identity
