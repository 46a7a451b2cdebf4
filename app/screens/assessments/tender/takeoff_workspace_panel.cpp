/*
 * Lays out one workspace panel as a column of tab bar, separator and drop target around the tab
 * content, and refreshes it in place from its inputs. The constructor and update() store the
 * inputs, then run updateBar(), updateControls() and the content's update in that order. User
 * actions go the other way: handlers call the workspace notifier with a tab or panel id and change
 * no tabs themselves, so the new layout shows once update() brings it. The two popover menus are
 * filled at each opening, while the bar is compared with its last look and rebuilt when that
 * differs.
 */
#include "app/screens/assessments/tender/takeoff_workspace_panel.h"

#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/workbench/workbench_pane_content.h"
#include "vondi_common/widgets/workbench/workbench_pane_drop_target.h"

#include <gtkmm/button.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>

namespace quillory {

namespace {

constexpr char32_t kBackGlyph = 0xE048;     // arrow-left
constexpr char32_t kForwardGlyph = 0xE049;  // arrow-right
constexpr char32_t kMenuGlyph = 0xE0B6;     // ellipsis
constexpr char32_t kAddGlyph = 0xE13D;      // plus
// Shared by the popover rows and the tab menu entries, so both kinds of menu keep the same row
// height.
constexpr int kMenuItemHeight = 48;

// The button is managed, so the container it is packed into owns it. Clicking it does not take the
// keyboard focus from the tab's content.
Gtk::Button* iconButton(const std::string& name, const std::string& tooltip, char32_t glyph, int iconSize, int side) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_size_request(side, side);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->add(*Gtk::manage(Glib::wrap(vondi::lucideIcon(glyph, iconSize))));
    // A size request is just a minimum. Padding or minimum sizes from the theme could push the
    // button past `side`, so they are set to zero here.
    vondi::setOwnStylesheet(*button, "takeoff-panel-icon-button", "button { padding: 0; min-height: 0; min-width: 0; }");
    return button;
}

// Anchors a popover to the button and hands its empty box back through `items`. The fill methods
// put rows into that box right before the popover opens.
Gtk::Popover* menuFor(Gtk::Button& button, Gtk::Box*& items) {
    auto* popover = Gtk::manage(new Gtk::Popover(button));
    popover->set_transitions_enabled(false);
    popover->set_position(Gtk::POS_BOTTOM);
    items = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    popover->add(*items);
    return popover;
}

// The label is made by hand so that it can be left-aligned, and with markup off a "&" or "<" in a
// tab name shows as typed. A width of -1 leaves the width to the menu.
Gtk::Button* menuItem(const std::string& name, const std::string& label, bool enabled) {
    auto* item = Gtk::manage(new Gtk::Button());
    item->set_name(name);
    item->set_relief(Gtk::RELIEF_NONE);
    item->set_size_request(-1, kMenuItemHeight);
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_use_markup(false);
    text->set_xalign(0);
    item->add(*text);
    item->set_sensitive(enabled);
    return item;
}

}  // namespace

