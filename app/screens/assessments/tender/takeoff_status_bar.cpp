/*
 * Draws the row of toggles under the workspace and keeps their look in step with the layout and
 * the chat panel. The layout is first reduced to a StatusBarState; the first one builds the
 * buttons, later ones only go through refresh(). A rebuild happens again when setInputs() brings
 * another size, summary flag or assessment. Taps change nothing here directly: they go to the
 * workspace or chat notifier, and the new look arrives through the listeners.
 */
#include "app/screens/assessments/tender/takeoff_status_bar.h"

#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

namespace quillory {

// Document tabs have no kind and are left out. Sorting and removing duplicates makes the result
// independent of where tabs sit: panels holding {files, labour} and {files} give the same two
// kinds as one panel holding both. contains() also needs the order, since a binary search on an
// unsorted list can miss entries.
StatusBarState StatusBarState::of(const TakeoffWorkspaceState& state) {
    StatusBarState out;
    for (const auto& panel : state.panels) {
        for (const auto& tab : panel.tabs) {
            if (auto kind = tab.kind()) out.openKinds.push_back(*kind);
        }
    }
    std::sort(out.openKinds.begin(), out.openKinds.end());
    out.openKinds.erase(std::unique(out.openKinds.begin(), out.openKinds.end()), out.openKinds.end());
    out.focusedTab = state.focusedActiveTab();
    return out;
}

bool StatusBarState::contains(TakeoffWorkTabKind kind) const {
    return std::binary_search(openKinds.begin(), openKinds.end(), kind);
}

namespace {

constexpr char32_t kChatGlyph = 0xE116;  // message-circle

struct StatusEntry {
    const char* key;
    TakeoffWorkTabKind kind;
    const char* label;  // the material tab reads "Material List"; the bar is shorter
    bool wideOnly;
};

// The order here is the order on screen. Details, guided and pool have no button. With a summary
// the wide bar shows ten entries and the chat; the compact one drops the three wide-only entries
// and shows seven and the chat.
constexpr StatusEntry kEntries[] = {
    {"takeoff_status_summary", TakeoffWorkTabKind::summary, "Summary", false},
    {"takeoff_status_files", TakeoffWorkTabKind::files, "Files", false},
    {"takeoff_status_line_items", TakeoffWorkTabKind::lineItems, "Line Items", false},
    {"takeoff_status_material_list", TakeoffWorkTabKind::materialList, "Materials", false},
    {"takeoff_status_labour", TakeoffWorkTabKind::labour, "Labour", true},
    {"takeoff_status_measurements", TakeoffWorkTabKind::measurements, "Measurements", false},
    {"takeoff_status_model", TakeoffWorkTabKind::model, "3D Model", false},
    {"takeoff_status_takeoff_schedule", TakeoffWorkTabKind::takeoffSchedule, "Take-off", false},
    {"takeoff_status_review", TakeoffWorkTabKind::review, "Review", true},
    {"takeoff_status_todos", TakeoffWorkTabKind::todos, "To-dos", true},
};

// The closing case is tested first because a focused tab is also active. Files reads "Hide Files"
// when focused, "Go to Files" when open elsewhere and "Show Files" when closed.
std::string tooltipFor(const std::string& label, bool active, bool closes) {
    if (closes) return "Hide " + label;
    if (active) return "Go to " + label;
    return "Show " + label;
}

// Depends on the active flag but not on whether a tap closes, which is why applyLook() restyles on
// a change of the former alone.
std::string buttonCss(const vondi::AppThemeData& theme, bool active, bool compact) {
    const auto& scheme = theme.colorScheme;
    const std::string color = vondi::cssColor(active ? scheme.primary : scheme.onSurfaceVariant);
    const int inset = compact ? 4 : 9;
    return "* { color: " + color + "; font-size: 11px; } button { padding: 0 " + std::to_string(inset) +
           "px; min-height: 0; border-radius: 0; }";
}

Gtk::Button* statusButton(const std::string& key, char32_t glyph, const std::string& label, bool compact,
                          std::function<void()> onTap) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    // A click leaves the keyboard focus where it was.
    button->set_focus_on_click(false);
    auto* content = Gtk::manage(new Gtk::Box(compact ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL,
                                             compact ? 3 : 5));
    content->set_halign(Gtk::ALIGN_CENTER);
    content->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::manage(Glib::wrap(vondi::lucideIcon(glyph, 14)));
    icon->set_halign(Gtk::ALIGN_CENTER);
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_use_markup(false);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_single_line_mode(true);
    // At most 132 wide with the icon and the insets.
    text->set_max_width_chars(14);
    content->pack_start(*icon, false, false);
    content->pack_start(*text, false, false);
    button->add(*content);
    button->signal_clicked().connect(std::move(onTap));
    return button;
}

}  // namespace

TakeoffStatusBar::TakeoffStatusBar(engine::Ref ref, TakeoffStatusBarInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("takeoff_status_bar");
}

TakeoffStatusBar::~TakeoffStatusBar() = default;

