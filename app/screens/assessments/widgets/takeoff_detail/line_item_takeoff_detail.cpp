/*
 * Builds the detail panel of one line item as a vertical column of blocks. setInputs, setExact and
 * dismissChange all end in rebuild, which has buildBlocks make the views that have something to
 * show, drops the old ones and sorts the column by blockOrder. What the user chose (exact mode,
 * selected step, dismissed change, open sections) lives outside the views, in state_,
 * sectionControllers_ and listFlags_, so it survives a rebuild. The header and the evidence fold
 * are kept for the panel's life. Nothing but the header is built until the panel stands in a
 * window.
 */
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"

#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/last_change_band.h"
#include "app/screens/assessments/widgets/takeoff_detail/notes_tiles.h"
#include "app/screens/assessments/widgets/takeoff_detail/price_block.h"
#include "app/screens/assessments/widgets/takeoff_detail/questions_block.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_formula.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_header.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_resize.h"
#include "engine/async/future.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item_custom_values.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace quillory {
namespace {

// One gap for the whole panel: between blocks in the column and, through DocSection's spacing,
// between the parts inside a section.
constexpr int kBlockGap = 12;
constexpr char32_t kEvidenceIcon = 0xE0CB;
constexpr char32_t kAssumptionsIcon = 0xE1D0;
constexpr char32_t kScopeIcon = 0xE2D0;
constexpr char32_t kNotesIcon = 0xE303;
constexpr char32_t kAsWrittenIcon = 0xE201;
constexpr char32_t kRelatedIcon = 0xE129;
constexpr char32_t kOpenWindowIcon = 0xE0B9;

// Puts a newline between the lines and none after the last, so {"a", "b"} gives "a\nb" and an
// empty list gives an empty string. asWrittenRows tests for an empty list itself, so it makes no
// row without text.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

}  // namespace

// Works in two passes: first everything goes to lower case with underscores turned into spaces,
// then the words are cut out, capitalised and joined by one space. "LABOUR_kind" becomes "labour
// kind" and then "Labour Kind". Leading, trailing and repeated separators leave no trace in the
// result.
std::string takeoffTitleCase(std::string_view text) {
    std::string words;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (const char c : text) words += c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string out;
    std::size_t at = 0;
    while (at < words.size()) {
        // With no further space find returns npos, and min brings that down to the length. For
        // "labour kind" the ends are 6 and then 11, and the second step moves at to 12, which ends
        // the loop.
        const std::size_t end = std::min(words.find(' ', at), words.size());
        // Two separators in a row give end == at, an empty word. Skipping it keeps word[0] below
        // valid and avoids a double space.
        if (end > at) {
            if (!out.empty()) out += ' ';
            std::string word = words.substr(at, end - at);
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            out += word;
        }
        at = end + 1;
    }
    return out;
}

// The single place that fixes the order of blocks on screen. buildBlocks fills a map in whatever
// order suits it, and rebuild reads this list for both shown_ and the positions in the column, so
// a new kind of block must be entered here too. The list is static, so the returned reference
// stays valid.
const std::vector<DetailBlock>& LineItemTakeoffDetail::blockOrder() {
    static const std::vector<DetailBlock> order = {
        DetailBlock::header,   DetailBlock::lastChange,   DetailBlock::questions, DetailBlock::messages,
        DetailBlock::quantity, DetailBlock::measurements, DetailBlock::cost,      DetailBlock::assumptions,
        DetailBlock::scope,    DetailBlock::notes,        DetailBlock::explain,   DetailBlock::asWritten,
        DetailBlock::related};
    return order;
}

