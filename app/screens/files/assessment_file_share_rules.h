#pragma once

// What the file share dialogs decide apart from their widgets: the titles,
// the members of a selection of files, and the batch changes that walk the
// selection one request at a time.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"

#include <string>
#include <vector>

namespace quillory::file_share_rules {

// The file's name, or "this file".
std::string singleFileTitle(const vondi::AssessmentFile& file);
// One file: its name, or "file"; more: "<n> files".
std::string batchTitle(const std::vector<vondi::AssessmentFilePtr>& files);

// One entry per user id in the order first met, walking the files and their
// entries in order; entries without a user id are skipped.
std::vector<vondi::UserRolePtr> loadSharedUsers(const std::vector<vondi::AssessmentFilePtr>& files);

// The file's first entry of that user, else null (the user is then invited).
vondi::UserRolePtr entryToUpdate(const vondi::AssessmentFile& file, const std::string& userId);
// The entries of that user that a batch removal takes: all but OWNER ones.
std::vector<vondi::UserRolePtr> entriesToRemove(const vondi::AssessmentFile& file, const std::string& userId);

// Per file in order: the user's first entry changes to role, else the user is
// invited with it. The first failure stops the walk and is raised.
engine::Future<void> upsertUserRole(std::vector<vondi::AssessmentFilePtr> files, vondi::UserPtr user, vondi::Role role);
// Per file in order, every non-owner entry of the entry's user is removed.
// Nothing happens for an entry without user.
engine::Future<void> removeUser(std::vector<vondi::AssessmentFilePtr> files, vondi::UserRolePtr entry);

}  // namespace quillory::file_share_rules
