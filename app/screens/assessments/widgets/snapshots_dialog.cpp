#include "app/screens/assessments/widgets/snapshots_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/routing/route_extras.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/screens/assessments/widgets/snapshots_texts.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "app/services/providers/snapshot_controller.h"
#include "engine/router/router_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

#include <algorithm>
#include <any>
#include <exception>
#include <tuple>
#include <utility>

namespace quillory {

namespace {

constexpr int kSideMargin = 20;

Gtk::Label* styledLabel(const std::string& text, const char* name, double size, int weight, vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    setLabelStyle(*label, size, weight, color);
    return label;
}

Gtk::Button* iconButton(const char* name, const char* icon, int size, vondi::Argb color, const char* tooltip) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    if (tooltip) button->set_tooltip_text(tooltip);
    button->add(*tintedMaterialIcon(icon, size, color));
    return button;
}

// An icon in a tinted rounded square.
Gtk::Widget* iconTile(const char* icon, int iconSize, int padding, int radius, vondi::Argb tint, vondi::Argb color) {
    auto* tile = Gtk::manage(new Gtk::Box());
    tile->set_valign(Gtk::ALIGN_CENTER);
    tile->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*tile, "snapshot-icon-tile",
                            "* { background-color: " + vondi::cssColor(tint) + "; border-radius: " +
                                std::to_string(radius) + "px; padding: " + std::to_string(padding) + "px; }");
    tile->pack_start(*tintedMaterialIcon(icon, iconSize, color), false, false);
    return tile;
}

Gtk::Separator* divider(int indent = 0) {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    line->set_margin_start(indent);
    return line;
}

// "Snapshots" above the count text.
Gtk::Box* titleColumn(const vondi::ColorScheme& scheme, Gtk::Label*& count) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*styledLabel("Snapshots", "snapshots_title", 18, PANGO_WEIGHT_SEMIBOLD, scheme.onSurface), false,
                       false);
    count = styledLabel("", "snapshots_count", 12, PANGO_WEIGHT_NORMAL, scheme.outline);
    column->pack_start(*count, false, false);
    return column;
}

// One entry of a row's menu: its icon and text, 48 px tall with the row's padding.
OverlayMenuItem actionItem(const char* value, const char* icon, const char* label, bool enabled, vondi::Argb color) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_name(std::string("snapshot_action_") + value);
    row->set_size_request(-1, 30);
    row->pack_start(*tintedMaterialIcon(icon, 20, color), false, false);
    auto* text = styledLabel(label, "snapshot_action_label", 14, PANGO_WEIGHT_NORMAL, color);
    text->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*text, false, false);
    return {.value = std::string(value), .child = row, .enabled = enabled};
}

// The rename form: the name prefilled and focused; "Save" or the keyboard's submit answers with the text.
Gtk::Widget* renameForm(Gtk::Widget& opener, const std::string& current, Gtk::Button*& cancel, Gtk::Button*& save,
                        Gtk::Entry*& entry) {
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    box->set_name("rename_snapshot");
    box->pack_start(*styledLabel("Rename Snapshot", "rename_snapshot_title", 22, PANGO_WEIGHT_NORMAL, scheme.onSurface),
                    false, false);
    entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("rename_snapshot_name");
    entry->set_text(current);
    entry->set_placeholder_text("Snapshot name");
    entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES);
    entry->set_size_request(320, -1);
    entry->set_halign(Gtk::ALIGN_START);
    entry->signal_map().connect([entry] { entry->grab_focus(); });
    box->pack_start(*entry, false, false);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("rename_snapshot_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    save = Gtk::manage(new Gtk::Button("Save"));
    save->set_name("rename_snapshot_save");
    save->set_relief(Gtk::RELIEF_NONE);
    buttons->pack_start(*cancel, false, false);
    buttons->pack_start(*save, false, false);
    box->pack_start(*buttons, false, false);
    detail::styleDialogCard(opener, *box, 28);
    box->show_all();
    return box;
}

}  // namespace

