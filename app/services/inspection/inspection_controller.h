#pragma once

// The state of one open site visit: the record as the backend last sent it,
// loading, busy and offline flags, the error, notice, undo offer and edit
// conflict. Every write goes through perform; the record shown changes only
// with a reply from the backend (or the stored copy while offline).

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class InspectionApi;
class EntryConflict;
struct EntryWrite;

// Identifies a controller: the site visit (none before one is started) and its assessment.
struct InspectionTarget {
    std::optional<std::string> record;
    std::optional<std::string> assessment;

    using OwnsItsData = void;  // a family key
    bool operator==(const InspectionTarget&) const = default;
    // "InspectionTarget(record: <record>, assessment: <assessment>)"
    std::string toString() const;
    std::size_t hash() const;
};

using InspectionAction = std::function<engine::Future<void>()>;

struct InspectionUndo {
    std::string label;
    InspectionAction undo;
    // Runs when the offer ends without being used.
    InspectionAction commit;
    std::optional<std::string> savedSectionId;
};

struct InspectionConflict {
    std::string message;
    InspectionAction reapply;
};

struct InspectionSession {
    std::optional<vondi::InspectionRecord> record;
    bool loading = false;
    bool busy = false;
    std::optional<vondi::DateTime> offlineSince;
    std::optional<std::string> error;
    std::optional<std::string> notice;
    std::optional<InspectionUndo> undo;
    std::optional<InspectionConflict> conflict;

    struct Changes {
        std::optional<vondi::InspectionRecord> record;
        std::optional<bool> loading;
        std::optional<bool> busy;
        std::optional<vondi::DateTime> offlineSince;
        std::optional<std::string> error;
        std::optional<std::string> notice;
        std::optional<InspectionUndo> undo;
        std::optional<InspectionConflict> conflict;
        bool clearError = false;
        bool clearNotice = false;
        bool clearUndo = false;
        bool clearConflict = false;
        bool online = false;
    };
    InspectionSession copyWith(Changes changes) const;
};

class InspectionController : public engine::Notifier<InspectionSession, InspectionTarget> {
public:
    static constexpr const char* conflictMessage =
        "Your change did not apply: this observation was changed elsewhere. It now shows the latest version.";
    static constexpr const char* offlineNeverOpened =
        "No connection, and this site visit has not been opened on this device before.";

    std::optional<std::string> recordId() const;
    std::optional<vondi::RecordEntry> currentEntry(const std::string& entryId) const;

    engine::Future<void> refresh();

    // True when the action completed; false when refused (busy) or failed.
    engine::Future<bool> perform(InspectionAction action, InspectionAction reapply = nullptr);

    // Run inside perform: they do not catch.
    engine::Future<vondi::InspectionRecord> act(std::string action, vondi::Json params = vondi::Json::object());
    engine::Future<vondi::RecordEntry> fileEntry(vondi::Json fields);
    engine::Future<std::optional<vondi::RecordSection>> addSection(vondi::Json fields);
    engine::Future<void> updateDetails(std::string briefing, std::string title);
    engine::Future<vondi::InspectionRecord> start(vondi::Json details);
    engine::Future<vondi::InspectionRecord> detach(std::string assessmentId, bool confirmCitedLineItems);
    engine::Future<void> attachTo(std::string assessmentId, std::optional<std::string> moveFrom = std::nullopt,
                                  bool confirmCitedLineItems = false);
    engine::Future<void> dropSavedSection();

    // Entry writes: under perform, with an undo offer and a reapply on conflict.
    engine::Future<bool> patchEntry(vondi::RecordEntry entry, vondi::Json changes, std::string undoLabel);
    engine::Future<bool> deleteEntry(vondi::RecordEntry entry);
    engine::Future<bool> refileEntry(vondi::RecordEntry entry, vondi::RecordSection section);
    engine::Future<bool> markNotDone(vondi::RecordEntry entry, std::string reason);

    void showNotice(std::string text);
    void offerUndo(InspectionUndo undo);
    engine::Future<void> runUndo();
    void dismissNotice();
    void dismissError();
    void dismissConflict();

    // Tests and the screens: the poll timer runs.
    bool polling() const;

    ~InspectionController() override;

protected:
    InspectionSession build(const InspectionTarget& target) override;

private:
    friend struct EntryWrite;
    using WriteStep = std::function<engine::Future<vondi::InspectionRecord>(vondi::RecordEntry)>;
    using AfterStep = std::function<void(const vondi::RecordEntry& sent)>;

    std::shared_ptr<InspectionController> self();
    bool live() const;
    engine::Future<std::shared_ptr<InspectionApi>> api();
    engine::Future<bool> writeEntry(vondi::RecordEntry entry, WriteStep write, AfterStep after);
    engine::Future<void> showOfflineCopy(std::uint64_t generation);
    void applyRecord(vondi::InspectionRecord record);
    void reconcile(const EntryConflict& conflict, InspectionAction reapply);
    void updatePolling();
    void settleUndo();
    void invalidateLists(std::optional<std::string> job = std::nullopt);
    void update(InspectionSession::Changes changes);
    engine::Future<void> restoreValues(std::string entryId, vondi::Json values);

    std::uint64_t generation_ = 0;
    bool disposed_ = false;
    engine::PeriodicTimer poll_;
    engine::Timer noticeTimer_;
    InspectionAction pendingCommit_;
};

}  // namespace quillory
