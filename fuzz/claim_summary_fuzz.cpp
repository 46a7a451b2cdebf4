// Arbitrary bytes cut into three parts at the first two zero bytes: a claim
// event, an agent session reply and a message list, each through its reader,
// then into the claim summary prompt. A reader may fail only with the
// records' documented errors; the prompt never fails, and a claim with
// nothing to say gives none.
#include "app/services/handlers/claim_summary_prompt.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/agent_session.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/json_read.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vondi::Json;

std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> out;
    for (int i = 0; i < 2; ++i) {
        const std::size_t cut = text.find('\0');
        if (cut == std::string_view::npos) break;
        out.push_back(text.substr(0, cut));
        text.remove_prefix(cut + 1);
    }
    out.push_back(text);
    while (out.size() < 3) out.emplace_back();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto cut = parts(std::string_view(reinterpret_cast<const char*>(data), size));
    vondi::EventPtr event;
    if (auto json = vondi::parseBoundedJson(cut[0], 64, 4096)) {
        fuzzing::guarded("Event", [&] { event = vondi::Event::fromJson(*json); });
    }
    if (!event) event = std::make_shared<vondi::Event>("e-1");
    bool talked = false;
    if (auto json = vondi::parseBoundedJson(cut[1], 64, 4096)) {
        fuzzing::guarded("AgentSession", [&] { talked = vondi::AgentSession::fromJson(*json).messageCount != 0; });
    }
    std::vector<vondi::AgentMessage> messages;
    if (auto json = vondi::parseBoundedJson(cut[2], 64, 4096); json && talked) {
        fuzzing::guarded("AgentMessage list", [&] {
            vondi::requireObject(*json);
            messages = vondi::readObjectList(*json, "messages", &vondi::AgentMessage::fromJson);
        });
    }
    const std::string prompt = quillory::buildClaimSummaryPrompt(*event, messages);
    const bool anything = (event->description && !event->description->empty()) ||
                          (event->claimSummary && !event->claimSummary->empty()) ||
                          !event->extractedDetailsMap().empty() || !messages.empty();
    fuzzing::require(anything || prompt.empty(), "an empty claim gives no prompt", prompt);
    return 0;
}
