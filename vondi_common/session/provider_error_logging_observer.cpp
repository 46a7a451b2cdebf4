/*
 * Turns a provider's failure into one error record with the provider, the error text and the
 * stack, unless the failure is an AuthRequiredException.
 */
#include "vondi_common/session/provider_error_logging_observer.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/session_errors.h"

namespace vondi {

void ProviderErrorLoggingObserver::providerDidFail(const engine::ProviderObserverContext& context,
                                                   const std::exception_ptr& error, const std::string& stackText) {
    try {
        // An exception_ptr shows its type only when rethrown. Other types are swallowed by the
        // empty handler and go on to the logging below.
        std::rethrow_exception(error);
    } catch (const AuthRequiredException&) {
        return;
    } catch (...) {
    }
    logError("Provider failed: " + context.provider.name(),
             Json::object({{"provider", context.provider.toString()},
                           {"error", session_detail::errorText(error)},
                           {"stackTrace", stackText}}));
}

}  // namespace vondi
