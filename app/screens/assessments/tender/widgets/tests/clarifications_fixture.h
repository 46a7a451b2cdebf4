#pragma once

// The clarification routes of one assessment on the loopback backend: a list
// the test edits, an answer route that stores the answer and lists the
// question as answered, and failures on either route.

#include "tender_kit_fixture.h"

#include "app/models/clarification.h"
#include "app/screens/assessments/tender/widgets/clarifications_drawer.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include <optional>
#include <string>
#include <vector>

namespace assessment_views_testing {

inline Json clarificationJson(const std::string& id, const std::string& kind, std::optional<std::string> severity,
                              const std::string& status, const std::string& title) {
    Json out = Json::object({{"id", id},
                             {"kind", kind},
                             {"status", status},
                             {"title", title},
                             {"createdAt", "2026-03-01T10:00:00Z"},
                             {"updatedAt", "2026-03-01T10:00:00Z"}});
    if (severity) out["severity"] = *severity;
    return out;
}

inline Json& put(Json& json, const std::string& key, Json value) {
    json[key] = std::move(value);
    return json;
}

// The chat of an assessment, as the panel registers it.
class ClarificationsChatAdapter final : public vondi::ChatDomainAdapter {
public:
    explicit ClarificationsChatAdapter(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    vondi::ChatSessionParams sessionParams() const override { return {}; }

private:
    std::string key_;
};

class ClarificationsTest : public TenderKitTest {
protected:
    // The agent session of a1, started on the fake agent service.
    void chatFor(const std::string& id = "a1") {
        agent->setWorkerConnectedOnCreate(true);
        container->read(vondi::chatAdapterRegistryProvider)
            ->registerAdapter(id, std::make_shared<ClarificationsChatAdapter>(id));
        keep.push_back(container->listen(vondi::goAgentSessionControllerProvider(id), [](const auto&) {}));
    }
    bool continueMessageSent() {
        settle();
        for (const auto& id : agent->sessionIds())
            for (const auto& request : agent->requestsFor(id, "/messages"))
                if (request.method == "POST" &&
                    Json::parse(request.body).value("content", "") == quillory::kClarificationsContinueMessage)
                    return true;
        return false;
    }

    std::vector<Json> items;
    // The status of a failing list or answer; 0 answers.
    int listFailure = 0;
    int answerFailure = 0;

    void SetUp() override {
        TenderKitTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessment/:id/clarifications", [this](const LoggedRequest&) {
            if (listFailure) return Reply::json(listFailure, Json::object({{"error", "clarifications down"}}));
            Json list = Json::array();
            for (const Json& item : items) list.push_back(item);
            return Reply::json(200, Json::object({{"clarifications", list}}));
        });
        backend.on("POST", "/go-api/assessment/:id/clarifications/:c/answer", [this](const LoggedRequest& request) {
            if (answerFailure) return Reply::json(answerFailure, Json::object({{"error", "answer refused"}}));
            const Json body = Json::parse(request.body);
            for (Json& item : items) {
                if (request.path.find("/clarifications/" + item.value("id", "") + "/answer") == std::string::npos) continue;
                item["status"] = "answered";
                if (const Json* answer = body.findMember("answer")) item["answer"] = *answer;
                if (const Json* answers = body.findMember("answers")) {
                    std::string joined;
                    for (const Json& part : *answers) joined += (joined.empty() ? "" : ", ") + part.stringRef();
                    item["answer"] = joined;
                }
                return Reply::json(200, Json::object({{"clarification", item}}));
            }
            return Reply::json(404, Json::object({{"error", "no such clarification"}}));
        });
    }

    Json& add(const std::string& id, const std::string& kind = "info_request",
              std::optional<std::string> severity = "info", const std::string& status = "open",
              std::optional<std::string> title = std::nullopt) {
        items.push_back(clarificationJson(id, kind, severity, status, title.value_or("Question " + id)));
        return items.back();
    }
    void reload(const std::string& assessmentId = "a1") {
        container->invalidate(quillory::clarificationsProvider(assessmentId));
        settle();
    }
    std::vector<LoggedRequest> lists(const std::string& assessmentId = "a1") const {
        return backend.requestsTo("GET", "/go-api/assessment/" + assessmentId + "/clarifications");
    }
    std::vector<Json> answerBodies() const {
        std::vector<Json> out;
        for (const LoggedRequest& request : backend.requests())
            if (request.method == "POST" && request.path.find("/answer") != std::string::npos)
                out.push_back(Json::parse(request.body));
        return out;
    }
    // Pumps until the backend is quiet and the views have taken the replies.
    void drain() {
        for (int i = 0; i < 6; ++i) {
            settle();
            clock->advance(engine::milliseconds(16));
        }
        settle();
    }
    bool loggedAt(const std::string& level, const std::string& message) const {
        for (const Json& record : logs->bufferedRecords())
            if (record.value("level", "") == level && record.value("message", "") == message) return true;
        return false;
    }
    bool sensitive(const std::string& name) {
        auto* widget = find(name);
        return widget && widget->is_sensitive();
    }
    bool shown(const std::string& name) {
        auto* widget = find(name);
        // Visible with every parent up to the window.
        return widget && widget->is_visible();
    }
};

}  // namespace assessment_views_testing
