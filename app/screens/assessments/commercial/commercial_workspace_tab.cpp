/*
 * Shows an assessment's commercial documents in four switchable views: the register, two quote
 * tabs and a list of requests whose bids can be compared. A listener on the register provider
 * stores each settled reply in State with its keys, id lookup and search index, then showBody
 * rebuilds the current view from it. Within the register, a filter change or a tap goes through
 * applyFilters or tapRow, which update the list and the inspector pane in place. Wide screens show
 * that pane beside the list; narrow ones open a tapped document through the router.
 */
#include "app/screens/assessments/commercial/commercial_workspace_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/core/routing/route_extras.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/commercial/commercial_document_views.h"
#include "app/screens/assessments/commercial/commercial_presentation.h"
#include "app/screens/assessments/commercial/supplier_invoice_upload_sheet.h"
#include "app/screens/quotes/customer_quote_widgets.h"
#include "app/screens/quotes/quote_page_states.h"
#include "app/screens/quotes/tabs/customer_quotes_tab.h"
#include "app/screens/quotes/tabs/quote_requests_tab.h"
#include "app/services/providers/commercial_documents_providers.h"
#include "engine/router/location.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/money.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// The bound is inclusive: a non-mobile screen of 1100 gets the pane, one of 1099 does not.
constexpr double kWideWidth = 1100;

// get_children returns a vector of its own, so removing children while walking it is fine. Each
// child leaves the box at once, while its destruction is handed to destroyOnIdle, as a handler of
// that child may still be running.
void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
}

std::string primaryLabelFor(CommercialDocumentType type) {
    switch (type) {
        case CommercialDocumentType::quoteRequest: return "Open request";
        case CommercialDocumentType::customerQuote: return "Open customer quote";
        case CommercialDocumentType::invoice: return "Review invoice";
        case CommercialDocumentType::unknown: break;
    }
    return "Open";
}

// Only quote requests qualify, and an absent bid count reads as 0. One bid has nothing to stand
// beside, so the limit is 2. The inspector's compare button and the compare view share this test
// and so agree.
bool comparable(const CommercialDocument& d) {
    return d.documentType == CommercialDocumentType::quoteRequest && d.bidCount.value_or(0) >= 2;
}

// Builds an expanding, centred column of icon, heading and wrapped text. The heading and text take
// the given name plus "-title" and "-text". Sizes come from the theme, with 16 and 12 when it sets
// none.
Gtk::Widget* centredMessage(const Gtk::Widget& themed, const std::string& name, const std::string& icon,
                            const std::string& title, const std::string& text) {
    const auto& theme = vondi::appThemeOf(themed);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name(name);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->set_border_width(32);
    box->pack_start(*customerQuoteIcon(icon, 48, theme.colorScheme.onSurfaceVariant, 0.5), false, false);
    auto* heading = customerQuoteLabel(title, name + "-title", theme.textTheme.titleMedium.fontSize.value_or(16),
                                       PANGO_WEIGHT_MEDIUM, theme.colorScheme.onSurface);
    heading->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*heading, false, false);
    auto* line = customerQuoteLabel(text, name + "-text", theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                    theme.colorScheme.onSurfaceVariant);
    line->set_line_wrap(true);
    line->set_max_width_chars(60);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    line->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*line, false, false);
    return box;
}

// The label is named after the button with "-text" added. A filled button gets "suggested-action"
// as well as "filled"; the others get "outlined" alone.
Gtk::Button* iconButton(const std::string& name, const std::string& icon, const std::string& text, bool filled) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 18)));
    content->pack_start(*glyph, false, false);
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name + "-text");
    content->pack_start(*label, false, false);
    button->add(*content);
    if (filled) {
        button->get_style_context()->add_class("filled");
        button->get_style_context()->add_class("suggested-action");
    } else {
        button->get_style_context()->add_class("outlined");
    }
    return button;
}

}  // namespace

// What the tab remembers between rebuilds, together with pointers to the widgets on screen. The
// view, filters and selection outlive a rebuild. The widget pointers own nothing: the containers
// do, so showBody must reset those to body parts whenever it clears the body.
struct CommercialWorkspaceTab::State {
    CommercialView view = CommercialView::reg;
    CommercialRegisterFilters filters;
    std::optional<std::string> selectedId;

