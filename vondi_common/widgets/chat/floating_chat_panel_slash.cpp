// The chat panel's slash commands: the suggestion list above the input, its
// keys and accepting a suggestion, the command word's style, and running a
// command with its reply added to the conversation.

#include "engine/async/clock.h"
#include "engine/async/timer.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/providers/chat/go_agent_slash_commands_provider.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_slash_format.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <glibmm/markup.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <set>
#include <regex>

namespace vondi {

namespace {

// In pixels; a taller list scrolls inside this height.
constexpr int kSlashListMaxHeight = 168;
constexpr int kSlashLabelWidth = 220;
constexpr auto kSlashScrollDuration = std::chrono::milliseconds(120);
// Step of the scroll animation, about 60 per second.
constexpr auto kScrollFrame = std::chrono::milliseconds(16);
// Object-data key for the match index a row stands for at present. Signal handlers read it at
// event time, since a row can be given another index after it was built.
constexpr const char* kRowIndex = "chat-slash-row-index";
// The highlight and colour a row was last styled with.
constexpr const char* kRowStyle = "chat-slash-row-style";

// Depth-first search that tests root itself first and returns the first widget with the name, or
// null.
Gtk::Widget* findNamed(Gtk::Widget& root, const char* name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

// Splits 0xAARRGGBB into channels from 0 to 1 and scales the alpha by opacity. For 0xFF3366CC at
// 0.6 this gives red 0.2, green 0.4, blue 0.8 and alpha 0.6.
Gdk::RGBA rgbaOf(Argb argb, double opacity = 1.0) {
    Gdk::RGBA rgba;
    rgba.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                  ((argb >> 24) & 0xFF) / 255.0 * opacity);
    return rgba;
}

// Folds only A to Z, independent of the locale; the bytes of multi-byte UTF-8 characters pass
// unchanged.
std::string asciiLower(std::string text) {
    for (char& c : text) c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

// Finds the first visible command whose name or alias equals name. Only the catalogue side is
// lowercased, so name must already be lowercase to match. The result points into the catalogue and
// is valid only until that vector changes.
const AgentSlashCommandEntry* resolveCommand(const std::vector<AgentSlashCommandEntry>& catalogue,
                                             const std::string& name) {
    for (const AgentSlashCommandEntry& command : catalogue) {
        // Hidden commands are skipped together with their aliases.
        if (command.hidden) continue;
        if (asciiLower(command.name) == name) return &command;
        for (const std::string& alias : command.aliases) {
            if (asciiLower(alias) == name) return &command;
        }
    }
    return nullptr;
}

}  // namespace

// Can be called repeatedly: an active listener is kept. The immediate first call fills the
// catalogue from a value that is already there, without waiting for the next change.
void FloatingChatPanel::listenToSlashCommands() {
    if (composerUi_.slash.catalogueListener.active()) return;
    composerUi_.slash.catalogueListener = listen(
        goAgentSlashCommandsProvider,
        [this](const engine::AsyncValue<std::vector<AgentSlashCommandEntry>>& value) {
            // Loading or failed: no commands.
            const auto* commands = value.valueOrNull();
            // A value that also reports an error counts as no commands, so the list empties
            // instead of offering entries from a failed load.
            composerUi_.slash.catalogue = commands && !value.hasError() ? *commands : std::vector<AgentSlashCommandEntry>{};
            refreshSlashList();
        },
        {.fireImmediately = true, .onError = [](auto, auto) {}});
}

// Decides whether the text is still in the range of suggestions. Leading whitespace is ignored.
// While the command word is being typed, as in "/co", the answer is yes even if nothing matches;
// once a separator follows, as in "/compact ", the word must resolve to a visible command.
bool FloatingChatPanel::slashAutocompleteVisibleForText(const std::string& text) const {
    const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos || text[first] != '/') return false;
    const SlashInputTokens parsed = parseSlashInputTokens(text);
    if (parsed.tokens.empty() || (parsed.tokens.size() == 1 && !parsed.endsWithSeparator)) return true;
    return resolveCommand(composerUi_.slash.catalogue, parsed.command) != nullptr;
}

// Gives an empty list, not an error, for text outside the command range.
std::vector<SlashAutocompleteMatch> FloatingChatPanel::slashCommandMatches(const std::string& text) const {
    if (!slashAutocompleteVisibleForText(text)) return {};
    return computeSlashMatches(composerUi_.slash.catalogue, text);
}

// Builds the fixed widget tree of one row and leaves text, colours and index to updateSlashRow,
// which also serves rows that are reused. The two label names set here are what updateSlashRow
// searches for.
Gtk::Widget* FloatingChatPanel::buildSlashRow(std::size_t index) {
    auto* row = Gtk::make_managed<Gtk::EventBox>();
    // The row needs a window of its own for the tint painted in the draw handler.
    row->set_visible_window(true);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    line->set_border_width(6);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_name("chat_slash_suggestion_label");
    label->set_xalign(0);
    label->set_size_request(kSlashLabelWidth, -1);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    auto* detail = Gtk::make_managed<Gtk::Label>();
    detail->set_name("chat_slash_suggestion_detail");
    detail->set_xalign(0);
    detail->set_ellipsize(Pango::ELLIPSIZE_END);
    detail->set_single_line_mode(true);
    applyThemeRole(GTK_WIDGET(detail->gobj()), ThemeRole::onSurfaceVariant);
    line->pack_start(*label, false, false);
    line->pack_start(*detail, true, true);
    row->add(*line);
    std::weak_ptr<bool> alive = alive_;
    // Connected ahead of the default handler. The index comes from the widget, not from the index
    // parameter, because filtering can give the row another match after it was built.
    row->signal_button_release_event().connect(
        [this, alive, row](GdkEventButton*) {
            if (!alive.lock()) return false;
            const auto index = static_cast<std::size_t>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(row->gobj()), kRowIndex)));
            // The matches may have shrunk since the row was last updated; such a click is passed
            // on unhandled.
            if (index >= composerUi_.slash.matches.size()) return false;
            acceptSlashCommand(composerUi_.slash.matches[index]);
            return true;
        },
        false);
    // Running before the default draw puts the tint beneath the labels; returning false lets the
    // labels be drawn on top. The selection is read at draw time, so a row whose highlight changed
    // must be queued for drawing, which updateSlashRow does.
    row->signal_draw().connect(
        [this, row](const Cairo::RefPtr<Cairo::Context>& cr) {
            const auto index = static_cast<int>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(row->gobj()), kRowIndex)));
            if (index != composerUi_.slash.selection) return false;
            const Gdk::RGBA tint = rgbaOf(appThemeOf(*row).colorScheme.primaryContainer, 0.6);
            cr->set_source_rgba(tint.get_red(), tint.get_green(), tint.get_blue(), tint.get_alpha());
            cr->paint();
            return false;
        },
        false);
    updateSlashRow(*row, index);
    row->show_all();
    return row;
}

