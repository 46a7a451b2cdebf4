/*
 * Builds a dialog that gathers picked contacts and one typed name, sends them as a batch and
 * reports what came back. showAddContractorFlow awaits AddContractorDialog::show, which opens the
 * view and returns a future that a completer fulfils on cancel, dismissal or reply. Inside the
 * view, the contacts provider feeds showContacts, which keeps rows_ and order_ in step and leaves
 * the widgets of later rows to buildMore. Search text reaches rows through applyFilter, and picks
 * reach the submit button through togglePick and updateSubmit. While submitting_ is set,
 * cancelling, dismissing and a second submit are refused. Counting, matching and wording come from
 * the free functions that work without widgets.
 */
#include "app/screens/quotes/add_contractor_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/send_from_setup.h"
#include "app/screens/quotes/quote_dialog_frame.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/state/container_scope.h"
#include "engine/async/task_scope.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/crm/contacts_providers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr int kAddWidth = 460;
constexpr int kListHeight = 240;
// About what the list shows, built with the dialog; the rest a batch a frame after.
constexpr std::size_t kRowsAtOnce = 10;
// With 75 different contacts, 10 rows are built at once and the other 65 in batches of 30, 30 and
// 5.
constexpr std::size_t kRowsAFrame = 30;

// The dialog's content. The constructor builds the fixed widgets, mounting starts the contacts
// listener, and the result leaves through the close_ callback, so the view knows nothing of the
// overlay or the completer.
class AddContractorView : public engine::ui::View<vondi::DocBox> {
public:
    using Close = std::function<void(std::optional<AddContractorOutcome>)>;

    AddContractorView(engine::Ref ref, const vondi::AppThemeData& theme, std::string assessmentId,
                      std::string quoteRequestId)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          assessmentId_(std::move(assessmentId)),
          quoteRequestId_(std::move(quoteRequestId)) {
        build();
    }

    // Set after the overlay has opened, because the callback needs the overlay's own close
    // function. Until then close_ is empty, and its callers test it first.
    void setClose(Close close) { close_ = std::move(close); }
    bool submitting() const { return submitting_; }

private:
    // One label a row, its lines styled by ranges: a hundred rows lay out in
    // a third of the time three labels each would take.
    struct Row {
        // Set together with text by buildRow. A null check is how the rest of the class recognises
        // a row whose widgets are still to be built, so the two must not be set apart.
        Gtk::CheckButton* check = nullptr;  // none until built
        Gtk::Label* text = nullptr;
        // Lower-cased once for each reply, so a key press in the search box costs one substring
        // search a row.
        std::string searchText;
        vondi::Contact contact;
    };

    void build();
    void buildRow(Row& row, const std::string& id);
    void fillRow(Row& row);
    // Builds and fills row, placed after the built rows before it.
    void placeRow(Row& row, const std::string& id, int position);
    bool shownByQuery(const Row& row, const std::string& key) const;
    void buildLater();
    void buildMore();
    void showContacts(const engine::AsyncValue<vondi::ContactPage>& page);
    void applyFilter();
    void togglePick(const std::string& id, bool picked);
    void updateSubmit();
    engine::Future<void> submit();

    void onMount() override {
        // Firing immediately hands showContacts the provider's present state on mounting, so the
        // spinner, error or list appears without waiting for a change. The widgets it touches
        // exist by then, as the constructor has run build().
        listen(vondi::contactsProvider(vondi::ContactsFilters{}),
               [this](const engine::AsyncValue<vondi::ContactPage>& page) { showContacts(page); },
               {.fireImmediately = true});
    }

    // A copy, not a reference: rows are styled in later frames and on later replies, long after
    // the constructor's argument was passed.
    const vondi::AppThemeData theme_;
    std::string assessmentId_;
    std::string quoteRequestId_;
    Close close_;

    Gtk::Entry* search_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* status_ = nullptr;
    Gtk::Box* rowsBox_ = nullptr;
    Gtk::Entry* manualName_ = nullptr;
    Gtk::Entry* manualEmail_ = nullptr;
    Gtk::CheckButton* sendEmail_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* submit_ = nullptr;

