/*
 * Shows an assessment's quote requests, or the contractor quotes across them, as two switchable
 * views in one body. showView subscribes to the chosen view's provider; its listener stores the
 * data in State and builds a page, which setBody puts in place of the last. The all-quotes view
 * flattens groups into State::rows, from which a virtual list builds widgets by index. Choosing a
 * radio changes State::picks, and both the compare bar and the compare dialog are worked out from
 * those. Close and delete are coroutines that ask first, await the action and end with a toast.
 */
#include "app/screens/quotes/tabs/quote_requests_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/core/routing/route_extras.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/quotes/quote_comparison_view.h"
#include "app/screens/quotes/quote_groups.h"
#include "app/screens/quotes/quote_page_states.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/screens/quotes/tabs/quote_compare_chips.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/state/container_scope.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr int kInlineComparisonHeight = 520;
constexpr int kColumnGap = 12;
// Shares of the free width, one per table column in header order. They add up to 8, the divisor
// used where the widths are handed out, so the two have to change together.
constexpr int kColumnShares[] = {3, 2, 1, 1, 1};

// Takes the children out and frees them with the managed widgets packed inside. The vector from
// get_children() is a copy, so the removals do not disturb the loop.
void clearBox(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

Gtk::Label* textLabel(const std::string& text, const std::string& name, double size, int weight, vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_xalign(0);
    // Titles and contractor names are shown as typed, so an & or < in them is not parsed as
    // markup.
    label->set_use_markup(false);
    setLabelStyle(*label, size, weight, color);
    return label;
}

// The one-character maximum keeps a long text from setting the column's width; the label grows
// into spare room through hexpand and is cut with an ellipsis there.
Gtk::Label* oneLine(Gtk::Label* label) {
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

// CSS wants colour channels from 0 to 255 but alpha from 0 to 1: red 255 with alpha 128 gives
// "rgba(255,0,0,0.502)". fmt writes a dot as the decimal mark whatever the locale, which CSS
// needs.
std::string rgba(vondi::Argb c) {
    return fmt::format("rgba({},{},{},{:.3f})", vondi::redOf(c), vondi::greenOf(c), vondi::blueOf(c),
                       vondi::alphaOf(c) / 255.0);
}

// The provider is added to this widget's own style context, so the "*" rules do not reach its
// children. Each call adds one more provider; none is replaced.
void paint(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A short upper-case label on a tinted or solid background.
Gtk::Widget* statusChip(const std::string& text, const std::string& name, vondi::Argb fg, vondi::Argb bg) {
    // One stylesheet per colour pair, kept until the program ends, so a long list does not parse
    // the same CSS for each chip. The colours are the key, so a changed theme leads to new entries
    // and does not recolour old ones.
    static std::map<std::pair<vondi::Argb, vondi::Argb>, Glib::RefPtr<Gtk::CssProvider>> providers;
    // A reference to the map's own slot: filling it below is what stores the provider.
    auto& css = providers[{fg, bg}];
    if (!css) {
        css = Gtk::CssProvider::create();
        css->load_from_data(fmt::format("* {{ color: {}; background-color: {}; border-radius: 10px;"
                                        " padding: 2px 8px; font-size: 11px; font-weight: 600; }}",
                                        rgba(fg), rgba(bg)));
    }
    auto* chip = Gtk::manage(new Gtk::Label(text));
    chip->set_name(name);
    chip->set_single_line_mode(true);
    // Without these alignments the coloured background would stretch over the whole space the
    // parent gives.
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->set_halign(Gtk::ALIGN_START);
    chip->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return chip;
}

Gtk::Widget* requestStatusChip(const Gtk::Widget& context, vondi::QuoteRequestStatus status, const std::string& name) {
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    if (status == vondi::QuoteRequestStatus::closed) {
        return statusChip("CLOSED", name, scheme.onSurfaceVariant, scheme.surfaceContainerHighest);
    }
    // Any status other than closed is shown as open.
    return statusChip("OPEN", name, scheme.primary, scheme.primaryContainer);
}

// The tone is used twice, at full strength for the text and at 12% opacity for the background. A
// status other than submitted or applied keeps the values set first: "OPEN" in the muted colour.
Gtk::Widget* quoteStatusChip(const Gtk::Widget& context, vondi::ContractorQuoteStatus status, const std::string& name) {
    const auto& theme = vondi::appThemeOf(context);
    vondi::Argb tone = theme.colorScheme.onSurfaceVariant;
    std::string text = "OPEN";
    if (status == vondi::ContractorQuoteStatus::submitted) {
        tone = theme.colorScheme.primary;
        text = "SUBMITTED";
    } else if (status == vondi::ContractorQuoteStatus::applied) {
        tone = vondi::semanticColors(theme).success;
        text = "APPLIED";
    }
    return statusChip(text, name, tone, vondi::withOpacity(tone, 0.12));
}

// The checked dot drawn by the style itself: the theme's dot is an icon
// recoloured from its SVG file whenever a radio's state changes, which made
// most of a pick's frame.
void drawnRadioDot(Gtk::RadioButton& radio) {
    // Built and added to the screen on the first call; later calls just add the class the rules
    // match. The priority is one above the application level, so these rules win over providers
    // added there.
    static const Glib::RefPtr<Gtk::CssProvider> sheet = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "radiobutton.quote-pick radio { -gtk-icon-source: none; }\n"
            "radiobutton.quote-pick radio:checked { background-image: radial-gradient(circle closest-side, "
            "currentColor 34%, transparent 44%); }\n");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        return provider;
    }();
    radio.get_style_context()->add_class("quote-pick");
}

Gtk::Widget* divider(const std::string& name = {}) {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    if (!name.empty()) line->set_name(name);
    return line;
}

// name also prefixes the names of the title and message labels. Expanding in both directions and
// aligning to the centre puts the box in the middle of whatever area it gets.
Gtk::Widget* emptyState(const Gtk::Widget& context, const std::string& name, const std::string& icon,
                        const std::string& title, const std::string& message) {
    const auto& theme = vondi::appThemeOf(context);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_name(name);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_hexpand(true);
    column->set_vexpand(true);
    column->set_border_width(32);
    // materialIcon returns a C widget; Glib::wrap gives it a C++ face, and manage leaves its
    // lifetime to the box it is packed in.
    auto* image = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 56)));
    image->set_halign(Gtk::ALIGN_CENTER);
    image->set_opacity(0.4);
    vondi::applyThemeRole(GTK_WIDGET(image->gobj()), vondi::ThemeRole::onSurfaceVariant);
    column->pack_start(*image, false, false);
    auto* heading = textLabel(title, name + "-title", theme.textTheme.titleMedium.fontSize.value_or(16),
                              PANGO_WEIGHT_MEDIUM, theme.colorScheme.onSurface);
    heading->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*heading, false, false);
    auto* text = textLabel(message, name + "-message", theme.textTheme.bodySmall.fontSize.value_or(12),
                           PANGO_WEIGHT_NORMAL, theme.colorScheme.onSurfaceVariant);
    text->set_line_wrap(true);
    // Limits the natural width of the wrapping text, which would otherwise ask for one long line.
    text->set_max_width_chars(60);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*text, false, false);
    return column;
}

