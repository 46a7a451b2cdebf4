#pragma once

// The one HTTP client of the signed-in user. It is kept while the same user
// stays signed in, fed that user's tokens, and retired when the user signs
// out or another signs in: every token it hands over is checked against the
// user signed in at that moment.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class AuthController;
class HttpClientWrapper;

class HttpClientController : public engine::AsyncNotifier<std::shared_ptr<HttpClientWrapper>> {
public:
    // The wrapper of the current principal (tests look at it).
    const std::shared_ptr<HttpClientWrapper>& client() const { return client_; }
    const std::optional<std::string>& storedToken() const { return token_; }
    std::uint64_t buildCount() const { return buildCount_; }

protected:
    engine::Future<std::shared_ptr<HttpClientWrapper>> build() override;

private:
    engine::Future<std::shared_ptr<HttpClientWrapper>> buildFor(std::string principal, std::uint64_t buildCount);
    engine::Future<std::string> tokenForPrincipal(std::string principal, std::shared_ptr<AuthController> auth,
                                                  bool forceRefresh);
    static engine::Future<std::optional<std::string>> refresh(std::weak_ptr<engine::NotifierBase> weak,
                                                              std::string principal,
                                                              std::weak_ptr<AuthController> auth, bool force = true);
    std::optional<std::string> signedInUserId() const;
    void checkPrincipalCurrent(const std::string& principal, std::uint64_t buildCount) const;
    void clearPrincipal();

    std::shared_ptr<HttpClientWrapper> client_;
    std::optional<std::string> token_;
    std::optional<std::string> principal_;
    std::uint64_t buildCount_ = 0;
};

extern const engine::AsyncNotifierProvider<HttpClientController> httpClientControllerProvider;

}  // namespace vondi
