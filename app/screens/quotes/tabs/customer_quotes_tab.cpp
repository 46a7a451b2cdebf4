/*
 * Shows one assessment's customer quotes as a list that follows a provider. The constructor puts
 * up a loading page; once mounted, a listener swaps in an error page, a list or an empty message
 * as the provider's state changes. Each swap goes through setBody, which destroys the previous
 * page, so widgets are rebuilt from the stored quotes rather than updated. Rows hold an index into
 * those quotes, and a click uses it to push the quote's route.
 */
#include "app/screens/quotes/tabs/customer_quotes_tab.h"

#include "app/core/routing/route_extras.h"
#include "app/screens/quotes/customer_quote_widgets.h"
#include "app/screens/quotes/quote_page_states.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/screens/quotes/tabs/customer_quote_presentation.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <utility>
#include <vector>

namespace quillory {

namespace {

// get_children() returns its own vector, so removing inside the loop does not disturb it. Deleting
// a child also frees the managed widgets packed inside it, so pointers into the old page are dead
// after this call.
void clearBox(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

// Lets a long text shrink with the row instead of widening it: the one-character maximum keeps the
// natural width tiny, hexpand gives the label the spare room, and the ellipsis cuts what does not
// fit.
Gtk::Label* oneLine(Gtk::Label* label) {
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

}  // namespace

// What the listener last delivered and the page it led to. bodyChild is the page setBody put into
// body last; body owns it.
struct CustomerQuotesTab::State {
    std::vector<CustomerQuoteSummary> quotes;
    Gtk::Box* body = nullptr;
    Gtk::Widget* bodyChild = nullptr;
};

CustomerQuotesTab::CustomerQuotesTab(engine::Ref ref, vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      assessment_(std::move(assessment)),
      state_(std::make_unique<State>()) {
    set_name("CustomerQuotesTab");
    set_hexpand(true);
    set_vexpand(true);
    state_->body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    state_->body->set_name("customer-quotes-body");
    pack_start(*state_->body, true, true);
    // Stands in until onMount, where the provider is first watched.
    setBody(quotePageLoading("customer-quotes-loading"));
}

CustomerQuotesTab::~CustomerQuotesTab() = default;

// Without an assessment the provider is still watched, under an empty id. fireImmediately runs the
// callback at once, so a value that is already there replaces the loading page without waiting for
// a change.
void CustomerQuotesTab::onMount() {
    const std::string id = assessment_ ? assessment_->id : std::string();
    listen(
        customerQuotesProvider(id),
        [this](const engine::AsyncValue<std::vector<CustomerQuoteSummary>>& state) {
            // A retry loads without a value; knowing that the error page is up keeps it there
            // instead of flashing the loading page. A refresh that still carries the old value
            // matches no branch, so the list stays. The name compared here has to match the one
            // quotePageError gives its page.
            const bool errorShown = state_->bodyChild && state_->bodyChild->get_name() == "customer-quotes-error";
            if (state.hasError() && !state.isLoading()) {
                // A failed re-fetch replaces even a list that was shown.
                showFailure(state.error());
            } else if (state.hasValue() && !state.isLoading()) {
                // Stored before showList, which reads state_->quotes and whose rows index into it.
                state_->quotes = state.value();
                showList();
            } else if (!state.hasValue() && !errorShown) {
                setBody(quotePageLoading("customer-quotes-loading"));
            }
        },
        {.fireImmediately = true});
}

// Takes a new widget that has no parent yet. show_all is needed because GTK 3 widgets start
// hidden.
void CustomerQuotesTab::setBody(Gtk::Widget* body) {
    clearBox(*state_->body);
    state_->bodyChild = body;
    state_->body->pack_start(*body, true, true);
    body->show_all();
}

void CustomerQuotesTab::showFailure(const std::exception_ptr& failure) {
    const std::string id = assessment_ ? assessment_->id : std::string();
    // The retry captures the id by value and so addresses the same provider entry as the listener
    // in onMount, which then reports the outcome.
    setBody(quotePageError(*this, "customer-quotes", "Failed to load customer quotes", failure,
                           [this, id] { ref().invalidate(customerQuotesProvider(id)); }));
}

void CustomerQuotesTab::showList() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("customer-quotes-view");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_border_width(12);
    header->pack_start(*customerQuoteLabel(countedText(static_cast<long long>(state_->quotes.size()), "customer quote"),
                                           "customer-quotes-count", theme.textTheme.bodyMedium.fontSize.value_or(14),
                                           PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                       false, false);
    auto* hint = customerQuoteLabel("Use the Line Items tab · select items · Send to Customer", "customer-quotes-hint",
                                    theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                    scheme.onSurfaceVariant);
    hint->set_ellipsize(Pango::ELLIPSIZE_END);
    hint->set_xalign(1);
    // The italic is added to the label's existing attribute list; a fresh list would replace
    // whatever customerQuoteLabel had set there.
    auto attributes = hint->get_attributes();
    auto italic = Pango::Attribute::create_attr_style(Pango::STYLE_ITALIC);
    attributes.insert(italic);
    hint->set_attributes(attributes);
    header->pack_end(*hint, true, true);
    column->pack_start(*header, false, false);
    column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    if (state_->quotes.empty()) {
        auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        empty->set_name("customer-quotes-empty");
        empty->set_halign(Gtk::ALIGN_CENTER);
        empty->set_valign(Gtk::ALIGN_CENTER);
        empty->set_vexpand(true);
        empty->set_border_width(32);
        empty->pack_start(*customerQuoteIcon("request_quote", 56, scheme.onSurfaceVariant, 0.4), false, false);
        auto* title = customerQuoteLabel("No customer quotes yet", "customer-quotes-empty-title",
                                         theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_MEDIUM,
                                         scheme.onSurface);
        title->set_halign(Gtk::ALIGN_CENTER);
        empty->pack_start(*title, false, false);
        auto* text = customerQuoteLabel(
            "Go to Line Items, select the items you want to quote, and tap \"Send to Customer\" in the selection bar.",
            "customer-quotes-empty-message", theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
            scheme.onSurfaceVariant);
        text->set_line_wrap(true);
        // A wrapping label otherwise asks for its whole text as natural width; the limit of 60
        // characters gives a compact centred block.
        text->set_max_width_chars(60);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_halign(Gtk::ALIGN_CENTER);
        empty->pack_start(*text, false, false);
        column->pack_start(*empty, true, true);
        setBody(column);
        return;
    }
    auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    rows->set_name("customer-quotes-list");
    for (std::size_t i = 0; i < state_->quotes.size(); ++i) {
        // Separators go between rows: three quotes get two.
        if (i > 0) rows->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
        rows->pack_start(*buildRow(i), false, false);
    }
    auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
    // No sideways scrolling, so the rows have to fit the page's width and long texts ellipsize.
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    scrolled->add(*rows);
    column->pack_start(*scrolled, true, true);
    setBody(column);
}

// index must be below the number of quotes: it is used unchecked here and kept by the click
// handler. The quote's id goes into the widget names, which keeps them apart from row to row.
Gtk::Widget* CustomerQuotesTab::buildRow(std::size_t index) {
    const CustomerQuoteSummary& q = state_->quotes[index];
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const double small = theme.textTheme.bodySmall.fontSize.value_or(12);
    const std::string prefix = "customer-quote-row-" + q.id;

    // A Gtk::Box has no window of its own to receive clicks, so the row sits in an EventBox.
    auto* tile = Gtk::manage(new Gtk::EventBox());
    tile->set_name(prefix);
    tile->set_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_border_width(12);
    auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));

    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = customerQuoteLabel(q.title, prefix + "-title", theme.textTheme.bodyLarge.fontSize.value_or(15),
                                     PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    first->pack_start(*title, false, false);
    first->pack_start(*customerQuoteBadge(*this, q.status, prefix + "-badge"), false, false);
    lines->pack_start(*first, false, false);

    std::string who = q.customerName;
    // A missing or empty email leaves the name alone, without a trailing separator.
    if (q.customerEmail && !q.customerEmail->empty()) who += " · " + *q.customerEmail;
    lines->pack_start(*oneLine(customerQuoteLabel(who, prefix + "-customer", small, PANGO_WEIGHT_NORMAL,
                                                  scheme.onSurfaceVariant)),
                      false, false);

    auto* third = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    third->pack_start(*customerQuoteLabel(std::string(q.kind.label()) + " · Rev " + std::to_string(q.revision),
                                          prefix + "-kind", small, PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                      false, false);
    // The dot belongs to the amount, so a quote without one ends at "Rev 2". An amount of 0 is
    // present and is shown.
    if (q.totalAmount) {
        third->pack_start(*customerQuoteLabel(" · ", prefix + "-dot", small, PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                          false, false);
        third->pack_start(*customerQuoteLabel(customerQuoteAmount(*q.totalAmount, q.currency), prefix + "-amount", small,
                                              PANGO_WEIGHT_SEMIBOLD, scheme.onSurface),
                          false, false);
    }
    // The mark tells that a reason was given; its text is not part of the row.
    if (q.status == vondi::CustomerQuoteStatus::declined && q.declineReason && !q.declineReason->empty()) {
        auto* mark = customerQuoteIcon("error_outline", 14, scheme.error);
        mark->set_name(prefix + "-declined-mark");
        mark->set_margin_start(6);
        third->pack_start(*mark, false, false);
    }
    lines->pack_start(*third, false, false);
    line->pack_start(*lines, true, true);
    line->pack_end(*customerQuoteIcon("chevron_right", 20, scheme.onSurfaceVariant), false, false);
    tile->add(*line);
    tile->signal_button_release_event().connect([this, index](GdkEventButton* event) {
        // Only the primary button opens the quote; returning false lets the other buttons' events
        // travel on to the parents.
        if (event->button != 1) return false;
        openDetail(index);
        return true;
    });
    return tile;
}

// An index past the end, or no router above this widget, makes the click do nothing. The push is
// not waited for, so the handler returns at once.
void CustomerQuotesTab::openDetail(std::size_t index) {
    if (index >= state_->quotes.size()) return;
    auto router = engine::routerOf(*this);
    if (!router) return;
    const CustomerQuoteSummary& summary = state_->quotes[index];
    const std::string id = assessment_ ? assessment_->id : std::string();
    RouteExtraMap extra{{"summary", summary}, {"assessment", assessment_}};
    engine::unawaited(router->push("/assessments/" + id + "/customer-quotes/" + summary.id, std::move(extra)));
}

}  // namespace quillory
