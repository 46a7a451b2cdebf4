/*
 * Draws one visit's section list and carries out the edits made in it. Session, recording and
 * theme changes lead to render(), which derives the active sections and their progress once for
 * the part renderers; these compare a key, a shown value or a row's place with what stands there
 * and leave unchanged widgets alone. Edits go the other way: a row reports its section's id, the
 * section is looked up in the current record, and an operation on the controller changes the
 * record, whose next session comes back through show(). Selection belongs to the owner: select()
 * reports a wish, setSelected() draws the answer.
 */
#include "app/screens/inspections/sections/section_list.h"

#include "app/screens/inspections/sections/inspection_section_ops.h"
#include "app/screens/inspections/sections/section_progress.h"
#include "app/screens/inspections/sections/section_row.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/ui/bottom_sheet.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

using vondi::InspectionRecord;
using vondi::RecordSection;

namespace {

// Deletes the children, so a caller that keeps pointers to them, such as insuredSwitch_ or
// addField_, has to clear those as well. get_children() returns a separate vector, so deleting
// does not disturb the loop.
void clearRows(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) delete child;
}

Gtk::Widget* listIcon(const char* name, int size) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

// Markup is off so a title holding & or < shows as typed. Ellipsizing with a maximum width of one
// character keeps a long title from asking for width; the label gets its room from being packed to
// expand.
Gtk::Label* listLabel(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(1);
    return label;
}

// A flat button holding a tile: an icon, a title over an optional subtitle, and an optional trailing icon.
struct ListTile {
    Gtk::Button* button;
    vondi::DocBox* box;
    Gtk::Label* title;
    Gtk::Label* subtitle;
};

ListTile listTile(const char* name, const char* iconName, const std::string& title, const std::optional<std::string>& subtitle,
          const char* trailing = nullptr) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    auto* box = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->set_border_width(8);
    box->pack_start(*listIcon(iconName, 20), false, false);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->set_valign(Gtk::ALIGN_CENTER);
    Gtk::Label* titleLabel = listLabel(title, (std::string(name) + "-title").c_str());
    text->pack_start(*titleLabel, false, false);
    Gtk::Label* subtitleLabel = nullptr;
    if (subtitle) {
        subtitleLabel = listLabel(*subtitle, (std::string(name) + "-subtitle").c_str());
        text->pack_start(*subtitleLabel, false, false);
    }
    box->pack_start(*text, true, true);
    if (trailing) box->pack_end(*listIcon(trailing, 20), false, false);
    button->add(*box);
    return {button, box, titleLabel, subtitleLabel};
}

// A free function with parameters by value, so the coroutine keeps its own copies and does not
// depend on the lambda in setInsured() that starts it. The locked pointer keeps the controller
// alive across the wait; a controller already gone means nothing is sent.
engine::Future<void> markInsured(std::weak_ptr<InspectionController> weak, bool present) {
    if (auto c = weak.lock()) co_await c->act("insured_present", vondi::Json::object({{"insuredPresent", present}}));
}

// Trimming comes first so leading blank lines do not give an empty result: "\n\nRoof leak\nTwo
// rooms" is trimmed to "Roof leak\nTwo rooms", the line break is found at 9, and "Roof leak" is
// returned. Without a line break find() gives npos and the whole trimmed text is taken.
std::string firstLine(const std::string& text) {
    const std::string_view trimmed = vondi::trimWhitespace(text);
    return std::string(trimmed.substr(0, trimmed.find('\n')));
}

}  // namespace

