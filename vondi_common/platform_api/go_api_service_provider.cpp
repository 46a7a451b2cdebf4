#include "vondi_common/platform_api/go_api_service_provider.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/platform_api/go_api_service.h"
#include "vondi_common/providers/http_client_provider.h"

namespace vondi {

const engine::FutureProvider<std::shared_ptr<GoApiService>> goApiServiceProvider =
    engine::futureProvider("goApiServiceProvider", [](engine::Ref& ref) -> engine::Future<std::shared_ptr<GoApiService>> {
        auto client = ref.watch(httpClientProvider.future());
        co_return std::make_shared<GoApiService>(co_await client);
    });

}  // namespace vondi
