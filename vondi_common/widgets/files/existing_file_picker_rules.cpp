/*
 * Turns lists of shared file records into the groups, selections and short texts of the pickers,
 * with plain functions that keep no state between calls. Null entries in a list are skipped, and a
 * missing text counts the same as a blank one because both pass through trimmedOf. Grouping
 * searches and sorts by assessmentFileDisplayName, so a file without a name is still found by the
 * end of its key. The subtitles share joinedParts, which leaves out whatever is empty.
 */
#include "vondi_common/widgets/files/existing_file_picker_rules.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/files_format.h"
#include "vondi_common/widgets/files/files_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

namespace vondi {

namespace {

std::string trimmedOf(const std::optional<std::string>& text) {
    return text ? std::string(trimWhitespace(*text)) : std::string();
}

// Skipping empty parts keeps separators from doubling or dangling: "Wed, Mar 5", "" and "Summary"
// give "Wed, Mar 5 | Summary".
std::string joinedParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += " | ";
        out += part;
    }
    return out;
}

}  // namespace

std::string assessmentFileDisplayName(const AssessmentFile& file) {
    if (std::string name = trimmedOf(file.name); !name.empty()) return name;
    if (file.file) {
        const std::string& key = file.file->key;
        const auto slash = key.rfind('/');
        // Without a slash the whole key is used. "a/b/scan.pdf" gives "scan.pdf", while a key
        // ending in "/" leaves nothing here and falls through to the fixed text.
        std::string last(trimWhitespace(slash == std::string::npos ? std::string_view(key)
                                                                   : std::string_view(key).substr(slash + 1)));
        if (!last.empty()) return last;
    }
    return "Untitled file";
}

std::vector<AssessmentFileGroup> groupAssessmentFiles(const std::vector<AssessmentFilePtr>& files,
                                                      const std::set<std::string>& excludedIds,
                                                      const std::string& search) {
    const std::string query = files_text::loweredForMatching(trimWhitespace(search));
    std::vector<AssessmentFileGroup> groups;
    // Maps an assessment id to its position in groups, so groups must not be reordered until the
    // loop over files is done.
    std::map<std::string, std::size_t> indexById;
    // Lower-cased group names, kept beside the groups for the search and the sort.
    std::vector<std::string> loweredNames;
    for (const auto& file : files) {
        if (!file) continue;
        const std::string id = trimmedOf(file->assessmentId);
        if (id.empty() || excludedIds.contains(file->id)) continue;
        // groups.size() is the position the new group is about to take, and it is stored only when
        // the id is new. groups and loweredNames have to grow together below, as it->second
        // indexes both.
        auto [it, added] = indexById.try_emplace(id, groups.size());
        // The group is made before the search is applied, so its name comes from the first file
        // that is not excluded, even when the search then hides that file. Typing in the search
        // therefore can't rename a group.
        if (added) {
            std::string name = trimmedOf(file->assessmentName);
            if (name.empty()) name = "Assessment";
            loweredNames.push_back(files_text::loweredForMatching(name));
            groups.push_back({id, std::move(name), {}});
        }
        // A match on the group name keeps all its files. The query "bio" keeps everything in
        // "Biology 1", but in "Chemistry" just the files whose own name holds "bio".
        if (!query.empty() && loweredNames[it->second].find(query) == std::string::npos &&
            files_text::loweredForMatching(assessmentFileDisplayName(*file)).find(query) == std::string::npos)
            continue;
        groups[it->second].files.push_back(file);
    }
    std::vector<std::pair<std::string, AssessmentFileGroup>> kept;
    // Groups that the search left without files are dropped here.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (!groups[i].files.empty()) kept.emplace_back(loweredNames[i], std::move(groups[i]));
    // The stable sort leaves groups with equal names in the order their first files were listed.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AssessmentFileGroup> out;
    out.reserve(kept.size());
    for (auto& [lowered, group] : kept) {
        std::vector<std::pair<std::string, AssessmentFilePtr>> byName;
        byName.reserve(group.files.size());
        // The lower-cased name is computed once per file rather than in each comparison. Moving
        // file in the same call is fine, since the pointer is taken over inside emplace_back,
        // after the name has been made.
        for (auto& file : group.files)
            byName.emplace_back(files_text::loweredForMatching(assessmentFileDisplayName(*file)), std::move(file));
        std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        group.files.clear();
        for (auto& [name, file] : byName) group.files.push_back(std::move(file));
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<AssessmentFilePtr> selectedAssessmentFiles(const std::vector<AssessmentFilePtr>& files,
                                                       const std::set<std::string>& selectedIds) {
    std::vector<AssessmentFilePtr> out;
    std::set<std::string> taken;
    // The id goes into taken last, after the file is known to be selected. Selected ids that match
    // no file add nothing.
    for (const auto& file : files)
        if (file && selectedIds.contains(file->id) && taken.insert(file->id).second) out.push_back(file);
    return out;
}

std::string assessmentFileSubtitle(const AssessmentFile& file) {
    if (!file.file) return "";
    return joinedParts({formatFileSize(file.file->size).value_or(""), trimmedOf(file.file->contentType)});
}

std::string assessmentGroupCountText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string attachSelectedText(std::size_t count) {
    return count == 0 ? std::string("Attach files") : "Attach " + std::to_string(count);
}

std::vector<AssessmentFilePtr> completedRecords(const std::vector<AssessmentFilePtr>& records,
                                                const std::set<std::string>& excludedIds) {
    std::vector<AssessmentFilePtr> out;
    for (const auto& record : records)
        if (record && !excludedIds.contains(record->id) && !trimmedOf(record->transcriptJson).empty())
            out.push_back(record);
    // An undated record counts as the year 0: after every dated one.
    std::stable_sort(out.begin(), out.end(), [](const AssessmentFilePtr& a, const AssessmentFilePtr& b) {
        // Two undated records compare as equal, which the sort requires, and so keep their
        // incoming order.
        if (!a->createdAt || !b->createdAt) return a->createdAt.has_value() && !b->createdAt.has_value();
        return a->createdAt->microsecondsSinceEpoch() > b->createdAt->microsecondsSinceEpoch();
    });
    return out;
}

std::string recordSubtitle(const AssessmentFile& record) {
    std::string date;
    // Weekday, month and day all come from the local time, so they agree: 23:30 UTC on a Wednesday
    // reads as Thursday two hours further east.
    if (record.createdAt) {
        // The product knows no desktop locale's names: English, as the other file lists write dates.
        const DateTime local = record.createdAt->toLocal();
        const DateTime::Day day = local.calendarDay();
        date = fmt::format("{}, {} {}", englishWeekdayAbbreviation(local.weekday()),
                           englishMonthAbbreviation(day.month), day.day);
    }
    std::string size = record.file ? formatFileSize(record.file->size).value_or("") : std::string();
    return joinedParts({date, size, trimmedOf(record.summary).empty() ? std::string() : std::string("Summary")});
}

}  // namespace vondi
