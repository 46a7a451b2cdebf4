#include "vondi_common/widgets/chat/connection_status_banner.h"

#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace vondi {

ConnectionStatusBanner::ConnectionStatusBanner() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("chat_connection_banner");
    set_hexpand(true);
    set_no_show_all(true);
}

void ConnectionStatusBanner::set(SseConnectionStatus status, std::optional<std::string> label,
                                 std::function<void()> onReconnect) {
    onReconnect_ = std::move(onReconnect);
    for (Gtk::Widget* child : get_children()) delete child;
    auto style = get_style_context();
    style->remove_class("chat-banner-progress");
    style->remove_class("chat-banner-error");
    style->remove_class(themeRoleClass(ThemeRole::errorContainer));
    style->remove_class(themeRoleClass(ThemeRole::surfaceContainerHigh));
    if (status == SseConnectionStatus::connected) {
        hide();
        return;
    }
    set_margin_start(0);
    set_border_width(6);
    if (status == SseConnectionStatus::disconnected) {
        style->add_class("chat-banner-error");
        style->add_class(themeRoleClass(ThemeRole::errorContainer));
        Gtk::Widget* icon = Glib::wrap(materialIcon("cloud_off", 14));
        icon->get_style_context()->add_class("chat-banner-error-icon");
        pack_start(*Gtk::manage(icon), false, false);
        auto* text = Gtk::make_managed<Gtk::Label>(label.value_or("Disconnected"));
        text->set_name("chat_connection_banner_label");
        pack_start(*text, false, false);
        auto* reconnect = Gtk::make_managed<Gtk::Button>();
        reconnect->set_name("chat_connection_banner_reconnect");
        reconnect->set_relief(Gtk::RELIEF_NONE);
        auto* link = Gtk::make_managed<Gtk::Label>();
        link->set_markup("<u><span weight=\"medium\">Tap to reconnect</span></u>");
        reconnect->add(*link);
        reconnect->signal_clicked().connect([this] {
            if (onReconnect_) onReconnect_();
        });
        pack_start(*reconnect, false, false);
    } else {
        style->add_class("chat-banner-progress");
        style->add_class(themeRoleClass(ThemeRole::surfaceContainerHigh));
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(14, 14);
        spinner->start();
        pack_start(*spinner, false, false);
        auto* text = Gtk::make_managed<Gtk::Label>(label.value_or("Reconnecting to server..."));
        text->set_name("chat_connection_banner_label");
        pack_start(*text, false, false);
    }
    show_all_children();
    show();
}

ChatReadonlyBanner::ChatReadonlyBanner(const PeerSession& colleague, std::shared_ptr<ChatPeerSessionsSource> source)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), source_(std::move(source)) {
    set_name("chat_readonly_banner");
    get_style_context()->add_class(themeRoleClass(ThemeRole::surfaceContainerHigh));
    set_border_width(8);
    pack_start(*Gtk::manage(Glib::wrap(materialIcon("visibility", 14))), false, false);
    auto* text = Gtk::make_managed<Gtk::Label>("Viewing " + colleague.displayName() + "'s session (read-only)");
    text->set_name("chat_readonly_banner_label");
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_xalign(0);
    text->get_style_context()->add_class(themeRoleClass(ThemeRole::onSurfaceVariant));
    auto attributes = Pango::AttrList();
    auto italic = Pango::Attribute::create_attr_style(Pango::STYLE_ITALIC);
    attributes.insert(italic);
    text->set_attributes(attributes);
    pack_start(*text, true, true);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name("chat_readonly_back_button");
    back->set_relief(Gtk::RELIEF_NONE);
    auto* backRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    backRow->pack_start(*Gtk::manage(Glib::wrap(materialIcon("arrow_back", 14))), false, false);
    backRow->pack_start(*Gtk::make_managed<Gtk::Label>("Back"), false, false);
    back->add(*backRow);
    back->signal_clicked().connect([this] {
        if (source_) source_->selectPeer(std::nullopt);
    });
    pack_start(*back, false, false);
    show_all_children();
}

ChatErrorMessage::ChatErrorMessage(const std::string& error) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("chat_error_message");
    get_style_context()->add_class("chat-error-message");
    set_border_width(10);
    set_margin_bottom(8);
    auto* text = Gtk::make_managed<Gtk::Label>(error);
    text->set_line_wrap(true);
    text->set_xalign(0);
    text->get_style_context()->add_class("chat-error-text");
    pack_start(*text, false, false);
    show_all_children();
}

}  // namespace vondi
