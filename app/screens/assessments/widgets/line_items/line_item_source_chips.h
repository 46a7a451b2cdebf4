#pragma once

// Citations as chips: each shows its icon and label, and opens its source
// through the given handler only when it has one and the citation can be
// jumped to. A chip's key is its widget name, so a changed list keeps the
// chips whose key stays.

#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/theme/app_theme.h"

#include "vondi_common/widgets/document/doc_tag.h"

#include <functional>
#include <vector>

namespace quillory {

class LineItemSourceChip : public LineItemPill {
public:
    LineItemSourceChip(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                       std::function<void()> onTap = nullptr);
    void update(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                std::function<void()> onTap);
};

using CitationTapHandler = std::function<void(const vondi::LineItemCitation&)>;

// A wrapping row, chips 12 apart and 2 between lines, named "line_item_source_chips".
class LineItemSourceChips : public vondi::DocTagWrap {
public:
    LineItemSourceChips(const vondi::AppThemeData& theme, std::vector<vondi::LineItemCitation> citations,
                        CitationTapHandler onCitationTap = nullptr);
    void setCitations(std::vector<vondi::LineItemCitation> citations);
    std::vector<LineItemSourceChip*> chips() const;

private:
    vondi::AppThemeData theme_;
    CitationTapHandler onCitationTap_;
};

}  // namespace quillory
