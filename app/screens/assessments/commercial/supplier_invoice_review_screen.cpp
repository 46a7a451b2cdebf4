/*
 * Shows one supplier invoice for checking: the source document beside an editable form, or the two
 * as tabs on a mobile layout. A provider listener feeds showState, which picks an error, loading
 * or content body, and each settled record then passes through syncForm into the fields and
 * fillSource into the document pane. Edits live in the widgets and a few members until save turns
 * them into an update. The signature decides whether a record may overwrite typed text, and busy_
 * keeps a save and a reread from overlapping. The two panes are members, so a layout change moves
 * them without losing their contents.
 */
#include "app/screens/assessments/commercial/supplier_invoice_review_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"
#include "app/screens/quotes/customer_quote_widgets.h"
#include "app/screens/quotes/quote_page_states.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/widgets/shared/supplier_picker_dialog.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container_scope.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

#include <utility>

namespace quillory {

namespace {

constexpr const char* kDefaultTitle = "Supplier invoice";
constexpr int kNotesLines = 3;

// Deletes each child after taking it out. A widget the screen holds as a member must be removed
// from the box beforehand, or it would be deleted here too.
void emptyInvoiceBox(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

Gtk::Label* centredText(const std::string& text, const std::string& name, vondi::Argb color, double size) {
    auto* label = customerQuoteLabel(text, name, size, PANGO_WEIGHT_NORMAL, color);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_xalign(0.5);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_hexpand(true);
    label->set_vexpand(true);
    label->set_margin_start(24);
    label->set_margin_end(24);
    return label;
}

// The number purpose is just a hint to input methods and restricts nothing, so letters can still
// be typed; the text is parsed when a save starts.
Gtk::Entry* moneyEntry(const std::string& name) {
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    return entry;
}

// A labelled field: the small label above what it holds.
Gtk::Box* labelled(const std::string& label, const std::string& name, Gtk::Widget& field, const vondi::AppThemeData& theme) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->pack_start(*customerQuoteLabel(label, name, theme.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                        theme.colorScheme.onSurfaceVariant),
                    false, false);
    box->pack_start(field, false, false);
    return box;
}

std::string dateText(const std::optional<vondi::DateTime>& date) {
    return date ? supplierInvoiceDateText(*date) : std::string("Not set");
}

}  // namespace

// Builds the bar and an empty body. The form waits for the first record, and whatever needs the
// theme or the router waits for onMount.
SupplierInvoiceReviewScreen::SupplierInvoiceReviewScreen(engine::Ref ref, std::string assessmentId,
                                                         std::string invoiceId)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      assessmentId_(std::move(assessmentId)),
      invoiceId_(std::move(invoiceId)),
      sourcePane_(Gtk::ORIENTATION_VERTICAL) {
    set_name("SupplierInvoiceReviewScreen");
    set_hexpand(true);
    set_vexpand(true);

    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("supplier-invoice-review-bar");
    bar->set_border_width(4);
    back_ = Gtk::manage(new Gtk::Button());
    back_->set_name("supplier-invoice-review-back");
    back_->set_relief(Gtk::RELIEF_NONE);
    back_->set_tooltip_text("Back");
    back_->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("arrow_back", 24))));
    back_->signal_clicked().connect([this] {
        if (auto router = engine::routerOf(*this); router && router->canPop()) router->pop();
    });
    // Kept out of show_all, because whether there is a page to go back to is known only once the
    // screen is mounted.
    back_->set_no_show_all(true);
    bar->pack_start(*back_, false, false);
    title_ = Gtk::manage(new Gtk::Label(kDefaultTitle));
    title_->set_name("supplier-invoice-review-title");
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_xalign(0);
    bar->pack_start(*title_, true, true);
    refresh_ = Gtk::manage(new Gtk::Button());
    refresh_->set_name("supplier-invoice-review-reread");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->set_tooltip_text("Read the document again");
    refresh_->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 24))));
    // Lives in the bar, so a reread can be started even while no form has been built.
    refresh_->signal_clicked().connect([this] {
        if (!busy_) spawn(reread());
    });
    bar->pack_end(*refresh_, false, false);
    pack_start(*bar, false, false);

    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->set_name("supplier-invoice-review-body");
    pack_start(*body_, true, true);

    sourcePane_.set_name("supplier-invoice-source");
    sourcePane_.set_hexpand(true);
    sourcePane_.set_vexpand(true);
    formPane_.set_name("supplier-invoice-form");
    formPane_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    formPane_.set_vexpand(true);
    show_all();
    // show_all passes over the back button together with its icon, so the icon is shown by hand;
    // otherwise the button would come up empty when onMount makes it visible.
    back_->get_child()->show_all();
}

