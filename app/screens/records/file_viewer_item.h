#pragma once

#include <optional>
#include <string>

namespace quillory {

enum class FileViewerItemSource { assessmentFile, assessmentImage, inlineBytes, inlineHtml };

// The uniform entry of the file viewers: the fields the routes and frames read.
struct FileViewerItem {
    std::string id;
    std::optional<std::string> name{};
    FileViewerItemSource source = FileViewerItemSource::assessmentFile;
};

}  // namespace quillory
