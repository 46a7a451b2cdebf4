#include "vondi_common/widgets/files/user_files_folders.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

bool isSet(const std::optional<std::string>& text) { return text && !text->empty(); }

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
    folder.itemCount = static_cast<std::int64_t>(files.size() + images.size());
    folder.createdAt = earliestCreation(files, images);
    folder.files = std::move(files);
    folder.images = std::move(images);
    return folder;
}

// Groups in order of first appearance.
template <typename T>
struct OrderedGroups {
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
        members.push_back({std::move(item)});
    }
    const std::vector<T>* find(const std::string& id) const {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id) return &members[i];
        }
        return nullptr;
    }
};

}  // namespace

std::string FolderItem::selectionKey() const {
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
        if (isSet(file->assessmentId)) {
            linkedFiles.push_back(file);
        } else if (isSet(file->path)) {
            paths.add(*file->path, file);
        }
    }
    std::vector<AssessmentImagePtr> linkedImages;
    for (const auto& image : images) {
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
    std::vector<std::string> ids = fileGroups.ids;
    for (const auto& id : imageGroups.ids) {
        if (!fileGroups.find(id)) ids.push_back(id);
    }

    std::vector<FolderItem> folders;
    for (const auto& id : ids) {
        const auto* groupFiles = fileGroups.find(id);
        const auto* groupImages = imageGroups.find(id);
        std::optional<std::string> name;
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
        if (file && !isSet(file->assessmentId) && file->path && *file->path == path) out.push_back(file);
    }
    return out;
}

std::vector<FolderItem> sortFolderItems(const std::vector<FolderItem>& folders, FilesSortField field,
                                        SortDirection direction) {
    std::vector<FolderItem> sorted = folders;
    const std::int64_t epoch = DateTime::local(1970).microsecondsSinceEpoch();
    auto lower = [](const std::string& text) {
        std::string out = text;
        for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    auto compare = [&](const FolderItem& a, const FolderItem& b) -> int {
        switch (field) {
            case FilesSortField::name:
            case FilesSortField::type: {
                const auto x = lower(a.label);
                const auto y = lower(b.label);
                return x < y ? -1 : (y < x ? 1 : 0);
            }
            case FilesSortField::date: {
                const auto x = a.createdAt ? a.createdAt->microsecondsSinceEpoch() : epoch;
                const auto y = b.createdAt ? b.createdAt->microsecondsSinceEpoch() : epoch;
                return x < y ? -1 : (y < x ? 1 : 0);
            }
            case FilesSortField::size: return a.itemCount < b.itemCount ? -1 : (b.itemCount < a.itemCount ? 1 : 0);
        }
        return 0;
    };
    const bool descending = direction == SortDirection::descending;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const FolderItem& a, const FolderItem& b) {
        const int order = compare(a, b);
        return descending ? order > 0 : order < 0;
    });
    return sorted;
}

}  // namespace vondi