SupplierInvoiceReviewScreen::~SupplierInvoiceReviewScreen() {
    // A date picker still open is hidden first and is then destroyed with the members.
    if (picker_) picker_->hide();
    // The panes are members: out of their containers before those go.
    if (auto* parent = sourcePane_.get_parent()) parent->remove(sourcePane_);
    if (auto* parent = formPane_.get_parent()) parent->remove(formPane_);
}

// The theme and the router are looked up from this widget, so they are read here and not in the
// constructor. The listener fires at once, which gives the body its first view without waiting for
// a change.
void SupplierInvoiceReviewScreen::onMount() {
    const auto& theme = vondi::appThemeOf(*this);
    setLabelStyle(*title_, theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    if (auto router = engine::routerOf(*this)) back_->set_visible(router->canPop());
    listen(
        assessmentSupplierInvoiceProvider({assessmentId_, invoiceId_}),
        [this](const engine::AsyncValue<SupplierInvoiceDetail>& state) { showState(state); },
        {.fireImmediately = true});
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        // Allocations come often, so work is queued only when the form factor differs from the one
        // laid out. Several may be queued before the first runs; placeLayout compares again, and
        // the later ones do nothing.
        if (!content_ || BuildContextExtensions::isMobile(*this) == mobile_) return;
        // Not while GTK lays the screen out.
        Glib::signal_idle().connect_once([this] { placeLayout(); });
    });
}

// The order of the branches matters. A settled error comes first and drops the record, a retry
// under way then leaves that error standing, and only after that is a value looked at. The loading
// view is the last resort, used when there is no record to show.
void SupplierInvoiceReviewScreen::showState(const engine::AsyncValue<SupplierInvoiceDetail>& state) {
    // Recognises the error view by its widget name, so this text must stay in step with the name
    // that view carries.
    const bool errorShown = bodyChild_ && bodyChild_->get_name() == "supplier-invoice-review-error";
    if (state.hasError() && !state.isLoading()) {
        invoice_.reset();
        setBody(quotePageError(*this, "supplier-invoice-review", "Could not load this invoice", state.error(),
                               [this] { ref().invalidate(assessmentSupplierInvoiceProvider({assessmentId_, invoiceId_})); }));
    } else if (state.isLoading() && errorShown) {
        // A retry keeps the error until its answer.
    } else if (state.hasValue()) {
        // A refetch keeps the form's text until the refreshed record arrives.
        if (!state.isLoading() || !invoice_) {
            // The fields must exist before syncForm writes to them, and invoice_ must be set
            // before fillSource reads it. The signature outlives an error view, so a retry that
            // brings back the same figures leaves unsaved typing in place.
            invoice_ = std::make_shared<const SupplierInvoiceDetail>(state.value());
            if (!content_) buildContent();
            if (bodyChild_ != content_) setBody(content_);
            syncForm(*invoice_);
            fillSource();
        }
    } else if (!invoice_) {
        setBody(quotePageLoading("supplier-invoice-review-loading"));
    }
    // Runs after each branch, so the title falls back to the default when an error has dropped the
    // record or the invoice has no number.
    title_->set_text(invoice_ && !invoice_->invoiceNumber.empty() ? "Invoice " + invoice_->invoiceNumber
                                                                   : std::string(kDefaultTitle));
}

// Swaps the single child of the body and takes over the widget passed in. Error and loading views
// are deleted when replaced, so no pointer to them may be kept beyond bodyChild_, which is updated
// here.
void SupplierInvoiceReviewScreen::setBody(Gtk::Widget* body) {
    for (Gtk::Widget* child : body_->get_children()) {
        if (child == body) continue;
        body_->remove(*child);
        // The content stays for a later record: an error view then a retry's answer reuse it.
        if (child != content_) delete child;
    }
    bodyChild_ = body;
    if (body->get_parent() != body_) body_->pack_start(*body, true, true);
    body->show_all();
}

