#include "vondi_common/widgets/files/files_panel_rules.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/files/file_tile_texts.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/files_format.h"
#include "vondi_common/widgets/files/files_view_state.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vondi {

namespace {

const std::optional<S3Object>* objectOf(const FilesEntry& entry) {
    if (const auto* file = entry.file()) return &file->file;
    if (const auto* image = entry.image()) return &image->image;
    return nullptr;
}

}  // namespace

FilesStats filesStats(const FilesData& data) {
    FilesStats stats;
    stats.folders = data.folders.size();
    for (const auto& section : data.sections) {
        for (const auto& entry : section.entries) {
            if (entry.isImage())
                ++stats.images;
            else
                ++stats.files;
            if (const auto* object = objectOf(entry); object && *object) stats.totalBytes += (*object)->size.value_or(0);
        }
    }
    return stats;
}

std::string filesStatsSizeText(const FilesStats& stats) { return formatFileSize(stats.totalBytes).value_or(""); }

std::string paginationRangeText(int page, int totalItems) {
    const int first = int(kFilesPageSize) * page + 1;
    const int last = std::clamp(int(kFilesPageSize) * (page + 1), 0, std::max(totalItems, 0));
    return "Showing " + std::to_string(first) + "\u2013" + std::to_string(last) + " of " + std::to_string(totalItems);
}

std::string paginationPageText(int page, int pageCount) {
    return "Page " + std::to_string(page + 1) + " of " + std::to_string(pageCount);
}

bool paginationHasPrevious(int page) { return page >= 1; }

bool paginationHasNext(int page, int pageCount) { return page < pageCount - 1; }

int previewRailTileSize(double width) { return int(std::clamp(width - 16.0, 0.0, 40.0)); }

std::string inspectorTypeText(const FilesEntry& entry) {
    if (entry.isImage()) return supportedFileTypeLabel(SupportedFileType::image);
    const std::optional<S3Object>* object = objectOf(entry);
    const bool has = object && *object;
    return supportedFileTypeLabel(FileTypeUtils::detect(entry.name(), has ? (*object)->contentType : std::nullopt,
                                                        has ? std::optional((*object)->key) : std::nullopt));
}

std::string inspectorSizeText(const FilesEntry& entry) {
    const std::optional<S3Object>* object = objectOf(entry);
    if (!object || !*object) return "Unknown";
    return formatFileSize((*object)->size).value_or("Unknown");
}

std::string inspectorDateText(const FilesEntry& entry) {
    std::optional<DateTime> time;
    if (const auto* file = entry.file()) time = file->createdAt;
    if (const auto* image = entry.image()) time = image->createdAt;
    const std::string text = fileTileDateText(time);
    return text.empty() ? std::string("Unknown") : text;
}

std::string inspectorUidText(const FilesEntry& entry) {
    if (const auto* file = entry.file()) return file->id;
    if (const auto* image = entry.image()) return image->id;
    return "Unknown";
}

}  // namespace vondi
