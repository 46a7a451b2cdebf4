#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"

#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace vondi {

SseConnectionStatus chatBannerStatusForSession(GoAgentSessionPhase phase, SseConnectionStatus streamStatus,
                                               bool workerConnected, SessionRuntimeStatus runtimeStatus) {
    if (workerConnected && streamStatus == SseConnectionStatus::connected) {
        return runtimeStatus == SessionRuntimeStatus::unattached ? SseConnectionStatus::disconnected
                                                                 : SseConnectionStatus::connected;
    }
    switch (phase) {
        case GoAgentSessionPhase::idle:
        case GoAgentSessionPhase::ready:
            return streamStatus;
        case GoAgentSessionPhase::creatingSession:
        case GoAgentSessionPhase::sessionCreated:
        case GoAgentSessionPhase::connectingStream:
        case GoAgentSessionPhase::streamConnected:
        case GoAgentSessionPhase::reconnecting:
            return SseConnectionStatus::connecting;
        default:
            return SseConnectionStatus::disconnected;
    }
}

std::optional<std::string> chatBannerLabelForSession(GoAgentSessionPhase phase, SseConnectionStatus streamStatus,
                                                     bool workerConnected, SessionRuntimeStatus runtimeStatus) {
    if (workerConnected && streamStatus == SseConnectionStatus::connected) {
        if (runtimeStatus == SessionRuntimeStatus::unattached) {
            return std::string("Agent status unavailable — the session runtime did not respond.");
        }
        return std::nullopt;
    }
    switch (phase) {
        case GoAgentSessionPhase::idle:
        case GoAgentSessionPhase::ready:
            return std::nullopt;
        case GoAgentSessionPhase::creatingSession: return std::string("Creating session...");
        case GoAgentSessionPhase::sessionCreated: return std::string("Session created");
        case GoAgentSessionPhase::connectingStream: return std::string("Connecting session...");
        case GoAgentSessionPhase::streamConnected: return std::string("Session connected, waiting for worker...");
        case GoAgentSessionPhase::reconnecting: return std::string("Reconnecting session...");
        case GoAgentSessionPhase::disconnected: return std::string("Session disconnected");
        case GoAgentSessionPhase::workerOffline:
            return std::string("Worker offline — start the worker to resume this session.");
        default: return std::string("Session error");
    }
}