// Runs once, on the first record. The fields go into formPane_, a member, so they survive error
// views and layout changes; contentBox_ merely holds whichever arrangement is current.
void SupplierInvoiceReviewScreen::buildContent() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const double body = theme.textTheme.bodyMedium.fontSize.value_or(14);
    const double small = theme.textTheme.bodySmall.fontSize.value_or(12);

    // Not managed: kept while an error view stands in for it.
    contentBox_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    contentBox_->set_name("supplier-invoice-review-content");
    // Has to be set before placeLayout is called at the end, since that returns at once while
    // content_ is null.
    content_ = contentBox_.get();

    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    form->set_border_width(16);
    banner_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    banner_->set_name("supplier-invoice-banner");
    form->pack_start(*banner_, false, false);

    auto* supplier = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    supplier->pack_start(*customerQuoteIcon("storefront", 20, scheme.onSurfaceVariant), false, false);
    supplierLabel_ = customerQuoteLabel("", "supplier-invoice-review-supplier", body, PANGO_WEIGHT_NORMAL, scheme.onSurface);
    supplierLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    supplier->pack_start(*supplierLabel_, true, true);
    supplierButton_ = Gtk::manage(new Gtk::Button("Choose"));
    supplierButton_->set_name("supplier-invoice-review-supplier-button");
    supplierButton_->set_relief(Gtk::RELIEF_NONE);
    supplierButton_->signal_clicked().connect([this] {
        if (!busy_) spawn(chooseSupplier());
    });
    supplier->pack_end(*supplierButton_, false, false);
    form->pack_start(*supplier, false, false);

    invoiceNumber_ = Gtk::manage(new Gtk::Entry());
    invoiceNumber_->set_name("supplier-invoice-review-number");
    form->pack_start(*labelled("Invoice number", "supplier-invoice-review-number-label", *invoiceNumber_, theme), false, false);

    // The button and the label come back through references to the member pointers, so refreshForm
    // can reach them later. The click handler outlives this lambda and therefore copies the field
    // it stands for, while the rest is captured by reference for use during the call.
    auto dateField = [&](const std::string& label, const std::string& name, DateField which, Gtk::Button*& button,
                         Gtk::Label*& text) {
        button = Gtk::manage(new Gtk::Button());
        button->set_name(name);
        button->get_style_context()->add_class("outlined");
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        inner->set_border_width(4);
        inner->pack_start(*customerQuoteLabel(label, name + "-label", small, PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                          false, false);
        text = customerQuoteLabel("Not set", name + "-text", body, PANGO_WEIGHT_NORMAL, scheme.onSurface);
        inner->pack_start(*text, false, false);
        button->add(*inner);
        button->signal_clicked().connect([this, which] {
            if (!busy_) openDatePicker(which);
        });
        return button;
    };
    auto* dates = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    dates->set_homogeneous(true);
    dates->pack_start(*dateField("Issue date", "supplier-invoice-review-issue-date", DateField::issue, issueDateButton_,
                                 issueDateText_),
                      true, true);
    dates->pack_start(*dateField("Due date", "supplier-invoice-review-due-date", DateField::due, dueDateButton_,
                                 dueDateText_),
                      true, true);
    form->pack_start(*dates, false, false);

    subtotal_ = moneyEntry("supplier-invoice-review-subtotal");
    tax_ = moneyEntry("supplier-invoice-review-tax");
    total_ = moneyEntry("supplier-invoice-review-total");
    form->pack_start(*labelled("Subtotal", "supplier-invoice-review-subtotal-label", *subtotal_, theme), false, false);
    form->pack_start(*labelled("Tax", "supplier-invoice-review-tax-label", *tax_, theme), false, false);
    form->pack_start(*labelled("Total", "supplier-invoice-review-total-label", *total_, theme), false, false);

    notes_ = Gtk::manage(new Gtk::TextView());
    notes_->set_name("supplier-invoice-review-notes");
    notes_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    notes_->set_accepts_tab(false);
    // Margins inside the text area: a border width is painted apart, white in the dark theme.
    notes_->set_left_margin(6);
    notes_->set_right_margin(6);
    notes_->set_top_margin(6);
    notes_->set_bottom_margin(6);
    auto* notesFrame = Gtk::manage(new Gtk::ScrolledWindow());
    notesFrame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    notesFrame->set_shadow_type(Gtk::SHADOW_IN);
    // Room for three lines at one and a half times the font size, plus 16 pixels: a 14-point body
    // gives 14 * 3 * 1.5 + 16 = 79. Longer notes scroll inside the frame.
    notesFrame->set_size_request(-1, static_cast<int>(body * kNotesLines * 1.5 + 16));
    notesFrame->add(*notes_);
    form->pack_start(*labelled("Notes", "supplier-invoice-review-notes-label", *notesFrame, theme), false, false);

    error_ = customerQuoteLabel("", "supplier-invoice-review-error-text", small, PANGO_WEIGHT_NORMAL, scheme.error);
    error_->set_line_wrap(true);
    error_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The screen calls show_all when it places or swaps content, which would reveal an empty error
    // line; refreshForm alone decides when this label shows.
    error_->set_no_show_all(true);
    form->pack_start(*error_, false, false);

    saveButton_ = Gtk::manage(new Gtk::Button("Save corrections"));
    saveButton_->set_name("supplier-invoice-review-save");
    saveButton_->get_style_context()->add_class("outlined");
    // Saving corrections leaves the extraction's acceptance out of the update; the button below
    // sends it as true and needs a total.
    saveButton_->signal_clicked().connect([this] {
        if (!busy_) spawn(save(false));
    });
    form->pack_start(*saveButton_, false, false);
    acceptButton_ = Gtk::manage(new Gtk::Button("Ready for project review"));
    acceptButton_->set_name("supplier-invoice-review-accept");
    acceptButton_->get_style_context()->add_class("filled");
    acceptButton_->get_style_context()->add_class("suggested-action");
    acceptButton_->signal_clicked().connect([this] {
        if (!busy_) spawn(save(true));
    });
    form->pack_start(*acceptButton_, false, false);
    progress_ = Gtk::manage(new Gtk::ProgressBar());
    progress_->set_name("supplier-invoice-review-progress");
    progress_->set_pulse_step(0.1);
    // Hidden from show_all for the same reason as the error line: it follows busy_.
    progress_->set_no_show_all(true);
    form->pack_start(*progress_, false, false);

    formPane_.add(*form);
    formPane_.show_all();
    sourcePane_.show_all();
    placeLayout();
}