Gtk::ScrolledWindow* scroller(Gtk::Widget& list) {
    auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
    // No sideways scrolling: the list has to fit the viewport's width, which is what makes
    // ellipsized labels shorten.
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_hexpand(true);
    scrolled->set_vexpand(true);
    scrolled->add(list);
    return scrolled;
}

// One request's detail, watched while its inline comparison is open: the
// comparison once it has loaded.
class InlineComparison : public engine::ui::View<Gtk::Box> {
public:
    InlineComparison(engine::Ref ref, std::string quoteRequestId, vondi::AssessmentPtr assessment)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
          quoteRequestId_(std::move(quoteRequestId)),
          assessment_(std::move(assessment)) {
        set_name("quote-inline-comparison-region-" + quoteRequestId_);
        // The width is left free and the height fixed, so the row keeps its size while its content
        // goes from loading to loaded.
        set_size_request(-1, kInlineComparisonHeight);
    }

private:
    void onMount() override {
        // A refresh that still carries a value matches no branch, so an open comparison stays
        // until the new value arrives and the view is built again from it. A load without a value,
        // such as a retry after a first failure, shows the loading page.
        listen(
            quoteRequestDetailProvider(quoteRequestId_),
            [this](const engine::AsyncValue<vondi::QuoteRequest>& state) {
                if (state.hasError() && !state.isLoading()) {
                    setChild(quotePageError(*this, "quote-inline-comparison", "Failed to load quote request",
                                       state.error(),
                                       [this] { ref().invalidate(quoteRequestDetailProvider(quoteRequestId_)); }));
                } else if (state.hasValue() && !state.isLoading()) {
                    setChild(Gtk::manage(new QuoteComparisonView(ref(), state.value(), assessment_)));
                } else if (!state.hasValue()) {
                    setChild(quotePageLoading("quote-inline-comparison-loading"));
                }
            },
            {.fireImmediately = true});
    }

    // Expects a new widget without a parent; the one shown before is destroyed.
    void setChild(Gtk::Widget* child) {
        clearBox(*this);
        pack_start(*child, true, true);
        child->show_all();
    }

    std::string quoteRequestId_;
    vondi::AssessmentPtr assessment_;
};

}  // namespace

// What outlives a single page. Picks and open comparisons go by ids, not positions, so they still
// apply after a reload has rebuilt the list. The pointers to lists, bar, chips and total belong to
// the current page, and setBody clears them.
struct QuoteRequestsTab::State {
    TabView view = TabView::requests;
    QuotePicks picks;
    // Ids of the quote requests whose inline comparison is open.
    std::set<std::string> expanded;
    engine::ListenerHandle listening;

    std::vector<vondi::QuoteRequestSummary> summaries;
    std::vector<AssessmentContractorQuote> quotes;
    // Groups refer to quotes by position, and rows refer to both by position, so they fit just the
    // data they were made from.
    std::vector<QuoteGroup> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    enum class RowKind { header, quote, comparison };
    // One row of the all-quotes list. quote is a position in quotes and has a meaning for the
    // quote kind; the other two kinds leave it 0.
    struct Row {
        RowKind kind;
        std::size_t group;
        std::size_t quote;
    };
    std::vector<Row> rows;
    // Raised for each newly built list and put in front of its row keys, so the keys of a fresh
    // load differ from earlier ones even for the same request.
    unsigned generation = 0;

    Gtk::Box* body = nullptr;
    Gtk::Widget* bodyChild = nullptr;
    Gtk::RadioButton* requestsSegment = nullptr;
    Gtk::RadioButton* quotesSegment = nullptr;
    engine::ui::VirtualList* requestsList = nullptr;
    engine::ui::VirtualList* quotesList = nullptr;
    Gtk::Box* compareBar = nullptr;
    Gtk::Widget* chips = nullptr;
    Gtk::Label* combined = nullptr;
    // A group's radios join its hidden member, which holds "nothing picked".
    std::map<std::string, std::unique_ptr<Gtk::RadioButton>> noSelection;
    // While it is set, the toggled handler of the quote radios returns early, so a change made by
    // code is not taken for a pick.
    bool syncing = false;
};

