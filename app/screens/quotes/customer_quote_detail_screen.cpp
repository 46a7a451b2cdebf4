/*
 * Shows one customer quote as a page: a bar with title and refresh button above a scrolling column
 * of cards. onMount subscribes to the quote's provider, and each state it delivers goes through
 * showState, which picks an error, loading or quote body and then updates the bar. A new quote
 * rebuilds the whole body through showQuote, while refresh and retry only invalidate the provider
 * and wait for the listener. setBody deletes the old widgets and resets the pointers into them, so
 * it has to run before the cards are built. Click handlers check quote_ when they run, since a
 * failed load clears it.
 */
#include "app/screens/quotes/customer_quote_detail_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/quotes/customer_quote_widgets.h"
#include "app/screens/quotes/quote_page_states.h"
#include "app/screens/quotes/quote_texts.h"
#include "app/screens/quotes/tabs/customer_quote_presentation.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/widgets/share/share_dialog.h"
#include "app/widgets/shared/components/linked_project_panel.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

// The scope pane's cap, as a share of the window's height.
constexpr double kScopeShare = 0.6;

// Counts the items at all depths, leaving out null entries. Two top-level items, one of them with
// three children, give 2 + 3 = 5.
std::size_t treeSize(const std::vector<vondi::LineItemPtr>& items) {
    std::size_t n = 0;
    for (const auto& item : items) {
        if (!item) continue;
        n += 1 + treeSize(item->childLineItems);
    }
    return n;
}

Gtk::Widget* divider() { return Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)); }

// Returns the FlowBoxChild around the label, ready to add to a flow box; the name sits on the
// label inside.
Gtk::Widget* metaChip(const std::string& text, const std::string& name, vondi::Argb fg, vondi::Argb bg) {
    auto* chip = Gtk::manage(new Gtk::Label(text));
    chip->set_name(name);
    chip->set_single_line_mode(true);
    auto css = Gtk::CssProvider::create();
    // A provider added to one widget's style context applies to that widget alone, so the *
    // selector does not spill over to the other chips.
    css->load_from_data("* { color: " + vondi::cssColor(fg) + "; background-color: " + vondi::cssColor(bg) +
                        "; border-radius: 8px; padding: 2px 8px; font-size: 11px; }");
    chip->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto* child = Gtk::manage(new Gtk::FlowBoxChild());
    child->add(*chip);
    child->set_halign(Gtk::ALIGN_START);
    return child;
}

// Lays children out side by side and wraps them by width. The high limit per line keeps the count
// from forcing a break, and selection is off because the children are labels or buttons of their
// own.
Gtk::FlowBox* flow(const std::string& name) {
    auto* box = Gtk::manage(new Gtk::FlowBox());
    box->set_name(name);
    box->set_selection_mode(Gtk::SELECTION_NONE);
    box->set_column_spacing(8);
    box->set_row_spacing(8);
    box->set_max_children_per_line(1000);
    box->set_homogeneous(false);
    return box;
}

}  // namespace

// Builds the bar and an empty body only; the quote arrives after onMount subscribes. summary may
// be null, and updateBar then looks elsewhere for the title.
CustomerQuoteDetailScreen::CustomerQuoteDetailScreen(engine::Ref ref, std::string assessmentId,
                                                     std::string customerQuoteId,
                                                     std::shared_ptr<const CustomerQuoteSummary> summary)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      assessmentId_(std::move(assessmentId)),
      customerQuoteId_(std::move(customerQuoteId)),
      summary_(std::move(summary)) {
    set_name("CustomerQuoteDetailScreen");
    set_hexpand(true);
    set_vexpand(true);
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("customer-quote-app-bar");
    bar->set_border_width(8);
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("customer-quote-title");
    // The title is shown literally, so characters such as & or < in it are not parsed as markup.
    title_->set_use_markup(false);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_xalign(0);
    bar->pack_start(*title_, true, true);
    refresh_ = Gtk::manage(new Gtk::Button());
    refresh_->set_name("customer-quote-refresh");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->set_tooltip_text("Refresh");
    // The button holds just an icon, so a screen reader needs the name set explicitly.
    refresh_->get_accessible()->set_name("Refresh");
    auto* refreshContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    refreshIcon_ = Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 24)));
    // Icon and spinner take turns, and updateBar decides which one shows. no_show_all keeps
    // show_all from revealing both.
    refreshIcon_->set_no_show_all(true);
    refreshContent->pack_start(*refreshIcon_, false, false);
    refreshSpinner_ = Gtk::manage(new Gtk::Spinner());
    refreshSpinner_->set_name("customer-quote-refresh-progress");
    refreshSpinner_->set_no_show_all(true);
    refreshContent->pack_start(*refreshSpinner_, false, false);
    refresh_->add(*refreshContent);
    refresh_->signal_clicked().connect([this] { refresh(); });
    bar->pack_end(*refresh_, false, false);
    pack_start(*bar, false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->set_name("customer-quote-page");
    pack_start(*body_, true, true);
    show_all();
    // Has to follow show_all, which has skipped the icon and the spinner and so left both hidden.
    updateBar();
}