// Arranges the two panes for the current form factor. It can be called freely, as it returns when
// there is no content or nothing changed, and it rebuilds only the containers around the panes, so
// typed text and the open document stay.
void SupplierInvoiceReviewScreen::placeLayout() {
    if (!content_) return;
    const bool mobile = BuildContextExtensions::isMobile(*this);
    // laidOut_ covers the first call, when mobile_ does not yet describe a real layout and could
    // match by chance.
    if (laidOut_ && mobile == mobile_) return;
    laidOut_ = true;
    mobile_ = mobile;
    Gtk::Box* holder = contentBox_.get();
    // The panes must leave their old row or stack first, because the clearing below deletes those
    // containers.
    if (auto* parent = sourcePane_.get_parent()) parent->remove(sourcePane_);
    if (auto* parent = formPane_.get_parent()) parent->remove(formPane_);
    emptyInvoiceBox(*holder);
    // The stack this pointed to, if there was one, has just been deleted.
    tabs_ = nullptr;
    if (mobile) {
        auto* stack = Gtk::manage(new Gtk::Stack());
        stack->set_name("supplier-invoice-review-tabs");
        stack->add(sourcePane_, "source", "Source");
        stack->add(formPane_, "data", "Data");
        auto* switcher = Gtk::manage(new Gtk::StackSwitcher());
        switcher->set_name("supplier-invoice-review-tab-switcher");
        switcher->set_stack(*stack);
        switcher->set_halign(Gtk::ALIGN_CENTER);
        // Named for tests and the fakes' steps, in page order.
        const char* tabNames[] = {"supplier-invoice-review-tab-source", "supplier-invoice-review-tab-data"};
        std::size_t tab = 0;
        // The switcher makes its buttons from the stack's pages, so it can be walked only after
        // both pages were added and the stack was set.
        for (Gtk::Widget* child : switcher->get_children()) {
            if (tab < 2) child->set_name(tabNames[tab++]);
        }
        holder->pack_start(*switcher, false, false);
        holder->pack_start(*stack, true, true);
        tabs_ = stack;
    } else {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        row->set_name("supplier-invoice-review-row");
        // The form keeps a fixed width here and the document takes the space that is left.
        formPane_.set_size_request(kFormWidth, -1);
        row->pack_start(sourcePane_, true, true);
        row->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL)), false, false);
        row->pack_start(formPane_, false, false);
        holder->pack_start(*row, true, true);
    }
    // Lifts the width set by the row layout, which would otherwise stay on the pane and could
    // force a narrow window wider.
    if (mobile) formPane_.set_size_request(-1, -1);
    holder->show_all();
}

