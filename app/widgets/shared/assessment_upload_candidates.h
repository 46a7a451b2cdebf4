#pragma once

// Files offered for upload to an assessment, with the ones already attached
// (same content) filtered out, and the one-line summary of a batch.

#include "vondi_common/api/http_response.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentFilesData;

struct AssessmentUploadCandidate {
    std::string name;
    vondi::Bytes bytes;
    std::optional<std::string> extension;
};

struct AssessmentUploadFilterResult {
    std::vector<AssessmentUploadCandidate> accepted;
    // Names of the candidates whose content is already attached (or repeated).
    std::vector<std::string> skipped;
};

struct AssessmentUploadFailure {
    std::string name;
};

struct AssessmentUploadBatchResult {
    int uploaded = 0;
    int skipped = 0;
    std::vector<AssessmentUploadFailure> failed;
};

// Keeps, in order, the candidates whose SHA-256 matches no stored object of
// the data's photos and files nor an earlier candidate.
AssessmentUploadFilterResult filterAssessmentUploadCandidates(const std::vector<AssessmentUploadCandidate>& candidates,
                                                              const AssessmentFilesData& existing);

// "Uploaded 2; skipped 1 already attached; failed 1: a.pdf": the parts that apply.
std::string formatAssessmentUploadResult(const AssessmentUploadBatchResult& result);

}  // namespace quillory
