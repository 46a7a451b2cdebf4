#pragma once

// The widgets of the transcript's timeline items: a message bubble, a
// reasoning or tool entry, an answered question or a fold of them, made from
// the item descriptions the assembly yields, and the rows the transcript
// list reconciles.

#include "engine/ui/view.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <memory>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

// A managed widget for the item; none for a kind this transcript does not show.
Gtk::Widget* buildTimelineItemWidget(const engine::Ref& ref, const std::vector<ChatMessage>& messages,
                                     const chat_assembly::TimelineItem& item);

// Rows newest first; a bubble's row updates its widget in place when its message changed.
std::vector<ChatTranscriptRow> timelineRows(const engine::Ref& ref,
                                            std::shared_ptr<const std::vector<ChatMessage>> messages,
                                            const std::vector<chat_assembly::TimelineItem>& items);

}  // namespace vondi
