/*
 * Shows the optional details of a new site visit and hands them to onStart as one request. The
 * constructor builds the panels, then onMount() subscribes to the session, the voice recorder, the
 * property list and the briefing capture. Their callbacks store what changed in members such as
 * busy_ and recording_ and call renderControls(), which derives the sensitivity, labels and status
 * from them. Property rows are rebuilt separately in fillPropertyField(), with chosenPropertyId_
 * carrying the choice across rebuilds. Both start buttons end in startWith(), which reads the
 * widgets and members at that moment.
 */
#include "app/screens/inspections/start/start_view.h"

#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/start/new_property_sheet.h"
#include "app/screens/inspections/start/start_briefing_capture.h"
#include "app/screens/inspections/start/start_rules.h"
#include "app/screens/properties/components/form_field.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/properties_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/state/async_value.h"
#include "vondi_common/models/property.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <vector>

namespace quillory {

namespace {

// The briefing field's height: three lines at first, eight before it scrolls.
constexpr int kBriefingLine = 20;
constexpr int kBriefingPadding = 16;

// Wraps the C widget and marks it managed, so the container it is packed into owns it.
Gtk::Widget* startIcon(const std::string& name, int size = 18) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

Gtk::Label* startLabel(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    return label;
}

Gtk::Label* wrappedLabel(const std::string& text, const char* name) {
    Gtk::Label* label = startLabel(text, name);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // Keeps the natural width tiny so that the label wraps at whatever width its parent gives it,
    // rather than stretching the view to fit one long line.
    label->set_max_width_chars(1);
    return label;
}

// A button with an icon before a one-line label cut with an ellipsis.
Gtk::Button* iconButton(const char* name, const std::string& icon, const std::string& text, Gtk::Label** labelOut = nullptr,
                        Gtk::Box** iconSlotOut = nullptr) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_halign(Gtk::ALIGN_CENTER);
    // The icon gets a box of its own so that a caller holding iconSlotOut can swap it later
    // without touching the label or the button. Both out pointers are optional and borrow widgets
    // owned by the button.
    auto* slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    slot->pack_start(*startIcon(icon), false, false);
    row->pack_start(*slot, false, false);
    Gtk::Label* label = startLabel(text, (std::string(name) + "_label").c_str());
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*label, false, true);
    button->add(*row);
    if (labelOut) *labelOut = label;
    if (iconSlotOut) *iconSlotOut = slot;
    return button;
}

// value is what goes into the request's list of people; label and icon are only for display.
struct ChipChoice {
    const char* value;
    const char* label;
    const char* icon;
};

constexpr ChipChoice kChips[] = {
    {kStartPersonInsured, "Insured", "person_outline"},
    {kStartPersonTenant, "Tenant", "key"},
    {kStartPersonOther, "Someone else", "group"},
};

// The panel draws its fill inside its border: its header and content keep the padding instead.
InspectionPanel* startPanel(const char* name, const char* icon, const char* title) {
    auto* panel = Gtk::make_managed<InspectionPanel>(InspectionPanelOptions{.icon = icon, .title = title});
    panel->set_name(name);
    panel->set_border_width(0);
    for (Gtk::Widget* child : panel->get_children()) {
        child->set_margin_start(16);
        child->set_margin_end(16);
    }
    // The first and last child may be the same widget, which then gets both margins; a panel
    // without children gets none.
    std::vector<Gtk::Widget*> children = panel->get_children();
    if (!children.empty()) {
        children.front()->set_margin_top(14);
        children.back()->set_margin_bottom(16);
    }
    return panel;
}

// An unknown value gives an empty label, not a null pointer.
const char* chipLabel(const std::string& value) {
    for (const ChipChoice& choice : kChips) {
        if (value == choice.value) return choice.label;
    }
    return "";
}

}  // namespace

