#include "app/services/providers/go_api_controller.h"

#include "vondi_common/models/address.h"
#include "vondi_common/platform_api/go_api_service.h"
#include "vondi_common/platform_api/go_api_service_provider.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <utility>

namespace quillory {

const engine::NotifierProvider<GoApiController> goApiControllerProvider =
    engine::notifierProvider<GoApiController>("goApiControllerProvider");

GoApiOperationState GoApiController::build() {
    const engine::AsyncValue<std::shared_ptr<vondi::GoApiService>>& service = ref().watch(vondi::goApiServiceProvider);
    const auto* ready = service.valueOrNull();
    service_ = ready ? *ready : nullptr;
    return {};
}

engine::Future<std::vector<vondi::Address>> GoApiController::searchAddresses(std::string query) {
    auto self = shared_from_this();
    if (!service_) {
        GoApiOperationState next = state();
        next.error = "Go API service not available";
        setState(std::move(next));
        co_return std::vector<vondi::Address>{};
    }
    {
        GoApiOperationState next = state();
        next.error.reset();
        setState(std::move(next));
    }
    std::shared_ptr<vondi::GoApiService> service = service_;
    std::exception_ptr failure;
    std::vector<vondi::Address> found;
    try {
        found = co_await service->addressSearch(std::move(query));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (mounted()) {
            GoApiOperationState next = state();
            next.error = vondi::errorText(failure);
            setState(std::move(next));
        }
        std::rethrow_exception(failure);
    }
    if (mounted()) {
        GoApiOperationState next = state();
        next.addresses = std::make_shared<const std::vector<vondi::Address>>(found);
        next.error.reset();
        setState(std::move(next));
    }
    co_return found;
}

}  // namespace quillory
