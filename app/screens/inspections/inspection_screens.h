#pragma once

// Frames of the site-visit screens until they are built.

#include "vondi_common/widgets/page_frame.h"

#include <optional>
#include <string>

namespace quillory {

// What a site visit is about: an existing site-visit record, the assessment a new one starts for, both or neither.
struct InspectionTarget {
    std::optional<std::string> recordId{};
    std::optional<std::string> assessmentId{};

    friend bool operator==(const InspectionTarget&, const InspectionTarget&) = default;
};

class InspectionsScreen : public vondi::PageFrame {
public:
    InspectionsScreen();
};

class InspectionScreen : public vondi::PageFrame {
public:
    explicit InspectionScreen(InspectionTarget target);
};

}  // namespace quillory