// Builds the frame that stays for the tab's life: the banner, the view switch and an empty body.
// Colours taken from the theme and the first page wait for onMount.
QuoteRequestsTab::QuoteRequestsTab(engine::Ref ref, vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      assessment_(std::move(assessment)),
      state_(std::make_unique<State>()) {
    set_name("QuoteRequestsTab");
    set_hexpand(true);
    set_vexpand(true);

    auto* banner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    banner->set_name("quote-requests-beta-banner");
    banner->set_border_width(8);
    auto* badge = Gtk::manage(new Gtk::Label("BETA"));
    badge->set_name("quote-requests-beta-badge");
    badge->set_valign(Gtk::ALIGN_CENTER);
    banner->pack_start(*badge, false, false);
    auto* note = Gtk::manage(
        new Gtk::Label("Quote requests are in beta. Contractor invite flow, status, and schema may change."));
    note->set_name("quote-requests-beta-text");
    note->set_xalign(0);
    note->set_line_wrap(true);
    banner->pack_start(*note, true, true);
    pack_start(*banner, false, false);

    auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    segments->set_name("quote-requests-view-switch");
    segments->get_style_context()->add_class("linked");
    segments->set_halign(Gtk::ALIGN_START);
    segments->set_margin_start(12);
    segments->set_margin_top(8);
    segments->set_margin_bottom(8);
    state_->requestsSegment = Gtk::manage(new Gtk::RadioButton("Requests"));
    state_->requestsSegment->set_name("quote-requests-view-requests");
    state_->quotesSegment = Gtk::manage(new Gtk::RadioButton("All quotes"));
    state_->quotesSegment->set_name("quote-requests-view-all-quotes");
    Gtk::RadioButton::Group group = state_->requestsSegment->get_group();
    // One shared group makes the two buttons exclusive. set_mode(false) below drops the round
    // indicator, so with the "linked" class they look like one switch.
    state_->quotesSegment->set_group(group);
    for (Gtk::RadioButton* segment : {state_->requestsSegment, state_->quotesSegment}) {
        segment->set_mode(false);
        segments->pack_start(*segment, false, false);
    }
    // The handlers are connected after this, so making the first segment active does not start a
    // view before the tab is mounted.
    state_->requestsSegment->set_active(true);
    // One click toggles both buttons, the old one off and the new one on. Acting just for the one
    // that became active runs showView once.
    state_->requestsSegment->signal_toggled().connect([this] {
        if (state_->requestsSegment->get_active()) showView(TabView::requests);
    });
    state_->quotesSegment->signal_toggled().connect([this] {
        if (state_->quotesSegment->get_active()) showView(TabView::allQuotes);
    });
    pack_start(*segments, false, false);

    state_->body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    state_->body->set_name("quote-requests-body");
    state_->body->set_hexpand(true);
    state_->body->set_vexpand(true);
    pack_start(*state_->body, true, true);
}

QuoteRequestsTab::~QuoteRequestsTab() = default;

// Both lists are null unless their view is showing rows: loading, error and empty pages have none,
// and setBody clears the pointers on each change of page.
engine::ui::VirtualList* QuoteRequestsTab::requestsList() const { return state_->requestsList; }
engine::ui::VirtualList* QuoteRequestsTab::allQuotesList() const { return state_->quotesList; }

// Without an assessment this is an empty string, which then goes into provider keys and route
// paths.
std::string QuoteRequestsTab::assessmentId() const { return assessment_ ? assessment_->id : std::string(); }

// Does the part of the banner that needs the theme, then opens the view held in State, which
// starts the first subscription.
void QuoteRequestsTab::onMount() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    for (Gtk::Widget* child : get_children()) {
        // The banner is found by the name given to it in the constructor, so the two strings have
        // to match. The cast below relies on that child being the Gtk::Box made there.
        if (child->get_name() != "quote-requests-beta-banner") continue;
        paint(*child, "* { background-color: " + rgba(vondi::withOpacity(scheme.tertiary, 0.08)) + "; }");
        auto* banner = static_cast<Gtk::Box*>(child);
        for (Gtk::Widget* part : banner->get_children()) {
            auto* label = dynamic_cast<Gtk::Label*>(part);
            if (!label) continue;
            // The badge gets its own colours; the other label in the banner is the note and gets
            // the plain small text style.
            if (label->get_name() == "quote-requests-beta-badge") {
                paint(*label, fmt::format("* {{ color: {}; background-color: {}; border-radius: 4px; padding: 1px 6px;"
                                          " font-size: 10px; font-weight: 700; }}",
                                          rgba(scheme.onTertiary), rgba(scheme.tertiary)));
            } else {
                setLabelStyle(*label, theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                              scheme.onSurfaceVariant);
            }
        }
    }
    showView(state_->view);
}

// Clears the pointers before the old page is deleted, so later code finds null and not a dead
// widget. A caller whose page has a list or bar has to set its pointers after this call, as
// showRequests and showQuotes do.
void QuoteRequestsTab::setBody(Gtk::Widget* body) {
    state_->requestsList = nullptr;
    state_->quotesList = nullptr;
    state_->compareBar = nullptr;
    state_->chips = nullptr;
    state_->combined = nullptr;
    clearBox(*state_->body);
    state_->bodyChild = body;
    state_->body->pack_start(*body, true, true);
    body->show_all();
}

// Moves the subscription together with the page. The old listener is closed before the new one is
// made, so a late result for the other view cannot replace this view's page.
void QuoteRequestsTab::showView(TabView view) {
    state_->view = view;
    // Each view watches its list only while it is shown.
    state_->listening.close();
    // When a segment's own handler led here, that button is already active and set_active emits no
    // second signal.
    state_->syncing = true;
    (view == TabView::requests ? state_->requestsSegment : state_->quotesSegment)->set_active(true);
    state_->syncing = false;
    if (view == TabView::requests) {
        // The loading page goes up before listen(), because fireImmediately can run the callback
        // inside that call and put up the real page. The other way round, the loading page would
        // cover it.
        showRequestsLoading();
        state_->listening = listen(
            quoteRequestsProvider(assessmentId()),
            [this](const engine::AsyncValue<std::vector<vondi::QuoteRequestSummary>>& state) {
                // Only settled states replace the page with an error or a list. A refresh that
                // still carries a value matches no branch, so the old list stays up while it runs.
                if (state.hasError() && !state.isLoading()) {
                    showRequestsFailure(state.error());
                } else if (state.hasValue() && !state.isLoading()) {
                    // Stored before showRequests, which counts the summaries and whose tiles are
                    // built from them by index.
                    state_->summaries = state.value();
                    showRequests();
                } else if (!state.hasValue() && !(state.hasError() && state_->bodyChild &&
                                                  state_->bodyChild->get_name() == "quote-requests-error")) {
                    // Reached while there is no value, unless the state still carries its error
                    // and the error page is up: a retry then keeps that page until it settles.
                    showRequestsLoading();
                }
            },
            {.fireImmediately = true});
    } else {
        showQuotesLoading();
        state_->listening = listen(
            assessmentContractorQuotesProvider(assessmentId()),
            [this](const engine::AsyncValue<std::vector<AssessmentContractorQuote>>& state) {
                // Follows the same rules as the requests above, with the error page recognised by
                // this view's own name.
                if (state.hasError() && !state.isLoading()) {
                    showQuotesFailure(state.error());
                } else if (state.hasValue() && !state.isLoading()) {
                    state_->quotes = state.value();
                    showQuotes();
                } else if (!state.hasValue() && !(state.hasError() && state_->bodyChild &&
                                                  state_->bodyChild->get_name() == "all-quotes-error")) {
                    showQuotesLoading();
                }
            },
            {.fireImmediately = true});
    }
}

// ---- Requests ----

void QuoteRequestsTab::showRequestsLoading() { setBody(quotePageLoading("quote-requests-loading")); }

void QuoteRequestsTab::showRequestsFailure(const std::exception_ptr& failure) {
    // The retry invalidates the provider entry that showView listens to, so its outcome comes back
    // through that listener and needs no handling here.
    setBody(quotePageError(*this, "quote-requests", "Failed to load quote requests", failure,
                      [this] { ref().invalidate(quoteRequestsProvider(assessmentId())); }));
}

