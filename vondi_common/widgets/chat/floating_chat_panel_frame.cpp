// The chat panel's frame: which presentation it takes (floating, docked,
// bubble, embedded), its header, and moving, resizing and docking it.

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/navigation/layer_popups.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_content.h"
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gdkmm/cursor.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace vondi {

namespace {

// The comparison in isMobile() is a strict less-than, so a window exactly 768 wide already counts
// as wide.
constexpr double kMobileWidth = 768;
constexpr int kHeaderHeight = 40;
constexpr int kGripStripWidth = 6;
// Below this a press on the bubble is a tap, not a drag.
constexpr double kTapSlop = 4;

// The pointer's position on the screen for the gesture's current event, in logical pixels.
ChatPanelOffset rootPointer(const Glib::RefPtr<Gtk::GestureDrag>& gesture) {
    // Root coordinates stay steady while the widget that owns the gesture moves under the pointer;
    // widget-relative ones would shift with each move and feed back into the drag. Without an
    // event the result is 0, 0.
    GtkGesture* g = GTK_GESTURE(gesture->gobj());
    const GdkEvent* event = gtk_gesture_get_last_event(g, gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(g)));
    double x = 0;
    double y = 0;
    if (event) gdk_event_get_root_coords(event, &x, &y);
    return {x, y};
}

// A resize handle decides the cursor before the drag flag is looked at, and opposite corners share
// one diagonal. The return after the switch catches a value that no case names.
const char* cursorFor(std::optional<ChatResizeHandle> handle, bool dragging) {
    if (!handle) return dragging ? "grabbing" : "default";
    switch (*handle) {
        case ChatResizeHandle::topLeft:
        case ChatResizeHandle::bottomRight: return "nwse-resize";
        case ChatResizeHandle::topRight:
        case ChatResizeHandle::bottomLeft: return "nesw-resize";
        case ChatResizeHandle::top:
        case ChatResizeHandle::bottom: return "row-resize";
        case ChatResizeHandle::left:
        case ChatResizeHandle::right: return "col-resize";
    }
    return "default";
}

// Named apart from the themed-icon helpers of the folder, which a unity batch would otherwise pick for a literal.
Gtk::Widget* panelGlyph(std::string_view name, int size) { return Gtk::manage(Glib::wrap(materialIcon(name, size))); }

// The image is shown here because several of these buttons are later set to no_show_all, which
// also stops show_all() from reaching their children. Without this, such a button would appear
// empty once shown.
void iconButton(Gtk::Button& button, const char* name, std::string_view glyph, const char* tooltip) {
    button.set_name(name);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("image-button");
    Gtk::Widget* image = panelGlyph(glyph, 18);
    image->show();
    button.add(*image);
    button.set_tooltip_text(tooltip);
    button.set_valign(Gtk::ALIGN_CENTER);
}

bool positive(ChatPanelSize size) { return size.width > 0 && size.height > 0; }

}  // namespace

