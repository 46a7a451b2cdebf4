#include "app/widgets/share/share_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/core/widgets/label_style.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace quillory {

namespace {

constexpr const char* kCopiedText = "Public link copied — anyone who gets it can open this";

// What the dialog's copy flow shares with its widgets; the widgets go when the dialog closes.
struct ShareDialogState {
    Gtk::Widget* context = nullptr;
    ShareLinkSection::LinkLoader createPublicLink;
    bool open = true;
    bool copying = false;
    // Fetched once; later copies reuse it.
    std::optional<std::string> link;
    Gtk::Button* copy = nullptr;
    Gtk::Widget* copyIcon = nullptr;
    Gtk::Spinner* copySpinner = nullptr;

    void showCopying(bool on) {
        copying = on;
        copy->set_sensitive(!on);
        copyIcon->set_visible(!on);
        copySpinner->set_visible(on);
        if (on) {
            copySpinner->start();
        } else {
            copySpinner->stop();
        }
    }
};

// The dialog's card: tells the flow its widgets are gone.
class ShareDialogCard : public vondi::CardSurface {
public:
    explicit ShareDialogCard(std::shared_ptr<ShareDialogState> state) : state_(std::move(state)) {}
    ~ShareDialogCard() override { state_->open = false; }

private:
    std::shared_ptr<ShareDialogState> state_;
};

engine::Future<void> copyPublicLink(std::shared_ptr<ShareDialogState> state) {
    if (state->copying) co_return;
    state->showCopying(true);
    std::exception_ptr failure;
    std::optional<std::string> link = state->link;
    try {
        if (!link && state->createPublicLink) link = co_await state->createPublicLink();
        if (link && !link->empty()) {
            state->link = link;
            if (state->open) co_await copyToClipboard(*link);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed dialog took its opener's toasts with it.
    if (!state->open) co_return;
    state->showCopying(false);
    if (failure) {
        const std::string text = vondi::errorText(failure);
        vondi::logError("ShareDialog copy link failed: " + text);
        BuildContextExtensions::showErrorToast(*state->context, "Failed to copy link: " + text);
    } else if (!link || link->empty()) {
        BuildContextExtensions::showErrorToast(*state->context, "Link is not available");
    } else {
        BuildContextExtensions::showSuccessToast(*state->context, kCopiedText);
    }
}

// The icon glyphs draw in their text colour.
void tintShareGlyph(Gtk::Widget& glyph, vondi::Argb color) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(fmt::format("* {{ color: rgba({},{},{},{:.3f}); }}", vondi::redOf(color), vondi::greenOf(color),
                                    vondi::blueOf(color), vondi::alphaOf(color) / 255.0));
    glyph.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* shareLabel(const std::string& text, const char* name, double size, int weight, vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    setLabelStyle(*label, size, weight, color);
    return label;
}

Gtk::Widget* linkCard(const vondi::AppThemeData& theme, const ShareLinkSection& section) {
    // Public sharing wears the warm accent.
    const vondi::Argb accent = vondi::semanticColors(theme).warning;
    auto* card = Gtk::manage(new vondi::CardSurface());
    card->set_name("share-dialog-link-card");
    card->set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    card->set_spacing(12);
    card->setDecoration(vondi::dec(theme)->tintedSurface(accent, {.fillAlpha = 0.08, .borderAlpha = 0.3,
                                                                  .radius = vondi::AppShape::mdBorder}),
                        vondi::EdgeInsets::all(12));
    auto* badge = Gtk::manage(new vondi::CardSurface());
    badge->set_name("share-dialog-link-badge");
    badge->setDecoration(vondi::dec(theme)->tintedSurface(accent, {.fillAlpha = 0.12,
                                                                   .radius = vondi::AppShape::lgBorder}),
                         vondi::EdgeInsets{});
    badge->set_size_request(32, 32);
    badge->set_valign(Gtk::ALIGN_START);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("public", 18)));
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    glyph->set_vexpand(true);
    tintShareGlyph(*glyph, accent);
    badge->pack_start(*glyph, true, true);
    card->pack_start(*badge, false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->pack_start(*shareLabel("Anyone with the link", "share-dialog-link-mode",
                                  theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD,
                                  theme.colorScheme.onSurface),
                       false, false);
    auto* description = shareLabel(section.publicDescription, "share-dialog-link-description",
                                  theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                  theme.colorScheme.onSurfaceVariant);
    description->set_line_wrap(true);
    column->pack_start(*description, false, false);
    card->pack_start(*column, true, true);
    return card;
}

Gtk::Widget* dialogCard(Gtk::Widget& context, const ShareConfig& config, const std::shared_ptr<ShareDialogState>& state,
                        const std::function<void(std::optional<bool>)>& complete) {
    const auto& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    auto* card = Gtk::manage(new ShareDialogCard(state));
    card->set_name("share-dialog");
    card->set_spacing(16);
    card->setDecoration(vondi::dec(theme)->cardElevated(), vondi::EdgeInsets::all(24));
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    for (auto side : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                      &Gtk::Widget::set_margin_end}) {
        (card->*side)(ShareDialog::kMargin);
    }
    const double available = BuildContextExtensions::screenWidth(context) - 2 * ShareDialog::kMargin;
    card->set_size_request(static_cast<int>(std::clamp(available, 240.0, double(ShareDialog::kMaxWidth))), -1);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = shareLabel("Share \"" + config.title + "\"", "share-dialog-title",
                            theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL, scheme.onSurface);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_single_line_mode(true);
    title->set_max_width_chars(1);
    header->pack_start(*title, true, true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("share-dialog-close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->get_accessible()->set_name("Close");
    close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
    close->set_valign(Gtk::ALIGN_CENTER);
    close->signal_clicked().connect([complete] { complete(std::nullopt); });
    header->pack_end(*close, false, false);
    card->pack_start(*header, false, false);

    if (config.link) card->pack_start(*linkCard(theme, *config.link), false, false);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (config.link) {
        auto* copy = Gtk::manage(new Gtk::Button());
        copy->set_name("share-dialog-copy");
        copy->get_style_context()->add_class("outlined");
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("link", 18)));
        icon->set_no_show_all(true);
        icon->show();
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("share-dialog-copy-progress");
        spinner->set_size_request(14, 14);
        spinner->set_no_show_all(true);
        content->pack_start(*icon, false, false);
        content->pack_start(*spinner, false, false);
        content->pack_start(*Gtk::manage(new Gtk::Label("Copy public link")), false, false);
        copy->add(*content);
        state->copy = copy;
        state->copyIcon = icon;
        state->copySpinner = spinner;
        copy->signal_clicked().connect([state] { engine::unawaited(copyPublicLink(state)); });
        footer->pack_start(*copy, false, false);
    }
    auto* done = Gtk::manage(new Gtk::Button("Done"));
    done->set_name("share-dialog-done");
    done->get_style_context()->add_class("suggested-action");
    done->signal_clicked().connect([complete] { complete(true); });
    footer->pack_end(*done, false, false);
    card->pack_start(*footer, false, false);
    card->show_all();
    return card;
}

}  // namespace

engine::Future<void> ShareDialog::show(Gtk::Widget& context, ShareConfig config) {
    auto state = std::make_shared<ShareDialogState>();
    state->context = &context;
    if (config.link) state->createPublicLink = config.link->createPublicLink;
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) { return dialogCard(context, config, state, complete); },
        {.name = "share-dialog-frame"});
    co_await closed;
}

}  // namespace quillory
