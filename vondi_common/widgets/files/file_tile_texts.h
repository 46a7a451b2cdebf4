#pragma once

// The texts and tables the file, folder and image tiles show, without a
// display: the date and size texts, display names, folder counts, the
// processing-status badge table and the outline and summary stage labels.

#include "vondi_common/models/processing_status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class AssessmentFile;
class DateTime;
class S3Object;

// "d MMM yyyy HH:mm" in local time with English months ("5 Mar 2025 14:07"); "" without a time.
std::string fileTileDateText(const std::optional<DateTime>& time);
// formatFileSize of the object's size; "" without an object or a size.
std::string fileTileSizeText(const std::optional<S3Object>& object);
// The parts that are not empty, joined with " · ".
std::string joinSizeAndDate(const std::string& size, const std::string& date);
// A non-empty name; else the text after the key's last "/" (which may be
// empty); else fallback ("Unnamed file", "Unnamed image").
std::string fileTileDisplayName(const std::optional<std::string>& name, const std::optional<S3Object>& object,
                                std::string_view fallback);
// "0 files", "1 file", "2 files".
std::string folderCountText(std::int64_t count);

// How a processing status shows on a card's badge. Statuses that share a
// glyph share its kind; `ring` is the spinning progress ring.
enum class FileStatusGlyph { neutral, existed, waiting, ring, success, failure, stopped, archive };
enum class FileStatusTone { onSurfaceVariant, blue, amber, primary, green, error };
struct FileStatusLook {
    const char* label;
    FileStatusGlyph glyph;
    FileStatusTone tone;
};
FileStatusLook fileStatusLook(ProcessingStatus status);
// The card shows the badge: statuses on, a status set and not succeeded.
bool fileStatusBadgeShown(const std::optional<ProcessingStatus>& status, bool showStatus);

// One stage label of FileOutlineSummaryStatus ("Outline ready", "Summary failed").
struct FileStageLabel {
    std::string text;
    bool failed = false;
    friend bool operator==(const FileStageLabel&, const FileStageLabel&) = default;
};
// None when the status is missing or "not_applicable"; values compare case-sensitively.
std::optional<FileStageLabel> fileStageLabel(std::string_view stage, const std::optional<std::string>& status);
// Whether a stage line shows at all: a succeeded file with an outline or a summary status.
bool fileStagesShown(const AssessmentFile& file);
// The outline's label, then the summary's; empty when no line shows.
std::vector<FileStageLabel> fileStageLabels(const AssessmentFile& file);

// A description link opens outside only for http, https and mailto (any case).
bool descriptionLinkOpens(std::string_view href);

}  // namespace vondi
