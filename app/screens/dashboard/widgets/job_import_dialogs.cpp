#include "app/screens/dashboard/widgets/job_import_dialogs.h"

#include "app/services/providers/integration_import_run_provider.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

engine::Future<void> showImportStandIn(Gtk::Widget& context, std::string key, std::string title) {
    using Complete = std::function<void(std::optional<bool>)>;
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            const auto& theme = vondi::appThemeOf(context);
            auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
            card->set_name(key + "_import_dialog");
            card->set_size_request(420, -1);
            vondi::setOwnStylesheet(*card, "import-dialog",
                                    "* { background-color: " + vondi::cssColor(theme.colorScheme.surfaceContainerHigh) +
                                        "; border-radius: 16px; padding: 24px; }");
            auto* heading = vondi::plainLabel(title, key + "_import_dialog_title");
            vondi::setOwnStylesheet(*heading, "import-dialog-title",
                                    "* { font-size: 20px; font-weight: bold; color: " +
                                        vondi::cssColor(theme.colorScheme.onSurface) + "; }");
            card->pack_start(*heading, false, false);
            auto* close = Gtk::manage(new Gtk::Button("Close"));
            close->set_name(key + "_import_dialog_close");
            close->set_relief(Gtk::RELIEF_NONE);
            close->set_halign(Gtk::ALIGN_END);
            close->signal_clicked().connect([complete] { complete(std::nullopt); });
            card->pack_start(*close, false, false);
            card->show_all();
            return card;
        },
        {.name = key + "_import_dialog_overlay"});
    co_await closed;
}

}  // namespace

engine::Future<void> FergusImportDialog::show(Gtk::Widget& context) {
    return showImportStandIn(context, "fergus", "Import from Fergus");
}

engine::Future<void> DizaredezedImportDialog::show(Gtk::Widget& context) {
    return showImportStandIn(context, "dizaredezed", "Import from Dizaredezed");
}

engine::Future<void> PrimeEcoImportDialog::show(Gtk::Widget& context) {
    return showImportStandIn(context, "primeeco", "Import from Prime");
}

const std::vector<JobImportEntry>& jobImportEntries() {
    static const std::vector<JobImportEntry> entries = {
        {"fergus", "Import from Fergus", &FergusImportDialog::show},
        {"dizaredezed", "Import from Dizaredezed", &DizaredezedImportDialog::show},
        {"primeeco", "Import from Prime", &PrimeEcoImportDialog::show},
    };
    return entries;
}

void listenToEnabledImports(const engine::Ref& ref, std::function<void(const std::string& id, bool enabled)> changed) {
    for (const JobImportEntry& entry : jobImportEntries()) {
        const std::string id = entry.integrationId;
        (void)ref.listen(
            enabledIntegrationInstancesProvider(id),
            [changed, id](const std::vector<vondi::IntegrationPtr>& enabled) { changed(id, !enabled.empty()); },
            {.fireImmediately = true});
    }
}

}  // namespace quillory
