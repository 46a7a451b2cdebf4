#include "app/services/providers/unanswered_line_item_edits_prompt.h"

#include "app/services/api/unanswered_line_item_edits.h"
#include "app/services/platform/support_folder.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/signed_in_user.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <exception>
#include <string>
#include <utility>

namespace quillory {

namespace {

void toast(const WidgetHandle& context, std::string text, bool error) {
    Gtk::Widget* widget = context.get();
    auto* layer = widget ? engine::ui::ToastLayer::of(*widget) : nullptr;
    if (layer) layer->show({.text = std::move(text), .errorStyle = error});
}

}  // namespace

engine::Future<void> followUnansweredLineItemEdits(engine::Ref ref, WidgetHandle context) {
    const std::optional<std::string> userId = currentSignedInUserId(ref);
    if (!userId || userId->empty()) {
        setCurrentUnansweredLineItemEdits(nullptr);
        co_return;
    }
    std::shared_ptr<UnansweredLineItemEdits> edits;
    try {
        const auto file = UnansweredLineItemEdits::fileFor(ensureSupportSubfolder("unanswered_line_item_edits"),
                                                           vondi::Config::selectedEnvironment().value(), *userId);
        if (auto current = currentUnansweredLineItemEdits(); current && current->file() == file) co_return;
        edits = std::make_shared<UnansweredLineItemEdits>(file);
    } catch (const std::exception& error) {
        setCurrentUnansweredLineItemEdits(nullptr);
        vondi::logWarning(std::string("[LineItemEdits] No record of unanswered edits this run: ") + error.what());
        co_return;
    }
    setCurrentUnansweredLineItemEdits(edits);
    if (edits->leftOver().empty()) co_return;

    std::vector<LineItemEditInDoubt> doubts;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    try {
        http = co_await ref.read(vondi::httpClientProvider.future());
        doubts = co_await checkLeftOverLineItemEdits(edits, http);
    } catch (...) {
        vondi::logWarning("[LineItemEdits] Unanswered edits not checked; kept for the next start: " +
                          vondi::errorText(std::current_exception()));
        co_return;
    }
    for (LineItemEditInDoubt& doubt : doubts) {
        // Another user signed in meanwhile: their record is not this one.
        if (currentUnansweredLineItemEdits() != edits || !context.mounted()) co_return;
        const bool again = co_await vondi::showOverlayConfirmation(*context.get(), {.title = inDoubtTitle(doubt),
                                                                                     .message = inDoubtMessage(doubt),
                                                                                     .icon = "sync_problem",
                                                                                     .confirmLabel = "Send again",
                                                                                     .filled = true,
                                                                                     .cancelLabel = "Discard"});
        if (currentUnansweredLineItemEdits() != edits) co_return;
        if (!again) {
            edits->clear(doubt.entryId);
            vondi::logInfo("[LineItemEdits] An unanswered edit was discarded by the user");
            continue;
        }
        std::exception_ptr failure;
        try {
            co_await sendInDoubtAgain(edits, http, std::move(doubt));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            toast(context, "Error updating line item: " + vondi::errorText(failure), true);
            continue;
        }
        // The open trees hold what the service had before: they load again.
        ref.invalidate(assessmentLineItemsProvider);
        notifyLineItemsVersionChanged(ref);
        toast(context, "Line item updated successfully", false);
    }
}

}  // namespace quillory
