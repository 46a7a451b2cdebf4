#pragma once

// The currency format of a user, the user's companies and an assessment.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/currency_format.h"

#include <optional>
#include <string>

namespace vondi {

// The currency given beside a user (an assessment's, say): code and symbol.
struct CurrencyChoice {
    std::optional<std::string> currency{};
    std::optional<std::string> currencySymbol{};
};

// The given currency, else the user's own, else the first of the user's
// companies that has one, else the default "$" with no code.
CurrencyFormat resolveCurrencyFormat(const User* user, const CurrencyChoice& given = {});

// The first entity of the user's entity roles whose currency gives a format.
std::optional<CurrencyFormat> companyCurrencyForUser(const User* user);

// The assessment's currency, then the user's and the companies'.
CurrencyFormat resolveAssessmentCurrency(const Assessment* assessment, const User* user);

}  // namespace vondi