// Builds the card and the bubble as two children of this container and keeps both out of
// show_all(); refresh() later decides which one appears and where. It parents member widgets and
// connects handlers, so a second run would double every reaction to input.
void FloatingChatPanel::buildFrame() {
    card_.set_name("floating_chat_panel_card");
    card_.get_style_context()->add_class("floating-chat-panel");
    card_.get_style_context()->add_class(themeRoleClass(ThemeRole::surface));
    card_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                     Gdk::LEAVE_NOTIFY_MASK);
    card_.add(cardRow_);
    grip_.set_name("floating_chat_panel_dock_grip");
    grip_.set_size_request(kGripStripWidth, -1);
    grip_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    grip_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        drawGrip(cr);
        return true;
    });
    // Keeps the show_all() on the row below from revealing the grip, which belongs to the docked
    // presentation and is shown by placeDocked().
    grip_.set_no_show_all(true);
    cardRow_.pack_start(grip_, false, false);
    cardRow_.pack_start(column_, true, true);

    header_.set_name("floating_chat_panel_header");
    header_.get_style_context()->add_class(themeRoleClass(ThemeRole::surfaceContainerHigh));
    header_.set_size_request(-1, kHeaderHeight);
    header_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    header_.add(headerRow_);
    buildHeaderRow(headerRow_, true);
    column_.pack_start(header_, false, false);

    conversation_.set_name("chat_conversation");
    messagesArea_.set_name("chat_messages_area");
    conversation_.pack_start(banner_, false, false);
    conversation_.pack_start(messagesArea_, true, true);
    transcript_ = Gtk::manage(new ChatTranscriptList(ref()));
    messagesArea_.pack_start(*transcript_, true, true);
    auto* mascot = Gtk::make_managed<DailyOxaAvatar>(ref(), 48);
    mascot->set_size_request(48, 48);
    emptyState_ = makeChatEmptyState("How can I help?", "Ask questions or request assistance.", mascot);
    // The empty state and the transcript share the messages area. Both are held back from
    // show_all() below, so that neither appears until it is shown explicitly.
    emptyState_->set_no_show_all(true);
    transcript_->set_no_show_all(true);
    messagesArea_.pack_start(*emptyState_, true, true);
    column_.pack_start(conversation_, true, true);
    statusBar_ = Gtk::manage(new ChatSessionStatusBar(ref()));
    buildComposer();
    column_.pack_start(composer_, false, false);
    // Showing the row and not the card leaves the contents ready while the card itself stays
    // hidden, so a single show() in placePart() reveals the whole panel.
    cardRow_.show_all();
    card_.set_no_show_all(true);
    put(card_, 0, 0);

    bubble_.set_name("floating_chat_panel_bubble");
    bubble_.set_size_request(static_cast<int>(FloatingChatPanelState::kBubbleSize.width),
                             static_cast<int>(FloatingChatPanelState::kBubbleSize.height));
    // With no visible window of its own the bubble paints on its parent's surface, so the corners
    // outside the rounded shape show whatever lies behind.
    bubble_.set_visible_window(false);
    bubble_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    bubble_.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            const ColorScheme& s = appThemeOf(bubble_).colorScheme;
            const double w = bubble_.get_allocated_width();
            const double h = bubble_.get_allocated_height();
            roundedRectPath(cr->cobj(), {0, 0, w, h}, 16);
            setSourceArgb(cr->cobj(), s.primary);
            cr->fill();
            // Returning false lets drawing go on to the child. As this handler runs before the
            // default one, the glyph lands on top of the fill.
            return false;
        },
        false);
    Gtk::Widget* glyph = panelGlyph("chat", 24);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    glyph->get_style_context()->add_class("chat-bubble-icon");
    // The glyph takes the on-primary colour of the theme in force when the bubble is realised.
    auto glyphColour = Gtk::CssProvider::create();
    // One step above application priority makes this colour win over the application's style
    // sheet, and adding the provider to the glyph's own context keeps it from affecting other
    // widgets.
    glyph->get_style_context()->add_provider(glyphColour, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    bubble_.signal_realize().connect([this, glyphColour] {
        const Argb c = appThemeOf(bubble_).colorScheme.onPrimary;
        try {
            // The channels are cut out of the packed colour and the alpha byte is dropped:
            // 0xFF112233 becomes rgb(17,34,51).
            glyphColour->load_from_data("* { color: rgb(" + std::to_string((c >> 16) & 0xFF) + "," +
                                        std::to_string((c >> 8) & 0xFF) + "," + std::to_string(c & 0xFF) + "); }");
        } catch (const Glib::Error&) {
        }
    });
    bubble_.add(*glyph);
    glyph->show();
    bubble_.set_no_show_all(true);
    put(bubble_, 0, 0);

    card_.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        int ox = 0;
        int oy = 0;
        // A motion event may come from a child window such as the header's, and its own x and y
        // would then be relative to that child. Subtracting the card window's origin from the root
        // position gives card coordinates in either case.
        if (auto window = card_.get_window()) window->get_origin(ox, oy);
        onCardMotion(event->x_root - ox, event->y_root - oy);
        return false;
    });
    // The header's "Clear chat" follows the window's width, not the panel's area.
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        // Only crossing the mobile limit matters here, so ordinary size changes end at once. The
        // flag flips before the refresh is scheduled, which keeps further allocations from
        // scheduling it again; the refresh is deferred because showing or hiding children in
        // mid-allocation would queue another resize.
        if (isMobile() == wasMobile_) return;
        wasMobile_ = !wasMobile_;
        mobileHook_ = afterFrame([this] { refresh(); });
    });
    // A cursor belongs to a GDK window, which exists only once the widget is realised. Before that
    // setCursor() returns without doing anything, hence the initial cursors are set from these
    // signals.
    card_.signal_realize().connect([this] { setCursor(card_, "default"); });
    header_.signal_realize().connect([this] { setCursor(header_, "grab"); });
    grip_.signal_realize().connect([this] { setCursor(grip_, "col-resize"); });
    bubble_.signal_realize().connect([this] { setCursor(bubble_, "grab"); });

    headerDrag_ = Gtk::GestureDrag::create(header_);
    headerDrag_->signal_drag_begin().connect([this](double, double) {
        const FloatingChatPanelState& g = read(floatingChatPanelControllerProvider);
        // A docked or embedded panel takes its place from its bounds, and one still waiting for
        // its first position has nothing to move from. Denying the sequence leaves the press to
        // other gestures.
        if (args_.embedded || g.isDocked || g.needsPositionInit()) {
            headerDrag_->set_state(Gtk::EVENT_SEQUENCE_DENIED);
            return;
        }
        headerDrag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        // This flag makes the drag a move: onDragUpdate() tests it before any resize handle,
        // onCardDragBegin() refuses to start while it is set, and refresh() puts off re-anchoring.
        isDragging_ = true;
        dragStartPointer_ = rootPointer(headerDrag_);
        dragStartPosition_ = g.position;
        setCursor(header_, "grabbing");
    });
    headerDrag_->signal_drag_update().connect([this](double, double) { onDragUpdate(headerDrag_); });
    headerDrag_->signal_drag_end().connect([this](double, double) { onDragEnd(); });

    // The card's own gesture handles resizing. It shares the update and end handlers with the
    // header's drag, and the flag and the active handle tell the two apart.
    cardDrag_ = Gtk::GestureDrag::create(card_);
    cardDrag_->signal_drag_begin().connect([this](double, double) { onCardDragBegin(cardDrag_); });
    cardDrag_->signal_drag_update().connect([this](double, double) { onDragUpdate(cardDrag_); });
    cardDrag_->signal_drag_end().connect([this](double, double) { onDragEnd(); });

    gripDrag_ = Gtk::GestureDrag::create(grip_);
    gripDrag_->signal_drag_begin().connect([this](double, double) {
        gripDrag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        gripLastOffset_ = rootPointer(gripDrag_).x;
    });
    gripDrag_->signal_drag_update().connect([this](double, double) {
        const double x = rootPointer(gripDrag_).x;
        // The controller takes a step, not a total, so the last position is replaced on each
        // event. A press at x 900 followed by events at 890 and 885 sends -10 and then -5.
        const double delta = x - std::exchange(gripLastOffset_, x);
        if (delta != 0) geometryController().updateDockedWidth(delta, args_.bounds.width);
    });

    bubbleDrag_ = Gtk::GestureDrag::create(bubble_);
    bubbleDrag_->signal_drag_begin().connect([this](double, double) {
        bubbleDrag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        // Reset on each press, since the end handler treats a press that never set it as a tap.
        bubbleDragged_ = false;
        dragStartPointer_ = rootPointer(bubbleDrag_);
        dragStartPosition_ = bubblePosition();
    });
    bubbleDrag_->signal_drag_update().connect([this](double, double) {
        const ChatPanelOffset p = rootPointer(bubbleDrag_);
        const ChatPanelOffset d{p.x - dragStartPointer_.x, p.y - dragStartPointer_.y};
        // A shift of 2 across and 3 down is about 3.6 pixels and still a tap; 3 and 3 is about 4.2
        // and starts a drag. Once the drag has begun the distance is no longer tested, so coming
        // back to the start does not turn it into a tap.
        if (!isDragging_ && std::hypot(d.x, d.y) < kTapSlop) return;
        if (!isDragging_) {
            isDragging_ = true;
            bubbleDragged_ = true;
            setCursor(bubble_, "grabbing");
        }
        const ChatPanelOffset next{dragStartPosition_.x + d.x, dragStartPosition_.y + d.y};
        // A dragged bubble is no longer at its anchor, so a change in the area kept clear must not
        // pull it back. The position stored next is what bubblePosition() returns from now on,
        // also to the placeBubble() call below.
        anchored_ = false;
        minimizedIconPosition_ = next;
        geometryController().updatePosition(next, windowSize());
        placeBubble();
    });
    bubbleDrag_->signal_drag_end().connect([this](double, double) {
        // The outcome is read before the flags are cleared, and isDragging_ has to be false before
        // onBubbleTap() runs, because that method ignores taps during a drag.
        const bool tapped = !bubbleDragged_;
        isDragging_ = false;
        bubbleDragged_ = false;
        setCursor(bubble_, "grab");
        if (tapped) onBubbleTap();
    });

    dock_.signal_clicked().connect([this] { geometryController().toggleDocked(); });
    minimize_.signal_clicked().connect([this] { geometryController().setMinimized(true, anchorArea()); });
    clear_.signal_clicked().connect([this] { spawn(clearChatMessages()); });
    history_.signal_clicked().connect([this] { openChatHistory(); });
    autoAnswer_.signal_clicked().connect([this] {
        if (args_.sessionKey.empty()) return;
        // The controller is passed as a parameter and not captured: a coroutine keeps its
        // parameters in its own frame, while captures live in the closure, which is gone when this
        // click handler returns. The shared pointer thus holds the controller until the change has
        // finished.
        auto toggle = [](std::shared_ptr<GoAgentSessionController> controller) -> engine::Future<void> {
            try {
                co_await controller->toggleAutoAnswer();
            } catch (...) {
                // The controller has already put the flag back.
                logError("Auto-answer change failed: " + errorText(std::current_exception()));
            }
        };
        spawn(toggle(sessionController()));
    });
}

