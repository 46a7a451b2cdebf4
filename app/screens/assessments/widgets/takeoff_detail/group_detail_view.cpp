/*
 * Shows one group of line items as a column of blocks, each in its own slot that is refilled when
 * the inputs, the loaded summary or the theme change. The host's inputs feed the questions,
 * messages, scope and explanation blocks; a provider looked up by assessment and group id feeds
 * the summary, children, evidence and assumptions. Filling a slot neither shows nor orders it:
 * that is done by the layout pass at the end of the summary build, so the other blocks are filled
 * first. What the user opened is held in the view itself, outside the blocks, so it outlives a
 * rebuild and is dropped when another group comes in.
 */
#include "app/screens/assessments/widgets/takeoff_detail/group_detail_view.h"

#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_row.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_messages_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_walk.h"
#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kBlockGap = 12;
// Entries a folded list shows before its toggle is used. The assumptions block also takes it as
// the limit up to which source chips need no folding.
constexpr int kPreview = 3;

// Whether the scope chips would show anything: every child that is there
// makes a group or joins the loose one, so no walk of the leaves is needed.
bool hasScopeChips(const vondi::LineItem& group) {
    return std::any_of(group.childLineItems.begin(), group.childLineItems.end(),
                       [](const vondi::LineItemPtr& child) { return child != nullptr; });
}

// The leaves below item, counted as the scope chips group them.
std::size_t leafCount(const vondi::LineItem& item) {
    std::size_t out = 0;
    // Returning true keeps the walk going, so the count covers the whole tree; nameAll returns
    // false to end its walk early.
    eachLeafUnder(item, [&](const vondi::LineItemPtr&) {
        ++out;
        return true;
    });
    return out;
}

// Collects into out the names of the wanted ids found at item or below it. out must come in empty,
// because its size measures how many ids are still missing. An id that is not in the tree stays
// out of the result and makes the walk run to its end.
void nameAll(const vondi::LineItem& item, const std::set<std::string>& ids, std::map<std::string, std::string>& out) {
    const auto name = [&](const vondi::LineItem& named) {
        // emplace keeps the first name met for an id. An item without a name still gets an entry,
        // so it counts as found.
        if (ids.count(named.id)) out.emplace(named.id, named.name.value_or("Unnamed item"));
    };
    name(item);
    eachItemUnder(item, [&](const vondi::LineItemPtr& child, bool) {
        name(*child);
        // With two ids wanted, the walk goes on at one name (1 < 2) and stops at the second (2 < 2
        // is false).
        return out.size() < ids.size();
    });
}

// Makes one chip with a shortened label, so the full text belongs in the tooltip. Without a
// handler the chip still shows its label but is greyed out.
Gtk::Button* actionChip(const std::string& label, const std::string& tooltip, const std::string& name,
                        std::function<void()> onPress) {
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_max_width_chars(28);
    auto* chip = Gtk::manage(new Gtk::Button());
    chip->add(*text);
    chip->set_tooltip_text(tooltip);
    chip->set_name(name);
    // Tested before the handler is moved from in the next statement.
    chip->set_sensitive(static_cast<bool>(onPress));
    if (onPress) chip->signal_clicked().connect(std::move(onPress));
    return chip;
}

}  // namespace

// Leaves out scope, which buildOtherBlocks does not fill for the root either. The root puts
// evidence, questions and messages ahead of its children.
const std::vector<GroupBlock>& GroupDetailView::rootOrder() {
    static const std::vector<GroupBlock> order{GroupBlock::summary,  GroupBlock::evidence, GroupBlock::questions,
                                               GroupBlock::messages, GroupBlock::children, GroupBlock::assumptions,
                                               GroupBlock::explain};
    return order;
}

// Names each block that has a slot, since the constructor creates the slots from this list even
// for the root. A block missing here would make the lookup in fill throw.
const std::vector<GroupBlock>& GroupDetailView::groupOrder() {
    static const std::vector<GroupBlock> order{GroupBlock::summary,   GroupBlock::children, GroupBlock::evidence,
                                               GroupBlock::assumptions, GroupBlock::questions, GroupBlock::messages,
                                               GroupBlock::scope,     GroupBlock::explain};
    return order;
}

// Sets up empty slots and the theme follower but builds no block; onMount does that, once the
// window's theme can be read. The group must be set, as its id is used in the widget name and in
// the provider key.
GroupDetailView::GroupDetailView(engine::Ref ref, GroupDetailInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), column_(Gtk::ORIENTATION_VERTICAL) {
    column_.set_spacing(kBlockGap);
    pack_start(column_, Gtk::PACK_SHRINK);
    // Every holder stays in the column, hidden while empty: moving one would
    // take its block out of the window and back, and rebuild it twice.
    for (GroupBlock block : groupOrder()) {
        slots_[block] = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        slots_[block]->set_name("group_detail_slot_" + toString(block));
        // A show_all on the view must not reveal empty slots: layOut alone decides which are
        // visible. It also means show_all does not reach into a slot, which is why fill calls it
        // on the new content itself.
        slots_[block]->set_no_show_all(true);
        column_.pack_start(*slots_[block], Gtk::PACK_SHRINK);
    }
    set_name(inputs_.root ? "group_detail_root" : "group_detail_" + inputs_.group->id);
    // Blocks paint with the theme they were built in; the first build waits for the mount.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        // The mount already built in the theme the window gives; a view taken
        // out of its window is not built again for the default theme.
        if (!mounted_ || &theme == builtTheme_ || !get_toplevel()->get_is_toplevel()) return;
        // Noted before building, so a further notice of the same theme returns at the check above.
        builtTheme_ = &theme;
        // The explanation is left as it is, since rebuilding it would ask the host for a new view.
        // The summary blocks follow because their build ends in layOut.
        buildOtherBlocks(false);
        buildSummaryBlocks(summary_ ? &*summary_ : nullptr, false);
    });
}

