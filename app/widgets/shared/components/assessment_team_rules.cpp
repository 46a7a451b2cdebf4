/*
 * Turns company member roles into the sorted users to share with, derives the texts and avatar
 * letter of a user's row, edits the list of chosen users, and finds the loaded property that
 * chosen site visits share. The functions work on their arguments alone: they touch no widgets and
 * keep no state between calls. Users are matched by id, so two records with one id count as one
 * user and the record handled later replaces the earlier one.
 */
#include "app/widgets/shared/components/assessment_team_rules.h"

#include "app/services/api/inspection_api.h"
#include "app/widgets/shared/components/inspection_attach_rules.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quillory {

namespace {

// Returns a reference so that a caller can keep a view of the text while the user lives. A missing
// e-mail yields the static empty string, since a temporary would leave that view dangling.
const std::string& emailOf(const vondi::User& user) {
    static const std::string none;
    return user.email ? *user.email : none;
}

// The first character of text, upper-cased, whole; empty when text is empty or
// does not start with a valid character.
std::string firstLetter(const std::string& text) {
    if (text.empty()) return {};
    // Composed first, so a letter written with a combining accent stays one letter.
    gchar* composed = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
    // Null means the text is not valid UTF-8.
    if (!composed) return {};
    const gunichar first = g_utf8_get_char_validated(composed, -1);
    g_free(composed);
    // The validated read gives -1 or -2 for a bad or cut-off sequence, and 0 for a text that
    // begins with a NUL.
    if (first == static_cast<gunichar>(-1) || first == static_cast<gunichar>(-2) || first == 0) return {};
    char buffer[8];
    // The upper-casing maps one character to one: "é" becomes "É", while "ß" stays as it is. A
    // character takes at most 6 bytes here, so the buffer holds it.
    const int length = g_unichar_to_utf8(g_unichar_toupper(first), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::vector<vondi::UserPtr> availableShareUsers(const std::vector<vondi::UserRolePtr>& roles,
                                                std::optional<std::string_view> signedInUserId) {
    std::vector<vondi::UserPtr> kept;
    kept.reserve(roles.size());
    std::unordered_map<std::string_view, std::size_t> at;
    at.reserve(roles.size());
    for (const vondi::UserRolePtr& role : roles) {
        if (!role || !role->user) continue;
        const vondi::UserPtr& user = role->user;
        if (signedInUserId && user->id == *signedInUserId) continue;
        // The keys view ids of the roles' users, which outlive this call.
        auto [place, added] = at.try_emplace(user->id, kept.size());
        if (added) {
            kept.push_back(user);
        } else {
            kept[place->second] = user;  // the later record, in the first one's place
        }
    }
    std::vector<std::pair<std::string_view, vondi::UserPtr>> keyed;
    keyed.reserve(kept.size());
    // The views outlast the move of the pointers, because the text belongs to the user object,
    // which stays where it is.
    for (vondi::UserPtr& user : kept) keyed.emplace_back(emailOf(*user), std::move(user));
    // string_view compares as unsigned bytes: never the locale's collation.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<vondi::UserPtr> sorted;
    sorted.reserve(keyed.size());
    for (auto& [email, user] : keyed) sorted.push_back(std::move(user));
    return sorted;
}

std::string shareUserTitle(const vondi::User& user) {
    std::optional<std::string> name = user.name();
    return name && !name->empty() ? *name : std::string("Unknown");
}

std::string shareUserSubtitle(const vondi::User& user) { return user.email.value_or(""); }

std::string shareUserAvatarLetter(const vondi::User& user) {
    if (std::optional<std::string> name = user.name()) {
        if (std::string letter = firstLetter(*name); !letter.empty()) return letter;
    }
    if (std::string letter = firstLetter(emailOf(user)); !letter.empty()) return letter;
    return "U";
}

void toggleShareUser(std::vector<vondi::UserPtr>& chosen, const vondi::UserPtr& user, std::optional<bool> ticked) {
    if (!user) return;
    // With users 1 and 2 chosen, ticking 1 again swaps in the new record at the front. Unticking 1
    // and then ticking it gives the order 2, 1.
    auto at = std::find_if(chosen.begin(), chosen.end(),
                           [&](const vondi::UserPtr& held) { return held && held->id == user->id; });
    if (ticked.value_or(false)) {
        if (at != chosen.end()) {
            *at = user;
        } else {
            chosen.push_back(user);
        }
    } else if (at != chosen.end()) {
        chosen.erase(at);
    }
}

vondi::PropertyPtr propertyForChosenInspections(bool propertySelected, const std::vector<std::string>& chosen,
                                                const std::vector<InspectionSummary>& listed,
                                                const std::vector<vondi::PropertyPtr>* loaded) {
    if (propertySelected || !loaded) return nullptr;
    const std::optional<std::string> shared = sharedInspectionProperty(chosen, listed);
    if (!shared) return nullptr;
    for (const vondi::PropertyPtr& property : *loaded) {
        if (property && property->id == *shared) return property;
    }
    return nullptr;
}

}  // namespace quillory
