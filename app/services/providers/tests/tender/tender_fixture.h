#pragma once

// A signed-in run over a loopback backend that serves assessments, their
// files, line-item trees and summaries from maps the test fills, with the
// tender controller of one assessment watched as the workspace screen does.

#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/session/session_container.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::tender_testing {

using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

// The chat session without its server: tests move its runtime status by hand.
class StillSession : public vondi::GoAgentSessionController {
public:
    void setRuntimeStatus(vondi::SessionRuntimeStatus status) {
        vondi::GoAgentSessionState next = state();
        next.runtimeStatus = status;
        setState(std::move(next));
    }

protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

inline Json fileJson(const std::string& id, const std::string& status, const std::string& name = "") {
    return Json::object({{"id", id}, {"name", name.empty() ? id + ".pdf" : name}, {"status", status}});
}

inline Json filesReply(std::vector<Json> files) {
    Json list = Json::array();
    for (Json& file : files) list.push_back(std::move(file));
    return Json::object({{"files", std::move(list)}, {"images", Json::array()}});
}

inline Json lineItemJson(const std::string& id, Json fields = Json::object()) {
    Json out = Json::object({{"id", id}});
    for (const auto& member : fields.items()) out[member.key()] = member.value();
    return out;
}

inline Json treeReply(std::vector<Json> items) {
    Json all = Json::array();
    for (Json& item : items) all.push_back(std::move(item));
    return Json::object({{"allItems", std::move(all)}});
}

class TenderTest : public files_testing::SignedInTest {
protected:
    static constexpr const char* kId = "a1";

    // Replies by assessment id. A missing assessment answers 200 with an
    // empty body; missing files an empty list; a missing tree 404; a missing
    // summary 404 (no summary).
    std::map<std::string, Json> assessments;
    std::map<std::string, Json> files;
    std::map<std::string, Json> trees;
    std::map<std::string, Json> summaries;
    // Overrides the assessment GET for a test that scripts it.
    std::optional<std::function<Reply(const LoggedRequest&)>> assessmentReply;
    // Holds every tree GET until the test releases it.
    bool holdTrees = false;

    void SetUp() override {
        SignedInTest::SetUp();
        // The session's container again, with the chat session held still.
        endRun();
        auto options = vondi::sessionContainerOptions();
        options.overrides.push_back(vondi::goAgentSessionControllerProvider.overrideWith(
            [] { return std::make_shared<StillSession>(); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        serveAssessments();
        signInAnn();
    }

    void serveAssessments() {
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest& request) {
            auto it = files.find(request.params.at("id"));
            return Reply::json(200, it == files.end() ? filesReply({}) : it->second);
        });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", [this](const LoggedRequest& request) {
            if (holdTrees) return Reply::never();
            auto it = trees.find(request.params.at("id"));
            if (it == trees.end()) return Reply::json(404, Json::object({{"error", "no tree"}}));
            return Reply::json(200, it->second);
        });
        backend.on("GET", "/go-api/assessment/:id/summary", [this](const LoggedRequest& request) {
            auto it = summaries.find(request.params.at("id"));
            if (it == summaries.end()) return Reply::json(404, Json::object({{"error", "no summary"}}));
            return Reply::json(200, it->second);
        });
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest& request) {
            if (assessmentReply) return (*assessmentReply)(request);
            auto it = assessments.find(request.params.at("id"));
            if (it == assessments.end()) return Reply::text(200, "", "application/json");
            return Reply::json(200, it->second);
        });
    }

    static Json assessmentJson(const std::string& id, const std::string& status = "SUCCEEDED") {
        return Json::object({{"id", id}, {"name", "Tender " + id}, {"category", "TENDER"}, {"status", status}});
    }
    static vondi::AssessmentPtr given(const std::string& id) { return vondi::Assessment::fromJson(assessmentJson(id)); }

    std::shared_ptr<TenderAssessmentController> controller(const std::string& id = kId) {
        watch(tenderAssessmentControllerProvider(id));
        return container->read(tenderAssessmentControllerProvider(id).notifier());
    }
    const TenderAssessmentState& state(const std::string& id = kId) {
        return container->read(tenderAssessmentControllerProvider(id));
    }
    // Loads and waits (on the virtual clock) for the load to end.
    void load(const std::string& id = kId) { settle(controller(id)->loadAssessment(given(id))); }
    // Lets the loop run out what is ready, without moving virtual time.
    void drain() { testing_support::pumpUntilIdle(); }
    // Moves virtual time on by the amount, then lets the loop run out.
    void advance(engine::Duration by) {
        clock->advance(by);
        drainRequests();
    }
    // Pumps until every request that is not held has been answered.
    void drainRequests() {
        std::size_t seen = 0;
        do {
            seen = backend.requests().size();
            for (int i = 0; i < 5; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(10));
        } while (seen != backend.requests().size());
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        return backend.requestsTo(method, path).size();
    }
    std::optional<std::string> status(const std::string& id = kId) {
        const auto& assessment = state(id).assessment;
        if (!assessment || !assessment->status) return std::nullopt;
        return std::string(assessment->status->wireText());
    }
};

}  // namespace quillory::tender_testing
