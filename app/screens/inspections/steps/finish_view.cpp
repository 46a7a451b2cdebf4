/*
 * Builds the closing step of an inspection as a keyed list of rows above a fixed footer. The
 * session listener stores the session and calls render(), which derives the figures, the section
 * signature and the row keys, then hands the keys to the virtual list. The list calls back into
 * buildRow(), updateRow() or the recycler, and all three rely on fillRow() to put content in a
 * row. Clicks start coroutines that find the entry by id and pass it to the controller. The
 * figures point into the stored session, so they must be derived again whenever it is replaced.
 */
#include "app/screens/inspections/steps/finish_view.h"

#include "app/screens/inspections/entries/not_done_reasons.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/steps/step_rules.h"
#include "app/screens/inspections/steps/step_widgets.h"
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <glibmm/main.h>
#include <gtkmm.h>

namespace quillory {

namespace {

using Weak = std::weak_ptr<InspectionController>;

// This text and the next one each explain one of the conditions that keep "Sign off" insensitive
// in render().
constexpr const char* kWaitingText =
    "Some captures are still on this device. Sign off is available once they have uploaded, or once you discard them.";
constexpr const char* kAudioText = "Audio is still being delivered or transcribed. Sign off is available once it has arrived.";

// Takes the weak pointer by value, so the coroutine frame owns its copy and does not depend on the
// lambda that started it. If the controller is gone by then, it finishes without acting; otherwise
// the locked pointer keeps it alive until act() is done.
engine::Future<void> signOffStep(Weak weak) {
    if (auto c = weak.lock()) co_await c->act("sign_off");
}

// The four figures, in four columns from 560 wide and two below.
class FinishTiles : public Gtk::Grid {
public:
    FinishTiles() {
        set_name("finish_tiles");
        set_column_homogeneous(true);
        set_row_spacing(12);
        set_column_spacing(12);
    }
    // The idle handler captures this, so a pending one must be dropped before the object goes.
    ~FinishTiles() override { relayout_.disconnect(); }

    void setFigures(const FinishFigures& figures) {
        // get_children() returns a separate vector, so deleting while walking it is sound. The
        // pointers in tiles_ are stale from here until the clear below.
        for (Gtk::Widget* child : get_children()) delete child;
        tiles_.clear();
        const struct {
            const char* icon;
            std::size_t value;
            const char* caption;
        } stats[] = {{"style", figures.sections, "Sections"},
                     {"photo_camera", figures.photos, "Photos"},
                     {"mic", figures.clips, "Voice clips"},
                     {"water_drop", figures.readings, "Readings"}};
        for (const auto& stat : stats) {
            auto* panel = Gtk::make_managed<InspectionPanel>();
            panel->set_name(std::string("finish_stat_") + stat.caption);
            panel->set_hexpand(true);
            panel->content().pack_start(
                *Gtk::make_managed<InspectionStat>(stat.icon, std::to_string(stat.value), stat.caption), false, false);
            // The order of stats is also the cell order that place() uses.
            tiles_.push_back(panel);
        }
        place();
        show_all_children();
    }
    int columns() const { return columns_; }

protected:
    // Switches between the column counts after a resize. Going from 600 to 500 wide gives wanted =
    // 2 against columns_ = 4 and queues one idle call; further allocations return early while that
    // call is pending.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::Grid::on_size_allocate(allocation);
        const int wanted = finishTileColumns(allocation.get_width());
        if (wanted == columns_ || relayout_.connected()) return;
        // Not inside an allocation: the new columns come in the next turn.
        relayout_ = Glib::signal_idle().connect([this] {
            // The width is read again because it may have changed since the call was queued. Back
            // at 600 wide, now equals columns_ and nothing moves.
            const int now = finishTileColumns(get_allocated_width());
            if (now != columns_) {
                columns_ = now;
                place();
            }
            // False makes this a one-time call, which lets a later resize queue another.
            return false;
        });
    }

private:
    // Detaches every tile before attaching any, since GTK does not accept a child that still has a
    // parent.
    void place() {
        for (Gtk::Widget* tile : tiles_) {
            if (tile->get_parent()) remove(*tile);
        }
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            // Fills row by row: tile 2 lands at column 2, row 0 with four columns, and at column
            // 0, row 1 with two.
            attach(*tiles_[i], static_cast<int>(i) % columns_, static_cast<int>(i) / columns_);
        }
    }