CustomerQuoteDetailScreen::~CustomerQuoteDetailScreen() = default;

void CustomerQuoteDetailScreen::onMount() {
    const auto& theme = vondi::appThemeOf(*this);
    setLabelStyle(*title_, theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    // fireImmediately asks for the current state as well as later changes, so the body is filled
    // without waiting for a change.
    listen(
        customerQuoteDetailProvider({assessmentId_, customerQuoteId_}),
        [this](const engine::AsyncValue<vondi::CustomerQuote>& state) { showState(state); },
        {.fireImmediately = true});
    // The scope pane's cap depends on the window height, so it is worked out again at each
    // allocation. placeScopeHeight returns early when nothing has changed, which keeps this from
    // setting off one resize after another.
    signal_size_allocate().connect([this](Gtk::Allocation&) { placeScopeHeight(); });
}

// The order of the branches matters: a settled error comes first, then a retry that leaves the
// error page alone, then a value, and last the first load. Loading with an error or a value still
// attached must not be taken for a new answer.
void CustomerQuoteDetailScreen::showState(const engine::AsyncValue<vondi::CustomerQuote>& state) {
    loading_ = state.isLoading();
    // The error page is recognised by its widget name, so that name is part of this logic and not
    // just a label for styling.
    const bool errorShown = bodyChild_ && bodyChild_->get_name() == "customer-quote-error";
    if (state.hasError() && !state.isLoading()) {
        // Clearing the quote makes the guards in copyLink, openFile and placeScopeHeight return
        // early while the error is shown.
        quote_.reset();
        setBody(quotePageError(*this, "customer-quote", "Failed to load customer quote", state.error(), [this] {
            ref().invalidate(customerQuoteDetailProvider({assessmentId_, customerQuoteId_}));
        }));
    } else if (state.isLoading() && errorShown) {
        // A retry keeps the error in place until its answer.
    } else if (state.hasValue()) {
        // A value that comes with loading set is taken for the one already on show, so a refresh
        // does not rebuild the page or lose the scroll position. Once loading ends the page is
        // rebuilt, even if the quote is equal to the old one.
        const bool same = quote_ && state.isLoading();
        if (!same) {
            // A fresh object each time rather than a change in place: an action still running
            // keeps the quote it started with.
            quote_ = std::make_shared<const vondi::CustomerQuote>(state.value());
            showQuote();
        }
    } else if (!content_) {
        // First load only: once a quote is on show, content_ is set and the page stays as it is.
        setBody(quotePageLoading("customer-quote-loading"));
    }
    // Runs after each branch, including the one that keeps the error, so the refresh spinner still
    // turns during a retry.
    updateBar();
}

// A summary handed to the page takes precedence for the title, even after the quote has loaded.
// Without one the title goes from "Quote" to the quote's own once it is there.
void CustomerQuoteDetailScreen::updateBar() {
    if (summary_) {
        title_->set_text(summary_->title);
    } else if (quote_) {
        title_->set_text(quote_->title);
    } else {
        title_->set_text("Quote");
    }
    refresh_->set_sensitive(!loading_);
    refreshIcon_->set_visible(!loading_);
    refreshSpinner_->set_visible(loading_);
    if (loading_) {
        refreshSpinner_->start();
    } else {
        refreshSpinner_->stop();
    }
}

void CustomerQuoteDetailScreen::refresh() {
    // A second refresh during a load would only invalidate the provider again and repeat the
    // toast.
    if (loading_) return;
    ref().invalidate(customerQuoteDetailProvider({assessmentId_, customerQuoteId_}));
    BuildContextExtensions::showInfoToast(*this, "Refreshing…");
}

// Takes the new body as a widget not yet packed anywhere and makes it the page's only child.
void CustomerQuoteDetailScreen::setBody(Gtk::Widget* body) {
    // get_children returns its own vector, so removing children inside the loop does not disturb
    // the iteration.
    for (Gtk::Widget* child : body_->get_children()) {
        body_->remove(*child);
        delete child;
    }
    // These members point into the page just deleted, or describe it, and must not outlive it.
    content_ = nullptr;
    scopePane_ = nullptr;
    // Real heights are at least 160, so -1 matches none of them and the next placeScopeHeight is
    // sure to size the new pane.
    scopeHeight_ = -1;
    // setBusy walks this list when an action ends, which can be after the page was rebuilt; old
    // entries would then point to deleted buttons.
    actionButtons_.clear();
    bodyChild_ = body;
    body_->pack_start(*body, true, true);
    body->show_all();
}

// Wraps content in a padded card and puts the name on the card, not on the content. Without a tint
// the card gets no colour of its own from here.
Gtk::Widget* CustomerQuoteDetailScreen::card(Gtk::Widget& content, const std::string& name,
                                             std::optional<vondi::Argb> tint) {
    vondi::AppCard::Options options{.padding = vondi::EdgeInsets::all(16)};
    options.color = tint;
    auto* shell = Gtk::manage(new vondi::AppCard(content, options));
    shell->set_name(name);
    return shell;
}

// Rebuilds the page from quote_, which must be set. The cards are built after setBody because it
// resets scopePane_ and actionButtons_, which buildScopeCard and buildActionsCard fill in.
void CustomerQuoteDetailScreen::showQuote() {
    const vondi::CustomerQuote& q = *quote_;
    auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
    scrolled->set_name("customer-quote-body");
    // With no horizontal scrolling the content has to fit the width, which is why long texts in
    // the cards wrap or are ellipsized.
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    column->set_border_width(16);
    scrolled->add(*column);
    setBody(scrolled);
    // Set after setBody, which has just nulled it. From here on showState knows that a quote is on
    // show.
    content_ = scrolled;
    column->pack_start(*buildHeaderCard(), false, false);
    // buildLinkCard dereferences the link without a test of its own, so this condition is its
    // precondition.
    if (q.status == vondi::CustomerQuoteStatus::sent && q.link && !q.link->empty()) {
        column->pack_start(*buildLinkCard(), false, false);
    }
    // buildDeclineCard relies on this test for the reason in the same way.
    if (q.status == vondi::CustomerQuoteStatus::declined && q.declineReason && !q.declineReason->empty()) {
        column->pack_start(*buildDeclineCard(), false, false);
    }
    if (q.status == vondi::CustomerQuoteStatus::accepted) column->pack_start(*buildProjectCard(), false, false);
    column->pack_start(*buildActionsCard(), false, false);
    column->pack_start(*buildFilesCard(), false, false);
    column->pack_start(*buildScopeCard(), false, false);
    // setBody showed the column while it was still empty, so the cards need a show_all of their
    // own.
    column->show_all();
    // Sizes the new scope pane right away instead of leaving it to the next allocation.
    placeScopeHeight();
}

// Title, badge, customer name, creation date and revision are present for every quote; the email,
// amount, sent and responded dates and notes appear only when the quote has them.
Gtk::Widget* CustomerQuoteDetailScreen::buildHeaderCard() {
    const vondi::CustomerQuote& q = *quote_;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    const double small = theme.textTheme.bodySmall.fontSize.value_or(12);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = customerQuoteLabel(q.title, "customer-quote-header-title",
                                     theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_BOLD, s.onSurface);
    title->set_line_wrap(true);
    top->pack_start(*title, false, false);
    top->pack_start(*customerQuoteBadge(*this, q.status, "customer-quote-badge"), false, false);
    inner->pack_start(*top, false, false);
    auto* who = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    who->pack_start(*customerQuoteIcon("person_outline", 16, s.onSurfaceVariant), false, false);
    who->pack_start(*customerQuoteLabel(q.customerName, "customer-quote-customer", small, PANGO_WEIGHT_SEMIBOLD,
                                        s.onSurfaceVariant),
                    false, false);
    if (q.customerEmail && !q.customerEmail->empty()) {
        who->pack_start(*customerQuoteLabel("· " + *q.customerEmail, "customer-quote-email", small,
                                            PANGO_WEIGHT_NORMAL, s.onSurfaceVariant),
                        false, false);
    }
    inner->pack_start(*who, false, false);
    auto* chips = flow("customer-quote-meta");
    const vondi::Argb fg = s.onSurfaceVariant, bg = s.surfaceContainerHighest;
    chips->add(*metaChip("Created " + customerQuoteDate(q.createdAt), "customer-quote-created", fg, bg));
    chips->add(*metaChip("Rev " + std::to_string(q.revision), "customer-quote-revision", fg, bg));
    // Tests whether there is an amount, not how large it is, so a total of zero still gets its
    // chip.
    if (q.totalAmount) {
        chips->add(*metaChip(customerQuoteAmount(*q.totalAmount, q.currency), "customer-quote-amount", fg, bg));
    }
    if (q.sentAt) chips->add(*metaChip("Sent " + customerQuoteDate(*q.sentAt), "customer-quote-sent", fg, bg));
    if (q.respondedAt) {
        chips->add(*metaChip("Responded " + customerQuoteDate(*q.respondedAt), "customer-quote-responded", fg, bg));
    }
    inner->pack_start(*chips, false, false);
    if (q.notes && !q.notes->empty()) {
        auto* notes = customerQuoteLabel(*q.notes, "customer-quote-notes",
                                         theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                         s.onSurface);
        notes->set_line_wrap(true);
        // Allows a break inside a word when it is too long for the line, so a long unbroken string
        // in the notes cannot widen the page.
        notes->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        inner->pack_start(*notes, false, false);
    }
    return card(*inner, "customer-quote-header-card", std::nullopt);
}

// Called only for a sent quote with a link that is not empty, as it reads *q.link directly.
Gtk::Widget* CustomerQuoteDetailScreen::buildLinkCard() {
    const vondi::CustomerQuote& q = *quote_;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*customerQuoteIcon("link", 20, s.primary), false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->pack_start(*customerQuoteLabel("Customer link", "customer-quote-link-title",
                                          theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD,
                                          s.onSurface),
                      false, false);
    // Shown as text only: the link is never opened from here.
    auto* link = customerQuoteLabel(*q.link, "customer-quote-link", theme.textTheme.bodySmall.fontSize.value_or(12),
                                    PANGO_WEIGHT_NORMAL, s.onSurfaceVariant);
    link->get_style_context()->add_class("mono");
    // The middle is cut so that both ends of the link stay readable. A width of one character
    // keeps a long link from asking for its full length, and hexpand then gives it the room left
    // in the row.
    link->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    link->set_max_width_chars(1);
    link->set_hexpand(true);
    link->set_selectable(true);
    texts->pack_start(*link, false, false);
    row->pack_start(*texts, true, true);
    auto* copy = Gtk::manage(new Gtk::Button("Copy link"));
    copy->set_name("customer-quote-copy-link");
    copy->get_style_context()->add_class("outlined");
    copy->get_style_context()->add_class("compact");
    copy->set_valign(Gtk::ALIGN_CENTER);
    copy->signal_clicked().connect([this] { copyLink(); });
    row->pack_end(*copy, false, false);
    return card(*row, "customer-quote-link-card", s.primaryContainer);
}

// Opens the share dialog with the quote's existing link rather than writing to the clipboard
// itself.
void CustomerQuoteDetailScreen::copyLink() {
    // Tested again at the click, because the quote may have been cleared since the card was built.
    if (!quote_ || !quote_->link || quote_->link->empty()) return;
    // A copy, so that the dialog's callback does not depend on quote_, which a reload can replace
    // while the dialog is open.
    const std::string link = *quote_->link;
    ShareLinkSection section;
    // The mode is fixed to public, since the quote has just this one link to offer.
    section.canChangeMode = false;
    section.initialMode = ShareLinkMode::publicLink;
    // Nothing is created here: the dialog asks for a public link and gets the one the quote
    // already has.
    section.createPublicLink = [link]() -> engine::Future<std::optional<std::string>> { co_return link; };
    section.restrictedDescription = "";
    section.publicDescription = "Anyone with this link can view the quote";
    spawn(ShareDialog::show(*this, ShareConfig{.title = quote_->title, .link = std::move(section)}));
}

// Expects a decline reason to be present; showQuote builds this card only then.
Gtk::Widget* CustomerQuoteDetailScreen::buildDeclineCard() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->pack_start(*customerQuoteIcon("error_outline", 20, s.error), false, false);
    head->pack_start(*customerQuoteLabel("Decline reason", "customer-quote-decline-title",
                                         theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD, s.error),
                     false, false);
    inner->pack_start(*head, false, false);
    auto* reason = customerQuoteLabel(*quote_->declineReason, "customer-quote-decline-reason",
                                      theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                      s.onSurface);
    reason->set_line_wrap(true);
    inner->pack_start(*reason, false, false);
    return card(*inner, "customer-quote-decline-card", s.errorContainer);
}

