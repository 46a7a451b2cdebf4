/*
 * Shows a list of tabs as a selector over one body, with the selector either a row of buttons or a
 * picker card that opens a sheet. The constructor, a host update and a change of card colour all
 * end in refresh, which brings the row, the picker, the body and the visible card in line with the
 * stored list and selection. A click travels the other way: it goes out through the callback and
 * changes nothing here until the host calls update. Width is handled apart, by an idle callback
 * scheduled from size allocation.
 */
#include "vondi_common/settings/widgets/settings_tabs_view.h"

#include "engine/async/future.h"
#include "engine/ui/bottom_sheet.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <utility>

namespace vondi {

namespace {

constexpr int kBodyGap = 24;
constexpr int kSheetCorner = 16;

// Shown at once because syncPicker adds icons after the card's own show_all has run, and the card
// then ignores later ones.
Gtk::Widget* iconWidget(const std::string& name, int size) {
    Gtk::Widget* icon = Glib::wrap(materialIcon(name, size));
    icon->set_valign(Gtk::ALIGN_CENTER);
    icon->show();
    return Gtk::manage(icon);
}

// Doubled braces are literal CSS braces for fmt, single ones are named arguments: "{corner}px
// {corner}px 0 0" becomes "16px 16px 0 0". The colours are written into the text, so a theme
// change needs the whole sheet made again.
std::string sheetCss(const ColorScheme& s) {
    return fmt::format(
        "button.settings-tab, button.settings-tab-choice, button.settings-tab-sheet-close {{ background-image: none; "
        "background-color: transparent; border: none; box-shadow: none; text-shadow: none; min-height: 0; }}\n"
        "button.settings-tab {{ border-radius: 8px; padding: 8px 16px; }}\n"
        "button.settings-tab:hover {{ background-color: {hover}; }}\n"
        "button.settings-tab.selected {{ background-color: {selected}; }}\n"
        "label.settings-tab-label {{ color: {muted}; font-weight: 500; }}\n"
        "label.settings-tab-label.selected {{ color: {primary}; font-weight: 600; }}\n"
        ".settings-tab-primary {{ color: {primary}; }}\n"
        "label.settings-tab-picker-label {{ font-weight: 600; }}\n"
        ".settings-tab-muted {{ color: {muted}; }}\n"
        "label.settings-tab-sheet-title {{ color: {text}; font-weight: 600; font-size: 16px; }}\n"
        "button.settings-tab-sheet-close {{ border-radius: 20px; padding: 8px; color: {muted}; }}\n"
        "button.settings-tab-choice {{ border-radius: 0; padding: 12px 24px; color: {text}; }}\n"
        "button.settings-tab-choice:hover {{ background-color: {hover}; }}\n"
        "button.settings-tab-choice.selected {{ background-color: {chosen}; }}\n"
        "label.settings-tab-choice-label {{ color: {text}; }}\n"
        ".engine-bottom-sheet.settings-tab-sheet {{ border-radius: {corner}px {corner}px 0 0; }}\n",
        fmt::arg("hover", cssColor(withOpacity(s.onSurface, 0.04))),
        fmt::arg("selected", cssColor(withOpacity(s.primary, 0.12))),
        fmt::arg("chosen", cssColor(withOpacity(s.primary, 0.10))), fmt::arg("muted", cssColor(s.onSurfaceVariant)),
        fmt::arg("primary", cssColor(s.primary)), fmt::arg("text", cssColor(s.onSurface)),
        fmt::arg("corner", kSheetCorner));
}

}  // namespace

SettingsTabsView::SettingsTabsView(std::vector<SettingsTabDescriptor> tabs, std::optional<std::string> selectedTabId,
                                   TabSelected onTabSelected)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      tabs_(std::move(tabs)),
      selectedTabId_(std::move(selectedTabId)),
      onTabSelected_(std::move(onTabSelected)),
      css_(Gtk::CssProvider::create()) {
    set_name("settings_tabs_view");
    selectors_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    selectors_->set_name("settings_tab_selectors");
    // Only refresh decides whether this box is visible; a show_all from the host must not reveal
    // it for an empty list. The same holds for the body holder.
    selectors_->set_no_show_all(true);
    pack_start(*selectors_, false, false);
    bodyHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    bodyHolder_->set_name("settings_tab_body");
    bodyHolder_->set_margin_top(kBodyGap);
    bodyHolder_->set_no_show_all(true);
    pack_start(*bodyHolder_, true, true);
    // Order matters: buildSelectors makes the empty widgets that refresh fills. No width is known
    // yet, so both cards stay hidden until after the first allocation.
    restyle();
    buildSelectors();
    refresh();
    // The constructor runs before the view has a parent, so the theme is taken again once it is
    // placed. The signal also comes on removal, which the parent check skips. Assigning the
    // listener replaces the one from an earlier place.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (!get_parent()) return;
        themeListener_ = listenAppTheme(*this, [this](const AppThemeData&) { followTheme(); });
        followTheme();
    });
}

