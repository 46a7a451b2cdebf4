/*
 * Loads the property lists of the signed-in user and of the user's team, and carries out property
 * and document changes on the server. A load waits for the signed-in user, then for an HTTP
 * client, and turns the role records of the reply into properties. Each change sends its requests
 * first and then goes through refreshAfterChange, which reloads the user's list and invalidates
 * the team's. Failures are caught into an exception_ptr and handled after the catch block: the
 * user's list and the changes raise them through failChange, while the team list logs them and
 * falls back to an empty list.
 */
#include "app/services/providers/properties_providers.h"

#include "app/services/api/properties_api.h"
#include "app/services/api/user_files_api.h"
#include "app/services/providers/record_lists.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/document_upload_service.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

namespace {

using PropertyList = std::vector<vondi::PropertyPtr>;

// Shared by all failures that pass through failChange; the code argument is what tells one
// operation from another.
constexpr const char* kPropertyContext = "Property operation failed";

// Logged (not shown), then raised as the change's own error.
[[noreturn]] void failChange(std::exception_ptr failure, const std::string& message, const char* code) {
    vondi::CentralizedErrorHandler::instance().handleException(failure, kPropertyContext);
    // The original failure travels along as the cause, and its text follows the prefix, as in
    // "Failed to add property: " plus the error text. Since this always throws, the coroutines
    // that end with a call to it need no co_return on that path.
    throw vondi::ApiError(message + vondi::errorText(failure), std::string(code), failure);
}

// Resolves to null when nobody is signed in, so callers test the result before they go on.
engine::Future<vondi::UserPtr> signedInUser(const engine::Ref& ref) {
    return ref.read(vondi::authControllerProvider.future());
}

// Waits for the client on each call, so every operation works with the client current at its start
// instead of one stored in the notifier.
engine::Future<PropertiesApi> propertiesApi(const engine::Ref& ref) {
    co_return PropertiesApi(co_await ref.read(vondi::httpClientProvider.future()));
}

}  // namespace

vondi::Json NewProperty::toRequestBody() const {
    // Address and property type are always sent. With only an address set, the body holds just
    // "address" and "propertyType", the latter with its default, residential. An optional text
    // that is set but empty is still sent, because only its presence is tested.
    vondi::Json body = vondi::Json::object();
    if (name) body["name"] = *name;
    body["address"] = address;
    if (insurer) body["insurer"] = *insurer;
    if (policyNumber) body["policyNumber"] = *policyNumber;
    if (yearBuilt) body["yearBuilt"] = *yearBuilt;
    if (owner) body["propertyOwner"] = *owner;
    body["propertyType"] = propertyType.toJson();
    if (country) body["country"] = *country;
    if (roomHeight) body["roomHeight"] = *roomHeight;
    if (squareMeter) body["squareMeter"] = *squareMeter;
    if (bedrooms) body["bedrooms"] = *bedrooms;
    if (bathrooms) body["bathrooms"] = *bathrooms;
    return body;
}


engine::Future<PropertyList> PropertiesNotifier::build() { return load(); }

engine::Future<PropertyList> PropertiesNotifier::load() {
    // Keeps the notifier alive while the coroutine is suspended; a raw this could dangle after any
    // co_await.
    auto self = shared_from_this();
    // Taken before the first suspension, so the later steps use this handle and need not ask the
    // notifier for it again.
    const engine::Ref ref = this->ref();
    std::exception_ptr failure;
    std::string stack;
    try {
        vondi::UserPtr user = co_await signedInUser(ref);
        // No user is a normal result, not an error: the list is empty and no request is sent.
        if (!user) co_return PropertyList{};
        // Only the first character and the domain of the address reach the log.
        vondi::logInfo("\U0001F50D Loading properties for user: " + vondi::maskEmailForLog(user->email.value_or("")));
        PropertiesApi api = co_await propertiesApi(ref);
        co_return propertiesOfRoles(co_await api.listCurrentUserPropertyRoles());
    } catch (...) {
        failure = std::current_exception();
        // Must be read inside the handler, where the exception is still the current one; the
        // exception_ptr alone carries the failure out of it.
        stack = engine::detail::stackTextForCurrentException();
    }
    vondi::logError("\u274C Error loading properties: " + vondi::errorText(failure) + ", " + stack);
    // Raised outside the try block, so it leaves load() itself: build() passes it on to the
    // provider, and refresh() turns it into the error state.
    failChange(failure, "Failed to load properties: ", "PROPERTY_LOAD_ERROR");
}

