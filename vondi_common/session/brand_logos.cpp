/*
 * Keeps the loaded logo list in step with the backend by changing it locally after each call
 * instead of listing again. Create, crop and delete each give mutate two functions: one that sends
 * the request, and one that turns its result and the current list into the next list. mutate
 * publishes the busy mark before the request and the outcome after it, so the list changes only
 * once the backend has answered.
 */
#include "vondi_common/session/brand_logos.h"

#include <exception>
#include <utility>

namespace vondi {

namespace {

// The delete with a value to hold, so it runs through the same mutation steps.
engine::Future<bool> deleteBrandLogoConfirmed(std::string logoId) {
    co_await BrandLogo::del(std::move(logoId));
    co_return true;
}

}  // namespace

const engine::AsyncNotifierProvider<BrandLogosNotifier> brandLogosProvider =
    engine::asyncNotifierProvider<BrandLogosNotifier>("brandLogosProvider").autoDispose();

engine::Future<BrandLogosState> BrandLogosNotifier::build() {
    co_return BrandLogosState{co_await BrandLogo::list(), false};
}

template <typename T>
engine::Future<T> BrandLogosNotifier::mutate(
    std::function<engine::Future<T>()> call,
    std::function<std::vector<BrandLogo>(const T&, const std::vector<BrandLogo>&)> change) {
    // Keeps the notifier alive across the wait below, since an auto-dispose provider can let go of
    // it while the call runs.
    auto self = shared_from_this();
    if (mounted() && state().hasValue()) setData(state().value().copyWith(true));
    // The failure is held, not raised at once, so that the busy mark is cleared before the caller
    // sees it.
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        result.emplace(co_await call());
    } catch (...) {
        failure = std::current_exception();
    }
    // Each mutation publishes the state as it is when it ends, so overlapping
    // ones keep each other's changes.
    if (mounted() && state().hasValue()) {
        const BrandLogosState& current = state().value();
        if (failure) {
            setData(current.copyWith(false));
        } else {
            // From [A, B], a create of C that ends during a delete of A publishes [C, A, B]; the
            // delete then starts from that list and leaves [C, B].
            setData(current.copyWith(false, change(*result, current.logos)));
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

engine::Future<BrandLogo> BrandLogosNotifier::createBrandLogo(std::string imageId, std::string name) {
    return mutate<BrandLogo>(
        [imageId = std::move(imageId), name = std::move(name)] { return BrandLogo::create(imageId, name); },
        [](const BrandLogo& created, const std::vector<BrandLogo>& logos) {
            std::vector<BrandLogo> out{created};
            out.insert(out.end(), logos.begin(), logos.end());
            return out;
        });
}

engine::Future<BrandLogo> BrandLogosNotifier::cropBrandLogo(BrandLogoCropRect rect, std::string logoId) {
    return mutate<BrandLogo>([rect, logoId] { return BrandLogo::crop(rect, logoId); },
                             [logoId](const BrandLogo& cropped, const std::vector<BrandLogo>& logos) {
                                 std::vector<BrandLogo> out = logos;
                                 for (BrandLogo& logo : out) {
                                     // Compared with the id asked for, not with cropped.id, so the
                                     // place is found even if the reply carries another id.
                                     if (logo.id == logoId) logo = cropped;
                                 }
                                 return out;
                             });
}

engine::Future<void> BrandLogosNotifier::deleteBrandLogo(std::string logoId) {
    co_await mutate<bool>([logoId] { return deleteBrandLogoConfirmed(logoId); },
                          [logoId](const bool&, const std::vector<BrandLogo>& logos) {
                              std::vector<BrandLogo> out;
                              for (const BrandLogo& logo : logos) {
                                  if (logo.id != logoId) out.push_back(logo);
                              }
                              return out;
                          });
}

}  // namespace vondi
