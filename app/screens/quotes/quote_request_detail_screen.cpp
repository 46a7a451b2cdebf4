/*
 * Shows one quote request and follows its provider: each async state goes to showState, which
 * swaps the body between a spinner, an error and the content. The content is built once and then
 * refilled part by part, and a part whose stored key still matches the request is left alone, so a
 * refresh does not disturb scroll or expansion. The raw widget pointers and their keys belong
 * together: setBody clears both when the content is taken down. File changes, closing and deleting
 * run as coroutines that ask first, hand the work to the container and report by toast.
 */
#include "app/screens/quotes/quote_request_detail_screen.h"

#include "app/screens/quotes/quote_page_states.h"
#include "app/core/build_context_extensions.h"
#include "app/core/routing/route_extras.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/quotes/add_contractor_dialog.h"
#include "app/screens/quotes/quote_attachment_picker_dialog.h"
#include "app/screens/quotes/quote_comparison_view.h"
#include "app/screens/quotes/quote_request_detail_parts.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/state/container_scope.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// Stands in the bar until a summary or a loaded request supplies a title.
constexpr const char* kDefaultTitle = "Pricing request";
// In pixels. The comparison sits in a scrolling column, which gives a child no more height than it
// asks for, so it has to ask for a fixed one.
constexpr int kComparisonHeight = 600;
// The scope pane's cap, as a share of the window's height.
constexpr double kScopeShare = 0.6;

// An applied quote counts as well, so applying the only submitted price does not take the
// comparison away. An empty list gives false.
bool hasSubmission(const vondi::QuoteRequest& request) {
    return std::any_of(request.contractorQuotes.begin(), request.contractorQuotes.end(), [](const auto& quote) {
        return quote.status == vondi::ContractorQuoteStatus::submitted ||
               quote.status == vondi::ContractorQuoteStatus::applied;
    });
}

// What the scope list shows: the tree as written out, its nesting as deep as the reader allowed.
std::string scopeFingerprint(const std::vector<vondi::LineItemPtr>& roots) { return vondi::LineItem::toJsonText(roots); }

// Every item of the tree, as the list starts with every group open; walked
// without recursion, so a reply nested as deep as the reader allows counts too.
std::size_t treeSize(const std::vector<vondi::LineItemPtr>& roots) {
    std::size_t count = 0;
    // Holds pointers to the child lists, not copies, so the tree must not change during the walk.
    // Two roots, one with three children: the root level counts 2 and queues one list, which
    // brings the count to 5.
    std::vector<const std::vector<vondi::LineItemPtr>*> pending{&roots};
    while (!pending.empty()) {
        const auto* level = pending.back();
        pending.pop_back();
        for (const auto& item : *level) {
            // A null entry is neither counted nor descended into.
            if (!item) continue;
            ++count;
            if (!item->childLineItems.empty()) pending.push_back(&item->childLineItems);
        }
    }
    return count;
}

// Empties a box for a refill. get_children() hands back a separate vector, so removing inside the
// loop is fine. A managed widget taken out with remove() no longer has a parent to free it, hence
// the delete. Pointers the caller keeps to the children dangle afterwards and must be reset.
void clearBox(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

// Makes a new line on each call, since a widget can have only one parent; the box it is packed
// into owns it.
Gtk::Widget* divider() {
    auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    line->set_margin_top(12);
    line->set_margin_bottom(12);
    return line;
}

}  // namespace

// Builds the bar and an empty body; theme, router and providers are left to onMount. Both
// assessment and summary may be null: without a summary the title starts as the default, and
// without an assessment the side-by-side view shows a notice in place of the comparison.
QuoteRequestDetailScreen::QuoteRequestDetailScreen(engine::Ref ref, std::string assessmentId,
                                                   std::string quoteRequestId, vondi::AssessmentPtr assessment,
                                                   std::shared_ptr<const vondi::QuoteRequestSummary> summary)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      assessmentId_(std::move(assessmentId)),
      quoteRequestId_(std::move(quoteRequestId)),
      assessment_(std::move(assessment)),
      summary_(std::move(summary)) {
    set_name("QuoteRequestDetailScreen");
    set_hexpand(true);
    set_vexpand(true);

    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("quote-request-app-bar");
    bar->set_border_width(4);
    back_ = Gtk::manage(new Gtk::Button());
    back_->set_name("quote-request-back");
    back_->set_relief(Gtk::RELIEF_NONE);
    back_->set_tooltip_text("Back");
    back_->get_accessible()->set_name("Back");
    back_->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("arrow_back", 24))));
    back_->signal_clicked().connect([this] { back(); });
    // Keeps the show_all() below from revealing the button; onMount decides whether it shows.
    back_->set_no_show_all(true);
    bar->pack_start(*back_, false, false);
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("quote-request-title");
    title_->set_text(summary_ ? summary_->title : kDefaultTitle);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_xalign(0);
    bar->pack_start(*title_, true, true);

    refresh_ = Gtk::manage(new Gtk::Button());
    refresh_->set_name("quote-request-refresh");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->set_tooltip_text("Refresh prices");
    refresh_->get_accessible()->set_name("Refresh prices");
    auto* refreshContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    refreshIcon_ = Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 24)));
    refreshIcon_->set_name("quote-request-refresh-icon");
    // Icon and spinner take turns, and updateBar picks one. Without this flag on both, show_all()
    // would show them together.
    refreshIcon_->set_no_show_all(true);
    refreshSpinner_ = Gtk::manage(new Gtk::Spinner());
    refreshSpinner_->set_name("quote-request-refresh-spinner");
    refreshSpinner_->set_size_request(16, 16);
    refreshSpinner_->set_no_show_all(true);
    refreshContent->pack_start(*refreshIcon_, false, false);
    refreshContent->pack_start(*refreshSpinner_, false, false);
    refresh_->add(*refreshContent);
    refresh_->signal_clicked().connect([this] { refresh(); });

    addContractor_ = Gtk::manage(new Gtk::Button());
    addContractor_->set_name("quote-request-add-contractor");
    addContractor_->get_style_context()->add_class("filled");
    addContractor_->get_style_context()->add_class("suggested-action");
    auto* addContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    addContent->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("person_add", 18))), false, false);
    addContent->pack_start(*Gtk::manage(new Gtk::Label("Add contractor")), false, false);
    addContractor_->add(*addContent);
    addContractor_->set_valign(Gtk::ALIGN_CENTER);
    addContractor_->set_no_show_all(true);
    addContractor_->signal_clicked().connect([this] { spawn(handleAddContractor()); });

    actions_ = Gtk::manage(new Gtk::MenuButton());
    actions_->set_name("quote-request-actions");
    actions_->set_relief(Gtk::RELIEF_NONE);
    actions_->set_tooltip_text("Actions");
    actions_->get_accessible()->set_name("Actions");
    // A MenuButton comes with an arrow as its child, and a bin holds one child, so the arrow must
    // go before the icon can be added.
    actions_->remove();
    actions_->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("more_vert", 24))));
    auto* popover = Gtk::manage(new Gtk::Popover(*actions_));
    popover->set_name("quote-request-actions-menu");
    actions_->set_popover(*popover);
    actions_->set_no_show_all(true);
    // Entries follow the request as it is when the menu opens.
    actions_->signal_toggled().connect([this] {
        // The signal also fires when the menu closes. Rebuilding then would delete the entry whose
        // click closed the menu while its handler is still running.
        if (actions_->get_active()) rebuildActionsMenu();
    });

    // pack_end fills from the right edge inwards, so the bar reads refresh, add contractor,
    // actions from left to right.
    bar->pack_end(*actions_, false, false);
    bar->pack_end(*addContractor_, false, false);
    bar->pack_end(*refresh_, false, false);
    pack_start(*bar, false, false);

    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->set_name("quote-request-page");
    pack_start(*body_, true, true);
    show_all();
    // Hidden until wanted, their content shown already.
    for (Gtk::Widget* button : {static_cast<Gtk::Widget*>(back_), static_cast<Gtk::Widget*>(addContractor_),
                                static_cast<Gtk::Widget*>(actions_)}) {
        // show_all() passes over a widget marked no_show_all together with its children. Without
        // this step a later set_visible(true) would bring up an empty button.
        if (auto* bin = dynamic_cast<Gtk::Bin*>(button); bin && bin->get_child()) bin->get_child()->show_all();
    }
    // Refresh icon and spinner are both still hidden at this point; this first call shows the one
    // that fits loading_.
    updateBar();
}

