#include "app/services/providers/company_providers.h"

#include "app/services/api/dashboard_api.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/settings/api/company_account_api.h"
#include "vondi_common/settings/providers/account_company_provider.h"

#include <exception>

namespace quillory {

using vondi::UserPtr;
using vondi::UserRolePtr;

const engine::AsyncNotifierProvider<CompanyNotifier> companyProvider =
    engine::asyncNotifierProvider<CompanyNotifier>("companyProvider").autoDispose().userScoped();

const engine::FutureProvider<UserRolePtr> companyRoleProvider =
    engine::futureProvider("companyRoleProvider",
                           [](engine::Ref& ref) -> engine::Future<UserRolePtr> {
                               auto client = co_await ref.read(vondi::httpClientProvider.future());
                               std::vector<UserRolePtr> roles =
                                   co_await vondi::CompanyAccountApi(client).listCurrentUserCompanies();
                               co_return vondi::firstCompanyRole(roles);
                           })
        .autoDispose()
        .userScoped();

const engine::FutureProvider<std::vector<UserRolePtr>> companyMembersProvider =
    engine::futureProvider(
        "companyMembersProvider",
        [](engine::Ref& ref) -> engine::Future<std::vector<UserRolePtr>> {
            // Waits for the company without depending on it; the listener only
            // keeps it alive meanwhile.
            ref.listen(companyProvider, [](const engine::AsyncValue<UserPtr>&) {});
            engine::Future<UserPtr> pending = ref.read(companyProvider.future());
            UserPtr company = co_await pending;
            // Left meanwhile: nobody wants the members any more.
            if (!company || !ref.mounted()) co_return std::vector<UserRolePtr>{};
            std::exception_ptr failure;
            std::string stackText;
            try {
                auto client = co_await ref.read(vondi::httpClientProvider.future());
                co_return co_await CompanyDataApi(client).listCompanyMembers(company->id);
            } catch (const vondi::AuthorizationError&) {
                co_return std::vector<UserRolePtr>{};
            } catch (...) {
                failure = std::current_exception();
                stackText = engine::detail::stackTextForCurrentException();
            }
            vondi::logError("Failed to fetch company members: " + vondi::errorText(failure));
            vondi::CentralizedErrorHandler::instance().handleException(failure, "companyMembersProvider",
                                                                       {.stackTrace = stackText});
            std::rethrow_exception(failure);
        })
        .autoDispose()
        .userScoped();

}  // namespace quillory
