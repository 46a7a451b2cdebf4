/*
 * Picks the currency to show by trying sources from most to least specific: the given choice, the
 * user's own setting, then the user's entities. The first source that formatFromCurrency accepts
 * wins, so symbol and code are never mixed between sources.
 */
#include "vondi_common/kit_utils/record_currency.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/money.h"

namespace vondi {

CurrencyFormat resolveCurrencyFormat(const User* user, const CurrencyChoice& given) {
    if (auto format = formatFromCurrency(given.currencySymbol, given.currency)) return *format;
    if (user) {
        if (auto format = formatFromCurrency(user->currencySymbol, user->currency)) return *format;
    }
    if (auto format = companyCurrencyForUser(user)) return *format;
    // The last resort has a symbol but no code, so callers must handle an absent code.
    return CurrencyFormat{.code = std::nullopt, .symbol = "$"};
}

std::optional<CurrencyFormat> companyCurrencyForUser(const User* user) {
    if (!user) return std::nullopt;
    // Role order matters: the first entity with a usable currency decides.
    for (const UserRolePtr& role : user->entityRoles) {
        if (!role || !role->entity) continue;
        if (auto format = formatFromCurrency(role->entity->currencySymbol, role->entity->currency)) return format;
    }
    return std::nullopt;
}

CurrencyFormat resolveAssessmentCurrency(const Assessment* assessment, const User* user) {
    if (!assessment) return resolveCurrencyFormat(user);
    return resolveCurrencyFormat(user, {.currency = assessment->currency, .currencySymbol = assessment->currencySymbol});
}

}  // namespace vondi
