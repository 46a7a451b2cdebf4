#pragma once

// Address searches as the screens run them: through the container's one
// address-search service, keeping the last failure's text and the last
// addresses found.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class Address;
class GoApiService;
}  // namespace vondi

namespace quillory {

struct GoApiOperationState {
    std::optional<std::string> error;
    // Held by pointer so the state's users need not see the record.
    std::shared_ptr<const std::vector<vondi::Address>> addresses;
};

class GoApiController : public engine::Notifier<GoApiOperationState> {
public:
    // Without a service: error "Go API service not available" and no addresses.
    // A failure's text stays in the state (the addresses are kept) and the
    // failure passes on.
    engine::Future<std::vector<vondi::Address>> searchAddresses(std::string query);

    bool hasService() const { return service_ != nullptr; }

protected:
    GoApiOperationState build() override;

private:
    std::shared_ptr<vondi::GoApiService> service_;
};

// Rebuilt when the service becomes ready (or goes with the user).
extern const engine::NotifierProvider<GoApiController> goApiControllerProvider;

}  // namespace quillory
