#pragma once

// The damage-item form, in create mode (for a box just drawn on the photo)
// or in edit mode (for an existing item), and the question before deleting
// one. The form does not close itself: its opener closes it on confirm and
// on cancel.

#include "app/screens/assessments/handlers/data_converter.h"
#include "engine/async/future.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

// What the form hands over.
struct DamageItemData {
    std::string name;         // trimmed
    std::string description;  // as entered
    vondi::DamageType damageType = vondi::DamageType::abrasion;
    std::optional<vondi::DamageCause> damageCause;
    std::string severity;
    std::optional<std::string> materials;  // trimmed; none when empty
    std::optional<vondi::PolicyPayoutType> payoutType;
};

class DamageItemInputDialog {
public:
    struct Options {
        // Create mode: the box drawn on the photo.
        std::optional<std::vector<double>> boundingBox;
        // Edit mode: the item whose values the form starts from.
        vondi::DamageItemPtr damageItem;
        std::function<void()> onCancel;
        std::function<void(DamageItemData)> onConfirm;
    };

    // The form's card (managed). Confirm asks for a description first
    // ("Please enter a description") and then passes what was entered.
    static Gtk::Widget* build(Options options);
    // Opens the form over context (a tap outside does not close it); confirm
    // and cancel close it. What was entered, or none when cancelled or when
    // the screen went.
    static engine::Future<std::optional<DamageItemData>> show(Gtk::Widget& context, Options options);
};

class DeleteDamageItemDialog {
public:
    // Asks about the tag's item over context (a tap outside does not close
    // it). Either answer first closes the dialog, then calls its action.
    // Completes once the dialog has closed and the action was called.
    static engine::Future<void> show(Gtk::Widget& context, DamageTag tag, std::function<void()> onCancel,
                     std::function<void()> onConfirm);
};

}  // namespace quillory
