#include "vondi_common/pricing/price_list_chip.h"

#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/attrlist.h>

namespace vondi {

namespace {

// Badge boxes take the theme's small corner radius; the label sizes follow
// the small label style.
Glib::RefPtr<Gtk::CssProvider> badgeStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        const CornerRadius r = AppShape::smBorder;
        auto css = Gtk::CssProvider::create();
        css->load_from_data(fmt::format(
            ".price-list-badge {{ border-radius: {}px {}px {}px {}px; padding: 1px 6px; margin-left: 4px; "
            "font-size: 10px; }}",
            r.topLeft, r.topRight, r.bottomRight, r.bottomLeft));
        return css;
    }();
    return provider;
}

Pango::AttrList smallLabel() {
    Pango::AttrList attributes;
    auto size = Pango::Attribute::create_attr_size_absolute(11 * PANGO_SCALE);
    attributes.insert(size);
    return attributes;
}

}  // namespace

PriceListChip::PriceListChip(PriceList priceList, std::optional<DateTime> asOf, std::function<void()> onRemove,
                             std::function<void()> onTap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      onRemove_(std::move(onRemove)),
      onTap_(std::move(onTap)),
      row_(Gtk::ORIENTATION_HORIZONTAL, 4) {
    const DateTime moment = asOf.value_or(DateTime::now());
    const bool expired = priceList.isExpiredOn(moment);
    const bool deleted = priceList.deleted;
    const bool notYetValid = !deleted && !expired && !priceList.isValidOn(moment);

    set_name("price-list-chip");
    applyThemeRole(GTK_WIDGET(gobj()), ThemeRole::surfaceContainer);

    name_.set_text(priceList.name);
    name_.set_name("price-list-chip-name");
    name_.set_ellipsize(Pango::ELLIPSIZE_END);
    name_.set_single_line_mode(true);
    name_.set_max_width_chars(32);
    {
        Pango::AttrList attributes;
        if (deleted) {
            auto strike = Pango::Attribute::create_attr_strikethrough(true);
            attributes.insert(strike);
        }
        name_.set_attributes(attributes);
    }
    if (deleted || expired) applyThemeRole(GTK_WIDGET(name_.gobj()), ThemeRole::onSurfaceVariant);
    row_.pack_start(name_, Gtk::PACK_SHRINK);

    priority_.set_text("#" + std::to_string(priceList.priority));
    priority_.set_name("price-list-chip-priority");
    Pango::AttrList small = smallLabel();
    priority_.set_attributes(small);
    applyThemeRole(GTK_WIDGET(priority_.gobj()), ThemeRole::onSurfaceVariant);
    row_.pack_start(priority_, Gtk::PACK_SHRINK);

    if (priceList.priceBasis == PriceBasis::sell) addBadge("SELL", ThemeRole::tertiaryContainer);
    if (priceList.enforcement == PriceEnforcement::required) {
        addBadge("REQUIRED", ThemeRole::primaryContainer);
    }
    if (deleted) {
        addBadge("Deleted", ThemeRole::errorContainer);
    } else if (expired) {
        addBadge("Expired", ThemeRole::errorContainer);
    } else if (notYetValid) {
        addBadge("Not yet valid", ThemeRole::secondaryContainer);
    }

    body_.set_name("price-list-chip-body");
    body_.set_relief(Gtk::RELIEF_NONE);
    body_.add(row_);
    // The callbacks run from copies: an owner may delete this chip from them.
    body_.signal_clicked().connect([this] {
        if (auto tap = onTap_) tap();
    });
    pack_start(body_, Gtk::PACK_SHRINK);

    if (onRemove_) {
        remove_ = std::make_unique<Gtk::Button>();
        remove_->set_name("price-list-chip-remove");
        remove_->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        remove_->set_relief(Gtk::RELIEF_NONE);
        remove_->set_tooltip_text("Remove " + priceList.name);
        remove_->signal_clicked().connect([this] {
            auto remove = onRemove_;
            remove();
        });
        pack_start(*remove_, Gtk::PACK_SHRINK);
    }
    show_all();
}

void PriceListChip::addBadge(const char* text, ThemeRole role) {
    auto badge = std::make_unique<Gtk::Label>(text);
    badge->set_name("price-list-badge");
    auto context = badge->get_style_context();
    context->add_class("price-list-badge");
    context->add_provider(badgeStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    applyThemeRole(GTK_WIDGET(badge->gobj()), role);
    row_.pack_start(*badge, Gtk::PACK_SHRINK);
    badges_.push_back(std::move(badge));
}

}  // namespace vondi