// The header is built in both cases, so an empty list shows "0 quote requests" above its message.
// The early return keeps the list code below free of the empty case.
void QuoteRequestsTab::showRequests() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("quote-requests-view");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_border_width(12);
    header->pack_start(*textLabel(countedText(static_cast<long long>(state_->summaries.size()), "quote request"),
                                  "quote-requests-count", theme.textTheme.titleSmall.fontSize.value_or(14),
                                  PANGO_WEIGHT_SEMIBOLD, scheme.onSurface),
                       false, false);
    auto* hint = textLabel("Use the Line Items tab · select items · Send for pricing", "quote-requests-hint",
                           theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                           scheme.onSurfaceVariant);
    hint->set_ellipsize(Pango::ELLIPSIZE_END);
    hint->set_xalign(1);
    // The italic joins the attributes already on the label; setting a list with just the italic
    // would discard those.
    auto attributes = hint->get_attributes();
    auto italic = Pango::Attribute::create_attr_style(Pango::STYLE_ITALIC);
    attributes.insert(italic);
    hint->set_attributes(attributes);
    header->pack_end(*hint, true, true);
    column->pack_start(*header, false, false);
    column->pack_start(*divider(), false, false);
    if (state_->summaries.empty()) {
        column->pack_start(*emptyState(*this, "quote-requests-empty", "request_quote", "No quote requests yet",
                                       "Go to Line Items, select the items you want priced, and tap \"Send for "
                                       "pricing\" in the selection bar."),
                           true, true);
        setBody(column);
        return;
    }
    // The list calls back for a tile by index, so a tile is built from state_->summaries as it is
    // at that moment, not as it was when the keys were set.
    auto* list = Gtk::manage(new engine::ui::VirtualList(
        ref(), [this](std::size_t index) { return buildRequestTile(index); }, {.estimatedRowHeight = 64}));
    list->set_name("quote-requests-list");
    column->pack_start(*scroller(*list), true, true);
    setBody(column);
    // Has to follow setBody, which has just cleared this pointer.
    state_->requestsList = list;
    ++state_->generation;
    std::vector<engine::ui::RowKey> keys;
    keys.reserve(state_->summaries.size());
    // Keys are the generation and the position: the third list built gets "3:0", "3:1" and so on.
    // The next load uses another prefix, so its keys differ although the positions repeat.
    const std::string prefix = std::to_string(state_->generation) + ":";
    for (std::size_t i = 0; i < state_->summaries.size(); ++i) keys.emplace_back(prefix + std::to_string(i));
    list->setRows(std::move(keys));
}

// Builds the widget for one request, which at() requires to exist. The menu handlers work by id
// and the tile's own click by index, so a menu or dialog that is still open when the summaries are
// replaced keeps to its request.
Gtk::Widget* QuoteRequestsTab::buildRequestTile(std::size_t index) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const vondi::QuoteRequestSummary& summary = state_->summaries.at(index);
    const std::string id = summary.id;
    auto* outer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // The row's boxes have no window to receive clicks; the EventBox does, and it also gets those
    // that child widgets leave unhandled.
    auto* tile = Gtk::manage(new Gtk::EventBox());
    tile->set_name("quote-request-tile-" + id);
    tile->add_events(Gdk::BUTTON_RELEASE_MASK);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_border_width(12);
    auto* text = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = textLabel(summary.title, "quote-request-title-" + id, theme.textTheme.bodyLarge.fontSize.value_or(15),
                            PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    top->pack_start(*title, false, true);
    top->pack_start(*requestStatusChip(*this, summary.status, "quote-request-status-" + id), false, false);
    text->pack_start(*top, false, false);
    text->pack_start(*textLabel(countedText(summary.contractorCount, "contractor") + " · " +
                                    std::to_string(summary.submittedCount) + " submitted",
                                "quote-request-counts-" + id, theme.textTheme.bodySmall.fontSize.value_or(12),
                                PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                     false, false);
    row->pack_start(*text, true, true);

    auto* menu = Gtk::manage(new Gtk::MenuButton());
    menu->set_name("quote-request-actions-" + id);
    menu->set_tooltip_text("Actions");
    menu->set_relief(Gtk::RELIEF_NONE);
    menu->set_valign(Gtk::ALIGN_CENTER);
    menu->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("more_vert", 20))));
    auto* popover = Gtk::manage(new Gtk::Popover(*menu));
    popover->set_name("quote-request-actions-menu-" + id);
    auto* items = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    items->set_border_width(6);
    // Returns the button so that the caller can connect its action. Its widget name is made from
    // value alone, so the same names come up in the menu of each tile.
    auto item = [&](const std::string& label, const std::string& value, bool destructive) {
        auto* button = Gtk::manage(new Gtk::ModelButton());
        button->set_name("quote-request-action-" + value);
        button->property_text() = label;
        if (destructive) vondi::applyThemeRole(GTK_WIDGET(button->gobj()), vondi::ThemeRole::error);
        items->pack_start(*button, false, false);
        return button;
    };
    // Copied because the handlers run long after this call, when the reference to the summary may
    // no longer be valid.
    const std::string title_ = summary.title;
    // Closing is offered for open requests, while deletion below is offered whatever the status.
    if (summary.status == vondi::QuoteRequestStatus::open) {
        item("Close", "close", false)->signal_clicked().connect([this, id, title_] {
            // spawn takes over the coroutine's future, so the click handler returns without
            // waiting for the question or the action.
            spawn(handleCloseQuoteRequest(id, title_));
        });
    }
    item("Delete", "delete", true)->signal_clicked().connect([this, id, title_] {
        spawn(handleDeleteQuoteRequest(id, title_));
    });
    // The popover is attached to the menu button rather than packed in the tile, so the show_all
    // at the end does not reach its content.
    items->show_all();
    popover->add(*items);
    menu->set_popover(*popover);
    row->pack_start(*menu, false, false);
    auto* chevron = Gtk::manage(Glib::wrap(vondi::materialIcon("chevron_right", 20)));
    chevron->set_valign(Gtk::ALIGN_CENTER);
    vondi::applyThemeRole(GTK_WIDGET(chevron->gobj()), vondi::ThemeRole::onSurfaceVariant);
    row->pack_start(*chevron, false, false);
    tile->add(*row);
    tile->signal_button_release_event().connect([this, index, menu](GdkEventButton* event) {
        if (event->button != 1) return false;
        // A click on the actions button reaches the tile too: it only opens the menu.
        for (GtkWidget* at = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event)); at;
             at = gtk_widget_get_parent(at)) {
            // The walk goes from the widget the event started on up through its parents. Meeting
            // the menu button leaves the click to it; reaching the top without a match opens the
            // request.
            if (at == GTK_WIDGET(menu->gobj())) return false;
        }
        openDetail(index);
        return true;
    });
    outer->pack_start(*tile, false, false);
    // The divider is part of the tile above it, so the last tile has none: three requests get two
    // dividers.
    if (index + 1 < state_->summaries.size()) outer->pack_start(*divider(), false, false);
    outer->show_all();
    return outer;
}

void QuoteRequestsTab::openDetail(std::size_t index) {
    // A click that comes after the summaries have shrunk may carry a position that is gone; it is
    // ignored, as is one made with no router above the tab.
    if (index >= state_->summaries.size()) return;
    auto router = engine::routerOf(*this);
    if (!router) return;
    const vondi::QuoteRequestSummary& summary = state_->summaries[index];
    RouteExtraMap extra{{"summary", summary}, {"assessment", assessment_}};
    engine::unawaited(router->push("/assessments/" + assessmentId() + "/quotes/" + summary.id, std::move(extra)));
}

