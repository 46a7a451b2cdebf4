/*
 * Links line items to the marks of a model element, or unlinks them, by staging each change for
 * review. The editor lists the assessment's line items, filters them as the user types, and gives
 * each row a button that sends a request through handleTwinLinkRequest. The request loads the line
 * items, settles which marks it concerns, asks the user if the unit does not decide it, stages one
 * change per mark, and then refreshes the providers that depend on the result. Because the widget
 * can go away during any wait, it is reached through a handle that is checked again afterwards.
 * The editor runs one change at a time.
 */
#include "app/screens/assessments/tender/widgets/twin_line_item_links.h"

#include "app/core/build_context_extensions.h"
#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/twin_line_item_link_rules.h"
#include "app/screens/assessments/tender/widgets/twin_review_texts.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/annotation_link_staging.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "engine/async/task_scope.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quillory {

namespace {

// updateRow puts this prefix before the item's id in the button's name, and the click handler cuts
// it off again, so both must use the same constant.
constexpr const char* kItemKey = "twin_link_item_";

bool backsItem(const TwinElementSelection& selection, const std::string& id) {
    return std::find(selection.lineItemIds.begin(), selection.lineItemIds.end(), id) != selection.lineItemIds.end();
}

// The result is placed inside the chooser's sentence, so a missing or blank name needs a phrase
// that reads on naturally.
std::string nameOrThisLineItem(const vondi::LineItemPtr& item) {
    if (!item || !item->name || vondi::trimWhitespace(*item->name).empty()) return "this line item";
    return *item->name;
}

// Gives null when the id is not in the tree; markFor then treats the item as having no unit or
// name.
vondi::LineItemPtr itemWithId(const std::vector<vondi::LineItemPtr>& flat, const std::string& id) {
    for (const auto& item : flat) {
        if (item && item->id == id) return item;
    }
    return nullptr;
}

// Settles the one mark a new link hangs on, asking only when it must. A sole mark is taken
// whatever its unit, then a sole mark in the item's unit: with marks in m², m and m, an item in m²
// takes the first, while an item in m opens the chooser. Gives nullopt when the user cancels or
// the widget is gone. The marks are held by reference, so the caller must keep them alive until
// this finishes.
engine::Future<std::optional<TwinElementMark>> markFor(WidgetHandle context, const std::vector<TwinElementMark>& marks,
                                                       vondi::LineItemPtr item) {
    if (marks.size() == 1) co_return marks.front();
    const std::optional<std::string> unit = item ? item->unit : std::nullopt;
    const auto matching = twinMarksMatchingUnit(marks, unit);
    if (matching.size() == 1) co_return matching.front();
    Gtk::Widget* widget = context.get();
    if (!widget) co_return std::nullopt;
    co_return co_await showTwinMarkChooser(*widget, marks, nameOrThisLineItem(item), unit);
}

Gtk::Label* wrappedLabel(const std::string& text, const std::string& name = {}) {
    auto* label = plainTextLabel(text, name);
    label->set_line_wrap(true);
    return label;
}

// Builds the chooser's card without connecting its buttons, since the function that closes the
// dialog exists only once the dialog is opened. The row buttons and the cancel button are handed
// back through the last two parameters for showTwinMarkChooser to connect.
Gtk::Widget* chooserContent(Gtk::Widget& opener, const std::vector<TwinElementMark>& marks,
                            const std::optional<std::string>& unit, const std::string& lineItemName,
                            std::vector<std::pair<Gtk::Button*, TwinElementMark>>& rowButtons, Gtk::Button*& cancel) {
    const auto& theme = vondi::appThemeOf(opener);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("twin_mark_chooser");
    card->set_size_request(400, -1);
    styleMarkDialogCard(opener, *card);
    auto* title = wrappedLabel("Which measurement?", "twin_mark_chooser_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium);
    card->pack_start(*title, false, false);
    auto* message = wrappedLabel(twinMarkChooserMessage(marks, unit, lineItemName), "twin_mark_chooser_message");
    message->set_max_width_chars(52);
    vondi::setLabelTextStyle(*message, theme.textTheme.bodySmall);
    card->pack_start(*message, false, false);
    for (const auto& row : twinMarkChoiceRows(marks, unit)) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name(row.key);
        button->set_relief(Gtk::RELIEF_NONE);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* rowTitle = wrappedLabel(row.title);
        rowTitle->set_ellipsize(Pango::ELLIPSIZE_END);
        // wrappedLabel turned wrapping on; a row's title is kept to one line that ends in an
        // ellipsis instead.
        rowTitle->set_line_wrap(false);
        texts->pack_start(*rowTitle, false, false);
        if (!row.subtitle.empty()) {
            auto* subtitle = wrappedLabel(row.subtitle);
            vondi::setLabelTextStyle(*subtitle, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
            texts->pack_start(*subtitle, false, false);
        }
        button->add(*texts);
        card->pack_start(*button, false, false);
        // The mark itself is stored, not the row's pointer, so the button's answer does not depend
        // on the vector the rows were made from.
        rowButtons.emplace_back(button, *row.mark);
    }
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("twin_mark_chooser_cancel");
    actions->pack_end(*cancel, false, false);
    card->pack_start(*actions, false, false);
    return card;
}

}  // namespace


engine::Future<std::optional<TwinElementMark>> showTwinMarkChooser(Gtk::Widget& context,
                                                                   std::vector<TwinElementMark> marks,
                                                                   std::string lineItemName,
                                                                   std::optional<std::string> unit) {
    // The callback below captures these locals by reference. They live in the coroutine's frame,
    // which stays until the awaited choice has arrived.
    std::vector<std::pair<Gtk::Button*, TwinElementMark>> rowButtons;
    Gtk::Button* cancel = nullptr;
    Gtk::Widget* content = chooserContent(context, marks, unit, lineItemName, rowButtons, cancel);
    engine::ui::OverlayEntryOptions options;
    options.name = "twin_mark_chooser_dialog";
    auto chosen = openEntryDialog<TwinElementMark>(
        context, *content, options, [&](EntryClose<TwinElementMark> close) {
            for (auto& [button, mark] : rowButtons) {
                // The handler takes its own copy of the mark and of close, so it needs nothing
                // from rowButtons when the click comes.
                button->signal_clicked().connect([close, mark = mark] { close(mark); });
            }
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
        });
    co_return co_await chosen;
}

namespace {

// Carries out one request from start to end. Failures it expects, such as a failed load or a
// refused link, are shown as toasts and not thrown, and it stops quietly when the user cancels or
// the widget goes away.
engine::Future<void> runTwinLinkRequest(std::string assessmentId, WidgetHandle context, engine::Ref ref,
                                        TwinLinkRequest request) {
    // The handle is asked for the widget at each call, because the widget may have gone during an
    // earlier wait; the message is then dropped.
    auto errorToast = [&context](const std::string& message) {
        if (auto* widget = context.get()) BuildContextExtensions::showErrorToast(*widget, message);
    };
    if (request.marks.empty()) {
        errorToast("This element was not built from a mark, so there is nothing to link.");
        co_return;
    }
    std::vector<vondi::LineItemPtr> flat;
    std::exception_ptr failure;
    try {
        // The tree is loaded to look up the item's unit and name, which choose the mark for a link
        // or word the question about it.
        flat = flattenLineItems((co_await ref.read(assessmentLineItemsProvider(assessmentId).future())).allItems);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        errorToast("Failed to load line items: " + vondi::errorText(failure));
        co_return;
    }
    if (!context.mounted()) co_return;

    std::vector<TwinElementMark> targets;
    // A link goes to exactly one mark, while an unlink goes to each mark that holds the item. If
    // an item sits on two marks and only one were unlinked, the element would still back it
    // through the other.
    if (request.link) {
        const auto chosen = co_await markFor(context, request.marks, itemWithId(flat, request.lineItemId));
        if (!chosen || !context.mounted()) co_return;
        targets.push_back(*chosen);
    } else {
        targets = twinMarksBacking(request.marks, request.lineItemId);
        // The element can list an item that none of its marks holds. There is then no mark to
        // stage a change on, so the user is told why.
        if (targets.empty()) {
            errorToast(
                "This line item is filed on the component itself, not on one of its marks, so it cannot be unlinked "
                "here.");
            co_return;
        }
    }

    // An error on one mark is noted and the loop goes on, so the remaining marks still get their
    // change staged.
    std::vector<std::string> errors;
    for (const auto& target : targets) {
        MeasurementChoice choice;
        // The means of asking the user is made afresh for each mark from the live widget, as the
        // wait for the previous mark may have outlasted it.
        if (auto* widget = context.get()) {
            choice = measurementChoiceFor(*widget);
        } else {
            co_return;
        }
        const LinkStageOutcome outcome = co_await stageLinkChoosingMeasurement(
            ref, {.assessmentId = assessmentId, .annotationId = target.markId, .lineItemId = request.lineItemId,
                  .link = request.link},
            std::move(choice));
        if (outcome.cancelled) co_return;
        if (outcome.error) {
            errors.push_back(*outcome.error);
        } else if (outcome.refusal) {
            // Still ambiguous after the one retry: nothing was staged.
            errors.push_back(outcome.refusal->error);
        }
        if (!context.mounted()) co_return;
    }
    if (!context.mounted()) co_return;
    // One toast answers the whole request. With several errors only the first is shown, and the
    // success message appears only when there are none.
    if (!errors.empty()) {
        errorToast(errors.front());
    } else if (auto* widget = context.get()) {
        BuildContextExtensions::showInfoToast(*widget, request.link
                                                           ? "Staged for review: this element will back that line item"
                                                           : "Staged for review: this element will stop backing that "
                                                             "line item");
    }
    // Each mark adds at most one error, so equal counts mean that nothing was staged and there is
    // nothing to refresh. If one of two marks failed, the counts are 1 and 2 and the refresh goes
    // ahead for the other.
    if (errors.size() == targets.size()) co_return;
    notifyLineItemsChangedFromWidget(ref, assessmentId);
    // The staged changes sit in the overlay pool, so it is read again together with the
    // measurements they concern.
    ref.invalidate(overlayPoolProvider(assessmentId));
    ref.invalidate(assessmentMeasurementsProvider(assessmentId));
}

}  // namespace

engine::Future<void> handleTwinLinkRequest(std::string assessmentId, WidgetHandle context, engine::Ref ref,
                                           TwinLinkRequest request) {
    // The arguments are moved into the coroutine, so the running request does not lean on
    // variables of the caller, and it reaches the widget only through the handle.
    return engine::outlivingTheCaller(
        runTwinLinkRequest(std::move(assessmentId), std::move(context), std::move(ref), std::move(request)));
}

// ---- the editor ----

TwinLineItemLinkEditor::TwinLineItemLinkEditor(engine::Ref ref, std::string assessmentId,
                                               TwinElementSelection selection)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 6),
      assessmentId_(std::move(assessmentId)),
      selection_(std::move(selection)) {
    // Only the fixed parts are built here. The list waits for applyFilter to find a first row to
    // show, and showTree decides which of the other parts are visible.
    set_name("twin_link_editor");
    search_ = Gtk::make_managed<Gtk::Entry>();
    search_->set_name("twin_link_search");
    search_->set_placeholder_text("Find a line item");
    search_->set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    search_->signal_changed().connect([this] {
        // The query is lower-cased by the same function as the names in names_, so a plain
        // substring search ignores case.
        query_ = vondi::lowerCaseForMatching(vondi::trimWhitespace(std::string(search_->get_text())));
        applyFilter();
    });
    pack_start(*search_, false, false);

    loading_ = Gtk::make_managed<Gtk::ProgressBar>();
    loading_->set_name("twin_link_loading");
    // Keeps a show_all on the editor or its parents from revealing the bar; only showTree changes
    // its visibility. The retry button and the empty notice are guarded in the same way.
    loading_->set_no_show_all(true);
    pack_start(*loading_, false, false);

    retry_ = Gtk::make_managed<Gtk::Button>("Could not load items. Retry");
    retry_->set_name("twin_link_retry");
    retry_->set_relief(Gtk::RELIEF_NONE);
    retry_->set_no_show_all(true);
    // Written with this-> because plain ref would name the constructor's parameter, which has
    // already been moved from.
    retry_->signal_clicked().connect([this] { this->ref().invalidate(assessmentLineItemsProvider(assessmentId_)); });
    pack_start(*retry_, false, false);

    empty_ = wrappedLabel("No matching line items", "twin_link_empty");
    empty_->set_no_show_all(true);
    pack_start(*empty_, false, false);
}