    std::vector<Gtk::Widget*> tiles_;
    int columns_ = 4;
    sigc::connection relayout_;
};

}  // namespace

// One list row together with what it was last filled with. The raw pointers refer to child
// widgets, so fillRow() resets them whenever it deletes the children.
struct FinishView::Row : public StepColumn {
    Row() : StepColumn(6) {}
    std::string key;
    // The signatureOf() value at the last fill; updateRow() fills the row again when the current
    // value differs.
    std::string signature;
    // Disabled while the session is busy.
    std::vector<Gtk::Widget*> controls;
    FinishTiles* tiles = nullptr;
    // Set only on the row of an open suggestion. It is enabled through its own setEnabled(), so it
    // is not among the controls.
    NotDoneReasons* reasons = nullptr;
    // A leftover's row: its label, the entry its chips act on, and the sections they were made for.
    Gtk::Label* label = nullptr;
    std::string entryId;
    std::string chipsFor;
};

namespace {

// The colon matters: it keeps the "leftovers" header row from being taken for an entry's row.
bool isLeftoverKey(const std::string& key) { return key.rfind("leftover:", 0) == 0; }

}  // namespace

FinishView::FinishView(engine::Ref ref, FinishViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)),
      figures_(std::make_unique<FinishFigures>()) {
    set_name("finish_view");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("finish_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The callbacks index keys_, so keys_ must already match whatever rows the list has been
    // given.
    list_ = Gtk::manage(new engine::ui::VirtualList(
        View::ref(), [this](std::size_t index) { return buildRow(index); },
        {.estimatedRowHeight = 72, .margin = 240, .keptRows = 4}));
    list_->set_name("finish_list");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateRow(widget, index); });
    // A leftover's row that leaves (refiled, deleted, scrolled away) shows the next leftover:
    // the same chips, another label, so nothing is torn down and built again.
    list_->setRecycler([this](Gtk::Widget& widget, std::size_t index) {
        auto* row = dynamic_cast<Row*>(&widget);
        // Only a leftover row whose chips were made for the current sections may be reused for
        // another leftover. Any other pairing is refused, because the row would need different
        // widgets.
        if (!row || !isLeftoverKey(row->key) || !isLeftoverKey(keys_.at(index)) || row->chipsFor != sectionsSignature_) {
            return false;
        }
        fillRow(*row, index);
        return true;
    });
    scroller->add(*list_);
    pack_start(*scroller, true, true);

    // The footer is packed beside the scroller, not inside it, so both buttons stay in view
    // however long the list is.
    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    footer->set_name("finish_footer");
    footer->set_border_width(12);
    keepGoing_ = stepButton("finish_keep_going", "Keep going", StepButtonWeight::text);
    footer->pack_start(*keepGoing_, false, false);
    signOff_ = stepButton("finish_sign_off", "Sign off", StepButtonWeight::filled, "verified");
    footer->pack_end(*signOff_, false, false);
    pack_start(*footer, false, false);
    keepGoing_->signal_clicked().connect([this] {
        if (inputs_.onDone) inputs_.onDone();
    });
    signOff_->signal_clicked().connect([this] { spawn(signOff()); });
    show_all_children();
}

// Defined here because the header only declares FinishFigures, and unique_ptr needs the complete
// type to delete it.
FinishView::~FinishView() = default;

std::shared_ptr<InspectionController> FinishView::controller() const {
    return read(inspectionProvider(inputs_.target).notifier());
}

