/*
 * Builds the share dialog and runs its work as coroutines: loading the link state, copying a link,
 * switching access mode, sending an e-mail and committing. show() creates one shared state object,
 * dialogCard() fills it with raw widget pointers, and the buttons start flows that hold the same
 * state. After an await a flow must ask isOpen() before it touches a widget, since the dialog may
 * have closed meanwhile. Changes to the mode end in showMode(), which redraws what depends on it.
 * The result is completed through close() or by the overlay itself, and show() then marks the
 * state closed.
 */
#include "app/widgets/share/share_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/layout/anchored_popover.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/core/widgets/label_style.h"
#include "app/widgets/share/share_dialog_rules.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/scroll_bin.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/project_management/widgets/share_commit_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

using share_rules::modeStyle;

// There are just two modes, so the one to fall back to after a failed change can be computed
// instead of stored.
ShareLinkMode otherMode(ShareLinkMode mode) {
    return mode == ShareLinkMode::publicLink ? ShareLinkMode::restricted : ShareLinkMode::publicLink;
}

// The icon glyphs draw in their text colour.
void tintShareGlyph(Gtk::Widget& glyph, vondi::Argb color) {
    // The provider is attached to this glyph's own style context, so the "*" selector colours this
    // widget and no other. Doubled braces are fmt's escape for literal ones. Alpha is scaled from
    // 0-255 to 0-1: 128 gives 128 / 255.0, written as 0.502.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(fmt::format("* {{ color: rgba({},{},{},{:.3f}); }}", vondi::redOf(color), vondi::greenOf(color),
                                    vondi::blueOf(color), vondi::alphaOf(color) / 255.0));
    glyph.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Widget* shareIcon(const std::string& name, int size, vondi::Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    tintShareGlyph(*glyph, color);
    return glyph;
}


// The spinner starts hidden and opts out of show_all(), because the parents it is packed into are
// shown with show_all() and would otherwise reveal an idle spinner. showBusy() is what makes it
// visible.
Gtk::Spinner* shareSpinner(const char* name, int size) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(name);
    spinner->set_size_request(size, size);
    spinner->set_no_show_all(true);
    return spinner;
}

// Swaps a widget for its spinner and back. replaced may be null when nothing has to give way, as
// with the Done button. The spinner is stopped as well as hidden, so no animation runs while it is
// idle.
void showBusy(Gtk::Spinner* spinner, Gtk::Widget* replaced, bool on) {
    if (replaced) replaced->set_visible(!on);
    spinner->set_visible(on);
    if (on) {
        spinner->start();
    } else {
        spinner->stop();
    }
}

// What the dialog's flows share with its widgets; the flows outlive the widgets
// when the dialog closes mid-request, and then touch no widget.
struct ShareDialogWidgetState : std::enable_shared_from_this<ShareDialogWidgetState> {
    // Flows keep references into config across awaits. That holds because each has its own
    // shared_ptr to the state and config is not assigned again once show() has moved it in.
    ShareConfig config;
    // Goes from true to false once and is not set back; close(), the card's destructor and the end
    // of show() each clear it.
    bool open = true;
    // Empty while the card is being built, since showOverlayDialog() has not returned yet;
    // isOpen() therefore accepts a missing future as still open.
    std::optional<engine::Future<std::optional<bool>>> closed;
    std::function<void(std::optional<bool>)> complete;
    // Shared with the access view through ShareCommitScope: sendEmail() reloads it after a
    // restricted share and commitAndClose() commits it.
    std::shared_ptr<vondi::ShareCommitController> commitController = std::make_shared<vondi::ShareCommitController>();
    engine::Subscription firstFrame;

    ShareLinkMode linkMode = ShareLinkMode::restricted;
    // The link kept for the current mode, so a second copy needs no server call. It is cleared on
    // every mode change.
    std::optional<std::string> link;
    // Moves on whenever the link is cleared or replaced by a mode change or a load,
    // so a copy that started before never stores a link of another mode.
    int linkEpoch = 0;
    bool loadingLink = false;
    bool copying = false;
    bool sending = false;
    bool committing = false;
    // Mode changes run one after another in the order chosen.
    std::deque<ShareLinkMode> pendingModes;
    // The mode the queue will end in, set while changes are queued or running and empty otherwise.
    // chooseMode() compares with this rather than linkMode, which shows just the change now
    // running.
    std::optional<ShareLinkMode> lastChosen;
    bool changingMode = false;