// Refills the fields only when the signature differs from the last one used, so a refetch with the
// same figures does not wipe what the user is typing. A save or a reread clears signature_, which
// forces a refill from the next record.
void SupplierInvoiceReviewScreen::syncForm(const SupplierInvoiceDetail& invoice) {
    SupplierInvoiceSignature signature = supplierInvoiceSignature(invoice);
    if (signature_ && *signature_ == signature) {
        // Confidence and the extraction error are outside the signature, so the banner is still
        // redrawn for an otherwise equal record.
        refreshForm();
        return;
    }
    signature_ = std::move(signature);
    // From here unsaved edits are replaced. A subtotal of 125050 cents fills its field with
    // "1250.50", and an absent one empties it.
    invoiceNumber_->set_text(invoice.invoiceNumber);
    subtotal_->set_text(supplierInvoiceCentsToField(invoice.subtotal));
    tax_->set_text(supplierInvoiceCentsToField(invoice.gstAmount));
    total_->set_text(supplierInvoiceCentsToField(invoice.total));
    notes_->get_buffer()->set_text(invoice.notes.value_or(""));
    issueDate_ = invoice.issueDate;
    dueDate_ = invoice.dueDate;
    // Kept as members because the widgets show only a name or a formatted date; formValues reads
    // the id and the dates from here.
    supplierId_ = invoice.supplierId;
    supplierName_ = invoice.supplierName;
    refreshForm();
}

// Carries the members over to the widgets: supplier, dates, error text and busy state. It never
// writes the text entries, so it can be called in the middle of an edit. Code that changes one of
// those members has to call it for the change to show.
void SupplierInvoiceReviewScreen::refreshForm() {
    // Set before the content check because the reread button exists from the start, while the
    // fields may not.
    refresh_->set_sensitive(!busy_);
    if (!content_) return;
    fillBanner();
    supplierLabel_->set_text(supplierName_ && !supplierName_->empty() ? *supplierName_ : std::string("Supplier not set"));
    supplierButton_->set_label(supplierId_ ? "Change" : "Choose");
    issueDateText_->set_text(dateText(issueDate_));
    dueDateText_->set_text(dateText(dueDate_));
    error_->set_text(errorText_.value_or(""));
    error_->set_visible(errorText_.has_value());
    progress_->set_visible(busy_);
    // Locking the controls during a write keeps the form equal to what was sent until the answer
    // is in.
    for (Gtk::Widget* control :
         std::initializer_list<Gtk::Widget*>{supplierButton_, invoiceNumber_, issueDateButton_, dueDateButton_, subtotal_,
                                             tax_, total_, notes_, saveButton_, acceptButton_}) {
        control->set_sensitive(!busy_);
    }
}

