/*
 * Turns model values into the strings and small look records that tiles show, without touching a
 * widget, so everything here can run without a display. Missing input gives an empty string, an
 * empty optional or the caller's fallback instead of an error. The status decides which extra a
 * card carries: fileStatusBadgeShown turns the badge off for a succeeded file, and fileStagesShown
 * lets the outline and summary labels in for exactly that status.
 */
#include "vondi_common/widgets/files/file_tile_texts.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/files/files_format.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cctype>

namespace vondi {

std::string fileTileDateText(const std::optional<DateTime>& time) {
    if (!time) return "";
    // Converted before the day is taken, because the date itself can change: 23:30 UTC on 5 March
    // is 00:30 on 6 March one hour further east.
    const DateTime local = time->toLocal();
    const DateTime::Day day = local.calendarDay();
    return fmt::format("{} {} {} {:02}:{:02}", day.day, englishMonthAbbreviation(day.month),
                       fourDigitYear(day.year), local.hour(), local.minute());
}

// A missing object and a size that formatFileSize can't express both end as "", which
// joinSizeAndDate then leaves out.
std::string fileTileSizeText(const std::optional<S3Object>& object) {
    if (!object) return "";
    return formatFileSize(object->size).value_or("");
}

std::string joinSizeAndDate(const std::string& size, const std::string& date) {
    // With both parts empty this returns the empty date, so no separator is ever left standing
    // alone.
    if (size.empty()) return date;
    if (date.empty()) return size;
    return size + " \u00b7 " + date;
}

std::string fileTileDisplayName(const std::optional<std::string>& name, const std::optional<S3Object>& object,
                                std::string_view fallback) {
    if (name && !name->empty()) return *name;
    if (object && !object->key.empty()) {
        // "docs/2024/a.pdf" gives "a.pdf" and a key without a slash is used whole. "docs/" gives
        // an empty name, not the fallback, which is reached only without a usable name or key.
        const auto slash = object->key.rfind('/');
        return slash == std::string::npos ? object->key : object->key.substr(slash + 1);
    }
    return std::string(fallback);
}

std::string folderCountText(std::int64_t count) {
    // Only exactly 1 is singular, so 0 reads "0 files".
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The labels are string literals, so the returned pointer stays valid for the whole run and needs
// no owner.
FileStatusLook fileStatusLook(ProcessingStatus status) {
    using G = FileStatusGlyph;
    using T = FileStatusTone;
    // Without a default case the compiler can warn when a new status has no row here.
    switch (status) {
        case ProcessingStatus::notStarted: return {"Not Started", G::neutral, T::onSurfaceVariant};
        case ProcessingStatus::itemExisted: return {"Already Exists", G::existed, T::blue};
        case ProcessingStatus::queued: return {"Queued", G::waiting, T::amber};
        case ProcessingStatus::inPreProcessing: return {"Pre-Processing", G::ring, T::primary};
        case ProcessingStatus::inProgress: return {"Processing", G::ring, T::primary};
        case ProcessingStatus::indexing: return {"Indexing", G::ring, T::primary};
        case ProcessingStatus::preprocessed: return {"Pre-Processed", G::ring, T::primary};
        case ProcessingStatus::succeeded: return {"Completed", G::success, T::green};
        case ProcessingStatus::errored: return {"Failed", G::failure, T::error};
        case ProcessingStatus::cancelled: return {"Cancelled", G::stopped, T::onSurfaceVariant};
        case ProcessingStatus::expired: return {"Expired", G::stopped, T::onSurfaceVariant};
        case ProcessingStatus::draft: return {"Draft", G::neutral, T::onSurfaceVariant};
        case ProcessingStatus::archived: return {"Archived", G::archive, T::onSurfaceVariant};
        case ProcessingStatus::published: return {"Published", G::success, T::green};
        case ProcessingStatus::submitted: return {"Submitted", G::success, T::green};
        case ProcessingStatus::approved: return {"Approved", G::success, T::green};
        case ProcessingStatus::underReview: return {"Under Review", G::ring, T::primary};
        case ProcessingStatus::rejected: return {"Rejected", G::failure, T::error};
        case ProcessingStatus::todayActive: return {"Today", G::neutral, T::onSurfaceVariant};
        case ProcessingStatus::backlog: return {"Backlog", G::neutral, T::onSurfaceVariant};
        case ProcessingStatus::blocked: return {"Blocked", G::neutral, T::onSurfaceVariant};
    }
    // Reached only by a value outside the enumerators, such as one cast from a number; it looks
    // like notStarted.
    return {"Not Started", G::neutral, T::onSurfaceVariant};
}

bool fileStatusBadgeShown(const std::optional<ProcessingStatus>& status, bool showStatus) {
    return showStatus && status && *status != ProcessingStatus::succeeded;
}

// "Outline" with "built" or "done" gives "Outline ready", and with "running" gives "Outline
// running". Only "failed" sets the failed flag; an unknown value is shown as text and not dropped.
std::optional<FileStageLabel> fileStageLabel(std::string_view stage, const std::optional<std::string>& status) {
    if (!status || *status == "not_applicable") return std::nullopt;
    const std::string& value = *status;
    const std::string name(stage);
    if (value == "built" || value == "done") return FileStageLabel{name + " ready"};
    if (value == "failed") return FileStageLabel{name + " failed", true};
    // "running", "pending", "stale" and anything else read as they are.
    return FileStageLabel{name + " " + value};
}

// Tests only that a stage status is set, not what it says. With both at "not_applicable" this is
// true while fileStageLabels returns an empty list, so true doesn't promise a label.
bool fileStagesShown(const AssessmentFile& file) {
    return file.status && *file.status == ProcessingStatus::succeeded && (file.outlineStatus || file.summaryStatus);
}

std::vector<FileStageLabel> fileStageLabels(const AssessmentFile& file) {
    std::vector<FileStageLabel> labels;
    if (!fileStagesShown(file)) return labels;
    if (auto outline = fileStageLabel("Outline", file.outlineStatus)) labels.push_back(std::move(*outline));
    if (auto summary = fileStageLabel("Summary", file.summaryStatus)) labels.push_back(std::move(*summary));
    return labels;
}

// Works as an allow-list: "HTTPS:" in capitals passes, while "file:" or a relative link, which has
// no scheme, is refused.
bool descriptionLinkOpens(std::string_view href) {
    // GLib needs a terminated string, which a string_view doesn't promise, hence the temporary
    // copy. The result is newly allocated, or null without a scheme, and is freed once copied into
    // lowered.
    char* scheme = g_uri_parse_scheme(std::string(href).c_str());
    if (!scheme) return false;
    std::string lowered(scheme);
    g_free(scheme);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered == "http" || lowered == "https" || lowered == "mailto";
}

}  // namespace vondi
