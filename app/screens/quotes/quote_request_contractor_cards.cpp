// The contractor cards of the quote request page: status, invite actions,
// edit and remove, the submission priced against the scope, and the apply.

#include "app/screens/quotes/quote_request_detail_parts.h"
#include "app/screens/quotes/quote_request_detail_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/send_from_setup.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/quotes/edit_contractor_dialog.h"
#include "app/screens/quotes/quote_comparison_model.h"
#include "app/screens/quotes/quote_page_states.h"
#include "app/screens/quotes/quote_submission_model.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/services/providers/quote_requests_providers.h"
#include "app/widgets/email/quillory_mailbox_compose.h"
#include "app/widgets/share/share_dialog.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <map>
#include <utility>

namespace quillory {

// The text is set as plain text, so characters such as & or < in a contractor's input are not read
// as markup. It starts left-aligned; callers showing money set xalign to 1 afterwards. The label
// is managed and belongs to the container it is packed into.
Gtk::Label* detailLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                        vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    setLabelStyle(*label, sizePx, weight, color);
    return label;
}

// The provider is added to the pill's own style context, so the "*" selector styles this label and
// no other widget. Colour alpha is a byte while CSS wants a fraction: 51 / 255 is written as
// 0.200.
Gtk::Widget* detailPill(const std::string& text, const std::string& name, vondi::Argb fg, vondi::Argb bg) {
    // One provider a colour pair: thirty cards share three.
    static std::map<std::pair<vondi::Argb, vondi::Argb>, Glib::RefPtr<Gtk::CssProvider>> providers;
    // Looking up a new pair inserts an empty pointer, and the reference lets the block below fill
    // that same entry. Entries stay until the program ends, so the colours passed in should come
    // from a small set such as the theme's.
    auto& css = providers[{fg, bg}];
    if (!css) {
        css = Gtk::CssProvider::create();
        auto rgba = [](vondi::Argb c) {
            return fmt::format("rgba({},{},{},{:.3f})", vondi::redOf(c), vondi::greenOf(c), vondi::blueOf(c),
                               vondi::alphaOf(c) / 255.0);
        };
        // Doubled braces are fmt's way to write one literal brace, which the CSS block needs.
        css->load_from_data(fmt::format("* {{ color: {}; background-color: {}; border-radius: 10px;"
                                        " padding: 2px 8px; font-size: 11px; font-weight: 600; }}",
                                        rgba(fg), rgba(bg)));
    }
    auto* pill = Gtk::manage(new Gtk::Label(text));
    pill->set_name(name);
    pill->set_single_line_mode(true);
    pill->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return pill;
}

