// The damage page's line items and damage items: the Details tab's main
// content and right panel, the mobile Items page, the item dialog and the
// edit and add-child dialogs, with the one selection between both kinds.

#include "app/screens/assessments/assessment_detail_screen.h"

#include "app/screens/assessments/assessment_detail_screen_figures.h"
#include "app/screens/assessments/handlers/damage_item_handler.h"
#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/line_item_handler.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/damage_line_item_details_panel.h"
#include "app/screens/assessments/widgets/damage_tags.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/screens/assessments/widgets/empty_state_upload_widget.h"
#include "app/screens/assessments/widgets/responsive_assessment_layout.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/core/layout/split_layout_memory.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/session/auth_controller.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

namespace quillory {

namespace {

// Starts at the left edge; a caller wanting another alignment sets it afterwards, as the
// placeholder text in detailsMainContent does.
Gtk::Label* textLabel(const std::string& name, const std::string& text) {
    auto* label = plainTextLabel(name, text);
    label->set_halign(Gtk::ALIGN_START);
    return label;
}

// The spinner is managed, so the container it is packed into owns it. Callers make a fresh one for
// each loading state.
Gtk::Widget* centredSpinner(const std::string& name) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(name);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->start();
    return spinner;
}

// An empty optional equals none of the three statuses, so an image without a status counts as not
// processing.
bool isProcessingStatus(std::optional<vondi::ProcessingStatus> status) {
    using vondi::ProcessingStatus;
    return status == ProcessingStatus::queued || status == ProcessingStatus::inProgress ||
           status == ProcessingStatus::inPreProcessing;
}

// A location wins over the image's own name: location "Roof" with name "Front" gives "Roof (All
// items in this location)". Without a location the name is used if it has text, then the
// description, and the result may be empty.
std::string imageDisplayName(const vondi::AssessmentImage& image) {
    const std::string location = image.location.value_or("");
    if (!location.empty()) return location + " (All items in this location)";
    if (image.name && !image.name->empty()) return *image.name;
    return image.description.value_or("");
}

// Starting from an object keeps the result an object even when there are no changes, where an
// untouched JSON value would not be one.
vondi::Json changesObject(const FieldChanges& changes) {
    auto json = vondi::Json::object({});
    for (const auto& [key, value] : changes) json[key] = value;
    return json;
}

}  // namespace

// --- the selection ---

vondi::LineItemPtr AssessmentDetailScreen::selectedLineItem() const {
    // Returns a record although setSelectedLineItem stores an id, so callers test for null and
    // compare by id rather than by pointer.
    return read(selectedLineItemProvider(assessmentId()));
}

// Passing null clears the selection. This does not touch selectionKind_ or redraw the Details
// page, so callers follow it with setSelectionKind.
void AssessmentDetailScreen::setSelectedLineItem(const vondi::LineItemPtr& item) {
    auto selection = read(selectedLineItemIdProvider(assessmentId()).notifier());
    if (item) {
        selection->select(item->id);
    } else {
        selection->clear();
    }
}

// Call this last when changing a selection: it redraws the Details page at once, and the redraw
// reads the selected line item and the selected damage item. Called earlier, it would build the
// panel for the previous item.
void AssessmentDetailScreen::setSelectionKind(SelectionType kind) {
    selectionKind_ = kind;
    if (page_ == Page::working) updateDetailsPage(read(assessmentDetailControllerProvider(assessmentId())));
}

void AssessmentDetailScreen::openRelatedItemById(const std::string& itemId) {
    const auto& tree = read(assessmentLineItemsProvider(assessmentId()));
    vondi::LineItemPtr found;
    if (tree.hasValue()) found = LineItemsComponents::findLineItemByUid(tree.value().allItems, itemId);
    // The lookup comes before any change, so an unknown id, or a tree that has not loaded, leaves
    // the current selection as it was.
    if (!found) return;
    damageItemHandler_->clearSelection();
    setSelectedLineItem(found);
    setSelectionKind(SelectionType::lineItem);
}