// `content` and `presentation` must not be null: both are dereferenced here or in updateBar(). The
// four icon buttons have to exist before updateBar() runs, as it hands them to the bar.
TakeoffWorkPanel::TakeoffWorkPanel(engine::Ref ref, TakeoffWorkPanelInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    const std::string& id = inputs_.panel.id;
    set_name("takeoff_panel_" + id);
    set_hexpand(true);
    set_vexpand(true);
    // The panel needs a window of its own for its background and pointer events. Keeping that
    // window below the child lets the tabs and content get their events.
    set_visible_window(true);
    set_above_child(false);
    *desktop_ = inputs_.desktop;

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // These margins keep the outermost pixel free for the border that on_draw() strokes, so the
    // line does not run over the children.
    column->set_margin_start(1);
    column->set_margin_end(1);
    column->set_margin_top(1);
    column->set_margin_bottom(1);
    add(*column);

    // The same pair of sizes stands in updateControls(), which applies it again when `compact`
    // changes. Change both together.
    const int navSide = inputs_.compact ? 44 : 26;
    back_ = iconButton("takeoff_panel_back_" + id, "Go back", kBackGlyph, 15, navSide);
    forward_ = iconButton("takeoff_panel_forward_" + id, "Go forward", kForwardGlyph, 15, navSide);
    // The id is read from inputs_ at the click and not captured, because `id` is a reference that
    // ends with the constructor.
    back_->signal_clicked().connect([this] { notifier()->goBack(inputs_.panel.id); });
    forward_->signal_clicked().connect([this] { notifier()->goForward(inputs_.panel.id); });
    panelMenu_ = iconButton("takeoff_panel_menu_" + id, "Panel actions", kMenuGlyph, 17, navSide);
    panelPopover_ = menuFor(*panelMenu_, panelItems_);
    // Filling at each click makes the enabled states match the current layout. New rows start
    // hidden, so show_all() has to come before popup().
    panelMenu_->signal_clicked().connect([this] {
        fillPanelMenu();
        panelPopover_->show_all();
        panelPopover_->popup();
    });
    addTab_ = iconButton("takeoff_add_tab", "Open work tab", kAddGlyph, 17, navSide);
    addPopover_ = menuFor(*addTab_, addItems_);
    addPopover_->set_name("takeoff_add_tab_menu");
    addTab_->signal_clicked().connect([this] {
        fillAddMenu();
        addPopover_->show_all();
        addPopover_->popup();
    });

    // The bar starts without tabs. updateBar() at the end of the constructor supplies them, and
    // since barLook_ is still empty then, that first call counts as one rebuild.
    vondi::WorkbenchTabBarSettings<TakeoffWorkTab> initial;
    initial.paneId = id;
    initial.keyPrefix = "takeoff";
    bar_ = Gtk::manage(new vondi::WorkbenchTabBar<TakeoffWorkTab>(std::move(initial)));
    column->pack_start(*bar_, false, false);
    column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    auto* empty = plainTextLabel("takeoff_panel_empty", "Open or drag a tab into this panel");
    // The builder runs later, whenever the content asks for a tab's view, and so uses the
    // presentation held at that time. A null view is passed on unchanged.
    content_ = Gtk::manage(new vondi::WorkbenchPaneContent<TakeoffWorkTab>(
        inputs_.content->keys,
        [this](const TakeoffWorkTab& tab) {
            Gtk::Widget* view = inputs_.content->build(tab, *inputs_.presentation);
            if (view) view->show_all();
            return view;
        },
        *empty));
    content_->set_vexpand(true);
    vondi::WorkbenchPaneDropTargetSettings<TakeoffWorkTab> drop;
    drop.child = content_;
    drop.keyPrefix = "takeoff";
    // A drop on the centre gives no index, unlike a drop on the tab bar, which passes on the
    // position it was given.
    drop.onDropCenter = [this](const vondi::WorkbenchTabDrag<TakeoffWorkTab>& drag) {
        notifier()->move(drag.tab, inputs_.panel.id);
    };
    drop.onSplit = [this](const vondi::WorkbenchTabDrag<TakeoffWorkTab>& drag, vondi::WorkbenchSplitSide side) {
        notifier()->splitWith(drag.tab, inputs_.panel.id,
                              side == vondi::WorkbenchSplitSide::left ? TakeoffSplitSide::left : TakeoffSplitSide::right);
    };
    // Splitting by a drop only side by side.
    drop.canSplit = [this, desktop = desktop_](const vondi::WorkbenchTabDrag<TakeoffWorkTab>& drag) {
        // The flag is reached through a shared pointer that update() writes to, so a drag sees the
        // current value. When it is false, the notifier is not asked at all.
        return *desktop && notifier()->canSplit(drag.tab, inputs_.panel.id);
    };
    drop_ = Gtk::manage(new vondi::WorkbenchPaneDropTarget<TakeoffWorkTab>(std::move(drop)));
    drop_->set_name("takeoff_panel_content_" + id);
    drop_->set_vexpand(true);
    column->pack_start(*drop_, true, true);

    // Seen before what lies under the pointer, and never taken from it.
    press_ = Gtk::GestureMultiPress::create(*this);
    // Zero listens for any button, which the mouse's back and forward buttons need.
    press_->set_button(0);
    press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    press_->signal_pressed().connect([this](int, double, double) {
        // Id and button are copied first, so the calls below hold even if focusPanel() leads to an
        // update() that replaces inputs_. A plain click just focuses the panel; button 8 focuses
        // it and then goes back.
        const std::string panelId = inputs_.panel.id;
        const unsigned button = press_->get_current_button();
        auto workspace = notifier();
        workspace->focusPanel(panelId);
        if (button == kBackButton) workspace->goBack(panelId);
        if (button == kForwardButton) workspace->goForward(panelId);
    });
    updateBar();
    updateControls();
    content_->update(inputs_.panel.tabs.items(), inputs_.panel.activeTab);
}

