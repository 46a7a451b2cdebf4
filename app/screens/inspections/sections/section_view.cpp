// The section view's list: which rows show, what each is drawn from, and
// bringing them up to date in place when the record or the voice capture moves.
#include "app/screens/inspections/sections/section_view.h"

#include "app/screens/inspections/entries/entry_card.h"

#include "app/screens/inspections/inspection_readable_width.h"
#include "app/screens/inspections/sections/room_gaps_guide.h"
#include "app/screens/inspections/sections/section_view_rules.h"
#include "app/screens/inspections/uploads/section_waiting_captures.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

using vondi::InspectionRecord;
using vondi::RecordEntry;

namespace {

// Turns each inspection session into a plan of rows and keeps the built widgets in step with it,
// drawing a row again only when the signature of what it shows has changed. A new session, theme
// or composer leads to relist, which plans the rows and, if their keys are unchanged, passes the
// built ones to update; a stale row is then emptied and refilled by fill. Both paths read the same
// record, entries and row plan, so these must be current first. Changes started from a row's own
// button wait in relistSoon, because a refill deletes that button.
constexpr int kSectionViewMaxWidth = 760;

// The leading digit keeps a missing text apart from an empty one: none gives "0", an empty text
// gives "1" and the text "0" gives "10".
std::string opt(const std::optional<std::string>& text) { return text ? "1" + *text : "0"; }
std::string opt(const std::optional<double>& value) { return value ? "1" + std::to_string(*value) : "0"; }

// What an observation's card is drawn from.
std::string entrySignature(const RecordEntry& entry) {
    // Without the control character between fields, label "a" with text "b1c" would read the same
    // as label "a1b" with text "c": both "1a1b1c". A field the card shows has to be part of this,
    // or a change to it alone leaves the old card standing.
    std::string out = entry.id + '\x1f' + opt(entry.label) + '\x1f' + opt(entry.text) + '\x1f' + opt(entry.unit) +
                      '\x1f' + opt(entry.choice) + '\x1f' + opt(entry.notDoneReason) + '\x1f' + opt(entry.value) +
                      '\x1f' + opt(entry.referenceValue) + '\x1f' + opt(entry.updatedAt) + '\x1f' +
                      (entry.kind ? std::to_string(int(*entry.kind)) : "-") +
                      (entry.status ? std::to_string(int(*entry.status)) : "-") + (entry.suggested ? "s" : "") +
                      (entry.audioPending ? "a" : "");
    for (const auto& image : entry.images) {
        if (image) out += "|i" + image->id;
    }
    for (const auto& clip : entry.audio) {
        if (!clip) continue;
        // A card is drawn again when a clip's status moves or its first transcript arrives.
        out += "|c" + clip->id + (clip->status ? std::to_string(int(*clip->status)) : "-") +
               (clip->transcriptJson ? "t" : "");
    }
    return out;
}

// Undoes the nesting made in build, where the row is a bin around the holder box. Another shape
// gives null, which the callers take as nothing to update.
Gtk::Box* holderOf(Gtk::Widget& row) {
    auto* bin = dynamic_cast<Gtk::Bin*>(&row);
    return bin ? dynamic_cast<Gtk::Box*>(bin->get_child()) : nullptr;
}

// A button of the tools row, which wraps each in a flow box child.
Gtk::Widget* sectionToolButton(Gtk::Box& holder, const char* name) {
    // Walks from the holder to the flow box, then to its wrappers, and looks at the button inside
    // each. A button the tools row left out gives null.
    for (Gtk::Widget* row : holder.get_children()) {
        auto* flow = dynamic_cast<Gtk::Container*>(row);
        if (!flow) continue;
        for (Gtk::Widget* cell : flow->get_children()) {
            auto* bin = dynamic_cast<Gtk::Bin*>(cell);
            Gtk::Widget* button = bin ? bin->get_child() : nullptr;
            if (button && button->get_name() == name) return button;
        }
    }
    return nullptr;
}

}  // namespace

