#include "vondi_common/utils/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace vondi {

namespace {

// One fetched digest and one context per thread: a payload hashes thousands
// of small blocks, and a fresh fetch and context each time cost more than the hashing.
struct Sha256Context {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Sha256Context() {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
    }
};

}  // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    thread_local Sha256Context context;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context.md || !context.ctx || EVP_DigestInit_ex2(context.ctx, context.md, nullptr) != 1 ||
        EVP_DigestUpdate(context.ctx, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.ctx, digest, &length) != 1 || length != 32) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (unsigned int i = 0; i < 32; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return hex;
}

std::optional<std::string> contentHashOf(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.size() != 64) return std::nullopt;
    std::string hash(text);
    for (char& c : hash) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return hash;
}

std::optional<std::string> contentHashOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return contentHashOf(std::string_view(*text));
}

bool contentHashesDiffer(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    const auto first = contentHashOf(a);
    const auto second = contentHashOf(b);
    return first && second && *first != *second;
}

}  // namespace vondi