TwinLineItemLinkEditor::~TwinLineItemLinkEditor() = default;

void TwinLineItemLinkEditor::onMount() {
    // Firing at once draws the provider's present state; otherwise the editor would stay blank
    // until the next change if the tree is already loaded.
    listen(assessmentLineItemsProvider(assessmentId_), [this](const auto&) { showTree(); }, {.fireImmediately = true});
}

// Brings the editor into one of three states: loading, failed, or showing rows.
void TwinLineItemLinkEditor::showTree() {
    const auto& tree = ref().read(assessmentLineItemsProvider(assessmentId_));
    // The bar is only for a load with no earlier value; during a reload that still has one, the
    // rows stay in place.
    const bool loading = tree.isLoading() && !tree.hasValue();
    // An error counts only once no load is running, so pressing retry takes the failure notice
    // away while the new attempt is under way.
    const bool failed = tree.hasError() && !tree.isLoading();
    loading_->set_visible(loading);
    if (loading) loading_->pulse();
    retry_->set_visible(failed);
    if (loading || failed) {
        // all_, names_ and keys_ run in parallel, and shown_ holds indexes into them. They are
        // cleared together so that no index is left pointing at a row that no longer exists.
        all_.clear();
        names_.clear();
        keys_.clear();
        shown_.clear();
        empty_->hide();
        if (scroller_) scroller_->hide();
        return;
    }
    all_.clear();
    names_.clear();
    keys_.clear();
    // Groups never show; the others' names are lower-cased once per tree, not per keystroke.
    for (auto& item : tree.hasValue() ? flattenLineItems(tree.value().allItems) : std::vector<vondi::LineItemPtr>{}) {
        if (!item || item->lineItemType.value_or("") == "GROUP") continue;
        // An unnamed item still gets an entry, or the later names would slip out of step with
        // all_. It is listed only while the query is empty.
        names_.push_back(item->name ? vondi::lowerCaseForMatching(*item->name) : std::string());
        keys_.emplace_back(item->id);
        all_.push_back(std::move(item));
    }
    // A new tree always gives the list its rows again, even where the indexes match.
    shown_.clear();
    applyFilter();
}