engine::Future<void> PropertiesNotifier::refresh() {
    auto self = shared_from_this();
    // Replaces the state before the request starts, so watchers see loading at once instead of the
    // former list.
    setState(engine::AsyncValue<PropertyList>::loading());
    std::exception_ptr failure;
    std::string stack;
    try {
        PropertyList properties = co_await load();
        // The notifier may have been disposed during the wait; its state may be set only while it
        // is mounted. The error path below makes the same test.
        if (!mounted()) co_return;
        setData(std::move(properties));
        co_return;
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    if (mounted()) setState(engine::AsyncValue<PropertyList>::error(failure, stack));
}

engine::Future<void> PropertiesNotifier::refreshAfterChange() {
    // refresh() keeps a load failure in the state instead of throwing, so a change the server has
    // accepted is not reported as failed because the reload went wrong. The callers hold the
    // shared pointer that keeps this object valid after the wait.
    co_await refresh();
    if (mounted()) ref().invalidate(teamPropertiesProvider);
}

engine::Future<vondi::PropertyPtr> PropertiesNotifier::addProperty(NewProperty property) {
    auto self = shared_from_this();
    // The provider is auto-disposed, so without this link it could go away in the middle of the
    // change once its last watcher leaves. The link is released when the coroutine ends, by
    // success or failure.
    engine::KeepAliveLink alive = ref().keepAlive();
    std::exception_ptr failure;
    try {
        // Thrown inside the try block, so the caller receives PROPERTY_CREATION_ERROR, with this
        // error and its NOT_AUTHENTICATED code as the cause.
        if (!co_await signedInUser(ref())) throw vondi::ApiError("User not logged in", std::string("NOT_AUTHENTICATED"));
        PropertiesApi api = co_await propertiesApi(ref());
        vondi::UserRolePtr role = co_await api.create(property.toRequestBody());
        co_await refreshAfterChange();
        // The server answers with the user's role on the new property, and the property is taken
        // out of it. The reload has finished by then, whatever its outcome.
        co_return role ? role->property : nullptr;
    } catch (...) {
        failure = std::current_exception();
    }
    failChange(failure, "Failed to add property: ", "PROPERTY_CREATION_ERROR");
}

// The property must not be null, since its id is read for the request. The record passed in is not
// edited here; the new values arrive with the reloaded list.
engine::Future<void> PropertiesNotifier::updateProperty(vondi::PropertyPtr property, vondi::Json changes) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = ref().keepAlive();
    std::exception_ptr failure;
    try {
        PropertiesApi api = co_await propertiesApi(ref());
        co_await api.update(property->id, std::move(changes));
        co_await refreshAfterChange();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    failChange(failure, "Failed to update property: ", "PROPERTY_UPDATE_ERROR");
}

engine::Future<void> PropertiesNotifier::deleteProperty(vondi::PropertyPtr property) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = ref().keepAlive();
    std::exception_ptr failure;
    try {
        // Sends the request straight through the HTTP client, not through PropertiesApi, but
        // follows the same order as the other changes: request, reload, then failChange on any
        // failure.
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        vondi::DeleteOptions options;
        options.operationName = "deleteProperty";
        co_await client->del(vondi::apiUrl({"properties", property->id}), std::move(options));
        co_await refreshAfterChange();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    failChange(failure, "Failed to delete property: ", "PROPERTY_DELETE_ERROR");
}

// Runs in a strict order: upload the file, register it as a user file, append it to the record,
// then tell the server. Each step needs what the earlier ones gave, such as the bucket, key and id
// of the stored object. A failure at any point ends in DOCUMENT_ADD_ERROR.
engine::Future<void> PropertiesNotifier::addDocumentToProperty(std::shared_ptr<const vondi::PlatformFile> file,
                                                               vondi::PropertyPtr property) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = ref().keepAlive();
    std::exception_ptr failure;
    try {
        if (!co_await signedInUser(ref())) {
            throw vondi::ApiError("User not authenticated", std::string("NOT_AUTHENTICATED"));
        }
        vondi::logInfo("\U0001F4E4 Uploading document to property: " + file->name());
        vondi::S3Object object = co_await vondi::DocumentUploadService::uploadPdf(file);
        vondi::logInfo("\u2705 Document uploaded: " + object.id);

        auto auth = ref().read(vondi::authControllerProvider.notifier());
        // Fetched after the upload, right before the registration that needs it, so a long upload
        // does not use up the token's lifetime.
        std::string token = co_await auth->getAccessToken();
        // The size reported by the storage wins; the file is measured only when none was reported.
        // A reported size of 0 counts as present.
        const std::int64_t size = object.size ? *object.size : co_await file->length();
        co_await registerUserFile(std::move(token), object.contentType.value_or("application/pdf"), size,
                                  file->name(), object.bucket, object.key);

        auto& documents = property->documents;
        // Compared by object id. A match skips both the append and the server call, yet the list
        // is still reloaded below.
        const bool held = std::any_of(documents.begin(), documents.end(),
                                      [&](const vondi::S3Object& document) { return document.id == object.id; });
        if (held) {
            vondi::logWarning("\u26A0\uFE0F Document already exists in property");
        } else {
            const std::string objectId = object.id;
            // Appended before the request, so holders of this shared record see the document at
            // once. The catch below must therefore be able to take it back.
            documents.push_back(object);
            vondi::logInfo("\U0001F4DD Updating property with " + std::to_string(documents.size()) +
                           " documents directly");
            std::exception_ptr postFailure;
            try {
                PropertiesApi api = co_await propertiesApi(ref());
                co_await api.addDocument(property->id, objectId);
            } catch (...) {
                postFailure = std::current_exception();
            }
            if (postFailure) {
                // The server did not take it: the record must not claim it either.
                auto appended = std::find_if(documents.rbegin(), documents.rend(),
                                             [&](const vondi::S3Object& document) { return document.id == objectId; });
                // Searched by id from the end, as other code may have changed the shared list
                // during the wait; if the entry is already gone, nothing is erased. A reverse
                // iterator's base() points one past its element, hence the std::next: for three
                // documents with the new one last, it gives index 2, where plain base() would give
                // end().
                if (appended != documents.rend()) documents.erase(std::next(appended).base());
                // Goes to the outer catch, so the caller gets the same wrapped error as for a
                // failed upload.
                std::rethrow_exception(postFailure);
            }
            vondi::logInfo("\u2705 Property document updated successfully");
        }
        co_await refreshAfterChange();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("\u274C Failed to add document to property: " + vondi::errorText(failure));
    failChange(failure, "Failed to add document to property: ", "DOCUMENT_ADD_ERROR");
}

engine::Future<void> PropertiesNotifier::deleteDocument(vondi::S3Object document, vondi::PropertyPtr property) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = ref().keepAlive();
    std::exception_ptr failure;
    try {
        PropertiesApi api = co_await propertiesApi(ref());
        // Only the id of the document is sent. The record passed in keeps its entry; the removal
        // shows in the reloaded list.
        co_await api.deleteDocument(property->id, document.id);
        co_await refreshAfterChange();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    failChange(failure, "Failed to delete document: ", "DOCUMENT_DELETE_ERROR");
}

engine::Future<PropertyList> TeamPropertiesNotifier::build() { return load(); }

engine::Future<PropertyList> TeamPropertiesNotifier::load() {
    auto self = shared_from_this();
    const engine::Ref ref = this->ref();
    std::exception_ptr failure;
    std::string stack;
    try {
        // As for the user's own list, no signed-in user gives an empty list without a request.
        if (!co_await signedInUser(ref)) co_return PropertyList{};
        vondi::logInfo("\U0001F50D Loading team properties");
        PropertiesApi api = co_await propertiesApi(ref);
        PropertyList properties = propertiesOfRoles(co_await api.listTeamPropertyRoles());
        vondi::logInfo("\u2705 Loaded " + std::to_string(properties.size()) + " team properties");
        co_return properties;
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    vondi::logError("\u274C Error loading team properties: " + vondi::errorText(failure) + ", " + stack);
    // Unlike the user's list, a failure ends here. Watchers see an empty list and no error state,
    // so only the log tells a failed load from a team without properties.
    co_return PropertyList{};
}

engine::Future<void> TeamPropertiesNotifier::refresh() {
    auto self = shared_from_this();
    setState(engine::AsyncValue<PropertyList>::loading());
    // Needs no catch, because load() turns request failures into an empty list.
    PropertyList properties = co_await load();
    if (mounted()) setData(std::move(properties));
}

// Auto-disposal is the reason the changes above take a keepAlive link; anything new here that
// waits on the server needs one too.
const engine::AsyncNotifierProvider<PropertiesNotifier> propertiesProvider =
    engine::asyncNotifierProvider<PropertiesNotifier>("propertiesProvider").autoDispose().userScoped();
const engine::AsyncNotifierProvider<TeamPropertiesNotifier> teamPropertiesProvider =
    engine::asyncNotifierProvider<TeamPropertiesNotifier>("teamPropertiesProvider").autoDispose().userScoped();

}  // namespace quillory
