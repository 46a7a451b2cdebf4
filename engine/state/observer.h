#pragma once

// What application code sees of providers beyond their values: the errors of
// the container, the retry policy and the observers of provider failures.

#include "engine/async/clock.h"
#include "engine/state/async_value.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class ProviderContainer;

// Decides, after a failed build, whether and when to build again: given how
// many retries already ran (0 before the first) and the error, a delay or none.
using RetryPolicy = std::function<std::optional<Duration>(int retryCount, const std::exception_ptr& error)>;

// Using a provider, a Ref or a container after it was disposed.
class ProviderDisposedError : public StateError {
public:
    using StateError::StateError;
    ~ProviderDisposedError() override;
};

// Using a user-scoped provider while nobody is signed in (container.h).
class SignedOutError : public StateError {
public:
    using StateError::StateError;
    ~SignedOutError() override;
};

// A provider that depends on itself, directly or through others.
class CircularDependencyError : public StateError {
public:
    using StateError::StateError;
    ~CircularDependencyError() override;
};

// What observers learn of a provider.
class ProviderInfo {
public:
    virtual ~ProviderInfo() = default;
    // The provider's name; a family member gives its family's name.
    virtual const std::string& name() const = 0;
    // The name, and for a family member its key in parentheses: "name(key)".
    virtual std::string toString() const = 0;
};

struct ProviderObserverContext {
    const ProviderInfo& provider;
    ProviderContainer& container;
};

class ProviderObserver {
public:
    virtual ~ProviderObserver() = default;
    // A build failed, or an asynchronous provider's state became an error.
    virtual void providerDidFail(const ProviderObserverContext& context, const std::exception_ptr& error,
                                 const std::string& stackText) = 0;
};
}  // namespace engine
