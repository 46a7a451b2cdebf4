/*
 * Decides, without touching a widget, how photos are grouped, compared, labelled and accepted by
 * the panel. Nearly every location rule goes through kNoLocation, the display name that stands for
 * a missing location, and turns it back into an empty or absent value before it is stored or
 * uploaded. Matching of group names ignores case, while the name shown keeps the spelling met
 * first. The functions keep no state, so they can be called in any order.
 */
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"

#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_detail_uploads.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillory {

std::string imageGroupName(const vondi::AssessmentImage& image) {
    // Blank means empty after trimming, but any other value is returned untrimmed, so " Hall" and
    // "Hall" form two groups.
    if (!image.location || vondi::trimWhitespace(*image.location).empty()) return kNoLocation;
    return *image.location;
}

std::vector<ImageLocationGroup> groupImagesByLocation(const std::vector<vondi::AssessmentImagePtr>& images) {
    std::vector<ImageLocationGroup> groups;
    // Holds indexes rather than pointers, because growing the groups vector moves its elements.
    std::unordered_map<std::string, std::size_t> byKey;
    const std::string noLocationKey = vondi::lowerCaseForMatching(kNoLocation);
    for (const auto& image : images) {
        if (!image) continue;
        std::string name = imageGroupName(*image);
        const std::string key = vondi::lowerCaseForMatching(name);
        // "no location" in any case joins the one group, which keeps its own name.
        if (key == noLocationKey) name = kNoLocation;
        // Photos at "Hall", "hall" and "Attic" get the indexes 0, 0 and 1, giving "Hall" with two
        // photos and "Attic" with one. The indexes hold only until the sort below.
        auto [it, added] = byKey.try_emplace(key, groups.size());
        if (added) groups.push_back(ImageLocationGroup{std::move(name), {}});
        groups[it->second].images.push_back(image);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ImageLocationGroup& a, const ImageLocationGroup& b) {
        const bool aLast = a.name == kNoLocation;
        const bool bLast = b.name == kNoLocation;
        // Exactly one of the two is the group without a location; a goes first when that one is b.
        if (aLast != bLast) return bLast;
        return a.name < b.name;
    });
    return groups;
}

bool sameShownImages(const std::vector<vondi::AssessmentImagePtr>& a, const std::vector<vondi::AssessmentImagePtr>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& x = a[i];
        const auto& y = b[i];
        // The same record, or two nulls, needs no closer look; a null against a record counts as a
        // difference.
        if (x == y) continue;
        if (!x || !y) return false;
        if (x->id != y->id || x->name != y->name || x->description != y->description || x->location != y->location ||
            x->isChecked != y->isChecked || x->authenticity != y->authenticity ||
            x->metadataAnalysisStatus != y->metadataAnalysisStatus || x->image.has_value() != y->image.has_value()) {
            return false;
        }
        // Whether both hold a stored object was compared above, so y has one here as well.
        if (x->image && x->image->toJson() != y->image->toJson()) return false;
    }
    return true;
}

bool basicAssessmentImageLimitReached(const vondi::Assessment& assessment, std::size_t imageCount) {
    // The limit itself already counts as reached, and assessments of other kinds never reach it.
    return isBasicAssessment(assessment) && imageCount >= static_cast<std::size_t>(basicAssessmentImageLimit);
}

ImageUploadMetadata locationUploadMetadata(const ImageLocationGroup& group) {
    ImageUploadMetadata metadata;
    // The display name must not be uploaded as if it were a real location.
    metadata.location = group.name == kNoLocation ? std::string() : group.name;
    for (const auto& image : group.images) {
        // Name and description are searched separately, so they may come from different photos.
        if (!metadata.name && image->name && !image->name->empty()) metadata.name = image->name;
        if (!metadata.description && image->description && !image->description->empty())
            metadata.description = image->description;
    }
    return metadata;
}

AuthenticityLevel authenticityLevel(double score) {
    // Exactly 90 is uncertain and exactly 70 is low. A score that is not a number fails both
    // comparisons and ends up low.
    if (score > 90) return AuthenticityLevel::high;
    if (score > 70) return AuthenticityLevel::uncertain;
    return AuthenticityLevel::low;
}

std::string authenticityBadgeText(double score) {
    if (!std::isfinite(score)) return "0%";
    // Clamped so that the cast stays within the range of long long. A score of 89.99 reads "89%",
    // not "90%".
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(score, -1e15, 1e15)))) + "%";
}

bool metadataAnalysisRunning(const std::optional<std::string>& status) {
    if (!status) return false;
    const std::string upper = vondi::upperCaseForMatching(*status);
    return upper == "IN_PROGRESS" || upper == "PENDING" || upper == "QUEUED";
}

bool imageDraggable(const std::string& imageId, const std::map<std::string, vondi::ProcessingStatus>& processing) {
    auto it = processing.find(imageId);
    // A photo with no processing entry counts as finished and can be dragged.
    if (it == processing.end()) return true;
    const vondi::ProcessingStatus status = it->second;
    return status != vondi::ProcessingStatus::queued && status != vondi::ProcessingStatus::inProgress &&
           status != vondi::ProcessingStatus::inPreProcessing;
}

std::string shortUidText(const std::string& id) { return "UID: " + id.substr(0, std::min<std::size_t>(8, id.size())); }

std::optional<std::string> storedLocationValue(const std::string& groupName) {
    if (groupName == kNoLocation) return std::nullopt;
    return groupName;
}

bool groupAcceptsImage(const vondi::AssessmentImage& image, const std::string& groupName) {
    // For a photo stored as " Hall ", the trimmed name rules out the group "Hall" and the
    // untrimmed one rules out " Hall "; both comparisons ignore case.
    std::string own = image.location ? std::string(vondi::trimWhitespace(*image.location)) : std::string();
    if (own.empty()) own = kNoLocation;
    const std::string target = vondi::lowerCaseForMatching(groupName);
    // A group named with spaces around it is still the photo's own.
    return vondi::lowerCaseForMatching(own) != target && vondi::lowerCaseForMatching(imageGroupName(image)) != target;
}

const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

std::string imageCountText(std::size_t count) { return std::to_string(count) + " image" + plural(count); }

}  // namespace quillory
