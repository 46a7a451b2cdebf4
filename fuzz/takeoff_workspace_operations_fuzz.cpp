// Arbitrary bytes as a sequence of workbench operations on one notifier: each
// byte picks an operation and the next ones its tab, panel, index, page or
// (eight raw bytes) resize delta. After every operation the layout keeps the
// workbench's rules: one to four panels with distinct ids, each tab held once,
// active tab, preview and pins inside their panel, flex positive and finite,
// back and forward lists of at most 50, the focus naming a panel. Closed tabs
// are forgotten lazily: a second notifier, given the same operations and
// made to forget at once after each, must read the same. At the end the saved
// layout reads back as the state without its lists.

#include "app/models/takeoff_workspace_layout.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/preferences.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

using namespace quillory;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    double real() {
        std::array<std::uint8_t, sizeof(double)> raw{};
        for (auto& byte : raw) byte = next();
        double value = 0;
        std::memcpy(&value, raw.data(), sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

TakeoffWorkTab tabOf(std::uint8_t byte) {
    const std::size_t kinds = allTakeoffWorkTabKinds.size();
    const std::size_t i = byte % (kinds + 6);
    if (i < kinds) return allTakeoffWorkTabKinds[i];
    const std::size_t d = i - kinds;
    return TakeoffDocumentTab{d < 4 ? TakeoffDocumentSource::file : TakeoffDocumentSource::image,
                              std::to_string(d % 4)};
}

TakeoffDocumentTab documentOf(std::uint8_t byte) {
    return {byte & 1 ? TakeoffDocumentSource::image : TakeoffDocumentSource::file, std::to_string((byte >> 1) % 4)};
}

std::string panelIdOf(std::uint8_t byte) {
    static const std::array<const char*, 9> ids{"primary", "secondary", "panel_1", "panel_2", "panel_3",
                                                "panel_4", "panel_5",   "panel_6", "nope"};
    return ids[byte % ids.size()];
}

// -2 to 6.
int indexOf(std::uint8_t byte) { return static_cast<int>(byte % 9) - 2; }

void checkState(const TakeoffWorkspaceState& state, int step) {
    using fuzzing::require;
    const std::string where = "after operation " + std::to_string(step);
    require(!state.panels.empty() && state.panels.size() <= 4, "not one to four panels", where);
    std::unordered_set<TakeoffWorkTab> held;
    std::unordered_set<std::string> ids;
    bool focusHeld = false;
    for (const auto& panel : state.panels) {
        require(ids.insert(panel.id).second, "a panel id repeated", where);
        require(panel.id == "primary" || !panel.tabs.empty(), "an empty secondary panel", where);
        for (const auto& tab : panel.tabs) require(held.insert(tab).second, "a tab held twice", where);
        if (panel.tabs.empty()) {
            require(!panel.activeTab, "an active tab in an empty panel", where);
        } else {
            require(panel.activeTab && panel.tabs.contains(*panel.activeTab), "active tab not among the tabs", where);
        }
        require(!panel.preview || panel.tabs.contains(TakeoffWorkTab(*panel.preview)), "preview not held", where);
        require(panel.pinnedCount >= 0 && panel.pinnedCount <= static_cast<int>(panel.tabs.size()),
                "pins beyond the tabs", where);
        require(std::isfinite(panel.flex) && panel.flex > 0, "flex not positive and finite", where);
        require(panel.back.size() <= TakeoffWorkspaceNotifier::historyLimit &&
                    panel.forward.size() <= TakeoffWorkspaceNotifier::historyLimit,
                "a history list over the limit", where);
        focusHeld = focusHeld || panel.id == state.focusedPanelId;
    }
    require(focusHeld, "the focus names no panel", where);
    require(state.filesVisible == (held.count(TakeoffWorkTabKind::files) > 0), "filesVisible wrong", where);
    std::unordered_set<TakeoffWorkTab> fronted;
    for (const auto& tab : state.activationHistory) require(fronted.insert(tab).second, "history tab repeated", where);
    for (const auto& tab : state.openActivationHistory()) require(held.count(tab), "history tab not held", where);
    for (const auto& [key, page] : state.openDocumentPages().byKey()) {
        auto document = TakeoffDocumentTab::fromKey(key);
        require(document && held.count(TakeoffWorkTab(*document)), "a page of a document not held", where);
    }
    // The index of holders answers as a search of the panels does.
    for (int byte = 0; byte < 19; ++byte) {
        const TakeoffWorkTab tab = tabOf(static_cast<std::uint8_t>(byte));
        int searched = -1;
        for (std::size_t p = 0; p < state.panels.size() && searched < 0; ++p) {
            if (state.panels[p].tabs.contains(tab)) searched = static_cast<int>(p);
        }
        require(state.holders().of(tab) == searched, "the holders index disagrees with a search", where);
    }
}

// What a reader sees of the lazy state is what the state forgetting at once holds.
void checkAsIfForgottenAtOnce(const TakeoffWorkspaceNotifier& lazy, const TakeoffWorkspaceNotifier& eager,
                              int step) {
    using fuzzing::require;
    const std::string where = "after operation " + std::to_string(step);
    const TakeoffWorkspaceState& a = lazy.state();
    const TakeoffWorkspaceState& b = eager.state();
    require(a == b && lazy.revision() == eager.revision(), "the lazy state reads otherwise", where);
    require(a.openActivationHistory().items() == b.activationHistory.items(), "the history reads otherwise", where);
    require(a.openDocumentPages().entries() == b.documentPages.entries(), "the pages read otherwise", where);
    for (std::uint8_t byte = 0; byte < 8; ++byte) {
        require(a.pageOf(documentOf(byte)) == b.pageOf(documentOf(byte)), "a page reads otherwise", where);
    }
}

void forgetAtOnce(TakeoffWorkspaceNotifier& notifier) {
    const TakeoffWorkspaceState& state = notifier.state();
    notifier.setState(state.copyWith(
        {.activationHistory = state.openActivationHistory(), .documentPages = state.openDocumentPages()}));
}

// One operation and its arguments; the clock only when given.
void apply(TakeoffWorkspaceNotifier& w, Bytes& in, engine::VirtualClock* clock) {
    {
        const std::uint8_t op = in.next();
        switch (op % 27) {
            case 0: w.keepOpen(documentOf(in.next())); break;
            case 1: {
                const auto document = documentOf(in.next());
                w.setDocumentPage(document, in.next() % 12);
                break;
            }
            case 2: w.closeFocusedTab(); break;
            case 3: w.closeUnpinned(tabOf(in.next())); break;
            case 4: w.goBack(panelIdOf(in.next())); break;
            case 5: w.goForward(panelIdOf(in.next())); break;
            case 6: w.focusPanelAt(indexOf(in.next())); break;
            case 7: w.focusPanel(panelIdOf(in.next())); break;
            case 8: {
                const auto left = panelIdOf(in.next());
                const auto right = panelIdOf(in.next());
                w.resize(left, right, in.real());
                break;
            }
            case 9: {
                // A drag of a few percent, as the view sends.
                const auto left = panelIdOf(in.next());
                const auto right = panelIdOf(in.next());
                w.resize(left, right, (static_cast<int>(in.next()) - 128) / 256.0);
                break;
            }
            case 10: w.showDetails(); break;
            case 11: {
                const auto tab = tabOf(in.next());
                (void)w.canSplit(tab, panelIdOf(in.next()));
                break;
            }
            case 12: {
                const auto tab = tabOf(in.next());
                const auto id = panelIdOf(in.next());
                w.splitWith(tab, id, in.next() & 1 ? TakeoffSplitSide::right : TakeoffSplitSide::left);
                break;
            }
            case 13: w.splitRight(panelIdOf(in.next())); break;
            case 14: {
                const auto tab = tabOf(in.next());
                const auto id = panelIdOf(in.next());
                const std::uint8_t at = in.next();
                if (at & 0x80) {
                    w.move(tab, id);
                } else {
                    w.move(tab, id, indexOf(at));
                }
                break;
            }
            case 15: w.togglePin(tabOf(in.next())); break;
            case 16: w.closeAll(panelIdOf(in.next())); break;
            case 17: w.closeToTheRight(tabOf(in.next())); break;
            case 18: w.closeOthers(tabOf(in.next())); break;
            case 19: w.closePanel(panelIdOf(in.next())); break;
            case 20: w.revealOrHide(allTakeoffWorkTabKinds[in.next() % allTakeoffWorkTabKinds.size()]); break;
            case 21: {
                const auto tab = tabOf(in.next());
                w.show(tab, {.panelId = panelIdOf(in.next())});
                break;
            }
            case 22: w.hide(tabOf(in.next())); break;
            case 23: {
                const auto document = documentOf(in.next());
                const std::uint8_t flags = in.next();
                TakeoffOpenDocumentOptions options{.preview = (flags & 1) != 0, .toTheSide = (flags & 2) != 0};
                if (flags & 4) options.page = flags >> 3;
                w.openDocument(document, options);
                break;
            }
            case 24: w.show(tabOf(in.next())); break;
            case 25:
                if (clock) clock->advance(engine::milliseconds(250));
                break;
            default: (void)w.flushPersistence(); break;
        }
    }
}

void run(TakeoffWorkspaceNotifier& w, TakeoffWorkspaceNotifier& eager, Bytes& in, engine::VirtualClock& clock) {
    int step = 0;
    while (in.more()) {
        Bytes again = in;
        apply(w, in, &clock);
        apply(eager, again, nullptr);
        forgetAtOnce(eager);
        checkState(w.state(), step);
        checkAsIfForgottenAtOnce(w, eager, step++);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::ScopedVirtualClock clock;
    auto store = vondi::Preferences::inMemory();
    vondi::Preferences::setInstance(store);
    {
        engine::ProviderContainer container;
        (void)container.read(takeoffWorkspaceProvider("a1"));
        auto notifier = container.read(takeoffWorkspaceProvider("a1").notifier());
        auto restored = notifier->restored();
        while (!restored.isDone()) engine::runLoopUntilIdle();
        (void)container.read(takeoffWorkspaceProvider("eager"));
        auto eager = container.read(takeoffWorkspaceProvider("eager").notifier());
        auto eagerRestored = eager->restored();
        while (!eagerRestored.isDone()) engine::runLoopUntilIdle();

        Bytes in(data, size);
        run(*notifier, *eager, in, *clock);

        auto written = notifier->flushPersistence();
        while (!written.isDone()) engine::runLoopUntilIdle();
        auto text = store->getString(takeoffWorkspaceStorageKey("a1"));
        while (!text.isDone()) engine::runLoopUntilIdle();
        const auto stored = text.value();
        if (stored) {
            TakeoffWorkspaceState expected = notifier->state();
            for (auto& panel : expected.panels) panel.back = panel.forward = TakeoffNavigationList();
            const auto read = readTakeoffWorkspaceLayout(*stored, 1);
            fuzzing::require(read.outcome == TakeoffWorkspaceLayoutReading::Outcome::restored && read.state &&
                                 *read.state == expected,
                             "the saved layout does not read back", *stored);
        }
        container.dispose();
    }
    engine::runLoopUntilIdle();
    vondi::Preferences::setInstance(nullptr);
    return 0;
}
