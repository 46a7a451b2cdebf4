/*
 * Draws one section's share of a record's waiting uploads as a tappable card and rebuilds it when
 * that share changes. Mounting starts listening to the record's uploads, which are kept whole in
 * all_; render() filters them by the current record and section, so new uploads and a new record
 * take the same path. shown_ holds the rows last drawn and lets render() skip needless rebuilds,
 * which is why a theme change has to clear it first.
 */
#include "app/screens/inspections/uploads/section_waiting_captures.h"

#include "app/screens/inspections/uploads/inspection_uploads_sheet.h"
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"
#include "app/screens/inspections/uploads/upload_photo_preview.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr int kPreviewSide = 96;
// Also sets the text limit below: 220 - 36 leaves 184, and 184 / 9 gives 20 characters after
// integer division.
constexpr int kChipWidth = 220;
// About 9 px a character of the label style, as measured: 220 less 18 (icon), 6 (gap) and 12 (padding).
constexpr int kChipTextChars = (kChipWidth - 18 - 6 - 12) / 9;

// Serves every row that has no photo to draw, including a photo without a path, which gets the
// "notes" glyph. The chip is managed, so the container it is added to owns it.
Gtk::Widget* captureChip(const QueuedUpload& row, const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    auto* chip = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 6);
    chip->set_name("section-waiting-chip-" + row.id);
    // Keeps the chip at its own height when a taller photo preview shares its line.
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->setLook({.fill = scheme.surfaceContainerHighest, .radius = vondi::AppShape::sm});
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(row.kind == QueuedUploadKind::recording ? "mic" : "notes", 18)));
    vondi::setDocInk(*glyph, scheme.onSurfaceVariant);
    // The painted box pads nothing itself: its content keeps the margins.
    glyph->set_margin_start(8);
    glyph->set_margin_top(6);
    glyph->set_margin_bottom(6);
    chip->pack_start(*glyph, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(previewChipText(row));
    label->set_name("section-waiting-chip-text");
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // The chip is cut at kChipWidth: the text gets what the icon, gap and padding leave.
    label->set_max_width_chars(kChipTextChars);
    label->set_margin_end(8);
    vondi::setLabelTextStyle(*label, theme.textTheme.labelMedium, scheme.onSurface);
    chip->pack_start(*label, true, true);
    return chip;
}

}  // namespace

SectionWaitingCaptures::SectionWaitingCaptures(engine::Ref ref, SectionWaitingCapturesInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("section_waiting_captures");
    // Shown and empty while nothing waits: the view mounts when realized.
    show();
}

// Defined here because the header only forward-declares DocThemeFollow, and destroying the
// unique_ptr needs the complete type.
SectionWaitingCaptures::~SectionWaitingCaptures() = default;

void SectionWaitingCaptures::onMount() {
    // Restyled with the theme of wherever it is shown, and when that theme changes.
    if (!follow_) {
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) {
            // The rows are the same after a theme change, so without this reset render() would
            // return early and leave the old colours, which are set only while the card is built.
            shown_.reset();
        render();
        });
    }
    if (!inputs_.record.id.empty() || inputs_.target.record) {
        // The id is settled at mount: the record's own, or the target's while the record has none.
        // With neither, nothing is listened to and all_ stays empty.
        const std::string recordId = inputs_.record.id.empty() ? *inputs_.target.record : inputs_.record.id;
        listen(inspectionWaitingUploadsProvider(recordId),
               [this](const std::vector<QueuedUpload>& rows) {
                   all_ = rows;
                   render();
               },
               {.fireImmediately = true});
    }
}

// Filters the rows already in all_ again, since an entry that was moved or deleted changes which
// uploads count here; it does not change which record is listened to.
void SectionWaitingCaptures::setRecord(vondi::InspectionRecord record) {
    inputs_.record = std::move(record);
    render();
}