// The header is made at once, while the other blocks wait for placement. format_ starts as not
// exact, the same as a switch that is off, and rebuild sets it again from state_ before it builds.
LineItemTakeoffDetail::LineItemTakeoffDetail(engine::Ref ref, LineItemTakeoffDetailInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      format_(false),
      column_(Gtk::ORIENTATION_VERTICAL, kBlockGap) {
    set_name("takeoff_detail_selection_area");
    vondi::provideDocSelectionArea(*this);
    column_.set_name("takeoff_detail");
    column_.set_halign(Gtk::ALIGN_FILL);
    pack_start(column_, Gtk::PACK_SHRINK);
    // These two controllers are made once and belong to the panel, not to an item: setInputs
    // leaves them alone when the item changes. A user who closes "How many" or "Evidence"
    // therefore finds it closed on the next item as well.
    state_.howManyController = std::make_shared<vondi::DocExpansionController>(true);
    state_.evidenceController = std::make_shared<vondi::DocExpansionController>(true);
    column_.show();
    show();
    // Must come before the first rebuild, because header() fills headerDetails_ and returns
    // header_, and both are created in here.
    refreshHeader();
    // The blocks take the theme of the window they are placed in: built
    // before, every one of them would be built again when that theme reaches it.
    if (placed()) {
        rebuild(true);
    } else {
        placing_ = signal_hierarchy_changed().connect([this](Gtk::Widget*) {
            if (!placed()) return;
            // Disconnecting has to come first: rebuild returns early as long as placing_ is
            // connected, so in the other order the panel would stay empty. It also makes this a
            // one-time build, and later moves in the widget tree do not trigger it.
            placing_.disconnect();
            rebuild(true);
        });
    }
}

// get_toplevel returns the topmost ancestor, or the widget itself, even when there is no window
// above. The result alone proves nothing, so it is also asked whether it really is a toplevel.
bool LineItemTakeoffDetail::placed() {
    Gtk::Widget* top = get_toplevel();
    return top && top->get_is_toplevel();
}

// The controllers are shared with the sections, so dropping the panel's pointers would not by
// itself end them. They are disposed of explicitly while the members still exist.
LineItemTakeoffDetail::~LineItemTakeoffDetail() {
    state_.howManyController->dispose();
    state_.evidenceController->dispose();
    for (const auto& [key, controller] : sectionControllers_) controller->dispose();
}

// Can be called for the same item with fresh data or for another item, and only the second case
// resets the user's choices. Exact mode is kept in both. The order matters: the id is compared
// before inputs_ is overwritten, and the evidence body is emptied before rebuild, because
// evidenceFold fills it again only when it finds it empty.
void LineItemTakeoffDetail::setInputs(LineItemTakeoffDetailInputs inputs) {
    if (inputs.item.id != inputs_.item.id) {
        state_.selectedStep.reset();
        state_.changeDismissed = false;
        // Another item opens its sections as they first open.
        for (const auto& [key, controller] : sectionControllers_) controller->dispose();
        sectionControllers_.clear();
        // Dropping the flags makes listFlags hand out new ones, so lists the user unfolded for the
        // old item do not start unfolded for this one.
        listFlags_.clear();
    }
    inputs_ = std::move(inputs);
    // New evidence views: an open fold shows them at once.
    if (evidence_ && evidence_->body()) {
        auto* body = dynamic_cast<Gtk::Box*>(evidence_->body());
        for (Gtk::Widget* child : body->get_children()) {
            body->remove(*child);
            // The views are only taken out here and destroyed later, when the main loop is idle,
            // since this call may come from a signal handler of one of them.
            engine::ui::destroyOnIdle(*child);
        }
    }
    refreshHeader();
    rebuild(true);
}

// Reached from the switch and from code. state_ is written before set_active because that call
// fires the switch's signal, which calls setExact again; the inner call then finds the value
// unchanged and returns, so there is one rebuild and no loop.
void LineItemTakeoffDetail::setExact(bool exact) {
    if (exact == state_.exact) return;
    state_.exact = exact;
    if (exactSwitch_ && exactSwitch_->get_active() != exact) exactSwitch_->set_active(exact);
    rebuild(false);
}

// Passing no key clears the selection. Before the first build built_ is empty and just the state
// is stored; quantityBlock reads it when the ladder is made.
void LineItemTakeoffDetail::selectStep(std::optional<std::string> key) {
    state_.selectedStep = std::move(key);
    // Only the ladders show the selection: the lines that change are built
    // again in place, the other blocks stay as they are.
    if (const auto quantity = built_.find(DetailBlock::quantity); quantity != built_.end()) {
        selectLadderStep(*quantity->second, state_.selectedStep);
        queueResizeAtWidth(column_);
    }
}

// Hides the change for the current item without touching the inputs. A full rebuild is needed
// because the band, the figures in the header and the ladder's highlight all ask changePending.
void LineItemTakeoffDetail::dismissChange() {
    state_.changeDismissed = true;
    rebuild(false);
}

// A linear search where the first match wins. An unknown id gives nullopt, which leaves the caller
// to decide what to show. It serves both the tidied prose of asWrittenRows and the notes.
std::optional<std::string> LineItemTakeoffDetail::measurementLabel(const std::string& id) const {
    for (const auto& measurement : inputs_.item.measurements) {
        if (measurement.id == id) return measurement.label;
    }
    return std::nullopt;
}

// Worked out anew on each call from the item and exact mode, with nothing cached, so quantityBlock
// and quantityFormulaText reach the same answer within one rebuild.
QuantityBasis LineItemTakeoffDetail::quantityBasis() const {
    return quantityBasisOf(inputs_.item, QsFormat(state_.exact));
}

// True only if there is a change, the data does not mark it as seen and the user has not dismissed
// it here. lastChangeBand relies on the first condition when it dereferences lastChange.
bool LineItemTakeoffDetail::changePending() const {
    const auto& change = inputs_.item.lastChange;
    return change && !change->seen && !state_.changeDismissed;
}

// Shared by dismiss and undo: the band goes away first, then the host is told, so the panel reacts
// without waiting for the result.
void LineItemTakeoffDetail::settleChange(const std::function<engine::Future<void>()>& call) {
    // The argument refers to a callback inside inputs_. If the host answers by calling setInputs,
    // that callback is replaced while it runs, so a copy is taken and called instead.
    const auto host = call;
    dismissChange();
    if (!host) return;
    // A failure is the host's to report, not the panel's; the change stays
    // hidden for this item. The wait holds nothing of the panel.
    engine::Future<void> done = host();
    done.onComplete([done] { done.ignoreError(); });
}

// Returns null when no change is pending. Dismiss is wired only if the host handles it, and undo
// needs both a handler and a change that carries a link. Both run through settleChange, so either
// one also hides the band.
Gtk::Widget* LineItemTakeoffDetail::lastChangeBand() {
    if (!changePending()) return nullptr;
    LastChangeBandInputs band{.change = *inputs_.item.lastChange,
                              .unit = inputs_.item.unit,
                              .format = format_,
                              .onShowMarks = inputs_.onShowMarks};
    if (inputs_.onDismissLastChange) band.onDismiss = [this] { settleChange(inputs_.onDismissLastChange); };
    if (inputs_.onUndoLink && band.change.link) band.onUndo = [this] { settleChange(inputs_.onUndoLink); };
    return Gtk::manage(new LastChangeBand(std::move(band)));
}

// Open questions stand directly in the block, while settled ones go into a fold that starts
// closed. With neither there is no block at all, and with settled ones alone the block holds just
// the fold.
Gtk::Widget* LineItemTakeoffDetail::questionsBlock() {
    TodoSplit split = splitTodos();
    if (split.open.empty() && split.settled.empty()) return nullptr;
    const auto& theme = vondi::appThemeOf(column_);
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, kBlockGap));
    block->set_name("takeoff_detail_questions");
    if (Gtk::Widget* open = openQuestions(split.open, inputs_.onOpenTodo, theme)) block->pack_start(*open, Gtk::PACK_SHRINK);
    if (!split.settled.empty()) {
        // The count is taken before the fold inputs, because the children lambda moves
        // split.settled away and the initialisers run in order. Reading the size in .summary or
        // .count would give 0.
        const int n = static_cast<int>(split.settled.size());
        block->pack_start(
            *Gtk::manage(fold({.children =
                                   [this, settled = std::move(split.settled)] {
                                       return std::vector<Gtk::Widget*>{
                                           settledQuestions(settled, inputs_.onOpenTodo, vondi::appThemeOf(column_))};
                                   },
                               .summary = std::to_string(n) + " settled",
                               .icon = takeoff_icons::kSettled,
                               .keyId = "settled",
                               .title = "Settled questions",
                               .controller = sectionController("takeoff_detail_settled", false),
                               .count = n,
                               .initiallyExpanded = false})),
            Gtk::PACK_SHRINK);
    }
    block->show_all();
    return block;
}

