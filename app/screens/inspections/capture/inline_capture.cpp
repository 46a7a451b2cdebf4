/*
 * Builds the composer's GTK widgets around a shared draft and keeps the two in step in both
 * directions. Typed text goes from a field's changed signal into the draft, whose listener then
 * brings captions, hint, preview and buttons up to date from the draft alone. A text set on the
 * draft from elsewhere takes the same listener and is written back into its field. The syncing_
 * flag marks writes made by the composer itself, so they are not taken for typing or a click. Save
 * and Discard only call the host's callbacks; storing and closing are left to the host.
 */
#include "app/screens/inspections/capture/inline_capture.h"

#include "app/screens/inspections/capture/capture_draft.h"
#include "app/screens/inspections/capture/parsed_reading.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <optional>

namespace quillory {

namespace {

using vondi::EntryKind;

constexpr int kComposerLines = 4;

// Kinds without a case of their own, such as note and photo, share the "Observation" caption.
const char* composerFieldCaption(EntryKind kind) {
    switch (kind) {
        case EntryKind::choice: return "Answer";
        case EntryKind::reading: return "Reading";
        case EntryKind::dimension: return "Measurement";
        default: return "Observation";
    }
}

// An empty hint is meaningful: refresh then keeps the hint label hidden whatever the field holds.
const char* composerHint(EntryKind kind) {
    switch (kind) {
        case EntryKind::reading: return "e.g. 18 %WME dry 12";
        case EntryKind::dimension: return "e.g. 3.2 m";
        case EntryKind::note: return "e.g. Water stain on ceiling above the window";
        case EntryKind::choice: return "e.g. Tile roof";
        default: return "";
    }
}

struct ComposerSegment {
    EntryKind kind;
    const char* name;
    const char* label;
};

// The order here is the order of the buttons. Photo has no segment, so a draft of that kind shows
// the row with no button pressed.
constexpr ComposerSegment kComposerSegments[] = {
    {EntryKind::note, "inline_capture_kind_note", "Note"},
    {EntryKind::reading, "inline_capture_kind_reading", "Reading"},
    {EntryKind::dimension, "inline_capture_kind_dimension", "Measure"},
    {EntryKind::choice, "inline_capture_kind_choice", "Answer"},
};

}  // namespace

// The three steps depend on their order: build fills the fields from the draft before any handler
// is connected, so that filling is not written back; bind needs the widgets; refresh then sets
// what depends on the kind. The draft must not be null, as all three dereference it.
InlineCapture::InlineCapture(engine::Ref ref, InlineCaptureInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("inline_capture");
    build();
    bind();
    refresh();
}

// Defined here because the header only forward-declares DocThemeFollow, and the unique_ptr needs
// the complete type to delete it.
InlineCapture::~InlineCapture() = default;

// Widgets whose visibility depends on the draft are marked no-show-all, so a show_all from a
// parent cannot reveal what refresh has hidden.
void InlineCapture::build() {
    auto* panel = Gtk::make_managed<InspectionPanel>();
    // The host spaces the composer among its cards; on a narrow window every pixel is the field's.
    panel->set_border_width(0);
    pack_start(*panel, false, false);
    Gtk::Box& content = panel->content();
    content.set_spacing(10);
    // The panel draws its fill inside its border: the composer keeps its own inner padding.
    content.property_margin() = 14;
    const CaptureDraft& draft = *inputs_.draft;

    // The label is read once; a later change of it would not show. Without one, title_ stays null,
    // which restyle checks for.
    if (draft.label && !draft.label->empty()) {
        title_ = Gtk::make_managed<Gtk::Label>(*draft.label);
        title_->set_name("inline_capture_title");
        title_->set_xalign(0);
        title_->set_line_wrap(true);
        content.pack_start(*title_, false, false);
    }

    segments_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    segments_->get_style_context()->add_class("linked");
    segments_->set_halign(Gtk::ALIGN_START);
    for (const auto& segment : kComposerSegments) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(segment.label);
        button->set_name(segment.name);
        button->set_no_show_all(true);
        // Four kinds fit a 360-pixel window.
        vondi::setSharedStylesheet(*button, "inline_capture_kind", "button { padding-left: 10px; padding-right: 10px; }");
        const int kind = static_cast<int>(static_cast<EntryKind::Value>(segment.kind));
        // Clicking the button that is already pressed releases it and also lands here: with Note
        // active, chooseKind sets note again and refresh presses the button back in, so the row
        // behaves like radio buttons. The guard skips the toggles refresh causes itself.
        button->signal_toggled().connect([this, kind] {
            if (!syncing_) chooseKind(kind);
        });
        segments_->pack_start(*button, false, false);
        segmentButtons_.push_back({kind, button});
    }
    content.pack_start(*segments_, false, false);

