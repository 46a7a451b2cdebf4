#pragma once

// Frames of the site-visit screens until they are built.

#include "engine/async/future.h"
#include "vondi_common/widgets/page_frame.h"

#include <any>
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

// The site-visit screen for target as a full page above the shell, left only
// through its own "Close" ("inspection_page_close"); completes with none
// then, or at once when there is no dialog layer above context.
engine::Future<std::any> openInspectionScreen(Gtk::Widget& context, InspectionTarget target);

}  // namespace quillory