QuoteRequestDetailScreen::~QuoteRequestDetailScreen() = default;

// The order of the two listeners matters. Both fire at once, and the session one has to come
// first: it provides the currency that the cards' money texts need when the request listener
// builds them. The other way round, a request that is already loaded would be drawn once and its
// cards then thrown away for the new symbol.
void QuoteRequestDetailScreen::onMount() {
    const auto& theme = vondi::appThemeOf(*this);
    setLabelStyle(*title_, theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    // Looked up once, at mount: a page with nothing beneath it on the router gets no back button.
    if (auto router = engine::routerOf(*this)) back_->set_visible(router->canPop());
    listen(
        vondi::authControllerProvider,
        [this](const engine::AsyncValue<vondi::UserPtr>& session) {
            // A session without a value, such as one still loading, counts as no user, and the
            // currency is then resolved without one.
            user_ = session.hasValue() ? session.value() : nullptr;
            updateCurrency();
        },
        {.fireImmediately = true});
    listen(
        quoteRequestDetailProvider(quoteRequestId_),
        [this](const engine::AsyncValue<vondi::QuoteRequest>& state) { showState(state); },
        {.fireImmediately = true});
    // The cap depends on the window's height, so it is worked out again on each allocation.
    // Setting a size request leads to another allocation; placeScopeHeight ends that cycle by
    // returning when the height is unchanged.
    signal_size_allocate().connect([this](Gtk::Allocation&) { placeScopeHeight(); });
}

// Provides the currency to the widgets below, then reads the symbol back from the same place, so
// provide() has to come first. Runs on every session change, and a null assessment or user is
// passed on as null.
void QuoteRequestDetailScreen::updateCurrency() {
    vondi::CurrencyScope::provide(*this, vondi::resolveAssessmentCurrency(assessment_.get(), user_.get()));
    const std::string symbol = vondi::currencySymbol(*this);
    // Most of the work below is a rebuild, so a session change that leaves the symbol alone stops
    // here.
    if (symbol == symbol_) return;
    symbol_ = symbol;
    // The cards' money texts take the new symbol.
    cards_.clear();
    // cards_ points at the slots deleted here, so the two are emptied together. The empty map then
    // makes fillContractorCards build all cards anew, whatever their keys.
    if (cardFlow_) clearBox(*cardFlow_);
    // On the first call from onMount there is no request and no section yet, and nothing to
    // refill.
    if (request_ && section_) fillContractorsSection();
}

// Turns one provider state into a body, and the order of the branches decides. A settled error
// drops the request and shows the error view. A reload that still carries the old value lands in
// the value branch, where unchanged keys make the redraw cheap. A reload without a value leaves
// standing content and request_ as they are; with no content to keep, the spinner goes up.
void QuoteRequestDetailScreen::showState(const engine::AsyncValue<vondi::QuoteRequest>& state) {
    loading_ = state.isLoading();
    // The error view is recognised by its widget name, so this text and the name quotePageError
    // gives the view must stay the same.
    const bool errorShown = bodyChild_ && bodyChild_->get_name() == "quote-request-error";
    if (state.hasError() && !state.isLoading()) {
        request_.reset();
        setBody(errorView(state.error()));
    } else if (state.isLoading() && errorShown) {
        // A retry keeps the error in place until its answer.
    } else if (state.hasValue()) {
        // Makes a copy of its own, so the page does not rely on the state object after this call.
        // Each value gives a new object; request_ is replaced as a whole and not edited in place.
        request_ = std::make_shared<const vondi::QuoteRequest>(state.value());
        showRequest();
    } else if (!(state.isLoading() && content_ && bodyChild_ == content_)) {
        // Reached with no error or value to show and no content to keep through a reload, as on
        // the first load.
        request_.reset();
        setBody(progressView());
    }
    // Last, because the bar reads loading_ and request_ as the branches above leave them.
    updateBar();
}

// The summary's title wins even after the request has loaded; the header card shows the request's
// own title.
void QuoteRequestDetailScreen::updateBar() {
    if (summary_) {
        title_->set_text(summary_->title);
    } else if (request_) {
        title_->set_text(request_->title);
    } else {
        title_->set_text(kDefaultTitle);
    }
    // Off while loading, so a second click cannot invalidate a load already under way.
    refresh_->set_sensitive(!loading_);
    refreshIcon_->set_visible(!loading_);
    refreshSpinner_->set_visible(loading_);
    if (loading_) {
        refreshSpinner_->start();
    } else {
        refreshSpinner_->stop();
    }
    addContractor_->set_visible(request_ != nullptr);
    actions_->set_visible(request_ != nullptr);
    // Closes an open menu when its request goes, since its button is hidden and its entries act on
    // that request.
    if (!request_ && actions_->get_active()) actions_->set_active(false);
}

// Makes body the sole child of the page: everything else is removed and deleted, while a body
// already in place stays. body must not be null. Since content is deleted as soon as something
// replaces it, a non-null content_ is either on the page or freshly built by showRequest.
void QuoteRequestDetailScreen::setBody(Gtk::Widget* body) {
    for (Gtk::Widget* child : body_->get_children()) {
        if (child == body) continue;
        body_->remove(*child);
        if (child == content_) {
            // The content goes as a whole; what pointed into it goes too.
            content_ = nullptr;
            headerCard_ = filesCard_ = scopeCard_ = scopePane_ = contractorsHeader_ = section_ = nullptr;
            scopeList_ = nullptr;
            comparison_ = nullptr;
            cardFlow_ = nullptr;
            byContractor_ = sideBySide_ = nullptr;
            cards_.clear();
            // The keys go with the widgets they describe. If headerKey_ were kept, the next
            // fillHeaderCard would find an equal key, return early and leave the newly built card
            // blank.
            scopeKey_.clear();
            sectionKey_.clear();
            headerKey_.clear();
            filesKey_.clear();
            contractorsHeaderKey_.clear();
            // No real height is below 160, so -1 makes the next pane take its size request.
            scopeHeight_ = -1;
        }
        // Deleted after the pointers are cleared, so a handler that runs during the teardown finds
        // null and not a freed widget.
        delete child;
    }
    bodyChild_ = body;
    if (body->get_parent() != body_) body_->pack_start(*body, true, true);
    body->show_all();
}

Gtk::Widget* QuoteRequestDetailScreen::progressView() { return quotePageLoading("quote-request-loading"); }

// Retry just invalidates the provider. The new attempt comes back through the listener to
// showState, which leaves this view up while it loads.
Gtk::Widget* QuoteRequestDetailScreen::errorView(const std::exception_ptr& failure) {
    return quotePageError(*this, "quote-request", "Failed to load quote request", failure,
                          [this] { ref().invalidate(quoteRequestDetailProvider(quoteRequestId_)); });
}

// Needs request_ to be set, as the fill methods dereference it unchecked. The scope card must be
// filled before the contractors: it updates scopeKey_, which fillContractorCards compares to tell
// whether the cards are out of date.
void QuoteRequestDetailScreen::showRequest() {
    if (!content_) buildContent();
    if (bodyChild_ != content_) setBody(content_);
    fillHeaderCard();
    fillFilesCard();
    fillScopeCard();
    fillContractorsHeader();
    fillContractorsSection();
}

// Makes the frame only: empty boxes for the fill methods to draw into. It relies on the fill keys
// being empty, which setBody sees to when it drops the earlier content.
void QuoteRequestDetailScreen::buildContent() {
    // Counts how often the frame is built; a refresh that keeps the content does not raise it.
    ++bodyBuilds_;
    content_ = Gtk::manage(new Gtk::ScrolledWindow());
    content_->set_name("quote-request-body");
    // With no sideways scrolling the column is held to the page's width, which is what makes long
    // titles and notes wrap.
    content_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    content_->set_vexpand(true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    column->set_border_width(16);
    // Takes the member pointer by reference and points it at the box inside the card. The fill
    // methods clear that inner box, so the card around it outlasts a refill.
    auto card = [&](Gtk::Box*& inner, const char* name) {
        inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        auto* shell = Gtk::manage(new vondi::AppCard(*inner, {.padding = vondi::EdgeInsets::all(16)}));
        shell->set_name(name);
        column->pack_start(*shell, false, false);
    };
    card(headerCard_, "quote-request-header-card");
    card(filesCard_, "quote-request-files-card");
    card(scopeCard_, "quote-request-scope-card");
    // The header row and its section stand 8 apart, not 16.
    auto* contractors = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    contractorsHeader_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    contractorsHeader_->set_name("quote-request-contractors-header");
    contractors->pack_start(*contractorsHeader_, false, false);
    section_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    section_->set_name("quote-request-contractors");
    contractors->pack_start(*section_, false, false);
    column->pack_start(*contractors, false, false);
    content_->add(*column);
}

void QuoteRequestDetailScreen::fillHeaderCard() {
    const vondi::QuoteRequest& r = *request_;
    // Covers each request value the card draws; a new value on the card has to be added here too
    // or its changes will not show. The separator keeps neighbours apart, so a count of 1 followed
    // by 2 differs from 12 followed by nothing. The u or l mark is there because the same instant
    // can read differently in UTC and local time. Null and empty notes share a key, as neither
    // draws anything.
    const std::string key = r.title + '\x1f' + std::string(r.status.wireText()) + '\x1f' +
                            std::to_string(r.createdAt.microsecondsSinceEpoch()) + (r.createdAt.isUtc() ? "u" : "l") +
                            '\x1f' + std::to_string(r.lineItems.size()) + '\x1f' +
                            (r.ableToStartDate ? dayMonthYearText(*r.ableToStartDate) : "-") + '\x1f' +
                            (r.workPeriod ? std::to_string(*r.workPeriod) : "-") + '\x1f' + r.notes.value_or("");
    if (key == headerKey_) return;
    headerKey_ = key;
    clearBox(*headerCard_);
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const double small = theme.textTheme.bodySmall.fontSize.value_or(12);

    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* title = detailLabel(r.title, "quote-request-header-title", theme.textTheme.titleMedium.fontSize.value_or(16),
                              PANGO_WEIGHT_BOLD, scheme.onSurface);
    title->set_line_wrap(true);
    first->pack_start(*title, true, true);
    // Any status other than open reads as CLOSED.
    const bool open = r.status == vondi::QuoteRequestStatus::open;
    Gtk::Widget* status =
        open ? detailPill("OPEN", "quote-request-status", scheme.primary,
                          scheme.primaryContainer ? scheme.primaryContainer : scheme.primary)
             : detailPill("CLOSED", "quote-request-status", scheme.onSurfaceVariant,
                          scheme.surfaceContainerHighest ? scheme.surfaceContainerHighest : scheme.surface);
    // Keeps the pill at the first line when a long title wraps, instead of stretching it to the
    // row's height.
    status->set_valign(Gtk::ALIGN_START);
    first->pack_end(*status, false, false);
    headerCard_->pack_start(*first, false, false);

    auto iconText = [&](const char* icon, const std::string& text, const char* name) {
        auto* pair = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 14)));
        vondi::applyThemeRole(GTK_WIDGET(glyph->gobj()), vondi::ThemeRole::onSurfaceVariant);
        pair->pack_start(*glyph, false, false);
        pair->pack_start(*detailLabel(text, name, small, PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant), false, false);
        return pair;
    };
    auto* second = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    second->set_margin_top(8);
    second->pack_start(*iconText("calendar_today", "Created " + fmtDate(r.createdAt), "quote-request-created"), false,
                       false);
    second->pack_start(*iconText("list", countedText(static_cast<long long>(r.lineItems.size()), "line item"),
                                 "quote-request-line-count"),
                       false, false);
    headerCard_->pack_start(*second, false, false);

    // The row is made only if it will hold something; an empty one would still add its top margin.
    if (r.ableToStartDate || r.workPeriod) {
        auto* third = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        third->set_name("quote-request-dates");
        third->set_margin_top(8);
        if (r.ableToStartDate) {
            third->pack_start(*iconText("event", "Able to start: " + dayMonthYearText(*r.ableToStartDate),
                                        "quote-request-able-to-start"),
                              false, false);
        }
        // Tests whether a period is set, not its number, so a period of 0 still gets its entry.
        if (r.workPeriod) {
            third->pack_start(*iconText("schedule", "Work period: " + countedText(*r.workPeriod, "day"),
                                        "quote-request-work-period"),
                              false, false);
        }
        headerCard_->pack_start(*third, false, false);
    }
    if (r.notes && !r.notes->empty()) {
        auto* notes = detailLabel(*r.notes, "quote-request-notes", theme.textTheme.bodyMedium.fontSize.value_or(14),
                                  PANGO_WEIGHT_NORMAL, scheme.onSurface);
        notes->set_line_wrap(true);
        // Lets a long unbroken word split anywhere. With word wrapping alone it would set the
        // minimum width of the page, which cannot scroll sideways.
        notes->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        notes->set_margin_top(12);
        headerCard_->pack_start(*notes, false, false);
    }
    headerCard_->show_all();
}