// Selects the damage item behind a tag. If the item belongs to another image of this assessment,
// that image is selected first and the item follows once the page has caught up; otherwise the
// item is selected directly.
void AssessmentDetailScreen::onDamageTagSelected(const DamageTag& tag) {
    // Held by value, because the selection calls below can change the provider's state while this
    // function still uses the images and damage items.
    const auto state = read(assessmentDetailControllerProvider(assessmentId()));
    auto found = DamageItemHandler::findDamageItemByTag(tag, state.damageItems);
    // With no image selected this is empty, so an item whose image has an id takes the
    // image-switching path.
    const std::string selectedId = state.selectedImage ? state.selectedImage->id : std::string();
    if (found && found->assessmentImage && found->assessmentImage->id != selectedId) {
        // The target starts as the current image and changes only when the item's image is in the
        // list. If it is not found, the test after the loop fails and the item is selected without
        // switching.
        vondi::AssessmentImagePtr target = state.selectedImage;
        for (const auto& image : state.images) {
            if (image && image->id == found->assessmentImage->id) {
                target = image;
                break;
            }
        }
        if (target != state.selectedImage) {
            // The panel is emptied before the switch starts, so it does not go on showing the
            // former item while the new image is being selected.
            setSelectedLineItem(nullptr);
            setSelectionKind(SelectionType::none);
            // The lambda captures nothing and takes its values as parameters. Parameters are
            // copied into the coroutine's frame, whereas captures would belong to the temporary
            // lambda, which is gone by the time the coroutine resumes.
            spawn([](AssessmentDetailScreen* self, vondi::AssessmentImagePtr image,
                     vondi::DamageItemPtr item) -> engine::Future<void> {
                auto controller = self->read(assessmentDetailControllerProvider(self->assessmentId()).notifier());
                co_await controller->selectImage(image);
                // The page may have gone or moved on: the state is read afresh then.
                self->damageSelectFrame_ = self->afterFrame([self, item] {
                    const auto& now = self->read(assessmentDetailControllerProvider(self->assessmentId()));
                    // Selecting the image may bring new damage records. The one with the same id
                    // replaces the record found earlier, which remains the fallback if the list no
                    // longer holds it.
                    vondi::DamageItemPtr pick = item;
                    for (const auto& candidate : now.damageItems) {
                        if (candidate && candidate->id == item->id) pick = candidate;
                    }
                    self->damageItemHandler_->selectDamageItem(pick);
                    self->setSelectedLineItem(nullptr);
                    // The kind is set after both selections, since this call redraws the panel
                    // from them.
                    self->setSelectionKind(SelectionType::damageItem);
                });
            }(this, target, found));
            // The pending coroutine finishes the selection, so the direct path below must not run
            // as well.
            return;
        }
    }
    damageItemHandler_->handleDamageTagSelection(tag, state.damageItems);
    setSelectedLineItem(nullptr);
    setSelectionKind(SelectionType::damageItem);
}

// The item is taken by value so that the coroutine still holds it after the wait. Snapshots and
// null items finish at once without calling the handler.
engine::Future<void> AssessmentDetailScreen::deleteLineItem(vondi::LineItemPtr item) {
    if (isSnapshot_ || !item) co_return;
    co_await lineItemHandler_->deleteLineItem(item);
    // Read after the wait, because the user may have picked another line meanwhile; that newer
    // selection must survive. Deleting line A while B has become selected leaves B's panel open.
    auto selected = selectedLineItem();
    if (selected && selected->id == item->id) {
        setSelectedLineItem(nullptr);
        setSelectionKind(SelectionType::none);
    }
}

// --- dialogs ---

void AssessmentDetailScreen::showEditLineItemDialog(vondi::LineItemPtr item) {
    // A snapshot is read-only, so the dialog does not open for it.
    if (isSnapshot_ || !item) return;
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    EditLineItemDialogInputs inputs;
    inputs.lineItem = std::move(item);
    inputs.unitSystem = effectiveUnitSystem(state.assessment);
    // The callback holds the handler itself and not the screen. It returns the update's future, so
    // the dialog can follow the save to its end.
    inputs.onSave = [handler = lineItemHandler_](vondi::LineItemPtr line, vondi::Json changes) {
        return handler->updateLineItem(std::move(line), std::move(changes));
    };
    inputs.saveShowsFailure = true;
    EditLineItemDialog::show(*this, ref(), std::move(inputs));
}

void AssessmentDetailScreen::showAddChildLineItemDialog(vondi::LineItemPtr parent) {
    if (isSnapshot_ || !parent) return;
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    AddLineItemDialogInputs inputs;
    inputs.unitSystem = effectiveUnitSystem(state.assessment);
    inputs.parentLineItem = parent;
    // The parent is captured when the dialog opens, so the child goes under that line even if the
    // selection changes before the user confirms. The add is started without waiting for its
    // result.
    inputs.onAdd = [handler = lineItemHandler_, parent](vondi::LineItemPtr child) {
        engine::unawaited(handler->addChildLineItem(std::move(child), parent));
    };
    AddLineItemDialog::show(*this, ref(), std::move(inputs));
}