// Three outcomes: a band when the basis reports a disagreement, nothing when there are no
// measurements, and otherwise the "How many" ladder with an optional "How solid" fold. In the
// second case quantityFormulaText lets the written formula appear under "As written" instead.
Gtk::Widget* LineItemTakeoffDetail::quantityBlock() {
    QuantityBasis basis = quantityBasis();
    if (basis.disagreement) return quantityDisagreementBand(*basis.disagreement);
    if (basis.measurements.empty()) return nullptr;
    // The ladder inputs hold plain pointers to these two vectors, and a fold can ask for its
    // children long after this method has returned. The lambda below captures both shared pointers
    // so the data lives as long as the fold can need it.
    auto shared = std::make_shared<std::vector<vondi::AssessmentMeasurement>>(std::move(basis.measurements));
    auto refs = std::make_shared<std::vector<vondi::MeasurementRef>>(inputs_.measurementRefs);
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    block->set_name("takeoff_detail_quantity_block");
    QuantityLadderInputs ladder{.basis = shared.get(),
                                .references = refs.get(),
                                .format = format_,
                                .selectedStep = state_.selectedStep,
                                .highlighted = changePending(),
                                .onSelect = [this](std::optional<std::string> key) { selectStep(std::move(key)); },
                                .onJumpToMeasurement = inputs_.onJumpToMeasurement,
                                .openFolds = listFlags("takeoff_detail_quantity")};
    block->pack_start(*Gtk::manage(fold({.children = [this, ladder, shared, refs] {
                                             // Opened again later: the selection of that moment.
                                             QuantityLadderInputs now = ladder;
                                             now.selectedStep = state_.selectedStep;
                                             return howManyChildren(now, vondi::appThemeOf(column_));
                                         },
                             .summary = howManySummary(*shared, format_),
                             .icon = takeoff_icons::kHowMany,
                             .keyId = "how_many",
                             .title = "How many",
                             .controller = state_.howManyController})),
                      Gtk::PACK_SHRINK);
    // The second fold needs at least one measured or trusted entry: counts of 0 and 2 give 2 and
    // show it, 0 and 0 leave it out.
    const HowSolidCounts counts = howSolidCounts(*shared);
    if (counts.measured + counts.trusted > 0) {
        block->pack_start(*Gtk::manage(fold({.children = [this, counts] {
                                                 return std::vector<Gtk::Widget*>{
                                                     howSolidContent(counts, vondi::appThemeOf(column_))};
                                             },
                                 .summary = howSolidSummary(counts),
                                 .icon = takeoff_icons::kHowSolid,
                                 .keyId = "how_solid",
                                 .title = "How solid"})),
                          Gtk::PACK_SHRINK);
    }
    block->show_all();
    return block;
}