// Rebuilds the banner from the record and not from the fields, so unsaved edits do not alter it.
// One role picks both colour and icon: "FAILED" gives the error colour with error_outline, "READY"
// the primary colour with check_circle, and other statuses the tertiary colour with auto_awesome.
void SupplierInvoiceReviewScreen::fillBanner() {
    if (!invoice_) return;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const SupplierInvoiceBannerRole role = supplierInvoiceBannerRole(invoice_->extractionStatus);
    const vondi::Argb color = role == SupplierInvoiceBannerRole::error     ? scheme.error
                              : role == SupplierInvoiceBannerRole::primary ? scheme.primary
                                                                           : scheme.tertiary;
    const char* icon = role == SupplierInvoiceBannerRole::error     ? "error_outline"
                       : role == SupplierInvoiceBannerRole::primary ? "check_circle"
                                                                    : "auto_awesome";
    // The old icon and labels are deleted first, as this runs on each form refresh and they would
    // otherwise pile up.
    emptyInvoiceBox(*banner_);
    const std::string css = vondi::cssColor(color);
    // Padding, not a border width: GTK puts a container's border width outside its box.
    vondi::setSharedStylesheet(*banner_, "supplier-invoice-banner",
                               "* { background-color: alpha(" + css + ", 0.1); border: 1px solid alpha(" + css +
                                   ", 0.4); border-radius: 12px; padding: 12px; }");
    banner_->pack_start(*customerQuoteIcon(icon, 22, color), false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    const double small = theme.textTheme.bodySmall.fontSize.value_or(12);
    texts->pack_start(*customerQuoteLabel(supplierInvoiceStatusHeadline(invoice_->extractionStatus),
                                          "supplier-invoice-banner-headline",
                                          theme.textTheme.bodyMedium.fontSize.value_or(14), PANGO_WEIGHT_SEMIBOLD, color),
                      false, false);
    if (auto confidence = supplierInvoiceConfidenceText(invoice_->extractionConfidence)) {
        texts->pack_start(*customerQuoteLabel(*confidence, "supplier-invoice-banner-confidence", small,
                                              PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant),
                          false, false);
    }
    // A record can carry an error text whatever its status, so this line depends on the text
    // alone; an empty one adds no blank row.
    if (invoice_->extractionError && !invoice_->extractionError->empty()) {
        auto* failure = customerQuoteLabel(*invoice_->extractionError, "supplier-invoice-banner-error", small,
                                           PANGO_WEIGHT_NORMAL, scheme.error);
        failure->set_line_wrap(true);
        failure->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        texts->pack_start(*failure, false, false);
    }
    banner_->pack_start(*texts, true, true);
    banner_->show_all();
}

// Chooses what the document pane follows. It reads invoice_ without a check, so it may run only
// after showState has stored a record.
void SupplierInvoiceReviewScreen::fillSource() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const double body = vondi::appThemeOf(*this).textTheme.bodyMedium.fontSize.value_or(14);
    if (!invoice_->attachmentId) {
        // Forgetting the id along with the listener makes a later attachment start listening
        // afresh.
        filesListener_.close();
        filesListenedFor_.reset();
        setSource(centredText("This invoice has no document attached, so there is nothing to read it against.",
                              "supplier-invoice-source-none", scheme.onSurfaceVariant, body),
                  "none");
        return;
    }
    // Already listening for this attachment, so the current files are just read again. This also
    // catches a change that arrived while an error had dropped the record, because showFiles
    // ignores calls made without one.
    if (filesListenedFor_ == invoice_->attachmentId) {
        showFiles(ref().read(assessmentFilesProvider(assessmentId_)));
        return;
    }
    // A different attachment needs a new look at the same list of files. The old listener is
    // closed first, and the new one fires at once with the current state.
    filesListenedFor_ = invoice_->attachmentId;
    filesListener_.close();
    filesListener_ = listen(
        assessmentFilesProvider(assessmentId_),
        [this](const engine::AsyncValue<AssessmentFilesData>& state) { showFiles(state); }, {.fireImmediately = true});
}

// Shows the file whose id matches the invoice's attachment. Files already loaded win over a
// refetch or a later error, so an open document does not vanish during a reload.
void SupplierInvoiceReviewScreen::showFiles(const engine::AsyncValue<AssessmentFilesData>& state) {
    if (!invoice_ || !invoice_->attachmentId) return;
    const auto& theme = vondi::appThemeOf(*this);
    const double body = theme.textTheme.bodyMedium.fontSize.value_or(14);
    if (state.hasValue()) {
        const std::string& wanted = *invoice_->attachmentId;
        vondi::AssessmentFilePtr found;
        for (const auto& file : state.value().files) {
            // Null entries are skipped, and if an id appeared twice the last match would be used.
            if (file && file->id == wanted) found = file;
        }
        if (!found) {
            setSource(centredText("The document this invoice was read from is no longer on this job.",
                                  "supplier-invoice-source-missing", theme.colorScheme.onSurfaceVariant, body),
                      "missing");
            return;
        }
        // Checked before a viewer is made, so repeated file updates neither rebuild it nor reset
        // it. The page it reports is remembered and handed over if a viewer has to be made again,
        // for instance after the file was missing for a while.
        if (sourceKey_ == "file:" + wanted) return;  // The viewer keeps its page.
        setSource(FileViewer::assessmentFile(ref(), assessmentId_, sourcePage_, found,
                                             [this](int page) { sourcePage_ = page; }),
                  "file:" + wanted);
    } else if (state.hasError() && !state.isLoading()) {
        setSource(centredText(vondi::errorText(state.error()), "supplier-invoice-source-failed", theme.colorScheme.error,
                              body),
                  "failed");
    } else if (sourceKey_.rfind("file:", 0) != 0) {
        setSource(quotePageLoading("supplier-invoice-source-loading"), "loading");
    }
}

