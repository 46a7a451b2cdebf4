#include "app/screens/inspections/list/inspection_summary_tile.h"

#include "app/screens/inspections/list/inspection_list_rules.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <utility>

namespace quillory {

namespace {

constexpr char32_t kInProgressGlyph = 0xE1D0;  // list-checks
constexpr char32_t kSignedOffGlyph = 0xE219;   // clipboard-check
constexpr char32_t kObservationGlyph = 0xE106;  // list
constexpr char32_t kPhotoGlyph = 0xE0F6;        // image
constexpr char32_t kClipGlyph = 0xE118;         // mic

char32_t factGlyph(InspectionFactKind kind) {
    switch (kind) {
    case InspectionFactKind::observations: return kObservationGlyph;
    case InspectionFactKind::photos: return kPhotoGlyph;
    case InspectionFactKind::clips: return kClipGlyph;
    }
    return kObservationGlyph;
}

vondi::EntityCardOptions tileOptions(const InspectionSummary& summary, std::function<void()> onOpen,
                                     vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors) {
    const bool signedOff = inspectionSignedOff(summary);
    const vondi::Argb accent = inspectionStatusColor(signedOff, colors);
    vondi::EntityCardOptions options{
        .listKey = "inspection-" + summary.id,
        .gridKey = "inspection-grid-" + summary.id,
        .title = summary.displayTitle(),
        .accentColor = accent,
        .onTap = std::move(onOpen),
        .layout = layout,
        .icon = signedOff ? kSignedOffGlyph : kInProgressGlyph,
        .description = inspectionSubtitle(summary),
        .timestamp = inspectionStartedAt(summary),
        .timestampLabel = "Started",
    };
    for (const InspectionFact& fact : inspectionFacts(summary)) {
        options.facts.push_back(Gtk::manage(new vondi::EntityCardFact(factGlyph(fact.kind), fact.number, fact.text)));
    }
    options.facts.push_back(Gtk::manage(
        new vondi::EntityCardInitialBadge(inspectionInspectorName(summary), inspectionInspectorTooltip(summary))));
    options.pills.push_back(Gtk::manage(new vondi::EntityCardPill(inspectionStatusText(summary), accent)));
    return options;
}

}  // namespace

InspectionSummaryTile::InspectionSummaryTile(const InspectionSummary& summary, std::function<void()> onOpen,
                                             vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors)
    : vondi::EntityCard(tileOptions(summary, std::move(onOpen), layout, colors)) {}

}  // namespace quillory