SnapshotsDialog::SnapshotsDialog(engine::Ref ref, SnapshotsDialogInputs inputs, std::function<void()> close,
                                 bool narrow, std::shared_ptr<engine::Router> router)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      inputs_(std::move(inputs)),
      close_(std::move(close)),
      router_(router),
      narrow_(narrow) {
    set_name("snapshots_dialog");
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*this, "snapshots-surface",
                            "box#snapshots_dialog { background-color: " + vondi::cssColor(scheme.surface) +
                                "; border-radius: " + (narrow ? "0" : "28") + "px; }");

    // Header: the page's top bar leads with its close button; the dialog's ends with it.
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_border_width(narrow ? 8 : 0);
    if (!narrow) {
        header->set_margin_start(24);
        header->set_margin_end(12);
        header->set_margin_top(20);
        header->set_margin_bottom(16);
    }
    auto* closeIcon = iconButton("snapshots_close_icon", "close", 22, scheme.onSurface, "Close");
    closeIcon->signal_clicked().connect([this] { close_(); });
    if (narrow) {
        header->pack_start(*closeIcon, false, false);
    } else {
        header->pack_start(*iconTile("photo_camera", 20, 8, 10, vondi::withOpacity(scheme.primary, 0.12), scheme.primary),
                           false, false);
    }
    header->pack_start(*titleColumn(scheme, count_), true, true);
    if (!narrow) header->pack_start(*closeIcon, false, false);
    pack_start(*header, false, false);
    if (!narrow) pack_start(*divider(), false, false);

    create_ = Gtk::manage(new Gtk::Button());
    create_->set_name("snapshots_create");
    create_->set_margin_start(kSideMargin);
    create_->set_margin_end(kSideMargin);
    create_->set_margin_top(12);
    create_->set_margin_bottom(12);
    vondi::setOwnStylesheet(*create_, "snapshots-create",
                            "button { background-image: none; background-color: " + vondi::cssColor(scheme.primary) +
                                "; color: " + vondi::cssColor(scheme.onPrimary) +
                                "; border: none; border-radius: 8px; padding: 10px; }"
                                "button:disabled { background-color: " +
                                vondi::cssColor(vondi::withOpacity(scheme.primary, 0.5)) + "; }");
    auto* createBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    createBox->set_halign(Gtk::ALIGN_CENTER);
    createSpinner_ = Gtk::manage(new Gtk::Spinner());
    createSpinner_->set_name("snapshots_create_spinner");
    createSpinner_->set_size_request(16, 16);
    createSpinner_->set_no_show_all(true);
    auto* createLabel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    createLabel->set_no_show_all(true);
    auto* plus = tintedMaterialIcon("add", 18, scheme.onPrimary);
    auto* createText = styledLabel("Create Snapshot", "snapshots_create_label", 14, PANGO_WEIGHT_SEMIBOLD, scheme.onPrimary);
    createLabel->pack_start(*plus, false, false);
    createLabel->pack_start(*createText, false, false);
    plus->show();
    createText->show();
    createLabel_ = createLabel;
    createBox->pack_start(*createSpinner_, false, false);
    createBox->pack_start(*createLabel, false, false);
    create_->add(*createBox);
    create_->signal_clicked().connect([this] { spawn(createSnapshot()); });
    pack_start(*create_, false, false);
    pack_start(*divider(), false, false);

    // The list area: a spinner while loading, the empty view, or the rows.
    auto* area = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    area->set_name("snapshots_list_area");
    loadingView_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    loadingView_->set_name("snapshots_loading");
    loadingView_->set_no_show_all(true);
    loadingSpinner_ = Gtk::manage(new Gtk::Spinner());
    loadingSpinner_->set_size_request(32, 32);
    loadingSpinner_->set_halign(Gtk::ALIGN_CENTER);
    loadingSpinner_->set_margin_top(40);
    loadingSpinner_->set_margin_bottom(40);
    loadingView_->pack_start(*loadingSpinner_, false, false);
    loadingSpinner_->show();
    area->pack_start(*loadingView_, false, false);

    empty_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    empty_->set_name("snapshots_empty");
    empty_->set_no_show_all(true);
    empty_->set_border_width(32);
    auto* emptyIcon = tintedMaterialIcon("photo_camera", 48, vondi::withOpacity(scheme.outline, 0.5));
    emptyIcon->set_halign(Gtk::ALIGN_CENTER);
    auto* emptyTitle = styledLabel("No snapshots yet", "snapshots_empty_title", 16, PANGO_WEIGHT_MEDIUM, scheme.onSurface);
    emptyTitle->set_halign(Gtk::ALIGN_CENTER);
    auto* emptyText = styledLabel("Create a snapshot to save the current state of this assessment.",
                                  "snapshots_empty_text", 13, PANGO_WEIGHT_NORMAL, scheme.outline);
    emptyText->set_halign(Gtk::ALIGN_CENTER);
    emptyText->set_justify(Gtk::JUSTIFY_CENTER);
    emptyText->set_line_wrap(true);
    emptyText->set_max_width_chars(40);
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{emptyIcon, emptyTitle, emptyText}) {
        empty_->pack_start(*part, false, false);
        part->show();
    }
    area->pack_start(*empty_, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("snapshots_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list_->set_name("snapshots_list");
    scroller->add(*list_);
    area->pack_start(*scroller, true, true);
    listArea_ = area;
    pack_start(*area, true, true);

    paging_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    paging_->set_name("snapshots_paging");
    paging_->set_no_show_all(true);
    auto* pagingRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    pagingRow->set_halign(Gtk::ALIGN_CENTER);
    pagingRow->set_margin_top(4);
    pagingRow->set_margin_bottom(4);
    previous_ = Gtk::manage(new Gtk::Button());
    previous_->set_name("snapshots_previous");
    previous_->set_relief(Gtk::RELIEF_NONE);
    next_ = Gtk::manage(new Gtk::Button());
    next_->set_name("snapshots_next");
    next_->set_relief(Gtk::RELIEF_NONE);
    pageLabel_ = styledLabel("", "snapshots_page", 13, PANGO_WEIGHT_NORMAL, scheme.onSurface);
    pagingRow->pack_start(*previous_, false, false);
    pagingRow->pack_start(*pageLabel_, false, false);
    pagingRow->pack_start(*next_, false, false);
    auto* pagingLine = divider();
    paging_->pack_start(*pagingLine, false, false);
    paging_->pack_start(*pagingRow, false, false);
    pagingLine->show();
    pagingRow->show_all();
    previous_->signal_clicked().connect([this] { spawn(loadPage(currentPage_ - 1)); });
    next_->signal_clicked().connect([this] { spawn(loadPage(currentPage_ + 1)); });
    pack_start(*paging_, false, false);

    if (!narrow) {
        pack_start(*divider(), false, false);
        auto* footer = Gtk::manage(new Gtk::Button());
        footer->set_name("snapshots_close");
        footer->set_relief(Gtk::RELIEF_NONE);
        footer->add(*styledLabel("Close", "snapshots_close_label", 14, PANGO_WEIGHT_MEDIUM, scheme.outline));
        footer->set_halign(Gtk::ALIGN_END);
        footer->set_margin_top(8);
        footer->set_margin_bottom(8);
        footer->set_margin_end(16);
        footer->signal_clicked().connect([this] { close_(); });
        pack_start(*footer, false, false);
    }
    refresh();
}

engine::Future<void> SnapshotsDialog::show(Gtk::Widget& context, engine::Ref ref, SnapshotsDialogInputs inputs) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) co_return;
    const bool narrow = BuildContextExtensions::isMobile(context);
    auto close = std::make_shared<EntryClose<bool>>();
    SnapshotsDialog* dialog = nullptr;
    {
        // Built before it is packed: it takes its colours from the opener's theme.
        const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(context));
        dialog = Gtk::manage(new SnapshotsDialog(
            std::move(ref), std::move(inputs),
            [close] {
                if (*close) (*close)(std::nullopt);
            },
            narrow, engine::routerOf(context)));
    }
    Gtk::Widget* content = dialog;
    engine::ui::OverlayEntryOptions options{.name = "snapshots_overlay"};
    if (narrow) {
        // A page of its own over the window: only its close button leaves it.
        options.barrierDismissible = false;
    } else {
        const int width = layer->get_allocated_width();
        const int height = layer->get_allocated_height();
        dialog->set_size_request(width > 1 ? std::min(kMaxWidth, std::max(0, width - 80)) : kMaxWidth, -1);
        if (height > 1) dialog->setMaxHeight(std::min(kMaxHeight, std::max(0, height - 48)));
        dialog->set_margin_top(24);
        dialog->set_margin_bottom(24);
        dialog->set_margin_start(40);
        dialog->set_margin_end(40);
    }
    auto closed = openEntryDialog<bool>(context, *content, std::move(options),
                                        [close](EntryClose<bool> done) { *close = std::move(done); });
    if (narrow) {
        if (Gtk::Widget* holder = content->get_parent()) {
            holder->set_halign(Gtk::ALIGN_FILL);
            holder->set_valign(Gtk::ALIGN_FILL);
        }
        content->set_hexpand(true);
        content->set_vexpand(true);
    }
    content->show_all();
    co_await closed;
}

