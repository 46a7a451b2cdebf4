/*
 * Shows one brand logo in an overlay card and lets a user who may manage logos crop it. What is on
 * screen follows from a handful of fields (logo, image source and size, error, cropping and
 * applying flags), and render() rebuilds the image area and the buttons from them. Mounting starts
 * loadImage(). The Crop button enters crop mode, where a drag only updates the selection; Apply
 * crop sends that selection through applyCrop(), which on success swaps in the returned logo and
 * loads its image again.
 */
#include "vondi_common/widgets/brand_logos/brand_logo_detail_dialog.h"

#include "engine/ui/widget_signals.h"

#include "engine/async/task_scope.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/brand_logos/brand_logo_ui.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/aspectframe.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

namespace {

namespace ui = brand_logo_ui;

constexpr int kMaxDialogWidth = 720;
constexpr int kMaxDialogHeight = 640;

// The crop goes to the state holder; its failure is logged here, whether or
// not the dialog is still open to show it.
engine::Future<BrandLogo> cropLogged(NormalizedRect rect, std::string logoId,
                                     std::shared_ptr<BrandLogosNotifier> notifier) {
    // The parameters are taken by value, so the coroutine itself holds the id and a share of the
    // notifier while the crop runs, even after the dialog is gone.
    std::exception_ptr failure;
    try {
        co_return co_await notifier->cropBrandLogo(
            BrandLogoCropRect{.left = rect.left, .top = rect.top, .right = rect.right, .bottom = rect.bottom},
            std::move(logoId));
    } catch (...) {
        failure = std::current_exception();
    }
    logError("BrandLogoDetailDialog: crop error: " + errorText(failure));
    // The same exception goes on to applyCrop(), which needs it to leave crop mode open and tell
    // the user; logging alone would not reach the screen.
    std::rethrow_exception(failure);
}

void clear(Gtk::Box& box) {
    // May run inside a button of the box being cleared.
    engine::ui::destroyChildrenOnIdle(box);
}

}  // namespace

BrandLogoDetailDialog::BrandLogoDetailDialog(engine::Ref ref, BrandLogo logo, bool canManage, BrandLogoToast onToast,
                                             std::function<void()> close,
                                             std::shared_ptr<engine::ui::ImageLoader> imageLoader)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      logo_(std::move(logo)),
      canManage_(canManage),
      onToast_(std::move(onToast)),
      close_(std::move(close)),
      imageLoader_(std::move(imageLoader)) {
    set_name("brand_logo_dialog");
    ui::style(*this, "brand-logo-card");

    auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    title_ = ui::label("", "titleLarge", "brand_logo_dialog_title");
    ui::style(*title_, "brand-logo-semibold");
    // ui::label() turns wrapping on. The title is held to one line instead, so a long name ends in
    // an ellipsis and does not make the card taller.
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_line_wrap(false);
    titleRow->pack_start(*title_, true, true);
    auto* closeIcon = ui::iconButton("close", "Close", "brand_logo_dialog_close_icon");
    closeIcon->signal_clicked().connect([this] { close_(); });
    closeIcon_ = closeIcon;
    titleRow->pack_start(*closeIcon, false, false);
    pack_start(*titleRow, false, false);

    hint_ = ui::label("", "bodyMedium", "brand_logo_dialog_hint");
    applyThemeRole(GTK_WIDGET(hint_->gobj()), ThemeRole::onSurfaceVariant);
    pack_start(*hint_, false, false);

    imageArea_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    imageArea_->set_name("brand_logo_dialog_image_area");
    pack_start(*imageArea_, true, true);

    actions_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions_->set_halign(Gtk::ALIGN_END);
    pack_start(*actions_, false, false);
    // Must come last: render() uses title_, hint_, closeIcon_, imageArea_ and actions_ without
    // null checks. There is no image source yet, so this first pass shows the spinner.
    render();
}

engine::Future<void> BrandLogoDetailDialog::show(Gtk::Widget& context, engine::Ref ref, BrandLogo logo,
                                                 bool canManage, BrandLogoToast onToast,
                                                 std::shared_ptr<engine::ui::ImageLoader> imageLoader) {
    // The full size stands when no overlay layer is found above context.
    int width = kMaxDialogWidth;
    int height = kMaxDialogHeight;
    if (auto* layer = engine::ui::OverlayLayer::of(context)) {
        // At most 720 × 640, less on a smaller window (the card's margins included).
        width = std::min(width, std::max(320, layer->get_allocated_width() - 32));
        // A layer 500 high gives min(640, 468) = 468. One 300 high gives 268, which is raised to
        // 320: the floor wins over fitting the window.
        height = std::min(height, std::max(320, layer->get_allocated_height() - 32));
    }
    // The builder moves logo, onToast and imageLoader out of this coroutine, so it can be run only
    // once.
    auto closed = showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> done) {
            auto* dialog = Gtk::manage(new BrandLogoDetailDialog(ref, std::move(logo), canManage, std::move(onToast),
                                                                 [done] { done(std::nullopt); },
                                                                 std::move(imageLoader)));
            dialog->set_size_request(width, height);
            dialog->show_all();
            return dialog;
        },
        {.name = "brand_logo_dialog_overlay"});
    // The bool carries no meaning here, as closing reports std::nullopt. Awaiting it is what makes
    // show() last as long as the dialog.
    co_await closed;
}

