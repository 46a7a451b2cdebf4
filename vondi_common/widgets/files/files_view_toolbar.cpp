/*
 * Turns a model into toolbar state and turns clicks and typing into handler calls. The constructor
 * builds the search field and the fixed controls hidden, and apply() then decides what is visible,
 * sensitive and filled. The parts whose content varies (the two icons, the overflow menu, the add
 * menu and the separate add buttons) are each guarded by a string key built from the model, and
 * are rebuilt when that key changes. A click only calls its handler, if set; a new sort order or
 * busy state appears here once a later apply() brings it.
 */
#include "vondi_common/widgets/files/files_view_toolbar.h"

#include "engine/ui/wrap_row.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/view_mode_toggle.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vondi {
namespace {

// Shown in the overflow button while no refresh runs; a spinner takes its place otherwise.
constexpr char32_t kToolbarMoreGlyph = 0xE0B7;  // ellipsis-vertical
constexpr Argb kToolbarAccent{0xFF2563EB};

// These words serve three uses: the Sort menu's labels after capitalising, the "Sort by" entries,
// and the widget names such as "files_sort_date". Changing one changes all three.
const char* toolbarSortName(FilesSortField field) {
    switch (field) {
        case FilesSortField::name: return "name";
        case FilesSortField::date: return "date";
        case FilesSortField::size: return "size";
        case FilesSortField::type: return "type";
    }
    // Reached only by a value outside the four enumerators; the switch has no default.
    return "name";
}

// Both sort menus loop over this array, so its order is the order of their entries.
constexpr FilesSortField kToolbarSortFields[] = {FilesSortField::name, FilesSortField::date, FilesSortField::size,
                                                 FilesSortField::type};

// A menu entry: 48 high, one line; choosing it closes its popover first.
Gtk::Button* toolbarMenuItem(const std::string& text, bool sensitive, std::function<void()> onActivate) {
    // Managed, so the container the caller packs it into takes ownership.
    auto* item = Gtk::manage(new Gtk::Button());
    item->set_name("files_menu_item");
    item->set_relief(Gtk::RELIEF_NONE);
    item->set_size_request(-1, 48);
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name("files_menu_item_label");
    label->set_xalign(0);
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_margin_start(8);
    label->set_margin_end(8);
    item->add(*label);
    item->set_sensitive(sensitive);
    // The popover is looked up at the click because the item has no parent yet when it is made.
    // Outside a popover the cast gives null and just the action runs.
    item->signal_clicked().connect([item, run = std::move(onActivate)] {
        if (auto* popover = dynamic_cast<Gtk::Popover*>(item->get_ancestor(GTK_TYPE_POPOVER))) popover->popdown();
        if (run) run();
    });
    return item;
}

// A menu button's popover holding a column of entries.
Gtk::Box* toolbarMenu(Gtk::MenuButton& button, const char* name) {
    // The menu button owns it: set_popover attaches it, and destroys it with the button.
    auto* popover = Gtk::manage(new Gtk::Popover());
    // For "files_sort_menu" the popover is named "files_sort_menu_popover" and the column keeps
    // the plain name.
    popover->set_name(std::string(name) + "_popover");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name(name);
    column->set_margin_top(4);
    column->set_margin_bottom(4);
    column->set_size_request(200, -1);
    popover->add(*column);
    // The column is shown here, but its entries are not: whoever fills it must call show_all() on
    // it afterwards, or the menu opens empty.
    column->show();
    button.set_popover(*popover);
    return column;
}

Gtk::Separator* toolbarMenuDivider() {
    auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    divider->set_name("files_menu_divider");
    divider->set_margin_top(4);
    divider->set_margin_bottom(4);
    return divider;
}

// Empties a container for a refill. get_children() returns a list of its own, so removing while
// looping is fine. Removing merely detaches a managed child, so the delete is what frees it;
// pointers to the old children are dead after this.
void toolbarClear(Gtk::Container& container) {
    for (auto* child : container.get_children()) {
        container.remove(*child);
        delete child;
    }
}

// A spinner while busy, else the glyph, in holder.
void toolbarBusyIcon(Gtk::Box& holder, bool busy, char32_t glyph, int size) {
    // Clearing first keeps the holder at a single child, whichever of the two icons was there
    // before.
    toolbarClear(holder);
    if (busy) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->start();
        holder.pack_start(*spinner, false, false);
    } else {
        holder.pack_start(*docIcon(glyph, size), false, false);
    }
    holder.show_all();
}