GroupDetailView::~GroupDetailView() = default;

// Walks from the view up through its parents to the first one that has a real width. For example,
// with the view and its parent still unallocated and the next one 640 wide, the result is 640.
int GroupDetailView::expectedWidth() const {
    // Before its first allocation the view is expected to span the nearest
    // laid-out place around it; a wrong guess costs the rows one more layout.
    for (const Gtk::Widget* widget = this; widget; widget = widget->get_parent()) {
        // GTK reports a width of 1 for a widget that has not been allocated yet, so 1 counts as
        // unknown.
        if (widget->get_allocated_width() > 1) return widget->get_allocated_width();
    }
    // Zero stands for no guess; the children block then leaves the width hint unset.
    return 0;
}

// Measures the height twice: at the narrowest width for the minimum and at the natural width for
// the natural height.
void GroupDetailView::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // The blocks are stacked and each spans the view: its height at its
    // narrowest is theirs at that width, not the sum of each block at its own
    // narrowest (a heading one glyph wide is taller than the whole view).
    // Without a height for a width the box's own answer stands.
    if (get_request_mode() != Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH) {
        View::get_preferred_height_vfunc(minimum, natural);
        return;
    }
    // Asked of the box itself: GTK adds the view's margins to what this returns.
    int narrowest = 0;
    int widest = 0;
    View::get_preferred_width_vfunc(narrowest, widest);
    View::get_preferred_height_for_width_vfunc(narrowest, minimum, natural);
    int unused = 0;
    View::get_preferred_height_for_width_vfunc(widest, unused, natural);
    // Wrapped text gets shorter as it widens, so the second measure is often the smaller. If the
    // stack needs 900 at its narrowest and 400 at its natural width, natural is raised to 900,
    // because GTK requires it to be no less than the minimum.
    natural = std::max(minimum, natural);
}

void GroupDetailView::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    if (get_request_mode() != Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH) {
        View::get_preferred_width_for_height_vfunc(height, minimum, natural);
        return;
    }
    // More height never makes the stack narrower; asked through the blocks, a
    // width for a height measures every wrapped text at its narrowest again.
    View::get_preferred_width_vfunc(minimum, natural);
}

// Identifies the summary for listening and for invalidating alike. setInputs compares the same two
// ids to decide whether the group changed, so a further part of the key has to be added there too.
std::pair<std::string, std::string> GroupDetailView::summaryKey() const {
    return {inputs_.assessmentId, inputs_.group->id};
}

// From here on setInputs and the theme follower may build; before this they leave the slots alone.
void GroupDetailView::onMount() {
    mounted_ = true;
    builtTheme_ = &vondi::appThemeOf(*this);
    // Comes before the listener: the first value reported to showSummary leads to layOut, which
    // has to find these slots filled already.
    buildOtherBlocks(true);
    summaryListener_ =
        listen(lineItemGroupSummaryProvider(summaryKey()),
               [this](const engine::AsyncValue<LineItemGroupSummary>& value) { showSummary(value); },
               {.fireImmediately = true});
}

// Takes new inputs for the same group or for another one. For the same group the loaded summary,
// the open state and the explanation are kept; for another, all of them start afresh.
void GroupDetailView::setInputs(GroupDetailInputs inputs) {
    // Has to be worked out before the move below overwrites the old ids.
    const bool another = inputs.group->id != inputs_.group->id || inputs.assessmentId != inputs_.assessmentId;
    inputs_ = std::move(inputs);
    set_name(inputs_.root ? "group_detail_root" : "group_detail_" + inputs_.group->id);
    if (another) {
        // Another group opens as a first build would: its sections, lists and
        // chips do not take over how the user left the last one.
        liveLists_.clear();
        // Emptied together with liveLists_, because kept would otherwise read the old group's
        // lists that are still alive and write their state back in here.
        listsOpen_.clear();
        // Without a held controller, section treats its key as new and applies the default open
        // state again.
        controllers_.clear();
        scopeExpanded_ = false;
    }
    // Before the mount, storing the inputs is enough, as onMount builds from them.
    if (!mounted_) return;
    // The host's explanation view keeps what it fetched while the group stays.
    buildOtherBlocks(another);
    if (another) {
        // showSummary ignores a loading value while a summary is held, so without this reset the
        // previous group's figures would stay up during the load.
        summary_.reset();
        buildSummaryBlocks(nullptr, false);
        // The old listener goes before the new key is listened to, so a late value for the
        // previous group cannot fill this one's blocks.
        summaryListener_.close();
        summaryListener_ =
            listen(lineItemGroupSummaryProvider(summaryKey()),
                   [this](const engine::AsyncValue<LineItemGroupSummary>& value) { showSummary(value); },
                   {.fireImmediately = true});
    } else {
        // The same summary is drawn again because its blocks also depend on inputs, such as
        // readOnly, root and the handlers for opening items and sheets.
        buildSummaryBlocks(summary_ ? &*summary_ : nullptr, false);
    }
}