// Takes ownership of the widget in either case. With an unchanged key the new widget is deleted
// and the one on screen stays; otherwise the old one is deleted and replaced.
void SupplierInvoiceReviewScreen::setSource(Gtk::Widget* widget, const std::string& key) {
    if (sourceKey_ == key && sourceChild_) {
        if (widget != sourceChild_) delete widget;
        return;
    }
    sourceKey_ = key;
    emptyInvoiceBox(sourcePane_);
    sourceChild_ = widget;
    sourcePane_.pack_start(*widget, true, true);
    widget->show_all();
}

// Switches the busy state for save and reread. The flag is set before refreshForm, which reads it
// to lock the controls and show the progress bar, so each call with true needs a later one with
// false on success and on failure alike.
void SupplierInvoiceReviewScreen::setBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        pulse_ = every(std::chrono::milliseconds(120), [this] {
            // A reread can begin before the form is built, when there is no bar to move.
            if (progress_) progress_->pulse();
        });
    } else {
        pulse_ = {};
    }
    refreshForm();
}

// Opens one picker at a time: a set picker_ means a dialog is still up. The pick changes only the
// form's date and reaches the server with the next save.
void SupplierInvoiceReviewScreen::openDatePicker(DateField field) {
    if (picker_) return;
    auto& date = field == DateField::issue ? issueDate_ : dueDate_;
    const SupplierInvoiceCalendarDay start = supplierInvoicePickerStart(date, vondi::DateTime::now());
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    picker_ = std::make_unique<Gtk::Dialog>(field == DateField::issue ? "Issue date" : "Due date", true);
    picker_->set_name("supplier-invoice-date-picker");
    if (window) picker_->set_transient_for(*window);
    auto* calendar = Gtk::manage(new Gtk::Calendar());
    calendar->set_name("supplier-invoice-date-calendar");
    // The GTK calendar counts months from 0, so March goes in as 2, and the selected lambda adds 1
    // on the way back. The month is set before the day so that the day lands in the right month.
    calendar->select_month(static_cast<guint>(start.month - 1), static_cast<guint>(start.year));
    calendar->select_day(static_cast<guint>(start.day));
    picker_->get_content_area()->pack_start(*calendar, true, true);
    picker_->add_button("Cancel", Gtk::RESPONSE_CANCEL)->set_name("supplier-invoice-date-cancel");
    picker_->add_button("OK", Gtk::RESPONSE_OK)->set_name("supplier-invoice-date-ok");
    auto selected = [calendar] {
        guint year = 0, month = 0, day = 0;
        calendar->get_date(year, month, day);
        return SupplierInvoiceCalendarDay{static_cast<int>(year), static_cast<int>(month) + 1, static_cast<int>(day)};
    };
    // Keeps OK insensitive while the selected day is out of range: moving on to 2 January 2100
    // disables it, and going back a day enables it.
    auto allow = [this, selected] {
        if (picker_) picker_->set_response_sensitive(Gtk::RESPONSE_OK, supplierInvoicePickAllowed(selected()));
    };
    calendar->signal_day_selected().connect(allow);
    calendar->signal_month_changed().connect(allow);
    // The opening day was selected before the handlers were connected, so OK needs this first
    // check by hand.
    allow();
    // Responses other than OK close the dialog and leave the date as it was. A refused day returns
    // early, which leaves the dialog open for another choice.
    picker_->signal_response().connect([this, field, selected](int response) {
        if (response == Gtk::RESPONSE_OK) {
            const SupplierInvoiceCalendarDay day = selected();
            // Refused outside the allowed range.
            if (!supplierInvoicePickAllowed(day)) return;
            (field == DateField::issue ? issueDate_ : dueDate_) = supplierInvoicePickedDate(day.year, day.month, day.day);
            refreshForm();
        }
        // Deleted after the handler returns.
        Gtk::Dialog* closing = picker_.release();
        closing->hide();
        Glib::signal_idle().connect_once([closing] { delete closing; });
    });
    picker_->show_all();
}