// Redraws the shared files when their ids, names or order change. The chips carry list positions,
// so they have to be rebuilt whenever an entry moves, and the key's order takes care of that.
void QuoteRequestDetailScreen::fillFilesCard() {
    const vondi::QuoteRequest& r = *request_;
    std::string key;
    // The leading i or f tells an image from a file with the same id. An absent name is written as
    // its own control character, so it differs from an empty one: the first is drawn as "Unnamed
    // image", the second as an empty label. A null entry leaves just the letter and the separator.
    for (const auto& image : r.images) key += "i" + (image ? image->id + '\x1e' + image->name.value_or("\x1d") : "") + '\x1f';
    for (const auto& file : r.files) key += "f" + (file ? file->id + '\x1e' + file->name.value_or("\x1d") : "") + '\x1f';
    // The count also keeps the key from being empty: with nothing shared it is "0", which differs
    // from a cleared filesKey_, so the notice is drawn the first time.
    key += std::to_string(r.images.size() + r.files.size());
    if (key == filesKey_) return;
    filesKey_ = key;
    clearBox(*filesCard_);
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const std::size_t n = r.images.size() + r.files.size();

    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("attach_file", 20)));
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::primary);
    head->pack_start(*icon, false, false);
    head->pack_start(*detailLabel("Shared files · " + std::to_string(n), "quote-request-files-title",
                                  theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD,
                                  scheme.onSurface),
                     true, true);
    auto* manage = Gtk::manage(new Gtk::Button("Manage"));
    manage->set_name("quote-request-manage-files");
    manage->set_relief(Gtk::RELIEF_NONE);
    manage->signal_clicked().connect([this] { spawn(handleManageAttachments()); });
    head->pack_end(*manage, false, false);
    filesCard_->pack_start(*head, false, false);
    filesCard_->pack_start(*divider(), false, false);

    if (n == 0) {
        filesCard_->pack_start(*detailLabel("No files are shared with contractors yet.", "quote-request-files-empty",
                                            theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                            scheme.onSurfaceVariant),
                               false, false);
        filesCard_->show_all();
        return;
    }
    auto* chips = Gtk::manage(new Gtk::FlowBox());
    chips->set_name("quote-request-files");
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_column_spacing(8);
    chips->set_row_spacing(8);
    // Lifts the FlowBox's default limit of 7 children per line, leaving the width to decide where
    // a line breaks.
    chips->set_max_children_per_line(1000);
    chips->set_homogeneous(false);
    chips->set_halign(Gtk::ALIGN_FILL);
    // Builds one button for an image or a file. index is the position in the matching list of the
    // request, nulls included.
    auto chip = [&](bool image, std::size_t index, const std::string& id, const std::optional<std::string>& name) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(std::string(image ? "quote-request-image-" : "quote-request-file-") + id);
        button->get_style_context()->add_class("outlined");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(image ? "image" : "description", 16)));
        vondi::applyThemeRole(GTK_WIDGET(glyph->gobj()), vondi::ThemeRole::primary);
        row->pack_start(*glyph, false, false);
        auto* label = Gtk::manage(new Gtk::Label(name ? *name : (image ? "Unnamed image" : "Unnamed file")));
        label->set_name("quote-request-chip-name");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        // A longer name ends in an ellipsis, so one file cannot take up a whole line.
        label->set_max_width_chars(28);
        label->set_single_line_mode(true);
        row->pack_start(*label, false, false);
        button->add(*row);
        // Keeps the position and not the file itself; openFile looks it up in the request held at
        // the time of the click and checks the range.
        button->signal_clicked().connect([this, image, index] { openFile(image, index); });
        // The FlowBox would otherwise wrap the button in a child of its own making. Supplying it
        // here allows the start alignment, which keeps a chip at its natural width within its
        // cell.
        auto* child = Gtk::manage(new Gtk::FlowBoxChild());
        child->add(*button);
        child->set_halign(Gtk::ALIGN_START);
        chips->add(*child);
    };
    for (std::size_t i = 0; i < r.images.size(); ++i) {
        // A null entry gets no chip, yet i still steps over it, so the positions given to the
        // chips match the request's list.
        if (r.images[i]) chip(true, i, r.images[i]->id, r.images[i]->name);
    }
    for (std::size_t i = 0; i < r.files.size(); ++i) {
        if (r.files[i]) chip(false, i, r.files[i]->id, r.files[i]->name);
    }
    filesCard_->pack_start(*chips, false, false);
    filesCard_->show_all();
}

