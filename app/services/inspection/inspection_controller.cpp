/*
 * Drives one shown site visit: it loads the record, runs user actions on it and turns their
 * outcome into session state. Records from the server replace the state and raise generation_,
 * which lets a refresh that was overtaken drop its answer. Entry writes pass through EntryWrite
 * into perform, which admits one action at a time; a conflict offers to send the write again, and
 * a success offers an undo for a few seconds. Coroutines hold a shared pointer to the controller,
 * while stored callbacks hold weak ones.
 */
#include "app/services/inspection/inspection_controller.h"

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/inspection/cache/inspection_record_cache.h"
#include "engine/async/scheduler.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/uuid.h"


#include <set>
#include <utility>

namespace quillory {

using vondi::InspectionRecord;
using vondi::Json;
using vondi::RecordEntry;

namespace {

constexpr auto pollPeriod = engine::seconds(5);
// Shared by notices and undo offers. When an undo offer runs out, its deferred commit is started.
constexpr auto offerLifetime = engine::seconds(8);

std::string newCaptureKey() { return vondi::randomUuid(); }

// Call it only inside a catch block: a bare throw with no exception in flight ends the program.
std::string currentErrorText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Stands in for a missing reapply, so the action in a conflict can be called without a check.
engine::Future<void> doNothing() { co_return; }

}  // namespace

// --- target and session ---

std::string InspectionTarget::toString() const {
    return "InspectionTarget(record: " + record.value_or("null") + ", assessment: " + assessment.value_or("null") + ")";
}

// The mix is not symmetric and an absent id has its own constant, so a record id and the same text
// as an assessment id normally hash differently.
std::size_t InspectionTarget::hash() const {
    std::size_t seed = record ? std::hash<std::string>{}(*record) : 0x9e37;
    const std::size_t other = assessment ? std::hash<std::string>{}(*assessment) : 0x79b9;
    return seed ^ (other + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// An absent change keeps the old value, so dropping a value needs its own clear flag. The clears
// run last and win if a change both sets and clears a field.
InspectionSession InspectionSession::copyWith(Changes changes) const {
    InspectionSession next = *this;
    if (changes.record) next.record = std::move(changes.record);
    if (changes.loading) next.loading = *changes.loading;
    if (changes.busy) next.busy = *changes.busy;
    if (changes.offlineSince) next.offlineSince = changes.offlineSince;
    if (changes.error) next.error = std::move(changes.error);
    if (changes.notice) next.notice = std::move(changes.notice);
    if (changes.undo) next.undo = std::move(changes.undo);
    if (changes.conflict) next.conflict = std::move(changes.conflict);
    if (changes.clearError) next.error.reset();
    if (changes.clearNotice) next.notice.reset();
    if (changes.clearUndo) next.undo.reset();
    if (changes.clearConflict) next.conflict.reset();
    if (changes.online) next.offlineSince.reset();
    return next;
}

// --- one entry write, sent again against the latest version on a conflict ---

struct EntryWrite : std::enable_shared_from_this<EntryWrite> {
    using WriteStep = std::function<engine::Future<InspectionRecord>(RecordEntry)>;
    using AfterStep = std::function<void(const RecordEntry&)>;

    // Weak because the controller's state may hold the reapply closure, which owns this object; a
    // shared pointer would close a cycle and keep both alive.
    std::weak_ptr<InspectionController> controller;
    std::string entryId;
    WriteStep write;
    AfterStep after;

    // The closures stored in the state only forward to these: a closure may be
    // destroyed while its call runs (the conflict is cleared by the reapply).
    static engine::Future<void> send(std::shared_ptr<EntryWrite> self, RecordEntry entry) {
        auto owner = self->controller.lock();
        if (!owner) co_return;
        // A conflict or other failure leaves through here to perform, so neither the record nor
        // the undo offer changes for a failed write.
        InspectionRecord record = co_await self->write(entry);
        owner->applyRecord(std::move(record));
        // Comes after perform has cleared the old undo, so the offer made here stays.
        self->after(entry);
    }

    static engine::Future<void> sendAgain(std::shared_ptr<EntryWrite> self) {
        auto owner = self->controller.lock();
        if (!owner) co_return;
        // Read from the state at the time of the retry, where reconcile has put the entry that
        // came with the conflict. If the entry has gone, the retry ends with the conflict still
        // shown.
        auto current = owner->currentEntry(self->entryId);
        if (!current) co_return;
        // Cleared before the new run, which may put up a conflict of its own.
        owner->dismissConflict();
        co_await self->run(std::move(*current));
    }

    // Each attempt brings its own entry but shares the write and after steps, so a retry can meet
    // another conflict and be offered again.
    engine::Future<bool> run(RecordEntry entry) {
        auto owner = controller.lock();
        if (!owner) return engine::makeReadyFuture(false);
        auto self = shared_from_this();
        InspectionAction action = [self, entry] { return send(self, entry); };
        InspectionAction reapply = [self] { return sendAgain(self); };
        return owner->perform(std::move(action), std::move(reapply));
    }
};

// --- controller ---

InspectionController::~InspectionController() = default;

std::shared_ptr<InspectionController> InspectionController::self() {
    return std::static_pointer_cast<InspectionController>(shared_from_this());
}

InspectionSession InspectionController::build(const InspectionTarget& target) {
    std::weak_ptr<InspectionController> weak = self();
    ref().onDispose([weak] {
        auto controller = weak.lock();
        if (!controller) return;
        // Set before settling, so state updates from here on are dropped. A deferred commit is
        // still started rather than forgotten.
        controller->disposed_ = true;
        controller->poll_.cancel();
        controller->settleUndo();
    });
    InspectionSession session;
    // A target without a record waits for start(), which supplies the first one.
    if (!target.record) return session;
    // Posted rather than called, because refresh reads and updates the state that this function is
    // still building.
    engine::postTask([weak] {
        if (auto controller = weak.lock(); controller && !controller->disposed_) engine::unawaited(controller->refresh());
    });
    session.loading = true;
    return session;
}

bool InspectionController::live() const { return !disposed_ && mounted(); }

// The gate for state changes: after disposal they are dropped, so code resuming from a wait may
// call this without checking first.
void InspectionController::update(InspectionSession::Changes changes) {
    if (!live()) return;
    setState(state().copyWith(std::move(changes)));
}

// The shown record comes first, since a visit opened through an assessment has no record in its
// key and gets an id only once started.
std::optional<std::string> InspectionController::recordId() const {
    if (live() && state().record) return state().record->id;
    return key().record;
}

// Returns a copy, because the pointer leads into state that the next update replaces.
std::optional<RecordEntry> InspectionController::currentEntry(const std::string& entryId) const {
    if (!live() || !state().record) return std::nullopt;
    const RecordEntry* entry = state().record->entryById(entryId);
    if (entry == nullptr) return std::nullopt;
    return *entry;
}

bool InspectionController::polling() const { return poll_.isActive(); }

engine::Future<std::shared_ptr<InspectionApi>> InspectionController::api() {
    // Thrown at once rather than through the future. The callers are coroutines, so it still ends
    // up in their own futures.
    if (!live()) throw vondi::StateError("The site visit was closed");
    return ref().read(inspectionApiProvider.future());
}

engine::Future<void> InspectionController::refresh() {
    auto keep = self();
    if (!live()) co_return;
    const std::optional<std::string> id = recordId();
    if (!id) co_return;
    // Noted before the request. If it is 4 here and an action's record makes it 5 meanwhile, this
    // answer may be older than what is shown and is dropped.
    const std::uint64_t generation = generation_;
    // A handler cannot contain co_await, so the handlers just note the failure and the offline
    // path follows after them.
    std::exception_ptr failure;
    bool offline = false;
    try {
        auto client = co_await api();
        InspectionRecord record = co_await client->getById(*id);
        if (!live() || generation_ != generation) co_return;
        ++generation_;
        update({.record = std::move(record), .loading = false, .clearError = true, .online = true});
        // Has to follow the update, as it decides from the new state whether to go on polling.
        updatePolling();
        co_return;
    } catch (const vondi::NetworkError&) {
        failure = std::current_exception();
        offline = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!live()) co_return;
    std::string text;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        text = currentErrorText();
    }
    if (offline) {
        vondi::logWarning("Inspection refresh offline: " + text);
        co_await showOfflineCopy(generation);
        co_return;
    }
    vondi::logWarning("Inspection refresh failed: " + text);
    // The record is left alone, so one already on screen stays there beside the error.
    update({.loading = false, .error = "Could not refresh site visit: " + text});
}

engine::Future<void> InspectionController::showOfflineCopy(std::uint64_t generation) {
    auto keep = self();
    if (!live()) co_return;
    if (!state().record) {
        std::optional<CachedInspectionRecord> copy;
        auto cache = ref().read(inspectionRecordCacheProvider);
        const std::optional<std::string> id = recordId();
        if (cache && id) copy = co_await cache->get(*id);
        // The cache read takes time too, so a record that arrived meanwhile must not be replaced
        // by the older copy.
        if (!live() || generation_ != generation) co_return;
        if (!copy) {
            update({.loading = false, .error = std::string(offlineNeverOpened)});
            co_return;
        }
        ++generation_;
        // Offline since the time the copy was stored, which tells how old the shown data is.
        // Having this set also makes updatePolling start the retries.
        update({.record = std::move(copy->record), .loading = false, .offlineSince = copy->storedAt});
        updatePolling();
        co_return;
    }
    // The first offline time is kept: if the connection is lost at 10:00:00, a failed poll at
    // 10:00:05 does not move it.
    const auto since = state().offlineSince ? *state().offlineSince : vondi::DateTime::now();
    update({.loading = false, .offlineSince = since});
    updatePolling();
}

// Takes the record a successful action returned. Raising generation_ makes a refresh still under
// way drop its answer, and the reply itself shows that the server is reachable again.
void InspectionController::applyRecord(InspectionRecord record) {
    if (!live()) return;
    ++generation_;
    update({.record = std::move(record), .loading = false, .online = true});
    updatePolling();
}

void InspectionController::updatePolling() {
    if (!live()) {
        poll_.cancel();
        return;
    }
    const auto& session = state();
    const bool inFlight = session.record && session.record->audioInFlight();
    // Two reasons to poll: audio still in flight, or an offline session that should notice when
    // the connection returns.
    if (!inFlight && !session.offlineSince) {
        poll_.cancel();
        return;
    }
    // A running timer is left alone, so frequent updates do not keep pushing the next tick back.
    if (poll_.isActive()) return;
    std::weak_ptr<InspectionController> weak = self();
    poll_ = engine::PeriodicTimer(pollPeriod, [weak](int) {
        auto controller = weak.lock();
        // A tick during an action is skipped, not queued; the next one comes a period later.
        if (!controller || !controller->live() || controller->state().busy) return;
        engine::unawaited(controller->refresh());
    });
}

// Reports the outcome through its result and the state, not by throwing. A call made while another
// action runs returns false and is not queued.
engine::Future<bool> InspectionController::perform(InspectionAction action, InspectionAction reapply) {
    auto keep = self();
    if (!live() || state().busy) co_return false;
    // The earlier offer is about to be cleared, so its deferred commit is started now instead of
    // being lost.
    settleUndo();
    update({.busy = true, .clearError = true, .clearUndo = true});
    std::exception_ptr failure;
    std::optional<EntryConflict> conflict;
    try {
        // The action stays in this frame until it ends. That matters for coroutine lambdas, whose
        // captures live in the closure and not in their own frame.
        co_await action();
        update({.busy = false});
        co_return true;
    } catch (const EntryConflict& e) {
        conflict = e;
    } catch (...) {
        failure = std::current_exception();
    }
    if (conflict) {
        if (live()) {
            // The conflict and the entry it brought are in place before busy is released, so the
            // next action starts from them.
            reconcile(*conflict, reapply);
            update({.busy = false});
        }
        co_return false;
    }
    std::string text;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        text = currentErrorText();
    }
    vondi::logWarning("Inspection action failed: " + text);
    update({.busy = false, .error = text});
    co_return false;
}

// Swaps in just the entry from the conflict and leaves the rest of the record as shown. A later
// reapply picks that entry up through currentEntry.
void InspectionController::reconcile(const EntryConflict& conflict, InspectionAction reapply) {
    if (!live() || !state().record) return;
    ++generation_;
    InspectionRecord record = state().record->withEntry(conflict.entry());
    update({.record = std::move(record),
            .conflict = InspectionConflict{conflictMessage, reapply ? std::move(reapply) : InspectionAction(doNothing)}});
}

// Sends a named action and applies the record it returns. It neither sets busy nor catches errors;
// that is left to the caller.
engine::Future<InspectionRecord> InspectionController::act(std::string action, Json params) {
    auto keep = self();
    if (!live() || !state().record) throw vondi::StateError("No site visit is shown");
    // Copied before the wait, during which the state may be replaced or closed.
    const std::string id = state().record->id;
    auto client = co_await api();
    InspectionRecord record = co_await client->action(id, action, std::move(params));
    applyRecord(record);
    if (live()) ref().invalidate(savedSectionsProvider);
    // Follows applyRecord, because invalidateLists takes the assessments from the record in the
    // state.
    if (action == "sign_off") invalidateLists();
    co_return record;
}

// The capture key ties the request to its result: the new entry is found in the returned record by
// that key. A caller's own non-empty key is kept; a missing, empty or non-text one is replaced by
// a new one.
engine::Future<RecordEntry> InspectionController::fileEntry(Json fields) {
    auto keep = self();
    std::string key;
    if (fields.is_object() && fields.contains("captureKey") && fields.at("captureKey").is_string()) {
        key = fields.at("captureKey").get<std::string>();
    }
    if (key.empty()) key = newCaptureKey();
    Json sent = fields.is_object() ? fields : Json::object();
    sent["captureKey"] = key;
    InspectionRecord record = co_await act("file_entry", std::move(sent));
    co_return capturedEntry(record, key);
}

// Finds the new section by comparing ids before and after. With a and b known and c "Roof" and d
// "Attic" returned, the title "Roof" gives c; a title matching neither gives d, the last new one.
// No new active section gives none.
engine::Future<std::optional<vondi::RecordSection>> InspectionController::addSection(Json fields) {
    auto keep = self();
    std::set<std::string> known;
    if (live() && state().record) {
        for (const auto& section : state().record->sections) known.insert(section.id);
    }
    // Read before fields is moved into the request.
    const std::string title =
        fields.is_object() && fields.contains("title") && fields.at("title").is_string() ? fields.at("title").get<std::string>() : "";
    InspectionRecord record = co_await act("add_section", std::move(fields));
    std::optional<vondi::RecordSection> lastNew;
    std::optional<vondi::RecordSection> lastTitled;
    for (const auto& section : record.activeSections()) {
        if (known.count(section.id) != 0) continue;
        lastNew = section;
        if (section.title == title) lastTitled = section;
    }
    co_return lastTitled ? lastTitled : lastNew;
}

engine::Future<void> InspectionController::updateDetails(std::string briefing, std::string title) {
    auto keep = self();
    if (!live() || !state().record) throw vondi::StateError("No site visit is shown");
    const std::string newTitle(vondi::trimWhitespace(title));
    const std::string newBriefing(vondi::trimWhitespace(briefing));
    Json fields = Json::array();
    // Worked out before the request, since afterwards the state already holds the new title.
    const bool titleChanged = newTitle != state().record->title;
    if (titleChanged) fields.push_back("title");
    if (newBriefing != state().record->briefing) fields.push_back("briefing");
    // Both texts are trimmed first, so adding a trailing space to the title counts as no change
    // and sends nothing.
    if (fields.empty()) co_return;
    // Both values are sent, but "fields" names just those that changed.
    co_await act("update_details", Json::object({{"fields", fields}, {"title", newTitle}, {"briefing", newBriefing}}));
    if (titleChanged) invalidateLists();
}

engine::Future<InspectionRecord> InspectionController::start(Json details) {
    auto keep = self();
    auto client = co_await api();
    const std::optional<std::string> assessment = key().assessment;
    // The key decides: with an assessment the visit is started for it, otherwise on its own.
    InspectionRecord record = assessment ? co_await client->start(*assessment, std::move(details))
                                         : co_await client->startStandalone(std::move(details));
    applyRecord(record);
    invalidateLists();
    co_return record;
}

engine::Future<InspectionRecord> InspectionController::detach(std::string assessmentId, bool confirmCitedLineItems) {
    auto keep = self();
    const std::optional<std::string> id = recordId();
    if (!id) throw vondi::StateError("No site visit is shown");
    auto client = co_await api();
    InspectionRecord record = co_await client->detach(*id, assessmentId, confirmCitedLineItems);
    applyRecord(record);
    // Passed by id because the record now in the state may no longer list the detached assessment.
    invalidateLists(assessmentId);
    co_return record;
}

engine::Future<void> InspectionController::attachTo(std::string assessmentId, std::optional<std::string> moveFrom,
                                                    bool confirmCitedLineItems) {
    auto keep = self();
    const std::optional<std::string> id = recordId();
    if (!id) throw vondi::StateError("No site visit is shown");
    auto client = co_await api();
    co_await client->attach(assessmentId, {*id}, moveFrom, confirmCitedLineItems);
    invalidateLists(moveFrom);
    // The state still holds the record from before the attach, so the new assessment has to be
    // named here.
    if (live()) ref().invalidate(assessmentInspectionsProvider(assessmentId));
    // attach yields no record here, so it is fetched again. refresh turns a failed request into
    // state, so the attach still counts as done.
    co_await refresh();
}

engine::Future<void> InspectionController::dropSavedSection() {
    auto keep = self();
    if (!live() || !state().undo || !state().undo->savedSectionId) co_return;
    // Copied first, because perform clears the undo offer that holds it.
    const std::string sectionId = *state().undo->savedSectionId;
    co_await perform([keep, sectionId]() -> engine::Future<void> {
        auto client = co_await keep->api();
        co_await client->updateSaved(sectionId, Json::object({{"removed", true}}));
        if (!keep->live()) co_return;
        keep->ref().invalidate(savedSectionsProvider);
        keep->update({.notice = std::string("Section kept on this record only"), .clearUndo = true});
    });
}

engine::Future<bool> InspectionController::writeEntry(RecordEntry entry, WriteStep write, AfterStep after) {
    auto entryWrite = std::make_shared<EntryWrite>();
    entryWrite->controller = self();
    entryWrite->entryId = entry.id;
    entryWrite->write = std::move(write);
    entryWrite->after = std::move(after);
    return entryWrite->run(std::move(entry));
}

// Writes old values onto the entry as it is now, not as it was when edited, so later changes to
// other fields are not sent back. Does nothing if the entry has gone.
engine::Future<void> InspectionController::restoreValues(std::string entryId, Json values) {
    auto keep = self();
    auto current = currentEntry(entryId);
    if (!current) co_return;
    // Has a value here: currentEntry found an entry, so a record is shown.
    const std::string id = *recordId();
    auto client = co_await api();
    applyRecord(co_await client->updateEntry(id, *current, std::move(values)));
}

engine::Future<bool> InspectionController::patchEntry(RecordEntry entry, Json changes, std::string undoLabel) {
    std::weak_ptr<InspectionController> weak = self();
    Json noted = Json::object();
    // Notes the old value of each changed key before the write: changing a title from "A" to "B"
    // keeps "A" for the undo, and other fields are left out.
    for (const auto& [key, value] : changes.items()) noted[key] = entry.wireValue(key);
    const std::string entryId = entry.id;
    // The write step is a coroutine that reads its captures from its closure. EntryWrite owns that
    // closure, and send keeps EntryWrite alive until the step ends.
    return writeEntry(
        std::move(entry),
        [weak, changes](RecordEntry sent) -> engine::Future<InspectionRecord> {
            auto keep = weak.lock();
            if (!keep) throw vondi::StateError("The site visit was closed");
            const std::string id = *keep->recordId();
            auto client = co_await keep->api();
            co_return co_await client->updateEntry(id, std::move(sent), changes);
        },
        [weak, noted, entryId, undoLabel](const RecordEntry&) {
            auto keep = weak.lock();
            if (!keep) return;
            // No commit is given, since the change has already been sent; letting the offer run
            // out needs no further request.
            keep->offerUndo({.label = undoLabel, .undo = [weak, entryId, noted]() -> engine::Future<void> {
                                 if (auto c = weak.lock()) co_await c->restoreValues(entryId, noted);
                             }});
        });
}

engine::Future<bool> InspectionController::deleteEntry(RecordEntry entry) {
    std::weak_ptr<InspectionController> weak = self();
    const std::string entryId = entry.id;
    return writeEntry(
        std::move(entry),
        [weak](RecordEntry sent) -> engine::Future<InspectionRecord> {
            auto keep = weak.lock();
            if (!keep) throw vondi::StateError("The site visit was closed");
            const std::string id = *keep->recordId();
            auto client = co_await keep->api();
            co_return co_await client->entryAction(id, "delete_entry", std::move(sent));
        },
        [weak, entryId](const RecordEntry&) {
            auto keep = weak.lock();
            if (!keep) return;
            keep->offerUndo({.label = "Observation deleted", .undo = [weak, entryId]() -> engine::Future<void> {
                                 if (auto c = weak.lock()) {
                                     // Restores by id alone, without looking the entry up first,
                                     // because a deleted entry may not be found in the shown
                                     // record.
                                     co_await c->act("restore_entry", Json::object({{"entryId", entryId}}));
                                 }
                             }});
        });
}

engine::Future<bool> InspectionController::refileEntry(RecordEntry entry, vondi::RecordSection section) {
    std::weak_ptr<InspectionController> weak = self();
    const std::string entryId = entry.id;
    // Copied before entry is moved into writeEntry. None means the entry was in no section.
    const std::optional<std::string> oldSection = entry.sectionId;
    const std::string sectionId = section.id;
    return writeEntry(
        std::move(entry),
        [weak, sectionId](RecordEntry sent) -> engine::Future<InspectionRecord> {
            auto keep = weak.lock();
            if (!keep) throw vondi::StateError("The site visit was closed");
            const std::string id = *keep->recordId();
            auto client = co_await keep->api();
            co_return co_await client->entryAction(id, "refile_entry", std::move(sent),
                                                   Json::object({{"sectionId", sectionId}}));
        },
        [weak, entryId, oldSection, title = section.title](const RecordEntry&) {
            auto keep = weak.lock();
            if (!keep) return;
            keep->offerUndo({.label = "Moved to " + title, .undo = [weak, entryId, oldSection]() -> engine::Future<void> {
                                 auto c = weak.lock();
                                 if (!c) co_return;
                                 // Uses the entry as it stands after the move, since the one sent
                                 // earlier is out of date by now.
                                 auto current = c->currentEntry(entryId);
                                 if (!current) co_return;
                                 const std::string id = *c->recordId();
                                 // An entry that had no section goes back through the "unsorted"
                                 // flag, as there is no section id to name.
                                 Json back = oldSection ? Json::object({{"sectionId", *oldSection}})
                                                        : Json::object({{"unsorted", true}});
                                 auto client = co_await c->api();
                                 c->applyRecord(co_await client->entryAction(id, "refile_entry", *current, back));
                             }});
        });
}

engine::Future<bool> InspectionController::markNotDone(RecordEntry entry, std::string reason) {
    std::weak_ptr<InspectionController> weak = self();
    const std::string entryId = entry.id;
    // Both fields are noted so that the undo also brings back an earlier reason, not just the
    // status.
    const Json noted = Json::object({{"status", entry.wireValue("status")}, {"notDoneReason", entry.wireValue("notDoneReason")}});
    return writeEntry(
        std::move(entry),
        [weak, reason](RecordEntry sent) -> engine::Future<InspectionRecord> {
            auto keep = weak.lock();
            if (!keep) throw vondi::StateError("The site visit was closed");
            const std::string id = *keep->recordId();
            auto client = co_await keep->api();
            co_return co_await client->entryAction(id, "mark_not_done", std::move(sent),
                                                   Json::object({{"reason", reason}}));
        },
        [weak, entryId, noted](const RecordEntry&) {
            auto keep = weak.lock();
            if (!keep) return;
            keep->offerUndo({.label = "Marked not done", .undo = [weak, entryId, noted]() -> engine::Future<void> {
                                 if (auto c = weak.lock()) co_await c->restoreValues(entryId, noted);
                             }});
        });
}

// Starts the deferred commit of the current offer, if it has one, and does not wait for it. A
// failure is logged and not shown in the state.
void InspectionController::settleUndo() {
    noticeTimer_.cancel();
    if (!pendingCommit_) return;
    // Kept until the commit ends: a coroutine's captures live in its closure.
    auto commit = std::make_shared<InspectionAction>(std::move(pendingCommit_));
    // A moved-from function need not be empty, so it is cleared by hand. Doing this before the
    // call also keeps a nested settleUndo from starting the commit twice.
    pendingCommit_ = nullptr;
    engine::Future<void> running;
    // Covers a commit that throws before it returns a future; failures after that arrive in the
    // callback below.
    try {
        running = (*commit)();
    } catch (const std::exception& e) {
        vondi::logWarning(std::string("Deferred inspection action failed: ") + e.what());
        return;
    }
    // The callback holds the future and the closure, so both last until the commit has ended.
    running.onComplete([running, commit] {
        if (!running.hasError()) return;
        running.ignoreError();
        try {
            std::rethrow_exception(running.error());
        } catch (...) {
            vondi::logWarning("Deferred inspection action failed: " + currentErrorText());
        }
    });
}

void InspectionController::showNotice(std::string text) {
    // A notice takes over the timer and the place of the undo offer, so the offer is settled
    // first.
    settleUndo();
    update({.notice = std::move(text), .clearUndo = true});
    if (disposed_) return;
    std::weak_ptr<InspectionController> weak = self();
    noticeTimer_.start(offerLifetime, [weak] {
        if (auto c = weak.lock(); c && !c->disposed_) c->dismissNotice();
    });
}

void InspectionController::offerUndo(InspectionUndo undo) {
    settleUndo();
    // Copied out before undo is moved into the state. The earlier offer was settled above, so no
    // commit is overwritten unsent.
    pendingCommit_ = undo.commit;
    update({.undo = std::move(undo), .clearNotice = true});
    if (disposed_) return;
    std::weak_ptr<InspectionController> weak = self();
    noticeTimer_.start(offerLifetime, [weak] {
        auto c = weak.lock();
        if (!c || c->disposed_) return;
        // Time is up for undoing: the commit is started first, then the offer is taken down.
        c->settleUndo();
        c->update({.clearUndo = true});
    });
}

engine::Future<void> InspectionController::runUndo() {
    auto keep = self();
    if (!live() || !state().undo) co_return;
    noticeTimer_.cancel();
    // Must come before perform, whose settleUndo would otherwise start the very commit the user is
    // taking back.
    pendingCommit_ = nullptr;
    // A copy, because the next update removes the original from the state.
    InspectionUndo undo = *state().undo;
    update({.clearUndo = true});
    co_await perform(undo.undo);
}

void InspectionController::dismissNotice() { update({.clearNotice = true}); }
void InspectionController::dismissError() { update({.clearError = true}); }
void InspectionController::dismissConflict() { update({.clearConflict = true}); }

// The extra id is for an assessment the shown record may not list, such as one just detached. Call
// this after the new record is applied, so the loop sees its current assessments.
void InspectionController::invalidateLists(std::optional<std::string> job) {
    if (!live()) return;
    ref().invalidate(inspectionListProvider);
    if (job) ref().invalidate(assessmentInspectionsProvider(*job));
    if (state().record) {
        for (const auto& assessment : state().record->assessments) {
            ref().invalidate(assessmentInspectionsProvider(assessment.id));
        }
    }
}

}  // namespace quillory