    engine::ListenerHandle registerListen;
    // The assessment id the listener was opened for, empty when there is no assessment.
    std::string listenedId;
    // The register's last value and failure as the provider gave them.
    std::optional<CommercialRegister> data;
    // Set only after a settled failure, which also drops the data, so the two are never both set.
    std::exception_ptr failure;
    bool loading = true;
    // One distinct key a document (ids repeated in a reply get a suffix).
    std::vector<engine::ui::RowKey> keys;
    // The first position of each id in the register; a repeated id keeps its first entry.
    std::unordered_map<std::string, std::size_t> indexOfId;
    // Made from the same reply as the data, so its entries line up with the documents by position.
    CommercialSearchIndex searchIndex;
    // Positions in the register's documents of the rows now listed, in list order. A row index
    // from the list must go through this to reach a document.
    std::vector<std::size_t> visible;
    // Whether the pane holds a view, and the id of the document it shows (none: the placeholder).
    bool paneBuilt = false;
    std::optional<std::string> paneShows;
    bool wide = false;
    bool mounted = false;
    engine::Subscription relayout;

    std::vector<std::pair<CommercialView, Gtk::ToggleButton*>> segments;
    // True while code sets the segment buttons itself, so that their toggled handlers ignore the
    // change.
    bool switching = false;
    Gtk::Box* body = nullptr;
    // The register view's parts while it is shown.
    Gtk::Box* listArea = nullptr;
    // Null in the narrow layout, which is how refreshPane knows there is nothing to fill.
    Gtk::Box* pane = nullptr;
    engine::ui::VirtualList* list = nullptr;
    Gtk::ScrolledWindow* listScroll = nullptr;
    Gtk::Widget* empty = nullptr;
};

// Builds only the frame: the switcher, a separator and an empty body. The body is first filled in
// onMount, which measures the screen and opens the listener. The state is made in the initialiser
// list because buildViewSwitcher already reads the current view from it.
CommercialWorkspaceTab::CommercialWorkspaceTab(engine::Ref ref, CommercialWorkspaceTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      inputs_(std::move(inputs)),
      state_(std::make_unique<State>()) {
    set_name("CommercialWorkspaceTab");
    set_hexpand(true);
    set_vexpand(true);
    buildViewSwitcher();
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    state_->body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    state_->body->set_name("commercial-body");
    pack_start(*state_->body, true, true);
}

// Defined here, where State is a complete type, which a unique_ptr needs to delete it.
CommercialWorkspaceTab::~CommercialWorkspaceTab() = default;

CommercialView CommercialWorkspaceTab::currentView() const { return state_->view; }
const CommercialRegisterFilters& CommercialWorkspaceTab::filters() const { return state_->filters; }
const std::optional<std::string>& CommercialWorkspaceTab::selectedId() const { return state_->selectedId; }
bool CommercialWorkspaceTab::wide() const { return state_->wide; }

// The new inputs are always stored, so a changed callback takes effect even when nothing is
// redrawn; the handlers read it from inputs_ at the moment of the click. Only a different
// assessment pointer or edit right causes a rebuild. Before mounting, storing them is enough, as
// onMount builds from whatever is there.
void CommercialWorkspaceTab::setInputs(CommercialWorkspaceTabInputs inputs) {
    const bool same = inputs.assessment == inputs_.assessment && inputs.canEdit == inputs_.canEdit;
    inputs_ = std::move(inputs);
    if (same) return;
    if (state_->mounted) {
        listenToRegister();
        showBody();
    }
}

void CommercialWorkspaceTab::onMount() {
    state_->mounted = true;
    // The width must be known before the first showBody, since buildRegister chooses its layout
    // from it.
    state_->wide = !BuildContextExtensions::isMobile(*this) && BuildContextExtensions::screenWidth(*this) >= kWideWidth;
    listenToRegister();
    showBody();
}

void CommercialWorkspaceTab::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    // Allocations can arrive before mounting or after the scopes have ended, when there is no body
    // to lay out again.
    if (!state_->mounted || scopes().ended()) return;
    const bool wide =
        !BuildContextExtensions::isMobile(*this) && BuildContextExtensions::screenWidth(*this) >= kWideWidth;
    // Allocation runs often, so the body is rebuilt only when the threshold is crossed. Going from
    // 1200 to 1150 changes nothing, while going from 1200 to 1000 drops the pane.
    if (wide == state_->wide) return;
    state_->wide = wide;
    // The other layout is built after this frame, outside this allocation.
    state_->relayout = afterFrame([this] {
        // Only the register has two layouts. The other views keep their widgets, and the stored
        // width is used when the register is next shown.
        if (state_->view == CommercialView::reg) showBody();
    });
}

