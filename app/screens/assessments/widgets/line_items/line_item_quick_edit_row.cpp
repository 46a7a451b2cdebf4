/*
 * Edits a line item's quantity in place and shows its name, unit, rate and total around the field,
 * as one row when wide or two lines when narrow. The same leaf widgets serve both layouts: an
 * allocation that crosses the width limit queues an idle turn, which rebuilds the containers and
 * moves the leaves over. Host data arrives through the constructor or an update and flows into the
 * labels, whose refresh ends by settling what is visible. Typed text flows the other way, through
 * one commit coroutine started by activation, focus loss or the retry button. The saving and
 * rearranging flags keep these paths apart: one stops a second save, the other stops a layout move
 * from counting as leaving the field.
 */
#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_row.h"

#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// A widget of a fixed width when one is set, else of its own width.
template <typename Base>
class FixedWidth : public Base {
public:
    template <typename... A>
    explicit FixedWidth(A&&... args) : Base(std::forward<A>(args)...) {}
    // The width is only reported when GTK asks for it, so a change has to queue a resize to take
    // effect; an unchanged width costs no new layout.
    void setFixedWidth(int width) {
        if (width == width_) return;
        width_ = width;
        this->queue_resize();
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        if (width_ > 0) {
            // Minimum and natural are set equal, so the label's text cannot change the width it
            // asks for.
            minimum = natural = width_;
            return;
        }
        Base::get_preferred_width_vfunc(minimum, natural);
    }

private:
    // 0 leaves the size to the base widget.
    int width_ = 0;
};

}  // namespace

// In the one-row layout the unit, rate and total take fixed widths, so these columns stay equally
// wide from row to row whatever they hold. Text longer than its column ends in an ellipsis.
class LineItemQuickEditRow::FixedLabel : public FixedWidth<Gtk::Label> {
public:
    explicit FixedLabel(const char* name) {
        set_name(name);
        set_single_line_mode(true);
        set_ellipsize(Pango::ELLIPSIZE_END);
    }
};

namespace {

// Shown or hidden, with the flow box's slot when it sits in one.
void setShown(Gtk::Widget& widget, bool shown) {
    widget.set_visible(shown);
    // A flow box wraps each part in a slot of its own. Hiding just the part would leave an empty
    // slot that still takes its place and spacing. In a plain box the cast gives null and the
    // widget alone is switched.
    if (auto* slot = dynamic_cast<Gtk::FlowBoxChild*>(widget.get_parent())) slot->set_visible(shown);
}

// The wrapping second line. A flow box hands its spare width out among its
// parts and asks for no more than its widest part; this one asks for all its
// parts side by side, so placed at the start it packs them 8 px apart and
// wraps only when the row is narrower than that.
class QuickEditSecondLine : public Gtk::FlowBox {
protected:
    // Raises only the natural width and leaves the flow box's minimum alone, so the line can still
    // shrink and wrap. Three visible parts of 84, 40 and 60 px ask for 184 + 2 * 8 = 200 px.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::FlowBox::get_preferred_width_vfunc(minimum, natural);
        int sum = 0;
        int shown = 0;
        for (const Gtk::Widget* slot : get_children()) {
            // Hidden parts add neither width nor a gap, in step with the slots that setShown
            // hides.
            if (!slot->get_visible()) continue;
            int slotMinimum = 0;
            int slotNatural = 0;
            slot->get_preferred_width(slotMinimum, slotNatural);
            sum += slotNatural;
            ++shown;
        }
        // There is one gap fewer than there are parts; with none or one shown there is no gap to
        // add.
        if (shown > 1) sum += (shown - 1) * int(get_column_spacing());
        natural = std::max({natural, minimum, sum});
    }
};

}  // namespace

