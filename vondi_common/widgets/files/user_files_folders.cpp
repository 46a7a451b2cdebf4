/*
 * Groups files and photos into the folders of a file browser, filters files by folder and sorts
 * folders, keeping no state between calls. An item with an assessment id belongs to the container
 * and, inside it, to that assessment's folder; a path counts only for a file without such an id.
 * The filters repeat the grouping's test of the assessment id, so filtering by a folder's id or
 * path gives that folder's files.
 */
#include "vondi_common/widgets/files/user_files_folders.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/files_text.h"

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

bool isSet(const std::optional<std::string>& text) { return text && !text->empty(); }

// None for a null photo, one without an assessment and one whose assessment has an empty id, so a
// result also proves that image->assessment can be read.
std::optional<std::string> linkedAssessmentId(const AssessmentImagePtr& image) {
    if (!image || !image->assessment || image->assessment->id.empty()) return std::nullopt;
    return image->assessment->id;
}

// The first of the earliest times; a later time never replaces it.
void takeEarliest(std::optional<DateTime>& earliest, const std::optional<DateTime>& time) {
    if (time && (!earliest || time->isBefore(*earliest))) earliest = time;
}

std::optional<DateTime> earliestCreation(const std::vector<AssessmentFilePtr>& files,
                                         const std::vector<AssessmentImagePtr>& images) {
    std::optional<DateTime> earliest;
    for (const auto& file : files) {
        if (file) takeEarliest(earliest, file->createdAt);
    }
    for (const auto& image : images) {
        if (image) takeEarliest(earliest, image->createdAt);
    }
    return earliest;
}

FolderItem folderOf(std::string label, std::vector<AssessmentFilePtr> files, std::vector<AssessmentImagePtr> images) {
    FolderItem folder;
    folder.label = std::move(label);
    // The count and the date are read before the moves below empty the vectors. Without any
    // creation time the date stays unset.
    folder.itemCount = static_cast<std::int64_t>(files.size() + images.size());
    folder.createdAt = earliestCreation(files, images);
    folder.files = std::move(files);
    folder.images = std::move(images);
    return folder;
}

// Groups in order of first appearance.
template <typename T>
struct OrderedGroups {
    // ids and members run in step: adding b, a, b gives ids {b, a} with two members and one.
    // Lookup is a linear scan, so the cost grows with items times groups.
    std::vector<std::string> ids;
    std::vector<std::vector<T>> members;

    void add(const std::string& id, T item) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id) {
                members[i].push_back(std::move(item));
                return;
            }
        }
        ids.push_back(id);
        // A group starts with its first item, so no group is empty and front() on one is valid.
        members.push_back({std::move(item)});
    }
    // The pointer holds until the next add, which may move the vectors.
    const std::vector<T>* find(const std::string& id) const {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id) return &members[i];
        }
        return nullptr;
    }
};

}  // namespace

std::string FolderItem::selectionKey() const {
    // The prefixes keep the kinds apart: a path folder labelled "container:" gets
    // "path:container:" and not the container's key. The container's key leaves out its label, so
    // it holds when the label changes.
    if (assessmentId) return "assessment:" + *assessmentId;
    if (isContainer) return "container:";
    return "path:" + label;
}

std::vector<FolderItem> deriveUserFileFolders(const std::vector<AssessmentFilePtr>& files,
                                              const std::string& containerLabel,
                                              const std::vector<AssessmentImagePtr>& images) {
    std::vector<AssessmentFilePtr> linkedFiles;
    OrderedGroups<AssessmentFilePtr> paths;
    for (const auto& file : files) {
        if (!file) continue;
        // The assessment id is tested first: a linked file with a path goes to the container and
        // to no path folder. A file with neither gets no folder.
        if (isSet(file->assessmentId)) {
            linkedFiles.push_back(file);
        } else if (isSet(file->path)) {
            paths.add(*file->path, file);
        }
    }
    std::vector<AssessmentImagePtr> linkedImages;
    for (const auto& image : images) {
        // A photo without an assessment ends up in no folder here.
        if (linkedAssessmentId(image)) linkedImages.push_back(image);
    }

    std::vector<FolderItem> folders;
    for (std::size_t i = 0; i < paths.ids.size(); ++i) folders.push_back(folderOf(paths.ids[i], paths.members[i], {}));
    if (!linkedFiles.empty() || !linkedImages.empty()) {
        FolderItem container = folderOf(containerLabel, std::move(linkedFiles), std::move(linkedImages));
        container.isContainer = true;
        folders.push_back(std::move(container));
    }
    return folders;
}