// Builds the detail panel for both the Details tab and the item dialog. For a line item the inputs
// carry the assessment's id but no item, so the caller must have set the shared line selection
// beforehand. Any other kind gets the flexible panel, which receives the selection itself.
Gtk::Widget* AssessmentDetailScreen::itemPanel(SelectionState selection, vondi::DamageItemPtr damageItem,
                                               std::function<void()> close) {
    if (selection.type == SelectionType::lineItem) {
        DamageLineItemDetailsPanelInputs inputs;
        inputs.assessmentId = assessmentId();
        inputs.isSnapshot = isSnapshot_;
        // Not awaited: the handler's own form for callers that do not wait.
        inputs.onLineItemUpdated = [handler = lineItemHandler_](vondi::LineItemPtr item, vondi::Json changes) {
            handler->startLineItemUpdate(std::move(item), std::move(changes));
        };
        // Goes through the screen, since opening a related item also has to drop the damage
        // selection and redraw the page.
        inputs.onOpenRelatedItem = [this](const std::string& id) { openRelatedItemById(id); };
        inputs.onClose = std::move(close);
        return Gtk::manage(new DamageLineItemDetailsPanel(ref(), std::move(inputs)));
    }
    return Gtk::manage(new FlexibleDetailsPanel(ref(), damagePanelInputs(std::move(selection), std::move(damageItem),
                                                                          std::move(close))));
}

// Kept apart from itemPanel so that updateDetailsPage can give an existing panel fresh inputs when
// its damage item is fetched again.
FlexibleDetailsPanelInputs AssessmentDetailScreen::damagePanelInputs(SelectionState selection,
                                                                     vondi::DamageItemPtr damageItem,
                                                                     std::function<void()> close) {
    FlexibleDetailsPanelInputs inputs;
    inputs.selection = std::move(selection);
    inputs.isReadOnly = isSnapshot_;
    inputs.assessmentId = assessmentId();
    // The callback stays unset for snapshots and when there is no damage item, as it would have no
    // record to save against.
    if (damageItem && !isSnapshot_) {
        // The record is bound here, so a save goes against the one known when the inputs were
        // made. That is why a refetched item needs new inputs.
        inputs.onDamageItemUpdate = [handler = damageItemHandler_, damageItem](FieldChanges changes) {
            engine::unawaited(handler->updateDamageItemWithFeedback(damageItem, changesObject(changes)));
        };
    }
    inputs.onCodeCompliance = [handler = dialogHandler_] { engine::unawaited(handler->showCodeComplianceDialog()); };
    if (!isSnapshot_) {
        inputs.onLineItemUpdate = [this](FieldChanges changes) {
            // Unlike the damage callback, this looks up the line at the moment of the edit; with
            // no line selected the change is dropped.
            if (auto line = selectedLineItem()) lineItemHandler_->startLineItemUpdate(line, changesObject(changes));
        };
    }
    inputs.onOpenRelatedItem = [this](const std::string& id) { openRelatedItemById(id); };
    inputs.onClose = std::move(close);
    return inputs;
}

// Shows the item panel over the whole overlay layer, with its own close button. Without an overlay
// layer above this screen nothing opens, though the selection already made by the caller stands.
void AssessmentDetailScreen::showItemDialog(SelectionState selection, vondi::DamageItemPtr damageItem) {
    auto* layer = engine::ui::OverlayLayer::of(*this);
    if (!layer) return;
    // The close callback is needed while the content is built, but the entry's id is known only
    // after openEntry returns. All copies of the callback share this cell, so they see the id as
    // soon as it is stored.
    auto id = std::make_shared<std::uint64_t>(0);
    auto close = [layer, id] { layer->closeEntry(*id); };
    auto* dialog = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    dialog->set_name("assessment-item-dialog");
    // The size is read once on opening and acts as a minimum for the dialog.
    dialog->set_size_request(layer->get_allocated_width(), layer->get_allocated_height());
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("assessment-item-dialog-close");
    closeButton->set_image_from_icon_name("window-close-symbolic");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->signal_clicked().connect(close);
    bar->pack_start(*closeButton, false, false);
    // The title reads the selection's type here, before the selection is moved into itemPanel
    // further down.
    bar->pack_start(*textLabel("assessment-item-dialog-title",
                               selection.type == SelectionType::lineItem ? "Line Item" : "Damage Item"),
                    false, false);
    dialog->pack_start(*bar, false, false);
    dialog->pack_start(*itemPanel(std::move(selection), std::move(damageItem), close), true, true);
    *id = layer->openEntry(*this, *dialog, {.name = "assessment-item-dialog-frame", .barrierArgb = 0}, [] {});
    dialog->show_all();
}

// --- Details tab ---

