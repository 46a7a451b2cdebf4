#include "vondi_common/settings/api/cost_codes_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/text.h"

namespace vondi {

CostCodesApi::CostCodesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<CostCodesPage> CostCodesApi::list(std::optional<bool> active, std::int64_t limit,
                                                 CostCodesQuery query) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    QueryParameters parameters{{"offset", std::to_string(query.offset)}, {"limit", std::to_string(limit)}};
    if (query.search) {
        std::string search(trimWhitespace(*query.search));
        if (!search.empty()) parameters.emplace_back("q", std::move(search));
    }
    if (query.costType) parameters.emplace_back("costType", std::string(query.costType->value()));
    if (active) parameters.emplace_back("active", *active ? "true" : "false");
    HttpResponse reply = co_await http->get(apiUrl({"cost-codes"}, parameters), {.operationName = "listCostCodes"});
    co_return decodePage(reply.json());
}

CostCodesPage CostCodesApi::decodePage(const Json& body) {
    CostCodesPage page;
    if (body.is_null()) return page;
    requireObject(body);
    page.costCodes = readObjectList(body, "costCodes", CostCode::fromJson);
    page.total = optionalInt(body, "total").value_or(0);
    return page;
}

namespace {
engine::Future<std::shared_ptr<CostCodesApi>> costCodesApiOn(engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<CostCodesApi>(co_await client);
}
}  // namespace

const engine::FutureProvider<std::shared_ptr<CostCodesApi>> costCodesApiProvider =
    engine::futureProvider("costCodesApiProvider",
                           [](engine::Ref& ref) { return costCodesApiOn(ref.watch(httpClientProvider.future())); })
        .autoDispose();

}  // namespace vondi
