/*
 * Lets the user tick suggested and saved sections, adds the ticked ones to the visit in one batch,
 * and then reports which section to open. The constructor lays out the panels and footer; onMount
 * listens to the session and the saved sections and starts the first load in an idle turn. Changes
 * go into the members first, and render then brings tiles, status slots, chips and footer in line
 * with them. Ticks from both panels live in one set of keys, which apply turns into a list for
 * addChosen. The two share a progress object, so a batch that stops halfway is still accounted
 * for. Both load and apply check that the view's scope has not ended before they write results to
 * members.
 */
#include "app/screens/inspections/steps/suggestions_view.h"

#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/inspection_readable_width.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/screens/inspections/sections/inspection_section_ops.h"
#include "app/screens/inspections/steps/step_rules.h"
#include "app/screens/inspections/steps/step_widgets.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/async/abort.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <glibmm/main.h>
#include <gtkmm.h>

namespace quillory {

using vondi::Json;

namespace {

using Weak = std::weak_ptr<InspectionController>;

// What a batch has done so far. It is shared rather than returned, because addChosen can end by
// throwing and apply must still learn which keys are settled and which sections were added.
struct ApplyProgress {
    std::set<std::string> applied;
    std::vector<vondi::RecordSection> added;
};

// Takes the sections out one after the other, in the order they were added. The ids come by value
// because the coroutine can outlive the caller's list, and a controller that has gone ends the
// work quietly.
engine::Future<void> undoAdded(Weak weak, std::vector<std::string> ids) {
    for (const std::string& id : ids) {
        auto c = weak.lock();
        if (!c) co_return;
        co_await c->act("undo_add_section", Json::object({{"sectionId", id}}));
    }
}

// Adds each chosen section the record does not have yet, seeds its items, and offers one undo.
engine::Future<void> addChosen(Weak weak, std::vector<Json> chosen, std::shared_ptr<ApplyProgress> progress) {
    for (const Json& suggestion : chosen) {
        auto c = weak.lock();
        if (!c) co_return;
        const std::string key = suggestionKey(suggestion);
        // Taken afresh on each pass, since the awaits of the passes before may have changed the
        // record, for instance by adding a section with the same title.
        const std::optional<vondi::InspectionRecord> record = c->state().record;
        if (record && suggestionOnRecord(suggestion, *record)) {
            // A section that is on the record already counts as applied, so its tick goes away,
            // but it is not put in added and the undo will leave it alone.
            progress->applied.insert(key);
            continue;
        }
        const std::string title = suggestionTitle(suggestion).value_or("");
        std::optional<vondi::RecordSection> section = co_await c->addSection(suggestionSectionFields(suggestion));
        // Ends the whole batch: the choices after this one are not tried, while those before it
        // stay noted in progress.
        if (!section) throw vondi::StateError(title + " was not added");
        // Noted before the items are sent. Should that call fail, the section exists all the same,
        // and its key must be settled so that a second try does not offer it again.
        progress->added.push_back(*section);
        progress->applied.insert(key);
        const std::vector<std::string> items = suggestionItems(suggestion);
        if (items.empty()) continue;
        Json entries = Json::array();
        // Each item becomes an entry of kind NOTE with the item as its label. Items "Fence" and
        // "Gate" give two entries, sent in a single call for the new section.
        for (const std::string& item : items) entries.push_back(Json::object({{"kind", "NOTE"}, {"label", item}}));
        auto again = weak.lock();
        if (!again) co_return;
        co_await again->act("suggest_items", Json::object({{"sectionId", section->id}, {"entries", std::move(entries)}}));
    }
    // When everything chosen was on the record already, nothing was added and there is nothing to
    // undo.
    if (progress->added.empty()) co_return;
    auto c = weak.lock();
    if (!c) co_return;
    std::vector<std::string> ids;
    for (const auto& section : progress->added) ids.push_back(section.id);
    // The label goes by the number really added, not the number ticked: three ticks with one
    // already on the record offer an undo for two. The closure holds the controller weakly, so a
    // pending undo does not keep it alive.
    c->offerUndo({.label = sectionsAddedLabel(ids.size()), .undo = [weak, ids] { return undoAdded(weak, ids); }});
}

// The error text takes the subtitle line of a tile without a leading widget. The handler is moved
// into the button's signal and lives as long as the button.
Gtk::Box* retryTile(const std::string& name, const std::string& title, const std::string& error,
                    std::function<void()> onRetry) {
    Gtk::Box* tile = stepTile(nullptr, title, error, name);
    auto* retry = stepButton(name + "_retry", "Retry", StepButtonWeight::text);
    retry->signal_clicked().connect(std::move(onRetry));
    tile->pack_end(*retry, false, false);
    return tile;
}

void clearSuggestionSlot(Gtk::Box& box) {
    // Deleting a child also takes it out of the box. get_children returns a list of its own, so
    // the loop is not upset by the box changing under it.
    for (Gtk::Widget* child : box.get_children()) delete child;
}

}  // namespace

SuggestionsView::SuggestionsView(engine::Ref ref, SuggestionsViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("suggestions_view");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_name("suggestions_scroller");
    auto* list = Gtk::make_managed<StepColumn>(16);
    list->set_border_width(16);
    auto* heading = stepLabel("Plan your walk-through", "suggestions_heading");
    heading->get_style_context()->add_class("title-2");
    list->pack_start(*heading, false, false);
    list->pack_start(*stepLabel("Tick the sections to inspect. You can add, rename and reorder them at any time.",
                                "suggestions_intro"),
                     false, false);

    auto* briefing = Gtk::make_managed<InspectionPanel>(
        InspectionPanelOptions{.icon = "auto_awesome", .title = "From your briefing"});
    briefing->set_name("suggestions_briefing");
    // The status and tile boxes are members of the view, not managed widgets. The panels only show
    // them, and the view can fill them again at any time without looking them up.
    briefing->content().pack_start(briefingStatus_, false, false);
    briefing->content().pack_start(briefingTiles_, false, false);
    list->pack_start(*briefing, false, false);

    auto* saved = Gtk::make_managed<InspectionPanel>(InspectionPanelOptions{.icon = "bookmark", .title = "Your sections"});
    saved->set_name("suggestions_saved");
    saved->content().pack_start(savedStatus_, false, false);
    saved->content().pack_start(savedTiles_, false, false);
    list->pack_start(*saved, false, false);
    list->pack_start(alreadySlot_, false, false);
    // Holds the list at the width the scroller gives, so wrapped texts ask for their height at that width.
    auto* readable = Gtk::make_managed<InspectionReadableWidth>(kInspectionReadableMaxWidth);
    readable->add(*list);
    scroller->add(*readable);
    pack_start(*scroller, true, true);

    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    footer->set_name("suggestions_footer");
    footer->set_border_width(12);
    skip_ = stepButton("suggestions_skip", "Skip", StepButtonWeight::text);
    footer->pack_start(*skip_, false, false);
    use_ = stepButton("suggestions_use", "Use these", StepButtonWeight::filled, "arrow_forward", true);
    footer->pack_end(*use_, false, false);
    count_ = stepLabel("", "suggestions_count", false);
    // Keeps show_all_children at the end of the constructor from showing the count; renderFooter
    // alone decides when it is seen.
    count_->set_no_show_all(true);
    footer->pack_end(*count_, false, false);
    pack_start(*footer, false, false);

    // These slots start empty and must stay hidden through show_all_children, or they would take
    // up room. setStatus and renderAlready show them once they hold something.
    for (Gtk::Box* slot : {&briefingStatus_, &savedStatus_, &alreadySlot_}) slot->set_no_show_all(true);
    skip_->signal_clicked().connect([this] {
        std::optional<std::string> first;
        if (session_ && session_->record) {
            const auto active = session_->record->activeSections();
            // Skipping opens the first active section of the visit. With no record or no active
            // section, onDone gets no id.
            if (!active.empty()) first = active.front().id;
        }
        if (inputs_.onDone) inputs_.onDone(first);
    });
    use_->signal_clicked().connect([this] { spawn(apply()); });
    show_all_children();
}

// The idle callback holds a bare pointer to the view, so it must not be left to run after the view
// is gone.
SuggestionsView::~SuggestionsView() { firstLoad_.disconnect(); }

std::shared_ptr<InspectionController> SuggestionsView::controller() const {
    return read(inspectionProvider(inputs_.target).notifier());
}

// Both listeners fire at once, so the view draws from the current values without waiting for a
// change. The session listener comes first because render does nothing until a session with a
// record is held.
void SuggestionsView::onMount() {
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) {
        session_ = session;
        render();
    }, {.fireImmediately = true});
    listen(savedSectionsProvider, [this](const engine::AsyncValue<std::vector<SavedSection>>& saved) {
        saved_ = saved;
        render();
    }, {.fireImmediately = true});
    // The first load comes in the next turn, once the step is on screen.
    firstLoad_ = Glib::signal_idle().connect([this] {
        // The step may have been left before the idle turn comes, in which case nothing is loaded.
        // Returning false makes the callback run once.
        if (!scopes().ended()) spawn(load());
        return false;
    });
}

