#pragma once

// The citations a line item shows (its stored ones, then one per measured
// quantity not already cited) and the label, icon, details, tooltip and key
// of each.

#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The stored citations, then one per measurement reference whose annotation
// no earlier citation has; the annotation id is the de-duplication key.
std::vector<vondi::LineItemCitation> lineItemCitationsForDisplay(const vondi::LineItem& item);
vondi::LineItemCitation lineItemCitationFromMeasurementRef(const vondi::MeasurementRef& ref);

std::string labelForLineItemCitation(const vondi::LineItemCitation& citation);
// A name of the theme's icon lookup: ruler, link, image, building model or document.
std::string_view iconForLineItemCitation(const vondi::LineItemCitation& citation);
std::vector<std::string> detailPartsForLineItemCitation(const vondi::LineItemCitation& citation,
                                                        const std::string& label);
// The label, then each detail part on its own line.
std::string tooltipForLineItemCitation(const vondi::LineItemCitation& citation, const std::string& label);
// Identifies a citation's chip among its siblings: by id, else by type, target and page.
std::string keyForLineItemCitation(const vondi::LineItemCitation& citation);

}  // namespace quillory
