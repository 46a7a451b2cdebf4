#pragma once

// Cached price-list reads of the state container and the one controller that
// writes lists and then drops the reads it made stale.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/price_list.h"
#include "vondi_common/pricing/price_lists_api.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// The API on the signed-in user's HTTP client. It watches that client, so a
// change of user rebuilds it and every read watching it fetches again.
extern const engine::FutureProvider<std::shared_ptr<PriceListsApi>> priceListsApiProvider;

using PriceListsFamily = engine::FutureProviderFamily<std::vector<PriceList>, PriceListFilters>;
using PriceListDetailFamily = engine::FutureProviderFamily<PriceList, std::string>;

// The lists matching a filter; equal filters share one member.
extern const PriceListsFamily priceListsProvider;
// One list by id.
extern const PriceListDetailFamily priceListDetailProvider;

class PriceListsController : public std::enable_shared_from_this<PriceListsController> {
public:
    explicit PriceListsController(engine::Ref ref);

    engine::Future<PriceList> create(Json body);
    engine::Future<PriceList> update(std::string id, Json body);
    engine::Future<void> del(std::string id);

    // Every filter's lists, and with an id that list's detail, fetch again
    // for whoever watches them.
    void invalidateReads(std::optional<std::string> id = std::nullopt);

private:
    // Runs the action; a failure is logged as "Failed to <word> price list:
    // <error>", reported with the context "priceListsController.<word>" and
    // raised again unchanged.
    template <typename T>
    engine::Future<T> write(std::string word, std::function<engine::Future<T>()> action);
    engine::Future<std::shared_ptr<PriceListsApi>> api() const;
    engine::Future<PriceList> sendCreate(Json body);
    engine::Future<PriceList> sendUpdate(std::string id, Json body);
    engine::Future<void> sendDelete(std::string id);

    engine::Ref ref_;
};

// Kept for the container's life; holds no state of its own.
extern const engine::Provider<std::shared_ptr<PriceListsController>> priceListsControllerProvider;

}  // namespace vondi