bool SuggestionsView::busy() const { return session_ && session_->busy; }

std::vector<SavedSection> SuggestionsView::visibleSaved() const {
    // Saved sections that failed to load or are still to come count as none. As apply uses this
    // list too, their ticks add nothing then unless a loaded suggestion has the same key.
    if (!saved_.hasValue() || saved_.hasError()) return {};
    return visibleSavedSections(saved_.value());
}

engine::Future<void> SuggestionsView::load() {
    try {
        const std::optional<std::string> recordId = session_ && session_->record ? std::optional(session_->record->id)
                                                                                 : std::nullopt;
        // Without a record there is nothing to ask for; the throw lands in the last catch below
        // and becomes the load error.
        if (!recordId) throw vondi::StateError("No site visit is shown");
        std::shared_ptr<InspectionApi> api = co_await read(inspectionApiProvider.future());
        std::vector<Json> loaded = co_await api->suggestions(*recordId);
        // The saved sections have their own panel and failure; a failure there does not fail this load.
        std::vector<SavedSection> saved;
        bool savedLoaded = false;
        try {
            saved = co_await read(savedSectionsProvider.future());
            savedLoaded = true;
        } catch (const engine::AbortedError&) {
            throw;
        } catch (...) {
        }
        // The scope may have ended during the awaits above; the results are then dropped before
        // any member is changed.
        if (scopes().ended()) co_return;
        suggestions_ = std::move(loaded);
        loaded_ = true;
        loadError_.reset();
        // Adds to the ticks rather than replacing them, so what the user ticked while the load was
        // running stays ticked.
        addLoadedSelection(selected_, suggestions_, savedLoaded ? saved : std::vector<SavedSection>{});
        render();
    } catch (const engine::AbortedError&) {
        throw;
    } catch (...) {
        // The exception is read here, while it is still the current one. The user sees the text
        // without its prefix, and the log gets the stack as well.
        const std::string text = vondi::withoutExceptionPrefix(vondi::errorText(std::current_exception()));
        vondi::logWarning("Could not load inspection suggestions: " + text + "\n" +
                          engine::detail::stackTextForCurrentException());
        if (!scopes().ended()) {
            loadError_ = text;
            render();
        }
    }
}

