#include "app/widgets/shared/components/create_customer_quote_dialog.h"

#include "app/screens/quotes/quote_dialog_frame.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/widgets/email/quillory_mailbox_config.h"
#include "app/widgets/shared/components/customer_quote_rules.h"
#include "app/widgets/shared/components/quote_dialog_sections.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "engine/state/scopes.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace quillory {

namespace {

using Dialog = CreateCustomerQuoteDialog;
using Prepared = Dialog::_PreparedCustomerQuoteEmail;

constexpr int kMaxWidth = 560;
constexpr int kMaxHeight = 720;
constexpr const char* kPrefix = "create_customer_quote";

Dialog::Compose& composeSeam() {
    static Dialog::Compose held;
    return held;
}

Dialog::Script& scriptSeam() {
    static Dialog::Script held;
    return held;
}

// What a create was made of: the same again resumes at the send.
struct QuoteFields {
    std::string title;
    CustomerQuoteKindChoice kind;
    std::string name;
    std::string email;
    std::string notes;
    std::vector<std::string> lineItemIds;
    std::vector<std::string> fileIds;
    std::vector<std::string> imageIds;
    bool operator==(const QuoteFields&) const = default;
};

// Shared with the work so that a dialog gone meanwhile frees nothing it writes.
struct CreatedQuote {
    std::optional<QuoteFields> fields;
    std::string id;
};

struct QuoteLink {
    std::string link;
};

// The create (unless these fields already made one) and the link-only send;
// a free coroutine given what it needs, so it completes after the dialog went.
engine::Future<QuoteLink> createAndSendCustomerQuote(engine::Ref ref, NewCustomerQuote quote, QuoteFields fields,
                                                     std::shared_ptr<CreatedQuote> created) {
    if (!created->fields || *created->fields != fields) {
        created->fields.reset();
        created->id = co_await createCustomerQuote(ref, quote);
        created->fields = fields;
    }
    const CustomerQuoteSendResult sent = co_await sendCustomerQuote(
        ref, CustomerQuoteKey{quote.assessmentId, created->id}, CustomerQuoteDeliveryMode::linkOnly);
    co_return QuoteLink{sent.link};
}

class CreateCustomerQuoteView : public engine::ui::View<vondi::DocBox> {
public:
    using Close = std::function<void(std::optional<Prepared>)>;

    CreateCustomerQuoteView(engine::Ref ref, const vondi::AppThemeData& theme, std::vector<vondi::LineItemPtr> items,
                            std::string assessmentId, std::vector<std::string> preselected,
                            quote_sections::QuoteDialogSize size)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          assessmentId_(std::move(assessmentId)),
          attachments_(theme, kPrefix, [this] { spawn(attachments_.pick(*this, containerRef(), assessmentId_)); }),
          lineItems_(this->ref(), theme, kPrefix, items, std::move(preselected)) {
        build(size);
    }

    void setClose(Close close) { close_ = std::move(close); }
    void focusTitle() { title_->grab_focus(); }

private:
    void build(quote_sections::QuoteDialogSize size);
    void setSubmitting(bool on);
    engine::Future<void> submit();

    const vondi::AppThemeData theme_;
    std::string assessmentId_;
    Close close_;

