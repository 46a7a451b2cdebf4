#pragma once

// The numbers and texts of the browser's side panels and bars, without a
// display: the statistics' counts and sum, the pagination texts and buttons,
// the rail's tile side and the inspector's metric values.

#include <cstdint>
#include <string>

namespace vondi {

struct FilesData;
struct FilesEntry;

struct FilesStats {
    std::size_t folders = 0;
    std::size_t files = 0;
    std::size_t images = 0;
    // The stored objects' sizes; a missing object or size counts 0.
    std::int64_t totalBytes = 0;
};
FilesStats filesStats(const FilesData& data);
// The sum as formatFileSize writes it.
std::string filesStatsSizeText(const FilesStats& stats);

// Counted in the browser's pages of 40 (kFilesPageSize). "Showing <first>–<last> of <total>".
std::string paginationRangeText(int page, int totalItems);
// "Page <page + 1> of <pageCount>".
std::string paginationPageText(int page, int pageCount);
bool paginationHasPrevious(int page);
bool paginationHasNext(int page, int pageCount);

// The rail's tile side: width less 16, within 0 .. 40.
int previewRailTileSize(double width);

// The inspector's metric values: the type's label ("Image" for image
// entries), and size, date and id or "Unknown".
std::string inspectorTypeText(const FilesEntry& entry);
std::string inspectorSizeText(const FilesEntry& entry);
std::string inspectorDateText(const FilesEntry& entry);
std::string inspectorUidText(const FilesEntry& entry);

}  // namespace vondi