// Collects the raw text; trimming and parsing happen when the request is built. The widgets must
// exist, which save ensures by checking content_ first.
SupplierInvoiceFormValues SupplierInvoiceReviewScreen::formValues() const {
    return {.invoiceNumber = invoiceNumber_->get_text(),
            .notes = notes_->get_buffer()->get_text(),
            .subtotal = subtotal_->get_text(),
            .tax = tax_->get_text(),
            .total = total_->get_text(),
            .supplierId = supplierId_,
            .issueDate = issueDate_,
            .dueDate = dueDate_};
}

// Sends the form as corrections, or as accepted when the flag is set. The values are read before
// the first wait, so the request holds what the form showed at the click. A refusal, such as
// accepting with a blank total, is shown under the form and nothing is sent.
engine::Future<void> SupplierInvoiceReviewScreen::save(bool accept) {
    if (busy_ || !content_) co_return;
    SupplierInvoiceSaveRequest request = supplierInvoiceSaveRequest(assessmentId_, invoiceId_, formValues(), accept);
    if (request.refusal) {
        errorText_ = request.refusal;
        refreshForm();
        co_return;
    }
    // Past the refusal the update is known to be set, which the dereference below relies on.
    errorText_.reset();
    setBusy(true);
    std::exception_ptr failure;
    try {
        // On the container's handle: the write and its invalidations finish if the screen goes.
        co_await engine::outlivingTheCaller(
            engine::onContainerScope(containerRef(), &updateSupplierInvoice, std::move(*request.update)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The typed text and the signature are left alone, so the user can correct the problem and
        // save again without retyping.
        errorText_ = vondi::errorText(failure);
        setBusy(false);
        co_return;
    }
    // Makes the next settled record refill the form even if its signature is unchanged, so a total
    // typed as "1250.5" comes back in the form's own style as "1250.50".
    signature_.reset();
    setBusy(false);
    if (accept) {
        // The toast comes before the pop because it is shown through this screen, which the pop
        // may take away.
        BuildContextExtensions::showSuccessToast(*this, "Invoice marked ready for project review");
        if (auto router = engine::routerOf(*this); router && router->canPop()) router->pop();
    } else {
        BuildContextExtensions::showSuccessToast(*this, "Corrections saved");
    }
}

// Asks for the document to be read again. Unlike save it does not need the form, since its button
// sits in the bar; an error that arrives before the form exists stays in errorText_ and shows once
// the form is filled.
engine::Future<void> SupplierInvoiceReviewScreen::reread() {
    if (busy_) co_return;
    errorText_.reset();
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &recaptureSupplierInvoice, SupplierInvoiceKey{assessmentId_, invoiceId_}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        errorText_ = vondi::errorText(failure);
    } else {
        // Only a successful request clears the signature. The next settled record then replaces
        // unsaved edits with the new reading, while a failure leaves them in the fields.
        signature_.reset();
    }
    setBusy(false);
}

// Changes the supplier in the form alone; the choice is sent with the next save.
engine::Future<void> SupplierInvoiceReviewScreen::chooseSupplier() {
    std::optional<SupplierSelection> choice = co_await SupplierPickerDialog::show(
        *this, ref(), {.currentSupplierId = supplierId_, .title = "Which supplier issued this invoice?"});
    // The clearing choice and a dismissal leave the supplier as it was.
    if (!choice || !choice->supplierId || busy_) co_return;
    // The id and the name change together, since the label shows the name while the save sends the
    // id.
    supplierId_ = choice->supplierId;
    supplierName_ = choice->supplierName;
    refreshForm();
}

}  // namespace quillory