// Defined here because releasing press_ needs the complete Gtk::GestureMultiPress type, which the
// header just declares.
TakeoffWorkPanel::~TakeoffWorkPanel() = default;

// The rule selects by the widget name set in the constructor, so it colours this panel and not the
// widgets inside it.
void TakeoffWorkPanel::onMount() {
    // The fill is the window's background: painting it in the draw pass would cover the content.
    vondi::setOwnStylesheet(*this, "takeoff-panel-fill",
                            "#" + std::string(get_name()) + " { background-color: " +
                                vondi::cssColor(vondi::appThemeOf(*this).colorScheme.surface) + "; }");
    queue_draw();
}

// Looked up by assessment id at each call. Menu entries keep the returned shared pointer, so they
// can run without going back through the panel.
std::shared_ptr<TakeoffWorkspaceNotifier> TakeoffWorkPanel::notifier() const {
    return read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier());
}

// The focus has to be compared before inputs_ is overwritten. Widget names were made from the
// first panel id and are not renamed, so the new inputs should be for the same panel. The border
// is the one thing on_draw() takes from the inputs, hence a redraw on a focus change alone.
void TakeoffWorkPanel::update(TakeoffWorkPanelInputs inputs) {
    const bool focusChanged = inputs.focused != inputs_.focused;
    inputs_ = std::move(inputs);
    *desktop_ = inputs_.desktop;
    updateBar();
    updateControls();
    content_->update(inputs_.panel.tabs.items(), inputs_.panel.activeTab);
    if (focusChanged) queue_draw();
}

// Kept apart from updateBar() because history and addable kinds are not part of BarLook: going
// back can change the arrows while the tabs look the same, and the bar then returns early.
void TakeoffWorkPanel::updateControls() {
    back_->set_sensitive(!inputs_.panel.back.empty());
    forward_->set_sensitive(!inputs_.panel.forward.empty());
    addTab_->set_sensitive(!addableKinds().empty());
    const int side = inputs_.compact ? 44 : 26;
    for (auto* button : {back_, forward_, panelMenu_, addTab_}) button->set_size_request(side, side);
}