    auto* field = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    textCaption_ = Gtk::make_managed<Gtk::Label>();
    textCaption_->set_name("inline_capture_text_caption");
    textCaption_->set_xalign(0);
    captions_.push_back(textCaption_);
    field->pack_start(*textCaption_, false, false);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    textScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    // External: the text wraps to the width it is given rather than asking for its longest line.
    textScroll_->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
    textScroll_->set_shadow_type(Gtk::SHADOW_IN);
    // The frame of a field in either brightness, as the entries below it have.
    vondi::setSharedStylesheet(*textScroll_, "inline_capture_text_frame",
                               "scrolledwindow { border: 1px solid alpha(currentColor, 0.3); border-radius: 4px; }");
    // Lets the scroller ask for the text's own height, between the minimum and maximum set below;
    // without it the field would stay at its minimum.
    textScroll_->set_propagate_natural_height(true);
    text_ = Gtk::make_managed<Gtk::TextView>();
    text_->set_name("inline_capture_text");
    text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab moves the focus to the next field instead of typing a tab character.
    text_->set_accepts_tab(false);
    text_->set_left_margin(8);
    text_->set_right_margin(8);
    text_->set_top_margin(6);
    text_->set_bottom_margin(6);
    text_->get_buffer()->set_text(draft.text.value());
    // One to four lines: the field grows with the text, then scrolls.
    {
        auto metrics = text_->get_pango_context()->get_metrics(text_->get_pango_context()->get_font_description());
        // Pango measures in units of 1/1024 pixel, hence the division. The 12 added below is the
        // text view's top and bottom margin, 6 each. With a line of 17 pixels the field is at
        // least 17 + 12 = 29 and at most 17 * 4 + 12 = 80 pixels high.
        const int line = (metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
        textScroll_->set_min_content_height(line + 12);
        textScroll_->set_max_content_height(line * kComposerLines + 12);
    }
    textScroll_->add(*text_);
    // The caption names the field for screen readers too.
    textCaption_->set_mnemonic_widget(*text_);
    overlay->add(*textScroll_);
    hint_ = Gtk::make_managed<Gtk::Label>();
    hint_->set_name("inline_capture_hint");
    hint_->set_halign(Gtk::ALIGN_FILL);
    hint_->set_xalign(0);
    hint_->set_valign(Gtk::ALIGN_START);
    // The text view's left margin of 8 plus the 1-pixel frame; the top margin is likewise 6 + 1 =
    // 7. This puts the hint where the first typed character will appear.
    hint_->set_margin_start(9);
    hint_->set_margin_top(7);
    hint_->get_style_context()->add_class("dim-label");
    hint_->set_no_show_all(true);
    hint_->set_ellipsize(Pango::ELLIPSIZE_END);
    hint_->set_margin_end(9);
    overlay->add_overlay(*hint_);
    // Clicks on the hint reach the text view below it, so tapping the hint places the cursor.
    overlay->set_overlay_pass_through(*hint_, true);
    field->pack_start(*overlay, false, false);
    content.pack_start(*field, false, false);

    preview_ = Gtk::make_managed<Gtk::Label>();
    preview_->set_name("inline_capture_preview");
    preview_->set_xalign(0);
    preview_->set_line_wrap(true);
    preview_->set_no_show_all(true);
    content.pack_start(*preview_, false, false);

    fieldsRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    fieldsRow_->set_name("inline_capture_fields");
    fieldsRow_->set_no_show_all(true);
    value_ = addNumberField(*fieldsRow_, "inline_capture_value", "Value", true);
    unit_ = addNumberField(*fieldsRow_, "inline_capture_unit", "Unit", false);
    reference_ = addNumberField(*fieldsRow_, "inline_capture_reference", "Dry reference", true);
    value_.entry->set_text(draft.value.value());
    unit_.entry->set_text(draft.unit.value());
    reference_.entry->set_text(draft.reference.value());
    content.pack_start(*fieldsRow_, false, false);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    fieldsToggle_ = Gtk::make_managed<Gtk::Button>();
    fieldsToggle_->set_name("inline_capture_fields_toggle");
    fieldsToggle_->set_relief(Gtk::RELIEF_NONE);
    fieldsToggle_->set_no_show_all(true);
    // The flag is a plain field that tells no listener, so refresh has to be called by hand.
    // Hiding the fields leaves their texts in the draft.
    fieldsToggle_->signal_clicked().connect([this] {
        inputs_.draft->separateFields = !inputs_.draft->separateFields;
        refresh();
    });
    actions->pack_start(*fieldsToggle_, false, false);
    save_ = Gtk::make_managed<Gtk::Button>("Save");
    save_->set_name("inline_capture_save");
    save_->get_style_context()->add_class("suggested-action");
    // The draft is asked again at the click, independently of the button's sensitivity. A missing
    // callback makes the click do nothing.
    save_->signal_clicked().connect([this] {
        if (!inputs_.draft->canKeep()) return;
        // A copy: keeping may close this composer.
        auto keep = inputs_.keep;
        if (keep) keep();
    });
    // The first widget packed at the end sits outermost: Save is at the right edge, with Discard
    // to its left.
    actions->pack_end(*save_, false, false);
    discard_ = Gtk::make_managed<Gtk::Button>(inputs_.editing ? "Cancel" : "Discard");
    discard_->set_name("inline_capture_discard");
    discard_->signal_clicked().connect([this] {
        // Copied for the same reason as keep: the call may destroy this composer and, with it,
        // inputs_.
        auto discard = inputs_.discard;
        if (discard) discard();
    });
    actions->pack_end(*discard_, false, false);
    for (auto* button : {fieldsToggle_, discard_, save_}) {
        vondi::setSharedStylesheet(*button, "inline_capture_action", "button { padding-left: 12px; padding-right: 12px; }");
    }
    content.pack_start(*actions, false, false);

    // Made after the widgets, since restyle dereferences the hint and the preview without a check.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
}

// Builds one captioned entry and adds its caption to captions_, so that restyle reaches it.
// signedDecimal only suggests a numeric on-screen keyboard; it rejects no characters, and the text
// goes to the draft as typed.
InlineCapture::NumberField InlineCapture::addNumberField(Gtk::Box& row, const char* name, const char* caption,
                                                        bool signedDecimal) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* label = Gtk::make_managed<Gtk::Label>(caption);
    label->set_xalign(0);
    captions_.push_back(label);
    column->pack_start(*label, false, false);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name(name);
    entry->set_width_chars(6);
    if (signedDecimal) entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    label->set_mnemonic_widget(*entry);
    column->pack_start(*entry, false, false);
    // The order matters: once the no-show-all flag is set, show_all on the column does nothing.
    // The label and entry must be shown here, because refresh later toggles only the column and
    // the row around it.
    column->show_all();
    column->set_no_show_all(true);
    row.pack_start(*column, true, true);
    return {column, entry};
}