// Compares before building, so an upload queued for another section leaves this card's widgets
// alone. An unset shown_ differs from an empty list: unset forces a build, while empty means the
// card was already cleared.
void SectionWaitingCaptures::render() {
    std::vector<QueuedUpload> mine = uploadsInSection(all_, inputs_.record, inputs_.sectionId);
    if (shown_ && *shown_ == mine) return;
    shown_ = mine;
    // get_children() returns a separate vector, so deleting the widgets does not disturb the loop.
    for (Gtk::Widget* child : get_children()) delete child;
    if (mine.empty()) return;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const std::string recordId = inputs_.record.id;
    // recordId is copied into the handler because the local is gone by the time of a tap.
    auto* tap = Gtk::make_managed<vondi::DocTapArea>(
        [this, recordId] { openInspectionUploadsSheet(*this, ref(), inputs_.target, recordId); }, vondi::AppShape::md);
    tap->set_name("section-waiting-captures-card");
    auto* card = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_VERTICAL, 0);
    // The painted box leaves its own border to its content: the padding is the content's margin.
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    content->set_margin_start(12);
    content->set_margin_end(12);
    content->set_margin_top(12);
    content->set_margin_bottom(12);
    card->pack_start(*content, true, true);
    card->setLook({.fill = scheme.surfaceContainerLow,
                   .border = scheme.outlineVariant,
                   .borderWidth = 1,
                   .radius = vondi::AppShape::md});
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("cloud_upload", 20)));
    vondi::setDocInk(*glyph, scheme.onSurfaceVariant);
    head->pack_start(*glyph, false, false);
    auto* count = Gtk::make_managed<Gtk::Label>();
    count->set_use_markup(false);
    count->set_text(sectionWaitingText(mine.size()));
    count->set_name("section-waiting-captures-count");
    count->set_xalign(0);
    vondi::setLabelTextStyle(*count, theme.textTheme.titleSmall, scheme.onSurface);
    head->pack_start(*count, true, true);
    content->pack_start(*head, false, false);
    if (!inputs_.compact) {
        auto* flow = Gtk::make_managed<Gtk::FlowBox>();
        flow->set_name("section-waiting-captures-previews");
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_homogeneous(false);
        flow->set_column_spacing(8);
        flow->set_row_spacing(8);
        // GTK's default of 7 children a line would wrap small chips early on a wide card; with 64
        // the width decides.
        flow->set_max_children_per_line(64);
        // A tap anywhere on the card opens the sheet: the previews take no clicks of their own.
        flow->set_activate_on_single_click(false);
        flow->set_can_focus(false);
        for (const auto& row : mine) {
            Gtk::Widget* item = nullptr;
            if (row.kind == QueuedUploadKind::photo && row.photoPath) {
                auto* frame = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 0);
                frame->set_name("section-waiting-photo-" + row.id);
                frame->setLook({.fill = scheme.surfaceContainerHighest, .radius = vondi::AppShape::sm});
                frame->pack_start(*Gtk::make_managed<UploadPhotoPreview>(ref(), *row.photoPath, kPreviewSide, 32), true, true);
                item = frame;
            } else {
                item = captureChip(row, theme);
            }
            item->set_halign(Gtk::ALIGN_START);
            flow->add(*item);
        }
        content->pack_start(*flow, false, false);
    }
    // Tested outside the compact branch, so a card without previews still tells of refused
    // uploads. The count above includes them.
    const bool refused = refusedCount(mine) > 0;
    if (refused) {
        auto* note = Gtk::make_managed<Gtk::Label>();
        note->set_use_markup(false);
        note->set_text("Some were not accepted. Tap to review.");
        note->set_name("section-waiting-captures-refused");
        note->set_xalign(0);
        vondi::setLabelTextStyle(*note, theme.textTheme.bodySmall, scheme.error);
        content->pack_start(*note, false, false);
    }
    tap->add(*card);
    pack_start(*tap, false, false);
    // GTK 3 widgets start hidden and show_all() reaches only the children present, so it comes
    // after the whole card is packed.
    tap->show_all();
}

}  // namespace quillory
