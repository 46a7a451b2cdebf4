/*
 * Loads the signed-in user's policies over HTTP, picks single policies out of that list, and sends
 * edits and document changes to the server. Each change awaits its requests and then invalidates
 * policyProvider, so the list is fetched again instead of being patched locally. A lookup by id
 * watches the same list and so follows each reload. Failures leave as a runtime_error whose text
 * is a fixed prefix plus the text of the original error.
 */
#include "app/services/providers/policies_providers.h"

#include "app/services/api/user_files_api.h"
#include "app/services/providers/record_lists.h"
#include "app/services/providers/signed_in_user.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

using PolicyList = std::vector<vondi::PolicyPtr>;

// Only the text of the original error survives, so callers cannot tell one error type from
// another. Being noreturn, it can end a coroutine that has a result to give.
[[noreturn]] void failWith(const std::string& message, const std::exception_ptr& failure) {
    throw std::runtime_error(message + vondi::errorText(failure));
}

engine::Future<PolicyList> loadPolicies(engine::Ref ref) {
    std::exception_ptr failure;
    try {
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        vondi::HttpResponse reply = co_await client->get(vondi::apiUrl({"policies"}));
        // Success returns from inside the try, so the code after the handler runs only with
        // failure set.
        co_return decodePolicyList(reply.json());
    } catch (...) {
        failure = std::current_exception();
    }
    failWith("Failed to fetch policies: ", failure);
}

// The id is taken by value because the coroutine may outlive the caller's reference. With
// duplicate ids the first match wins, and null entries are skipped. A failed list load is thrown
// on from here, so null means only that no loaded policy has the id.
engine::Future<vondi::PolicyPtr> findPolicy(engine::Ref ref, std::string policyId) {
    PolicyList policies = co_await ref.watch(policyProvider.future());
    for (const auto& policy : policies) {
        if (policy && policy->id == policyId) co_return policy;
    }
    co_return nullptr;
}

}  // namespace


engine::Future<PolicyList> PolicyNotifier::build() { return loadPolicies(ref()); }

engine::Future<void> PolicyNotifier::updatePolicy(std::string description, std::string name, vondi::PolicyPtr policy) {
    // Holding self keeps the notifier alive while the request is pending, even if its provider is
    // disposed meanwhile.
    auto self = shared_from_this();
    const engine::Ref ref = this->ref();
    std::exception_ptr failure;
    try {
        vondi::Json body = vondi::Json::object();
        // Both fields are sent on each call, so an empty description goes out as empty text, not
        // as "unchanged".
        body["name"] = std::move(name);
        body["description"] = std::move(description);
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        co_await client->patch(vondi::apiUrl({"policies", policy->id}), vondi::HttpBody(std::move(body)));
        // The provider may have gone away during the awaits, hence the mounted check; the
        // server-side change stands either way.
        if (ref.mounted()) ref.invalidate(policyProvider);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    failWith("Failed to update policy: ", failure);
}

engine::Future<void> PolicyNotifier::removeDocumentFromPolicy(vondi::S3Object document, vondi::PolicyPtr policy) {
    auto self = shared_from_this();
    const engine::Ref ref = this->ref();
    std::exception_ptr failure;
    try {
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        // The policy must be non-null, since its id is read unchecked. Policy "p1" and document
        // "d7" give the path parts policies, p1, documents, d7.
        co_await client->del(vondi::apiUrl({"policies", policy->id, "documents", document.id}));
        if (ref.mounted()) ref.invalidate(policyProvider);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    failWith("Failed to remove document from policy: ", failure);
}

engine::Future<void> PolicyNotifier::addDocumentToPolicy(std::shared_ptr<const vondi::PlatformFile> file,
                                                         vondi::PolicyPtr policy) {
    auto self = shared_from_this();
    const engine::Ref ref = this->ref();
    std::exception_ptr failure;
    try {
        // Checked before anything is stored. The throw lands in the handler below, so it too comes
        // out with the "Failed to add document to policy: " prefix.
        if (!currentSignedInUserId(ref)) throw vondi::StateError("User not authenticated");
        // Policy documents are filed as PDFs whatever the picked file is.
        vondi::UploadedS3Data stored = co_await vondi::BaseUploadService::uploadFileBytesToS3(
            vondi::BaseUploadService::getContentType("pdf"), file);
        // The token is requested after the upload, so the time spent uploading does not count
        // against its lifetime.
        auto auth = ref.read(vondi::authControllerProvider.notifier());
        std::string token = co_await auth->getAccessToken();
        // Registration uses the type, size and location reported by the upload, but the picked
        // file's own name. It must succeed before the document is attached.
        co_await registerUserFile(std::move(token), stored.contentType, stored.size, file->name(), stored.bucket,
                                  stored.key);
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        co_await client->post(vondi::apiUrl({"policies", policy->id, "documents"}), {.body = stored.toJson()});
        vondi::logInfo("Policy document updated successfully");
        if (ref.mounted()) ref.invalidate(policyProvider);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike the other two changes, this one also logs its failure before throwing.
    vondi::logError("Failed to add document to policy: " + vondi::errorText(failure));
    failWith("Failed to add document to policy: ", failure);
}

const engine::AsyncNotifierProvider<PolicyNotifier> policyProvider =
    engine::asyncNotifierProvider<PolicyNotifier>("policyProvider").autoDispose().userScoped();

// Sends no request of its own for an id: each entry is a search through the shared list.
const engine::FutureProviderFamily<vondi::PolicyPtr, std::string> policyByIdProvider =
    engine::futureProviderFamily<std::string>("policyByIdProvider",
                                              [](engine::Ref& ref, const std::string& policyId) {
                                                  return findPolicy(ref, policyId);
                                              })
        .autoDispose()
        .userScoped();

}  // namespace quillory
