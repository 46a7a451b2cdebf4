/*
 * Shows a session's chat history as two paged panes, a transcript grouped into turns and a rail of
 * user messages, and can open it as an overlay. Each pane listens to the provider for its current
 * request; a served page rebuilds the pane, and a step after the frame sets the page field and
 * scrolls. The transcript's first turns are built at once and the rest in idle slices, which also
 * destroy the widgets of pages left behind. Paging, session changes and jumps off the current page
 * change the request state first, then call relisten.
 */
#include "vondi_common/widgets/chat/chat_history_panel.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/triggers/widgets/trigger_edit_dialog.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/time_of_day.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gdkmm/screen.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vondi {


namespace history_panel_parts {

using chat_history::Transcript;
using chat_history::Turn;

// Panel width in pixels: at 767 one pane shows at a time, at 768 both stand side by side.
constexpr int kNarrowBelow = 768;
// Messages asked for per page. The panes page independently, so the same page number in both need
// not mean the same stretch of the chat.
constexpr std::int64_t kTranscriptPageSize = 50;
constexpr std::int64_t kRailPageSize = 20;

// The element's top placed at `alignment` of the viewport, over 260 ms ease-out cubic (or at once).
void scrollIntoView(Gtk::ScrolledWindow& scroll, Gtk::Widget& element, double alignment, bool animate) {
    Gtk::Widget* content = scroll.get_child();
    if (!content) return;
    int x = 0, y = 0;
    // Fails when a widget is not realized or the two share no toplevel; the view then stays where
    // it is.
    if (!element.translate_coordinates(*content, 0, 0, x, y)) return;
    auto adjustment = scroll.get_vadjustment();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With content 300 high in a 500 high view, upper minus page size is -200, and the
    // bound becomes 0.
    const double target = std::clamp(y - alignment * adjustment->get_page_size(), adjustment->get_lower(),
                                     std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
    if (!animate) {
        adjustment->set_value(target);
        return;
    }
    const double from = adjustment->get_value();
    // Shared because the tick callback must remember its first frame time between calls; 0 means
    // it has not run yet.
    auto start = std::make_shared<gint64>(0);
    scroll.add_tick_callback([adjustment, from, target, start](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        if (*start == 0) *start = now;
        // Frame times are in microseconds. At 130 ms t is 0.5 and eased is 1 - 0.125 = 0.875, so
        // most of the way is covered in the first half.
        const double t = std::min(1.0, (now - *start) / 260000.0);
        const double eased = 1 - std::pow(1 - t, 3);
        adjustment->set_value(from + (target - from) * eased);
        // Returning false at t = 1 removes the callback, after the exact target has been set.
        return t < 1.0;
    });
}

// The layer centres its entries: the panel's frame takes the whole window instead.
void fillOverlayEntry(Gtk::Widget* content) {
    // Works on the parent, so the content must already be placed in the layer; a null or unplaced
    // content is left alone.
    Gtk::Widget* frame = content ? content->get_parent() : nullptr;
    if (!frame) return;
    frame->set_halign(Gtk::ALIGN_FILL);
    frame->set_valign(Gtk::ALIGN_FILL);
}

void jumpToEdge(Gtk::ScrolledWindow& scroll, bool end) {
    auto adjustment = scroll.get_vadjustment();
    // set_value clamps to the adjustment's range, so content shorter than the view needs no case
    // of its own.
    adjustment->set_value(end ? adjustment->get_upper() - adjustment->get_page_size() : adjustment->get_lower());
}

Gtk::Label* label(const std::string& text, const std::string& name = {}) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    // Without a name the label keeps the default one, so it cannot be looked up by name.
    if (!name.empty()) l->set_name(name);
    l->set_xalign(0);
    return l;
}

Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip, const std::string& name) {
    auto* b = Gtk::manage(new Gtk::Button());
    b->set_name(name);
    b->set_tooltip_text(tooltip);
    b->set_relief(Gtk::RELIEF_NONE);
    b->add(*Gtk::manage(Glib::wrap(materialIcon(icon, 20))));
    return b;
}

void clear(Gtk::Box& box) {
    // get_children returns a copy of the list, so deleting while looping is fine; deleting a child
    // also takes it out of the box.
    for (Gtk::Widget* child : box.get_children()) delete child;
}

// One pane's paging: which request it sends, what it was served, and its field.
struct Pane {
    std::string prefix;  // "chat_history" or "chat_history_user"
    // Empty until a page is chosen, and the request then carries no page number.
    std::optional<std::int64_t> page;
    // The message for a rejected page entry, shown under the paging row. A failed load does not go
    // here; showError draws that in the body.
    std::optional<std::string> error;
    // Identifies the page that sync last handled, so that the same page served again does not
    // scroll the view a second time.
    std::optional<std::string> signature;
    // Empty while a request loads or after it failed; code that builds from it must run while it
    // is set.
    std::optional<AgentMessageHistoryPage> served;
    // The request the listener was opened for, compared in listenPane and copied for Retry.
    std::optional<GoAgentMessageHistoryRequest> listening;
    engine::ListenerHandle listener;
    // The pending step that sets the field and scrolls, replaced when another page is synced.
    engine::Subscription afterServed;
    Gtk::Box* body = nullptr;      // spinner, error view or content
    Gtk::Box* paging = nullptr;    // the paging row and its error
    // Null while the paging row is empty. The widget goes with the row, so the pointer must be
    // reset whenever the row is cleared.
    Gtk::Entry* field = nullptr;
    // Null while the body shows a spinner, an error or an empty page; scrolling code checks it
    // first.
    Gtk::ScrolledWindow* scroll = nullptr;
};

// The jumped-to rail entry: a tint, a 3 px accent rule on its left, an accent number.
void installPanelStyle() {
    // A function-local static runs the lambda once per process; otherwise each new panel would add
    // another provider to the screen.
    static const bool installed = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".chat-history-panel .selected-entry { background-color: alpha(@theme_selected_bg_color, 0.12);"
            " border-left: 3px solid @theme_selected_bg_color; transition: all 260ms ease-out; }"
            ".chat-history-panel .selected-entry .entry-number { color: @theme_selected_bg_color; }"
            ".chat-history-panel .reply-rule { min-width: 2px; }");
        // The provider applies to the whole screen, which is why the selectors start with the
        // panel's own class.
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return true;
    }();
    (void)installed;
}