LineItemQuickEditRow::LineItemQuickEditRow(engine::Ref ref, LineItemQuickEditRowInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), lastValue_(inputs_.quantity) {
    set_name("quick_edit_row");
    nameBox_ = Gtk::manage(new Gtk::EventBox());
    nameBox_->set_name("quick_edit_name");
    // It paints nothing of its own: an input window takes the clicks.
    nameBox_->set_visible_window(false);
    nameBox_->set_hexpand(true);
    nameBox_->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    nameBox_->signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1 || !inputs_.onOpen) return false;
        // The callback runs from a copy because it may lead the host to update this row, which
        // replaces inputs_ and would destroy the function while it is still running.
        auto open = inputs_.onOpen;
        open();
        return true;
    });
    name_ = Gtk::manage(new Gtk::Label());
    name_->set_name("quick_edit_name_label");
    name_->set_halign(Gtk::ALIGN_FILL);
    name_->set_xalign(0);
    name_->set_line_wrap(true);
    name_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    name_->set_lines(2);
    name_->set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps a long name from asking for a wide row: the natural width stays tiny and the label
    // fills whatever width the layout gives it.
    name_->set_max_width_chars(1);
    nameBox_->add(*name_);

    field_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    field_->set_name("quick_edit_field");
    field_->set_valign(Gtk::ALIGN_CENTER);
    caption_ = Gtk::manage(new Gtk::Label());
    caption_->set_halign(Gtk::ALIGN_START);
    caption_->set_name("quick_edit_caption");
    entry_ = Gtk::manage(new Gtk::Entry());
    entry_->set_name("quick_edit_quantity");
    // 84 px at least, and no wider: its natural width stays below that.
    entry_->set_width_chars(1);
    entry_->set_max_width_chars(1);
    entry_->set_size_request(84, -1);
    vondi::setSharedStylesheet(*entry_, "quillory-quick-edit-entry", "* { min-width: 0; min-height: 28px; border-radius: 4px; }");
    entry_->set_alignment(1.0);
    // This is a hint for input methods and filters no keystrokes, so commit still has to judge the
    // text.
    entry_->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    entry_->set_text(quickEditQuantityText(inputs_.quantity));
    field_->pack_start(*caption_, false, false);
    field_->pack_start(*entry_, false, false);

    unit_ = Gtk::manage(new FixedLabel("quick_edit_unit"));
    rate_ = Gtk::manage(new FixedLabel("quick_edit_rate"));
    total_ = Gtk::manage(new FixedLabel("quick_edit_total"));
    for (FixedLabel* number : {rate_, total_}) number->set_xalign(1.0);
    unit_->set_xalign(0);
    trailing_ = inputs_.trailing;

    entry_->signal_activate().connect([this] { spawn(commit()); });
    // Leaving the field commits what it holds: focus moving within the
    // window, or the window losing it.
    entry_->property_is_focus().signal_changed().connect([this] {
        // The property changes on gaining focus too, and only the loss commits. Nothing is started
        // while arrange moves the field or once the row's scopes have ended.
        if (!entry_->is_focus() && !rearranging_ && !scopes().ended()) spawn(commit());
    });
    entry_->signal_focus_out_event().connect([this](GdkEventFocus*) {
        if (!rearranging_ && !scopes().ended()) spawn(commit());
        // Returning false lets the entry's own focus-out handling run as well.
        return false;
    });

    // Each leaf is shown first and then shut off from show_all, since the flag would also make its
    // own show_all do nothing. From here a show_all on the row cannot reveal a part that
    // applyVisibility has hidden.
    for (Gtk::Widget* leaf : std::vector<Gtk::Widget*>{nameBox_, field_, unit_, rate_, total_, trailing_}) {
        if (leaf) leaf->show_all();
        if (leaf) leaf->set_no_show_all(true);
    }
    if (inputs_.readOnly) makeReadOnlyValue();
    // With a width hint the first layout can already be the right one. Without a hint the row
    // starts in two lines, and the first allocation switches it if it is wide enough.
    oneRow_ = inputs_.widthHint && *inputs_.widthHint >= oneRowWidth;
    arrange();
    applyTexts();
}

// The parts most rows never show are made when first needed.
void LineItemQuickEditRow::makeReadOnlyValue() {
    readOnlyValue_ = Gtk::manage(new Gtk::Label());
    readOnlyValue_->set_name("quick_edit_value");
    readOnlyValue_->show();
    readOnlyValue_->set_no_show_all(true);
}

// Makes the spinner and the retry button together at the first save, then rearranges so that both
// get a place in the current layout. saving_ is already set by then, so the visibility pass that
// ends arrange sees the right state.
void LineItemQuickEditRow::makeSaveParts() {
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("quick_edit_spinner");
    spinner_->set_size_request(14, 14);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    retry_ = Gtk::manage(new Gtk::Button("Retry"));
    retry_->set_name("quick_edit_retry");
    retry_->set_relief(Gtk::RELIEF_NONE);
    retry_->set_valign(Gtk::ALIGN_CENTER);
    retry_->signal_clicked().connect([this] { spawn(commit()); });
    for (Gtk::Widget* leaf : std::vector<Gtk::Widget*>{spinner_, retry_}) {
        leaf->show_all();
        leaf->set_no_show_all(true);
    }
    arrange();
}