// The leading icon and the clear, dock and minimise buttons are excluded from show_all(), because
// their visibility depends on the presentation and is set by refreshHeader() and the place
// methods. The auto-answer button starts with an empty tooltip that refreshHeader() fills in.
void FloatingChatPanel::buildHeaderRow(Gtk::Box& row, bool) {
    row.set_margin_start(12);
    row.set_margin_end(8);
    leadingIcon_ = panelGlyph("chat", 16);
    leadingIcon_->set_name("floating_chat_panel_leading_icon");
    leadingIcon_->set_no_show_all(true);
    row.pack_start(*leadingIcon_, false, false);
    auto* avatar = Gtk::make_managed<DailyOxaAvatar>(ref(), 20);
    avatar->set_size_request(20, 20);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    row.pack_start(*avatar, false, false);
    title_.set_name("chat_panel_title");
    title_.set_text("Oxa");
    // Lets the title shrink on a narrow panel, so that the buttons packed after it keep their
    // room.
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_xalign(0);
    title_.set_hexpand(true);
    title_.get_style_context()->add_class("title-small");
    row.pack_start(title_, true, true);
    iconButton(autoAnswer_, "chat_auto_answer_toggle", "quickreply", "");
    autoAnswer_.get_style_context()->add_class("chat-auto-answer");
    row.pack_start(autoAnswer_, false, false);
    iconButton(history_, "chat_history_header_button", "history", "Chat history");
    row.pack_start(history_, false, false);
    iconButton(clear_, "chat_clear_button", "delete_sweep", "Clear chat");
    clear_.set_no_show_all(true);
    row.pack_start(clear_, false, false);
    iconButton(dock_, "chat_dock_button", "vertical_split", "Dock to side");
    dock_.set_no_show_all(true);
    row.pack_start(dock_, false, false);
    iconButton(minimize_, "chat_minimize_button", "minimize", "Minimize");
    minimize_.set_no_show_all(true);
    row.pack_start(minimize_, false, false);
}