SectionList::SectionList(engine::Ref ref, SectionListInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)), recording_(inputs_.recording) {
    set_name("section_list");
    set_border_width(8);
    pack_start(summary_, false, false);
    pack_start(unfiled_, false, false);
    pack_start(heading_, false, false);
    pack_start(rows_, false, false);
    pack_start(add_, false, false);
    rows_.set_name("section-rows");
    // Neither draws anything of its own: a row laid out again redraws itself (and a row that
    // moves, where it was and where it goes), not every row of the visit.
    set_redraw_on_allocate(false);
    rows_.set_redraw_on_allocate(false);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->set_margin_start(12);
    line->set_margin_end(12);
    line->set_margin_top(8);
    headingTitle_ = listLabel("SECTIONS", "section-heading");
    headingCount_ = listLabel("", "section-heading-count");
    headingCount_->set_xalign(1);
    headingCount_->set_ellipsize(Pango::ELLIPSIZE_NONE);
    headingCount_->set_max_width_chars(-1);
    line->pack_start(*headingTitle_, true, true);
    line->pack_end(*headingCount_, false, false);
    heading_.pack_start(*line, false, false);
    headingBar_ = Gtk::make_managed<Gtk::ProgressBar>();
    headingBar_->set_name("section-heading-progress");
    headingBar_->set_margin_start(12);
    headingBar_->set_margin_end(12);
    heading_.pack_start(*headingBar_, false, false);

    // show_all() passes over a widget marked no-show-all, so the line with its count is shown
    // first and marked afterwards; from then on renderHeading() decides whether the count and the
    // bar are seen.
    line->show_all();
    headingBar_->show();
    headingCount_->set_no_show_all(true);
    headingBar_->set_no_show_all(true);
    rows_.show();
    // The parts show by the list's own rule, whatever shows the page around it.
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&summary_, &unfiled_, &heading_, &rows_, &add_}) {
        part->set_no_show_all(true);
    }

    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        theme_ = &theme;
        // The keys say nothing of colours, so without these resets the parts would keep the
        // widgets styled by the old theme. The heading's labels are permanent and are restyled
        // here directly.
        summaryKey_.reset();
        unfiledKey_.reset();
        addKey_.reset();
        const auto& s = theme.colorScheme;
        vondi::setLabelTextStyle(*headingTitle_, theme.textTheme.labelSmall, s.onSurfaceVariant);
        vondi::setLabelTextStyle(*headingCount_, theme.textTheme.labelSmall, s.onSurfaceVariant);
        render();
    });
}

SectionList::~SectionList() = default;

std::shared_ptr<InspectionController> SectionList::controller() const {
    return read(inspectionProvider(inputs_.target).notifier());
}

void SectionList::onMount() {
    // Heard before the session, so recording_ is up to date when the first session is drawn. A
    // render() from here before that finds no record and hides the parts.
    listen(voiceRecordingProvider, [this](const VoiceRecordingState& voice) {
        const bool recording = voice.status == VoiceRecordingStatus::recording;
        if (recording == recording_) return;
        recording_ = recording;
        render();
    }, {.fireImmediately = true});
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) { show(session); },
           {.fireImmediately = true});
}

void SectionList::show(const InspectionSession& session) {
    heard_ = true;
    busy_ = session.busy;
    render();
}

// Gives a pointer into the provider's session, not a copy. A later session can replace what it
// points to, so code that waits looks the record up again or copies what it needs first.
const vondi::InspectionRecord* SectionList::record() const {
    if (!heard_) return nullptr;
    const InspectionSession& session = read(inspectionProvider(inputs_.target));
    return session.record ? &*session.record : nullptr;
}

// Draws the owner's choice and does not call onSelect, so an owner may call it from within
// onSelect. None stands for the unfiled observations.
void SectionList::setSelected(std::optional<std::string> id) {
    if (id == inputs_.selectedSectionId) return;
    inputs_.selectedSectionId = std::move(id);
    render();
}

bool SectionList::signedOff() const {
    const vondi::InspectionRecord* shown = record();
    return shown && shown->status == vondi::InspectionStatus::signedOff;
}
bool SectionList::editable() const { return record() && !signedOff() && !busy_; }

