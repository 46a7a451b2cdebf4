/*
 * Tells the chat which session belongs to an assessment or a project, from the id each adapter was
 * built with.
 */
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"

namespace quillory {

AssessmentChatAdapter::AssessmentChatAdapter(AssessmentChatAdapterInputs inputs) : inputs_(std::move(inputs)) {}

std::string AssessmentChatAdapter::sessionKey() const { return inputs_.assessmentId; }

vondi::ChatSessionParams AssessmentChatAdapter::sessionParams() const {
    vondi::ChatSessionParams params;
    params.assessmentUid = inputs_.assessmentId;
    return params;
}

Gtk::Widget* AssessmentChatAdapter::buildAboveInput() const {
    // Calling an empty std::function would throw, so a missing builder answers null.
    return inputs_.aboveInput ? inputs_.aboveInput() : nullptr;
}

ProjectChatAdapter::ProjectChatAdapter(std::string projectId) : projectId_(std::move(projectId)) {}

// The prefix keeps the keys apart: assessment "7" has "7", project "7" has "project:7".
std::string ProjectChatAdapter::sessionKey() const { return "project:" + projectId_; }

vondi::ChatSessionParams ProjectChatAdapter::sessionParams() const { return {}; }

}  // namespace quillory
