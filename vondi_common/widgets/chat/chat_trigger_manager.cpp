/*
 * Lets the user pick when a chat message is sent, after a delay or once file indexing ends, and
 * lists the session's triggers to pause, resume, edit or cancel. Two provider listeners write
 * list_ and indexingPending_, and render draws the current view from those and the other fields.
 * The create view is built anew on each render, while the active view keeps its rows by trigger
 * id. A choice, or nothing on closing, leaves through args_.onDone. Row actions run as coroutines
 * that mark the row busy and put a failure into inlineError_.
 */
#include "vondi_common/widgets/chat/chat_trigger_manager.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/window_width.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/services/chat/error_message_formatter.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/triggers/widgets/trigger_date_time.h"
#include "vondi_common/triggers/widgets/trigger_edit_dialog.h"
#include "vondi_common/triggers/widgets/trigger_row.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>
#include <memory>

namespace vondi {

namespace chat_triggers {

// States in which rowInputs offers actions on a trigger; in another state its row is for reading
// only.
bool isMutable(AgentTriggerState state) {
    return state == AgentTriggerState::active || state == AgentTriggerState::paused ||
           state == AgentTriggerState::blocked || state == AgentTriggerState::error;
}

namespace {

// Empty items are skipped before the separator is added, so a missing part leaves no stray dot:
// "a", "" and "b" give "a · b".
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (item.empty()) continue;
        if (!out.empty()) out += " · ";
        out += item;
    }
    return out;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Text of white space alone has no first character, and substr at npos would throw. For "  a b
    // \n" first is 2 and last is 4, which keeps the three characters "a b".
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// With no files counted yet, the plain sentence stands alone, without a "0/0" and without the
// deadline. With 3 of 5 finished and 1 timed out it reads "When every file finishes indexing (3/5
// done) · 1 skipped after stalling".
std::string fileIndexCondition(const AgentSessionTrigger& t, const DateTimeText& formatDateTime) {
    if (t.filesTotal == 0) return "When every file finishes indexing";
    std::vector<std::string> items{"When every file finishes indexing (" + std::to_string(t.filesFinished) + "/" +
                                   std::to_string(t.filesTotal) + " done)"};
    if (t.filesTimedOut > 0) items.push_back(std::to_string(t.filesTimedOut) + " skipped after stalling");
    if (t.waitUntil) items.push_back("by " + formatDateTime(*t.waitUntil) + " at the latest");
    return join(items);
}

// Joins condition, state and last error in that order. A delay trigger with no run time, a state
// written as "paused" and no error gives "Scheduled · paused", since join drops the empty error.
std::string triggerSubtitle(const AgentSessionTrigger& t, const DateTimeText& formatDateTime) {
    std::string condition;
    if (t.type == AgentTriggerType::delay) {
        condition = t.runAt ? "Runs " + formatDateTime(*t.runAt) : "Scheduled";
    } else {
        condition = fileIndexCondition(t, formatDateTime);
    }
    return join({condition, lower(t.state.wireValue()), trimmed(t.lastError.value_or(""))});
}

// Turns the time left until the run into a value and unit for the edit dialog. 45 seconds stays 45
// seconds, 90 seconds becomes 1 minute, 5400 becomes 90 minutes and 7200 becomes 2 hours. Division
// rounds down, so seconds beyond a whole minute are lost.
AgentTriggerDelay seedDelay(const AgentSessionTrigger& t, const DateTime& now) {
    std::int64_t s = 1;
    if (t.runAt) s = std::chrono::duration_cast<std::chrono::seconds>(t.runAt->difference(now)).count();
    // A run time already passed, or less than a second away, would give 0 or a negative delay; the
    // dialog starts from 1 second instead, as it does when there is no run time.
    if (s < 1) s = 1;
    const std::int64_t m = s / 60;
    if (m == 0) return {s, AgentTriggerDelayUnit::seconds};
    // Hours are used when the minutes divide evenly: 120 becomes 2 hours, but 61 stays 61 minutes.
    if (m >= 60 && m % 60 == 0) return {m / 60, AgentTriggerDelayUnit::hours};
    return {m, AgentTriggerDelayUnit::minutes};
}

// Rethrows the stored exception so that the catch clauses can choose by type. The pointer must not
// be null, which holds for the callers here: they pass the list's error after hasError, or
// current_exception from inside a catch. The API types bring their own message, and other
// exceptions go through the formatter.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return e.message();
    } catch (const ApiException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return ErrorMessageFormatter::format(e.what());
    } catch (...) {
        return ErrorMessageFormatter::format("");
    }
}

}  // namespace chat_triggers