    // Rows of the last reply by contact id, and the ids in reply order.
    std::unordered_map<std::string, Row> rows_;
    // Each id here has an entry in rows_, which the calls to rows_.at() rely on. showContacts
    // changes both together.
    std::vector<std::string> order_;
    // The rows beyond the first screenful are built after the dialog's first
    // frame, a batch a frame, so it opens at once.
    engine::Subscription moreRows_;
    // Compared by address to recognise a repeated reply and never read through. It is reset when
    // no value is present, so the next value is always laid out afresh.
    const vondi::ContactPage* shownPage_ = nullptr;
    // False while contacts are loading or have failed, which keeps applyFilter from replacing that
    // state with a "no contacts" message.
    bool loaded_ = false;
    std::string query_;
    // Picked ids in pick order, and for lookup.
    std::vector<std::string> picked_;
    // Holds the same ids as picked_. togglePick is the one place that changes either, and it must
    // change both.
    std::unordered_set<std::string> pickedSet_;
    bool submitting_ = false;
};

// Creates the widgets once, from top to bottom. Contact rows are not made here: showContacts and
// buildMore put them into rowsBox_.
void AddContractorView::build() {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    set_name("add-contractor-dialog");
    set_size_request(kAddWidth, -1);
    // The painted box lays its children out edge to edge: the padding is the inner box's.
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    inner->set_border_width(24);
    Gtk::Box::pack_start(*inner, true, true);
    setLook({.fill = scheme.surfaceContainerHigh, .radius = vondi::AppShape::lg});

    inner->pack_start(*quote_dialogs::plainLabel("Add contractor", "add-contractor-title", text.titleLarge, scheme.onSurface),
               false, false);

    search_ = Gtk::manage(new Gtk::Entry());
    search_->set_name("add-contractor-search");
    search_->set_placeholder_text("Search contacts");
    search_->set_icon_from_icon_name("edit-find-symbolic");
    // The text is kept as typed because noContactsText quotes it. The trimmed, lower-case key is
    // derived from it at each use.
    search_->signal_changed().connect([this] {
        query_ = search_->get_text();
        applyFilter();
    });
    inner->pack_start(*search_, false, false);

    inner->pack_start(*quote_dialogs::plainLabel("From contacts", "add-contractor-from-contacts", text.titleSmall,
                                          scheme.onSurface),
               false, false);
    auto* frame = Gtk::manage(new Gtk::Frame());
    frame->set_name("add-contractor-contacts");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // With sideways scrolling off, a long name or tag line can't widen the view by scrolling, so
    // the row labels are set to end in an ellipsis.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_size_request(-1, kListHeight);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("add-contractor-contacts-loading");
    spinner_->set_size_request(24, 24);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    spinner_->set_vexpand(true);
    // show() calls show_all() on the whole view. Without this flag that call would reveal the
    // spinner whatever the load state; the status label below has the flag for the same reason.
    spinner_->set_no_show_all(true);
    body->pack_start(*spinner_, true, true);
    status_ = quote_dialogs::plainLabel("", "add-contractor-contacts-status", text.bodyMedium, scheme.onSurfaceVariant);
    status_->set_xalign(0.5);
    status_->set_justify(Gtk::JUSTIFY_CENTER);
    status_->set_line_wrap(true);
    status_->set_valign(Gtk::ALIGN_CENTER);
    status_->set_vexpand(true);
    status_->set_margin_start(16);
    status_->set_margin_end(16);
    status_->set_no_show_all(true);
    body->pack_start(*status_, true, true);
    rowsBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    rowsBox_->set_name("add-contractor-contact-rows");
    body->pack_start(*rowsBox_, false, false);
    scroller->add(*body);
    frame->add(*scroller);
    inner->pack_start(*frame, false, false);

    inner->pack_start(*quote_dialogs::plainLabel("Or add manually", "add-contractor-or-manual", text.titleSmall,
                                          scheme.onSurface),
               false, false);
    // Adds a captioned entry to inner and returns it. It captures build()'s locals by reference,
    // so it may be used only within this call and must not be kept in a signal handler.
    auto field = [&](const std::string& caption, const std::string& name) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        box->pack_start(*quote_dialogs::plainLabel(caption, name + "-label", text.labelMedium, scheme.onSurfaceVariant),
                        false, false);
        auto* entry = Gtk::manage(new Gtk::Entry());
        entry->set_name(name);
        box->pack_start(*entry, false, false);
        inner->pack_start(*box, false, false);
        return entry;
    };
    manualName_ = field("Name", "add-contractor-manual-name");
    // The name decides whether the manual entry counts, so the button follows it. The e-mail box
    // needs no such handler, since an e-mail alone adds no entry.
    manualName_->signal_changed().connect([this] { updateSubmit(); });
    manualEmail_ = field("Email (optional)", "add-contractor-manual-email");
    manualEmail_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);

    sendEmail_ = Gtk::manage(new Gtk::CheckButton("Send invite email"));
    sendEmail_->set_name("add-contractor-send-email");
    sendEmail_->set_active(true);
    inner->pack_start(*sendEmail_, false, false);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::manage(new Gtk::Button("Cancel"));
    cancel_->set_name("add-contractor-cancel");
    cancel_->get_style_context()->add_class("flat");
    // The submitting_ test backs up the insensitive button: once the batch is on its way, the
    // dialog closes with its outcome and not with none.
    cancel_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(std::nullopt);
    });
    submit_ = Gtk::manage(new Gtk::Button("Add 0"));
    submit_->set_name("add-contractor-submit-btn");
    submit_->get_style_context()->add_class("filled");
    submit_->get_style_context()->add_class("suggested-action");
    submit_->signal_clicked().connect([this] { spawn(submit()); });
    actions->pack_start(*cancel_, false, false);
    actions->pack_start(*submit_, false, false);
    inner->pack_start(*actions, false, false);
    // Must come after manualName_ and submit_ are created, as it reads one and writes the other.
    // With nothing chosen it leaves "Add 0" insensitive.
    updateSubmit();
}

