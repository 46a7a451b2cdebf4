#pragma once

#include <map>
#include <optional>
#include <string>

namespace quillory {

// What an assessment location asks of the agent chat: open it, and maybe focus a question.
struct AssessmentChatIntent {
    bool openChat = false;
    // Never empty.
    std::optional<std::string> questionId{};

    // "chat" of exactly "1" or "true", or a non-blank "question" (trimmed),
    // opens the chat; none when the query asks for neither.
    static std::optional<AssessmentChatIntent> fromQueryParameters(const std::map<std::string, std::string>& query);

    bool isEmpty() const { return !openChat && !questionId; }
    // "AssessmentChatIntent(openChat: true, questionId: null)", for log lines.
    std::string toString() const;

    friend bool operator==(const AssessmentChatIntent&, const AssessmentChatIntent&) = default;
};

}  // namespace quillory