// Drops the provider's summary so that it is fetched again. Both the error block's button and a
// saved quantity in a child row come here; in the second case the summary on screen stays until
// the new one arrives.
void GroupDetailView::retry() { ref().invalidate(lineItemGroupSummaryProvider(summaryKey())); }

void GroupDetailView::showSummary(const engine::AsyncValue<LineItemGroupSummary>& value) {
    // A reload keeps the last summary on screen, so the blocks and the scroll stay put.
    if (value.isLoading() && summary_) return;
    if (const LineItemGroupSummary* summary = value.valueOrNull(); summary && !value.hasError()) {
        // A copy is kept so that a theme change or new inputs can rebuild the blocks without
        // another fetch.
        summary_ = *summary;
        buildSummaryBlocks(&*summary_, false);
        return;
    }
    summary_.reset();
    // An error that is being retried counts as loading, so pressing Retry brings the indicator
    // back instead of leaving the error in place.
    buildSummaryBlocks(nullptr, value.hasError() && !value.isLoading());
}

// Replaces whatever the slot holds. A null widget leaves it empty, which layOut reads as the block
// being absent.
void GroupDetailView::fill(GroupBlock block, Gtk::Widget* widget) {
    Gtk::Box& slot = *slots_.at(block);
    for (Gtk::Widget* child : slot.get_children()) {
        // The messages section belongs to messages_, not to its slot, so it is taken out but must
        // not be destroyed here.
        if (child == messages_.get()) {
            slot.remove(*child);
        } else {
            slot.remove(*child);
            // Waits for idle because the rebuild can start from a signal of a widget in this very
            // block, such as the Retry button, which has to outlive its own handler.
            engine::ui::destroyOnIdle(*child);
        }
    }
    // The content has to be shown here, since the slot keeps an outer show_all from reaching it.
    if (widget) {
        slot.pack_start(*widget, Gtk::PACK_SHRINK);
        widget->show_all();
    }
}

// Carries a folded list's open state over to the list built in its place under the same key, and
// returns the new list so the call can wrap its creation. Keys must differ between lists that are
// on screen together, or they would share one state.
vondi::DocFoldedList* GroupDetailView::kept(const std::string& key, vondi::DocFoldedList* list) {
    // The list this one replaces is still on screen until idle: its state is the latest.
    if (const auto live = liveLists_.find(key); live != liveLists_.end()) {
        listsOpen_[key] = live->second.first->expanded();
    }
    // A new list starts folded, so it is opened by clicking its toggle as a user would. A list
    // with no toggle has nothing to unfold, and its noted state is left untouched for a later,
    // longer one.
    if (const auto open = listsOpen_.find(key); open != listsOpen_.end() && open->second && list->toggle()) {
        list->toggle()->clicked();
    }
    // A list goes with its section's body when that closes: its state is noted then.
    liveLists_[key] = {list, engine::ui::onWidgetDestroy(*list, [this, key, list] {
                           listsOpen_[key] = list->expanded();
                           // Compares the list itself, not just the key, so that the end of an
                           // older list cannot remove the entry of the one that replaced it.
                           if (const auto live = liveLists_.find(key); live != liveLists_.end() &&
                                                                       live->second.first == list) {
                               liveLists_.erase(live);
                           }
                       })};
    return list;
}

// Fills the four blocks that depend on the summary, then lays out all the slots. Without a
// summary, failed chooses between the error and the loading indicator; it has no effect when a
// summary is given.
void GroupDetailView::buildSummaryBlocks(const LineItemGroupSummary* summary, bool failed) {
    // Needs a name to last until the end of the method; as a temporary it would be gone before the
    // first block is made.
    const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(*this));
    if (!summary) {
        if (failed) {
            fill(GroupBlock::summary, errorBlock());
        } else {
            fill(GroupBlock::summary, centredIndicator("group_detail_loading", 24));
        }
        // Emptied so that no rows of an earlier summary stay below the indicator or the error.
        for (GroupBlock block : {GroupBlock::children, GroupBlock::evidence, GroupBlock::assumptions}) {
            fill(block, nullptr);
        }
    } else {
        fill(GroupBlock::summary, summaryBlock(*summary));
        // A null here makes layOut drop the whole section, heading included, rather than show an
        // empty one.
        fill(GroupBlock::children, summary->children.empty() ? nullptr : childrenBlock(*summary));
        // Shown with children but no sheets as well, because the section also says how many of the
        // children have linked evidence.
        fill(GroupBlock::evidence,
             summary->sheets.empty() && summary->children.empty() ? nullptr : evidenceBlock(*summary));
        fill(GroupBlock::assumptions, summary->assumptions.empty() ? nullptr : assumptionsBlock(*summary));
    }
    // The one place where the layout runs. Callers of buildOtherBlocks therefore have to reach
    // this method afterwards, directly or through the listener.
    layOut();
}

