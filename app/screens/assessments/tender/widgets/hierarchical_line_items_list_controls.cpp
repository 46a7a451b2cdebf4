/*
 * Builds the GTK widgets around the line-item tree: a bar of filter, level and view controls, two
 * empty-state panels, and a tag picker shown as an overlay dialog. The bar does not decide its own
 * settings: a press calls a callback in inputs_, the host answers through setInputs, and refresh
 * writes the result into the same widgets. Below 600 wide most controls give way to one Options
 * menu, whose row values go through choose to the same callbacks. The picker edits its own draft
 * of tag keys, and its buttons report the outcome through complete.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "app/screens/assessments/tender/widgets/line_item_tag_chip_field.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/tree_expand_levels.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <unordered_set>

namespace quillory {

// ---- the bar ----

LineItemControlsBar::LineItemControlsBar(engine::Ref ref, LineItemControlsBarInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 4), inputs_(std::move(inputs)) {
    set_name("line_items_controls");
    set_border_width(4);
    // The chip flips itself on the press, before the host has answered; the next refresh sets it
    // to whatever inputs_.warningsOnly then says. An unset callback makes the press do nothing
    // else.
    warnings_ = chip("line_item_warnings_filter", "Warnings", [this](bool on) {
        if (inputs_.onWarnings) inputs_.onWarnings(on);
    });
    changed_ = chip("line_item_changed_filter", "Changed", [this](bool on) {
        if (inputs_.onChanged) inputs_.onChanged(on);
    });
    changed_->set_tooltip_text("Changed since you looked");
    pack_start(*warnings_, false, false);
    pack_start(*changed_, false, false);

    // Runs that wrap at the end of the row, each control at its own width.
    right_ = Gtk::manage(new vondi::DocTagWrap(4, 4, Gtk::ALIGN_END));
    right_->set_name("line_items_controls_group");
    right_->set_hexpand(true);
    right_->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*right_, true, true);

    tags_ = chip("line_item_tag_filter", "Tags", [this](bool) {
        // The picker decides: the chip keeps showing the filter as it is.
        if (updating_) return;
        // GTK has already flipped the chip, so refresh flips it back to match selectedTagCount
        // before the picker opens. With two tags chosen it stays active and reads "Tags (2)" while
        // the picker is up, and a cancelled picker needs no further correction.
        refresh();
        if (inputs_.onTags) inputs_.onTags();
    });
    right_->add(*tags_);

    levels_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    levels_->set_name("line_item_expand_levels");
    // The two level buttons are built alike: a short press moves one level, a long press goes all
    // the way. They change nothing in the tree themselves; refresh greys each one out when
    // inputs_.levels says it has nowhere to go.
    collapse_ = levelButton("line_item_collapse_level", "\u2212", "Collapse one level\nLong press: collapse all",
                            [this] {
                                if (inputs_.onCollapseOne) inputs_.onCollapseOne();
                            },
                            [this] {
                                if (inputs_.onCollapseAll) inputs_.onCollapseAll();
                            });
    levelText_ = Gtk::manage(new Gtk::Label());
    levelText_->set_name("line_item_expand_level_text");
    levelText_->set_tooltip_text("Expanded levels");
    expand_ = levelButton("line_item_expand_level", "+", "Expand one level\nLong press: expand all",
                          [this] {
                              if (inputs_.onExpandOne) inputs_.onExpandOne();
                          },
                          [this] {
                              if (inputs_.onExpandAll) inputs_.onExpandAll();
                          });
    levels_->pack_start(*collapse_, false, false);
    levels_->pack_start(*levelText_, false, false);
    levels_->pack_start(*expand_, false, false);
    right_->add(*levels_);

    outlineChip_ = chip("line_item_outline_toggle", "Outline", [this](bool on) {
        if (inputs_.onOutline) inputs_.onOutline(on);
    });
    outlineChip_->set_tooltip_text("Outline");
    right_->add(*outlineChip_);
    // An empty holder that keeps the outline menu's position between the outline chip and the
    // review chip. The menu button itself comes and goes in refresh, while the slot stays in the
    // group.
    outlineMenuSlot_ = Gtk::manage(new Gtk::Box());
    outlineMenuSlot_->set_name("line_item_outline_menu_slot");
    right_->add(*outlineMenuSlot_);

    review_ = chip("review_mode_toggle", "Review", [this](bool) {
        if (updating_) return;
        if (inputs_.onReview) inputs_.onReview();
    });
    review_->set_tooltip_text("Review mode");
    right_->add(*review_);

    displayMode_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    displayMode_->set_name("line_item_display_mode");
    displayMode_->get_style_context()->add_class("linked");
    cards_ = Gtk::manage(new Gtk::ToggleButton("Cards"));
    cards_->set_name("line_item_display_mode_cards");
    table_ = Gtk::manage(new Gtk::ToggleButton("Table"));
    table_->set_name("line_item_display_mode_table");
    for (auto* segment : {cards_, table_}) {
        segment->set_focus_on_click(false);
        displayMode_->pack_start(*segment, false, false);
        // Both segments share this handler. In cards mode, pressing Table puts both buttons back
        // to cards and then calls onDisplayMode(true); the switch shows once the host passes
        // tableMode = true through setInputs. Pressing Cards in cards mode only restores the
        // button, since the wanted mode equals the current one.
        segment->signal_toggled().connect([this, segment] {
            if (updating_) return;
            const bool table = segment == table_;
            // One segment is always chosen: pressing the chosen one keeps it.
            refresh();
            if (table != inputs_.tableMode && inputs_.onDisplayMode) inputs_.onDisplayMode(table);
        });
    }
    right_->add(*displayMode_);

    markup_ = chip("margin_markup_toggle", "Margin", [this](bool on) {
        if (inputs_.onMarkup) inputs_.onMarkup(on);
    });
    right_->add(*markup_);
    preMargin_ = chip("cost_before_margin_toggle", "Pre-margin cost", [this](bool on) {
        if (inputs_.onPreMargin) inputs_.onPreMargin(on);
    });
    right_->add(*preMargin_);

    options_ = Gtk::manage(new Gtk::Button());
    options_->set_name("line_item_controls_menu");
    options_->set_tooltip_text("Line item options");
    optionsLabel_ = Gtk::manage(new Gtk::Label("Options"));
    optionsLabel_->set_name("line_item_controls_menu_label");
    options_->add(*optionsLabel_);
    options_->signal_clicked().connect([this] { openMenu(); });
    pack_end(*options_, false, false);

    // Runs after the last add to right_, so that it reaches the whole group. Without it a show_all
    // on a parent would reveal controls that refresh has hidden because they are not offered or
    // the bar is narrow.
    for (Gtk::Widget* child : right_->get_children()) child->set_no_show_all(true);
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(warnings_), static_cast<Gtk::Widget*>(changed_),
                             static_cast<Gtk::Widget*>(options_)}) {
        own->set_no_show_all(true);
        own->set_valign(Gtk::ALIGN_CENTER);
    }
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(tags_), static_cast<Gtk::Widget*>(levels_),
                             static_cast<Gtk::Widget*>(outlineChip_), static_cast<Gtk::Widget*>(outlineMenuSlot_),
                             static_cast<Gtk::Widget*>(review_), static_cast<Gtk::Widget*>(displayMode_),
                             static_cast<Gtk::Widget*>(markup_), static_cast<Gtk::Widget*>(preMargin_)}) {
        own->set_valign(Gtk::ALIGN_CENTER);
    }
    // Shown as offered, never by a show_all from above.
    right_->show();
    set_no_show_all(true);
    // Picks the wide or narrow form from the width the bar is really given. Allocations that
    // repeat the last width are dropped first, and a new width matters only when it crosses the
    // limit: going from 640 to 600 stays wide, 599 turns narrow. lastWidth_ starts at -1, so the
    // first real allocation is looked at.
    signal_size_allocate().connect([this](Gtk::Allocation& box) {
        if (box.get_width() == lastWidth_) return;
        lastWidth_ = box.get_width();
        const bool narrow = box.get_width() < kNarrowBelow;
        if (narrow == narrow_) return;
        // Not within the allocation: the next turn shows the other form.
        layoutAfterFrame_ = afterFrame([this, narrow] {
            narrow_ = narrow;
            refresh();
        });
        queue_draw();
    });
    // Comes last because refresh dereferences each control built above; it also gives the bar its
    // first visible state.
    refresh();
}

LineItemControlsBar::~LineItemControlsBar() {
    // The menu is created with new and is not managed by a container, so the bar owns it and must
    // delete it.
    if (menu_) delete menu_;
}

void LineItemControlsBar::onMount() {}

// Makes a managed toggle button; the caller must pack it into a container, which then owns it. The
// handler stays silent while updating_ is set, because set_active emits the same signal for a
// change made by refresh as for a press by the user.
Gtk::ToggleButton* LineItemControlsBar::chip(const char* name, const char* label, std::function<void(bool)> onToggled) {
    auto* button = Gtk::manage(new Gtk::ToggleButton(label));
    button->set_name(name);
    button->set_focus_on_click(false);
    button->get_style_context()->add_class("filter-chip");
    button->signal_toggled().connect([this, button, onToggled = std::move(onToggled)] {
        if (updating_) return;
        onToggled(button->get_active());
    });
    return button;
}

// Tells a short press from a long one through a flag shared by three handlers: the button press
// clears it, the long-press gesture sets it, and the click that follows the release reads and
// clears it. A click with the flag set is swallowed, so holding "+" expands all without also
// expanding one level.
Gtk::Button* LineItemControlsBar::levelButton(const char* name, const char* glyph, const char* tooltip,
                                              std::function<void()> press, std::function<void()> longPress) {
    auto* button = Gtk::manage(new Gtk::Button(glyph));
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    // A long press runs the "all" action; the release that ends it is not also a press.
    auto held = std::make_shared<bool>(false);
    auto gesture = Gtk::GestureLongPress::create(*button);
    // In the capture phase the gesture sees the event on its way down, before the button's own
    // handling of the press.
    gesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
    gesture->signal_pressed().connect([held, longPress](double, double) {
        *held = true;
        longPress();
    });
    button->signal_clicked().connect([held, press] {
        if (std::exchange(*held, false)) return;
        press();
    });
    // A long press released outside the button gives no click, which would leave the flag set and
    // swallow the next real press; clearing it here starts each press afresh. It is connected
    // ahead of the default handler and returns false, so that the button still gets the event.
    button->signal_button_press_event().connect(
        [held](GdkEventButton*) {
            *held = false;
            return false;
        },
        false);
    // Kept with the button.
    button->set_data("line_item_long_press", new Glib::RefPtr<Gtk::GestureLongPress>(gesture),
                     [](void* data) { delete static_cast<Glib::RefPtr<Gtk::GestureLongPress>*>(data); });
    return button;
}

// Writes only what differs, so a refresh with unchanged inputs causes no signal and no new layout.
// Call it with updating_ set, or a changed state would be reported to the host as a press.
void LineItemControlsBar::setChip(Gtk::ToggleButton& chip, bool active, const std::string& label) {
    if (chip.get_active() != active) chip.set_active(active);
    if (chip.get_label() != label) chip.set_label(label);
}

void LineItemControlsBar::place(Gtk::Widget& widget, bool shown) {
    widget.set_visible(shown);
}

// The only place where inputs_ is replaced after construction. All state, offers and callbacks
// arrive together, so the host must pass a full set each time; a callback left out is one that no
// longer runs.
void LineItemControlsBar::setInputs(LineItemControlsBarInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// Brings every control in line with inputs_ and narrow_, and may be called at any time after the
// controls exist. updating_ stays set from start to end, so none of the state changes below reach
// the callbacks.
void LineItemControlsBar::refresh() {
    const auto& in = inputs_;
    updating_ = true;
    const bool wide = !narrow_;
    set_visible(in.anyOffered());
    place(*warnings_, wide && in.warningsOffered);
    setChip(*warnings_, in.warningsOnly, "Warnings");
    place(*changed_, wide && in.changedOffered);
    setChip(*changed_, in.changedOnly, "Changed");
    // In the narrow form only the outline controls can remain in this group, so they move to the
    // start of the row while Options sits at the end.
    right_->set_halign(wide ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    place(*tags_, wide && in.tagsOffered);
    setChip(*tags_, in.selectedTagCount > 0, lineItemTagsLabel(in.selectedTagCount));
    place(*levels_, wide && in.levelsOffered);
    // levels_ is skipped by show_all from above, so its children have to be shown here; otherwise
    // the visible box would be empty. The same holds for displayMode_ and options_ further down.
    levels_->show_all_children();
    const std::string levelText = std::to_string(in.levels.current) + "/" + std::to_string(in.levels.max);
    if (levelText_->get_text() != levelText) levelText_->set_text(levelText);
    collapse_->set_sensitive(in.levels.canCollapse());
    expand_->set_sensitive(in.levels.canExpand());
    // The outline depends on whether the rail fits, not on the bar's width form, so it can be
    // present in the narrow bar too. With the rail fitting it is a plain toggle; without room for
    // it, and with a spec in in.outline, it becomes a menu button. The two are never shown
    // together.
    const bool outlineChip = in.outlineOffered && in.railFits;
    place(*outlineChip_, outlineChip);
    setChip(*outlineChip_, in.railVisible, "Outline");
    const bool outlineMenu = in.outlineOffered && !in.railFits && in.outline;
    if (outlineMenu) {
        // An existing button is given the new spec instead of being replaced, so it survives
        // updates that arrive while it is in use.
        if (outlineMenu_) {
            outlineMenu_->setSpec(*in.outline);
        } else {
            outlineMenu_ = Gtk::manage(new LineItemOutlineMenuButton(ref(), *in.outline));
            outlineMenu_->set_name("line_item_outline_menu");
            outlineMenuSlot_->pack_start(*outlineMenu_, false, false);
            outlineMenu_->show_all();
        }
    } else if (outlineMenu_) {
        // Removing the managed button from its only container lets it be destroyed, so the pointer
        // must be cleared at once; the next need for it builds another.
        outlineMenuSlot_->remove(*outlineMenu_);
        outlineMenu_ = nullptr;
    }
    place(*outlineMenuSlot_, outlineMenu);
    place(*review_, wide && in.reviewOffered);
    setChip(*review_, in.reviewOn, "Review");
    place(*displayMode_, wide && in.displayModeOffered);
    displayMode_->show_all_children();
    // The two segments are set as opposites: cards_ is corrected when it equals tableMode, table_
    // when it differs. With tableMode true, cards_ ends off and table_ on.
    if (cards_->get_active() == in.tableMode) cards_->set_active(!in.tableMode);
    if (table_->get_active() != in.tableMode) table_->set_active(in.tableMode);
    place(*markup_, wide && in.moneyOffered);
    setChip(*markup_, in.showMarkup, in.showMarkup ? "Markup" : "Margin");
    place(*preMargin_, wide && in.moneyOffered);
    setChip(*preMargin_, in.showPreMarginCost, lineItemPreMarginLabel(in.showMarkup));
    options_->set_visible(narrow_);
    options_->show_all_children();
    // The count tells a narrow-bar user that something hidden in the menu is in effect. Two chosen
    // tags and review mode, with pre-margin cost shown, read "Options (2)", since the tags count
    // as one.
    const int count = lineItemOptionsCount(in);
    const std::string options = count > 0 ? "Options (" + std::to_string(count) + ")" : "Options";
    if (optionsLabel_->get_text() != options) optionsLabel_->set_text(options);
    updating_ = false;
}

// Maps a row value from lineItemControlsMenuRows to its callback, so the strings here and there
// must stay equal; a value that matches nothing is ignored. Switches send the opposite of the
// current state: with warningsOnly true, "warnings" calls onWarnings(false). It does not check
// whether the row was offered or enabled, and "cards" or "table" is sent even when that mode is
// already on.
void LineItemControlsBar::choose(const std::string& value) {
    const auto& in = inputs_;
    const auto run = [](const std::function<void()>& action) {
        if (action) action();
    };
    const auto flip = [](const std::function<void(bool)>& action, bool now) {
        if (action) action(!now);
    };
    if (value == "add_item") run(in.onAddItem);
    else if (value == "warnings") flip(in.onWarnings, in.warningsOnly);
    else if (value == "changed") flip(in.onChanged, in.changedOnly);
    else if (value == "tags") run(in.onTags);
    else if (value == "expand_level") run(in.onExpandOne);
    else if (value == "collapse_level") run(in.onCollapseOne);
    else if (value == "expand_all") run(in.onExpandAll);
    else if (value == "collapse_all") run(in.onCollapseAll);
    else if (value == "review") run(in.onReview);
    else if (value == "cards" && in.onDisplayMode) in.onDisplayMode(false);
    else if (value == "table" && in.onDisplayMode) in.onDisplayMode(true);
    else if (value == "markup") flip(in.onMarkup, in.showMarkup);
    else if (value == "pre_margin") flip(in.onPreMargin, in.showPreMarginCost);
}

// Builds the menu anew from the inputs of this moment, so later calls to setInputs do not alter
// rows already on screen. The previous menu is deleted here and not when it closes, which means
// menu_ keeps pointing to a closed menu until the next opening or the destructor.
void LineItemControlsBar::openMenu() {
    if (menu_) {
        delete menu_;
        menu_ = nullptr;
    }
    menu_ = new Gtk::Menu();
    menu_->set_name("line_item_controls_menu_popup");
    menu_->attach_to_widget(*options_);
    for (const auto& row : lineItemControlsMenuRows(inputs_)) {
        if (row.dividerBefore) menu_->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
        auto* item = Gtk::manage(new Gtk::MenuItem());
        item->set_name("line_item_menu_" + row.value);
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* label = Gtk::manage(new Gtk::Label(row.label));
        label->set_name("line_item_menu_label");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_xalign(0);
        line->pack_start(*label, true, true);
        if (row.trailingText) {
            auto* trailing = Gtk::manage(new Gtk::Label(*row.trailingText));
            trailing->set_name("line_item_menu_trailing");
            trailing->get_style_context()->add_class("dim-label");
            line->pack_start(*trailing, false, false);
        }
        // The label is made for unchecked rows too, as an empty text of the same minimum width, so
        // that trailing texts line up whether or not a row is ticked.
        auto* check = Gtk::manage(new Gtk::Label(row.checked ? "\u2713" : ""));
        check->set_name(row.checked ? "line_item_menu_checked" : "line_item_menu_unchecked");
        check->set_size_request(16, -1);
        line->pack_end(*check, false, false);
        item->add(*line);
        item->set_sensitive(row.enabled);
        // The value is copied because row lives only for this pass of the loop, while the handler
        // runs much later.
        item->signal_activate().connect([this, value = row.value] {
            // After the menu has gone: the action may rebuild the bar.
            menuAfterFrame_ = afterFrame([this, value] { choose(value); });
            queue_draw();
        });
        menu_->append(*item);
    }
    menu_->show_all();
    menu_->popup_at_widget(options_, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

// Returns a managed box, which the caller must put in a container. The defaults apply only when a
// text is absent: a present but empty string is shown as it is.
Gtk::Widget* lineItemsEmptyState(const std::optional<std::string>& title, const std::optional<std::string>& message) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name("line_items_empty");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_margin_top(24);
    auto* badge = Gtk::manage(new Gtk::Label("\u2630"));
    badge->set_name("line_items_empty_badge");
    badge->set_size_request(80, 80);
    vondi::setSharedStylesheet(*badge, "empty_badge",
                               "label { background: alpha(@theme_selected_bg_color, 0.12); border-radius: 16px; "
                               "font-size: 32px; }");
    box->pack_start(*badge, false, false);
    auto* heading = Gtk::manage(new Gtk::Label(title.value_or("No line items yet")));
    heading->set_name("line_items_empty_title");
    heading->get_style_context()->add_class("title-4");
    box->pack_start(*heading, false, false);
    auto* text = Gtk::manage(new Gtk::Label(
        message.value_or("Line items will appear here after you complete\nmeasurements in the Estimation tab")));
    text->set_name("line_items_empty_message");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->get_style_context()->add_class("dim-label");
    box->pack_start(*text, false, false);
    return box;
}

Gtk::Widget* lineItemsFilteredEmptyState() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name("line_items_filtered_empty");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_margin_top(24);
    auto* icon = Gtk::manage(new Gtk::Label("\u26A0"));
    icon->get_style_context()->add_class("dim-label");
    box->pack_start(*icon, false, false);
    auto* text = Gtk::manage(new Gtk::Label("No items with warnings"));
    text->set_name("line_items_filtered_empty_text");
    text->get_style_context()->add_class("dim-label");
    box->pack_start(*text, false, false);
    return box;
}

// ---- the tag picker ----

namespace {

// The text goes into Pango markup unescaped, so it must hold no bare "&" or "<"; the callers in
// this file pass fixed headings.
Gtk::Label* boldHeading(const char* text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_markup(std::string("<b>") + text + "</b>");
    label->set_xalign(0);
    return label;
}

}  // namespace

// Builds the whole dialog once from the tags, counts and window size given; those are read only
// here, so a later resize or a changed tree does not reach it. Toggling a chip changes draft_
// alone. The buttons differ in what they complete with: Close and Cancel give no value, Clear
// gives an empty set at once, and Apply gives the draft.
LineItemTagPicker::LineItemTagPicker(const std::vector<LineItemTag>& tags, const std::map<std::string, int>& counts,
                                     std::set<std::string> draft, const vondi::AppThemeData& theme,
                                     double windowWidth, double windowHeight, std::function<void(std::optional<std::set<std::string>>)> complete)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), draft_(std::move(draft)) {
    set_name("line_item_tag_picker");
    get_style_context()->add_class("background");
    // The margins and the width belong together: at 500 wide, 476 plus 12 on each side fills the
    // window; at 700 it is 636 plus 32 on each side. The 600 limit is the one
    // lineItemTagPickerMaxWidth uses, and the two must agree.
    const bool compact = windowWidth < 600;
    const int width = static_cast<int>(lineItemTagPickerMaxWidth(windowWidth));
    set_size_request(width, -1);
    set_margin_start(compact ? 12 : 32);
    set_margin_end(compact ? 12 : 32);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_border_width(12);
    auto* icon = Gtk::manage(new Gtk::Label("\u2691"));
    header->pack_start(*icon, false, false);
    auto* title = boldHeading("Filter by tags", "line_item_tag_picker_title");
    header->pack_start(*title, true, true);
    auto* close = Gtk::manage(new Gtk::Button("\u2715"));
    close->set_name("line_item_tag_picker_close");
    close->set_tooltip_text("Close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->signal_clicked().connect([complete] { complete(std::nullopt); });
    header->pack_end(*close, false, false);
    pack_start(*header, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    // The header and footer take about 120 of the height.
    scroll->set_max_content_height(std::max(120, static_cast<int>(lineItemTagPickerMaxHeight(windowWidth, windowHeight)) - 120));
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body->set_border_width(16);
    scroll->add(*body);
    pack_start(*scroll, true, true);

    std::vector<const LineItemTag*> categorised, others;
    // The pointers refer to elements of the caller's vector, which is enough because they are used
    // only during construction; the chips take copies of what they need.
    for (const auto& tag : tags) (tag.category ? categorised : others).push_back(&tag);
    // Builds one headed group of chips and records its field in fields_. The order of the calls
    // below is therefore the order chipFields reports. fields_ does not own the fields; the
    // container they are packed into does.
    const auto section = [&](const char* heading, const char* name, const std::vector<const LineItemTag*>& list) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        box->set_name(name);
        box->pack_start(*boldHeading(heading, "line_item_tag_section_heading"), false, false);
        // One drawn field for the section's chips: a picker holds hundreds of tags.
        std::vector<LineItemTagChipField::Chip> chips;
        chips.reserve(list.size());
        for (const LineItemTag* tag : list) {
            // A tag without an entry in counts is shown with 0 instead of being left out.
            const auto found = counts.find(tag->key);
            const int count = found == counts.end() ? 0 : found->second;
            chips.push_back({.key = tag->key,
                             .text = tag->label + "  " + std::to_string(count),
                             .color = lineItemTagColor(theme, tag->key),
                             .selected = draft_.contains(tag->key)});
        }
        auto* flow = Gtk::manage(new LineItemTagChipField(std::move(chips), nullptr));
        flow->set_name("line_item_tag_chips");
        // The index counts chips within one field, so it is turned into a tag key before it
        // touches the draft; index 0 exists in both sections. Keys in the draft that have no chip
        // are left alone, and still count in the Apply label.
        flow->setOnToggled([this, flow](int index, bool on) {
            if (on) draft_.insert(flow->chipKey(index));
            else draft_.erase(flow->chipKey(index));
            refreshApply();
        });
        fields_.push_back(flow);
        box->pack_start(*flow, false, false);
        return box;
    };
    if (!categorised.empty()) body->pack_start(*section("Work categories", "line_item_tag_section_categories", categorised), false, false);
    if (!categorised.empty() && !others.empty()) {
        auto* gap = Gtk::manage(new Gtk::Box());
        gap->set_name("line_item_tag_section_gap");
        gap->set_size_request(-1, 24);
        body->pack_start(*gap, false, false);
    }
    if (!others.empty()) body->pack_start(*section("Other tags", "line_item_tag_section_others", others), false, false);

    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_border_width(12);
    footer->set_halign(Gtk::ALIGN_END);
    auto* clear = Gtk::manage(new Gtk::Button("Clear"));
    clear->set_name("line_item_tag_picker_clear");
    clear->signal_clicked().connect([complete] { complete(std::set<std::string>{}); });
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("line_item_tag_picker_cancel");
    cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
    apply_ = Gtk::manage(new Gtk::Button());
    apply_->set_name("line_item_tag_picker_apply");
    apply_->get_style_context()->add_class("suggested-action");
    // The draft is copied into the argument, so the result does not depend on the picker outliving
    // the call.
    apply_->signal_clicked().connect([this, complete] { complete(draft_); });
    footer->pack_start(*clear, false, false);
    footer->pack_start(*cancel, false, false);
    footer->pack_start(*apply_, false, false);
    pack_start(*footer, false, false);
    refreshApply();
}

LineItemTagPicker::~LineItemTagPicker() = default;

// chipOfKey answers with a negative number for a key the field does not hold. The result is null
// when no section has the key, so callers must check it.
LineItemTagChipField* LineItemTagPicker::fieldOf(std::string_view key) const {
    for (LineItemTagChipField* field : fields_) {
        if (field->chipOfKey(key) >= 0) return field;
    }
    return nullptr;
}

// Must run after each change to draft_ for the label to stay true: three keys read "Apply (3)",
// none reads "Apply".
void LineItemTagPicker::refreshApply() {
    apply_->set_label(draft_.empty() ? "Apply" : "Apply (" + std::to_string(draft_.size()) + ")");
}

engine::Future<std::optional<std::set<std::string>>> showLineItemTagPicker(Gtk::Widget& context,
                                                                          std::vector<LineItemTag> tags,
                                                                          std::map<std::string, int> counts,
                                                                          std::set<std::string> selected) {
    const Gtk::Widget* top = context.get_toplevel();
    // For a widget not placed in a window, get_toplevel gives its topmost ancestor, which need not
    // be a toplevel. The picker is then sized from the context widget itself.
    const bool windowed = top && top->get_is_toplevel();
    const double width = windowed ? top->get_allocated_width() : context.get_allocated_width();
    const double height = windowed ? top->get_allocated_height() : context.get_allocated_height();
    // The builder captures the arguments by reference and moves selected out of them, so it has to
    // run while this function is still active, and only once.
    return vondi::showOverlayDialog<std::set<std::string>>(
        context,
        [&](std::function<void(std::optional<std::set<std::string>>)> complete) -> Gtk::Widget* {
            auto* picker = Gtk::manage(new LineItemTagPicker(tags, counts, std::move(selected),
                                                             vondi::appThemeOf(context), width, height,
                                                             std::move(complete)));
            picker->show_all();
            return picker;
        },
        // The tree behind it is not restyled as it opens and closes.
        {.name = "line_item_tag_picker_layer", .contentStaysSensitive = true});
}

}  // namespace quillory
