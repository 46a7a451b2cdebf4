#include "app/services/providers/takeoff_workspace_provider.h"

#include "app/models/takeoff_workspace_layout.h"
#include "engine/async/scheduler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/preferences.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace quillory {

namespace {

// Runs write once previous has ended, whatever its outcome.
engine::Future<void> chainedWrite(engine::Future<void> previous, WorkbenchSaveScheduler::Write write) {
    try {
        co_await previous;
    } catch (...) {
    }
    co_await write();
}

vondi::Json assessmentLogContext(const std::string& assessmentId) {
    return vondi::Json::object({{"assessmentId", assessmentId}});
}

}  // namespace

// --- the save scheduler ---

WorkbenchSaveScheduler::WorkbenchSaveScheduler(engine::Duration delay)
    : delay_(delay), tail_(engine::makeReadyFuture()) {}

void WorkbenchSaveScheduler::schedule(Write write) {
    pending_ = std::move(write);
    // A running timer is left as it is and, when it fires, waits out the rest
    // of the newest delay: a burst of commits arms one timer, not one each.
    deadline_ = engine::Clock::current().monotonicNow() + delay_;
    if (!timer_.isActive()) arm(delay_);
}

bool WorkbenchSaveScheduler::postpone() {
    if (!pending_) return false;
    deadline_ = engine::Clock::current().monotonicNow() + delay_;
    if (!timer_.isActive()) arm(delay_);
    return true;
}

void WorkbenchSaveScheduler::arm(engine::Duration wait) {
    timer_.start(wait, [this] {
        const engine::Duration left = deadline_ - engine::Clock::current().monotonicNow();
        if (left > engine::Duration::zero()) {
            arm(left);
        } else {
            engine::unawaited(flush());
        }
    });
}

engine::Future<void> WorkbenchSaveScheduler::flush() {
    timer_.cancel();
    if (pending_) {
        Write write = std::move(pending_);
        pending_ = nullptr;
        tail_ = chainedWrite(tail_, std::move(write));
    }
    return tail_;
}

// --- the notifier ---

TakeoffWorkspaceNotifier::TakeoffWorkspaceNotifier() = default;
TakeoffWorkspaceNotifier::~TakeoffWorkspaceNotifier() = default;

TakeoffWorkspaceState TakeoffWorkspaceNotifier::build(const std::string& assessmentId) {
    assessmentId_ = assessmentId;
    if (restored_.isCompleted()) restored_ = engine::Completer<void>();
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    ref().onDispose([weak] {
        auto self = std::static_pointer_cast<TakeoffWorkspaceNotifier>(weak.lock());
        if (self) engine::unawaited(self->scheduler_.flush());
    });
    // After the build has published the default layout. The revision is the
    // one of that layout: a change made before the task even starts must win.
    engine::postTask([weak, done = restored_, build = ref().currentBuild(), revision = revision_] {
        auto self = std::static_pointer_cast<TakeoffWorkspaceNotifier>(weak.lock());
        if (!self) {
            if (!done.isCompleted()) done.complete();
            return;
        }
        engine::unawaited(self->restoreForBuild(done, build, revision));
    });
    return TakeoffWorkspaceState::defaultLayout();
}

// --- public operations ---

void TakeoffWorkspaceNotifier::show(const TakeoffWorkTab& tab, TakeoffShowOptions options) {
    const TakeoffWorkspaceState& current = state();
    if (const auto* holder = current.panelFor(tab)) {
        auto fronted = holder->copyWith({.activeTab = std::optional<TakeoffWorkTab>(tab)});
        const std::string focus = holder->id;
        commitPanels(replaced(current.panels, std::move(fronted)), focus, {.fronted = tab, .frontedHeld = true});
        return;
    }
    const TakeoffWorkPanelState* target = options.panelId ? panel(*options.panelId) : nullptr;
    if (!target && options.awayFrom) {
        for (const auto& candidate : current.panels) {
            if (!candidate.tabs.contains(*options.awayFrom)) {
                target = &candidate;
                break;
            }
        }
    }
    if (!target) target = current.focusedPanel();
    if (!target) target = &current.panels.front();
    const std::string focus = target->id;
    commitPanels(replaced(current.panels, withTab(*target, tab)), focus, {.fronted = tab});
}

