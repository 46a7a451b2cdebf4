#include "vondi_common/widgets/chat/floating_chat_panel_content.h"

#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"
#include "vondi_common/widgets/chat/chat_widgets_tools.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

namespace vondi {

using chat_assembly::TimelineItem;
using chat_assembly::TimelineItemKind;

namespace {

const Part* itemPart(const std::vector<ChatMessage>& messages, const TimelineItem& item) {
    if (item.messageIndex >= messages.size() || !item.partIndex) return nullptr;
    const ChatMessage& m = messages[item.messageIndex];
    if (!m.parts || *item.partIndex >= m.parts->size()) return nullptr;
    return &(*m.parts)[*item.partIndex];
}

// What a row shows, in short: an unchanged revision keeps the widget as it is.
std::string revisionOf(const std::vector<ChatMessage>& messages, const TimelineItem& item) {
    std::string revision = item.text;
    if (item.messageIndex < messages.size()) {
        const ChatMessage& m = messages[item.messageIndex];
        revision += '\x1f' + m.content + '\x1f' + std::to_string(m.parts ? m.parts->size() : 0);
        // What else a bubble shows: its form, time and attachments.
        if (item.kind == TimelineItemKind::bubble) {
            revision += '\x1f' + m.role + (m.isCompactionNotice() ? "\x1f" "c" : "") + (m.isTurnError() ? "\x1f" "e" : "");
            if (m.timestamp) revision += '\x1f' + m.timestamp->toIso8601String();
            if (m.attachments) {
                for (const ChatAttachment& a : *m.attachments) {
                    revision += '\x1d' + a.uid + '\x1f' + a.name + (a.imageDataUrl ? "\x1f" "i" : "") +
                                (a.previewImageDataUrl ? "\x1f" "p" : "");
                }
            }
        }
    }
    if (const Part* part = itemPart(messages, item)) {
        revision += '\x1f' + std::string(part->status ? part->status->wireValue() : "");
        if (part->tool) revision += '\x1f' + part->tool->output.value_or("") + '\x1f' + part->tool->error.value_or("");
    }
    for (const TimelineItem& entry : item.entries) revision += '\x1e' + revisionOf(messages, entry);
    return revision;
}

}  // namespace

Gtk::Widget* buildTimelineItemWidget(const engine::Ref& ref, const std::vector<ChatMessage>& messages,
                                     const TimelineItem& item) {
    if (item.messageIndex >= messages.size()) return nullptr;
    const ChatMessage& m = messages[item.messageIndex];
    const Part* part = itemPart(messages, item);
    switch (item.kind) {
        case TimelineItemKind::bubble: {
            ChatMessageBubbleInputs inputs;
            inputs.message = chat_assembly::withoutReasoningParts(m);
            return Gtk::manage(new ChatMessageBubble(ref, std::move(inputs)));
        }
        case TimelineItemKind::reasoning:
            return Gtk::manage(new ChatReasoningTimelineEntry(ref, item.key, item.text, item.time));
        case TimelineItemKind::toolEntry:
            return part ? Gtk::manage(new ChatToolTimelineEntry(ref, item.key, *part)) : nullptr;
        case TimelineItemKind::askUserExchange: {
            const std::optional<AskUserExchange> exchange = part ? askUserExchange(*part) : std::nullopt;
            return exchange ? Gtk::manage(new ChatAskUserExchangeCard(ref, item.key, *exchange)) : nullptr;
        }
        case TimelineItemKind::processFold: {
            ChatProcessFoldInputs fold{item.reasoningCount, item.toolCount, item.durationMs, item.startedAt,
                                       item.endedAt, {}};
            for (const TimelineItem& entry : item.entries) {
                if (Gtk::Widget* child = buildTimelineItemWidget(ref, messages, entry)) fold.children.push_back(child);
            }
            return Gtk::manage(new ChatProcessFold(ref, item.key, std::move(fold)));
        }
        default:
            return nullptr;
    }
}

std::vector<ChatTranscriptRow> timelineRows(const engine::Ref& ref,
                                            std::shared_ptr<const std::vector<ChatMessage>> messages,
                                            const std::vector<TimelineItem>& items) {
    std::vector<ChatTranscriptRow> rows;
    rows.reserve(items.size());
    for (const TimelineItem& item : items) {
        ChatTranscriptRow row;
        row.key = item.key;
        row.revision = revisionOf(*messages, item);
        row.create = [ref, messages, item] { return buildTimelineItemWidget(ref, *messages, item); };
        if (item.kind == TimelineItemKind::bubble) {
            row.update = [messages, item](Gtk::Widget& widget) {
                if (auto* bubble = dynamic_cast<ChatMessageBubble*>(&widget)) {
                    ChatMessageBubbleInputs inputs;
                    inputs.message = chat_assembly::withoutReasoningParts((*messages)[item.messageIndex]);
                    bubble->setInputs(std::move(inputs));
                }
            };
        } else if (item.kind == TimelineItemKind::toolEntry) {
            row.update = [messages, item](Gtk::Widget& widget) {
                const Part* part = itemPart(*messages, item);
                if (auto* entry = dynamic_cast<ChatToolTimelineEntry*>(&widget); entry && part) entry->setPart(*part);
            };
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool FloatingChatPanel::showToolTimeline() const {
    // False until the administrator check has answered, and when it failed.
    const engine::AsyncValue<bool>& admin = read(vondiAdminStatusProvider);
    const bool* value = admin.valueOrNull();
    return value && *value;
}

// The own session's timeline: the listed messages with the running turn's
// live tool parts merged in, reconciled by key so unchanged rows stay.
void FloatingChatPanel::refreshTranscript(const GoAgentSessionState& state) {
    if (!transcript_) return;
    const std::vector<ChatMessage> listed = state.messages ? *state.messages : std::vector<ChatMessage>{};
    const std::vector<Part> live(state.toolTimelineParts.begin(), state.toolTimelineParts.end());
    const bool occupied = chat_assembly::isOccupied(state.runtimeStatus);
    auto merged = std::make_shared<const std::vector<ChatMessage>>(chat_assembly::mergeLiveToolMessages(
        listed, chat_assembly::keptLiveToolParts(listed, live), occupied));
    const std::vector<chat_assembly::TimelineItem> items =
        chat_assembly::buildHistoricalTimeline(*merged, state.runtimeStatus, showToolTimeline());
    transcript_->setRows(timelineRows(ref(), merged, items));
}

}  // namespace vondi
