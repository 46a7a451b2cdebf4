#include "testing/demo_session.h"

#include "engine/state/scopes.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <optional>
#include <string>

namespace testing_support {

namespace {

class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

}  // namespace

DemoSession::DemoSession(FakeBackend& backend) : DemoSession(backend, {}) {}

DemoSession::DemoSession(FakeBackend& backend, std::vector<engine::Override> overrides) {
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    overrides.push_back(
        vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)));
    overrides.push_back(vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }));
    container_ = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = std::move(overrides)});
    container_->setUserScope("u1");
    engine::initializeGlobalProviderContainer(container_);
    scope_ = std::make_unique<engine::ListenerScope>(*container_);
    keepSignedIn_ = container_->listen(vondi::authControllerProvider, [](const auto&) {});
}

DemoSession::~DemoSession() { end(); }

engine::Ref DemoSession::ref() const { return scope_->ref(); }

void DemoSession::end() {
    if (!container_) return;
    keepSignedIn_ = {};
    scope_.reset();
    engine::initializeGlobalProviderContainer(nullptr);
    container_->dispose();
    container_.reset();
}

}  // namespace testing_support
