#pragma once

// Compiled-document sources (the test compiler's JSON) that the local
// service answers with: an assessment summary and a line item's details,
// between them every layout, text, record, field, summary, tab and
// collapsible component.

namespace testing_support {

// For the surface "assessment.summary"; events "openItem".
const char* structuredSummaryDocument();
// For the surface "lineItem.details"; events "openItem", "focusMeasurement".
const char* structuredLineItemDocument();
// For the surface "damageItem.details"; events "openImage", "openCompliance".
const char* structuredDamageItemDocument();

}  // namespace testing_support