// Adds the ticked sections, then settles up whether or not all went well: applied keys lose their
// tick and their suggestion. Only a successful run goes on to onDone; after a failure the step
// stays, with the remaining choices still ticked for another try.
engine::Future<void> SuggestionsView::apply() {
    auto c = controller();
    auto progress = std::make_shared<ApplyProgress>();
    // The list is fixed before the await, so a later tick or a change in the saved sections does
    // not alter a batch that is under way.
    std::vector<Json> chosen = chosenSuggestions(suggestions_, visibleSaved(), selected_);
    Weak weak = c;
    // The closure takes copies and a weak controller, and so does not depend on this view still
    // being there while the batch runs.
    const bool ok = co_await c->perform([weak, chosen, progress] { return addChosen(weak, chosen, progress); });
    if (scopes().ended()) co_return;
    std::vector<Json> kept;
    for (Json& suggestion : suggestions_) {
        if (!progress->applied.contains(suggestionKey(suggestion))) kept.push_back(std::move(suggestion));
    }
    suggestions_ = std::move(kept);
    // Covers the saved sections as well, whose keys have no entry in suggestions_ to remove.
    for (const std::string& key : progress->applied) selected_.erase(key);
    render();
    if (!ok) co_return;
    std::optional<std::string> next;
    if (!progress->added.empty()) {
        // The first new section is opened. If nothing was added, because nothing was ticked or all
        // of it was there already, the visit's first active section is opened instead, or none.
        next = progress->added.front().id;
    } else if (session_ && session_->record) {
        const auto active = session_->record->activeSections();
        if (!active.empty()) next = active.front().id;
    }
    if (inputs_.onDone) inputs_.onDone(next);
}