    // These pointers do not own their widgets. The card's destructor resets card alone, so the
    // others may dangle afterwards and must be used behind an isOpen() check. Those of a section
    // that was not configured stay null.
    Gtk::Widget* card = nullptr;
    Gtk::Box* linkArea = nullptr;
    Gtk::Spinner* linkSpinner = nullptr;
    Gtk::Button* copy = nullptr;
    Gtk::Box* copyContent = nullptr;
    Gtk::Spinner* copySpinner = nullptr;
    Gtk::Label* emailTitle = nullptr;
    Gtk::Label* emailSubline = nullptr;
    Gtk::Entry* emailController = nullptr;
    Gtk::TextView* messageController = nullptr;
    Gtk::Button* send = nullptr;
    Gtk::Widget* sendIcon = nullptr;
    Gtk::Label* sendLabel = nullptr;
    Gtk::Spinner* sendSpinner = nullptr;
    Gtk::Button* done = nullptr;
    Gtk::Widget* doneLabel = nullptr;
    Gtk::Spinner* doneSpinner = nullptr;

    // Three things can end it: open was cleared, the card is not built or already destroyed, or
    // the overlay's future is done. The last one covers a dialog that was ended without close()
    // while its card still exists.
    bool isOpen() const { return open && card && !(closed && closed->isDone()); }

    // open is cleared before complete runs, so a second call, or one made from inside the
    // completion, returns at the first line and the result is delivered from here at most once.
    void close(std::optional<bool> result) {
        if (!open) return;
        open = false;
        if (complete) complete(result);
    }

    // Reads the theme from the card, so card must be set. Callers reach this through code that
    // runs while the dialog is open.
    vondi::Argb accent(ShareLinkMode mode) const {
        const auto& theme = vondi::appThemeOf(*card);
        return modeStyle(mode).primaryAccent ? theme.colorScheme.primary : vondi::semanticColors(theme).warning;
    }

    void setLoading(bool on);
    void setCopying(bool on);
    void setSending(bool on);
    void setCommitting(bool on);
    // Puts the link card, the copy button and the e-mail texts in line with the mode.
    void showMode();
    void rebuildLinkCard();
    void rebuildCopyButton();
};

// The dialog's card: tells the flows its widgets are gone.
class ShareDialogCard : public vondi::CardSurface {
public:
    explicit ShareDialogCard(std::shared_ptr<ShareDialogWidgetState> state) : state_(std::move(state)) {}
    // Covers each way the widget can go, including the destruction of its parent. It does not
    // complete the result; it only makes isOpen() false so that flows waiting on a server leave
    // the widgets alone.
    ~ShareDialogCard() override {
        state_->open = false;
        state_->card = nullptr;
    }

private:
    std::shared_ptr<ShareDialogWidgetState> state_;
};

// The flag is stored even without a link section; the null check then skips the drawing. The null
// check does not detect a closed dialog, so the caller has to check isOpen() first. The same holds
// for the setters below.
void ShareDialogWidgetState::setLoading(bool on) {
    loadingLink = on;
    if (!linkArea) return;
    rebuildLinkCard();
}

// The button is disabled for the whole copy and its content redrawn, since the spinner takes the
// place of the mode's icon.
void ShareDialogWidgetState::setCopying(bool on) {
    copying = on;
    if (!copy) return;
    copy->set_sensitive(!on);
    rebuildCopyButton();
}

void ShareDialogWidgetState::setSending(bool on) {
    sending = on;
    if (!send) return;
    send->set_sensitive(!on);
    showBusy(sendSpinner, sendIcon, on);
}

// Needs no null check on done, because dialogCard() builds that button for every configuration.
void ShareDialogWidgetState::setCommitting(bool on) {
    committing = on;
    done->set_sensitive(!on);
    showBusy(doneSpinner, nullptr, on);
}

// Safe to call after closing: it returns before touching a widget. The e-mail widgets are created
// together, so testing emailTitle stands for all of them.
void ShareDialogWidgetState::showMode() {
    if (!isOpen()) return;
    if (linkArea) rebuildLinkCard();
    if (copy) rebuildCopyButton();
    if (emailTitle) {
        const auto texts = share_rules::emailTexts(linkMode);
        emailTitle->set_text(texts.title);
        emailSubline->set_text(texts.subline);
        emailSubline->set_tooltip_text(texts.sublineTooltip);
        sendLabel->set_text(texts.button);
    }
}

// Declared ahead of its definition because the menu entries in modeMenu() start it.
engine::Future<void> chooseMode(std::shared_ptr<ShareDialogWidgetState> state, ShareLinkMode chosen);