    Gtk::Button* closeButton_ = nullptr;
    Gtk::ComboBoxText* kind_ = nullptr;
    Gtk::Entry* title_ = nullptr;
    Gtk::Entry* name_ = nullptr;
    Gtk::Entry* email_ = nullptr;
    Gtk::Label* titleError_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::Label* emailError_ = nullptr;
    Gtk::TextView* notes_ = nullptr;
    quote_sections::QuoteAttachmentsBox attachments_;
    quote_sections::QuoteLineItemsSection lineItems_;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Widget* submitIcon_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    std::shared_ptr<CreatedQuote> created_ = std::make_shared<CreatedQuote>();
    bool submitting_ = false;
};

void CreateCustomerQuoteView::build(quote_sections::QuoteDialogSize size) {
    const auto& scheme = theme_.colorScheme;
    set_name("create_customer_quote_dialog");
    set_size_request(size.width, -1);
    setLook({.fill = scheme.surfaceContainerHigh, .radius = vondi::AppShape::lg});

    closeButton_ = quote_sections::packQuoteDialogHeader(*this, theme_, quote_sections::kSendGlyph,
                                                         "Send Quote to Customer", kPrefix);
    closeButton_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    Gtk::Box* form = quote_sections::packQuoteForm(*this, kPrefix, size.formHeight);

    auto* kindBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    kindBox->pack_start(*quote_dialogs::plainLabel("Kind", "create_customer_quote_kind_label",
                                                   theme_.textTheme.labelMedium, scheme.onSurfaceVariant),
                        false, false);
    kind_ = Gtk::manage(new Gtk::ComboBoxText());
    kind_->set_name("create_customer_quote_kind");
    kind_->append("ESTIMATE", "Estimate");
    kind_->append("QUOTE", "Quote");
    kind_->set_active_id("QUOTE");
    kindBox->pack_start(*kind_, false, false);
    form->pack_start(*kindBox, false, false);

    const auto title = quote_sections::packQuoteField(*form, theme_, "Title", "create_customer_quote_title_field",
                                                      "e.g. Roof Repair Quote");
    const auto name = quote_sections::packQuoteField(*form, theme_, "Customer name", "create_customer_quote_name",
                                                     "e.g. Jane Smith");
    const auto email = quote_sections::packQuoteField(*form, theme_, "Customer email", "create_customer_quote_email",
                                                      "e.g. jane@example.com");
    title_ = title.entry;
    titleError_ = title.error;
    name_ = name.entry;
    nameError_ = name.error;
    email_ = email.entry;
    emailError_ = email.error;
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    notes_ = quote_sections::packQuoteNotes(*form, theme_, kPrefix);
    form->pack_start(attachments_.widget(), false, false);
    if (Gtk::Widget* items = lineItems_.widget()) form->pack_start(*items, false, false);
    error_ = quote_sections::packQuoteFormError(*form, theme_, kPrefix);

    const auto footer = quote_sections::packQuoteFooter(*this, kPrefix);
    cancel_ = footer.cancel;
    submit_ = footer.submit;
    spinner_ = footer.spinner;
    cancel_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    submitIcon_ = quote_sections::quoteIcon(quote_sections::kSendGlyph, 16, scheme.onPrimary);
    footer.content->pack_start(*submitIcon_, false, false);
    footer.content->pack_start(*spinner_, false, false);
    footer.content->pack_start(*Gtk::manage(new Gtk::Label("Continue to Email")), false, false);
    submit_->signal_clicked().connect([this] { spawn(submit()); });
}

void CreateCustomerQuoteView::setSubmitting(bool on) {
    submitting_ = on;
    closeButton_->set_sensitive(!on);
    attachments_.setSubmitting(on);
    cancel_->set_sensitive(!on);
    submit_->set_sensitive(!on);
    submitIcon_->set_visible(!on);
    spinner_->set_visible(on);
    if (on) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
}

engine::Future<void> CreateCustomerQuoteView::submit() {
    if (submitting_) co_return;
    const std::string rawEmail = email_->get_text().raw();
    const auto titleError = customerQuoteTitleError(title_->get_text().raw());
    const auto nameError = customerQuoteNameError(name_->get_text().raw());
    const auto emailError = customerQuoteEmailError(rawEmail);
    quote_sections::showQuoteError(*titleError_, titleError);
    quote_sections::showQuoteError(*nameError_, nameError);
    quote_sections::showQuoteError(*emailError_, emailError);
    if (titleError || nameError || emailError) co_return;
    const std::vector<std::string> ids = lineItems_.chosenIds();
    if (ids.empty()) {
        quote_sections::showQuoteError(*error_, "Select at least one line item.");
        co_return;
    }
    setSubmitting(true);
    quote_sections::showQuoteError(*error_, std::nullopt);

    // An empty choice counts as a quote.
    const CustomerQuoteKindChoice kind =
        kind_->get_active_id() == "ESTIMATE" ? CustomerQuoteKindChoice::estimate : CustomerQuoteKindChoice::quote;
    QuoteFields fields{.title = trimmedQuoteText(title_->get_text().raw()),
                       .kind = kind,
                       .name = trimmedQuoteText(name_->get_text().raw()),
                       .email = trimmedQuoteText(rawEmail),
                       .notes = trimmedQuoteText(notes_->get_buffer()->get_text().raw()),
                       .lineItemIds = ids,
                       .fileIds = attachments_.fileIds(),
                       .imageIds = attachments_.imageIds()};
    NewCustomerQuote quote{.assessmentId = assessmentId_,
                           .title = fields.title,
                           .kind = kind == CustomerQuoteKindChoice::estimate ? vondi::QuoteKind::estimate
                                                                              : vondi::QuoteKind::quote,
                           .customerName = fields.name,
                           .customerEmail = fields.email.empty() ? std::nullopt : std::optional(fields.email),
                           .notes = fields.notes.empty() ? std::nullopt : std::optional(fields.notes),
                           .lineItemIds = ids,
                           .fileIds = fields.fileIds,
                           .imageIds = fields.imageIds};
    std::optional<QuoteLink> link;
    std::string failure;
    try {
        // The work is the container's: a dialog tapped away meanwhile never gets past the wait.
        link = co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &createAndSendCustomerQuote, std::move(quote), fields, created_));
    } catch (...) {
        failure = customerQuoteFailureText(vondi::errorText(std::current_exception()));
    }
    if (!link) {
        setSubmitting(false);
        quote_sections::showQuoteError(*error_, failure);
        co_return;
    }
    if (close_) close_(Prepared{fields.name, fields.email, fields.title, kind, link->link});
}