namespace chat_assembly {

namespace {

constexpr std::string_view kToolMessagePrefix = "tool_";

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

std::optional<std::string> anchorOf(const Part& part) {
    const std::string* anchor = sharedText(part.metadata, "timeline_anchor_message_id");
    if (!anchor || anchor->empty()) return std::nullopt;
    return *anchor;
}

std::optional<DateTime> startedAtOf(const Part& part) {
    const Json* value = sharedMember(part.metadata, "started_at");
    if (!value || value->is_null()) return std::nullopt;
    return parseChatTimestamp(*value);
}

bool isToolMessage(const ChatMessage& message) {
    return message.content.empty() && message.id.starts_with(kToolMessagePrefix);
}

std::string partKey(std::string_view prefix, const ChatMessage& message, std::string_view second) {
    std::string key(prefix);
    key += message.id;
    key += '_';
    key += second;
    return key;
}

class KeyDeduplicator {
public:
    void apply(std::string& key) {
        if (used_.insert(key).second) return;
        std::size_t& next = nextSuffix_[key];
        if (next < 2) next = 2;
        std::string candidate;
        do {
            candidate = key + "_" + std::to_string(next++);
        } while (!used_.insert(candidate).second);
        key = std::move(candidate);
    }
    void applyAll(std::vector<TimelineItem>& items) {
        for (TimelineItem& item : items) {
            apply(item.key);
            applyAll(item.entries);
        }
    }

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, std::size_t> nextSuffix_;
};

}  // namespace

void ProcessTimelineAccumulator::addVisible(TimelineItem item) {
    endRun();
    visible_.push_back(std::move(item));
}

void ProcessTimelineAccumulator::addProcess(TimelineItem item, const std::optional<DateTime>& time,
                                            std::int64_t durationMs, bool isReasoning, bool isTool) {
    run_.push_back(std::move(item));
    if (isReasoning) ++reasoningCount_;
    if (isTool) ++toolCount_;
    // Saturating: a stored duration may be any number.
    if (durationMs > 0 && durationMs_ > INT64_MAX - durationMs) durationMs_ = INT64_MAX;
    else if (durationMs < 0 && durationMs_ < INT64_MIN - durationMs) durationMs_ = INT64_MIN;
    else durationMs_ += durationMs;
    if (time) {
        if (!startedAt_ || *time < *startedAt_) startedAt_ = time;
        if (!endedAt_ || *time > *endedAt_) endedAt_ = time;
    }
}

void ProcessTimelineAccumulator::endRun() {
    if (run_.size() == 1) {
        visible_.push_back(std::move(run_.front()));
    } else if (run_.size() > 1) {
        TimelineItem fold;
        fold.kind = TimelineItemKind::processFold;
        fold.key = keyPrefix_ + "_" + std::to_string(visible_.size());
        fold.messageIndex = run_.front().messageIndex;
        fold.reasoningCount = reasoningCount_;
        fold.toolCount = toolCount_;
        fold.durationMs = durationMs_;
        fold.startedAt = startedAt_;
        fold.endedAt = endedAt_;
        fold.entries = std::move(run_);
        visible_.push_back(std::move(fold));
    }
    run_.clear();
    reasoningCount_ = toolCount_ = 0;
    durationMs_ = 0;
    startedAt_.reset();
    endedAt_.reset();
}

std::vector<TimelineItem> ProcessTimelineAccumulator::buildReversed() {
    endRun();
    std::reverse(visible_.begin(), visible_.end());
    return std::move(visible_);
}

bool isOccupied(SessionRuntimeStatus status) {
    return status == SessionRuntimeStatus::running || status == SessionRuntimeStatus::queued ||
           status == SessionRuntimeStatus::waiting;
}

bool isInteractionToolPart(const Part& part) {
    return part.type == PartType::tool && part.tool && part.tool->name == "ask_user";
}

bool isTerminalToolTimelinePart(const Part& part) {
    if (part.status && part.status->isFinished()) return true;
    return part.tool && (hasText(part.tool->output) || hasText(part.tool->error));
}

bool isRunningToolTimelinePart(const Part& part, bool processing) {
    if (part.type != PartType::tool || !part.tool || isTerminalToolTimelinePart(part)) return false;
    return processing;
}

std::int64_t toolDurationMs(const Part& part) {
    const Json* value = sharedMember(part.metadata, "duration_ms");
    if (!value || !value->is_number()) return 0;
    const double ms = value->get<double>();
    if (!std::isfinite(ms) || std::fabs(ms) >= 9.0e18) return 0;
    return static_cast<std::int64_t>(ms);
}

std::string toolTimelineKey(const Part& part) {
    if (part.tool && !part.tool->toolCallId.empty()) return part.tool->toolCallId;
    return part.id;
}

std::vector<Part> keptLiveToolParts(const std::vector<ChatMessage>& messages, const std::vector<Part>& liveParts) {
    std::unordered_set<std::string> listed;
    for (const ChatMessage& message : messages) {
        if (!message.parts) continue;
        for (const Part& part : *message.parts) {
            if (part.type == PartType::tool && part.tool) listed.insert(toolTimelineKey(part));
        }
    }
    std::vector<Part> kept;
    for (const Part& part : liveParts) {
        if (part.isSubagentPart() || isInteractionToolPart(part)) continue;
        if (listed.contains(toolTimelineKey(part))) continue;
        kept.push_back(part);
    }
    return kept;
}

std::vector<ChatMessage> mergeLiveToolMessages(const std::vector<ChatMessage>& messages,
                                               const std::vector<Part>& liveParts, bool includeUnplaced) {
    if (liveParts.empty()) return messages;
    std::vector<ChatMessage> result = messages;
    for (const Part& part : liveParts) {
        const bool ownsId = part.messageId && !part.messageId->empty();
        if (ownsId) {
            auto own = std::find_if(result.begin(), result.end(),
                                    [&](const ChatMessage& m) { return m.id == *part.messageId; });
            if (own != result.end()) {
                std::vector<Part> parts = own->parts ? *own->parts : std::vector<Part>{};
                parts.push_back(part);
                *own = own->copyWith({.metadata = nullptr, .parts = makeSharedList(std::move(parts))});
                continue;
            }
        }
        std::optional<std::size_t> index;
        const std::optional<DateTime> startedAt = startedAtOf(part);
        if (startedAt) {
            for (std::size_t i = 0; i < result.size(); ++i) {
                if (result[i].timestamp && *result[i].timestamp > *startedAt) {
                    index = i;
                    break;
                }
            }
        }
        bool anchorFound = false;
        if (!index) {
            if (const std::optional<std::string> anchor = anchorOf(part)) {
                auto at = std::find_if(result.begin(), result.end(),
                                       [&](const ChatMessage& m) { return m.id == *anchor; });
                if (at != result.end()) {
                    anchorFound = true;
                    std::size_t i = static_cast<std::size_t>(at - result.begin()) + 1;
                    auto anchoredHere = [&](const ChatMessage& m) {
                        return m.parts && std::any_of(m.parts->begin(), m.parts->end(),
                                                      [&](const Part& p) { return anchorOf(p) == anchor; });
                    };
                    while (i < result.size() && anchoredHere(result[i])) ++i;
                    index = i;
                }
            }
        }
        if (!startedAt && !anchorFound && !includeUnplaced) continue;
        ChatMessage synthetic;
        synthetic.id = ownsId ? *part.messageId : std::string(kToolMessagePrefix) + toolTimelineKey(part);
        synthetic.role = "assistant";
        synthetic.timestamp = startedAt;
        synthetic.parts = makeSharedList(std::vector<Part>{part});
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(index.value_or(result.size())),
                      std::move(synthetic));
    }
    return result;
}