// Follows the register of the current assessment. With an open listener on the same id it does
// nothing, so a new assessment object with an unchanged id keeps its data. Otherwise the old
// listener is closed and its data and failure dropped before the new one opens, so one job's
// documents never appear under another. The new listener fires at once and may call showBody
// before this returns.
void CommercialWorkspaceTab::listenToRegister() {
    const std::string id = inputs_.assessment ? inputs_.assessment->id : std::string();
    if (state_->registerListen.active() && state_->listenedId == id) return;
    state_->registerListen.close();
    state_->listenedId = id;
    state_->data.reset();
    state_->failure = nullptr;
    state_->loading = true;
    state_->registerListen = listen(
        assessmentCommercialRegisterProvider(id),
        [this](const engine::AsyncValue<CommercialRegister>& value) {
            const bool hadData = state_->data.has_value();
            const bool hadFailure = state_->failure != nullptr;
            state_->loading = value.isLoading();
            // Only settled values change what is stored. A value still loading leaves earlier data
            // or an earlier failure on screen through the last branch. With neither, as on the
            // first load, it falls through to showBody, which draws the loading page.
            if (value.hasError() && !value.isLoading()) {
                state_->failure = value.error();
                // Without this, the id lookup and the list code, which test for data, would go on
                // working with the documents from before the failure.
                state_->data.reset();
            } else if (value.hasValue() && !value.isLoading()) {
                state_->failure = nullptr;
                state_->data = value.value();
                state_->keys.clear();
                state_->indexOfId.clear();
                const auto& docs = state_->data->documents;
                state_->keys.reserve(docs.size());
                state_->searchIndex = CommercialSearchIndex::of(docs);
                for (std::size_t i = 0; i < docs.size(); ++i) {
                    std::string key = docs[i].id;
                    // The lookup keeps the first position of an id, and a later repeat gets its
                    // own position added to its key. Ids "a", "b", "a" give the keys "a", "b" and
                    // "a" followed by a separator and 2, while the lookup maps "a" to 0.
                    if (!state_->indexOfId.emplace(key, i).second) key += "\x1f" + std::to_string(i);
                    state_->keys.push_back(std::move(key));
                }
            } else if (hadData || hadFailure) {
                // A refetch keeps what was shown until it settles.
                return;
            }
            // The two quote tabs draw nothing from this data, so rebuilding them here would only
            // throw away their widgets and whatever the user had done in them.
            if (state_->view == CommercialView::reg || state_->view == CommercialView::compare) showBody();
        },
        {.fireImmediately = true});
}

void CommercialWorkspaceTab::buildViewSwitcher() {
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    // The row scrolls sideways when the window is too narrow for all segments, and never
    // vertically; its natural height is passed on so the buttons aren't cut off.
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll->set_propagate_natural_height(true);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_name("commercial-view-switcher");
    row->get_style_context()->add_class("linked");
    row->set_border_width(8);
    row->set_halign(Gtk::ALIGN_START);
    const std::tuple<CommercialView, const char*, const char*, const char*> segments[] = {
        {CommercialView::reg, "commercial-view-register", "Register", "table_rows"},
        {CommercialView::requests, "commercial-view-requests", "Requests", "request_quote"},
        {CommercialView::customerQuotes, "commercial-view-customer-quotes", "Customer quotes", "local_offer"},
        {CommercialView::compare, "commercial-view-compare", "Compare", "compare_arrows"},
    };
    for (const auto& [view, name, text, icon] : segments) {
        auto* button = Gtk::manage(new Gtk::ToggleButton());
        button->set_name(name);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        content->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 16))), false, false);
        content->pack_start(*Gtk::manage(new Gtk::Label(text)), false, false);
        button->add(*content);
        // Set before the handler is connected, so the initial choice doesn't count as a click.
        button->set_active(view == state_->view);
        const CommercialView chosen = view;
        button->signal_toggled().connect([this, chosen, button] {
            if (state_->switching) return;
            // A click on the segment already chosen switches it off, so it is switched on again
            // under the flag, which keeps that change from coming back here. A click on another
            // segment arrives active and goes on to setView.
            if (!button->get_active()) {
                // Single choice: the chosen segment stays chosen.
                if (state_->view == chosen) {
                    state_->switching = true;
                    button->set_active(true);
                    state_->switching = false;
                }
                return;
            }
            setView(chosen);
        });
        row->pack_start(*button, false, false);
        state_->segments.emplace_back(view, button);
    }
    scroll->add(*row);
    pack_start(*scroll, false, false);
}

// The buttons are matched to the view first, even when the view stays the same, so a call from
// code leaves the right segment pressed. The flag must surround the loop, as set_active runs the
// toggled handlers while it works. The body is rebuilt only for a real change.
void CommercialWorkspaceTab::setView(CommercialView view) {
    state_->switching = true;
    for (auto& [v, button] : state_->segments) button->set_active(v == view);
    state_->switching = false;
    if (state_->view == view) return;
    state_->view = view;
    showBody();
}

