/*
 * Keeps the tab's state in members and redraws from them: provider listeners, scope changes and
 * memory operations store what changed and call rebuild, which works out the rights and hands
 * fresh parameters to the review section and the list. The callbacks in those parameters lead back
 * to the coroutines that review, open and delete. These mark the memory's uid busy around their
 * requests and unmark it after success and failure alike; a review, reload or deletion of a memory
 * that is already busy ends at once. Opening loads the newest copy, waits for the editor page and
 * then writes its result.
 */
#include "app/screens/memory/memory_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/memory/memory_edit_screen.h"
#include "app/screens/memory/memory_scope_selector.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/memory_provider.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/memories_providers.h"
#include "vondi_common/memory/widgets/memory_review_section.h"
#include "vondi_common/memory/widgets/memory_tab_view.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/widgets/segmented_button.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/label.h>

#include <exception>
#include <utility>

namespace quillory {

using vondi::Memory;
using vondi::MemoryScope;

namespace {

// A value that is being reloaded or that comes with an error does not count as settled. The
// listeners in onMount then fall back to no role or no access, so rights are not granted on a
// value in doubt.
template <typename T>
bool settled(const engine::AsyncValue<T>& value) {
    return value.hasValue() && !value.isLoading() && !value.hasError();
}

// parseLineItemTags takes one string, so the tags "a" and "b" become "a,b"; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags) {
        if (!text.empty()) text += ",";
        text += tag;
    }
    return text;
}

}  // namespace

// Both scopes start equal but part ways later: inputScope_ keeps what the owner gave, while
// activeScope_ is the one shown and can move with the selector or a newly added memory.
MemoryTab::MemoryTab(engine::Ref ref, MemoryScope initialScope, std::optional<std::string> assessmentId,
                     bool scopeLocked)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      inputScope_(initialScope),
      assessmentId_(std::move(assessmentId)),
      scopeLocked_(scopeLocked),
      activeScope_(initialScope) {
    set_name("memory-tab");
    set_hexpand(true);
    set_vexpand(true);

    title_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    title_->set_name("memory-tab-title");
    titleText_ = Gtk::manage(new Gtk::Label(vondi::label(activeScope_)));
    titleText_->set_name("memory-title");
    titleText_->set_xalign(0);
    titleText_->get_style_context()->add_class("text-title-medium");
    auto attributes = Pango::AttrList();
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
    attributes.insert(weight);
    titleText_->set_attributes(attributes);
    title_->pack_start(*titleText_, false, false);

    review_ = Gtk::manage(new vondi::MemoryReviewSection(this->ref(), {}));
    pack_start(*review_, false, false);
    vondi::MemoryTabViewParams params;
    // The title box is handed over once, here; refreshTitle later changes its children in place.
    params.titleView = title_;
    list_ = Gtk::manage(new vondi::MemoryTabView(this->ref(), std::move(params)));
    pack_start(*list_, true, true);
    show_all();
    // Has to come last, because it uses titleText_, review_ and list_. No provider is listened to
    // yet, so this first pass shows loading states and the rights of a user without a role.
    rebuild();
}

MemoryTab::~MemoryTab() = default;

// Built from activeScope_ on each call, so a listener or invalidation made after a scope change
// aims at the new scope's list.
MemoryKey MemoryTab::query() const { return MemoryKey{.assessmentId = assessmentId_, .scope = activeScope_}; }

MemoryTabRights MemoryTab::rights() const {
    return memoryTabRights(isCompanyAdmin(role_.get()), access_, inputScope_, activeScope_, scopeLocked_);
}

void MemoryTab::onMount() {
    listen(
        companyRoleProvider,
        [this](const engine::AsyncValue<vondi::UserRolePtr>& role) {
            // Without a settled role the user counts as no company admin: the selector stays
            // hidden and company memories open read-only.
            role_ = settled(role) ? role.value() : nullptr;
            rebuild();
        },
        {.fireImmediately = true});
    listen(
        vondi::memoryAccessProvider,
        [this](const engine::AsyncValue<vondi::MemoryAccess>& access) {
            // No access means mayReview is false, so reviewing stays off until the access is
            // known.
            access_ = settled(access) ? std::optional(access.value()) : std::nullopt;
            rebuild();
        },
        {.fireImmediately = true});
    listen(
        vondi::memoryReviewQueueProvider,
        [this](const engine::AsyncValue<vondi::MemoryReviewQueue>& queue) {
            queue_ = queue;
            rebuild();
        },
        {.fireImmediately = true});
    listenMemories();
}

void MemoryTab::listenMemories() {
    // The provider is keyed by assessment and scope, so a new scope needs a new subscription. The
    // old one is closed first, or an update for the previous scope could still overwrite
    // memories_.
    memoriesListener_.close();
    memoriesListener_ = listen(
        memoriesProvider(query()),
        [this](const engine::AsyncValue<std::vector<Memory>>& memories) {
            memories_ = memories;
            rebuild();
        },
        {.fireImmediately = true});
}

