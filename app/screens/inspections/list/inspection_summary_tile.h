#pragma once

// One site visit as an entity card: its title, jobs, counts, inspector,
// status and start date; a click opens it.

#include "vondi_common/widgets/entity_list/entity_card.h"

#include <array>
#include <functional>

namespace vondi {
struct AppSemanticColors;
class EntityCardFact;
class EntityCardInitialBadge;
class EntityCardPill;
}

namespace quillory {

struct InspectionSummary;

class InspectionSummaryTile : public vondi::EntityCard {
public:
    InspectionSummaryTile(const InspectionSummary& summary, std::function<void()> onOpen,
                          vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors);

    // Shows another visit in this tile, in place; false when the tile cannot
    // (another layout), and a new one is to be made.
    bool showSummary(const InspectionSummary& summary, std::function<void()> onOpen, vondi::EntityCardLayout layout,
                     const vondi::AppSemanticColors& colors);

private:
    struct Parts {
        // Observations, photos and clips, in that order; the clips fact is hidden without clips.
        std::array<vondi::EntityCardFact*, 3> facts{};
        vondi::EntityCardInitialBadge* badge = nullptr;
        vondi::EntityCardPill* pill = nullptr;
    };
    InspectionSummaryTile(const InspectionSummary& summary, std::function<void()> onOpen,
                          vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors, Parts parts);
    void showParts(const InspectionSummary& summary, const vondi::AppSemanticColors& colors);

    Parts parts_;
};

}  // namespace quillory