// Pairs of label and text for the "As written" section. The Why and How rows are left out when the
// host supplies an explain view, which buildBlocks shows as a block of its own.
std::vector<std::pair<std::string, std::string>> LineItemTakeoffDetail::asWrittenRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!inputs_.explain) {
        if (!inputs_.facts.why.empty()) rows.emplace_back("Why", joinedLines(inputs_.facts.why));
        if (!inputs_.facts.how.empty()) rows.emplace_back("How", joinedLines(inputs_.facts.how));
    }
    // Exact mode shows the text word for word. Otherwise it goes through tidyProse, which can ask
    // for the label that belongs to a measurement id.
    if (!state_.exact) {
        const vondi::TidyProseOptions options{
            .measurementLabel = [this](const std::string& id) { return measurementLabel(id); }};
        for (auto& row : rows) row.second = vondi::tidyProse(row.second, options);
    }
    return rows;
}

LineItemTakeoffDetail::TodoSplit LineItemTakeoffDetail::splitTodos() const {
    TodoSplit split;
    for (const AssessmentTodo& todo : inputs_.todos) (todo.isDone() ? split.settled : split.open).push_back(todo);
    return split;
}

// The formula is a stand-by for the ladder: if the basis has measurements this returns an empty
// string, so the quantity is not explained twice. A formula of nothing but blanks also counts as
// none.
std::string LineItemTakeoffDetail::quantityFormulaText() const {
    if (!quantityBasis().measurements.empty()) return {};
    return std::string(vondi::trimWhitespace(inputs_.facts.quantityFormula));
}

// Returns a section that nobody owns yet. Callers that pack it at once wrap it in Gtk::manage,
// while evidenceFold gives it to a unique pointer because it must outlive its place in the column.
// The name joins key and item, so keyId "cost" for item "a1" gives "takeoff_detail_fold_cost_a1".
vondi::DocSection* LineItemTakeoffDetail::fold(FoldInputs inputs) const {
    auto* section = new vondi::DocSection({.title = std::move(inputs.title),
                                           .children = std::move(inputs.children),
                                           .summary = std::move(inputs.summary),
                                           .count = inputs.count,
                                           .icon = inputs.icon,
                                           .initiallyExpanded = inputs.initiallyExpanded,
                                           .controller = std::move(inputs.controller),
                                           .spacing = kBlockGap});
    section->set_name("takeoff_detail_fold_" + inputs.keyId + "_" + inputs_.item.id);
    return section;
}