// Makes the widgets without contents and appends them. placeRow then fills them and moves them
// into position, and the caller's filter decides whether the check button is shown.
void AddContractorView::buildRow(Row& row, const std::string& id) {
    row.check = Gtk::manage(new Gtk::CheckButton());
    row.check->set_name("add-contractor-contact-" + id);
    row.check->set_margin_start(8);
    row.check->set_margin_end(8);
    row.check->set_margin_top(4);
    row.check->set_margin_bottom(4);
    row.text = Gtk::manage(new Gtk::Label());
    row.text->set_name("add-contractor-contact-text-" + id);
    row.text->set_use_markup(false);
    row.text->set_xalign(0);
    row.text->set_ellipsize(Pango::ELLIPSIZE_END);
    row.check->add(*row.text);
    // The handler holds the id and the widget, not the Row: showContacts may erase a Row from
    // rows_ while its widget still waits to be destroyed.
    row.check->signal_toggled().connect([this, id, check = row.check] { togglePick(id, check->get_active()); });
    rowsBox_->pack_start(*row.check, false, false);
    // Filtering shows and hides the check button only, so its child label has to be made visible
    // here.
    row.text->show();
}

// position counts built rows only, because rows without widgets take no place in rowsBox_. An
// existing widget is reused and moved, which keeps the cost of a reload down.
void AddContractorView::placeRow(Row& row, const std::string& id, int position) {
    if (!row.check) buildRow(row, id);
    fillRow(row);
    rowsBox_->reorder_child(*row.check, position);
}

