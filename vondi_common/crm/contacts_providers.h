#pragma once

// The cached contact reads of the state container: pages per filter set, one
// contact by id, the funnel and the tags, all on one contacts client. They
// hold one user's data, so a change of user drops them.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/crm/contact_filters.h"
#include "vondi_common/crm/contact_list_records.h"
#include "vondi_common/crm/contacts_api.h"
#include "vondi_common/models/contact.h"

#include <memory>
#include <string>

namespace vondi {

// A client on the container's HTTP client, read once (a later change of the
// HTTP client is not followed); every read below watches it.
extern const engine::FutureProvider<std::shared_ptr<ContactsApi>> contactsApiProvider;

// Equal filter sets, however built, share one member and one request.
extern const engine::FutureProviderFamily<ContactPage, ContactsFilters> contactsProvider;
extern const engine::FutureProviderFamily<Contact, std::string> contactDetailProvider;
extern const engine::FutureProvider<ContactFunnel> contactFunnelProvider;
extern const engine::FutureProvider<OwnerContactTags> ownerContactTagsProvider;

}  // namespace vondi