// Builds the settings and a comparable look side by side, then drops the settings if the look
// equals the last one.
void TakeoffWorkPanel::updateBar() {
    const auto& panel = inputs_.panel;
    BarLook look{.focused = inputs_.focused, .compact = inputs_.compact};
    vondi::WorkbenchTabBarSettings<TakeoffWorkTab> s;
    for (std::size_t i = 0; i < panel.tabs.size(); ++i) {
        const TakeoffWorkTab& tab = panel.tabs[i];
        vondi::WorkbenchTabData<TakeoffWorkTab> data{.tab = tab};
        data.id = takeoffTabId(tab);
        data.title = inputs_.presentation->label(tab);
        data.icon = takeoffTabIcon(tab);
        data.active = panel.activeTab && *panel.activeTab == tab;
        // Pinned tabs come first in the list: with a pinnedCount of 2, indexes 0 and 1 are pinned
        // and index 2 is not.
        data.pinned = static_cast<int>(i) < panel.pinnedCount;
        data.preview = tab.document() && panel.preview && *panel.preview == *tab.document();
        // Whatever the bar shows of a tab must be in the look too, or a change to it is missed.
        // The copy is taken before `data` is moved away on the next line.
        look.tabs.push_back({data.id, data.title, data.icon, data.active, data.pinned, data.preview});
        s.tabs.push_back(std::move(data));
    }
    // Returning here leaves the old callbacks in place. They stay right because they read inputs_
    // when called.
    if (barLook_ == look) return;
    barLook_ = look;
    ++barRebuilds_;
    s.paneId = panel.id;
    s.keyPrefix = "takeoff";
    s.height = inputs_.compact ? 48 : 38;
    s.compact = inputs_.compact;
    s.focused = inputs_.focused;
    s.maxTitleWidth = 180;
    s.emptyLabel = "Drop a tab here";
    // The same button widgets go to the bar at each rebuild, so their click handlers and menus
    // carry over.
    s.leading = {back_, forward_};
    s.trailing = {panelMenu_, addTab_};
    s.onSelect = [this](const TakeoffWorkTab& tab) { notifier()->show(tab); };
    // A double tap keeps a preview document; on a kind tab the taps only activate it.
    s.onDoubleTap = [this](const TakeoffWorkTab& tab) {
        if (const auto* document = tab.document()) notifier()->keepOpen(*document);
    };
    // The close control and the middle click use different notifier calls, so a change to one does
    // not cover the other.
    s.onClose = [this](const TakeoffWorkTab& tab) { notifier()->hide(tab); };
    s.onMiddleClick = [this](const TakeoffWorkTab& tab) { notifier()->closeUnpinned(tab); };
    s.onDrop = [this](const vondi::WorkbenchTabDrag<TakeoffWorkTab>& drag, std::optional<int> index) {
        notifier()->move(drag.tab, inputs_.panel.id, index);
    };
    s.menuFor = [this](const TakeoffWorkTab& tab) { return tabMenu(tab); };
    bar_->update(std::move(s));
}

// The actions capture the notifier, tab and ids by value, since the entries outlive this call and
// may run after the panel has changed. The enabled states are fixed when the menu is made.
std::vector<vondi::WorkbenchMenuEntry> TakeoffWorkPanel::tabMenu(const TakeoffWorkTab& tab) const {
    const auto& panel = inputs_.panel;
    const std::string id = takeoffTabId(tab);
    const std::string panelId = panel.id;
    const auto strip = panel.strip();
    auto workspace = notifier();
    std::vector<vondi::WorkbenchMenuEntry> entries;
    // The key joins action and tab id, so "close" gives "takeoff_tab_menu_close_" followed by the
    // id.
    auto add = [&](const std::string& label, const std::string& action, bool enabled, std::function<void()> run) {
        entries.push_back({.label = label,
                           .key = "takeoff_tab_menu_" + action + "_" + id,
                           .action = std::move(run),
                           .enabled = enabled,
                           .height = kMenuItemHeight});
    };
    if (const auto* document = tab.document(); document && panel.preview && *panel.preview == *document) {
        add("Keep Open", "keep_open", true, [workspace, doc = *document] { workspace->keepOpen(doc); });
    }
    add("Close", "close", true, [workspace, tab] { workspace->hide(tab); });
    add("Close Others", "close_others", !strip.othersOf(tab).empty(), [workspace, tab] { workspace->closeOthers(tab); });
    add("Close to the Right", "close_right", !strip.rightOf(tab).empty(),
        [workspace, tab] { workspace->closeToTheRight(tab); });
    add("Close All", "close_all", !strip.unpinned().empty(), [workspace, panelId] { workspace->closeAll(panelId); });
    entries.push_back({.divider = true});
    add(panel.isPinned(tab) ? "Unpin Tab" : "Pin Tab", "pin", true, [workspace, tab] { workspace->togglePin(tab); });
    if (!inputs_.compact) {
        add("Split Right", "split_right", workspace->canSplit(tab, panelId),
            [workspace, tab, panelId] { workspace->splitWith(tab, panelId, TakeoffSplitSide::right); });
    }
    // Numbers count this panel as well, so they match positions in the workspace: from the second
    // of three panels the menu offers Panel 1 and Panel 3.
    for (std::size_t i = 0; i < inputs_.panels.size(); ++i) {
        const std::string other = inputs_.panels[i].id;
        if (other == panelId) continue;
        const std::string n = std::to_string(i + 1);
        add("Move to Panel " + n, "move_" + n, true, [workspace, tab, other] { workspace->move(tab, other); });
    }
    return entries;
}

