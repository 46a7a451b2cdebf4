/*
 * Keeps secrets by key, either in a map or through libsecret's asynchronous calls, which need a
 * running main loop to complete. The shared State holds a mode that starts as unknown: a
 * successful call marks the service as present, while a failure before that switches to memory,
 * where new calls go straight to the map. Each pending call holds its own reference to the State,
 * so it can finish after the store object is gone.
 */
#include "vondi_common/identity/credential_store.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"

#include <libsecret/secret.h>

namespace vondi::identity {

// The scope is stored with each entry and used to find it again, so entries saved under one format
// are not found after the format changes.
std::string credentialScope(const std::string& userPoolId, const std::string& appClientId) {
    return "quillory.identity." + userPoolId + "." + appClientId;
}

namespace {

IdentityException storeError(const std::string& message) { return IdentityException("CredentialStoreError", message); }

// Static because libsecret works with the pointer while calls are pending. The attribute names
// must match the "scope" and "key" pairs passed to each call, and with these flags the schema name
// takes part in matching too.
const SecretSchema* credentialSchema() {
    static const SecretSchema schema = {
        "com.quillory.Identity",
        SECRET_SCHEMA_NONE,
        {{"scope", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Takes ownership of the error and frees it, so the caller must not touch it afterwards.
std::string takeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "unknown failure";
    if (error) g_error_free(error);
    return message;
}

}  // namespace

engine::Future<std::optional<std::string>> InMemoryCredentialStore::read(std::string key) {
    // An unavailable store is reported through the future, as the libsecret store does, not by
    // throwing from the call.
    if (failing_) return engine::makeErrorFuture<std::optional<std::string>>(storeError("The store is unavailable"));
    auto found = entries_.find(key);
    return engine::makeReadyFuture<std::optional<std::string>>(found == entries_.end() ? std::nullopt
                                                                                       : std::optional(found->second));
}

engine::Future<void> InMemoryCredentialStore::write(std::string key, std::string value) {
    if (failing_) return engine::makeErrorFuture<void>(storeError("The store is unavailable"));
    entries_[std::move(key)] = std::move(value);
    return engine::makeReadyFuture();
}

engine::Future<void> InMemoryCredentialStore::remove(std::string key) {
    if (failing_) return engine::makeErrorFuture<void>(storeError("The store is unavailable"));
    // Removing a key that is not there succeeds.
    entries_.erase(key);
    return engine::makeReadyFuture();
}

struct SecretServiceCredentialStore::State {
    enum class Mode { unknown, secretService, memory };
    std::string scope;
    Mode mode = Mode::unknown;
    InMemoryCredentialStore memory;

    // Decides what a failure of libsecret means: before the service ever
    // answered, there is none; afterwards the failure is the caller's.
    bool fallBack(const std::string& message) {
        // With the mode unknown, the first failure logs the warning and switches to memory. A
        // second call that was already under way and fails then also gets true, but without
        // another warning. Once the service has answered, the result is false and the mode stays.
        if (mode == Mode::secretService) return false;
        if (mode == Mode::unknown) {
            logWarning("No Secret Service available; the sign-in is kept in memory for this run",
                       Json{{"reason", message}});
        }
        mode = Mode::memory;
        return true;
    }
};

namespace {

// Carries one operation through libsecret's user data pointer. It is allocated by the method that
// starts the operation and freed by the callback that ends it. The fields are filled by position,
// so their order matters to the callers.
template <typename T>
struct Call {
    std::shared_ptr<SecretServiceCredentialStore::State> state;
    engine::Completer<T> completer;
    std::string key;
    std::string value;
};

// Settles a failed call (from memory once the service is known to be absent,
// else with the store's error) and says whether it failed; a success marks
// the service present.
template <typename T, typename FromMemory>
bool settleFailure(Call<T>& call, GError* error, FromMemory fromMemory) {
    if (!error) {
        call.state->mode = SecretServiceCredentialStore::State::Mode::secretService;
        return false;
    }
    // Copies the text before the error is freed; both branches below work from the copy.
    const std::string message = takeMessage(error);
    if (call.state->fallBack(message)) {
        fromMemory();
    } else {
        call.completer.completeError(storeError(message));
    }
    return true;
}

}  // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore(std::string scope) : state_(std::make_shared<State>()) {
    state_->scope = std::move(scope);
}

SecretServiceCredentialStore::~SecretServiceCredentialStore() = default;

// False as well while the mode is unknown, that is, before the first operation has settled.
bool SecretServiceCredentialStore::inMemory() const { return state_->mode == State::Mode::memory; }

namespace {

using ReadCall = Call<std::optional<std::string>>;

// Takes ownership of call, which its callback releases on every path.
void lookUpSecret(ReadCall* call) {
    secret_password_lookup(
        credentialSchema(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ReadCall> call(static_cast<ReadCall*>(data));
            GError* error = nullptr;
            gchar* secret = secret_password_lookup_finish(result, &error);
            if (settleFailure(*call, error, [&] { call->completer.complete(std::nullopt); })) return;
            std::optional<std::string> value;
            // A null secret without an error means that nothing matched, for instance because the
            // entry was removed after the search. The read then completes with nullopt.
            if (secret) {
                value.emplace(secret);
                secret_password_free(secret);
            }
            call->completer.complete(std::move(value));
        },
        call, "scope", call->state->scope.c_str(), "key", call->key.c_str(), nullptr);
}

}  // namespace

engine::Future<std::optional<std::string>> SecretServiceCredentialStore::read(std::string key) {
    if (state_->mode == State::Mode::memory) return state_->memory.read(std::move(key));
    auto* call = new ReadCall{state_, {}, std::move(key), {}};
    // Taken before the operation starts, because the callback deletes call.
    auto future = call->completer.future();
    // A look-up opens an encrypted session with the service first (a key exchange on both
    // sides, the larger part of a start's wait on it); a search needs none, so an absent
    // entry is answered without one. A found one is looked up as before.
    secret_password_search(
        credentialSchema(), SECRET_SEARCH_NONE, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<ReadCall*>(data);
            GError* error = nullptr;
            GList* found = secret_password_search_finish(result, &error);
            // An empty list without an error is a valid answer: settleFailure then marks the
            // service as present and returns false, and the read completes with nullopt. With an
            // error, settleFailure completes the future itself.
            if (error || found == nullptr) {
                // Ownership is taken only on this branch; when an entry was found, the raw pointer
                // travels on to lookUpSecret.
                std::unique_ptr<ReadCall> done(call);
                if (!settleFailure(*done, error, [&] { done->completer.complete(std::nullopt); })) {
                    done->completer.complete(std::nullopt);
                }
                return;
            }
            g_list_free_full(found, g_object_unref);
            // The service has answered: a failure of the look-up is the caller's.
            call->state->mode = SecretServiceCredentialStore::State::Mode::secretService;
            lookUpSecret(call);
        },
        call, "scope", state_->scope.c_str(), "key", call->key.c_str(), nullptr);
    return future;
}

engine::Future<void> SecretServiceCredentialStore::write(std::string key, std::string value) {
    if (state_->mode == State::Mode::memory) return state_->memory.write(std::move(key), std::move(value));
    // The value stays in the call after it is handed to libsecret, because the fallback needs it
    // again.
    auto* call = new Call<void>{state_, {}, std::move(key), std::move(value)};
    auto future = call->completer.future();
    // Keyring tools display the label, so it names the key but not the value.
    const std::string label = "Quillory sign-in (" + call->key + ")";
    secret_password_store(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), call->value.c_str(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call<void>> call(static_cast<Call<void>*>(data));
            GError* error = nullptr;
            secret_password_store_finish(result, &error);
            // If the service turns out to be absent, the same write is repeated in memory and its
            // outcome settles the caller's future, so the value is not lost.
            if (settleFailure(*call, error, [&] { call->completer.completeFrom(call->state->memory.write(call->key, call->value)); })) return;
            call->completer.complete();
        },
        call, "scope", state_->scope.c_str(), "key", call->key.c_str(), nullptr);
    return future;
}

engine::Future<void> SecretServiceCredentialStore::remove(std::string key) {
    if (state_->mode == State::Mode::memory) return state_->memory.remove(std::move(key));
    auto* call = new Call<void>{state_, {}, std::move(key), {}};
    auto future = call->completer.future();
    secret_password_clear(
        credentialSchema(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call<void>> call(static_cast<Call<void>*>(data));
            GError* error = nullptr;
            // The return value is ignored because it is also false when no entry matched. Only an
            // error counts as a failure, so removing an absent key succeeds here as it does in
            // memory.
            secret_password_clear_finish(result, &error);
            if (settleFailure(*call, error, [&] { call->completer.completeFrom(call->state->memory.remove(call->key)); })) return;
            call->completer.complete();
        },
        call, "scope", state_->scope.c_str(), "key", call->key.c_str(), nullptr);
    return future;
}

}  // namespace vondi::identity