// Brings a new or reused row in line with matches[index]. Every setter is guarded by a comparison,
// so calling this for all rows after each key press costs little when nothing changed.
void FloatingChatPanel::updateSlashRow(Gtk::Widget& widget, std::size_t index) {
    const ChatSlashListUi& slash = composerUi_.slash;
    if (index >= slash.matches.size()) return;
    GObject* object = G_OBJECT(widget.gobj());
    const std::string name = "chat_slash_suggestion_" + std::to_string(index);
    if (widget.get_name() != name) widget.set_name(name);
    // Stored before the early return and the styling, as the click and draw handlers depend on it.
    g_object_set_data(object, kRowIndex, GSIZE_TO_POINTER(index));
    auto* label = dynamic_cast<Gtk::Label*>(findNamed(widget, "chat_slash_suggestion_label"));
    auto* detail = dynamic_cast<Gtk::Label*>(findNamed(widget, "chat_slash_suggestion_detail"));
    if (!label || !detail) return;
    const SlashAutocompleteMatch& match = slash.matches[index];
    const ColorScheme& scheme = appThemeOf(*composerUi_.bar).colorScheme;
    const bool highlighted = static_cast<int>(index) == slash.selection;
    // The label is set as markup, so characters such as & or < in a command must be escaped to
    // show as themselves.
    const std::string markup = "<b>" + Glib::Markup::escape_text(match.label) + "</b>";
    if (label->get_label() != markup) label->set_markup(markup);
    if (detail->get_text() != match.detail) detail->set_text(match.detail);
    // Restyled and drawn again only where the highlight came or went (or the theme changed).
    const Argb colour = highlighted ? scheme.onPrimaryContainer : scheme.primary;
    // Packs the whole style into one pointer-sized value: colour in the low 32 bits, highlight in
    // bit 32, and bit 40 set in every stored value. Missing object data reads as 0, so a row not
    // yet styled cannot compare equal. Highlighted with 0xFF112233 gives 0x101FF112233. This needs
    // a 64-bit gsize.
    const gsize styled = (gsize{1} << 40) | (gsize{highlighted} << 32) | colour;
    if (GPOINTER_TO_SIZE(g_object_get_data(object, kRowStyle)) == styled) return;
    g_object_set_data(object, kRowStyle, GSIZE_TO_POINTER(styled));
    label->override_color(rgbaOf(colour));
    widget.queue_draw();
}