// The label goes inside field_, which moves between layouts as a whole, so unlike the save parts
// it needs no new arrangement.
void LineItemQuickEditRow::makeErrorLabel() {
    errorLabel_ = Gtk::manage(new Gtk::Label());
    errorLabel_->set_name("quick_edit_error");
    errorLabel_->set_halign(Gtk::ALIGN_FILL);
    errorLabel_->set_xalign(0);
    errorLabel_->set_line_wrap(true);
    errorLabel_->set_lines(2);
    errorLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    errorLabel_->set_max_width_chars(1);
    field_->pack_start(*errorLabel_, false, false);
}

LineItemQuickEditRow::~LineItemQuickEditRow() = default;

void LineItemQuickEditRow::onMount() {
    // An editable row keeps the assessment's controller alive while it is shown.
    if (!inputs_.readOnly) listen(tenderAssessmentControllerProvider(inputs_.assessmentId), [](const auto&) {});
    applyTexts();
}

// Takes new inputs from the host without disturbing an edit in progress. A null trailing widget
// means keep the present one. The layout is rebuilt only when a part was added or replaced;
// otherwise refreshing the texts is enough.
void LineItemQuickEditRow::update(LineItemQuickEditRowInputs next) {
    const bool newQuantity = next.quantity != inputs_.quantity;
    Gtk::Widget* oldTrailing = trailing_;
    const bool newTrailing = next.trailing && next.trailing != oldTrailing;
    if (!next.trailing) next.trailing = oldTrailing;
    inputs_ = std::move(next);
    const bool newReadOnly = inputs_.readOnly && !readOnlyValue_;
    if (newReadOnly) makeReadOnlyValue();
    if (newQuantity) {
        const std::string text = entry_->get_text();
        // A changed host quantity is not simply written into the field: focus, a running save, an
        // error and the typed text are all weighed first. When it is adopted, lastValue_ and the
        // text change together, so the next commit compares against what the field was given.
        if (quickEditAdoptsHostQuantity({entry_->is_focus(), saving_, error_.has_value(), text, lastValue_})) {
            lastValue_ = inputs_.quantity;
            entry_->set_text(quickEditQuantityText(inputs_.quantity));
        }
    }
    if (newTrailing) {
        trailing_ = inputs_.trailing;
        trailing_->show_all();
        trailing_->set_no_show_all(true);
        if (oldTrailing) engine::ui::destroyOnIdle(*oldTrailing);
    }
    if (newTrailing || newReadOnly) arrange();
    applyTexts();
}

