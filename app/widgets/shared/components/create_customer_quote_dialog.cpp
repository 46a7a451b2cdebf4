#include "app/widgets/shared/components/create_customer_quote_dialog.h"

#include "app/screens/quotes/quote_attachment_picker_dialog.h"
#include "app/screens/quotes/quote_dialog_frame.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/widgets/email/quillory_mailbox_config.h"
#include "app/widgets/shared/components/customer_quote_rules.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "engine/state/scopes.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

using Dialog = CreateCustomerQuoteDialog;
using Prepared = Dialog::_PreparedCustomerQuoteEmail;

constexpr int kMaxWidth = 560;
constexpr int kMaxHeight = 720;
constexpr int kChecklistHeight = 220;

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
                            std::string assessmentId, std::vector<std::string> preselected)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          items_(std::move(items)),
          assessmentId_(std::move(assessmentId)),
          preselected_(std::move(preselected)) {
        build();
    }

    void setClose(Close close) { close_ = std::move(close); }
    void focusTitle() { title_->grab_focus(); }

private:
    struct Row {
        std::string id;
        Gtk::CheckButton* check = nullptr;
    };

    void build();
    Gtk::Entry* field(Gtk::Box& into, const std::string& caption, const std::string& name, const std::string& hint,
                      Gtk::Label*& error);
    void showFieldError(Gtk::Label& label, const std::optional<std::string>& message);
    void setError(const std::string& message);
    void updateAttachments();
    void updateChip();
    void setSubmitting(bool on);
    std::vector<std::string> chosenIds() const;
    engine::Future<void> pickAttachments();
    engine::Future<void> submit();

    const vondi::AppThemeData theme_;
    std::vector<vondi::LineItemPtr> items_;
    std::string assessmentId_;
    std::vector<std::string> preselected_;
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
    Gtk::Label* attachments_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    Gtk::Label* chip_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Widget* submitIcon_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    std::vector<Row> rows_;
    std::vector<std::string> fileIds_;
    std::vector<std::string> imageIds_;
    std::shared_ptr<CreatedQuote> created_ = std::make_shared<CreatedQuote>();
    bool submitting_ = false;
};

