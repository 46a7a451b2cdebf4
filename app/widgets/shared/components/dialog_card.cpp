#include "app/widgets/shared/components/dialog_card.h"

#include "app/core/widgets/label_style.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

const Glib::RefPtr<Gtk::CssProvider>& cardStyle() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        const int radius = static_cast<int>(vondi::AppShape::lgBorder.topLeft);
        css->load_from_data(fmt::format(
            ".assessment-dialog-card {{ background-color: @theme_base_color; border-radius: {}px;"
            " box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19); padding: 20px 24px;"
            " margin: 16px; }}"
            ".assessment-dialog-title {{ font-size: 20px; font-weight: 600; }}",
            radius));
        return css;
    }();
    return provider;
}

void styleCard(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    context->add_provider(cardStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

}  // namespace

Gtk::Box* dialogCard(const std::string& name, const std::string& title, int width) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    card->set_name(name);
    card->set_size_request(width, -1);
    styleCard(*card, "assessment-dialog-card");
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->set_name(name + "_title");
    heading->set_halign(Gtk::ALIGN_START);
    heading->set_line_wrap(true);
    heading->set_xalign(0);
    styleCard(*heading, "assessment-dialog-title");
    card->pack_start(*heading, false, false);
    return card;
}

Gtk::Label* dialogCardLine(Gtk::Box& box, const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(50);
    box.pack_start(*label, false, false);
    return label;
}

Gtk::Box* dialogCardActions(Gtk::Box& card) {
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_top(16);
    card.pack_end(*actions, false, false);
    return actions;
}

Gtk::Button* dialogCardButton(Gtk::Box& actions, const std::string& name, const std::string& label,
                              std::uint32_t fillArgb) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    if (fillArgb) {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(fmt::format("button {{ background-image: none; background-color: #{:06X};"
                                        " color: #FFFFFF; border-radius: 20px; padding: 6px 18px; }}"
                                        " button label {{ color: #FFFFFF; }}",
                                        fillArgb & 0xFFFFFFu));
        button->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        if (auto* child = button->get_child()) {
            child->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        }
    } else {
        button->set_relief(Gtk::RELIEF_NONE);
    }
    actions.pack_start(*button, false, false);
    return button;
}

void dialogCardPaint(Gtk::Widget& widget, vondi::Argb color, std::optional<vondi::Argb> background, int radius,
                     std::string_view extraCss) {
    std::string css = "* { color: " + vondi::cssColor(color) + ";";
    if (background) {
        css += " background-image: none; background-color: " + vondi::cssColor(*background) + ";";
        css += fmt::format(" border-radius: {}px;", radius);
    }
    css += std::string(extraCss) + " }";
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    auto context = widget.get_style_context();
    // A repaint replaces the widget's earlier paint instead of piling up on it.
    static const Glib::Quark key("quillory-dialog-card-paint");
    using Held = Glib::RefPtr<Gtk::CssProvider>;
    if (auto* previous = static_cast<Held*>(widget.get_data(key))) {
        context->remove_provider(*previous);
        *previous = provider;
    } else {
        widget.set_data(key, new Held(provider), [](void* held) { delete static_cast<Held*>(held); });
    }
    context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

Gtk::Widget* dialogCardIcon(std::string_view icon, int size, vondi::Argb color, const std::string& name) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    if (!name.empty()) glyph->set_name(name);
    dialogCardPaint(*glyph, color);
    return glyph;
}

double dialogCardSize(const vondi::TextStyle& style, double fallback) { return style.fontSize.value_or(fallback); }

Gtk::Label* dialogCardText(const std::string& name, const std::string& text, double sizePx, int weight,
                           vondi::Argb color) {
    auto* label = styledTextLabel(text, name, sizePx, weight, color);
    label->set_halign(Gtk::ALIGN_START);
    return label;
}

}  // namespace quillory
