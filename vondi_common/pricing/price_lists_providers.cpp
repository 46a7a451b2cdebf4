#include "vondi_common/pricing/price_lists_providers.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"

#include "engine/async/uncaught.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace vondi {

namespace {

engine::Future<std::shared_ptr<PriceListsApi>> priceListsApiOn(
    engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<PriceListsApi>(co_await client);
}

engine::Future<std::vector<PriceList>> fetchPriceLists(engine::Future<std::shared_ptr<PriceListsApi>> api,
                                                       PriceListFilters filters) {
    std::shared_ptr<PriceListsApi> lists = co_await api;
    co_return co_await lists->list(std::move(filters));
}

engine::Future<PriceList> fetchPriceList(engine::Future<std::shared_ptr<PriceListsApi>> api, std::string id) {
    std::shared_ptr<PriceListsApi> lists = co_await api;
    co_return co_await lists->get(std::move(id));
}

}  // namespace

const engine::FutureProvider<std::shared_ptr<PriceListsApi>> priceListsApiProvider =
    engine::futureProvider("priceListsApiProvider",
                           [](engine::Ref& ref) { return priceListsApiOn(ref.watch(httpClientProvider.future())); })
        .autoDispose();

const PriceListsFamily priceListsProvider =
    engine::futureProviderFamily<PriceListFilters>(
        "priceListsProvider",
        [](engine::Ref& ref, const PriceListFilters& filters) {
            return fetchPriceLists(ref.watch(priceListsApiProvider.future()), filters);
        })
        .autoDispose();

const PriceListDetailFamily priceListDetailProvider =
    engine::futureProviderFamily<std::string>(
        "priceListDetailProvider",
        [](engine::Ref& ref, const std::string& id) {
            return fetchPriceList(ref.watch(priceListsApiProvider.future()), id);
        })
        .autoDispose();

const engine::Provider<std::shared_ptr<PriceListsController>> priceListsControllerProvider =
    engine::provider("priceListsControllerProvider",
                     [](engine::Ref& ref) { return std::make_shared<PriceListsController>(ref); });

PriceListsController::PriceListsController(engine::Ref ref) : ref_(std::move(ref)) {}

engine::Future<std::shared_ptr<PriceListsApi>> PriceListsController::api() const {
    return ref_.read(priceListsApiProvider.future());
}

template <typename T>
engine::Future<T> PriceListsController::write(std::string word, std::function<engine::Future<T>()> action) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    std::string stackText;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
            co_return;
        } else {
            co_return co_await action();
        }
    } catch (...) {
        failure = std::current_exception();
        stackText = engine::detail::stackTextForCurrentException();
    }
    logError("Failed to " + word + " price list: " + engine::exceptionMessage(failure));
    CentralizedErrorHandler::instance().handleException(failure, "priceListsController." + word,
                                                        {.stackTrace = stackText});
    std::rethrow_exception(failure);
}

engine::Future<PriceList> PriceListsController::create(Json body) {
    return write<PriceList>("create",
                            [self = shared_from_this(), body = std::move(body)] { return self->sendCreate(body); });
}

engine::Future<PriceList> PriceListsController::update(std::string id, Json body) {
    return write<PriceList>("update", [self = shared_from_this(), id = std::move(id), body = std::move(body)] {
        return self->sendUpdate(id, body);
    });
}

engine::Future<void> PriceListsController::del(std::string id) {
    return write<void>("delete", [self = shared_from_this(), id = std::move(id)] { return self->sendDelete(id); });
}

engine::Future<PriceList> PriceListsController::sendCreate(Json body) {
    auto self = shared_from_this();
    std::shared_ptr<PriceListsApi> lists = co_await api();
    PriceList created = co_await lists->create(std::move(body));
    invalidateReads();
    co_return created;
}

engine::Future<PriceList> PriceListsController::sendUpdate(std::string id, Json body) {
    auto self = shared_from_this();
    std::shared_ptr<PriceListsApi> lists = co_await api();
    PriceList updated = co_await lists->update(id, std::move(body));
    invalidateReads(id);
    co_return updated;
}

engine::Future<void> PriceListsController::sendDelete(std::string id) {
    auto self = shared_from_this();
    std::shared_ptr<PriceListsApi> lists = co_await api();
    co_await lists->del(id);
    invalidateReads(id);
}

void PriceListsController::invalidateReads(std::optional<std::string> id) {
    // A write that ends after its container was replaced has no reads left to drop.
    if (!ref_.mounted()) return;
    ref_.invalidate(priceListsProvider);
    if (id) ref_.invalidate(priceListDetailProvider(*id));
}

}  // namespace vondi
