#pragma once

// The contacts controller and the cached contact reads it drops. The page,
// detail, funnel and tag reads are stand-ins that load nothing until the
// contacts client lands; their names and the controller's invalidation are
// the ones other holders rely on.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/contact.h"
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
    // The finance contacts list is dropped with the pages.
    void invalidateReads(const std::optional<std::string>& uid = std::nullopt);

    // POST /go-api/marketing/contacts with {"displayName", "category"} from
    // fields; a display name blank after trimming fails (ArgumentError) before
    // any request. The reply's "contact", then the reads are invalidated.
    engine::Future<Contact> create(Json fields);

protected:
    std::monostate build() override { return {}; }
};

// Kept for the container's life.
extern const engine::NotifierProvider<ContactsController> contactsControllerProvider;

}  // namespace vondi