// The panel's two panes share this class's request state: anchor_, selected_ and each pane's page.
// The code that changes them runs on the GTK main loop, from listeners, signals, after-frame steps
// and idle slices, so callbacks recheck what may have changed since they were scheduled.
class ChatHistoryPanel : public engine::ui::View<Gtk::Box> {
public:
    ChatHistoryPanel(const engine::Ref& ref, ChatHistoryPanelArgs args)
        : View(ref, Gtk::ORIENTATION_VERTICAL, 0), args_(std::move(args)) {
        installPanelStyle();
        set_name("chat_history_panel");
        get_style_context()->add_class("chat-history-panel");
        get_style_context()->add_class("background");
        // A box takes no focus by default. The panel needs it so that key presses reach its Escape
        // handler when no control inside has focus.
        set_can_focus(true);
        transcript_.prefix = "chat_history";
        rail_.prefix = "chat_history_user";
        buildHeader();
        pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        workspace_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        railPane_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        railPane_->set_name("chat_history_rail_pane");
        railPane_->set_size_request(300, -1);
        railDivider_ = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
        transcriptPane_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        transcriptPane_->set_name("chat_history_transcript_pane");
        // Both panes get the same frame: a body that takes the spare height and a paging row below
        // it. These two boxes last as long as the panel; only their content is rebuilt.
        for (auto [pane, holder] : {std::pair{&rail_, railPane_}, std::pair{&transcript_, transcriptPane_}}) {
            pane->body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            pane->paging = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
            holder->pack_start(*pane->body, Gtk::PACK_EXPAND_WIDGET);
            holder->pack_start(*pane->paging, Gtk::PACK_SHRINK);
        }
        workspace_->pack_start(*railPane_, Gtk::PACK_SHRINK);
        // Filled, so that once it expands (narrow) it is as wide as its share, not centred in it.
        workspace_->child_property_fill(*railPane_) = true;
        workspace_->pack_start(*railDivider_, Gtk::PACK_SHRINK);
        workspace_->pack_start(*transcriptPane_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*workspace_, Gtk::PACK_EXPAND_WIDGET);
        signal_key_press_event().connect(
            [this](GdkEventKey* event) {
                // Connected ahead of the default handler. Other keys return false and go on as
                // usual, while Escape stops here.
                if (event->keyval != GDK_KEY_Escape) return false;
                close();
                return true;
            },
            false);
        signal_size_allocate().connect([this](Gtk::Allocation& a) {
            const bool narrow = a.get_width() < kNarrowBelow;
            // layoutSet_ lets the first allocation through even when it is wide, since narrow_
            // already starts as false.
            if (narrow == narrow_ && layoutSet_) return;
            narrow_ = narrow;
            layoutSet_ = true;
            // Changing visibility inside an allocation would ask for a new layout in the middle of
            // one, so it waits for an idle turn. That turn cannot be cancelled, hence the weak
            // pointer: once the panel is destroyed the lock fails and this is not touched.
            Glib::signal_idle().connect_once([alive = std::weak_ptr<bool>(alive_), this] {
                if (alive.lock()) applyLayout();
            });
        });
        show_all();
        // Must follow show_all, which makes both panes visible; applyLayout then hides what the
        // current width does not show.
        applyLayout();
    }

    // A sigc connection does not disconnect when it is destroyed, and the idle slot holds a raw
    // pointer to the panel.
    ~ChatHistoryPanel() override { backgroundIdle_.disconnect(); }

    // Message ids and page numbers belong to the old session, so all of them are dropped before
    // relisten builds the new requests. The same id again changes nothing and keeps the reader's
    // place.
    void setSessionId(std::string id) {
        if (id == args_.sessionId) return;
        args_.sessionId = std::move(id);
        for (Pane* pane : {&transcript_, &rail_}) {
            pane->page.reset();
            pane->error.reset();
            // Two sessions can give equal signatures, for example two empty transcripts both
            // served as page 1. Without the reset the second would count as already handled.
            pane->signature.reset();
            // buildPaging carries the old field's text into the new field, so text typed for the
            // old session must go now.
            if (pane->field) pane->field->set_text("");
        }
        anchor_.reset();
        selected_.reset();
        // An old key left here would make jumpTo treat a turn of the former session as present.
        turnKeys_.clear();
        railKeys_.clear();
        showUserIndex_ = false;
        applyLayout();
        relisten();
    }

private:
    void onMount() override {
        // relisten does nothing before mounting, so a session id set earlier is only stored and
        // takes effect here.
        relisten();
        focusFrame_ = afterFrame([this] { grab_focus(); });
    }

    void close() {
        // Nothing of the panel is used after this call, since onClose may take the panel down.
        if (args_.onClose) args_.onClose();
    }

