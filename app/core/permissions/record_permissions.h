#pragma once

// Whether the signed-in user may edit one record or manage its files, from
// the roles on that record. Screens use them to decide what to offer; the
// backend decides what is allowed.
//
// All but canManageReportFiles read the user at the moment of the call and do
// not make the caller depend on it.

#include "vondi_common/models/model_fwd.h"

#include <string>

namespace engine {
class Ref;
}

namespace vondi {
struct FilesEntry;
}

namespace quillory {

// An owner or admin of the assessment, whatever the role's status.
bool canEditAssessment(const vondi::Assessment& assessment, const engine::Ref& ref);

// An owner or admin of the report itself, whatever the role's status; never
// for a report of a site-visit record.
bool canEditReport(const vondi::Report& report, const engine::Ref& ref);

// An active (or status-less) owner, admin or manager of the report or of its
// assessment; never for a report of a site-visit record. Watches the sign-in
// state, so the caller is rebuilt when it changes.
bool canManageReportFiles(const vondi::Report& report, const engine::Ref& ref);

// An owner or admin of the property.
bool canEditProperty(const vondi::Property& property, const engine::Ref& ref);

// An owner or admin of the file, whatever the role's status.
bool canManageAssessmentFile(const vondi::AssessmentFile& file, const engine::Ref& ref);

// A file entry by its file's roles; any other entry (a photo) always.
bool canManageFilesEntry(const vondi::FilesEntry& entry, const engine::Ref& ref);

// The name of the assessment's owner (else its first admin), else their
// e-mail, else "Unknown".
std::string getOwnerDisplayName(const vondi::Assessment& assessment);

}  // namespace quillory