namespace {

// Pixels kept for a row's total, so the totals of rows above each other line up.
constexpr int kAmountColumnWidth = 80;
// Pixels a scope row's name moves right for each level of nesting.
constexpr int kIndentPerDepth = 12;
// Above this many scope rows the panel lists them virtually, in a capped scroller.
constexpr std::size_t kPlainRowLimit = 100;
// Greatest height in pixels of the scroller around a long row list.
constexpr int kRowsCap = 480;

// One provider a colour: glyphs draw in their text colour.
void tintCardGlyph(Gtk::Widget& glyph, vondi::Argb color) {
    // Filled on first use of a colour, like the pill's map. The function only adds a provider:
    // tinting the same glyph twice would leave both attached, so each glyph is tinted once, when
    // it is built.
    static std::map<vondi::Argb, Glib::RefPtr<Gtk::CssProvider>> providers;
    auto& css = providers[color];
    if (!css) {
        css = Gtk::CssProvider::create();
        css->load_from_data(fmt::format("* {{ color: rgba({},{},{},{:.3f}); }}", vondi::redOf(color),
                                        vondi::greenOf(color), vondi::blueOf(color), vondi::alphaOf(color) / 255.0));
    }
    glyph.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Gives the tone shared by a card's badge, badge glyph and status pill. An open quote breaks out
// of the switch and takes the muted colour at the end, as would a value the switch does not list.
vondi::Argb statusColor(const vondi::AppThemeData& theme, vondi::ContractorQuoteStatus status) {
    switch (status) {
    case vondi::ContractorQuoteStatus::submitted: return theme.colorScheme.primary;
    case vondi::ContractorQuoteStatus::applied: return vondi::semanticColors(theme).success;
    case vondi::ContractorQuoteStatus::open: break;
    }
    return theme.colorScheme.onSurfaceVariant;
}

// Returns an icon name for materialIcon and has the same shape as statusColor, so a new status
// needs a case in both or it looks like an open quote.
const char* statusGlyph(vondi::ContractorQuoteStatus status) {
    switch (status) {
    case vondi::ContractorQuoteStatus::submitted: return "request_quote";
    case vondi::ContractorQuoteStatus::applied: return "check_circle";
    case vondi::ContractorQuoteStatus::open: break;
    }
    return "schedule";
}

// The card, with the apply button's parts so the guard can follow without a rebuild.
class ContractorCardFrame : public Gtk::Box {
public:
    // The id stays the same for the life of the frame; showGuard compares it with the running
    // apply's id to tell this card's own run from another card's.
    explicit ContractorCardFrame(std::string quoteId)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), quoteId_(std::move(quoteId)) {}

    // Called only for a card with a submission, and before the first showGuard. The pointers do
    // not own anything: the parts are children of the button, which sits inside this frame.
    // Without this call they stay null and showGuard returns at once.
    void setApplyParts(Gtk::Button* button, Gtk::Widget* icon, Gtk::Spinner* spinner) {
        apply_ = button;
        applyIcon_ = icon;
        applySpinner_ = spinner;
    }
    // Takes the id of the quote being applied, or nothing when none is. While A is applied, the
    // buttons of A and B are both insensitive, but only A swaps its icon for the spinner. With no
    // id, both are sensitive again and show their icons.
    void showGuard(const std::optional<std::string>& applying) {
        if (!apply_) return;
        const bool running = applying && *applying == quoteId_;
        apply_->set_sensitive(!applying);
        applyIcon_->set_visible(!running);
        applySpinner_->set_visible(running);
        if (running) {
            applySpinner_->start();
        } else {
            applySpinner_->stop();
        }
    }

private:
    std::string quoteId_;
    Gtk::Button* apply_ = nullptr;
    Gtk::Widget* applyIcon_ = nullptr;
    Gtk::Spinner* applySpinner_ = nullptr;
};

// The button carries no text, so the label serves as both the tooltip and the name assistive tools
// read. Without a tint the glyph gets no provider of its own and follows the surrounding style.
Gtk::Button* compactIconButton(const std::string& label, const char* icon, const std::string& name,
                               std::optional<vondi::Argb> tint = std::nullopt) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->get_style_context()->add_class("compact-icon");
    button->set_tooltip_text(label);
    button->get_accessible()->set_name(label);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 18)));
    if (tint) tintCardGlyph(*glyph, *tint);
    button->add(*glyph);
    button->set_valign(Gtk::ALIGN_CENTER);
    return button;
}

Gtk::Widget* cardDivider() {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    return line;
}

Gtk::Widget* panelDivider() {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    line->set_margin_top(8);
    line->set_margin_bottom(8);
    return line;
}

// Plain values taken from the theme once per panel. The virtual list's row builder keeps a copy,
// so it can build rows later without holding a reference to the theme.
struct PanelLook {
    double small;
    double body;
    vondi::Argb text;
    vondi::Argb muted;
};

// The fallbacks, 12 and 14, apply when the theme leaves a font size unset.
PanelLook panelLook(const vondi::AppThemeData& theme) {
    return {theme.textTheme.bodySmall.fontSize.value_or(12), theme.textTheme.bodyMedium.fontSize.value_or(14),
            theme.colorScheme.onSurface, theme.colorScheme.onSurfaceVariant};
}

Gtk::Label* sectionLabel(const PanelLook& look, const std::string& text, const std::string& name) {
    auto* label = detailLabel(text, name, look.small, PANGO_WEIGHT_BOLD, look.muted);
    label->set_margin_bottom(4);
    return label;
}

