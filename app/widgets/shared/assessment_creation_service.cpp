#include "app/widgets/shared/assessment_creation_service.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/settings/providers/account_company_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/money.h"
#include "vondi_common/utils/units.h"

#include <cctype>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace quillory {

namespace {

std::optional<std::string> trimmedText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view view = *text;
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) view.remove_suffix(1);
    if (view.empty()) return std::nullopt;
    return std::string(view);
}

// The first of the company's and the user's texts that is not blank, trimmed.
std::optional<std::string> accountText(const std::optional<std::string>& company,
                                       const std::optional<std::string>& user) {
    if (auto text = trimmedText(company)) return text;
    return trimmedText(user);
}

std::string symbolOf(const std::optional<std::string>& code) {
    // A code that names no known currency reads as the dollar.
    return vondi::currencySymbolForCode(code).value_or("$");
}

}  // namespace

engine::Future<vondi::Json> AssessmentCreationService::loadDefaultConfigs(std::string country) {
    engine::Ref ref = ref_;
    vondi::UserPtr user;
    if (const auto* signedIn = ref.read(vondi::authControllerProvider).valueOrNull()) user = *signedIn;

    vondi::UserPtr company;
    {
        std::exception_ptr failure;
        try {
            auto pending = ref.read(vondi::accountCompanyProvider.future());
            company = co_await pending;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logWarning("Error loading account-owner defaults: " + vondi::errorText(failure));
    }

    std::optional<double> accountTaxRate = company && company->taxRate ? company->taxRate
                                           : user                      ? user->taxRate
                                                                       : std::nullopt;
    auto accountTaxName = accountText(company ? company->taxName : std::nullopt, user ? user->taxName : std::nullopt);
    auto accountCurrency =
        accountText(company ? company->currency : std::nullopt, user ? user->currency : std::nullopt);
    auto accountSymbol =
        accountText(company ? company->currencySymbol : std::nullopt, user ? user->currencySymbol : std::nullopt);
    const std::string countryUnits = vondi::unitSystemForCountry(country).value_or("metric");

    std::optional<vondi::DefaultConfigs> record;
    {
        std::exception_ptr failure;
        try {
            auto pending = ref.read(vondi::httpClientProvider.future());
            std::shared_ptr<vondi::HttpClientWrapper> http = co_await pending;
            record = co_await vondi::DefaultConfigs::getByCountry(country, http);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logError("Error loading default configs: " + vondi::errorText(failure));
    }

    vondi::Json out = vondi::Json::object();
    if (record) {
        out["labourRate"] = record->labourRate.value_or(50.0);
        out["materialRate"] = record->materialRate.value_or(100.0);
        out["marginRate"] = record->marginRate.value_or(1.3);
        out["taxRate"] = accountTaxRate ? *accountTaxRate : record->taxRate.value_or(0.15);
        out["taxName"] = accountTaxName ? *accountTaxName : record->taxName.value_or("TAX");
        out["currency"] = accountCurrency ? *accountCurrency : record->currency.value_or("NZD");
        out["currencySymbol"] = accountSymbol            ? *accountSymbol
                                : record->currencySymbol ? *record->currencySymbol
                                                         : symbolOf(accountCurrency    ? accountCurrency
                                                                    : record->currency ? record->currency
                                                                                       : std::optional<std::string>("NZD"));
        out["unitSystem"] = record->unitSystem.value_or(countryUnits);
    } else {
        out["labourRate"] = 50.0;
        out["materialRate"] = 100.0;
        out["marginRate"] = 1.3;
        out["taxRate"] = accountTaxRate.value_or(0.15);
        out["taxName"] = accountTaxName.value_or("TAX");
        const std::string currency = accountCurrency.value_or("NZD");
        out["currency"] = currency;
        out["currencySymbol"] = accountSymbol ? *accountSymbol : symbolOf(currency);
        out["unitSystem"] = countryUnits;
    }
    co_return out;
}

const engine::Provider<std::shared_ptr<AssessmentCreationService>> assessmentCreationServiceProvider =
    engine::provider("assessmentCreationServiceProvider",
                     [](engine::Ref& ref) { return std::make_shared<AssessmentCreationService>(ref); });

}  // namespace quillory
