#include "vondi_common/platform_api/account_data_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/activity.h"
#include "vondi_common/models/json_read.h"

#include <utility>

namespace vondi {

AccountDataApi::AccountDataApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<ActivityPtr> AccountDataApi::createActivity(Json body) {
    auto http = http_;
    PostOptions options;
    options.body = std::move(body);
    options.operationName = "createActivity";
    HttpResponse reply = co_await http->post(apiUrl({"account", "activities"}), std::move(options));
    Json decoded = reply.json();
    requireObject(decoded);
    co_return Activity::fromJson(decoded);
}

}  // namespace vondi
