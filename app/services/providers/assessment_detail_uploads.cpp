// The photo uploads of the assessment detail controller: picked, dropped,
// retried and attached photos, the background metadata analysis, and the
// checks before an upload.
#include "app/services/providers/assessment_detail_uploads.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace quillory {

namespace {

constexpr std::array<std::string_view, 6> kPhotoExtensions = {"jpg", "jpeg", "png", "heic", "heif", "webp"};

std::string lowerCasedExtension(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmedCategory(const std::string& text) {
    std::string_view view = text;
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) view.remove_suffix(1);
    return std::string(view);
}

}  // namespace

engine::Future<ValidationResult> FileValidationHelper::validateFiles(std::vector<vondi::PlatformFilePtr> files) {
    if (files.empty()) co_return ValidationResult::invalid({"No files selected"});
    ValidationResult result;
    for (const auto& file : files) {
        const std::int64_t size = co_await file->length();
        if (size > maxFileBytes) {
            result.errors.push_back(file->name() + " is too large (" + vondi::BaseUploadService::formatFileSize(size) +
                                    " > " + vondi::BaseUploadService::formatFileSize(maxFileBytes) + ")");
            continue;
        }
        const auto extension = file->extension();
        const std::string lower = extension ? lowerCasedExtension(*extension) : std::string();
        if (!extension ||
            std::find(kPhotoExtensions.begin(), kPhotoExtensions.end(), lower) == kPhotoExtensions.end()) {
            result.errors.push_back(file->name() + " has unsupported format (" + (extension ? lower : "null") + ")");
            continue;
        }
        if (size == 0) result.errors.push_back(file->name() + " has no accessible data");
        if (size > largeFileBytes) {
            result.warnings.push_back(file->name() + " is large (" + vondi::BaseUploadService::formatFileSize(size) +
                                      ") and may take longer to process");
        }
    }
    result.isValid = result.errors.empty();
    co_return result;
}

bool isBasicAssessment(const vondi::Assessment& assessment) {
    std::optional<std::string> category;
    if (assessment.category) category = trimmedCategory(*assessment.category);
    return vondi::AssessmentType::fromString(category) == vondi::AssessmentType::basicAssessment;
}

bool exceedsBasicAssessmentImageLimit(const vondi::Assessment& assessment, int alreadyHeld, int toAdd) {
    return isBasicAssessment(assessment) && alreadyHeld + toAdd > basicAssessmentImageLimit;
}

double exifAuthenticityScore(double completeness, bool minimalExifData) {
    double score = 100.0 * (completeness * 0.2 + 0.7);
    if (minimalExifData) score -= 30.0;
    return std::clamp(score, 0.0, 100.0);
}

std::string assessmentImageContext(const vondi::Assessment& assessment, const std::optional<std::string>& location) {
    vondi::PropertyPtr property = assessment.property;
    if (!property && assessment.event) property = assessment.event->property;
    std::vector<std::string> parts;
    if (property) {
        if (property->address && !property->address->empty()) parts.push_back("Address: " + *property->address);
        parts.push_back("Property type: " + property->propertyType.toString());
    }
    if (location && !location->empty()) parts.push_back("Location: " + *location);
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace quillory
