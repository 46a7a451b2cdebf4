#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Snippet kinds are free texts that users type; one spelling per kind.
struct ReportSnippetKinds {
    // Trimmed, each run of white space one blank, upper case.
    static std::string normalize(std::string_view kind);
};

}  // namespace quillory