ChatMessage withoutReasoningParts(const ChatMessage& message) {
    if (!message.parts || message.parts->empty()) return message;
    std::vector<Part> kept;
    for (const Part& part : *message.parts) {
        if (part.type != PartType::reasoning) kept.push_back(part);
    }
    if (kept.size() == message.parts->size()) return message;
    return message.copyWith({.metadata = nullptr, .parts = makeSharedList(std::move(kept))});
}

std::vector<TimelineItem> buildHistoricalTimeline(const std::vector<ChatMessage>& messages,
                                                  SessionRuntimeStatus runtimeStatus, bool showToolTimeline) {
    ProcessTimelineAccumulator acc(kProcessFoldPrefix);
    const bool idle = runtimeStatus == SessionRuntimeStatus::idle;
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const ChatMessage& message = messages[m];
        if (message.isCompactionNotice() && !showToolTimeline) continue;
        const bool toolMessage = isToolMessage(message);
        if (toolMessage && (m == 0 || !isToolMessage(messages[m - 1]))) acc.endRun();

        const std::vector<Part> noParts;
        const std::vector<Part>& parts = message.parts ? *message.parts : noParts;
        std::optional<std::size_t> bubblePoint;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (parts[p].type == PartType::text && parts[p].text && !trimWhitespace(*parts[p].text).empty()) {
                bubblePoint = p;
                break;
            }
        }
        bool bubbleEmitted = false;
        auto emitBubble = [&] {
            if (bubbleEmitted) return;
            bubbleEmitted = true;
            if (!message.hasVisibleBubbleContent()) return;
            TimelineItem bubble;
            bubble.kind = TimelineItemKind::bubble;
            bubble.key = "chat_message_" + message.id;
            bubble.messageIndex = m;
            bubble.rewindable = message.role == "user";
            acc.addVisible(std::move(bubble));
        };

        for (std::size_t p = 0; p < parts.size(); ++p) {
            const Part& part = parts[p];
            if (bubblePoint == p) emitBubble();
            if (part.type == PartType::reasoning && !part.isSubagentPart()) {
                const std::string_view trimmed = part.text ? trimWhitespace(*part.text) : std::string_view{};
                if (trimmed.empty()) continue;
                TimelineItem entry;
                entry.kind = TimelineItemKind::reasoning;
                entry.key = partKey("reasoning_", message, part.id);
                entry.messageIndex = m;
                entry.partIndex = p;
                entry.text = std::string(trimmed);
                entry.time = part.createdAt ? part.createdAt : message.timestamp;
                const std::optional<DateTime> time = entry.time;
                acc.addProcess(std::move(entry), time, 0, true, false);
                continue;
            }
            if (part.type != PartType::tool || !part.tool || part.isSubagentPart()) continue;
            const bool terminal = isTerminalToolTimelinePart(part);
            if (idle && !terminal) continue;
            const std::string callKey = part.tool->toolCallId;
            if (askUserExchange(part)) {
                if (!bubblePoint) emitBubble();
                TimelineItem card;
                card.kind = TimelineItemKind::askUserExchange;
                card.key = partKey("ask_user_exchange_", message, callKey);
                card.messageIndex = m;
                card.partIndex = p;
                acc.addVisible(std::move(card));
                continue;
            }
            if (part.tool->name == "ask_user" || !showToolTimeline) continue;
            if (!bubblePoint) emitBubble();
            TimelineItem entry;
            entry.kind = TimelineItemKind::toolEntry;
            entry.key = partKey("tool_timeline_", message, callKey);
            entry.messageIndex = m;
            entry.partIndex = p;
            entry.time = part.createdAt;
            if (!terminal || part.status == ToolPartState::blocked) {
                acc.addVisible(std::move(entry));
            } else {
                acc.addProcess(std::move(entry), part.createdAt, toolDurationMs(part), false, true);
            }
        }
        emitBubble();
        if (toolMessage && (m + 1 >= messages.size() || !isToolMessage(messages[m + 1]))) acc.endRun();
    }
    std::vector<TimelineItem> items = acc.buildReversed();
    makeItemKeysUnique(items);
    return items;
}