void FinishView::onMount() {
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) {
        // Stored before the nested listen below, whose immediate callback may call render() and
        // needs the new session.
        session_ = session;
        // The uploads are looked up by record id, which is known only once a record has arrived.
        // Remembering the id keeps each later session change from adding another listener for the
        // same record.
        if (session.record && watchedRecord_ != session.record->id) {
            watchedRecord_ = session.record->id;
            listen(inspectionWaitingUploadsProvider(*watchedRecord_), [this](const std::vector<QueuedUpload>& rows) {
                // Only the change between some and none matters here, so going from three waiting
                // uploads to two draws nothing again.
                if (waiting_ == !rows.empty()) return;
                waiting_ = !rows.empty();
                render();
            }, {.fireImmediately = true});
        }
        render();
    }, {.fireImmediately = true});
}

bool FinishView::busy() const { return session_ && session_->busy; }

// Derives everything the rows read, then updates the list. The figures, sectionsSignature_ and
// keys_ must all be current before setRows(), because buildRow(), updateRow() and the recycler
// read them.
void FinishView::render() {
    if (!session_ || !session_->record) return;
    *figures_ = finishFigures(*session_->record);
    sectionsSignature_.clear();
    // Covers id, title and order, so adding, renaming or moving an active section changes the
    // signature and leads to new chips. The separators keep the parts apart: id "a" with title
    // "bc" differs from "ab" with "c".
    for (const auto& section : session_->record->activeSections()) sectionsSignature_ += section.id + '\x1e' + section.title + '\x1f';
    std::vector<std::string> keys{"heading", "tiles"};
    if (!figures_->leftovers.empty()) {
        keys.push_back("leftovers");
        // The prefix tells the two kinds of row apart, so an entry that is both a leftover and an
        // open suggestion gets two distinct keys.
        for (const vondi::RecordEntry* entry : figures_->leftovers) keys.push_back("leftover:" + entry->id);
    }
    if (!figures_->openSuggestions.empty()) {
        keys.push_back("open");
        for (const vondi::RecordEntry* entry : figures_->openSuggestions) keys.push_back("open:" + entry->id);
    }
    if (waiting_) keys.push_back("waiting");
    if (figures_->audioInFlight) keys.push_back("audio");
    keys_ = keys;
    list_->setRows(keys);
    keepGoing_->set_sensitive(!busy());
    // Leftovers and open suggestions do not hold back sign-off; only a busy session, audio in
    // flight or waiting uploads do.
    signOff_->set_sensitive(!busy() && !figures_->audioInFlight && !waiting_);
}

// Cuts at the first colon, so "leftover:a:b" gives the id "a:b" and a key without a colon gives
// null. The pointer refers into session_ and must not be kept past the next session change.
const vondi::RecordEntry* FinishView::entryOfKey(const std::string& key) const {
    const auto colon = key.find(':');
    if (colon == std::string::npos || !session_ || !session_->record) return nullptr;
    return session_->record->entryById(std::string_view(key).substr(colon + 1));
}

// Sums up what the row at index shows, for comparison with the value stored in the row. With 3
// sections, 5 photos, 1 clip and 2 readings the tiles give "3,5,1,2". Rows with fixed text fall
// through to their own key and so never look changed.
std::string FinishView::signatureOf(std::size_t index) const {
    const std::string& key = keys_.at(index);
    if (key == "heading") return finishHeading(figures_->sections) + '\x1f' + finishSummary(*figures_);
    if (key == "tiles") {
        return std::to_string(figures_->sections) + ',' + std::to_string(figures_->photos) + ',' +
               std::to_string(figures_->clips) + ',' + std::to_string(figures_->readings);
    }
    if (key == "open") return notDoneTitle(figures_->openSuggestions.size());
    const vondi::RecordEntry* entry = entryOfKey(key);
    if (!entry) return key;
    // Leftover rows also carry a chip per section, so a change of sections has to change their
    // signature too.
    if (key.rfind("leftover:", 0) == 0) return finishRowSignature(*entry) + '\x1d' + sectionsSignature_;
    return finishRowSignature(*entry);
}

