/*
 * Lists the brand logos and lets a user who may manage them upload and delete; a click on a row
 * opens the detail dialog. The rows are drawn only from the state of brandLogosProvider: mounting
 * subscribes render(), and changes go through the notifier, not through edits to the rows. Upload
 * and delete are split in two. A member coroutine asks the user and shows the toast, and ends with
 * the section, while a free coroutine does the work and logs a failure, and runs on to its end
 * through outlivingTheCaller().
 */
#include "vondi_common/widgets/brand_logos/company_brand_logos_section.h"

#include "engine/ui/widget_signals.h"

#include "engine/async/task_scope.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/uploads/company_logo_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/brand_logos/brand_logo_detail_dialog.h"
#include "vondi_common/widgets/brand_logos/brand_logo_ui.h"
#include "vondi_common/widgets/brand_logos/logo_picture.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <exception>
#include <utility>

namespace vondi {

namespace {

namespace ui = brand_logo_ui;

// A 40 × 40 picture of the logo; the image-outline icon when it has no image or it fails.
Gtk::Widget* brandLogoThumbnail(const BrandLogo& logo, const std::shared_ptr<engine::ui::ImageLoader>& loader) {
    auto* frame = Gtk::manage(new Gtk::Box());
    frame->set_size_request(40, 40);
    frame->set_name("brand_logo_thumbnail_" + logo.id);
    GtkWidget* icon = materialIcon("image", 24);
    applyThemeRole(icon, ThemeRole::onSurfaceVariant);
    gtk_widget_set_name(icon, "brand_logo_placeholder");
    gtk_box_pack_start(frame->gobj(), icon, TRUE, TRUE, 0);
    // Without a picture the icon stays an ordinary child, which the section's show_all() makes
    // visible.
    if (!logo.imageUrl || logo.imageUrl->empty()) return frame;
    // The icon waits behind the picture until the picture fails.
    gtk_widget_set_no_show_all(icon, TRUE);
    auto* picture = Gtk::manage(new LogoPicture({loader, *logo.imageUrl}, ImageFit::cover, AppShape::xs));
    picture->set_name("brand_logo_picture");
    picture->set_size_request(40, 40);
    // render() ends with show_all(), which would bring a failed picture back, so the picture is
    // excluded from it before being hidden. The icon's own exclusion does not matter here: it
    // blocks show_all(), not a direct gtk_widget_show(). Both widgets sit in the same frame, so
    // the handler can hold plain pointers.
    picture->onFailed([picture, icon](const std::string&) {
        picture->set_no_show_all(true);
        picture->hide();
        gtk_widget_show(icon);
    });
    frame->pack_start(*picture, true, true);
    return frame;
}

// Uploads the picked file and makes it a logo; the failure is logged here,
// whether or not the section is still there to show it.
engine::Future<void> uploadAndCreate(PlatformFilePtr file, std::string companyId, std::string name,
                                     std::shared_ptr<BrandLogosNotifier> notifier) {
    std::exception_ptr failure;
    try {
        // The file is stored first because the logo refers to it by stored.id; when the upload
        // throws, no logo is created.
        S3Object stored = co_await CompanyLogoUploadService::uploadCompanyLogo(std::move(file), std::move(companyId));
        co_await notifier->createBrandLogo(stored.id, std::move(name));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logError("CompanyBrandLogosSection: upload error: " + errorText(failure));
        // Passed on after logging so that uploadBrandLogo(), if it is still waiting, shows an
        // error toast and not the success one.
        std::rethrow_exception(failure);
    }
}

// Works like uploadAndCreate(): it owns its arguments by value, logs a failure and throws it again
// for the waiting section.
engine::Future<void> deleteLogged(std::string logoId, std::shared_ptr<BrandLogosNotifier> notifier) {
    std::exception_ptr failure;
    try {
        co_await notifier->deleteBrandLogo(std::move(logoId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logError("CompanyBrandLogosSection: delete error: " + errorText(failure));
        std::rethrow_exception(failure);
    }
}

// Builds the card and returns at once; the answer comes later through done, with std::nullopt for
// Cancel. The handlers copy done and proposal, because they run long after this call has ended.
Gtk::Widget* nameDialogCard(const std::string& proposal, const std::function<void(std::optional<std::string>)>& done) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    card->set_name("brand_logo_name_dialog");
    ui::style(*card, "brand-logo-card");
    card->set_size_request(360, -1);
    card->pack_start(*ui::label("Name this logo", "headlineSmall"), false, false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("brand_logo_name_field");
    entry->set_placeholder_text("Logo name");
    entry->set_text(proposal);
    card->pack_start(*entry, false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = ui::button("Cancel", nullptr, "flat", "brand_logo_name_cancel");
    cancel->signal_clicked().connect([done] { done(std::nullopt); });
    auto* upload = ui::button("Upload", nullptr, "flat", "brand_logo_name_upload");
    // The name is trimmed, and a blank field falls back to the proposal. With "north logo"
    // proposed, typing " South " gives "South" and typing only spaces gives "north logo".
    upload->signal_clicked().connect([done, entry, proposal] {
        const std::string name(trimWhitespace(entry->get_text().raw()));
        done(name.empty() ? proposal : name);
    });
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*upload, false, false);
    card->pack_start(*actions, false, false);
    card->show_all();
    // The card is not in a window yet, so the entry takes the focus when it is mapped.
    entry->signal_map().connect([entry] { entry->grab_focus(); });
    return card;
}

// Cancel answers false and Delete answers true. A dialog closed without either can give
// std::nullopt, which deleteBrandLogo() treats like Cancel.
Gtk::Widget* deleteDialogCard(const std::string& name, const std::function<void(std::optional<bool>)>& done) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    card->set_name("brand_logo_delete_dialog");
    ui::style(*card, "brand-logo-card");
    card->set_size_request(360, -1);
    card->pack_start(*ui::label("Delete Logo", "headlineSmall"), false, false);
    card->pack_start(*ui::label("Delete \"" + name + "\"?", "bodyMedium", "brand_logo_delete_message"), false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = ui::button("Cancel", nullptr, "flat", "brand_logo_delete_cancel");
    cancel->signal_clicked().connect([done] { done(false); });
    auto* confirm = ui::button("Delete", nullptr, "destructive-action", "brand_logo_delete_confirm");
    confirm->signal_clicked().connect([done] { done(true); });
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*confirm, false, false);
    card->pack_start(*actions, false, false);
    card->show_all();
    return card;
}

}  // namespace

// Only the last extension is cut off: "logo.v2.png" has its last dot at 7 and gives "logo.v2".
// Without a dot, or with the only one in front as in ".png", the name is returned whole, so a name
// is not reduced to nothing.
std::string brandLogoNameFromFile(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < 1) return fileName;
    return fileName.substr(0, dot);
}

// A plain function, not a coroutine: proposal lives only until it returns, so the card has to be
// built during the call. The result is empty when the user cancels.
engine::Future<std::optional<std::string>> promptForBrandLogoName(Gtk::Widget& context, std::string proposal) {
    return showOverlayDialog<std::string>(
        context, [&](std::function<void(std::optional<std::string>)> done) { return nameDialogCard(proposal, done); },
        {.name = "brand_logo_name_overlay"});
}

CompanyBrandLogosSection::CompanyBrandLogosSection(engine::Ref ref, std::string companyId, bool canManage,
                                                   BrandLogoToast onToast,
                                                   std::shared_ptr<engine::ui::ImageLoader> imageLoader)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      companyId_(std::move(companyId)),
      canManage_(canManage),
      onToast_(std::move(onToast)),
      imageLoader_(std::move(imageLoader)) {
    set_name("company_brand_logos_section");
    auto* title = ui::label("Brand Logos", "headlineSmall", "brand_logos_title");
    ui::style(*title, "brand-logo-semibold");
    pack_start(*title, false, false);
    auto* intro = ui::label("Manage the logos available for use on reports.", "bodyMedium");
    intro->set_opacity(0.6);
    pack_start(*intro, false, false);
    // Stays empty until render() fills it. The upload button is not made here either, since its
    // look depends on the state.
    list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    list_->set_name("brand_logos_list");
    pack_start(*list_, false, false);
    show_all();
}

void CompanyBrandLogosSection::onMount() {
    // fireImmediately draws the present state on mounting; without it the list would stay empty
    // until the next change.
    listen(brandLogosProvider, [this](const engine::AsyncValue<BrandLogosState>& state) { render(state); },
           {.fireImmediately = true});
}

// Throws away the rows and the upload button and builds them again for the given state, so nothing
// outside may hold on to a row widget.
void CompanyBrandLogosSection::render(const engine::AsyncValue<BrandLogosState>& state) {
    // A row's or the upload button's own click can change the state: the old ones go on the idle turn.
    engine::ui::destroyChildrenOnIdle(*list_);
    // The button is packed in the section itself, below the list, so clearing list_ does not
    // remove it. upload_ is null on the first render and stays null for users who may not manage
    // logos.
    if (upload_) {
        engine::ui::destroyOnIdle(*upload_);
        upload_ = nullptr;
    }
    // Stays false while loading and after an error, so the upload button can be used in both
    // cases.
    bool busy = false;
    // Tested before the value, so a state that has both shows the error and no rows.
    if (state.hasError()) {
        auto* failed = ui::label("Could not load brand logos: " + userErrorText(state.error()), "bodyMedium",
                                 "brand_logos_error");
        applyThemeRole(GTK_WIDGET(failed->gobj()), ThemeRole::error);
        list_->pack_start(*failed, false, false);
    } else if (state.hasValue()) {
        // While a change is under way, the upload and delete buttons are disabled and the upload
        // button shows a spinner.
        busy = state.value().isMutating;
        if (state.value().logos.empty()) {
            auto* empty = ui::label("No saved logos yet.", "bodyMedium", "brand_logos_empty");
            empty->set_opacity(0.6);
            list_->pack_start(*empty, false, false);
        }
        for (const BrandLogo& logo : state.value().logos) list_->pack_start(*buildBrandLogoRow(logo, busy), false, false);
    } else {
        auto* loading = ui::spinner(24);
        loading->set_name("brand_logos_loading");
        loading->set_halign(Gtk::ALIGN_START);
        list_->pack_start(*loading, false, false);
    }
    if (canManage_) {
        upload_ = ui::button("Upload new logo", "upload", "outlined", "brand_logo_upload", busy);
        upload_->set_halign(Gtk::ALIGN_START);
        upload_->set_sensitive(!busy);
        upload_->signal_clicked().connect([this] { spawn(uploadBrandLogo()); });
        pack_start(*upload_, false, false);
    }
    // Shows the new widgets, which start hidden, but passes over the placeholder icons that
    // brandLogoThumbnail() has excluded.
    show_all();
}

Gtk::Widget* CompanyBrandLogosSection::buildBrandLogoRow(const BrandLogo& logo, bool busy) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* open = Gtk::manage(new Gtk::Button());
    open->set_name("brand_logo_row_" + logo.id);
    open->set_relief(Gtk::RELIEF_NONE);
    open->get_style_context()->add_class("flat");
    ui::style(*open, "brand-logo-row");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    content->pack_start(*brandLogoThumbnail(logo, imageLoader_), false, false);
    auto* name = ui::label(logo.name.value_or("Untitled logo"), "bodyLarge", "brand_logo_name");
    name->set_valign(Gtk::ALIGN_CENTER);
    content->pack_start(*name, true, true);
    open->add(*content);
    // The handler copies the logo: the reference points into the state's list, which may have been
    // replaced by the time of the click.
    open->signal_clicked().connect([this, logo] { openBrandLogo(logo); });
    row->pack_start(*open, true, true);
    if (canManage_) {
        // The joined name is a temporary that lasts until the end of this statement, which is
        // enough because iconButton() passes it to set_name() at once.
        auto* del = ui::iconButton("delete", "Delete", ("brand_logo_delete_" + logo.id).c_str());
        applyThemeRole(GTK_WIDGET(del->gobj()), ThemeRole::error);
        // Only deleting is blocked during a change; the row itself can still be opened.
        del->set_sensitive(!busy);
        del->signal_clicked().connect([this, logo] { spawn(deleteBrandLogo(logo)); });
        row->pack_start(*del, false, false);
    }
    return row;
}

