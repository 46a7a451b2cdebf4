#include "app/screens/assessments/handlers/dialog_handler.h"

#include "app/screens/assessments/handlers/handler_support.h"
#include "app/screens/assessments/widgets/damage_item_input_dialog.h"
#include "app/services/api/assessment_images_api.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/components/code_compliance_dialog.h"
#include "app/widgets/shared/components/damage_details_dialog.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "app/widgets/shared/components/image_authenticity_dialog.h"
#include "engine/async/task_scope.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace quillory {

using handler_support::detailController;
using handler_support::detailState;
using handler_support::errorToast;
using handler_support::httpClient;
using handler_support::infoToast;
using vondi::Json;

namespace {

template <typename E>
Json optionalWire(const std::optional<E>& value) {
    return value ? value->toJson() : Json();
}

void putDamageFields(Json& body, const DamageItemData& data, bool createOrder) {
    if (createOrder) {
        body["damageType"] = data.damageType.toJson();
        body["damageCause"] = optionalWire(data.damageCause);
        body["name"] = data.name;
        body["description"] = data.description;
    } else {
        body["name"] = data.name;
        body["description"] = data.description;
        body["damageType"] = data.damageType.toJson();
        body["damageCause"] = optionalWire(data.damageCause);
    }
    body["severity"] = data.severity;
    body["materials"] = handler_support::orNull(data.materials);
    body["policyPayoutType"] = optionalWire(data.policyPayoutType);
}

}  // namespace

DialogHandler::DialogHandler(WidgetHandle context, engine::Ref ref, std::string assessmentId)
    : screen_(std::move(context), ref, std::move(assessmentId)) {}

std::function<void()> DialogHandler::showLoadingDialog(const std::string& message, const std::string& title) {
    auto* screen = screen_.context.get();
    if (!screen) return [] {};
    // Operations run side by side: each close function closes its own dialog, once.
    auto close = std::make_shared<std::function<void(std::optional<bool>)>>();
    auto shown = vondi::showOverlayDialog<bool>(
        *screen,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            *close = std::move(complete);
            auto* card = dialogCard("loading_dialog", title, 280);
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("loading_dialog_spinner");
            spinner->set_size_request(36, 36);
            spinner->set_margin_top(12);
            spinner->start();
            card->pack_start(*spinner, false, false);
            auto* text = dialogCardLine(*card, "loading_dialog_message", message);
            text->set_halign(Gtk::ALIGN_CENTER);
            text->set_margin_top(16);
            card->show_all();
            return card;
        },
        {.barrierDismissible = false, .name = "loading_dialog_overlay"});
    engine::unawaited(shown);
    return [close] {
        if (!*close) return;
        auto complete = std::exchange(*close, nullptr);
        complete(std::nullopt);
    };
}

engine::Future<std::optional<bool>> DialogHandler::showConfirmationDialog(std::uint32_t confirmArgb,
                                                                         const std::string& message) {
    auto* screen = screen_.context.get();
    if (!screen) return engine::makeReadyFuture(std::optional<bool>());
    return vondi::showOverlayDialog<bool>(
        *screen,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("confirmation_dialog", "Delete Scope of Work", 360);
            dialogCardLine(*card, "confirmation_dialog_message", message);
            auto* actions = dialogCardActions(*card);
            dialogCardButton(*actions, "confirmation_dialog_cancel", "Cancel")->signal_clicked().connect([complete] {
                complete(false);
            });
            dialogCardButton(*actions, "confirmation_dialog_delete", "Delete", confirmArgb)
                ->signal_clicked()
                .connect([complete] { complete(true); });
            card->show_all();
            return card;
        },
        {.barrierDismissible = true, .name = "confirmation_dialog_overlay"});
}

engine::Future<void> DialogHandler::refreshDetail() {
    auto controller = detailController(screen_.ref, screen_.assessmentId);
    auto selected = detailState(screen_.ref, screen_.assessmentId).selectedImage;
    if (selected) {
        co_await controller->selectImage(selected, true);
    } else {
        co_await controller->refresh();
    }
}