bool AssessmentDetailScreen::MainContentSource::operator==(const MainContentSource& other) const {
    // Decides whether MainContent needs new inputs. Records are compared by content, so a reload
    // that brings equal records counts as no change. The single image and damage item are wrapped
    // in one-element lists to use the list comparison, which also copes with null. A field that
    // MainContent comes to depend on must be added here, or its changes will not be drawn.
    return processingStatus == other.processingStatus && taxRate == other.taxRate && taxName == other.taxName &&
           sameRecord(assessment, other.assessment) && sameRecords(images, other.images) &&
           sameRecords({selectedImage}, {other.selectedImage}) && sameRecords(damageItems, other.damageItems) &&
           sameRecords({selectedDamageItem}, {other.selectedDamageItem});
}

// Damage items and tax are not part of this comparison, so a change in them alone leaves two
// sources equal.
bool AssessmentDetailScreen::ImagePanelSource::operator==(const ImagePanelSource& other) const {
    return editable == other.editable && processingStatus == other.processingStatus &&
           sameRecord(assessment, other.assessment) && sameRecords(images, other.images) &&
           sameRecords({selectedImage}, {other.selectedImage});
}

// True once the assessment is there and both its line items and its inspections have settled. An
// error counts as settled; otherwise one failed load would keep the spinner turning for good.
bool AssessmentDetailScreen::contentKnown(const AssessmentDetailState& state) {
    if (!state.assessment || assessmentId().empty()) return false;
    const auto& tree = read(assessmentLineItemsProvider(assessmentId()));
    const auto& visits = read(assessmentInspectionsProvider(assessmentId()));
    return (tree.hasValue() || tree.hasError()) && (visits.hasValue() || visits.hasError());
}

