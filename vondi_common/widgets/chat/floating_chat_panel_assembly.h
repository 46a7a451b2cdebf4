#pragma once

// What the chat panel's transcript shows, worked out without a display: the
// connection banner's status and text, live tool parts merged into the
// messages, the historical timeline as keyed item descriptions (bubbles,
// reasoning and tool entries, answered questions, process folds), the pending
// triggers' order and the peer view's messages. The transcript widget
// reconciles these descriptions by key.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/go_agent_session_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

SseConnectionStatus chatBannerStatusForSession(GoAgentSessionPhase phase, SseConnectionStatus streamStatus,
                                               bool workerConnected, SessionRuntimeStatus runtimeStatus);
std::optional<std::string> chatBannerLabelForSession(GoAgentSessionPhase phase, SseConnectionStatus streamStatus,
                                                     bool workerConnected, SessionRuntimeStatus runtimeStatus);

namespace chat_assembly {

inline constexpr std::string_view kProcessFoldPrefix = "process_fold";
inline constexpr std::string_view kHistoryButtonKey = "chat_history_transcript_button";

// Running, queued or waiting.
bool isOccupied(SessionRuntimeStatus status);

bool isInteractionToolPart(const Part& part);
bool isTerminalToolTimelinePart(const Part& part);
bool isRunningToolTimelinePart(const Part& part, bool processing);
// The tool call id when non-empty, else the part id.
std::string toolTimelineKey(const Part& part);
// Metadata "duration_ms" as whole milliseconds; anything that is not a finite number counts 0.
std::int64_t toolDurationMs(const Part& part);

// The live parts of the running turn worth merging: no subagent or question
// parts, and none whose tool key some listed message already holds.
std::vector<Part> keptLiveToolParts(const std::vector<ChatMessage>& messages, const std::vector<Part>& liveParts);

// The messages with each live part placed in its own listed message, before
// the first later message by its start time, after its anchor message (and
// the tool messages already anchored there), or, while the session is
// occupied, at the end. A part with no place is dropped otherwise.
std::vector<ChatMessage> mergeLiveToolMessages(const std::vector<ChatMessage>& messages,
                                               const std::vector<Part>& liveParts, bool includeUnplaced);

ChatMessage withoutReasoningParts(const ChatMessage& message);

enum class TimelineItemKind {
    bubble,
    reasoning,
    toolEntry,
    askUserExchange,
    processFold,
    // A selected subagent's transcript: its streaming text, a text bubble, a
    // view of one other part, the fallback report and the thinking indicator.
    subagentStreaming,
    subagentText,
    subagentPart,
    subagentFallback,
    subagentThinking,
};

// One item of the transcript. Indexes point into the message list the
// timeline was built from; a fold carries its entries oldest first.
struct TimelineItem {
    TimelineItemKind kind = TimelineItemKind::bubble;
    std::string key;
    std::size_t messageIndex = 0;
    std::optional<std::size_t> partIndex;
    // A user's bubble: a long press offers a rewind.
    bool rewindable = false;
    // A reasoning entry's or a subagent text's trimmed text, the fallback
    // report's content, the thinking indicator's status ("compacting" or empty).
    std::string text;
    // A subagent text still arriving; the subagent's tool and status for its indicator.
    bool isStreaming = false;
    std::optional<std::string> subagentTool;
    std::optional<std::string> subagentStatus;
    std::optional<DateTime> time;
    int reasoningCount = 0;
    int toolCount = 0;
    std::int64_t durationMs = 0;
    std::optional<DateTime> startedAt;
    std::optional<DateTime> endedAt;
    std::vector<TimelineItem> entries;
};

// Collects timeline items oldest first; finished work steps between two
// visible items fold together. Lives for one build.
class ProcessTimelineAccumulator {
public:
    explicit ProcessTimelineAccumulator(std::string_view keyPrefix) : keyPrefix_(keyPrefix) {}
    void addVisible(TimelineItem item);
    void addProcess(TimelineItem item, const std::optional<DateTime>& time, std::int64_t durationMs = 0,
                    bool isReasoning = false, bool isTool = false);
    void endRun();
    // Newest first.
    std::vector<TimelineItem> buildReversed();

private:
    std::string keyPrefix_;
    std::vector<TimelineItem> visible_;
    std::vector<TimelineItem> run_;
    int reasoningCount_ = 0;
    int toolCount_ = 0;
    std::int64_t durationMs_ = 0;
    std::optional<DateTime> startedAt_;
    std::optional<DateTime> endedAt_;
};

// The timeline items, newest first. Keys are unique within one build: a
// repeated key gets "_2", "_3" appended.
std::vector<TimelineItem> buildHistoricalTimeline(const std::vector<ChatMessage>& messages,
                                                  SessionRuntimeStatus runtimeStatus, bool showToolTimeline);

// With a run time first, by run time; then the others by creation time.
std::vector<AgentSessionTrigger> sortedPendingTriggers(std::vector<AgentSessionTrigger> triggers);

// A colleague's messages as bubbles show them: ids of the role and a hash of
// the content, only those with visible content, in the given order.
std::vector<ChatMessage> peerChatMessages(const std::vector<ClientMessage>& messages);
// "peer_chat_message_<id>" per message, a repeated id suffixed "_2", "_3".
std::vector<std::string> peerMessageKeys(const std::vector<ChatMessage>& messages);

// What the own content reads of the session to decide its newest end.
struct NewestEndFacts {
    std::size_t pendingTriggers = 0;
    bool anyRenderableMessage = false;
    bool subagentSelected = false;
    bool processing = false;
    bool compacting = false;
    bool waitingForSubagents = false;
    bool pendingQuestion = false;
    bool runningLiveToolEntry = false;
    std::string streamingText;
    // The agent status's wire value while processing.
    std::string agentStatus;
};

// Otherwise the empty state shows.
bool showsTranscript(const NewestEndFacts& facts);

enum class NewestItemKind { pendingTrigger, thinkingIndicator, streamingMessage };
struct NewestItem {
    NewestItemKind kind = NewestItemKind::pendingTrigger;
    std::string key;
    // A trigger's position in display order.
    std::size_t triggerIndex = 0;
    // The thinking indicator's status text.
    std::string status;
    bool isStreaming = false;
};
// From the bottom up: the triggers (the last in display order lowest), the
// thinking indicator, the streaming message. Trigger ids come in display order.
std::vector<NewestItem> newestEndItems(const NewestEndFacts& facts, const std::vector<std::string>& triggerIds);

// How a keyed list turns into the next: for each new key the index of the
// old item it keeps (none: a new item), and the old indexes that leave.
struct KeyedReconcilePlan {
    std::vector<std::optional<std::size_t>> keptFrom;
    std::vector<std::size_t> removed;
};
KeyedReconcilePlan planKeyedReconcile(const std::vector<std::string>& oldKeys,
                                      const std::vector<std::string>& newKeys);

// Appends "_2", "_3" to the second and later uses of a key.
void makeKeysUnique(std::vector<std::string>& keys);
// The same over items and their fold entries, oldest first so the first use keeps the plain key.
void makeItemKeysUnique(std::vector<TimelineItem>& newestFirst);

}  // namespace chat_assembly
}  // namespace vondi