void AddContractorView::fillRow(Row& row) {
    const vondi::Contact& contact = row.contact;
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    // The display name on its line; below it the e-mail and the tags, each on
    // a line of its own (each line is cut short on its own).
    std::string lines = contact.displayName;
    PangoAttrList* attributes = pango_attr_list_new();
    // Pango ranges count bytes, not characters, so std::string sizes fit directly. For the name
    // "Ana" and a second line of five bytes, the name covers 0 to 3, the line break sits at 3 and
    // the second line covers 4 to 9.
    vondi::insertTextStyle(attributes, text.bodyLarge, scheme.onSurface, 0, static_cast<unsigned>(lines.size()));
    const auto addLine = [&](const std::string& line, const vondi::TextStyle& style, vondi::Argb colour) {
        lines += '\n';
        const auto from = static_cast<unsigned>(lines.size());
        lines += line;
        vondi::insertTextStyle(attributes, style, colour, from, static_cast<unsigned>(lines.size()));
    };
    if (contact.email && !contact.email->empty()) addLine(*contact.email, text.bodySmall, scheme.onSurfaceVariant);
    if (!contact.tags.empty()) addLine(contactTagsLine(contact.tags), text.bodySmall, scheme.primary);
    row.text->set_text(lines);
    // The label takes its own reference to the list, so the one made here has to be released
    // afterwards.
    gtk_label_set_attributes(row.text->gobj(), attributes);
    pango_attr_list_unref(attributes);
    // Restores the tick when a row is built late or refilled. A change of state emits "toggled"
    // and so calls togglePick, which finds the id already in the wanted state and adds no
    // duplicate.
    row.check->set_active(pickedSet_.count(contact.uid) > 0);
}

// Handles each state of the contacts provider. Without a value it hides the rows but keeps them,
// so a later reply can reuse their widgets; with one it merges the reply into rows_ by id.
void AddContractorView::showContacts(const engine::AsyncValue<vondi::ContactPage>& page) {
    const vondi::ContactPage* items = page.valueOrNull();
    if (!items) {
        loaded_ = false;
        shownPage_ = nullptr;
        for (auto& [id, row] : rows_) {
            if (row.check) row.check->hide();
        }
        // An error reported while a new load is running counts as loading: the spinner stays and
        // the message waits until that load has ended.
        const bool failed = page.hasError() && !page.isLoading();
        spinner_->set_visible(!failed);
        if (failed) {
            spinner_->stop();
        } else {
            spinner_->start();
        }
        status_->set_text(failed ? "Could not load contacts: " + vondi::errorText(page.error()) : std::string());
        vondi::setLabelTextStyle(*status_, theme_.textTheme.bodyMedium,
                                 failed ? theme_.colorScheme.error : theme_.colorScheme.onSurfaceVariant);
        status_->set_visible(failed);
        return;
    }
    spinner_->stop();
    spinner_->hide();
    loaded_ = true;
    // The same reply again (a listener told of a reload that kept it) builds nothing.
    if (items == shownPage_) {
        applyFilter();
        return;
    }
    shownPage_ = items;
    std::unordered_set<std::string> listed;
    std::vector<std::string> order;
    int built = 0;
    for (const vondi::Contact& contact : items->items) {
        // One row per id: a repeated id would pick the same contact twice.
        if (!listed.insert(contact.uid).second) continue;
        Row& row = rows_[contact.uid];
        row.contact = contact;
        row.searchText = contactSearchText(contact);
        // order holds the ids listed so far, so the first ten different contacts get widgets now.
        // Later ones are placed only if an earlier reply already built them. built is the next
        // free place among the built rows.
        if (row.check || order.size() < kRowsAtOnce) placeRow(row, contact.uid, built++);
        order.push_back(contact.uid);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (listed.count(it->first)) {
            ++it;
            continue;
        }
        // The widget has to be handed over before the erase, because the Row holds the pointer to
        // it. Destruction waits for idle time, so a widget is not torn down in the middle of an
        // update.
        if (it->second.check) engine::ui::destroyOnIdle(*it->second.check);
        it = rows_.erase(it);
    }
    // Both calls below walk order_, so it has to be replaced before them. The filter goes first to
    // settle the visible rows and the status text; the remaining widgets follow in later frames.
    order_ = std::move(order);
    applyFilter();
    buildLater();
}

