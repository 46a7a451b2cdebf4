/*
 * Draws the row of session chips: the main session first, then colleagues, then subagents as chips
 * or plain status dots, with the fold toggle and an optional action at the right, outside the
 * scrolling part. The owner passes a complete set of inputs, and each set replaces all chips; the
 * widgets keep no selection of their own. A tap only calls a callback from those inputs, and its
 * effect shows when the owner sends new ones. The row scrolls sideways by wheel, scrollbar or
 * drag, and a drag must not count as a tap.
 */
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cmath>

namespace vondi {

using chat_selector::DotColour;

namespace {

// Chips and dots ask for a height of 30, so this leaves 4 pixels to spare.
constexpr int kBandHeight = 34;
// Below this a press on the row is a tap, not a drag.
constexpr double kDragSlop = 4;

// Error and muted follow the theme's colour scheme. Green, amber and blue are fixed opaque values,
// the same in every theme.
Argb dotArgb(DotColour colour, const ColorScheme& scheme) {
    switch (colour) {
        case DotColour::error: return scheme.error;
        case DotColour::green: return 0xFF10B981u;
        case DotColour::amber: return 0xFFF59E0Bu;
        case DotColour::blue: return 0xFF3B82F6u;
        case DotColour::muted: return scheme.onSurfaceVariant;
    }
    return scheme.onSurfaceVariant;
}

Gtk::Widget* dot(DotColour colour, int size) {
    auto* area = Gtk::manage(new Gtk::DrawingArea());
    area->set_size_request(size, size);
    area->set_valign(Gtk::ALIGN_CENTER);
    // The colour is looked up at each draw, so a redraw after a theme change picks up the new
    // scheme. The bare area pointer is fine because the handler belongs to that widget's own
    // signal.
    area->signal_draw().connect([area, colour](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double w = area->get_allocated_width();
        const double h = area->get_allocated_height();
        setSourceArgb(cr->cobj(), dotArgb(colour, appThemeOf(*area).colorScheme));
        // The smaller side sets the radius, so the dot stays round in a stretched allocation: 9 by
        // 30 gives a radius of 4.5 around (4.5, 15).
        cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        cr->fill();
        return true;
    });
    return area;
}

Gtk::Widget* glyph(const char* name, int size) { return Gtk::manage(Glib::wrap(materialIcon(name, size))); }

// The status mark after a subagent's label: a spinner while it runs.
Gtk::Widget* runtimeIndicator(SessionRuntimeStatus status, bool sessionConnected) {
    if (status == SessionRuntimeStatus::running) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(11, 11);
        spinner->start();
        return spinner;
    }
    const char* name = "info";
    switch (status) {
        case SessionRuntimeStatus::waiting: name = "history"; break;
        case SessionRuntimeStatus::queued: name = "format_list_bulleted"; break;
        case SessionRuntimeStatus::idle: name = "check"; break;
        case SessionRuntimeStatus::unattached: name = "cloud_off"; break;
        // For a status without its own icon the connection decides: "info" while connected,
        // "cloud_off" otherwise. Unattached shows "cloud_off" either way.
        default: name = sessionConnected ? "info" : "cloud_off"; break;
    }
    return glyph(name, 12);
}

// What chip() needs for one button. A dot takes precedence over an icon, and null widgets are left
// out. icon is a bare pointer, so it must stay valid until chip() returns; the callers use string
// literals.
struct ChipParts {
    std::string name;
    std::string label;
    std::optional<DotColour> dot;
    const char* icon = nullptr;
    bool selected = false;
    std::string tooltip;
    Gtk::Widget* statusLabel = nullptr;
    Gtk::Widget* spinner = nullptr;
    Gtk::Widget* indicator = nullptr;
    std::function<void()> onTap;
};

Gtk::Button* chip(ChipParts parts) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(parts.name);
    button->set_relief(Gtk::RELIEF_NONE);
    auto style = button->get_style_context();
    style->add_class("chat-session-chip");
    if (parts.selected) style->add_class("selected");
    button->set_size_request(-1, 30);
    button->set_valign(Gtk::ALIGN_CENTER);
    if (!parts.tooltip.empty()) button->set_tooltip_text(parts.tooltip);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // Exactly one leading mark is packed: the dot if set, else the named icon, else
    // "account_tree".
    row->pack_start(parts.dot ? *dot(*parts.dot, 9) : *glyph(parts.icon ? parts.icon : "account_tree", 14), Gtk::PACK_SHRINK);
    auto* label = Gtk::manage(new Gtk::Label(parts.label));
    // Labels come cut to 24 characters already; the row scrolls rather than squeezing them.
    label->get_style_context()->add_class(parts.selected ? "chip-label-selected" : "chip-label");
    row->pack_start(*label, Gtk::PACK_SHRINK);
    for (Gtk::Widget* extra : {parts.statusLabel, parts.spinner, parts.indicator}) {
        if (extra) row->pack_start(*extra, Gtk::PACK_SHRINK);
    }
    button->add(*row);
    // Only the content is shown here, not the button. The button appears when rebuild() calls
    // show_all on the box holding it.
    row->show_all();
    // An empty function isn't connected, since calling one throws std::bad_function_call.
    if (parts.onTap) button->signal_clicked().connect(parts.onTap);
    return button;
}

}  // namespace