// Fills the blocks that come from the inputs alone. It does not lay them out, so a change in which
// of them are present shows after the next buildSummaryBlocks.
void GroupDetailView::buildOtherBlocks(bool withExplain) {
    // Blocks made in the view's theme are not made again once packed.
    const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(*this));
    const std::vector<AssessmentTodo> open = openQuestions();
    fill(GroupBlock::questions, open.empty() ? nullptr : questionsBlock(open));
    LineItemMessagesInputs messages{.lineItemId = inputs_.group->id,
                                    .withChildren = true,
                                    .warnings = inputs_.warnings,
                                    .openQuestions = static_cast<int>(open.size()),
                                    .onOpenItem = inputs_.onOpenItem};
    // Made once and then only given new inputs, so the section keeps its own state, while the
    // blocks around it are replaced.
    if (messages_) {
        messages_->setInputs(std::move(messages));
    } else {
        messages_ = std::make_unique<LineItemMessagesSection>(ref(), std::move(messages));
        fill(GroupBlock::messages, messages_.get());
    }
    // Either stated inclusions and exclusions or at least one child is enough; scopeBlock checks
    // both again to decide which parts to add.
    const bool scope = !inputs_.root && (!inputs_.facts.inclusions.empty() || !inputs_.facts.exclusions.empty() ||
                                         hasScopeChips(*inputs_.group));
    fill(GroupBlock::scope, scope ? scopeBlock() : nullptr);
    // When withExplain is false the slot keeps the view it has. When it is true and the host
    // offers none, the slot is emptied.
    if (withExplain) fill(GroupBlock::explain, inputs_.explanation ? inputs_.explanation() : nullptr);
}

// Works out which slots have content, puts those first in the order for the root or for a group,
// and hides the rest.
void GroupDetailView::layOut() {
    std::map<GroupBlock, Gtk::Widget*> present;
    for (const auto& [block, slot] : slots_) {
        if (!slot->get_children().empty()) present[block] = slot.get();
    }
    const std::vector<GroupBlock>& order = inputs_.root ? rootOrder() : groupOrder();
    std::vector<GroupBlock> shown;
    for (GroupBlock block : order) {
        if (present.count(block)) shown.push_back(block);
    }
    // Compares blocks and order, not content. A refill that leaves the same blocks present needs
    // no reordering, since the new widget sits in the slot that is already in place.
    if (shown == shown_) return;
    shown_ = shown;
    int position = 0;
    // Only present slots are numbered: with summary, children and messages filled, a group puts
    // them at 0, 1 and 2, and the empty holders end up behind them. Reordering leaves each slot in
    // the column, so its content is not unmapped.
    for (Gtk::Widget* slot : orderedBlocks(present, order)) column_.reorder_child(*slot, position++);
    // Goes through all slots, so one that has content but is missing from the current order is
    // hidden too.
    for (const auto& [block, slot] : slots_) {
        slot->set_visible(std::find(shown.begin(), shown.end(), block) != shown.end());
    }
    engine::ui::queueResizeAfterChildChange(column_);
}

// Returns the controller held for a section, making it on first use. expanded matters only then;
// later calls get the controller as the user left it.
std::shared_ptr<vondi::DocExpansionController> GroupDetailView::controller(const std::string& key, bool expanded) {
    auto& held = controllers_[key];
    if (!held) held = std::make_shared<vondi::DocExpansionController>(expanded);
    return held;
}

// Builds one collapsible section. The key is its widget name and the name of its held open state,
// so it must be unique within the view and stay the same between builds.
vondi::DocSection* GroupDetailView::section(const std::string& title, const std::string& key, char32_t icon,
                                            bool expanded, std::function<std::vector<Gtk::Widget*>()> children,
                                            std::optional<std::string> summary, std::optional<int> count) {
    // The held controller carries the open state over builds; only a first build opens.
    const bool first = !controllers_.count(key);
    // first is read before this point on purpose: the call to controller in the list below adds
    // the key, after which the section would no longer look new.
    auto* out = Gtk::manage(new vondi::DocSection({.title = title,
                                                   .children =
                                                       [this, children = std::move(children)] {
                                                           // The body may be built long after the section, when
                                                           // it is opened, so the theme has to be set again
                                                           // here; the scope in the calling build method has
                                                           // ended by then.
                                                           const vondi::AppThemeForNewWidgets inTheme(
                                                               vondi::appThemeOf(*this));
                                                           return children();
                                                       },
                                                   .summary = std::move(summary),
                                                   .count = count,
                                                   .icon = icon,
                                                   .initiallyExpanded = first && expanded,
                                                   .controller = controller(key, expanded),
                                                   .spacing = kDetailSectionSpacing}));
    out->set_name(key);
    return out;
}

// Given by rank: the child with the largest share takes the first colour, the next takes the
// second, and so on through the eight.
std::array<vondi::Argb, 8> GroupDetailView::palette() const {
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    return {scheme.primary,
            scheme.tertiary,
            scheme.secondary,
            paneToneColor(*this, PaneTone::positive),
            paneToneColor(*this, PaneTone::warning),
            scheme.error,
            scheme.primaryContainer,
            scheme.tertiaryContainer};
}

