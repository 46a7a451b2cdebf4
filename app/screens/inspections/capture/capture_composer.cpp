/*
 * Runs the typed capture of a site visit: drafts sit in a map under composer keys, and the host's
 * screen state says which key is open. Opening adopts a draft and listens to its fields; an edit,
 * an opening or a closing starts the save timer, which writes the drafts to the record's store.
 * Keeping turns the open draft into a new observation or a patch, and closes the composer on
 * success. Background work holds the composer weakly and checks after waiting that it still exists
 * and is shown. No draft is written until restoreDrafts has made the store.
 */
#include "app/screens/inspections/capture/capture_composer.h"

#include "app/screens/inspections/capture/capture_draft.h"
#include "app/screens/inspections/capture/inline_capture.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "engine/async/task_scope.h"
#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/uuid.h"

#include <gtkmm/widget.h>

namespace quillory {

namespace {

using vondi::Json;

constexpr std::string_view kEntryPrefix = "entry:";
constexpr std::string_view kCheckPrefix = "check:";

// 18 and 18.0 are the same reading.
bool sameValue(const Json& a, const Json& b) {
    // Numbers are compared as doubles, so a stored integer does not look edited. Other values need
    // equal types too: the text "18" and the number 18 differ.
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}

engine::Future<void> fileTyped(std::weak_ptr<InspectionController> weak, Json map, std::string recordId,
                               engine::Future<std::shared_ptr<PendingCaptureUploader>> uploaderFuture) {
    auto controller = weak.lock();
    if (!controller) co_return;
    std::optional<std::string> offline;
    try {
        // Only a network error leads to the queue. Any other failure passes through to perform,
        // and keepWork then leaves the draft open.
        co_await controller->fileEntry(map);
    } catch (const vondi::NetworkError& error) {
        offline = error.what();
    }
    // Queueing needs co_await, which C++ does not allow inside a catch block, so the handler just
    // records the message and the work goes on here.
    if (!offline) co_return;
    vondi::logWarning("Keeping a typed observation offline: " + *offline);
    std::shared_ptr<PendingCaptureUploader> uploader = co_await uploaderFuture;
    // The new id names the queue item. The map still carries the captureKey of the failed attempt,
    // so the queued note stays the same observation.
    co_await uploader->enqueueNote(vondi::randomUuid(), std::move(map), std::move(recordId));
    controller->showNotice(kTypedKeptOffline);
}

engine::Future<void> saveWork(std::shared_ptr<InspectionDraftStore> store,
                              std::map<std::string, std::shared_ptr<CaptureDraft>> drafts,
                              std::optional<std::string> openKey) {
    std::exception_ptr failure;
    std::string stack;
    try {
        // The drafts map belongs to this coroutine's frame, so the reference given to the store
        // stays valid until the write has ended.
        co_await store->save(drafts, std::move(openKey));
        co_return;
    } catch (...) {
        failure = std::current_exception();
        stack = engine::captureStackText();
    }
    vondi::logWarning("Could not keep inspection drafts on the device: " + vondi::errorText(failure) + "\n" + stack);
}

}  // namespace

std::string captureComposerKey(const std::optional<std::string>& sectionId,
                               const std::optional<std::string>& editingEntryId,
                               const std::optional<std::string>& checkLabel) {
    // The order sets precedence: an entry being edited wins over a gap, and a gap wins over the
    // plain section.
    if (editingEntryId) return std::string(kEntryPrefix) + *editingEntryId;
    const std::string section = sectionId.value_or(kComposerUnsorted);
    // Section "s1" with label "Width" gives "check:s1:Width". Two gaps of one section therefore
    // have separate drafts, next to the section's own draft under "s1".
    if (checkLabel) return std::string(kCheckPrefix) + section + ":" + *checkLabel;
    return section;
}

std::optional<std::string> captureComposerKeySection(const std::string& key) {
    std::string section = key;
    if (key.starts_with(kCheckPrefix)) {
        const std::size_t start = kCheckPrefix.size();
        // The section ends at the first colon after the prefix, so the label may contain colons
        // but a section id may not. In "check:s1:Door: width" the start is 6 and the end 8, which
        // cuts out "s1".
        const std::size_t end = key.find(':', start);
        section = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // Entry keys are not taken apart here: "entry:7" would come back whole as if it were a
    // section. The restore loop skips them before it asks for a section.
    if (section == kComposerUnsorted) return std::nullopt;
    return section;
}

bool isEntryComposerKey(const std::string& key) { return key.starts_with(kEntryPrefix); }

Json typedObservation(const std::string& captureKey, const std::optional<std::string>& sectionId, const Json& fields) {
    Json map = Json::object();
    map["captureKey"] = captureKey;
    map["sectionId"] = sectionId ? Json(*sectionId) : Json(nullptr);
    map["status"] = "DONE";
    for (const auto& [key, value] : fields.items()) {
        if (!value.is_null()) map[key] = value;
    }
    return map;
}

Json typedEntryChanges(const vondi::RecordEntry& entry, const Json& fields) {
    Json changes = Json::object();
    for (const auto& [key, value] : fields.items()) {
        // Null fields take part here, unlike in typedObservation. If the entry holds the unit "mm"
        // and the draft now has none, the changes carry "unit" as null.
        if (!sameValue(entry.wireValue(key), value)) changes[key] = value;
    }
    if (!entry.status || *entry.status != vondi::EntryStatus::done) changes["status"] = "DONE";
    return changes;
}

std::shared_ptr<CaptureComposer> CaptureComposer::create(engine::Ref ref, InspectionTarget target,
                                                         CaptureComposerHost host) {
    // The constructor is private, which rules out std::make_shared. Shared ownership is required
    // because the methods hand out weak_from_this().
    return std::shared_ptr<CaptureComposer>(new CaptureComposer(std::move(ref), std::move(target), std::move(host)));
}

CaptureComposer::CaptureComposer(engine::Ref ref, InspectionTarget target, CaptureComposerHost host)
    : ref_(std::move(ref)), target_(std::move(target)), host_(std::move(host)) {}

CaptureComposer::~CaptureComposer() = default;

std::shared_ptr<InspectionController> CaptureComposer::controller() const {
    return ref_.read(inspectionProvider(target_).notifier());
}

std::shared_ptr<CaptureDraft> CaptureComposer::openDraft() const {
    const std::optional<std::string>& key = host_.state().composerKey;
    if (!key) return nullptr;
    auto found = drafts_.find(*key);
    return found == drafts_.end() ? nullptr : found->second;
}

void CaptureComposer::adopt(const std::string& key, std::shared_ptr<CaptureDraft> draft) {
    std::weak_ptr<CaptureComposer> weak = weak_from_this();
    // The listener is kept by the draft's fields, and this object keeps the draft, so a strong
    // capture would form a cycle and neither would be freed. Subscribing comes before the move
    // below, which empties the pointer.
    edits_[key] = draft->edits().addListener([weak] {
        if (auto self = weak.lock()) self->scheduleSave();
    });
    drafts_[key] = std::move(draft);
}

void CaptureComposer::openComposer(std::optional<vondi::RecordEntry> editing, std::optional<RoomGap> check) {
    InspectionScreenState next = host_.state();
    const std::optional<std::string> editingId = editing ? std::optional<std::string>(editing->id) : std::nullopt;
    const std::optional<std::string> label = check ? std::optional<std::string>(check->label) : std::nullopt;
    const std::string key = captureComposerKey(next.selectedSectionId, editingId, label);
    // A draft already under this key is reused, so reopening a composer brings back what was
    // typed.
    if (!drafts_.contains(key)) {
        std::shared_ptr<CaptureDraft> draft;
        if (editing) {
            draft = CaptureDraft::edit(*editing);
        } else if (check) {
            // A gap whose kind is not recognised is answered as a note.
            vondi::EntryKind kind = vondi::EntryKind::fromString(check->kind).value_or(vondi::EntryKind::note);
            // A photo gap is answered in words here; the photo has its own button.
            if (kind == vondi::EntryKind::photo) kind = vondi::EntryKind::note;
            draft = std::make_shared<CaptureDraft>(
                CaptureDraftOptions{.kind = kind, .label = check->label, .unit = check->unit});
        } else {
            draft = std::make_shared<CaptureDraft>();
        }
        adopt(key, std::move(draft));
    }
    // The entry is moved only now, after the key and the draft have been made from it. A composer
    // that is not editing clears the previous entry here.
    editing_ = std::move(editing);
    next.step = InspectionStep::working;
    next.sectionOpened = true;
    next.editingEntryId = editingId;
    next.composerKey = key;
    host_.setState(std::move(next));
    // The store also records which composer is open, so opening one is worth a save even before
    // anything is typed.
    scheduleSave();
}

void CaptureComposer::closeComposer() {
    InspectionScreenState next = host_.state();
    const std::optional<std::string> old = next.composerKey;
    next.composerKey.reset();
    next.editingEntryId.reset();
    if (old) {
        // Subscription and draft share one key and must go together. The subscription goes first,
        // while the fields it listens to still exist.
        edits_.erase(*old);
        drafts_.erase(*old);
    }
    editing_.reset();
    host_.setState(std::move(next));
    // The later save writes the map without this draft, which also takes it off the device.
    scheduleSave();
}

void CaptureComposer::keepDraft() {
    if (!openDraft()) return;
    host_.spawn(keepWork(weak_from_this()));
}

// Takes copies of the key and the fields before the first wait, because the user may type, switch
// composer or leave while the request runs. Success closes the composer or drops just the kept
// draft; failure leaves the draft as it is.
engine::Future<void> CaptureComposer::keepWork(std::weak_ptr<CaptureComposer> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    const InspectionScreenState state = self->host_.state();
    std::shared_ptr<CaptureDraft> draft = self->openDraft();
    if (!state.composerKey || !draft) co_return;
    const std::string key = *state.composerKey;
    const Json fields = draft->fields();
    std::shared_ptr<InspectionController> controller = self->controller();
    bool ok = true;
    if (!state.editingEntryId) {
        const std::optional<std::string> recordId = controller->recordId();
        if (!recordId) co_return;
        // The captureKey is drawn once here, outside the lambda, so filing and offline queueing
        // use the same one.
        Json map = typedObservation(vondi::randomUuid(), state.selectedSectionId, fields);
        auto uploader = self->ref_.read(pendingCaptureUploaderProvider.future());
        std::weak_ptr<InspectionController> weakController = controller;
        // The strong reference is let go before the wait, so a pending request does not keep the
        // composer of a closed screen alive.
        self.reset();
        ok = co_await controller->perform([weakController, map, id = *recordId, uploader] {
            return fileTyped(weakController, map, id, uploader);
        });
    } else {
        // The latest version: a conflict reconciled meanwhile moved it on.
        std::optional<vondi::RecordEntry> entry = controller->currentEntry(*state.editingEntryId);
        // If the controller no longer has the entry, the version the edit began with is used. It
        // must be read before self is released.
        if (!entry) entry = self->editing_;
        self.reset();
        if (!entry) co_return;
        Json changes = typedEntryChanges(*entry, fields);
        // An edit without differences sends nothing and leaves ok true, so the composer simply
        // closes.
        if (!changes.empty()) ok = co_await controller->patchEntry(*entry, std::move(changes), kTypedEditUndoLabel);
    }
    if (!ok) co_return;
    self = weak.lock();
    if (!self || !self->host_.shown()) co_return;
    if (self->host_.state().composerKey == key) {
        self->closeComposer();
    } else {
        // Another composer was opened meanwhile: it stays; only the kept draft goes.
        self->edits_.erase(key);
        self->drafts_.erase(key);
        self->scheduleSave();
    }
}

void CaptureComposer::restoreDrafts(const std::string& recordId) {
    // The store doubles as the guard: a second call does nothing, even with another record id.
    if (store_) return;
    store_ = std::make_shared<InspectionDraftStore>(recordId);
    host_.spawn(restoreWork(weak_from_this(), store_));
}

engine::Future<void> CaptureComposer::restoreWork(std::weak_ptr<CaptureComposer> weak,
                                                  std::shared_ptr<InspectionDraftStore> store) {
    InspectionDrafts loaded = co_await store->load();
    auto self = weak.lock();
    // Gone meanwhile: what was loaded is let go with this frame.
    if (!self || !self->host_.shown()) co_return;
    const vondi::InspectionRecord* record = self->host_.record();
    for (auto& [key, draft] : loaded.drafts) {
        // A draft opened while the load was running wins over the stored one under the same key.
        if (!draft || self->drafts_.contains(key) || isEntryComposerKey(key)) continue;
        if (const std::optional<std::string> section = captureComposerKeySection(key)) {
            const vondi::RecordSection* found = record ? record->sectionById(*section) : nullptr;
            // Drafts of a missing or deleted section are not adopted, and the next save drops them
            // from the device. Without a record that applies to all drafts with a section;
            // unsorted ones are still restored.
            if (!found || found->deletedAt) continue;
        }
        self->adopt(key, std::move(draft));
    }
    InspectionScreenState next = self->host_.state();
    // The stored composer reopens if the user has not opened another meanwhile and its draft was
    // adopted above. The selected section is derived from the key, so both agree.
    if (loaded.openKey && !next.composerKey && self->drafts_.contains(*loaded.openKey)) {
        next.editingEntryId.reset();
        self->editing_.reset();
        next.selectedSectionId = captureComposerKeySection(*loaded.openKey);
        next.composerKey = *loaded.openKey;
        next.sectionOpened = true;
    }
    self->host_.setState(std::move(next));
}

std::map<std::string, std::shared_ptr<CaptureDraft>> CaptureComposer::storedDrafts() const {
    std::map<std::string, std::shared_ptr<CaptureDraft>> kept;
    for (const auto& [key, draft] : drafts_) {
        // The map shares the draft objects instead of copying them, so the store must read them
        // before it first waits.
        if (!isEntryComposerKey(key)) kept.emplace(key, draft);
    }
    return kept;
}

void CaptureComposer::scheduleSave() {
    std::weak_ptr<CaptureComposer> weak = weak_from_this();
    // The 600 ms timer is started at every change. The callback is weak, so a timer still pending
    // does not prolong the composer's life.
    saveTimer_.start(std::chrono::milliseconds(kDraftSaveDelayMs), [weak] {
        if (auto self = weak.lock()) self->saveDrafts();
    });
}

void CaptureComposer::saveDrafts() {
    // Before restoreDrafts there is no store, and such a call is neither written nor counted.
    if (!store_) return;
    ++saves_;
    // The store reads the drafts at the call; the write may finish after the screen has gone.
    engine::outlivingTheCaller(saveWork(store_, storedDrafts(), host_.state().composerKey));
}

void CaptureComposer::saveOnLeave() {
    // Cancelling first prevents a second write from the timer after the one made here.
    saveTimer_.cancel();
    saveDrafts();
}

void CaptureComposer::disposeDrafts() {
    // The timer must stop before the maps are cleared: a save of the emptied map would remove the
    // stored drafts. Nothing is written here, so the device keeps what was last saved.
    saveTimer_.cancel();
    edits_.clear();
    drafts_.clear();
    editing_.reset();
}

Gtk::Widget* CaptureComposer::buildInlineCapture() {
    std::shared_ptr<CaptureDraft> draft = openDraft();
    if (!draft) return nullptr;
    std::weak_ptr<CaptureComposer> weak = weak_from_this();
    return Gtk::make_managed<InlineCapture>(
        ref_, InlineCaptureInputs{.draft = std::move(draft),
                                  .editing = host_.state().editingEntryId.has_value(),
                                  .keep = [weak] {
                                      // Both callbacks hold the composer weakly, so a widget that
                                      // outlives it does nothing when pressed.
                                      if (auto self = weak.lock()) self->keepDraft();
                                  },
                                  .discard = [weak] {
                                      if (auto self = weak.lock()) self->closeComposer();
                                  }});
}

}  // namespace quillory