void SettingsTabsView::followTheme() {
    restyle();
    // The cards take their fill when made: another fill makes them again.
    if (appThemeOf(*this).colorScheme.surfaceContainerLowest == cardFill_) return;
    buildSelectors();
    refresh();
}

// The idle callback holds a bare this, so it must not run after the view is gone.
SettingsTabsView::~SettingsTabsView() { pendingWidth_.disconnect(); }

// onTabSelected_ is kept from construction; only the list and the selection are replaced.
void SettingsTabsView::update(std::vector<SettingsTabDescriptor> tabs, std::optional<std::string> selectedTabId) {
    tabs_ = std::move(tabs);
    selectedTabId_ = std::move(selectedTabId);
    refresh();
}

// The pointer leads into tabs_, so it holds only until the list is replaced. An id that is no
// longer in the list falls back to the first tab without changing selectedTabId_, so the tab is
// selected again if a later list brings it back.
const SettingsTabDescriptor* SettingsTabsView::selectedTab() const {
    if (tabs_.empty()) return nullptr;
    if (selectedTabId_) {
        for (const auto& tab : tabs_) {
            if (tab.id == *selectedTabId_) return &tab;
        }
    }
    return &tabs_.front();
}

void SettingsTabsView::addStyle(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    // A provider added to one widget's context does not reach its children, which is why buttons,
    // labels and icons are each passed through here. The added 2 puts these rules above providers
    // at the plain application priority.
    context->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    context->add_class(styleClass);
}

// Every styled widget shares css_, so loading new text restyles them all without rebuilding any.
void SettingsTabsView::restyle() { css_->load_from_data(sheetCss(appThemeOf(*this).colorScheme)); }

// Makes both selectors from nothing. A call to refresh must follow: the row has no buttons yet,
// the picker has no text or icon, and both cards are hidden.
void SettingsTabsView::buildSelectors() {
    for (Gtk::Widget* old : selectors_->get_children()) delete old;
    // The buttons were deleted with the old row, so these pointers are dead and must not reach
    // syncRow.
    rowButtons_.clear();
    const Argb fill = appThemeOf(*this).colorScheme.surfaceContainerLowest;
    cardFill_ = fill;

    row_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    row_->set_name("settings_tab_row");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("settings_tab_row_scroller");
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->add(*row_);
    wideCard_ = Gtk::manage(new AppCard(*scroller, {.padding = EdgeInsets::all(6), .color = fill}));
    wideCard_->set_name("settings_tab_strip");
    selectors_->pack_start(*wideCard_, false, false);

    auto* picker = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    pickerIcon_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    // Forgetting the name makes syncPicker put an icon into the new, empty box even if the tab has
    // not changed.
    pickerIconName_.clear();
    addStyle(*pickerIcon_, "settings-tab-primary");
    pickerLabel_ = Gtk::manage(new Gtk::Label());
    pickerLabel_->set_name("settings_tab_picker_label");
    pickerLabel_->set_xalign(0);
    pickerLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    addStyle(*pickerLabel_, "settings-tab-primary");
    addStyle(*pickerLabel_, "settings-tab-picker-label");
    Gtk::Widget* arrow = iconWidget("arrow_drop_down", 24);
    addStyle(*arrow, "settings-tab-muted");
    picker->pack_start(*pickerIcon_, false, false);
    picker->pack_start(*pickerLabel_, true, true);
    picker->pack_end(*arrow, false, false);
    narrowCard_ = Gtk::manage(new AppCard(
        *picker, {.padding = EdgeInsets::symmetric(16, 12), .onTap = [this] { showSelection(); }, .color = fill}));
    narrowCard_->set_name("settings-tab-picker");
    selectors_->pack_start(*narrowCard_, false, false);
    // Everything inside shown; the cards themselves only as the width says.
    for (AppCard* card : {wideCard_, narrowCard_}) {
        card->show_all();
        card->hide();
        // From here a show_all from outside cannot show both cards at once; applyWidth picks one.
        card->set_no_show_all(true);
    }
}

