#include "app/core/appearance/appearance_quick_picker.h"

#include "app/core/appearance/appearance_choices.h"
#include "app/core/layout/anchored_popover.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fmt/format.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include <memory>

namespace quillory {

namespace {

// The popover's card and the dialog's frame: padding inside, no margin, so
// the popover touches its anchor.
Gtk::Widget* framed(Gtk::Widget& content, const char* name, double padding) {
    auto* card = Gtk::manage(
        new vondi::AppCard(content, {.padding = vondi::EdgeInsets::all(padding), .elevated = true}));
    card->set_name(name);
    card->show_all();
    return card;
}

// The palette button of the app bar's utility actions, drawn in the theme's
// on-primary colour over the chrome gradient.
class AppearanceQuickPicker : public engine::ui::View<Gtk::Button> {
public:
    explicit AppearanceQuickPicker(const engine::Ref& ref) : View(ref) {
        set_name("appearance_quick_picker");
        set_tooltip_text("Appearance");
        set_relief(Gtk::RELIEF_NONE);
        set_size_request(32, 32);
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_CENTER);
        get_style_context()->add_class("image-button");
        get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        add(*Gtk::manage(Glib::wrap(vondi::materialIcon("palette", 20))));
        signal_clicked().connect([this] { open(); });
        show_all();
    }

private:
    void onMount() override {
        paintIcon(vondi::appThemeOf(*this));
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { paintIcon(theme); });
    }

    void paintIcon(const vondi::AppThemeData& theme) {
        const std::uint32_t argb = theme.colorScheme.onPrimary;
        css_->load_from_data(fmt::format("button {{ color: rgba({},{},{},{:.3f}); padding: 6px; min-width: 0; "
                                         "min-height: 0; }}",
                                         (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                                         ((argb >> 24) & 0xFF) / 255.0));
    }

    void open() {
        Gtk::Widget* content = makeAppearanceChoices(
            containerRef(), {.mobile = false, .close = [](Gtk::Widget& inside) { closeAnchoredPopover(inside); }});
        Gtk::Widget* panel = framed(*content, "appearance_popover", 16);
        engine::unawaited(showAnchoredPopover(*this, panel));
    }

    Glib::RefPtr<Gtk::CssProvider> css_ = Gtk::CssProvider::create();
    engine::Subscription themeListener_;
};

}  // namespace

Gtk::Widget* makeAppearanceQuickPicker(const engine::Ref& ref) {
    return Gtk::manage(new AppearanceQuickPicker(ref));
}

void showMobileAppearanceDialog(const engine::Ref& ref, Gtk::Widget& opener) {
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) return;
    // The drawer that opens this closes first: the dialog belongs to the layer, not to its opener.
    auto entry = std::make_shared<std::uint64_t>(0);
    Gtk::Widget* content = makeAppearanceChoices(ref, {.mobile = true, .close = [layer, entry](Gtk::Widget&) {
                                                           layer->closeEntry(*entry);
                                                       }});
    Gtk::Widget* dialog = framed(*content, "mobile_appearance_dialog_card", 24);
    *entry = layer->openEntry(*layer, *dialog, {.name = "mobile_appearance_dialog"}, [] {});
}

}  // namespace quillory