// Picks the central widget. With an image selected it is MainContent; without one it is a spinner,
// the upload area or a short hint. MainContent and the upload area are kept in members and reused,
// and updateDetailsPage recognises them by pointer. The spinner and the hint are made anew on each
// call.
Gtk::Widget* AssessmentDetailScreen::detailsMainContent(const AssessmentDetailState& state) {
    // The pointer is dropped because the upload area is about to leave the page; a later empty
    // state builds a new one.
    if (state.selectedImage) emptyState_ = nullptr;
    if (!state.selectedImage) {
        // Forgetting the widget also makes the next selected image build a new MainContent, even
        // if its source equals the stored one.
        mainContent_ = nullptr;
        if (!headerInputs(state).hasContent) {
            // Empty only once known to be: until the record, its line items and its site visits
            // have loaded, a spinner, not an invitation to upload over photos still on their way.
            if (!emptyState_ && !contentKnown(state)) return centredSpinner("assessment-details-loading");
            auto assessment = state.assessment;
            if (!assessment) {
                assessment = std::make_shared<vondi::Assessment>("");
                assessment->name = "Loading...";
            }
            // Kept across updates: a drag over its zone survives a state change.
            if (emptyState_) {
                emptyState_->setAssessment(std::move(assessment));
                return emptyState_;
            }
            emptyState_ = Gtk::manage(new EmptyStateUploadWidget(ref(), std::move(assessment)));
            return emptyState_;
        }
        // There is content but no selected image, so the upload area gives way to a hint.
        emptyState_ = nullptr;
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        box->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_DIALOG);
        box->pack_start(*icon, false, false);
        // With no images the content must be of another kind, so the text points to the line items
        // instead of asking for a selection.
        auto* text = textLabel("assessment-details-placeholder", state.images.empty()
                                                                     ? "No images yet. The line items are under Material List."
                                                                     : "Select an image to view details");
        text->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*text, false, false);
        return box;
    }
    const auto* company = read(companyProvider).valueOr(nullptr).get();
    // Held in a local so that the raw pointers passed to the tax lookups below stay valid.
    auto userPtr = read(vondi::authControllerProvider).valueOr(nullptr);
    // The main content lays its list out again on new inputs: only when what it shows changed.
    MainContentSource source{state.assessment,
                             state.images,
                             state.selectedImage,
                             state.damageItems,
                             state.selectedDamageItem,
                             state.processingStatus,
                             resolveTaxRate(state.assessment.get(), company, userPtr.get()),
                             resolveTaxName(state.assessment.get(), company, userPtr.get())};
    // Returning here leaves the callbacks from the last setInputs in place. Those that need the
    // page's state read it when they run, so they do not depend on the state of this call.
    if (mainContent_ && source == mainSource_) {
        // Equal records given again: kept by their new pointers, so the next check is by identity.
        mainSource_ = std::move(source);
        return mainContent_;
    }
    // Stored before the inputs are filled, because source is moved from here and the tax values
    // below are taken from mainSource_.
    mainSource_ = std::move(source);
    MainContentInputs inputs;
    inputs.assessmentId = assessmentId();
    inputs.images = state.images;
    inputs.selectedImage = state.selectedImage;
    inputs.imageData = DataConverter::convertToImageData(*state.selectedImage);
    inputs.imageTitle = imageDisplayName(*state.selectedImage);
    // An image without an entry in the map is treated as not processing.
    auto status = state.processingStatus.find(state.selectedImage->id);
    inputs.isProcessing = status != state.processingStatus.end() && isProcessingStatus(status->second);
    inputs.damageItems = state.damageItems;
    inputs.selectedDamageItem = state.selectedDamageItem;
    inputs.damageTags = DataConverter::convertToDamageTagList(state.damageItems);
    inputs.selectedDamageTag = DataConverter::getSelectedDamageTag(state.selectedDamageItem, state.damageItems);
    inputs.processingStatuses = state.processingStatus;
    inputs.unitSystem = effectiveUnitSystem(state.assessment);
    inputs.taxRate = mainSource_.taxRate;
    inputs.taxName = mainSource_.taxName;
    auto controller = read(assessmentDetailControllerProvider(assessmentId()).notifier());
    inputs.onImageSelected = [controller](vondi::AssessmentImagePtr image) {
        engine::unawaited(controller->selectImage(std::move(image)));
    };
    // Reads the state at the time of the click, so the dialog gets the image selected then, or
    // does not open if there is none.
    inputs.onImageAuthenticity = [this] {
        const auto& now = read(assessmentDetailControllerProvider(assessmentId()));
        if (now.selectedImage) {
            engine::unawaited(dialogHandler_->showImageAuthenticityDialog(
                DataConverter::convertToImageData(*now.selectedImage), now.selectedImage));
        }
    };
    inputs.onDamageItemChanged = [handler = damageItemHandler_](vondi::DamageItemPtr item) {
        engine::unawaited(handler->handleDamageItemChanged(std::move(item)));
    };
    inputs.onNewDamageBoxes = [this](std::vector<DamageBox> boxes) {
        const auto& now = read(assessmentDetailControllerProvider(assessmentId()));
        // One input dialog is started per drawn box, without waiting for the one before. Two boxes
        // start two dialogs, both for the image selected when the boxes arrive.
        for (auto& box : boxes) {
            engine::unawaited(dialogHandler_->showDamageItemInputDialog(std::move(box), exitBoxMode_, now.selectedImage));
        }
    };
    // MainContent hands over its action for leaving box mode; the damage input dialogs above
    // receive it from exitBoxMode_. A new registration replaces the former one.
    inputs.registerExitBoxMode = [this](ExitBoxModeAction exit) { exitBoxMode_ = std::move(exit); };
    inputs.onDamageTagSelected = [this](const DamageTag& tag) { onDamageTagSelected(tag); };
    inputs.onDamageTagDetails = [handler = dialogHandler_](const DamageTag& tag) {
        engine::unawaited(handler->showDamageDetailsDialog(tag));
    };
    // Left unset for a snapshot, so MainContent has no edit action to call.
    if (!isSnapshot_) {
        inputs.onDamageTagEdit = [this](const DamageTag& tag) {
            const auto& now = read(assessmentDetailControllerProvider(assessmentId()));
            engine::unawaited(dialogHandler_->showEditDamageItemDialog(now.damageItems, [] {}, tag));
        };
    }
    inputs.onDamageTagDelete = [this](const DamageTag& tag) {
        const auto& now = read(assessmentDetailControllerProvider(assessmentId()));
        // The callback can run long after this call, when the screen may be gone. It therefore
        // checks the weak pointer before it touches any member.
        engine::unawaited(dialogHandler_->showDeleteDamageItemDialog(
            now.damageItems,
            [this, tag, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.expired()) return;
                const auto& after = read(assessmentDetailControllerProvider(assessmentId()));
                // The panel is closed only if the tag handled by the dialog is the selected one,
                // matched by key. With tag A selected, deleting tag B leaves A's panel open.
                auto selected = DataConverter::getSelectedDamageTag(damageItemHandler_->getSelectedDamageItem(),
                                                                    after.damageItems);
                if (damageItemHandler_->getSelectedDamageItem() && selected && selected->key == tag.key) {
                    setSelectionKind(SelectionType::none);
                }
            },
            tag));
    };
    inputs.onLineItemSelected = [this](vondi::LineItemPtr item) {
        // A line item and a damage item are not selected together: the damage selection is dropped
        // before the line is set, and the redraw comes last.
        damageItemHandler_->clearSelection();
        setSelectedLineItem(item);
        setSelectionKind(SelectionType::lineItem);
    };
    inputs.onSelectionTypeChanged = [this](SelectionType kind) { setSelectionKind(kind); };
    inputs.onLineItemAdd = [this](vondi::LineItemPtr item) -> engine::Future<void> {
        // The callback must return a future, so a snapshot gets one that is already complete and a
        // waiting caller carries on with nothing added.
        if (isSnapshot_) return engine::makeReadyFuture();
        return lineItemHandler_->addLineItem(std::move(item));
    };
    // Needs no snapshot check here, as deleteLineItem makes its own.
    inputs.onLineItemDelete = [this](vondi::LineItemPtr item) { return deleteLineItem(std::move(item)); };
    // The editing callbacks stay unset for a snapshot. The add callback above is set in either
    // case and refuses by itself.
    if (!isSnapshot_) {
        inputs.onChildLineItemAdd = [handler = lineItemHandler_](vondi::LineItemPtr child, vondi::LineItemPtr parent) {
            return handler->addChildLineItem(std::move(child), std::move(parent));
        };
        inputs.onLineItemUpdate = [handler = lineItemHandler_](vondi::LineItemPtr item,
                                                               std::map<std::string, vondi::Json> changes) {
            return handler->updateLineItem(std::move(item), changesObject(changes));
        };
        inputs.lineItemUpdateShowsFailure = true;
    }
    inputs.onShowQuotes = [this] { handleShowQuotes(); };
    inputs.onShowCustomerQuotes = [this] { handleShowCustomerQuotes(); };
    // An existing MainContent takes the new inputs in place. Its pointer stays the same, which
    // lets updateDetailsPage leave the layout alone.
    if (mainContent_) {
        mainContent_->setInputs(std::move(inputs));
        return mainContent_;
    }
    mainContent_ = Gtk::manage(new MainContent(ref(), std::move(inputs)));
    return mainContent_;
}