// Recomputes visibility, matches and selection from composerText_ and brings the widgets in line.
// It runs on catalogue changes and selection moves, and returns early while the composer bar does
// not exist.
void FloatingChatPanel::refreshSlashList() {
    ChatComposerUi& ui = composerUi_;
    ChatSlashListUi& slash = ui.slash;
    if (!ui.bar) return;
    const bool applies = slashAutocompleteVisibleForText(composerText_);
    slash.visible = applies;
    slash.matches = applies ? computeSlashMatches(slash.catalogue, composerText_) : std::vector<SlashAutocompleteMatch>{};
    // A selection past the end of a shortened list goes back to the first row. With no matches it
    // becomes 0 too, so the index is not left pointing at an old row.
    if (!applies || slash.selection >= static_cast<int>(slash.matches.size())) slash.selection = 0;
    // A pending question hides the list but leaves matches and selection intact, so they are still
    // there on the next refresh after it is answered.
    const bool show = !slash.matches.empty() && !questionPending();
    if (!slash.scroller) {
        // The widgets are created the first time there is something to show and are reused from
        // then on.
        if (!show) return;
        slash.scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        slash.scroller->set_name("chat_slash_suggestions");
        slash.scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        slash.scroller->set_propagate_natural_height(true);
        slash.scroller->set_max_content_height(kSlashListMaxHeight);
        applyThemeRole(GTK_WIDGET(slash.scroller->gobj()), ThemeRole::surfaceContainerHigh);
        slash.list = Gtk::make_managed<engine::ui::VirtualList>(
            ref(), [this](std::size_t index) { return buildSlashRow(index); },
            engine::ui::VirtualListSettings{.estimatedRowHeight = 30, .margin = 200});
        // Rows that survive a filter step are refreshed through this updater instead of being
        // built again.
        slash.list->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateSlashRow(widget, index); });
        slash.scroller->add(*slash.list);
        ui.bar->pack_start(*slash.scroller, false, false);
        // Row 6: just above the input row.
        std::vector<Gtk::Widget*> children = ui.bar->get_children();
        // The scroller was just appended at the end, so it is moved to the input row's position,
        // which pushes that row down by one. With the input row at 6, the scroller takes 6 and the
        // input row becomes 7.
        const auto at = std::find(children.begin(), children.end(), static_cast<Gtk::Widget*>(ui.inputRow));
        ui.bar->reorder_child(*slash.scroller, static_cast<int>(at - children.begin()));
        slash.scroller->show_all();
    }
    // Keys: what a row inserts, made unique in order.
    std::vector<engine::ui::RowKey> keys;
    std::set<std::string> seen;
    keys.reserve(slash.matches.size());
    for (const SlashAutocompleteMatch& match : slash.matches) {
        // Two matches can insert the same text. Each repeat gets one more separator character
        // appended until the key is new, so a second "/a" becomes "/a" plus one separator and a
        // third gets two.
        std::string key = match.insertText;
        while (!seen.insert(key).second) key += "\x1f";
        keys.emplace_back(std::move(key));
    }
    if (keys != slash.list->keys()) {
        // The list filters in place: rows whose key stays keep their widgets and are updated.
        slash.list->setRows(std::move(keys));
    } else {
        // The same rows: only the highlight may have moved.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The list is virtual: a row outside the built range has no widget and is skipped.
            if (Gtk::Widget* row = slash.list->widgetFor(keys[i])) updateSlashRow(*row, i);
        }
    }
    if (slash.scroller->get_visible() != show) slash.scroller->set_visible(show);
}

