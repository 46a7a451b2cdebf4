#pragma once

// The site-visit screen's typed capture: which draft the open composer edits
// and under which key, keeping a draft (filed as a new observation, queued on
// the device when there is no connection, or written as an edit), and the
// drafts of the visit kept on the device between visits to the screen. The
// composer key and the editing entry live in the screen's state; the drafts,
// their store and the save timer live here.

#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"
#include "vondi_common/models/inspection_record.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}
namespace vondi {
class Json;
}

namespace quillory {

class CaptureDraft;
class InspectionDraftStore;

inline constexpr const char* kComposerUnsorted = "unsorted";
inline constexpr const char* kTypedKeptOffline =
    "Observation saved on this device. It is added when the connection is back.";
inline constexpr const char* kTypedEditUndoLabel = "Observation edited";
// The pause after the last change before the drafts are written to the device.
inline constexpr int kDraftSaveDelayMs = 600;

// "entry:<id>" while editing; "check:<section or unsorted>:<label>" for a gap of
// the guide; else the section id, or "unsorted".
std::string captureComposerKey(const std::optional<std::string>& sectionId,
                               const std::optional<std::string>& editingEntryId,
                               const std::optional<std::string>& checkLabel);
// The section a key belongs to; none for "unsorted".
std::optional<std::string> captureComposerKeySection(const std::string& key);
// Edits of existing entries are never kept on the device.
bool isEntryComposerKey(const std::string& key);

// A new typed observation: "captureKey", "sectionId" (null without one),
// "status" "DONE", then every draft field that is not null.
vondi::Json typedObservation(const std::string& captureKey, const std::optional<std::string>& sectionId,
                             const vondi::Json& fields);
// The draft fields that differ from what the entry holds, and "status" "DONE"
// when the entry is not done yet; empty when nothing changes.
vondi::Json typedEntryChanges(const vondi::RecordEntry& entry, const vondi::Json& fields);

// What the composer reads from and writes to the screen.
struct CaptureComposerHost {
    std::function<const InspectionScreenState&()> state;
    // One rebuild of the screen with the state given.
    std::function<void(InspectionScreenState)> setState;
    std::function<const vondi::InspectionRecord*()> record;
    // The screen is still on the page.
    std::function<bool()> shown;
    // Starts work in the screen's task scope.
    std::function<void(engine::Future<void>)> spawn;
};

class CaptureComposer : public std::enable_shared_from_this<CaptureComposer> {
public:
    static std::shared_ptr<CaptureComposer> create(engine::Ref ref, InspectionTarget target, CaptureComposerHost host);
    ~CaptureComposer();
    CaptureComposer(const CaptureComposer&) = delete;
    CaptureComposer& operator=(const CaptureComposer&) = delete;

    // Opens the composer of the selected section, of a gap (check) or of an entry (editing).
    void openComposer(std::optional<vondi::RecordEntry> editing = std::nullopt,
                      std::optional<RoomGap> check = std::nullopt);
    // Closes the open composer and drops its draft.
    void closeComposer();
    // Keeps the open draft; the composer closes when that succeeded.
    void keepDraft();

    // The record's store; made once, with the first record not signed off. Restores what it holds.
    bool hasStore() const { return store_ != nullptr; }
    void restoreDrafts(const std::string& recordId);
    // Writes the drafts now (the debounce's end).
    void saveDrafts();
    // The screen leaves: the timer stops and the drafts are written at once; the write finishes
    // after the page has gone.
    void saveOnLeave();
    // After the voice capture is done: the drafts are let go.
    void disposeDrafts();

    // The draft under the open key, none without one.
    std::shared_ptr<CaptureDraft> openDraft() const;
    const std::map<std::string, std::shared_ptr<CaptureDraft>>& drafts() const { return drafts_; }
    // The composer the section view shows (managed), or none when no draft is open.
    Gtk::Widget* buildInlineCapture();
    // The draft writes started (a test reads this for the debounce).
    std::size_t saves() const { return saves_; }

private:
    CaptureComposer(engine::Ref ref, InspectionTarget target, CaptureComposerHost host);
    void adopt(const std::string& key, std::shared_ptr<CaptureDraft> draft);
    void scheduleSave();
    std::map<std::string, std::shared_ptr<CaptureDraft>> storedDrafts() const;
    std::shared_ptr<InspectionController> controller() const;
    static engine::Future<void> restoreWork(std::weak_ptr<CaptureComposer> weak,
                                            std::shared_ptr<InspectionDraftStore> store);
    static engine::Future<void> keepWork(std::weak_ptr<CaptureComposer> weak);

    engine::Ref ref_;
    InspectionTarget target_;
    CaptureComposerHost host_;
    std::map<std::string, std::shared_ptr<CaptureDraft>> drafts_;
    std::map<std::string, engine::Subscription> edits_;
    // The entry an edit started from; the latest version is read when keeping.
    std::optional<vondi::RecordEntry> editing_;
    std::shared_ptr<InspectionDraftStore> store_;
    engine::Timer saveTimer_;
    std::size_t saves_ = 0;
};

}  // namespace quillory
