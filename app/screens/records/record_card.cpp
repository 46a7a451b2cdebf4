#include "app/screens/records/record_card.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// Lucide glyphs of the card.
constexpr char32_t kRecordMicGlyph = 0xE118;        // mic
constexpr char32_t kRecordSizeGlyph = 0xE0ED;       // hard-drive
constexpr char32_t kRecordDurationGlyph = 0xE087;   // clock
constexpr char32_t kRecordFailedGlyph = 0xE077;     // circle-alert

constexpr int kRingSize = 10;
constexpr double kRingStroke = 1.5;

// The processing pill's small spinning ring: a quarter arc over a faint
// full circle, in one colour.
class RecordStatusRing : public Gtk::DrawingArea {
public:
    explicit RecordStatusRing(vondi::Argb color) : color_(color) {
        set_name("record_status_ring");
        set_size_request(kRingSize, kRingSize);
        // GTK drops the tick callback with the widget.
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            phase_ = std::fmod(static_cast<double>(clock->get_frame_time()) / 1e6, 1.0);
            queue_draw();
            return true;
        });
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const double radius = std::max(0.0, std::min(w, h) / 2 - kRingStroke / 2);
        const double r = vondi::redOf(color_) / 255.0, g = vondi::greenOf(color_) / 255.0,
                     b = vondi::blueOf(color_) / 255.0;
        cr->set_line_width(kRingStroke);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->set_source_rgba(r, g, b, 0.2);
        cr->arc(w / 2, h / 2, radius, 0, 2 * M_PI);
        cr->stroke();
        cr->set_source_rgb(r, g, b);
        const double start = -M_PI / 2 + 2 * M_PI * phase_;
        cr->arc(w / 2, h / 2, radius, start, start + M_PI / 2);
        cr->stroke();
        return true;
    }

private:
    vondi::Argb color_;
    double phase_ = 0;
};

Gtk::Widget* statusPill(const RecordItem& record, const vondi::AppThemeData& theme) {
    switch (record.status) {
        case RecordStatus::processing: {
            const vondi::Argb violet = vondi::AppSemanticColors::forBrightness(theme.brightness).statusReview;
            auto* ring = Gtk::manage(new RecordStatusRing(violet));
            auto* pill = Gtk::manage(new vondi::EntityCardPill("Processing", violet, std::nullopt, ring));
            pill->set_name("record_status_processing");
            return pill;
        }
        case RecordStatus::failed: {
            auto* pill = Gtk::manage(new vondi::EntityCardPill("Failed", theme.colorScheme.error, kRecordFailedGlyph));
            pill->set_name("record_status_failed");
            const std::string message = record.errorMessage.value_or("");
            // Plain text: the server's message is never read as markup.
            pill->set_tooltip_text(message.empty() ? "Processing failed" : message);
            return pill;
        }
        case RecordStatus::completed:
        case RecordStatus::unknown: break;
    }
    return nullptr;
}

}  // namespace

RecordCard::RecordCard(engine::Ref ref, RecordItem record, vondi::EntityCardLayout layout)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), record_(std::move(record)) {
    set_name("record-card");
    build(layout);
}

std::string RecordCard::locationOf(const RecordItem& record) {
    return "/records/" + vondi::percentEncode(record.assessmentFileId);
}

void RecordCard::open() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    engine::unawaited(router->push(locationOf(record_), std::any(record_)));
}

void RecordCard::build(vondi::EntityCardLayout layout) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    vondi::EntityCardOptions card{
        .listKey = "record_card_" + record_.id,
        .gridKey = "record_grid_" + record_.id,
        .title = record_.displayTitle(),
        .accentColor = scheme.primary,
        .onTap = [this] { open(); },
        .layout = layout,
        .icon = kRecordMicGlyph,
        .description = record_.displayDate(),
    };
    if (const std::string size = record_.displaySize(); !size.empty()) {
        auto* fact = Gtk::manage(new vondi::EntityCardFact(kRecordSizeGlyph, size));
        fact->set_name("record_size_fact");
        card.facts.push_back(fact);
    }
    if (const std::string duration = record_.displayDuration(); !duration.empty()) {
        auto* fact = Gtk::manage(new vondi::EntityCardFact(kRecordDurationGlyph, duration));
        fact->set_name("record_duration_fact");
        card.facts.push_back(fact);
    }
    if (record_.hasSummary()) {
        auto* pill = Gtk::manage(new vondi::EntityCardPill("Summary", scheme.tertiary));
        pill->set_name("record_summary_pill");
        card.pills.push_back(pill);
    }
    card.status = statusPill(record_, theme);
    pack_start(*Gtk::manage(new vondi::EntityCard(std::move(card))), true, true);
}

}  // namespace quillory
