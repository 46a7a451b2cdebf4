// Three parts split at NUL bytes: member roles as JSON (an array, or an object
// holding "userRoles"), the signed-in user's id, and site visits, one a line as
// "id,property id or empty,chosen (1/0)", whose properties are also the loaded
// ones. A role may be refused as a record, but the rules never fail: no user is
// offered twice or the signed-in one, every other user is offered, the offer is
// sorted by e-mail bytes, each avatar letter is one whole character, and the
// property the chosen visits pick is exactly the one they all share.
#include "app/services/api/inspection_api.h"
#include "app/widgets/shared/components/assessment_team_rules.h"
#include "app/widgets/shared/components/inspection_attach_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

std::optional<Json> parsed(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<vondi::UserRolePtr> rolesOf(const std::string& text) {
    std::vector<vondi::UserRolePtr> roles;
    std::optional<Json> json = parsed(text);
    if (!json) return roles;
    const Json* list = &*json;
    if (json->is_object()) {
        list = json->findMember("userRoles");
        if (!list) return roles;
    }
    if (!list->is_array()) return roles;
    for (std::size_t i = 0; i < list->size(); ++i) {
        fuzzing::guarded("member role", [&] { roles.push_back(vondi::UserRole::fromJson(list->at(i))); });
    }
    return roles;
}

void checkLetter(const std::string& letter) {
    if (letter.empty() || !g_utf8_validate(letter.data(), static_cast<gssize>(letter.size()), nullptr)) std::abort();
    if (g_utf8_strlen(letter.data(), static_cast<gssize>(letter.size())) != 1) std::abort();
}

void checkOffer(const std::vector<vondi::UserRolePtr>& roles, const std::string& signedIn) {
    const auto users = availableShareUsers(roles, std::string_view(signedIn));
    std::set<std::string> given;
    for (const auto& role : roles) {
        if (role && role->user && role->user->id != signedIn) given.insert(role->user->id);
    }
    std::set<std::string> offered;
    const std::string none;
    const std::string* last = nullptr;
    for (const auto& user : users) {
        if (!user || user->id == signedIn || !offered.insert(user->id).second) std::abort();
        const std::string& email = user->email ? *user->email : none;
        if (last && std::string_view(email) < std::string_view(*last)) std::abort();
        last = &email;
        checkLetter(shareUserAvatarLetter(*user));
        if (shareUserTitle(*user).empty()) std::abort();
        if (shareUserSubtitle(*user) != email) std::abort();
    }
    if (offered != given) std::abort();
    // Ticking every offered user and unticking every other keeps one per id in order of choice.
    std::vector<vondi::UserPtr> chosen;
    for (const auto& user : users) toggleShareUser(chosen, user, true);
    for (std::size_t i = 0; i < users.size(); i += 2) toggleShareUser(chosen, users[i], std::nullopt);
    if (chosen.size() != users.size() / 2) std::abort();
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i] != users[2 * i + 1]) std::abort();
    }
}

void checkVisits(const std::string& text) {
    std::vector<InspectionSummary> listed;
    std::vector<std::string> chosen;
    std::vector<vondi::PropertyPtr> loaded;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line) && listed.size() < 64) {
        InspectionSummary visit;
        const auto first = line.find(',');
        visit.id = line.substr(0, first);
        std::string property;
        bool pick = false;
        if (first != std::string::npos) {
            const auto second = line.find(',', first + 1);
            property = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            pick = second != std::string::npos && line.compare(second + 1, std::string::npos, "1") == 0;
        }
        if (!property.empty()) {
            visit.property = vondi::InspectionRef{property, "P"};
            loaded.push_back(vondi::Property::fromJson(Json::object({{"id", property}})));
        }
        if (pick) chosen.push_back(visit.id);
        listed.push_back(std::move(visit));
    }
    // What they share, worked out the plain way: the set of properties of the chosen listed visits.
    std::set<std::string> chosenIds(chosen.begin(), chosen.end());
    std::set<std::optional<std::string>> values;
    std::set<std::string> withProperty;
    for (const auto& visit : listed) {
        if (!chosenIds.count(visit.id)) continue;
        values.insert(visit.property ? std::optional(visit.property->id) : std::nullopt);
        if (visit.property) withProperty.insert(visit.property->id);
    }
    const std::optional<std::string> expected =
        values.size() == 1 && *values.begin() ? *values.begin() : std::optional<std::string>();
    if (sharedInspectionProperty(chosen, listed) != expected) std::abort();
    if (chosenInspectionsOnDifferentProperties(chosen, listed) != (withProperty.size() > 1)) std::abort();
    const vondi::PropertyPtr picked = propertyForChosenInspections(false, chosen, listed, &loaded);
    if (expected.has_value() != (picked != nullptr)) std::abort();
    if (picked && picked->id != *expected) std::abort();
    if (propertyForChosenInspections(true, chosen, listed, &loaded) ||
        propertyForChosenInspections(false, chosen, listed, nullptr)) {
        std::abort();
    }
    for (const auto& visit : listed) {
        if (inspectionAttachSubtitle(visit).empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(3);
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && at < 2) {
            ++at;
        } else {
            parts[at].push_back(static_cast<char>(data[i]));
        }
    }
    const std::vector<vondi::UserRolePtr> roles = rolesOf(parts[0]);
    fuzzing::mustNotThrow("offered users", [&] { checkOffer(roles, parts[1]); });
    fuzzing::mustNotThrow("chosen visits", [&] { checkVisits(parts[2]); });
    return 0;
}