// Built anew for each opening, so the bold label and the check mark follow linkMode at that
// moment.
Gtk::Widget* modeMenu(const std::shared_ptr<ShareDialogWidgetState>& state) {
    const auto& theme = vondi::appThemeOf(*state->card);
    const auto& scheme = theme.colorScheme;
    auto* panel = Gtk::manage(new vondi::CardSurface());
    panel->set_name("share-dialog-mode-menu");
    panel->set_spacing(2);
    panel->setDecoration(vondi::dec(theme)->cardElevated(), vondi::EdgeInsets::all(6));
    for (ShareLinkMode mode : {ShareLinkMode::restricted, ShareLinkMode::publicLink}) {
        const auto style = modeStyle(mode);
        const bool current = mode == state->linkMode;
        auto* entry = Gtk::manage(new Gtk::Button());
        entry->set_name(mode == ShareLinkMode::publicLink ? "share-dialog-mode-public" : "share-dialog-mode-restricted");
        entry->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        row->pack_start(*shareIcon(style.icon, 20, state->accent(mode)), false, false);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        column->pack_start(*styledTextLabel(style.label, "share-dialog-mode-label", 14,
                                       current ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, scheme.onSurface),
                           false, false);
        column->pack_start(*styledTextLabel(style.menuLine, "share-dialog-mode-line", 12, PANGO_WEIGHT_NORMAL,
                                       scheme.onSurfaceVariant),
                           false, false);
        row->pack_start(*column, true, true);
        if (current) {
            auto* check = shareIcon("check", 18, scheme.primary);
            check->set_name("share-dialog-mode-check");
            row->pack_end(*check, false, false);
        }
        entry->add(*row);
        // The menu is closed before the choice runs, because choosing restricted may bring up a
        // confirmation over the dialog.
        entry->signal_clicked().connect([state, mode, entry] {
            closeAnchoredPopover(*entry);
            engine::unawaited(chooseMode(state, mode));
        });
        panel->pack_start(*entry, false, false);
    }
    panel->set_size_request(260, -1);
    panel->show_all();
    return panel;
}