// Sets up the scroller and an empty list; rows come once onMount hears a session. The list takes
// this->ref() because the ref parameter has already been moved into the base class.
SectionView::SectionView(engine::Ref ref, SectionViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)),
      guide_(std::make_shared<RoomGuideState>()) {
    set_name("section_view");
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_name("section-view-scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_ = Gtk::make_managed<engine::ui::VirtualList>(
        this->ref(), [this](std::size_t index) { return build(index); },
        engine::ui::VirtualListSettings{.estimatedRowHeight = 120, .margin = 400});
    list_->set_name("section-view-list");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { update(widget, index); });
    // A signature describes content standing in a widget, so it goes when the list drops that row.
    list_->onRowDropped([this](const engine::ui::RowKey& key, Gtk::Widget&) { drawn_.erase(key.text()); });
    scroller_->add(*list_);
    if (Gtk::Scrollbar* bar = scroller_->get_vscrollbar()) bar->set_name("section-view-scrollbar");
    pack_start(*scroller_, true, true);
    scroller_->show_all();
}

// Defined here because the header only forward declares DocThemeFollow, and the unique_ptr needs
// the complete type to delete it.
SectionView::~SectionView() = default;

std::shared_ptr<InspectionController> SectionView::controller() const {
    return read(inspectionProvider(inputs_.target).notifier());
}

// The theme follower is made only once, even if the view is mounted again. The session listener
// fires at once, so the list fills without waiting for a change.
void SectionView::onMount() {
    if (!follow_) {
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
            theme_ = &theme;
            // Every row is drawn again in the new colours.
            drawn_.clear();
            relist();
        });
    }
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) { showSession(session); },
           {.fireImmediately = true});
}

// The busy flag has to be set before relist, which brings the "What's missing?" button in line
// with it.
void SectionView::showSession(const InspectionSession& session) {
    record_ = session.record;
    busy_ = session.busy;
    relist();
}

void SectionView::setCaptureActions(EntryCaptureActions actions) {
    // Compared before the new actions replace the old ones, after which the old flag is gone.
    const bool flipped = actions.recording != inputs_.captureActions.recording;
    std::vector<std::string> named;
    // Copies both ids out before the assignment below. When recording moves from entry a to entry
    // b, a has to lose its mark and b gain it, while c is left alone.
    for (const auto* id : {&inputs_.captureActions.recordingEntryId, &actions.recordingEntryId}) {
        if (*id) named.push_back(**id);
    }
    inputs_.captureActions = std::move(actions);
    // Only what reads the voice capture: the built cards take it in place (a start or stop of
    // recording frees or holds every card's buttons; otherwise only the cards recorded into
    // change), and the guide's step is drawn again.
    for (const SectionRowPlan& row : rows_) {
        if (row.kind != SectionRowKind::entry) continue;
        if (!flipped && std::find(named.begin(), named.end(), row.entryId) == named.end()) continue;
        Gtk::Widget* widget = list_->widgetFor(sectionRowKey(row));
        // A row that is not built needs nothing now: it reads the new actions from inputs_ when it
        // is.
        if (!widget) continue;
        Gtk::Box* holder = holderOf(*widget);
        const std::vector<Gtk::Widget*> children = holder ? holder->get_children() : std::vector<Gtk::Widget*>{};
        auto* card = children.empty() ? nullptr : dynamic_cast<EntryCard*>(children.front());
        if (!card) continue;
        for (const RecordEntry& entry : entries_) {
            if (entry.id == row.entryId) card->update(entryCardInputs(entry, row.last));
        }
    }
    Gtk::Widget* guide = list_->widgetFor("guide");
    const std::optional<std::size_t> index = list_->indexOf("guide");
    if (guide && index && *index < rows_.size()) update(*guide, *index);
}

void SectionView::setInlineCapture(std::function<Gtk::Widget*()> build, std::string token) {
    // An equal token keeps the standing composer, and the new builder is dropped. The presence
    // test is needed too: taking the builder away under the same token still has to remove the
    // row.
    if (token == composerToken_ && static_cast<bool>(build) == static_cast<bool>(inputs_.inlineCapture)) return;
    inputs_.inlineCapture = std::move(build);
    composerToken_ = std::move(token);
    relist();
}

// Asking for the state it is already in returns early, so an open guide keeps the gaps it has
// loaded.
void SectionView::openGuide(bool open) {
    if (guideOpen_ == open) return;
    guideOpen_ = open;
    // A new opening loads the gaps again.
    guide_ = std::make_shared<RoomGuideState>();
    relistSoon();
}