// The id is taken by value because the chip whose click started this can be rebuilt while the
// dialog is open.
engine::Future<void> SuggestionsView::removeSection(std::string id) {
    if (!session_ || !session_->record) co_return;
    const vondi::RecordSection* found = session_->record->sectionById(id);
    if (!found) co_return;
    // A copy, since the found pointer leads into session_, which the listener replaces whenever
    // the session changes, and that can happen during the dialog.
    const vondi::RecordSection section = *found;
    // Only a section that holds evidence needs a confirmation; any other is deleted straight away.
    if (sectionHoldsEvidence(*session_->record, id)) {
        std::optional<bool> answer = co_await engine::ui::showDialog<bool>(
            *this, {.title = "Delete " + section.title + "?",
                    .message = "Its observations are kept and will need a section.",
                    .buttons = {{"Cancel", "section-delete-cancel", false}, {"Delete", "section-delete-confirm", true}},
                    .name = "section-delete-dialog"});
        // A dialog closed without an answer counts as Cancel.
        if (!answer || !*answer) co_return;
    }
    co_await InspectionSectionOps(controller()).del(section);
}

void SuggestionsView::toggle(const std::string& key, bool on) {
    if (on) {
        selected_.insert(key);
    } else {
        selected_.erase(key);
    }
    // The tick box already shows its new state, so only the count needs drawing.
    renderFooter();
}

void SuggestionsView::render() {
    // The functions called below read session_->record without a check of their own, so this test
    // is their precondition.
    if (!session_ || !session_->record) return;
    // Setting a tick box from code emits the same signal as a click. The flag makes the handlers
    // in syncTiles ignore those, so that drawing does not write to selected_.
    syncing_ = true;
    renderBriefing();
    renderSaved();
    renderAlready();
    renderFooter();
    syncing_ = false;
}

// Swaps the content of a status slot only when its key changes. Render runs on every session
// change, and rebuilding each time would restart the spinner and replace a Retry button under the
// pointer. Without a builder the slot is emptied and hidden.
void SuggestionsView::setStatus(Gtk::Box& box, std::string& shownKey, const std::string& key,
                                std::function<Gtk::Widget*()> build) {
    if (shownKey == key) return;
    shownKey = key;
    clearSuggestionSlot(box);
    Gtk::Widget* widget = build ? build() : nullptr;
    box.set_visible(widget != nullptr);
    if (!widget) return;
    box.pack_start(*widget, false, false);
    widget->show_all();
}

