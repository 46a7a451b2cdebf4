#pragma once

// The unit system of an assessment, falling back to its user and the user's companies.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace vondi {

struct AssessmentUnitChoice {
    std::optional<std::string> country{};
    std::optional<std::string> unitSystem{};
};

// The given unit system or country, else the user's country, else the
// user's first company with a country; none when nothing decides.
std::optional<std::string> resolveAssessmentUnitSystem(const User* user, const AssessmentUnitChoice& given = {});

// The country (as stored) of the first entity role whose entity has a non-blank one.
std::optional<std::string> companyCountryForUser(const User* user);

}  // namespace vondi
