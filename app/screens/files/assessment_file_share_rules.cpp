#include "app/screens/files/assessment_file_share_rules.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"

#include <unordered_set>

namespace quillory::file_share_rules {

namespace {

bool isOfUser(const vondi::UserRolePtr& entry, const std::string& userId) {
    return entry && entry->user && entry->user->id == userId;
}

}  // namespace

std::string singleFileTitle(const vondi::AssessmentFile& file) {
    return file.name && !file.name->empty() ? *file.name : "this file";
}

std::string batchTitle(const std::vector<vondi::AssessmentFilePtr>& files) {
    if (files.size() == 1) {
        const auto& file = files.front();
        return file && file->name && !file->name->empty() ? *file->name : "file";
    }
    return std::to_string(files.size()) + " files";
}

std::vector<vondi::UserRolePtr> loadSharedUsers(const std::vector<vondi::AssessmentFilePtr>& files) {
    std::vector<vondi::UserRolePtr> members;
    std::unordered_set<std::string> seen;
    for (const auto& file : files) {
        if (!file) continue;
        for (const auto& entry : file->userRoles) {
            if (!entry || !entry->user || entry->user->id.empty()) continue;
            if (seen.insert(entry->user->id).second) members.push_back(entry);
        }
    }
    return members;
}

vondi::UserRolePtr entryToUpdate(const vondi::AssessmentFile& file, const std::string& userId) {
    for (const auto& entry : file.userRoles) {
        if (isOfUser(entry, userId)) return entry;
    }
    return nullptr;
}

std::vector<vondi::UserRolePtr> entriesToRemove(const vondi::AssessmentFile& file, const std::string& userId) {
    std::vector<vondi::UserRolePtr> out;
    for (const auto& entry : file.userRoles) {
        if (isOfUser(entry, userId) && entry->role != vondi::Role(vondi::Role::owner)) out.push_back(entry);
    }
    return out;
}

}  // namespace quillory::file_share_rules