void TakeoffWorkspaceNotifier::hide(const TakeoffWorkTab& tab) {
    const TakeoffWorkspaceState& current = state();
    const auto* holder = current.panelFor(tab);
    if (!holder) return;
    const std::string focus = current.focusedPanelId;
    commitPanels(replaced(current.panels, withoutTab(*holder, tab)), focus, {});
}

void TakeoffWorkspaceNotifier::openDocument(const TakeoffDocumentTab& document, TakeoffOpenDocumentOptions options) {
    const TakeoffWorkspaceState& current = state();
    const TakeoffWorkTab tab(document);
    std::optional<TakeoffDocumentPages> pages;
    if (options.page) pages = current.documentPages.with(document, *options.page);

    if (const auto* holder = current.panelFor(tab)) {
        std::optional<TakeoffDocumentTab> preview = holder->preview;
        if (!options.preview && preview == document) preview.reset();
        std::optional<TakeoffNavigationEntry> leftPage;
        const int oldPage = current.pageOf(document);
        if (holder->activeTab == tab && options.page && *options.page != oldPage) {
            leftPage = TakeoffNavigationEntry{tab, oldPage};
        }
        auto fronted = holder->copyWith({.activeTab = std::optional<TakeoffWorkTab>(tab), .preview = preview});
        const std::string focus = holder->id;
        commitPanels(replaced(current.panels, std::move(fronted)), focus,
                     {.documentPages = std::move(pages),
                      .fronted = tab,
                      .frontedHeld = true,
                      .leftPage = std::move(leftPage)});
        return;
    }

    const auto* filesPanel = current.panelFor(TakeoffWorkTabKind::files);
    std::vector<const TakeoffWorkPanelState*> candidates;
    const auto* focused = current.focusedPanel();
    if (focused) candidates.push_back(focused);
    for (const auto& other : current.panels) {
        if (&other != focused) candidates.push_back(&other);
    }
    const bool mayOpenPanel = current.panels.size() < static_cast<std::size_t>(maxPanels);

    if (options.toTheSide && mayOpenPanel) {
        const TakeoffWorkPanelState* source = nullptr;
        if (auto working = current.currentDocument()) source = current.panelFor(*working);
        if (!source) source = filesPanel;
        if (!source) source = candidates.front();
        openInNewPanel(*source, document, std::move(pages), 0.5);
        return;
    }

    const TakeoffWorkPanelState* picked = nullptr;
    for (const auto* candidate : candidates) {
        if (candidate->preview) {
            picked = candidate;
            break;
        }
    }
    if (!picked) {
        for (const auto* candidate : candidates) {
            if (candidate->holdsDocument()) {
                picked = candidate;
                break;
            }
        }
    }
    if (!picked && mayOpenPanel) {
        openInNewPanel(filesPanel ? *filesPanel : *candidates.front(), document, std::move(pages), 0.6,
                       options.preview);
        return;
    }
    const TakeoffWorkPanelState* target = picked;
    if (!target) {
        for (const auto* candidate : candidates) {
            if (candidate != filesPanel) {
                target = candidate;
                break;
            }
        }
    }
    if (!target) target = candidates.front();

    CommitOptions commitOptions{.documentPages = std::move(pages), .fronted = tab};
    auto updated = withDocument(*target, document, options.preview && !options.toTheSide);
    const std::string focus = target->id;
    commitPanels(replaced(current.panels, std::move(updated)), focus, std::move(commitOptions));
}

engine::Future<void> TakeoffWorkspaceNotifier::flushPersistence() { return scheduler_.flush(); }

// --- internal operations ---

