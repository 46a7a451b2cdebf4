#pragma once

// How an assessment's category is named and which detail screen it opens.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace quillory {

struct AssessmentDisplayExt {
    // "Unknown" for a missing or empty category, else the kind's name
    // ("Tender Assessment", "Rapid Assessment", ...).
    static std::string displayDamageType(const vondi::Assessment& assessment);
    // The name, else the event's name, else "Unnamed Assessment".
    static std::string displayName(const vondi::Assessment& assessment);
};

// Tender and rapid assessments open the tender screen; every other kind
// (unknown categories included) the damage-and-maintenance screen.
bool opensTenderScreen(const std::optional<std::string>& category);

}  // namespace quillory