// A maximum of one character keeps the label's natural width tiny, and expanding then gives it the
// width the panel has. Without the pair a long paragraph would push the card wider. Word-char
// wrapping also breaks a single word longer than the line.
Gtk::Label* wrappedText(const PanelLook& look, const std::string& text, const std::string& name) {
    auto* label = detailLabel(text, name, look.body, PANGO_WEIGHT_NORMAL, look.text);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

// Adds italic to a copy of the label's present attributes and sets the list back, so what was
// there is kept. Call it after the label has been styled.
void italicize(Gtk::Label& label) {
    auto attributes = label.get_attributes();
    auto style = Pango::Attribute::create_attr_style(Pango::STYLE_ITALIC);
    attributes.insert(style);
    label.set_attributes(attributes);
}

// GTK heeds the line limit only on a label that both wraps and ellipsizes, so these settings
// belong together. A longer name ends in an ellipsis on its second line. The same label is
// returned so the call can be nested in a pack_start.
Gtk::Label* twoLines(Gtk::Label* label) {
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_lines(2);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

// The width is a minimum: a longer amount widens its own column instead of being cut. Aligning to
// the top keeps the amount level with the first line of a name that takes two.
Gtk::Label* amountColumn(const PanelLook& look, const std::string& text, const std::string& name) {
    auto* label = detailLabel(text, name, look.body, PANGO_WEIGHT_SEMIBOLD, look.text);
    label->set_xalign(1);
    label->set_size_request(kAmountColumnWidth, -1);
    label->set_valign(Gtk::ALIGN_START);
    return label;
}

// Builds one scope row for both the plain box and the virtual list, so the two look alike. A group
// row has a heavier name and a total but neither notes nor a unit price. The suffix, made of quote
// id and row index, keeps widget names distinct between cards and rows.
Gtk::Widget* submissionRowWidget(const PanelLook& look, const SubmissionRow& row, const std::string& suffix) {
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_name("submission-row-" + suffix);
    line->set_margin_top(3);
    line->set_margin_bottom(3);
    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1));
    // Only the names move: a row at depth 2 starts 24 pixels in, while the price columns stay
    // packed at the right edge.
    names->set_margin_start(kIndentPerDepth * static_cast<int>(row.depth));
    auto* name = twoLines(detailLabel(row.name, "submission-name-" + suffix, look.body,
                                      row.group ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL, look.text));
    names->pack_start(*name, false, false);
    if (!row.group && !row.notes.empty()) {
        auto* notes = detailLabel(row.notes, "submission-notes-" + suffix, look.small, PANGO_WEIGHT_NORMAL, look.muted);
        notes->set_line_wrap(true);
        notes->set_max_width_chars(1);
        italicize(*notes);
        names->pack_start(*notes, false, false);
    }
    line->pack_start(*names, true, true);
    if (!row.group) {
        auto* unit = detailLabel(row.unitPrice, "submission-unit-" + suffix, look.small, PANGO_WEIGHT_NORMAL, look.muted);
        unit->set_valign(Gtk::ALIGN_START);
        unit->set_xalign(1);
        line->pack_start(*unit, false, false);
    }
    line->pack_start(*amountColumn(look, row.total, "submission-total-" + suffix), false, false);
    return line;
}

// Lays a line out like a scope row, but without nesting or groups: the name is heavier on each of
// them and the unit price is shown each time.
Gtk::Widget* additionalRowWidget(const PanelLook& look, const AdditionalRow& row, const std::string& suffix) {
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_name("additional-row-" + suffix);
    line->set_margin_top(3);
    line->set_margin_bottom(3);
    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1));
    names->pack_start(*twoLines(detailLabel(row.name, "additional-name-" + suffix, look.body, PANGO_WEIGHT_SEMIBOLD,
                                            look.text)),
                      false, false);
    if (!row.description.empty()) {
        auto* description = detailLabel(row.description, "additional-description-" + suffix, look.small,
                                        PANGO_WEIGHT_NORMAL, look.muted);
        description->set_line_wrap(true);
        description->set_max_width_chars(1);
        italicize(*description);
        names->pack_start(*description, false, false);
    }
    line->pack_start(*names, true, true);
    auto* unit = detailLabel(row.unitPrice, "additional-unit-" + suffix, look.small, PANGO_WEIGHT_NORMAL, look.muted);
    unit->set_valign(Gtk::ALIGN_START);
    unit->set_xalign(1);
    line->pack_start(*unit, false, false);
    line->pack_start(*amountColumn(look, row.total, "additional-total-" + suffix), false, false);
    return line;
}

// On the container's own scope: the dialog's copy may outlast the screen's.
engine::Future<std::optional<std::string>> contractorInviteLink(engine::Ref fallback, std::string contractorQuoteId) {
    // Both arguments arrive by value, so the coroutine keeps its own copies while it waits. A
    // failure is not caught here and passes on to whoever awaits the link.
    const ContractorInvite invite =
        co_await engine::onContainerScope(std::move(fallback), &getContractorInviteLink, std::move(contractorQuoteId));
    co_return invite.link;
}

// An absent text and one of blanks both come out as an empty string, so callers need a single
// test. The result is a copy and does not depend on the quote it came from.
std::string trimmedText(const std::optional<std::string>& text) {
    return text ? std::string(vondi::trimAsciiWhitespace(*text)) : std::string();
}

}  // namespace

// Two equal keys mean the card would look the same. A running apply is left out on purpose:
// updateApplyButtons shows it on the existing cards, with no rebuild.
std::string QuoteRequestDetailScreen::contractorCardKey(const vondi::ContractorQuote& quote) const {
    // Everything the card draws: the quote as the backend sent it and whether it is open.
    std::string key = quote.toJson().dump();
    // JSON writes control characters escaped, so this separator cannot occur in the dumped quote.
    // The sign after it is no hex digit, which is what ends the \x1f escape.
    key += collapsedContractorIds_.count(quote.id) ? "\x1f-" : "\x1f+";
    return key;
}

