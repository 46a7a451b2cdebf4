#pragma once

// Frames of the site-visit screens until they are built.

#include "app/services/inspection/inspection_controller.h"
#include "engine/async/future.h"
#include "vondi_common/widgets/page_frame.h"

#include <any>
#include <optional>
#include <string>

namespace quillory {

class InspectionsScreen : public vondi::PageFrame {
public:
    InspectionsScreen();
};

class InspectionScreen : public vondi::PageFrame {
public:
    // entryId: the entry to open, none for the visit's start.
    explicit InspectionScreen(InspectionTarget target, std::optional<std::string> entryId = std::nullopt);

    const InspectionTarget& target() const { return target_; }
    const std::optional<std::string>& entryId() const { return entryId_; }

private:
    InspectionTarget target_;
    std::optional<std::string> entryId_;
};

// The site-visit screen for target as a full page above the shell, left only
// through its own "Close" ("inspection_page_close"); completes with none
// then, or at once when there is no dialog layer above context.
engine::Future<std::any> openInspectionScreen(Gtk::Widget& context, InspectionTarget target,
                                             std::optional<std::string> entryId = std::nullopt);

}  // namespace quillory