FloatingChatPanelController& FloatingChatPanel::geometryController() const {
    return *read(floatingChatPanelControllerProvider.notifier());
}

// Until the panel sits in a realised window there is no real size to read, so the bounds handed to
// the panel stand in for it.
ChatPanelSize FloatingChatPanel::windowSize() const {
    auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    if (window && window->get_realized()) {
        return {static_cast<double>(window->get_allocated_width()), static_cast<double>(window->get_allocated_height())};
    }
    return args_.bounds;
}

bool FloatingChatPanel::isMobile() const { return windowSize().width < kMobileWidth; }

// A remembered place, from a drag or from the last tap, wins over the default corner. refresh()
// forgets it when the bounds change, after which the bubble returns to the bottom right of the
// anchor area.
ChatPanelOffset FloatingChatPanel::bubblePosition() const {
    if (minimizedIconPosition_) return *minimizedIconPosition_;
    return FloatingChatPanelState::bottomRightPosition(anchorArea(), FloatingChatPanelState::kBubbleSize);
}

void FloatingChatPanel::setCursor(Gtk::Widget& widget, const char* name) {
    auto window = widget.get_window();
    if (!window) return;
    window->set_cursor(Gdk::Cursor::create(widget.get_display(), name));
}

// Fills the header, transcript and banner first, for whichever presentation follows, and then
// chooses the placement. The early exits matter in order: an embedded panel leaves before the
// stored geometry is read, and an area without size leaves before a first position is computed
// from it.
void FloatingChatPanel::refresh() {
    const bool mounted = adapterRegistry_ != nullptr;
    if (!mounted || args_.hidden || !signedIn()) {
        drawNothing();
        return;
    }
    // Without a session key the panel is still drawn, from a default state. It is static, so the
    // reference below stays valid.
    static const GoAgentSessionState kNoSession;
    const GoAgentSessionState& state = args_.sessionKey.empty() ? kNoSession : sessionState();
    refreshHeader(state);
    refreshTranscript(state);
    // The banner keeps its callback beyond this call. The weak pointer lets a late press end
    // quietly instead of using a panel that has gone.
    std::weak_ptr<bool> alive = alive_;
    banner_.set(chatBannerStatusForSession(state.phase, state.connectionStatus, state.workerConnected,
                                           state.runtimeStatus),
                chatBannerLabelForSession(state.phase, state.connectionStatus, state.workerConnected,
                                          state.runtimeStatus),
                [this, alive] {
        if (alive.lock()) spawn(reconnect());
    });
    if (args_.embedded) {
        placeEmbedded();
        return;
    }
    const FloatingChatPanelState& geometry = read(floatingChatPanelControllerProvider);
    if (!positive(args_.bounds)) {
        drawNothing();
        return;
    }
    // The first position is set after the frame and not in the middle of this pass, which is still
    // reading the same state. The hook checks again, because the position may have been set in the
    // meantime, and a second default would overwrite it.
    if (geometry.needsPositionInit()) {
        drawNothing();
        const ChatPanelSize area = anchorArea();
        const double top = args_.keepClearTop;
        placeHook_ = afterFrame([this, area, top] {
            if (read(floatingChatPanelControllerProvider).needsPositionInit()) {
                anchored_ = true;
                geometryController().initializeDefaultPosition(area, top);
            }
        });
        return;
    }
    // A new window size re-anchors the panel; so does a page that keeps another part of the
    // bottom clear, while the panel is where it was anchored.
    const bool resized = args_.bounds != lastScreenSize_;
    const bool areaMoved = (anchorArea() != lastAnchorArea_ || args_.keepClearTop != lastKeepClearTop_) && anchored_;
    // While a drag or a handle is active the remembered values are left untouched. A new size
    // therefore still counts as a difference when onDragEnd() clears both and calls refresh()
    // again.
    if ((resized || areaMoved) && !isDragging_ && !activeResizeHandle_) {
        lastScreenSize_ = args_.bounds;
        lastAnchorArea_ = anchorArea();
        lastKeepClearTop_ = args_.keepClearTop;
        // A place chosen in the old window may lie outside the new one. A change of the kept-clear
        // area alone leaves it as it is.
        if (resized) minimizedIconPosition_.reset();
        const ChatPanelSize area = lastAnchorArea_;
        // Copied out because geometry is a reference into the provider's state, which may have
        // changed by the time the hook runs.
        const bool minimized = geometry.isMinimized;
        const double top = lastKeepClearTop_;
        anchorHook_ = afterFrame([this, area, minimized, top] {
            anchored_ = true;
            geometryController().reAnchorBottomRight(area, minimized, top);
        });
    }
    // Minimised is tested before docked, so a panel with both flags set shows as the bubble.
    if (geometry.isMinimized) {
        placeBubble();
    } else if (geometry.isDocked) {
        placeDocked(geometry);
    } else {
        placeFloating(geometry);
    }
}