engine::Future<void> DialogHandler::showCodeComplianceDialog() {
    auto image = detailState(screen_.ref, screen_.assessmentId).selectedImage;
    auto* screen = screen_.context.get();
    if (!image || !screen) co_return;
    co_await CodeComplianceDialog::show(*screen, image->damageItems, image->lineItems);
}

engine::Future<void> DialogHandler::showEditDamageItemDialog(std::vector<vondi::DamageItemPtr> damageItems,
                                                             std::function<void()> onUpdated, DamageTag tag) {
    auto found = std::find_if(damageItems.begin(), damageItems.end(),
                              [&](const vondi::DamageItemPtr& item) { return item && item->id == tag.id; });
    auto* screen = screen_.context.get();
    if (found == damageItems.end() || !screen) co_return;
    vondi::DamageItemPtr item = *found;
    auto entered = co_await DamageItemInputDialog::show(*screen, {.damageItem = item, .ref = screen_.ref});
    if (!entered) co_return;
    const bool updated = co_await engine::outlivingTheCaller(updateDamageItem(item, std::move(*entered)));
    if (updated && screen_.context.mounted() && onUpdated) onUpdated();
}

engine::Future<bool> DialogHandler::updateDamageItem(vondi::DamageItemPtr item, DamageItemData data) {
    std::exception_ptr failure;
    try {
        auto client = co_await httpClient(screen_.ref);
        Json changes = Json::object();
        putDamageFields(changes, data, false);
        co_await DamageItemsApi(client).update(item->id, std::move(changes));
        co_await refreshDetail();
        infoToast(screen_.context, "Damage item \"" + data.name + "\" updated successfully");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    errorToast(screen_.context, "Error updating issue: ", failure);
    co_return false;
}

engine::Future<void> DialogHandler::showDamageItemInputDialog(std::vector<double> boundingBox,
                                                              std::function<void()> onCreated,
                                                              vondi::AssessmentImagePtr image) {
    auto* screen = screen_.context.get();
    if (!screen || !image) co_return;
    auto entered = co_await DamageItemInputDialog::show(*screen, {.boundingBox = boundingBox, .ref = screen_.ref});
    if (!entered) co_return;
    co_await engine::outlivingTheCaller(
        createDamageItem(std::move(boundingBox), std::move(onCreated), std::move(image), std::move(*entered)));
}

engine::Future<void> DialogHandler::createDamageItem(std::vector<double> boundingBox, std::function<void()> onCreated,
                                                     vondi::AssessmentImagePtr image, DamageItemData data) {
    std::exception_ptr failure;
    try {
        auto client = co_await httpClient(screen_.ref);
        Json body = Json::object();
        body["assessmentImage"] = Json::object({{"id", image->id}});
        Json box = Json::array();
        for (double value : boundingBox) box.push_back(value);
        body["boundingBox"] = std::move(box);
        putDamageFields(body, data, true);
        body["isChecked"] = true;
        co_await DamageItemsApi(client).create(std::move(body));
        co_await detailController(screen_.ref, screen_.assessmentId)->selectImage(image, true);
        infoToast(screen_.context, "Damage item \"" + data.name + "\" created successfully");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        errorToast(screen_.context, "Error creating issue: ", failure);
        co_return;
    }
    // Leaves box-drawing mode, whether or not the screen is still there.
    if (onCreated) onCreated();
}

engine::Future<void> DialogHandler::showImageAuthenticityDialog(ImageData imageData, vondi::AssessmentImagePtr image) {
    auto* screen = screen_.context.get();
    if (!screen || !image) co_return;
    // The dialog closes at once and does not wait: the update and its toast
    // run here, past the dialog, and this operation ends when they do.
    auto work = std::make_shared<std::optional<engine::Future<void>>>();
    auto self = shared_from_this();
    const auto action = [self, image, work](bool verify) {
        return std::function<void()>([self, image, work, verify] {
            *work = engine::outlivingTheCaller(self->updateAuthenticity(image, verify));
        });
    };
    co_await ImageAuthenticityDialog::show(*screen, {.authenticityScore = imageData.authenticity,
                                                     .isVerified = imageData.isChecked,
                                                     .uploadedBy = imageData.source,
                                                     .uploadDate = imageData.date,
                                                     .onVerify = action(true),
                                                     .onFlag = action(false)});
    if (*work) co_await **work;
}

engine::Future<void> DialogHandler::updateAuthenticity(vondi::AssessmentImagePtr image, bool verify) {
    std::exception_ptr failure;
    try {
        auto client = co_await httpClient(screen_.ref);
        Json changes = verify ? Json::object({{"authenticity", 100.0}, {"isChecked", true}})
                              : Json::object({{"authenticity", 0.0}, {"isChecked", false}});
        co_await AssessmentImagesApi(client).update(image->id, std::move(changes));
        // The photo reloads on its own; the toast does not wait for it.
        engine::unawaited(detailController(screen_.ref, screen_.assessmentId)->selectImage(image, true));
        infoToast(screen_.context, verify ? "Image verified as authentic" : "Image flagged as suspicious");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) errorToast(screen_.context, verify ? "Error verifying image: " : "Error flagging image: ", failure);
}

engine::Future<void> DialogHandler::showDeleteDamageItemDialog(std::vector<vondi::DamageItemPtr> damageItems,
                                                               std::function<void()> onDeleted, DamageTag tag) {
    auto* screen = screen_.context.get();
    if (!screen) co_return;
    // The confirm action runs once the dialog has closed itself; the dialog
    // keeps the list it was opened with, so a refresh meanwhile cannot shift
    // which item the key names.
    auto work = std::make_shared<std::optional<engine::Future<void>>>();
    auto self = shared_from_this();
    co_await DeleteDamageItemDialog::show(*screen, screen_.ref, tag, {}, [self, work, damageItems, onDeleted, tag] {
        *work = engine::outlivingTheCaller(self->deleteDamageItem(damageItems, onDeleted, tag));
    });
    if (*work) co_await **work;
}

engine::Future<void> DialogHandler::deleteDamageItem(std::vector<vondi::DamageItemPtr> damageItems,
                                                     std::function<void()> onDeleted, DamageTag tag) {
    if (tag.key < 0 || static_cast<std::size_t>(tag.key) >= damageItems.size()) co_return;
    auto item = damageItems[static_cast<std::size_t>(tag.key)];
    if (!item) co_return;
    std::exception_ptr failure;
    try {
        auto client = co_await httpClient(screen_.ref);
        co_await DamageItemsApi(client).del(item->id);
        co_await refreshDetail();
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog closed itself before this ran: the screen's liveness decides.
    if (failure) {
        errorToast(screen_.context, "Error deleting issue: ", failure);
        co_return;
    }
    if (!screen_.context.mounted()) co_return;
    infoToast(screen_.context, "Issue deleted successfully");
    if (onDeleted) onDeleted();
}

engine::Future<void> DialogHandler::showDamageDetailsDialog(DamageTag tag) {
    auto* screen = screen_.context.get();
    if (!screen) co_return;
    const auto& lineItems = detailState(screen_.ref, screen_.assessmentId).lineItems;
    // Letter case of any script, as users type titles and descriptions.
    const std::string title = vondi::lowerCaseForMatching(tag.title);
    DamageDetailsDialog::Options options{.title = tag.title,
                                         .type = tag.type,
                                         .severity = tag.severity,
                                         .confidence = 0.85,
                                         .description = tag.description};
    for (const auto& item : lineItems) {
        if (!item || !item->description) continue;
        if (vondi::lowerCaseForMatching(*item->description).find(title) == std::string::npos) continue;
        options.rows.push_back({.description = *item->description, .cost = item->cost().value_or(0)});
    }
    co_await DamageDetailsDialog::show(*screen, std::move(options));
}

}  // namespace quillory
