#pragma once

// The contacts controller and the cached contact reads it drops. The reads
// are stand-ins that load nothing until the contacts client lands; their names
// and the controller's invalidation are the ones other holders rely on.

#include "engine/state/providers.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <variant>

namespace vondi {

// Contact pages per filter set.
extern const engine::FutureProviderFamily<Json, std::string> contactsProvider;
// One contact by id.
extern const engine::FutureProviderFamily<Json, std::string> contactDetailProvider;
extern const engine::FutureProvider<Json> contactFunnelProvider;
extern const engine::FutureProvider<Json> ownerContactTagsProvider;

// Holds no state: it exists to run contact writes and invalidations with
// access to the container.
class ContactsController : public engine::Notifier<std::monostate> {
public:
    // Drops every contact page, the funnel and the owner's tags, in that
    // order, and with a uid that contact's detail too (other details stay).
    void invalidateReads(const std::optional<std::string>& uid = std::nullopt);

protected:
    std::monostate build() override { return {}; }
};

// Kept for the container's life.
extern const engine::NotifierProvider<ContactsController> contactsControllerProvider;

}  // namespace vondi
