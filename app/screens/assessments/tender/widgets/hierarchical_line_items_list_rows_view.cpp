// The card rows of the line-item tree: what each card or group header is
// given, the ruler button over a measured row, the tap and info actions with
// the read-only details dialog, and review mode's buttons, header and step
// reconciliation. Review actions outlive the row (and the list) that started
// them: a scrolled-away row is dropped while its batch edit is still out.

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_rows.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/screens/assessments/widgets/review_mode/review_progress_header.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/async/task_scope.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>

namespace quillory {

// What a row offers in review mode, worked out once by reviewChoiceFor and then dressed as a
// button for a card or as an icon action for the grid. onChanged takes the wanted state: true to
// approve, false to withdraw.
struct HierarchicalLineItemsList::ReviewChoice {
    ReviewApprovalScope scope = ReviewApprovalScope::item;
    bool approved = false;
    std::optional<std::string> summary;
    std::function<void(bool)> onChanged;
};

// Picks the widget for one row: banner label, group header or card. The widgets are managed, so
// the container they are put in takes them over.
Gtk::Widget* HierarchicalLineItemsList::makeCard(std::size_t index) {
    const LineItemTableRowData& row = rows_[index];
    const vondi::LineItemPtr& item = row.item;
    // The banner's row carries the item that owns the dependencies, so it has to be told apart
    // before the item's kind is looked at; a group's banner would otherwise become a second group
    // header.
    if (row.isDependencyHeader) {
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text("Dependencies (" + std::to_string(item->dependencyLineItems.size()) + ")");
        label->set_name("line_item_dependencies_" + item->id);
        label->set_halign(Gtk::ALIGN_START);
        // 16 pixels a level and 8 more: a banner at depth 2 starts at 40.
        label->set_margin_start(16 * row.depth + 8);
        label->get_style_context()->add_class("dim-label");
        return label;
    }
    // A group listed as another item's dependency gets a plain card, not a header.
    if (item->isGroupItem() && !row.isDependency) {
        auto* header = Gtk::manage(new LineItemGroupHeader(ref(), groupHeaderInputs(index)));
        header->set_name("line_item_group_" + item->id);
        return header;
    }
    auto* card = Gtk::manage(new LineItemCard(ref(), cardInputs(index)));
    card->set_name(std::string(row.isDependency ? "line_item_dependency_card_" : "line_item_card_") + item->id);
    return card;
}

// Fills the members that the card's and the header's inputs have in common. It reads rows_ and
// visible_ with the same index, so the two must stay in step, entry for entry.
template <typename Inputs>
void HierarchicalLineItemsList::fillRowInputs(Inputs& in, std::size_t index) {
    const LineItemTableRowData& row = rows_[index];
    const vondi::LineItemPtr& item = row.item;
    in.lineItem = item;
    in.isExpanded = row.isExpanded;
    // Dependencies open with the item's toggle too; a dependency's row has none.
    if ((!item->childLineItems.empty() || !item->dependencyLineItems.empty()) && !row.isDependency) {
        in.onToggleExpand = [this, id = item->id] { toggleExpansion(id); };
    }
    // item is a reference into rows_. The captures copy the pointer, so the handlers do not depend
    // on that entry still being there when they run.
    in.onTap = [this, item] { tapRow(item); };
    in.onShowDetails = [this, item] { showItemInfo(item); };
    // The members are handed over one by one, as the two input types share names but are not used
    // through a common base here.
    decorateRowInputs(visible_[index], in.onSelectionChanged, in.selectionState, in.selectsChildren, in.reviewButton);
    in.showMarkup = showMarkup_;
    in.showPreMarginCost = showPreMarginCost_;
}

LineItemGroupHeaderInputs HierarchicalLineItemsList::groupHeaderInputs(std::size_t index) {
    const LineItemTableRowData& row = rows_[index];
    const vondi::LineItemPtr& item = row.item;
    LineItemGroupHeaderInputs in;
    fillRowInputs(in, index);
    in.depth = row.depth;
    // In a read-only list the header's three actions stay unset. cardInputs goes another way for
    // edit and delete: it hands them over and switches them off in the config.
    if (!inputs_.readOnly) {
        in.onEdit = inputs_.onEdit;
        in.onDelete = inputs_.onDelete;
        in.onCreateChild = inputs_.onAddChild;
    }
    // Worked out for the whole tree at once: the header takes it instead of walking its subtree.
    in.subtree = groupSubtreeOf(item);
    return in;
}

LineItemCardInputs HierarchicalLineItemsList::cardInputs(std::size_t index) {
    const LineItemTableRowData& row = rows_[index];
    const vondi::LineItemPtr& item = row.item;
    LineItemCardInputs in;
    fillRowInputs(in, index);
    // Set in a read-only list too; showEditAction and showDeleteAction below decide whether the
    // card offers them. Adding a child has no such flag here, so its handler is held back instead.
    in.onDelete = inputs_.onDelete;
    in.onEdit = inputs_.onEdit;
    if (!inputs_.readOnly) in.onCreateChild = inputs_.onAddChild;
    in.isHighlighted = markedIds_.contains(item->id);
    in.isTwinLit = inputs_.twinHighlightedIds.contains(item->id);
    in.accentColor = inputs_.selectedColor;
    // Starts from the default config and replaces these four values. A row at depth 0 is no child;
    // from depth 1 on it is.
    in.config = in.config.copyWith({.depth = row.depth,
                                    .isChild = row.depth > 0,
                                    .showEditAction = !inputs_.readOnly && inputs_.onEdit != nullptr,
                                    .showDeleteAction = !inputs_.readOnly && inputs_.onDelete != nullptr});
    in.processingStatus = _statusForLineItem(*item, inputs_.processingStatuses);
    if (inputs_.quantitySources) {
        // An item without an entry leaves quantitySource as the inputs were created.
        if (auto source = inputs_.quantitySources->find(item->id); source != inputs_.quantitySources->end()) {
            in.quantitySource = source->second;
        }
    }
    return in;
}

// Writes the selection and review parts straight into the caller's inputs. In a read-only list the
// three selection values keep what the caller had, and the review button comes out null because
// reviewing() is false there.
void HierarchicalLineItemsList::decorateRowInputs(const _VisibleRow& row,
                                                  std::function<void(bool)>& onSelectionChanged,
                                                  std::optional<bool>& selectionState, bool& selectsChildren,
                                                  Gtk::Widget*& reviewButton) {
    const vondi::LineItemPtr& item = row.item;
    if (!inputs_.readOnly) {
        selectionState = selectionValue(state_.selectionStateFor(*item));
        // Holds the id alone, so a tick is applied through setChecked to whatever item has that id
        // by then.
        onSelectionChanged = [this, id = item->id](bool ticked) {
            setChecked(id, ticked ? LineItemSelectionState::ticked : LineItemSelectionState::unticked);
        };
        selectsChildren = !item->childLineItems.empty();
    }
    reviewButton = reviewButtonFor(row);
}

// The extras' bits: the processing status shown (its value + 1, none 0) in the low byte, then
// review mode's mark (1 to review, 2 approved).
std::uint32_t HierarchicalLineItemsList::rowKeyExtras(std::size_t index) const {
    // An item whose status has value 2 gives 3 in the low byte; approved in review mode adds 2 <<
    // 8, together 515. The + 1 keeps a status of value 0 apart from no status. A change of status
    // or approval thus changes the number.
    const _VisibleRow& row = visible_[index];
    if (row.isDependencyBanner) return 0;
    std::uint32_t extras = 0;
    if (const auto status = _statusForLineItem(*row.item, inputs_.processingStatuses)) {
        extras = static_cast<std::uint32_t>(static_cast<vondi::ProcessingStatus::Value>(*status)) + 1;
    }
    if (reviewEnabled_) extras |= (row.item->approvedBy.empty() ? 1u : 2u) << 8;
    return extras;
}

// Turns the bits of rowKeyExtras back into text, so both must agree on the layout. 515 gives 3 in
// the low byte, hence the name of the status with value 2, and 2 above it, hence "|approved".
// Extras of 0 leave the key as it was.
void HierarchicalLineItemsList::appendRowKeyExtras(std::string& key, std::uint32_t extras) {
    if (const std::uint32_t status = extras & 0xff) {
        key += '|';
        key += vondi::ProcessingStatus(static_cast<vondi::ProcessingStatus::Value>(status - 1)).name();
    }
    if (const std::uint32_t review = extras >> 8) key += review == 1 ? "|review" : "|approved";
}

// --- ruler button ---

bool HierarchicalLineItemsList::hasRulerButton(const _VisibleRow& visible) const {
    if (visible.isDependencyBanner || !visible.item) return false;
    // Either an assessment or a jump handler is enough for the button; with neither, the sources
    // are not even looked at.
    if (inputs_.assessmentId.empty() && !inputs_.onJumpToMeasurement) return false;
    return !visible.item->sourceMeasurementRefs().empty();
}

// Gives back the row itself when it needs no button, else a new overlay that holds it. The caller
// must place the returned widget, not the row, and the row must not have a parent yet, since the
// overlay becomes its parent.
Gtk::Widget* HierarchicalLineItemsList::withRulerButton(Gtk::Widget& row, const _VisibleRow& visible) {
    if (!hasRulerButton(visible)) return &row;
    const vondi::LineItemPtr item = visible.item;
    std::vector<vondi::MeasurementRef> sources = item->sourceMeasurementRefs();
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    // Room at the row's end, so the button never covers the card's own actions.
    row.set_margin_end(row.get_margin_end() + 36);
    overlay->add(row);
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("line_item_ruler_" + item->id);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_image(*lineItemIcon("straighten", 16, vondi::appThemeOf(*this).colorScheme.primary));
    button->set_size_request(28, 28);
    button->set_border_width(0);
    button->set_halign(Gtk::ALIGN_END);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_margin_end(4);
    button->set_tooltip_text(lineItemMeasuredSourcesTooltip(sources));
    button->signal_clicked().connect([this, item] {
        // A copy, so the function being called stays alive even if the jump leads to inputs_ being
        // replaced. It is read at the click, so a handler set later is the one used.
        auto jump = inputs_.onJumpToMeasurement;
        if (!jump) return;
        const std::vector<vondi::MeasurementRef> refs = item->sourceMeasurementRefs();
        if (refs.empty()) return;
        // The first source is the target of the jump; the ids found on its page go along with it.
        // The set drops repeated ids.
        const std::vector<std::string> onPage = vondi::annotationIdsOnSamePage(refs.front(), refs);
        jump(refs.front(), std::set<std::string>(onPage.begin(), onPage.end()));
    });
    overlay->add_overlay(*button);
    overlay->show_all();
    return overlay;
}

// --- taps and the details dialog ---

void HierarchicalLineItemsList::setChatSelectedLineItem(const vondi::LineItemPtr& item) {
    // The chat's selection is kept per assessment, so without an id there is nothing to set.
    if (inputs_.assessmentId.empty()) return;
    read(vondi::floatingChatPanelControllerProvider.notifier())
        ->setSelectedLineItemUidsForChat(inputs_.assessmentId, {item->id});
}

// Selection goes first: chat, selected-item provider, then onSelect. After that one way of showing
// the item is taken, in this order: onShowDetails, onItemTap, the list's own read-only dialog.
void HierarchicalLineItemsList::tapRow(const vondi::LineItemPtr& item) {
    if (!item) return;
    // The chat follows the tapped row alone; its listener then unticks the others.
    setChatSelectedLineItem(item);
    // A read-only list still tells the chat about the tap but leaves the assessment's selected
    // item alone.
    if (!inputs_.assessmentId.empty() && !inputs_.readOnly) {
        read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(item->id);
    }
    // Each handler is copied before its call, so it survives a change of inputs_ made from inside.
    // The later ones are read afresh afterwards.
    if (auto select = inputs_.onSelect) select(item);
    if (auto details = inputs_.onShowDetails) details(item);
    else if (auto tap = inputs_.onItemTap) tap(item);
    else showReadOnlyDetails(item);
}

// Shows the details without touching the selection. Unlike a tap, it passes over onItemTap and
// falls back to the dialog at once.
void HierarchicalLineItemsList::showItemInfo(const vondi::LineItemPtr& item) {
    if (!item) return;
    if (auto details = inputs_.onShowDetails) details(item);
    else showReadOnlyDetails(item);
}

// Builds the details panel in a frame and opens it as an entry of the overlay layer around the
// list. With no such layer nothing is shown.
void HierarchicalLineItemsList::showReadOnlyDetails(const vondi::LineItemPtr& item) {
    auto* layer = engine::ui::OverlayLayer::of(*this);
    if (!layer || !item) return;
    // The id is known once openEntry returns, but the panel's close action has to exist before
    // that. This shared cell bridges the gap: it starts at 0 and is filled in at the end.
    auto entry = std::make_shared<std::uint64_t>(0);
    FlexibleDetailsPanelInputs in;
    in.selection = SelectionState::ofLineItem(item);
    in.isReadOnly = true;
    if (!inputs_.assessmentId.empty()) in.assessmentId = inputs_.assessmentId;
    in.onCitationTap = inputs_.onJumpToCitation;
    std::weak_ptr<std::uint64_t> held = entry;
    // If the cell is already gone, lock() gives null and closing does nothing.
    in.onClose = [layer, held] {
        if (const auto id = held.lock()) layer->closeEntry(*id);
    };
    auto* panel = Gtk::manage(new FlexibleDetailsPanel(ref(), std::move(in)));
    panel->set_name("line_item_read_only_details");
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    frame->set_name("line_item_read_only_details_frame");
    // At most 600 × 720, less on a smaller window.
    const int width = std::min(600, std::max(200, layer->get_allocated_width() - 48));
    // A layer 500 high gives 452, one 1000 high stops at 720, and one 220 high is held at 200
    // instead of 172.
    const int height = std::min(720, std::max(200, layer->get_allocated_height() - 48));
    frame->set_size_request(width, height);
    frame->set_halign(Gtk::ALIGN_CENTER);
    frame->set_valign(Gtk::ALIGN_CENTER);
    setLineItemBackground(*frame, vondi::appThemeOf(*this).colorScheme.surface, 12);
    frame->pack_start(*panel, true, true);
    frame->show_all();
    // The entry keeps its id alive; the close action only looks it up.
    auto keep = entry;
    *entry = layer->openEntry(*this, *frame, {.name = "line_item_read_only_details_dialog"}, [keep] {});
}

// --- review mode ---

void HierarchicalLineItemsList::listenReviewMode() {
    // Takes over the present review state, then follows its changes. Without an assessment there
    // is no controller, and reviewing() stays false.
    if (inputs_.assessmentId.empty()) return;
    const auto provider = reviewModeControllerProvider(inputs_.assessmentId);
    reviewController_ = read(provider.notifier());
    const ReviewModeState& now = read(provider);
    reviewEnabled_ = now.enabled;
    reviewStepId_ = now.currentStepId;
    listen(provider, [this](const ReviewModeState& state) {
        // Other parts of the state may change too; those are not worth a rebuild, which lays out
        // the rows again.
        if (state.enabled == reviewEnabled_ && state.currentStepId == reviewStepId_) return;
        // Both copies must be up to date before rebuild(), because reviewing(), reviewBase and
        // rowKeyExtras read them and not the provider.
        reviewEnabled_ = state.enabled;
        reviewStepId_ = state.currentStepId;
        rebuild();
    });
}

// Rests on itemSteps_, so the answer is false until reviewBase has filled it.
bool HierarchicalLineItemsList::reviewAvailable() const {
    return !inputs_.assessmentId.empty() && !inputs_.readOnly && itemSteps_ && !itemSteps_->empty();
}

bool HierarchicalLineItemsList::reviewing() const { return reviewEnabled_ && reviewController_ && reviewAvailable(); }

// Gives the items to lay out: the whole tree, or the current step's roots while reviewing.
// currentItems_ points at the same vector. The result refers into inputs_.items or the shared
// steps, so it holds no longer than those stay in place.
const std::vector<vondi::LineItemPtr>& HierarchicalLineItemsList::reviewBase() {
    // One steps object per tree: a rebuild for a toggle or a tick must not look like a refresh.
    if (itemStepsStale_ || !itemSteps_) {
        itemStepsStale_ = false;
        // Where review is ruled out, an empty list is stored rather than null: later calls then
        // find it filled, and reviewAvailable() answers false.
        itemSteps_ = inputs_.assessmentId.empty() || inputs_.readOnly
                         ? std::make_shared<const std::vector<ReviewStep>>()
                         : computeReviewSteps(inputs_.items).steps;
    }
    if (!reviewing()) {
        // A null reviewSteps_ is the sign for "not reviewing" that the row choices, the header and
        // the reconciliation test. lastReviewSteps_ goes as well, so that switching review on
        // again does not compare with steps from an earlier session.
        reviewSteps_.reset();
        lastReviewSteps_.reset();
        currentItems_ = &inputs_.items;
        return inputs_.items;
    }
    // Shares the object instead of copying it; scheduleStepReconciliation tells a refreshed tree
    // by the pointer.
    reviewSteps_ = itemSteps_;
    reviewStepIndex_ = resolveCurrentStepIndex(*reviewSteps_, reviewStepId_);
    // reviewing() has made sure that there is at least one step, and the index is used unchecked,
    // so resolveCurrentStepIndex has to return one inside the list.
    currentItems_ = &(*reviewSteps_)[reviewStepIndex_].rootItems;
    return *currentItems_;
}

// Decides whether a row can be approved, and how. Groups answer for the reviewable items in them,
// other rows for themselves; dependencies and banners get no choice.
std::optional<HierarchicalLineItemsList::ReviewChoice> HierarchicalLineItemsList::reviewChoiceFor(
    const _VisibleRow& row) {
    if (!reviewSteps_ || row.isDependency || row.isDependencyBanner || !row.item) return std::nullopt;
    const vondi::LineItemPtr item = row.item;
    ReviewChoice choice;
    if (item->isGroupItem()) {
        const std::vector<vondi::LineItemPtr> reviewable = reviewableItemsInGroup(*item);
        // Needed before all_of, which is true for an empty range and would show a group with
        // nothing to review as approved.
        if (reviewable.empty()) return std::nullopt;
        choice.scope = ReviewApprovalScope::group;
        choice.approved = std::all_of(reviewable.begin(), reviewable.end(),
                                      [](const vondi::LineItemPtr& line) { return !line->approvedBy.empty(); });
        choice.summary = LineItemsComponents::groupApprovalSummary(reviewable);
        // The inner action uses this only when runReviewAction calls it, after it has found the
        // list still alive. The item is held by its own pointer, since the row may be gone by
        // then.
        choice.onChanged = [this, item](bool approve) {
            runReviewAction([this, item, approve](const std::shared_ptr<ReviewModeController>& controller,
                                                  ReviewHttpClient client) {
                return ReviewModeControllerContextExt::setGroupReviewedWithToast(controller, *this, item,
                                                                                 std::move(client), ref(), approve);
            });
        };
        return choice;
    }
    // A line nested under another line has no choice of its own; roots count as being under a
    // group.
    if (!row.parentIsGroup) return std::nullopt;
    choice.approved = !item->approvedBy.empty();
    choice.summary = LineItemsComponents::approvalSummary(*item);
    choice.onChanged = [this, item](bool approve) {
        runReviewAction([this, item, approve](const std::shared_ptr<ReviewModeController>& controller,
                                              ReviewHttpClient client) {
            return ReviewModeControllerContextExt::setItemReviewedWithToast(controller, *this, std::move(client), item,
                                                                            ref(), approve);
        });
    };
    return choice;
}

Gtk::Widget* HierarchicalLineItemsList::reviewButtonFor(const _VisibleRow& row) {
    auto choice = reviewChoiceFor(row);
    if (!choice) return nullptr;
    return Gtk::manage(new ReviewApprovalButton(ref(), {.targetId = row.item->id,
                                                        .scope = choice->scope,
                                                        .approved = choice->approved,
                                                        .approvalSummary = choice->summary,
                                                        .onChanged = std::move(choice->onChanged),
                                                        .compact = false}));
}

// The grid's form of the same choice, so both views agree on which rows can be reviewed and what a
// press does.
std::optional<LineItemReviewAction> HierarchicalLineItemsList::tableReviewActionFor(const _VisibleRow& row) {
    auto choice = reviewChoiceFor(row);
    if (!choice) return std::nullopt;
    LineItemReviewAction action;
    action.icon = choice->approved ? "check_circle" : "check_circle_outline";
    action.tooltip = reviewApprovalTooltip(choice->scope, choice->approved, choice->summary);
    action.state = choice->approved ? "approved" : "pending";
    // A grid action takes no argument, so the state at build time is kept and a press asks for its
    // opposite: a pending row calls onChanged(true).
    action.action = [onChanged = std::move(choice->onChanged), approved = choice->approved] { onChanged(!approved); };
    return action;
}

// Waits for the HTTP client, then runs the action with the controller. Nothing is awaited here, so
// callers go on at once.
void HierarchicalLineItemsList::runReviewAction(
    std::function<engine::Future<void>(const std::shared_ptr<ReviewModeController>&, ReviewHttpClient)> action) {
    if (inputs_.assessmentId.empty()) return;
    // Tied to the list's life, not the row's; the operations toast only while the list is shown.
    // The list may be gone by the time the client arrives: only the handle is looked at then.
    auto work = [](WidgetHandle handle, engine::Future<ReviewHttpClient> client,
                   std::function<engine::Future<void>(const std::shared_ptr<ReviewModeController>&, ReviewHttpClient)>
                       run) -> engine::Future<void> {
        ReviewHttpClient http = co_await client;
        Gtk::Widget* shown = handle.get();
        // An action started just before the list was hidden ends here without running. The cast
        // below holds because the handle was made from this very list.
        if (!shown || !shown->get_mapped()) co_return;
        auto* self = static_cast<HierarchicalLineItemsList*>(shown);
        if (self->scopes().ended()) co_return;
        // An own copy keeps the controller alive until the action has finished, even if the list
        // goes away or drops its controller meanwhile.
        const auto controller = self->reviewController_;
        if (!controller) co_return;
        co_await run(controller, std::move(http));
    };
    // The lambda captures nothing and gets all it needs by value: a coroutine keeps its
    // parameters, but captures would live in the lambda object, which is gone when this function
    // returns.
    engine::outlivingTheCaller(
        work(WidgetHandle::ofView(*this, scopes()), read(vondi::httpClientProvider.future()), std::move(action)));
}

void HierarchicalLineItemsList::placeReviewHeader() {
    // The old header is taken out at once but destroyed later, on idle, as the rebuild can stem
    // from a press on one of its own buttons. Clearing the pointer matters when review has ended
    // and no new header follows.
    if (reviewHeader_) {
        content_->remove(*reviewHeader_);
        engine::ui::destroyOnIdle(*reviewHeader_);
        reviewHeader_ = nullptr;
    }
    if (!reviewSteps_ || reviewSteps_->empty()) return;
    // The handlers share these steps and this index, so they act on the step the header shows even
    // after reviewSteps_ has been replaced.
    const ReviewSteps steps = reviewSteps_;
    const std::size_t index = reviewStepIndex_;
    ReviewProgressHeaderInputs header;
    header.step = (*steps)[index];
    header.stepIndex = index;
    header.stepCount = steps->size();
    // With three steps, index 0 has no previous step, and index 2 has no next one since 2 + 1 is
    // not below 3.
    header.canGoPrevious = index > 0;
    header.canGoNext = index + 1 < steps->size();
    header.onPrevious = [this, steps] {
        if (reviewController_) reviewController_->previous(*steps);
    };
    header.onNext = [this, steps] {
        if (reviewController_) reviewController_->next(*steps);
    };
    header.onMarkReviewedAndNext = [this, steps, index] {
        runReviewAction([this, steps, index](const std::shared_ptr<ReviewModeController>& controller,
                                             ReviewHttpClient client) {
            return ReviewModeControllerContextExt::markReviewedAndNextWithToast(controller, *this, std::move(client),
                                                                                ref(), (*steps)[index], *steps);
        });
    };
    // Unmarking is offered for a finished step; otherwise the handler stays unset.
    if (reviewStepDone(&(*steps)[index])) {
        header.onUnmarkAll = [this, steps, index] {
            runReviewAction([this, steps, index](const std::shared_ptr<ReviewModeController>& controller,
                                                 ReviewHttpClient client) {
                return ReviewModeControllerContextExt::unmarkReviewedWithToast(controller, *this, std::move(client),
                                                                               ref(), (*steps)[index]);
            });
        };
    }
    reviewHeader_ = Gtk::manage(new ReviewProgressHeader(ref(), std::move(header)));
    reviewHeader_->set_name("line_items_review_header");
    content_->pack_start(*reviewHeader_, false, false);
    // pack_start puts it last, so it is moved to just below the list's own header, or to the top
    // when there is none.
    content_->reorder_child(*reviewHeader_, header_ ? 1 : 0);
    reviewHeader_->show_all();
}

// Brings the controller's current step in line with the steps just built. This waits for the frame
// because a changed step makes the review listener rebuild, which should not happen inside the
// build still going on.
void HierarchicalLineItemsList::scheduleStepReconciliation() {
    if (!reviewSteps_) {
        reconcileAfterFrame_ = {};
        return;
    }
    reconcileAfterFrame_ = afterFrame([this, steps = reviewSteps_] {
        if (scopes().ended()) return;
        // The first build after review mode came on has nothing to compare with.
        if (lastReviewSteps_ && lastReviewSteps_ != steps && reviewController_) {
            // reviewBase keeps one object per tree, so another pointer means the steps were worked
            // out anew, not that a row was toggled or ticked.
            reviewController_->reconcileAfterRefresh(*steps, *lastReviewSteps_);
        } else if (reviewController_ && !steps->empty() &&
                   std::none_of(steps->begin(), steps->end(),
                                [this](const ReviewStep& step) { return reviewStepId_ == step.id; })) {
            // No current step yet (or an unknown one): the shown first step becomes it, or Next would stay on it.
            reviewController_->goTo(steps->front().id);
        }
        // Remembered whichever branch ran, as the base for the next comparison.
        lastReviewSteps_ = steps;
    });
    queue_draw();
}

}  // namespace quillory
