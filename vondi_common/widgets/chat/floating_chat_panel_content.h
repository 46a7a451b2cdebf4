#pragma once

// The widgets of the transcript's timeline items: a message bubble, a
// reasoning or tool entry, an answered question or a fold of them, made from
// the item descriptions the assembly yields, and the rows the transcript
// list reconciles.

#include "engine/ui/view.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

// A managed widget for the item; none for a kind this transcript does not show.
// A fold keeps the messages to build its entries when it is opened.
Gtk::Widget* buildTimelineItemWidget(const engine::Ref& ref, const std::shared_ptr<const std::vector<ChatMessage>>& messages,
                                     const chat_assembly::TimelineItem& item);

// Rows newest first; a bubble's row updates its widget in place when its
// message changed. With onRewind a user's bubble takes a long press.
std::vector<ChatTranscriptRow> timelineRows(const engine::Ref& ref,
                                            std::shared_ptr<const std::vector<ChatMessage>> messages,
                                            const std::vector<chat_assembly::TimelineItem>& items,
                                            std::function<void(const std::string& messageId)> onRewind = {});

// What "View full history" and the header's history button open, with the
// session's server id; until the history panel lands it only logs.
using ChatHistoryOpener = std::function<void(Gtk::Widget& context, const std::string& serverSessionId)>;
void setChatHistoryOpener(ChatHistoryOpener opener);

}  // namespace vondi
