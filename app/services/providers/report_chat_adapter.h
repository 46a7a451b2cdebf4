#pragma once

// The chat adapter of one report's own agent session, and the hand-over of a
// prompt aimed at an agent-edited document to that document's session.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

// Session key "report:<id>". While an edit is pinned, every message of the
// report chat carries its tool constraints; a finished tool that changed the
// report reloads the report's canvas and the report lists.
class ReportChatAdapter : public vondi::ChatDomainAdapter {
public:
    ReportChatAdapter(std::string reportId, vondi::ReportPtr report);

    const std::string& reportId() const { return reportId_; }
    std::string sessionKey() const override;
    vondi::ChatSessionParams sessionParams() const override;
    std::optional<vondi::Json> buildMessageMetadata(const engine::Ref& ref,
                                                    const vondi::ChatMessageDraft& draft) const override;
    void onToolCompleted(const engine::Ref& ref, const std::string& toolName, const vondi::Json& data) const override;

    // The tools after which the report is drawn again.
    static bool changesReport(const std::string& toolName);

private:
    std::string reportId_;
    vondi::ReportPtr report_;
};

struct AgentDocumentPrompt {
    // Whether a registered adapter may serve the prompt; otherwise makeAdapter's replaces it.
    std::function<bool(const vondi::ChatDomainAdapter&)> acceptsAdapter;
    std::function<std::shared_ptr<vondi::ChatDomainAdapter>()> makeAdapter;
    std::string prompt;
    // Starts the log line of a failure: "<label>: prompt dispatch failed: <error>".
    std::string logLabel;
    std::optional<vondi::Json> metadata;
    // Run first when given (the chat is not on screen).
    std::function<void()> openChat;
    std::string sessionKey;
    std::string messageSubtype;
};

// Sends the prompt as a user message of the session, starting the session
// first when it has none or is not connected. False after a logged failure.
engine::Future<bool> dispatchAgentDocumentPrompt(engine::Ref ref, AgentDocumentPrompt prompt);

}  // namespace quillory