// Null means that no right panel is shown. That covers the none kind, and also a kind whose item
// can no longer be found, so a stale selectionKind_ does not lead to an empty panel.
Gtk::Widget* AssessmentDetailScreen::rightDetailsPanel(const AssessmentDetailState& state) {
    auto close = [this] { handleCancel(); };
    if (selectionKind_ == SelectionType::lineItem) {
        if (!selectedLineItem()) return nullptr;
        return itemPanel(SelectionState::ofLineItem(selectedLineItem()), nullptr, close);
    }
    if (selectionKind_ == SelectionType::damageItem && state.selectedDamageItem) {
        return itemPanel(SelectionState::ofDamageItem(state.selectedDamageItem), state.selectedDamageItem, close);
    }
    return nullptr;
}

void AssessmentDetailScreen::handleCancel() {
    // The hook is optional; without one, closing the panel does nothing.
    if (hooks_.handleBack) hooks_.handleBack();
}

// Brings the Details tab in line with the state and the selection, changing as little as it can.
// The main widget and the right panel are judged separately, and the layout is touched only when
// at least one was replaced. Before the page has been built it does nothing.
void AssessmentDetailScreen::updateDetailsPage(const AssessmentDetailState& state) {
    if (!detailsPage_) return;
    // Both flags are taken before detailsMainContent runs, because that call can create or forget
    // these widgets. Read afterwards, a widget made just now would look like one already in the
    // layout.
    const bool hadMain = mainContent_ != nullptr;
    const bool hadEmpty = emptyState_ != nullptr;
    Gtk::Widget* main = detailsMainContent(state);
    // The panel's kind and item decide whether it is made again.
    std::string panelKey = std::to_string(static_cast<int>(selectionKind_));
    if (selectionKind_ == SelectionType::lineItem) {
        auto line = selectedLineItem();
        // With a kind numbered 1 and a line id of "a7" the key is "1a7". Selecting line "b2" gives
        // "1b2", so the panel is made again; an edit to "a7" keeps the key and the panel.
        panelKey += line ? line->id : std::string();
    } else if (selectionKind_ == SelectionType::damageItem && state.selectedDamageItem) {
        panelKey += state.selectedDamageItem->id;
    }
    // Without a layout nothing counts as unchanged, so the first call goes on to build one.
    const bool samePanel = detailsLayout_ && panelKey == rightPanelFor_;
    // True for a MainContent or upload area that was there before this call. A spinner or hint is
    // a new widget each time and has to be placed in the layout.
    const bool sameMain =
        detailsLayout_ && ((hadMain && main == mainContent_) || (emptyState_ && main == emptyState_ && hadEmpty));
    // The same damage item fetched again (after an edit or a refetch): the panel shows the new record
    // and saves against it, without being made again.
    if (samePanel && selectionKind_ == SelectionType::damageItem && state.selectedDamageItem &&
        state.selectedDamageItem != rightPanelItem_) {
        // The cast yields null if the current panel is of another type, and the refresh is then
        // skipped.
        if (auto* damagePanel = dynamic_cast<FlexibleDetailsPanel*>(rightPanel_)) {
            damagePanel->setInputs(damagePanelInputs(SelectionState::ofDamageItem(state.selectedDamageItem),
                                                     state.selectedDamageItem, [this] { handleCancel(); }));
        }
    }
    // Recorded before the early return, so the same refetched record does not refresh the panel
    // again on the next update.
    rightPanelItem_ = selectionKind_ == SelectionType::damageItem ? state.selectedDamageItem : nullptr;
    if (samePanel && sameMain) return;
    rightPanelFor_ = panelKey;
    // When only the main content changed, the same panel widget is passed on, which keeps whatever
    // the user has typed or scrolled in it.
    Gtk::Widget* panel = samePanel ? rightPanel_ : rightDetailsPanel(state);
    rightPanel_ = panel;
    ResponsiveAssessmentLayoutInputs inputs;
    inputs.mainContent = main;
    inputs.rightPanel = panel;
    inputs.splitController = detailsSplit_;
    // The split position is saved when a resize ends, not on each movement.
    inputs.onResizeEnd = [this] { spawn(detailsMemory_->save()); };
    // The layout is created and packed once; later changes reach it through its inputs.
    if (detailsLayout_) {
        detailsLayout_->setInputs(std::move(inputs));
    } else {
        detailsLayout_ = Gtk::manage(new ResponsiveAssessmentLayout(ref(), std::move(inputs)));
        detailsPage_->pack_start(*detailsLayout_, true, true);
    }
    detailsPage_->show_all();
}