// Rebuilds the body from the state. All pointers into the old body are reset right after it is
// cleared, because applyFilters, refreshSelection and refreshPane use them to tell whether there
// is something to update. The error or loading page stands in for the register and compare views
// until data exists, so buildRegister and buildCompare may read the data without a test.
void CommercialWorkspaceTab::showBody() {
    Gtk::Box& body = *state_->body;
    clearBox(body);
    state_->listArea = nullptr;
    state_->pane = nullptr;
    state_->paneBuilt = false;
    // Forgetting the shown id makes refreshPane draw the inspector anew, so a refetched document
    // with the same id shows its new values.
    state_->paneShows.reset();
    state_->list = nullptr;
    state_->listScroll = nullptr;
    state_->empty = nullptr;
    Gtk::Widget* content = nullptr;
    switch (state_->view) {
        case CommercialView::requests:
            content = Gtk::manage(new QuoteRequestsTab(ref(), inputs_.assessment));
            break;
        case CommercialView::customerQuotes:
            content = Gtk::manage(new CustomerQuotesTab(ref(), inputs_.assessment));
            break;
        case CommercialView::reg:
        case CommercialView::compare:
            // Failure is tested before missing data, since a failure also leaves no data and would
            // otherwise look like loading.
            if (state_->failure) content = buildError();
            else if (!state_->data) content = quotePageLoading("commercial-loading");
            break;
    }
    if (content) {
        body.pack_start(*content, true, true);
        body.show_all();
        return;
    }
    if (state_->view == CommercialView::reg) buildRegister();
    else buildCompare();
    body.show_all();
}

// Retrying only invalidates the provider. The listener then receives the new result, and this page
// stays up until that settles.
Gtk::Widget* CommercialWorkspaceTab::buildError() {
    const std::string id = inputs_.assessment ? inputs_.assessment->id : std::string();
    return quotePageError(*this, "commercial", "Could not load this job's commercial documents", state_->failure,
                          [this, id] { ref().invalidate(assessmentCommercialRegisterProvider(id)); });
}

// Lays out the statistics, filter bar and list, with the inspector pane beside them when wide. The
// list and pane pointers must be set before the closing applyFilters, which fills both and returns
// early without a list.
void CommercialWorkspaceTab::buildRegister() {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("commercial-register");
    buildStatStrip(*column);
    buildFilterBar(*column);
    column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    state_->listArea = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    state_->listArea->set_name("commercial-list-area");
    column->pack_start(*state_->listArea, true, true);

    auto* list = Gtk::manage(new engine::ui::VirtualList(
        ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 58}));
    list->set_name("commercial-register-list");
    // Only the selection is restyled here. A row's other contents are fixed when it is built, and
    // a new register replaces the whole list through showBody. The index is checked because it has
    // to reach a document through the visible positions.
    list->setUpdater([this](Gtk::Widget& widget, std::size_t index) {
        if (index >= state_->visible.size() || !state_->data) return;
        if (auto* row = dynamic_cast<CommercialDocumentRow*>(&widget)) {
            const auto& doc = state_->data->documents[state_->visible[index]];
            // Selection is marked only in the wide layout, where the pane shows the document it
            // stands for.
            row->setSelected(state_->wide && state_->selectedId == doc.id);
        }
    });
    state_->list = list;
    state_->listScroll = Gtk::manage(new Gtk::ScrolledWindow());
    state_->listScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    state_->listScroll->set_vexpand(true);
    state_->listScroll->add(*list);
    state_->listArea->pack_start(*state_->listScroll, true, true);

    if (state_->wide) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        row->pack_start(*column, true, true);
        row->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL)), false, false);
        state_->pane = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        state_->pane->set_name("commercial-pane");
        state_->pane->set_size_request(360, -1);
        // Fixed: the inspector's wrapping values must not widen it.
        state_->pane->set_hexpand(false);
        column->set_hexpand(true);
        row->pack_start(*state_->pane, false, false);
        state_->body->pack_start(*row, true, true);
    } else {
        state_->body->pack_start(*column, true, true);
    }
    applyFilters();
}