void QuoteRequestsTab::openFullPageComparison(const std::string& quoteRequestId) {
    auto router = engine::routerOf(*this);
    if (!router) return;
    // Just the assessment goes along as an extra here; the request is identified by its id in the
    // path.
    RouteExtraMap extra{{"assessment", assessment_}};
    engine::unawaited(router->push("/assessments/" + assessmentId() + "/quotes/" + quoteRequestId + "/comparison",
                                   std::move(extra)));
}

// ---- All quotes ----

void QuoteRequestsTab::showQuotesLoading() { setBody(quotePageLoading("all-quotes-loading")); }

void QuoteRequestsTab::showQuotesFailure(const std::exception_ptr& failure) {
    setBody(quotePageError(*this, "all-quotes", "Failed to load contractor quotes", failure,
                      [this] { ref().invalidate(assessmentContractorQuotesProvider(assessmentId())); }));
}

// Groups the quotes, builds the list and the compare bar, installs the page and fills it last.
// setQuoteRows and updateCompareBar return at once when their widgets are not set, so they have to
// come after the pointers at the end.
void QuoteRequestsTab::showQuotes() {
    if (state_->quotes.empty()) {
        setBody(emptyState(*this, "all-quotes-empty", "request_quote", "No contractor quotes yet",
                           "Add contractors to a quote request and their quotes will appear here."));
        return;
    }
    // The groups refer to state_->quotes by position, so they are worked out again for each set of
    // quotes.
    state_->groups = groupQuotesByRequest(state_->quotes);
    state_->groupOf.clear();
    for (std::size_t g = 0; g < state_->groups.size(); ++g) state_->groupOf[state_->groups[g].quoteRequestId] = g;
    // Raised here and not in setQuoteRows, so opening or closing a comparison keeps the keys of
    // the rows that remain.
    ++state_->generation;

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("all-quotes-view");
    auto* list = Gtk::manage(new engine::ui::VirtualList(
        ref(), [this](std::size_t index) { return buildQuoteListRow(index); }, {.estimatedRowHeight = 56}));
    list->set_name("all-quotes-list");
    column->pack_start(*scroller(*list), true, true);
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    bar->set_name("all-quotes-compare-bar");
    bar->set_border_width(12);
    // Keeps setBody's show_all from revealing the bar, which updateCompareBar shows or hides by
    // the picks. The flag stops show_all from reaching the bar's children too, which is why they
    // are shown one by one below.
    bar->set_no_show_all(true);
    auto* chips = makeQuoteCompareChips("all-quotes-compare-chips");
    chips->set_valign(Gtk::ALIGN_CENTER);
    bar->pack_start(*chips, true, true);
    const auto& theme = vondi::appThemeOf(*this);
    auto* totals = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    totals->set_valign(Gtk::ALIGN_CENTER);
    auto* caption = textLabel("Combined total", "all-quotes-combined-caption",
                              theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                              theme.colorScheme.onSurfaceVariant);
    caption->set_xalign(1);
    totals->pack_start(*caption, false, false);
    auto* combined = textLabel("", "all-quotes-combined-total", theme.textTheme.titleMedium.fontSize.value_or(16),
                               PANGO_WEIGHT_BOLD, theme.colorScheme.onSurface);
    combined->set_xalign(1);
    totals->pack_start(*combined, false, false);
    bar->pack_start(*totals, false, false);
    auto* compare = Gtk::manage(new Gtk::Button("Compare"));
    compare->set_name("all-quotes-compare-btn");
    compare->get_style_context()->add_class("suggested-action");
    compare->set_valign(Gtk::ALIGN_CENTER);
    compare->signal_clicked().connect([this] { spawn(showCompareDialog()); });
    bar->pack_start(*compare, false, false);
    for (Gtk::Widget* child : bar->get_children()) child->show_all();
    column->pack_start(*divider(), false, false);
    column->pack_start(*bar, false, false);
    setBody(column);
    // Set after setBody, which clears these four, and before the two calls below, which need them.
    state_->quotesList = list;
    state_->compareBar = bar;
    state_->chips = chips;
    state_->combined = combined;
    setQuoteRows();
    updateCompareBar();
}

// Flattens the groups into rows and hands the list one key per row in the same order, so an index
// from the list is an index into rows. A group with quotes 4 and 7 and its comparison open gives
// header, quote 4, quote 7, comparison. It has to run again whenever the groups or the open
// comparisons change.
void QuoteRequestsTab::setQuoteRows() {
    if (!state_->quotesList) return;
    auto& rows = state_->rows;
    // rows is refilled in full before setRows is called, as the list may ask for widgets from then
    // on.
    rows.clear();
    std::vector<engine::ui::RowKey> keys;
    const std::string prefix = std::to_string(state_->generation) + ":";
    for (std::size_t g = 0; g < state_->groups.size(); ++g) {
        const QuoteGroup& group = state_->groups[g];
        rows.push_back({State::RowKind::header, g, 0});
        keys.emplace_back(prefix + "group-" + group.quoteRequestId);
        for (std::size_t q : group.quotes) {
            rows.push_back({State::RowKind::quote, g, q});
            // The position in quotes tells rows apart within one load; the generation in front
            // keeps it from matching another quote at the same position after the next.
            keys.emplace_back(prefix + "quote-" + group.quoteRequestId + "-" + std::to_string(q));
        }
        // The comparison comes after the group's last quote, and a closed one has no row at all.
        if (state_->expanded.count(group.quoteRequestId)) {
            rows.push_back({State::RowKind::comparison, g, 0});
            keys.emplace_back(prefix + "comparison-" + group.quoteRequestId);
        }
    }
    state_->quotesList->setRows(std::move(keys));
}

// Turns a list index into the widget for its kind of row; at() throws for an index beyond rows.
// The switch covers the three kinds, so none of them reaches the null at the end.
Gtk::Widget* QuoteRequestsTab::buildQuoteListRow(std::size_t index) {
    const State::Row row = state_->rows.at(index);
    switch (row.kind) {
        case State::RowKind::header: return buildGroupHeader(row.group);
        case State::RowKind::quote: return buildQuoteRow(row.group, row.quote);
        case State::RowKind::comparison: return buildInlineComparison(row.group);
    }
    return nullptr;
}