// Takes one of three ways after a change: new items go into the standing list, an empty scope gets
// a notice, and otherwise a new list is built. The first way is what lets a reader keep their
// place when a refresh brings changed items.
void QuoteRequestDetailScreen::fillScopeCard() {
    const vondi::QuoteRequest& r = *request_;
    std::string key = scopeFingerprint(r.lineItems);
    // The second test makes sure that a card with nothing in it is drawn even if the keys happen
    // to agree.
    if (key == scopeKey_ && !scopeCard_->get_children().empty()) return;
    const bool hadList = scopeList_ != nullptr;
    scopeKey_ = std::move(key);
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const std::string heading = "Scope · " + countedText(static_cast<long long>(r.lineItems.size()), "line item");
    if (hadList && !r.lineItems.empty()) {
        // The list keeps its scroll and expansion; only its items change.
        for (Gtk::Widget* w : scopeCard_->get_children()) {
            auto* head = dynamic_cast<Gtk::Box*>(w);
            if (!head || head->get_name() != "quote-request-scope-head") continue;
            for (Gtk::Widget* part : head->get_children()) {
                if (auto* label = dynamic_cast<Gtk::Label*>(part)) label->set_text(heading);
            }
        }
        // Starts from a copy of the list's current inputs, so all settings other than the items
        // carry over.
        HierarchicalLineItemsListInputs inputs = scopeList_->inputs();
        inputs.items = r.lineItems;
        scopeList_->setInputs(std::move(inputs));
        // Counts in-place updates as well as newly built lists, but not the empty notice.
        ++scopeBuilds_;
        // The number of rows may have changed, and with it the height the pane wants.
        placeScopeHeight();
        return;
    }
    clearBox(*scopeCard_);
    // The old list and pane were deleted with the box. placeScopeHeight runs on every allocation
    // and tests these pointers, so they must not be left dangling.
    scopeList_ = nullptr;
    scopePane_ = nullptr;
    scopeHeight_ = -1;
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->set_name("quote-request-scope-head");
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("checklist", 20)));
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::primary);
    head->pack_start(*icon, false, false);
    head->pack_start(*detailLabel(heading, "quote-request-scope-title", theme.textTheme.titleSmall.fontSize.value_or(14),
                                  PANGO_WEIGHT_BOLD, scheme.onSurface),
                     true, true);
    scopeCard_->pack_start(*head, false, false);
    scopeCard_->pack_start(*divider(), false, false);
    if (r.lineItems.empty()) {
        scopeCard_->pack_start(*detailLabel("No line items in this quote request.", "quote-request-scope-empty",
                                            theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                            scheme.onSurfaceVariant),
                               false, false);
        scopeCard_->show_all();
        return;
    }
    HierarchicalLineItemsListInputs inputs;
    inputs.items = r.lineItems;
    inputs.assessmentId = assessmentId_;
    inputs.readOnly = true;
    inputs.tableMode = false;
    inputs.showTotals = false;
    // The pane scrolls its own rows: a shrink-wrapped list would build every row of the scope.
    inputs.shrinkWrap = false;
    inputs.outlineRailAllowed = false;
    inputs.selectedIds = std::set<std::string>{};
    scopePane_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    scopePane_->set_name("quote-request-scope-pane");
    // The list fills the pane; the pane keeps its height in the page's column.
    scopePane_->set_vexpand(false);
    scopeList_ = Gtk::manage(new HierarchicalLineItemsList(ref(), std::move(inputs)));
    scopeList_->set_name("quote-request-scope-list");
    scopeList_->set_vexpand(true);
    scopePane_->pack_start(*scopeList_, true, true);
    scopeCard_->pack_start(*scopePane_, false, false);
    ++scopeBuilds_;
    // Called before the card is shown, so the pane appears at its height straight away.
    placeScopeHeight();
    scopeCard_->show_all();
}

