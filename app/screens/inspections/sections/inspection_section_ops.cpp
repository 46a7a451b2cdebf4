/*
 * Carries out section edits on an inspection record and offers an undo for them. A public method
 * checks its input and hands a step to the controller's perform(); the step sends a named action
 * with act() and then calls offerUndo() with the action that reverses it. Whatever the undo needs
 * from the old record must be read before act() is awaited. Steps and undo callbacks hold the
 * controller weakly and do nothing once it is gone.
 */
#include "app/screens/inspections/sections/inspection_section_ops.h"

#include "app/services/providers/inspection_provider.h"
#include "engine/state/ref.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/text.h"

#include <set>
#include <vector>

namespace quillory {

using vondi::InspectionRecord;
using vondi::Json;
using vondi::RecordSection;
using Weak = std::weak_ptr<InspectionController>;

// An entry counts as evidence if it has media, pending audio, non-empty text or a non-empty
// choice. A value counts by being present, whatever it is, and a done status is enough by itself,
// even for an otherwise blank entry.
bool holdsEvidence(const vondi::RecordEntry& entry) {
    if (entry.audioPending || !entry.images.empty() || !entry.audio.empty()) return true;
    if (entry.text && !entry.text->empty()) return true;
    if (entry.value) return true;
    if (entry.choice && !entry.choice->empty()) return true;
    return entry.status == vondi::EntryStatus::done;
}

bool sectionHoldsEvidence(const InspectionRecord& record, const std::string& sectionId) {
    for (const auto& entry : record.entries) {
        // Deleted entries do not count here, unlike in entryIdsOf, which collects them as well.
        if (!entry.deletedAt && entry.sectionId == sectionId && holdsEvidence(entry)) return true;
    }
    return false;
}

namespace {

// Every entry filed under the section, deleted ones too, so an undo puts all of them back.
Json entryIdsOf(const InspectionRecord& record, const std::string& sectionId) {
    Json ids = Json::array();
    for (const auto& entry : record.entries) {
        if (entry.sectionId == sectionId) ids.push_back(entry.id);
    }
    return ids;
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension.
// References could dangle once the caller has returned.
engine::Future<void> runAction(Weak weak, std::string action, Json params) {
    auto c = weak.lock();
    if (!c) co_return;
    co_await c->act(std::move(action), std::move(params));
}

InspectionAction actionOf(Weak weak, std::string action, Json params) {
    // The lambda is not a coroutine itself: it copies its captures into runAction's frame, so it
    // may be destroyed while the action still runs. Copying and not moving them also leaves it
    // callable again.
    return [weak, action = std::move(action), params = std::move(params)] { return runAction(weak, action, params); };
}

// The action, then the undo offer for it.
engine::Future<void> actAndOffer(Weak weak, std::string action, Json params, std::string label, std::string undoAction,
                                 Json undoParams) {
    auto c = weak.lock();
    if (!c) co_return;
    co_await c->act(std::move(action), std::move(params));
    // Made after the await, so the undo is not on offer before the action it reverses has
    // finished.
    c->offerUndo({.label = std::move(label), .undo = actionOf(weak, std::move(undoAction), std::move(undoParams))});
}

engine::Future<bool> performOffered(std::shared_ptr<InspectionController> c, std::string action, Json params,
                                    std::string label, std::string undoAction, Json undoParams) {
    // The job captures only the weak pointer, while this coroutine's own parameter c keeps the
    // controller alive until perform() completes.
    Weak weak = c;
    co_return co_await c->perform([weak, action, params, label, undoAction, undoParams] {
        return actAndOffer(weak, action, params, label, undoAction, undoParams);
    });
}

// Null if there is no record or no such section. The pointer leads into the controller's record,
// which an action may replace, so callers copy the field they need before awaiting anything.
const RecordSection* current(const InspectionController& c, const std::string& id) {
    return c.state().record ? c.state().record->sectionById(id) : nullptr;
}

// perform() reports only a bool, so the new section travels back through out, which the caller and
// this step share.
engine::Future<void> addStep(Weak weak, std::string title, std::shared_ptr<std::optional<RecordSection>> out) {
    auto c = weak.lock();
    if (!c) co_return;
    *out = co_await c->addSection(Json::object({{"title", title}, {"sensitive", false}, {"origin", "TYPED"}}));
    // Without a new section there is no id to undo.
    if (!*out) co_return;
    const RecordSection& added = **out;
    c->offerUndo({"Section added and saved to Your sections",
                  actionOf(weak, "undo_add_section", Json::object({{"sectionId", added.id}})), nullptr,
                  added.savedSectionId});
}

engine::Future<std::optional<RecordSection>> addSection(std::shared_ptr<InspectionController> c, std::string title) {
    auto out = std::make_shared<std::optional<RecordSection>>();
    Weak weak = c;
    const bool ok = co_await c->perform([weak, title, out] { return addStep(weak, title, out); });
    // The result can be empty even when ok is true, namely when the step ran but no section was
    // added.
    co_return ok ? *out : std::nullopt;
}

engine::Future<void> actWithEntries(Weak weak, std::string action, Json params, std::string sectionId,
                                    std::string label, std::string undoAction, Json undoParams) {
    auto c = weak.lock();
    if (!c || !c->state().record) co_return;
    // The ids must be taken before act(), because the action changes where entries are filed.
    // Merging A with e1 and e2 into B with e3 records e1 and e2, which lets the undo tell them
    // from e3 afterwards.
    undoParams["entryIds"] = entryIdsOf(*c->state().record, sectionId);
    co_await c->act(std::move(action), std::move(params));
    c->offerUndo({.label = std::move(label), .undo = actionOf(weak, std::move(undoAction), std::move(undoParams))});
}

engine::Future<void> duplicateStep(Weak weak, std::string sectionId) {
    auto c = weak.lock();
    if (!c || !c->state().record) co_return;
    std::set<std::string> known;
    // Takes all sections, not just the active ones, so that an existing section can't be mistaken
    // for the copy. With a and b known and a, c, b active afterwards, c is the copy.
    for (const auto& section : c->state().record->sections) known.insert(section.id);
    InspectionRecord record = co_await c->act("duplicate_section", Json::object({{"sectionId", sectionId}}));
    std::optional<std::string> copy;
    for (const auto& section : record.activeSections()) {
        if (!known.contains(section.id)) copy = section.id;
    }
    // The backend made no copy: nothing to take back.
    if (!copy) co_return;
    c->offerUndo({.label = "Section duplicated",
                  .undo = actionOf(weak, "undo_add_section", Json::object({{"sectionId", *copy}}))});
}

engine::Future<void> moveStep(Weak weak, std::string sectionId, std::int64_t position) {
    auto c = weak.lock();
    if (!c) co_return;
    const RecordSection* section = current(*c, sectionId);
    // Read when the step runs, so it is the position just before this move. If the section is not
    // found, the requested position stands in for it. Moving from 2 to 5 gives an undo that sends
    // 2.
    const std::int64_t before = section ? section->position : position;
    co_await c->act("move_section", Json::object({{"sectionId", sectionId}, {"position", position}}));
    c->offerUndo({.label = "Section moved",
                  .undo = actionOf(weak, "move_section",
                                   Json::object({{"sectionId", sectionId}, {"position", before}}))});
}

engine::Future<bool> moveSection(std::shared_ptr<InspectionController> c, std::string sectionId, std::int64_t position) {
    Weak weak = c;
    co_return co_await c->perform([weak, sectionId, position] { return moveStep(weak, sectionId, position); });
}

}  // namespace

InspectionSectionOps::InspectionSectionOps(const engine::Ref& ref, InspectionTarget target)
    : controller_(ref.read(inspectionProvider(std::move(target)).notifier())) {}

InspectionSectionOps::InspectionSectionOps(std::shared_ptr<InspectionController> controller)
    : controller_(std::move(controller)) {}

engine::Future<std::optional<RecordSection>> InspectionSectionOps::add(std::string title) {
    return addSection(controller_, std::move(title));
}

engine::Future<bool> InspectionSectionOps::rename(RecordSection section, std::string title) {
    const std::string trimmed(vondi::trimWhitespace(title));
    // A blank or unchanged name sends nothing and gives false at once. " Hall " for a section
    // called "Hall" counts as unchanged, since the comparison uses the trimmed text.
    if (trimmed.empty() || trimmed == section.title) return engine::makeReadyFuture(false);
    const RecordSection* now = current(*controller_, section.id);
    // The undo prefers the title in the current record, because the section passed in may be an
    // older copy.
    const std::string before = now ? now->title : section.title;
    return performOffered(controller_, "rename_section", Json::object({{"sectionId", section.id}, {"title", trimmed}}),
                          "Section renamed", "rename_section",
                          Json::object({{"sectionId", section.id}, {"title", before}}));
}

engine::Future<bool> InspectionSectionOps::del(RecordSection section) {
    Weak weak = controller_;
    const std::string id = section.id;
    return controller_->perform([weak, id] {
        // The id is passed twice: once for the action, and once to collect the entries that the
        // restore must file under the section again.
        return actWithEntries(weak, "delete_section", Json::object({{"sectionId", id}}), id,
                              "Section deleted · its observations need a section", "restore_section",
                              Json::object({{"sectionId", id}}));
    });
}

engine::Future<bool> InspectionSectionOps::merge(RecordSection section, RecordSection target) {
    Weak weak = controller_;
    const std::string id = section.id;
    const std::string into = target.id;
    const std::string label = "Merged into " + target.title + " · evidence kept";
    return controller_->perform([weak, id, into, label] {
        // The collected entries are those of the section being merged away, not of the target.
        return actWithEntries(weak, "merge_sections", Json::object({{"sectionId", id}, {"targetSectionId", into}}), id,
                              label, "undo_merge", Json::object({{"sectionId", id}, {"targetSectionId", into}}));
    });
}

engine::Future<bool> InspectionSectionOps::duplicate(RecordSection section) {
    Weak weak = controller_;
    const std::string id = section.id;
    return controller_->perform([weak, id] { return duplicateStep(weak, id); });
}

engine::Future<bool> InspectionSectionOps::moveTo(RecordSection section, std::int64_t position) {
    return moveSection(controller_, section.id, position);
}

// Moves by places among the active sections and sends the neighbour's stored position, not the old
// position plus by. With active positions 0, 2 and 5, moving the middle one by 1 sends 5.
engine::Future<bool> InspectionSectionOps::move(RecordSection section, int by) {
    if (!controller_->state().record) return engine::makeReadyFuture(false);
    const std::vector<RecordSection> active = controller_->state().record->activeSections();
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (active[i].id != section.id) continue;
        // Signed arithmetic lets a step up from the first row give -1, which the next check
        // catches. An unsigned index would wrap to a huge number.
        const auto j = static_cast<std::ptrdiff_t>(i) + by;
        if (j < 0 || j >= static_cast<std::ptrdiff_t>(active.size())) break;
        return moveSection(controller_, section.id, active[static_cast<std::size_t>(j)].position);
    }
    return engine::makeReadyFuture(false);
}

// Both arguments are indexes into the active sections, as rows on screen would be, and are turned
// into an id and a stored position. An index out of range, equal indexes or a missing record give
// false and send nothing.
engine::Future<bool> InspectionSectionOps::drop(int from, int to) {
    if (from == to || !controller_->state().record) return engine::makeReadyFuture(false);
    const std::vector<RecordSection> active = controller_->state().record->activeSections();
    const auto n = static_cast<int>(active.size());
    if (from < 0 || to < 0 || from >= n || to >= n) return engine::makeReadyFuture(false);
    return moveSection(controller_, active[static_cast<std::size_t>(from)].id,
                       active[static_cast<std::size_t>(to)].position);
}

engine::Future<bool> InspectionSectionOps::setSensitive(RecordSection section, bool sensitive) {
    // The undo sends the opposite of the requested flag without reading the record, so it restores
    // the earlier state when the call is a real change.
    return performOffered(controller_, "set_section_sensitive",
                          Json::object({{"sectionId", section.id}, {"sensitive", sensitive}}),
                          sensitive ? "Marked sensitive" : "No longer sensitive", "set_section_sensitive",
                          Json::object({{"sectionId", section.id}, {"sensitive", !sensitive}}));
}

}  // namespace quillory
