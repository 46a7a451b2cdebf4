#include "app/screens/files/assessment_file_user_role_api.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/assessment_files_api.h"
#include "engine/state/state.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>

namespace quillory {

using vondi::Json;

namespace {

engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> fileRolesClient() {
    auto container = engine::globalProviderContainer();
    if (!container) throw engine::StateError("Global provider container not initialized.");
    auto client = container->read(vondi::httpClientProvider.future());
    co_return co_await client;
}

// An id is one path segment; "." or ".." would address another resource.
void requireSegment(const std::string& id, const char* name) {
    if (id.empty() || id == "." || id == "..") {
        throw vondi::ArgumentError(std::string("Invalid ") + name + ": \"" + id + "\"", name, id);
    }
}

}  // namespace

engine::Future<vondi::UserRolePtr> AssessmentFileUserRoleApi::addAssessmentFileUser(vondi::AssessmentFilePtr file,
                                                                                    vondi::Role role,
                                                                                    vondi::UserPtr user) {
    if (!user || !user->email || user->email->empty()) {
        throw vondi::ArgumentError("User email is required to share a file.");
    }
    requireSegment(file->id, "fileId");
    auto http = co_await fileRolesClient();
    Json body = Json::object(
        {{"entityId", file->id}, {"targetEmail", *user->email}, {"role", std::string(role.wireText())}});
    auto reply = co_await http->post(vondi::apiUrl({"user-roles", "invite"}),
                                     {.body = std::move(body), .operationName = "inviteAssessmentFileUserRole"});
    vondi::UserRolePtr created = vondi::UserRole::fromJson(replyObject(reply));
    file->userRoles.push_back(created);
    vondi::logInfo("Assessment file shared", Json::object({{"fileId", file->id}, {"userRoleId", created->id}}));
    co_return created;
}

engine::Future<void> AssessmentFileUserRoleApi::updateAssessmentFileUserRole(vondi::UserRolePtr entry,
                                                                             vondi::Role role) {
    requireSegment(entry->id, "userRoleId");
    auto http = co_await fileRolesClient();
    co_await http->patch(vondi::apiUrl({"user-roles", entry->id, "role"}),
                         Json::object({{"role", std::string(role.wireText())}}),
                         {.operationName = "updateAssessmentFileUserRole"});
    entry->role = role;
}

engine::Future<void> AssessmentFileUserRoleApi::removeAssessmentFileUser(vondi::AssessmentFilePtr file,
                                                                         vondi::UserRolePtr entry) {
    const std::string id = entry->id;
    requireSegment(id, "userRoleId");
    auto http = co_await fileRolesClient();
    co_await http->del(vondi::apiUrl({"user-roles", id}), {.operationName = "deleteAssessmentFileUserRole"});
    std::erase_if(file->userRoles, [&](const vondi::UserRolePtr& role) { return role && role->id == id; });
}

engine::Future<void> AssessmentFileUserRoleApi::refreshSharedUsers(vondi::AssessmentFilePtr file) {
    requireSegment(file->id, "fileId");
    auto http = co_await fileRolesClient();
    vondi::AssessmentFilePtr fetched = co_await AssessmentFilesApi(http).getFile(file->id);
    file->userRoles = fetched->userRoles;
}

void AssessmentFileUserRoleApi::applySharedUser(vondi::AssessmentFile& file, vondi::UserRolePtr entry) {
    std::erase_if(file.userRoles, [&](const vondi::UserRolePtr& role) { return role && role->id == entry->id; });
    file.userRoles.push_back(std::move(entry));
}

}  // namespace quillory
