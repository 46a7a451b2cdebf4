#pragma once

// A signed-in session for demos: the user Ann Lee ("u1") with a fixed token,
// the REST address pointed at a loopback backend, as the global container.

#include "engine/async/subscription.h"
#include "engine/state/state.h"

#include <memory>
#include <vector>

namespace testing_support {

class FakeBackend;

class DemoSession {
public:
    explicit DemoSession(FakeBackend& backend);
    // With more providers built differently (a scripted recorder).
    DemoSession(FakeBackend& backend, std::vector<engine::Override> overrides);
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    engine::ProviderContainer& container() const { return *container_; }
    const std::shared_ptr<engine::ProviderContainer>& shared() const { return container_; }
    engine::Ref ref() const;
    // No longer the global container, and disposed of; the destructor does it too.
    void end();

private:
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    engine::Subscription keepSignedIn_;
};

}  // namespace testing_support