// Returns a copy, which the handlers below hold across their waits even if request_ is replaced
// meanwhile. The result is empty when no request is loaded or the quote is no longer in it, and
// the handlers then stop without a message.
std::optional<vondi::ContractorQuote> QuoteRequestDetailScreen::loadedQuote(const std::string& contractorQuoteId) const {
    if (!request_) return std::nullopt;
    for (const auto& quote : request_->contractorQuotes) {
        if (quote.id == contractorQuoteId) return quote;
    }
    return std::nullopt;
}

// Stacks the header, the action row and, for an open card with a submission, the priced panel,
// then wraps them in a surface. The buttons pass on only the quote's id, so each action looks up
// the quote as it is at the time of the click, not as it was when the card was built.
Gtk::Widget* QuoteRequestDetailScreen::buildContractorCard(const vondi::ContractorQuote& quote) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const auto decorations = vondi::dec(theme);
    // A reference here, but the handlers below capture it by copy and so hold their own string
    // once the quote is gone.
    const std::string& id = quote.id;
    const bool submission = hasSubmission(quote);
    const bool applied = quote.status == vondi::ContractorQuoteStatus::applied;
    // The set holds the collapsed ids, so a quote it has not met starts out open.
    const bool expanded = !collapsedContractorIds_.count(id);
    const vondi::Argb tone = statusColor(theme, quote.status);

    auto* frame = Gtk::manage(new ContractorCardFrame(id));
    frame->set_name("contractor-card-" + id);
    // The width request and the start alignment keep the card from stretching. Setting hexpand to
    // false explicitly matters too: otherwise GTK would derive it from the children, and the
    // wrapped labels inside do expand.
    frame->set_size_request(kContractorCardWidth, -1);
    frame->set_hexpand(false);
    frame->set_halign(Gtk::ALIGN_START);
    frame->set_valign(Gtk::ALIGN_START);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));

    // Header: taps toggle the card only when it has a submission to show.
    auto* header = Gtk::manage(new Gtk::EventBox());
    header->set_name("contractor-card-header-" + id);
    // With no visible window the event box takes input but draws no background over the card's
    // surface.
    header->set_visible_window(false);
    auto* headerColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    headerColumn->set_border_width(12);
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    auto* badge = Gtk::manage(new vondi::CardSurface());
    badge->set_name("contractor-card-badge-" + id);
    badge->setDecoration(decorations->tintedSurface(tone, {.fillAlpha = 0.12, .radius = vondi::AppShape::lgBorder}),
                         vondi::EdgeInsets{});
    badge->set_size_request(32, 32);
    badge->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(statusGlyph(quote.status), 18)));
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    glyph->set_vexpand(true);
    tintCardGlyph(*glyph, tone);
    badge->pack_start(*glyph, true, true);
    top->pack_start(*badge, false, false);
    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    names->set_valign(Gtk::ALIGN_CENTER);
    auto* name = detailLabel(quote.contractorName, "contractor-card-name-" + id,
                             theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD, scheme.onSurface);
    // As with the wrapped labels, a natural width of one character lets the name fill the space
    // left over and end in an ellipsis, instead of widening the card.
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_single_line_mode(true);
    name->set_max_width_chars(1);
    names->pack_start(*name, false, false);
    if (quote.contractorEmail && !quote.contractorEmail->empty()) {
        auto* email = detailLabel(*quote.contractorEmail, "contractor-card-email-" + id,
                                  theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                  scheme.onSurfaceVariant);
        email->set_ellipsize(Pango::ELLIPSIZE_END);
        email->set_single_line_mode(true);
        email->set_max_width_chars(1);
        names->pack_start(*email, false, false);
    }
    top->pack_start(*names, true, true);
    if (submission) {
        auto* indicator = Gtk::manage(Glib::wrap(vondi::materialIcon(expanded ? "expand_less" : "expand_more", 22)));
        // The open or collapsed state is part of the widget's name, so it can be read from the
        // widget tree.
        indicator->set_name(std::string(expanded ? "contractor-card-expanded-" : "contractor-card-collapsed-") + id);
        indicator->set_valign(Gtk::ALIGN_CENTER);
        tintCardGlyph(*indicator, scheme.onSurfaceVariant);
        top->pack_end(*indicator, false, false);
    }
    headerColumn->pack_start(*top, false, false);
    auto* second = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* status = detailPill(std::string(quote.status.wireText()), "contractor-card-status-" + id, tone,
                              vondi::withOpacity(tone, 0.12));
    status->set_valign(Gtk::ALIGN_CENTER);
    second->pack_start(*status, false, false);
    // Tests whether a total is present, not its size, so a total of zero is still shown.
    if (quote.totalAmount) {
        auto* total = detailLabel(quoteMoneyText(quote.totalAmount, symbol_), "contractor-card-total-" + id,
                                  theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_BOLD,
                                  scheme.onSurface);
        total->set_xalign(1);
        second->pack_end(*total, false, false);
    }
    headerColumn->pack_start(*second, false, false);
    header->add(*headerColumn);
    if (submission) {
        header->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        // The press is the header's too: the card list around it takes no part in the tap.
        header->signal_button_press_event().connect([](GdkEventButton* event) { return event->button == 1; });
        header->signal_button_release_event().connect([this, id](GdkEventButton* event) {
            // Only the primary button toggles; returning false lets the release of another button
            // travel on to the parent widgets.
            if (event->button != 1) return false;
            // The card is built again: not from inside its own handler.
            Glib::signal_idle().connect_once(
                sigc::bind(sigc::mem_fun(*this, &QuoteRequestDetailScreen::toggleContractorCard), id));
            return true;
        });
    }
    column->pack_start(*header, false, false);
    column->pack_start(*cardDivider(), false, false);

    // Action row.
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    actions->set_name("contractor-card-actions-" + id);
    actions->set_border_width(6);
    auto* copy = compactIconButton("Copy link", "link", "contractor-card-copy-link-" + id);
    copy->signal_clicked().connect([this, id] { spawn(copyContractorLink(id)); });
    actions->pack_start(*copy, false, false);
    const bool email = quote.contractorEmail && !quote.contractorEmail->empty();
    // Resending needs an address and ends once the quote is applied. Copying the link and sending
    // an email stay available in each state; handleSendEmail itself warns when there is no
    // address.
    if (email && !applied) {
        auto* resend = compactIconButton("Resend invite", "forward_to_inbox", "contractor-card-resend-" + id);
        resend->signal_clicked().connect([this, id] { spawn(handleResendInvite(id)); });
        actions->pack_start(*resend, false, false);
    }
    auto* send = compactIconButton("Send email", "email", "contractor-card-send-email-" + id);
    send->signal_clicked().connect([this, id] { spawn(handleSendEmail(id)); });
    actions->pack_start(*send, false, false);
    // An applied quote can be neither edited nor removed from its card. These buttons are packed
    // from the end, so the first one added stands furthest right: the row finishes with apply,
    // edit, remove.
    if (!applied) {
        auto* remove = compactIconButton("Remove contractor", "person_remove", "contractor-card-remove-" + id,
                                         scheme.error);
        remove->signal_clicked().connect([this, id] { spawn(handleRemoveContractor(id)); });
        actions->pack_end(*remove, false, false);
        auto* edit = compactIconButton("Edit contractor", "edit", "contractor-card-edit-" + id);
        edit->signal_clicked().connect([this, id] { spawn(handleEditContractor(id)); });
        actions->pack_end(*edit, false, false);
    }
    if (submission) {
        const std::string label = applied ? "Reapply" : "Apply Quote";
        auto* apply = Gtk::manage(new Gtk::Button());
        apply->set_name("contractor-card-apply-" + id);
        apply->get_style_context()->add_class("compact-tonal");
        apply->set_valign(Gtk::ALIGN_CENTER);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(applied ? "replay" : "done_all", 16)));
        // The icon and the spinner share one place. Keeping both out of show_all leaves the choice
        // to showGuard; otherwise the show_all at the end of this method would show them together.
        icon->set_no_show_all(true);
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("contractor-card-apply-progress-" + id);
        spinner->set_size_request(12, 12);
        spinner->set_no_show_all(true);
        content->pack_start(*icon, false, false);
        content->pack_start(*spinner, false, false);
        content->pack_start(*Gtk::manage(new Gtk::Label(label)), false, false);
        apply->add(*content);
        apply->signal_clicked().connect([this, id] { spawn(confirmApplyContractor(id)); });
        actions->pack_end(*apply, false, false);
        frame->setApplyParts(apply, icon, spinner);
    }
    column->pack_start(*actions, false, false);

    // A collapsed card skips building the panel altogether, which saves the work for a large
    // scope. The request is needed because the quote's prices are laid out against its line items.
    if (submission && expanded && request_) {
        column->pack_start(*cardDivider(), false, false);
        column->pack_start(*buildContractorSubmissionDetail(*request_, quote), false, false);
    }

    Gtk::Widget* surface = nullptr;
    // Both surfaces get no padding: the header and action row bring their own borders, and the
    // dividers can then reach the card's edges. An applied quote is marked by a half-opaque
    // success accent.
    if (applied) {
        auto* accented = Gtk::manage(new vondi::CardSurface());
        accented->setDecoration(decorations->accentedCard(vondi::withOpacity(vondi::semanticColors(theme).success, 0.5)),
                                vondi::EdgeInsets{});
        accented->set_name("contractor-card-accented-" + id);
        accented->pack_start(*column, true, true);
        surface = accented;
    } else {
        surface = Gtk::manage(new vondi::AppCard(*column, {.padding = vondi::EdgeInsets{}}));
    }
    frame->pack_start(*surface, true, true);
    // The guard comes after show_all and is needed even on a new card: one rebuilt while an apply
    // is running must start with its button disabled, and with the spinner if it is its own.
    frame->show_all();
    frame->showGuard(applyingContractorQuoteId_);
    return frame;
}