// The first call builds the header, and later calls only renew the name, badge and menu. Exact
// mode and a dismissed change do not come through here, so they do not ask the host for a new
// badge or menu. The raw pointers to the parts stay valid because header_ lives as long as the
// panel.
void LineItemTakeoffDetail::refreshHeader() {
    if (!header_) {
        header_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        header_->set_name("takeoff_detail_header");
        auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        titleRow->set_name("takeoff_detail_title_row");
        headerDetails_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        headerDetails_->set_name("takeoff_detail_header_details");
        header_->pack_start(*titleRow, Gtk::PACK_SHRINK);
        header_->pack_start(*headerDetails_, Gtk::PACK_SHRINK);
        name_ = Gtk::manage(new vondi::DocText(""));
        name_->set_name("takeoff_detail_name");
        name_->set_halign(Gtk::ALIGN_START);
        badgeSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        menuSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        auto* exactLabel = Gtk::manage(new Gtk::Label("Exact"));
        exactLabel->set_name("takeoff_detail_exact_label");
        exactSwitch_ = Gtk::manage(new Gtk::Switch());
        exactSwitch_->set_name("takeoff_detail_exact");
        exactSwitch_->set_valign(Gtk::ALIGN_CENTER);
        exactSwitch_->property_active().signal_changed().connect([this] { setExact(exactSwitch_->get_active()); });
        name_->set_hexpand(true);
        titleRow->pack_start(*name_, Gtk::PACK_EXPAND_WIDGET);
        titleRow->pack_start(*badgeSlot_, Gtk::PACK_SHRINK);
        // pack_end fills from the right edge inwards, so menu, switch, label in code reads as
        // label, switch, menu on screen.
        titleRow->pack_end(*menuSlot_, Gtk::PACK_SHRINK);
        titleRow->pack_end(*exactSwitch_, Gtk::PACK_SHRINK);
        titleRow->pack_end(*exactLabel, Gtk::PACK_SHRINK);
        header_->show_all();
        headerFollow_ = std::make_unique<vondi::DocThemeFollow>(*header_, [this](const vondi::AppThemeData& theme) {
            name_->setOptions({.style = theme.textTheme.titleMedium.withWeight(700),
                               .maxLines = 2,
                               .overflow = vondi::DocTextOverflow::ellipsis});
        });
    }
    name_->setText(inputs_.item.name.value_or(""));
    // The host's callbacks may hand over a new widget each time, so both slots are emptied first;
    // otherwise badges and menus would pile up with each setInputs. A missing callback or a null
    // result leaves the slot empty.
    for (Gtk::Box* slot : {badgeSlot_, menuSlot_}) {
        for (Gtk::Widget* child : slot->get_children()) {
            slot->remove(*child);
            engine::ui::destroyOnIdle(*child);
        }
    }
    if (inputs_.lockBadge) {
        if (Gtk::Widget* badge = inputs_.lockBadge()) {
            badgeSlot_->pack_start(*badge, Gtk::PACK_SHRINK);
            badge->show();
        }
    }
    if (inputs_.headerMenu) {
        if (Gtk::Widget* menu = inputs_.headerMenu()) {
            menuSlot_->pack_start(*menu, Gtk::PACK_SHRINK);
            menu->show();
        }
    }
}

// Needs refreshHeader to have run. The item and the resource usage are passed as pointers into
// inputs_, with null for no usage, and the open count comes from the same split that
// questionsBlock uses.
Gtk::Widget* LineItemTakeoffDetail::header() {
    // The title row stays; the figures and tags follow exact mode and the pending change.
    fillTakeoffHeader(*headerDetails_,
                      {.item = &inputs_.item,
                       .format = format_,
                       .modifiedByLabel = inputs_.modifiedByLabel,
                       .resourceUsage = inputs_.resourceUsage ? &*inputs_.resourceUsage : nullptr,
                       .openQuestions = static_cast<int>(splitTodos().open.size()),
                       .changePending = changePending(),
                       .onEditQuantity = inputs_.onEditQuantity},
                      vondi::appThemeOf(column_));
    return header_.get();
}

// Creates the fold the first time and updates that same fold afterwards, so evidence views are not
// rebuilt when exact mode changes. The lambda reads inputs_ when it runs, so a fold opened later
// shows the evidence of the current inputs.
Gtk::Widget* LineItemTakeoffDetail::evidenceFold() {
    const int n = static_cast<int>(inputs_.evidence.size());
    auto children = [this] {
        std::vector<Gtk::Widget*> views;
        for (const auto& build : inputs_.evidence) {
            // An entry may be an empty function or may return null; both are skipped so that no
            // null reaches the list.
            if (Gtk::Widget* view = build ? build() : nullptr) views.push_back(view);
        }
        return std::vector<Gtk::Widget*>{vondi::DocFoldedList::column(views, {.previewCount = 3, .spacing = 16})};
    };
    vondi::DocSectionInputs section{.title = "Evidence",
                                    .children = children,
                                    .summary = n == 1 ? std::string("1 source") : std::to_string(n) + " sources",
                                    .count = n,
                                    .icon = kEvidenceIcon,
                                    .initiallyExpanded = true,
                                    .controller = state_.evidenceController,
                                    .spacing = kBlockGap};
    if (!evidence_) {
        evidence_.reset(fold({.children = section.children,
                              .summary = *section.summary,
                              .icon = kEvidenceIcon,
                              .keyId = "evidence",
                              .title = "Evidence",
                              .controller = state_.evidenceController,
                              .count = n}));
    } else {
        evidence_->setInputs(std::move(section));
        // The fold may have been made for another item, and its name contains the item id, so it
        // is renamed to match what fold would give.
        evidence_->set_name("takeoff_detail_fold_evidence_" + inputs_.item.id);
    }
    // A body emptied for new inputs is filled again here.
    if (auto* body = dynamic_cast<Gtk::Box*>(evidence_->body()); body && body->get_children().empty()) {
        // The local lambda is still usable although section was moved from above, because section
        // received its own copy of it.
        for (Gtk::Widget* child : children()) {
            child->set_halign(Gtk::ALIGN_FILL);
            body->pack_start(*child, Gtk::PACK_SHRINK);
            child->show();
        }
    }
    return evidence_.get();
}