// --- mobile Items page ---

Gtk::Widget* AssessmentDetailScreen::damageItemsSection(const AssessmentDetailState& state) {
    auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    section->set_name("assessment-damage-section");
    // Returns the empty section rather than null, because the caller dereferences the result and
    // packs it.
    if (!state.assessment || state.assessment->id.empty()) return section;
    auto* header = textLabel("assessment-damage-title", "Damage Items");
    header->get_style_context()->add_class("semi-bold");
    section->pack_start(*header, false, false);
    const auto& groups = read(allAssessmentDamageItemsProvider(assessmentId()));
    // A failure shows over older data.
    if (groups.hasError()) {
        auto* error = textLabel("assessment-damage-error", "Error loading damage items: " + groups.errorText());
        error->get_style_context()->add_class("error");
        section->pack_start(*error, false, false);
    } else if (groups.hasValue()) {
        if (groups.value().empty()) {
            section->pack_start(*textLabel("assessment-damage-empty", "No damage items found"), false, false);
        }
        // Group labels are named by position, "assessment-damage-group-0" first, so the names do
        // not depend on the titles.
        int index = 0;
        for (const auto& [title, items] : groups.value()) {
            section->pack_start(*textLabel("assessment-damage-group-" + std::to_string(index++), title), false, false);
            DamageTagsInputs tags;
            tags.tags = DataConverter::convertToDamageTagList(items);
            // The group's items are copied into the callback, so a tag is looked up in the list it
            // was drawn from, and the lookup does not rely on groups after this function returns.
            tags.onTagSelected = [this, items](const DamageTag& tag) {
                auto item = DamageItemHandler::findDamageItemByTag(tag, items);
                if (!item) return;
                // The selections are set before the dialog opens, and the kind after both of them,
                // so the Details page and the dialog agree on the item.
                damageItemHandler_->selectDamageItem(item);
                setSelectedLineItem(nullptr);
                setSelectionKind(SelectionType::damageItem);
                showItemDialog(SelectionState::ofDamageItem(item), item);
            };
            if (!isSnapshot_) {
                tags.onTagEdit = [this, items](const DamageTag& tag) {
                    engine::unawaited(dialogHandler_->showEditDamageItemDialog(items, [] {}, tag));
                };
            }
            section->pack_start(*Gtk::manage(new DamageTags(ref(), std::move(tags))), false, false);
            section->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
        }
    } else {
        section->pack_start(*centredSpinner("assessment-damage-loading"), false, false);
    }
    return section;
}

