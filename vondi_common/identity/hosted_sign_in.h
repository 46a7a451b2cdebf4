#pragma once

// The hosted sign-in page: PKCE values, the browser opener and the one-shot
// loopback listener that takes the "/auth/callback" redirect.

#include "engine/async/future.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vondi::identity {

// Opens an address in the user's browser. The program's opener goes through
// the URL launcher; tests play the browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual engine::Future<void> open(std::string url) = 0;
};

struct PkcePair {
    std::string verifier;   // 43 base64url characters from 32 random bytes
    std::string challenge;  // base64url(SHA-256(verifier)), method S256
};

PkcePair makePkcePair();
std::string pkceChallengeOf(const std::string& verifier);
// 32 random bytes, base64url.
std::string makeOAuthState();

// The hosted page's identity_provider for a social provider of the identity
// document ("GOOGLE" gives "Google", "APPLE" "SignInWithApple"); empty for none.
std::string hostedPageProviderName(std::string_view socialProvider);

// Listens on 127.0.0.1 only, for one callback carrying the expected state.
// Requests with another state, another path or no code are answered with a
// plain page and the listener goes on waiting. It closes after the callback,
// on close() (cancel, time limit) or when destroyed.
class LoopbackCallbackListener : public std::enable_shared_from_this<LoopbackCallbackListener> {
public:
    // Binds 127.0.0.1:port (0: any free port); throws IdentityException when it cannot.
    static std::shared_ptr<LoopbackCallbackListener> start(std::uint16_t port, std::string expectedState);
    ~LoopbackCallbackListener();

    std::uint16_t port() const;
    // The address the socket is bound to ("127.0.0.1").
    std::string boundAddress() const;
    bool isOpen() const;

    // The code of the accepted callback; fails with IdentityException when the
    // callback carries an error, or with engine::AbortedError after close().
    engine::Future<std::string> code() const;
    void close(std::string reason = "The sign-in was cancelled");

private:
    struct Impl;
    LoopbackCallbackListener();
    std::shared_ptr<Impl> impl_;
};

}  // namespace vondi::identity