Gtk::Widget* CustomerQuoteDetailScreen::buildProjectCard() {
    // The panel is given the assessment's id and takes nothing from the quote itself.
    auto* panel = Gtk::manage(new LinkedProjectPanel(ref(), assessmentId_));
    return card(*panel, "customer-quote-project-card", vondi::appThemeOf(*this).colorScheme.tertiaryContainer);
}

Gtk::Widget* CustomerQuoteDetailScreen::buildFilesCard() {
    const vondi::CustomerQuote& q = *quote_;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    // Images and files are counted together: two images and three files make "Shared files · 5".
    const std::size_t n = q.images.size() + q.files.size();
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->pack_start(*customerQuoteIcon("attach_file", 20, s.primary), false, false);
    head->pack_start(*customerQuoteLabel("Shared files · " + std::to_string(n), "customer-quote-files-title",
                                         theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_BOLD,
                                         s.onSurface),
                     true, true);
    inner->pack_start(*head, false, false);
    inner->pack_start(*divider(), false, false);
    if (n == 0) {
        inner->pack_start(*customerQuoteLabel("No files shared with the customer.", "customer-quote-files-empty",
                                              theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                              s.onSurfaceVariant),
                          false, false);
        return card(*inner, "customer-quote-files-card", std::nullopt);
    }
    auto* chips = flow("customer-quote-files");
    // Capturing by reference is fine for this helper, as it is called only before the function
    // returns. The click handler inside lives longer and therefore copies image and index.
    auto chip = [&](bool image, std::size_t index, const std::string& id, const std::optional<std::string>& name) {
        auto* button = Gtk::manage(new Gtk::Button());
        // Separate prefixes keep an image and a file with the same id from ending up with the same
        // widget name.
        button->set_name(std::string(image ? "customer-quote-image-" : "customer-quote-file-") + id);
        button->get_style_context()->add_class("outlined");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*customerQuoteIcon(image ? "image" : "description", 16, s.primary), false, false);
        auto* label = Gtk::manage(new Gtk::Label(name && !name->empty() ? *name : (image ? "Unnamed image" : "Unnamed file")));
        label->set_name("customer-quote-chip-name");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(28);
        label->set_single_line_mode(true);
        row->pack_start(*label, false, false);
        button->add(*row);
        // Passes a position instead of the entry, which openFile looks up again in the quote
        // current at the click.
        button->signal_clicked().connect([this, image, index] { openFile(image, index); });
        auto* child = Gtk::manage(new Gtk::FlowBoxChild());
        child->add(*button);
        child->set_halign(Gtk::ALIGN_START);
        chips->add(*child);
    };
    for (std::size_t i = 0; i < q.images.size(); ++i) {
        // i is the position in the list, not the number of the chip. If the first image is null,
        // the second still gets index 1, which is where openFile finds it.
        if (q.images[i]) chip(true, i, q.images[i]->id, q.images[i]->name);
    }
    for (std::size_t i = 0; i < q.files.size(); ++i) {
        if (q.files[i]) chip(false, i, q.files[i]->id, q.files[i]->name);
    }
    inner->pack_start(*chips, false, false);
    return card(*inner, "customer-quote-files-card", std::nullopt);
}