Gtk::Entry* CreateCustomerQuoteView::field(Gtk::Box& into, const std::string& caption, const std::string& name,
                                           const std::string& hint, Gtk::Label*& error) {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->pack_start(*quote_dialogs::plainLabel(caption, name + "_label", text.labelMedium, scheme.onSurfaceVariant),
                    false, false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    entry->set_placeholder_text(hint);
    box->pack_start(*entry, false, false);
    error = quote_dialogs::plainLabel("", name + "_error", text.bodySmall, scheme.error);
    error->set_no_show_all(true);
    box->pack_start(*error, false, false);
    into.pack_start(*box, false, false);
    return entry;
}

void CreateCustomerQuoteView::build() {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    set_name("create_customer_quote_dialog");
    set_size_request(std::min(kMaxWidth, 480), -1);
    setLook({.fill = scheme.surfaceContainerHigh, .radius = vondi::AppShape::lg});

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_border_width(16);
    header->set_margin_start(8);
    header->pack_start(*Gtk::manage(new Gtk::Image("mail-send-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR)), false, false);
    auto* heading = quote_dialogs::plainLabel("Send Quote to Customer", "create_customer_quote_title", text.titleLarge,
                                              scheme.onSurface);
    header->pack_start(*heading, true, true);
    closeButton_ = Gtk::manage(new Gtk::Button());
    closeButton_->set_name("create_customer_quote_close");
    closeButton_->set_image_from_icon_name("window-close-symbolic");
    closeButton_->get_style_context()->add_class("flat");
    closeButton_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    header->pack_end(*closeButton_, false, false);
    Gtk::Box::pack_start(*header, false, false);
    Gtk::Box::pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(kMaxHeight - 160);
    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    form->set_border_width(24);
    scroller->add(*form);
    Gtk::Box::pack_start(*scroller, true, true);

    auto* kindBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    kindBox->pack_start(*quote_dialogs::plainLabel("Kind", "create_customer_quote_kind_label", text.labelMedium,
                                                   scheme.onSurfaceVariant),
                        false, false);
    kind_ = Gtk::manage(new Gtk::ComboBoxText());
    kind_->set_name("create_customer_quote_kind");
    kind_->append("ESTIMATE", "Estimate");
    kind_->append("QUOTE", "Quote");
    kind_->set_active_id("QUOTE");
    kindBox->pack_start(*kind_, false, false);
    form->pack_start(*kindBox, false, false);

    title_ = field(*form, "Title", "create_customer_quote_title_field", "e.g. Roof Repair Quote", titleError_);
    name_ = field(*form, "Customer name", "create_customer_quote_name", "e.g. Jane Smith", nameError_);
    email_ = field(*form, "Customer email", "create_customer_quote_email", "e.g. jane@example.com", emailError_);
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);

    auto* notesBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    notesBox->pack_start(*quote_dialogs::plainLabel("Notes (optional)", "create_customer_quote_notes_label",
                                                    text.labelMedium, scheme.onSurfaceVariant),
                         false, false);
    auto* notesFrame = Gtk::manage(new Gtk::Frame());
    notes_ = Gtk::manage(new Gtk::TextView());
    notes_->set_name("create_customer_quote_notes");
    notes_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Three lines of body text.
    notes_->set_size_request(-1, 3 * 20 + 8);
    notesFrame->add(*notes_);
    notesBox->pack_start(*notesFrame, false, false);
    form->pack_start(*notesBox, false, false);

    auto* attachBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    attachBox->set_name("create_customer_quote_attachments_box");
    attachBox->pack_start(*Gtk::manage(new Gtk::Image("mail-attachment-symbolic", Gtk::ICON_SIZE_BUTTON)), false,
                          false);
    attachments_ = quote_dialogs::plainLabel("", "create_customer_quote_attachments", text.bodyMedium, scheme.onSurface);
    attachBox->pack_start(*attachments_, true, true);
    attach_ = Gtk::manage(new Gtk::Button("Attach files"));
    attach_->set_name("create_customer_quote_attach");
    attach_->signal_clicked().connect([this] { spawn(pickAttachments()); });
    attachBox->pack_end(*attach_, false, false);
    form->pack_start(*attachBox, false, false);
    updateAttachments();

    if (!preselected_.empty()) {
        auto* tinted = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
        tinted->set_name("create_customer_quote_preselected");
        tinted->setLook({.fill = scheme.primaryContainer, .radius = vondi::AppShape::sm});
        auto* label = quote_dialogs::plainLabel(lineItemsSelectedText(preselected_.size()),
                                                "create_customer_quote_preselected_text", text.bodyMedium,
                                                scheme.onPrimaryContainer);
        label->set_margin_start(12);
        label->set_margin_end(12);
        label->set_margin_top(10);
        label->set_margin_bottom(10);
        tinted->pack_start(*label, true, true);
        form->pack_start(*tinted, false, false);
    } else if (!items_.empty()) {
        auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        head->pack_start(*quote_dialogs::plainLabel("Line items to include", "create_customer_quote_items_label",
                                                    text.titleSmall, scheme.onSurface),
                         true, true);
        chip_ = quote_dialogs::plainLabel("", "create_customer_quote_items_chip", text.labelMedium, scheme.primary);
        head->pack_end(*chip_, false, false);
        form->pack_start(*head, false, false);
        auto* frame = Gtk::manage(new Gtk::Frame());
        frame->set_name("create_customer_quote_items");
        auto* list = Gtk::manage(new Gtk::ScrolledWindow());
        list->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list->set_propagate_natural_height(true);
        list->set_max_content_height(kChecklistHeight);
        auto* rowsBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        for (const auto& item : items_) {
            if (!item) continue;
            auto* check = Gtk::manage(new Gtk::CheckButton());
            check->set_name("create_customer_quote_item_" + item->id);
            check->set_margin_start(8);
            check->set_margin_end(8);
            check->set_margin_top(2);
            check->set_margin_bottom(2);
            const std::string name = item->name.value_or("");
            auto* label = Gtk::manage(new Gtk::Label(name.empty() ? std::string("Unnamed item") : name));
            label->set_use_markup(false);
            label->set_xalign(0);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            label->set_lines(1);
            check->add(*label);
            check->set_active(true);
            check->signal_toggled().connect([this] { updateChip(); });
            rowsBox->pack_start(*check, false, false);
            rows_.push_back({item->id, check});
        }
        list->add(*rowsBox);
        frame->add(*list);
        form->pack_start(*frame, false, false);
        updateChip();
    }

    error_ = quote_dialogs::plainLabel("", "create_customer_quote_error", text.bodyMedium, scheme.error);
    error_->set_line_wrap(true);
    error_->set_no_show_all(true);
    form->pack_start(*error_, false, false);

    Gtk::Box::pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_border_width(16);
    footer->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::manage(new Gtk::Button("Cancel"));
    cancel_->set_name("create_customer_quote_cancel");
    cancel_->get_style_context()->add_class("flat");
    cancel_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    submit_ = Gtk::manage(new Gtk::Button());
    submit_->set_name("create_customer_quote_submit");
    submit_->get_style_context()->add_class("filled");
    submit_->get_style_context()->add_class("suggested-action");
    auto* submitBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    submitIcon_ = Gtk::manage(new Gtk::Image("mail-send-symbolic", Gtk::ICON_SIZE_BUTTON));
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("create_customer_quote_submitting");
    spinner_->set_size_request(16, 16);
    spinner_->set_no_show_all(true);
    submitBox->pack_start(*submitIcon_, false, false);
    submitBox->pack_start(*spinner_, false, false);
    submitBox->pack_start(*Gtk::manage(new Gtk::Label("Continue to Email")), false, false);
    submit_->add(*submitBox);
    submit_->signal_clicked().connect([this] { spawn(submit()); });
    footer->pack_start(*cancel_, false, false);
    footer->pack_start(*submit_, false, false);
    Gtk::Box::pack_start(*footer, false, false);
}

void CreateCustomerQuoteView::showFieldError(Gtk::Label& label, const std::optional<std::string>& message) {
    label.set_text(message.value_or(""));
    label.set_visible(message.has_value());
}

void CreateCustomerQuoteView::setError(const std::string& message) {
    error_->set_text(message);
    error_->set_visible(!message.empty());
}

void CreateCustomerQuoteView::updateAttachments() {
    attachments_->set_text(filesAttachedText(fileIds_.size() + imageIds_.size()));
}

std::vector<std::string> CreateCustomerQuoteView::chosenIds() const {
    if (!preselected_.empty()) return preselected_;
    std::vector<std::string> ids;
    for (const Row& row : rows_) {
        if (row.check->get_active()) ids.push_back(row.id);
    }
    return ids;
}

void CreateCustomerQuoteView::updateChip() {
    if (chip_) chip_->set_text(lineItemsChosenChip(chosenIds().size(), rows_.size()));
}

void CreateCustomerQuoteView::setSubmitting(bool on) {
    submitting_ = on;
    closeButton_->set_sensitive(!on);
    attach_->set_sensitive(!on);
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

engine::Future<void> CreateCustomerQuoteView::pickAttachments() {
    if (submitting_) co_return;
    const auto picked = co_await QuoteAttachmentPickerDialog::show(*this, containerRef(), assessmentId_, fileIds_,
                                                                   imageIds_);
    if (!picked) co_return;
    fileIds_ = picked->fileIds;
    imageIds_ = picked->imageIds;
    updateAttachments();
}

engine::Future<void> CreateCustomerQuoteView::submit() {
    if (submitting_) co_return;
    const std::string rawEmail = email_->get_text().raw();
    const auto titleError = customerQuoteTitleError(title_->get_text().raw());
    const auto nameError = customerQuoteNameError(name_->get_text().raw());
    const auto emailError = customerQuoteEmailError(rawEmail);
    showFieldError(*titleError_, titleError);
    showFieldError(*nameError_, nameError);
    showFieldError(*emailError_, emailError);
    if (titleError || nameError || emailError) co_return;
    const std::vector<std::string> ids = chosenIds();
    if (ids.empty()) {
        setError("Select at least one line item.");
        co_return;
    }
    setSubmitting(true);
    setError("");

    // An empty choice counts as a quote.
    const CustomerQuoteKindChoice kind =
        kind_->get_active_id() == "ESTIMATE" ? CustomerQuoteKindChoice::estimate : CustomerQuoteKindChoice::quote;
    QuoteFields fields{.title = trimmedQuoteText(title_->get_text().raw()),
                       .kind = kind,
                       .name = trimmedQuoteText(name_->get_text().raw()),
                       .email = trimmedQuoteText(rawEmail),
                       .notes = trimmedQuoteText(notes_->get_buffer()->get_text().raw()),
                       .lineItemIds = ids,
                       .fileIds = fileIds_,
                       .imageIds = imageIds_};
    NewCustomerQuote quote{.assessmentId = assessmentId_,
                           .title = fields.title,
                           .kind = kind == CustomerQuoteKindChoice::estimate ? vondi::QuoteKind::estimate
                                                                              : vondi::QuoteKind::quote,
                           .customerName = fields.name,
                           .customerEmail = fields.email.empty() ? std::nullopt : std::optional(fields.email),
                           .notes = fields.notes.empty() ? std::nullopt : std::optional(fields.notes),
                           .lineItemIds = ids,
                           .fileIds = fileIds_,
                           .imageIds = imageIds_};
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
        setError(failure);
        co_return;
    }
    if (close_) close_(Prepared{fields.name, fields.email, fields.title, kind, link->link});
}

engine::Future<std::optional<Prepared>> openCustomerQuoteDialog(Gtk::Widget& context, engine::Ref ref,
                                                               std::vector<vondi::LineItemPtr> items,
                                                               std::string assessmentId,
                                                               std::vector<std::string> preselected) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    CreateCustomerQuoteView* view = nullptr;
    {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        view = Gtk::manage(new CreateCustomerQuoteView(std::move(ref), theme, std::move(items), std::move(assessmentId),
                                                       std::move(preselected)));
    }
    view->set_margin_start(24);
    view->set_margin_end(24);
    view->set_margin_top(48);
    view->set_margin_bottom(48);
    engine::Completer<std::optional<Prepared>> completer;
    // A tap outside closes it even while submitting: the work completes on its own.
    auto close = quote_dialogs::openGuardedEntry(
        context, *view, "create_customer_quote_overlay", [] { return true; },
        [completer]() mutable {
            if (!completer.isCompleted()) completer.complete(std::nullopt);
        });
    if (!close) {
        engine::ui::destroyOnIdle(*view);
        return engine::makeReadyFuture(std::optional<Prepared>());
    }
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
