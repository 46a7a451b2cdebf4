#include "app/screens/assessments/assessment_chat_intent.h"

#include "vondi_common/utils/text.h"

namespace quillory {

std::optional<AssessmentChatIntent> AssessmentChatIntent::fromQueryParameters(
    const std::map<std::string, std::string>& query) {
    AssessmentChatIntent intent;
    if (auto it = query.find("chat"); it != query.end()) intent.openChat = it->second == "1" || it->second == "true";
    if (auto it = query.find("question"); it != query.end()) {
        auto trimmed = vondi::trimWhitespace(it->second);
        if (!trimmed.empty()) intent.questionId = std::string(trimmed);
    }
    // A question link also brings up the chat.
    if (intent.questionId) intent.openChat = true;
    if (intent.isEmpty()) return std::nullopt;
    return intent;
}

std::string AssessmentChatIntent::toString() const {
    return std::string("AssessmentChatIntent(openChat: ") + (openChat ? "true" : "false") +
           ", questionId: " + questionId.value_or("null") + ")";
}

}  // namespace quillory