// Moves the highlight by delta and wraps at both ends. With five matches, going up from 0 gives
// (-1 % 5 + 5) % 5 = 4, and down from 4 gives 0. Adding n is needed because the remainder of a
// negative number is negative in C++.
void FloatingChatPanel::moveSlashSelection(int delta) {
    ChatSlashListUi& slash = composerUi_.slash;
    const int n = static_cast<int>(slash.matches.size());
    if (n == 0) return;
    slash.selection = ((slash.selection + delta) % n + n) % n;
    refreshSlashList();
    scrollSlashSelectionIntoView(slash.selection, n);
}

// Waits for the frame to end so that the adjustment reflects the laid-out list, then animates to a
// position proportional to the index.
void FloatingChatPanel::scrollSlashSelectionIntoView(int index, int count) {
    std::weak_ptr<bool> alive = alive_;
    composerUi_.slash.scrollHook = afterFrame([this, alive, index, count] {
        ChatSlashListUi& slash = composerUi_.slash;
        // A single row needs no scrolling, and the count also guards the division by count - 1
        // below.
        if (!alive.lock() || !slash.scroller || count < 2) return;
        auto adjustment = slash.scroller->get_vadjustment();
        const double maxExtent = adjustment->get_upper() - adjustment->get_page_size();
        if (maxExtent <= 0) return;
        slash.scrollFrom = adjustment->get_value();
        // Maps the first row to the top and the last to the bottom. With 468 px of content in a
        // 168 px page the extent is 300, so index 2 of 7 scrolls to 300 * 2 / 6 = 100.
        slash.scrollTo = std::clamp(maxExtent * index / (count - 1), 0.0, maxExtent);
        slash.scrollStartedAt = engine::Clock::current().monotonicNow();
        // Identity token of this animation. A newer scroll stores its own token, and the older
        // timer sees the mismatch on its next tick and cancels itself, so two animations do not
        // pull at the adjustment together.
        auto ticker = std::make_shared<int>(0);
        slash.scrollTicker = ticker;
        // The callback captures this pointer, which keeps the timer in existence after the hook
        // has returned; the callback is therefore also what cancels it.
        auto step = std::make_shared<engine::PeriodicTimer>();
        *step = engine::PeriodicTimer(kScrollFrame, [this, alive, ticker, step](int) {
            ChatSlashListUi& s = composerUi_.slash;
            if (!alive.lock() || s.scrollTicker != ticker || !s.scroller) {
                step->cancel();
                return;
            }
            // Progress comes from elapsed time, not from counted ticks, so late ticks do not
            // stretch the animation. The cap at 1 makes the last step land on scrollTo.
            const double t = std::min(1.0, double((engine::Clock::current().monotonicNow() - s.scrollStartedAt).count()) /
                                               double(std::chrono::duration_cast<engine::Duration>(kSlashScrollDuration).count()));
            // Fast at first, slow at the end: halfway through, at 60 ms, t is 0.5 and 1 - 0.125 =
            // 0.875 of the distance is covered.
            const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
            s.scroller->get_vadjustment()->set_value(s.scrollFrom + (s.scrollTo - s.scrollFrom) * eased);
            if (t >= 1.0) step->cancel();
        });
    });
}

