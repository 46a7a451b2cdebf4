#pragma once

// One brand logo as reports use it, with a crop on the server to a dragged
// selection when the user may manage logos.

#include "engine/ui/view.h"
#include "vondi_common/session/brand_logos.h"
#include "vondi_common/widgets/brand_logos/company_brand_logos_section.h"
#include "vondi_common/widgets/brand_logos/crop_rect_overlay.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Label;
}

namespace vondi {

class BrandLogoDetailDialog : public engine::ui::View<Gtk::Box> {
public:
    // close: what the close buttons call (the host removes the dialog).
    BrandLogoDetailDialog(engine::Ref ref, BrandLogo logo, bool canManage, BrandLogoToast onToast,
                          std::function<void()> close, std::shared_ptr<engine::ui::ImageLoader> imageLoader = nullptr);

    // Shows the dialog over the nearest overlay layer above context; done when it closes.
    static engine::Future<void> show(Gtk::Widget& context, engine::Ref ref, BrandLogo logo, bool canManage,
                                     BrandLogoToast onToast,
                                     std::shared_ptr<engine::ui::ImageLoader> imageLoader = nullptr);

    const BrandLogo& logo() const { return logo_; }
    bool cropping() const { return cropping_; }
    bool applying() const { return applying_; }
    const NormalizedRect& cropRect() const { return cropRect_; }
    const std::optional<std::string>& error() const { return error_; }
    // The crop overlay while it shows, for tests.
    CropRectOverlay* cropOverlay() const { return overlay_; }

private:
    void onMount() override;
    void render();
    Gtk::Widget* buildImageArea();
    Gtk::Widget* buildActions();
    void setCropping(bool cropping);
    engine::Future<void> loadImage();
    engine::Future<void> applyCrop();

    BrandLogo logo_;
    bool canManage_;
    BrandLogoToast onToast_;
    std::function<void()> close_;
    std::shared_ptr<engine::ui::ImageLoader> imageLoader_;

    std::optional<NetworkImageSource> imageSource_;
    std::optional<std::pair<int, int>> imageSize_;
    std::optional<std::string> error_;
    bool cropping_ = false;
    bool applying_ = false;
    NormalizedRect cropRect_ = NormalizedRect::full();
    std::uint64_t loadGeneration_ = 0;

    Gtk::Label* title_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Box* imageArea_ = nullptr;
    Gtk::Box* actions_ = nullptr;
    Gtk::Widget* closeIcon_ = nullptr;
    CropRectOverlay* overlay_ = nullptr;
};

}  // namespace vondi
