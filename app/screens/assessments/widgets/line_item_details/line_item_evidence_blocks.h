#pragma once

// The blocks that show an item's evidence as records and tags: the code
// compliance list with its full-details dialog, the sources and the
// grounding bands with the assumption block.

#include "app/screens/assessments/widgets/line_items/line_item_explanation_records.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/widgets/document/doc_record_list.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class CodeCompliance;
}

namespace quillory {

struct LineItemDetailsContext;

vondi::DocRecord complianceRecord(const vondi::AppThemeData& theme, const vondi::CodeCompliance& compliance);
Gtk::Widget* buildCodeCompliancesList(const LineItemDetailsContext& context);
// "Code Compliance Details" over the dialog layer above the context's parent.
void showViewFullDetailsDialog(const LineItemDetailsContext& context);
Gtk::Widget* buildLiveCompliance(const LineItemDetailsContext& context);

vondi::DocRecord sourceRecord(const LineItemDetailsContext& context, const vondi::LineItemCitation& citation);
Gtk::Widget* buildSources(const LineItemDetailsContext& context);

// Null when there is neither a summary nor an assumption block.
Gtk::Widget* buildGrounding(const LineItemDetailsContext& context);
Gtk::Widget* axisRow(const vondi::AppThemeData& theme, const std::string& label, const LineItemGroundingAxis& axis);
Gtk::Widget* buildAssumptionBlock(const vondi::AppThemeData& theme, const AssumptionBlock& block);

}  // namespace quillory
