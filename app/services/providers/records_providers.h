#pragma once

// The voice records of the signed-in user and of their team, the filtered
// and sorted view the records screen shows, a record's audio address, share
// views, summary prompts, and renaming a record or its speakers. The lists
// end with the user scope.

#include "app/screens/records/record_item.h"
#include "app/services/api/records_share_api.h"
#include "app/services/providers/record_lists.h"
#include "engine/state/providers.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A public share token as a family key: it is a secret, so a provider's name
// (which failure logs print) shows "<redacted>" in its place.
struct ShareToken {
    std::string value;

    using OwnsItsData = void;  // a family key
    bool operator==(const ShareToken&) const = default;
    std::size_t hash() const;
    std::string toString() const { return "<redacted>"; }
};

// Of the signed-in user; a failure is logged and gives an empty list.
extern const engine::FutureProvider<std::vector<RecordItem>> recordsListProvider;
// Of the signed-in user's team; a failure stays (no automatic retry).
extern const engine::FutureProvider<std::vector<RecordItem>> teamRecordsListProvider;
// Keyed by whether the team's list is meant.
extern const engine::FutureProviderFamily<std::vector<RecordItem>, bool> filteredRecordsListProvider;

extern const engine::StateProvider<RecordsSortField> recordsSortFieldProvider;
extern const engine::StateProvider<vondi::SortDirection> recordsSortDirectionProvider;
extern const engine::StateProvider<std::string> recordsSearchQueryProvider;
extern const engine::StateProvider<std::optional<vondi::DateTime>> recordsDateFromProvider;
extern const engine::StateProvider<std::optional<vondi::DateTime>> recordsDateToProvider;

// A signed download address of the audio at that storage key, valid for an
// hour. The address is a credential: it is never logged.
extern const engine::FutureProviderFamily<std::string, std::string> recordAudioUrlProvider;
// Keyed by record id; fails with "User is not authenticated" while nobody is signed in.
extern const engine::FutureProviderFamily<PublicRecord, std::string> recordShareViewProvider;
extern const engine::FutureProviderFamily<PublicRecord, ShareToken> publicRecordProvider;
extern const engine::FutureProvider<std::vector<RecordSummaryPrompt>> recordSummaryPromptsProvider;

// Renames, then waits for the user's list to load again; the stored name.
engine::Future<std::string> updateRecordName(engine::Ref ref, std::string fileId, std::string name);
// Saves the speaker names and starts both lists reloading; the stored labels.
engine::Future<std::map<std::int64_t, std::string>> updateRecordSpeakerLabels(
    engine::Ref ref, std::string recordId, std::map<std::int64_t, std::string> labels);

}  // namespace quillory