// Minimum width in pixels of the search field when it shares a line with the controls; stacked
// above them it has no fixed minimum (-1).
constexpr int kSearchBesideControlsWidth = 200;

}  // namespace

// Creates each lasting control in packing order and leaves it hidden, so the toolbar shows no
// control until the first apply(). The lambdas capture this and read handlers_ when they fire, so
// the object must not be moved or copied away from under them.
FilesViewToolbar::FilesViewToolbar(FilesViewToolbarHandlers handlers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), handlers_(std::move(handlers)) {
    set_name("files_toolbar");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    set_margin_bottom(8);

    search_ = Gtk::manage(new Gtk::SearchEntry());
    search_->set_name("search");
    search_->set_placeholder_text("Search files");
    search_->set_icon_tooltip_text("Clear search", Gtk::ENTRY_ICON_SECONDARY);
    search_->set_size_request(-1, 40);
    // Narrow as a field goes: the field fills what the controls leave.
    search_->set_width_chars(8);
    search_->set_hexpand(true);
    search_->set_valign(Gtk::ALIGN_CENTER);
    // Runs on each text change, including those made by set_text(); syncingSearch_ filters out the
    // ones apply() causes, so the handler hears of user edits alone.
    search_->signal_changed().connect([this] {
        if (!syncingSearch_ && handlers_.onSearchChanged) handlers_.onSearchChanged(search_->get_text());
    });
    // Keeps a show_all() on a parent from revealing the field when the model has search turned
    // off.
    search_->set_no_show_all(true);
    pack_start(*search_, true, true);

    // The controls wrap onto further lines rather than widen the browser.
    controls_ = engine::ui::newWrapRow({.align = engine::ui::WrapAlign::end, .centreInLine = true});
    controls_->set_name("files_toolbar_controls");
    controls_->set_valign(Gtk::ALIGN_CENTER);
    // Packed without expanding, so spare width goes to the search field, which does expand.
    pack_start(*controls_, false, false);

    refresh_ = Gtk::manage(new Gtk::Button());
    refresh_->set_name("files_refresh_button");
    auto* refreshBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // An empty holder: apply() puts the glyph or the spinner in it, so the label beside it is
    // never rebuilt.
    refreshIcon_ = Gtk::manage(new Gtk::Box());
    refreshBox->pack_start(*refreshIcon_, false, false);
    auto* refreshLabel = Gtk::manage(new Gtk::Label("Refresh"));
    refreshLabel->set_name("files_refresh_label");
    refreshBox->pack_start(*refreshLabel, false, false);
    refresh_->add(*refreshBox);
    refresh_->signal_clicked().connect([this] {
        if (handlers_.onRefresh) handlers_.onRefresh();
    });
    refresh_->set_size_request(-1, 40);

    sort_ = Gtk::manage(new Gtk::MenuButton());
    sort_->set_name("files_sort_button");
    sort_->set_label("Sort");
    sort_->set_size_request(-1, 40);
    auto* sortMenu = toolbarMenu(*sort_, "files_sort_menu");
    for (auto field : kToolbarSortFields) {
        std::string text = toolbarSortName(field);
        // Plain ASCII arithmetic on a lowercase first letter: for "name", 'n' is 110, and 110 - 97
        // + 65 = 78 is 'N', giving "Name".
        text[0] = char(text[0] - 'a' + 'A');
        auto* item = toolbarMenuItem(text, true, [this, field] {
            if (handlers_.onSort) handlers_.onSort(field);
        });
        // Replaces the shared name toolbarMenuItem() gave the button, so each sort entry can be
        // told apart by name.
        item->set_name(std::string("files_sort_") + toolbarSortName(field));
        sortMenu->pack_start(*item, false, false);
    }
    sortMenu->show_all();

    // Gallery is just the starting mode, the same as the model's default; apply() corrects it if
    // the model says otherwise.
    modes_ = Gtk::manage(new ViewModeToggle(FilesViewMode::gallery, [this](FilesViewMode mode) {
        if (handlers_.onViewMode) handlers_.onViewMode(mode);
    }));

    overflow_ = Gtk::manage(new Gtk::MenuButton());
    overflow_->set_name("files_toolbar_overflow_button");
    overflow_->set_tooltip_text("View options");
    overflow_->set_size_request(40, 40);
    overflowIcon_ = Gtk::manage(new Gtk::Box());
    overflowIcon_->set_halign(Gtk::ALIGN_CENTER);
    overflow_->add(*overflowIcon_);
    // Stays an empty column until fillOverflow() runs; the add menu below likewise waits for
    // fillAddMenu().
    overflowMenu_ = toolbarMenu(*overflow_, "files_toolbar_overflow_menu");

    addMenu_ = Gtk::manage(new Gtk::MenuButton());
    addMenu_->set_name("files_add_menu_button");
    addMenu_->set_size_request(-1, 40);
    addMenuContent_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    addMenu_->add(*addMenuContent_);
    addMenuItems_ = toolbarMenu(*addMenu_, "files_add_menu");

    // The list gives the order in the row; separate add buttons are appended later and so come
    // after these.
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{refresh_, sort_, modes_, overflow_, addMenu_}) {
        controls_->add(*control);
        // The order matters. show_all() first makes the children visible, then the no-show-all
        // flag shields the control from a parent's show_all(), and hide() leaves just the control
        // itself hidden. Later a plain set_visible(true) is enough to bring it back whole.
        control->show_all();
        control->set_no_show_all(true);
        control->hide();
    }
}