engine::Future<std::optional<Prepared>> openCustomerQuoteDialog(Gtk::Widget& context, engine::Ref ref,
                                                               std::vector<vondi::LineItemPtr> items,
                                                               std::string assessmentId,
                                                               std::vector<std::string> preselected) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    const auto size = quote_sections::quoteDialogSize(context, kMaxWidth, kMaxHeight);
    CreateCustomerQuoteView* view = nullptr;
    {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        view = Gtk::manage(new CreateCustomerQuoteView(std::move(ref), theme, std::move(items), std::move(assessmentId),
                                                       std::move(preselected), size));
    }
    engine::Completer<std::optional<Prepared>> completer;
    auto close = quote_sections::openQuoteDialog(context, *view, "create_customer_quote_overlay", [completer]() mutable {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    if (!close) return engine::makeReadyFuture(std::optional<Prepared>());
    view->setClose([completer, close](std::optional<Prepared> prepared) mutable {
        if (completer.isCompleted()) return;
        completer.complete(std::move(prepared));
        close();
    });
    view->show_all();
    view->focusTitle();
    return completer.future();
}

}  // namespace

engine::Future<std::optional<Dialog::CustomerQuoteSendResult>> CreateCustomerQuoteDialog::show(
    Gtk::Widget& context, engine::Ref ref, std::vector<vondi::LineItemPtr> lineItems, std::string assessmentId,
    std::vector<std::string> preselectedLineItemIds) {
    if (const auto& script = scriptSeam()) co_return co_await script();
    // context is looked at only while it is known to be alive.
    auto gone = std::make_shared<bool>(false);
    const engine::Subscription watch = engine::ui::onWidgetDestroy(context, [gone] { *gone = true; });
    const auto shown = [&] { return !*gone && context.get_parent() != nullptr; };
    const std::optional<Prepared> prepared = co_await openCustomerQuoteDialog(
        context, std::move(ref), std::move(lineItems), std::move(assessmentId), std::move(preselectedLineItemIds));
    if (!prepared || !shown()) co_return std::nullopt;
    vondi::MailboxComposePrefill prefill{
        .to = {prepared->customerEmail},
        .subject = customerQuoteEmailSubject(prepared->kind, prepared->title),
        .body = customerQuoteEmailBody(prepared->kind, prepared->customerName, prepared->title, prepared->link)};
    std::optional<vondi::MailboxComposeResult> composed;
    if (const auto& compose = composeSeam()) {
        composed = co_await compose(context, std::move(prefill));
    } else {
        composed = co_await showQuilloryMailboxCompose(context, std::move(prefill));
    }
    co_return CustomerQuoteSendResult{composed};
}

void CreateCustomerQuoteDialog::setComposeForTesting(Compose compose) { composeSeam() = std::move(compose); }

void CreateCustomerQuoteDialog::setScript(Script script) { scriptSeam() = std::move(script); }

}  // namespace quillory