namespace trigger_manager_parts {

using chat_triggers::isMutable;

enum class ManagerView { create, active };
enum class Choice { delay, fileIndex };

// The label is managed, so the container it is packed into owns it. With an empty name the widget
// keeps its default name. Line wrap lets long texts such as error messages take several lines.
Gtk::Label* label(const std::string& text, const std::string& name = {}) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    if (!name.empty()) l->set_name(name);
    l->set_xalign(0);
    l->set_line_wrap(true);
    return l;
}

Gtk::Widget* notice(const std::string& text, bool error, const std::string& name) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->get_style_context()->add_class(error ? "error" : "accent");
    row->pack_start(*Gtk::manage(Glib::wrap(materialIcon(error ? "error_outline" : "info_outline", 18))), Gtk::PACK_SHRINK);
    row->pack_start(*label(text, name), Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// get_children returns a vector of its own, so deleting a child, which also takes it out of the
// box, does not disturb the loop. Pointers kept elsewhere to these children are dead afterwards.
void clear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) delete child;
}

// The dialog's content as a view bound to one session key. The constructor builds the frame that
// stays (header, segments, body and footer), and onMount starts the listeners that fill it. Input
// lives in fields such as delayText_ and choice_ rather than in the controls, because render
// deletes and rebuilds the controls.
class ChatTriggerManager : public engine::ui::View<Gtk::Box> {
public:
    ChatTriggerManager(const engine::Ref& ref, ChatTriggerManagerArgs args)
        : View(ref, Gtk::ORIENTATION_VERTICAL, 0), args_(std::move(args)) {
        set_name("chat_trigger_manager");
        get_style_context()->add_class("background");
        get_style_context()->add_class("dialog-card");
        // The form opens on the delivery already chosen. A delay of 30 replaces the default text
        // "15" and brings its own unit; a file index delivery changes the choice and leaves the
        // delay defaults in place for when the user switches back.
        if (const auto* delay = std::get_if<ChatDeliveryDelay>(&args_.currentDelivery)) {
            delayText_ = std::to_string(delay->delay.value);
            delayUnit_ = delay->delay.unit;
        }
        if (std::holds_alternative<ChatDeliveryFileIndex>(args_.currentDelivery)) choice_ = Choice::fileIndex;
        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        header->property_margin() = 12;
        header->pack_start(*Gtk::manage(Glib::wrap(materialIcon("schedule_send", 24))), Gtk::PACK_SHRINK);
        auto* title = label("Message triggers", "chat_trigger_manager_title");
        title->get_style_context()->add_class("title");
        header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        auto* close = Gtk::manage(new Gtk::Button());
        close->set_name("chat_trigger_manager_close");
        close->set_tooltip_text("Close");
        close->set_relief(Gtk::RELIEF_NONE);
        close->add(*Gtk::manage(Glib::wrap(materialIcon("close", 20))));
        close->signal_clicked().connect([this] { done(std::nullopt); });
        header->pack_end(*close, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
        pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        segments->get_style_context()->add_class("linked");
        segments->set_halign(Gtk::ALIGN_CENTER);
        segments->property_margin() = 12;
        newSegment_ = Gtk::manage(new Gtk::ToggleButton("New"));
        newSegment_->set_name("chat_trigger_view_new");
        activeSegment_ = Gtk::manage(new Gtk::ToggleButton("Active"));
        activeSegment_->set_name("chat_trigger_view_active");
        for (auto [button, view] : {std::pair{newSegment_, ManagerView::create}, std::pair{activeSegment_, ManagerView::active}}) {
            segments->pack_start(*button, Gtk::PACK_SHRINK);
            // The handler does not ask whether the button went on or off. Pressing the segment
            // that is already on switches it off, sets the same view again, and the render that
            // follows presses it back in.
            button->signal_toggled().connect([this, view = view] {
                // renderSegments sets both buttons from code, which also emits toggled. Without
                // this check each render would schedule the next one and clear the error.
                if (syncing_) return;
                view_ = view;
                inlineError_.reset();
                renderSoon();
            });
        }
        pack_start(*segments, Gtk::PACK_SHRINK);
        body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
        body_->property_margin_start() = 16;
        body_->property_margin_end() = 16;
        pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
        footer_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        footer_->set_halign(Gtk::ALIGN_END);
        footer_->property_margin() = 12;
        pack_end(*footer_, Gtk::PACK_SHRINK);
        // Connected to run before the default handler, and a true result stops the event there. F5
        // is taken only in the active view, where there is a list to reload; elsewhere it passes
        // on.
        signal_key_press_event().connect(
            [this](GdkEventKey* event) {
                if (event->keyval == GDK_KEY_Escape) {
                    done(std::nullopt);
                    return true;
                }
                if (event->keyval == GDK_KEY_F5 && view_ == ManagerView::active) {
                    reload();
                    return true;
                }
                return false;
            },
            false);
        // Shows the fixed parts. Body and footer are still empty here, so later content is shown
        // by the render that adds it.
        show_all();
    }

private:
    void onMount() override {
        // fireImmediately delivers the current value during listen itself, so the segments and
        // body must exist by then, as they do after the constructor. The Active count is updated
        // in both views, but the body is redrawn only when the list is on screen.
        listListener_ = listen(
            goAgentTriggersControllerProvider(args_.sessionKey),
            [this](const engine::AsyncValue<std::vector<AgentSessionTrigger>>& value) {
                list_ = value;
                renderSegments();
                if (view_ == ManagerView::active) render();
            },
            {.fireImmediately = true});
        pendingListener_ = listen(
            chatFileIndexPendingProvider(args_.sessionKey),
            [this](const bool& pending) {
                // choice_ is left alone when indexing ends while the file index option is chosen;
                // apply deals with that case.
                indexingPending_ = pending;
                if (view_ == ManagerView::create) render();
            },
            {.fireImmediately = true});
        render();
        // The list is first drawn from what the provider holds and refreshed after a frame. If it
        // is still loading then, reload does nothing and no second request starts.
        reloadFrame_ = afterFrame([this] { reload(); });
    }

    // Unless the list is loading already.
    void reload() {
        if (list_.isLoading() && !list_.hasValue()) return;
        if (list_.isLoading()) return;
        auto controller = read(goAgentTriggersControllerProvider(args_.sessionKey).notifier());
        spawn(controller->reload());
    }

    // The one way out of the panel: a selection from apply, or nullopt from the close button,
    // Cancel and Escape. The callback may take the panel down, so callers return straight
    // afterwards without touching its fields.
    void done(std::optional<ChatDeliverySelection> result) {
        if (args_.onDone) args_.onDone(std::move(result));
    }

    // Counts from the held value, so a reload that still carries the previous list keeps the
    // number on the segment.
    std::size_t triggerCount() const { return list_.hasValue() ? list_.value().size() : 0; }

    void renderSegments() {
        const std::size_t n = triggerCount();
        const std::string label = n > 0 ? "Active " + std::to_string(n) : "Active";
        if (activeSegment_->get_label() != label) activeSegment_->set_label(label);
        // set_active emits toggled at once when the state changes, so the flag has to cover both
        // calls and can be dropped right after them.
        syncing_ = true;
        newSegment_->set_active(view_ == ManagerView::create);
        activeSegment_->set_active(view_ == ManagerView::active);
        syncing_ = false;
    }

    void render() {
        renderSegments();
        clear(*footer_);
        if (view_ == ManagerView::create) {
            // rows_ holds plain pointers to widgets below body_, which the next line deletes. Left
            // in the map, they would be found again by id and used after deletion.
            rows_.clear();
            clear(*body_);
            renderCreate();
            body_->show_all();
        } else {
            // Shows what it made itself: the rows keep their own visibility.
            renderActive();
        }
        footer_->show_all();
    }

    // From a control's own signal: the control is rebuilt once its handler is done.
    void renderSoon() {
        // The idle callback is not tied to this widget's lifetime, and the panel may close before
        // it runs. The weak pointer expires with alive_, and then render is not called on a
        // destroyed object.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) render();
        });
    }

    void renderCreate() {
        // Both radio buttons join this group, so switching one on switches the other off and emits
        // toggled on both.
        Gtk::RadioButton::Group group;
        auto* delay = Gtk::manage(new Gtk::RadioButton(group, "After a delay"));
        delay->set_name("trigger_choice_delay");
        delay->set_active(choice_ == Choice::delay);
        body_->pack_start(*delay, Gtk::PACK_SHRINK);
        if (choice_ == Choice::delay) {
            // GTK reports a width of 1 before the first allocation, so a first build takes the
            // side by side layout. After that the entry and the units share a row from 432 pixels
            // up, and at 431 they are stacked.
            const bool wide = get_allocated_width() >= 400 + 32 || get_allocated_width() <= 1;
            auto* fields = Gtk::manage(new Gtk::Box(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, 8));
            fields->property_margin_start() = 28;
            auto* value = Gtk::manage(new Gtk::Entry());
            value->set_name("trigger_delay_value");
            value->set_placeholder_text("Delay");
            value->set_tooltip_text("Delay");
            acceptDigitsOnly(*value);
            value->set_text(delayText_);
            // Each keystroke is stored, so a rebuild caused by another control or by a listener
            // puts the typed text back into the new entry.
            value->signal_changed().connect([this, value] { delayText_ = value->get_text().raw(); });
            value->signal_activate().connect([this] { apply(); });
            fields->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
            auto* units = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
            units->get_style_context()->add_class("linked");
            for (AgentTriggerDelayUnit unit : {AgentTriggerDelayUnit(AgentTriggerDelayUnit::seconds),
                                               AgentTriggerDelayUnit(AgentTriggerDelayUnit::minutes),
                                               AgentTriggerDelayUnit(AgentTriggerDelayUnit::hours)}) {
                auto* b = Gtk::manage(new Gtk::ToggleButton(std::string(unit.label())));
                b->set_name("trigger_delay_unit_" + std::string(unit.wireValue()));
                // Set before the handler is connected, so marking the current unit while building
                // does not count as a press.
                b->set_active(unit == delayUnit_);
                b->signal_toggled().connect([this, unit, b] {
                    // The check on get_active lets only a button being switched on change the
                    // unit. The rebuild that follows releases the one pressed before, since the
                    // buttons are plain toggles with no group to do it.
                    if (syncing_ || !b->get_active()) return;
                    delayUnit_ = unit;
                    inlineError_.reset();
                    renderSoon();
                });
                units->pack_start(*b, Gtk::PACK_SHRINK);
            }
            fields->pack_start(*units, Gtk::PACK_SHRINK);
            body_->pack_start(*fields, Gtk::PACK_SHRINK);
        }
        // The option is offered only while files are being indexed. The listener in onMount
        // rebuilds this view when that changes, so it comes and goes while the dialog is open.
        if (indexingPending_) {
            auto* fileIndex = Gtk::manage(new Gtk::RadioButton(group));
            fileIndex->set_name("trigger_choice_file_index");
            auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            texts->pack_start(*label("When file indexing finishes"), Gtk::PACK_SHRINK);
            auto* sub = label("Send once every file on this assessment is indexed", "trigger_choice_file_index_subtitle");
            sub->get_style_context()->add_class("dim-label");
            texts->pack_start(*sub, Gtk::PACK_SHRINK);
            fileIndex->add(*texts);
            fileIndex->set_active(choice_ == Choice::fileIndex);
            body_->pack_start(*fileIndex, Gtk::PACK_SHRINK);
            fileIndex->signal_toggled().connect([this, fileIndex] {
                // Toggled also arrives for the button going off; the change is handled once, by
                // the button that came on.
                if (!fileIndex->get_active() || choice_ == Choice::fileIndex) return;
                choice_ = Choice::fileIndex;
                inlineError_.reset();
                renderSoon();
            });
        }
        // Connected last, because making the file index button active above switches this one off
        // and would otherwise already reach the handler during the build.
        delay->signal_toggled().connect([this, delay] {
            if (!delay->get_active() || choice_ == Choice::delay) return;
            choice_ = Choice::delay;
            inlineError_.reset();
            renderSoon();
        });
        if (args_.questionPending) {
            body_->pack_start(*notice("Answer the agent question before creating a trigger.", false,
                                      "chat_trigger_question_notice"),
                              Gtk::PACK_SHRINK);
        }
        if (inlineError_) body_->pack_start(*notice(*inlineError_, true, "chat_trigger_error"), Gtk::PACK_SHRINK);
        auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
        cancel->set_name("chat_trigger_cancel");
        cancel->signal_clicked().connect([this] { done(std::nullopt); });
        auto* use = Gtk::manage(new Gtk::Button("Use trigger"));
        use->set_name("chat_trigger_use");
        use->get_style_context()->add_class("suggested-action");
        // Disabling the button does not cover Enter in the delay entry, which calls apply
        // directly; apply therefore checks questionPending itself.
        use->set_sensitive(!args_.questionPending);
        use->signal_clicked().connect([this] { apply(); });
        footer_->pack_start(*cancel, Gtk::PACK_SHRINK);
        footer_->pack_start(*use, Gtk::PACK_SHRINK);
    }

    void apply() {
        if (args_.questionPending) return;
        if (choice_ == Choice::fileIndex) {
            // Indexing can end after the option was chosen. The delivery would then have nothing
            // to wait for, so the user gets a message and the dialog stays open.
            if (indexingPending_) return done(ChatDeliverySelection{ChatDeliveryFileIndex{}});
            inlineError_ = "Every file on this assessment has already been indexed.";
            render();
            return;
        }
        // Too large for 64 bits reads as no number, never a wrapped one.
        const std::optional<std::int64_t> n = parseWholeNumber(delayText_);
        // The text "15" with minutes gives a delay of 15 minutes. "0" is a number but not a
        // positive one, and an empty entry is no number; both lead to the message below.
        if (n && *n > 0) return done(ChatDeliverySelection{ChatDeliveryDelay{{*n, delayUnit_}}});
        inlineError_ = "Enter a positive delay.";
        render();
    }

    // Builds all a row shows and can do from the trigger and busy_. It runs for each listed
    // trigger on each active render, so actions follow the state: an active trigger can be paused,
    // a paused one resumed, and a blocked or failed one gets neither.
    TriggerRowInputs rowInputs(const AgentSessionTrigger& t) {
        TriggerRowInputs in;
        in.icon = t.type == AgentTriggerType::delay ? "schedule" : "cloud_sync";
        in.title = t.message.displayTitle();
        in.subtitle = chat_triggers::triggerSubtitle(t, [](const DateTime& d) { return formatTriggerDateTime(d); });
        in.busy = busy_ && *busy_ == t.id;
        in.actions.deleteLabel = "Cancel";
        if (isMutable(t.state)) {
            // The callbacks outlive this call and the list t refers to, so they capture a copy of
            // the id, or of the whole trigger for editing.
            const std::string id = t.id;
            // A message owned by the server gets no edit action, though it can still be paused,
            // resumed or cancelled.
            if (!t.message.isServerOwned()) in.actions.onEdit = [this, t] { spawn(&ChatTriggerManager::edit, this, t); };
            if (t.state == AgentTriggerState::active) {
                in.actions.onPause = [this, id] { spawn(&ChatTriggerManager::change, this, id, AgentTriggerUpdateRequest{AgentTriggerUpdateAction::pause, {}, {}}); };
            }
            if (t.state == AgentTriggerState::paused) {
                in.actions.onResume = [this, id] { spawn(&ChatTriggerManager::change, this, id, AgentTriggerUpdateRequest{AgentTriggerUpdateAction::resume, {}, {}}); };
            }
            in.actions.onDelete = [this, id] { spawn(&ChatTriggerManager::cancel, this, id); };
        }
        return in;
    }

    void renderActive() {
        // Rows of triggers still listed are updated in place.
        if (!scroll_ || scroll_->get_parent() != body_) {
            clear(*body_);
            rows_.clear();
            scroll_ = Gtk::manage(new Gtk::ScrolledWindow());
            scroll_->set_name("chat_trigger_active_list");
            scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll_->signal_edge_overshot().connect([this](Gtk::PositionType edge) {
                if (edge == Gtk::POS_TOP) reload();
            });
            activeBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
            scroll_->add(*activeBox_);
            body_->pack_start(*scroll_, Gtk::PACK_EXPAND_WIDGET);
        }
        for (Gtk::Widget* child : activeBox_->get_children()) {
            // Tells the lasting rows from the passing widgets by their type, so a new kind of
            // widget that should survive a render must be exempted here too.
            if (!dynamic_cast<TriggerRow*>(child)) delete child;
        }
        // What stands above the rows (spinner, list error) and below them (empty state, inline error) is made
        // again each time; the rows stay, in place, and only what changed in them changes.
        std::vector<Gtk::Widget*> made;
        // The spinner stands for a first load with nothing to show. During a reload that still has
        // a value, the rows stay on screen instead.
        if (list_.isLoading() && !list_.hasValue()) {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("chat_trigger_loading");
            spinner->start();
            activeBox_->pack_start(*spinner, Gtk::PACK_SHRINK);
            made.push_back(spinner);
        }
        if (list_.hasError() && !list_.isLoading()) {
            made.push_back(notice(chat_triggers::errorText(list_.error()), true, "chat_trigger_list_error"));
            activeBox_->pack_start(*made.back(), Gtk::PACK_SHRINK);
        }
        const int above = static_cast<int>(made.size());
        const std::vector<AgentSessionTrigger> triggers = list_.hasValue() ? list_.value() : std::vector<AgentSessionTrigger>{};
        // Collects the rows still in use under their ids. What is in rows_ but not in here after
        // the loop belongs to a trigger that has left the list.
        std::map<std::string, TriggerRow*> kept;
        for (const AgentSessionTrigger& t : triggers) {
            TriggerRow* row = nullptr;
            if (auto it = rows_.find(t.id); it != rows_.end()) {
                row = it->second;
                row->setInputs(rowInputs(t));
            } else {
                row = Gtk::manage(new TriggerRow(rowInputs(t)));
                activeBox_->pack_start(*row, Gtk::PACK_SHRINK);
                row->show();
            }
            const std::string name = "trigger_row_" + t.id;
            if (row->get_name() != name) row->set_name(name);
            kept[t.id] = row;
        }
        for (auto& [id, row] : rows_) {
            // Deleting a row also takes it out of activeBox_. This has to come before rows_ is
            // replaced, which drops the last pointers to the old rows.
            if (!kept.count(id)) delete row;
        }
        rows_ = std::move(kept);
        // In the list's order, below what stands above them; a row already in its place is not moved
        // (a move lays the whole list out again).
        std::vector<Gtk::Widget*> order = activeBox_->get_children();
        int position = above;
        for (const AgentSessionTrigger& t : triggers) {
            TriggerRow* row = rows_[t.id];
            if (position >= static_cast<int>(order.size()) || order[static_cast<std::size_t>(position)] != row) {
                activeBox_->reorder_child(*row, position);
                order = activeBox_->get_children();
            }
            ++position;
        }
        if (!list_.isLoading() && triggers.empty()) {
            auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
            empty->property_margin() = 24;
            empty->pack_start(*Gtk::manage(Glib::wrap(materialIcon("event_available", 32))), Gtk::PACK_SHRINK);
            auto* text = label("No active triggers", "chat_trigger_empty");
            text->set_xalign(0.5);
            empty->pack_start(*text, Gtk::PACK_SHRINK);
            activeBox_->pack_start(*empty, Gtk::PACK_SHRINK);
            made.push_back(empty);
        }
        if (inlineError_) {
            made.push_back(notice(*inlineError_, true, "chat_trigger_error"));
            activeBox_->pack_start(*made.back(), Gtk::PACK_SHRINK);
        }
        for (Gtk::Widget* widget : made) widget->show_all();
        activeBox_->show();
        scroll_->show();
    }

    // A single id is held, so one row at a time is shown as busy. The create view does not show it
    // and is not redrawn, which also leaves the controls there undisturbed.
    void setBusy(std::optional<std::string> id) {
        busy_ = std::move(id);
        if (view_ == ManagerView::active) render();
    }

    // The parameters are taken by value and so live in the coroutine's frame across co_await. The
    // callback that started it may be replaced meanwhile, since setBusy renders and gives each row
    // new inputs.
    engine::Future<void> change(std::string id, AgentTriggerUpdateRequest request) {
        setBusy(id);
        inlineError_.reset();
        auto controller = read(goAgentTriggersControllerProvider(args_.sessionKey).notifier());
        try {
            co_await controller->updateTrigger(id, std::move(request));
        } catch (...) {
            inlineError_ = chat_triggers::errorText(std::current_exception());
        }
        // Runs after success and failure alike, since the catch swallows the exception. The error
        // is stored before this call, so the render it causes in the active view frees the row and
        // shows the message together.
        setBusy(std::nullopt);
    }

    // Follows the same course as change, with a delete request. The row is not removed here: it
    // goes when the list listener delivers a list without the trigger.
    engine::Future<void> cancel(std::string id) {
        setBusy(id);
        inlineError_.reset();
        auto controller = read(goAgentTriggersControllerProvider(args_.sessionKey).notifier());
        try {
            co_await controller->del(id);
        } catch (...) {
            inlineError_ = chat_triggers::errorText(std::current_exception());
        }
        setBusy(std::nullopt);
    }

    // The dialog is awaited before the row is marked busy, so a dismissed dialog changes nothing.
    // On a result the work is handed to change, which also reports a failure.
    engine::Future<void> edit(AgentSessionTrigger trigger) {
        const std::optional<TriggerEditResult> result = co_await showTriggerEditDialog(
            *this, trigger.message.content, TriggerTimingMode::delay, chat_triggers::seedDelay(trigger, DateTime::now()));
        if (!result) co_return;
        AgentTriggerMessage message;
        message.content = result->message;
        // The dialog edits the text alone; metadata, images and agent are copied over from the old
        // message into the new one that goes out with the request.
        message.metadata = trigger.message.metadata;
        message.imageUrls = trigger.message.imageUrls;
        message.agent = trigger.message.agent;
        AgentTriggerUpdateRequest request{AgentTriggerUpdateAction::update, std::move(message), std::nullopt};
        // The dialog returns a delay for every trigger, but one that waits for files has no use
        // for it, so its request leaves the delay unset.
        if (trigger.type == AgentTriggerType::delay) request.delay = result->delay;
        co_await change(trigger.id, std::move(request));
    }

    ChatTriggerManagerArgs args_;
    engine::Subscription reloadFrame_;
    // Holds no information in its value; its lifetime is what counts. It goes with the object, and
    // the weak pointers taken in renderSoon then fail to lock.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ManagerView view_ = ManagerView::create;
    Choice choice_ = Choice::delay;
    // Kept as text rather than a number, so that an empty or half-typed entry survives a rebuild;
    // apply parses it.
    std::string delayText_ = "15";
    AgentTriggerDelayUnit delayUnit_ = AgentTriggerDelayUnit::minutes;
    std::optional<std::string> busy_;
    // Shown by both views and cleared when the user changes segment, choice or unit, or when a row
    // action starts.
    std::optional<std::string> inlineError_;
    bool indexingPending_ = false;
    // True only while renderSegments sets the buttons itself.
    bool syncing_ = false;
    engine::AsyncValue<std::vector<AgentSessionTrigger>> list_;
    engine::ListenerHandle listListener_;
    engine::ListenerHandle pendingListener_;
    Gtk::ToggleButton* newSegment_ = nullptr;
    Gtk::ToggleButton* activeSegment_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* footer_ = nullptr;
    Gtk::ScrolledWindow* scroll_ = nullptr;
    Gtk::Box* activeBox_ = nullptr;
    // The row shown for each trigger id. The widgets belong to activeBox_, so the map must drop
    // its pointers whenever the box's content is deleted.
    std::map<std::string, TriggerRow*> rows_;
};

}  // namespace trigger_manager_parts

