/*
 * Shows one visit as an entity card and can later show another visit in the same widgets. The
 * constructor creates the fact, badge and pill widgets once, hands them to the base card through
 * its options and keeps their pointers in parts_. Both construction and showSummary take the
 * card's own texts from tileOptions and then fill the parts through showParts, so a new or reused
 * tile reads the same.
 */
#include "app/screens/inspections/list/inspection_summary_tile.h"

#include "app/screens/inspections/list/inspection_list_rules.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr char32_t kInProgressGlyph = 0xE1D0;  // list-checks
constexpr char32_t kSignedOffGlyph = 0xE219;   // clipboard-check
constexpr char32_t kObservationGlyph = 0xE106;  // list
constexpr char32_t kPhotoGlyph = 0xE0F6;        // image
constexpr char32_t kClipGlyph = 0xE118;         // mic

// Position ties a kind to its widget: the constructor creates parts in this order and showParts
// reads slot i as kFactKinds[i]. A new kind needs an entry here, a widget in the constructor and a
// glyph in factGlyph.
constexpr InspectionFactKind kFactKinds[] = {InspectionFactKind::observations, InspectionFactKind::photos,
                                             InspectionFactKind::clips};

char32_t factGlyph(InspectionFactKind kind) {
    switch (kind) {
    case InspectionFactKind::observations: return kObservationGlyph;
    case InspectionFactKind::photos: return kPhotoGlyph;
    case InspectionFactKind::clips: return kClipGlyph;
    }
    // Reached only by a value outside the enumerators.
    return kObservationGlyph;
}

// The card's own texts; its parts (facts, badge, pill) are added by the caller.
vondi::EntityCardOptions tileOptions(const InspectionSummary& summary, std::function<void()> onOpen,
                                     vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors) {
    const bool signedOff = inspectionSignedOff(summary);
    return vondi::EntityCardOptions{
        .listKey = "inspection-" + summary.id,
        .gridKey = "inspection-grid-" + summary.id,
        .title = summary.displayTitle(),
        .accentColor = inspectionStatusColor(signedOff, colors),
        .onTap = std::move(onOpen),
        .layout = layout,
        .icon = signedOff ? kSignedOffGlyph : kInProgressGlyph,
        .description = inspectionSubtitle(summary),
        .timestamp = inspectionStartedAt(summary),
        .timestampLabel = "Started",
    };
}

// Every fact a tile can show, so another visit is shown in the same widgets;
// the ones this visit lacks are hidden.
vondi::EntityCardFact* newFact(InspectionFactKind kind) {
    // Managed, so the container it is added to deletes it; the tile keeps only a plain pointer.
    // The texts stay empty until showParts sets them.
    auto* fact = Gtk::manage(new vondi::EntityCardFact(factGlyph(kind), "", std::string()));
    // Without this, a show_all() on a parent would also reveal the facts that showParts has
    // hidden.
    fact->set_no_show_all(true);
    return fact;
}

}  // namespace

// Delegates so that the part widgets exist before the base card is built: the base needs them in
// its options, and parts_ must hold the same pointers afterwards.
InspectionSummaryTile::InspectionSummaryTile(const InspectionSummary& summary, std::function<void()> onOpen,
                                             vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors)
    : InspectionSummaryTile(summary, std::move(onOpen), layout, colors,
                            Parts{{newFact(kFactKinds[0]), newFact(kFactKinds[1]), newFact(kFactKinds[2])},
                                  Gtk::manage(new vondi::EntityCardInitialBadge(inspectionInspectorName(summary),
                                                                                inspectionInspectorTooltip(summary))),
                                  Gtk::manage(new vondi::EntityCardPill(inspectionStatusText(summary),
                                                                        inspectionStatusColor(inspectionSignedOff(summary), colors)))}) {}

InspectionSummaryTile::InspectionSummaryTile(const InspectionSummary& summary, std::function<void()> onOpen,
                                             vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors,
                                             Parts parts)
    : vondi::EntityCard([&] {
          // Runs while the base is being constructed, before parts_ is initialised, so it must
          // read the parts parameter and not the member.
          auto options = tileOptions(summary, std::move(onOpen), layout, colors);
          options.facts.assign(parts.facts.begin(), parts.facts.end());
          options.facts.push_back(parts.badge);
          options.pills.push_back(parts.pill);
          return options;
      }()),
      parts_(parts) {
    // The fact widgets start empty and are skipped by show_all(), so this call is what fills them
    // and makes them visible.
    showParts(summary, colors);
}

// Goes over the widget slots, not the facts, so that a slot without a fact is hidden too. A visit
// with no clips gives two facts and the third widget is hidden; if the next visit has 4 clips, the
// same widget gets "4" and "4 clips" and is shown again.
void InspectionSummaryTile::showParts(const InspectionSummary& summary, const vondi::AppSemanticColors& colors) {
    const std::vector<InspectionFact> facts = inspectionFacts(summary);
    for (std::size_t i = 0; i < parts_.facts.size(); ++i) {
        vondi::EntityCardFact& widget = *parts_.facts[i];
        // Looked up by kind because inspectionFacts can leave one out, so its positions need not
        // line up with the slots.
        const auto fact = std::find_if(facts.begin(), facts.end(), [&](const InspectionFact& f) { return f.kind == kFactKinds[i]; });
        if (fact == facts.end()) {
            widget.hide();
            continue;
        }
        widget.setText(fact->number, fact->text);
        widget.set_visible(true);
    }
    parts_.badge->setPerson(inspectionInspectorName(summary), inspectionInspectorTooltip(summary));
    parts_.pill->setLabel(inspectionStatusText(summary), inspectionStatusColor(inspectionSignedOff(summary), colors));
}

bool InspectionSummaryTile::showSummary(const InspectionSummary& summary, std::function<void()> onOpen,
                                        vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors) {
    // These options carry no facts, badge or pill, as the card already has them from construction.
    // If showRecord refuses, the parts are left with the previous visit's values and the caller
    // gets false; onOpen has been moved from in either case.
    if (!showRecord(tileOptions(summary, std::move(onOpen), layout, colors))) return false;
    showParts(summary, colors);
    return true;
}

}  // namespace quillory
