#pragma once

// A container whose HTTP client talks to a loopback backend that serves the
// line-item trees of any assessment from `trees`, on the virtual clock.

#include "app/services/providers/assessment_line_items_provider.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

namespace tree_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

inline Json item(std::string id, Json fields = Json::object()) {
    Json out = Json::object({{"id", std::move(id)}});
    for (const auto& [key, value] : fields.get_ref<const Json::object_t&>()) out[std::string(key)] = value;
    return out;
}

inline Json withChildren(Json parent, std::vector<Json> children) {
    parent["childLineItems"] = Json::array();
    for (Json& child : children) parent["childLineItems"].push_back(std::move(child));
    return parent;
}

inline Json treeReply(std::vector<Json> items) {
    Json all = Json::array();
    for (Json& one : items) all.push_back(std::move(one));
    return Json::object({{"allItems", std::move(all)}});
}

class TreeTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    // The tree reply of each assessment id; a missing id answers 404.
    std::map<std::string, Json> trees;
    std::vector<engine::Override> extraOverrides;
    // The HTTP client the container hands out; a fixed one unless a test sets another.
    std::optional<engine::Override> clientOverride;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", [this](const LoggedRequest& request) {
            auto it = trees.find(request.params.at("id"));
            if (it == trees.end()) return Reply::json(404, Json::object({{"error", "no such assessment"}}));
            return Reply::json(200, it->second);
        });
    }
    void TearDown() override {
        watchers.clear();
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }

    static std::shared_ptr<vondi::HttpClientWrapper> newClient() {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("tree-token")); };
        return std::make_shared<vondi::HttpClientWrapper>(token, token);
    }

    // The container, made on first use so a test can add overrides first.
    engine::ProviderContainer& c() {
        if (!container) {
            std::vector<engine::Override> overrides = extraOverrides;
            overrides.push_back(clientOverride ? *clientOverride
                                               : vondi::httpClientProvider.overrideWithValue(newClient()));
            container = std::make_shared<engine::ProviderContainer>(
                engine::ProviderContainerOptions{.overrides = std::move(overrides)});
            // The fixed token's user, as the user-scoped lists see it.
            container->setUserScope("tree-user");
        }
        return *container;
    }

    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }

    std::shared_ptr<quillory::AssessmentLineItems> tree(const std::string& assessmentId) {
        return c().read(quillory::assessmentLineItemsProvider(assessmentId).notifier());
    }
    // Loads the tree and keeps it watched for the rest of the test.
    quillory::LineItemsGroupedData load(const std::string& assessmentId) {
        watchers.push_back(c().listen(quillory::assessmentLineItemsProvider(assessmentId),
                                      [](const engine::AsyncValue<quillory::LineItemsGroupedData>&) {}));
        return settle(c().read(quillory::assessmentLineItemsProvider(assessmentId).future()));
    }
    const quillory::LineItemsGroupedData& current(const std::string& assessmentId) {
        return c().read(quillory::assessmentLineItemsProvider(assessmentId)).value();
    }
    vondi::LineItemPtr find(const std::string& assessmentId, const std::string& itemId) {
        return findIn(current(assessmentId).allItems, itemId);
    }
    static vondi::LineItemPtr findIn(const std::vector<vondi::LineItemPtr>& items, const std::string& itemId) {
        for (const auto& one : items) {
            if (one->id == itemId) return one;
            if (auto found = findIn(one->childLineItems, itemId)) return found;
        }
        return nullptr;
    }
    std::size_t requestCount(std::string_view method, std::string_view path) const {
        return backend.requestsTo(method, path).size();
    }

    std::vector<engine::Subscription> watchers;
};

}  // namespace tree_testing