// Sets what depends on the session and the window's width; the parts that depend on the
// presentation are left to the place methods, which run afterwards.
void FloatingChatPanel::refreshHeader(const GoAgentSessionState& state) {
    autoAnswer_.set_tooltip_text(state.autoAnswer ? "Auto-answer ON: questions answered automatically"
                                                  : "Auto-answer OFF: questions require manual response");
    auto style = autoAnswer_.get_style_context();
    // The opposite class goes first, so the button carries just one of the two and the style rules
    // never compete. Removing a class that is absent does nothing, which covers the first call.
    style->remove_class(state.autoAnswer ? "chat-auto-answer-off" : "chat-auto-answer-on");
    style->add_class(state.autoAnswer ? "chat-auto-answer-on" : "chat-auto-answer-off");
    autoAnswer_.set_sensitive(state.isConnected && state.workerConnected);
    // The empty key is tested first, so the provider is not asked for a session that has no key.
    const bool hasServerId =
        !args_.sessionKey.empty() && read(goAgentSessionIdProvider(args_.sessionKey)).has_value();
    history_.set_sensitive(hasServerId);
    clear_.set_visible(!args_.embedded && !isMobile());
    clear_.set_sensitive(!state.isProcessing());
}

// Each presentation of the card sets the grip, icon, dock and minimise parts in full, because the
// one shown before may have left them in another state.
void FloatingChatPanel::placeFloating(const FloatingChatPanelState& geometry) {
    bubble_.hide();
    grip_.hide();
    leadingIcon_->show();
    dock_.set_tooltip_text("Dock to side");
    dock_.show();
    minimize_.show();
    placePart(card_, geometry.position, geometry.size);
}