void SectionList::select(std::optional<std::string> id) {
    if (inputs_.onSelect) inputs_.onSelect(std::move(id));
}

void SectionList::render() {
    const vondi::InspectionRecord* record = this->record();
    const bool shown = record != nullptr;
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&summary_, &heading_, &rows_}) part->set_visible(shown);
    if (!shown) {
        unfiled_.hide();
        add_.hide();
    }
    if (!shown || !theme_) return;
    // Derived once a render: a visit can hold thousands of entries.
    active_ = record->activeSections();
    progress_ = progressBySection(*record);
    // The parts read active_ and progress_, so both are set before this point. renderRows() also
    // runs by itself between renders and then works from the values of the last one.
    renderSummary();
    renderUnfiled();
    renderHeading();
    renderRows();
    renderAdd();
}

void SectionList::renderSummary() {
    const vondi::InspectionRecord& shown = *record();
    const std::string briefing = firstLine(shown.briefing);
    // Holds what the part shows: "Roof leak", not signed off, insured present and not recording
    // give "Roof leak\n010". The briefing is a single line, so the line break divides it clearly
    // from the flags. busy_ is left out, so that an operation starting or ending changes the
    // switch's sensitivity and does not rebuild it.
    const std::string key = briefing + "\n" + std::to_string(signedOff()) + std::to_string(shown.insuredPresent) +
                            std::to_string(recording_);
    if (summaryKey_ == key) {
        if (insuredSwitch_) insuredSwitch_->set_sensitive(!busy_ && !recording_);
        return;
    }
    summaryKey_ = key;
    insuredSwitch_ = nullptr;
    clearRows(summary_);
    const auto& s = theme_->colorScheme;
    ListTile details = listTile("section-list-details", "info_outline", "Details",
                        briefing.empty() ? std::string("Name and briefing") : briefing);
    details.button->set_sensitive(!recording_);
    details.button->signal_clicked().connect([this] {
        if (inputs_.onDetails) inputs_.onDetails();
    });
    vondi::setLabelTextStyle(*details.title, theme_->textTheme.titleSmall, s.onSurface);
    vondi::setLabelTextStyle(*details.subtitle, theme_->textTheme.bodySmall, s.onSurfaceVariant);
    summary_.pack_start(*details.button, false, false);
    if (signedOff()) {
        ListTile locked = listTile("section-list-signed-off", "lock", "Signed off", std::nullopt);
        vondi::setLabelTextStyle(*locked.title, theme_->textTheme.titleSmall, s.onSurface);
        locked.button->set_sensitive(false);
        summary_.pack_start(*locked.button, false, false);
    } else {
        auto* line = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 12);
        line->set_border_width(8);
        line->set_margin_start(4);
        line->set_margin_end(4);
        Gtk::Widget* person = listIcon("person", 20);
        vondi::setDocInk(*person, shown.insuredPresent ? s.tertiary : s.onSurfaceVariant);
        line->pack_start(*person, false, false);
        Gtk::Label* label = listLabel("Insured present", "inspection-insured-label");
        vondi::setLabelTextStyle(*label, theme_->textTheme.titleSmall, s.onSurface);
        line->pack_start(*label, true, true);
        auto* toggle = Gtk::make_managed<Gtk::Switch>();
        toggle->set_name("inspection-insured-switch");
        toggle->set_valign(Gtk::ALIGN_CENTER);
        toggle->set_active(shown.insuredPresent);
        toggle->set_sensitive(!busy_ && !recording_);
        insuredSwitch_ = toggle;
        // Connected after set_active(), so building the switch sends nothing. The signal fires for
        // changes by code as well as by hand, and a value equal to the record's is ignored.
        toggle->property_active().signal_changed().connect([this, toggle] {
            const vondi::InspectionRecord* now = record();
            if (!now || toggle->get_active() == now->insuredPresent) return;
            spawn(setInsured(toggle->get_active()));
        });
        line->pack_end(*toggle, false, false);
        summary_.pack_start(*line, false, false);
    }
    // Called on the children because the part itself is marked no-show-all and would pass the call
    // over.
    for (Gtk::Widget* child : summary_.get_children()) child->show_all();
}

