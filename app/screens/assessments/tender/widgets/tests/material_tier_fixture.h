#pragma once

// Fixtures write the exact-match tier as "EXACT"; the service's own code for it
// lives in one place.

#include "app/screens/assessments/tender/widgets/material/material_list_model.h"

#include <string>

namespace quillory::material_testing {

inline std::string withExactTier(std::string json) {
    const std::string placeholder = "\"EXACT\"";
    const std::string code = "\"" + std::string(kExactMatchTier) + "\"";
    for (auto at = json.find(placeholder); at != std::string::npos; at = json.find(placeholder, at + code.size())) {
        json.replace(at, placeholder.size(), code);
    }
    return json;
}

}  // namespace quillory::material_testing