// Checks the typed text and, if there is something to send, saves it. Several signals can start
// this for one edit, so a call during a save returns at once.
engine::Future<void> LineItemQuickEditRow::commit() {
    if (inputs_.readOnly || saving_) co_return;
    const QuickEditCommit decision = quickEditCommit(entry_->get_text().raw(), inputs_.isGroup, lastValue_);
    // Applied even when nothing is sent: it shows a new validation message or clears an old one,
    // including the failed-save message before a retry.
    setError(decision.error);
    if (!decision.send) co_return;
    const double number = *decision.send;
    // Set before the wait begins, so a commit started meanwhile meets the guard at the top.
    setSaving(true);
    // The save belongs to the controller, which sees it through; this wait
    // ends with the row, so a row gone mid-save touches nothing.
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    // The failure is kept beyond the catch so that success and failure both pass through the one
    // setSaving(false) below.
    std::exception_ptr failure;
    try {
        co_await controller->updateLineItem(inputs_.lineItemId, vondi::Json::object({{"quantity", number}}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning("LineItemQuickEditRow: quantity save failed: " + vondi::errorText(failure));
        setError(std::string(kQuickEditNotSaved));
    } else {
        // Only a successful save moves the baseline; after a failure the next commit is still
        // judged against the earlier value.
        lastValue_ = number;
    }
    setSaving(false);
    if (!failure && inputs_.onSaved) {
        // Runs from a copy, and last, because the host may update the row in response and replace
        // inputs_. No member is touched after the call.
        auto saved = inputs_.onSaved;
        saved(number);
    }
}

void LineItemQuickEditRow::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    applyTexts();
}

void LineItemQuickEditRow::setSaving(bool saving) {
    saving_ = saving;
    // Locks the text during the save, so the user cannot type past the number being sent.
    entry_->set_editable(!saving);
    if (saving && !spinner_) makeSaveParts();
    if (saving) {
        spinner_->start();
    } else if (spinner_) {
        spinner_->stop();
    }
    applyVisibility();
}

// Writes the labels from the inputs, the theme and the current layout, then settles visibility,
// because which parts show depends on the same state. It can be called again at any time and makes
// the error label on first need.
void LineItemQuickEditRow::applyTexts() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& colors = theme.colorScheme;
    const auto& text = theme.textTheme;
    const LabelLook muted{.style = &text.bodySmall, .color = colors.onSurfaceVariant};
    setLabelLook(*name_, inputs_.name,
                 {.style = &text.bodyMedium,
                  .color = inputs_.onOpen ? std::optional<vondi::Argb>(colors.primary) : std::nullopt});
    const std::string unit = QsFormat::displayUnit(inputs_.unit);
    if (readOnlyValue_) {
        setLabelLook(*readOnlyValue_, quickEditQuantityText(inputs_.quantity) + " " + unit, {.style = &text.bodyMedium});
    }
    setLabelLook(*unit_, unit, muted);
    setLabelLook(*caption_, "Quantity",
                 {.style = &text.labelSmall, .color = colors.onSurfaceVariant});
    if (error_ && !errorLabel_) makeErrorLabel();
    if (errorLabel_) setLabelLook(*errorLabel_, error_.value_or(""), {.style = &text.bodySmall, .color = colors.error});
    // One row keeps its columns, so a missing figure becomes "-". In two lines a missing figure is
    // hidden instead, and the rate, which has no column to explain it, carries its name: "12.50"
    // in one row reads "Rate 12.50" here.
    if (oneRow_) {
        setLabelLook(*rate_, inputs_.rateText.value_or("-"), muted);
        setLabelLook(*total_, inputs_.totalText.value_or("-"), {.style = &text.bodyMedium});
    } else {
        setLabelLook(*rate_, inputs_.rateText ? "Rate " + *inputs_.rateText : "", muted);
        setLabelLook(*total_, inputs_.totalText.value_or(""), {.style = &text.bodyMedium});
    }
    applyVisibility();
}

// The one place that decides which parts show, from readOnly, saving_, error_ and oneRow_. Parts
// made on demand may still be null and are skipped.
void LineItemQuickEditRow::applyVisibility() {
    const bool editable = !inputs_.readOnly;
    setShown(*nameBox_, true);
    setShown(*field_, editable);
    if (readOnlyValue_) setShown(*readOnlyValue_, !editable);
    // A read-only row has the unit in its value label already, so the separate one would repeat
    // it.
    setShown(*unit_, editable);
    if (errorLabel_) errorLabel_->set_visible(error_.has_value());
    if (spinner_) setShown(*spinner_, saving_ && !oneRow_);
    // Retry is offered for a failed save only, not for a validation message, which calls for
    // different text. Such a failure follows setSaving(true), so the button exists by then.
    if (retry_) setShown(*retry_, error_ == kQuickEditNotSaved);
    setShown(*rate_, oneRow_ || inputs_.rateText.has_value());
    setShown(*total_, oneRow_ || inputs_.totalText.has_value());
    if (trailing_) setShown(*trailing_, true);
}

void LineItemQuickEditRow::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const bool wide = allocation.get_width() >= oneRowWidth;
    // One queued turn is enough however many allocations come before it runs.
    if (wide == oneRow_ || arrangePending_) return;
    // Not while GTK is allocating: the next idle turn moves the parts.
    arrangePending_ = true;
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &LineItemQuickEditRow::arrangeForWidth));
}

void LineItemQuickEditRow::arrangeForWidth() {
    arrangePending_ = false;
    // The width is read afresh because it may have crossed the limit again since the turn was
    // queued; if it has, nothing moves.
    const bool wide = get_allocated_width() >= oneRowWidth;
    if (wide == oneRow_) return;
    oneRow_ = wide;
    arrange();
    applyTexts();
}