const TakeoffWorkPanelState* TakeoffWorkspaceNotifier::panel(const std::string& id) const {
    for (const auto& candidate : state().panels) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

std::vector<TakeoffWorkPanelState> TakeoffWorkspaceNotifier::replaced(const std::vector<TakeoffWorkPanelState>& panels,
                                                                      TakeoffWorkPanelState panel) {
    std::vector<TakeoffWorkPanelState> out;
    out.reserve(panels.size());
    for (const auto& existing : panels) {
        if (existing.id == panel.id) {
            out.push_back(std::move(panel));
        } else {
            out.push_back(existing);
        }
    }
    return out;
}

TakeoffWorkPanelState TakeoffWorkspaceNotifier::withTab(const TakeoffWorkPanelState& panel, const TakeoffWorkTab& tab) {
    return panel.withStrip(panel.strip().opened(tab));
}

TakeoffWorkPanelState TakeoffWorkspaceNotifier::withDocument(const TakeoffWorkPanelState& panel,
                                                             const TakeoffDocumentTab& document, bool asPreview) {
    auto opened = panel.withStrip(panel.strip().opened(document, {.asPreview = asPreview, .replacePreview = true}));
    opened.preview = asPreview ? std::optional<TakeoffDocumentTab>(document) : std::nullopt;
    return opened;
}

TakeoffWorkPanelState TakeoffWorkspaceNotifier::withoutTab(const TakeoffWorkPanelState& panel,
                                                           const TakeoffWorkTab& tab) const {
    return panel.withStrip(panel.strip().withoutOne(tab, state().activationHistory));
}

void TakeoffWorkspaceNotifier::openInNewPanel(const TakeoffWorkPanelState& source, const TakeoffDocumentTab& document,
                                              std::optional<TakeoffDocumentPages> pages, double ratio, bool preview) {
    const TakeoffWorkTab tab(document);
    TakeoffWorkPanelState added{
        .id = newPanelId(),
        .tabs = TakeoffTabList{tab},
        .activeTab = tab,
        .flex = ratio * source.flex,
        .preview = preview ? std::optional<TakeoffDocumentTab>(document) : std::nullopt,
    };
    const std::string focus = added.id;
    std::vector<TakeoffWorkPanelState> panels;
    panels.reserve(state().panels.size() + 1);
    for (const auto& existing : state().panels) {
        if (existing.id == source.id) {
            panels.push_back(existing.copyWith({.flex = (1 - ratio) * existing.flex}));
            panels.push_back(std::move(added));
        } else {
            panels.push_back(existing);
        }
    }
    commitPanels(std::move(panels), focus, {.documentPages = std::move(pages), .fronted = tab});
}

std::string TakeoffWorkspaceNotifier::newPanelId() { return "panel_" + std::to_string(nextPanelNumber_++); }

std::vector<TakeoffWorkPanelState> TakeoffWorkspaceNotifier::withoutEmptySecondaryPanels(
    std::vector<TakeoffWorkPanelState> panels) {
    std::erase_if(panels, [](const TakeoffWorkPanelState& p) { return p.tabs.empty() && p.id != "primary"; });
    if (panels.empty()) panels.push_back(TakeoffWorkPanelState{.id = "primary"});
    return panels;
}

void TakeoffWorkspaceNotifier::addNavigation(TakeoffWorkPanelState& proposed, const TakeoffWorkPanelState* previous,
                                             const std::optional<TakeoffNavigationEntry>& leftPage) const {
    std::optional<TakeoffNavigationEntry> entry = leftPage;
    if (!entry) {
        if (!previous || !previous->activeTab || previous->activeTab == proposed.activeTab) return;
        entry = entryOf(*previous->activeTab, state().documentPages);
    }
    proposed.back = pushed(proposed.back, *entry);
    if (!proposed.forward.empty()) proposed.forward = TakeoffNavigationList();
}

TakeoffNavigationList TakeoffWorkspaceNotifier::pushed(const TakeoffNavigationList& list,
                                                       const TakeoffNavigationEntry& entry) {
    if (!list.empty() && list[list.size() - 1] == entry) return list;
    const auto& items = list.items();
    const std::size_t keep = std::min(items.size(), historyLimit - 1);
    // Built at its final size: a full list that then grows by one is moved into twice the room.
    std::vector<TakeoffNavigationEntry> out;
    out.reserve(keep + 1);
    out.insert(out.end(), items.end() - static_cast<std::ptrdiff_t>(keep), items.end());
    out.push_back(entry);
    return TakeoffNavigationList(std::move(out));
}

TakeoffNavigationEntry TakeoffWorkspaceNotifier::entryOf(const TakeoffWorkTab& tab, const TakeoffDocumentPages& pages) {
    if (const auto* doc = tab.document()) {
        const int* found = pages.find(*doc);
        return {tab, found ? *found : 0};
    }
    return {tab, 0};
}

void TakeoffWorkspaceNotifier::commitPanels(std::vector<TakeoffWorkPanelState> proposed, const std::string& focusId,
                                            CommitOptions options) {
    const TakeoffWorkspaceState& current = state();
    int focusPosition = 0;
    for (std::size_t i = 0; i < proposed.size(); ++i) {
        auto& one = proposed[i];
        const bool focused = one.id == focusId;
        if (focused) focusPosition = static_cast<int>(i);
        if (options.recordNavigation) {
            // Panels mostly keep their places: the same position is asked first.
            const TakeoffWorkPanelState* previous =
                i < current.panels.size() && current.panels[i].id == one.id ? &current.panels[i] : panel(one.id);
            addNavigation(one, previous, focused ? options.leftPage : std::nullopt);
        }
        if (one.preview && !one.tabs.contains(TakeoffWorkTab(*one.preview))) one.preview.reset();
    }

    TakeoffWorkspaceState next;
    next.panels = withoutEmptySecondaryPanels(std::move(proposed));
    // The index of who holds what still holds when no panel's tabs changed.
    if (current.holdersIndex && current.holdersIndex->describes(next.panels)) next.holdersIndex = current.holdersIndex;
    const auto kept = std::find_if(next.panels.begin(), next.panels.end(),
                                   [&](const TakeoffWorkPanelState& p) { return p.id == focusId; });
    next.focusedPanelId =
        kept != next.panels.end()
            ? focusId
            : next.panels[std::min(static_cast<std::size_t>(focusPosition), next.panels.size() - 1)].id;

    // Closing forgets lazily: entries of tabs no panel holds stay until read past.
    next.activationHistory = current.activationHistory;
    next.documentPages = options.documentPages ? std::move(*options.documentPages) : current.documentPages;
    if (options.fronted) {
        // The history holds each tab once: the stored layout is read so, and
        // every later list is made by this step.
        next.activationHistory = vondi::WorkbenchTabRules::touchedOnce(next.activationHistory, *options.fronted);
        // A document coming back starts afresh unless this commit gave its page.
        const auto* document = options.fronted->document();
        if (document && !options.documentPages && !options.frontedHeld && !current.contains(*options.fronted)) {
            next.documentPages = next.documentPages.without({*document});
        }
    }
    compactForgotten(next);

    next.filesVisible = std::any_of(next.panels.begin(), next.panels.end(), [](const TakeoffWorkPanelState& p) {
        return p.tabs.contains(TakeoffWorkTabKind::files);
    });
    commit(std::move(next));
}

void TakeoffWorkspaceNotifier::compactForgotten(TakeoffWorkspaceState& next) {
    // Past twice what is open, the forgotten entries are dropped: a burst of
    // closes pays once, and the lists stay a small multiple of the open tabs.
    std::size_t held = 0;
    for (const auto& one : next.panels) held += one.tabs.size();
    const std::size_t limit = 2 * held + 32;
    if (next.activationHistory.size() > limit) next.activationHistory = next.openActivationHistory();
    if (next.documentPages.size() > limit) next.documentPages = next.openDocumentPages();
}

void TakeoffWorkspaceNotifier::commit(TakeoffWorkspaceState next) {
    ++revision_;
    keepForSave(next);
    // Before publishing: a listener that commits in turn must schedule the newer state.
    if (!scheduler_.postpone()) {
        std::weak_ptr<NotifierBase> weak = weak_from_this();
        // The state is taken when the write starts: the newest commit by then.
        scheduler_.schedule([weak]() -> engine::Future<void> {
            auto self = std::static_pointer_cast<TakeoffWorkspaceNotifier>(weak.lock());
            if (!self) return engine::makeReadyFuture();
            return self->save(std::make_shared<const TakeoffWorkspaceState>(self->lastCommitted_));
        });
    }
    setState(std::move(next));
}

void TakeoffWorkspaceNotifier::keepForSave(const TakeoffWorkspaceState& next) {
    // Each list is a shared pointer: assigning the very same one still costs
    // two atomic counts, and most panels keep theirs from commit to commit.
    auto keepList = [](auto& to, const auto& from) {
        if (!to.sameAs(from)) to = from;
    };
    TakeoffWorkspaceState& kept = lastCommitted_;
    kept.panels.resize(next.panels.size());
    for (std::size_t i = 0; i < next.panels.size(); ++i) {
        TakeoffWorkPanelState& to = kept.panels[i];
        const TakeoffWorkPanelState& from = next.panels[i];
        // Ids mostly stay: comparing is cheaper than assigning a text.
        if (to.id != from.id) to.id = from.id;
        keepList(to.tabs, from.tabs);
        to.activeTab = from.activeTab;
        to.flex = from.flex;
        to.pinnedCount = from.pinnedCount;
        to.preview = from.preview;
        keepList(to.back, from.back);
        keepList(to.forward, from.forward);
    }
    if (kept.focusedPanelId != next.focusedPanelId) kept.focusedPanelId = next.focusedPanelId;
    kept.filesVisible = next.filesVisible;
    keepList(kept.activationHistory, next.activationHistory);
    keepList(kept.documentPages, next.documentPages);
    if (kept.holdersIndex != next.holdersIndex) kept.holdersIndex = next.holdersIndex;
}

// --- persistence ---

std::string TakeoffWorkspaceNotifier::storageKey() const { return takeoffWorkspaceStorageKey(assessmentId_); }

engine::Future<void> TakeoffWorkspaceNotifier::save(std::shared_ptr<const TakeoffWorkspaceState> state) {
    const std::string assessmentId = assessmentId_;
    try {
        auto store = vondi::Preferences::instance();
        std::string text = encodeTakeoffWorkspaceLayout(*state);
        co_await store->setString(storageKey(), std::move(text));
    } catch (const std::exception&) {
        vondi::logError("Saving the takeoff workspace layout failed", assessmentLogContext(assessmentId));
    }
}

engine::Future<void> TakeoffWorkspaceNotifier::restore(engine::BuildCheck build, int revision) {
    auto store = vondi::Preferences::instance();
    const std::optional<std::string> text = co_await store->getString(storageKey());
    if (!text || revision_ != revision || !build.current()) co_return;

    auto reading = readTakeoffWorkspaceLayout(*text, nextPanelNumber_);
    if (reading.outcome == TakeoffWorkspaceLayoutReading::Outcome::otherVersion) co_return;
    if (reading.outcome == TakeoffWorkspaceLayoutReading::Outcome::rejected) {
        vondi::logError("Restoring the takeoff workspace layout failed", assessmentLogContext(assessmentId_));
        co_return;
    }
    if (revision_ != revision || !build.current()) co_return;
    nextPanelNumber_ = reading.nextPanelNumber;
    // Not a commit: the revision stays and nothing is written back.
    setState(std::move(*reading.state));
}

engine::Future<void> TakeoffWorkspaceNotifier::restoreForBuild(engine::Completer<void> done, engine::BuildCheck build,
                                                               int revision) {
    try {
        co_await restore(std::move(build), revision);
    } catch (...) {
        if (!done.isCompleted()) done.complete();
        throw;
    }
    if (!done.isCompleted()) done.complete();
}

const engine::NotifierFamily<TakeoffWorkspaceNotifier> takeoffWorkspaceProvider =
    engine::notifierFamily<TakeoffWorkspaceNotifier>("takeoffWorkspaceProvider");

}  // namespace quillory
