/*
 * Supplies the contacts client and the cached reads built on it. Each read provider watches the
 * client's future and passes it to a small coroutine, which awaits the client and then makes one
 * call. The Ref is used only in the provider callbacks, before anything suspends, and the
 * coroutines receive futures and values instead. The controller invalidates these read providers
 * after a write, which is how fresh data gets fetched.
 */
#include "vondi_common/crm/contacts_providers.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

namespace vondi {

namespace {

engine::Future<std::shared_ptr<ContactsApi>> contactsApiOn(engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<ContactsApi>(co_await client);
}

// The filters are taken by value because the callback below only has a reference, which may not
// last until the client is ready.
engine::Future<ContactPage> fetchPage(engine::Future<std::shared_ptr<ContactsApi>> api, ContactsFilters filters) {
    // The local shared pointer keeps the client alive during the second await, even if its
    // provider is disposed meanwhile.
    std::shared_ptr<ContactsApi> contacts = co_await api;
    co_return co_await contacts->listContacts(std::move(filters));
}

engine::Future<Contact> fetchContact(engine::Future<std::shared_ptr<ContactsApi>> api, std::string id) {
    std::shared_ptr<ContactsApi> contacts = co_await api;
    co_return co_await contacts->getContact(std::move(id));
}

engine::Future<ContactFunnel> fetchFunnel(engine::Future<std::shared_ptr<ContactsApi>> api) {
    std::shared_ptr<ContactsApi> contacts = co_await api;
    co_return co_await contacts->getContactFunnel();
}

engine::Future<OwnerContactTags> fetchTags(engine::Future<std::shared_ptr<ContactsApi>> api) {
    std::shared_ptr<ContactsApi> contacts = co_await api;
    co_return co_await contacts->getOwnerContactTags();
}

}  // namespace

// The HTTP client is obtained with read, so it is not a watched dependency, while the providers
// below do watch this one.
const engine::FutureProvider<std::shared_ptr<ContactsApi>> contactsApiProvider =
    engine::futureProvider("contactsApiProvider",
                           [](engine::Ref& ref) { return contactsApiOn(ref.read(httpClientProvider.future())); })
        .autoDispose()
        .userScoped();

// Each distinct set of filters has its own cached page, so a write cannot know which ones it
// affects and the controller drops the whole family.
const engine::FutureProviderFamily<ContactPage, ContactsFilters> contactsProvider =
    engine::futureProviderFamily<ContactsFilters>(
        "contactsProvider",
        [](engine::Ref& ref, const ContactsFilters& filters) {
            return fetchPage(ref.watch(contactsApiProvider.future()), filters);
        })
        .autoDispose()
        .userScoped();

// Keyed by contact id, which lets the controller drop the one contact that was written and keep
// the others.
const engine::FutureProviderFamily<Contact, std::string> contactDetailProvider =
    engine::futureProviderFamily<std::string>(
        "contactDetailProvider",
        [](engine::Ref& ref, const std::string& id) { return fetchContact(ref.watch(contactsApiProvider.future()), id); })
        .autoDispose()
        .userScoped();

// Takes no key: there is one funnel, and it goes stale with any contact write because its counts
// span the contacts.
const engine::FutureProvider<ContactFunnel> contactFunnelProvider =
    engine::futureProvider("contactFunnelProvider",
                           [](engine::Ref& ref) { return fetchFunnel(ref.watch(contactsApiProvider.future())); })
        .autoDispose()
        .userScoped();

const engine::FutureProvider<OwnerContactTags> ownerContactTagsProvider =
    engine::futureProvider("ownerContactTagsProvider",
                           [](engine::Ref& ref) { return fetchTags(ref.watch(contactsApiProvider.future())); })
        .autoDispose()
        .userScoped();

}  // namespace vondi
