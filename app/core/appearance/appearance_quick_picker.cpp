#include "app/core/appearance/appearance_quick_picker.h"

#include "app/core/chrome_foreground.h"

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
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <memory>

namespace quillory {

namespace {

// The popover's card and the dialog's frame. The margin gives the shadow room
// below and at the start only: the app bar's popover opens below its button
// with right edges aligned, and touches it there.
Gtk::Widget* framed(Gtk::Widget& content, const char* name, double padding, vondi::EdgeInsets margin) {
    auto* card = Gtk::manage(new vondi::AppCard(
        content, {.padding = vondi::EdgeInsets::all(padding), .margin = margin, .elevated = true}));
    card->set_name(name);
    card->show_all();
    return card;
}

// The palette button of the app bar's utility actions, drawn in the theme's
// chrome's foreground colour over the chrome gradient.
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

    // On the chrome's gradient, which the theme does not paint: the chrome's foreground.
    void paintIcon(const vondi::AppThemeData&) {
        const std::uint32_t argb = chromeForeground(*this);
        css_->load_from_data(fmt::format("button {{ color: rgba({},{},{},{:.3f}); padding: 6px; min-width: 0; "
                                         "min-height: 0; }}",
                                         (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                                         ((argb >> 24) & 0xFF) / 255.0));
    }

    void open() {
        Gtk::Widget* content = makeAppearanceChoices(
            containerRef(), {.mobile = false, .close = [](Gtk::Widget& inside) { closeAnchoredPopover(inside); }});
        Gtk::Widget* panel = framed(*content, "appearance_popover", 16, {.left = 14, .bottom = 16});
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
    // A short window scrolls the dialog's content instead of cutting it off.
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("mobile_appearance_dialog_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    scroller->set_max_content_height(std::max(200, layer->get_allocated_height() - 2 * (16 + 24)));
    scroller->add(*content);
    Gtk::Widget* dialog = framed(*scroller, "mobile_appearance_dialog_card", 24, vondi::EdgeInsets::all(16));
    *entry = layer->openEntry(*layer, *dialog, {.name = "mobile_appearance_dialog"}, [] {});
}

}  // namespace quillory
