#include "app/widgets/shared/components/image_authenticity_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "app/widgets/shared/components/photo_dialog_rules.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <utility>

namespace quillory {

namespace {

constexpr int kAuthenticityWidth = 480;

vondi::Argb verdictColor(const Gtk::Widget& context, VerdictTone tone) {
    const auto semantic = vondi::semanticColors(context);
    switch (tone) {
        case VerdictTone::authentic: return semantic.success;
        case VerdictTone::doubtful: return semantic.warning;
        case VerdictTone::generated: break;
    }
    return vondi::appThemeOf(context).colorScheme.error;
}

Gtk::Widget* detailRow(const vondi::AppThemeData& theme, const std::string& id, const std::string& label,
                       const std::string& value) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*dialogCardText("image_authenticity_" + id + "_label", label, dialogCardSize(theme.textTheme.bodyMedium, 14),
                                    PANGO_WEIGHT_NORMAL, theme.colorScheme.onSurfaceVariant),
                    false, false);
    auto* text = dialogCardText("image_authenticity_" + id, value, dialogCardSize(theme.textTheme.bodyMedium, 14),
                                PANGO_WEIGHT_SEMIBOLD, theme.colorScheme.onSurface);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_end(*text, false, false);
    return row;
}

Gtk::Button* actionButton(const std::string& name, const std::string& label, vondi::Argb color, bool filled) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    if (filled) {
        dialogCardPaint(*button, vondi::kWhite, color, 20, " padding: 6px 18px;");
    } else {
        dialogCardPaint(*button, color, vondi::kTransparent, 20,
                        " padding: 6px 18px; border: 1px solid " + vondi::cssColor(color) + ";");
    }
    if (auto* child = button->get_child()) dialogCardPaint(*child, filled ? vondi::kWhite : color);
    return button;
}

}  // namespace

