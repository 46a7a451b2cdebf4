#include "vondi_common/kit_utils/record_units.h"

#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/units.h"

namespace vondi {

std::optional<std::string> resolveAssessmentUnitSystem(const User* user, const AssessmentUnitChoice& given) {
    return resolveUnitSystem(given.country, given.unitSystem,
                             {user ? user->country : std::nullopt, companyCountryForUser(user)});
}

std::optional<std::string> companyCountryForUser(const User* user) {
    if (!user) return std::nullopt;
    for (const UserRolePtr& role : user->entityRoles) {
        if (!role || !role->entity || !role->entity->country) continue;
        if (!trimWhitespace(*role->entity->country).empty()) return role->entity->country;
    }
    return std::nullopt;
}

}  // namespace vondi
