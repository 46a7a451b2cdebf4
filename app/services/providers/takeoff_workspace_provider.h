#pragma once

// The take-off workbench of one assessment: up to four panels of tool and
// document tabs, the focus, the activation history, per-panel back and
// forward lists and the page last shown in each open document. Every change
// is one commit; the layout is written to the local preferences 200 ms after
// the last commit of a burst and read back when the holder is built.

#include "app/models/takeoff_workbench.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Coalesces writes: only the newest pending write runs, delay after the last
// schedule, and writes run one after another in the order they were started.
class WorkbenchSaveScheduler {
public:
    using Write = std::function<engine::Future<void>()>;

    explicit WorkbenchSaveScheduler(engine::Duration delay = engine::milliseconds(200));

    // Replaces any pending write and starts the delay again.
    void schedule(Write write);
    // Starts the delay again for the pending write; false when none is pending.
    bool postpone();
    // Starts the pending write now, behind every earlier one; completes when
    // every write started so far has finished.
    engine::Future<void> flush();

private:
    void arm(engine::Duration wait);

    engine::Duration delay_;
    engine::Duration deadline_{};
    engine::Timer timer_;
    Write pending_;
    engine::Future<void> tail_;
};

struct TakeoffShowOptions {
    // The panel to open the tab in; an unknown id falls back.
    std::optional<std::string> panelId{};
    // Open it in the first panel that does not hold this tab.
    std::optional<TakeoffWorkTab> awayFrom{};
};

struct TakeoffOpenDocumentOptions {
    std::optional<int> page{};
    bool preview = true;
    // In a new panel beside the current document.
    bool toTheSide = false;
};

class TakeoffWorkspaceNotifier : public engine::Notifier<TakeoffWorkspaceState, std::string> {
public:
    static constexpr int maxPanels = 4;
    static constexpr std::size_t historyLimit = 50;

    TakeoffWorkspaceNotifier();
    ~TakeoffWorkspaceNotifier() override;

    // Fronts the tab, opening it when no panel holds it.
    void show(const TakeoffWorkTab& tab, TakeoffShowOptions options = {});
    // Removes the tab; nothing when no panel holds it.
    void hide(const TakeoffWorkTab& tab);
    // Fronts or opens a document, as a preview unless told otherwise.
    void openDocument(const TakeoffDocumentTab& document, TakeoffOpenDocumentOptions options = {});

    // Panel and tab operations of the workbench view. Each reads the current
    // state and ends in at most one commit; a refused one commits nothing.

    // The preview tab becomes an ordinary tab.
    void keepOpen(const TakeoffDocumentTab& document);
    // Remembers the page an open document shows; records no history.
    void setDocumentPage(const TakeoffDocumentTab& document, int page);
    void closeFocusedTab();
    void closeUnpinned(const TakeoffWorkTab& tab);
    void goBack(const std::string& panelId);
    void goForward(const std::string& panelId);
    // 0-based, left to right.
    void focusPanelAt(int index);
    void focusPanel(const std::string& panelId);
    // Moves the border between two neighbours; delta is a signed fraction of
    // the row's width.
    void resize(const std::string& leftId, const std::string& rightId, double delta);
    // The line-item details beside the line items, never over them or the model.
    void showDetails();
    bool canSplit(const TakeoffWorkTab& tab, const std::string& panelId) const;
    void splitWith(const TakeoffWorkTab& tab, const std::string& panelId, TakeoffSplitSide side);
    void splitRight(const std::string& panelId);
    // Into that panel at targetIndex (the end without one), or to another
    // place in its own panel.
    void move(const TakeoffWorkTab& tab, const std::string& panelId, std::optional<int> targetIndex = std::nullopt);
    void togglePin(const TakeoffWorkTab& tab);
    void closeAll(const std::string& panelId);
    void closeToTheRight(const TakeoffWorkTab& tab);
    void closeOthers(const TakeoffWorkTab& tab);
    // With all its tabs, pinned ones too; the only panel is emptied instead.
    void closePanel(const std::string& panelId);
    void revealOrHide(TakeoffWorkTabKind kind);

