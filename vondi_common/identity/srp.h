#pragma once

// The client half of the user pool's SRP-6a password sign-in: the 3072-bit
// group with g = 2, SHA-256, the service's hex padding and its derived key.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vondi::identity {

// The service's timestamp: "Tue Mar 5 09:05:03 UTC 2026" (day without a leading zero).
std::string srpTimestamp(std::int64_t epochSeconds);

// What the challenge answer carries besides the echoed user id and secret block.
struct SrpClaim {
    std::string signature;  // base64 HMAC-SHA256
    std::string timestamp;
};

class SrpClient {
public:
    // The secret exponent comes from OpenSSL's secure random source.
    SrpClient();
    ~SrpClient();
    SrpClient(SrpClient&&) noexcept;
    SrpClient& operator=(SrpClient&&) noexcept;

    // A fixed exponent, for known-answer checks only.
    static SrpClient withSecretForTesting(std::string_view aHex);

    // A = g^a mod N as lower-case hex without padding, as SRP_A is sent.
    const std::string& publicValue() const { return publicHex_; }

    // The password key (16 bytes) for the challenge; throws IdentityException
    // when B ≡ 0 mod N or u = 0, or a value is not hex.
    std::string passwordKey(std::string_view poolId, std::string_view userIdForSrp, std::string_view password,
                            std::string_view saltHex, std::string_view serverBHex) const;

    // The PASSWORD_VERIFIER answer: signs pool name, user id, secret block and the timestamp.
    SrpClaim claim(std::string_view poolId, std::string_view userIdForSrp, std::string_view password,
                   std::string_view saltHex, std::string_view serverBHex, std::string_view secretBlockBase64,
                   std::int64_t epochSeconds) const;

private:
    struct Secret;
    explicit SrpClient(std::unique_ptr<Secret> secret);
    std::unique_ptr<Secret> secret_;
    std::string publicHex_;
};

// The part of a pool id after the region: "eu-west-2_Ab12" gives "Ab12".
std::string_view poolNameOf(std::string_view poolId);

}  // namespace vondi::identity
