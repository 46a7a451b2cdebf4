/*
 * Runs contact writes and keeps the cached reads in step with them. The four public writes differ
 * only in the call they wrap; all pass through write, which obtains the client, awaits the action,
 * drops stale reads and handles failure in one place. Reads are also dropped after a failure if a
 * reply had arrived, because the service may have changed its data by then.
 */
#include "vondi_common/crm/contacts_controller.h"

#include "engine/async/task_scope.h"
#include "engine/async/uncaught.h"
#include "vondi_common/crm/finance_contacts.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/errors.h"

#include <type_traits>
#include <utility>

namespace vondi {

namespace {

// A reply came back and failed the contract: whatever the service stored is
// no longer what the reads hold.
bool replyArrived(const std::exception_ptr& error) {
    // An exception_ptr cannot be asked for its type, so it is thrown again and sorted by the
    // handlers. The contract checks raise FormatException or TypeError; other errors, such as an
    // ArgumentError for a blank id, give false.
    try {
        std::rethrow_exception(error);
    } catch (const FormatException&) {
        return true;
    } catch (const TypeError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void ContactsController::invalidateReads(const std::optional<std::string>& uid) {
    const engine::Ref& handle = ref();
    // Named without an argument, the family is dropped for all filter sets at once; the detail
    // provider below is called with a uid to pick out one entry. The API client provider is not
    // touched, so the client itself is kept.
    handle.invalidate(contactsProvider);
    handle.invalidate(ovrinFinanceContactsProvider);
    handle.invalidate(contactFunnelProvider);
    handle.invalidate(ownerContactTagsProvider);
    if (uid) handle.invalidate(contactDetailProvider(*uid));
}

template <typename T>
engine::Future<T> ContactsController::write(const char* word, const char* context, std::optional<std::string> uid,
                                            std::function<engine::Future<T>(std::shared_ptr<ContactsApi>)> action) {
    std::exception_ptr failure;
    std::string stackText;
    try {
        std::shared_ptr<ContactsApi> api = co_await ref().read(contactsApiProvider.future());
        // A void action has no result to hold across the invalidation, so it needs a branch of its
        // own.
        if constexpr (std::is_void_v<T>) {
            co_await action(std::move(api));
            if (mounted()) invalidateReads(uid);
            co_return;
        } else {
            T result = co_await action(std::move(api));
            // The controller may have been disposed while the request was pending, so mounted() is
            // asked after the await and before ref() is used. The result is returned either way.
            if (mounted()) invalidateReads(uid);
            co_return result;
        }
    } catch (...) {
        failure = std::current_exception();
        // Must be taken inside the handler, while the exception is still the current one.
        stackText = engine::detail::stackTextForCurrentException();
    }
    // With no reply to go by, for instance when the client could not be obtained, the cached reads
    // are left alone.
    if (replyArrived(failure) && mounted()) invalidateReads(uid);
    logError(std::string("Failed to ") + word + ": " + engine::exceptionMessage(failure));
    CentralizedErrorHandler::instance().handleException(failure, context, {.stackTrace = stackText});
    // The same exception object goes on to the caller, who can still tell its type after the
    // logging and reporting.
    std::rethrow_exception(failure);
}

engine::Future<Contact> ContactsController::create(Json fields) {
    // No uid is given, as a new contact has no cached detail to drop. The lambda owns the fields
    // because it runs only after the client has been awaited.
    return engine::outlivingTheCaller(write<Contact>(
        "create contact", "contactsController.create", std::nullopt,
        [fields = std::move(fields)](std::shared_ptr<ContactsApi> api) { return api->createContact(fields); }));
}

engine::Future<Contact> ContactsController::update(std::string uid, Json fields) {
    // The uid is used twice: write drops that contact's cached detail with it, and the lambda
    // addresses the request.
    return engine::outlivingTheCaller(write<Contact>("update contact", "contactsController.update", uid,
                                                     [uid, fields = std::move(fields)](std::shared_ptr<ContactsApi> api) {
                                                         return api->updateContact(uid, fields);
                                                     }));
}

engine::Future<void> ContactsController::del(std::string uid) {
    return engine::outlivingTheCaller(write<void>(
        "delete contact", "contactsController.delete", uid,
        [uid](std::shared_ptr<ContactsApi> api) { return api->deleteContact(uid); }));
}

engine::Future<Contact> ContactsController::logFollowUp(std::string uid, bool clearFollowUp,
                                                        std::optional<DateTime> nextFollowUpAt,
                                                        std::optional<std::string> note) {
    // Captures by value, since the action runs after an await and must not refer to this
    // function's parameters.
    return engine::outlivingTheCaller(write<Contact>(
        "log contact follow-up", "contactsController.logFollowUp", uid,
        [=](std::shared_ptr<ContactsApi> api) { return api->logContactFollowUp(uid, clearFollowUp, nextFollowUpAt, note); }));
}

const engine::NotifierProvider<ContactsController> contactsControllerProvider =
    engine::notifierProvider<ContactsController>("contactsControllerProvider");

}  // namespace vondi