// The lookup inserts an empty pointer for an unknown key, which is then filled. initiallyExpanded
// therefore counts only on the first request for a key; later requests return the existing
// controller with whatever state the user left.
std::shared_ptr<vondi::DocExpansionController> LineItemTakeoffDetail::sectionController(const std::string& key,
                                                                                       bool initiallyExpanded) {
    auto& controller = sectionControllers_[key];
    if (!controller) controller = std::make_shared<vondi::DocExpansionController>(initiallyExpanded);
    return controller;
}

// Works like sectionController, but for the unfolded state of lists inside a section. A rebuilt
// list gets the same shared flags back under the same key, until setInputs clears them for another
// item.
std::shared_ptr<OpenFlags> LineItemTakeoffDetail::listFlags(const std::string& key) {
    auto& flags = listFlags_[key];
    if (!flags) flags = std::make_shared<OpenFlags>();
    return flags;
}

// The common frame for assumptions, scope and notes, open at first. The key serves as both the
// widget name and the controller key, so it must differ between sections or they would open and
// close together.
Gtk::Widget* LineItemTakeoffDetail::factsSection(const std::string& title, const std::string& key, char32_t icon,
                                                 std::optional<int> count, std::function<Gtk::Widget*()> body) {
    // A section built again (exact mode, new inputs) opens as the user left it.
    auto* section = Gtk::manage(new vondi::DocSection({.title = title,
                                                       .children = [body] { return std::vector<Gtk::Widget*>{body()}; },
                                                       .count = count,
                                                       .icon = icon,
                                                       .controller = sectionController(key, true),
                                                       .spacing = kBlockGap}));
    section->set_name(key);
    return section;
}

// Formula and rows are worked out once here and copied into the lambda, so the count in the title
// always matches the content: a formula and a Why row give 1 + 1 = 2. The section starts closed
// and is left out when there is nothing to show.
Gtk::Widget* LineItemTakeoffDetail::asWrittenFold() {
    const std::string formula = quantityFormulaText();
    const auto rows = asWrittenRows();
    if (formula.empty() && rows.empty()) return nullptr;
    auto children = [this, formula, rows] {
        std::vector<Gtk::Widget*> out;
        if (!formula.empty()) {
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
            column->set_name("takeoff_detail_as_written_quantity");
            const auto& theme = vondi::appThemeOf(column_);
            auto* caption =
                Gtk::manage(new vondi::DocText("Quantity calculation", {.style = theme.textTheme.labelMedium,
                                                                        .color = theme.colorScheme.onSurfaceVariant}));
            caption->set_halign(Gtk::ALIGN_START);
            column->pack_start(*caption, Gtk::PACK_SHRINK);
            column->pack_start(*Gtk::manage(new QuantityFormula({.formula = formula,
                                                                 .measurements = inputs_.item.measurements,
                                                                 .references = inputs_.measurementRefs,
                                                                 .onOpen = inputs_.onJumpToMeasurement})),
                               Gtk::PACK_SHRINK);
            out.push_back(column);
        }
        if (!rows.empty()) {
            vondi::DocFieldRowsInputs fields{.prose = true, .previewCount = 6};
            for (const auto& [label, text] : rows) fields.rows.push_back({label, text});
            auto* list = Gtk::manage(new vondi::DocFieldRows(std::move(fields)));
            list->set_name("takeoff_detail_as_written_rows");
            out.push_back(list);
        }
        return out;
    };
    auto* section =
        Gtk::manage(new vondi::DocSection({.title = "As written",
                                           .children = children,
                                           .count = static_cast<int>(rows.size()) + (formula.empty() ? 0 : 1),
                                           .icon = kAsWrittenIcon,
                                           .controller = sectionController("takeoff_detail_as_written", false),
                                           .spacing = kBlockGap}));
    section->set_name("takeoff_detail_as_written");
    return section;
}