// Can be called at any time after buildSelectors, as the steps compare with what is shown and
// change what differs. applyWidth is needed at the end because the cards may just have been
// rebuilt and hidden.
void SettingsTabsView::refresh() {
    const bool empty = tabs_.empty();
    selectors_->set_visible(!empty);
    bodyHolder_->set_visible(!empty);
    syncRow();
    syncPicker();
    syncBody();
    applyWidth();
}

// Reuses buttons by tab id. Going from a, b, c to c, b, d, the first loop moves b and c into kept,
// a is left behind and deleted, d is made new, and reordering gives c, b, d at positions 0, 1, 2.
void SettingsTabsView::syncRow() {
    std::map<std::string, Gtk::Button*> kept;
    for (const auto& tab : tabs_) {
        auto found = rowButtons_.find(tab.id);
        if (found == rowButtons_.end()) continue;
        kept.emplace(tab.id, found->second);
        rowButtons_.erase(found);
    }
    // What the list no longer holds leaves the row; the rest stays as it is.
    for (auto& [id, button] : rowButtons_) delete button;
    rowButtons_ = std::move(kept);
    const SettingsTabDescriptor* shown = selectedTab();
    int position = 0;
    for (const auto& tab : tabs_) {
        // An unknown id gets a null entry here, and the reference lets the new button be stored
        // straight into the map.
        Gtk::Button*& button = rowButtons_[tab.id];
        if (!button) {
            auto* label = Gtk::manage(new Gtk::Label(tab.label));
            addStyle(*label, "settings-tab-label");
            button = Gtk::manage(new Gtk::Button());
            button->set_name("settings-tab-" + tab.id);
            button->set_relief(Gtk::RELIEF_NONE);
            button->set_can_focus(true);
            addStyle(*button, "settings-tab");
            button->add(*label);
            // The handler needs its own copy, since tab belongs to a list that the next update
            // replaces.
            const std::string id = tab.id;
            button->signal_clicked().connect([this, id] { choose(id); });
            button->show_all();
            row_->pack_start(*button, false, false);
        } else if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) {
            if (label->get_text() != tab.label) label->set_text(tab.label);
        }
        // New buttons are packed at the end and kept ones sit in their old order, so each is moved
        // to its place in the list.
        row_->reorder_child(*button, position++);
        const bool selected = shown && shown->id == tab.id;
        // The stylesheet has a "selected" rule for the button and another for its label, so both
        // need the class.
        for (Gtk::Widget* styled : {static_cast<Gtk::Widget*>(button), button->get_child()}) {
            if (!styled) continue;
            auto context = styled->get_style_context();
            if (selected) {
                context->add_class("selected");
            } else {
                context->remove_class("selected");
            }
        }
    }
}

void SettingsTabsView::syncPicker() {
    const SettingsTabDescriptor* shown = selectedTab();
    // With no tabs the old label and icon stay, unseen, because refresh has hidden the selectors.
    if (!shown) return;
    if (pickerLabel_->get_text() != shown->label) pickerLabel_->set_text(shown->label);
    if (pickerIconName_ != shown->icon) {
        for (Gtk::Widget* old : pickerIcon_->get_children()) delete old;
        pickerIcon_->pack_start(*iconWidget(shown->icon, 20), false, false);
        pickerIconName_ = shown->icon;
    }
}

// Compares by id alone: an update that brings a different builder under the shown id keeps the
// present body.
void SettingsTabsView::syncBody() {
    const SettingsTabDescriptor* shown = selectedTab();
    const std::optional<std::string> id = shown ? std::optional<std::string>(shown->id) : std::nullopt;
    if (id == bodyTabId_) return;
    if (body_) {
        // body_ is cleared before the delete, so body() does not hand out a widget that is being
        // destroyed.
        Gtk::Widget* old = std::exchange(body_, nullptr);
        delete old;
    }
    // Recorded even when there is no builder or it returns null, so later refreshes do not try the
    // same tab again.
    bodyTabId_ = id;
    if (!shown || !shown->builder) return;
    body_ = shown->builder();
    if (!body_) return;
    bodyHolder_->pack_start(*body_, true, true);
    // The holder is skipped by show_all from above, so the body has to be shown here.
    body_->show_all();
}