// Takes its figures from the register's summary rather than the listed rows, so the filters don't
// change them. It needs the data to be present.
void CommercialWorkspaceTab::buildStatStrip(Gtk::Box& column) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& summary = state_->data->summary;
    const std::optional<std::string> currency = inputs_.assessment ? inputs_.assessment->currency : std::nullopt;
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll->set_propagate_natural_height(true);
    auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    strip->set_name("commercial-stats");
    strip->set_border_width(12);
    const std::tuple<const char*, std::string, const char*, const char*> tiles[] = {
        {"commercial-stat-open-requests", std::to_string(summary.openRequestCount), "Open requests", "request_quote"},
        {"commercial-stat-bids", std::to_string(summary.bidCount), "Bids received", "gavel"},
        {"commercial-stat-customer-quoted", vondi::Money::format(summary.customerQuotedCents, currency),
         "Customer quoted", "local_offer"},
        {"commercial-stat-invoices-to-review", std::to_string(summary.invoiceToReviewCount), "Invoices to review",
         "receipt_long"},
    };
    // Each tile takes its name from the table and gives its figure and caption that name plus
    // "-figure" and "-label". A long caption is shortened with an ellipsis instead of stretching
    // the tile.
    for (const auto& [name, figure, label, icon] : tiles) {
        auto* tile = Gtk::manage(new Gtk::Frame());
        tile->set_name(name);
        tile->set_size_request(180, -1);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        content->set_border_width(10);
        content->pack_start(*customerQuoteIcon(icon, 22, theme.colorScheme.primary), false, false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        texts->pack_start(*customerQuoteLabel(figure, std::string(name) + "-figure", theme.textTheme.titleMedium.fontSize.value_or(16),
                                              PANGO_WEIGHT_SEMIBOLD, theme.colorScheme.onSurface),
                          false, false);
        auto* caption = customerQuoteLabel(label, std::string(name) + "-label", theme.textTheme.bodySmall.fontSize.value_or(12),
                                           PANGO_WEIGHT_NORMAL, theme.colorScheme.onSurfaceVariant);
        caption->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*caption, false, false);
        content->pack_start(*texts, true, true);
        tile->add(*content);
        strip->pack_start(*tile, false, false);
    }
    scroll->add(*strip);
    column.pack_start(*scroll, false, false);
}

// Builds the filter controls from the stored filters, so they survive a rebuild of the body. Each
// control gets its starting value before its handler is connected; otherwise setting it would run
// applyFilters in the middle of building. Typing leaves this bar in place, so the search entry
// keeps its focus.
void CommercialWorkspaceTab::buildFilterBar(Gtk::Box& column) {
    auto* bar = Gtk::manage(new Gtk::FlowBox());
    bar->set_name("commercial-filter-bar");
    bar->set_selection_mode(Gtk::SELECTION_NONE);
    bar->set_homogeneous(false);
    bar->set_column_spacing(8);
    bar->set_row_spacing(8);
    bar->set_margin_start(12);
    bar->set_margin_end(12);
    bar->set_margin_bottom(10);
    // The bar holds at most six controls, so with room enough they share one line; otherwise the
    // FlowBox wraps them.
    bar->set_max_children_per_line(8);
    auto add = [bar](Gtk::Widget& widget) {
        widget.set_halign(Gtk::ALIGN_START);
        bar->add(widget);
        // FlowBox puts each added widget in a FlowBoxChild of its own, which can take focus.
        // Turning that off keeps the Tab key from stopping at the wrapper before the control
        // inside.
        if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(widget.get_parent())) child->set_can_focus(false);
    };

    auto* search = Gtk::manage(new Gtk::SearchEntry());
    search->set_name("commercial-search");
    search->set_placeholder_text("Search documents");
    search->set_size_request(220, -1);
    search->set_text(state_->filters.search);
    search->signal_changed().connect([this, search] {
        state_->filters.search = search->get_text();
        applyFilters();
    });
    add(*search);

    auto* type = Gtk::manage(new Gtk::ComboBoxText());
    type->set_name("commercial-type-filter");
    type->append("all", "All types");
    type->append("quoteRequest", "Quote request");
    type->append("customerQuote", "Customer quote");
    type->append("invoice", "Invoice");
    const auto& chosenType = state_->filters.type;
    type->set_active_id(!chosenType                                                   ? "all"
                        : *chosenType == CommercialDocumentType::quoteRequest ? "quoteRequest"
                        : *chosenType == CommercialDocumentType::customerQuote ? "customerQuote"
                                                                                     : "invoice");
    type->signal_changed().connect([this, type] {
        const std::string id = type->get_active_id();
        if (id == "quoteRequest") state_->filters.type = CommercialDocumentType::quoteRequest;
        else if (id == "customerQuote") state_->filters.type = CommercialDocumentType::customerQuote;
        else if (id == "invoice") state_->filters.type = CommercialDocumentType::invoice;
        else state_->filters.type.reset();
        applyFilters();
    });
    add(*type);

    auto* status = Gtk::manage(new Gtk::ComboBoxText());
    status->set_name("commercial-status-filter");
    // Ids carry the raw status after a marker, so no status can pass for "all".
    status->append("all", "All statuses");
    for (const std::string& s : commercialStatusOptions(state_->data->documents))
        status->append("=" + s, commercialPrettyLabel(s));
    if (state_->filters.status && !status->set_active_id("=" + *state_->filters.status)) status->set_active_id("all");
    else if (!state_->filters.status) status->set_active_id("all");
    status->signal_changed().connect([this, status] {
        const std::string id = status->get_active_id();
        // An empty id means that nothing is active. For the rest, cutting the first character
        // gives back the raw status: a status spelled "all" is stored as "=all" and read back as
        // "all".
        if (id.empty() || id == "all") state_->filters.status.reset();
        else state_->filters.status = id.substr(1);
        applyFilters();
    });
    add(*status);

    // The actions that start something new are offered only with edit rights. setInputs rebuilds
    // the body when that right changes, so the buttons come and go with it.
    if (inputs_.canEdit) {
        auto* request = iconButton("commercial-request-quote", "request_quote", "Request quote", false);
        request->signal_clicked().connect([this] {
            if (inputs_.onShowLineItems) inputs_.onShowLineItems();
        });
        add(*request);
        auto* quote = iconButton("commercial-customer-quote", "local_offer", "Customer quote", false);
        quote->signal_clicked().connect([this] {
            if (inputs_.onShowLineItems) inputs_.onShowLineItems();
        });
        add(*quote);
        auto* upload = iconButton("commercial-upload-invoice", "upload_file", "Upload invoice", true);
        upload->signal_clicked().connect([this] { spawn(handleUploadInvoice()); });
        add(*upload);
    }
    column.pack_start(*bar, false, false);
}

