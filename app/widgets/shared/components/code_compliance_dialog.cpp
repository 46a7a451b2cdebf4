#include "app/widgets/shared/components/code_compliance_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace quillory {

namespace {

std::string complianceText(const std::string& subject, const std::optional<std::vector<vondi::CodeCompliance>>& notes) {
    std::string text = subject;
    if (!notes || notes->empty()) return text + ": no code notes";
    for (const auto& note : *notes) {
        text += "\n  " + note.code;
        if (note.description && !note.description->empty()) text += " - " + *note.description;
    }
    return text;
}

}  // namespace

engine::Future<void> CodeComplianceDialog::show(Gtk::Widget& context, std::vector<vondi::DamageItemPtr> damageItems,
                                                std::vector<vondi::LineItemPtr> lineItems) {
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("code_compliance_dialog", "Code Compliance");
            int row = 0;
            for (const auto& item : damageItems) {
                if (!item) continue;
                dialogCardLine(*card, "code_compliance_damage_" + std::to_string(row++),
                               complianceText(item->name.value_or("Damage item"), item->codeCompliances));
            }
            row = 0;
            for (const auto& item : lineItems) {
                if (!item) continue;
                dialogCardLine(*card, "code_compliance_line_item_" + std::to_string(row++),
                               complianceText(item->description.value_or(item->name.value_or("Line item")),
                                              item->codeCompliances));
            }
            if (damageItems.empty() && lineItems.empty()) {
                dialogCardLine(*card, "code_compliance_empty", "Nothing on this photo yet.");
            }
            auto* actions = dialogCardActions(*card);
            dialogCardButton(*actions, "code_compliance_close", "Close")->signal_clicked().connect([complete] {
                complete(std::nullopt);
            });
            card->show_all();
            return card;
        },
        {.barrierDismissible = true, .name = "code_compliance_overlay"});
}

}  // namespace quillory