void SectionList::renderUnfiled() {
    const int unfiled = SectionProgress::of(*record(), std::nullopt).observations;
    const bool selected = !inputs_.selectedSectionId;
    // 12 unfiled, selected and not recording give "1210"; the last two digits are the flags, so
    // different states cannot share a key.
    const std::string key = std::to_string(unfiled) + std::to_string(selected) + std::to_string(recording_);
    // Set ahead of the key test: render() hides the part when the record goes away, and with an
    // unchanged key the return below would leave it hidden once the record is back.
    unfiled_.set_visible(unfiled > 0);
    if (unfiledKey_ == key) return;
    unfiledKey_ = key;
    clearRows(unfiled_);
    if (unfiled == 0) return;
    const auto& s = theme_->colorScheme;
    const std::string subtitle = unfiled == 1 ? "1 observation to move into a section"
                                              : std::to_string(unfiled) + " observations to move into sections";
    ListTile row = listTile("section-unfiled-row", "inbox", "Needs a section", subtitle, "chevron_right");
    row.box->setLook({.fill = s.errorContainer, .border = selected ? s.onErrorContainer : vondi::kTransparent,
                      .borderWidth = selected ? 2.0 : 0.0, .radius = vondi::AppShape::md});
    vondi::setLabelTextStyle(*row.title, theme_->textTheme.titleSmall, s.onErrorContainer);
    vondi::setLabelTextStyle(*row.subtitle, theme_->textTheme.bodySmall, s.onErrorContainer);
    for (Gtk::Widget* child : row.box->get_children()) {
        if (dynamic_cast<Gtk::Box*>(child) == nullptr) vondi::setDocInk(*child, s.onErrorContainer);
    }
    row.button->set_sensitive(!recording_);
    row.button->signal_clicked().connect([this] { select(std::nullopt); });
    unfiled_.pack_start(*row.button, false, false);
    for (Gtk::Widget* child : unfiled_.get_children()) child->show_all();
}

void SectionList::renderHeading() {
    const auto& active = active_;
    // Started: an active section with a live entry, which is one with an observation.
    const auto started = static_cast<std::size_t>(std::count_if(active.begin(), active.end(), [this](const RecordSection& s) {
        auto found = progress_.find(s.id);
        return found != progress_.end() && found->second.observations > 0;
    }));
    headingCount_->set_visible(!active.empty());
    headingBar_->set_visible(!active.empty());
    if (active.empty()) return;
    // Set again, the same count and fraction would still lay the heading out again.
    const std::pair<std::size_t, std::size_t> shown{started, active.size()};
    if (headingShown_ == shown) return;
    headingShown_ = shown;
    headingCount_->set_text(std::to_string(started) + " OF " + std::to_string(active.size()) + " STARTED");
    // Three of four give "3 OF 4 STARTED" and a fraction of 0.75. The return above keeps the
    // divisor from being zero.
    headingBar_->set_fraction(static_cast<double>(started) / static_cast<double>(active.size()));
}

namespace {

// New rows built at once: enough to fill the window; the rest come a frame at
// a time, so a visit of hundreds of sections shows its first rows at once.
constexpr int kRowsPerFrame = 12;
// An estimate for working out how many rows fill the window; no row is sized by it.
constexpr int kRowHeight = 56;

// A window 800 high gives 800 / 56 + 2 = 16 rows, two of them to spare. A list not yet in a
// window, or in one without a size (GTK reports 1 before the first allocation), gets 24.
int rowsAtOnce(Gtk::Widget& list) {
    Gtk::Widget* top = list.get_toplevel();
    const int height = top && top->get_is_toplevel() ? top->get_allocated_height() : 0;
    return height > 1 ? height / kRowHeight + 2 : 24;
}

}  // namespace