ChatSessionStatusBar::ChatSessionStatusBar(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_name("chat_session_status_bar");
    get_style_context()->add_class("chat-session-status-bar");
    set_size_request(-1, kBandHeight);
    scroller_.set_name("chat_session_selector_scroll");
    // The thumb stays visible; the row scrolls sideways only.
    scroller_.set_policy(Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
    // Overlay scrollbars fade out when idle and lie on top of the content, so they are turned off
    // to give the bar its own space.
    scroller_.set_overlay_scrolling(false);
    scroller_.add(chips_);
    chips_.set_margin_start(8);
    // A GTK 3 widget receives only the events in its mask, and both the wheel handler and the drag
    // gesture depend on these.
    scroller_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK |
                         Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    // The final false connects this ahead of the default handler, and returning true stops the
    // event before it scrolls anything.
    scroller_.signal_scroll_event().connect(
        [](GdkEventScroll* event) {
            // A vertical wheel would turn into sideways scrolling here: drop it.
            if (event->direction == GDK_SCROLL_UP || event->direction == GDK_SCROLL_DOWN) return true;
            // Touchpads report smooth deltas instead of a direction. A purely vertical move has
            // delta_x 0 and is dropped; any sideways share lets the event through.
            if (event->direction == GDK_SCROLL_SMOOTH && event->delta_x == 0) return true;
            return false;
        },
        false);
    pack_start(scroller_, true, true);
    pack_start(trailing_, false, false);
    pack_start(action_, false, false);
    drag_ = Gtk::GestureDrag::create(scroller_);
    // In the capture phase the gesture sees the press before the chip's button does, so it can
    // still take the sequence away from the button.
    drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    drag_->signal_drag_begin().connect([this](double, double) {
        dragStart_ = scroller_.get_hadjustment()->get_value();
        dragging_ = false;
    });
    drag_->signal_drag_update().connect([this](double dx, double) {
        // A move of 3 pixels is ignored and one of 4 starts the drag. After that the slop no
        // longer applies, so dragging back close to the start still scrolls.
        if (!dragging_ && std::abs(dx) < kDragSlop) return;
        if (!dragging_) {
            dragging_ = true;
            // From here the press is a drag: the chip under it gets no tap.
            drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        }
        // dx counts from the press, not from the last update, so it is subtracted from the saved
        // start: start 100 and dx -30 give 130. The adjustment clamps the result to its range.
        scroller_.get_hadjustment()->set_value(dragStart_ - dx);
    });
    show_all();
}

// Rebuilds every time, without comparing. Skipping unchanged inputs is up to the caller.
void ChatSessionStatusBar::setInputs(ChatStatusBarInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

// Replaces the widget at the far right; null leaves the place empty. rebuild() doesn't touch
// action_, so the action survives new inputs.
void ChatSessionStatusBar::setAction(Gtk::Widget* action) {
    engine::ui::destroyChildrenOnIdle(action_);
    if (action) {
        action_.pack_start(*action, false, false);
        action_.show_all();
    }
}

void ChatSessionStatusBar::scrollToStart() { scroller_.get_hadjustment()->set_value(0); }

// Replaces the chips and the fold toggle from inputs_. The old ones go through
// destroyChildrenOnIdle, because a tap can lead back here while the tapped button is still
// emitting its signal.
void ChatSessionStatusBar::rebuild() {
    engine::ui::destroyChildrenOnIdle(chips_);
    engine::ui::destroyChildrenOnIdle(trailing_);
    const ChatStatusBarInputs& in = inputs_;
    const bool peerSelected = in.selectedPeerId.has_value();

    const chat_selector::OwnSessionStatus own = chat_selector::ownSessionStatus(in.own);
    ChipParts main;
    main.name = "chat_session_chip_main";
    main.label = "main";
    main.dot = own.dot;
    // The main chip is marked only when neither a subagent nor a colleague is selected.
    main.selected = !in.selection && !peerSelected;
    main.tooltip = own.tooltip;
    auto* status = Gtk::manage(new Gtk::Label(own.label));
    status->set_name("chat_main_session_status_label");
    status->get_style_context()->add_class("chip-status-label");
    main.statusLabel = status;
    if (own.spinner) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("chat_main_session_running_indicator");
        spinner->set_size_request(11, 11);
        spinner->start();
        main.spinner = spinner;
    }
    main.onTap = in.onMain;
    chips_.pack_start(*chip(std::move(main)), Gtk::PACK_SHRINK);

    for (const PeerSession& peer : in.peers) {
        const bool selected = in.selectedPeerId == peer.sessionId;
        // The processing flag belongs to the selected colleague alone, so the others get false.
        const chat_selector::PeerDot word = chat_selector::peerDotStatus(peer, selected && in.selectedPeerProcessing);
        ChipParts colleague;
        colleague.name = "chat_colleague_chip_" + peer.sessionId;
        colleague.label = peer.firstNameLabel();
        colleague.dot = word.colour;
        colleague.selected = selected;
        colleague.tooltip = colleague.label + " (" + word.word + ")";
        // The callback and peer are copied, because in refers to inputs_, which the next setInputs
        // overwrites. The wrapper itself is never empty, so an unset onPeer has to be tested
        // inside it.
        colleague.onTap = [cb = in.onPeer, peer] {
            if (cb) cb(peer);
        };
        chips_.pack_start(*chip(std::move(colleague)), Gtk::PACK_SHRINK);
    }

    const chat_selector::SelectorRow row =
        chat_selector::selectorRow(in.entries, in.canInspect, in.showFinished, in.selection);
    for (const chat_selector::SubagentSessionEntry* entry : row.shown) {
        const SessionRuntimeStatus runtime = entry->runtime.runtimeStatus;
        const std::string id = entry->subagentSessionId;
        // A dot is a plain box without a tap, so it can't select the subagent. The status is
        // carried by the icon, the tooltip and the accessible name.
        if (row.asDots) {
            const std::string description = chat_selector::subagentStatusDescription(runtime, in.own.connected);
            auto* circle = Gtk::manage(new Gtk::Box());
            circle->set_name("chat_subagent_status_dot_" + id);
            circle->get_style_context()->add_class("chat-subagent-dot");
            circle->set_size_request(30, 30);
            circle->set_valign(Gtk::ALIGN_CENTER);
            circle->set_tooltip_text("Agent (" + description + ")");
            Gtk::Widget* mark = runtimeIndicator(runtime, in.own.connected);
            mark->set_halign(Gtk::ALIGN_CENTER);
            mark->set_valign(Gtk::ALIGN_CENTER);
            circle->set_center_widget(*mark);
            if (auto* accessible = circle->get_accessible().get()) accessible->set_name("Agent " + description);
            chips_.pack_start(*circle, Gtk::PACK_SHRINK);
            continue;
        }
        ChipParts sub;
        sub.name = "chat_subagent_chip_" + id;
        sub.label = chat_selector::subagentSessionLabel(*entry);
        sub.icon = "account_tree";
        // A selected colleague wins over a subagent selection, so at most one of the two is
        // marked.
        sub.selected = !peerSelected && in.selection == id;
        sub.tooltip = chat_selector::subagentChipTooltip(*entry, in.own.connected);
        sub.indicator = runtimeIndicator(runtime, in.own.connected);
        sub.onTap = [cb = in.onSubagent, id] {
            if (cb) cb(id);
        };
        chips_.pack_start(*chip(std::move(sub)), Gtk::PACK_SHRINK);
    }
    // No count means there is nothing to fold and no toggle. It goes into trailing_, outside the
    // scroller, and so stays in reach however far the row is scrolled.
    if (row.foldCount) {
        const auto [label, tooltip] = chat_selector::foldChipTexts(*row.foldCount, in.showFinished);
        ChipParts fold;
        fold.name = "chat_subagent_fold_toggle";
        fold.label = label;
        fold.icon = in.showFinished ? "expand_less" : "expand_more";
        fold.tooltip = tooltip;
        fold.onTap = in.onFold;
        Gtk::Button* button = chip(std::move(fold));
        if (auto* accessible = button->get_accessible().get()) accessible->set_name(tooltip);
        trailing_.pack_start(*button, Gtk::PACK_SHRINK);
    }
    chips_.show_all();
    trailing_.show_all();
}

}  // namespace vondi