Gtk::Widget* ImageAuthenticityDialog::build(const Gtk::Widget& context, Options options,
                                            std::function<void()> close) {
    const auto& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    const AuthenticityVerdict& verdict = authenticityVerdict(options.authenticityScore);
    const vondi::Argb tone = verdictColor(context, verdict.tone);
    const std::string percent = wholePercentText(options.authenticityScore);

    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    card->set_name("image_authenticity_dialog");
    card->set_size_request(kAuthenticityWidth, -1);
    dialogCardPaint(*card, scheme.onSurface, scheme.surface, 16,
                    " padding: 20px 24px; margin: 16px;"
                    " box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19);");

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->pack_start(*dialogCardText("image_authenticity_dialog_title", "Image Authenticity",
                                       dialogCardSize(theme.textTheme.titleLarge, 20), PANGO_WEIGHT_SEMIBOLD, scheme.onSurface),
                       true, true);
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("image_authenticity_dismiss");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_tooltip_text("Close");
    closeButton->add(*dialogCardIcon("close", 22, scheme.onSurface));
    closeButton->signal_clicked().connect([close] { close(); });
    header->pack_end(*closeButton, false, false);
    card->pack_start(*header, false, false);
    auto* intro = dialogCardText("image_authenticity_intro",
                                 "Verify the authenticity of this image using AI detection technology.",
                                 dialogCardSize(theme.textTheme.bodyMedium, 14), PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
    intro->set_line_wrap(true);
    intro->set_max_width_chars(55);
    card->pack_start(*intro, false, false);

    // The score panel, all in the verdict's colour.
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    panel->set_name("image_authenticity_panel");
    dialogCardPaint(*panel, tone, vondi::withOpacity(tone, 0.1), 12, " padding: 12px;");
    auto* disc = dialogCardText("image_authenticity_score", percent, dialogCardSize(theme.textTheme.labelLarge, 14),
                                PANGO_WEIGHT_BOLD, vondi::kWhite);
    disc->set_size_request(48, 48);
    disc->set_xalign(0.5);
    disc->set_valign(Gtk::ALIGN_CENTER);
    dialogCardPaint(*disc, vondi::kWhite, tone, 24);
    panel->pack_start(*disc, false, false);
    auto* words = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    words->set_valign(Gtk::ALIGN_CENTER);
    words->pack_start(*dialogCardText("image_authenticity_verdict", std::string(verdict.title),
                                      dialogCardSize(theme.textTheme.titleMedium, 16), PANGO_WEIGHT_SEMIBOLD, tone),
                      false, false);
    auto* explanation = dialogCardText("image_authenticity_explanation", std::string(verdict.explanation),
                                       dialogCardSize(theme.textTheme.bodySmall, 12), PANGO_WEIGHT_NORMAL, tone);
    explanation->set_line_wrap(true);
    explanation->set_max_width_chars(40);
    words->pack_start(*explanation, false, false);
    panel->pack_start(*words, true, true);
    if (options.isVerified) {
        auto* badge = dialogCardIcon("verified", 28, vondi::semanticColors(context).success, "image_authenticity_badge");
        badge->set_valign(Gtk::ALIGN_CENTER);
        panel->pack_end(*badge, false, false);
    }
    card->pack_start(*panel, false, false);

    auto* detailsHeading = dialogCardText("image_authenticity_details_heading", "Image Details",
                                          dialogCardSize(theme.textTheme.titleSmall, 14), PANGO_WEIGHT_SEMIBOLD,
                                          scheme.onSurface);
    detailsHeading->set_margin_top(4);
    card->pack_start(*detailsHeading, false, false);
    card->pack_start(*detailRow(theme, "uploaded_by", "Uploaded by", options.uploadedBy), false, false);
    card->pack_start(*detailRow(theme, "upload_date", "Upload date", options.uploadDate), false, false);
    card->pack_start(*detailRow(theme, "status", "Verification status",
                                options.isVerified ? "Verified" : "Not verified"),
                     false, false);
    card->pack_start(*detailRow(theme, "confidence", "AI detection confidence", percent), false, false);

    auto* recommendationsHeading = dialogCardText("image_authenticity_recommendations_heading", "Recommendations",
                                                  dialogCardSize(theme.textTheme.titleSmall, 14), PANGO_WEIGHT_SEMIBOLD,
                                                  scheme.onSurface);
    recommendationsHeading->set_margin_top(4);
    card->pack_start(*recommendationsHeading, false, false);
    for (std::string_view recommendation : verdict.recommendations) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        line->pack_start(*dialogCardIcon("check", 18, scheme.primary), false, false);
        auto* text = dialogCardText("image_authenticity_recommendation", std::string(recommendation),
                                    dialogCardSize(theme.textTheme.bodyMedium, 14), PANGO_WEIGHT_NORMAL, scheme.onSurface);
        text->set_line_wrap(true);
        text->set_max_width_chars(50);
        text->set_hexpand(true);
        line->pack_start(*text, true, true);
        card->pack_start(*line, false, false);
    }

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    actions->set_name("image_authenticity_actions");
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_top(8);
    if (options.isVerified) {
        auto* done = actionButton("image_authenticity_close", "Close", scheme.primary, false);
        done->signal_clicked().connect([close] { close(); });
        actions->pack_start(*done, false, false);
    } else {
        const auto semantic = vondi::semanticColors(context);
        // The dialog closes first: the action's outcome is reported by the caller.
        const auto choose = [close](const std::function<void()>& action) {
            return [close, action] {
                // Copies: closing may free this slot.
                auto run = action;
                auto done = close;
                done();
                if (run) run();
            };
        };
        auto* flag = actionButton("image_authenticity_flag", "Flag as Suspicious", semantic.warning, false);
        flag->signal_clicked().connect(choose(options.onFlag));
        actions->pack_start(*flag, false, false);
        auto* verify = actionButton("image_authenticity_verify", "Verify as Authentic", semantic.success, true);
        verify->signal_clicked().connect(choose(options.onVerify));
        actions->pack_start(*verify, false, false);
    }
    card->pack_start(*actions, false, false);
    card->show_all();
    return card;
}

engine::Future<void> ImageAuthenticityDialog::show(Gtk::Widget& context, Options options) {
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            return build(context, std::move(options), [complete] { complete(std::nullopt); });
        },
        {.barrierDismissible = true, .name = "image_authenticity_overlay"});
}

}  // namespace quillory
