/*
 * Builds the photos client from the signed-in HTTP client's future; watching that future makes a
 * replaced client produce a new photos client.
 */
#include "app/services/providers/assessment_images_api_provider.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

const engine::FutureProvider<std::shared_ptr<AssessmentImagesApi>> assessmentImagesApiProvider =
    engine::futureProvider("assessmentImagesApiProvider",
                           [](engine::Ref& ref) -> engine::Future<std::shared_ptr<AssessmentImagesApi>> {
                               // The ref is used only before the co_await, so the suspended
                               // coroutine never touches that reference again.
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               co_return std::make_shared<AssessmentImagesApi>(co_await client);
                           });

}  // namespace quillory
