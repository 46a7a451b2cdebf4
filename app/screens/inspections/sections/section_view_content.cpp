// The section view's content: the card that hides a sensitive room's notes,
// one card per observation, the captures waiting on this device and the empty panel.
#include "app/screens/inspections/capture/parsed_reading.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/sections/section_view.h"
#include "app/screens/inspections/sections/section_view_parts.h"
#include "app/screens/inspections/sections/section_view_rules.h"
#include "app/screens/inspections/uploads/section_waiting_captures.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

using vondi::RecordEntry;

namespace {

std::string statusChip(const RecordEntry& entry) {
    if (!entry.status) return "";
    switch (*entry.status) {
        case vondi::EntryStatus::open: return "To do";
        case vondi::EntryStatus::notDone: return "Not done: " + entry.notDoneReason.value_or("");
        case vondi::EntryStatus::dismissed: return "Dismissed";
        case vondi::EntryStatus::done: return "";
    }
    return "";
}

std::string entryTitle(const RecordEntry& entry) {
    if (entry.label && !entry.label->empty()) return *entry.label;
    if (!entry.audio.empty() || entry.audioPending) return "Voice observation";
    return entry.kind ? entryKindWord(*entry.kind) : "Observation";
}

}  // namespace

Gtk::Widget* SectionView::buildHidden() {
    const vondi::AppThemeData& theme = *theme_;
    const auto& s = theme.colorScheme;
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
        if (inputs_.sectionId) shownSensitiveId_ = inputs_.sectionId;
        relistSoon();
    });
    button->set_margin_top(6);
    button->set_margin_bottom(6);
    return button;
}

void SectionView::styleEntryCard(vondi::DocBox& card, const std::string& entryId) const {
    const auto& s = theme_->colorScheme;
    const bool recordingInto = inputs_.captureActions.recording && inputs_.captureActions.recordingEntryId == entryId;
    card.setLook({.fill = recordingInto ? s.errorContainer : s.surfaceContainerLow, .radius = vondi::AppShape::lg});
}

// One observation's card: what it is, what it holds and its status.
Gtk::Widget* SectionView::buildEntry(const RecordEntry& entry, bool last) {
    const vondi::AppThemeData& theme = *theme_;
    const auto& s = theme.colorScheme;
    auto* card = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->set_name("section-view-entry");
    card->set_border_width(12);
    styleEntryCard(*card, entry.id);
    const bool voice = !entry.audio.empty() || entry.audioPending;
    const char* icon = voice ? "mic" : entry.kind ? entryKindIcon(*entry.kind) : "notes";
    const InspectionTone tone = entry.status == vondi::EntryStatus::open ? InspectionTone::tertiary
                                : (entry.status == vondi::EntryStatus::done || !entry.status) ? InspectionTone::primary
                                                                                               : InspectionTone::neutral;
    card->pack_start(*Gtk::make_managed<InspectionBadge>(icon, tone), false, false);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    top->pack_start(*sectionLabel(entryTitle(entry), "section-view-entry-title", theme, theme.textTheme.titleSmall, true),
                    true, true);
    const std::string chip = statusChip(entry);
    if (!chip.empty()) {
        auto* pill = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 0);
        pill->set_border_width(3);
        pill->setLook({.fill = s.tertiaryContainer, .radius = vondi::AppShape::sm});
        Gtk::Label* word = sectionLabel(chip, "section-view-entry-chip", theme, theme.textTheme.labelSmall, true);
        vondi::setLabelTextStyle(*word, theme.textTheme.labelSmall, s.onTertiaryContainer);
        pill->pack_start(*word, false, false);
        pill->set_valign(Gtk::ALIGN_CENTER);
        top->pack_end(*pill, false, false);
    }
    body->pack_start(*top, false, false);
    auto detail = [&](const std::string& text, const char* name) {
        Gtk::Label* label = sectionLabel(text, name, theme, theme.textTheme.bodyMedium);
        vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, s.onSurfaceVariant);
        body->pack_start(*label, false, false);
    };
    if (entry.text && !entry.text->empty()) detail(*entry.text, "section-view-entry-text");
    if (entry.value) detail(ParsedReading::format(entry.value, entry.unit, entry.referenceValue), "section-view-entry-reading");
    if (entry.choice && !entry.choice->empty()) detail(*entry.choice, "section-view-entry-choice");
    std::string media;
    if (!entry.images.empty()) media = std::to_string(entry.images.size()) + (entry.images.size() == 1 ? " photo" : " photos");
    if (!entry.audio.empty()) {
        if (!media.empty()) media += " · ";
        media += std::to_string(entry.audio.size()) + (entry.audio.size() == 1 ? " voice clip" : " voice clips");
    }
    if (!media.empty()) detail(media, "section-view-entry-media");
    card->pack_start(*body, true, true);
    card->set_margin_top(4);
    card->set_margin_bottom(last ? 8 : 4);
    return card;
}

Gtk::Widget* SectionView::buildWaiting() {
    const vondi::RecordSection* section = sectionViewSection(*record_, inputs_.sectionId);
    return Gtk::make_managed<SectionWaitingCaptures>(
        ref(), SectionWaitingCapturesInputs{.target = inputs_.target, .record = *record_,
                                            .sectionId = inputs_.sectionId.value_or(""),
                                            .compact = sectionContentHidden(*record_, section, shownSensitiveId_)});
}

Gtk::Widget* SectionView::buildEmpty() {
    const vondi::AppThemeData& theme = *theme_;
    auto* panel = Gtk::make_managed<InspectionPanel>();
    panel->set_name("section-view-empty");
    panel->set_margin_top(12);
    Gtk::Box& box = panel->content();
    auto* badge = Gtk::make_managed<InspectionBadge>("mic", InspectionTone::primary, 64);
    badge->set_halign(Gtk::ALIGN_CENTER);
    box.pack_start(*badge, false, false);
    auto centred = [&](const std::string& text, const char* name, const vondi::TextStyle& style) {
        Gtk::Label* label = sectionLabel(text, name, theme, style);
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