// Adds the sections from top to bottom and leaves out those without content; each later section
// brings its own divider, so an omitted one leaves no stray line. Row and section names end in the
// quote's id, as several cards may be open at once.
Gtk::Widget* QuoteRequestDetailScreen::buildContractorSubmissionDetail(const vondi::QuoteRequest& request,
                                                                       const vondi::ContractorQuote& quote) {
    const auto& theme = vondi::appThemeOf(*this);
    const PanelLook look = panelLook(theme);
    const std::string& id = quote.id;
    auto* panel = Gtk::manage(new vondi::CardSurface());
    panel->set_name("contractor-card-submission-" + id);
    panel->setDecoration(vondi::dec(theme)->solidSurface(theme.colorScheme.surfaceContainer,
                                                         vondi::CornerRadius{0, 0, 8, 8}),
                         vondi::EdgeInsets::all(12));
    panel->pack_start(*sectionLabel(look, "Submission", "contractor-card-submission-label-" + id), false, false);

    // Only the price rows are replaced by this message; the sections further down are still added
    // when they have content.
    if (quote.quoteLines.empty()) {
        panel->pack_start(*detailLabel("No line prices submitted.", "contractor-card-no-lines-" + id, look.body,
                                       PANGO_WEIGHT_NORMAL, look.muted),
                          false, false);
    } else {
        const QuoteLinesBySource lines = quoteLinesBySource(quote);
        // Shared because the virtual list builds rows long after this method has returned: its row
        // builder holds a reference to the vector, which lives as long as the list needs it.
        auto rows = std::make_shared<const std::vector<SubmissionRow>>(submissionRows(request.lineItems, lines, symbol_));
        // A hundred rows still go into the plain box; the hundred and first switches to the
        // virtual list.
        if (rows->size() > kPlainRowLimit) {
            // A scope of thousands: only the rows in view are built.
            auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
            scroller->set_name("contractor-card-rows-scroll-" + id);
            // With no horizontal scrolling, rows have to fit the panel's width, which their
            // wrapping names allow.
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            scroller->set_max_content_height(kRowsCap);
            // At least 101 rows get here, so 40 * 101 = 4040 is cut to 480 and the scroller's
            // minimum meets its maximum. The product would count only below 12 rows. A fixed
            // height also spares the scroller from depending on a list that has built few of its
            // rows.
            scroller->set_min_content_height(std::min<int>(kRowsCap, 40 * static_cast<int>(rows->size())));
            auto* list = Gtk::manage(new engine::ui::VirtualList(
                ref(),
                [rows, look, id](std::size_t index) {
                    return submissionRowWidget(look, (*rows)[index], id + "-" + std::to_string(index));
                },
                {.estimatedRowHeight = 28, .margin = 120}));
            list->set_name("contractor-card-rows-" + id);
            std::vector<std::string> keys;
            keys.reserve(rows->size());
            // The rows do not change while this list exists, so a row's position is enough as its
            // key.
            for (std::size_t i = 0; i < rows->size(); ++i) keys.push_back(std::to_string(i));
            list->setRows(keys);
            scroller->add(*list);
            panel->pack_start(*scroller, false, false);
        } else {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            box->set_name("contractor-card-rows-" + id);
            // Uses the same suffix as the virtual list's builder, so a row has the same name in
            // either form.
            for (std::size_t i = 0; i < rows->size(); ++i) {
                box->pack_start(*submissionRowWidget(look, (*rows)[i], id + "-" + std::to_string(i)), false, false);
            }
            panel->pack_start(*box, false, false);
        }
    }

    const auto additional = additionalRows(additionalQuoteLines(quote), symbol_);
    if (!additional.empty()) {
        panel->pack_start(*panelDivider(), false, false);
        panel->pack_start(*sectionLabel(look, "Additional items", "contractor-card-additional-label-" + id), false, false);
        // The index starts at zero again; the "additional-" prefix keeps these names apart from
        // those of the scope rows.
        for (std::size_t i = 0; i < additional.size(); ++i) {
            panel->pack_start(*additionalRowWidget(look, additional[i], id + "-" + std::to_string(i)), false, false);
        }
    }

    // Trimmed first, so a text of blanks counts as missing and brings neither a label nor a
    // divider.
    const std::string inclusions = trimmedText(quote.inclusions);
    const std::string exclusions = trimmedText(quote.exclusions);
    if (!inclusions.empty() || !exclusions.empty()) {
        panel->pack_start(*panelDivider(), false, false);
        if (!inclusions.empty()) {
            panel->pack_start(*sectionLabel(look, "Inclusions", "contractor-card-inclusions-label-" + id), false, false);
            panel->pack_start(*wrappedText(look, inclusions, "contractor-card-inclusions-" + id), false, false);
        }
        if (!exclusions.empty()) {
            auto* label = sectionLabel(look, "Exclusions", "contractor-card-exclusions-label-" + id);
            // The two texts share one divider, so the gap above the second label is needed only
            // when the first is there.
            if (!inclusions.empty()) label->set_margin_top(8);
            panel->pack_start(*label, false, false);
            panel->pack_start(*wrappedText(look, exclusions, "contractor-card-exclusions-" + id), false, false);
        }
    }

    // Notes of blanks are shown as written; only absent or empty notes are left out.
    if (quote.notes && !quote.notes->empty()) {
        panel->pack_start(*panelDivider(), false, false);
        panel->pack_start(*sectionLabel(look, "Contractor notes", "contractor-card-notes-label-" + id), false, false);
        panel->pack_start(*wrappedText(look, *quote.notes, "contractor-card-notes-" + id), false, false);
    }

    if (quote.totalAmount) {
        panel->pack_start(*panelDivider(), false, false);
        auto* total = detailLabel("Total: " + quoteMoneyText(quote.totalAmount, symbol_),
                                  "contractor-card-submission-total-" + id, look.body, PANGO_WEIGHT_BOLD, look.text);
        total->set_xalign(1);
        panel->pack_start(*total, false, false);
    }
    return panel;
}

