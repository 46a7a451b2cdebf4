#pragma once

// A provider container against a loopback backend on the virtual clock, with
// the backend as the REST origin and one signed-in user scope.

#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace project_views_testing {

class ProjectViewsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
    }
    void TearDown() override {
        root.reset();
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }

    void makeContainer(std::vector<engine::Override> extra = {}) {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        std::vector<engine::Override> overrides{
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))};
        for (auto& o : extra) overrides.push_back(std::move(o));
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("u1");
        root = std::make_unique<engine::ListenerScope>(*container);
    }

    // Retries of failed requests wait on the virtual clock.
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(20))) return true;
            clock->advance(std::chrono::seconds(1));
        }
        return done();
    }
};

}  // namespace project_views_testing
