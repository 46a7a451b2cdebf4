#include "app/screens/assessments/widgets/snapshots_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/routing/route_extras.h"
#include "engine/router/router_view.h"
#include "app/screens/assessments/widgets/line_items/line_item_dialog_parts.h"
#include "app/screens/assessments/widgets/snapshots_texts.h"
#include "app/services/providers/snapshot_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

#include <exception>
#include <utility>

namespace quillory {

SnapshotsDialog::SnapshotsDialog(engine::Ref ref, SnapshotsDialogInputs inputs, std::function<void()> close,
                                 bool narrow)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), inputs_(std::move(inputs)), close_(std::move(close)) {
    set_name("snapshots_dialog");
    if (!narrow) set_size_request(500, -1);
    auto* title = Gtk::manage(new Gtk::Label("Snapshots"));
    title->set_name("snapshots_title");
    title->set_xalign(0);
    pack_start(*title, false, false);
    count_ = Gtk::manage(new Gtk::Label());
    count_->set_name("snapshots_count");
    count_->set_xalign(0);
    pack_start(*count_, false, false);

    create_ = Gtk::manage(new Gtk::Button());
    create_->set_name("snapshots_create");
    auto* createBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    createSpinner_ = Gtk::manage(new Gtk::Spinner());
    createSpinner_->set_name("snapshots_create_spinner");
    createSpinner_->set_size_request(16, 16);
    createSpinner_->set_no_show_all(true);
    createLabel_ = Gtk::manage(new Gtk::Label("Create Snapshot"));
    createLabel_->set_no_show_all(true);
    createBox->pack_start(*createSpinner_, false, false);
    createBox->pack_start(*createLabel_, false, false);
    create_->add(*createBox);
    create_->signal_clicked().connect([this] { spawn(createSnapshot()); });
    pack_start(*create_, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(narrow ? 10000 : 380);
    list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    list_->set_name("snapshots_list");
    scroller->add(*list_);
    pack_start(*scroller, true, true);

    empty_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    empty_->set_name("snapshots_empty");
    empty_->set_no_show_all(true);
    auto* emptyTitle = Gtk::manage(new Gtk::Label("No snapshots yet"));
    auto* emptyText = Gtk::manage(new Gtk::Label("Create a snapshot to save the current state of this assessment."));
    emptyText->set_line_wrap(true);
    empty_->pack_start(*emptyTitle, false, false);
    empty_->pack_start(*emptyText, false, false);
    emptyTitle->show();
    emptyText->show();
    pack_start(*empty_, false, false);

    paging_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    paging_->set_name("snapshots_paging");
    paging_->set_halign(Gtk::ALIGN_CENTER);
    paging_->set_no_show_all(true);
    previous_ = Gtk::manage(new Gtk::Button());
    previous_->set_name("snapshots_previous");
    previous_->set_image_from_icon_name("go-previous-symbolic");
    next_ = Gtk::manage(new Gtk::Button());
    next_->set_name("snapshots_next");
    next_->set_image_from_icon_name("go-next-symbolic");
    pageLabel_ = Gtk::manage(new Gtk::Label());
    pageLabel_->set_name("snapshots_page");
    paging_->pack_start(*previous_, false, false);
    paging_->pack_start(*pageLabel_, false, false);
    paging_->pack_start(*next_, false, false);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{previous_, pageLabel_, next_}) w->show_all();
    previous_->signal_clicked().connect([this] { spawn(loadPage(currentPage_ - 1)); });
    next_->signal_clicked().connect([this] { spawn(loadPage(currentPage_ + 1)); });
    pack_start(*paging_, false, false);

    if (!narrow) {
        auto* footer = Gtk::manage(new Gtk::Button("Close"));
        footer->set_name("snapshots_close");
        footer->set_halign(Gtk::ALIGN_END);
        footer->signal_clicked().connect([this] { close_(); });
        pack_start(*footer, false, false);
    }
    refresh();
}

void SnapshotsDialog::show(Gtk::Widget& context, engine::Ref ref, SnapshotsDialogInputs inputs) {
    dialog_parts::openDialog(context, "snapshots", [&](std::function<void()> close, bool narrow) -> Gtk::Widget* {
        return Gtk::manage(new SnapshotsDialog(std::move(ref), std::move(inputs), std::move(close), narrow));
    });
}

void SnapshotsDialog::onMount() { spawn(loadPage(0)); }

engine::Future<void> SnapshotsDialog::loadPage(int page) {
    loading_ = true;
    refresh();
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        auto result = co_await vondi::AssessmentsApi(http).listSnapshots(
            inputs_.assessment->id, static_cast<std::int64_t>(page) * snapshots::kPageSize, snapshots::kPageSize);
        // Only reached while the dialog is open: its task scope ends with it.
        snapshots_ = std::move(result.snapshots);
        totalCount_ = result.totalCount;
        currentPage_ = page;
    } catch (...) {
        // The previous page stays; nothing is shown.
    }
    loading_ = false;
    refresh();
}