void SnapshotsDialog::capHeight(int& minimum, int& natural) const {
    if (narrow_) return;
    natural = std::min(natural, std::max(minimum, maxHeight_));
}

void SnapshotsDialog::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    capHeight(minimum, natural);
}

void SnapshotsDialog::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    capHeight(minimum, natural);
}

void SnapshotsDialog::onMount() {
    // The first page loads once the dialog has been drawn.
    firstFrame_ = afterFrame([this] { spawn(loadPage(0)); });
}

engine::Future<void> SnapshotsDialog::loadPage(int page) {
    // Loads overlap (paging while a create or delete reloads): only the
    // newest may land, else an older reply shows a stale page last.
    const std::uint64_t load = ++lastLoad_;
    loading_ = true;
    refresh();
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        auto result = co_await vondi::AssessmentsApi(http).listSnapshots(
            inputs_.assessment->id, static_cast<std::int64_t>(page) * snapshots::kPageSize, snapshots::kPageSize);
        // Only reached while the dialog is open: its task scope ends with it.
        if (load != lastLoad_) co_return;
        snapshots_ = std::move(result.snapshots);
        totalCount_ = result.totalCount;
        currentPage_ = page;
    } catch (...) {
        // The previous page stays; nothing is shown.
    }
    if (load != lastLoad_) co_return;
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
    if (restoring_ || busySnapshotId_) co_return;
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

