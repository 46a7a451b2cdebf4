#pragma once

// The chat adapters of an assessment and of a project, in their least form:
// the session key and the session's parameters, with what the page hands them
// kept for the full adapters built later. Compared by identity.

#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentChatAdapterInputs {
    std::string assessmentId;
    vondi::ChatPanelMode mode = vondi::ChatPanelMode::primary;
    std::optional<std::string> assessmentImageId;
    std::optional<std::string> assessmentFileId;
    // 1-based, with the file id.
    std::optional<int> pageNumber;
    // Both answer none while the measurement view is not mounted.
    std::function<std::optional<vondi::Json>()> getCurrentDrawables;
    std::function<std::optional<std::vector<vondi::Json>>()> getAnnotationsForChat;
    // What stands above the chat input (the page's questions strip); none without it.
    std::function<Gtk::Widget*()> aboveInput;
};

// Session key: the assessment id.
class AssessmentChatAdapter : public vondi::ChatDomainAdapter {
public:
    explicit AssessmentChatAdapter(AssessmentChatAdapterInputs inputs);

    const AssessmentChatAdapterInputs& inputs() const { return inputs_; }
    std::string sessionKey() const override;
    vondi::ChatSessionParams sessionParams() const override;
    Gtk::Widget* buildAboveInput() const override;

private:
    AssessmentChatAdapterInputs inputs_;
};

// Session key "project:<id>".
class ProjectChatAdapter : public vondi::ChatDomainAdapter {
public:
    explicit ProjectChatAdapter(std::string projectId);

    const std::string& projectId() const { return projectId_; }
    std::string sessionKey() const override;
    vondi::ChatSessionParams sessionParams() const override;

private:
    std::string projectId_;
};

}  // namespace quillory