// buildBlocks calls this only if there are related records or a handler to open the resource
// window. That is why the branch without records can use the button without a null test: the
// handler must exist there.
Gtk::Widget* LineItemTakeoffDetail::relatedSection() {
    const std::string& id = inputs_.item.id;
    // id is a reference into inputs_, but capturing it by value copies the string, so the lambda
    // does not depend on inputs_.item keeping that id.
    auto makeButton = [this, id]() -> Gtk::Widget* {
        if (!inputs_.onOpenResourceWindow) return nullptr;
        // The mere presence of a labour_kind value selects the "Open in Labour" text; what the
        // value says plays no part.
        const bool labour =
            vondi::LineItemCustomValues(inputs_.item.customFieldValues).reservedString("labour_kind").has_value();
        auto* button = makeFoldTextButton("takeoff_detail_open_resource_window_" + id);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*vondi::docIcon(kOpenWindowIcon, 16), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::manage(new Gtk::Label(labour ? "Open in Labour" : "Open in Materials")),
                        Gtk::PACK_SHRINK);
        button->add(*row);
        button->signal_clicked().connect([open = inputs_.onOpenResourceWindow] { vondi::runDocCallback(open); });
        button->show_all();
        return button;
    };
    if (inputs_.related.empty()) {
        Gtk::Widget* button = makeButton();
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, kBlockGap));
        box->set_name("takeoff_detail_related_" + id);
        box->pack_start(*button, Gtk::PACK_SHRINK);
        box->show();
        return box;
    }
    const QsFormat format = format_;
    auto children = [this, format, makeButton] {
        vondi::DocRecordListInputs list{.emptyLabel = "No records", .previewRows = 5};
        for (const auto& use : inputs_.related) {
            vondi::DocRecord record{
                .key = "takeoff_detail_related_" + use.uid, .title = use.usedIn, .value = format.total(use.sellCost)};
            if (inputs_.onOpenItem) {
                // The handler and uid are copied into the record, so a tap needs neither the loop
                // variable nor the inputs that were current when the list was built.
                record.onTap = [open = inputs_.onOpenItem, uid = use.uid] { open(uid); };
            }
            list.records.push_back(std::move(record));
        }
        auto* records = Gtk::manage(new vondi::DocRecordList(std::move(list)));
        // A selectable title would take the press meant to open the item.
        if (inputs_.onOpenItem) vondi::provideDocSelectionArea(*records, false);
        std::vector<Gtk::Widget*> out{records};
        if (Gtk::Widget* button = makeButton()) out.push_back(button);
        return out;
    };
    auto controller = sectionController("takeoff_detail_related_" + id, true);
    auto* section = Gtk::manage(new vondi::DocSection({.title = "Same material elsewhere",
                                                       .children = children,
                                                       .count = static_cast<int>(inputs_.related.size()),
                                                       .icon = kRelatedIcon,
                                                       .controller = std::move(controller),
                                                       .spacing = kBlockGap}));
    section->set_name("takeoff_detail_related_" + id);
    return section;
}