// A locked tab moves to the new scope, and setActiveScope does the rebuild. An unlocked tab keeps
// the scope it shows; just the rights that depend on inputScope_ are worked out again.
void MemoryTab::setInitialScope(MemoryScope scope) {
    inputScope_ = scope;
    if (scopeLocked_ && scope != activeScope_) {
        setActiveScope(scope);
        return;
    }
    rebuild();
}

void MemoryTab::setActiveScope(MemoryScope scope) {
    // Choosing the scope already shown keeps the loaded list instead of dropping it for a loading
    // state.
    if (scope == activeScope_) return;
    activeScope_ = scope;
    // The previous scope's memories must not stand under the new title while the new list loads.
    memories_ = engine::AsyncValue<std::vector<Memory>>::loading();
    // Before the first mount the listeners start with the scope set here.
    if (memoriesListener_.active()) listenMemories();
    rebuild();
}

// The plain title and the selector take turns: one is visible exactly when the other is hidden.
// The selector is made the first time the rights call for it, and from then on it is hidden rather
// than removed, so selector_ stays usable.
void MemoryTab::refreshTitle(const MemoryTabRights& rights) {
    titleText_->set_text(vondi::label(activeScope_));
    titleText_->set_visible(!rights.selectorShown);
    if (rights.selectorShown && !selector_) {
        selector_ = memoryScopeSelector(
            activeScope_, [this](MemoryScope scope) { setActiveScope(scope); }, "memory-tab-scope");
        title_->pack_start(*selector_, false, false);
        // The constructor's show_all ran before this widget existed, so its children have to be
        // shown here.
        selector_->show_all();
    }
    if (selector_) {
        // The scope can change without a click on the selector, as when openEditor follows a new
        // memory to its scope.
        showMemoryScope(*selector_, activeScope_);
        selector_->set_visible(rights.selectorShown);
    }
}

void MemoryTab::rebuild() {
    const MemoryTabRights rights = this->rights();
    refreshTitle(rights);

    vondi::MemoryReviewSectionParams review;
    review.queue = queue_;
    review.onReview = [this](const std::string& uid, bool accept, vondi::MemoryReviewKind kind,
                             std::optional<std::string> expectedUpdatedAt) {
        return reviewMemory(uid, accept, kind, std::move(expectedUpdatedAt));
    };
    review.onRetry = [this] { ref().invalidate(vondi::memoryReviewQueueProvider); };
    review.canReview = rights.mayReview;
    review.busyIds = busy_.ids();
    review_->setParams(std::move(review));

    vondi::MemoryTabViewParams params;
    params.memories = memories_;
    params.canEdit = rights.mayEdit;
    params.onRetry = [this] { invalidateMemories(ref(), query()); };
    params.onRefresh = [this] {
        invalidateMemories(ref(), query());
        ref().invalidate(vondi::memoryReviewQueueProvider);
    };
    params.onOpen = [this](const Memory& memory) {
        // The rights are worked out again on opening, since role, access or scope may have changed
        // after these parameters were built.
        const MemoryTabRights now = this->rights();
        spawn(openEditor(now.companyAdmin, memory, !now.mayEdit));
    };
    // Without the right to edit, onAdd and onDelete stay unset, while onOpen is set either way so
    // that memories can still be read.
    if (rights.mayEdit) {
        params.onAdd = [this] { spawn(openEditor(this->rights().companyAdmin, std::nullopt, false)); };
        params.onDelete = [this](const Memory& memory) { return deleteMemory(memory); };
    }
    params.title = vondi::label(activeScope_);
    params.hiddenNames = kHiddenMemoryNames;
    params.busyIds = busy_.ids();
    params.isAdding = adding_;
    params.tagsBuilder = [this](const Memory& memory) -> Gtk::Widget* {
        const std::vector<LineItemTag> tags = parseLineItemTags(joined(memory.tags));
        if (tags.empty()) return nullptr;
        return Gtk::manage(new LineItemTagChips(vondi::appThemeOf(*this), tags));
    };
    list_->setParams(std::move(params));
}