engine::Future<void> SnapshotsDialog::createSnapshot() {
    if (creating_) co_return;
    creating_ = true;
    refresh();
    try {
        auto controller = ref().read(snapshotControllerProvider.notifier());
        co_await controller->createSnapshot(inputs_.assessment->id);
        if (inputs_.onSnapshotCreated) inputs_.onSnapshotCreated();
        co_await loadPage(0);
        BuildContextExtensions::showSuccessToast(*this, "Snapshot created");
    } catch (...) {
        BuildContextExtensions::showErrorToast(*this,
                                               "Failed to create snapshot: " + vondi::errorText(std::current_exception()));
    }
    creating_ = false;
    refresh();
}

engine::Future<void> SnapshotsDialog::deleteSnapshot(vondi::AssessmentPtr snapshot) {
    if (busySnapshotId_) co_return;
    const bool yes = co_await vondi::showOverlayConfirmation(
        *this, {.title = "Delete Snapshot", .message = snapshots::deleteQuestion(snapshot->name), .icon = "delete",
                .confirmLabel = "Delete"});
    if (!yes || busySnapshotId_) co_return;
    busySnapshotId_ = snapshot->id;
    refresh();
    std::exception_ptr failure;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        co_await vondi::AssessmentsApi(http).deleteSnapshot(inputs_.assessment->id, snapshot->id);
    } catch (...) {
        failure = std::current_exception();
    }
    busySnapshotId_.reset();
    if (failure) {
        vondi::logError("Failed to delete snapshot " + snapshot->id + ": " + vondi::errorText(failure));
        refresh();
        BuildContextExtensions::showErrorToast(*this, "Failed to delete snapshot: " + vondi::errorText(failure));
        co_return;
    }
    co_await loadPage(snapshots::pageAfterDelete(currentPage_, snapshots_.size()));
    BuildContextExtensions::showSuccessToast(*this, "Snapshot deleted");
}

engine::Future<void> SnapshotsDialog::restoreFromSnapshot(vondi::AssessmentPtr snapshot) {
    if (restoring_) co_return;
    const bool yes = co_await vondi::showOverlayConfirmation(
        *this, {.title = "Restore from Snapshot",
                .message = "Restore assessment to this snapshot? A backup of the current state will be created "
                           "automatically.",
                .icon = "restore",
                .confirmLabel = "Restore"});
    if (!yes || restoring_) co_return;
    restoring_ = true;
    refresh();
    try {
        auto controller = ref().read(snapshotControllerProvider.notifier());
        co_await controller->restoreFromSnapshot(inputs_.assessment->id, snapshot->id);
    } catch (...) {
        restoring_ = false;
        refresh();
        BuildContextExtensions::showErrorToast(*this, "Failed to restore: " + vondi::errorText(std::current_exception()));
        co_return;
    }
    if (inputs_.onRestored) inputs_.onRestored();
    // The toast is shown before closing: the dialog and its coroutine end with the close.
    auto close = close_;
    BuildContextExtensions::showSuccessToast(*this, "Assessment restored from snapshot");
    close();
}

void SnapshotsDialog::openSnapshot(vondi::AssessmentPtr snapshot) {
    auto router = engine::routerOf(*this);
    const std::string location = snapshots::route(snapshot->id, snapshot->category, inputs_.assessment->category);
    auto close = close_;
    // The dialog is gone once closed: nothing of it is used after.
    close();
    if (!router) return;
    RouteExtraMap extra{{"assessment", std::any(snapshot)}, {"isSnapshot", std::any(true)}};
    engine::unawaited(router->push(location, std::any(std::move(extra))));
}

namespace {

// The rename form: the name prefilled and focused; "Save" or Enter answers with the text.
Gtk::Widget* renameForm(const std::string& current, const std::function<void(std::optional<std::string>)>& complete) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name("rename_snapshot");
    auto* title = Gtk::manage(new Gtk::Label("Rename Snapshot"));
    title->set_xalign(0);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("rename_snapshot_name");
    entry->set_text(current);
    entry->set_activates_default(false);
    auto* buttons = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    buttons->set_layout(Gtk::BUTTONBOX_END);
    buttons->set_spacing(8);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("rename_snapshot_cancel");
    auto* save = Gtk::manage(new Gtk::Button("Save"));
    save->set_name("rename_snapshot_save");
    buttons->pack_start(*cancel, false, false);
    buttons->pack_start(*save, false, false);
    box->pack_start(*title, false, false);
    box->pack_start(*entry, false, false);
    box->pack_start(*buttons, false, false);
    cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
    save->signal_clicked().connect([complete, entry] { complete(std::string(entry->get_text())); });
    entry->signal_activate().connect([complete, entry] { complete(std::string(entry->get_text())); });
    entry->signal_map().connect([entry] { entry->grab_focus(); });
    return box;
}

}  // namespace