void SectionView::relist() {
    // The row builders dereference theme_, so it is looked up here if the follower has not
    // supplied one yet.
    if (!theme_) theme_ = &vondi::appThemeOf(*this);
    if (!record_) {
        rows_.clear();
        entries_.clear();
        list_->setRows(std::vector<std::string>{});
        return;
    }
    const InspectionRecord& record = *record_;
    const vondi::RecordSection* section = sectionViewSection(record, inputs_.sectionId);
    // Filled before the rows are planned, since the plan is made from these entries. The tools,
    // hidden and entry rows read them again when drawn.
    entries_ = sectionViewEntries(record, inputs_.sectionId, inputs_.focusEntryId);
    const SectionViewFacts facts{.sectionShown = section != nullptr,
                                 .editable = sectionViewEditable(record, inputs_.sectionId),
                                 .focus = inputs_.focusEntryId.has_value(),
                                 .guideOpen = guideOpen_,
                                 .composer = static_cast<bool>(inputs_.inlineCapture),
                                 .hidden = sectionContentHidden(record, section, shownSensitiveId_)};
    rows_ = sectionViewRows(facts, entries_);
    std::vector<std::string> keys;
    keys.reserve(rows_.size());
    for (const SectionRowPlan& row : rows_) keys.push_back(sectionRowKey(row));
    // The same rows (a busy flip, a record that changed none of them): the built ones are
    // brought up to date in place. Set again, the list would lay itself out and, through its
    // scrollbar, the whole screen; it does so only when a row was built again.
    const std::vector<engine::ui::RowKey>& shown = list_->keys();
    // The sizes are compared first because std::equal reads as many shown keys as there are new
    // ones.
    if (shown.size() == keys.size() && std::equal(keys.begin(), keys.end(), shown.begin(),
                                                  [](const std::string& key, const engine::ui::RowKey& row) {
                                                      return row.text() == key;
                                                  })) {
        // Cleared before the pass, as an earlier build or refill may have raised it; left set, the
        // early return below would not be taken.
        refilled_ = false;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (Gtk::Widget* widget = list_->widgetFor(shown[i])) update(*widget, i);
        }
        if (!refilled_) return;
    }
    list_->setRows(keys);
}

// The widget is trackable, so an idle call still waiting when the view is destroyed does nothing.
void SectionView::relistSoon() { Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SectionView::relist)); }

// Makes the row as a width limiter around a holder box. Later updates replace only what is inside
// the holder, so the outer widget the list knows stays the same.
Gtk::Widget* SectionView::build(std::size_t index) {
    auto* readable = Gtk::make_managed<InspectionReadableWidth>(kSectionViewMaxWidth);
    auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    holder->set_margin_start(16);
    holder->set_margin_end(16);
    readable->add(*holder);
    fill(*holder, rows_.at(index));
    readable->show_all();
    return readable;
}

// The index has to refer to the current rows_. A row with no recorded signature, as after a theme
// change, counts as stale and is refilled.
void SectionView::update(Gtk::Widget& widget, std::size_t index) {
    const SectionRowPlan& row = rows_.at(index);
    Gtk::Box* holder = holderOf(widget);
    if (!holder) return;
    if (row.kind == SectionRowKind::waiting && record_) {
        // The card follows the uploads itself; it is handed the record as it changes.
        for (Gtk::Widget* child : holder->get_children()) {
            if (auto* waiting = dynamic_cast<SectionWaitingCaptures*>(child)) waiting->setRecord(*record_);
        }
    }
    auto at = drawn_.find(sectionRowKey(row));
    if (at != drawn_.end() && at->second == signatureOf(row)) {
        // A write in flight only disables "What's missing?": built again, the row would lay the list out.
        if (row.kind == SectionRowKind::tools) {
            // Being equal means out of step: a button that is sensitive (true) while a write runs
            // (true) has to be disabled, and one that is insensitive (false) when idle (false) has
            // to be enabled.
            if (Gtk::Widget* missing = sectionToolButton(*holder, "section-view-whats-missing");
                missing && missing->get_sensitive() == busy_) {
                missing->set_sensitive(!busy_);
            }
        }
        return;
    }
    fill(*holder, row);
    holder->show_all();
}