void TwinLineItemLinkEditor::applyFilter() {
    const auto& tree = ref().read(assessmentLineItemsProvider(assessmentId_));
    // Typing while there is no usable tree only stores the query; showTree applies it when the
    // tree arrives.
    if (!tree.hasValue() || (tree.hasError() && !tree.isLoading())) return;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < all_.size(); ++i) {
        // An empty query is found in any name, so a cleared search field lists all the items
        // again.
        if (names_[i].find(query_) != std::string::npos) shown.push_back(i);
    }
    // A keystroke that keeps the same rows (typing on within a word) leaves the list alone.
    if (list_ && shown == shown_ && !shown_.empty()) return;
    shown_ = std::move(shown);
    empty_->set_visible(shown_.empty());
    if (shown_.empty()) {
        if (scroller_) scroller_->hide();
        return;
    }
    // The list is built the first time there is something to show, and later only hidden or given
    // new rows.
    if (!list_) {
        scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller_->set_name("twin_link_list_scroll");
        scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller_->set_size_request(-1, listHeight);
        list_ = Gtk::manage(new engine::ui::VirtualList(ref(), [this](std::size_t index) { return buildRow(index); },
                                                        {.estimatedRowHeight = 48, .margin = 120}));
        list_->set_name("twin_link_list");
        list_->setUpdater([this](Gtk::Widget& row, std::size_t index) { updateRow(row, index); });
        // A search swaps most rows: those that leave show the rows that come in.
        list_->setRecycler([this](Gtk::Widget& row, std::size_t index) {
            updateRow(row, index);
            return true;
        });
        scroller_->add(*list_);
        pack_start(*scroller_, false, false);
    }
    std::vector<engine::ui::RowKey> keys;
    keys.reserve(shown_.size());
    // Rows are keyed by item id and not by position, so an item keeps its key when the filter
    // moves it, and updateButtons can find its widget.
    for (const std::size_t i : shown_) keys.push_back(keys_[i]);
    list_->setRows(std::move(keys));
    // Also brings the list back after an empty result or a reload had hidden it.
    scroller_->show_all();
}