// A kind that is open in any panel is left out, not just one open here. `panels` must therefore
// include this panel, or its own tabs would be offered again.
std::vector<TakeoffWorkTabKind> TakeoffWorkPanel::addableKinds() const {
    std::vector<TakeoffWorkTabKind> kinds;
    for (const auto& [kind, make] : inputs_.content->views) {
        bool open = false;
        for (const auto& panel : inputs_.panels) open = open || panel.tabs.contains(TakeoffWorkTab(kind));
        if (!open) kinds.push_back(kind);
    }
    return kinds;
}

// The old rows are cleared first, otherwise each opening would add another set.
void TakeoffWorkPanel::fillPanelMenu() {
    engine::ui::destroyChildrenOnIdle(*panelItems_);
    const std::string id = inputs_.panel.id;
    auto workspace = notifier();
    if (!inputs_.compact) {
        const auto& active = inputs_.panel.activeTab;
        auto* split = menuItem("takeoff_panel_split_right_" + id, "Split right",
                               active && workspace->canSplit(*active, id));
        // The popover closes before the notifier is called, because that call may change the
        // layout this panel belongs to.
        split->signal_clicked().connect([this, workspace, id] {
            panelPopover_->popdown();
            workspace->splitRight(id);
        });
        panelItems_->pack_start(*split, false, false);
    }
    // An empty panel can still be closed while another exists: no tabs but two panels enables the
    // row, and no tabs in a sole panel disables it.
    auto* closeAll = menuItem("takeoff_panel_close_all_" + id, "Close all tabs",
                              !inputs_.panel.tabs.empty() || inputs_.panels.size() > 1);
    closeAll->signal_clicked().connect([this, workspace, id] {
        panelPopover_->popdown();
        workspace->closePanel(id);
    });
    panelItems_->pack_start(*closeAll, false, false);
}

// updateControls() disables the add button when no kind is left, so this menu is not opened
// without rows.
void TakeoffWorkPanel::fillAddMenu() {
    engine::ui::destroyChildrenOnIdle(*addItems_);
    const std::string id = inputs_.panel.id;
    for (TakeoffWorkTabKind kind : addableKinds()) {
        const auto presentation = takeoffTabPresentation(kind);
        auto* item = menuItem("takeoff_add_tab_" + presentation.id, presentation.label, true);
        item->signal_clicked().connect([this, kind, id] {
            addPopover_->popdown();
            notifier()->show(kind, {.panelId = id});
        });
        addItems_->pack_start(*item, false, false);
    }
}

// The base class draws the children first, which puts the border on top.
bool TakeoffWorkPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::EventBox::on_draw(cr);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // Takes one byte of a packed colour as a fraction: 0xFF336699 shifted by 16 gives 0x33, or 51
    // / 255 = 0.2. The colour's own alpha byte is not used.
    auto channel = [](std::uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; };
    const std::uint32_t border = inputs_.focused ? scheme.primary : scheme.outlineVariant;
    cr->set_source_rgba(channel(border, 16), channel(border, 8), channel(border, 0), inputs_.focused ? 0.45 : 1.0);
    cr->set_line_width(1);
    // A one-pixel line is centred on its path, so the half-pixel offset makes it fill whole
    // pixels. At a width of 100 it runs from 0.5 to 99.5, covering the first and last pixel
    // columns.
    cr->rectangle(0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1);
    cr->stroke();
    return false;
}

}  // namespace quillory