using trigger_manager_parts::ChatTriggerManager;

// Returns a managed widget: the container it is added to takes ownership, so the caller must place
// it in one and not delete it.
Gtk::Widget* makeChatTriggerManager(const engine::Ref& ref, ChatTriggerManagerArgs args) {
    return Gtk::manage(new ChatTriggerManager(ref, std::move(args)));
}

engine::Future<std::optional<ChatDeliverySelection>> showChatTriggerManager(Gtk::Widget& context, const engine::Ref& ref,
                                                                            ChatDeliverySelection currentDelivery,
                                                                            bool questionPending, std::string sessionKey) {
    const int width = engine::ui::windowWidthOf(context);
    // The window's height limits the dialog below; 620 stands in when there is no toplevel to ask.
    const int height = context.get_toplevel() ? context.get_toplevel()->get_allocated_height() : 620;
    // Without a layer above it nothing opens (and the content would be gone at once).
    if (!engine::ui::OverlayLayer::of(context)) {
    return engine::makeReadyFuture(std::optional<ChatDeliverySelection>());
    }
    Gtk::Widget* shown = nullptr;
    // The builder captures locals by reference and moves sessionKey out, so it relies on being run
    // once, before this function returns.
    auto result = showOverlayDialog<ChatDeliverySelection>(
        context,
        [&](std::function<void(std::optional<ChatDeliverySelection>)> complete) -> Gtk::Widget* {
            // complete becomes the panel's onDone, so whatever the panel passes to done finishes
            // the dialog, with nullopt meaning that nothing was chosen.
            Gtk::Widget* manager =
                makeChatTriggerManager(ref, {std::move(sessionKey), currentDelivery, questionPending, complete});
            if (width < 600) {
                manager->set_hexpand(true);
                manager->set_vexpand(true);
                manager->set_halign(Gtk::ALIGN_FILL);
                manager->set_valign(Gtk::ALIGN_FILL);
            } else {
                manager->get_style_context()->add_class("rounded");
                // The width is fixed at 560 and the height follows the window up to 620: a window
                // 500 high gives 560 by 500, one 900 high gives 560 by 620.
                manager->set_size_request(560, std::min(height, 620));
                manager->set_halign(Gtk::ALIGN_CENTER);
                manager->set_valign(Gtk::ALIGN_CENTER);
            }
            // Kept for the step after the dialog is opened, as the widget has its parent frame
            // only once the layer has taken it. If the builder did not run, shown stays null and
            // that step is skipped.
            shown = manager;
            return manager;
        },
        {.barrierColor = 0x66000000, .barrierDismissible = true, .barrierLabel = "Message triggers",
         .name = "chat_trigger_manager_overlay"});
    // Narrow, the layer's centred frame takes the whole window.
    if (Gtk::Widget* frame = shown && width < 600 ? shown->get_parent() : nullptr) {
        frame->set_halign(Gtk::ALIGN_FILL);
        frame->set_valign(Gtk::ALIGN_FILL);
    }
    return result;
}

}  // namespace vondi