// Recomputes the visible rows, hands their keys to the list, then updates the empty message and
// the pane. The visible positions must be set before setRows, because the row builder and the
// updater look documents up through them.
void CommercialWorkspaceTab::applyFilters() {
    if (!state_->data || !state_->list) return;
    state_->visible = commercialApplyFilters(state_->data->documents, state_->filters, &state_->searchIndex);
    // Keys made once a register: a keystroke hashes none again.
    std::vector<engine::ui::RowKey> keys;
    keys.reserve(state_->visible.size());
    // Keys belong to documents, not to row numbers, so a document keeps its key when filtering
    // moves it. With visible positions 0 and 3, the list gets the keys of documents 0 and 3.
    for (std::size_t i : state_->visible) keys.push_back(state_->keys[i]);
    state_->list->setRows(std::move(keys));
    const bool none = state_->visible.empty();
    if (none) {
        showEmptyRegister();
    } else if (state_->empty) {
        state_->listArea->remove(*state_->empty);
        engine::ui::destroyOnIdle(*state_->empty);
        state_->empty = nullptr;
        state_->listScroll->show();
    }
    refreshPane();
}

// Replaces any earlier message, as the filters may have changed since it was made. The wording
// depends on the whole register, not on the visible rows: no documents at all invites the user to
// add one, while a register with documents points to the filters.
void CommercialWorkspaceTab::showEmptyRegister() {
    if (state_->empty) {
        state_->listArea->remove(*state_->empty);
        engine::ui::destroyOnIdle(*state_->empty);
    }
    const bool nothing = state_->data->documents.empty();
    state_->empty = nothing ? centredMessage(*this, "commercial-empty", "receipt_long", "No quotes or invoices on this job yet",
                                             "Raise a quote request from the line items you want priced, or upload a "
                                             "supplier invoice you have received.")
                            : centredMessage(*this, "commercial-empty", "search_off", "No documents match these filters",
                                             "Clear the search or filters to see the whole register.");
    state_->listScroll->hide();
    state_->listArea->pack_start(*state_->empty, true, true);
    state_->empty->show_all();
}

// Looks only among the visible rows, so a selected document that is filtered out gives null and
// the pane falls back to its placeholder. The selected id itself is kept, so the document returns
// to the pane once the filters let it through.
const CommercialDocument* CommercialWorkspaceTab::selectedDocument() const {
    if (!state_->selectedId || !state_->data) return nullptr;
    for (std::size_t i : state_->visible) {
        const auto& doc = state_->data->documents[i];
        if (doc.id == *state_->selectedId) return &doc;
    }
    return nullptr;
}

Gtk::Widget* CommercialWorkspaceTab::buildRow(std::size_t index) {
    const CommercialDocument& doc = state_->data->documents[state_->visible[index]];
    const std::optional<std::string> currency = inputs_.assessment ? inputs_.assessment->currency : std::nullopt;
    // The tap handler keeps its own copy of the id, since the document belongs to a register that
    // a later reply replaces.
    const std::string id = doc.id;
    auto* row = Gtk::manage(new CommercialDocumentRow(*this, doc, currency, state_->wide && state_->selectedId == id,
                                                      [this, id] { tapRow(id); }));
    row->show_all();
    return row;
}