// Turns child shares into bar segments, largest first, with one segment for each of the first
// eight and a single "Other" for the remainder.
std::vector<ProportionSegment> GroupDetailView::segments(const std::vector<GroupChildSummary>& children,
                                                         const std::array<vondi::Argb, 8>& palette,
                                                         vondi::Argb outline,
                                                         const std::function<void(const std::string&)>& onOpenItem) {
    std::vector<GroupChildSummary> byShare = children;
    // The stable sort keeps children of equal share in their given order, so their colours do not
    // swap between builds.
    std::stable_sort(byShare.begin(), byShare.end(),
                     [](const GroupChildSummary& a, const GroupChildSummary& b) { return a.share > b.share; });
    std::vector<ProportionSegment> out;
    double other = 0;
    for (std::size_t i = 0; i < byShare.size(); ++i) {
        const GroupChildSummary& child = byShare[i];
        // With ten children whose two smallest shares are 0.03 and 0.02, eight get their own
        // colour and these two add up to an "Other" of 0.05.
        if (i >= palette.size()) {
            other += child.share;
            continue;
        }
        // A share of zero or less has no width to draw. After the sort these come last, so
        // skipping them leaves no gap in the colours used.
        if (child.share <= 0) continue;
        ProportionSegment segment{.share = child.share,
                                  .color = palette[i % palette.size()],
                                  .tooltip = child.name + " · " + QsFormat().total(child.total)};
        if (onOpenItem) {
            // Copied because child refers into a local vector that is gone by the time the segment
            // is tapped.
            const std::string id = child.id;
            segment.onTap = [onOpenItem, id] { onOpenItem(id); };
            segment.tapKey = "group_detail_segment_" + id;
        }
        out.push_back(std::move(segment));
    }
    if (other > 0) out.push_back({.share = other, .color = outline, .tooltip = std::string("Other")});
    return out;
}

std::vector<AssessmentTodo> GroupDetailView::openQuestions() const {
    std::vector<AssessmentTodo> out;
    std::copy_if(inputs_.todos.begin(), inputs_.todos.end(), std::back_inserter(out),
                 [](const AssessmentTodo& todo) { return !todo.isDone(); });
    return out;
}

// Skips the walk when there is nothing to look up. Ids outside this group are missing from the
// result, and the caller supplies a fallback label.
std::map<std::string, std::string> GroupDetailView::itemNames(const std::set<std::string>& ids) const {
    std::map<std::string, std::string> out;
    if (inputs_.group && !ids.empty()) nameAll(*inputs_.group, ids, out);
    return out;
}

// The child count comes from the loaded summary, the item count from the leaves of the group in
// the inputs. Four children with 37 leaves read "across 4 groups, 37 items" for the root and "4
// children, 37 items" otherwise.
std::string GroupDetailView::caption(std::size_t children) const {
    const std::size_t items = leafCount(*inputs_.group);
    if (inputs_.root) return "across " + std::to_string(children) + " groups, " + std::to_string(items) + " items";
    return std::to_string(children) + " children, " + std::to_string(items) + " items";
}

// Adds up the marks of all sheets: two sheets with 3 and 5 marks give "8 marks on 2 sheets".
std::string GroupDetailView::evidenceCaption(const std::vector<GroupSheetEvidence>& sheets) {
    std::int64_t marks = 0;
    for (const GroupSheetEvidence& sheet : sheets) marks += sheet.markCount;
    return std::to_string(marks) + " marks on " + std::to_string(sheets.size()) + " sheets";
}

// The singular is used for exactly one mark, so zero reads "0 marks".
std::string GroupDetailView::sheetText(const GroupSheetEvidence& sheet) {
    return sheet.label + " · " + std::to_string(sheet.markCount) + (sheet.markCount == 1 ? " mark" : " marks");
}

Gtk::Widget* GroupDetailView::summaryBlock(const LineItemGroupSummary& summary) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    const vondi::ColorScheme& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_name("group_detail_summary");
    // The total shown is the sum of the summary's children, not a figure read from the group, so
    // it agrees with the rows listed below it.
    double total = 0;
    for (const GroupChildSummary& child : summary.children) total += child.total;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    // The amount and its caption differ in text size. Both labels also ask for baseline alignment,
    // without which this setting would not line them up.
    row->set_baseline_position(Gtk::BASELINE_POSITION_CENTER);
    Gtk::Label* totalLabel = detailLabel(QsFormat().total(total), theme.textTheme.titleLarge, scheme.onSurface,
                                         "group_detail_total");
    // The amount stays on one line, and the caption beside it takes the remaining width.
    totalLabel->set_line_wrap(false);
    totalLabel->set_valign(Gtk::ALIGN_BASELINE);
    Gtk::Label* captionLabel = detailLabel(caption(summary.children.size()), theme.textTheme.bodySmall,
                                           scheme.onSurfaceVariant, "group_detail_caption");
    captionLabel->set_valign(Gtk::ALIGN_BASELINE);
    row->pack_start(*totalLabel, Gtk::PACK_SHRINK);
    row->pack_start(*captionLabel, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*row, Gtk::PACK_SHRINK);
    if (inputs_.root && !summary.children.empty()) {
        column->pack_start(*detailLabel("Covers", theme.textTheme.labelSmall, scheme.onSurfaceVariant,
                                        "group_detail_covers"),
                           Gtk::PACK_SHRINK);
        column->pack_start(*coverageLinks(summary.children), Gtk::PACK_SHRINK);
    }
    // Without a positive share there would be no segments, so the bar is left out; this also
    // covers a summary with no children.
    const bool anyShare = std::any_of(summary.children.begin(), summary.children.end(),
                                      [](const GroupChildSummary& child) { return child.share > 0; });
    if (anyShare) {
        auto* bar = Gtk::manage(new ProportionBar(segments(summary.children, palette(), scheme.outline,
                                                           inputs_.onOpenItem),
                                                  6));
        bar->set_name("group_detail_proportion");
        column->pack_start(*bar, Gtk::PACK_SHRINK);
    }
    return column;
}