void SettingsTabsView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    // A width of 600 is wide, 599 is narrow.
    const bool wide = allocation.get_width() >= kWideWidth;
    // An unset wide_ equals neither true nor false, so the first allocation gets through. While a
    // callback is waiting no second one is added.
    if (wide_ == wide || pendingWidth_.connected()) return;
    // Never change children inside a size allocation.
    pendingWidth_ = Glib::signal_idle().connect([this] {
        // The width is read again, as it may have changed since the callback was scheduled.
        // Returning false makes it run once.
        wide_ = get_allocated_width() >= kWideWidth;
        applyWidth();
        return false;
    });
}

void SettingsTabsView::applyWidth() {
    if (!wide_) return;
    wideCard_->set_visible(*wide_);
    narrowCard_->set_visible(!*wide_);
}

// Used by the row and the sheet alike. If the host does not answer with an update, the old tab
// stays selected.
void SettingsTabsView::choose(const std::string& id) {
    // A copy: the host may hand the view a new list before the call returns.
    TabSelected callback = onTabSelected_;
    if (callback) callback(id);
}

void SettingsTabsView::showSelection() {
    if (tabs_.empty()) return;
    // The loop below finds the sheet only if buildSheet has run, and its column has been placed,
    // by the time this call returns.
    auto sheet = engine::ui::showModalBottomSheet<bool>(
        *narrowCard_, [this](std::function<void(bool)> finish) { return buildSheet(std::move(finish)); },
        {.name = "settings-tab-sheet", .showDragHandle = false});
    // The sheet's top corners: the engine's sheet takes the theme's radius, this one is fixed.
    for (Gtk::Widget* widget = sheetContent_; widget; widget = widget->get_parent()) {
        if (widget->get_style_context()->has_class("engine-bottom-sheet")) {
            addStyle(*widget, "settings-tab-sheet");
            break;
        }
    }
    // The pointer serves only the search above; the column belongs to the sheet and may be gone
    // later.
    sheetContent_ = nullptr;
    // The result is not needed, because a chosen entry has already been reported through choose.
    engine::unawaited(sheet);
}

// The entries are a snapshot of tabs_: an update while the sheet is open does not change them.
// finish gets true after a choice and false from the close button.
Gtk::Widget* SettingsTabsView::buildSheet(std::function<void(bool)> finish) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("settings_tab_sheet_content");
    sheetContent_ = column;

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_margin_start(24);
    header->set_margin_end(12);
    header->set_margin_top(12);
    header->set_margin_bottom(12);
    auto* title = Gtk::manage(new Gtk::Label("Select Tab"));
    title->set_name("settings_tab_sheet_title");
    title->set_xalign(0);
    addStyle(*title, "settings-tab-sheet-title");
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("settings-tab-sheet-close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->add(*iconWidget("close", 20));
    addStyle(*close, "settings-tab-sheet-close");
    close->signal_clicked().connect([finish] { finish(false); });
    header->pack_start(*title, true, true);
    header->pack_end(*close, false, false);
    column->pack_start(*header, false, false);

    auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    column->pack_start(*divider, false, false);

    const SettingsTabDescriptor* shown = selectedTab();
    auto* entries = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    entries->set_margin_top(8);
    entries->set_margin_bottom(16);
    for (const auto& tab : tabs_) {
        const bool selected = shown && shown->id == tab.id;
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
        Gtk::Widget* icon = iconWidget(tab.icon, 24);
        addStyle(*icon, selected ? "settings-tab-primary" : "settings-tab-muted");
        auto* label = Gtk::manage(new Gtk::Label(tab.label));
        label->set_xalign(0);
        addStyle(*label, "settings-tab-choice-label");
        line->pack_start(*icon, false, false);
        line->pack_start(*label, true, true);
        if (selected) {
            Gtk::Widget* check = iconWidget("check", 20);
            check->set_name("settings_tab_choice_check");
            addStyle(*check, "settings-tab-primary");
            line->pack_end(*check, false, false);
        }
        auto* entry = Gtk::manage(new Gtk::Button());
        entry->set_name("settings-tab-choice-" + tab.id);
        entry->set_relief(Gtk::RELIEF_NONE);
        addStyle(*entry, "settings-tab-choice");
        if (selected) entry->get_style_context()->add_class("selected");
        entry->add(*line);
        const std::string id = tab.id;
        entry->signal_clicked().connect([this, finish, id] {
            // The host hears of the choice before the sheet gets its result.
            choose(id);
            finish(true);
        });
        entries->pack_start(*entry, false, false);
    }
    column->pack_start(*entries, false, false);
    column->show_all();
    return column;
}

}  // namespace vondi
