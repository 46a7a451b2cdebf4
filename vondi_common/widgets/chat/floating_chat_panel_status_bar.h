#pragma once

// The chat panel's session status bar: the "main" chip of the user's own
// session, a chip per colleague, a chip per subagent (administrators) or a dot
// per running one (others), and the fold chip of finished teammates. The row
// scrolls sideways only, by wheel, scrollbar or a drag.

#include "engine/ui/view.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/widgets/chat/floating_chat_panel_selector.h"

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct ChatStatusBarInputs {
    chat_selector::OwnSessionFacts own;
    std::vector<chat_selector::SubagentSessionEntry> entries;
    bool canInspect = false;
    bool showFinished = false;
    std::optional<std::string> selection;
    // Colleagues, already sorted by rank; none without a peer source.
    bool hasPeerSource = false;
    std::vector<PeerSession> peers;
    std::optional<std::string> selectedPeerId;
    bool selectedPeerProcessing = false;
    std::function<void()> onMain;
    std::function<void(const std::string& subagentSessionId)> onSubagent;
    std::function<void(const PeerSession& peer)> onPeer;
    std::function<void()> onFold;
};

class ChatSessionStatusBar : public engine::ui::View<Gtk::Box> {
public:
    explicit ChatSessionStatusBar(engine::Ref ref);
    void setInputs(ChatStatusBarInputs inputs);
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    void scrollToStart();
    // The control at the right end (the composer's compaction on narrow
    // screens), managed; null leaves the end empty.
    void setAction(Gtk::Widget* action);

private:
    void rebuild();

    ChatStatusBarInputs inputs_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Box action_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    double dragStart_ = 0;
    bool dragging_ = false;
};

}  // namespace vondi