// standalone_ reads the member inputs_, not the parameter, which has been moved from by then. This
// needs inputs_ to be declared before standalone_, as members are initialised in declaration
// order.
StartView::StartView(engine::Ref ref, StartViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 16), inputs_(std::move(inputs)),
      standalone_(!inputs_.target.assessment) {
    set_name("start_view");
    set_border_width(16);

    auto* heading = wrappedLabel("Set up the site visit", "start_heading");
    vondi::setOwnStylesheet(*heading, "start-heading", "label { font-size: 1.4em; font-weight: 600; }");
    pack_start(*heading, false, false);
    auto* lead = wrappedLabel("Everything here is optional. A briefing lets us suggest the sections to walk through.",
                              "start_lead");
    vondi::applyThemeRole(GTK_WIDGET(lead->gobj()), vondi::ThemeRole::onSurfaceVariant);
    pack_start(*lead, false, false);

    // For a visit that belongs to an assessment this panel is not built, so the title, property
    // and new-property pointers stay null. That is why renderControls() and startWith() test them
    // before use.
    if (standalone_) pack_start(*buildWhere(), false, false);
    pack_start(*buildWho(), false, false);
    pack_start(*buildBriefing(), false, false);
    pack_start(*buildFooter(), false, false);
}

StartView::~StartView() = default;

Gtk::Widget* StartView::buildWhere() {
    InspectionPanel* panel = startPanel("start_where", "home_work", "Where");
    FormField title = makeFormField(
        {.name = "start_title", .label = "Title (optional)", .hint = "e.g. 12 Harbour St water damage"}, {});
    title_ = title.entry;
    title_->set_activates_default(false);
    panel->content().pack_start(*title.column, false, false);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // Starts empty; showProperties() fills it with a progress bar, an error or the drop-down, and
    // replaces the contents each time.
    propertySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    propertySlot_->set_name("start_property_slot");
    propertySlot_->set_valign(Gtk::ALIGN_END);
    row->pack_start(*propertySlot_, true, true);
    newProperty_ = Gtk::make_managed<Gtk::Button>();
    newProperty_->set_name("start_new_property");
    newProperty_->set_tooltip_text("New property");
    newProperty_->add(*startIcon("add_home", 20));
    newProperty_->set_valign(Gtk::ALIGN_END);
    newProperty_->signal_clicked().connect([this] {
        if (!busy_) spawn(newProperty());
    });
    row->pack_start(*newProperty_, false, false);
    panel->content().pack_start(*row, false, false);
    return panel;
}

Gtk::Widget* StartView::buildWho() {
    InspectionPanel* panel = startPanel("start_who", "groups", "Who's here?");
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_homogeneous(false);
    flow->set_column_spacing(8);
    flow->set_row_spacing(8);
    flow->set_max_children_per_line(8);
    for (const ChipChoice& choice : kChips) {
        Chip chip{.value = choice.value, .icon = choice.icon};
        chip.button = Gtk::make_managed<Gtk::ToggleButton>();
        chip.button->set_name(std::string("start_person_") + choice.value);
        chip.button->get_style_context()->add_class("inspection-chip");
        auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
        // Otherwise the keyboard would stop at the flow box's wrapper as well as at the button
        // inside it.
        child->set_can_focus(false);
        child->add(*chip.button);
        flow->add(*child);
        chips_.push_back(std::move(chip));
    }
    // A second pass, run once chips_ has its final size: push_back() may move the elements, so
    // references taken during the first pass could dangle. The handler captures the value for the
    // same reason and looks the chip up again.
    for (Chip& chip : chips_) {
        renderChip(chip);
        const std::string value = chip.value;
        chip.button->signal_toggled().connect([this, value] {
            // set_active() in renderChip() emits this signal too when it changes the state;
            // without the check, drawing a chip would toggle the person again.
            if (filling_) return;
            people_ = togglePerson(people_, value);
            for (Chip& each : chips_) {
                if (each.value == value) renderChip(each);
            }
        });
    }
    panel->content().pack_start(*flow, false, false);
    return panel;
}

// Makes one chip match people_, which is the source of truth; the button's own active state merely
// follows it.
void StartView::renderChip(Chip& chip) {
    const bool chosen = std::find(people_.begin(), people_.end(), chip.value) != people_.end();
    // A button holds a single child, so the old row has to go before the new one is added.
    // Deleting the widget also takes it out of the button.
    if (Gtk::Widget* old = chip.button->get_child()) delete old;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    // The icon shows only while not chosen; a chosen chip reads by its fill.
    if (!chosen) row->pack_start(*startIcon(chip.icon), false, false);
    row->pack_start(*startLabel(chipLabel(chip.value), (chip.button->get_name() + "_label").c_str()), false, false);
    chip.button->add(*row);
    // New widgets start hidden, and the button may already be on screen when the chip is redrawn.
    row->show_all();
    filling_ = true;
    chip.button->set_active(chosen);
    filling_ = false;
}

