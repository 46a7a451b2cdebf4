#include "app/screens/dashboard/widgets/job_import_dialogs.h"

#include "app/screens/dashboard/widgets/integration_import_progress.h"
#include "app/screens/dashboard/widgets/job_import_picker.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

// The dialog's card: the progress of the run its integration follows, or the
// picker while none is followed. The picker stays while a run shows, so
// "Import more" finds it as it was.
class ImportDialogCard : public engine::ui::View<Gtk::Box> {
public:
    ImportDialogCard(engine::Ref ref, std::unique_ptr<ImportPickerMember> member, IntegrationImportProgressHost host)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 16),
          key_(member->key),
          displayName_(member->displayName),
          noun_(member->itemsNoun),
          host_(std::move(host)) {
        set_name(key_ + "_import_dialog");
        // Colours by role, so they follow a theme change while the dialog is open.
        vondi::applyThemeRole(GTK_WIDGET(gobj()), vondi::ThemeRole::surfaceContainerHigh);
        vondi::setOwnStylesheet(*this, "import-dialog", "* { border-radius: 16px; padding: 24px; }");
        ImportPickerHost pickerHost{.close = host_.close, .openAssessment = [this](const std::string& id) {
                                        openAssessment(id);
                                    }};
        picker_ = Gtk::manage(new JobImportPicker(this->ref(), std::move(member), std::move(pickerHost)));
        pack_start(*picker_, true, true);
        picker_->show();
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
        if (runId == runId_) return;
        runId_ = runId;
        if (progress_) {
            remove(*progress_);
            delete progress_;
            progress_ = nullptr;
        }
        picker_->set_visible(runId.empty());
        if (runId.empty()) return;
        progress_ = Gtk::manage(new IntegrationImportProgress(ref(), key_, displayName_, runId, noun_, host_));
        pack_start(*progress_, true, true);
        progress_->show();
    }

    void openAssessment(const std::string& assessmentId) {
        // Copied: closing destroys the card.
        IntegrationImportProgressHost host = host_;
        openImportedAssessment(*this, host, assessmentId);
    }

    std::string key_;
    std::string displayName_;
    std::string noun_;
    IntegrationImportProgressHost host_;
    std::string runId_;
    JobImportPicker* picker_ = nullptr;
    Gtk::Widget* progress_ = nullptr;
};

// 0.9 of the window's height up to 760, at most 820 wide, 16 px from the edges.
void sizeToWindow(Gtk::Widget& card, Gtk::Widget& context) {
    Gtk::Widget* top = context.get_toplevel();
    const int width = top ? top->get_allocated_width() : 1280;
    const int height = top ? top->get_allocated_height() : 800;
    card.set_size_request(std::max(0, std::min(820, width - 32)),
                          std::max(0, std::min({760, static_cast<int>(height * 0.9), height - 32})));
}

engine::Future<void> showImportDialog(Gtk::Widget& context, std::unique_ptr<ImportPickerMember> member) {
    using Complete = std::function<void(std::optional<bool>)>;
    // The dialog lives above the routed pages: its views watch through the
    // run's container, and it opens assessments with the opener's router.
    engine::ListenerScope scope(engine::requireGlobalProviderContainer());
    std::weak_ptr<engine::Router> router = engine::routerOf(context);
    const std::string key = member->key;
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            IntegrationImportProgressHost host{.close = [complete] { complete(std::nullopt); },
                                               .router = [router] { return router.lock(); }};
            auto* card = Gtk::manage(new ImportDialogCard(scope.ref(), std::move(member), host));
            sizeToWindow(*card, context);
            card->show();
            return card;
        },
        {.name = key + "_import_dialog_overlay"});
    co_await closed;
}

}  // namespace

engine::Future<void> FergusImportDialog::show(Gtk::Widget& context) {
    return showImportDialog(context, fergusImportMember());
}

engine::Future<void> DizaredezedImportDialog::show(Gtk::Widget& context) {
    return showImportDialog(context, dizaredezedImportMember());
}

engine::Future<void> PrimeEcoImportDialog::show(Gtk::Widget& context) {
    return showImportDialog(context, primeEcoImportMember());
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