void SuggestionsView::renderBriefing() {
    const std::vector<Json> offered = briefingSuggestions(suggestions_, *session_->record);
    // The error comes before the loading state. As load clears it only on success, the retry tile
    // stays up while a new try runs. The error text is part of the key, so a different failure
    // builds a new tile.
    if (loadError_) {
        setStatus(briefingStatus_, briefingStatusKey_, "error:" + *loadError_, [this] {
            return retryTile("suggestions_briefing_error", "Could not load suggestions", *loadError_,
                             [this] { spawn(load()); });
        });
    } else if (!loaded_) {
        setStatus(briefingStatus_, briefingStatusKey_, "loading", [] {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            row->set_name("suggestions_briefing_loading");
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            row->pack_start(*spinner, false, false);
            row->pack_start(*stepLabel("Reading your briefing…", "suggestions_briefing_loading_text"), true, true);
            return static_cast<Gtk::Widget*>(row);
        });
    } else if (offered.empty()) {
        setStatus(briefingStatus_, briefingStatusKey_, "none", [] {
            return static_cast<Gtk::Widget*>(
                stepLabel("No more sections to suggest from the briefing.", "suggestions_briefing_none"));
        });
    } else {
        setStatus(briefingStatus_, briefingStatusKey_, "", nullptr);
    }
    std::vector<TileContent> contents;
    for (const Json& suggestion : offered) {
        contents.push_back({suggestionKey(suggestion), suggestionTitle(suggestion).value_or(""),
                         suggestionSensitive(suggestion) ? std::optional<std::string>("Sensitive") : std::nullopt});
    }
    syncTiles(briefingTiles_, briefingTileByKey_, contents);
}

void SuggestionsView::renderSaved() {
    const std::vector<SavedSection> visible = visibleSaved();
    // While a reload is running the old error is not shown, and the slot falls through to the
    // cases below.
    if (saved_.hasError() && !saved_.isLoading()) {
        const std::string error = vondi::withoutExceptionPrefix(saved_.errorText());
        setStatus(savedStatus_, savedStatusKey_, "error:" + error, [this, error] {
            return retryTile("suggestions_saved_error", "Could not load Your sections", error,
                             [this] { ref().invalidate(savedSectionsProvider); });
        });
    } else if (!saved_.hasValue()) {
        setStatus(savedStatus_, savedStatusKey_, "loading", [] {
            auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
            bar->set_name("suggestions_saved_loading");
            bar->pulse();
            return static_cast<Gtk::Widget*>(bar);
        });
    } else if (visible.empty()) {
        setStatus(savedStatus_, savedStatusKey_, "none", [] {
            return static_cast<Gtk::Widget*>(
                stepLabel("Sections you add are saved here for your next site visit.", "suggestions_saved_none"));
        });
    } else {
        setStatus(savedStatus_, savedStatusKey_, "", nullptr);
    }
    std::vector<TileContent> contents;
    for (const SavedSection& section : offeredSavedSections(visible, *session_->record)) {
        contents.push_back({savedSectionKey(section), section.title, savedSectionSubtitle(section)});
    }
    syncTiles(savedTiles_, savedTileByKey_, contents);
}