// Gives the scope pane the height of its rows, held between 160 and a share of the window. It runs
// both after the items change and on every allocation of the page.
void QuoteRequestDetailScreen::placeScopeHeight() {
    if (!scopePane_ || !scopeList_) return;
    // Used while the page is not yet inside a window.
    int windowHeight = 720;
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) windowHeight = top->get_allocated_height();
    // A window 900 high gives a cap of 540. One 200 high would give 120, which is raised to 160.
    const int cap = std::max(160, static_cast<int>(windowHeight * kScopeShare));
    // A short scope takes the height of its rows, not the cap.
    const std::size_t rows = request_ ? treeSize(request_->lineItems) : 0;
    // Three items want 64 + 228 = 292 and get it under a cap of 540; ten want 824 and are cut to
    // 540. Counting at most 1000 rows keeps the product well within an int, since no cap comes
    // near 76064 anyway.
    const int wanted = 64 + 76 * static_cast<int>(std::min<std::size_t>(rows, 1000));
    const int height = std::max(160, std::min(cap, wanted));
    if (height == scopeHeight_) return;
    scopeHeight_ = height;
    scopePane_->set_size_request(-1, height);
}

// Draws the heading, the view switch and the expand button. All that can change here is whether
// there are contractors and whether one has submitted, so two characters make the key: "a-" for
// invited contractors without a price, "as" once one is in.
void QuoteRequestDetailScreen::fillContractorsHeader() {
    const vondi::QuoteRequest& r = *request_;
    const bool any = !r.contractorQuotes.empty();
    const bool submitted = hasSubmission(r);
    const std::string key = std::string(any ? "a" : "-") + (submitted ? "s" : "-");
    if (key == contractorsHeaderKey_) {
        // Brings the switch back in line with contractorView_. If this toggles a button,
        // chooseView sees the view already chosen and stops.
        if (byContractor_) byContractor_->set_active(contractorView_ == ContractorView::byContractor);
        if (sideBySide_) sideBySide_->set_active(contractorView_ == ContractorView::sideBySide);
        return;
    }
    contractorsHeaderKey_ = key;
    clearBox(*contractorsHeader_);
    // These pointed at the buttons just deleted. They stay null when there are no contractors, as
    // the switch is then not built.
    byContractor_ = sideBySide_ = nullptr;
    const auto& theme = vondi::appThemeOf(*this);
    contractorsHeader_->pack_start(*detailLabel("Contractors", "quote-request-contractors-title",
                                                theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_BOLD,
                                                theme.colorScheme.onSurface),
                                   true, true);
    if (!any) {
        contractorsHeader_->show_all();
        return;
    }
    auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    segments->set_name("quote-request-view-switch");
    segments->get_style_context()->add_class("linked");
    segments->set_valign(Gtk::ALIGN_CENTER);
    // One shared group makes the two buttons exclude each other: activating one releases the
    // other.
    Gtk::RadioButton::Group group;
    byContractor_ = Gtk::manage(new Gtk::RadioButton(group, "By contractor"));
    sideBySide_ = Gtk::manage(new Gtk::RadioButton(group, "Side-by-side"));
    byContractor_->set_name("quote-request-view-by-contractor");
    sideBySide_->set_name("quote-request-view-side-by-side");
    for (Gtk::RadioButton* segment : {byContractor_, sideBySide_}) {
        // A button look without the check mark.
        segment->set_mode(false);
        segment->get_style_context()->add_class("compact");
        segments->pack_start(*segment, false, false);
    }
    // Set before the handlers are connected, so restoring the earlier choice is not taken for a
    // click.
    byContractor_->set_active(contractorView_ == ContractorView::byContractor);
    sideBySide_->set_active(contractorView_ == ContractorView::sideBySide);
    // A request that lost its last submission keeps side-by-side chosen, disabled.
    sideBySide_->set_sensitive(submitted);
    // One switch toggles both buttons, the released one too. The active test lets just the newly
    // chosen one through.
    byContractor_->signal_toggled().connect([this] {
        if (byContractor_ && byContractor_->get_active()) chooseView(ContractorView::byContractor);
    });
    sideBySide_->signal_toggled().connect([this] {
        if (sideBySide_ && sideBySide_->get_active()) chooseView(ContractorView::sideBySide);
    });
    contractorsHeader_->pack_end(*segments, false, false);
    // The full-page comparison is offered on the same condition as the side-by-side button. Packed
    // from the end after the switch, it stands to the left of it.
    if (submitted) {
        auto* expand = Gtk::manage(new Gtk::Button());
        expand->set_name("quote-request-expand-comparison");
        expand->set_relief(Gtk::RELIEF_NONE);
        expand->set_tooltip_text("Expand comparison");
        expand->get_accessible()->set_name("Expand comparison");
        expand->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("open_in_full", 20))));
        expand->set_valign(Gtk::ALIGN_CENTER);
        expand->signal_clicked().connect([this] { openFullPageComparison(); });
        contractorsHeader_->pack_end(*expand, false, false);
    }
    contractorsHeader_->show_all();
}

