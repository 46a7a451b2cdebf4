#include "app/screens/quotes/quote_page_states.h"

#include "app/core/widgets/label_style.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace quillory {

// Taking the spare height is what lets the vertical centring work. A Gtk::Spinner stands still
// until started, hence the start before it is returned.
Gtk::Widget* quotePageLoading(const std::string& name) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(name);
    spinner->set_size_request(36, 36);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    spinner->start();
    return spinner;
}

// The themed widget is only asked for its theme and does not become the parent. A prefix of
// "quotes" gives names such as "quotes-error" and "quotes-retry", so two pages with different
// prefixes stay apart.
Gtk::Widget* quotePageError(const Gtk::Widget& themed, const std::string& prefix, const std::string& title,
                            const std::exception_ptr& failure, std::function<void()> onRetry) {
    const auto& theme = vondi::appThemeOf(themed);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_name(prefix + "-error");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    column->set_border_width(24);
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 48)));
    icon->set_name(prefix + "-error-icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::error);
    column->pack_start(*icon, false, false);
    // Plain text: a title may carry what a user typed.
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->set_name(prefix + "-error-title");
    setLabelStyle(*heading, theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_MEDIUM,
                  theme.colorScheme.onSurface);
    column->pack_start(*heading, false, false);
    auto* text = Gtk::manage(new Gtk::Label(vondi::errorText(failure)));
    text->set_name(prefix + "-error-text");
    // Without the cap a long failure text would ask for its full length as width; with it the text
    // wraps at about 60 characters, and the justification centres the wrapped lines.
    text->set_line_wrap(true);
    text->set_max_width_chars(60);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    setLabelStyle(*text, theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurfaceVariant);
    column->pack_start(*text, false, false);
    auto* retry = Gtk::manage(new Gtk::Button());
    retry->set_name(prefix + "-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->get_style_context()->add_class("outlined");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    content->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 18))), false, false);
    content->pack_start(*Gtk::manage(new Gtk::Label("Retry")), false, false);
    retry->add(*content);
    // Runs on each click, so onRetry must hold something callable.
    retry->signal_clicked().connect(std::move(onRetry));
    column->pack_start(*retry, false, false);
    return column;
}

// Unlike the two questions below, this one leaves the destructive flag at its default. The title
// goes in as given: "Roof" reads Closing "Roof" stops new submissions.
vondi::OverlayConfirmation closeQuoteRequestQuestion(const std::string& title) {
    return {.title = "Close quote request?",
            .message = "Closing \"" + title +
                       "\" stops new submissions but keeps existing quotes visible. You can still apply a winning quote.",
            .icon = "lock_outline",
            .confirmLabel = "Close",
            .filled = true};
}

vondi::OverlayConfirmation deleteQuoteRequestQuestion(const std::string& title) {
    return {.title = "Delete quote request?",
            .message = "This permanently hides \"" + title +
                       "\" and revokes all contractor invite links. This cannot be undone.",
            .icon = "delete_outline",
            .confirmLabel = "Delete",
            .filled = true,
            .destructive = true};
}

// The name stands unquoted in the sentence, so an empty one leaves a gap there.
vondi::OverlayConfirmation removeContractorQuestion(const std::string& contractorName) {
    return {.title = "Remove contractor?",
            .message = "This removes " + contractorName +
                       " from this quote request and disables their invite link. This cannot be undone.",
            .icon = "person_remove",
            .confirmLabel = "Remove",
            .filled = true,
            .destructive = true};
}

}  // namespace quillory
