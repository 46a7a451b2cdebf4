#pragma once

// The company's cost-code catalogue, read a page at a time.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/cost_code.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;

struct CostCodesPage {
    std::vector<CostCode> costCodes;
    std::int64_t total = 0;
};

struct CostCodesQuery {
    std::optional<CostType> costType;
    std::int64_t offset = 0;
    std::optional<std::string> search;
};

class CostCodesApi {
public:
    explicit CostCodesApi(std::shared_ptr<HttpClientWrapper> http);

    // "q" only when the trimmed search is not blank; "costType" and "active" only when given.
    engine::Future<CostCodesPage> list(std::optional<bool> active, std::int64_t limit, CostCodesQuery query = {}) const;

    // "costCodes" (missing: none) and "total" (missing: 0) of a reply body.
    static CostCodesPage decodePage(const Json& body);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

extern const engine::FutureProvider<std::shared_ptr<CostCodesApi>> costCodesApiProvider;

}  // namespace vondi