// Stores the choice and redraws the section. setBody does not reset contractorView_, so the choice
// holds even when an error replaces the content and a retry builds it again.
void QuoteRequestDetailScreen::chooseView(ContractorView view) {
    if (view == contractorView_) return;
    contractorView_ = view;
    if (request_ && section_) fillContractorsSection();
}

// Picks one of four modes and uses its name as the section's key. A change of mode clears the
// section and builds the new one; within the same mode the comparison or the cards are updated in
// place. Going from cards to side by side therefore drops all cards, and going back builds them
// afresh.
void QuoteRequestDetailScreen::fillContractorsSection() {
    const vondi::QuoteRequest& r = *request_;
    const auto& theme = vondi::appThemeOf(*this);
    std::string mode;
    if (r.contractorQuotes.empty()) {
        mode = "none";
    } else if (contractorView_ == ContractorView::byContractor) {
        mode = "cards";
    } else {
        mode = assessment_ ? "comparison" : "no-assessment";
    }
    if (mode != sectionKey_) {
        sectionKey_ = mode;
        clearBox(*section_);
        cardFlow_ = nullptr;
        comparison_ = nullptr;
        // The map held pointers to slots that went with the section's old children.
        cards_.clear();
        auto centredCard = [&](const char* text, const char* name) {
            auto* label = detailLabel(text, name, theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                      theme.colorScheme.onSurfaceVariant);
            // detailLabel aligns to the left; a notice alone in its card is centred, and the -1
            // below removes any cap on its width.
            label->set_xalign(0.5);
            label->set_justify(Gtk::JUSTIFY_CENTER);
            label->set_max_width_chars(-1);
            auto* card = Gtk::manage(new vondi::AppCard(*label, {.padding = vondi::EdgeInsets::all(24)}));
            section_->pack_start(*card, false, false);
        };
        if (mode == "none") {
            centredCard("No contractors invited yet.", "quote-request-no-contractors");
        } else if (mode == "no-assessment") {
            centredCard("Assessment data not loaded.", "quote-request-no-assessment");
        } else if (mode == "comparison") {
            auto* region = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            region->set_name("quote-request-comparison");
            region->set_size_request(-1, kComparisonHeight);
            // A null assessment does not get here: the mode is then "no-assessment".
            comparison_ = Gtk::manage(new QuoteComparisonView(ref(), r, assessment_));
            region->pack_start(*comparison_, true, true);
            section_->pack_start(*region, false, false);
        } else {
            cardFlow_ = Gtk::manage(new Gtk::FlowBox());
            cardFlow_->set_name("quote-request-contractor-cards");
            cardFlow_->set_selection_mode(Gtk::SELECTION_NONE);
            cardFlow_->set_column_spacing(12);
            cardFlow_->set_row_spacing(12);
            cardFlow_->set_homogeneous(true);
            cardFlow_->set_min_children_per_line(1);
            cardFlow_->set_max_children_per_line(1000);
            // Start alignment keeps the flow from spreading a few cards across the full width.
            cardFlow_->set_halign(Gtk::ALIGN_START);
            cardFlow_->set_valign(Gtk::ALIGN_START);
            section_->pack_start(*cardFlow_, false, false);
        }
        section_->show_all();
        // The new comparison was just given this request, so it needs no setRequest on top.
        if (mode == "comparison") return;
    } else if (mode == "comparison" && comparison_) {
        // Hands the new request to the standing view instead of building another one.
        comparison_->setRequest(r);
        return;
    }
    // Runs for a newly made flow and for one already standing; a new flow meets an empty cards_
    // and gets every card.
    if (mode == "cards") fillContractorCards();
}