void ShareDialogWidgetState::rebuildLinkCard() {
    // The spinner is kept across rebuilds and everything else is replaced. Old children are
    // destroyed on idle because a rebuild can stem from the mode menu, which is anchored to the
    // Change button inside the very card being replaced.
    for (auto* child : linkArea->get_children()) {
        if (child != linkSpinner) engine::ui::destroyOnIdle(*child);
    }
    // While loading, the spinner stands alone. With no card there is no Change button either, so
    // the mode cannot be switched until the load has ended.
    if (loadingLink) {
        showBusy(linkSpinner, nullptr, true);
        return;
    }
    showBusy(linkSpinner, nullptr, false);
    const auto& theme = vondi::appThemeOf(*card);
    const auto& section = *config.link;
    const auto style = modeStyle(linkMode);
    const vondi::Argb color = accent(linkMode);
    auto* linkCard = Gtk::manage(new vondi::CardSurface());
    linkCard->set_name("share-dialog-link-card");
    linkCard->set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    linkCard->set_spacing(12);
    linkCard->setDecoration(vondi::dec(theme)->tintedSurface(color, {.fillAlpha = 0.08, .borderAlpha = 0.3,
                                                                      .radius = vondi::AppShape::mdBorder}),
                            vondi::EdgeInsets::all(12));
    auto* badge = Gtk::manage(new vondi::CardSurface());
    badge->set_name("share-dialog-link-badge");
    badge->setDecoration(vondi::dec(theme)->coloredCircle(color, 0.12), vondi::EdgeInsets{});
    badge->set_size_request(36, 36);
    badge->set_valign(Gtk::ALIGN_START);
    auto* glyph = shareIcon(style.icon, 18, color);
    glyph->set_name("share-dialog-link-icon");
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    glyph->set_vexpand(true);
    badge->pack_start(*glyph, true, true);
    linkCard->pack_start(*badge, false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->pack_start(*styledTextLabel(style.label, "share-dialog-link-mode",
                                   theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD, color),
                       false, false);
    auto* description = styledTextLabel(
        linkMode == ShareLinkMode::publicLink ? section.publicDescription : section.restrictedDescription,
        "share-dialog-link-description", theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
        theme.colorScheme.onSurfaceVariant);
    description->set_line_wrap(true);
    column->pack_start(*description, false, false);
    linkCard->pack_start(*column, true, true);
    if (section.canChangeMode) {
        auto* change = Gtk::manage(new Gtk::Button("Change"));
        change->set_name("share-dialog-change");
        change->set_tooltip_text("Change who can open this");
        change->set_relief(Gtk::RELIEF_NONE);
        change->set_valign(Gtk::ALIGN_CENTER);
        // A member function has only this at hand, while modeMenu() needs a shared_ptr. The weak
        // handle is locked at click time and gives one, provided the state is still alive; show()
        // creates the state with make_shared, which makes this work.
        change->signal_clicked().connect([weak = weak_from_this(), change] {
            if (auto state = weak.lock(); state && state->isOpen()) {
                engine::unawaited(showAnchoredPopover(*change, modeMenu(state)));
            }
        });
        linkCard->pack_end(*change, false, false);
    }
    linkArea->pack_start(*linkCard, false, false);
    linkCard->show_all();
}

// Runs on a mode change and at both ends of a copy. Icon, label and colour come from the current
// mode, and copyButtonShown() decides whether the button appears at all.
void ShareDialogWidgetState::rebuildCopyButton() {
    const bool shown = share_rules::copyButtonShown(config.link ? &*config.link : nullptr, linkMode);
    copy->set_visible(shown);
    for (auto* child : copyContent->get_children()) {
        if (child != copySpinner) engine::ui::destroyOnIdle(*child);
    }
    const auto style = modeStyle(linkMode);
    const vondi::Argb color = accent(linkMode);
    if (!copying) {
        auto* icon = shareIcon(style.icon, 18, color);
        icon->set_name("share-dialog-copy-icon");
        copyContent->pack_start(*icon, false, false);
        // pack_start() appends behind the spinner that stays in the box, so the new icon is moved
        // to the front and ends up left of the label.
        copyContent->reorder_child(*icon, 0);
    }
    showBusy(copySpinner, nullptr, copying);
    auto* label = styledTextLabel(style.copyLabel, "share-dialog-copy-label", 14, PANGO_WEIGHT_MEDIUM, color);
    copyContent->pack_start(*label, false, false);
    copyContent->show_all();
    if (!copying) copySpinner->hide();
}

// Started after the first paint, and only if a loader was configured. Mode and link are fetched
// one after the other, so if the link fails to load, the mode already loaded is kept. A failure is
// logged without a toast and the dialog goes on with what it has.
engine::Future<void> loadInitialLinkState(std::shared_ptr<ShareDialogWidgetState> state) {
    const ShareLinkSection& section = *state->config.link;
    state->setLoading(true);
    try {
        if (section.loadMode) {
            const ShareLinkMode mode = co_await section.loadMode();
            if (!state->isOpen()) co_return;
            state->linkMode = mode;
            // A copy started during the load took the old number, so the link it fetches is not
            // stored under the mode just loaded.
            ++state->linkEpoch;
        }
        if (section.loadPublicLink) {
            const auto link = co_await section.loadPublicLink();
            if (!state->isOpen()) co_return;
            // An empty string counts as no link, which leaves the next copy to ask for one.
            if (link && !link->empty()) {
                state->link = link;
                ++state->linkEpoch;
            }
        }
    } catch (...) {
        vondi::logWarning("ShareDialog loadInitialLinkState failed: " + vondi::errorText(std::current_exception()));
    }
    if (!state->isOpen()) co_return;
    // The flag is set directly rather than with setLoading(false), because showMode() rebuilds the
    // link card anyway and it would be built twice.
    state->loadingLink = false;
    state->showMode();
}

// Uses the stored link if there is one, otherwise creates one for the current mode, then puts it
// on the clipboard. The copying flag turns away a second call while the first is waiting.
engine::Future<void> copyLink(std::shared_ptr<ShareDialogWidgetState> state) {
    if (state->copying || !state->config.link) co_return;
    const ShareLinkSection& section = *state->config.link;
    state->setCopying(true);
    // Mode, epoch and link are taken before the first await, so the link requested and the toast
    // shown belong to the mode the user saw when clicking, even if it changes meanwhile.
    const ShareLinkMode mode = state->linkMode;
    const int epoch = state->linkEpoch;
    std::optional<std::string> link = state->link;
    // Kept so that failure, missing link and success are all reported in one place, after a single
    // isOpen() check.
    std::exception_ptr failure;
    try {
        if (!link) {
            if (mode == ShareLinkMode::publicLink && section.createPublicLink) {
                link = co_await section.createPublicLink();
            } else if (mode == ShareLinkMode::restricted && section.createRestrictedLink) {
                link = co_await section.createRestrictedLink();
            }
            // Example: the copy starts at epoch 3 and a mode change raises it to 4 before the link
            // arrives. 4 differs from 3, so the link is still copied to the clipboard but not
            // stored.
            if (!state->isOpen()) co_return;
            // A mode change meanwhile cleared the link: this one belongs to the mode left.
            if (link && !link->empty() && state->linkEpoch == epoch) state->link = link;
        }
        if (link && !link->empty()) co_await copyToClipboard(*link);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!state->isOpen()) co_return;
    if (failure) {
        const std::string text = vondi::errorText(failure);
        vondi::logError("ShareDialog copy link failed: " + text);
        BuildContextExtensions::showErrorToast(*state->card, "Failed to copy link: " + text);
    } else if (!link || link->empty()) {
        BuildContextExtensions::showErrorToast(*state->card, "Link is not available");
    } else {
        BuildContextExtensions::showSuccessToast(*state->card, modeStyle(mode).copiedText);
    }
    state->setCopying(false);
}

// One mode change; its server calls finish even when the dialog has closed.
engine::Future<void> changeMode(std::shared_ptr<ShareDialogWidgetState> state, ShareLinkMode chosen) {
    const ShareLinkSection& section = *state->config.link;
    // The new mode is shown before the server has answered; the catch block below takes it back if
    // the call fails. Clearing the link keeps one made for the old mode from being copied under
    // the new.
    state->linkMode = chosen;
    state->link.reset();
    ++state->linkEpoch;
    state->showMode();
    try {
        if (chosen == ShareLinkMode::publicLink) {
            // Thrown into this function's own catch block, so a missing callback gets the same
            // fallback and toast as a failed server call.
            if (!section.createPublicLink) throw std::runtime_error("Public links are not available here");
            const auto created = co_await section.createPublicLink();
            if (!state->isOpen()) co_return;
            if (created && !created->empty()) state->link = created;
            state->showMode();
            BuildContextExtensions::showSuccessToast(*state->card, "Public link created");
        } else if (section.revokePublicLink) {
            co_await section.revokePublicLink();
            if (!state->isOpen()) co_return;
            BuildContextExtensions::showInfoToast(*state->card, "Public link revoked");
        }
    } catch (...) {
        const std::string text = vondi::errorText(std::current_exception());
        vondi::logError("ShareDialog link mode change failed: " + text);
        if (!state->isOpen()) co_return;
        state->linkMode = otherMode(chosen);
        state->link.reset();
        // Raised a second time so that a copy begun while the failed mode was showing cannot store
        // its link under the restored one. The earlier link is not brought back; the next copy
        // requests it again.
        ++state->linkEpoch;
        state->showMode();
        BuildContextExtensions::showErrorToast(*state->card, "Failed to update link: " + text);
    }
}

// One instance runs at a time, since chooseMode() starts it only while changingMode is false.
// Choices added during an await are picked up by the same loop. It does not check isOpen(), so
// choices already queued still reach the server after the dialog closes.
engine::Future<void> runModeChanges(std::shared_ptr<ShareDialogWidgetState> state) {
    state->changingMode = true;
    while (!state->pendingModes.empty()) {
        const ShareLinkMode next = state->pendingModes.front();
        state->pendingModes.pop_front();
        co_await changeMode(state, next);
    }
    state->changingMode = false;
    // With the queue empty, later choices are compared with linkMode again, which may have been
    // set back by a failure.
    state->lastChosen.reset();
}

// Example from restricted: choosing public queues it and starts the run. Choosing public again
// equals lastChosen and is dropped. Choosing restricted while the public call is pending differs,
// so it is queued and runs next.
engine::Future<void> chooseMode(std::shared_ptr<ShareDialogWidgetState> state, ShareLinkMode chosen) {
    if (!state->config.link || !state->isOpen()) co_return;
    // Against the mode the queued changes end in, so a choice is never run twice.
    if (chosen == state->lastChosen.value_or(state->linkMode)) co_return;
    // Asks only when a link is held, as that is when somebody may lose access through it.
    if (chosen == ShareLinkMode::restricted && state->link) {
        const bool remove = co_await vondi::showOverlayConfirmation(
            *state->card, {.title = "Remove public link?",
                           .message = "Anyone with the current public link will lose access. This cannot be undone.",
                           .icon = "link_off",
                           .confirmLabel = "Remove link",
                           .filled = false,
                           .destructive = true});
        if (!remove || !state->isOpen()) co_return;
        // Checked again because other choices may have been queued while the confirmation was
        // open.
        if (chosen == state->lastChosen.value_or(state->linkMode)) co_return;
    }
    state->pendingModes.push_back(chosen);
    state->lastChosen = chosen;
    if (!state->changingMode) co_await runModeChanges(state);
}

// Sends one share at a time. Both fields are cleared only after success, so a failed send leaves
// the text in place for another try.
engine::Future<void> sendEmail(std::shared_ptr<ShareDialogWidgetState> state) {
    if (state->sending || !state->config.email || !state->emailController) co_return;
    const std::string recipient(vondi::trimAsciiWhitespace(state->emailController->get_text().raw()));
    if (!share_rules::recipientAccepted(recipient)) {
        BuildContextExtensions::showErrorToast(*state->card, "Enter a valid email address");
        co_return;
    }
    const std::string message(vondi::trimAsciiWhitespace(state->messageController->get_buffer()->get_text().raw()));
    // Fixed before the await, so the success text and the member reload match the mode that was
    // sent even if the user switches it meanwhile.
    const ShareLinkMode mode = state->linkMode;
    state->setSending(true);
    std::exception_ptr failure;
    try {
        co_await state->config.email->send(recipient, message, mode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged before the isOpen() check, so a failure is recorded even if the dialog has closed
        // by then.
        vondi::logError("ShareDialog send email failed: " + vondi::errorText(failure));
        if (!state->isOpen()) co_return;
        BuildContextExtensions::showErrorToast(*state->card, "Failed to send email");
        state->setSending(false);
        co_return;
    }
    if (!state->isOpen()) co_return;
    state->emailController->set_text("");
    state->messageController->get_buffer()->set_text("");
    // Only a restricted share is followed by a reload of the members. The send button stays
    // disabled until that has finished too.
    if (mode == ShareLinkMode::restricted) {
        // The e-mail went out: a list that fails to refresh is no failed send.
        try {
            co_await state->commitController->reload();
        } catch (...) {
            vondi::logWarning("ShareDialog member reload failed: " + vondi::errorText(std::current_exception()));
        }
        if (!state->isOpen()) co_return;
        BuildContextExtensions::showSuccessToast(*state->card, "Access granted and email sent to " + recipient);
    } else {
        BuildContextExtensions::showSuccessToast(*state->card, "Email sent");
    }
    state->setSending(false);
}

// Saves the pending changes and closes with true only if commit() reports success. On false the
// dialog stays open and Done becomes usable again.
engine::Future<void> commitAndClose(std::shared_ptr<ShareDialogWidgetState> state) {
    if (state->committing || !state->isOpen()) co_return;
    state->setCommitting(true);
    bool committed = false;
    try {
        committed = co_await state->commitController->commit();
    } catch (...) {
        // The failure goes on to the uncaught-error hook; the dialog stays open.
        if (state->isOpen()) state->setCommitting(false);
        throw;
    }
    if (!state->isOpen()) co_return;
    state->setCommitting(false);
    if (committed) state->close(true);
}

Gtk::Widget* divider() {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    line->set_name("share-dialog-divider");
    line->set_margin_top(4);
    line->set_margin_bottom(4);
    return line;
}

// Height of the window less a margin above and below, or nothing if there is no real toplevel. GTK
// reports a height of 1 before the first allocation, so values up to 1 count as unknown and the
// callers use their default limits.
std::optional<double> availableHeight(Gtk::Widget& context) {
    const auto* top = context.get_toplevel();
    const int height = top && top->get_is_toplevel() ? top->get_allocated_height() : 0;
    if (height <= 1) return std::nullopt;
    return double(height - 2 * ShareDialog::kMargin);
}

Gtk::Widget* emailSection(const std::shared_ptr<ShareDialogWidgetState>& state, const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    const auto texts = share_rules::emailTexts(state->linkMode);
    auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    section->set_name("share-dialog-email");
    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    state->emailTitle = styledTextLabel(texts.title, "share-dialog-email-title",
                                   theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
    heading->pack_start(*state->emailTitle, false, false);
    state->emailSubline = styledTextLabel(texts.subline, "share-dialog-email-subline", 12, PANGO_WEIGHT_NORMAL,
                                     scheme.onSurfaceVariant);
    state->emailSubline->set_tooltip_text(texts.sublineTooltip);
    heading->pack_end(*state->emailSubline, false, false);
    section->pack_start(*heading, false, false);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    state->emailController = Gtk::manage(new Gtk::Entry());
    state->emailController->set_name("share-dialog-email-recipient");
    state->emailController->set_placeholder_text("Recipient email");
    state->emailController->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    state->emailController->set_size_request(-1, 48);
    row->pack_start(*state->emailController, true, true);
    state->send = Gtk::manage(new Gtk::Button());
    state->send->set_name("share-dialog-email-send");
    state->send->get_style_context()->add_class("suggested-action");
    state->send->set_size_request(-1, 48);
    auto* sendContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    state->sendIcon = Gtk::manage(Glib::wrap(vondi::materialIcon("send", 18)));
    // The icon's visibility belongs to showBusy(). It opts out of show_all(), which would
    // otherwise bring it back beside the spinner, and so has to be shown once by hand.
    state->sendIcon->set_no_show_all(true);
    state->sendIcon->show();
    state->sendSpinner = shareSpinner("share-dialog-email-progress", 16);
    state->sendLabel = Gtk::manage(new Gtk::Label(texts.button));
    state->sendLabel->set_name("share-dialog-email-send-label");
    sendContent->pack_start(*state->sendIcon, false, false);
    sendContent->pack_start(*state->sendSpinner, false, false);
    sendContent->pack_start(*state->sendLabel, false, false);
    state->send->add(*sendContent);
    state->send->signal_clicked().connect([state] { engine::unawaited(sendEmail(state)); });
    row->pack_start(*state->send, false, false);
    section->pack_start(*row, false, false);

    state->messageController = Gtk::manage(new Gtk::TextView());
    state->messageController->set_name("share-dialog-email-message-field");
    state->messageController->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab then moves the focus on to the next widget instead of putting a tab character into the
    // message.
    state->messageController->set_accepts_tab(false);
    auto* messageBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    messageBox->set_name("share-dialog-email-message");
    messageBox->pack_start(*styledTextLabel("Message", "share-dialog-email-message-label", 12, PANGO_WEIGHT_NORMAL,
                                       scheme.onSurfaceVariant),
                           false, false);
    auto* lines = Gtk::manage(new Gtk::ScrolledWindow());
    lines->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    lines->set_shadow_type(Gtk::SHADOW_IN);
    // Two lines at first, growing to three before it scrolls.
    lines->set_min_content_height(44);
    lines->set_max_content_height(64);
    // Without this the scrolled window would stay at its minimum height and not grow with the
    // text.
    lines->set_propagate_natural_height(true);
    lines->add(*state->messageController);
    messageBox->pack_start(*lines, false, false);
    // Keeps the card's show_all() from revealing the message box. reveal() must lift this flag
    // first, since show_all() skips a widget that has it set.
    messageBox->set_no_show_all(true);
    auto* addMessage = Gtk::manage(new Gtk::Button("Add a message"));
    addMessage->set_name("share-dialog-email-add-message");
    addMessage->set_relief(Gtk::RELIEF_NONE);
    addMessage->set_halign(Gtk::ALIGN_START);
    addMessage->set_no_show_all(true);
    const bool showMessage = state->messageController->get_buffer()->size() > 0;
    auto reveal = [state, messageBox, addMessage] {
        addMessage->hide();
        messageBox->set_no_show_all(false);
        messageBox->show_all();
        state->messageController->grab_focus();
    };
    addMessage->signal_clicked().connect(reveal);
    section->pack_start(*addMessage, false, false);
    section->pack_start(*messageBox, false, false);
    if (showMessage) {
        messageBox->set_no_show_all(false);
    } else {
        addMessage->show();
    }
    // Enter in the recipient field does not send. It moves on to the message if that is visible,
    // otherwise to the send button.
    state->emailController->signal_activate().connect([state, messageBox] {
        if (messageBox->get_visible()) {
            state->messageController->grab_focus();
        } else {
            state->send->grab_focus();
        }
    });
    return section;
}

Gtk::Widget* dialogCard(Gtk::Widget& context, const std::shared_ptr<ShareDialogWidgetState>& state) {
    const auto& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    const ShareConfig& config = state->config;
    auto* card = Gtk::manage(new ShareDialogCard(state));
    // Must be set before showMode() runs at the end of this function: without a card isOpen() is
    // false and the link card would not be drawn.
    state->card = card;
    card->set_name("share-dialog");
    card->set_spacing(16);
    card->setDecoration(vondi::dec(theme)->cardElevated(), vondi::EdgeInsets::all(24));
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    for (auto side : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                      &Gtk::Widget::set_margin_end}) {
        (card->*side)(ShareDialog::kMargin);
    }
    const double availableWidth = BuildContextExtensions::screenWidth(context) - 2 * ShareDialog::kMargin;
    // The width is what the margins leave, held between 240 and kMaxWidth; with 200 left the card
    // still asks for 240. The height of -1 leaves that to the content.
    card->set_size_request(static_cast<int>(std::clamp(availableWidth, 240.0, double(ShareDialog::kMaxWidth))), -1);
    const auto height = availableHeight(context);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = styledTextLabel("Share \"" + config.title + "\"", "share-dialog-title",
                             theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL, scheme.onSurface);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_single_line_mode(true);
    // Together with ellipsizing this brings the label's natural width down to about one character,
    // so a long title cannot widen the card. Being packed to expand, it still gets the free width
    // of the header.
    title->set_max_width_chars(1);
    header->pack_start(*title, true, true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("share-dialog-close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->get_accessible()->set_name("Close");
    close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
    close->set_valign(Gtk::ALIGN_CENTER);
    close->signal_clicked().connect([state] { state->close(std::nullopt); });
    header->pack_end(*close, false, false);
    card->pack_start(*header, false, false);

    auto* body = Gtk::manage(new Gtk::ScrolledWindow());
    body->set_name("share-dialog-body");
    body->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    body->set_propagate_natural_height(true);
    // The frame is at most 720 high; the header, the footer and the padding take about 170 of it.
    const double frame = std::min(double(ShareDialog::kMaxHeight), height.value_or(ShareDialog::kMaxHeight));
    // With 600 available the body may take 600 - 170 = 430. From 290 downwards the floor of 120
    // applies, so the sections stay reachable by scrolling in a very low window.
    body->set_max_content_height(std::max(120, static_cast<int>(frame) - 170));
    auto* sections = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    sections->set_name("share-dialog-sections");
    // Has to come before the access builder is called below, because the view looks up the commit
    // controller from the sections box it is given.
    vondi::ShareCommitScope::provide(*sections, state->commitController);
    engine::ui::addScrolling(*body, *sections);
    bool first = true;
    // Puts a divider before each section but the first, whichever that is: with link and e-mail
    // alone there is one divider, between the two.
    auto startSection = [&] {
        if (!first) sections->pack_start(*divider(), false, false);
        first = false;
    };
    if (config.access && config.access->builder) {
        startSection();
        auto* access = Gtk::manage(new Gtk::ScrolledWindow());
        access->set_name("share-dialog-access");
        // A view wider than the dialog scrolls rather than pushing the frame past its margin.
        access->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        access->set_propagate_natural_height(true);
        access->set_max_content_height(share_rules::accessHeightCap(height));
        sections->pack_start(*access, false, false);
        // The builder may return null, in which case the area stays empty.
        if (auto* view = config.access->builder(*sections)) engine::ui::addScrolling(*access, *view);
    }
    if (config.link) {
        startSection();
        // Holds just the spinner for now; the link card is added by showMode() once the whole card
        // is put together.
        state->linkArea = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        state->linkArea->set_name("share-dialog-link");
        state->linkSpinner = shareSpinner("share-dialog-link-progress", 20);
        state->linkSpinner->set_halign(Gtk::ALIGN_CENTER);
        state->linkSpinner->set_margin_top(12);
        state->linkSpinner->set_margin_bottom(12);
        state->linkArea->pack_start(*state->linkSpinner, false, false);
        sections->pack_start(*state->linkArea, false, false);
    }
    if (config.email) {
        startSection();
        sections->pack_start(*emailSection(state, theme), false, false);
    }
    card->pack_start(*body, true, true);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (config.link) {
        state->copy = Gtk::manage(new Gtk::Button());
        state->copy->set_name("share-dialog-copy");
        state->copy->get_style_context()->add_class("outlined");
        // Not every mode has to offer copying, so show_all() must not reveal the button; its
        // visibility comes from copyButtonShown().
        state->copy->set_no_show_all(true);
        state->copyContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        state->copySpinner = shareSpinner("share-dialog-copy-progress", 14);
        state->copyContent->pack_start(*state->copySpinner, false, false);
        state->copy->add(*state->copyContent);
        state->copy->signal_clicked().connect([state] { engine::unawaited(copyLink(state)); });
        footer->pack_start(*state->copy, false, false);
    }
    state->done = Gtk::manage(new Gtk::Button());
    state->done->set_name("share-dialog-done");
    state->done->get_style_context()->add_class("suggested-action");
    auto* doneContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    state->doneSpinner = shareSpinner("share-dialog-done-progress", 16);
    doneContent->pack_start(*state->doneSpinner, false, false);
    doneContent->pack_start(*Gtk::manage(new Gtk::Label("Done")), false, false);
    state->done->add(*doneContent);
    state->done->signal_clicked().connect([state] { engine::unawaited(commitAndClose(state)); });
    footer->pack_end(*state->done, false, false);
    card->pack_start(*footer, false, false);
    card->show_all();
    state->showMode();
    if (state->copy) state->copy->set_visible(share_rules::copyButtonShown(&*config.link, state->linkMode));
    return card;
}

}  // namespace

engine::Future<void> ShareDialog::show(Gtk::Widget& context, ShareConfig config) {
    auto state = std::make_shared<ShareDialogWidgetState>();
    // Mode and loads are read before config is moved from on the lines below.
    state->linkMode = config.link ? config.link->initialMode : ShareLinkMode::restricted;
    const bool loads = config.link && (config.link->loadMode || config.link->loadPublicLink);
    state->config = std::move(config);
    // Set before the card is built so the link card starts with the spinner rather than a flash of the old mode.
    state->loadingLink = loads;
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) {
            // Stored before the card is built, so its buttons find a working close().
            state->complete = std::move(complete);
            return dialogCard(context, state);
        },
        {.name = "share-dialog-frame"});
    state->closed = closed;
    // isOpen() needs the card, so loading is scheduled only if the builder has run and the dialog
    // has not ended already. Waiting for the first paint lets the dialog appear before the
    // requests start.
    if (loads && state->isOpen()) {
        state->firstFrame = engine::ui::afterNextPaint(state->card->gobj(), [state] {
            if (state->isOpen()) engine::unawaited(loadInitialLinkState(state));
        });
    }
    co_await closed;
    // Needed for endings that did not pass through close(): flows still waiting now see the dialog
    // as closed, even if its card has not been destroyed yet. The result itself is not passed on
    // to the caller.
    state->open = false;
    state->firstFrame = {};
}


}  // namespace quillory