// The same rule as contactMatches, but on the row's stored search text. The two have to stay
// alike.
bool AddContractorView::shownByQuery(const Row& row, const std::string& key) const {
    return key.empty() || row.searchText.find(key) != std::string::npos;
}

void AddContractorView::buildLater() {
    const bool pending = std::any_of(order_.begin(), order_.end(), [this](const std::string& id) {
        return rows_.at(id).check == nullptr;
    });
    // A new frame is asked for only while a listed row lacks its widget, so the chain between
    // buildLater and buildMore ends by itself.
    if (pending) moreRows_ = scopes().afterFrame([this] { buildMore(); });
}

// Walks the whole order so that position is right even when built and unbuilt rows are mixed, as
// after a reload that brought new contacts in between. The current query is applied to each new
// row, since it may have been typed before the row existed.
void AddContractorView::buildMore() {
    const std::string key = contactSearchKey(query_);
    int position = 0;
    std::size_t made = 0;
    for (const std::string& id : order_) {
        Row& row = rows_.at(id);
        if (row.check) {
            ++position;
            continue;
        }
        // The counter is compared before it is raised, so thirty rows are placed and the
        // thirty-first unbuilt one ends the batch.
        if (made++ == kRowsAFrame) break;
        placeRow(row, id, position++);
        row.check->set_visible(shownByQuery(row, key));
    }
    buildLater();
}

void AddContractorView::applyFilter() {
    if (!loaded_) return;
    const std::string key = contactSearchKey(query_);
    bool any = false;
    for (const std::string& id : order_) {
        Row& row = rows_.at(id);
        const bool shown = shownByQuery(row, key);
        if (row.check) row.check->set_visible(shown);
        // Rows without widgets count too. If the sole match is the fortieth contact and its row is
        // not built yet, the "no match" text must still stay away.
        any = any || shown;
    }
    status_->set_text(any ? std::string() : noContactsText(query_));
    vondi::setLabelTextStyle(*status_, theme_.textTheme.bodyMedium, theme_.colorScheme.onSurfaceVariant);
    status_->set_visible(!any);
}

void AddContractorView::togglePick(const std::string& id, bool picked) {
    if (picked) {
        // The set answers whether the id is new, so a repeated signal for the same state leaves
        // picked_ and its order alone.
        if (pickedSet_.insert(id).second) picked_.push_back(id);
    } else if (pickedSet_.erase(id)) {
        std::erase(picked_, id);
    }
    updateSubmit();
}

void AddContractorView::updateSubmit() {
    // During a submit the button holds the progress indicator. Setting a label would replace it,
    // and the button could become sensitive again.
    if (submitting_) return;
    // Two ticked contacts and the name "Ana" give "Add 3"; a name made of blanks adds nothing.
    const int count = contractorSelectionCount(picked_.size(), manualName_->get_text().raw());
    submit_->set_label("Add " + std::to_string(count));
    submit_->set_sensitive(count >= 1);
}

// Sends the selection and closes the dialog with the outcome, whether the batch was answered or
// threw. The count is taken first because failedBatchOutcome needs it if there is no reply to
// count.
engine::Future<void> AddContractorView::submit() {
    const int count = contractorSelectionCount(picked_.size(), manualName_->get_text().raw());
    if (submitting_ || count < 1) co_return;
    // Set before the first wait, so a second click or an attempt to dismiss the dialog already
    // finds it true.
    submitting_ = true;
    cancel_->set_sensitive(false);
    submit_->set_sensitive(false);
    // The label gives way to a small progress indicator until the dialog closes.
    auto* progress = Gtk::manage(new Gtk::Spinner());
    progress->set_name("add-contractor-submitting");
    progress->set_size_request(16, 16);
    submit_->remove();
    submit_->add(*progress);
    progress->show();
    progress->start();

    // The boxes and picks are read into the batch before the wait, so what is sent is the
    // selection as it stood at the click.
    ContractorsBatch batch{.assessmentId = assessmentId_,
                           .quoteRequestId = quoteRequestId_,
                           .contractors = contractorBatchEntries(picked_, manualName_->get_text().raw(),
                                                                 manualEmail_->get_text().raw()),
                           .sendEmail = sendEmail_->get_active()};
    AddContractorOutcome outcome;
    try {
        // This task ends with the dialog: a dialog gone meanwhile never gets past the wait.
        const auto results = co_await engine::outlivingTheCaller(
            engine::onContainerScope(containerRef(), &addContractorsBatchToQuoteRequest, std::move(batch)));
        outcome = classifyBatchResults(results);
    } catch (...) {
        outcome = failedBatchOutcome(count, vondi::errorText(std::current_exception()));
    }
    if (close_) close_(outcome);
}

}  // namespace