Gtk::Widget* FinishView::buildRow(std::size_t index) {
    auto* row = Gtk::make_managed<Row>();
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(6);
    row->set_margin_bottom(6);
    fillRow(*row, index);
    return row;
}

void FinishView::updateRow(Gtk::Widget& widget, std::size_t index) {
    auto* row = dynamic_cast<Row*>(&widget);
    if (!row) return;
    if (row->key != keys_.at(index) || row->signature != signatureOf(index)) {
        fillRow(*row, index);
        return;
    }
    // Busy is not part of the signature, so a row that is otherwise unchanged gets its sensitivity
    // here.
    for (Gtk::Widget* control : row->controls) control->set_sensitive(!busy());
    if (row->reasons) row->reasons->setEnabled(!busy());
}

// Fills a new, changed or recycled row. A leftover row going to a leftover under the same sections
// keeps its widgets; every other case deletes the children and builds them again from the key.
void FinishView::fillRow(Row& row, std::size_t index) {
    const std::string& next = keys_.at(index);
    if (row.label && isLeftoverKey(row.key) && isLeftoverKey(next) && row.chipsFor == sectionsSignature_) {
        if (const vondi::RecordEntry* entry = entryOfKey(next)) {
            // Another leftover under the same sections: only its label and entry change.
            row.key = next;
            row.signature = signatureOf(index);
            row.set_name("finish_row_" + next);
            row.entryId = entry->id;
            const std::string label = finishEntryLabel(*entry);
            if (row.label->get_text() != label) row.label->set_text(label);
            for (Gtk::Widget* control : row.controls) control->set_sensitive(!busy());
            return;
        }
    }
    // From here the row is rebuilt. The pointers below are cleared together with the children, so
    // no later update can reach a deleted widget.
    for (Gtk::Widget* child : row.get_children()) delete child;
    row.controls.clear();
    row.tiles = nullptr;
    row.reasons = nullptr;
    row.label = nullptr;
    row.entryId.clear();
    row.chipsFor.clear();
    row.key = next;
    row.signature = signatureOf(index);
    const std::string& key = row.key;
    row.set_name("finish_row_" + key);
    if (key == "heading") {
        auto* heading = stepLabel(finishHeading(figures_->sections), "finish_heading");
        heading->get_style_context()->add_class("title-2");
        row.pack_start(*heading, false, false);
        row.pack_start(*stepLabel(finishSummary(*figures_), "finish_summary"), false, false);
    } else if (key == "tiles") {
        row.tiles = Gtk::make_managed<FinishTiles>();
        row.tiles->setFigures(*figures_);
        row.pack_start(*row.tiles, false, false);
    } else if (key == "leftovers" || key == "open") {
        const bool leftovers = key == "leftovers";
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        header->set_margin_top(10);
        header->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon(leftovers ? "inbox" : "pending_actions", 20))),
                           false, false);
        auto* title = stepLabel(leftovers ? std::string("Needs a section") : notDoneTitle(figures_->openSuggestions.size()),
                                leftovers ? "finish_leftovers_title" : "finish_open_title", false);
        title->get_style_context()->add_class("heading");
        header->pack_start(*title, true, true);
        row.pack_start(*header, false, false);
    } else if (key == "waiting" || key == "audio") {
        row.pack_start(*stepLabel(key == "waiting" ? kWaitingText : kAudioText, "finish_" + key + "_text"), false, false);
    } else if (const vondi::RecordEntry* entry = entryOfKey(key)) {
        auto* panel = Gtk::make_managed<InspectionPanel>();
        panel->set_name("finish_entry");
        Gtk::Label* label = stepLabel(finishEntryLabel(*entry), "finish_entry_label");
        panel->content().pack_start(*label, false, false);
        const std::string entryId = entry->id;
        if (isLeftoverKey(key)) {
            row.label = label;
            row.entryId = entryId;
            row.chipsFor = sectionsSignature_;
            // The handlers read the entry id from the row at click time, because a recycled row
            // keeps its chips while entryId moves on to another leftover. The chips are children
            // of the row, so they do not outlive it.
            Row* owner = &row;
            auto* chips = Gtk::make_managed<Gtk::FlowBox>();
            chips->set_selection_mode(Gtk::SELECTION_NONE);
            chips->set_homogeneous(false);
            chips->set_max_children_per_line(8);
            chips->set_column_spacing(6);
            chips->set_row_spacing(6);
            for (const vondi::RecordSection& section : session_->record->activeSections()) {
                auto* chip = stepButton("finish_refile_" + section.id, section.title, StepButtonWeight::tonal, "arrow_forward");
                chip->signal_clicked().connect([this, owner, id = section.id] { spawn(refile(owner->entryId, id)); });
                row.controls.push_back(chip);
                chips->add(*chip);
            }
            auto* remove = stepButton("finish_delete", "Delete", StepButtonWeight::tonal, "delete");
            remove->signal_clicked().connect([this, owner] { spawn(this->remove(owner->entryId)); });
            row.controls.push_back(remove);
            chips->add(*remove);
            panel->content().pack_start(*chips, false, false);
        } else {
            // Here the id can be captured by value: a row of this kind is never switched to
            // another entry without being rebuilt.
            row.reasons = Gtk::make_managed<NotDoneReasons>(
                [this, entryId](std::string reason) { spawn(markNotDone(entryId, std::move(reason))); }, !busy());
            panel->content().pack_start(*row.reasons, false, false);
        }
        row.pack_start(*panel, false, false);
    }
    // Covers the section chips and "Delete"; the reasons widget was given its enabled state when
    // it was made.
    for (Gtk::Widget* control : row.controls) {
        // Flat chips: a list of hundreds of them paints each frame without shadows or gradients.
        vondi::setSharedStylesheet(*control, "finish-chip",
                                   "button { box-shadow: none; background-image: none; text-shadow: none; }");
        control->set_sensitive(!busy());
    }
    row.show_all_children();
}