// Brings the tiles in line with contents, keeping the widget of each key that stays. With tiles A
// and B and contents C, A: B is deleted, C is made and packed after A, then C moves to position 0
// and A to 1. A key that comes twice shares one tile, which shows the later content.
void SuggestionsView::syncTiles(Gtk::Box& box, std::map<std::string, Tile>& tiles, const std::vector<TileContent>& contents) {
    std::set<std::string> wanted;
    for (const TileContent& content : contents) wanted.insert(content.key);
    for (auto it = tiles.begin(); it != tiles.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        // The labels are children of the tick box and go with it, so the map entry must be dropped
        // in the same step or its pointers would dangle.
        delete it->second.check;
        it = tiles.erase(it);
    }
    int position = 0;
    for (const TileContent& content : contents) {
        auto found = tiles.find(content.key);
        if (found == tiles.end()) {
            Tile tile;
            tile.check = Gtk::make_managed<Gtk::CheckButton>();
            tile.check->set_name("suggestion:" + content.key);
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            column->set_margin_start(6);
            tile.title = stepLabel("", "suggestion_title");
            tile.subtitle = stepLabel("", "suggestion_subtitle");
            // The show_all on the new tile must not reveal a subtitle that has no text; its
            // visibility is set further down on each pass.
            tile.subtitle->set_no_show_all(true);
            tile.subtitle->set_sensitive(false);
            column->pack_start(*tile.title, false, false);
            column->pack_start(*tile.subtitle, false, false);
            tile.check->add(*column);
            // The key is captured as a copy because contents belongs to the caller and is gone by
            // the time of a click.
            tile.check->signal_toggled().connect([this, key = content.key, check = tile.check] {
                if (!syncing_) toggle(key, check->get_active());
            });
            box.pack_start(*tile.check, false, false);
            tile.check->show_all();
            found = tiles.emplace(content.key, tile).first;
        }
        Tile& tile = found->second;
        if (tile.title->get_text() != content.title) tile.title->set_text(content.title);
        tile.subtitle->set_text(content.subtitle.value_or(""));
        tile.subtitle->set_visible(content.subtitle.has_value());
        // selected_ decides and the box follows, which also ticks tiles whose keys a load has just
        // added.
        tile.check->set_active(selected_.contains(content.key));
        tile.check->set_sensitive(!busy());
        box.reorder_child(*tile.check, position++);
    }
    box.set_visible(!contents.empty());
}

void SuggestionsView::renderAlready() {
    const std::vector<vondi::RecordSection> active = session_->record->activeSections();
    // Sums up all that the chips depend on: busy state, ids and titles in order. A free visit with
    // section s1 called Kitchen gives "free", a separator, "s1", another separator and "Kitchen".
    // Control characters serve as separators so that an id and a title do not run together.
    std::string key = busy() ? "busy" : "free";
    for (const auto& section : active) key += "\x1f" + section.id + "\x1e" + section.title;
    // With no sections the busy state does not matter, so going busy and free again rebuilds
    // nothing.
    if (active.empty()) key.clear();
    if (key == alreadyKey_) return;
    alreadyKey_ = key;
    clearSuggestionSlot(alreadySlot_);
    alreadySlot_.set_visible(!active.empty());
    if (active.empty()) return;
    auto* panel = Gtk::make_managed<InspectionPanel>(
        InspectionPanelOptions{.icon = "checklist", .title = "Already in this site visit"});
    panel->set_name("suggestions_already");
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_homogeneous(false);
    chips->set_max_children_per_line(12);
    chips->set_column_spacing(6);
    chips->set_row_spacing(6);
    for (const vondi::RecordSection& section : active) {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
        chip->set_name("suggestions_chip_" + section.id);
        chip->get_style_context()->add_class("linked");
        auto* title = stepLabel(section.title, "suggestions_chip_title", false);
        title->set_margin_start(10);
        chip->pack_start(*title, false, false);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_name("suggestions_remove_" + section.id);
        remove->set_relief(Gtk::RELIEF_NONE);
        remove->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 16))));
        remove->set_tooltip_text("Remove " + section.title);
        remove->set_sensitive(!busy());
        remove->signal_clicked().connect([this, id = section.id] { spawn(removeSection(id)); });
        chip->pack_start(*remove, false, false);
        auto* frame = Gtk::make_managed<Gtk::Frame>();
        frame->add(*chip);
        chips->add(*frame);
    }
    panel->content().pack_start(*chips, false, false);
    alreadySlot_.pack_start(*panel, false, false);
    // The slot was taken out of show_all, and new widgets start hidden, so the panel has to show
    // itself and its children.
    panel->show_all();
}

void SuggestionsView::renderFooter() {
    skip_->set_sensitive(!busy());
    use_->set_sensitive(!busy());
    // Counts the keys held in selected_, not the tiles on screen, and disappears when none is
    // left.
    count_->set_visible(!selected_.empty());
    count_->set_text(std::to_string(selected_.size()) + " selected");
}

}  // namespace quillory
