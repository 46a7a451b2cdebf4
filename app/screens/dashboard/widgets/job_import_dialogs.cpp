#include "app/screens/dashboard/widgets/job_import_dialogs.h"

#include "app/screens/dashboard/widgets/integration_import_progress.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

// The dialog's card: the progress of the run its integration follows, or the
// stand-in face with its title and "Close" while none is followed.
class ImportStandInCard : public engine::ui::View<Gtk::Box> {
public:
    ImportStandInCard(engine::Ref ref, std::string key, std::string title, std::string displayName, std::string noun,
                      IntegrationImportProgressHost host)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 16),
          key_(std::move(key)),
          title_(std::move(title)),
          displayName_(std::move(displayName)),
          noun_(std::move(noun)),
          host_(std::move(host)) {
        set_name(key_ + "_import_dialog");
        // Colours by role, so they follow a theme change while the dialog is open.
        vondi::applyThemeRole(GTK_WIDGET(gobj()), vondi::ThemeRole::surfaceContainerHigh);
        vondi::setOwnStylesheet(*this, "import-dialog", "* { border-radius: 16px; padding: 24px; }");
        showFace("");
    }

private:
    void onMount() override {
        listen(activeIntegrationImportRunsProvider,
               [this](const std::map<std::string, std::string>& followed) {
                   auto it = followed.find(key_);
                   showFace(it == followed.end() ? std::string() : it->second);
               },
               {.fireImmediately = true});
    }

    void showFace(const std::string& runId) {
        if (face_ && runId == runId_) return;
        runId_ = runId;
        if (face_) remove(*face_);
        if (runId.empty()) {
            set_size_request(420, -1);
            face_ = standInFace();
        } else {
            set_size_request(560, 520);
            face_ = Gtk::manage(new IntegrationImportProgress(ref(), key_, displayName_, runId, noun_, host_));
        }
        pack_start(*face_, true, true);
        face_->show();
    }

    Gtk::Widget* standInFace() {
        auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        auto* heading = vondi::plainLabel(title_, key_ + "_import_dialog_title");
        vondi::setOwnStylesheet(*heading, "import-dialog-title", "* { font-size: 20px; font-weight: bold; }");
        face->pack_start(*heading, false, false);
        auto* close = Gtk::manage(new Gtk::Button("Close"));
        close->set_name(key_ + "_import_dialog_close");
        close->set_relief(Gtk::RELIEF_NONE);
        close->set_halign(Gtk::ALIGN_END);
        close->signal_clicked().connect([close = host_.close] { close(); });
        face->pack_start(*close, false, false);
        face->show_all();
        return face;
    }

    std::string key_;
    std::string title_;
    std::string displayName_;
    std::string noun_;
    IntegrationImportProgressHost host_;
    std::string runId_;
    Gtk::Widget* face_ = nullptr;
};

engine::Future<void> showImportStandIn(Gtk::Widget& context, std::string key, std::string title,
                                       std::string displayName, std::string noun) {
    using Complete = std::function<void(std::optional<bool>)>;
    // The dialog lives above the routed pages: its views watch through the
    // run's container, and it opens assessments with the opener's router.
    engine::ListenerScope scope(engine::requireGlobalProviderContainer());
    std::weak_ptr<engine::Router> router = engine::routerOf(context);
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            IntegrationImportProgressHost host{.close = [complete] { complete(std::nullopt); },
                                               .router = [router] { return router.lock(); }};
            auto* card = Gtk::manage(new ImportStandInCard(scope.ref(), key, title, displayName, noun, host));
            card->show();
            return card;
        },
        {.name = key + "_import_dialog_overlay"});
    co_await closed;
}

}  // namespace

engine::Future<void> FergusImportDialog::show(Gtk::Widget& context) {
    return showImportStandIn(context, "fergus", "Import from Fergus", "Fergus", "jobs");
}

engine::Future<void> DizaredezedImportDialog::show(Gtk::Widget& context) {
    return showImportStandIn(context, "dizaredezed", "Import from Dizaredezed", "Dizaredezed", "opportunities");
}

engine::Future<void> PrimeEcoImportDialog::show(Gtk::Widget& context) {
    return showImportStandIn(context, "primeeco", "Import from Prime", "Prime", "jobs");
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
