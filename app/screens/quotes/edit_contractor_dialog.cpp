/*
 * Shows a small form for a contractor's name and e-mail and resolves a future once it closes.
 * show() builds the view under the caller's theme, opens it as a guarded overlay and then hands it
 * a close callback; that callback and the overlay's own dismissal share one completer, and
 * whichever comes first decides the result. Inside the view, save() is a coroutine that sends the
 * update and either closes with true or brings the form back with the error. The saving_ flag ties
 * these parts together: it stops a second save, Cancel and the overlay's guard, and update()
 * mirrors it in the widgets.
 */
#include "app/screens/quotes/edit_contractor_dialog.h"

#include "app/screens/quotes/contractor_dialog_rules.h"
#include "app/screens/quotes/quote_dialog_frame.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/state/container_scope.h"
#include "engine/async/task_scope.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <memory>
#include <utility>

namespace quillory {

namespace {

constexpr int kEditWidth = 380;

// The widget pointers below do not own anything: build() creates each widget managed and packs it,
// so they stay valid as long as the view does.
class EditContractorView : public engine::ui::View<vondi::DocBox> {
public:
    using Close = std::function<void(std::optional<bool>)>;

    EditContractorView(engine::Ref ref, const vondi::AppThemeData& theme, std::string assessmentId,
                       const vondi::ContractorQuote& quote, std::string quoteRequestId)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          assessmentId_(std::move(assessmentId)),
          quoteRequestId_(std::move(quoteRequestId)),
          contractorQuoteId_(quote.id),
          originalEmail_(vondi::trimWhitespace(quote.contractorEmail.value_or(""))) {
        // Runs in the constructor body because build() reads theme_ and originalEmail_, which must
        // be initialised by then.
        build(quote.contractorName);
    }

    // Called by show() only after the overlay has opened; until then close_ is empty, which is why
    // its callers test it first.
    void setClose(Close close) { close_ = std::move(close); }
    bool saving() const { return saving_; }

private:
    void build(const std::string& name);
    void update();
    engine::Future<void> save();

    // A copy, so the view does not depend on how long the caller's theme object lives.
    const vondi::AppThemeData theme_;
    std::string assessmentId_;
    std::string quoteRequestId_;
    std::string contractorQuoteId_;
    // The stored e-mail, trimmed, or "" when there is none. It fills the entry at first and later
    // goes to contractorUpdateFor() beside the entered text.
    std::string originalEmail_;
    Close close_;
    Gtk::Entry* name_ = nullptr;
    Gtk::Entry* email_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Label* saveLabel_ = nullptr;
    Gtk::Spinner* saveProgress_ = nullptr;
    // True from just before the request until it fails. After a success it is not reset, so the
    // closing form takes no further save.
    bool saving_ = false;
};

void EditContractorView::build(const std::string& name) {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    set_name("edit-contractor-dialog");
    set_size_request(kEditWidth, -1);
    // The painted box lays its children out edge to edge: the padding is the inner box's.
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    inner->set_border_width(24);
    Gtk::Box::pack_start(*inner, true, true);
    setLook({.fill = scheme.surfaceContainerHigh, .radius = vondi::AppShape::lg});

    inner->pack_start(*quote_dialogs::plainLabel("Edit contractor", "edit-contractor-title", text.titleLarge,
                                          scheme.onSurface),
               false, false);
    auto* note = quote_dialogs::plainLabel(
        "This updates the contact in your CRM. Using an email that already belongs to another contact links this "
        "quote to them.",
        "edit-contractor-note", text.bodySmall, scheme.onSurfaceVariant);
    note->set_line_wrap(true);
    // Without a cap the label's natural width would be that of the whole text on one line; with
    // it, the text wraps at about 40 characters.
    note->set_max_width_chars(40);
    inner->pack_start(*note, false, false);

    // Packs a caption above an entry into the inner box and returns the entry, so that the caller
    // can keep the pointer. The caption's widget name is the entry's name with "-label" added.
    auto field = [&](const std::string& caption, const std::string& widgetName, const std::string& value) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        box->pack_start(*quote_dialogs::plainLabel(caption, widgetName + "-label", text.labelMedium,
                                                   scheme.onSurfaceVariant),
                        false, false);
        auto* entry = Gtk::manage(new Gtk::Entry());
        entry->set_name(widgetName);
        entry->set_text(value);
        box->pack_start(*entry, false, false);
        inner->pack_start(*box, false, false);
        return entry;
    };
    name_ = field("Name", "edit-contractor-name", name);
    // Connected after field() has set the initial text: update() touches the buttons and the
    // spinner, which do not exist yet at this point.
    name_->signal_changed().connect([this] { update(); });
    email_ = field("Email (optional)", "edit-contractor-email", originalEmail_);
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);

