#include "vondi_common/settings/providers/account_company_provider.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/settings/api/company_account_api.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <string>
#include <utility>

namespace vondi {

UserRolePtr firstCompanyRole(const std::vector<UserRolePtr>& roles) {
    for (const auto& role : roles) {
        if (role && role->entity && role->entity->userType == UserType::company) return role;
    }
    return nullptr;
}

engine::Future<UserPtr> AccountCompanyNotifier::build() { return load(); }

engine::Future<UserPtr> AccountCompanyNotifier::load() {
    auto self = shared_from_this();
    const UserPtr* user = ref().read(authControllerProvider).valueOrNull();
    if (!user || !*user) co_return nullptr;
    std::exception_ptr failure;
    std::string stackText;
    try {
        auto client = co_await ref().read(httpClientProvider.future());
        std::vector<UserRolePtr> roles = co_await CompanyAccountApi(client).listCurrentUserCompanies();
        UserRolePtr role = firstCompanyRole(roles);
        co_return role ? role->entity : nullptr;
    } catch (...) {
        failure = std::current_exception();
        stackText = engine::detail::stackTextForCurrentException();
    }
    logError("Error loading company: " + errorText(failure) + ", " + stackText);
    auto converted = ApiErrorHandler::handleException(failure);
    throw ApiError("Failed to load company: " + converted->message(), "COMPANY_LOAD_ERROR", converted->toExceptionPtr());
}

engine::Future<void> AccountCompanyNotifier::refresh() {
    auto self = shared_from_this();
    setLoading();
    std::exception_ptr failure;
    UserPtr company;
    try {
        company = co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    if (failure) {
        setError(failure);
    } else {
        setData(std::move(company));
    }
}

const engine::AsyncNotifierProvider<AccountCompanyNotifier> accountCompanyProvider =
    engine::asyncNotifierProvider<AccountCompanyNotifier>("accountCompanyProvider").autoDispose().userScoped();

}  // namespace vondi