// After typing, the draft's listener finds the field already equal and only refreshes. After a
// change from outside, it writes the field with syncing_ set, so the changed handler does not send
// the text back.
void InlineCapture::bind() {
    CaptureDraft& draft = *inputs_.draft;
    // The buffer is looked up, not captured: a handler of its own holding it would keep it alive.
    text_->get_buffer()->signal_changed().connect([this] {
        if (!syncing_) inputs_.draft->text.setValue(text_->get_buffer()->get_text());
    });
    draftListeners_.push_back(draft.text.addListener([this] {
        const std::string& value = inputs_.draft->text.value();
        auto buffer = text_->get_buffer();
        // Skipping equal text matters while typing: set_text replaces the whole content and would
        // lose the cursor's place. It also signals a change for the deletion before the insertion,
        // which without syncing_ would put an empty text into the draft.
        if (buffer->get_text() != value) {
            syncing_ = true;
            buffer->set_text(value);
            syncing_ = false;
        }
        refresh();
    }));
    // The handlers keep a reference to one of the draft's own notifiers. It stays valid because
    // inputs_ holds the draft for the composer's lifetime and nothing here replaces it.
    auto bindEntry = [this](Gtk::Entry* entry, engine::ValueNotifier<std::string>& text) {
        entry->signal_changed().connect([this, entry, &text] {
            if (!syncing_) text.setValue(entry->get_text());
        });
        draftListeners_.push_back(text.addListener([this, entry, &text] {
            if (entry->get_text() != text.value()) {
                syncing_ = true;
                entry->set_text(text.value());
                syncing_ = false;
            }
            refresh();
        }));
    };
    bindEntry(value_.entry, draft.value);
    bindEntry(unit_.entry, draft.unit);
    bindEntry(reference_.entry, draft.reference);
}

