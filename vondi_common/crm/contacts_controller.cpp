#include "vondi_common/crm/contacts_controller.h"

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
    handle.invalidate(contactFunnelProvider);
    handle.invalidate(ownerContactTagsProvider);
    if (uid) handle.invalidate(contactDetailProvider(*uid));
}

const engine::NotifierProvider<ContactsController> contactsControllerProvider =
    engine::notifierProvider<ContactsController>("contactsControllerProvider");

}  // namespace vondi
