#pragma once

// REST client of the company's price lists under /go-api/price-lists.

#include "engine/async/future.h"
#include "vondi_common/models/price_list.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;
struct HttpResponse;

class PriceListsApi {
public:
    explicit PriceListsApi(std::shared_ptr<HttpClientWrapper> http);

    // GET /go-api/price-lists with the filter's query.
    engine::Future<std::vector<PriceList>> list(PriceListFilters filters);
    // GET /go-api/price-lists/<id>, the id one encoded segment.
    engine::Future<PriceList> get(std::string id);
    engine::Future<PriceList> create(Json body);
    // PATCH /go-api/price-lists/<id>.
    engine::Future<PriceList> update(std::string id, Json body);
    // Succeeds on any 2xx reply; the body is not read.
    engine::Future<void> del(std::string id);

    // The reply readers. An empty body, one that is not JSON or not an
    // object fails (FormatException or TypeError). "priceLists" may be absent
    // or null (no lists), otherwise it must be a list whose non-objects are
    // skipped; "priceList" must be an object.
    static std::vector<PriceList> readListReply(const HttpResponse& reply);
    static PriceList readListObjectReply(const HttpResponse& reply);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