// Brings the row widgets in line with active_ by section id. A row whose section is still there
// keeps its widget and is taken out of the old map; what is left in that map after the loop is
// deleted.
void SectionList::renderRows() {
    const auto& active = active_;
    std::map<std::string, SectionRow*> kept;
    const std::map<std::string, SectionProgress>& progress = progress_;
    const int count = static_cast<int>(active.size());
    // Budgets new rows, not updated ones. With 40 sections and a window 800 high the passes leave
    // 16, 28 and then 40 rows.
    int budget = rowById_.empty() ? rowsAtOnce(*this) : kRowsPerFrame;
    bool deferred = false;
    int placed = 0;
    // The rows' order as it stands, read once: asking each row for its position costs a property lookup a row.
    std::vector<Gtk::Widget*> order = rows_.get_children();
    // Read once for all rows: each asks the container for the session.
    const bool editable = this->editable();
    const bool signedOff = this->signedOff();
    for (int i = 0; i < count; ++i) {
        const RecordSection& section = active[static_cast<std::size_t>(i)];
        const auto counted = progress.find(section.id);
        // With no selection no row is marked, as the unfiled part is. An open rename closes while
        // the list is not editable and opens again afterwards, since renamingId_ is kept.
        SectionRowState state{.section = section,
                              .index = i,
                              .count = count,
                              .progress = counted != progress.end() ? counted->second : SectionProgress{},
                              .selected = inputs_.selectedSectionId == section.id,
                              .editable = editable,
                              .recording = recording_,
                              .signedOff = signedOff,
                              .renaming = renamingId_ == section.id && editable};
        SectionRow* row = nullptr;
        if (auto found = rowById_.find(section.id); found != rowById_.end()) {
            row = found->second;
            rowById_.erase(found);
            row->update(state);
        } else if (budget <= 0) {
            // Goes on rather than stopping: later sections may have rows already, and a row not
            // reached here would be deleted below as left over. placed counts just the rows that
            // exist, so these stand in order without gaps for the missing ones.
            deferred = true;
            continue;
        } else {
            --budget;
            // A copy for the callbacks: section refers into active_, which the next render
            // replaces.
            const std::string id = section.id;
            row = Gtk::make_managed<SectionRow>(
                state, SectionRowActions{
                           .tapped = [this, id] { select(id); },
                           .longPressed = [this, id] { startRename(id); },
                           .chosen = [this, id](SectionMenuChoice choice) { choose(id, choice); },
                           .renamed = [this, id](std::string title) { spawn(rename(id, std::move(title))); },
                           .swiped = [this, id] { spawn(remove(id)); },
                           .dragMoved = [this, id](double y) { dragTo(id, y); },
                           .dropped = [this, id](double y) { dropAt(id, y); }});
            rows_.pack_start(*row, false, false);
            order.push_back(row);
        }
        // Moving a row to where it already is would still lay the list out again.
        const auto at = static_cast<std::size_t>(placed);
        // order mirrors the container and is changed with it. From A, B, C to C, A, B the first
        // pass moves C to the front and makes order C, A, B, so A and B match and stay put.
        if (at >= order.size() || order[at] != row) {
            rows_.reorder_child(*row, placed);
            order.erase(std::remove(order.begin(), order.end(), static_cast<Gtk::Widget*>(row)), order.end());
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(at, order.size())), row);
        }
        ++placed;
        kept[section.id] = row;
    }
    for (auto& [id, row] : rowById_) delete row;
    rowById_ = std::move(kept);
    if (!deferred) {
        moreRows_.cancel();
        rowsPending_ = false;
    } else if (!rowsPending_) {
        // One follow-up at a time: renders in between leave the waiting one in place. The flag is
        // cleared before renderRows() runs again, so that pass can ask for a further frame.
        rowsPending_ = true;
        moreRows_ = afterFrame([this] {
            rowsPending_ = false;
            if (record() && theme_) renderRows();
        });
    }
}

