#pragma once

// The site-visit cards of an assessment. Until site visits are built it
// shows nothing and takes no space.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct SiteVisitCardsSectionInputs {
    std::string assessmentId;
    // Offers the section's actions and keeps it shown without visits.
    bool editable = false;
    std::optional<std::string> assessmentName{};
    // Given the agent session id when a visit generates this assessment.
    std::function<void(const std::string& sessionId)> onOpen{};
};

class SiteVisitCardsSection : public engine::ui::View<Gtk::Box> {
public:
    SiteVisitCardsSection(engine::Ref ref, SiteVisitCardsSectionInputs inputs);

    const SiteVisitCardsSectionInputs& inputs() const { return inputs_; }

private:
    SiteVisitCardsSectionInputs inputs_;
};

}  // namespace quillory
