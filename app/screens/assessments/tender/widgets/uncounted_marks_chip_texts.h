#pragma once

// The texts of the uncounted-marks tray's rows, apart from its widgets.

#include "app/services/api/mark_filing_api.h"

#include <string>

namespace quillory {

enum class UncountedMarkAction { file, approveOxasFiling, discardOxasFiling };
// "UncountedMarkAction.file" and so on.
std::string toString(UncountedMarkAction action);

// The name a mark goes by in titles and messages: its label, else its id.
std::string uncountedMarkName(const UncountedMark& mark);
// "plan.pdf p2 · 12.50 m · <reason> · Oxa proposed a filing for review", the parts it has.
std::string uncountedMarkSubtitle(const UncountedMark& mark);

}  // namespace quillory