// Brings the cards already on the page in line with applyingContractorQuoteId_ after it is set or
// cleared. Each entry's widget is a slot with the card as its child; a slot that is empty or holds
// something else is skipped, and a card built later picks up the state in buildContractorCard.
void QuoteRequestDetailScreen::updateApplyButtons() {
    for (auto& [id, card] : cards_) {
        auto* slot = dynamic_cast<Gtk::Bin*>(card.second);
        auto* frame = slot ? dynamic_cast<ContractorCardFrame*>(slot->get_child()) : nullptr;
        if (frame) frame->showGuard(applyingContractorQuoteId_);
    }
}

void QuoteRequestDetailScreen::toggleContractorCard(std::string contractorQuoteId) {
    // Erase reports how many ids it removed: one means the card was collapsed and is now open,
    // zero means it was open and its id is added.
    if (!collapsedContractorIds_.erase(contractorQuoteId)) collapsedContractorIds_.insert(contractorQuoteId);
    // The new state is already stored at this point, so it holds for the next build even when
    // there is nothing on the page to update.
    if (!request_ || !cardFlow_) return;
    // Only the toggled card is looked at again.
    const auto& quotes = request_->contractorQuotes;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        if (quotes[i].id == contractorQuoteId && cards_.count(contractorQuoteId)) placeContractorCard(i);
    }
}

