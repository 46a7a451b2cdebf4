#pragma once

// Files the walls picked on a page as one wall type, existing or new. It only
// collects and checks; the viewer posts the filing.

#include "app/models/drawing_tool_replies.h"
#include "app/services/api/drawing_file_clients.h"
#include "engine/async/future.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

// "File 1 wall as..." or "File 2 walls as...".
std::string candidateFilingTitle(std::size_t candidates);
// "3.75 m of centre line on page 4".
std::string candidateFilingTotalLine(const std::vector<DrawingCandidate>& candidates, std::int64_t pageNumber);
// A finite number above 0 (blanks around it allowed), read the same in every locale; none otherwise.
std::optional<double> parsePositiveMillimetres(std::string_view text);
// Under the height field: none for blank text or a height above 0, else "A height in millimetres".
std::optional<std::string> candidateHeightError(std::string_view text);

// None when the user cancels or dismisses it.
engine::Future<std::optional<ComponentFiling>> showCandidateFilingDialog(Gtk::Widget& context, std::int64_t pageNumber,
                                                                         const TakeoffTypes& types,
                                                                         std::vector<DrawingCandidate> candidates);

}  // namespace quillory