void SectionList::renderAdd() {
    const bool none = active_.empty();
    const std::string key = std::to_string(signedOff()) + std::to_string(addOpen_) + std::to_string(none);
    // Set before the key test for the same reason as in renderUnfiled().
    add_.set_visible(!signedOff());
    // busy_ is outside the key, so a write starting or ending changes sensitivity and keeps the
    // field, its text and its cursor.
    if (addKey_ == key) {
        if (addBusyShown_ == busy_) return;
        addBusyShown_ = busy_;
        for (Gtk::Widget* part : {addRow_, static_cast<Gtk::Widget*>(addField_), addConfirm_}) {
            if (part) part->set_sensitive(!busy_);
        }
        // The open field had the focus before the write took it away.
        if (addField_ && !busy_) addField_->grab_focus();
        return;
    }
    addKey_ = key;
    addBusyShown_ = busy_;
    // Saved before clearRows() deletes the field, so a rebuild, as after a theme change, brings
    // the half-typed name back.
    if (addField_) addText_ = addField_->get_text();
    addField_ = nullptr;
    addRow_ = nullptr;
    addConfirm_ = nullptr;
    clearRows(add_);
    if (signedOff()) return;
    const auto& s = theme_->colorScheme;
    if (!addOpen_) {
        ListTile row = listTile("section-add-row", "add_circle_outline", "Add section",
                        none ? std::optional<std::string>("Kitchen, Roof void, Exterior…") : std::nullopt);
        vondi::setLabelTextStyle(*row.title, theme_->textTheme.titleSmall, s.primary);
        // Its own ink: a label whose colour follows the disabled state lays itself out again.
        vondi::setDocInk(*row.title, s.primary);
        if (row.subtitle) vondi::setLabelTextStyle(*row.subtitle, theme_->textTheme.bodySmall, s.onSurfaceVariant);
        row.button->set_sensitive(!busy_);
        addRow_ = row.button;
        row.button->signal_clicked().connect([this] {
            addOpen_ = true;
            renderAdd();
        });
        add_.pack_start(*row.button, false, false);
        for (Gtk::Widget* child : add_.get_children()) child->show_all();
        return;
    }
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_border_width(8);
    Gtk::Label* caption = listLabel("Section name", "section-add-caption");
    vondi::setLabelTextStyle(*caption, theme_->textTheme.labelMedium, s.onSurfaceVariant);
    box->pack_start(*caption, false, false);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    addField_ = Gtk::make_managed<Gtk::Entry>();
    addField_->set_name("section-add-field");
    addField_->set_placeholder_text("e.g. Kitchen");
    addField_->set_text(addText_);
    addField_->set_sensitive(!busy_);
    addField_->signal_activate().connect([this] { spawn(submitAdd()); });
    line->pack_start(*addField_, true, true);
    auto* confirm = Gtk::make_managed<Gtk::Button>();
    confirm->set_name("section-add-confirm");
    confirm->set_tooltip_text("Add section");
    confirm->add(*listIcon("check", 20));
    confirm->set_sensitive(!busy_);
    addConfirm_ = confirm;
    confirm->signal_clicked().connect([this] { spawn(submitAdd()); });
    line->pack_start(*confirm, false, false);
    box->pack_start(*line, false, false);
    add_.pack_start(*box, false, false);
    for (Gtk::Widget* child : add_.get_children()) child->show_all();
    if (!busy_) addField_->grab_focus();
}

void SectionList::startRename(const std::string& id) {
    if (!editable()) return;
    renamingId_ = id;
    renderRows();
}