// Brings the cards in line with the request's quotes. If the contractors and their order are
// unchanged, each slot stays and placeContractorCard decides card by card; otherwise the flow is
// emptied and filled again.
void QuoteRequestDetailScreen::fillContractorCards() {
    const vondi::QuoteRequest& r = *request_;
    std::vector<std::string> order;
    order.reserve(r.contractorQuotes.size());
    // First pass: as many cards as quotes, and every id known. This alone would miss a swap: from
    // A, B, C to A, C, B it still holds, and the position check below catches it at the second
    // slot.
    bool sameOrder = cards_.size() == r.contractorQuotes.size();
    for (const auto& quote : r.contractorQuotes) {
        order.push_back(quote.id);
        sameOrder = sameOrder && cards_.count(quote.id);
    }
    if (sameOrder) {
        // Same contractors in the same places: only cards whose content changed are built again.
        const auto children = cardFlow_->get_children();
        for (std::size_t i = 0; i < r.contractorQuotes.size() && sameOrder; ++i) {
            // The loop is entered only when every id was found in cards_, so this lookup does not
            // insert an entry.
            sameOrder = i < children.size() && children[i] == cards_[order[i]].second;
        }
    }
    // A changed scope replaces all cards, even those whose own key is the same.
    if (!sameOrder || cardsScopeKey_ != scopeKey_) {
        clearBox(*cardFlow_);
        cards_.clear();
        cardsScopeKey_ = scopeKey_;
    }
    // Must go in rising order: a new slot is inserted at its index, which is right only if the
    // ones before it are in place.
    for (std::size_t i = 0; i < r.contractorQuotes.size(); ++i) placeContractorCard(i);
}

// Leaves a card with an unchanged key alone, swaps the card inside a known slot, or adds a slot
// for a new contractor. index must be within the request's quotes.
void QuoteRequestDetailScreen::placeContractorCard(std::size_t index) {
    const vondi::ContractorQuote& quote = request_->contractorQuotes[index];
    std::string key = contractorCardKey(quote);
    auto found = cards_.find(quote.id);
    if (found != cards_.end() && found->second.first == key) return;
    // Counts cards actually built, whether in an old slot or a new one.
    ++cardBuilds_;
    if (found != cards_.end()) {
        // The slot stays in its place; only the card in it is new.
        auto* slot = static_cast<Gtk::FlowBoxChild*>(found->second.second);
        if (Gtk::Widget* old = slot->get_child()) {
            // Takes the old card out first, as the slot holds a single child; once out, it has no
            // parent to free it.
            slot->remove();
            delete old;
        }
        slot->add(*buildContractorCard(quote));
        slot->show_all();
        found->second.first = std::move(key);
        return;
    }
    auto* child = Gtk::manage(new Gtk::FlowBoxChild());
    child->set_name("quote-request-card-slot-" + quote.id);
    // A fixed width keeps all cards equal; -1 leaves the height to the content.
    child->set_size_request(kContractorCardWidth, -1);
    // A tap on a card must not focus its slot.
    child->set_can_focus(false);
    child->add(*buildContractorCard(quote));
    cardFlow_->insert(*child, static_cast<int>(index));
    child->show_all();
    // The stored key is compared on the next refresh, and the slot pointer serves the position
    // check in fillContractorCards. It is valid until the flow is cleared, when cards_ must be
    // cleared too.
    cards_[quote.id] = {std::move(key), child};
}

// Replaces the menu's content to suit the current request: Close is offered while it is open,
// Delete whatever its status. Without a request the menu has no entries.
void QuoteRequestDetailScreen::rebuildActionsMenu() {
    auto* popover = actions_->get_popover();
    if (!popover) return;
    if (Gtk::Widget* old = popover->get_child()) {
        popover->remove();
        delete old;
    }
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_border_width(6);
    auto entry = [&](const char* icon, const char* text, const char* name, bool danger, auto run) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(name);
        button->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 20)));
        auto* label = Gtk::manage(new Gtk::Label(text));
        label->set_xalign(0);
        if (danger) {
            vondi::applyThemeRole(GTK_WIDGET(glyph->gobj()), vondi::ThemeRole::error);
            vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::error);
        }
        row->pack_start(*glyph, false, false);
        row->pack_start(*label, true, true);
        button->add(*row);
        // Captures by value, because the arguments of entry are gone by the time of a click. The
        // menu is closed before the action starts, so it is not left open over the confirmation.
        button->signal_clicked().connect([popover, run] {
            popover->popdown();
            run();
        });
        column->pack_start(*button, false, false);
    };
    if (request_ && request_->status == vondi::QuoteRequestStatus::open) {
        entry("lock_outline", "Close", "quote-request-action-close", false,
              [this] { spawn(handleCloseQuoteRequest()); });
    }
    if (request_) {
        entry("delete_outline", "Delete", "quote-request-action-delete", true,
              [this] { spawn(handleDeleteQuoteRequest()); });
    }
    popover->add(*column);
    column->show_all();
}