void BrandLogoDetailDialog::onMount() {
    // The list's holder stays while the dialog is open, even when the section goes.
    listen(brandLogosProvider, [](const engine::AsyncValue<BrandLogosState>&) {});
    spawn(loadImage());
}

// Call this after changing a field that the dialog displays. Title, hint and close icon are kept
// and updated, while the image area and the buttons are built anew, so pointers to widgets from an
// earlier pass must not be kept.
void BrandLogoDetailDialog::render() {
    title_->set_text(logo_.name.value_or("Untitled logo"));
    hint_->set_text(cropping_ ? "Drag to select the logo artwork, then apply the crop."
                              : "The full saved image, as reports will use it.");
    // While a crop is being applied cropping_ is still true, so the only other buttons are Cancel
    // and Apply crop, which buildActions() disables as well.
    closeIcon_->set_sensitive(!applying_);
    // The overlay goes with the image area's old children. The pointer is dropped first, and
    // buildImageArea() sets it again only in crop mode with a loaded image.
    overlay_ = nullptr;
    // The new content is packed straight after this call, so clear() may take only the children
    // that are in the box now.
    clear(*imageArea_);
    imageArea_->pack_start(*buildImageArea(), true, true);
    clear(*actions_);
    actions_->pack_start(*buildActions(), false, false);
    // GTK 3 widgets start hidden, and the show_all() in show() covers only what the constructor
    // built.
    imageArea_->show_all();
    actions_->show_all();
}

Gtk::Widget* BrandLogoDetailDialog::buildImageArea() {
    // An error is tested first, so it is shown even when an image source is set, as happens after
    // a failed load.
    if (error_) {
        auto* message = ui::label(*error_, "bodyMedium", "brand_logo_dialog_error");
        message->set_halign(Gtk::ALIGN_CENTER);
        message->set_valign(Gtk::ALIGN_CENTER);
        message->set_justify(Gtk::JUSTIFY_CENTER);
        applyThemeRole(GTK_WIDGET(message->gobj()), ThemeRole::error);
        return message;
    }
    // The size is set only when a load has succeeded, so a source without a size still counts as
    // loading. Refusing sizes of zero or less also keeps the ratio below from dividing by zero.
    if (!imageSource_ || !imageSize_ || imageSize_->first <= 0 || imageSize_->second <= 0) {
        auto* loading = ui::spinner(32);
        loading->set_name("brand_logo_dialog_loading");
        loading->set_halign(Gtk::ALIGN_CENTER);
        loading->set_valign(Gtk::ALIGN_CENTER);
        return loading;
    }
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    panel->set_name("brand_logo_dialog_panel");
    applyThemeRole(GTK_WIDGET(panel->gobj()), ThemeRole::surfaceContainerHighest);
    ui::style(*panel, "brand-logo-panel");
    // An 800 × 400 image gives 2.0; without the casts, 300 × 200 would give 1 and not 1.5. The
    // last argument of AspectFrame (obey_child = false) makes the frame keep this ratio whatever
    // its child asks for, so picture and crop overlay get an area of the image's own shape.
    const float ratio = static_cast<float>(imageSize_->first) / static_cast<float>(imageSize_->second);
    auto* box = Gtk::manage(new Gtk::AspectFrame("", Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER, ratio, false));
    box->set_shadow_type(Gtk::SHADOW_NONE);
    if (cropping_) {
        // The overlay starts from cropRect_, so a rebuild while applying or after a failure shows
        // the same selection. A drag changes the field and the overlay in place; calling render()
        // here would replace the overlay in the middle of the drag.
        overlay_ = Gtk::manage(new CropRectOverlay(*imageSource_, cropRect_, [this](NormalizedRect rect) {
            cropRect_ = rect;
            if (overlay_) overlay_->setRect(rect);
        }));
        // No dragging while the crop is being applied.
        overlay_->set_sensitive(!applying_);
        box->add(*overlay_);
    } else {
        auto* picture = Gtk::manage(new LogoPicture(*imageSource_, ImageFit::contain));
        picture->set_name("brand_logo_dialog_image");
        box->add(*picture);
    }
    panel->pack_start(*box, true, true);
    return panel;
}

