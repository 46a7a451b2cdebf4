#pragma once

// What the "Share with Team" section decides without a display: the users it
// offers, their row texts and avatar letters, the ordered choice, and the
// property that chosen site visits put in the property field.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct InspectionSummary;

// The users of the member roles, in order, without roles lacking a user or the
// signed-in user; one per id (a later role's record takes the first one's
// place); sorted by e-mail (missing as empty) byte by byte, so upper case
// comes before lower case and equal e-mails keep their order.
std::vector<vondi::UserPtr> availableShareUsers(const std::vector<vondi::UserRolePtr>& roles,
                                                std::optional<std::string_view> signedInUserId);

// The row's title: the display name, else "Unknown".
std::string shareUserTitle(const vondi::User& user);
// The row's subtitle: the e-mail, else empty.
std::string shareUserSubtitle(const vondi::User& user);
// One whole character, upper-cased: the first of the display name, else of
// the e-mail, else "U".
std::string shareUserAvatarLetter(const vondi::User& user);

// Ticked puts the user under its id (a chosen one keeps its place in the
// order of choice); unticked or no state removes the id. Null changes nothing.
void toggleShareUser(std::vector<vondi::UserPtr>& chosen, const vondi::UserPtr& user, std::optional<bool> ticked);

// The property that the chosen site visits pick: none while a property is
// selected, when the chosen listed visits share no one property, or when no
// property with that id is loaded (loaded null while the list loads); else the
// first loaded property with the shared id.
vondi::PropertyPtr propertyForChosenInspections(bool propertySelected, const std::vector<std::string>& chosen,
                                                const std::vector<InspectionSummary>& listed,
                                                const std::vector<vondi::PropertyPtr>* loaded);

}  // namespace quillory
