// Arbitrary query maps through the chat intent of assessment links: the
// input is split into key and value texts at zero bytes. Whatever comes in,
// an intent opens the chat, its question is trimmed and never empty, and no
// intent comes back exactly when neither "chat" nor "question" asks.
#include "app/screens/assessments/assessment_chat_intent.h"
#include "vondi_common/utils/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::map<std::string, std::string> query;
    std::string key;
    std::string current;
    bool inValue = false;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (inValue) {
                query[key] = current;
            } else {
                key = current;
            }
            inValue = !inValue;
            current.clear();
            continue;
        }
        current.push_back(static_cast<char>(data[i]));
    }
    // Short keys name the two parameters often enough.
    if (auto it = query.find("c"); it != query.end()) query["chat"] = it->second;
    if (auto it = query.find("q"); it != query.end()) query["question"] = it->second;

    const auto intent = quillory::AssessmentChatIntent::fromQueryParameters(query);
    const bool chat = query.count("chat") && (query["chat"] == "1" || query["chat"] == "true");
    bool question = false;
    if (auto it = query.find("question"); it != query.end()) {
        // Blank as the product trims (Unicode white space included).
        question = !vondi::trimWhitespace(it->second).empty();
    }
    require(intent.has_value() == (chat || question), "intent present when nothing asks, or missing");
    if (!intent) return 0;
    require(intent->openChat, "an intent that does not open the chat");
    require(!intent->isEmpty(), "an empty intent");
    require(intent->questionId.has_value() == question, "question kept or lost");
    if (intent->questionId) {
        const std::string& id = *intent->questionId;
        require(!id.empty() && vondi::trimWhitespace(id) == id, "question not trimmed");
        require(query["question"].find(id) != std::string::npos, "question not taken from the query");
    }
    require(intent->toString().rfind("AssessmentChatIntent(openChat: true, questionId: ", 0) == 0, "text form");
    return 0;
}