    void buildHeader() {
        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        header->set_size_request(-1, 64);
        header->property_margin_start() = 16;
        header->property_margin_end() = 8;
        header->pack_start(*Gtk::manage(Glib::wrap(materialIcon("history", 24))), Gtk::PACK_SHRINK);
        auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        titles->set_valign(Gtk::ALIGN_CENTER);
        auto* title = label("Chat history", "chat_history_title");
        title->get_style_context()->add_class("title");
        count_ = label("", "chat_history_count");
        count_->get_style_context()->add_class("dim-label");
        // Keeps the constructor's show_all from showing an empty line; updateCount shows the label
        // once a page is served.
        count_->set_no_show_all(true);
        titles->pack_start(*title, Gtk::PACK_SHRINK);
        titles->pack_start(*count_, Gtk::PACK_SHRINK);
        header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
        toggle_ = Gtk::manage(new Gtk::ToggleButton());
        toggle_->set_name("chat_history_user_index_toggle");
        toggle_->set_relief(Gtk::RELIEF_NONE);
        toggle_->add(*Gtk::manage(Glib::wrap(materialIcon("format_list_numbered", 20))));
        // Visibility belongs to applyLayout, so show_all must pass the toggle by.
        toggle_->set_no_show_all(true);
        toggle_->set_valign(Gtk::ALIGN_CENTER);
        toggle_->signal_toggled().connect([this] {
            // set_active emits toggled too. Without this check applyLayout would call itself and
            // overwrite the user's choice.
            if (syncingToggle_) return;
            showUserIndex_ = toggle_->get_active();
            applyLayout();
        });
        header->pack_start(*toggle_, Gtk::PACK_SHRINK);
        // show_all skips the children of a widget marked no_show_all, so the icon has to be shown
        // by hand.
        toggle_->get_child()->show();
        auto* back = iconButton("arrow_back", "Back", "chat_history_back_button");
        back->set_valign(Gtk::ALIGN_CENTER);
        back->signal_clicked().connect([this] { close(); });
        header->pack_start(*back, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
    }

    // Puts the widgets in line with narrow_ and showUserIndex_. Wide, both panes and the divider
    // show whatever the flag says; narrow, the flag picks the rail or the transcript. Call it
    // after changing either value.
    void applyLayout() {
        toggle_->set_visible(narrow_);
        // Going wide unticks the toggle, but with the guard showUserIndex_ keeps its value, so a
        // panel made narrow again returns to the pane it showed before.
        syncingToggle_ = true;
        toggle_->set_active(narrow_ && showUserIndex_);
        syncingToggle_ = false;
        toggle_->set_tooltip_text(showUserIndex_ ? "Back to transcript" : "Jump to a message");
        railDivider_->set_visible(!narrow_);
        railPane_->set_visible(!narrow_ || showUserIndex_);
        transcriptPane_->set_visible(!narrow_ || !showUserIndex_);
        // Narrow, the rail takes the whole width in place of the transcript.
        workspace_->child_property_expand(*railPane_) = narrow_;
    }

    GoAgentMessageHistoryRequest transcriptRequest() const {
        // Anchor and page are not both set: jumpTo clears the page when it sets the anchor, and
        // selectPage clears the anchor when it sets a page. With neither, the provider decides
        // which page to serve.
        return {anchor_, transcript_.page, kTranscriptPageSize, AgentMessageHistoryRole::dialogue, args_.sessionId};
    }
    GoAgentMessageHistoryRequest railRequest() const {
        // The rail sends no anchor, so a jump in the transcript leaves the rail on its page.
        return {std::nullopt, rail_.page, kRailPageSize, AgentMessageHistoryRole::user, args_.sessionId};
    }

    // Equal requests are one cache entry: listening again to the same one sends nothing.
    void relisten() {
        if (!ref().mounted()) return;
        // Both panes are offered their current request, and a pane whose request is unchanged
        // returns early. Turning a rail page therefore leaves the transcript alone.
        listenPane(transcript_, transcriptRequest(), false);
        listenPane(rail_, railRequest(), true);
    }

    void listenPane(Pane& pane, GoAgentMessageHistoryRequest request, bool isRail) {
        // The active check matters: a closed listener must be opened again even for the same
        // request.
        if (pane.listening && *pane.listening == request && pane.listener.active()) return;
        pane.listener.close();
        // Set before listen, because fireImmediately can run the callback inside that call and
        // showError reads the request from here.
        pane.listening = request;
        pane.listener = listen(
            goAgentMessageHistoryProvider(request),
            [this, &pane, isRail](const engine::AsyncValue<AgentMessageHistoryPage>& value) {
                // A value that arrives with an error or while a reload is running does not count
                // as served. The old page then gives way to the spinner or the error.
                if (value.hasValue() && !value.hasError() && !value.isLoading()) {
                    // Stored before building, since the build functions, buildPaging and signature
                    // all read the page from the pane.
                    pane.served = value.value();
                    isRail ? buildRail() : buildTranscript();
                    sync(pane, isRail);
                } else if (value.hasError() && !value.isLoading()) {
                    // Dropped so that the header count disappears and submit finds no page to work
                    // on.
                    pane.served.reset();
                    showError(pane, isRail ? "Couldn't load user messages" : "Couldn't load chat history");
                } else {
                    pane.served.reset();
                    showLoading(pane);
                }
                // The header count comes from the transcript, so rail results do not touch it.
                if (!isRail) updateCount();
            },
            {.fireImmediately = true});
    }

    void updateCount() {
        if (!transcript_.served) {
            count_->hide();
            return;
        }
        // The total over all pages, not the number on this one: 1 reads "1 message", 0 and 2 take
        // the plural.
        const std::int64_t n = transcript_.served->totalCount;
        count_->set_text(std::to_string(n) + (n == 1 ? " message" : " messages"));
        count_->show();
    }

    void showLoading(Pane& pane) {
        // The loading flag holds back the sweep of the old page's widgets until its successor or
        // an error is drawn.
        clearBody(pane, /*loading=*/true);
        clear(*pane.paging);
        // The entry was just deleted with the paging row, and the scroll view is gone or retired;
        // a pointer kept here would refer to a widget no longer in use.
        pane.field = nullptr;
        pane.scroll = nullptr;
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name(pane.prefix + "_loading");
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        pane.body->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        pane.body->show_all();
    }

    void showError(Pane& pane, const std::string& text) {
        clearBody(pane);
        // A failed pane has no page to count from, so its paging row goes too and Retry is the
        // control left in it.
        clear(*pane.paging);
        pane.field = nullptr;
        pane.scroll = nullptr;
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        box->set_valign(Gtk::ALIGN_CENTER);
        box->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*Gtk::manage(Glib::wrap(materialIcon("error_outline", 32))), Gtk::PACK_SHRINK);
        auto* message = label(text, pane.prefix + "_error");
        message->set_xalign(0.5);
        box->pack_start(*message, Gtk::PACK_SHRINK);
        auto* retry = Gtk::manage(new Gtk::Button("Retry"));
        retry->set_name(pane.prefix + "_retry");
        retry->get_style_context()->add_class("tonal");
        retry->set_halign(Gtk::ALIGN_CENTER);
        // Copied into the button's handler, so Retry refers to the request that failed and not to
        // whatever the pane listens to at the click.
        const GoAgentMessageHistoryRequest failed = *pane.listening;
        // Invalidates the provider rather than calling relisten, which would return early for a
        // request that is already being listened to.
        retry->signal_clicked().connect([this, failed] { ref().invalidate(goAgentMessageHistoryProvider(failed)); });
        box->pack_start(*retry, Gtk::PACK_SHRINK);
        pane.body->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
        pane.body->show_all();
    }

    Gtk::Widget* bubble(const AgentMessage& message) {
        ChatMessageBubbleInputs inputs;
        inputs.message = chat_history::bubbleMessage(message);
        inputs.renderMarkdown = true;
        inputs.onNotify = args_.onNotify;
        inputs.onCitationTap = args_.onCitationTap;
        // Taken before inputs is moved into the bubble on the next line.
        const std::string name = "chat_history_message_" + inputs.message.id;
        auto* b = Gtk::manage(new ChatMessageBubble(ref(), std::move(inputs)));
        b->set_name(name);
        return b;
    }

