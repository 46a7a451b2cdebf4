#pragma once

// What the two pickers of files the user already holds show, without a
// display: display names, the assessment groups under a search, the files an
// attach returns, the completed records and the rows' subtitles.

#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace vondi {

class AssessmentFile;

// The trimmed name; else the last "/" segment of the object's key, trimmed;
// else "Untitled file".
std::string assessmentFileDisplayName(const AssessmentFile& file);

struct AssessmentFileGroup {
    std::string assessmentId;
    std::string assessmentName;
    std::vector<AssessmentFilePtr> files;
};

// Files with an assessment and not excluded, grouped by the trimmed
// assessment id and named by the group's first file ("Assessment" for a
// blank name). A search (trimmed, lower-cased) keeps the files whose group
// name or display name holds it. Groups and their files by lower-cased name.
std::vector<AssessmentFileGroup> groupAssessmentFiles(const std::vector<AssessmentFilePtr>& files,
                                                      const std::set<std::string>& excludedIds,
                                                      const std::string& search);
// The selected files in the list's order, each id once, hidden by a search or not.
std::vector<AssessmentFilePtr> selectedAssessmentFiles(const std::vector<AssessmentFilePtr>& files,
                                                       const std::set<std::string>& selectedIds);
// "<size> | <content type>", of the parts that exist; "" with neither.
std::string assessmentFileSubtitle(const AssessmentFile& file);
// "1 file", "<n> files".
std::string assessmentGroupCountText(std::size_t count);
// "Attach files" for none, else "Attach <n>".
std::string attachSelectedText(std::size_t count);

// Records not excluded whose transcript is not blank, newest first; undated last.
std::vector<AssessmentFilePtr> completedRecords(const std::vector<AssessmentFilePtr>& records,
                                                const std::set<std::string>& excludedIds);
// The date ("Wed, Mar 5", local), the size and "Summary" when there is one, joined " | ".
std::string recordSubtitle(const AssessmentFile& record);

}  // namespace vondi
