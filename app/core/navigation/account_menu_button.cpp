/*
 * Shows the signed-in user on a button and opens a popover menu from it. Auth states arrive
 * through the listener set up on mount, and showUser rebuilds the button's whole content for each
 * one. A click runs openMenu, whose rows all go through choose, so the popover is closed before
 * the chosen action starts. The actions either navigate, open the profile dialog or run the
 * sign-out coroutine. lastUser_ carries the user from one state to the next, and menu_ holds the
 * open popover.
 */
#include "app/core/navigation/account_menu_button.h"

#include "app/core/build_context_extensions.h"
#include "app/core/navigation/chrome_style.h"
#include "app/core/navigation/navigation_items.h"
#include "app/core/widgets/calibration_onboarding_dot.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "engine/async/task_scope.h"
#include "engine/ui/view.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/profile_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <memory>
#include <string>

namespace quillory {

namespace {

// The Lucide code points of the menu's entries.
constexpr char32_t kLucideProfile = 57759;
constexpr char32_t kLucideSettings = 57684;
constexpr char32_t kLucideSignOut = 57614;

// The identity tile's name line: first and last name, a missing one empty.
std::string accountDisplayName(const vondi::User& user) {
    // Only the ends are trimmed. "Ann" without a last name first gives "Ann " and then "Ann"; with
    // both names missing the string is a single space, so the result is empty and the tile leaves
    // out its name line.
    std::string name = user.firstName.value_or("") + " " + user.lastName.value_or("");
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

// Makes a new box on each call, because a widget can have only one parent and avatarView may need
// the initials more than once: directly, as the placeholder and as the error view.
Gtk::Widget* initialsBox(const std::optional<std::string>& name) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("account_menu_initials");
    box->set_size_request(32, 32);
    addStyleClass(*box, kChromeInitials);
    auto* label = Gtk::manage(new Gtk::Label(userInitials(name.value_or(""))));
    label->set_name("account_menu_initials_text");
    addStyleClass(*label, "chrome-initials-text");
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_vexpand(true);
    box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    box->show_all();
    return box;
}

// 32 x 32, large corners, a 1 px on-primary border: the stored avatar when
// the user has one (initials while it loads and when it fails), else initials.
Gtk::Widget* avatarView(const vondi::UserPtr& user) {
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    frame->set_name("account_menu_avatar");
    frame->set_size_request(32, 32);
    frame->set_halign(Gtk::ALIGN_CENTER);
    frame->set_valign(Gtk::ALIGN_CENTER);
    addStyleClass(*frame, "chrome-avatar");
    // The callbacks below capture this copy by value, so they stay usable after the function has
    // returned. A null user leaves it unset, and initialsBox then passes an empty string to
    // userInitials.
    const std::optional<std::string> name = user ? user->name() : std::nullopt;
    if (user && user->avatar) {
        vondi::CachedS3ImageParams params;
        params.s3Object = *user->avatar;
        params.width = 32;
        params.height = 32;
        params.fit = vondi::ImageFit::cover;
        params.borderRadius = vondi::AppShape::lgBorder;
        params.placeholder = [name] { return initialsBox(name); };
        params.errorView = [name] { return initialsBox(name); };
        auto* image = Gtk::manage(new vondi::CachedS3Image(std::move(params)));
        // params has been moved from by now, so the id is read from the user.
        image->set_name("account_menu_avatar_" + user->avatar->id);
        frame->pack_start(*image, Gtk::PACK_EXPAND_WIDGET);
    } else {
        frame->pack_start(*initialsBox(name), Gtk::PACK_EXPAND_WIDGET);
    }
    frame->show_all();
    return frame;
}

// Builds one menu entry: a 16 px icon, then a left-aligned label that takes the remaining width.
// The error class goes on the button alone, since its stylesheet rule also matches the labels
// inside.
Gtk::Button* menuRow(const std::string& name, char32_t icon, const std::string& label, bool danger) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*chromeLucideIcon(icon, 16), Gtk::PACK_SHRINK);
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_xalign(0);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    addStyleClass(*button, "account-menu-row");
    if (danger) addStyleClass(*button, kChromeError);
    button->add(*row);
    button->show_all();
    return button;
}