engine::Future<void> MemoryTab::reviewMemory(std::string uid, bool accept, vondi::MemoryReviewKind kind,
                                             std::optional<std::string> expectedUpdatedAt) {
    // When something already runs for uid, this ends without a request or a toast, and leaves the
    // other operation's mark alone.
    if (!busy_.mark(uid)) co_return;
    rebuild();
    std::exception_ptr failure;
    try {
        // The namespace is needed: inside the class the plain name finds this method instead of
        // the free function.
        co_await quillory::reviewMemory(ref(), query(), uid, accept, kind, std::move(expectedUpdatedAt));
        BuildContextExtensions::showSuccessToast(*this, memoryReviewDoneText(accept));
    } catch (...) {
        failure = std::current_exception();
    }
    // A conflict means the item changed after it was listed. It gets its own text and is not
    // logged as an error.
    if (failure && vondi::MemoriesApi::isReviewConflict(failure)) {
        BuildContextExtensions::showErrorToast(*this, kMemoryReviewConflictText);
    } else if (failure) {
        const std::string text = "Failed to review memory: " + vondi::errorText(failure);
        vondi::logError(text);
        BuildContextExtensions::showErrorToast(*this, text);
    }
    busy_.unmark(uid);
    rebuild();
}

// Without a memory this adds a new one, otherwise it edits or shows the given one. The editor page
// writes nothing itself, so the write happens here after it has closed with a result.
engine::Future<void> MemoryTab::openEditor(bool isAdmin, std::optional<Memory> memory, bool readOnly) {
    std::optional<Memory> latest;
    if (memory) {
        latest = co_await loadLatest(*memory);
        // Empty when the memory was busy or could not be loaded; loadLatest has already reported a
        // failed load, so no page opens.
        if (!latest) co_return;
    }
    MemoryEditScreenInputs inputs{.title = memoryEditorTitle(memory.has_value(), readOnly),
                                  .name = latest ? latest->name : std::string(),
                                  .content = latest ? latest->content : std::string(),
                                  .scope = activeScope_,
                                  .scopeChoosable = memoryEditorScopeChoosable(!memory, isAdmin, inputScope_),
                                  .uid = latest ? latest->id : std::string(),
                                  .readOnly = readOnly};
    std::optional<MemoryEditResult> result = co_await openMemoryEditScreen(*this, std::move(inputs));
    // Left without saving. Nothing is marked at this point, so there is nothing to undo.
    if (!result) co_return;
    if (memory) {
        // loadLatest gave its mark back before the page opened, so the memory is marked again for
        // the save.
        busy_.mark(memory->id);
    } else {
        adding_ = true;
    }
    rebuild();
    std::exception_ptr failure;
    try {
        if (!memory) {
            co_await createMemory(ref(), result->scope, assessmentId_, result->content, result->name);
            // The tab follows the new memory: one added to the company scope from the user list
            // switches the tab to company, where it is listed.
            if (result->scope != activeScope_) setActiveScope(result->scope);
            BuildContextExtensions::showSuccessToast(*this, "Memory added.");
        } else {
            co_await updateMemory(ref(), memory->id, assessmentId_, result->content, result->name, activeScope_);
            BuildContextExtensions::showSuccessToast(*this, "Memory updated.");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = vondi::MemoriesApi::writeFailureMessage(failure, memory ? "update" : "add");
        vondi::logError(text);
        BuildContextExtensions::showErrorToast(*this, text);
    }
    adding_ = false;
    if (memory) busy_.unmark(memory->id);
    rebuild();
}

// Fetches the stored copy so that editing starts from the current text and not from the list's,
// which may be older. The result is empty when the memory is busy or the load fails.
engine::Future<std::optional<Memory>> MemoryTab::loadLatest(Memory memory) {
    if (!busy_.mark(memory.id)) co_return std::nullopt;
    rebuild();
    std::optional<Memory> fetched;
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::MemoriesApi> api = co_await read(vondi::memoriesApiProvider.future());
        fetched = co_await api->get(memory.id);
        // The list shows the newer copy too.
        if (fetched->updatedAt != memory.updatedAt) invalidateMemories(ref(), query());
    } catch (...) {
        failure = std::current_exception();
        // The fetch may have succeeded before a later step threw; clearing it makes a failure
        // always give no memory.
        fetched.reset();
    }
    if (failure) {
        const std::string error = vondi::errorText(failure);
        vondi::logError("Failed to load memory " + memory.id + ": " + error);
        BuildContextExtensions::showErrorToast(*this, "Failed to load memory: " + error);
    }
    busy_.unmark(memory.id);
    rebuild();
    co_return fetched;
}

// Takes the memory by value because the coroutine goes on after the caller's reference may have
// ended.
engine::Future<void> MemoryTab::deleteMemory(Memory memory) {
    if (!busy_.mark(memory.id)) co_return;
    rebuild();
    std::exception_ptr failure;
    try {
        co_await quillory::deleteMemory(ref(), memory.id, assessmentId_, activeScope_);
        BuildContextExtensions::showInfoToast(*this, "Memory deleted.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = "Failed to delete memory: " + vondi::errorText(failure);
        vondi::logError(text);
        BuildContextExtensions::showErrorToast(*this, text);
    }
    busy_.unmark(memory.id);
    rebuild();
}

}  // namespace quillory
