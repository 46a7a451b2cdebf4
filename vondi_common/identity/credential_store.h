#pragma once

// Where the identity client keeps its session: the Secret Service (libsecret)
// in the program, an in-memory store in tests. Tokens never go to a file.

#include "engine/async/future.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vondi::identity {

// The entries the client writes under its scope.
inline constexpr const char* credentialVersionKey = "version";
inline constexpr const char* credentialVersionValue = "v1";
inline constexpr const char* credentialSessionKey = "session";

// One scope per user pool and app client, so two pools never share a session.
std::string credentialScope(const std::string& userPoolId, const std::string& appClientId);

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual engine::Future<std::optional<std::string>> read(std::string key) = 0;
    virtual engine::Future<void> write(std::string key, std::string value) = 0;
    // Removing an absent entry succeeds.
    virtual engine::Future<void> remove(std::string key) = 0;
};

// Tests only. Copies of the shared_ptr see the same entries, so a second
// client over the same store restores the session.
class InMemoryCredentialStore : public CredentialStore {
public:
    engine::Future<std::optional<std::string>> read(std::string key) override;
    engine::Future<void> write(std::string key, std::string value) override;
    engine::Future<void> remove(std::string key) override;

    // Every later call fails with IdentityException("CredentialStoreError", …) while set.
    void setFailing(bool failing) { failing_ = failing; }
    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
    bool failing_ = false;
};

// The Secret Service through libsecret, one item per key under the scope.
// When the first call finds no Secret Service, the store keeps the entries in
// memory for the run and logs one warning; later failures reach the caller.
class SecretServiceCredentialStore : public CredentialStore {
public:
    explicit SecretServiceCredentialStore(std::string scope);
    ~SecretServiceCredentialStore() override;

    engine::Future<std::optional<std::string>> read(std::string key) override;
    engine::Future<void> write(std::string key, std::string value) override;
    engine::Future<void> remove(std::string key) override;

    // True once the store fell back to memory.
    bool inMemory() const;

    struct State;  // shared with the libsecret callbacks

private:
    std::shared_ptr<State> state_;
};

}  // namespace vondi::identity