    // The page's turns, each in a slot of the one scroll view, filled in an order that starts where the view
    // opens: the turns in view first, before the first frame, the rest at idle turns after it, so every turn
    // has its element before anything scrolls to one.
    struct TranscriptFill {
        Transcript transcript;
        // slots and filled run parallel to transcript.turns. order holds each turn index once, and
        // next is the first position in it not yet handled, so the fill is done when next reaches
        // its end.
        std::vector<Gtk::Box*> slots;
        std::vector<bool> filled;
        std::vector<std::size_t> order;
        std::size_t next = 0;
        // Where the view is held while turns above it are filled: its end, a turn near its top, or its start.
        enum class Hold { start, end, turn } hold = Hold::start;
        // Meaningful only when hold is turn.
        std::size_t heldTurn = 0;
        // Once set it stays set for this fill, so later turns do not pull the view away from the
        // user.
        bool userScrolled = false;
        // What the served page's sync left for the end of the fill.
        std::optional<std::string> syncWaiting;
        bool done() const { return next >= order.size(); }
    };

    // Called before the slots are retired, because an idle slice would otherwise go on filling
    // boxes that are on their way out. A slice still connected finds fill_ null and moves on to
    // the sweep.
    void cancelFill() {
        fillStart_.reset();
        fill_.reset();
    }

    // A transcript page of 50 bubbles is a thousand widgets: taken out now, it would cost the next frame its
    // unrealize. It is hidden instead and destroyed a little at a time at idle turns after that frame.
    // While a page loads, what it replaces waits for the frame that shows it (or its error).
    void clearBody(Pane& pane, bool loading = false) {
        // A rail page is small, at most 20 messages asked for, so it is deleted on the spot.
        if (&pane != &transcript_) {
            clear(*pane.body);
            return;
        }
        cancelFill();
        for (Gtk::Widget* child : pane.body->get_children()) {
            // Retired by an earlier change and still waiting: listed once.
            if (g_object_get_data(G_OBJECT(child->gobj()), "chat-history-retired")) continue;
            g_object_set_data(G_OBJECT(child->gobj()), "chat-history-retired", GINT_TO_POINTER(1));
            child->hide();
            // The name is cleared so that a lookup by name does not find a retired widget beside
            // its replacement.
            child->set_name("");
            retired_.push_back(child);
        }
        if (retired_.empty() || loading) return;
        sweepStart_ = afterFrame([this] {
            sweepReady_ = true;
            kickBackground();
        });
    }

    void kickBackground() {
        // One idle source serves both the fill and the sweep, and starting it while it runs does
        // nothing. It ends when backgroundSlice returns false, after which a later call connects
        // it anew.
        if (!backgroundIdle_.connected()) {
            backgroundIdle_ = Glib::signal_idle().connect([this] { return backgroundSlice(); }, Glib::PRIORITY_DEFAULT_IDLE);
        }
    }

    // A few milliseconds of the page's remaining turns, else of the retired widgets; false once neither is left.
    bool backgroundSlice() {
        // The budget is checked between steps, so one long turn can overrun it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6);
        // A sweep can start this idle source before the new page has had its first frame;
        // fillStarted_ keeps the fill waiting until then.
        if (fill_ && fillStarted_ && !fill_->done()) {
            TranscriptFill& fill = *fill_;
            // At least one turn goes in per slice, so the fill advances even when a single turn
            // uses up the budget.
            do {
                fillTurn(fill.order[fill.next++]);
            } while (!fill.done() && std::chrono::steady_clock::now() < until);
            if (fill.done()) finishFill();
            // True even when the fill has just finished, so that the next slice can go on with the
            // sweep.
            return true;
        }
        if (sweepReady_) {
            while (!retired_.empty() && std::chrono::steady_clock::now() < until) {
                // The list works as a stack. A holder stays on it while its children are pushed on
                // top and deleted; on the next visit it is empty and is deleted itself. So a
                // scrolled window leads to its viewport, then the list, then the turn boxes.
                Gtk::Widget* w = retired_.back();
                // Our own holders are taken apart, so no one step destroys a whole page.
                auto* holder = dynamic_cast<Gtk::Container*>(w);
                // A box that is also a MemberTaskOwner is not taken apart but deleted whole,
                // together with its children.
                const bool ours = dynamic_cast<Gtk::ScrolledWindow*>(w) || dynamic_cast<Gtk::Viewport*>(w) ||
                                  (dynamic_cast<Gtk::Box*>(w) && !dynamic_cast<engine::MemberTaskOwner*>(w));
                if (holder && ours && !holder->get_children().empty()) {
                    for (Gtk::Widget* child : holder->get_children()) retired_.push_back(child);
                    continue;
                }
                // Removed from the list before the delete, so the list holds no pointer to a
                // destroyed widget.
                retired_.pop_back();
                delete w;
            }
            if (!retired_.empty()) return true;
            // The next retirement has to wait for its own frame before it is swept.
            sweepReady_ = false;
        }
        return false;
    }

    void fillTurn(std::size_t index) {
        TranscriptFill& fill = *fill_;
        // Makes a repeated call harmless: a turn's widgets go into its slot once.
        if (fill.filled[index]) return;
        fill.filled[index] = true;
        const Turn& turn = fill.transcript.turns[index];
        Gtk::Box* box = fill.slots[index];
        // A turn without a user message holds replies whose question is not on this page. It gets
        // its own heading and no entry in turnKeys_, so a jump cannot end on it.
        if (turn.userMessage) {
            const std::string id = chat_history::bubbleMessage(*turn.userMessage).id;
            // An empty box that only carries the turn's name, placed at its top.
            auto* marker = Gtk::manage(new Gtk::Box());
            marker->set_name("chat_history_turn_" + id);
            box->pack_start(*marker, Gtk::PACK_SHRINK);
            auto* heading = label("TURN " + std::to_string(turn.number), "chat_history_turn_label");
            heading->get_style_context()->add_class("overline");
            box->pack_start(*heading, Gtk::PACK_SHRINK);
            box->pack_start(*bubble(*turn.userMessage), Gtk::PACK_SHRINK);
            if (!turn.replies.empty()) {
                auto* indent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
                indent->set_name("chat_history_replies");
                auto* rule = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
                rule->get_style_context()->add_class("reply-rule");
                rule->set_size_request(2, -1);
                indent->pack_start(*rule, Gtk::PACK_SHRINK);
                auto* replies = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
                replies->property_margin_start() = 22;
                for (const AgentMessage& r : turn.replies) replies->pack_start(*bubble(r), Gtk::PACK_SHRINK);
                indent->pack_start(*replies, Gtk::PACK_EXPAND_WIDGET);
                box->pack_start(*indent, Gtk::PACK_SHRINK);
            }
            // Keyed by the message's own id, the one the rail rows and selected_ use; the widget
            // names above take theirs from the bubble message. Entered when the turn is filled, so
            // a missing key can also mean a turn still waiting.
            turnKeys_[turn.userMessage->id] = box;
        } else {
            auto* heading = label("CONTINUED FROM PREVIOUS PAGE", "chat_history_turn_label");
            heading->get_style_context()->add_class("overline");
            box->pack_start(*heading, Gtk::PACK_SHRINK);
            for (const AgentMessage& r : turn.replies) box->pack_start(*bubble(r), Gtk::PACK_SHRINK);
        }
        // The body's show_all ran while this slot was still empty, so the new widgets need one of
        // their own.
        box->show_all();
    }