engine::Future<void> QuoteRequestDetailScreen::copyContractorLink(std::string contractorQuoteId) {
    const auto quote = loadedQuote(contractorQuoteId);
    if (!quote) co_return;
    ShareLinkSection link;
    link.canChangeMode = false;
    link.initialMode = ShareLinkMode::publicLink;
    link.publicDescription = "Anyone with this link can submit a quote";
    // Captures the container's reference and the id but not the screen, so the dialog can ask for
    // the link without touching this object.
    link.createPublicLink = [ref = containerRef(), contractorQuoteId] {
        return contractorInviteLink(ref, contractorQuoteId);
    };
    co_await ShareDialog::show(*this, ShareConfig{.title = quote->contractorName, .link = std::move(link)});
}

engine::Future<void> QuoteRequestDetailScreen::handleResendInvite(std::string contractorQuoteId) {
    const auto quote = loadedQuote(contractorQuoteId);
    if (!quote) co_return;
    // C++ does not allow co_await inside a catch block, and the failure path below waits on a
    // dialog helper. The exception is therefore kept and dealt with after the block; the other
    // handlers follow the same pattern.
    std::exception_ptr failure;
    try {
        co_await resendContractorInvite(ref(), contractorQuoteId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Names the address if there is one and the contractor otherwise, both from the copy taken
        // before the wait.
        const bool email = quote->contractorEmail && !quote->contractorEmail->empty();
        BuildContextExtensions::showSuccessToast(
            *this, "Invite resent to " + (email ? *quote->contractorEmail : quote->contractorName));
        co_return;
    }
    // When the helper reports that it has dealt with the failure, no toast follows; other failures
    // are shown as text.
    if (co_await handleSendFromSetupError(*this, failure)) co_return;
    BuildContextExtensions::showErrorToast(*this, "Failed to resend invite: " + vondi::errorText(failure));
}

engine::Future<void> QuoteRequestDetailScreen::handleSendEmail(std::string contractorQuoteId) {
    const auto quote = loadedQuote(contractorQuoteId);
    if (!quote || !request_) co_return;
    // Copied before the first wait, since request_ may be replaced or cleared by the time the
    // invitation text arrives.
    const std::string title = request_->title;
    // An address of blanks counts as none here, though the card's own test for an address looks
    // only for an empty one.
    const std::string email = trimmedText(quote->contractorEmail);
    if (email.empty()) {
        BuildContextExtensions::showWarningToast(*this, quote->contractorName + " does not have an email address.");
        co_return;
    }
    std::exception_ptr failure;
    ContractorInviteMessage message;
    try {
        message = co_await getContractorInviteMessage(ref(), contractorQuoteId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to prepare the invitation: " + vondi::errorText(failure));
        co_return;
    }
    vondi::MailboxComposePrefill prefill;
    prefill.to = {email};
    // An empty subject from the backend is replaced using the request's title: "Roof" gives "Quote
    // request: Roof". The body has no such fallback and is passed on as it came.
    prefill.subject = message.subject.empty() ? "Quote request: " + title : message.subject;
    prefill.body = message.body;
    // The user sends from the dialog; how it ended changes nothing here.
    co_await showQuilloryMailboxCompose(*this, std::move(prefill));
}

engine::Future<void> QuoteRequestDetailScreen::handleEditContractor(std::string contractorQuoteId) {
    const auto quote = loadedQuote(contractorQuoteId);
    if (!quote || !request_) co_return;
    const auto saved = co_await EditContractorDialog::show(*this, ref(), assessmentId_, *quote, request_->id);
    // A dialog closed without a result counts as not saved, so the toast appears only after a
    // confirmed save.
    if (saved.value_or(false)) BuildContextExtensions::showSuccessToast(*this, "Contractor updated");
}

engine::Future<void> QuoteRequestDetailScreen::handleRemoveContractor(std::string contractorQuoteId) {
    const auto quote = loadedQuote(contractorQuoteId);
    if (!quote || !request_) co_return;
    // Read before the question is asked, so the removal concerns the request the user was looking
    // at, whatever request_ holds afterwards.
    const std::string requestId = request_->id;
    const bool yes = co_await vondi::showOverlayConfirmation(*this, removeContractorQuestion(quote->contractorName));
    if (!yes) co_return;
    std::exception_ptr failure;
    try {
        // Started on the container's scope like the apply below, so leaving the page during the
        // call does not cut the removal short.
        co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &removeContractor,
            ContractorQuoteKey{.assessmentId = assessmentId_, .quoteRequestId = requestId,
                               .contractorQuoteId = contractorQuoteId}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to remove contractor: " + vondi::errorText(failure));
        co_return;
    }
    // Reached only after success: a failed removal leaves the card and its collapsed state as they
    // were.
    collapsedContractorIds_.erase(contractorQuoteId);
    // Tested again because the page's content may have changed during the two waits above.
    if (request_ && cardFlow_) fillContractorCards();
    BuildContextExtensions::showSuccessToast(*this, "Contractor removed");
}

engine::Future<void> QuoteRequestDetailScreen::confirmApplyContractor(std::string contractorQuoteId) {
    const auto quote = loadedQuote(contractorQuoteId);
    // A second apply is turned away here, before its question is even shown, as long as another
    // one is running.
    if (!quote || !request_ || applyingContractorQuoteId_) co_return;
    const std::string requestId = request_->id;
    const ApplyQuestion question = applyQuestion(*request_, *quote);
    const bool yes = co_await vondi::showOverlayConfirmation(
        *this, {.title = question.title,
                .message = question.message,
                .icon = "price_check",
                .confirmLabel = question.confirmLabel,
                .filled = true});
    // Another card's apply may have started while this one asked.
    if (!yes || applyingContractorQuoteId_) co_return;
    // Nothing waits between the check above and this assignment, so on the single UI thread two
    // confirmed questions cannot both get past it. From here on every card's apply button is
    // disabled.
    applyingContractorQuoteId_ = contractorQuoteId;
    updateApplyButtons();
    std::exception_ptr failure;
    try {
        // Runs on past the screen: the refreshes and the version bump still happen.
        co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &applyContractorQuote,
            ContractorQuoteKey{.assessmentId = assessmentId_, .quoteRequestId = requestId,
                               .contractorQuoteId = contractorQuoteId}));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on success and failure alike, ahead of either toast; if it stayed set, the apply
    // buttons would remain disabled and confirmApplyContractor would return early each time.
    applyingContractorQuoteId_.reset();
    updateApplyButtons();
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, vondi::withoutExceptionPrefix(vondi::errorText(failure)));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Quote from " + quote->contractorName + " applied");
}

}  // namespace quillory