Gtk::Widget* StartView::buildBriefing() {
    InspectionPanel* panel = startPanel("start_briefing_panel", "description", "Briefing");
    auto* label = startLabel("Briefing (optional)", "start_briefing_label");
    vondi::setOwnStylesheet(*label, "start-field-label", "label { font-weight: 500; }");
    panel->content().pack_start(*label, false, false);

    briefing_ = Gtk::make_managed<Gtk::TextView>();
    briefing_->set_name("start_briefing");
    briefing_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    briefing_->set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    briefing_->set_left_margin(8);
    briefing_->set_right_margin(8);
    briefing_->set_top_margin(8);
    briefing_->set_bottom_margin(8);
    // GTK 3's text view has no placeholder: the hint shows in the field's tooltip and above it.
    briefing_->set_tooltip_text("What's the claim and what are you seeing? Type it, or record it below.");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("start_briefing_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    // Three lines give 3 * 20 + 16 = 76 pixels at least, and eight lines give 8 * 20 + 16 = 176 at
    // most; between them the field grows with its text because the natural height is propagated.
    scroller->set_min_content_height(3 * kBriefingLine + kBriefingPadding);
    scroller->set_max_content_height(8 * kBriefingLine + kBriefingPadding);
    scroller->set_propagate_natural_height(true);
    scroller->add(*briefing_);
    auto* hint = wrappedLabel("What's the claim and what are you seeing? Type it, or record it below.", "start_briefing_hint");
    vondi::applyThemeRole(GTK_WIDGET(hint->gobj()), vondi::ThemeRole::onSurfaceVariant);
    vondi::setOwnStylesheet(*hint, "start-hint", "label { font-size: 0.9em; }");
    panel->content().pack_start(*hint, false, false);
    panel->content().pack_start(*scroller, false, false);

    // The label and icon slot are kept because renderControls() switches both between "record" and
    // "stop".
    mic_ = iconButton("start_briefing_mic", "mic", "Record briefing", &micLabel_, &micIconSlot_);
    mic_->set_hexpand(true);
    mic_->signal_clicked().connect([this] {
        // The view also works without a capture; the button is then insensitive and a click does
        // nothing.
        if (!busy_ && inputs_.capture) inputs_.capture->toggleBriefing();
    });
    panel->content().pack_start(*mic_, false, false);

    discard_ = Gtk::make_managed<Gtk::Button>("Discard failed briefing");
    discard_->set_name("start_briefing_discard");
    discard_->set_relief(Gtk::RELIEF_NONE);
    discard_->set_halign(Gtk::ALIGN_START);
    // Visibility belongs to renderControls() alone, so a show_all() on the view must not reveal
    // the button. The status line below follows the same rule.
    discard_->set_no_show_all(true);
    discard_->signal_clicked().connect([this] {
        if (!busy_ && inputs_.capture) inputs_.capture->discardFailedClip();
    });
    panel->content().pack_start(*discard_, false, false);

    status_ = wrappedLabel("", "start_briefing_status");
    status_->set_no_show_all(true);
    vondi::applyThemeRole(GTK_WIDGET(status_->gobj()), vondi::ThemeRole::onSurfaceVariant);
    panel->content().pack_start(*status_, false, false);
    return panel;
}

Gtk::Widget* StartView::buildFooter() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("start_footer");
    row->set_homogeneous(true);
    capture_ = iconButton("start_capture", "bolt", "Start and capture");
    suggestions_ = iconButton("start_suggestions", "auto_awesome", "Start with suggestions");
    suggestions_->get_style_context()->add_class("suggested-action");
    // The two buttons differ only in the captureNow flag that ends up in the request.
    capture_->signal_clicked().connect([this] { startWith(true); });
    suggestions_->signal_clicked().connect([this] { startWith(false); });
    row->pack_start(*capture_, true, true);
    row->pack_start(*suggestions_, true, true);
    return row;
}