// Lays out the first shown chips, with the toggle below them if there is one. idsAndLabels and
// tooltips run in parallel, so tooltips must be at least as long as the part shown.
Gtk::Widget* GroupDetailView::chipWrap(const std::vector<std::pair<std::string, std::string>>& idsAndLabels,
                                       const std::vector<std::string>& tooltips, const std::string& namePrefix,
                                       int shown, Gtk::Widget* toggle) {
    auto* wrap = Gtk::manage(new vondi::DocTagWrap(6));
    for (int i = 0; i < shown && i < static_cast<int>(idsAndLabels.size()); ++i) {
        const std::string id = idsAndLabels[i].first;
        std::function<void()> press;
        // The id is copied, but the handler is looked up in the inputs at the time of the press.
        // Whether the chip can be pressed at all is settled now.
        if (inputs_.onOpenItem) press = [this, id] { inputs_.onOpenItem(id); };
        wrap->append(*actionChip(idsAndLabels[i].second, tooltips[i], namePrefix + id, std::move(press)));
    }
    if (!toggle) {
        wrap->show_all();
        return wrap;
    }
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    column->pack_start(*wrap, Gtk::PACK_SHRINK);
    column->pack_start(*toggle, Gtk::PACK_SHRINK);
    // Shown here because a folded list can ask for this content again when it is toggled, after
    // fill has already shown the block.
    column->show_all();
    return column;
}

Gtk::Widget* GroupDetailView::coverageLinks(const std::vector<GroupChildSummary>& children) {
    std::vector<std::pair<std::string, std::string>> chips;
    std::vector<std::string> tooltips;
    for (const GroupChildSummary& child : children) {
        chips.emplace_back(child.id, child.name);
        tooltips.push_back(child.name);
    }
    // The builder holds its own copies of the chips and tooltips, since it can run after the
    // summary they came from has been replaced.
    auto* list = kept("coverage", Gtk::manage(new vondi::DocFoldedList(
        {.count = static_cast<int>(chips.size()),
         .previewCount = kPreview,
         .alignment = Gtk::ALIGN_CENTER,
         .builder = [this, chips, tooltips](int shown, Gtk::Widget* toggle) {
             return chipWrap(chips, tooltips, "group_detail_cover_", shown, toggle);
         }})));
    list->set_name("group_detail_coverage");
    return list;
}

// Makes the marks at the end of a child's row: a lock, open questions and warnings, in that order.
// With none of them it returns null, so the row gets no trailing widget rather than an empty box.
Gtk::Widget* GroupDetailView::flags(const GroupChildSummary& child) {
    if (!child.locked && child.openCount <= 0 && child.warningCount <= 0) return nullptr;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    row->set_name("group_child_flags");
    row->set_halign(Gtk::ALIGN_END);
    if (child.locked) {
        Gtk::Widget* lock = vondi::docIcon(takeoff_icons::kLocked, 14);
        lock->set_name("group_child_locked");
        row->pack_start(*lock, Gtk::PACK_SHRINK);
    }
    if (child.openCount > 0) {
        auto* pill = Gtk::manage(new TonePill(std::to_string(child.openCount), PaneTone::warning,
                                              takeoff_icons::kOpenQuestion,
                                              std::to_string(child.openCount) + " open questions"));
        pill->set_name("group_child_open");
        row->pack_start(*pill, Gtk::PACK_SHRINK);
    }
    if (child.warningCount > 0) {
        auto* pill = Gtk::manage(new TonePill(std::to_string(child.warningCount), PaneTone::danger,
                                              takeoff_icons::kWarning,
                                              std::to_string(child.warningCount) + " warnings"));
        pill->set_name("group_child_warnings");
        row->pack_start(*pill, Gtk::PACK_SHRINK);
    }
    return row;
}