// The free text takes the focus whatever the kind, so typing can start at once.
void InlineCapture::onMount() { text_->grab_focus(); }

// Undoes the cast to int made for the segments. The kind has no notifier, so the widgets are
// refreshed directly; texts already typed are kept.
void InlineCapture::chooseKind(int kind) {
    inputs_.draft->kind = EntryKind(static_cast<EntryKind::Value>(kind));
    refresh();
}

// Derives the whole visible state from the draft and changes nothing in it, so it may run after
// any change and any number of times.
void InlineCapture::refresh() {
    const CaptureDraft& draft = *inputs_.draft;
    const EntryKind kind = draft.kind;
    const bool readingLike = draft.isReadingLike();

    syncing_ = true;
    for (const auto& segment : segmentButtons_) {
        // Answer is offered only while the draft is an answer: a note, reading or measurement
        // shows three buttons, and switching an answer to Note hides the fourth.
        const bool answer = segment.kind == static_cast<int>(EntryKind::Value::choice);
        segment.button->set_visible(!answer || kind == EntryKind::choice);
        segment.button->set_active(segment.kind == static_cast<int>(static_cast<EntryKind::Value>(kind)));
    }
    syncing_ = false;

    textCaption_->set_text(composerFieldCaption(kind));
    const std::string hint = composerHint(kind);
    hint_->set_text(hint);
    // Stands in for a placeholder, which a GTK 3 text view does not have: it goes at the first
    // character and returns when the field is emptied.
    hint_->set_visible(!hint.empty() && draft.text.value().empty());

    // One reading per refresh: it is what the preview and Save both follow.
    std::optional<ParsedReading> parsed;
    if (readingLike) parsed = draft.parsed();
    // A unit or reference without a number does not count as a value, so there is then no preview
    // and Save stays off.
    const bool hasValue = parsed && parsed->value;
    if (hasValue) {
        // A dry reference belongs to readings alone; for a measurement it is left out of the
        // preview, and its column is hidden below.
        const auto reference = kind == EntryKind::reading ? parsed->referenceValue : std::nullopt;
        preview_->set_text("Saves as " + ParsedReading::format(parsed->value, parsed->unit, reference));
    }
    preview_->set_visible(hasValue);

    fieldsRow_->set_visible(readingLike && draft.separateFields);
    reference_.column->set_visible(kind == EntryKind::reading);
    fieldsToggle_->set_visible(readingLike);
    fieldsToggle_->set_label(draft.separateFields ? "Hide fields" : "Separate fields");
    // Reading kinds reuse the parse made above, so Save is enabled exactly when the preview shows;
    // other kinds ask the draft.
    save_->set_sensitive(readingLike ? hasValue : draft.canKeep());
}

void InlineCapture::restyle(const vondi::AppThemeData& theme) {
    const auto& s = theme.colorScheme;
    if (title_) vondi::setLabelTextStyle(*title_, theme.textTheme.titleSmall, s.onSurface);
    // Covers the caption of the free text as well as those of the three number fields.
    for (auto* caption : captions_) vondi::setLabelTextStyle(*caption, theme.textTheme.labelMedium, s.onSurfaceVariant);
    vondi::setLabelTextStyle(*hint_, theme.textTheme.bodyMedium, s.onSurfaceVariant);
    vondi::setLabelTextStyle(*preview_, theme.textTheme.bodySmall, s.primary);
}

}  // namespace quillory
