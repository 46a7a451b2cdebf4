/*
 * Derives short display texts, statuses, counters, cursors and validity checks from the values
 * handed in, so calls need no order and share nothing. extractToolContext rejects unusable
 * arguments once, then picks a reader by exact tool name; the readers in the unnamed namespace
 * rely on that check and return none when the arguments hold nothing worth showing. Session state
 * replies pass through the status rule, the counter merge and the offset check here on their way
 * into the state, so a change to one of these reaches more than one kind of snapshot.
 */
#include "vondi_common/providers/chat/go_agent_session_rules.h"

#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vondi {

namespace {

// A member expected to hold text; none when absent or of another type.
std::optional<std::string> toolArgumentText(const Json& arguments, std::string_view key) {
    const Json* value = arguments.findMember(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The alternative counts only when the first key is absent or not text. An empty text under the
// first key is still a text and wins.
std::optional<std::string> firstToolArgumentText(const Json& arguments, std::string_view key,
                                                 std::string_view alternative) {
    if (auto text = toolArgumentText(arguments, key)) return text;
    return toolArgumentText(arguments, alternative);
}

// A value as it reads in a sentence: text without quotes, anything else in its JSON form.
std::string plainText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// Gathers fragments in a fixed order and joins them with commas, leaving out those whose members
// are missing. A file_name of plan.pdf with three views reads "plan.pdf, 3 BIM views".
std::optional<std::string> readFileContext(const Json& arguments) {
    std::vector<std::string> fragments;
    if (const Json* fileName = presentMember(arguments, "file_name")) fragments.push_back(plainText(*fileName));
    if (const Json* pages = arguments.findMember("pages"); pages && pages->is_array() && !pages->empty()) {
        std::string text = "pages ";
        bool first = true;
        for (const Json& page : *pages) {
            if (!first) text += ", ";
            text += plainText(page);
            first = false;
        }
        fragments.push_back(std::move(text));
    }
    // Either spelling of the range keys works. A start of 4 without an end reads "pages 4-", and
    // an end without a start is ignored.
    const Json* start = presentMember(arguments, "page_start");
    if (!start) start = presentMember(arguments, "start_page");
    if (start) {
        const Json* end = presentMember(arguments, "page_end");
        if (!end) end = presentMember(arguments, "end_page");
        fragments.push_back("pages " + plainText(*start) + "-" + (end ? plainText(*end) : std::string()));
    }
    if (const Json* views = arguments.findMember("views"); views && views->is_array() && !views->empty()) {
        std::size_t count = views->size();
        fragments.push_back(std::to_string(count) + " BIM view" + (count == 1 ? "" : "s"));
    }
    // The cursor's value is not shown; its presence alone says that an earlier read goes on.
    if (presentMember(arguments, "cursor")) fragments.emplace_back("continuing");
    if (fragments.empty()) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += fragments[i];
    }
    return joined;
}

std::optional<std::string> upsertLineItemsContext(const Json& arguments) {
    std::string file = toolArgumentText(arguments, "file").value_or("");
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "rows.jsonl" stays whole while
    // "out/rows.jsonl" becomes "rows.jsonl". A named file wins over inline rows.
    if (!file.empty()) return file.substr(file.rfind('/') + 1);
    std::string rows = toolArgumentText(arguments, "rows").value_or("");
    std::vector<std::string_view> lines;
    std::string_view rest = rows;
    // The views point into rows, which must outlive them. On the last line lineEnd is npos: substr
    // takes what is left and the loop ends before npos could be used as a length. Blank lines are
    // not counted.
    while (true) {
        std::size_t lineEnd = rest.find('\n');
        std::string_view line = rest.substr(0, lineEnd);
        if (!trimWhitespace(line).empty()) lines.push_back(line);
        if (lineEnd == std::string_view::npos) break;
        rest.remove_prefix(lineEnd + 1);
    }
    if (lines.empty()) return std::nullopt;
    std::string count = std::to_string(lines.size()) + " row" + (lines.size() == 1 ? "" : "s");
    // Exceptions are off, so a first line that is not JSON falls through to the bare count. Three
    // rows whose first is named Door read "Door (3 rows)".
    Json first = Json::parse(lines.front(), nullptr, false);
    if (first.is_object()) {
        if (auto name = toolArgumentText(first, "name"); name && !name->empty()) return *name + " (" + count + ")";
    }
    return count;
}

}  // namespace

std::optional<std::string> extractToolContext(std::string_view toolName, const Json& args) {
    if (!args.is_object() || args.empty()) return std::nullopt;
    if (toolName == "read_file") return readFileContext(args);
    if (toolName == "search_file_content" || toolName == "query_line_items" || toolName == "tool_search" ||
        toolName == "search_tools") {
        return toolArgumentText(args, "query");
    }
    if (toolName == "do_product_search" || toolName == "do_rate_search" || toolName == "do_web_search" ||
        toolName == "search_knowledge") {
        return firstToolArgumentText(args, "query", "search_query");
    }
    if (toolName == "upsert_line_items") return upsertLineItemsContext(args);
    if (toolName == "load_tool_schema") return firstToolArgumentText(args, "name", "tool_name");
    if (toolName == "tool_call") return toolArgumentText(args, "name");
    return std::nullopt;
}

std::optional<AgentStatus> agentStatusForSubState(const std::optional<std::string>& subState) {
    if (!subState || subState->empty()) return std::nullopt;
    // Walks the enum by number, so idle and saving must stay its first and last values with no
    // gaps between them; a status added after saving would not be found here.
    for (int v = AgentStatus::idle; v <= AgentStatus::saving; ++v) {
        AgentStatus status(static_cast<AgentStatus::Value>(v));
        if (status.wireValue() == *subState) return status;
    }
    return std::nullopt;
}

AgentStatus agentStatusForSessionStatus(SessionRuntimeStatus runtimeStatus, AgentStatus agentStatus) {
    return runtimeStatus.isOccupied() ? agentStatus : AgentStatus(AgentStatus::idle);
}

std::string groupedDecimal(std::int64_t value) {
    std::string digits = std::to_string(value);
    std::size_t firstDigit = digits[0] == '-' ? 1 : 0;
    // Works from the right so that positions still to be visited do not shift: 1234567 becomes
    // 1234,567 and then 1,234,567. Starting past the sign keeps -123 from becoming -,123.
    for (std::size_t at = digits.size(); at > firstDigit + 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string formatCompactionMessage(const CompactionEventData& compaction) {
    std::string text = "Conversation compacted";
    // Both counts must be at least 1 to be shown; one missing count drops the whole "from -> to"
    // part.
    if (compaction.originalCount < 1 || compaction.compactedCount < 1) {
        text += ".";
    } else {
        text += " - " + std::to_string(compaction.originalCount) + " -> " + std::to_string(compaction.compactedCount) +
                " messages.";
    }
    if (compaction.currentContextTokens > 0) {
        text += " Current context: " + groupedDecimal(compaction.currentContextTokens) + " tokens.";
    }
    return text;
}

std::string compactionNoticeId(const DateTime& timestamp, const CompactionEventData& compaction) {
    return std::string(kCompactionNoticeIdPrefix) + std::to_string(timestamp.toUtc().microsecondsSinceEpoch()) + "_" +
           std::to_string(compaction.originalCount) + "_" + std::to_string(compaction.compactedCount);
}

std::shared_ptr<const TokenCounters> mergeTokenUsage(const TokenCounters* previous, const TokenCounters* incoming) {
    if (!previous && !incoming) return nullptr;
    // A fresh copy is filled, so a state that still shares the previous counters does not see them
    // change.
    auto merged = std::make_shared<TokenCounters>(previous ? *previous : TokenCounters{});
    if (incoming) {
        for (const auto& [name, value] : *incoming) {
            std::string_view key = name;
            // The cache test matches anywhere in the name, the token and cost tests only the exact
            // name. A name such as total_tokens is therefore free to go down.
            bool neverDecreases = key.starts_with("cumulative_") || key == "input_tokens" || key == "output_tokens" ||
                                  key.find("cache") != std::string_view::npos || key == "cost";
            if (!neverDecreases) {
                (*merged)[name] = value;
                continue;
            }
            auto found = merged->find(name);
            // A counter seen for the first time is compared with 0. With 500 stored, an incoming
            // 300 leaves 500 and an incoming 700 replaces it.
            std::int64_t before = found == merged->end() ? 0 : found->second;
            (*merged)[name] = value > before ? value : before;
        }
    }
    return merged;
}

std::string chatChangedCursor(const Json& payload) {
    const Json* revisions = payload.findMember("projection_revisions");
    if (!revisions || !revisions->is_object()) revisions = payload.findMember("revisions");
    std::int64_t eventRevision =
        revisions && revisions->is_object() ? ChatSyncRevisions::fromJson(*revisions).event : 0;
    // A text cursor wins over the revision even when it is empty.
    if (const Json* cursor = payload.findMember("event_cursor"); cursor && cursor->is_string()) {
        return cursor->get<std::string>();
    }
    return eventRevision >= 1 ? "v2:" + std::to_string(eventRevision) : std::string();
}

std::optional<std::int64_t> usableStreamOffset(std::optional<std::int64_t> offset) {
    if (!offset || *offset < 0 || *offset > kLargestStreamOffset) return std::nullopt;
    return offset;
}

bool isWellFormedUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Leads 0x80 to 0xC1 and 0xF5 upward match no branch and fail. Only the second byte's
        // range depends on the lead: E0 9F 80 fails because 9F is below A0, while later bytes just
        // need to be 0x80 to 0xBF.
        unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        // Must come before the reads of p[1] and beyond, which would otherwise run past the end of
        // a cut-off sequence.
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

}  // namespace vondi
