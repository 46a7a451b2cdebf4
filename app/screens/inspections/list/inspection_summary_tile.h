#pragma once

// One site visit as an entity card: its title, jobs, counts, inspector,
// status and start date; a click opens it.

#include "vondi_common/widgets/entity_list/entity_card.h"

#include <functional>

namespace vondi {
struct AppSemanticColors;
}

namespace quillory {

struct InspectionSummary;

class InspectionSummaryTile : public vondi::EntityCard {
public:
    InspectionSummaryTile(const InspectionSummary& summary, std::function<void()> onOpen,
                          vondi::EntityCardLayout layout, const vondi::AppSemanticColors& colors);
};

}  // namespace quillory
