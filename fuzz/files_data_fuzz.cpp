// Arbitrary input through the file browser's data: decoded files and photos
// become entries (names, ids, keys, image test, tags, search), library
// entries, folders and their sorts; the raw bytes are also a search query,
// a tag list and a type to detect. Readers may reject their input only with
// the failure kinds of the records; nothing after them may fail.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/uploads/user_files_api.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzzing::guarded;
using fuzzing::mustNotThrow;
using vondi::Json;

void text(const std::string& raw) {
    mustNotThrow("text rules", [&] {
        const auto half = raw.size() / 2;
        (void)vondi::FileTypeUtils::detect(raw.substr(0, half), raw, raw.substr(half));
        (void)vondi::FileTypeUtils::fromS3Key(raw);
        (void)vondi::FileTypeUtils::isGenericMimeType(raw);
        std::vector<std::string> tags;
        for (std::size_t at = 0; at < raw.size(); at += 7) tags.push_back(raw.substr(at, 9));
        (void)vondi::normalizeFileTags(tags);
        const auto chips = vondi::FileTagChips{.tags = tags, .maxVisible = static_cast<int>(raw.size() % 5) - 1,
                                               .manualTags = tags}.chips();
        (void)chips;
        auto file = std::make_shared<vondi::AssessmentFile>(raw, raw);
        file->description = raw;
        (void)vondi::FilesEntry{file}.matchesSearch(raw);
    });
}

void entries(const Json& json, const std::string& query) {
    std::vector<vondi::AssessmentFilePtr> files;
    std::vector<vondi::AssessmentImagePtr> images;
    guarded("library", [&] {
        vondi::requireObject(json);
        files = vondi::readObjectListSkipping(json, "files", &vondi::AssessmentFile::fromJson);
        images = vondi::readObjectListSkipping(json, "images", &vondi::AssessmentImage::fromJson);
    });
    if (files.empty() && images.empty()) return;
    mustNotThrow("entries", [&] {
        const auto list = vondi::userFileLibraryEntries(vondi::UserFileLibrary{files, images});
        for (const auto& entry : list) {
            (void)entry.name();
            (void)entry.id();
            (void)entry.description();
            (void)entry.isImage();
            (void)entry.tags();
            (void)entry.matchesSearch(query);
            (void)entry.matchesSearch("a  B");
            (void)vondi::isVoiceRecordEntry(entry);
        }
        for (const auto& file : files) {
            (void)vondi::generateSummaryLabel(*file);
            (void)vondi::formatPageRoleSummary(file->pageRoles);
            (void)vondi::normalizeFileTags(file->tags);
            (void)vondi::FileTypeUtils::detect(*file);
        }
        auto folders = vondi::deriveUserFileFolders(files, "Assessments", images);
        for (const auto& sub : vondi::deriveAssessmentFileSubFolders(files, images)) folders.push_back(sub);
        for (auto field : {vondi::FilesSortField::name, vondi::FilesSortField::date, vondi::FilesSortField::size,
                           vondi::FilesSortField::type}) {
            for (auto direction : {vondi::SortDirection::ascending, vondi::SortDirection::descending}) {
                for (const auto& folder : vondi::sortFolderItems(folders, field, direction)) (void)folder.selectionKey();
            }
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    text(raw);
    Json json;
    try {
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;
    }
    entries(json, raw.substr(0, 64));
    return 0;
}