void SectionView::fill(Gtk::Box& holder, const SectionRowPlan& row) {
    refilled_ = true;
    // get_children returns its own vector, so children can be deleted while it is walked. Deleting
    // a child also takes it out of the holder.
    for (Gtk::Widget* child : holder.get_children()) delete child;
    // Recorded even if buildRow gives nothing, so an empty row is not tried again until its
    // signature changes.
    drawn_[sectionRowKey(row)] = signatureOf(row);
    if (Gtk::Widget* content = buildRow(row)) holder.pack_start(*content, false, false);
}

// Has to cover what the row's builder reads, except for changes that reach the widget another way,
// such as busy_ for the tools, the record for the waiting captures and the capture actions for
// entry cards.
std::string SectionView::signatureOf(const SectionRowPlan& row) const {
    if (!record_) return "";
    const InspectionRecord& record = *record_;
    const EntryCaptureActions& actions = inputs_.captureActions;
    switch (row.kind) {
        case SectionRowKind::header: {
            // The title being typed is not included, so a keystroke leaves the field standing;
            // entering or leaving the edit changes the "t".
            const SectionHeaderTexts texts = sectionHeaderTexts(record, inputs_.sectionId);
            return texts.label + '\x1f' + texts.title + '\x1f' + texts.status + (texts.sensitive ? "s" : "") +
                   (sectionViewEditable(record, inputs_.sectionId) ? "e" : "") + (editingTitle_ ? "t" : "");
        }
        case SectionRowKind::tools: {
            const SectionTools tools =
                sectionTools(sectionViewSection(record, inputs_.sectionId) != nullptr,
                             sectionViewEditable(record, inputs_.sectionId), entries_.size(),
                             inputs_.focusEntryId.has_value(), guideOpen_);
            return std::string(tools.whatsMissing ? "m" : "") + (tools.showAll ? "a" : "");
        }
        // The guide follows the session itself; the voice capture is handed to it.
        case SectionRowKind::guide:
            // Recording into entry "e7" gives "Re7", and no recording with no entry gives an empty
            // signature.
            return std::string(actions.recording ? "R" : "") + actions.recordingEntryId.value_or("");
        case SectionRowKind::composer: return "composer" + composerToken_;
        // The hidden card shows no more of the entries than their count.
        case SectionRowKind::hidden: return std::to_string(entries_.size());
        case SectionRowKind::entry: {
            for (const RecordEntry& entry : entries_) {
                if (entry.id != row.entryId) continue;
                return entrySignature(entry) + (row.last ? "L" : "");
            }
            return "";
        }
        case SectionRowKind::waiting:
            return sectionContentHidden(record, sectionViewSection(record, inputs_.sectionId), shownSensitiveId_)
                       ? "compact"
                       : "full";
        case SectionRowKind::empty: return inputs_.sectionId ? "section" : "unfiled";
        case SectionRowKind::navigation: {
            // Needs a section id, so this row must not be planned for the entries without a
            // section.
            const SectionFlow flow = sectionFlow(record, *inputs_.sectionId);
            // The middle separator tells the two directions apart: a lone previous section ends
            // with it, a lone next section starts with it.
            return (flow.previous ? flow.previous->id + '\x1f' + flow.previous->title : std::string()) + '\x1e' +
                   (flow.next ? flow.next->id + '\x1f' + flow.next->title : std::string()) +
                   (flow.finish ? "f" : "");
        }
    }
    return "";
}

// A null result leaves the row's holder empty, for example when an entry row's id is no longer
// among the entries.
Gtk::Widget* SectionView::buildRow(const SectionRowPlan& row) {
    if (!record_) return nullptr;
    switch (row.kind) {
        case SectionRowKind::header: return buildHeader();
        case SectionRowKind::tools: return buildTools();
        case SectionRowKind::guide: return buildGuide();
        case SectionRowKind::composer: return inputs_.inlineCapture ? inputs_.inlineCapture() : nullptr;
        case SectionRowKind::hidden: return buildHidden();
        case SectionRowKind::entry:
            for (const RecordEntry& entry : entries_) {
                if (entry.id == row.entryId) {
                    // Counts cards made here, not those setCaptureActions updates in place.
                    ++cardRenders_;
                    return buildEntry(entry, row.last);
                }
            }
            return nullptr;
        case SectionRowKind::waiting: return buildWaiting();
        case SectionRowKind::empty: return buildEmpty();
        case SectionRowKind::navigation: return buildNavigation();
    }
    return nullptr;
}

}  // namespace quillory
