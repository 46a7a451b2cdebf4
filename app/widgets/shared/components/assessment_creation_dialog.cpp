#include "app/widgets/shared/components/assessment_creation_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

namespace quillory {

engine::Future<vondi::AssessmentPtr> AssessmentCreationDialog::show(Gtk::Widget& context,
                                                                    AssessmentCreationContext creationContext,
                                                                    vondi::AssessmentPtr existing) {
    (void)creationContext;
    using Answer = vondi::AssessmentPtr;
    const vondi::Argb primary = vondi::appThemeOf(context).colorScheme.primary;
    auto answer = co_await vondi::showOverlayDialog<Answer>(
        context,
        [existing, primary](std::function<void(std::optional<Answer>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("assessment-creation-dialog", existing ? "Edit Assessment" : "New Assessment");
            const std::string name = existing && existing->name ? *existing->name : std::string();
            dialogCardLine(*card, "assessment-creation-dialog-name", name);
            auto* actions = dialogCardActions(*card);
            dialogCardButton(*actions, "assessment-creation-dialog-cancel", "Cancel")->signal_clicked().connect(
                [complete] { complete(std::nullopt); });
            auto* save = dialogCardButton(*actions, "assessment-creation-dialog-save", "Save", primary);
            save->set_sensitive(existing != nullptr);
            save->signal_clicked().connect([complete, existing] { complete(existing); });
            return card;
        },
        {.name = "assessment-creation-dialog-overlay"});
    co_return answer.value_or(nullptr);
}

}  // namespace quillory