// Callbacks with fireImmediately may run inside these calls and reach renderControls(), so every
// widget it touches has to exist already, which the constructor ensures.
void StartView::onMount() {
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) {
        // The session can change in ways that do not matter here; only a flip of busy leads to a
        // redraw.
        if (session.busy == busy_) return;
        busy_ = session.busy;
        renderControls();
    }, {.fireImmediately = true});
    listen(voiceRecordingProvider, [this](const VoiceRecordingState& voice) {
        const bool recording = voice.status == VoiceRecordingStatus::recording;
        // The seconds are compared as well because the mic label counts them while recording.
        if (recording == recording_ && voice.durationSec == recordedSeconds_) return;
        recording_ = recording;
        recordedSeconds_ = voice.durationSec;
        renderControls();
    }, {.fireImmediately = true});
    if (standalone_) {
        listen(propertiesProvider, [this](const engine::AsyncValue<std::vector<vondi::PropertyPtr>>& properties) {
            showProperties(properties);
        }, {.fireImmediately = true});
    }
    if (inputs_.capture) {
        captureChanges_ = inputs_.capture->addListener([this] { onCaptureChanged(); });
        // Picks up a transcript or status that the capture already had before this view began to
        // listen.
        onCaptureChanged();
    }
    // The callbacks above return early when the first value equals the member's initial one, for
    // example busy being false, so the first drawing cannot be left to them.
    renderControls();
}

void StartView::showProperties(const engine::AsyncValue<std::vector<vondi::PropertyPtr>>& properties) {
    // As the holder's value reads: an error wins unless a reload still shows the last list.
    if (properties.hasError() && !(properties.isLoading() && properties.hasValue())) {
        // get_children() returns a separate vector, so deleting the widgets while looping is fine.
        // The drop-down dies with them, hence the null pointer that renderControls() and choose()
        // test for.
        for (Gtk::Widget* child : propertySlot_->get_children()) delete child;
        propertyField_ = nullptr;
        auto* label = wrappedLabel("Could not load properties: " + vondi::withoutExceptionPrefix(vondi::errorText(properties.error())), "start_properties_error");
        // Beside the button the text asks for its whole width, not one character's, so the row's height follows its lines.
        label->set_max_width_chars(-1);
        vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::error);
        propertySlot_->pack_start(*label, false, false);
        propertySlot_->show_all();
    } else if (properties.hasValue()) {
        // Kept so that choose() can build the drop-down again without waiting for the provider.
        properties_ = properties.value();
        fillPropertyField();
    } else {
        for (Gtk::Widget* child : propertySlot_->get_children()) delete child;
        propertyField_ = nullptr;
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("start_properties_loading");
        bar->pulse();
        propertySlot_->pack_start(*bar, false, false);
        propertySlot_->show_all();
    }
}

// Rebuilds the drop-down from properties_. propertyIds_ runs parallel to its rows, with row 0
// standing for no property: a list of A, null and B gives the ids none, A, B, so B is row 2. Rows
// and ids must be added together or the choice would shift.
void StartView::fillPropertyField() {
    for (Gtk::Widget* child : propertySlot_->get_children()) delete child;
    auto* caption = startLabel("Property (optional)", "start_property_label");
    vondi::setOwnStylesheet(*caption, "start-field-label", "label { font-weight: 500; }");
    propertySlot_->pack_start(*caption, false, false);
    propertyField_ = Gtk::make_managed<Gtk::ComboBoxText>();
    propertyField_->set_name("inspection-property");
    propertyField_->set_hexpand(true);
    propertyIds_.clear();
    propertyField_->append("No property");
    propertyIds_.push_back(std::nullopt);
    // When the chosen id is not in the list, the field shows "No property" but chosenPropertyId_
    // is kept, so a later list that contains the id selects it again.
    int active = 0;
    for (const vondi::PropertyPtr& property : properties_) {
        if (!property) continue;
        propertyField_->append(startPropertyItemText(*property));
        propertyIds_.push_back(property->id);
        if (chosenPropertyId_ && property->id == *chosenPropertyId_) active = int(propertyIds_.size()) - 1;
    }
    // One line each, cut with an ellipsis.
    for (Gtk::CellRenderer* cell : propertyField_->get_cells()) {
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
            text->property_ellipsize() = Pango::ELLIPSIZE_END;
            text->property_single_paragraph_mode() = true;
        }
    }
    filling_ = true;
    propertyField_->set_active(active);
    filling_ = false;
    // Connected after the initial set_active(), so showing the stored choice is not reported as a
    // new one.
    propertyField_->signal_changed().connect([this] {
        if (filling_ || !propertyField_) return;
        const int index = propertyField_->get_active_row_number();
        // The row number is -1 when nothing is active; the choice then stays as it was.
        if (index < 0 || index >= int(propertyIds_.size())) return;
        chosenPropertyId_ = propertyIds_[std::size_t(index)];
    });
    // A list can arrive in the middle of a start, and the new widget would otherwise be sensitive
    // until the next renderControls().
    propertyField_->set_sensitive(!busy_);
    propertySlot_->pack_start(*propertyField_, false, false);
    propertySlot_->show_all();
}