void SectionList::choose(const std::string& id, SectionMenuChoice choice) {
    if (!editable()) return;
    // Looked up now because the record can have changed since the row was drawn. The operations
    // take the section by value, so the pointer need not outlast the call.
    const RecordSection* section = record()->sectionById(id);
    if (!section) return;
    InspectionSectionOps ops(controller());
    switch (choice) {
        case SectionMenuChoice::rename: startRename(id); return;
        case SectionMenuChoice::moveUp: spawn(run(ops.move(*section, -1))); return;
        case SectionMenuChoice::moveDown: spawn(run(ops.move(*section, 1))); return;
        case SectionMenuChoice::duplicate: spawn(run(ops.duplicate(*section))); return;
        case SectionMenuChoice::sensitive: spawn(run(ops.setSensitive(*section, !section->sensitive))); return;
        case SectionMenuChoice::merge: spawn(mergeFrom(id)); return;
        case SectionMenuChoice::del: spawn(remove(id)); return;
    }
}

engine::Future<void> SectionList::run(engine::Future<bool> operation) { co_await operation; }

engine::Future<void> SectionList::rename(std::string id, std::string title) {
    // Editing ends at once; the row shows the title again until the reply brings the new one.
    renamingId_.reset();
    renderRows();
    // Tested after the field has closed, so a rename that can no longer be sent still ends the
    // editing. An empty or unchanged title is turned away by the operation.
    if (!editable()) co_return;
    const RecordSection* section = record()->sectionById(id);
    if (!section) co_return;
    co_await InspectionSectionOps(controller()).rename(*section, std::move(title));
}

engine::Future<void> SectionList::remove(std::string id) {
    if (!editable()) co_return;
    const RecordSection* found = record()->sectionById(id);
    if (!found) co_return;
    // Copied, because the dialog below waits and the record may be replaced in the meantime.
    const RecordSection section = *found;
    if (sectionHoldsEvidence(*record(), id)) {
        std::optional<bool> answer = co_await engine::ui::showDialog<bool>(
            *this, {.title = "Delete " + section.title + "?",
                    .message = "Its observations are kept and will need a section.",
                    .buttons = {{"Cancel", "section-delete-cancel", false}, {"Delete", "section-delete-confirm", true}},
                    .name = "section-delete-dialog"});
        if (!answer || !*answer) co_return;
    }
    const bool wasSelected = inputs_.selectedSectionId == id;
    co_await InspectionSectionOps(controller()).del(section);
    // Whatever came of it, the deleted section's view would show nothing.
    if (wasSelected) select(std::nullopt);
}

engine::Future<void> SectionList::mergeFrom(std::string id) {
    if (!record()) co_return;
    const RecordSection* found = record()->sectionById(id);
    if (!found) co_return;
    const RecordSection section = *found;
    std::vector<RecordSection> others;
    for (const auto& other : record()->activeSections()) {
        if (other.id != id) others.push_back(other);
    }
    const vondi::AppThemeData* theme = theme_;
    // Captures copies, so the sheet does not depend on the record while it is open. finish passes
    // the chosen id to the wait below; a sheet closed without a choice gives none.
    auto build = [section, others, theme](std::function<void(std::string)> finish) -> Gtk::Widget* {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_name("section-merge-choices");
        column->set_border_width(8);
        Gtk::Label* header = listLabel("Merge " + section.title + " into", "section-merge-header");
        header->set_margin_start(16);
        header->set_margin_bottom(8);
        if (theme) vondi::setLabelTextStyle(*header, theme->textTheme.titleMedium, theme->colorScheme.onSurface);
        column->pack_start(*header, false, false);
        for (const auto& other : others) {
            ListTile row = listTile(("section-merge-target-" + other.id).c_str(), "folder_open", other.title, std::nullopt);
            if (theme) vondi::setLabelTextStyle(*row.title, theme->textTheme.bodyLarge, theme->colorScheme.onSurface);
            const std::string target = other.id;
            row.button->signal_clicked().connect([finish, target] { finish(target); });
            column->pack_start(*row.button, false, false);
        }
        return column;
    };
    std::optional<std::string> target = co_await engine::ui::showModalBottomSheet<std::string>(
        *this, build, {.name = "section-merge-sheet"});
    // Asked again after the wait: the list may have become busy or signed off while the sheet was
    // open. Both sections are fetched afresh too, as either can be gone by now.
    if (!target || !editable()) co_return;
    const RecordSection* into = record()->sectionById(*target);
    const RecordSection* from = record()->sectionById(id);
    if (!into || !from) co_return;
    co_await InspectionSectionOps(controller()).merge(*from, *into);
}

