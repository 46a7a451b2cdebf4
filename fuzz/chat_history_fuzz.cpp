// History pages read from arbitrary JSON, through the turn builder and the
// conversion each shown message takes for its bubble; and arbitrary text
// through the page-number check.

#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/chat/chat_history_panel_turns.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::int64_t total : {std::int64_t(0), std::int64_t(1), std::int64_t(7), INT64_MAX}) {
        (void)vondi::chat_history::pageFromField(text, total);
    }
    (void)vondi::chat_history::previewText(text);
    vondi::Json json;
    try {
        json = vondi::Json::parse(text);
    } catch (...) {
        return 0;
    }
    try {
        const auto page = vondi::AgentMessageHistoryPage::fromJson(json);
        const auto transcript = vondi::chat_history::Transcript::fromMessages(page.messages);
        for (const auto& turn : transcript.turns) {
            if (turn.userMessage) (void)vondi::chat_history::bubbleMessage(*turn.userMessage);
            for (const auto& reply : turn.replies) (void)vondi::chat_history::bubbleMessage(reply);
        }
    } catch (const std::exception&) {
        // A refused record is a result, not a crash.
    }
    return 0;
}
