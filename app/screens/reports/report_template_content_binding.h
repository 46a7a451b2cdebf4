#pragma once

#include "vondi_common/utils/json.h"

#include <string>

namespace quillory {

// One slot of a report template and what fills it.
struct ReportTemplateContentBinding {
    std::string slotKey;
    // Normalised as ReportSnippetKinds does.
    std::string kind;
    std::string resolutionMode = "PINNED";
    std::string snippetId;
    bool required = false;

    // Missing values take their defaults; a present value of another type is a TypeError.
    static ReportTemplateContentBinding fromJson(const vondi::Json& json);
    // "snippetId" only when there is one.
    vondi::Json toJson() const;

    bool operator==(const ReportTemplateContentBinding&) const = default;
};

}  // namespace quillory
