// The section view's content: the card that hides a sensitive room's notes,
// one card per observation, the captures waiting on this device and the empty panel.
#include "app/screens/inspections/capture/parsed_reading.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/sections/section_view.h"

#include "app/screens/inspections/entries/entry_card.h"
#include "app/screens/inspections/sections/section_view_parts.h"
#include "app/screens/inspections/sections/section_view_rules.h"
#include "app/screens/inspections/uploads/section_waiting_captures.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

using vondi::RecordEntry;

// Builds the cards that fill the section's body from the record, entries and theme that relist has
// already set, so none of these builders may run before it. Each returns a managed widget that
// fill packs into the row's holder. The hidden card and the waiting captures both depend on which
// sensitive section has been shown: a tap on the card stores that section's id, and the next
// relist works out both again.
Gtk::Widget* SectionView::buildHidden() {
    const vondi::AppThemeData& theme = *theme_;
    const auto& s = theme.colorScheme;
    // The whole card sits inside one button, so a tap anywhere on it shows the notes.
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("section-view-hidden");
    button->set_relief(Gtk::RELIEF_NONE);
    auto* card = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->set_border_width(12);
    card->setLook({.fill = s.surfaceContainerLow, .radius = vondi::AppShape::lg});
    card->pack_start(*Gtk::make_managed<InspectionBadge>("visibility_off", InspectionTone::neutral), false, false);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->set_valign(Gtk::ALIGN_CENTER);
    text->pack_start(*sectionLabel(hiddenNotesTitle(entries_.size()), "section-view-hidden-title", theme,
                                   theme.textTheme.titleSmall),
                     false, false);
    Gtk::Label* subtitle = sectionLabel("Tap to show", "section-view-hidden-subtitle", theme, theme.textTheme.bodySmall);
    vondi::setLabelTextStyle(*subtitle, theme.textTheme.bodySmall, s.onSurfaceVariant);
    text->pack_start(*subtitle, false, false);
    card->pack_start(*text, true, true);
    button->add(*card);
    button->signal_clicked().connect([this] {
        // Remembers the section by id rather than as a plain flag, so showing one sensitive
        // section says nothing about another. Without a section id there is nothing to remember.
        if (inputs_.sectionId) shownSensitiveId_ = inputs_.sectionId;
        // The clicked button belongs to the row that is about to go, so the relist waits until its
        // handler has returned.
        relistSoon();
    });
    button->set_margin_top(6);
    button->set_margin_bottom(6);
    return button;
}

// Used both when a card is built and when setCaptureActions updates one in place, so the two ways
// cannot hand the card different inputs.
EntryCardInputs SectionView::entryCardInputs(const RecordEntry& entry, bool last) const {
    return EntryCardInputs{
        .target = inputs_.target, .entry = entry, .captureActions = inputs_.captureActions, .last = last};
}

// One observation's card: what it is, what it holds, its status and its actions.
Gtk::Widget* SectionView::buildEntry(const RecordEntry& entry, bool last) {
    auto* card = Gtk::make_managed<EntryCard>(ref(), entryCardInputs(entry, last));
    card->set_margin_top(4);
    // The last card gets 8 below it instead of 4. This is set only here, so the row's signature
    // includes whether the entry is last and the card is made again when that changes.
    card->set_margin_bottom(last ? 8 : 4);
    return card;
}

// Whether it is compact is fixed when the widget is made, so the row's signature carries it and a
// change makes a new widget. A new record needs no rebuild, since update hands it over.
Gtk::Widget* SectionView::buildWaiting() {
    const vondi::RecordSection* section = sectionViewSection(*record_, inputs_.sectionId);
    return Gtk::make_managed<SectionWaitingCaptures>(
        ref(), SectionWaitingCapturesInputs{.target = inputs_.target, .record = *record_,
                                            .sectionId = inputs_.sectionId.value_or(""),
                                            .compact = sectionContentHidden(*record_, section, shownSensitiveId_)});
}

// Only the closing hint depends on the view: with a section it says where captures land, without
// one it asks for a section first. The row's signature therefore holds just that choice.
Gtk::Widget* SectionView::buildEmpty() {
    const vondi::AppThemeData& theme = *theme_;
    auto* panel = Gtk::make_managed<InspectionPanel>();
    panel->set_name("section-view-empty");
    panel->set_margin_top(12);
    Gtk::Box& box = panel->content();
    auto* badge = Gtk::make_managed<InspectionBadge>("mic", InspectionTone::primary, 64);
    badge->set_halign(Gtk::ALIGN_CENTER);
    box.pack_start(*badge, false, false);
    // Captures the box and theme by reference, which is fine because it is only called before this
    // method returns.
    auto centred = [&](const std::string& text, const char* name, const vondi::TextStyle& style) {
        Gtk::Label* label = sectionLabel(text, name, theme, style);
        // Justification centres wrapped lines against each other; the alignment below centres the
        // text as a whole within the label's width.
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_xalign(0.5);
        box.pack_start(*label, false, false);
    };
    centred("Nothing captured here yet", "section-view-empty-title", theme.textTheme.titleMedium);
    centred("Tap Talk and describe what you see, for example \"Stain on the ceiling above the window, 18 percent WME, "
            "dry 12\". Tap again to stop.",
            "section-view-empty-text", theme.textTheme.bodyMedium);
    centred(inputs_.sectionId ? "Everything you capture now lands here."
                              : "Add a section, such as Kitchen, from the list first, so each capture lands in its room.",
            "section-view-empty-hint", theme.textTheme.bodyMedium);
    return panel;
}

}  // namespace quillory
