#pragma once

// An edit the user anchored to one block of a rendered report, and the
// agent prompt made from it.

#include "vondi_common/utils/json.h"

#include <string>

namespace quillory {

struct ReportAnchoredEdit {
    std::string instruction;
    // The block id the edit is pinned to.
    std::string anchor;
    // May be empty.
    std::string selectedPassage;
    std::string reportUid;
    std::string blockId;

    // {"report_edit": {"reportUid": …, "blockId": …}}
    vondi::Json toolConstraints() const;
};

// The instruction confined to the anchor, and to the passage when one was
// selected (blanks only count as none).
std::string anchoredEditPrompt(const std::string& anchor, const std::string& documentLabel,
                               const std::string& instruction, const std::string& selectedPassage);

}  // namespace quillory
