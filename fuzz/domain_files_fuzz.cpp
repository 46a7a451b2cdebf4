// Arbitrary JSON through the list readers of the record, claim, policy and
// property holders, then through what the holders do with the lists: the
// records view's filters and sorts, event pages and library folders. A reader
// may reject its input only with the failure kinds of the records; the
// shaping steps must not fail at all.
#include "app/services/providers/record_lists.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using fuzzing::guarded;
using vondi::Json;

template <typename F>
void mustNotFail(const char* what, F&& run) {
    try {
        run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s failed: %s\n", what, e.what());
        std::abort();
    }
}

void records(const Json& json) {
    std::vector<quillory::RecordItem> list;
    guarded("decodeRecordList", [&] { list = quillory::decodeRecordList(json); });
    if (list.empty()) return;
    mustNotFail("filterAndSortRecords", [&] {
        const auto day = vondi::DateTime::utc(2025, 3, 5, 12);
        for (auto field : {quillory::RecordsSortField::name, quillory::RecordsSortField::date,
                           quillory::RecordsSortField::size, quillory::RecordsSortField::duration}) {
            for (auto direction : {vondi::SortDirection::ascending, vondi::SortDirection::descending}) {
                (void)quillory::filterAndSortRecords(list, std::nullopt, std::nullopt, "", field, direction);
            }
        }
        (void)quillory::filterAndSortRecords(list, day, day, " a ", quillory::RecordsSortField::name,
                                             vondi::SortDirection::ascending);
        for (const auto& record : list) (void)record.displayTitle();
    });
}

void events(const Json& json) {
    std::vector<vondi::EventPtr> list;
    guarded("decodeEventList", [&] { list = quillory::decodeEventList(json); });
    mustNotFail("eventsPage", [&] {
        quillory::sortEventsNewestFirst(list);
        for (std::int64_t page = 0; page < 3; ++page) (void)quillory::eventsPage(list, page);
    });
}

void policies(const Json& json) {
    guarded("decodePolicyList", [&] { (void)quillory::decodePolicyList(json); });
}

void propertyRoles(const Json& json) {
    std::vector<vondi::UserRolePtr> roles;
    guarded("userRoles", [&] {
        vondi::requireObject(json);
        roles = vondi::readObjectListSkipping(json, "userRoles", &vondi::UserRole::fromJson);
    });
    mustNotFail("propertiesOfRoles", [&] { (void)quillory::propertiesOfRoles(roles); });
}

void libraryFolders(const Json& json) {
    std::vector<vondi::AssessmentFilePtr> files;
    guarded("library files", [&] {
        vondi::requireObject(json);
        files = vondi::readObjectListSkipping(json, "files", &vondi::AssessmentFile::fromJson);
    });
    if (files.empty()) return;
    mustNotFail("folders", [&] {
        (void)vondi::deriveUserFileFolders(files, "Assessments");
        for (const auto& folder : vondi::deriveAssessmentFileSubFolders(files)) {
            (void)folder.selectionKey();
            (void)vondi::filterAssessmentFileFolderFiles(files, *folder.assessmentId);
        }
        if (files[0]->path) (void)vondi::filterUserFilePathFolderFiles(files, *files[0]->path);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json json;
    try {
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;  // not JSON: the holders fail before their readers
    }
    records(json);
    events(json);
    policies(json);
    propertyRoles(json);
    libraryFolders(json);
    return 0;
}
