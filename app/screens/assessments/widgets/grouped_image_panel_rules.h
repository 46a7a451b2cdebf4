#pragma once

// The rules behind the grouped photo panel, free of widgets: grouping by
// location, the rapid-assessment limit, the authenticity colours and badge,
// the value a location is stored as, and which group takes a dragged photo.

#include "app/services/providers/tender_files_rules.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

struct ImageUploadMetadata;

inline constexpr const char* kNoLocation = "No Location";

// One location group: its name as first met, and its photos in list order.
struct ImageLocationGroup {
    std::string name;
    std::vector<vondi::AssessmentImagePtr> images;
};

// The group an image belongs to: "No Location" for a missing or blank
// location, else the location exactly as stored.
std::string imageGroupName(const vondi::AssessmentImage& image);
// Groups keyed in lower case, named by the first image met, sorted by name
// in character-code order with "No Location" last.
std::vector<ImageLocationGroup> groupImagesByLocation(const std::vector<vondi::AssessmentImagePtr>& images);

// A rapid assessment holding 5 or more photos takes no more through the panel.
bool basicAssessmentImageLimitReached(const vondi::Assessment& assessment, std::size_t imageCount);

// What "Add images" on a group passes along: the group's location ("" for
// "No Location") and the first non-empty name and description among its photos.
ImageUploadMetadata locationUploadMetadata(const ImageLocationGroup& group);

enum class AuthenticityLevel { high, uncertain, low };
// Above 90 high, above 70 uncertain, else low: both bounds strict.
AuthenticityLevel authenticityLevel(double score);
// The score truncated toward zero, then "%".
std::string authenticityBadgeText(double score);

// "IN_PROGRESS", "PENDING" or "QUEUED" in any case.
bool metadataAnalysisRunning(const std::optional<std::string>& status);
// A photo still being processed on the server cannot be dragged.
bool imageDraggable(const std::string& imageId, const std::map<std::string, vondi::ProcessingStatus>& processing);
// "UID: " and the id's first 8 characters.
std::string shortUidText(const std::string& id);

// The value a location name is stored as: none for "No Location".
std::optional<std::string> storedLocationValue(const std::string& groupName);
// Whether a group takes a photo dragged from this panel: not its own group
// (the photo's location trimmed, in lower case, with a blank one counting as
// "no location").
bool groupAcceptsImage(const vondi::AssessmentImage& image, const std::string& groupName);

// Whether two lists of photos show the same in the panel: the same photos in
// the same order with the same names, texts, places, stored objects, checks,
// scores and analysis states. Records reloaded unchanged compare equal.
bool sameShownImages(const std::vector<vondi::AssessmentImagePtr>& a, const std::vector<vondi::AssessmentImagePtr>& b);

// "<n> image" for one, "<n> images" otherwise.
std::string imageCountText(std::size_t count);
// "" for one, "s" otherwise.
const char* plural(std::size_t count);

// --- files dropped from the desktop ---

// Names and extensions of dropped paths: droppedFileName and droppedFileExtension.
// jpg, jpeg, png, gif, webp, bmp, tiff, svg, heic and heif, in any case.
bool droppedImageAccepted(std::string_view name);
// The info toast for the names of a drop that are not images; empty for none.
std::string rejectedDropText(const std::vector<std::string>& names);

}  // namespace quillory