// Rebuilds the containers for the current oneRow_ and moves the existing leaves into them, so the
// typed text and widget state survive. The order matters: note the focus, detach the leaves,
// delete the old layout, pack the new one, then restore the focus.
void LineItemQuickEditRow::arrange() {
    ++arrangements_;
    std::vector<Gtk::Widget*> leaves;
    for (Gtk::Widget* leaf : std::initializer_list<Gtk::Widget*>{nameBox_, field_, readOnlyValue_, unit_, rate_, total_,
                                                              spinner_, retry_, trailing_}) {
        if (leaf) leaves.push_back(leaf);
    }
    // Moving the field drops its focus, but the user is still typing there:
    // no commit, and the focus and cursor come back once it has moved.
    const bool editing = entry_->is_focus();
    const int cursor = entry_->get_position();
    // Set before the first removal, as detaching the field fires the focus handlers that would
    // otherwise commit half-typed text.
    rearranging_ = true;
    // Taken out of the old layout, held while they move.
    for (Gtk::Widget* leaf : leaves) {
        // The leaves are managed, so the container's reference may be the only one; without this
        // extra one, removal would destroy them.
        leaf->reference();
        if (Gtk::Container* parent = leaf->get_parent()) parent->remove(*leaf);
    }
    // Must come after the leaves are out, since deleting a container also destroys the managed
    // children still in it. The emptied flow box slots go with it.
    if (layout_) delete layout_;
    // Fixed columns belong to the one-row layout; 0 gives each label its own width back in two
    // lines.
    unit_->setFixedWidth(oneRow_ ? 36 : 0);
    rate_->setFixedWidth(oneRow_ ? 72 : 0);
    total_->setFixedWidth(oneRow_ ? 72 : 0);
    if (oneRow_) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("quick_edit_one_row");
        for (Gtk::Widget* leaf : std::vector<Gtk::Widget*>{nameBox_, field_, readOnlyValue_, unit_, rate_, total_,
                                                          trailing_, retry_}) {
            // Only the name expands and fills, so it takes the spare width and pushes the other
            // parts to the end of the row.
            if (leaf) row->pack_start(*leaf, leaf == nameBox_, leaf == nameBox_);
        }
        // The one-row layout shows no progress while saving.
        if (spinner_) row->pack_start(*spinner_, false, false);
        for (Gtk::Widget* leaf : std::vector<Gtk::Widget*>{readOnlyValue_, unit_, rate_, total_}) {
            if (leaf) leaf->set_valign(Gtk::ALIGN_CENTER);
        }
        layout_ = row;
    } else {
        auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        lines->set_name("quick_edit_two_lines");
        auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        first->pack_start(*nameBox_, true, true);
        if (trailing_) first->pack_start(*trailing_, false, false);
        auto* second = Gtk::manage(new QuickEditSecondLine());
        second->set_name("quick_edit_second_line");
        second->set_selection_mode(Gtk::SELECTION_NONE);
        second->set_homogeneous(false);
        second->set_column_spacing(8);
        second->set_row_spacing(8);
        // At most seven parts are added below, so this limit never forces a wrap; only a lack of
        // width does.
        second->set_max_children_per_line(8);
        // Each part at its own width, 8 px apart: no share of the spare width, no slot padding.
        second->set_halign(Gtk::ALIGN_START);
        for (Gtk::Widget* leaf :
             std::vector<Gtk::Widget*>{field_, readOnlyValue_, unit_, spinner_, retry_, rate_, total_}) {
            if (!leaf) continue;
            second->add(*leaf);
            // Adding a leaf wraps it in a new slot, which is then its parent. The slot gets the
            // same shield from show_all as the leaf.
            if (auto* slot = dynamic_cast<Gtk::FlowBoxChild*>(leaf->get_parent())) {
                slot->set_no_show_all(true);
                vondi::setSharedStylesheet(*slot, "quillory-quick-edit-slot", "* { padding: 0; }");
            }
        }
        lines->pack_start(*first, false, false);
        lines->pack_start(*second, false, false);
        layout_ = lines;
    }
    pack_start(*layout_, false, false);
    layout_->show();
    // In one row these children are the leaves themselves, so hidden ones are shown here too,
    // until applyVisibility at the end hides them again.
    for (Gtk::Widget* child : dynamic_cast<Gtk::Container*>(layout_)->get_children()) child->show();
    // The new containers hold their own references by now, so the temporary ones can go.
    for (Gtk::Widget* leaf : leaves) leaf->unreference();
    if (editing) {
        // A plain grab_focus would select the whole text, and the user's next key would replace
        // it. This happens while rearranging_ is still set, so the returning focus starts no
        // commit.
        entry_->grab_focus_without_selecting();
        entry_->set_position(cursor);
    }
    rearranging_ = false;
    // The flow box's slots are new and know nothing of which leaves are hidden, so visibility is
    // applied again after each rebuild.
    applyVisibility();
}

}  // namespace quillory
