#pragma once

// The detail controller over a loopback backend that serves assessments,
// their photos, damage items, line-item trees, measurement results and the
// per-assessment event stream, on the virtual clock, with the log records
// to look at.

#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_event_stream.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace detail_testing {

using quillory::AssessmentDetailController;
using quillory::AssessmentDetailState;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::StreamChunk;
using vondi::Json;

inline Json photoJson(const std::string& id, std::optional<std::string> location = std::nullopt,
                      std::optional<std::string> status = std::nullopt) {
    Json out = Json::object({{"id", id}, {"name", "name-" + id}});
    if (location) out["location"] = *location;
    if (status) out["status"] = *status;
    return out;
}

inline Json damageJson(const std::string& id) { return Json::object({{"id", id}, {"description", "d-" + id}}); }

// A line item; photo or file names what it references.
inline Json lineItemJson(const std::string& id, std::optional<std::string> photo = std::nullopt,
                         std::optional<std::string> file = std::nullopt) {
    Json out = Json::object({{"id", id}, {"name", "li-" + id}});
    if (photo) out["assessmentImage"] = Json::object({{"id", *photo}});
    if (file) out["assessmentFile"] = Json::object({{"id", *file}});
    return out;
}

inline std::string sseEvent(const std::string& name, const std::string& data) {
    return "event: " + name + "\ndata: " + data + "\n\n";
}

inline vondi::AssessmentPtr assessmentRef(const std::string& id) { return std::make_shared<vondi::Assessment>(id); }

inline std::vector<std::string> idsOf(const auto& records) {
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record ? record->id : "<null>");
    return out;
}

class DetailTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<engine::ProviderContainer> container;
    std::vector<engine::Override> extraOverrides;
    // The HTTP client the container hands out; a fixed one unless a test sets another.
    std::optional<engine::Override> clientOverride;
    std::vector<engine::Subscription> keep;

    // Assessment bodies by id; a missing id answers an empty body.
    std::map<std::string, Json> assessments;
    // Photos of each assessment, in order.
    std::map<std::string, std::vector<Json>> photos;
    // Damage items by photo id (the "all" key: the unfiltered list).
    std::map<std::string, std::vector<Json>> damage;
    // Photo ids whose damage list, and damage item ids whose edit, are refused.
    std::set<std::string> failingDamage;
    // Damage-item requests for these photos are held until released.
    std::set<std::string> heldDamage;
    // Top-level line items of each assessment's tree.
    std::map<std::string, std::vector<Json>> trees;
    // Single photo records by id.
    std::map<std::string, Json> photoRecords;
    // Replies of the assessment read, in order, before the normal ones.
    std::vector<Reply> assessmentReplies;
    // Replies of the photo list, in order, before the normal ones.
    std::vector<Reply> photoListReplies;
    // False: the event stream is refused (404), so it holds no connection.
    // Loopback HTTP/1.1 allows two connections per host, so a test that
    // holds a reply turns the stream off to keep a connection for the rest.
    bool serveStream = true;
    // The answer to a photo delete.
    Reply deleteReply = Reply::json(200, Json::object());
    // When each photo list was asked for (virtual monotonic time).
    std::vector<engine::Duration> photoListTimes;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        serve();
    }

    void TearDown() override {
        keep.clear();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    static Json listOf(const std::vector<Json>& items) {
        Json out = Json::array();
        for (const Json& one : items) out.push_back(one);
        return out;
    }

    void serve() {
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest& request) {
            if (!assessmentReplies.empty()) {
                Reply reply = assessmentReplies.front();
                assessmentReplies.erase(assessmentReplies.begin());
                return reply;
            }
            auto it = assessments.find(request.params.at("id"));
            if (it == assessments.end()) return Reply::empty(200);
            return Reply::json(200, it->second);
        });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest& request) {
            photoListTimes.push_back(engine::Clock::current().monotonicNow());
            if (!photoListReplies.empty()) {
                Reply reply = photoListReplies.front();
                photoListReplies.erase(photoListReplies.begin());
                return reply;
            }
            return Reply::json(200, Json::object({{"images", listOf(photos[request.params.at("id")])},
                                                  {"files", Json::array()}}));
        });
        backend.on("GET", "/go-api/assessments/:id/damage-items", [this](const LoggedRequest& request) {
            const std::string image = request.queryValue("imageId").value_or("all");
            // 400: not retried by the client.
            if (failingDamage.count(image)) return Reply::json(400, Json::object({{"error", "damage down"}}));
            if (heldDamage.count(image)) return Reply::never();
            return Reply::json(200, Json::object({{"damageItems", listOf(damage[image])}}));
        });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", [this](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"allItems", listOf(trees[request.params.at("id")])}}));
        });
        backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results",
                   Reply::json(200, Json::array()));
        backend.on("GET", "/go-api/assessment-images/:id", [this](const LoggedRequest& request) {
            auto it = photoRecords.find(request.params.at("id"));
            if (it == photoRecords.end()) return Reply::json(404, Json::object({{"error", "no photo"}}));
            return Reply::json(200, it->second);
        });
        backend.on("DELETE", "/go-api/assessment-images/:id", [this](const LoggedRequest&) { return deleteReply; });
        backend.on("PATCH", "/go-api/damage-items/:id", [this](const LoggedRequest& request) {
            const std::string& id = request.params.at("id");
            if (failingDamage.count(id)) return Reply::json(400, Json::object({{"error", "bad field"}}));
            return Reply::json(200, Json::object({{"id", id}}));
        });
        backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream", [this](const LoggedRequest&) {
            if (!serveStream) return Reply::json(404, Json::object({{"error", "no stream here"}}));
            return Reply::eventStream({StreamChunk{engine::Duration(0), ": hi\n"}}, false);
        });
    }

    static std::shared_ptr<vondi::HttpClientWrapper> newClient() {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("detail-token")); };
        return std::make_shared<vondi::HttpClientWrapper>(token, token);
    }

    engine::ProviderContainer& c() {
        if (!container) {
            std::vector<engine::Override> overrides = extraOverrides;
            overrides.push_back(clientOverride ? *clientOverride
                                               : vondi::httpClientProvider.overrideWithValue(newClient()));
            container = std::make_shared<engine::ProviderContainer>(
                engine::ProviderContainerOptions{.overrides = std::move(overrides)});
            // The fixed token's user, as the user-scoped holders see it.
            container->setUserScope("detail-user");
            // Photo deletes go through the upload service, which uses the process-wide container.
            engine::initializeGlobalProviderContainer(container);
        }
        return *container;
    }

    // The screen of an assessment: watches its controller until released.
    std::shared_ptr<AssessmentDetailController> open(const std::string& id) {
        keep.push_back(c().listen(quillory::assessmentDetailControllerProvider(id), [](const auto&) {}));
        return c().read(quillory::assessmentDetailControllerProvider(id).notifier());
    }
    const AssessmentDetailState& state(const std::string& id) {
        return c().read(quillory::assessmentDetailControllerProvider(id));
    }

    // Runs the loop (no virtual time passes) until the future is done.
    template <typename T>
    T await(const engine::Future<T>& future) {
        return testing_support::runUntilComplete(future);
    }
    void advance(engine::Duration by) {
        clock->advance(by);
        testing_support::pumpUntilIdle();
    }
    bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpUntil(done); }

    static bool isSessionTraffic(const LoggedRequest& request) {
        return request.path.find("/stream") != std::string::npos || request.path.rfind("/go-api/logs", 0) == 0;
    }
    // "METHOD path[?query]" of every request but the event stream's.
    std::vector<std::string> requestLines() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) {
            if (isSessionTraffic(request)) continue;
            out.push_back(request.method + " " + request.path + (request.rawQuery.empty() ? "" : "?" + request.rawQuery));
        }
        return out;
    }
    std::size_t requestCount() const { return requestLines().size(); }
    std::vector<std::string> requestsSince(std::size_t from) const {
        auto all = requestLines();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                        all.end());
    }
    std::size_t streamRequests(const std::string& assessmentId) const {
        return backend.requestsTo("GET", "/go-api/agent/sessions/by-assessment/" + assessmentId + "/stream").size();
    }
    std::shared_ptr<testing_support::EventStream> openStream(std::size_t index = 0) {
        if (!pumpUntil([&] { return backend.streams().size() > index && backend.streams()[index]->isOpen(); })) {
            return nullptr;
        }
        return backend.streams()[index];
    }

    // Whether the client has let go of the stream (noticed on the next write).
    bool closedByClient(const std::shared_ptr<testing_support::EventStream>& stream) {
        return pumpUntil([&] {
            if (stream->isOpen()) stream->push(": ping\n");
            return !stream->isOpen();
        });
    }

    // Log records whose message holds text, with their level.
    std::vector<Json> logged(const std::string& text) const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "").find(text) != std::string::npos) out.push_back(record);
        }
        return out;
    }
    bool loggedAt(const std::string& level, const std::string& text) const {
        for (const Json& record : logged(text)) {
            if (record.value("level", "") == level) return true;
        }
        return false;
    }
};

}  // namespace detail_testing
