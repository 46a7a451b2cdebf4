#pragma once

// The company's brand logos as state: listed when first watched, changed in
// place by create, crop and delete.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/brand_logo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct BrandLogosState {
    std::vector<BrandLogo> logos;
    // A create, crop or delete is in flight.
    bool isMutating = false;

    BrandLogosState copyWith(bool mutating, std::optional<std::vector<BrandLogo>> newLogos = std::nullopt) const {
        return BrandLogosState{newLogos ? std::move(*newLogos) : logos, mutating};
    }
};

// How a logo screen reports an outcome to its host: a success or an error toast.
enum class BrandLogoToastLevel : std::uint8_t { success, error };

class BrandLogosNotifier : public engine::AsyncNotifier<BrandLogosState> {
public:
    // The created logo goes first in the list.
    engine::Future<BrandLogo> createBrandLogo(std::string imageId, std::string name);
    // The cropped logo takes the place of every logo with that id.
    engine::Future<BrandLogo> cropBrandLogo(BrandLogoCropRect rect, std::string logoId);
    // Logos with that id leave the list; the DELETE is sent even for an unknown id.
    engine::Future<void> deleteBrandLogo(std::string logoId);

protected:
    engine::Future<BrandLogosState> build() override;

private:
    // Marks the state mutating while call runs, then applies change (on
    // success: the call's result and the list as it is then give the new
    // list) and clears the mark; a failure leaves the list and is raised.
    // Without a loaded list the call still runs but nothing is published.
    template <typename T>
    engine::Future<T> mutate(std::function<engine::Future<T>()> call,
                             std::function<std::vector<BrandLogo>(const T&, const std::vector<BrandLogo>&)> change);
};

// Auto-dispose: the list is fetched again the next time a screen needs it.
extern const engine::AsyncNotifierProvider<BrandLogosNotifier> brandLogosProvider;

}  // namespace vondi