Gtk::Widget* QuoteRequestsTab::buildGroupHeader(std::size_t g) {
    const auto& theme = vondi::appThemeOf(*this);
    const QuoteGroup& group = state_->groups.at(g);
    const std::string id = group.quoteRequestId;
    auto* band = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    band->set_name("quote-group-header-" + id);
    band->set_border_width(8);
    // Groups after the first are set off by a gap of 8; the first sits flush with the top of the
    // list.
    band->set_margin_top(g == 0 ? 0 : 8);
    paint(*band, "* { background-color: " + rgba(theme.colorScheme.surfaceContainerHigh) + "; }");
    band->pack_start(*oneLine(textLabel(groupTitleText(group.title), "quote-group-title-" + id,
                                        theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD,
                                        theme.colorScheme.onSurface)),
                     true, true);
    band->pack_start(*requestStatusChip(*this, group.status, "quote-group-status-" + id), false, false);
    auto* toggle = Gtk::manage(new Gtk::Button(state_->expanded.count(id) ? "Hide compare" : "Compare"));
    // toggleComparison finds this button by its name among the band's direct children. Moving it
    // into an inner box or renaming it would leave its text unchanged after a click.
    toggle->set_name("quote-group-compare-toggle-" + id);
    toggle->set_relief(Gtk::RELIEF_NONE);
    toggle->signal_clicked().connect([this, id] { toggleComparison(id); });
    band->pack_start(*toggle, false, false);
    band->show_all();
    return band;
}

// Makes a request's hidden radio when first asked and keeps it in State, so it outlives the rows.
// Rows of one group are built at different times, and joining this member links whichever exist. A
// radio alone in its group is active, and one that joins a group starts inactive, so a new row
// does not look picked.
Gtk::RadioButton& QuoteRequestsTab::noSelectionMember(const std::string& quoteRequestId) {
    auto& member = state_->noSelection[quoteRequestId];
    if (!member) member = std::make_unique<Gtk::RadioButton>();
    return *member;
}

// Builds the row for quote q of group g; both are positions and have to exist. The whole tile
// takes clicks, but a pick goes through the radio's toggled signal to selectQuote whether the tile
// or the radio was clicked.
Gtk::Widget* QuoteRequestsTab::buildQuoteRow(std::size_t g, std::size_t q) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const QuoteGroup& group = state_->groups.at(g);
    const AssessmentContractorQuote& quote = state_->quotes.at(q);
    const std::string requestId = group.quoteRequestId, quoteId = quote.id;
    const bool selectable = quoteSelectable(quote.status);
    const std::string symbol = vondi::currencySymbol(*this);

    auto* tile = Gtk::manage(new Gtk::EventBox());
    tile->set_name("quote-row-" + quoteId);
    tile->add_events(Gdk::BUTTON_RELEASE_MASK);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_border_width(8);
    auto* radio = Gtk::manage(new Gtk::RadioButton());
    radio->set_name("quote-radio-" + quoteId);
    drawnRadioDot(*radio);
    Gtk::RadioButton::Group radios = noSelectionMember(requestId).get_group();
    radio->set_group(radios);
    radio->set_valign(Gtk::ALIGN_CENTER);
    radio->set_sensitive(selectable);
    if (!selectable) {
        // An insensitive widget shows no tooltip of its own: the row carries it.
        tile->set_tooltip_text("Only submitted quotes can be compared");
        radio->set_tooltip_text("Only submitted quotes can be compared");
    }
    // The radio's state is taken from the picks each time the row is built, because the widget
    // that showed it before may have been dropped.
    const auto selection = effectiveSelection(group, state_->quotes, state_->picks);
    if (selection && *selection == q) {
        state_->syncing = true;
        radio->set_active(true);
        state_->syncing = false;
    }
    radio->signal_toggled().connect([this, radio, requestId, quoteId] {
        // Choosing a radio also toggles the former one off, and that second signal is ignored
        // here. Just the radio that became active records a pick.
        if (state_->syncing || !radio->get_active()) return;
        selectQuote(requestId, quoteId);
    });
    row->pack_start(*radio, false, false);

    auto* who = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    who->pack_start(*oneLine(textLabel(quote.contractorName, "quote-row-name-" + quoteId,
                                       theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD,
                                       scheme.onSurface)),
                    false, false);
    // An absent or empty email adds no second line, so no blank space is left under the name.
    if (quote.contractorEmail && !quote.contractorEmail->empty()) {
        who->pack_start(*oneLine(textLabel(*quote.contractorEmail, "quote-row-email-" + quoteId,
                                           theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                           scheme.onSurfaceVariant)),
                        false, false);
    }
    row->pack_start(*who, true, true);
    // A quote without a total shows the dash here, not an amount of 0.
    auto* total = textLabel(quoteMoneyText(quote.totalAmount, symbol), "quote-row-total-" + quoteId,
                            theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_BOLD, scheme.onSurface);
    total->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*total, false, false);
    auto* status = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    // A least width of 110 for the status column keeps the totals beside it lined up from row to
    // row.
    status->set_size_request(110, -1);
    status->set_valign(Gtk::ALIGN_CENTER);
    status->pack_start(*quoteStatusChip(*this, quote.status, "quote-row-status-" + quoteId), false, false);
    status->pack_start(*textLabel(quote.submittedAt ? dayMonthYearText(*quote.submittedAt) : "Not submitted",
                                  "quote-row-date-" + quoteId, theme.textTheme.bodySmall.fontSize.value_or(12),
                                  PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                       false, false);
    row->pack_start(*status, false, false);
    tile->add(*row);
    tile->signal_button_release_event().connect([radio, selectable](GdkEventButton* event) {
        // A row that cannot be picked leaves the event to its parents. For the others a click on
        // the row that is already active emits nothing, so the pick stays and no row click clears
        // it.
        if (event->button != 1 || !selectable) return false;
        radio->set_active(true);
        return true;
    });
    tile->show_all();
    return tile;
}

Gtk::Widget* QuoteRequestsTab::buildInlineComparison(std::size_t g) {
    // Copied, because the click handler below keeps the id after the groups may have been worked
    // out again.
    const std::string id = state_->groups.at(g).quoteRequestId;
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    panel->set_name("quote-inline-comparison-" + id);
    panel->set_margin_start(8);
    panel->set_margin_end(8);
    panel->set_margin_bottom(8);
    // The style is added to the panel alone, so the border is drawn around it and not around each
    // widget inside.
    paint(*panel, "* { border: 1px solid " + rgba(vondi::appThemeOf(*this).colorScheme.outlineVariant) +
                      "; border-radius: 8px; }");
    auto* expand = Gtk::manage(new Gtk::Button());
    expand->set_name("quote-inline-comparison-expand-" + id);
    expand->set_tooltip_text("Expand to full page");
    expand->set_relief(Gtk::RELIEF_NONE);
    expand->set_halign(Gtk::ALIGN_END);
    expand->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("open_in_full", 18))));
    expand->signal_clicked().connect([this, id] { openFullPageComparison(id); });
    panel->pack_start(*expand, false, false);
    // A new InlineComparison is made each time the row is built; it watches the request's detail
    // by itself once mounted.
    panel->pack_start(*Gtk::manage(new InlineComparison(ref(), id, assessment_)), false, false);
    panel->show_all();
    return panel;
}