engine::Future<void> SnapshotsDialog::renameSnapshot(vondi::AssessmentPtr snapshot) {
    if (busySnapshotId_) co_return;
    const std::string current = snapshot->name.value_or("");
    auto answer = co_await vondi::showOverlayDialog<std::string>(
        *this, [&](std::function<void(std::optional<std::string>)> complete) { return renameForm(current, complete); });
    if (!answer) co_return;
    const std::string name(vondi::trimWhitespace(*answer));
    if (name.empty() || name == vondi::trimWhitespace(current) || busySnapshotId_) co_return;
    busySnapshotId_ = snapshot->id;
    refresh();
    std::exception_ptr failure;
    vondi::AssessmentPtr updated;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        updated = co_await vondi::AssessmentsApi(http).update(snapshot->id, vondi::Json::object({{"name", name}}));
    } catch (...) {
        failure = std::current_exception();
    }
    busySnapshotId_.reset();
    if (failure) {
        vondi::logError("Failed to rename snapshot " + snapshot->id + ": " + vondi::errorText(failure));
        refresh();
        BuildContextExtensions::showErrorToast(*this, "Failed to rename snapshot: " + vondi::errorText(failure));
        co_return;
    }
    snapshot->name = updated && updated->name ? *updated->name : name;
    refresh();
    BuildContextExtensions::showSuccessToast(*this, "Snapshot renamed");
}

void SnapshotsDialog::refresh() {
    count_->set_text(snapshots::countText(totalCount_, currentPage_, snapshots_.size(), loading_));
    create_->set_sensitive(!creating_);
    createSpinner_->set_visible(creating_);
    if (creating_) createSpinner_->start(); else createSpinner_->stop();
    createLabel_->set_visible(!creating_);

    for (Gtk::Widget* child : list_->get_children()) list_->remove(*child), delete child;
    for (const auto& snapshot : snapshots_) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        row->set_name("snapshot_row");
        auto* name = Gtk::manage(new Gtk::Label(snapshots::displayName(snapshot->name)));
        name->set_name("snapshot_name");
        name->set_xalign(0);
        auto* date = Gtk::manage(new Gtk::Label(snapshots::dateText(snapshot->createdAt)));
        date->set_name("snapshot_date");
        date->set_xalign(0);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        texts->pack_start(*name, false, false);
        texts->pack_start(*date, false, false);
        row->set_orientation(Gtk::ORIENTATION_HORIZONTAL);
        auto* open = Gtk::manage(new Gtk::Button());
        open->set_name("snapshot_open");
        open->set_relief(Gtk::RELIEF_NONE);
        open->add(*texts);
        open->signal_clicked().connect([this, snapshot] { openSnapshot(snapshot); });
        row->pack_start(*open, true, true);
        const bool busy = busySnapshotId_ == snapshot->id;
        if (busy) {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("snapshot_busy");
            spinner->start();
            row->pack_start(*spinner, false, false);
        }
        auto* rename = Gtk::manage(new Gtk::Button("Rename"));
        rename->set_name("snapshot_rename");
        rename->set_sensitive(!busySnapshotId_);
        rename->signal_clicked().connect([this, snapshot] { spawn(renameSnapshot(snapshot)); });
        row->pack_start(*rename, false, false);
        auto* restore = Gtk::manage(new Gtk::Button("Restore"));
        restore->set_name("snapshot_restore");
        restore->set_sensitive(!busySnapshotId_ && !restoring_);
        restore->signal_clicked().connect([this, snapshot] { spawn(restoreFromSnapshot(snapshot)); });
        row->pack_start(*restore, false, false);
        auto* remove = Gtk::manage(new Gtk::Button("Delete"));
        remove->set_name("snapshot_delete");
        remove->set_sensitive(!busySnapshotId_);
        remove->signal_clicked().connect([this, snapshot] { spawn(deleteSnapshot(snapshot)); });
        row->pack_start(*remove, false, false);
        list_->pack_start(*row, false, false);
        row->show_all();
    }
    empty_->set_visible(!loading_ && totalCount_ == 0);
    const bool paged = snapshots::showsPaging(totalCount_);
    paging_->set_visible(paged);
    pageLabel_->set_text(snapshots::pageText(currentPage_, totalCount_));
    previous_->set_sensitive(currentPage_ >= 1);
    next_->set_sensitive(currentPage_ < snapshots::pageCount(totalCount_) - 1);
}

}  // namespace quillory