// The selection is recorded in both layouts, so after a document was opened on a narrow screen,
// widening the window shows it in the pane. The narrow layout opens the document directly; the
// wide one only moves the highlight and refills the pane.
void CommercialWorkspaceTab::tapRow(const std::string& id) {
    const std::optional<std::string> before = state_->selectedId;
    state_->selectedId = id;
    if (!state_->wide) {
        auto found = state_->indexOfId.find(id);
        if (found != state_->indexOfId.end() && state_->data) openDocument(state_->data->documents[found->second]);
        return;
    }
    refreshSelection(before);
    refreshPane();
}

// Takes the selection from before the tap, because the state already holds the new one. Going from
// "a" to "b" clears row "a" and marks row "b". Tapping the selected row again just marks it twice.
void CommercialWorkspaceTab::refreshSelection(const std::optional<std::string>& before) {
    if (!state_->list || !state_->data) return;
    // Only the rows whose selection changed are touched.
    for (const auto& id : {before, state_->selectedId}) {
        if (!id) continue;
        auto found = state_->indexOfId.find(*id);
        if (found == state_->indexOfId.end()) continue;
        // A null from widgetFor stays null through the cast, so such a row is passed over.
        // buildRow gives a row its selection when it is built.
        if (auto* row = dynamic_cast<CommercialDocumentRow*>(state_->list->widgetFor(state_->keys[found->second])))
            row->setSelected(state_->wide && state_->selectedId == *id);
    }
}

// Fills the pane with the inspector of the selected visible document, or with the placeholder. It
// does nothing in the narrow layout.
void CommercialWorkspaceTab::refreshPane() {
    if (!state_->pane) return;
    const CommercialDocument* doc = selectedDocument();
    // A keystroke that leaves the same document (or none) in the pane rebuilds nothing.
    const std::optional<std::string> shows = doc ? std::optional<std::string>(doc->id) : std::nullopt;
    // The flag is needed beside the id: an empty id stands for the placeholder but is also the
    // value after a reset. Without the flag, a new pane with no selection would stay blank.
    if (state_->paneBuilt && state_->paneShows == shows) return;
    state_->paneBuilt = true;
    state_->paneShows = shows;
    clearBox(*state_->pane);
    Gtk::Widget* content = nullptr;
    if (!doc) {
        content = Gtk::manage(new CommercialInspectorPlaceholder(*this));
    } else {
        const std::optional<std::string> currency = inputs_.assessment ? inputs_.assessment->currency : std::nullopt;
        // The open handler keeps this copy, so a click still has a whole document to work with
        // after the register's own list has been replaced.
        const CommercialDocument copy = *doc;
        // Left empty unless the document has enough bids, which is also the inspector's default
        // for having no comparison to offer.
        std::function<void()> compare;
        if (comparable(copy)) compare = [this, id = copy.id] { openComparison(id); };
        content = Gtk::manage(new CommercialDocumentInspector(*this, copy, currency, primaryLabelFor(copy.documentType),
                                                              [this, copy] { openDocument(copy); }, std::move(compare)));
    }
    state_->pane->pack_start(*content, true, true);
    state_->pane->show_all();
}

