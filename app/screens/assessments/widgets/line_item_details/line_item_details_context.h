#pragma once

// What the recorded details blocks of one line item are built from: the
// details view fills it from its item and its derived values.

#include "app/screens/assessments/widgets/line_items/line_item_explanation_records.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <optional>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

struct LineItemDetailsContext {
    vondi::LineItemPtr item;
    bool readOnly = false;
    // Saves a change map (a JSON object keyed by field names); fails by failing the future.
    std::function<engine::Future<void>(vondi::Json changes)> onUpdate;
    std::function<void()> onViewComplianceDetails;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    // Parsed from the item's cost explanation.
    ExplanationRecords explanationRecords;
    std::optional<LineItemGroundingSummary> groundingSummary;
    std::optional<AssumptionBlock> assumptionBlock;
    std::vector<vondi::LineItemCitation> nonMeasurementSources;
    bool hasAuthoredDocument = false;
    // Dialogs open over the overlay layer above it, in its theme and currency.
    Gtk::Widget* dialogParent = nullptr;
    engine::Ref ref;
};

}  // namespace quillory
