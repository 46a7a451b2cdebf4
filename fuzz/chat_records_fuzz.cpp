// Arbitrary JSON through the agent chat's record readers (a message as the
// history, the state reply and the stream send it, the full state reply, the
// session), the lenient readers, and the reconciliation of the server lists
// read. Readers may reject input only with the records' failure kinds.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/agent_payloads.h"
#include "vondi_common/models/chat/agent_session.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/utils/big_int.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using fuzzing::guarded;
using fuzzing::written;
using vondi::Json;

// Runs on the whole document, on each member of a top-level object and on each element of a
// top-level array, so the readers meet every JSON kind. Nothing here is guarded: an exception from
// any of these calls leaves the harness and counts as a crash.
void scalars(const Json& value) {
    (void)vondi::intFromJson(&value);
    (void)vondi::nullableIntFromJson(&value);
    (void)vondi::boolFromJson(&value);
    (void)vondi::stringFromJson(&value);
    (void)vondi::parseTokenUsage(value);
    (void)vondi::parseChatTimestamp(value);
    if (auto big = vondi::BigInt::fromJson(value)) {
        // What a big integer prints, it parses back to itself.
        if (vondi::BigInt::parse(big->toString()) != big) std::abort();
    }
}

// Offers one object to every record reader, each under its own guard, so that a refusal by one
// does not keep the others from running. Messages that were read are appended to the list that
// reconcile() takes later.
void objectReaders(const Json& json, std::vector<vondi::ClientMessage>& messages) {
    guarded("ClientMessage::fromJson", [&] { messages.push_back(vondi::ClientMessage::fromJson(json)); });
    guarded("AgentMessage::fromJson", [&] { vondi::AgentMessage::fromJson(json); });
    guarded("SessionStateBuffer::fromJson", [&] {
        auto buffer = vondi::SessionStateBuffer::fromJson(json);
        // The same object may already have been added as a message above, so the list can hold
        // entries from both readings.
        messages.insert(messages.end(), buffer.messages.begin(), buffer.messages.end());
    });
    guarded("AgentSession::fromJson", [&] { vondi::AgentSession::fromJson(json); });
    guarded("Part::fromJson", [&] {
        vondi::Part part = vondi::Part::fromJson(json);
        // The written form must be readable again without an unexpected failure. The second
        // reading has its own label to tell it from the first, and the two parts are not compared.
        Json again = written("Part", part);
        guarded("Part::fromJson(toJson)", [&] { vondi::Part::fromJson(again); });
    });
    guarded("PendingQuestion::fromJson", [&] { vondi::PendingQuestion::fromJson(json); });
    guarded("SubagentRosterEntry::fromJson", [&] { vondi::SubagentRosterEntry::fromJson(json); });
    guarded("GoAgentContextUsage::fromJson", [&] { vondi::GoAgentContextUsage::fromJson(json); });
    guarded("WorkspaceChangedEventData::fromJson", [&] { vondi::WorkspaceChangedEventData::fromJson(json); });
    guarded("GoAgentTodoItem::fromJson", [&] { vondi::GoAgentTodoItem::fromJson(json); });
}

void reconcile(const std::vector<vondi::ClientMessage>& server) {
    // Past this point the list has at least one message, so the suffix below is never empty.
    if (server.empty()) return;
    // Merge into nothing, then the list into itself and a suffix into the result.
    auto shown = vondi::reconcileChatMessages(server, {}, true);
    for (const vondi::ChatMessage& m : shown) written("ChatMessage", m);
    // Halving rounds down: five messages give a suffix of the last three, and a single message
    // gives the whole list.
    std::vector<vondi::ClientMessage> suffix(server.begin() + static_cast<std::ptrdiff_t>(server.size() / 2),
                                             server.end());
    // Each result becomes the shown list of the next call, so the order of these calls matters:
    // the splice works on a list that has already been merged with itself.
    shown = vondi::reconcileChatMessages(server, shown, false);
    shown = vondi::reconcileChatMessages(suffix, shown, false, {.spliceSuffix = true});
    (void)vondi::reconcileChatMessages(suffix, shown, false, {.allowRemoval = true});
    (void)vondi::toolTimelineFromMessages(server);
    (void)vondi::latestReasoningText(server);
    (void)vondi::latestAssistantContent(server);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json json;
    try {
        // Only the parser's own exceptions mean bad input; any other kind escapes and is reported.
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;
    }
    scalars(json);
    std::vector<vondi::ClientMessage> messages;
    // Only the outer object is read as a record. For {"id":"a","n":5} the object goes to the
    // record readers, then "a" and 5 go to the scalar ones.
    if (json.is_object()) {
        objectReaders(json, messages);
        for (const auto& [key, value] : json.items()) scalars(value);
    }
    // Elements share one message list, so an array of objects is a direct way to give the
    // reconciliation several messages at once.
    if (json.is_array()) {
        for (const Json& element : json) {
            scalars(element);
            if (element.is_object()) objectReaders(element, messages);
        }
    }
    reconcile(messages);
    return 0;
}