    // Keeps the view where the page opens while turns above it come in, until the user scrolls.
    void holdView() {
        // Stops once the last turn is taken, and applyServed then does the final scroll. For a
        // page opened at its start nothing is moved, since its turns are filled downwards and none
        // comes in above the view.
        if (!fill_ || fill_->done() || fill_->userScrolled || !transcript_.scroll) return;
        auto adjustment = transcript_.scroll->get_vadjustment();
        const double top = std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size());
        if (fill_->hold == TranscriptFill::Hold::end) {
            // set_value emits value_changed and not changed, so this does not trigger itself
            // through the adjustment's changed signal.
            adjustment->set_value(top);
        } else if (fill_->hold == TranscriptFill::Hold::turn) {
            Gtk::Widget* content = transcript_.scroll->get_child();
            int x = 0, y = 0;
            if (content && fill_->slots[fill_->heldTurn]->translate_coordinates(*content, 0, 0, x, y)) {
                // The same 0.08 as in applyServed, so the final scroll aims at the place already
                // held.
                adjustment->set_value(std::clamp(y - 0.08 * adjustment->get_page_size(), adjustment->get_lower(), top));
            }
        }
    }

    // Fills whatever is left and releases the scroll that sync postponed. The idle slice and
    // buildTranscript call it with the order used up; jumpTo calls it with turns still to come.
    void finishFill() {
        TranscriptFill& fill = *fill_;
        while (!fill.done()) fillTurn(fill.order[fill.next++]);
        fillStart_.reset();
        // The exchange empties the field, so the postponed step is scheduled once. It waits for
        // another frame because turns just added have no position until they have been laid out.
        if (const std::optional<std::string> waiting = std::exchange(fill.syncWaiting, std::nullopt)) {
            transcript_.afterServed = afterFrame([this, s = *waiting] { applyServed(transcript_, false, s); });
        }
    }

    void buildTranscript() {
        Pane& pane = transcript_;
        // Also cancels a fill still running for the previous page; the keys below are cleared with
        // it because they point into the retired widgets.
        clearBody(pane);
        turnKeys_.clear();
        pane.scroll = nullptr;
        const AgentMessageHistoryPage& page = *pane.served;
        Transcript transcript = Transcript::fromMessages(page.messages);
        // An empty page leaves fill_ and pane.scroll null, and later code checks for both. The
        // paging row is still built, so the reader can go to another page.
        if (transcript.turns.empty()) {
            auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
            empty->set_valign(Gtk::ALIGN_CENTER);
            empty->pack_start(*Gtk::manage(Glib::wrap(materialIcon("forum", 32))), Gtk::PACK_SHRINK);
            auto* text = label("No user or agent messages", "chat_history_empty");
            text->set_xalign(0.5);
            empty->pack_start(*text, Gtk::PACK_SHRINK);
            pane.body->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
            pane.body->show_all();
            buildPaging(pane, false);
            return;
        }
        fill_ = std::make_unique<TranscriptFill>();
        TranscriptFill& fill = *fill_;
        fill.transcript = std::move(transcript);
        const std::size_t n = fill.transcript.turns.size();
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_name("chat_history_page_" + std::to_string(page.page));
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        list->property_margin() = 16;
        // Slots for all turns are created first, in reading order with their separators. The turns
        // can then be filled in any order without changing where they stand.
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) list->pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK, 12);
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
            const Turn& turn = fill.transcript.turns[i];
            if (turn.userMessage) box->set_name("chat_history_turn_box_" + chat_history::bubbleMessage(*turn.userMessage).id);
            list->pack_start(*box, Gtk::PACK_SHRINK);
            fill.slots.push_back(box);
            // A selected turn on this page decides where the view opens, ahead of the last-page
            // rule below.
            if (turn.userMessage && selected_ && turn.userMessage->id == *selected_) {
                fill.hold = TranscriptFill::Hold::turn;
                fill.heldTurn = i;
            }
        }
        fill.filled.assign(n, false);
        if (fill.hold != TranscriptFill::Hold::turn && page.page == page.totalPages) fill.hold = TranscriptFill::Hold::end;
        // From where the view opens: the held turn and those after it, then those before it.
        const std::size_t from = fill.hold == TranscriptFill::Hold::turn ? fill.heldTurn : 0;
        if (fill.hold == TranscriptFill::Hold::end) {
            // The condition i-- > 0 counts an unsigned index down to 0 without wrapping. With five
            // turns the end order is 4, 3, 2, 1, 0.
            for (std::size_t i = n; i-- > 0;) fill.order.push_back(i);
        } else {
            // With five turns and turn 2 held, the order is 2, 3, 4, 1, 0; with nothing held it is
            // 0 to 4.
            for (std::size_t i = from; i < n; ++i) fill.order.push_back(i);
            for (std::size_t i = from; i-- > 0;) fill.order.push_back(i);
        }
        // A box cannot scroll by itself, so GTK puts a viewport between the two, which the sweep
        // takes apart as well.
        scroll->add(*list);
        pane.body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
        pane.scroll = scroll;
        pane.body->show_all();
        // Turns until the view is full (measured at the pane's width), before the first frame.
        // Measured at the width the turns will have (the pane's, or before the first allocation the window's
        // less the rail), so the frame finds the sizes already asked for.
        Gtk::Widget* top = get_toplevel();
        // A widget not yet laid out reports a width of 1, hence the test against 1. The fixed 800
        // serves when there is no toplevel to ask.
        const int panelWidth = get_allocated_width() > 1 ? get_allocated_width() : (top ? top->get_allocated_width() : 800);
        // 301 is the rail's 300 plus one for the divider. In a window 1280 wide the pane gets 979,
        // and after the list's two margins of 16 the turns are measured at 947.
        const int paneWidth = transcriptPane_->get_allocated_width() > 1 ? transcriptPane_->get_allocated_width()
                              : panelWidth < kNarrowBelow ? panelWidth
                                                           : panelWidth - 301;
        const int width = std::max(200, paneWidth - 32);
        // The whole panel's height, header and paging row included, so the loop fills somewhat
        // more than the scroll view can show.
        const int height = get_allocated_height() > 1 ? get_allocated_height() : (top ? top->get_allocated_height() : 800);
        int shown = 0;
        // The order holds at least one turn here, since the empty page returned above. The
        // separators are left out of the sum, which again errs towards filling more.
        do {
            const std::size_t index = fill.order[fill.next++];
            fillTurn(index);
            int minimum = 0, natural = 0;
            fill.slots[index]->get_preferred_height_for_width(width, minimum, natural);
            shown += natural;
        } while (!fill.done() && shown < height);
        buildPaging(pane, false);
        // A page short enough to fit is complete already, so it needs neither the holding signals
        // nor idle slices.
        if (fill.done()) {
            finishFill();
            return;
        }
        // The range changes when a filled turn makes the list grow; together with the list's
        // allocation below, this puts the view back after each growth.
        scroll->get_vadjustment()->signal_changed().connect([this] { holdView(); });
        list->signal_size_allocate().connect([this](Gtk::Allocation&) { holdView(); });
        const auto scrolled = [this] {
            if (fill_) fill_->userScrolled = true;
            // False lets the event through, so the view still scrolls as the user asked.
            return false;
        };
        scroll->signal_scroll_event().connect([scrolled](GdkEventScroll*) { return scrolled(); }, false);
        scroll->signal_button_press_event().connect([scrolled](GdkEventButton*) { return scrolled(); }, false);
        // Reset before the step is scheduled, because an earlier page may have left it true.
        fillStarted_ = false;
        fillStart_ = afterFrame([this] {
            fillStarted_ = true;
            kickBackground();
        });
    }

    void buildRail() {
        Pane& pane = rail_;
        clear(*pane.body);
        // The rows were just deleted, so the pointers kept for them go at once.
        railKeys_.clear();
        pane.scroll = nullptr;
        const AgentMessageHistoryPage& page = *pane.served;
        auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        head->property_margin() = 12;
        auto* heading = label("USER MESSAGES", "chat_history_user_heading");
        heading->get_style_context()->add_class("overline");
        head->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
        head->pack_end(*label(std::to_string(page.totalCount), "chat_history_user_count"), Gtk::PACK_SHRINK);
        pane.body->pack_start(*head, Gtk::PACK_SHRINK);
        // Pointers into the served page, valid during the build because pane.served is not changed
        // until it ends.
        std::vector<const AgentMessage*> kept;
        for (const AgentMessage& m : page.messages) {
            // A message whose preview comes out empty gets no row, so a page with messages on it
            // can still show the empty notice.
            if (m.role == "user" && !chat_history::previewText(m.content).empty()) kept.push_back(&m);
        }
        if (kept.empty()) {
            auto* none = label("No user messages", "chat_history_user_empty");
            none->set_xalign(0.5);
            none->property_margin() = 16;
            pane.body->pack_start(*none, Gtk::PACK_SHRINK);
        } else {
            auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            auto* list = Gtk::manage(new Gtk::ListBox());
            list->set_name("chat_history_user_rail");
            list->set_selection_mode(Gtk::SELECTION_NONE);
            list->set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
                // The first row has no row before it and stays without a line; a row that already
                // has its separator keeps it.
                if (before && !row->get_header()) row->set_header(*Gtk::manage(new Gtk::Separator()));
            });
            // The number of messages on earlier pages: page 3 with 20 per page gives 40, so the
            // first row reads #41. A served page below 1 counts as page 1.
            const std::int64_t base = (std::max<std::int64_t>(page.page, 1) - 1) * page.pageSize;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                const AgentMessage& m = *kept[i];
                auto* row = Gtk::manage(new Gtk::ListBoxRow());
                row->set_name("chat_history_user_turn_" + m.id);
                // The highlight lives on the widget, so a rebuilt rail has to set it again from
                // selected_.
                if (selected_ && *selected_ == m.id) row->get_style_context()->add_class("selected-entry");
                auto* entry = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
                entry->property_margin() = 10;
                auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                auto* number = label("#" + std::to_string(base + static_cast<std::int64_t>(i) + 1), "chat_history_user_number");
                number->get_style_context()->add_class("entry-number");
                top->pack_start(*number, Gtk::PACK_SHRINK);
                if (m.createdAt) {
                    auto* time = label(localTimeOfDay(m.createdAt->millisecondsSinceEpoch()), "chat_history_user_time");
                    time->get_style_context()->add_class("dim-label");
                    top->pack_start(*time, Gtk::PACK_SHRINK);
                }
                entry->pack_start(*top, Gtk::PACK_SHRINK);
                auto* preview = label(chat_history::previewHead(chat_history::previewText(m.content)),
                                      "chat_history_user_preview");
                preview->set_line_wrap(true);
                preview->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
                // The limit of two lines works only together with wrapping and ellipsizing, so the
                // three settings belong together.
                preview->set_lines(2);
                preview->set_ellipsize(Pango::ELLIPSIZE_END);
                preview->set_max_width_chars(30);
                entry->pack_start(*preview, Gtk::PACK_SHRINK);
                row->add(*entry);
                list->append(*row);
                railKeys_[m.id] = row;
            }
            list->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
                for (const auto& [id, widget] : railKeys_) {
                    if (widget == row) {
                        // Copied because jumpTo may lead to a rebuild that clears railKeys_ and
                        // the key with it; returning right after keeps the loop off a changed map.
                        const std::string chosen = id;
                        jumpTo(chosen);
                        return;
                    }
                }
            });
            scroll->add(*list);
            pane.body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
            pane.scroll = scroll;
        }
        pane.body->show_all();
        buildPaging(pane, true);
    }

    // A rebuild that removed the focused control (Retry, a paging button) gives focus back, so Escape still closes.
    void refocusIfLost() {
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        // Focus that is still on some widget is left there, so a rebuild does not take it from a
        // control in the other pane.
        if (window && !window->get_focus()) grab_focus();
    }

    void buildPaging(Pane& pane, bool isRail) {
        // Read before clear deletes the entry, so text typed so far survives a rebuild such as the
        // one that shows an error.
        const Glib::ustring typed = pane.field ? pane.field->get_text() : Glib::ustring();
        pane.field = nullptr;
        clear(*pane.paging);
        const AgentMessageHistoryPage& page = *pane.served;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        row->set_halign(Gtk::ALIGN_CENTER);
        row->property_margin() = 6;
        auto* previous = iconButton("chevron_left", "Previous page", pane.prefix + "_previous_page");
        // Pages count from 1: on page 1 the back arrow is off, and on the last page the forward
        // arrow is.
        previous->set_sensitive(page.page >= 2);
        // The page is read at the click. That is possible because the row is cleared whenever
        // served is reset, so the button does not outlive its page.
        previous->signal_clicked().connect([this, &pane, isRail] { selectPage(pane, isRail, pane.served->page - 1); });
        auto* field = Gtk::manage(new Gtk::Entry());
        field->set_name(pane.prefix + "_page_input");
        field->set_placeholder_text("Page");
        field->set_tooltip_text("Page");
        field->set_width_chars(4);
        field->set_alignment(0.5);
        // Set up before the text is put back, so the restored text passes through the same filter.
        acceptDigitsOnly(*field);
        field->set_text(typed);
        field->signal_activate().connect([this, &pane, isRail] { submit(pane, isRail); });
        auto* of = label("of " + std::to_string(page.totalPages), pane.prefix + "_total_pages");
        auto* go = iconButton("arrow_forward", "Go to page", pane.prefix + "_go_to_page");
        go->signal_clicked().connect([this, &pane, isRail] { submit(pane, isRail); });
        auto* next = iconButton("chevron_right", "Next page", pane.prefix + "_next_page");
        next->set_sensitive(page.page < page.totalPages);
        next->signal_clicked().connect([this, &pane, isRail] { selectPage(pane, isRail, pane.served->page + 1); });
        for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{previous, field, of, go, next}) row->pack_start(*w, Gtk::PACK_SHRINK);
        pane.paging->pack_start(*row, Gtk::PACK_SHRINK);
        pane.field = field;
        if (pane.error) {
            auto* error = label(*pane.error, pane.prefix + "_page_error");
            error->set_xalign(0.5);
            error->get_style_context()->add_class("error");
            pane.paging->pack_start(*error, Gtk::PACK_SHRINK);
        }
        pane.paging->show_all();
        refocusIfLost();
    }

    void submit(Pane& pane, bool isRail) {
        if (!pane.served || !pane.field) return;
        const std::int64_t total = pane.served->totalPages;
        // An empty result means the text is not accepted as a page. The pane then stays on its
        // page and, with 7 pages, shows "Enter a page from 1 to 7".
        if (const auto n = chat_history::pageFromField(pane.field->get_text().raw(), total)) {
            selectPage(pane, isRail, *n);
            return;
        }
        pane.error = "Enter a page from 1 to " + std::to_string(total);
        // Rebuilding the row is what makes the message appear; the rejected text stays in the
        // field for correction.
        buildPaging(pane, isRail);
    }

    void selectPage(Pane& pane, bool isRail, std::int64_t n) {
        // Takes focus off the button or field just used, which the rebuild below deletes.
        grab_focus();
        pane.page = n;
        pane.error.reset();
        // Choosing a transcript page ends the jump, so its anchor and highlight state go. Paging
        // the rail keeps both, and the selected row is marked again when its page returns.
        if (!isRail) {
            anchor_.reset();
            selected_.reset();
        }
        // Clears an old error from the row even when relisten has nothing to send, as when the
        // page already asked for is chosen again.
        if (pane.served) buildPaging(pane, isRail);
        relisten();
    }

    // Has two ways to the turn. If it is on the page shown, the view scrolls to it and no request
    // is made; otherwise its id becomes the anchor of a new transcript request, and the scroll
    // follows when that page is served.
    void jumpTo(const std::string& id) {
        // A turn of this page not filled yet is on it all the same: the rest of the page comes in first.
        if (fill_ && !fill_->done() && !turnKeys_.count(id)) {
            for (const Turn& t : fill_->transcript.turns) {
                if (t.userMessage && t.userMessage->id == id) {
                    finishFill();
                    break;
                }
            }
        }
        // Looked up after the fill was completed, because filling is what adds the keys.
        const auto turn = turnKeys_.find(id);
        const bool built = turn != turnKeys_.end();
        selected_ = id;
        if (!built) {
            // The page number must go with the new anchor, as the request is meant to carry one of
            // the two.
            transcript_.page.reset();
            anchor_ = id;
        }
        transcript_.error.reset();
        // On a narrow panel this brings the transcript back in front of the rail before anything
        // scrolls.
        showUserIndex_ = false;
        applyLayout();
        for (const auto& [entryId, row] : railKeys_) {
            auto style = row->get_style_context();
            // The rows are restyled in place, so the rail keeps its widgets and scroll position.
            entryId == id ? style->add_class("selected-entry") : style->remove_class("selected-entry");
        }
        if (const auto entry = railKeys_.find(id); entry != railKeys_.end() && rail_.scroll) {
            scrollIntoView(*rail_.scroll, *entry->second, 0.5, true);
        }
        if (built && transcript_.scroll) {
            transcript_.signature.reset();  // the selection is part of the signature
            scrollIntoView(*transcript_.scroll, *turn->second, 0.08, true);
            if (transcript_.served) buildPaging(transcript_, false);
            // Stored with the new selection, so a later sync of the same page does not scroll
            // again, and a step still pending with the old signature gives up.
            transcript_.signature = signature(transcript_, false);
            return;
        }
        relisten();
    }

    // Page, first id and last id, and for the transcript the selection: page 3 from a to f with c
    // selected gives "3:a:f:c", and the rail's version is "3:a:f". Needs a served page; an empty
    // one leaves the ids blank.
    std::string signature(const Pane& pane, bool isRail) const {
        const auto& messages = pane.served->messages;
        std::string s = std::to_string(pane.served->page) + ":" + (messages.empty() ? "" : messages.front().id) + ":" +
                        (messages.empty() ? "" : messages.back().id);
        if (!isRail) s += ":" + selected_.value_or("");
        return s;
    }

    // After a page is served: the field shows the served page, and the view
    // scrolls to the selected turn, or to the end of the last page, else the start.
    void sync(Pane& pane, bool isRail) {
        const std::string s = signature(pane, isRail);
        // The same page with the same selection: neither the field nor the scroll is touched.
        if (pane.signature == s) return;
        pane.signature = s;
        pane.afterServed = afterFrame([this, &pane, isRail, s] {
            // The pane may have moved on between scheduling and this frame; a step for an earlier
            // page then does nothing.
            if (pane.signature != s || !pane.served) return;
            const std::string served = std::to_string(pane.served->page);
            // Left alone when it already matches, so the cursor is not moved without need.
            if (pane.field && pane.field->get_text() != served) {
                pane.field->set_text(served);
                pane.field->set_position(-1);
            }
            // A page still filling scrolls once every turn is in.
            if (!isRail && fill_ && !fill_->done()) {
                // finishFill picks this up and calls applyServed after one more frame.
                fill_->syncWaiting = s;
                return;
            }
            applyServed(pane, isRail, s);
        });
    }

    // The scroll of a served page, once its turns are all in.
    void applyServed(Pane& pane, bool isRail, const std::string& s) {
        // Checked again because a postponed call arrives later than the sync that asked for it; an
        // empty page has no scroll view at all.
        if (pane.signature != s || !pane.served || !pane.scroll) return;
        if (!isRail && selected_) {
            // A selection that is not on this page falls through to the edge rule below.
            if (const auto turn = turnKeys_.find(*selected_); turn != turnKeys_.end()) {
                scrollIntoView(*pane.scroll, *turn->second, 0.08, true);
                return;
            }
        }
        // Page 7 of 7 opens at its end and page 3 of 7 at its start, in the rail as in the
        // transcript.
        jumpToEdge(*pane.scroll, pane.served->page == pane.served->totalPages);
    }

    ChatHistoryPanelArgs args_;
    engine::Subscription focusFrame_;
    // Stays set after the last turn is in, so users test done() as well as null.
    std::unique_ptr<TranscriptFill> fill_;
    engine::Subscription fillStart_;
    bool fillStarted_ = false;
    // Hidden widgets of pages left, destroyed at idle turns (the last first).
    std::vector<Gtk::Widget*> retired_;
    engine::Subscription sweepStart_;
    // True once the frame after a retirement has passed, which allows the sweep to run.
    bool sweepReady_ = false;
    sigc::connection backgroundIdle_;
    // Its lifetime is the point, not its value: a weak pointer to it tells a late idle callback
    // whether the panel still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Pane transcript_;
    Pane rail_;
    // Id of the message the transcript page must contain after a jump; cleared by paging and by a
    // new session.
    std::optional<std::string> anchor_;
    // Id of the turn last jumped to. It marks the rail row, decides where the transcript opens and
    // is part of its signature.
    std::optional<std::string> selected_;
    // Turn boxes by message id, owned by the widget tree and valid until the next clearBody of the
    // transcript.
    std::map<std::string, Gtk::Widget*> turnKeys_;
    std::map<std::string, Gtk::Widget*> railKeys_;
    bool showUserIndex_ = false;
    bool narrow_ = false;
    bool layoutSet_ = false;
    bool syncingToggle_ = false;
    Gtk::Label* count_ = nullptr;
    Gtk::ToggleButton* toggle_ = nullptr;
    Gtk::Box* workspace_ = nullptr;
    Gtk::Box* railPane_ = nullptr;
    Gtk::Separator* railDivider_ = nullptr;
    Gtk::Box* transcriptPane_ = nullptr;
};

}  // namespace history_panel_parts

