#pragma once

// Opens the dialogs of the damage-and-maintenance assessment screen: the
// blocking progress dialog, the delete question, code compliance, damage-item
// create, edit and delete, damage details and image authenticity. Where an
// outcome needs the server it makes the call, refreshes the screen's state
// and reports by toast.
//
// Every operation keeps the handler alive until it ends and completes its
// server call even when the screen goes first; whatever needs the screen
// (toasts, callbacks) is then skipped. The futures never fail.

#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct DamageItemData;

// Made with std::make_shared: a running operation keeps its handler alive.
class DialogHandler : public std::enable_shared_from_this<DialogHandler> {
public:
    // context: the screen's view; ref: the screen's container reference.
    DialogHandler(WidgetHandle context, engine::Ref ref, std::string assessmentId);

    // Opens a modal progress dialog (no tap outside closes it) and gives the
    // function that closes it: that dialog only, once; later calls do nothing.
    std::function<void()> showLoadingDialog(const std::string& message, const std::string& title);
    // "Delete Scope of Work": true for "Delete", false for "Cancel", none when
    // dismissed by a tap outside (or the screen going).
    engine::Future<std::optional<bool>> showConfirmationDialog(std::uint32_t confirmArgb, const std::string& message);

    // Only while a photo is selected.
    engine::Future<void> showCodeComplianceDialog();
    // Nothing opens when no item of damageItems has the tag's id.
    engine::Future<void> showEditDamageItemDialog(std::vector<vondi::DamageItemPtr> damageItems,
                                                  std::function<void()> onUpdated, DamageTag tag);
    // onCreated (when given) runs after a successful create, even once the screen has gone.
    engine::Future<void> showDamageItemInputDialog(std::vector<double> boundingBox, std::function<void()> onCreated,
                                                   vondi::AssessmentImagePtr image);
    engine::Future<void> showImageAuthenticityDialog(ImageData imageData, vondi::AssessmentImagePtr image);
    // The tag's key indexes damageItems as the screen passed them.
    engine::Future<void> showDeleteDamageItemDialog(std::vector<vondi::DamageItemPtr> damageItems,
                                                    std::function<void()> onDeleted, DamageTag tag);
    engine::Future<void> showDamageDetailsDialog(DamageTag tag);

private:
    // Forced reselect of the selected photo, else a reload of the assessment.
    engine::Future<void> refreshDetail();
    // True when saved.
    engine::Future<bool> updateDamageItem(vondi::DamageItemPtr item, DamageItemData data);
    engine::Future<void> createDamageItem(std::vector<double> boundingBox, std::function<void()> onCreated,
                                          vondi::AssessmentImagePtr image, DamageItemData data);
    engine::Future<void> deleteDamageItem(std::vector<vondi::DamageItemPtr> damageItems,
                                          std::function<void()> onDeleted, DamageTag tag);
    engine::Future<void> updateAuthenticity(vondi::AssessmentImagePtr image, bool verify);

    ScreenLink screen_;
};

}  // namespace quillory
