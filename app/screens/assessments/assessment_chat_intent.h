#pragma once

#include <map>
#include <optional>
#include <string>

namespace quillory {

// What an assessment location asks of the agent chat: open it, and maybe ask a question.
struct AssessmentChatIntent {
    bool openChat = false;
    std::optional<std::string> question{};

    // "chat" of "1" or "true" opens the chat; "question" is trimmed, none when empty.
    // None when neither is set.
    static std::optional<AssessmentChatIntent> fromQueryParameters(const std::map<std::string, std::string>& query);

    friend bool operator==(const AssessmentChatIntent&, const AssessmentChatIntent&) = default;
};

}  // namespace quillory