using history_panel_parts::ChatHistoryPanel;
using history_panel_parts::fillOverlayEntry;

Gtk::Widget* makeChatHistoryPanel(const engine::Ref& ref, ChatHistoryPanelArgs args) {
    // Managed, so the caller must add the result to a container, which then owns it.
    return Gtk::manage(new ChatHistoryPanel(ref, std::move(args)));
}

void setChatHistoryPanelSession(Gtk::Widget& panel, std::string sessionId) {
    // A widget of another type is ignored.
    if (auto* history = dynamic_cast<ChatHistoryPanel*>(&panel)) history->setSessionId(std::move(sessionId));
}

engine::Future<void> showChatHistoryPanel(Gtk::Widget& context, const engine::Ref& ref, ChatCitationHandler onCitationTap,
                                          ChatNotify onNotify, std::string sessionId) {
    // Without a layer above it nothing opens (and the content would be gone at once).
    if (!engine::ui::OverlayLayer::of(context)) {
    co_return;
    }
    Gtk::Widget* shown = nullptr;
    auto closed = showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            Gtk::Widget* panel = makeChatHistoryPanel(
                ref, {std::move(sessionId), [complete] { complete(true); }, std::move(onNotify), std::move(onCitationTap)});
            panel->set_hexpand(true);
            panel->set_vexpand(true);
            panel->set_halign(Gtk::ALIGN_FILL);
            panel->set_valign(Gtk::ALIGN_FILL);
            // Fades in over 180 ms, ease-out cubic, on the frame clock.
            panel->set_opacity(0);
            auto start = std::make_shared<gint64>(0);
            // The callback belongs to the panel and goes away with it, so the raw pointer stays
            // valid while it runs. At 90 ms t is 0.5 and the opacity 0.875.
            panel->add_tick_callback([panel, start](const Glib::RefPtr<Gdk::FrameClock>& clock) {
                const gint64 now = clock->get_frame_time();
                if (*start == 0) *start = now;
                const double t = std::min(1.0, (now - *start) / 180000.0);
                panel->set_opacity(1 - std::pow(1 - t, 3));
                return t < 1.0;
            });
            // Handed out so that the frame around the panel can be stretched once the dialog has
            // placed it.
            shown = panel;
            return panel;
        },
        {.barrierColor = 0x5C000000, .barrierDismissible = false, .barrierLabel = "Chat history",
         .name = "chat_history_overlay"});
    fillOverlayEntry(shown);
    // The caller's future completes when the dialog does; the result itself is not passed on.
    co_await closed;
}

}  // namespace vondi