engine::Future<void> SnapshotsDialog::runAction(Gtk::Widget* anchor, vondi::AssessmentPtr snapshot) {
    const bool idle = !busySnapshotId_;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto menu = showOverlayMenu(*anchor,
                                {actionItem("rename", "edit", "Rename", idle, scheme.onSurface),
                                 actionItem("restore", "restore", "Restore", idle && !restoring_, scheme.onSurface),
                                 actionItem("delete", "delete", "Delete", idle, scheme.error)},
                                {}, false);
    const std::optional<std::any> chosen = co_await menu->result();
    const std::string* value = chosen ? std::any_cast<std::string>(&*chosen) : nullptr;
    if (!value) co_return;
    if (*value == "rename") {
        co_await renameSnapshot(std::move(snapshot));
    } else if (*value == "restore") {
        co_await restoreFromSnapshot(std::move(snapshot));
    } else if (*value == "delete") {
        co_await deleteSnapshot(std::move(snapshot));
    }
}

void SnapshotsDialog::openSnapshot(vondi::AssessmentPtr snapshot) {
    auto router = router_.lock();
    if (!router) router = engine::routerOf(*this);
    // The detail screen reads the category from the record it is handed.
    if (!snapshot->category) snapshot->category = inputs_.assessment->category;
    const std::string location = snapshots::route(snapshot->id, snapshot->category, std::nullopt);
    auto close = close_;
    // The dialog is gone once closed: nothing of it is used after.
    close();
    if (!router) return;
    RouteExtraMap extra{{"assessment", std::any(snapshot)}, {"isSnapshot", std::any(true)}};
    engine::unawaited(router->push(location, std::any(std::move(extra))));
}

