#pragma once

// The settings section listing the company's brand logos: upload one under a
// name, delete one, or open one in the detail dialog. Everything it shows
// comes from brandLogosProvider.

#include "engine/ui/view.h"
#include "vondi_common/session/brand_logos.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Widget;
}
namespace engine::ui {
class ImageLoader;
}

namespace vondi {

class PlatformFile;

using BrandLogoToast = std::function<void(BrandLogoToastLevel level, const std::string& message)>;

// The file name without its last extension; a name whose only dot leads it
// (".hidden") or that has none stays whole.
std::string brandLogoNameFromFile(const std::string& fileName);

// The name question before an upload: the trimmed text, the proposal when
// that is empty, or none when cancelled.
engine::Future<std::optional<std::string>> promptForBrandLogoName(Gtk::Widget& context, std::string proposal);

class CompanyBrandLogosSection : public engine::ui::View<Gtk::Box> {
public:
    // imageLoader: where logo images load from; none takes the shared one.
    CompanyBrandLogosSection(engine::Ref ref, std::string companyId, bool canManage, BrandLogoToast onToast,
                             std::shared_ptr<engine::ui::ImageLoader> imageLoader = nullptr);

private:
    void onMount() override;
    void render(const engine::AsyncValue<BrandLogosState>& state);
    Gtk::Widget* buildBrandLogoRow(const BrandLogo& logo, bool busy);
    void setBusy(bool busy);
    engine::Future<void> uploadBrandLogo();
    engine::Future<void> deleteBrandLogo(BrandLogo logo);
    void openBrandLogo(const BrandLogo& logo);

    std::string companyId_;
    bool canManage_;
    BrandLogoToast onToast_;
    std::shared_ptr<engine::ui::ImageLoader> imageLoader_;
    Gtk::Box* list_ = nullptr;
    Gtk::Button* upload_ = nullptr;
};

}  // namespace vondi