void QuoteRequestDetailScreen::back() {
    if (auto router = engine::routerOf(*this); router && router->canPop()) router->pop();
}

// Does not wait for the answer: the toast appears at once, and the new prices arrive through the
// request listener. Until then the old content stays.
void QuoteRequestDetailScreen::refresh() {
    ref().invalidate(quoteRequestDetailProvider(quoteRequestId_));
    BuildContextExtensions::showInfoToast(*this, "Refreshing contractor prices…");
}

// Looks the file up in the current request. A position out of range or a null entry does nothing,
// as does a page without a router.
void QuoteRequestDetailScreen::openFile(bool image, std::size_t index) {
    if (!request_) return;
    auto router = engine::routerOf(*this);
    if (!router) return;
    if (image) {
        if (index >= request_->images.size() || !request_->images[index]) return;
        // The page needs nothing back from the preview, so the result of the push is not waited
        // for.
        engine::unawaited(router->push("/file-preview", FileViewerItem::fromAssessmentImage(request_->images[index])));
    } else {
        if (index >= request_->files.size() || !request_->files[index]) return;
        engine::unawaited(router->push("/file-preview", FileViewerItem::fromAssessmentFile(request_->files[index])));
    }
}

void QuoteRequestDetailScreen::openFullPageComparison() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    // Falls back on the id the page was opened with when no request is loaded.
    const std::string id = request_ ? request_->id : quoteRequestId_;
    const std::string location = "/assessments/" + assessmentId_ + "/quotes/" + id + "/comparison";
    // Passes the assessment along when there is one; otherwise the target has just the ids in its
    // path to go by.
    if (assessment_) {
        RouteExtraMap extra{{"assessment", assessment_}};
        engine::unawaited(router->push(location, std::move(extra)));
    } else {
        engine::unawaited(router->push(location));
    }
}

engine::Future<void> QuoteRequestDetailScreen::handleAddContractor() {
    if (!request_) co_return;
    co_await showAddContractorFlow(*this, ref(), assessmentId_, request_->id);
}

// Lets the user choose which files are shared, then sends the full choice. Only a dismissed picker
// leaves things unchanged; a choice with both lists empty is still sent.
engine::Future<void> QuoteRequestDetailScreen::handleManageAttachments() {
    if (!request_) co_return;
    // The ids the picker starts from, without nulls or repeats and in the request's order: a, b, a
    // gives a, b.
    std::vector<std::string> fileIds, imageIds;
    for (const auto& file : request_->files) {
        if (file && std::find(fileIds.begin(), fileIds.end(), file->id) == fileIds.end()) fileIds.push_back(file->id);
    }
    for (const auto& image : request_->images) {
        if (image && std::find(imageIds.begin(), imageIds.end(), image->id) == imageIds.end()) {
            imageIds.push_back(image->id);
        }
    }
    // This task ends with the screen: a screen gone while the picker is up never gets past it.
    const auto chosen = co_await QuoteAttachmentPickerDialog::show(*this, ref(), assessmentId_, fileIds, imageIds);
    if (!chosen) co_return;
    std::exception_ptr failure;
    try {
        // Since this task ends with the screen, the update is run on the container and not on the
        // page's own ref, so that leaving the page does not cut it off halfway.
        co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &updateQuoteRequestAttachments,
            QuoteRequestAttachments{
                .quoteRequestId = quoteRequestId_, .fileIds = chosen->fileIds, .imageIds = chosen->imageIds}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Shows the error text alone, with no heading of its own, unlike the failures of closing
        // and deleting.
        BuildContextExtensions::showErrorToast(*this, vondi::withoutExceptionPrefix(vondi::errorText(failure)));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Shared files updated");
}

// Asks, then closes the request. Nothing on the page is changed here: request_ is set in showState
// alone, so the new status shows once the provider delivers it.
engine::Future<void> QuoteRequestDetailScreen::handleCloseQuoteRequest() {
    if (!request_) co_return;
    // Copied before the question is asked, because request_ can be replaced or reset while the
    // dialog waits for its answer.
    const std::string requestId = request_->id;
    const bool yes = co_await vondi::showOverlayConfirmation(*this, closeQuoteRequestQuestion(request_->title));
    if (!yes) co_return;
    std::exception_ptr failure;
    try {
        // Once confirmed, the closing goes on even if the page is left; just the toast below is
        // then lost.
        co_await engine::outlivingTheCaller(engine::onContainerScope(containerRef(),
                                                              &closeQuoteRequest,
                                                              QuoteRequestKey{assessmentId_, requestId}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to close quote request: " + vondi::errorText(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Quote request closed");
}

// Works like closing, but also leaves the page on success. A failure keeps it open, so the user
// still sees the request and can try again.
engine::Future<void> QuoteRequestDetailScreen::handleDeleteQuoteRequest() {
    if (!request_) co_return;
    // Taken now for the same reason as in closing: a reload during the question may swap request_.
    const std::string requestId = request_->id;
    const bool yes = co_await vondi::showOverlayConfirmation(*this, deleteQuoteRequestQuestion(request_->title));
    if (!yes) co_return;
    std::exception_ptr failure;
    try {
        co_await engine::outlivingTheCaller(engine::onContainerScope(containerRef(),
                                                              &deleteQuoteRequest,
                                                              QuoteRequestKey{assessmentId_, requestId}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to delete quote request: " + vondi::errorText(failure));
        co_return;
    }
    // Comes before the pop, while this page is still there to show the toast from.
    BuildContextExtensions::showSuccessToast(*this, "Quote request deleted");
    // Opened as the only page, the screen stays.
    if (auto router = engine::routerOf(*this); router && router->canPop()) router->pop();
}

}  // namespace quillory
