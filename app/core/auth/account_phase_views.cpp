/*
 * Builds the two pages a user can meet while an account loads: a waiting page, returned as a plain
 * widget, and a failure page with two ways out. The failure page sorts its exception once, in the
 * constructor, into an icon and a sentence, and does not keep it. From then on the buttons drive
 * it: both clicks go through the same coroutine, which locks the page, awaits the stored action
 * and unlocks the page again. The busy flag is what keeps a second action from starting while one
 * is still running.
 */
#include "app/core/auth/account_phase_views.h"

#include "engine/async/task_scope.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <pango/pango.h>

#include <utility>

namespace quillory {

namespace {

// The size is absolute, in Pango units of 1/1024, so it does not scale with the font resolution as
// a point size would: 16 px becomes 16 * 1024 = 16384.
void accountPhaseTextSize(Gtk::Label& label, double px, int weight = PANGO_WEIGHT_NORMAL) {
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_size_new_absolute(static_cast<int>(px * PANGO_SCALE)));
    pango_attr_list_insert(list, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    gtk_label_set_attributes(label.gobj(), list);
    // The label took its own reference to the list, so this releases the one from
    // pango_attr_list_new; without it the list would leak.
    pango_attr_list_unref(list);
}

}  // namespace

// The page is managed: the container it is added to owns it and frees it. It is already shown on
// return, so adding it is enough.
Gtk::Widget* makeAuthProgressView(const std::string& message) {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    page->set_name("auth-progress");
    page->set_halign(Gtk::ALIGN_CENTER);
    page->set_valign(Gtk::ALIGN_CENTER);
    page->set_hexpand(true);
    page->set_vexpand(true);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(36, 36);
    spinner->start();
    vondi::applyThemeRole(GTK_WIDGET(spinner->gobj()), vondi::ThemeRole::primary);
    auto* text = Gtk::manage(new Gtk::Label(message));
    text->set_name("auth-progress-message");
    accountPhaseTextSize(*text, 16);
    page->pack_start(*spinner, false, false);
    page->pack_start(*text, false, false);
    page->show_all();
    return page;
}

// A page describes one failure for its whole life; a different error needs a new page.
AuthLoadErrorView::AuthLoadErrorView(engine::Ref ref, std::exception_ptr error, Action onRetry, Action onSignOut)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), onRetry_(std::move(onRetry)), onSignOut_(std::move(onSignOut)) {
    set_name("auth-load-error");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_hexpand(true);
    set_vexpand(true);
    set_margin_start(24);
    set_margin_end(24);

    // A null error counts as not a network error, so it gets "error_outline".
    const char* iconName = isNetworkError(error) ? "cloud_off" : "error_outline";
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(iconName, 48)));
    icon->set_name("auth-load-error-icon");
    icon->set_tooltip_text(iconName);
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::error);
    pack_start(*icon, false, false);

    auto* title = Gtk::manage(new Gtk::Label("Couldn't load your account"));
    title->set_name("auth-load-error-title");
    accountPhaseTextSize(*title, 20, PANGO_WEIGHT_BOLD);
    pack_start(*title, false, false);

    auto* message = Gtk::manage(new Gtk::Label(messageFor(error)));
    message->set_name("auth-load-error-message");
    message->set_line_wrap(true);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    // At most about 420 px wide.
    message->set_max_width_chars(52);
    vondi::applyThemeRole(GTK_WIDGET(message->gobj()), vondi::ThemeRole::onSurfaceVariant);
    pack_start(*message, false, false);

    retry_ = Gtk::manage(new Gtk::Button());
    retry_->set_name("auth-load-error-retry");
    retry_->get_style_context()->add_class("suggested-action");
    retry_->set_halign(Gtk::ALIGN_CENTER);
    retry_->set_margin_top(12);
    // An icon beside a text needs a box of its own, so the button is created without a label and
    // takes this row as its child.
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 18))), false, false);
    content->pack_start(*Gtk::manage(new Gtk::Label("Retry")), false, false);
    retry_->add(*content);
    pack_start(*retry_, false, false);

    signOut_ = Gtk::manage(new Gtk::Button("Sign out"));
    signOut_->set_name("auth-load-error-signout");
    signOut_->set_relief(Gtk::RELIEF_NONE);
    signOut_->set_halign(Gtk::ALIGN_CENTER);
    vondi::applyThemeRole(GTK_WIDGET(signOut_->gobj()), vondi::ThemeRole::primary);
    pack_start(*signOut_, false, false);

    // run takes its action by value, so the coroutine works on its own copy and not on the member.
    retry_->signal_clicked().connect([this] { spawn(run(onRetry_)); });
    signOut_->signal_clicked().connect([this] { spawn(run(onSignOut_)); });
    show_all();
}

// The type inside an exception_ptr shows only when it is rethrown and caught. Null is answered
// first, because rethrowing a null pointer is undefined.
bool AuthLoadErrorView::isNetworkError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const vondi::NetworkError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Handlers are tried from the top, so a NetworkError gets the connection text before ApiError is
// considered. An ApiError's message is passed on unchanged; a null error and an unknown type share
// the general sentence.
std::string AuthLoadErrorView::messageFor(const std::exception_ptr& error) {
    if (!error) return "Something went wrong while loading your account.";
    try {
        std::rethrow_exception(error);
    } catch (const vondi::NetworkError&) {
        return "Unable to connect to the Quillory server. Check your connection and try again.";
    } catch (const vondi::ApiError& e) {
        return e.message();
    } catch (...) {
        return "Something went wrong while loading your account.";
    }
}

// Both buttons lock together, so signing out cannot start during a retry, nor a retry during a
// sign-out.
void AuthLoadErrorView::setBusy(bool busy) {
    busy_ = busy;
    retry_->set_sensitive(!busy);
    signOut_->set_sensitive(!busy);
}

engine::Future<void> AuthLoadErrorView::run(Action action) {
    // A call made while busy is dropped, not queued. An empty action is left out because calling
    // an empty std::function throws.
    if (busy_ || !action) co_return;
    setBusy(true);
    try {
        // The action belongs to the sign-in session: the state change it makes replaces this
        // view, and ending the action with the view would leave the session loading for good.
        co_await engine::outlivingTheCaller(action());
    } catch (...) {
        // The failure goes to the log and no further, so control still reaches the unlocking below
        // and the user can try again.
        vondi::logWarning("Auth recovery action failed: " + vondi::errorText(std::current_exception()));
    }
    setBusy(false);
}

}  // namespace quillory
