#include "app/services/providers/markdown_object_reference_provider.h"

#include "app/services/api/line_items_api.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

#include <memory>

namespace quillory {

const engine::FutureProviderFamily<vondi::LineItemPtr, std::string> lineItemByUidProvider =
    engine::futureProviderFamily<std::string>(
        "lineItemByUidProvider",
        [](engine::Ref& ref, const std::string& uid) -> engine::Future<vondi::LineItemPtr> {
            const std::string id = uid;
            engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client =
                ref.watch(vondi::httpClientProvider.future());
            LineItemsApi api(co_await client);
            co_return co_await api.get(id);
        })
        .autoDispose()
        .userScoped();

}  // namespace quillory
