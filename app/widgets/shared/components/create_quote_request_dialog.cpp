#include "app/widgets/shared/components/create_quote_request_dialog.h"

#include "app/services/providers/quote_requests_providers.h"
#include "app/widgets/shared/components/customer_quote_rules.h"
#include "app/widgets/shared/components/quote_dialog_sections.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "engine/state/scopes.h"
#include "engine/ui/view.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <memory>
#include <utility>

namespace quillory {

namespace {

constexpr int kRequestMaxWidth = 540;
constexpr int kRequestMaxHeight = 640;
constexpr const char* kRequestPrefix = "create_quote_request";

CreateQuoteRequestDialog::Script& requestScriptSeam() {
    static CreateQuoteRequestDialog::Script held;
    return held;
}

class CreateQuoteRequestView : public engine::ui::View<vondi::DocBox> {
public:
    using Close = std::function<void(std::optional<vondi::QuoteRequest>)>;

    CreateQuoteRequestView(engine::Ref ref, const vondi::AppThemeData& theme,
                           const std::vector<vondi::LineItemPtr>& items, std::string assessmentId,
                           std::vector<std::string> preselected, quote_sections::QuoteDialogSize size)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          assessmentId_(std::move(assessmentId)),
          attachments_(theme, kRequestPrefix, [this] { spawn(attachments_.pick(*this, containerRef(), assessmentId_)); }),
          lineItems_(this->ref(), theme, kRequestPrefix, items, std::move(preselected)) {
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
    Gtk::Entry* title_ = nullptr;
    Gtk::Label* titleError_ = nullptr;
    Gtk::TextView* notes_ = nullptr;
    quote_sections::QuoteAttachmentsBox attachments_;
    quote_sections::QuoteLineItemsSection lineItems_;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    Gtk::Label* submitText_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    bool submitting_ = false;
};

void CreateQuoteRequestView::build(quote_sections::QuoteDialogSize size) {
    set_name("create_quote_request_dialog");
    set_size_request(size.width, -1);
    setLook({.fill = theme_.colorScheme.surfaceContainerHigh, .radius = vondi::AppShape::lg});

    closeButton_ = quote_sections::packQuoteDialogHeader(*this, theme_, quote_sections::kClipboardGlyph,
                                                         "New Quote Request", kRequestPrefix);
    closeButton_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    Gtk::Box* form = quote_sections::packQuoteForm(*this, kRequestPrefix, size.formHeight);
    const auto title =
        quote_sections::packQuoteField(*form, theme_, "Title", "create_quote_request_title_field", "e.g. Roofing scope");
    title_ = title.entry;
    titleError_ = title.error;
    notes_ = quote_sections::packQuoteNotes(*form, theme_, kRequestPrefix);
    form->pack_start(attachments_.widget(), false, false);
    if (Gtk::Widget* items = lineItems_.widget()) form->pack_start(*items, false, false);
    error_ = quote_sections::packQuoteFormError(*form, theme_, kRequestPrefix);

    const auto footer = quote_sections::packQuoteFooter(*this, kRequestPrefix);
    cancel_ = footer.cancel;
    submit_ = footer.submit;
    spinner_ = footer.spinner;
    cancel_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    // The spinner takes the text's place.
    submitText_ = Gtk::manage(new Gtk::Label("Create Quote Request"));
    footer.content->set_center_widget(*submitText_);
    footer.content->pack_start(*spinner_, true, false);
    submit_->signal_clicked().connect([this] { spawn(submit()); });
}

void CreateQuoteRequestView::setSubmitting(bool on) {
    submitting_ = on;
    closeButton_->set_sensitive(!on);
    attachments_.setSubmitting(on);
    cancel_->set_sensitive(!on);
    submit_->set_sensitive(!on);
    // The spinner stands in for the text; the button keeps its width.
    if (on) {
        submit_->set_size_request(submit_->get_allocated_width(), submit_->get_allocated_height());
        spinner_->start();
    } else {
        submit_->set_size_request(-1, -1);
        spinner_->stop();
    }
    submitText_->set_visible(!on);
    spinner_->set_visible(on);
}

engine::Future<void> CreateQuoteRequestView::submit() {
    if (submitting_) co_return;
    const auto titleError = customerQuoteTitleError(title_->get_text().raw());
    quote_sections::showQuoteError(*titleError_, titleError);
    if (titleError) co_return;
    const std::vector<std::string> ids = lineItems_.chosenIds();
    if (ids.empty()) {
        quote_sections::showQuoteError(*error_, "Select at least one line item.");
        co_return;
    }
    setSubmitting(true);
    quote_sections::showQuoteError(*error_, std::nullopt);
    const std::string notes = trimmedQuoteText(notes_->get_buffer()->get_text().raw());
    NewQuoteRequest request{.assessmentId = assessmentId_,
                            .title = trimmedQuoteText(title_->get_text().raw()),
                            .notes = notes.empty() ? std::nullopt : std::optional(notes),
                            .lineItemIds = ids,
                            .fileIds = attachments_.fileIds(),
                            .imageIds = attachments_.imageIds()};
    std::optional<vondi::QuoteRequest> created;
    std::string failure;
    try {
        // The container's work: a tap outside closes the dialog and the request is still made.
        created = co_await engine::outlivingTheCaller(
            engine::onContainerScope(containerRef(), &createQuoteRequest, std::move(request)));
    } catch (...) {
        failure = customerQuoteFailureText(vondi::errorText(std::current_exception()));
    }
    if (!created) {
        setSubmitting(false);
        quote_sections::showQuoteError(*error_, failure);
        co_return;
    }
    if (close_) close_(std::move(created));
}

}  // namespace

engine::Future<std::optional<vondi::QuoteRequest>> CreateQuoteRequestDialog::show(
    Gtk::Widget& context, engine::Ref ref, std::vector<vondi::LineItemPtr> lineItems, std::string assessmentId,
    std::vector<std::string> preselectedLineItemIds) {
    if (const auto& script = requestScriptSeam()) return script(preselectedLineItemIds);
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    const auto size = quote_sections::quoteDialogSize(context, kRequestMaxWidth, kRequestMaxHeight);
    CreateQuoteRequestView* view = nullptr;
    {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        view = Gtk::manage(new CreateQuoteRequestView(std::move(ref), theme, lineItems, std::move(assessmentId),
                                                      std::move(preselectedLineItemIds), size));
    }
    engine::Completer<std::optional<vondi::QuoteRequest>> completer;
    // A tap outside closes it even while submitting: the request is still created.
    auto close = quote_sections::openQuoteDialog(context, *view, "create_quote_request_overlay", [completer]() mutable {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    if (!close) return engine::makeReadyFuture(std::optional<vondi::QuoteRequest>());
    view->setClose([completer, close](std::optional<vondi::QuoteRequest> request) mutable {
        if (completer.isCompleted()) return;
        completer.complete(std::move(request));
        close();
    });
    view->show_all();
    view->focusTitle();
    return completer.future();
}

void CreateQuoteRequestDialog::setScript(Script script) { requestScriptSeam() = std::move(script); }

}  // namespace quillory