// The radios have already switched among themselves through their group, so just the bar has to be
// brought up to date and the list is left alone.
void QuoteRequestsTab::selectQuote(const std::string& quoteRequestId, const std::string& quoteId) {
    state_->picks.pick(quoteRequestId, quoteId);
    updateCompareBar();
}

void QuoteRequestsTab::toggleComparison(const std::string& quoteRequestId) {
    // erase returns how many ids it removed: 1 means the comparison was open and is now closed, 0
    // that it was closed and is to be opened.
    if (!state_->expanded.erase(quoteRequestId)) state_->expanded.insert(quoteRequestId);
    if (!state_->quotesList) return;
    const std::string prefix = std::to_string(state_->generation) + ":";
    // The header keeps its key through the toggle, so its button is relabelled in place. When the
    // header has no widget there is nothing to change, as buildGroupHeader reads the expanded set
    // whenever it makes one.
    if (auto* header = state_->quotesList->widgetFor(prefix + "group-" + quoteRequestId)) {
        for (Gtk::Widget* child : static_cast<Gtk::Box*>(header)->get_children()) {
            if (child->get_name() == "quote-group-compare-toggle-" + quoteRequestId) {
                static_cast<Gtk::Button*>(child)->set_label(state_->expanded.count(quoteRequestId) ? "Hide compare"
                                                                                                   : "Compare");
            }
        }
    }
    // Run after the expanded set has changed, so that the comparison row appears or goes.
    setQuoteRows();
}

// Works the bar out afresh from the picks instead of adjusting it. compareBar is null in the other
// view and on loading, error and empty pages, where there is nothing to update.
void QuoteRequestsTab::updateCompareBar() {
    if (!state_->compareBar) return;
    const auto picked = pickedQuotes(state_->groups, state_->quotes, state_->picks);
    // Hidden before the chips are touched: they keep their last content, which the next pick
    // replaces before the bar is shown again.
    if (picked.empty()) {
        state_->compareBar->hide();
        return;
    }
    const std::string symbol = vondi::currencySymbol(*this);
    const auto& theme = vondi::appThemeOf(*this);
    // One drawn field: a pick measures only its own chip's text.
    std::vector<QuoteCompareChip> chips;
    chips.reserve(picked.size());
    for (std::size_t index : picked) {
        const AssessmentContractorQuote& quote = state_->quotes[index];
        // The quote's id is the chip's key, so a chip whose text is unchanged is found again on
        // the next call. A quote without a total reads as an amount of 0 here, where its row shows
        // a dash.
        chips.push_back({quote.id, quote.contractorName + " · " + quoteMoneyText(quote.totalAmount.value_or(0), symbol),
                         quote.quoteRequestTitle});
    }
    setQuoteCompareChips(*state_->chips, std::move(chips), theme.colorScheme.onSecondaryContainer,
                         theme.colorScheme.secondaryContainer);
    state_->combined->set_text(quoteMoneyText(combinedTotal(picked, state_->quotes), symbol));
    // A plain show() is enough: the bar's children were made visible when it was built.
    state_->compareBar->show();
}