    error_ = quote_dialogs::plainLabel("", "edit-contractor-error", text.bodySmall, scheme.error);
    error_->set_line_wrap(true);
    error_->set_max_width_chars(40);
    // show() ends with show_all(), which would otherwise reveal this label while it is still
    // empty. An explicit show() still works.
    error_->set_no_show_all(true);
    inner->pack_start(*error_, false, false);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::manage(new Gtk::Button("Cancel"));
    cancel_->set_name("edit-contractor-cancel");
    cancel_->get_style_context()->add_class("flat");
    cancel_->signal_clicked().connect([this] {
        if (!saving_ && close_) close_(std::nullopt);
    });
    save_ = Gtk::manage(new Gtk::Button());
    save_->set_name("edit-contractor-submit-btn");
    save_->get_style_context()->add_class("filled");
    save_->get_style_context()->add_class("suggested-action");
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    saveLabel_ = Gtk::manage(new Gtk::Label("Save"));
    saveLabel_->set_name("edit-contractor-submit-label");
    saveProgress_ = Gtk::manage(new Gtk::Spinner());
    saveProgress_->set_name("edit-contractor-saving");
    saveProgress_->set_size_request(16, 16);
    // Keeps show_all() from undoing the hidden state that update() sets at the end of build().
    saveProgress_->set_no_show_all(true);
    face->pack_start(*saveLabel_, false, false);
    face->pack_start(*saveProgress_, false, false);
    save_->add(*face);
    save_->signal_clicked().connect([this] { spawn(save()); });
    actions->pack_start(*cancel_, false, false);
    actions->pack_start(*save_, false, false);
    inner->pack_start(*actions, false, false);
    // Sets the first state by hand, as no signal has fired yet: a contractor with an empty name
    // starts with Save disabled.
    update();
}

// Derives the whole button row from the name and saving_, so it can be called after either
// changes. A name of "  " trims to nothing and leaves Save disabled; the e-mail plays no part.
void EditContractorView::update() {
    const bool named = !vondi::trimWhitespace(name_->get_text().raw()).empty();
    save_->set_sensitive(named && !saving_);
    cancel_->set_sensitive(!saving_);
    saveLabel_->set_visible(!saving_);
    saveProgress_->set_visible(saving_);
    if (saving_) {
        saveProgress_->start();
    } else {
        saveProgress_->stop();
    }
}

engine::Future<void> EditContractorView::save() {
    // Checked here as well as through the button's sensitivity, so that a call by another route
    // cannot start a second request or send a blank name.
    if (saving_ || vondi::trimWhitespace(name_->get_text().raw()).empty()) co_return;
    // Both entries are read before the wait. They stay editable during the request, and later
    // typing does not alter what is sent.
    ContractorUpdate change = contractorUpdateFor(assessmentId_, quoteRequestId_, contractorQuoteId_,
                                                  name_->get_text().raw(), email_->get_text().raw(), originalEmail_);
    saving_ = true;
    error_->hide();
    update();
    // Carries the error out of the handler, so that closing happens outside the try block and an
    // exception thrown by close_ is not reported as a failed save.
    std::exception_ptr failure;
    try {
        // This task ends with the dialog: a dialog gone meanwhile never gets past the wait.
        co_await engine::outlivingTheCaller(
            engine::onContainerScope(containerRef(), &updateContractor, std::move(change)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Closing may take the view down, so no member is touched after this call.
        if (close_) close_(true);
        co_return;
    }
    const std::string text = vondi::errorText(failure);
    // The error's text only: the request body (names, e-mails) stays out of the log.
    vondi::logError("Failed to update contractor: " + text);
    // Must be cleared before update() below, which would otherwise leave the buttons disabled and
    // the spinner running. The entries are not touched, so the typed text stays for another try.
    saving_ = false;
    error_->set_text(text);
    error_->show();
    update();
}

}  // namespace

engine::Future<std::optional<bool>> EditContractorDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                               std::string assessmentId,
                                                               const vondi::ContractorQuote& contractorQuote,
                                                               std::string quoteRequestId) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    // Declared outside the block because the view is used after the theme guard, which covers only
    // its construction, has ended.
    EditContractorView* view = nullptr;
    {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        view = Gtk::manage(new EditContractorView(std::move(ref), theme, std::move(assessmentId), contractorQuote,
                                                  std::move(quoteRequestId)));
    }
    engine::Completer<std::optional<bool>> completer;
    auto close = quote_dialogs::openGuardedEntry(
        context, *view, "edit-contractor-overlay", [view] { return !view->saving(); },
        [completer]() mutable {
            if (!completer.isCompleted()) completer.complete(std::nullopt);
        });
    // An empty handle means the overlay did not open. The view then has no place on screen, so it
    // is discarded and the caller gets none at once.
    if (!close) {
        engine::ui::destroyOnIdle(*view);
        return engine::makeReadyFuture(std::optional<bool>());
    }
    // Completes before closing: if close() in turn runs the dismissal callback above, that one
    // finds the completer done. The other way round, a saved result could be replaced by none.
    view->setClose([completer, close](std::optional<bool> saved) mutable {
        if (completer.isCompleted()) return;
        completer.complete(saved);
        close();
    });
    view->show_all();
    return completer.future();
}

}  // namespace quillory
