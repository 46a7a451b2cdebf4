/*
 * Shows a button for a site visit's waiting uploads for as long as there are any. On mount it
 * listens to the inspection session, and the record id found there decides which queue it listens
 * to next. Each new list of rows is stored and drawn by render(), which a theme change also calls,
 * so the button always comes from the stored rows. A press opens the uploads sheet for the current
 * record.
 */
#include "app/screens/inspections/uploads/inspection_uploads_chip.h"

#include "app/screens/inspections/uploads/inspection_uploads_sheet.h"
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"
#include "app/services/providers/inspection_provider.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

InspectionUploadsChip::InspectionUploadsChip(engine::Ref ref, InspectionUploadsChipInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 0), inputs_(std::move(inputs)) {
    set_name("inspection_uploads_chip");
    set_halign(Gtk::ALIGN_START);
    button_ = Gtk::make_managed<Gtk::Button>();
    button_->set_name("inspection-uploads-chip");
    button_->set_relief(Gtk::RELIEF_NONE);
    button_->set_margin_start(12);
    button_->set_margin_bottom(6);
    // The view stays shown (it mounts when realized); the chip itself shows only while an upload waits.
    button_->set_no_show_all(true);
    button_->signal_clicked().connect([this] {
        // Without a record there is no queue to show, so the press does nothing.
        if (recordId_) openInspectionUploadsSheet(*this, this->ref(), inputs_.target, *recordId_);
    });
    pack_start(*button_, false, false);
    show();
}

// Defined here because the header only forward-declares DocThemeFollow, and the unique_ptr needs
// the full type to delete it.
InspectionUploadsChip::~InspectionUploadsChip() = default;

void InspectionUploadsChip::onMount() {
    // Restyled with the theme of wherever it is shown, and when that theme changes.
    if (!follow_) {
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) {
            render();
        });
    }
    listen(inspectionProvider(inputs_.target),
           [this](const InspectionSession& session) {
               follow(session.record ? std::optional<std::string>(session.record->id) : std::nullopt);
           },
           {.fireImmediately = true});
}

// Moves the queue listener to another record. It returns early if the id is unchanged and still
// listened to, as the session also reports changes that leave the id alone.
void InspectionUploadsChip::follow(const std::optional<std::string>& recordId) {
    if (recordId == recordId_ && (uploads_.active() || !recordId)) return;
    recordId_ = recordId;
    uploads_.close();
    // Drops the old record's rows, so its count is never drawn under the new id.
    rows_.clear();
    if (recordId_) {
        uploads_ = listen(inspectionWaitingUploadsProvider(*recordId_),
                          [this](const std::vector<QueuedUpload>& rows) {
                              rows_ = rows;
                              render();
                          },
                          {.fireImmediately = true});
    }
    render();
}

void InspectionUploadsChip::render() {
    if (!recordId_ || rows_.empty()) {
        button_->hide();
        return;
    }
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    // One refused upload is enough to give the whole chip its error colours and icon.
    const bool refused = refusedCount(rows_) > 0;
    // A Gtk::Button holds a single child, so the old content must go before the new box is added.
    if (Gtk::Widget* old = button_->get_child()) delete old;
    auto* box = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->setLook({.fill = refused ? scheme.errorContainer : scheme.secondaryContainer,
                  .border = scheme.outlineVariant,
                  .borderWidth = 1,
                  .radius = vondi::AppShape::sm});
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(refused ? "error" : "cloud_upload", 18)));
    glyph->set_name(refused ? "inspection-uploads-chip-error" : "inspection-uploads-chip-upload");
    vondi::setDocInk(*glyph, refused ? scheme.error : scheme.onSecondaryContainer);
    // The painted box pads nothing itself: its content keeps the margins.
    glyph->set_margin_start(8);
    glyph->set_margin_top(6);
    glyph->set_margin_bottom(6);
    box->pack_start(*glyph, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(uploadsChipText(rows_));
    label->set_name("inspection-uploads-chip-text");
    label->set_margin_end(10);
    vondi::setLabelTextStyle(*label, theme.textTheme.labelLarge,
                             refused ? scheme.onErrorContainer : scheme.onSecondaryContainer);
    box->pack_start(*label, false, false);
    button_->add(*box);
    box->show_all();
    button_->show();
}

}  // namespace quillory