// Copies the picked quotes, their total and the currency format into the coroutine before it
// waits, so a reload that replaces state_->quotes does not change an open dialog. The builder's
// references to these locals hold because the coroutine stays suspended here until the dialog is
// over.
engine::Future<void> QuoteRequestsTab::showCompareDialog() {
    const auto picked = pickedQuotes(state_->groups, state_->quotes, state_->picks);
    if (picked.empty()) co_return;
    std::vector<AssessmentContractorQuote> quotes;
    for (std::size_t index : picked) quotes.push_back(state_->quotes[index]);
    const double total = combinedTotal(picked, state_->quotes);
    const vondi::CurrencyFormat format = vondi::CurrencyScope::of(*this);
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    // Used when the tab is not inside a toplevel window; otherwise the page takes the window's
    // allocated size and so covers it.
    int width = 1280, height = 720;
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) {
        width = top->get_allocated_width();
        height = top->get_allocated_height();
    }
    co_await vondi::showOverlayDialog<bool>(
        *this,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            page->set_name("quote-compare-dialog");
            page->set_size_request(width, height);
            paint(*page, "* { background-color: " + rgba(scheme.surface) + "; }");
            auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            bar->set_border_width(8);
            auto* close = Gtk::manage(new Gtk::Button());
            close->set_name("quote-compare-dialog-close");
            close->set_tooltip_text("Close");
            close->set_relief(Gtk::RELIEF_NONE);
            close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 24))));
            // complete is captured by value, since the builder's parameter is gone when the click
            // comes. nullopt ends the wait without an answer, and the result is not used.
            close->signal_clicked().connect([complete] { complete(std::nullopt); });
            bar->pack_start(*close, false, false);
            // Works on the temporary string: "3 quotes" becomes "Compare 3 quotes", with the
            // plural left to countedText.
            bar->pack_start(*textLabel(countedText(static_cast<long long>(quotes.size()), "quote").insert(0, "Compare "),
                                       "quote-compare-dialog-title", theme.textTheme.titleLarge.fontSize.value_or(22),
                                       PANGO_WEIGHT_NORMAL, scheme.onSurface),
                            false, false);
            page->pack_start(*bar, false, false);

            auto* table = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            table->set_name("quote-compare-table");
            table->set_border_width(16);
            // The cells of each table row in column order, header included, kept so that the width
            // handler below can size a column across the rows.
            std::vector<std::vector<Gtk::Widget*>> cells;
            // Cells are packed without expanding, so their widths come from the size requests set
            // later. The row is packed first and moved into cells last, as moving empties it.
            auto addRow = [&](std::vector<Gtk::Widget*> row, const std::string& name) {
                auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, kColumnGap));
                line->set_name(name);
                line->set_border_width(0);
                line->set_margin_top(6);
                line->set_margin_bottom(6);
                for (Gtk::Widget* cell : row) line->pack_start(*cell, false, false);
                table->pack_start(*line, false, false);
                cells.push_back(std::move(row));
            };
            std::vector<Gtk::Widget*> header;
            int column = 0;
            for (const char* title : {"Quote request", "Contractor", "Status", "Submitted", "Total"}) {
                auto* label = oneLine(textLabel(title, "quote-compare-column-" + std::to_string(column++),
                                                theme.textTheme.labelLarge.fontSize.value_or(14), PANGO_WEIGHT_BOLD,
                                                scheme.onSurfaceVariant));
                // oneLine turned hexpand on; it goes off again because these widths are to follow
                // the column shares and not the spare room.
                label->set_hexpand(false);
                header.push_back(label);
            }
            // The fifth column holds the totals, aligned right like the amounts under it. The cast
            // holds because each header cell is a label made by oneLine.
            static_cast<Gtk::Label*>(header[4])->set_xalign(1);
            addRow(std::move(header), "quote-compare-header");
            table->pack_start(*divider(), false, false);
            for (const AssessmentContractorQuote& quote : quotes) {
                std::vector<Gtk::Widget*> row;
                auto* title = textLabel(quote.quoteRequestTitle, "quote-compare-request-" + quote.id,
                                        theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                        scheme.onSurface);
                title->set_line_wrap(true);
                // The limit of two lines takes effect because the label both wraps and ellipsizes;
                // GTK ignores it otherwise.
                title->set_lines(2);
                title->set_ellipsize(Pango::ELLIPSIZE_END);
                title->set_max_width_chars(1);
                row.push_back(title);
                auto* who = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
                auto* name = oneLine(textLabel(quote.contractorName, "quote-compare-name-" + quote.id,
                                               theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD,
                                               scheme.onSurface));
                who->pack_start(*name, false, false);
                if (quote.contractorEmail && !quote.contractorEmail->empty()) {
                    who->pack_start(*oneLine(textLabel(*quote.contractorEmail, "quote-compare-email-" + quote.id,
                                                       theme.textTheme.bodySmall.fontSize.value_or(12),
                                                       PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant)),
                                    false, false);
                }
                row.push_back(who);
                // The box takes the column's width in place of the chip, so the chip's background
                // stays as wide as its text.
                auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
                chip->pack_start(*quoteStatusChip(*this, quote.status, "quote-compare-status-" + quote.id), false,
                                 false);
                row.push_back(chip);
                // A quote that was not submitted gets the dash in this column, where its list row
                // says "Not submitted".
                row.push_back(oneLine(textLabel(quote.submittedAt ? dayMonthYearText(*quote.submittedAt)
                                                                  : std::string(kNoAmountText),
                                                "quote-compare-date-" + quote.id,
                                                theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                                scheme.onSurface)));
                auto* amount = oneLine(textLabel(quoteMoneyText(quote.totalAmount, format.symbol),
                                                 "quote-compare-total-" + quote.id,
                                                 theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                                 scheme.onSurface));
                amount->set_xalign(1);
                row.push_back(amount);
                // Undoes the hexpand that oneLine set on some of the cells, so body cells line up
                // with the header's.
                for (Gtk::Widget* cell : row) cell->set_hexpand(false);
                addRow(std::move(row), "quote-compare-row-" + quote.id);
                table->pack_start(*divider(), false, false);
            }
            auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            footer->set_name("quote-compare-footer");
            footer->set_margin_top(12);
            footer->pack_start(*textLabel("Combined total", "quote-compare-footer-caption",
                                          theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD,
                                          scheme.onSurface),
                               false, false);
            footer->pack_end(*textLabel(quoteMoneyText(total, format.symbol), "quote-compare-footer-total",
                                        theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_BOLD,
                                        scheme.onSurface),
                             false, false);
            table->pack_start(*footer, false, false);
            // The columns share the table's width 3 : 2 : 1 : 1 : 1 after the gaps.
            auto lastWidth = std::make_shared<int>(-1);
            // The shares need the table's real width, which is known at allocation. lastWidth ends
            // the cycle: the new requests cause another allocation, and one of the same width
            // returns early. It is shared because the handler is kept after the builder has
            // returned.
            table->signal_size_allocate().connect([table, cells, lastWidth](Gtk::Allocation& allocation) {
                const int inner = allocation.get_width() - 2 * static_cast<int>(table->get_border_width());
                if (inner == *lastWidth) return;
                *lastWidth = inner;
                // Five columns have four gaps of 12. A table allocated 1032 wide with a border of
                // 16 has 1000 inside and 952 to share: 357, 238, 119, 119 and 119.
                const int free = std::max(0, inner - kColumnGap * 4);
                // Changing size requests during an allocation would ask for a new layout in the
                // middle of one, so it waits until the main loop is idle.
                Glib::signal_idle().connect_once([cells, free] {
                    for (const auto& row : cells) {
                        int used = 0;
                        for (std::size_t i = 0; i < row.size(); ++i) {
                            // Division rounds down, so the last column takes what is left. Of 954
                            // the first four get 357, 238, 119 and 119, and the last gets 121,
                            // which keeps the row's total exact.
                            const int share = i + 1 == row.size() ? free - used : free * kColumnShares[i] / 8;
                            used += share;
                            row[i]->set_size_request(share, -1);
                        }
                    }
                });
            });
            auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
            scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scrolled->add(*table);
            page->pack_start(*scrolled, true, true);
            page->show_all();
            // Carries the format read from this tab into the dialog, so currency lookups inside
            // the page give the same one.
            return vondi::CurrencyScope::wrap(page, format);
        },
        {.name = "quote-compare-overlay"});
}

// The strings are taken by value because the coroutine goes on after the click handler that
// started it has returned; references would dangle at the first wait.
engine::Future<void> QuoteRequestsTab::handleCloseQuoteRequest(std::string quoteRequestId, std::string title) {
    const bool yes = co_await vondi::showOverlayConfirmation(*this, closeQuoteRequestQuestion(title));
    // Declining ends it here, before anything is sent and without a toast.
    if (!yes) co_return;
    std::exception_ptr failure;
    try {
        // The action gets containerRef() where the rest of the tab works with ref(), and a key
        // that names the assessment as well as the request.
        co_await engine::outlivingTheCaller(engine::onContainerScope(containerRef(),
                                                              &closeQuoteRequest,
                                                              QuoteRequestKey{assessmentId(), quoteRequestId}));
    } catch (...) {
        // Keeps the exception past the catch block; a failure then leads to an error toast with
        // its text and to an early return, so the success toast is not shown as well.
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to close quote request: " + vondi::errorText(failure));
        co_return;
    }
    // Nothing here edits state_->summaries: the list changes when the provider that showView
    // listens to reports new data.
    BuildContextExtensions::showSuccessToast(*this, "Quote request closed");
}

// Takes the same course as closing, with its own question and action, and takes its strings by
// value for the same reason.
engine::Future<void> QuoteRequestsTab::handleDeleteQuoteRequest(std::string quoteRequestId, std::string title) {
    const bool yes = co_await vondi::showOverlayConfirmation(*this, deleteQuoteRequestQuestion(title));
    if (!yes) co_return;
    std::exception_ptr failure;
    try {
        // Awaited inside the try, so a failure of the deletion is caught here and does not leave
        // the coroutine as an exception.
        co_await engine::outlivingTheCaller(engine::onContainerScope(containerRef(),
                                                              &deleteQuoteRequest,
                                                              QuoteRequestKey{assessmentId(), quoteRequestId}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to delete quote request: " + vondi::errorText(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Quote request deleted");
}

}  // namespace quillory
