#include "app/screens/assessments/assessment_chat_intent.h"

#include "vondi_common/utils/text.h"

namespace quillory {

std::optional<AssessmentChatIntent> AssessmentChatIntent::fromQueryParameters(
    const std::map<std::string, std::string>& query) {
    AssessmentChatIntent intent;
    if (auto it = query.find("chat"); it != query.end()) intent.openChat = it->second == "1" || it->second == "true";
    if (auto it = query.find("question"); it != query.end()) {
        auto trimmed = vondi::trimWhitespace(it->second);
        if (!trimmed.empty()) intent.question = std::string(trimmed);
    }
    if (!intent.openChat && !intent.question) return std::nullopt;
    return intent;
}

}  // namespace quillory