Gtk::Widget* CustomerQuoteDetailScreen::buildScopeCard() {
    const vondi::CustomerQuote& q = *quote_;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->pack_start(*customerQuoteIcon("checklist", 20, s.primary), false, false);
    // Counts top-level items only, while placeScopeHeight counts nested ones too. One item with
    // four children reads as one line item here but is sized as five rows.
    head->pack_start(*customerQuoteLabel("Scope · " + countedText(static_cast<long long>(q.lineItems.size()), "line item"),
                                         "customer-quote-scope-title", theme.textTheme.titleSmall.fontSize.value_or(14),
                                         PANGO_WEIGHT_BOLD, s.onSurface),
                     true, true);
    if (q.totalAmount) {
        head->pack_end(*customerQuoteLabel("Total: " + customerQuoteAmount(*q.totalAmount, q.currency),
                                           "customer-quote-scope-total",
                                           theme.textTheme.titleSmall.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD,
                                           s.onSurface),
                       false, false);
    }
    inner->pack_start(*head, false, false);
    inner->pack_start(*divider(), false, false);
    if (q.lineItems.empty()) {
        inner->pack_start(*customerQuoteLabel("No line items in this quote.", "customer-quote-scope-empty",
                                              theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_NORMAL,
                                              s.onSurfaceVariant),
                          false, false);
        // scopePane_ stays null on this path, so placeScopeHeight leaves the card alone.
        return card(*inner, "customer-quote-scope-card", std::nullopt);
    }
    HierarchicalLineItemsListInputs inputs;
    inputs.items = q.lineItems;
    inputs.assessmentId = assessmentId_;
    inputs.readOnly = true;
    inputs.tableMode = false;
    inputs.showTotals = true;
    inputs.enableWarningFilter = false;
    // The pane scrolls its own rows: a shrink-wrapped list would build every row of the scope.
    inputs.shrinkWrap = false;
    inputs.outlineRailAllowed = false;
    inputs.selectedIds = std::set<std::string>{};
    // The pane carries the fixed height and the list fills it, so resizing touches the pane only.
    scopePane_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    scopePane_->set_name("customer-quote-scope-pane");
    // In GTK an expand flag on a child spreads to its parents unless they set their own. Setting
    // it here stops the list's vexpand from stretching the pane and the card.
    scopePane_->set_vexpand(false);
    auto* list = Gtk::manage(new HierarchicalLineItemsList(ref(), std::move(inputs)));
    list->set_name("customer-quote-scope-list");
    list->set_vexpand(true);
    scopePane_->pack_start(*list, true, true);
    inner->pack_start(*scopePane_, false, false);
    return card(*inner, "customer-quote-scope-card", std::nullopt);
}