// Replaces the composer text with the completed command and puts the caret where
// applySlashCompletion wants it. The match can be a reference into slash.matches, as it is for a
// click, so it is used before the text change is announced.
void FloatingChatPanel::acceptSlashCommand(const SlashAutocompleteMatch& match) {
    ChatComposerUi& ui = composerUi_;
    // An inline completion on display belongs to the old text and is dropped first.
    if (!shownGhost().empty()) setActiveCompletion(std::nullopt);
    const auto [caret, text] = applySlashCompletion(composerText_, match);
    ui.slash.selection = 0;
    auto buffer = ui.textView->get_buffer();
    // One change, as the user sees it: not an empty text first, which rebuilds the composer's rows.
    ui.quietTextChange = true;
    buffer->set_text(text);
    // The caret is a character offset, as text iterators count characters and not bytes.
    buffer->place_cursor(buffer->get_iter_at_offset(caret));
    ui.quietTextChange = false;
    // Called by hand once the flag is cleared, so that the composer handles the final text and
    // caret in a single pass.
    onInputTextChanged();
    ui.textView->grab_focus();
}

// Keeps the bold, coloured tag on the leading command word and removes it when the text no longer
// starts with a slash. Offsets are computed from composerText_, which must therefore equal the
// buffer's text at this point.
void FloatingChatPanel::styleCommandWord() {
    ChatComposerUi& ui = composerUi_;
    auto buffer = ui.textView->get_buffer();
    auto tag = buffer->get_tag_table()->lookup("chat-slash-command");
    // The tag lives in the buffer's tag table and is created once per buffer; later calls only
    // look it up.
    if (!tag) {
        tag = buffer->create_tag("chat-slash-command");
        tag->property_weight() = 700;
    }
    // A tag's change lays out the whole buffer again: only when the colour did change.
    const Gdk::RGBA colour = rgbaOf(appThemeOf(*ui.textView).colorScheme.primary);
    if (!tag->property_foreground_set() || Gdk::RGBA(tag->property_foreground_rgba()) != colour) {
        tag->property_foreground_rgba() = colour;
    }
    int chars = 0;
    if (!composerText_.empty() && composerText_.front() == '/') {
        // The search gives a byte position, while the buffer wants characters. For "/é x" the
        // space is at byte 3, but the word is 2 characters long.
        const std::size_t end = composerText_.find_first_of(" \t\r\n\f\v");
        chars = end == std::string::npos ? static_cast<int>(g_utf8_strlen(composerText_.c_str(), -1))
                                         : static_cast<int>(g_utf8_strlen(composerText_.c_str(), static_cast<gssize>(end)));
    }
    // Already styled so: the tag covers exactly the command word.
    Gtk::TextIter start = buffer->begin();
    // Three conditions together prove exact coverage: the tag starts at 0, its next toggle is at
    // chars, and no further toggle follows. The iterator moves along as the conditions are
    // evaluated, so their order matters.
    if (chars > 0 && start.starts_tag(tag) && start.forward_to_tag_toggle(tag) && start.get_offset() == chars &&
        !start.forward_to_tag_toggle(tag)) {
        return;
    }
    // Nothing to style and no trace of the tag. The search forward does not report a toggle at the
    // start position itself, hence the separate starts_tag test.
    if (chars == 0 && !buffer->begin().forward_to_tag_toggle(tag) && !buffer->begin().starts_tag(tag)) return;
    // Cleared over the whole buffer first, since editing can leave the tag on text that is no
    // longer part of the command word.
    buffer->remove_tag(tag, buffer->begin(), buffer->end());
    if (chars > 0) buffer->apply_tag(tag, buffer->begin(), buffer->get_iter_at_offset(chars));
}