void FilesViewToolbar::place(Gtk::Widget& control, bool shown) { control.set_visible(shown); }

// Safe to call repeatedly with the same model: text, icons and menus are compared before they are
// touched. Menus and add buttons are filled before they are made visible, so old entries never
// show for a new model.
void FilesViewToolbar::apply(const FilesViewToolbarModel& model) {
    const FilesLayout& layout = model.layout;
    set_orientation(layout.toolbarOneRow ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    // Beside the controls the field keeps room for its hint and a few words, and the controls
    // wrap onto more lines instead of squeezing it.
    search_->set_size_request(layout.toolbarOneRow ? kSearchBesideControlsWidth : -1, 40);

    search_->set_visible(model.showSearch);
    // When the host hands back the text just typed, nothing is set and the cursor stays put. While
    // search is hidden the field's text is left as it was.
    if (model.showSearch && search_->get_text() != model.searchText) {
        // set_text() emits the changed signal before it returns, so the flag needs to be up for
        // this one call. Without it the model's own text would go back to the host as a user edit.
        syncingSearch_ = true;
        search_->set_text(model.searchText);
        syncingSearch_ = false;
    }

    const std::string refreshKey = model.refreshing ? "1" : "0";
    // One key covers both icons, as both follow the refreshing flag. The empty check fills them on
    // the first apply(); after that an unchanged flag leaves a running spinner alone instead of
    // restarting it.
    if (refreshKey != refreshKey_ || refreshIcon_->get_children().empty()) {
        refreshKey_ = refreshKey;
        toolbarBusyIcon(*refreshIcon_, model.refreshing, kPanelRefreshGlyph, 16);
        toolbarBusyIcon(*overflowIcon_, model.refreshing, kToolbarMoreGlyph, 18);
    }
    // Blocks a second click while a refresh runs; the overflow menu's Refresh entry is made
    // insensitive by the same flag.
    refresh_->set_sensitive(!model.refreshing);
    place(*refresh_, layout.refreshButton);
    place(*sort_, layout.sortButton);
    if (modes_->mode() != model.viewMode) modes_->setMode(model.viewMode);
    place(*modes_, layout.viewModeToggle);
    // A layout without the overflow button skips the fill. Its old entries stay behind the hidden
    // button and are checked against the key when the button returns.
    if (layout.overflowMenu) fillOverflow(model);
    place(*overflow_, layout.overflowMenu);
    if (layout.addMenu) fillAddMenu(model);
    place(*addMenu_, layout.addMenu);
    addMenu_->set_sensitive(!model.busy);
    if (layout.addButtons) rebuildAddButtons(model);
    // Buttons left out by the layout are hidden but kept, so going back to a layout with them
    // needs no rebuild if the key still matches.
    for (auto* button : addButtonList_) place(*button, layout.addButtons);
    // With no control wanted the whole row is hidden, so the box does not spend its spacing of 8
    // on an empty line.
    const bool anyControl = layout.refreshButton || layout.sortButton || layout.viewModeToggle ||
                            layout.overflowMenu || layout.addMenu || layout.addButtons;
    controls_->set_visible(anyControl);
}

void FilesViewToolbar::fillOverflow(const FilesViewToolbarModel& model) {
    const FilesLayout& layout = model.layout;
    // Holds everything the entries below are built from. Bools print as 0 or 1, so refresh and
    // modes without sort, while idle, start the key with "1100". A new input to this menu must be
    // added here too, or it will not refresh.
    const std::string key = std::to_string(layout.overflowRefresh) + std::to_string(layout.overflowModes) +
                            std::to_string(layout.overflowSort) + std::to_string(model.refreshing) +
                            std::to_string(int(model.viewMode)) + std::to_string(int(model.sortField)) +
                            std::to_string(int(model.sortDirection));
    // Returning here also leaves an open menu undisturbed when an unrelated part of the model
    // changes.
    if (key == overflowKey_) return;
    overflowKey_ = key;
    toolbarClear(*overflowMenu_);
    bool any = false;
    // Puts a line before a section only if one came before it. With refresh off and modes and sort
    // on, modes get none and sort gets one, so the menu never starts with a divider.
    auto divider = [&] {
        if (any) overflowMenu_->pack_start(*toolbarMenuDivider(), false, false);
    };
    if (layout.overflowRefresh) {
        overflowMenu_->pack_start(*toolbarMenuItem("Refresh", !model.refreshing, [this] {
            if (handlers_.onRefresh) handlers_.onRefresh();
        }));
        any = true;
    }
    if (layout.overflowModes) {
        divider();
        const std::pair<FilesViewMode, const char*> modes[] = {
            {FilesViewMode::list, "List"}, {FilesViewMode::gallery, "Gallery"}, {FilesViewMode::preview, "Preview"}};
        for (const auto& [mode, text] : modes) {
            // The current mode carries a check mark, as in "Gallery  ✓"; choosing it again still
            // calls the handler.
            const std::string label = model.viewMode == mode ? std::string(text) + "  \u2713" : std::string(text);
            // mode = mode makes a copy under the same name, since a structured binding cannot be
            // captured directly in C++17.
            overflowMenu_->pack_start(*toolbarMenuItem(label, true, [this, mode = mode] {
                if (handlers_.onViewMode) handlers_.onViewMode(mode);
            }));
        }
        any = true;
    }
    if (layout.overflowSort) {
        divider();
        for (auto field : kToolbarSortFields) {
            std::string text = std::string("Sort by ") + toolbarSortName(field);
            // An up arrow marks ascending and a down arrow descending, on the sorted field alone.
            // The handler gets just the field, so turning the direction round on a repeated choice
            // is up to the host.
            if (model.sortField == field)
                text += model.sortDirection == SortDirection::ascending ? "  \u2191" : "  \u2193";
            overflowMenu_->pack_start(*toolbarMenuItem(text, true, [this, field] {
                if (handlers_.onSort) handlers_.onSort(field);
            }));
        }
    }
    overflowMenu_->show_all();
}

void FilesViewToolbar::fillAddMenu(const FilesViewToolbarModel& model) {
    // The newline before each label keeps the list unambiguous: "ab","c" and "a","bc" would
    // otherwise both end in "abc".
    std::string key = std::to_string(model.layout.labelledButtons) + std::to_string(model.busy) +
                      std::to_string(model.upload) + std::to_string(model.uploading);
    for (const auto& label : model.sourceLabels) key += "\n" + label;
    if (key == addMenuKey_) return;
    addMenuKey_ = key;
    toolbarClear(*addMenuContent_);
    addMenuContent_->pack_start(*docIcon(kPanelPlusGlyph, 16), false, false);
    if (model.layout.labelledButtons) {
        auto* label = Gtk::manage(new Gtk::Label("Add"));
        label->set_name("files_add_menu_label");
        addMenuContent_->pack_start(*label, false, false);
        addMenuContent_->pack_start(*docIcon(kPanelChevronDownGlyph, 14), false, false);
        // Switches off the tooltip an earlier unlabelled fill may have set; set_tooltip_text() in
        // the other branch switches it on again.
        addMenu_->set_has_tooltip(false);
    } else {
        addMenu_->set_tooltip_text("Add");
    }
    addMenuContent_->show_all();
    toolbarClear(*addMenuItems_);
    // Upload waits for both flags, the source actions for busy alone: with uploading set and busy
    // clear, "Upload files" is greyed out and the others still work.
    if (model.upload)
        addMenuItems_->pack_start(*toolbarMenuItem("Upload files", !model.busy && !model.uploading, [this] {
            if (handlers_.onUpload) handlers_.onUpload();
        }));
    // The captured i is the position in sourceLabels, not in the menu, so it does not shift when
    // "Upload files" sits above.
    for (std::size_t i = 0; i < model.sourceLabels.size(); ++i)
        addMenuItems_->pack_start(*toolbarMenuItem(model.sourceLabels[i], !model.busy, [this, i] {
            if (handlers_.onSourceAction) handlers_.onSourceAction(i);
        }));
    addMenuItems_->show_all();
}

// The spread-out form of fillAddMenu(), with the same key parts and the same enabling rules, kept
// in step by hand. It has its own key because the two forms are filled independently.
void FilesViewToolbar::rebuildAddButtons(const FilesViewToolbarModel& model) {
    std::string key = std::to_string(model.layout.labelledButtons) + std::to_string(model.busy) +
                      std::to_string(model.upload) + std::to_string(model.uploading);
    for (const auto& label : model.sourceLabels) key += "\n" + label;
    if (key == addButtonsKey_) return;
    addButtonsKey_ = key;
    // Each button is a control of its own, so the row wraps between them.
    for (auto* button : addButtonList_) {
        // The fixed controls share this container, so only the buttons in addButtonList_ are taken
        // out, not all children.
        controls_->remove(*button);
        delete button;
    }
    // The pointers are dangling after the loop, and apply() walks this list right after this
    // method returns.
    addButtonList_.clear();
    auto add = [&](char32_t glyph, const std::string& label, const char* name, bool sensitive,
                   std::function<void()> run) {
        // Labelled layouts show glyph and text; compact ones show a 40 by 40 glyph button that is
        // still handed the label. Just one branch runs, so moving run in both is sound.
        Gtk::Button* button = model.layout.labelledButtons
                                  ? outlinedGlyphButton(glyph, 16, label, kToolbarAccent, name, std::move(run))
                                  : compactGlyphButton(glyph, 40, kToolbarAccent, label, name, std::move(run));
        button->set_size_request(model.layout.labelledButtons ? -1 : 40, 40);
        button->set_sensitive(sensitive);
        controls_->add(*button);
        button->show_all();
        // Same shielding as for the fixed controls; apply() sets the final visibility right after.
        button->set_no_show_all(true);
        addButtonList_.push_back(button);
    };
    if (model.upload)
        add(kPanelUploadGlyph, "Upload files", "files_upload_button", !model.busy && !model.uploading, [this] {
            if (handlers_.onUpload) handlers_.onUpload();
        });
    for (std::size_t i = 0; i < model.sourceLabels.size(); ++i) {
        // A missing or zero icon falls back to the plus. With three labels and icons {0, X}, the
        // first and third actions get the plus and the second gets X.
        const char32_t icon = i < model.sourceIcons.size() && model.sourceIcons[i] ? model.sourceIcons[i] : kPanelPlusGlyph;
        add(icon, model.sourceLabels[i], "files_source_action_button", !model.busy, [this, i] {
            if (handlers_.onSourceAction) handlers_.onSourceAction(i);
        });
    }
}

}  // namespace vondi