void TakeoffStatusBar::setInputs(TakeoffStatusBarInputs inputs) {
    // The callback is left out of the comparison: the chat button reads it from inputs_ at the
    // tap, so storing the new one is enough.
    const bool same = inputs.compact == inputs_.compact && inputs.hasSummary == inputs_.hasSummary &&
                      inputs.assessmentId == inputs_.assessmentId;
    inputs_ = std::move(inputs);
    // Before the first state has arrived there is nothing to rebuild, and refresh() at the end of
    // rebuild() would dereference an empty state_.
    if (!same && state_) rebuild();
}

void TakeoffStatusBar::onMount() {
    listen(takeoffWorkspaceProvider(inputs_.assessmentId).select(
               [](const TakeoffWorkspaceState& state) { return StatusBarState::of(state); }),
           [this](const StatusBarState& state) {
               // Must be taken before state_ is assigned, or the first state would look like a
               // later one and no buttons would be made.
               const bool built = state_.has_value();
               state_ = state;
               if (built) {
                   refresh();
               } else {
                   rebuild();
               }
           },
           {.fireImmediately = true});
    // Comes second so that the buttons exist by now. They were drawn with minimized_ at false, and
    // this immediate call corrects them if the chat is in fact minimized.
    listen(vondi::floatingChatPanelControllerProvider.select(
               [](const vondi::FloatingChatPanelState& state) { return state.isMinimized; }),
           [this](const bool& minimized) {
               const bool changed = minimized != minimized_;
               minimized_ = minimized;
               if (changed && state_) refresh();
           },
           {.fireImmediately = true});
}

void TakeoffStatusBar::rebuild() {
    ++rebuilds_;
    // A tap's own button may be what goes: it leaves now and goes at the idle turn.
    engine::ui::destroyChildrenOnIdle(*this);
    const auto& theme = vondi::appThemeOf(*this);
    const bool compact = inputs_.compact;
    set_size_request(-1, compact ? kCompactHeight : kWideHeight);
    set_homogeneous(compact);
    vondi::setOwnStylesheet(*this, "takeoff-status-bar",
                            "* { background-color: " + vondi::cssColor(theme.colorScheme.surfaceContainer) + "; }");
    const std::string id = inputs_.assessmentId;
    // The slots hold plain pointers to the buttons just taken out, so they go too. New slots start
    // without a look, which makes refresh() style every new button.
    slots_.clear();
    auto* kinds = compact ? static_cast<Gtk::Box*>(this) : Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    for (const auto& entry : kEntries) {
        if (entry.kind == TakeoffWorkTabKind::summary && !inputs_.hasSummary) continue;
        if (entry.wideOnly && compact) continue;
        const TakeoffWorkTabKind kind = entry.kind;
        auto* button = statusButton(entry.key, takeoffTabPresentation(kind).glyph, entry.label, compact,
                                    [this, id, kind] {
                                        read(takeoffWorkspaceProvider(id).notifier())->revealOrHide(kind);
                                    });
        slots_.push_back({.kind = kind, .button = button, .label = entry.label});
        kinds->pack_start(*button, compact, compact);
    }
    if (!compact) pack_start(*kinds, true, true);
    auto* chat = statusButton("takeoff_status_chat", kChatGlyph, "Chat", compact, [this] {
        auto panel = read(vondi::floatingChatPanelControllerProvider.notifier());
        const bool minimized = read(vondi::floatingChatPanelControllerProvider).isMinimized;
        // In the wide bar this is a toggle: an open chat is minimized, a minimized one is restored
        // and revealed. The compact bar reveals it in both cases and does not minimize it.
        if (inputs_.compact || minimized) {
            if (minimized) panel->setMinimized(false);
            if (inputs_.onRevealChat) inputs_.onRevealChat();
            return;
        }
        panel->setMinimized(true);
    });
    slots_.push_back({.kind = std::nullopt, .button = chat, .label = "Chat"});
    pack_start(*chat, compact, compact);
    refresh();
    show_all();
}

// Needs state_ to hold a value. A kind's tap closes only if its tab is the focused one; for the
// chat both flags are the same.
void TakeoffStatusBar::refresh() {
    for (auto& slot : slots_) {
        if (slot.kind) {
            applyLook(slot, state_->contains(*slot.kind),
                      state_->focusedTab && *state_->focusedTab == TakeoffWorkTab(*slot.kind));
        } else {
            applyLook(slot, !minimized_, !minimized_);
        }
    }
}

// An empty optional differs from either bool, so the first call sets tooltip and style. When focus
// moves from Files to another panel, Files stays active and only its tooltip changes, from "Hide
// Files" to "Go to Files".
void TakeoffStatusBar::applyLook(Slot& slot, bool active, bool closes) {
    if (slot.closes != closes || slot.active != active) {
        slot.button->set_tooltip_text(tooltipFor(slot.label, active, closes));
    }
    if (slot.active != active) {
        // The shared sheets parse once for every bar.
        vondi::setSharedStylesheet(*slot.button, "takeoff-status-button",
                                   buttonCss(vondi::appThemeOf(*this), active, inputs_.compact));
    }
    slot.active = active;
    slot.closes = closes;
}

}  // namespace quillory