Gtk::Widget* GroupDetailView::childrenBlock(const LineItemGroupSummary& summary) {
    // Copied for the section body, which can be built again on reopening, when the summary passed
    // in may no longer exist.
    const std::vector<GroupChildSummary> children = summary.children;
    return section("Children (" + std::to_string(children.size()) + ")", "group_detail_children",
                   takeoff_icons::kChildren, true, [this, children] {
                       // Looks up the group's own children by id, because the summary carries no
                       // unit price and does not say whether a child is itself a group. Null
                       // children are left out, and the first of two equal ids wins.
                       auto local = std::make_shared<std::map<std::string, vondi::LineItemPtr>>();
                       for (const vondi::LineItemPtr& child : inputs_.group->childLineItems) {
                           if (child) local->emplace(child->id, child);
                       }
                       const auto row = [this, children, local](int index) -> Gtk::Widget* {
                           const GroupChildSummary& child = children[index];
                           const auto found = local->find(child.id);
                           // A child that is in the summary but not in the inputs still gets its
                           // row, without a rate and not marked as a group.
                           const vondi::LineItem* item = found == local->end() ? nullptr : found->second.get();
                           LineItemQuickEditRowInputs in{.assessmentId = inputs_.assessmentId,
                                                         .lineItemId = child.id,
                                                         .name = child.name,
                                                         .quantity = child.quantity,
                                                         .unit = child.unit,
                                                         .totalText = QsFormat().total(child.total),
                                                         .isGroup = item && !item->childLineItems.empty(),
                                                         .readOnly = inputs_.readOnly,
                                                         .trailing = flags(child),
                                                         .onSaved = [this](double) { retry(); }};
                           if (item && item->unitPrice) in.rateText = QsFormat().rate(*item->unitPrice);
                           // Rows span the view: built in its width's layout, not laid out twice.
                           if (const int width = expectedWidth(); width > 0) in.widthHint = width;
                           // Without a handler from the host, onOpen stays unset instead of being
                           // a callback that does nothing.
                           if (inputs_.onOpenItem) {
                               const std::string id = child.id;
                               in.onOpen = [this, id] { inputs_.onOpenItem(id); };
                           }
                           auto* widget = Gtk::manage(new LineItemQuickEditRow(ref(), std::move(in)));
                           widget->set_name("group_detail_child_" + child.id);
                           return widget;
                       };
                       return std::vector<Gtk::Widget*>{
                           kept("children", lazyFoldedColumn(static_cast<int>(children.size()), kPreview, row))};
                   });
}

Gtk::Widget* GroupDetailView::evidenceBlock(const LineItemGroupSummary& summary) {
    const std::vector<GroupSheetEvidence> sheets = summary.sheets;
    const std::vector<GroupChildSummary> children = summary.children;
    return section(
        "Evidence", "group_detail_evidence", takeoff_icons::kHowMany, true,
        [this, sheets, children] {
            const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
            std::vector<Gtk::Widget*> out;
            if (!children.empty()) {
                // Counts children, not marks: if two of five have any evidence, the line reads "2
                // of 5 children have linked evidence".
                const auto linked = std::count_if(children.begin(), children.end(),
                                                  [](const GroupChildSummary& c) { return c.evidenceCount > 0; });
                out.push_back(detailLabel(std::to_string(linked) + " of " + std::to_string(children.size()) +
                                              " children have linked evidence",
                                          theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant,
                                          "group_detail_evidence_linked"));
            }
            const auto row = [this, sheets](int index) -> Gtk::Widget* {
                // Read again for each row rather than taken from the body above, as rows can be
                // built later, when the list is unfolded.
                const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
                const GroupSheetEvidence& sheet = sheets[index];
                const std::string name = "group_detail_sheet_" + sheet.fileId + "_" + std::to_string(sheet.page);
                Gtk::Label* text = detailLabel(sheetText(sheet), theme.textTheme.bodySmall, theme.colorScheme.onSurface);
                // With no handler the plain label takes the row's name; otherwise the tap area
                // around it does, so the name is on the outermost widget in both cases.
                if (!inputs_.onOpenSheet) {
                    text->set_name(name);
                    return text;
                }
                auto* tap = Gtk::manage(new vondi::DocTapArea([this, sheet] { inputs_.onOpenSheet(sheet); }, 6));
                tap->add(*text);
                tap->set_name(name);
                return tap;
            };
            if (!sheets.empty()) {
                out.push_back(kept("evidence", lazyFoldedColumn(static_cast<int>(sheets.size()),
                                                                vondi::DocFoldColumnOptions{}.previewCount, row)));
            }
            return out;
        },
        evidenceCaption(sheets), static_cast<int>(sheets.size()));
}