// Rebuilds the mobile page from scratch: damage items and line items in one scrolled column, with
// a totals bar above it when there is something to total. Unlike updateDetailsPage it keeps no
// widgets between calls, so scroll position and other widget state start anew.
void AssessmentDetailScreen::updateItemsPage() {
    if (!itemsPage_) return;
    // get_children returns a separate list, so removing children inside the loop does not disturb
    // it.
    for (Gtk::Widget* child : itemsPage_->get_children()) {
        itemsPage_->remove(*child);
        // Destruction waits for idle time, since this rebuild may have been set off by a signal
        // from one of these very widgets, which must outlive its own handler.
        engine::ui::destroyOnIdle(*child);
    }
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    if (assessmentId().empty()) {
        itemsPage_->pack_start(*centredSpinner("assessment-items-loading"), true, true);
        itemsPage_->show_all();
        return;
    }
    const auto& tree = read(assessmentLineItemsProvider(assessmentId()));
    const auto* company = read(companyProvider).valueOr(nullptr).get();
    auto user = read(vondi::authControllerProvider).valueOr(nullptr);
    // Until the tree has a value the roots stay empty and the cost stays 0, so the page is drawn
    // without line items instead of waiting for them.
    std::vector<vondi::LineItemPtr> roots;
    double preMargin = 0;
    if (tree.hasValue()) {
        roots = tree.value().allItems;
        preMargin = tree.value().totalCostBeforeMargin;
    }
    const auto totals = lineItemsTotals(roots, preMargin);
    // A snapshot uses the list form whatever display mode is stored.
    const bool tableMode = !isSnapshot_ && read(lineItemDisplayModeProvider) == LineItemDisplayMode::table;

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    body->pack_start(*damageItemsSection(state), false, false);
    // The bar is left out for an empty tree and in table mode. The count includes nested items,
    // while the amount sums the roots.
    if (totals.count > 0 && !tableMode) {
        LineItemTotalBarInputs bar;
        bar.itemCount = totals.count;
        bar.total = totals.total;
        bar.taxRate = resolveTaxRate(state.assessment.get(), company, user.get());
        // The bar takes a plain string and so gets the "TAX" fallback; the list further down
        // receives the unresolved name as an empty optional.
        bar.taxName = taxLabel(state.assessment.get(), company, user.get());
        bar.costBeforeMargin = totals.costBeforeMargin;
        bar.showPreMarginCost = read(lineItemShowPreMarginCostProvider);
        bar.showMarkup = read(lineItemShowMarkupProvider);
        bar.style = LineItemTotalBarStyle::compact;
        auto* pinned = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        pinned->set_name("assessment-items-total");
        // The width of -1 leaves the natural width, while 60 is the least height of the bar.
        pinned->set_size_request(-1, 60);
        pinned->pack_start(*Gtk::manage(new LineItemTotalBar(ref(), std::move(bar))), true, true);
        // Pinned: above the scrolled part.
        itemsPage_->pack_start(*pinned, false, false);
    }
    HierarchicalLineItemsListInputs list;
    list.items = roots;
    list.assessmentId = assessmentId();
    list.onItemTap = [this](const vondi::LineItemPtr& item) {
        // The selection must be set before the dialog opens, because the line item panel is not
        // handed the item.
        setSelectedLineItem(item);
        setSelectionKind(SelectionType::lineItem);
        showItemDialog(SelectionState::ofLineItem(item), nullptr);
    };
    // Set for snapshots too, where deleteLineItem finishes without doing anything.
    list.onDelete = [this](const vondi::LineItemPtr& item) { spawn(deleteLineItem(item)); };
    // Without these callbacks a snapshot's list has no route to the edit and add-child dialogs or
    // to the update handler.
    if (!isSnapshot_) {
        list.onEdit = [this](const vondi::LineItemPtr& item) { showEditLineItemDialog(item); };
        list.onAddChild = [this](const vondi::LineItemPtr& item) { showAddChildLineItemDialog(item); };
        list.onUpdate = [handler = lineItemHandler_](vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes) {
            return handler->updateLineItem(std::move(item), changesObject(changes));
        };
    }
    list.onLineItemsChanged = [this] { notifyLineItemsChangedFromWidget(ref(), assessmentId()); };
    list.unitSystem = effectiveUnitSystem(state.assessment);
    list.tableMode = tableMode;
    list.taxRate = resolveTaxRate(state.assessment.get(), company, user.get());
    list.taxName = resolveTaxName(state.assessment.get(), company, user.get());
    list.readOnly = isSnapshot_;
    // The list takes its full height inside the shared scroller, so damage items and line items
    // scroll together as one column.
    list.shrinkWrap = true;
    // Turned off because this page places its own totals bar outside the scrolled area.
    list.showTotals = false;
    auto* lineItems = Gtk::manage(new HierarchicalLineItemsList(ref(), std::move(list)));
    lineItems->set_name("assessment-items-list");
    body->pack_start(*lineItems, false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // Horizontal scrolling is off, so the content has to fit the page's width; the vertical
    // scrollbar is present even when everything fits.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scroller->add(*body);
    itemsPage_->pack_start(*scroller, true, true);
    itemsPage_->show_all();
}

}  // namespace quillory