    // Writes a pending layout now (the end of a divider drag).
    engine::Future<void> flushPersistence();
    // Completes when this build's attempt to read the stored layout is over;
    // views wait for it before they add optional tabs.
    engine::Future<void> restored() const { return restored_.future(); }
    // Raised by every commit.
    int revision() const { return revision_; }

protected:
    TakeoffWorkspaceState build(const std::string& assessmentId) override;

private:
    // Closed tabs are not named to a commit: they are forgotten lazily (the
    // history and pages keep them until read past or compacted).
    struct CommitOptions {
        // The page map after the commit, built from the current one; it sets
        // the page of a fronted document that comes back, if it has one.
        std::optional<TakeoffDocumentPages> documentPages{};
        // Tabs enter the row only as the fronted tab.
        std::optional<TakeoffWorkTab> fronted{};
        // The caller found the fronted tab held before the change: no search.
        bool frontedHeld = false;
        std::optional<TakeoffNavigationEntry> leftPage{};
        bool recordNavigation = true;
    };

    const TakeoffWorkPanelState* panel(const std::string& id) const;
    static std::vector<TakeoffWorkPanelState> replaced(const std::vector<TakeoffWorkPanelState>& panels,
                                                       TakeoffWorkPanelState panel);
    static TakeoffWorkPanelState withTab(const TakeoffWorkPanelState& panel, const TakeoffWorkTab& tab);
    static TakeoffWorkPanelState withDocument(const TakeoffWorkPanelState& panel, const TakeoffDocumentTab& document,
                                              bool asPreview);
    TakeoffWorkPanelState withoutTab(const TakeoffWorkPanelState& panel, const TakeoffWorkTab& tab) const;
    void openInNewPanel(const TakeoffWorkPanelState& source, const TakeoffDocumentTab& document,
                        std::optional<TakeoffDocumentPages> pages, double ratio, bool preview = false);
    std::string newPanelId();
    static std::vector<TakeoffWorkPanelState> withoutEmptySecondaryPanels(std::vector<TakeoffWorkPanelState> panels);
    // Records the step a change of the active tab makes; previous: the same
    // panel before the change, or null for a new one.
    void addNavigation(TakeoffWorkPanelState& panel, const TakeoffWorkPanelState* previous,
                       const std::optional<TakeoffNavigationEntry>& leftPage) const;
    static TakeoffNavigationList pushed(const TakeoffNavigationList& list, const TakeoffNavigationEntry& entry);
    static TakeoffNavigationEntry entryOf(const TakeoffWorkTab& tab, const TakeoffDocumentPages& pages);
    void commitPanels(std::vector<TakeoffWorkPanelState> panels, const std::string& focusId,
                      CommitOptions options);
    static void compactForgotten(TakeoffWorkspaceState& next);
    void commit(TakeoffWorkspaceState next);
    void keepForSave(const TakeoffWorkspaceState& next);

    void navigate(const std::string& panelId, bool forward);
    std::vector<TakeoffWorkPanelState> placed(const std::vector<TakeoffWorkPanelState>& panels,
                                              const TakeoffWorkTab& tab, const std::string& targetId,
                                              std::optional<int> index) const;
    // placed, with the source's position in panels known.
    std::vector<TakeoffWorkPanelState> placedFrom(const std::vector<TakeoffWorkPanelState>& panels, std::size_t source,
                                                  const TakeoffWorkTab& tab, const std::string& targetId,
                                                  std::optional<int> index) const;
    bool hasPanel(const std::string& id) const { return panel(id) != nullptr; }
    // Closes the panel's tabs from position `from` on, but the one at `keptAt`.
    void closeTabs(const TakeoffWorkPanelState& panel, std::size_t from, std::optional<std::size_t> keptAt,
                   std::optional<TakeoffWorkTab> front);

    std::string storageKey() const;
    engine::Future<void> save(std::shared_ptr<const TakeoffWorkspaceState> state);
    // Applies the stored layout unless the revision has moved past the given one.
    engine::Future<void> restore(engine::BuildCheck build, int revision);
    engine::Future<void> restoreForBuild(engine::Completer<void> done, engine::BuildCheck build, int revision);

    std::string assessmentId_;
    std::int64_t nextPanelNumber_ = 1;
    int revision_ = 0;
    // What the pending save writes: the newest commit, assigned over the last
    // field by field, lists only where they changed, so that a commit makes
    // no copy of its own for the save (the state cannot be read once the
    // container has ended, when the last write may still be due).
    TakeoffWorkspaceState lastCommitted_;
    WorkbenchSaveScheduler scheduler_;
    engine::Completer<void> restored_;
};

// One workbench per assessment id, kept until the container ends.
extern const engine::NotifierFamily<TakeoffWorkspaceNotifier> takeoffWorkspaceProvider;

}  // namespace quillory