Gtk::Widget* BrandLogoDetailDialog::buildActions() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (cropping_) {
        auto* cancel = ui::button("Cancel", nullptr, "flat", "brand_logo_dialog_cancel_crop");
        cancel->set_sensitive(!applying_);
        cancel->signal_clicked().connect([this] { setCropping(false); });
        auto* apply = ui::button("Apply crop", "check", "filled", "brand_logo_dialog_apply_crop", applying_);
        apply->set_sensitive(!applying_);
        apply->signal_clicked().connect([this] { spawn(applyCrop()); });
        row->pack_start(*cancel, false, false);
        row->pack_start(*apply, false, false);
        return row;
    }
    if (canManage_ && logo_.imageUrl) {
        auto* crop = ui::button("Crop", "crop", "outlined", "brand_logo_dialog_crop");
        crop->signal_clicked().connect([this] { setCropping(true); });
        row->pack_start(*crop, false, false);
    }
    auto* close = ui::button("Close", nullptr, "flat", "brand_logo_dialog_close");
    close->signal_clicked().connect([this] { close_(); });
    row->pack_start(*close, false, false);
    return row;
}

// The selection goes back to the whole image both on entering and on leaving crop mode, so a
// cancelled selection does not return the next time.
void BrandLogoDetailDialog::setCropping(bool cropping) {
    cropping_ = cropping;
    cropRect_ = NormalizedRect::full();
    render();
}

engine::Future<void> BrandLogoDetailDialog::loadImage() {
    // Each run takes its own number, because a crop can start a new load while an older one still
    // waits. If run 1 wakes after run 2 has begun, loadGeneration_ is 2, so run 1 ends without
    // touching the fields.
    const auto generation = ++loadGeneration_;
    // Clearing all three brings the spinner back during a reload and removes an earlier error
    // message.
    imageSource_.reset();
    imageSize_.reset();
    error_.reset();
    if (!logo_.imageUrl || logo_.imageUrl->empty()) {
        error_ = "This logo has no stored image.";
        render();
        co_return;
    }
    imageSource_ = NetworkImageSource{imageLoader_, *logo_.imageUrl};
    render();
    std::optional<engine::ui::DecodedImage> image;
    std::exception_ptr failure;
    try {
        image.emplace(co_await imageSource_->load(signal()));
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before anything is written or logged: an outdated result, good or bad, must not
    // replace that of the newer load.
    if (generation != loadGeneration_) co_return;
    if (failure) {
        logError("BrandLogoDetailDialog: image load error: " + errorText(failure));
        error_ = "Could not load this logo image.";
    } else {
        // Only the size is kept from the decoded image, for the frame's ratio; the picture widgets
        // are given imageSource_ itself.
        imageSize_ = std::make_pair(image->width(), image->height());
    }
    render();
}

engine::Future<void> BrandLogoDetailDialog::applyCrop() {
    // An untouched selection would cut nothing off, so crop mode just ends, with no request and no
    // toast.
    if (cropRect_ == NormalizedRect::full()) {
        cropping_ = false;
        render();
        co_return;
    }
    // Set before the render so that the buttons and the overlay are disabled before the request
    // starts; a second click cannot start another crop.
    applying_ = true;
    render();
    auto notifier = read(brandLogosProvider.notifier());
    std::optional<BrandLogo> updated;
    std::exception_ptr failure;
    try {
        // The selection and the id are copied into cropLogged()'s parameters, so the request does
        // not depend on this dialog's fields and can finish after it has closed.
        updated.emplace(co_await engine::outlivingTheCaller(cropLogged(cropRect_, logo_.id, notifier)));
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed meanwhile: this task ended with the dialog and nothing below runs.
    applying_ = false;
    if (failure) {
        // Still cropping, with the same selection, to try again or cancel.
        render();
        onToast_(BrandLogoToastLevel::error, "Failed to crop logo: " + userErrorText(failure));
        co_return;
    }
    // updated holds a value here, since the failure case has returned. logo_ has to change before
    // loadImage() starts, which reads the new image URL from it.
    logo_ = std::move(*updated);
    cropping_ = false;
    cropRect_ = NormalizedRect::full();
    // No render() is needed here: loadImage() renders on its own, which also leaves crop mode on
    // screen, enables the close icon and shows the new title.
    spawn(loadImage());
    onToast_(BrandLogoToastLevel::success, "Logo cropped.");
}

}  // namespace vondi