// Opens at first for a group but starts folded for the root.
Gtk::Widget* GroupDetailView::assumptionsBlock(const LineItemGroupSummary& summary) {
    const std::vector<GroupAssumption> assumptions = summary.assumptions;
    return section(
        "Assumptions (" + std::to_string(assumptions.size()) + ")", "group_detail_assumptions", takeoff_icons::kExplain,
        !inputs_.root, [this, assumptions] {
            // Gathers the source ids of all assumptions as a set, so one walk of the tree finds
            // every name instead of one walk for each entry.
            std::set<std::string> sources;
            for (const GroupAssumption& assumption : assumptions) {
                sources.insert(assumption.lineItemIds.begin(), assumption.lineItemIds.end());
            }
            // Shared so that copies of the entry builder refer to one map; it is const because
            // nothing changes it after this.
            auto names = std::make_shared<const std::map<std::string, std::string>>(itemNames(sources));
            const auto entry = [this, assumptions, names](int index) -> Gtk::Widget* {
                const GroupAssumption& assumption = assumptions[index];
                auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
                box->set_name("group_assumption");
                box->pack_start(*Gtk::manage(new FactBullets({assumption.text})), Gtk::PACK_SHRINK);
                std::vector<std::pair<std::string, std::string>> chips;
                std::vector<std::string> tooltips;
                for (const std::string& id : assumption.lineItemIds) {
                    // A source outside this group has no name here, so its chip reads "Source
                    // item", yet it still opens by its id.
                    const auto found = names->find(id);
                    chips.emplace_back(id, found == names->end() ? "Source item" : found->second);
                    tooltips.push_back(found == names->end() ? "Open source item" : found->second);
                }
                if (!chips.empty() && static_cast<int>(chips.size()) <= kPreview) {
                    // Nothing to fold: the chips go straight in.
                    box->pack_start(*chipWrap(chips, tooltips, "group_assumption_source_", kPreview, nullptr),
                                    Gtk::PACK_SHRINK);
                } else if (!chips.empty()) {
                    // The index in the key gives each assumption its own open state, for example
                    // "assumption_sources_2" for the third. Three sources go straight in by the
                    // branch above; with four, this list shows three and folds one.
                    box->pack_start(*kept("assumption_sources_" + std::to_string(index), Gtk::manage(new vondi::DocFoldedList(
                                        {.count = static_cast<int>(chips.size()),
                                         .previewCount = kPreview,
                                         .alignment = Gtk::ALIGN_CENTER,
                                         .builder = [this, chips, tooltips](int shown, Gtk::Widget* toggle) {
                                             return chipWrap(chips, tooltips, "group_assumption_source_", shown,
                                                             toggle);
                                         }}))),
                                    Gtk::PACK_SHRINK);
                }
                return box;
            };
            return std::vector<Gtk::Widget*>{
                kept("assumptions", lazyFoldedColumn(static_cast<int>(assumptions.size()), kPreview, entry))};
        });
}

// The body keeps its own copy of the open questions. Unlike the children and sheets, the rows are
// all made when the body is built, and the list then folds those beyond the preview.
Gtk::Widget* GroupDetailView::questionsBlock(const std::vector<AssessmentTodo>& open) {
    return section(
        "Open questions", "group_detail_questions", takeoff_icons::kOpenQuestion, true,
        [this, open] {
            const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
            std::vector<Gtk::Widget*> rows;
            for (const AssessmentTodo& todo : open) {
                auto* button = Gtk::manage(new Gtk::Button());
                button->set_relief(Gtk::RELIEF_NONE);
                auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                Gtk::Label* title = detailLabel(todo.name(), theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
                // A long question is cut off after two lines, so one entry cannot push the rest
                // far down.
                title->set_lines(2);
                title->set_ellipsize(Pango::ELLIPSIZE_END);
                row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
                row->pack_end(*vondi::docIcon(takeoff_icons::kOpenTodo, 16), Gtk::PACK_SHRINK);
                button->add(*row);
                button->set_name("group_question_" + (todo.task ? todo.task->id : std::string()));
                button->signal_clicked().connect([this, todo] {
                    if (inputs_.onOpenTodo) inputs_.onOpenTodo(todo);
                });
                rows.push_back(button);
            }
            return std::vector<Gtk::Widget*>{
                kept("questions", vondi::DocFoldedList::column(std::move(rows), {.previewCount = kPreview}))};
        },
        std::nullopt, static_cast<int>(open.size()));
}

// Starts folded. Its body copies nothing and reads the inputs when it is built, so opening it
// shows the facts and children of that moment.
Gtk::Widget* GroupDetailView::scopeBlock() {
    return section("Scope", "group_detail_scope", takeoff_icons::kScope, false, [this] {
        std::vector<Gtk::Widget*> out;
        if (!inputs_.facts.inclusions.empty() || !inputs_.facts.exclusions.empty()) {
            out.push_back(Gtk::manage(new InclusionChips(inputs_.facts.inclusions, inputs_.facts.exclusions)));
        }
        if (hasScopeChips(*inputs_.group)) {
            // The chips report being expanded through the callback. The flag lives in the view, so
            // a rebuilt body opens them again, until setInputs clears it for another group.
            out.push_back(Gtk::manage(
                new ScopeChips(inputs_.group, inputs_.onOpenItem, scopeExpanded_, [this] { scopeExpanded_ = true; })));
        }
        return out;
    });
}

// Takes the summary's place when loading fails. Its button goes through retry, and showSummary
// then swaps this block for the loading indicator.
Gtk::Widget* GroupDetailView::errorBlock() {
    auto* retryButton = Gtk::manage(new Gtk::Button("Retry"));
    retryButton->set_relief(Gtk::RELIEF_NONE);
    retryButton->set_name("group_detail_retry");
    retryButton->signal_clicked().connect([this] { retry(); });
    auto* callout = Gtk::manage(new vondi::DocCallout(
        {.tone = vondi::DocTone::warning, .title = std::string("Could not load this group"), .actions = {retryButton}}));
    callout->set_name("group_detail_error");
    return callout;
}

}  // namespace quillory