// Runs a typed command and adds its outcome to the conversation. The text is taken by value
// because the coroutine still reads it after suspending. Some commands are answered here without
// reaching the controller.
engine::Future<void> FloatingChatPanel::executeSlashCommand(std::string text) {
    // Remembered so that a reply arriving after composerGeneration_ has moved on is dropped
    // instead of landing in a conversation it does not belong to.
    const std::int64_t generation = composerGeneration_;
    const std::string key = args_.sessionKey;
    std::weak_ptr<bool> alive = alive_;
    if (key.empty() || !read(goAgentSessionIdProvider(key))) {
        notify(ChatNotifyLevel::warning, "No active chat session.");
        co_return;
    }
    // Matches only the bare command in any letter case; "/compact" followed by arguments goes to
    // the controller like other commands.
    if (asciiLower(text) == "/compact") {
        co_await compactChat();
        co_return;
    }
    // The space in the prefix keeps longer words such as "/goals" out of this branch.
    if (text == "/goal" || text.starts_with("/goal ")) {
        notify(ChatNotifyLevel::warning, "Goal mode is unavailable in this chat.");
        co_return;
    }
    std::shared_ptr<GoAgentSessionController> controller = sessionController();
    std::exception_ptr failure;
    try {
        const Json reply = co_await controller->executeSlashCommand(text);
        // Nothing of the panel may be read after the wait until alive is tested; that is why it
        // stands first in the condition.
        if (!alive.lock() || composerGeneration_ != generation) co_return;
        const Json* command = reply.is_object() ? reply.findMember("command") : nullptr;
        const Json* data = reply.is_object() ? reply.findMember("data") : nullptr;
        const Json* success = reply.is_object() ? reply.findMember("success") : nullptr;
        // A missing or non-boolean "success" counts as failure.
        const bool succeeded = success && success->is_boolean() && success->get<bool>();
        // Such a reply is a side answer, added as a question and answer pair and not as a system
        // message. It needs success, the command name and a true "btw" flag in the data; anything
        // less falls through to the general formatting.
        if (succeeded && command && command->is_string() && command->get<std::string>() == "btw" && data &&
            data->is_object() && data->value("btw", Json(false)) == Json(true)) {
            const Json* question = data->findMember("question");
            const Json* answer = data->findMember("answer");
            const Json* message = reply.findMember("message");
            // Without a question in the reply, the typed text serves with its command word cut
            // off: "/btw why so" becomes "why so".
            const std::string asked = question && question->is_string()
                                          ? question->get<std::string>()
                                          : std::regex_replace(text, std::regex("^/btw\\s*"), "");
            const std::string answered = answer && answer->is_string()     ? answer->get<std::string>()
                                         : message && message->is_string() ? message->get<std::string>()
                                                                            : std::string();
            controller->addSideAnswer(asked, answered);
            co_return;
        }
        // Formatting throws on a malformed reply. That ends in the handler below, so the user sees
        // a failed command instead of nothing.
        const std::string formatted = chat_slash::formatSlashCommandResult(reply);
        const std::string lower = asciiLower(text);
        // A successful clear or reset adds no message, which would otherwise be the first entry in
        // the emptied conversation. If either fails, its message is shown.
        if (!succeeded || (lower != "/clear" && lower != "/reset")) controller->addSystemMessage(formatted);
    } catch (...) {
        failure = std::current_exception();
    }
    // The same two checks as after a reply: a late failure is not reported to a panel that is gone
    // or has moved on.
    if (!failure || !alive.lock() || composerGeneration_ != generation) co_return;
    const std::string message = "Failed to run slash command: " + errorText(failure);
    controller->addSystemMessage(message);
    notify(ChatNotifyLevel::error, message);
}

}  // namespace vondi