// Lists the quote requests with at least two bids, from the whole register: the register's filters
// play no part here. It needs the data to be present.
void CommercialWorkspaceTab::buildCompare() {
    const std::optional<std::string> currency = inputs_.assessment ? inputs_.assessment->currency : std::nullopt;
    // Shared with the row builder, which runs after this method has returned. The positions stay
    // right because a new register rebuilds this view through showBody.
    auto candidates = std::make_shared<std::vector<std::size_t>>();
    const auto& docs = state_->data->documents;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (comparable(docs[i])) candidates->push_back(i);
    }
    if (candidates->empty()) {
        state_->body->pack_start(*centredMessage(*this, "commercial-compare-empty", "compare_arrows",
                                                 "Nothing to compare yet",
                                                 "A request needs at least two submitted bids before they can be put "
                                                 "side by side."),
                                 true, true);
        return;
    }
    auto* list = Gtk::manage(new engine::ui::VirtualList(
        ref(),
        [this, candidates, currency](std::size_t index) -> Gtk::Widget* {
            const auto& theme = vondi::appThemeOf(*this);
            const CommercialDocument& doc = state_->data->documents[(*candidates)[index]];
            const auto& scheme = theme.colorScheme;
            auto* tile = Gtk::manage(new Gtk::EventBox());
            tile->set_name("commercial-compare-" + doc.id);
            tile->set_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            line->set_border_width(12);
            line->pack_start(*customerQuoteIcon("compare_arrows", 20, scheme.primary), false, false);
            auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            // Every candidate is a quote request, so that name stands in for a missing title.
            auto* title = customerQuoteLabel(doc.title.empty() ? std::string("Quote request") : doc.title,
                                             "commercial-compare-" + doc.id + "-title",
                                             theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_MEDIUM, scheme.onSurface);
            title->set_ellipsize(Pango::ELLIPSIZE_END);
            texts->pack_start(*title, false, false);
            // Three bids without a known lowest price read "3 bids"; with one, " · lowest " and
            // the formatted amount follow.
            std::string subtitle = std::to_string(doc.bidCount.value_or(0)) + " bids";
            if (doc.lowestBidCents) subtitle += " · lowest " + vondi::Money::format(*doc.lowestBidCents, currency);
            texts->pack_start(*customerQuoteLabel(subtitle, "commercial-compare-" + doc.id + "-subtitle",
                                                  theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                                  scheme.onSurfaceVariant),
                              false, false);
            line->pack_start(*texts, true, true);
            line->pack_end(*customerQuoteIcon("chevron_right", 20, scheme.onSurfaceVariant), false, false);
            column->pack_start(*line, false, false);
            column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
            tile->add(*column);
            // Only the primary button opens the comparison. Other buttons return false, so the
            // event goes on to the enclosing widgets.
            tile->signal_button_release_event().connect([this, id = doc.id](GdkEventButton* event) {
                if (event->button != 1) return false;
                openComparison(id);
                return true;
            });
            tile->show_all();
            return tile;
        },
        {.estimatedRowHeight = 62}));
    list->set_name("commercial-compare-list");
    std::vector<engine::ui::RowKey> keys;
    // Built in the same order as the candidates, so row n of the list is candidate n in the
    // builder.
    for (std::size_t i : *candidates) keys.push_back(state_->keys[i]);
    list->setRows(std::move(keys));
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->add(*list);
    state_->body->pack_start(*scroll, true, true);
}

// Chooses the route by kind: request "q7" of assessment "a1" goes to "/assessments/a1/quotes/q7".
// Invoices have their own method, which the upload also uses, and an unknown kind has no route.
// Without a router or an assessment nothing happens.
void CommercialWorkspaceTab::openDocument(const CommercialDocument& document) {
    std::string where;
    switch (document.documentType) {
        case CommercialDocumentType::quoteRequest: where = "quotes"; break;
        case CommercialDocumentType::customerQuote: where = "customer-quotes"; break;
        case CommercialDocumentType::invoice: openInvoiceReview(document.id); return;
        case CommercialDocumentType::unknown: return;
    }
    auto router = engine::routerOf(*this);
    if (!router || !inputs_.assessment) return;
    engine::unawaited(router->push("/assessments/" + engine::encodeComponent(inputs_.assessment->id) + "/" + where +
                                       "/" + engine::encodeComponent(document.id),
                                   RouteExtraMap{{"assessment", inputs_.assessment}}));
}

void CommercialWorkspaceTab::openInvoiceReview(const std::string& invoiceId) {
    auto router = engine::routerOf(*this);
    if (!router || !inputs_.assessment) return;
    engine::unawaited(router->push("/assessments/" + engine::encodeComponent(inputs_.assessment->id) +
                                       "/supplier-invoices/" + engine::encodeComponent(invoiceId),
                                   RouteExtraMap{{"assessment", inputs_.assessment}}));
}

// Takes an id rather than a document, so both the inspector's button and the compare rows can call
// it.
void CommercialWorkspaceTab::openComparison(const std::string& requestId) {
    auto router = engine::routerOf(*this);
    if (!router || !inputs_.assessment) return;
    engine::unawaited(router->push("/assessments/" + engine::encodeComponent(inputs_.assessment->id) + "/quotes/" +
                                       engine::encodeComponent(requestId) + "/comparison",
                                   RouteExtraMap{{"assessment", inputs_.assessment}}));
}

// Waits for the upload sheet, then refreshes the register and opens the new invoice for review.
// Without an assessment, or when the sheet gives no invoice id, nothing more happens.
engine::Future<void> CommercialWorkspaceTab::handleUploadInvoice() {
    if (!inputs_.assessment) co_return;
    // Held across the wait, since setInputs may replace the tab's assessment while the sheet is
    // open; the refresh then still concerns the job that was uploaded to.
    const vondi::AssessmentPtr assessment = inputs_.assessment;
    std::optional<std::string> invoiceId = co_await SupplierInvoiceUploadSheet::show(*this, ref(), assessment);
    // The tab's scopes may have ended during the wait, so this is tested before the provider or
    // the router is used again.
    if (!invoiceId || scopes().ended()) co_return;
    // Invalidated before leaving for the review, so the register is fetched anew and can include
    // the uploaded invoice.
    ref().invalidate(assessmentCommercialRegisterProvider(assessment->id));
    openInvoiceReview(*invoiceId);
}

}  // namespace quillory
