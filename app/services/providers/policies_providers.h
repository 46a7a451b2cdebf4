#pragma once

// The signed-in user's insurance policies, one policy by id, and the changes
// the policy detail screen makes. The list and the policies end with the user
// scope.

#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {
class PlatformFile;
class S3Object;
}  // namespace vondi

namespace quillory {

// Each change reloads the list on success; a failure leaves it as it is.
class PolicyNotifier : public engine::AsyncNotifier<std::vector<vondi::PolicyPtr>> {
public:
    engine::Future<void> updatePolicy(std::string description, std::string name, vondi::PolicyPtr policy);
    // Stored (as "application/pdf", whatever the file), registered as a user
    // file, then attached. What was stored or registered before a later step
    // failed stays.
    engine::Future<void> addDocumentToPolicy(std::shared_ptr<const vondi::PlatformFile> file, vondi::PolicyPtr policy);
    engine::Future<void> removeDocumentFromPolicy(vondi::S3Object document, vondi::PolicyPtr policy);

protected:
    engine::Future<std::vector<vondi::PolicyPtr>> build() override;
};

// Empty while nobody is signed in; reloaded when the signed-in user changes.
extern const engine::AsyncNotifierProvider<PolicyNotifier> policyProvider;
// The policy with that id, or null.
extern const engine::FutureProviderFamily<vondi::PolicyPtr, std::string> policyByIdProvider;

}  // namespace quillory