engine::Future<std::optional<AddContractorOutcome>> AddContractorDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                              std::string assessmentId,
                                                                              std::string quoteRequestId) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    AddContractorView* view = nullptr;
    {
        // Lives just for this block, so it covers the construction of the view and is gone before
        // the overlay opens.
        const vondi::AppThemeForNewWidgets inTheme(theme);
        view = Gtk::manage(new AddContractorView(std::move(ref), theme, std::move(assessmentId),
                                                 std::move(quoteRequestId)));
    }
    engine::Completer<std::optional<AddContractorOutcome>> completer;
    // Refused while the batch runs: its reply decides how the dialog closes.
    auto close = quote_dialogs::openGuardedEntry(
        context, *view, "add-contractor-overlay", [view] { return !view->submitting(); },
        [completer]() mutable {
            if (!completer.isCompleted()) completer.complete(std::nullopt);
        });
    // No close function means the overlay did not take the view. The view is disposed of and the
    // caller gets none, the same answer as for "Cancel".
    if (!close) {
        engine::ui::destroyOnIdle(*view);
        return engine::makeReadyFuture(std::optional<AddContractorOutcome>());
    }
    view->setClose([completer, close](std::optional<AddContractorOutcome> outcome) mutable {
        if (completer.isCompleted()) return;
        // The result is completed before closing. The overlay's own callback completes with none
        // if nothing has been set, so the reverse order could lose the outcome.
        completer.complete(std::move(outcome));
        close();
    });
    view->show_all();
    return completer.future();
}

engine::Future<void> showAddContractorFlow(Gtk::Widget& context, engine::Ref ref, std::string assessmentId,
                                           std::string quoteRequestId) {
    // context is looked at only while it is known to be alive.
    auto gone = std::make_shared<bool>(false);
    const engine::Subscription watch = engine::ui::onWidgetDestroy(context, [gone] { *gone = true; });
    // gone is tested first, so a destroyed context is never touched. The test is repeated after
    // each wait, since the widget can vanish or lose its parent during one.
    const auto shown = [&] { return !*gone && context.get_parent() != nullptr; };
    const std::optional<AddContractorOutcome> outcome =
        co_await AddContractorDialog::show(context, std::move(ref), std::move(assessmentId), std::move(quoteRequestId));
    if (!outcome || !shown()) co_return;
    const OutcomeToast toast = addOutcomeToast(*outcome);
    switch (toast.level) {
        case OutcomeToastLevel::success:
            BuildContextExtensions::showSuccessToast(context, toast.text);
            break;
        case OutcomeToastLevel::warning:
            BuildContextExtensions::showWarningToast(context, toast.text);
            break;
        case OutcomeToastLevel::error:
            BuildContextExtensions::showErrorToast(context, toast.text);
            break;
    }
    // Invitations are looked at after the main toast, because a contractor can be added although
    // the e-mail to them failed. The second toast appears only if handleSendFromSetupError did not
    // deal with the error.
    if (outcome->emailFailedCount == 0 || !shown()) co_return;
    const bool handled =
        co_await handleSendFromSetupError(context, outcome->firstEmailErrorCode, outcome->firstEmailError);
    if (handled || !shown()) co_return;
    BuildContextExtensions::showWarningToast(context, invitationNotSentText(outcome->firstEmailError));
}

}  // namespace quillory