std::vector<std::string> TwinLineItemLinkEditor::shownIds() const {
    std::vector<std::string> ids;
    for (const std::size_t i : shown_) ids.push_back(all_[i]->id);
    return ids;
}

// Builds only the row's frame and leaves the contents to updateRow, so new and reused rows are
// filled by the same code. That method finds the parts by position: texts before button, and title
// before subtitle. A change of order here must be made there too.
Gtk::Widget* TwinLineItemLinkEditor::buildRow(std::size_t index) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_border_width(4);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = wrappedLabel("");
    title->set_lines(2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_max_width_chars(30);
    auto* subtitle = wrappedLabel("");
    vondi::setLabelTextStyle(*subtitle, vondi::appThemeOf(*this).textTheme.bodySmall,
                             vondi::appThemeOf(*this).colorScheme.onSurfaceVariant);
    texts->pack_start(*title, false, false);
    texts->pack_start(*subtitle, false, false);
    row->pack_start(*texts, true, true);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect([this, button] {
        // The row's item is in the button's name, which every update sets.
        const std::string name = button->get_name();
        // "twin_link_item_42" gives "42". The std::min keeps substr from throwing on a name
        // shorter than the prefix; such a name gives an empty id and the click does nothing.
        const std::string id = name.substr(std::min(name.size(), std::string_view(kItemKey).size()));
        if (id.empty()) return;
        // The link state is looked up at the click, not when the row was built, because the row
        // may show another item by then.
        spawn(change(id, backsItem(selection_, id)));
    });
    row->pack_end(*button, false, false);
    updateRow(*row, index);
    row->show_all();
    return row;
}

