#include "app/screens/assessments/assessment_screens.h"

#include "vondi_common/models/assessment.h"

namespace quillory {

namespace {

vondi::FrameArguments chatArguments(vondi::FrameArguments arguments, bool isSnapshot,
                             const std::optional<AssessmentChatIntent>& chatIntent) {
    arguments.emplace_back("isSnapshot", vondi::frameFlag(isSnapshot));
    arguments.emplace_back("chat", chatIntent ? (chatIntent->openChat ? "open" : "closed") : "none");
    if (chatIntent && chatIntent->questionId) arguments.emplace_back("question", vondi::frameText(chatIntent->questionId));
    return arguments;
}

vondi::FrameArguments assessmentArguments(const vondi::AssessmentPtr& assessment, bool isSnapshot,
                                   const std::optional<AssessmentChatIntent>& chatIntent) {
    vondi::FrameArguments arguments;
    arguments.emplace_back("assessment", assessment ? assessment->id : "none");
    if (assessment) arguments.emplace_back("category", vondi::frameText(assessment->category));
    return chatArguments(std::move(arguments), isSnapshot, chatIntent);
}

}  // namespace

TenderAssessmentDetailScreen::TenderAssessmentDetailScreen(vondi::AssessmentPtr assessment, bool isSnapshot,
                                                           std::optional<AssessmentChatIntent> chatIntent)
    : vondi::PageFrame("TenderAssessmentDetailScreen", assessmentArguments(assessment, isSnapshot, chatIntent)) {}

}  // namespace quillory
