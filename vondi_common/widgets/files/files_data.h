#pragma once

// What a host screen hands to the file browser, one entry per listed record.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vondi {

struct UserFileLibrary;

// The lower-cased search text of an entry, made on its first search and
// shared by its copies.
class FilesEntrySearchText {
    friend struct FilesEntry;
    mutable std::shared_ptr<const std::string> text_;
};

// One row of the file browser. A value: hosts build fresh entries on every
// rebuild (whenever a record changes), and the browser tells entries apart by id.
struct FilesEntry {
    // The wrapped record: an assessment file, a photo, or another item that
    // the browser shows with neutral fallbacks.
    using Item = std::variant<AssessmentFilePtr, AssessmentImagePtr, std::shared_ptr<const void>>;

    Item item;
    // The owning record's label (an assessment, a task or the project), shown as a chip.
    std::optional<std::string> ownerLabel = std::nullopt;
    // The owner is a task, not the project: its chip is blue rather than violet.
    bool ownerIsTask = false;
    // Used as the id in place of the record's, so one record under several owners gives distinct entries.
    std::optional<std::string> idOverride = std::nullopt;
    // Kept from the first search, so each keystroke scans text ready made.
    FilesEntrySearchText searchText = {};

    // The record's name, else the last "/" segment of its object key, else
    // "Unnamed file" / "Unnamed image"; "Unnamed" for any other item.
    std::string name() const;
    // The override, else the record's id, else the item's address in decimal.
    std::string id() const;
    std::optional<std::string> description() const;
    std::optional<std::string> s3Key() const;
    // Every photo; a file whose detected type is an image.
    bool isImage() const;
    // A file's display tags; none for anything else.
    std::vector<std::string> tags() const;
    // Every white-space separated term of the query, lower-cased, occurs in
    // the name, path, description or summary; a blank query matches all.
    bool matchesSearch(std::string_view query) const;

    const AssessmentFile* file() const;
    const AssessmentImage* image() const;
};

// A group of entries; without a title it shows no header.
struct FilesSection {
    std::optional<std::string> title;
    std::vector<FilesEntry> entries;
};

struct FilesData {
    std::vector<FolderItem> folders;
    std::vector<FilesSection> sections;
    // The whole library, searched instead of the sections while a query is typed.
    std::optional<std::vector<FilesEntry>> searchEntries;
    // From the root down to the folder shown; empty at the root.
    std::vector<FolderItem> breadcrumb;

    // No folders and no entry in any section (search entries and breadcrumb do not count).
    bool isEmpty() const;
};

// The entry's object lies among voice recordings: its key, lower-cased,
// holds "/records/" and ends ".ogg", ".m4a" or ".wav".
bool isVoiceRecordEntry(const FilesEntry& entry);

// "Regenerate summary" when the file has a summary, else "Generate summary".
std::string generateSummaryLabel(const AssessmentFile& file);

// The library's files in order, then its photos with the id
// "<assessment id or empty>:<photo id>".
std::vector<FilesEntry> userFileLibraryEntries(const UserFileLibrary& library);

}  // namespace vondi