engine::Future<void> SnapshotsDialog::renameSnapshot(vondi::AssessmentPtr snapshot) {
    if (busySnapshotId_) co_return;
    const std::string current = snapshot->name.value_or("");
    Gtk::Button* cancel = nullptr;
    Gtk::Button* save = nullptr;
    Gtk::Entry* entry = nullptr;
    Gtk::Widget* form = renameForm(*this, current, cancel, save, entry);
    auto answer = co_await openEntryDialog<std::string>(
        *this, *form, {.name = "rename_snapshot_dialog"}, [cancel, save, entry](EntryClose<std::string> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            save->signal_clicked().connect([close, entry] { close(std::string(entry->get_text())); });
            entry->signal_activate().connect([close, entry] { close(std::string(entry->get_text())); });
        });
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

Gtk::Widget* SnapshotsDialog::buildRow(const vondi::AssessmentPtr& snapshot) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // Presses on the row outside its menu button open the snapshot.
    auto* row = Gtk::manage(new Gtk::EventBox());
    row->set_name("snapshot_row");
    row->set_visible_window(false);
    row->set_above_child(false);
    row->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    row->signal_button_release_event().connect(
        [this, snapshot](GdkEventButton* event) {
            if (event->button != 1) return false;
            openSnapshot(snapshot);
            return true;
        },
        false);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(16);
    line->set_margin_end(12);
    line->set_margin_top(10);
    line->set_margin_bottom(10);
    line->pack_start(*iconTile("photo_camera", 16, 6, 6, scheme.surfaceContainerHighest, scheme.onSurfaceVariant), false,
                     false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* name = styledLabel(snapshots::displayName(snapshot->name), "snapshot_name", 14, PANGO_WEIGHT_MEDIUM,
                             scheme.onSurface);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_lines(1);
    texts->pack_start(*name, false, false);
    texts->pack_start(*styledLabel(snapshots::dateText(snapshot->createdAt), "snapshot_date", 12, PANGO_WEIGHT_NORMAL,
                                   scheme.outline),
                      false, false);
    line->pack_start(*texts, true, true);
    if (busySnapshotId_ == snapshot->id) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("snapshot_busy");
        spinner->set_size_request(20, 20);
        spinner->set_margin_start(10);
        spinner->set_margin_end(10);
        spinner->start();
        line->pack_start(*spinner, false, false);
    } else {
        auto* actions = iconButton("snapshot_actions", "more_vert", 20, scheme.onSurfaceVariant, "Snapshot actions");
        actions->signal_clicked().connect([this, actions, snapshot] { spawn(runAction(actions, snapshot)); });
        // Its release is its own: it must not reach the row and open the snapshot.
        actions->signal_button_release_event().connect([](GdkEventButton*) { return true; }, true);
        line->pack_start(*actions, false, false);
    }
    line->pack_start(*tintedMaterialIcon("chevron_right", 20, scheme.outline), false, false);
    row->add(*line);
    return row;
}

void SnapshotsDialog::refresh() {
    count_->set_text(snapshots::countText(totalCount_, currentPage_, snapshots_.size(), loading_));
    create_->set_sensitive(!creating_);
    createSpinner_->set_visible(creating_);
    if (creating_) createSpinner_->start(); else createSpinner_->stop();
    createLabel_->set_visible(!creating_);

    for (Gtk::Widget* child : list_->get_children()) list_->remove(*child), delete child;
    bool first = true;
    for (const auto& snapshot : snapshots_) {
        // Dividers start past the row's icon.
        if (!first) list_->pack_start(*divider(56), false, false);
        first = false;
        list_->pack_start(*buildRow(snapshot), false, false);
    }
    list_->show_all();
    loadingView_->set_visible(loading_);
    if (loading_) loadingSpinner_->start(); else loadingSpinner_->stop();
    list_->set_visible(!loading_);
    empty_->set_visible(!loading_ && totalCount_ == 0);

    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const bool paged = snapshots::showsPaging(totalCount_);
    paging_->set_visible(paged);
    pageLabel_->set_text(snapshots::pageText(currentPage_, totalCount_));
    const bool hasPrevious = currentPage_ >= 1;
    const bool hasNext = currentPage_ < snapshots::pageCount(totalCount_) - 1;
    const vondi::Argb muted = vondi::withOpacity(scheme.outline, 0.4);
    for (auto [button, icon, enabled] : {std::tuple{previous_, "chevron_left", hasPrevious},
                                         std::tuple{next_, "chevron_right", hasNext}}) {
        button->set_sensitive(enabled);
        if (Gtk::Widget* old = button->get_child()) button->remove(), delete old;
        button->add(*tintedMaterialIcon(icon, 22, enabled ? scheme.primary : muted));
        button->show_all();
    }
}

}  // namespace quillory