// expanded_ is set once in the constructor, so switching between the bare avatar and the identity
// tile takes a new button.
class AccountMenuButton : public engine::ui::View<Gtk::Button> {
public:
    AccountMenuButton(const engine::Ref& ref, bool expanded) : View(ref), expanded_(expanded) {
        set_name("account_menu_button");
        set_tooltip_text("Account");
        set_relief(Gtk::RELIEF_NONE);
        set_focus_on_click(false);
        addStyleClass(*this, kChromeIconButton);
        // The tile fills the width it is given so that its text lines have room; the bare avatar
        // stays centred at its own size.
        set_halign(expanded ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
        signal_clicked().connect([this] { openMenu(); });
        show();
    }

private:
    void onMount() override {
        // The colours are looked up from the widget itself, so this waits for the mount instead of
        // running in the constructor.
        ensureChromeStylesheet(*this);
        // The constructor adds no child. fireImmediately delivers the current state at once;
        // without it the button would stay empty until the next auth change.
        listen(
            vondi::authControllerProvider,
            [this](const engine::AsyncValue<vondi::UserPtr>& state) { showUser(state); },
            {.fireImmediately = true});
    }

    void showUser(const engine::AsyncValue<vondi::UserPtr>& state) {
        // The tile's lines keep the last user while it reloads or after an
        // error; the avatar shows the user only in the data state ("U" while
        // loading the first time and after a failure).
        const vondi::UserPtr* value = state.valueOrNull();
        if (value) lastUser_ = *value;
        const vondi::UserPtr avatarUser = state.when([](const vondi::UserPtr& user) { return user; },
                                                     [](const std::exception_ptr&) { return vondi::UserPtr(); },
                                                     [] { return vondi::UserPtr(); });

        // A Gtk button holds one child, so the old content has to leave before add() can take the
        // new one.
        if (Gtk::Widget* old = get_child()) {
            remove();
            delete old;
        }
        auto* dotted = makeCalibrationOnboardingDot(containerRef(), avatarView(avatarUser));
        // Collapsed, the avatar is the whole content. lastUser_ was still updated above, but only
        // the tile's lines read it.
        if (!expanded_) {
            add(*dotted);
            dotted->show();
            return;
        }
        auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        tile->set_name("account_menu_tile");
        tile->pack_start(*dotted, Gtk::PACK_SHRINK);
        auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        lines->set_valign(Gtk::ALIGN_CENTER);
        const std::string name = lastUser_ ? accountDisplayName(*lastUser_) : std::string();
        // Without a name the label is left out entirely, so no blank line stands above the e-mail.
        // The e-mail label is added in either case, with empty text when there is no address.
        if (!name.empty()) {
            auto* nameLabel = Gtk::manage(new Gtk::Label(name));
            nameLabel->set_name("account_menu_name");
            nameLabel->set_xalign(0);
            // Ellipsizing lets the label shrink below its text's width, so a long name is cut
            // short instead of widening the tile.
            nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
            addStyleClass(*nameLabel, kChromeForeground);
            addStyleClass(*nameLabel, "chrome-account-name");
            lines->pack_start(*nameLabel, Gtk::PACK_SHRINK);
        }
        auto* email = Gtk::manage(new Gtk::Label(lastUser_ ? lastUser_->email.value_or("") : ""));
        email->set_name("account_menu_email");
        email->set_xalign(0);
        email->set_ellipsize(Pango::ELLIPSIZE_END);
        addStyleClass(*email, kChromeFaint);
        addStyleClass(*email, "chrome-account-email");
        lines->pack_start(*email, Gtk::PACK_SHRINK);
        tile->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
        add(*tile);
        tile->show_all();
    }

    // Builds the menu afresh on each click. The rows are connected before the popover is shown,
    // and each handler wraps its action in choose.
    void openMenu() {
        auto* menu = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        menu->set_name("account_menu");
        menu->set_margin_top(4);
        menu->set_margin_bottom(4);
        auto* profile = menuRow("account_menu_profile", kLucideProfile, "Profile Settings", false);
        auto* settings = menuRow("account_menu_settings", kLucideSettings, "Settings", false);
        auto* divider = Gtk::manage(new Gtk::Box());
        // A 16 px high gap between the settings entries and the sign-out; -1 leaves the width to
        // the layout.
        divider->set_size_request(-1, 16);
        auto* signOut = menuRow("account_menu_sign_out", kLucideSignOut, "Sign Out", true);
        menu->pack_start(*profile, Gtk::PACK_SHRINK);
        menu->pack_start(*settings, Gtk::PACK_SHRINK);
        menu->pack_start(*divider, Gtk::PACK_SHRINK);
        menu->pack_start(*signOut, Gtk::PACK_SHRINK);
        profile->signal_clicked().connect([this] { choose([this] { openProfile(); }); });
        settings->signal_clicked().connect([this] { choose([this] { goTo("/settings"); }); });
        signOut->signal_clicked().connect([this] { choose([this] { spawn(signOutAndLeave()); }); });
        menu->show_all();
        // The returned handle has to be kept, because choose closes the popover by clearing it.
        menu_ = engine::ui::showPopover(*this, *menu);
        // The popover is reached as the content's direct parent. If that parent is of another
        // type, the menu still opens, without this position and style class.
        if (auto* popover = dynamic_cast<Gtk::Popover*>(menu->get_parent())) {
            popover->set_position(Gtk::POS_TOP);
            addStyleClass(*popover, "account-menu-popover");
        }
    }

    // Closes the menu, then acts (as a chosen pop-up menu entry does).
    void choose(const std::function<void()>& action) {
        // Clearing the subscription closes the popover. action remains valid afterwards, because
        // it is a temporary of the click handler's call and captures nothing but this.
        menu_ = {};
        action();
    }

    // On mobile the profile is a page of its own; elsewhere it is a dialog in the overlay layer
    // around the button. With no such layer the call does nothing.
    void openProfile() {
        if (BuildContextExtensions::isMobile(*this)) {
            goTo("/settings/profile");
            return;
        }
        auto* layer = engine::ui::OverlayLayer::of(*this);
        if (!layer) return;
        // The dialog needs its close callback before openEntry has returned the entry's id. Both
        // sides therefore share this number: it starts at 0, receives the id below, and is read
        // only when the dialog closes.
        auto entry = std::make_shared<std::uint64_t>(0);
        auto* dialog = Gtk::manage(new vondi::ProfileDialog(containerRef(), read(vondi::authControllerProvider),
                                                            [layer, entry] { layer->closeEntry(*entry); }));
        *entry = layer->openEntry(*this, *dialog, {.name = "profile_dialog_entry"}, [] {});
    }

    engine::Future<void> signOutAndLeave() {
        auto controller = read(vondi::authControllerProvider.notifier());
        std::exception_ptr failure;
        try {
            // The sign-out finishes even when the button goes meanwhile (a resize rebuilds the footer).
            co_await engine::outlivingTheCaller(controller->signOut());
        } catch (...) {
            // The exception is kept so that the failure is handled after the try block, past the
            // point where the button is known to exist.
            failure = std::current_exception();
        }
        // Only reached while the button exists (the view's task scope).
        if (failure) {
            // A failed sign-out leaves the user on the current page: the co_return skips the move
            // to the login page.
            BuildContextExtensions::showErrorToast(*this, "Failed to sign out: " + vondi::errorText(failure));
            co_return;
        }
        goTo("/login");
    }

    // Does nothing when the button has no router around it.
    void goTo(const std::string& location) {
        if (auto router = engine::routerOf(*this)) router->go(location);
    }

    bool expanded_;
    // The user from the latest state that had a value; null until the first one arrives.
    vondi::UserPtr lastUser_;
    engine::Subscription menu_;
};

}  // namespace

Gtk::Widget* makeAccountMenuButton(const engine::Ref& ref, bool expanded) {
    return Gtk::manage(new AccountMenuButton(ref, expanded));
}

}  // namespace quillory