engine::Future<void> SectionList::submitAdd() {
    if (!addField_ || busy_) co_return;
    const std::string typed = addField_->get_text();
    const std::string title(vondi::trimWhitespace(typed));
    if (title.empty()) co_return;
    addText_ = addField_->get_text();
    std::optional<RecordSection> section = co_await InspectionSectionOps(controller()).add(title);
    // None back: the field stays open with its text.
    if (!section) co_return;
    addText_.clear();
    // The field may have been replaced or closed during the wait, hence the second test. Emptying
    // it matters because renderAdd() saves its text again before deleting it, which would bring
    // the old name back at the next opening.
    if (addField_) addField_->set_text("");
    addOpen_ = false;
    addKey_.reset();
    renderAdd();
    select(section->id);
}

engine::Future<void> SectionList::setInsured(bool present) {
    auto c = controller();
    std::weak_ptr<InspectionController> weak = c;
    const bool ok = co_await c->perform([weak, present] { return markInsured(weak, present); });
    // Refused or failed: the switch goes back to what the record says.
    if (!ok) {
        // The record has not changed, so the key has not either; without the reset renderSummary()
        // would return early and leave the switch where the user put it.
        summaryKey_.reset();
        render();
    }
}

// Turns a height measured from the dragged row's own top into the index the drop would have. With
// touching rows 56 high, 70 below the top of row 0 is past its bottom edge at 56 and before row
// 1's at 112, so the result is 1. -1 means the row is gone.
int SectionList::indexAt(const std::string& id, double rowY) {
    auto found = rowById_.find(id);
    if (found == rowById_.end()) return -1;
    int x = 0, y = 0;
    found->second->translate_coordinates(rows_, 0, static_cast<int>(rowY), x, y);
    const auto& active = active_;
    int index = static_cast<int>(active.size()) - 1;
    for (std::size_t i = 0; i < active.size(); ++i) {
        auto row = rowById_.find(active[i].id);
        if (row == rowById_.end()) continue;
        int top = 0, left = 0;
        row->second->translate_coordinates(rows_, 0, 0, left, top);
        if (y < top + row->second->get_allocated_height()) {
            index = static_cast<int>(i);
            break;
        }
    }
    return std::max(0, index);
}

void SectionList::dragTo(const std::string& id, double rowY) {
    if (!editable()) return;
    dropIndex_ = indexAt(id, rowY);
    if (auto found = rowById_.find(id); found != rowById_.end()) found->second->setLifted(true);
}

void SectionList::dropAt(const std::string& id, double rowY) {
    // Done before the editable test, so a row is put down even when the list became busy during
    // the drag.
    if (auto found = rowById_.find(id); found != rowById_.end()) found->second->setLifted(false);
    dropIndex_ = -1;
    if (!editable()) return;
    const int to = indexAt(id, rowY);
    const auto& active = active_;
    int from = -1;
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (active[i].id == id) from = static_cast<int>(i);
    }
    // Skips a section no longer in the list and a row dropped on its own place. Otherwise to is
    // the final index: A dropped on C in A, B, C gives drop(0, 2), meaning B, C, A.
    if (from < 0 || to < 0 || from == to) return;
    spawn(run(InspectionSectionOps(controller()).drop(from, to)));
}

}  // namespace quillory