std::vector<AgentSessionTrigger> sortedPendingTriggers(std::vector<AgentSessionTrigger> triggers) {
    std::stable_sort(triggers.begin(), triggers.end(), [](const AgentSessionTrigger& a, const AgentSessionTrigger& b) {
        if (a.runAt.has_value() != b.runAt.has_value()) return a.runAt.has_value();
        if (a.runAt) return *a.runAt < *b.runAt;
        return a.createdAt < b.createdAt;
    });
    return triggers;
}

std::vector<ChatMessage> peerChatMessages(const std::vector<ClientMessage>& messages) {
    std::vector<ChatMessage> out;
    for (const ClientMessage& client : messages) {
        // FNV-1a: equal contents give equal ids in every build.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : client.content) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        ChatMessage message;
        message.id = client.role + "_" + hex;
        message.role = client.role;
        message.content = client.content;
        message.timestamp = client.createdAt;
        if (message.hasVisibleBubbleContent()) out.push_back(std::move(message));
    }
    return out;
}

std::vector<std::string> peerMessageKeys(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> keys;
    keys.reserve(messages.size());
    for (const ChatMessage& message : messages) keys.push_back("peer_chat_message_" + message.id);
    makeKeysUnique(keys);
    return keys;
}

bool showsTranscript(const NewestEndFacts& f) {
    return f.subagentSelected || f.anyRenderableMessage || f.pendingTriggers > 0 || !f.streamingText.empty() ||
           f.processing || f.compacting;
}

std::vector<NewestItem> newestEndItems(const NewestEndFacts& f, const std::vector<std::string>& triggerIds) {
    std::vector<NewestItem> items;
    for (std::size_t i = triggerIds.size(); i-- > 0;) {
        NewestItem trigger;
        trigger.kind = NewestItemKind::pendingTrigger;
        trigger.key = "pending_trigger_" + triggerIds[i];
        trigger.triggerIndex = i;
        items.push_back(std::move(trigger));
    }
    const bool thinking = f.compacting || f.waitingForSubagents ||
                          (f.processing && f.streamingText.empty() && !f.pendingQuestion && !f.runningLiveToolEntry);
    if (thinking) {
        NewestItem indicator;
        indicator.kind = NewestItemKind::thinkingIndicator;
        indicator.key = "chat_thinking_indicator";
        indicator.status = f.compacting ? "compacting" : f.waitingForSubagents ? "waiting_for_subagents" : f.agentStatus;
        items.push_back(std::move(indicator));
    }
    if (!f.streamingText.empty()) {
        NewestItem streaming;
        streaming.kind = NewestItemKind::streamingMessage;
        streaming.key = "chat_streaming_message";
        streaming.isStreaming = f.processing && !f.compacting;
        items.push_back(std::move(streaming));
    }
    return items;
}

KeyedReconcilePlan planKeyedReconcile(const std::vector<std::string>& oldKeys,
                                      const std::vector<std::string>& newKeys) {
    // Each old item is kept at most once; repeated keys pair up in order.
    std::unordered_map<std::string, std::vector<std::size_t>> oldAt;
    for (std::size_t i = oldKeys.size(); i-- > 0;) oldAt[oldKeys[i]].push_back(i);
    KeyedReconcilePlan plan;
    std::vector<bool> kept(oldKeys.size(), false);
    for (const std::string& key : newKeys) {
        auto it = oldAt.find(key);
        if (it != oldAt.end() && !it->second.empty()) {
            kept[it->second.back()] = true;
            plan.keptFrom.push_back(it->second.back());
            it->second.pop_back();
        } else {
            plan.keptFrom.push_back(std::nullopt);
        }
    }
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
        if (!kept[i]) plan.removed.push_back(i);
    }
    return plan;
}

void makeItemKeysUnique(std::vector<TimelineItem>& newestFirst) {
    KeyDeduplicator keys;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        keys.apply(it->key);
        keys.applyAll(it->entries);
    }
}

void makeKeysUnique(std::vector<std::string>& keys) {
    KeyDeduplicator dedup;
    for (std::string& key : keys) dedup.apply(key);
}

}  // namespace chat_assembly
}  // namespace vondi
