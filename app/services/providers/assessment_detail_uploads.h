#pragma once

// What the photo uploads of the assessment detail controller check before
// they start: the picked files' sizes and formats, and the photo limit of
// rapid assessments.

#include "app/widgets/shared/validation_result.h"
#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/storage/platform_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class ViewContext;

class FileValidationHelper {
public:
    static constexpr std::int64_t maxFileBytes = 52428800;    // 50 MiB
    static constexpr std::int64_t largeFileBytes = 10485760;  // 10 MiB

    // Every error and warning, in file order: too large, unsupported format
    // (jpg, jpeg, png, heic, heif, webp in any case), no data; large is a warning.
    static engine::Future<ValidationResult> validateFiles(std::vector<vondi::PlatformFilePtr> files);
};

// A rapid assessment holds at most this many photos.
inline constexpr int basicAssessmentImageLimit = 5;

bool isBasicAssessment(const vondi::Assessment& assessment);
bool exceedsBasicAssessmentImageLimit(const vondi::Assessment& assessment, int alreadyHeld, int toAdd);

// A photo held in memory for its upload whose every read copies it on a
// worker: starting many uploads at once never copies megabytes on the main loop.
vondi::PlatformFilePtr inMemoryPhotoFile(vondi::Bytes bytes, std::string name);

// "Image limit reached" with one "OK" button, only while the screen is shown;
// completes when it closes.
engine::Future<void> showBasicAssessmentImageLimitDialog(std::shared_ptr<ViewContext> context);

// 100 × (completeness × 0.2 + 0.7), 30 less with minimal EXIF data, within 0..100.
double exifAuthenticityScore(double completeness, bool minimalExifData);

// "Address: …, Property type: PropertyType.…, Location: …"; empty when nothing applies.
std::string assessmentImageContext(const vondi::Assessment& assessment, const std::optional<std::string>& location);

}  // namespace quillory