void TwinLineItemLinkEditor::updateRow(Gtk::Widget& widget, std::size_t index) {
    // The position may be out of date if the filter has shortened shown_ since; such a row is left
    // as it is.
    if (index >= shown_.size()) return;
    const auto& item = all_[shown_[index]];
    auto& row = static_cast<Gtk::Box&>(widget);
    auto children = row.get_children();
    // These unchecked casts rely on the order in which buildRow packs the children.
    auto* texts = static_cast<Gtk::Box*>(children.at(0));
    auto* button = static_cast<Gtk::Button*>(children.at(1));
    auto labels = texts->get_children();
    static_cast<Gtk::Label*>(labels.at(0))->set_text(item->name && !item->name->empty() ? *item->name : "Unnamed item");
    auto* subtitle = static_cast<Gtk::Label*>(labels.at(1));
    subtitle->set_text(item->unit.value_or(""));
    subtitle->set_visible(item->unit && !item->unit->empty());
    // The state comes from the element's selection, which staging a change does not alter here, so
    // a link still awaiting review keeps its "Link" button.
    const bool linked = backsItem(selection_, item->id);
    button->set_name(kItemKey + item->id);
    button->set_tooltip_text(linked ? "Unlink" : "Link");
    // A button holds a single child, so the old icon must be removed before the new one is added.
    if (button->get_child()) button->remove();
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(linked ? "link_off" : "add_link", 18))));
    button->show_all();
    // running_ belongs to the whole editor, so one change in progress disables the buttons of all
    // rows.
    button->set_sensitive(!running_);
}

// Refreshes the rows that have a widget at the moment; the others pick up the state in updateRow
// when they are built or reused.
void TwinLineItemLinkEditor::updateButtons() {
    if (!list_) return;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (auto* row = list_->widgetFor(keys_[shown_[i]])) updateRow(*row, i);
    }
}

// Turns the item's link state around: linked is the state before the click, so true sends a
// request with link false. Only one change runs at a time.
engine::Future<void> TwinLineItemLinkEditor::change(std::string lineItemId, bool linked) {
    // Catches a second click that arrives before the buttons are disabled; it is dropped, not
    // queued.
    if (running_) co_return;
    running_ = lineItemId;
    updateButtons();
    TwinLinkRequest request{
        .selection = selection_, .marks = selection_.marks, .link = !linked, .lineItemId = lineItemId};
    std::exception_ptr failure;
    try {
        co_await handleTwinLinkRequest(assessmentId_, WidgetHandle::ofView(*this, scopes()), containerRef(),
                                       std::move(request));
    } catch (...) {
        // The exception is held back so that running_ is cleared and the buttons come back before
        // it goes on to the caller. Thrown straight through, it would leave the editor disabled
        // for good.
        failure = std::current_exception();
    }
    running_.reset();
    updateButtons();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quillory