engine::Future<void> CompanyBrandLogosSection::uploadBrandLogo() {
    // Nothing below runs once the section is gone: its tasks end with it.
    PlatformFilePtr file = co_await FilePickerLock::pickFile(FilePickerType::image);
    // No file means there is nothing to upload. This ends without a toast, as does leaving the
    // name dialog without a name.
    if (!file) co_return;
    const std::string proposal = brandLogoNameFromFile(file->name());
    std::optional<std::string> name = co_await promptForBrandLogoName(*this, proposal);
    if (!name) co_return;
    auto notifier = read(brandLogosProvider.notifier());
    std::exception_ptr failure;
    try {
        // File, id and name are handed over by value, so the upload needs nothing from the section
        // once it has started. If the section closes meanwhile, the work goes on and only the
        // toast is lost.
        co_await engine::outlivingTheCaller(uploadAndCreate(std::move(file), companyId_, std::move(*name), notifier));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // No logging here: uploadAndCreate() has done it already.
        onToast_(BrandLogoToastLevel::error, "Failed to upload logo: " + userErrorText(failure));
    } else {
        onToast_(BrandLogoToastLevel::success, "Logo uploaded.");
    }
}

// The logo is taken by value so that the coroutine has its own copy: a render while the question
// is open can destroy the row whose click started it.
engine::Future<void> CompanyBrandLogosSection::deleteBrandLogo(BrandLogo logo) {
    const std::string shownName = logo.name.value_or("this logo");
    auto confirmed = co_await showOverlayDialog<bool>(
        *this, [&](std::function<void(std::optional<bool>)> done) { return deleteDialogCard(shownName, done); },
        {.name = "brand_logo_delete_overlay"});
    // Only an explicit true deletes; false and std::nullopt both end here.
    if (!confirmed.value_or(false)) co_return;
    auto notifier = read(brandLogosProvider.notifier());
    std::exception_ptr failure;
    try {
        // Once confirmed, the deletion runs to its end even if the section closes, as the upload
        // does.
        co_await engine::outlivingTheCaller(deleteLogged(logo.id, notifier));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        onToast_(BrandLogoToastLevel::error, "Failed to delete logo: " + userErrorText(failure));
    } else {
        // No row is removed here; the list is drawn again when the provider reports a new state.
        onToast_(BrandLogoToastLevel::success, "Logo deleted.");
    }
}

void CompanyBrandLogosSection::openBrandLogo(const BrandLogo& logo) {
    // show() takes the logo by value, so the dialog has its own copy and is not affected when the
    // rows are rebuilt behind it.
    spawn(BrandLogoDetailDialog::show(*this, containerRef(), logo, canManage_, onToast_, imageLoader_));
}

}  // namespace vondi
