#pragma once

// Offline copies of site-visit records: one file per record holding the JSON
// the backend sent, so a visit opened once can be shown without a connection.

#include "engine/async/future.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// A stored copy read back, with the time it was stored.
struct CachedInspectionRecord {
    vondi::InspectionRecord record;
    vondi::DateTime storedAt;
};

class InspectionRecordCache : public std::enable_shared_from_this<InspectionRecordCache> {
public:
    // Yields the directory; asked once, on the first use.
    using DirectoryFn = std::function<std::string()>;

    explicit InspectionRecordCache(DirectoryFn directory);

    // Writes the copy after every earlier write of this cache. A failure is
    // logged as a warning; the future never fails.
    engine::Future<void> put(std::string recordId, vondi::Json record);

    // None when there is no copy, or it does not read (logged as a warning).
    engine::Future<std::optional<CachedInspectionRecord>> get(std::string recordId);

    // Tests: called with "copy.writing" before a copy is written and "copy.written" once it is in place.
    static void setStepHook(std::function<void(std::string_view step)> hook);

    // The record id as one file name: percent-encoded as a URI component, then ".json".
    static std::string fileNameFor(const std::string& recordId);

private:
    engine::Future<void> writeAfter(engine::Future<void> previous, std::string recordId, std::string text);
    engine::Future<std::optional<CachedInspectionRecord>> readAfter(engine::Future<void> previous,
                                                                    std::string recordId);
    const std::string& directory();

    DirectoryFn directoryFn_;
    std::optional<std::string> directory_;
    std::optional<engine::Future<void>> last_;
};

}  // namespace quillory