// Makes the views without touching the column; placing and removing is left to rebuild. The header
// is always in the result, and a block with nothing to show has no entry, which is how rebuild
// knows to leave it out.
std::map<DetailBlock, Gtk::Widget*> LineItemTakeoffDetail::buildBlocks(
    const std::map<DetailBlock, Gtk::Widget*>& reuse) {
    const LineItemTakeoffDetailInputs& in = inputs_;
    const vondi::LineItemFacts& facts = in.facts;
    std::map<DetailBlock, Gtk::Widget*> blocks;
    // The last change, the questions (over splitTodos), the quantity ladder
    // and the cost come with their own views and take their places in blockOrder.
    blocks[DetailBlock::header] = header();
    // Not a plain test: on success it also puts the old view into the result. It stands after the
    // check for content in the conditions below, so an old view is taken over only if its block
    // still has something to show.
    const auto reused = [&](DetailBlock block) {
        const auto found = reuse.find(block);
        if (found == reuse.end()) return false;
        blocks[block] = found->second;
        return true;
    };
    if (Gtk::Widget* quantity = quantityBlock()) blocks[DetailBlock::quantity] = quantity;
    if (Gtk::Widget* questions = questionsBlock()) blocks[DetailBlock::questions] = questions;
    if (Gtk::Widget* band = lastChangeBand()) blocks[DetailBlock::lastChange] = band;
    if (hasCostLadder(in.item) || hasPriceBlock(in.item, facts)) {
        blocks[DetailBlock::cost] = Gtk::manage(fold({.children =
                                                          [this] {
                                                              return costChildren(inputs_.item, inputs_.facts, format_,
                                                                                  inputs_.onOpenResourceWindow,
                                                                                  vondi::appThemeOf(column_));
                                                          },
                                                      .summary = costSummary(in.item, format_),
                                                      .icon = takeoff_icons::kCost,
                                                      .keyId = "cost",
                                                      .title = "What it costs"}));
    }
    if (in.messages && !reused(DetailBlock::messages)) {
        if (Gtk::Widget* view = in.messages()) blocks[DetailBlock::messages] = view;
    }
    if (!in.evidence.empty()) blocks[DetailBlock::measurements] = evidenceFold();
    if (!facts.assumptions.empty() && !reused(DetailBlock::assumptions)) {
        blocks[DetailBlock::assumptions] = factsSection(
            "Assumptions", "takeoff_detail_assumptions", kAssumptionsIcon, static_cast<int>(facts.assumptions.size()),
            [items = facts.assumptions, flags = listFlags("takeoff_detail_assumptions")] {
                return Gtk::manage(new FactBullets(items, flags));
            });
    }
    if ((!facts.inclusions.empty() || !facts.exclusions.empty()) && !reused(DetailBlock::scope)) {
        blocks[DetailBlock::scope] = factsSection(
            "Scope", "takeoff_detail_scope", kScopeIcon, std::nullopt,
            [in = facts.inclusions, ex = facts.exclusions, flags = listFlags("takeoff_detail_scope")] {
                return Gtk::manage(new InclusionChips(in, ex, flags));
            });
    }
    // Notes of blanks alone do not count, so {"a", "  "} gives 1 and a list of blanks gives no
    // section. The full list is still what NotesTiles receives. Unlike assumptions and scope the
    // section is built each time, because it depends on the number format.
    const int notes = static_cast<int>(std::count_if(facts.notes.begin(), facts.notes.end(), [](const std::string& n) {
        return !vondi::trimWhitespace(n).empty();
    }));
    if (notes > 0) {
        blocks[DetailBlock::notes] = factsSection(
            "Notes", "takeoff_detail_notes", kNotesIcon, notes,
            [this, all = facts.notes, format = format_, flags = listFlags("takeoff_detail_notes")] {
                return Gtk::manage(new NotesTiles(
                    all, format, [this](const std::string& id) { return measurementLabel(id); }, flags));
            });
    }
    if (in.explain && !reused(DetailBlock::explain)) {
        if (Gtk::Widget* view = in.explain()) blocks[DetailBlock::explain] = view;
    }
    if (Gtk::Widget* asWritten = asWrittenFold()) blocks[DetailBlock::asWritten] = asWritten;
    if (!in.related.empty() || in.onOpenResourceWindow) blocks[DetailBlock::related] = relatedSection();
    return blocks;
}

// Pass true when inputs_ has been replaced, which forces new views everywhere except the header
// and the evidence fold. With false, the blocks that do not depend on exact mode or the dismissed
// change are carried over.
void LineItemTakeoffDetail::rebuild(bool inputsChanged) {
    format_ = QsFormat(state_.exact);
    // Not yet placed: the first build reads the state as it is then.
    if (placing_.connected()) return;
    // The header and the evidence fold are never built again.
    const auto persistent = [this](Gtk::Widget* widget) {
        return widget == header_.get() || widget == evidence_.get();
    };
    std::map<DetailBlock, Gtk::Widget*> reuse;
    if (!inputsChanged) {
        for (const DetailBlock block :
             {DetailBlock::messages, DetailBlock::assumptions, DetailBlock::scope, DetailBlock::explain}) {
            if (const auto found = built_.find(block); found != built_.end()) reuse.insert(*found);
        }
    }
    // The new set is built while the old views are still in the column. Reused views thus never
    // leave it, and the loop below removes only what is not in the new set.
    built_ = buildBlocks(reuse);
    std::set<Gtk::Widget*> kept;
    for (const auto& [block, view] : built_) kept.insert(view);
    for (Gtk::Widget* child : column_.get_children()) {
        if (kept.count(child)) continue;
        column_.remove(*child);
        // A rebuild can start from a click inside a view being removed, such as dismissing the
        // change band, so destruction waits for the idle loop. An evidence fold without evidence
        // is only taken out, because evidence_ still owns it and will show it again later.
        if (!persistent(child)) engine::ui::destroyOnIdle(*child);
    }
    shown_.clear();
    for (const DetailBlock block : blockOrder()) {
        if (built_.count(block)) shown_.push_back(block);
    }
    int position = 0;
    for (Gtk::Widget* view : orderedBlocks(built_, blockOrder())) {
        // Kept views are already packed, and new ones land at the end, so all are then moved to
        // their index. With header, messages and evidence kept, a new quantity block arrives at
        // index 3 and moves to 2, ahead of the evidence.
        if (view->get_parent() != &column_) {
            view->set_halign(Gtk::ALIGN_FILL);
            column_.pack_start(*view, Gtk::PACK_SHRINK);
            view->show();
        }
        column_.reorder_child(*view, position++);
    }
    queueResizeAtWidth(column_);
}

}  // namespace quillory