// While the list is loading or has failed there is no field; the id is then only remembered, and
// the next fillPropertyField() starts at it.
void StartView::choose(std::optional<std::string> propertyId) {
    chosenPropertyId_ = std::move(propertyId);
    // A new choice from outside builds the field again, starting at it.
    if (propertyField_) fillPropertyField();
}

// Closing the sheet without a property gives none and leaves the earlier choice alone.
engine::Future<void> StartView::newProperty() {
    std::optional<std::string> id = co_await showNewPropertySheet(*this, ref());
    // Only reached while the view is shown.
    if (id) choose(std::move(id));
}

void StartView::onCaptureChanged() {
    // Callers must make sure that a capture exists; onMount() calls and subscribes this method
    // only when there is one.
    const StartBriefingCapture& capture = *inputs_.capture;
    auto buffer = briefing_->get_buffer();
    // Works on the text as it is now, so typing done while the transcript was under way is kept
    // and the transcript goes below it. As lastTranscript_ remembers what was written, a
    // transcript the user deletes does not return with the next notification.
    if (auto filled = briefingWithTranscript(buffer->get_text(), capture.briefingTranscript(), lastTranscript_)) {
        buffer->set_text(*filled);
    }
    renderControls();
}

// Sets each control from the current members and the capture, not from what changed, so it can be
// called at any time and any number of times.
void StartView::renderControls() {
    const StartBriefingCapture* capture = inputs_.capture.get();
    const bool waiting = capture && capture->briefingWaiting();
    if (title_) title_->set_sensitive(!busy_);
    if (propertyField_) propertyField_->set_sensitive(!busy_);
    if (newProperty_) newProperty_->set_sensitive(!busy_);
    for (Chip& chip : chips_) chip.button->set_sensitive(!busy_);

    micLabel_->set_text(briefingMicLabel(recording_, recordedSeconds_));
    // The icon is replaced on each call, and the new one needs show() because the slot is already
    // visible.
    for (Gtk::Widget* child : micIconSlot_->get_children()) delete child;
    Gtk::Widget* icon = startIcon(recording_ ? "stop" : "mic");
    micIconSlot_->pack_start(*icon, false, false);
    icon->show();
    // Stays sensitive while recording, since the same button stops the clip.
    mic_->set_sensitive(!busy_ && capture);

    // A failed clip alone is not enough: the clip in hand has to be the briefing, or the button
    // would offer to discard some other recording.
    const bool failed = capture && capture->hasFailedClip() && capture->briefing();
    discard_->set_visible(failed);
    discard_->set_sensitive(!busy_);

    const std::optional<std::string> line =
        capture ? briefingStatusLine({.waiting = waiting, .transcribing = capture->transcribing(),
                                      .message = capture->briefingMessage(),
                                      .recordingId = capture->briefingRecordingId()})
                : std::nullopt;
    status_->set_text(line.value_or(""));
    status_->set_visible(line.has_value());

    // The same three conditions guard startWith(). A running or undelivered briefing blocks both
    // buttons, as the request could not yet carry its recording.
    const bool canStart = !busy_ && !recording_ && !waiting;
    capture_->set_sensitive(canStart);
    suggestions_->set_sensitive(canStart);
}

void StartView::startWith(bool captureNow) {
    // Checked afresh because the buttons show the state of the last renderControls(), while the
    // capture is asked directly here.
    if (busy_ || recording_ || (inputs_.capture && inputs_.capture->briefingWaiting())) return;
    // Without the "Where" panel there is no title field, so an empty title is passed;
    // startRequest() leaves it out for such a visit anyway.
    StartFields fields{.title = title_ ? std::string(title_->get_text()) : std::string(),
                       .propertyId = chosenPropertyId_,
                       .briefing = briefing_->get_buffer()->get_text(),
                       .peoplePresent = people_};
    const std::optional<std::string> recordingId =
        inputs_.capture ? inputs_.capture->briefingRecordingId() : std::nullopt;
    // The view does not mark itself busy here; busy_ changes only when the session reports it.
    if (inputs_.onStart) inputs_.onStart(startRequest(fields, standalone_, recordingId, captureNow));
}

}  // namespace quillory