std::vector<FolderItem> deriveAssessmentFileSubFolders(const std::vector<AssessmentFilePtr>& files,
                                                       const std::vector<AssessmentImagePtr>& images) {
    OrderedGroups<AssessmentFilePtr> fileGroups;
    for (const auto& file : files) {
        if (file && isSet(file->assessmentId)) fileGroups.add(*file->assessmentId, file);
    }
    OrderedGroups<AssessmentImagePtr> imageGroups;
    for (const auto& image : images) {
        if (auto id = linkedAssessmentId(image)) imageGroups.add(*id, image);
    }
    // Files with ids a, b and photos with b, c give a, b, c: b stands once and later takes both
    // its files and its photos.
    std::vector<std::string> ids = fileGroups.ids;
    for (const auto& id : imageGroups.ids) {
        if (!fileGroups.find(id)) ids.push_back(id);
    }

    std::vector<FolderItem> folders;
    for (const auto& id : ids) {
        const auto* groupFiles = fileGroups.find(id);
        const auto* groupImages = imageGroups.find(id);
        std::optional<std::string> name;
        // The first photo's name is used only when the first file's is unset. A blank name gives
        // way to the id; trimming is for the test, and the label keeps the name as it is.
        if (groupFiles) name = groupFiles->front()->assessmentName;
        if (!name && groupImages) name = groupImages->front()->assessment->name;
        std::string label = name && !trimWhitespace(*name).empty() ? *name : id;
        FolderItem folder = folderOf(std::move(label), groupFiles ? *groupFiles : std::vector<AssessmentFilePtr>{},
                                     groupImages ? *groupImages : std::vector<AssessmentImagePtr>{});
        folder.assessmentId = id;
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<AssessmentFilePtr> filterAssessmentFileFolderFiles(const std::vector<AssessmentFilePtr>& files,
                                                               const std::string& assessmentId) {
    std::vector<AssessmentFilePtr> out;
    for (const auto& file : files) {
        if (file && isSet(file->assessmentId) && *file->assessmentId == assessmentId) out.push_back(file);
    }
    return out;
}

std::vector<AssessmentFilePtr> filterUserFilePathFolderFiles(const std::vector<AssessmentFilePtr>& files,
                                                             const std::string& path) {
    std::vector<AssessmentFilePtr> out;
    for (const auto& file : files) {
        // A linked file is left out even when its path matches, since deriveUserFileFolders puts
        // it in the container.
        if (file && !isSet(file->assessmentId) && file->path && *file->path == path) out.push_back(file);
    }
    return out;
}

std::vector<FolderItem> sortFolderItems(const std::vector<FolderItem>& folders, FilesSortField field,
                                        SortDirection direction) {
    // Each folder's key worked out once, then the folders ordered by it.
    const std::int64_t epoch = DateTime::local(1970).microsecondsSinceEpoch();
    const bool byLabel = field == FilesSortField::name || field == FilesSortField::type;
    struct Keyed {
        std::string label;
        std::int64_t number = 0;
        std::size_t index = 0;
    };
    // Sorting small keys with an index avoids lowering labels in each comparison and moving whole
    // folders with their vectors.
    std::vector<Keyed> keys(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const FolderItem& folder = folders[i];
        keys[i].index = i;
        if (byLabel) {
            keys[i].label = files_text::loweredForMatching(folder.label);
        } else if (field == FilesSortField::date) {
            keys[i].number = folder.createdAt ? folder.createdAt->microsecondsSinceEpoch() : epoch;
        } else {
            keys[i].number = folder.itemCount;
        }
    }
    auto compare = [&](const Keyed& a, const Keyed& b) -> int {
        if (byLabel) return a.label.compare(b.label);
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    };
    const bool descending = direction == SortDirection::descending;
    // Descending turns the test round instead of reversing the result, so equal folders keep their
    // input order both ways: item counts 3, 1, 3 come out descending as indices 0, 2, 1.
    std::stable_sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
        const int order = compare(a, b);
        return descending ? order > 0 : order < 0;
    });
    std::vector<FolderItem> sorted;
    sorted.reserve(folders.size());
    for (const auto& key : keys) sorted.push_back(folders[key.index]);
    return sorted;
}

}  // namespace vondi
