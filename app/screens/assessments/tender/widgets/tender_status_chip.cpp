#include "app/screens/assessments/tender/widgets/tender_status_chip.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr char32_t kQueuedGlyph = 0xE087;  // clock
constexpr char32_t kFailedGlyph = 0xE077;  // circle-alert
constexpr char32_t kRetryGlyph = 0xE145;   // refresh-cw

}  // namespace

bool TenderStatusChip::showsNothing(const std::optional<vondi::ProcessingStatus>& status) {
    return !status || *status == vondi::ProcessingStatus::notStarted || *status == vondi::ProcessingStatus::succeeded;
}

TenderStatusChip::TenderStatusChip(std::optional<vondi::ProcessingStatus> status, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("tender_status_chip");
    set_valign(Gtk::ALIGN_CENTER);
    if (showsNothing(status)) return;
    if (*status == vondi::ProcessingStatus::inProgress) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("tender_status_spinner");
        spinner->set_size_request(14, 14);
        spinner->set_tooltip_text("Processing");
        spinner->start();
        pack_start(*spinner, false, false);
        follow_ = std::make_unique<vondi::DocThemeFollow>(
            *this, [spinner](const vondi::AppThemeData& theme) { vondi::setDocInk(*spinner, theme.colorScheme.primary); });
        return;
    }
    const bool queued = *status == vondi::ProcessingStatus::queued;
    const bool failed = *status == vondi::ProcessingStatus::errored;
    auto* frame = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 6));
    frame->set_name("tender_status_frame");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    content->set_margin_start(10);
    content->set_margin_end(10);
    content->set_margin_top(6);
    content->set_margin_bottom(6);
    auto* iconSlot = Gtk::manage(new Gtk::Box());
    iconSlot->set_valign(Gtk::ALIGN_CENTER);
    content->pack_start(*iconSlot, false, false);
    auto* label = Gtk::manage(new Gtk::Label(queued ? "Queued" : failed ? "Failed" : ""));
    label->set_name("tender_status_label");
    content->pack_start(*label, false, false);
    vondi::DocTapArea* retry = nullptr;
    if (failed && onRetry) {
        retry = Gtk::manage(new vondi::DocTapArea(std::move(onRetry), vondi::AppShape::sm));
        retry->set_name("tender_status_retry");
        retry->set_tooltip_text("Retry");
        retry->set_valign(Gtk::ALIGN_CENTER);
        content->pack_start(*retry, false, false);
    }
    frame->pack_start(*content, false, false);
    pack_start(*frame, false, false);
    follow_ = std::make_unique<vondi::DocThemeFollow>(
        *this, [frame, iconSlot, label, retry, queued, failed](const vondi::AppThemeData& theme) {
            const auto& scheme = theme.colorScheme;
            const vondi::Argb ink = queued ? vondi::semanticColors(theme).warning : failed ? scheme.error : scheme.onSurface;
            for (auto* old : iconSlot->get_children()) {
                iconSlot->remove(*old);
                delete old;
            }
            if (queued || failed) iconSlot->pack_start(*vondi::docIcon(queued ? kQueuedGlyph : kFailedGlyph, 14, ink), false, false);
            vondi::setLabelTextStyle(*label, theme.textTheme.labelMedium.withWeight(500), ink);
            if (retry) {
                if (auto* old = retry->get_child()) {
                    retry->remove();
                    delete old;
                }
                auto* glyph = vondi::docIcon(kRetryGlyph, 14, scheme.error);
                glyph->set_margin_start(2);
                glyph->set_margin_end(2);
                retry->add(*glyph);
            }
            // Any other status keeps the chip's room but shows nothing.
            frame->setLook(queued || failed ? vondi::DocBoxLook{.fill = vondi::withOpacity(ink, 0.1),
                                                                .border = vondi::withOpacity(ink, 0.3),
                                                                .borderWidth = 1,
                                                                .radius = vondi::AppShape::lg}
                                            : vondi::DocBoxLook{.radius = vondi::AppShape::lg});
        });
}

TenderStatusChip::~TenderStatusChip() = default;

}  // namespace quillory