void FloatingChatPanel::placeDocked(const FloatingChatPanelState& geometry) {
    bubble_.hide();
    grip_.show();
    leadingIcon_->hide();
    dock_.set_tooltip_text("Undock");
    dock_.show();
    minimize_.hide();
    // The docked frame is worked out from the bounds on each pass and not stored, so the floating
    // position and size stay available for undocking.
    const ChatPanelPlacement placement = placeFloatingChatPanel(geometry, args_.bounds);
    placePart(card_, placement.position, placement.size);
}

// Also called straight from the bubble's drag, so that it follows the pointer without a full
// refresh().
void FloatingChatPanel::placeBubble() {
    card_.hide();
    placePart(bubble_, bubblePosition(), FloatingChatPanelState::kBubbleSize);
}

void FloatingChatPanel::placeEmbedded() {
    bubble_.hide();
    grip_.hide();
    leadingIcon_->hide();
    dock_.hide();
    minimize_.hide();
    clear_.hide();
    // The embedded path skips the check for positive bounds in refresh(), so negative sides are
    // raised to zero here.
    placePart(card_, {0, 0}, {std::max(0.0, args_.bounds.width), std::max(0.0, args_.bounds.height)});
}

void FloatingChatPanel::placePart(Gtk::Widget& part, ChatPanelOffset position, ChatPanelSize size) {
    if (&part == &card_) {
        card_.set_size_request(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    }
    if (overlayHost_) {
        move(part, 0, 0);
    } else {
        move(part, static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
    }
    part.show();
    const ChatPanelFrame frame{position, size};
    // An unchanged frame ends here, which spares the overlay a new layout on every refresh.
    if (shownFrame_ == frame) return;
    shownFrame_ = frame;
    // The overlay asks for the new place.
    if (overlayHost_) queue_resize();
}

// Clearing the frame is what tells the overlay handler to park the panel. If nothing was shown
// before, there is no need to ask for another layout.
void FloatingChatPanel::drawNothing() {
    card_.hide();
    bubble_.hide();
    if (!shownFrame_) return;
    shownFrame_.reset();
    if (overlayHost_) queue_resize();
}

ChatPanelSize FloatingChatPanel::anchorArea() const {
    // A page that keeps so much clear that no panel fits above it gets no room kept.
    const double height = args_.bounds.height - std::max(0.0, args_.keepClearBottom);
    if (height < FloatingChatPanelState::kMinSize.height + 2 * FloatingChatPanelState::kAnchorMargin) {
        return args_.bounds;
    }
    return {args_.bounds.width, height};
}

// Hands the panel's placement to the overlay, whose handler reads shownFrame_ at each layout. Call
// it once per overlay, since every call connects another handler. Tracking this object disconnects
// the handler when the panel is destroyed.
void FloatingChatPanel::placeInOverlay(Gtk::Overlay& overlay) {
    overlayHost_ = &overlay;
    overlay.signal_get_child_position().connect(
        sigc::track_obj(
            [this, &overlay](Gtk::Widget* child, Gdk::Rectangle& place) {
                if (child != this) return false;
                if (!shownFrame_) {
                    // Nothing drawn: a pixel past the corner, where no input arrives.
                    place = Gdk::Rectangle(overlay.get_allocated_width(), overlay.get_allocated_height(), 1, 1);
                    return true;
                }
                place = Gdk::Rectangle(static_cast<int>(std::lround(shownFrame_->position.x)),
                                       static_cast<int>(std::lround(shownFrame_->position.y)),
                                       std::max(1, static_cast<int>(std::lround(shownFrame_->size.width))),
                                       std::max(1, static_cast<int>(std::lround(shownFrame_->size.height))));
                return true;
            },
            *this),
        false);
    // A part placed before the overlay took over still carries its own offset, which would be
    // added to the panel's and shift it twice.
    if (card_.get_visible()) move(card_, 0, 0);
    if (bubble_.get_visible()) move(bubble_, 0, 0);
    queue_resize();
}

// Finds the edge or corner under the pointer ahead of a press; onCardDragBegin() relies on the
// handle stored here. The cursor is touched only when the handle changes.
void FloatingChatPanel::onCardMotion(double x, double y) {
    if (isDragging_ || args_.embedded) return;
    const FloatingChatPanelState& g = read(floatingChatPanelControllerProvider);
    if (g.isDocked || g.isMinimized) return;
    const std::optional<ChatResizeHandle> handle =
        resizeHandleAt({x, y}, {static_cast<double>(card_.get_allocated_width()),
                                static_cast<double>(card_.get_allocated_height())});
    if (handle == activeResizeHandle_) return;
    activeResizeHandle_ = handle;
    setCursor(card_, cursorFor(activeResizeHandle_, isDragging_));
}

// With no handle under the pointer the press is denied, so clicks on the card's contents reach
// them. Otherwise the size and position at the press are kept as the base for the whole resize.
void FloatingChatPanel::onCardDragBegin(Glib::RefPtr<Gtk::GestureDrag> gesture) {
    const FloatingChatPanelState& g = read(floatingChatPanelControllerProvider);
    if (args_.embedded || g.isDocked || g.isMinimized || !activeResizeHandle_ || isDragging_) {
        gesture->set_state(Gtk::EVENT_SEQUENCE_DENIED);
        return;
    }
    gesture->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    dragStartPointer_ = rootPointer(gesture);
    resizeStartSize_ = g.size;
    resizeStartPosition_ = g.position;
}

void FloatingChatPanel::onDragUpdate(Glib::RefPtr<Gtk::GestureDrag> gesture) {
    const ChatPanelOffset p = rootPointer(gesture);
    // The shift is measured from the press and applied to the starting values, not to the last
    // result, so rounding or limits along the way do not add up. From a start at 200, 100, a
    // pointer going from 900, 700 to 930, 690 asks for 230, 90.
    const ChatPanelOffset d{p.x - dragStartPointer_.x, p.y - dragStartPointer_.y};
    if (isDragging_) {
        anchored_ = false;
        geometryController().updatePosition({dragStartPosition_.x + d.x, dragStartPosition_.y + d.y}, windowSize());
    } else if (activeResizeHandle_) {
        anchored_ = false;
        const ChatPanelFrame frame = resizedFrame(*activeResizeHandle_, {resizeStartPosition_, resizeStartSize_}, d);
        geometryController().updateSize(frame.size, frame.position, windowSize());
    }
}

// Both markers are cleared before refresh(), which would otherwise go on putting off a
// re-anchoring that came due during the drag.
void FloatingChatPanel::onDragEnd() {
    isDragging_ = false;
    activeResizeHandle_.reset();
    setCursor(header_, "grab");
    setCursor(card_, "default");
    refresh();
}

void FloatingChatPanel::onBubbleTap() {
    if (isDragging_) return;
    // Remembers where the bubble stood, so that minimising again brings it back to the same spot.
    if (!minimizedIconPosition_) minimizedIconPosition_ = bubblePosition();
    geometryController().expandFromMinimized(args_.bounds);
}

void FloatingChatPanel::drawGrip(const Cairo::RefPtr<Cairo::Context>& cr) {
    const ColorScheme& s = appThemeOf(grip_).colorScheme;
    const double h = grip_.get_allocated_height();
    setSourceArgb(cr->cobj(), s.primary, 0.3);
    cr->rectangle(0, 0, 1, h);
    cr->fill();
    setSourceArgb(cr->cobj(), s.outline);
    // The handle is centred in the strip: 2 wide at x 2 of 6, and for a grip 600 high it runs from
    // y 284 to 316. The radius of 1 rounds its ends fully.
    roundedRectPath(cr->cobj(), {(kGripStripWidth - 2) / 2.0, (h - 32) / 2.0, 2, 32}, 1);
    cr->fill();
}

engine::Future<void> FloatingChatPanel::clearChatMessages() {
    if (args_.sessionKey.empty() || isProcessing()) co_return;
    // The key, generation and server id are noted before the question is asked, because the panel
    // may move on to another conversation while the user decides.
    const std::string key = args_.sessionKey;
    const std::int64_t generation = composerGeneration_;
    const auto serverId = read(goAgentSessionIdProvider(key));
    const std::weak_ptr<bool> alive = alive_;
    // The lambda limits the guard to the opening of the question: it ends when the future is
    // returned, before the wait for the answer begins.
    engine::Future<bool> question = [this] {
        // The panel's own question does not hide the panel as a popup route would.
        UnreportedLayerPopups ownEntry;
        return showOverlayConfirmation(
            *this, OverlayConfirmation{"Clear chat?",
                                       "This will remove the current chat history. This action cannot be undone.",
                                       "delete_sweep", "Clear"});
    }();
    const bool confirmed = co_await question;
    // The alive check comes before any member is read, as the panel may have gone during the wait.
    // The next two lines then drop the answer if the conversation changed or work started, so a
    // confirmation cannot clear a chat it was not given for.
    if (!confirmed || !alive.lock()) co_return;
    if (generation != composerGeneration_ || key != args_.sessionKey) co_return;
    if (read(goAgentSessionIdProvider(key)) != serverId || isProcessing()) co_return;
    try {
        co_await sessionController()->clearSession();
    } catch (...) {
        logError("Clearing the chat failed: " + errorText(std::current_exception()));
    }
}

}  // namespace vondi
