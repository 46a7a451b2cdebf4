// The first byte picks what the rest feeds. Record readers may fail only
// with their documented TypeError or FormatException; the composer helpers
// never fail, keep every range inside the text and write valid UTF-8.

#include "fuzz/fuzz_require.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/agent_slash_command_entry.h"
#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/go_agent_board_task.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/services/chat/inline_completion.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/services/chat/text_units.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzzing::require;
using namespace vondi;

namespace {

// Swallows the two allowed exception types. Any other exception leaves the fuzz entry point
// uncaught and ends the process, which is how a wrong failure is reported.
template <typename F>
void documentedFailuresOnly(F read) {
    try {
        read();
    } catch (const TypeError&) {
    } catch (const FormatException&) {
    }
}

// Text the bounded parser turns down ends the run early. Otherwise the same value goes to every
// reader, whatever record it resembles, and each has its own wrapper so that one rejection does
// not keep the rest from running.
void readRecords(const std::string& text) {
    const auto json = parseBoundedJson(text, 64, 4096);
    if (!json) return;
    documentedFailuresOnly([&] { (void)ChatSyncRevisions::fromJson(*json); });
    documentedFailuresOnly([&] { (void)ChatSyncChangePage::fromJson(*json); });
    documentedFailuresOnly([&] { (void)ChatSyncBootstrap::fromJson(*json); });
    documentedFailuresOnly([&] { (void)AgentSessionTrigger::fromJson(*json); });
    documentedFailuresOnly([&] { (void)GoAgentBoardTask::fromJson(*json); });
    documentedFailuresOnly([&] { (void)AgentSlashCommandEntry::fromJson(*json); });
    documentedFailuresOnly([&] { (void)PeerSession::fromJson(*json); });
    documentedFailuresOnly([&] { (void)AgentMessageHistoryPage::fromJson(*json); });
    documentedFailuresOnly([&] { (void)SendMessageResult::fromJson(*json); });
}

// A malformed byte would come back as U+FFFD, so only valid text reads back unchanged.
bool validUtf8(const std::string& text) { return chat_text::encodeUtf8(chat_text::decodeUtf8(text)) == text; }

std::vector<AgentSlashCommandEntry> catalogue() {
    static const std::vector<AgentSlashCommandEntry> commands{
        AgentSlashCommandEntry::fromJson(Json::parse(
            R"({"name":"help","aliases":["h"],"subcommands":[{"name":"x"}],"options":[{"name":"--v","takes_value":true}]})")),
        AgentSlashCommandEntry::fromJson(Json::parse(R"({"name":"\u00e9t\u00e9","options":[{"name":"-a"}]})")),
    };
    return commands;
}

void slashHelpers(const std::string& text) {
    // Ranges are checked in decoded units, not bytes: "/été" has length 4 though it takes six
    // bytes, so an end of 5 fails.
    const int length = static_cast<int>(chat_text::decodeUtf8(text).size());
    const SlashInputTokens parsed = parseSlashInputTokens(text);
    for (const auto& token : parsed.tokens) {
        require(token.start >= 0 && token.start <= token.end && token.end <= length, "token outside the text", text);
    }
    for (const auto& match : computeSlashMatches(catalogue(), text)) {
        require(match.replaceStart >= 0 && match.replaceStart <= match.replaceEnd && match.replaceEnd <= length,
                "match outside the text", text);
        const auto [caret, next] = applySlashCompletion(text, match);
        // The caret belongs to the completed text, so it is measured against next rather than the
        // input; standing right at the end is allowed.
        require(caret >= 0 && caret <= static_cast<int>(chat_text::decodeUtf8(next).size()), "caret outside", text);
        // The input may hold malformed bytes, yet the completed text must still be valid.
        require(validUtf8(next), "completion wrote invalid UTF-8", text);
    }
}

void completionHelpers(const std::string& text) {
    // The cut is by bytes and can fall inside a character, so valid input can still give a
    // malformed prefix and suffix.
    const std::size_t half = text.size() / 2;
    const std::string prefix = text.substr(0, half);
    const std::string suffix = text.substr(half);
    InlineCompletionGate gate;
    const auto decision = gate.evaluate(std::nullopt, std::nullopt, std::chrono::seconds(1), prefix, suffix);
    // The current word lies within the last line, and that line within the prefix, so the three
    // lengths can only shrink in that order.
    require(decision.features.prefixLength >= decision.features.lastLineLength, "last line longer than prefix", text);
    require(decision.features.lastLineLength >= decision.features.currentWordLength, "word longer than line", text);
    // Short input makes the caret negative: four bytes give 2 - 3 = -1. Both sides must still be
    // valid UTF-8.
    const CaretSplit split = CaretSplit::fromText(text, static_cast<std::int64_t>(half) - 3);
    require(validUtf8(split.before) && validUtf8(split.after), "split wrote invalid UTF-8", text);
    InlineCompletionCache cache;
    // Stores under the first half of the prefix and looks up with all of it, as if typing had gone
    // on. The results are dropped, so only a crash or an exception counts here.
    cache.store(suffix, prefix.substr(0, prefix.size() / 2), "");
    (void)cache.lookup(prefix, "");
    (void)advanceGhost(suffix, CaretSplit{prefix.substr(0, prefix.size() / 2), ""}, CaretSplit{prefix, ""});
    const auto accept = nextWordAcceptLength(text);
    require(accept >= 0 && accept <= static_cast<std::int64_t>(chat_text::decodeUtf8(text).size()), "accept too long",
            text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is nothing to choose a branch with.
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder lets every byte value pick a branch; the characters '0', '1' and '2' (48 to
    // 50) pick the three in order.
    switch (data[0] % 3) {
        case 0: readRecords(text); break;
        case 1: slashHelpers(text); break;
        default: completionHelpers(text); break;
    }
    return 0;
}
