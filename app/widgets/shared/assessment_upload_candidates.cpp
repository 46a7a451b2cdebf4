#include "app/widgets/shared/assessment_upload_candidates.h"

#include "app/services/api/assessment_files_api.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/sha256.h"

#include <set>
#include <string_view>

namespace quillory {

namespace {

// Lower-cased and trimmed; empty when there is no usable hash.
std::string normalisedHash(const std::optional<vondi::S3Object>& object) {
    if (!object) return {};
    return vondi::contentHashOf(object->fileHash).value_or("");
}

}  // namespace

AssessmentUploadFilterResult filterAssessmentUploadCandidates(const std::vector<AssessmentUploadCandidate>& candidates,
                                                              const AssessmentFilesData& existing) {
    std::set<std::string> known;
    for (const auto& image : existing.images) {
        if (!image) continue;
        if (auto hash = normalisedHash(image->image); !hash.empty()) known.insert(std::move(hash));
    }
    for (const auto& file : existing.files) {
        if (!file) continue;
        if (auto hash = normalisedHash(file->file); !hash.empty()) known.insert(std::move(hash));
    }
    AssessmentUploadFilterResult result;
    for (const auto& candidate : candidates) {
        if (known.insert(vondi::BaseUploadService::computeSha256Hex(candidate.bytes)).second) {
            result.accepted.push_back(candidate);
        } else {
            result.skipped.push_back(candidate.name);
        }
    }
    return result;
}

std::string formatAssessmentUploadResult(const AssessmentUploadBatchResult& result) {
    std::vector<std::string> parts;
    if (result.uploaded > 0) parts.push_back("Uploaded " + std::to_string(result.uploaded));
    if (result.skipped > 0) parts.push_back("skipped " + std::to_string(result.skipped) + " already attached");
    if (!result.failed.empty()) {
        std::string names;
        for (const auto& failure : result.failed) names += (names.empty() ? "" : ", ") + failure.name;
        parts.push_back("failed " + std::to_string(result.failed.size()) + ": " + names);
    }
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

}  // namespace quillory
