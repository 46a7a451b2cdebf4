#include "app/services/handlers/claim_summary_prompt.h"

#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/event.h"
#include "vondi_common/utils/json.h"

namespace quillory {

namespace {

std::string detailText(const vondi::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

std::string joined(const std::vector<std::string>& lines, const char* separator) {
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) out += separator;
        out += line;
    }
    return out;
}

}  // namespace

std::string buildClaimSummaryPrompt(const vondi::Event& event, const std::vector<vondi::AgentMessage>& conversation) {
    std::vector<std::string> sections;
    if (event.description && !event.description->empty()) {
        sections.push_back("## Incident Description\n" + *event.description);
    }
    if (event.claimSummary && !event.claimSummary->empty()) {
        sections.push_back("## Claim Summary\n" + *event.claimSummary);
    }
    std::vector<std::string> details;
    const vondi::Json extracted = event.extractedDetailsMap();
    for (const auto& entry : extracted.items()) {
        if (entry.value().is_null()) continue;
        const std::string text = detailText(entry.value());
        if (text.empty()) continue;
        details.push_back("- **" + std::string(entry.key()) + "**: " + text);
    }
    if (!details.empty()) sections.push_back("## Extracted Details\n" + joined(details, "\n"));
    std::vector<std::string> messages;
    for (const vondi::AgentMessage& message : conversation) {
        if (message.content.empty()) continue;
        messages.push_back(message.role + ": " + message.content);
    }
    if (!messages.empty()) sections.push_back("## Conversation History\n" + joined(messages, "\n"));
    return joined(sections, "\n\n");
}

}  // namespace quillory