// Takes ids by value, since the coroutine may outlive the caller's strings, and looks both up in
// the session as it is now. If the entry or the section is no longer there, nothing is sent.
engine::Future<void> FinishView::refile(std::string entryId, std::string sectionId) {
    if (!session_ || !session_->record) co_return;
    const vondi::RecordEntry* entry = session_->record->entryById(entryId);
    const vondi::RecordSection* section = session_->record->sectionById(sectionId);
    if (!entry || !section) co_return;
    co_await controller()->refileEntry(*entry, *section);
}

engine::Future<void> FinishView::remove(std::string entryId) {
    if (!session_ || !session_->record) co_return;
    const vondi::RecordEntry* entry = session_->record->entryById(entryId);
    if (!entry) co_return;
    co_await controller()->deleteEntry(*entry);
}

// Settles an open suggestion with the chosen reason; an entry that has left the record is skipped,
// as in refile() and remove().
engine::Future<void> FinishView::markNotDone(std::string entryId, std::string reason) {
    if (!session_ || !session_->record) co_return;
    const vondi::RecordEntry* entry = session_->record->entryById(entryId);
    if (!entry) co_return;
    co_await controller()->markNotDone(*entry, std::move(reason));
}

engine::Future<void> FinishView::signOff() {
    auto c = controller();
    Weak weak = c;
    // The lambda holds only a weak pointer, so the step handed to the controller does not keep
    // that controller alive.
    const bool ok = co_await c->perform([weak] { return signOffStep(weak); });
    // The view's scopes may have ended during the wait, so that is checked before onDone. A failed
    // sign-off leaves the step open.
    if (ok && !scopes().ended() && inputs_.onDone) inputs_.onDone();
}

}  // namespace quillory
