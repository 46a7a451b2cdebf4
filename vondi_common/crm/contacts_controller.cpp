#include "vondi_common/crm/contacts_controller.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/crm/finance_contacts.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

namespace vondi {

const engine::FutureProviderFamily<Json, std::string> contactsProvider =
    engine::futureProviderFamily<std::string>(
        "contactsProvider", [](engine::Ref&, const std::string&) -> engine::Future<Json> { co_return Json::object(); })
        .autoDispose();

const engine::FutureProviderFamily<Json, std::string> contactDetailProvider =
    engine::futureProviderFamily<std::string>(
        "contactDetailProvider",
        [](engine::Ref&, const std::string&) -> engine::Future<Json> { co_return Json::object(); })
        .autoDispose();

const engine::FutureProvider<Json> contactFunnelProvider =
    engine::futureProvider("contactFunnelProvider", [](engine::Ref&) -> engine::Future<Json> {
        co_return Json::object();
    }).autoDispose();

const engine::FutureProvider<Json> ownerContactTagsProvider =
    engine::futureProvider("ownerContactTagsProvider", [](engine::Ref&) -> engine::Future<Json> {
        co_return Json::object();
    }).autoDispose();

void ContactsController::invalidateReads(const std::optional<std::string>& uid) {
    const engine::Ref& handle = ref();
    handle.invalidate(contactsProvider);
    handle.invalidate(ovrinFinanceContactsProvider);
    handle.invalidate(contactFunnelProvider);
    handle.invalidate(ownerContactTagsProvider);
    if (uid) handle.invalidate(contactDetailProvider(*uid));
}

engine::Future<Contact> ContactsController::create(Json fields) {
    const Json* name = fields.findMember("displayName");
    if (!name || !name->is_string() || trimWhitespace(name->get<std::string>()).empty()) {
        throw ArgumentError("A contact needs a display name");
    }
    Json body = Json::object({{"displayName", *name}});
    if (const Json* category = fields.findMember("category")) body["category"] = *category;
    auto client = ref().read(httpClientProvider.future());
    std::shared_ptr<HttpClientWrapper> http = co_await client;
    HttpResponse reply =
        co_await http->post(apiUrl({"marketing", "contacts"}), {.body = std::move(body), .operationName = "createContact"});
    Contact created = readCreatedContactReply(reply.json());
    if (mounted()) invalidateReads();
    co_return created;
}

const engine::NotifierProvider<ContactsController> contactsControllerProvider =
    engine::notifierProvider<ContactsController>("contactsControllerProvider");

}  // namespace vondi