// Gives the pane the height its rows need, within 160 pixels and 60 percent of the window. In a
// window 900 high the cap is 540: three rows want 120 + 3 * 76 = 348 and get it, while ten want
// 880 and get 540.
void CustomerQuoteDetailScreen::placeScopeHeight() {
    if (!scopePane_ || !quote_) return;
    // Used while the page is not yet inside a window; the cap is then 432.
    int windowHeight = 720;
    // get_toplevel returns the topmost ancestor even if that is no window, hence the second test.
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) windowHeight = top->get_allocated_height();
    // In a low window the share could fall under the minimum: 200 high would give 120, so 160 is
    // used.
    const int cap = std::max(160, static_cast<int>(windowHeight * kScopeShare));
    // A short scope takes the height of its rows, not the cap.
    const std::size_t rows = treeSize(quote_->lineItems);
    // Limiting the rows to 1000 keeps the product small enough for an int, at 76120 at most, which
    // is far beyond usual window heights anyway.
    const int wanted = 120 + 76 * static_cast<int>(std::min<std::size_t>(rows, 1000));
    // The lower bound matters when no rows are counted, as with a list of null entries: 120
    // becomes 160.
    const int height = std::max(160, std::min(cap, wanted));
    // Asking for a size queues a new layout, which calls this again, so an unchanged height must
    // stop here.
    if (height == scopeHeight_) return;
    scopeHeight_ = height;
    // -1 leaves the width to the layout.
    scopePane_->set_size_request(-1, height);
}

// Opens one image or file of the current quote in the preview; image selects which of the two
// lists index refers to.
void CustomerQuoteDetailScreen::openFile(bool image, std::size_t index) {
    if (!quote_) return;
    auto router = engine::routerOf(*this);
    if (!router) return;
    if (image) {
        // The quote may have been reloaded with fewer entries since the chip was made, so the
        // position is checked against the current list, and a null entry is passed over.
        if (index >= quote_->images.size() || !quote_->images[index]) return;
        // Nothing here depends on how the preview ends, so the push is started and not awaited.
        engine::unawaited(router->push("/file-preview", FileViewerItem::fromAssessmentImage(quote_->images[index])));
    } else {
        if (index >= quote_->files.size() || !quote_->files[index]) return;
        engine::unawaited(router->push("/file-preview", FileViewerItem::fromAssessmentFile(quote_->files[index])));
    }
}

}  // namespace quillory
