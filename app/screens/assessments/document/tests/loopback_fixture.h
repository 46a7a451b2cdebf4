#pragma once

// A loopback backend as the REST origin, and a signed-in container whose
// shared HTTP client talks to it and whose figures read the assessment's media.

#include "app/screens/assessments/document/assessment_figure_media.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/remote_ui/remote_ui_figure_media.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace assessment_document_testing {

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend_.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token")); };
        auto http = std::make_shared<vondi::HttpClientWrapper>(token, token, false);
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        options.overrides.push_back(vondi::remoteUiFigureMediaResolverProvider.overrideWithValue(
            vondi::RemoteUiFigureMediaResolver(&quillory::resolveAssessmentFigureMedia)));
        container_ = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The line items belong to the signed-in user.
        container_->setUserScope("document-user");
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
    }
    void TearDown() override {
        scope_.reset();
        container_->dispose();
        vondi::Config::resetForTesting();
    }

    testing_support::FakeBackend backend_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
};

}  // namespace assessment_document_testing
