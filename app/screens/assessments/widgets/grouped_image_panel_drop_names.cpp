// Which dropped files are photos, and what the user is told of the others.
// Free of the panel's other rules, so the fuzz target compiles it alone.
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillory {

bool droppedImageAccepted(std::string_view name) {
    static const std::vector<std::string> accepted = {"jpg",  "jpeg", "png", "gif",  "webp",
                                                      "bmp",  "tiff", "svg", "heic", "heif"};
    const std::string extension = droppedFileExtension(name);
    return std::find(accepted.begin(), accepted.end(), extension) != accepted.end();
}

std::string rejectedDropText(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return names.front() + " is not an image. Use the Files tab to upload documents.";
    return std::to_string(names.size()) + " non-image files skipped. Use the Files tab to upload documents.";
}

}  // namespace quillory
