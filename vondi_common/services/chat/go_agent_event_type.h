/*
 * Gives each kind of event in the agent's stream one enumerator, with two functions that turn a
 * value into text, one bare and one prefixed with the enum's name. GoAgentEvent stores the value
 * as its type and starts out as stateUpdate.
 */
#pragma once

#include <string>
#include <string_view>

namespace vondi {

// What one event of the agent's stream says happened, in the wire's order.
enum class GoAgentEventType {
    connected,
    disconnected,
    token,
    part,
    thinking,
    toolCall,
    toolResult,
    stateUpdate,
    runCompleted,
    userMessage,
    clearChat,
    stateChanged,
    transcriptSnapshot,
    boardSnapshot,
    subagentsSnapshot,
    runtimeSnapshot,
    chatChanged,
    chatResetRequired,
    statusChanged,
    compaction,
    backgroundTaskCreated,
    backgroundTaskStarted,
    backgroundTaskCompleted,
    backgroundTaskFailed,
    backgroundTaskCancelled,
    backgroundTaskEvent,
    question,
    questionAnswered,
    questionTimeout,
    permissionRequest,
    permissionResult,
    todosUpdated,
    mcpConnecting,
    mcpReady,
    mcpFailed,
    lspInstalling,
    lspReady,
    imageAnalysis,
    assessmentEntityChanged,
    peerStatusSnapshot,
    peerStatus,
    workspaceChanged,
    chatTriggerUpdated,
    complete,
    error,
    heartbeat,
    close,
};

// Counts the values from the last one: they run from 0 without gaps, so close is 46 and the count
// 47. A value added after close would be left out.
inline constexpr int goAgentEventTypeCount = static_cast<int>(GoAgentEventType::close) + 1;

// The value's name ("runCompleted").
std::string_view goAgentEventTypeName(GoAgentEventType type);
// "GoAgentEventType.runCompleted"
std::string toString(GoAgentEventType type);

}  // namespace vondi
