#include "vondi_common/widgets/entity_list/entity_list_toolbar.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_parts.h"
#include "vondi_common/widgets/entity_list/wide_toolbar_layout.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/separatormenuitem.h>

#include <atkmm/object.h>

#include <algorithm>
#include <array>

namespace vondi {

// The wide form's three parts placed by wideToolbarLayout, height for width.
class WideToolbarContainer : public Gtk::Container {
public:
    explicit WideToolbarContainer(bool searchAtEnd) : Glib::ObjectBase("WideToolbarLayout"), searchAtEnd_(searchAtEnd) {
        set_has_window(false);
        set_name("entity_list_wide_layout");
    }
    ~WideToolbarContainer() override {
        for (Gtk::Widget*& child : children_) {
            if (child) child->unparent(), child = nullptr;
        }
    }

    // slot: 0 leading part, 1 search field, 2 trailing controls.
    void put(Gtk::Widget& widget, int slot) {
        children_[slot] = &widget;
        widget.set_parent(*this);
        queue_resize();
    }
    void setSearchAtEnd(bool atEnd) {
        if (atEnd == searchAtEnd_) return;
        searchAtEnd_ = atEnd;
        queue_resize();
    }

protected:
    GType child_type_vfunc() const override { return G_TYPE_NONE; }
    void on_add(Gtk::Widget*) override {}
    void on_remove(Gtk::Widget* widget) override {
        for (Gtk::Widget*& child : children_) {
            if (child == widget) {
                const bool visible = widget->get_visible();
                widget->unparent();
                child = nullptr;
                if (visible) queue_resize();
            }
        }
    }
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // A callback may remove the child it is given.
        const auto children = children_;
        for (Gtk::Widget* child : children) {
            if (child) callback(child->gobj(), data);
        }
    }
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        const auto [lead, leadNat] = widthOf(0);
        const auto [trail, trailNat] = widthOf(2);
        const int gap = leadNat > 0 ? kWideToolbarGap : 0;
        minimum = std::max(lead + gap, trail);
        natural = leadNat + gap + kWideToolbarSearchMax + trailNat;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = boxesAt(width).height;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int min = 0;
        int nat = 0;
        get_preferred_width_vfunc(min, nat);
        get_preferred_height_for_width_vfunc(nat, minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const WideToolbarBoxes boxes = boxesAt(allocation.get_width());
        const std::array<WideToolbarBox, 3> placed = {boxes.leading, boxes.search, boxes.trailing};
        for (std::size_t i = 0; i < children_.size(); ++i) {
            Gtk::Widget* child = children_[i];
            if (!child || !child->get_visible()) continue;
            Gtk::Allocation box(allocation.get_x() + placed[i].x, allocation.get_y() + placed[i].y, placed[i].width,
                                placed[i].height);
            child->size_allocate(box);
        }
    }

private:
    std::pair<int, int> widthOf(std::size_t slot) const {
        Gtk::Widget* child = children_[slot];
        if (!child || !child->get_visible()) return {0, 0};
        int minimum = 0;
        int natural = 0;
        child->get_preferred_width(minimum, natural);
        return {minimum, natural};
    }
    std::pair<int, int> heightOf(std::size_t slot, int width) const {
        Gtk::Widget* child = children_[slot];
        if (!child || !child->get_visible()) return {0, 0};
        int minimum = 0;
        int natural = 0;
        child->get_preferred_height_for_width(std::max(width, 1), minimum, natural);
        return {minimum, natural};
    }
    WideToolbarBoxes boxesAt(int width) const {
        WideToolbarSizes sizes;
        sizes.width = width;
        sizes.searchAtEnd = searchAtEnd_;
        sizes.leadingWidth = std::min(widthOf(0).second, width);
        sizes.leadingHeight = sizes.leadingWidth > 0 ? heightOf(0, sizes.leadingWidth).second : 0;
        sizes.trailingWidth = std::min(widthOf(2).second, width);
        sizes.trailingHeight = heightOf(2, sizes.trailingWidth).second;
        const WideToolbarBoxes first = wideToolbarLayout(sizes);
        sizes.searchHeight = heightOf(1, first.search.width).second;
        return wideToolbarLayout(sizes);
    }

    bool searchAtEnd_;
    std::array<Gtk::Widget*, 3> children_{};
};

namespace {

// Moves widget from its parent to the end of target, keeping it alive between.
void moveTo(Gtk::Widget& widget, Gtk::Box& target, bool expand = false) {
    if (widget.get_parent() == &target) return;
    widget.reference();
    if (Gtk::Container* parent = widget.get_parent()) parent->remove(widget);
    target.pack_start(widget, expand, expand);
    widget.unreference();
}

void moveTo(Gtk::Widget& widget, WideToolbarContainer& target, int slot) {
    if (widget.get_parent() == &target) return;
    widget.reference();
    if (Gtk::Container* parent = widget.get_parent()) parent->remove(widget);
    target.put(widget, slot);
    widget.unreference();
}

// A form the toolbar shows or hides whole; show_all from a screen leaves it alone.
template <typename W>
W* formPart(W* widget) {
    widget->set_no_show_all(true);
    return widget;
}

void styleSearch(Gtk::Entry& entry) {
    const auto& scheme = appThemeOf(entry).colorScheme;
    const std::string radius = std::to_string(static_cast<int>(AppShape::md));
    // Its own provider: the focus ring and the hint are sub-states of this field only.
    auto css = Gtk::CssProvider::create();
    css->load_from_data("entry { min-height: 36px; padding-top: 0; padding-bottom: 0; border: none; box-shadow: none;"
                        " background-image: none; border-radius: " + radius + "px; background-color: " +
                        cssColor(scheme.surfaceContainerHighest) + "; }\n"
                        "entry:focus { box-shadow: inset 0 0 0 1.5px " + cssColor(scheme.primary) + "; }\n"
                        "entry image { color: " + cssColor(scheme.onSurfaceVariant) + "; }\n"
                        "entry placeholder { color: " + cssColor(scheme.onSurfaceVariant) + "; }\n");
    entry.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    entry.get_style_context()->add_class(colorClass("entity-list-search-hint", scheme.onSurfaceVariant));
}

}  // namespace

EntityListToolbar::EntityListToolbar(engine::Ref ref, const std::string& searchHint,
                                     std::function<void(const std::string&)> onSearchChanged, Gtk::Widget* scopeTabs,
                                     std::vector<EntityListFilterModel> filters, const std::string& viewModeKey,
                                     const std::vector<Gtk::Widget*>& actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      ref_(std::move(ref)),
      onSearchChanged_(std::move(onSearchChanged)),
      filters_(std::move(filters)) {
    set_name("entity_list_toolbar");
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*body_, false, false);

    search_ = Gtk::make_managed<Gtk::Entry>();
    search_->set_name("entity_list_search_field");
    search_->set_placeholder_text(searchHint);
    search_->set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    search_->set_size_request(-1, 36);
    search_->set_valign(Gtk::ALIGN_CENTER);
    search_->set_hexpand(true);
    // Every change at once, as typed (untrimmed).
    search_->signal_changed().connect([this] {
        const auto report = onSearchChanged_;
        if (report) report(search_->get_text());
    });
    entityListStyleWhenShown(*search_, [this] { styleSearch(*search_); });
    searchClose_ = entityListIconButton("close", "entity_list_search_close", "Close search");
    searchClose_->get_child()->show();
    formPart(searchClose_);
    searchClose_->signal_clicked().connect([this] {
        searchOpen_ = false;
        search_->set_text("");
        const auto report = onSearchChanged_;
        if (report) report("");
        applyForm(formFor(get_allocated_width()));
    });
    searchBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    searchBox_->set_name("entity_list_search_box");
    searchBox_->set_margin_top(4);
    searchBox_->set_margin_bottom(4);
    searchBox_->pack_start(*search_, true, true);
    searchBox_->pack_start(*searchClose_, false, false);

    leading_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    leading_->set_name("entity_list_toolbar_leading");
    leading_->set_valign(Gtk::ALIGN_END);

    filterButtons_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    filterButtons_->set_name("entity_list_filter_buttons");
    wideActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    wideActions_->set_name("entity_list_toolbar_actions");
    trailing_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    trailing_->set_name("entity_list_toolbar_trailing");
    trailing_->set_valign(Gtk::ALIGN_CENTER);
    trailing_->set_margin_start(8);
    trailing_->pack_start(*filterButtons_, false, false);
    if (!viewModeKey.empty()) {
        auto* toggle = Gtk::manage(new EntityViewModeToggle(ref_, viewModeKey));
        trailing_->pack_start(*toggle, false, false);
    }
    trailing_->pack_start(*wideActions_, false, false);

    wide_ = formPart(Gtk::manage(new WideToolbarContainer(scopeTabs != nullptr)));
    wide_->put(*leading_, 0);
    wide_->put(*searchBox_, 1);
    wide_->put(*trailing_, 2);

    compactRow_ = formPart(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4));
    compactRow_->set_name("entity_list_compact_row");
    compactLeading_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    compactLeading_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    compactLeading_->set_propagate_natural_height(true);
    compactLeading_->set_size_request(-1, 44);
    compactLeading_->set_hexpand(true);
    compactLeadingHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    compactLeadingHolder_->set_name("entity_list_compact_leading");
    compactLeadingHolder_->set_valign(Gtk::ALIGN_END);
    compactLeading_->add(*compactLeadingHolder_);
    compactRow_->pack_start(*compactLeading_, true, true);
    searchButton_ = entityListIconButton("search", "entity_list_search_button", "Search");
    searchButton_->set_valign(Gtk::ALIGN_CENTER);
    searchButton_->signal_clicked().connect([this] {
        searchOpen_ = true;
        applyForm(formFor(get_allocated_width()));
    });
    compactRow_->pack_start(*searchButton_, false, false);
    filtersButton_ = formPart(Gtk::make_managed<Gtk::MenuButton>());
    filtersButton_->set_name("entity_list_filters_button");
    filtersButton_->set_relief(Gtk::RELIEF_NONE);
    filtersButton_->set_valign(Gtk::ALIGN_CENTER);
    filtersButton_->set_tooltip_text("Filters");
    filtersButton_->get_accessible()->set_name("Filters");
    filtersButton_->add(*Gtk::manage(Glib::wrap(materialIcon("filter_list", 20))));
    filtersButton_->get_child()->show();
    compactRow_->pack_start(*filtersButton_, false, false);
    if (!viewModeKey.empty()) {
        compactToggle_ = Gtk::manage(new EntityViewModeToggle(ref_, viewModeKey, true));
        compactToggle_->show_all();
        formPart(compactToggle_);
        compactToggle_->set_valign(Gtk::ALIGN_CENTER);
        compactRow_->pack_start(*compactToggle_, false, false);
    }
    compactActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    compactRow_->pack_start(*compactActions_, false, false);

    compactSearch_ = formPart(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL));
    compactSearch_->set_name("entity_list_compact_search");

    body_->pack_start(*wide_, false, false);
    body_->pack_start(*compactRow_, false, false);
    body_->pack_start(*compactSearch_, false, false);

    auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    line->set_name("entity_list_toolbar_line");
    entityListStyleWhenShown(*line, [line] {
        const Argb outline = appThemeOf(*line).colorScheme.outlineVariant;
        applySharedStyle(*line, colorClass("entity-list-line", outline),
                         "min-height: 1px; background-color: " + cssColor(outline) + ";");
    });
    pack_start(*line, false, false);

    for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(body_), static_cast<Gtk::Widget*>(searchBox_),
                              static_cast<Gtk::Widget*>(leading_), static_cast<Gtk::Widget*>(trailing_),
                              static_cast<Gtk::Widget*>(compactLeading_), static_cast<Gtk::Widget*>(searchButton_),
                              static_cast<Gtk::Widget*>(compactActions_)}) {
        part->show_all();
    }
    search_->show();
    line->show();
    setScopeTabs(scopeTabs);
    setActions(actions);
    buildFilterButtons();
    refreshFiltersMenu();
    applyForm(Form::wide);
}

EntityListToolbar::~EntityListToolbar() { pendingForm_.disconnect(); }

EntityListToolbar::Form EntityListToolbar::formFor(int width) const {
    if (width >= kCompactBelow) return Form::wide;
    return searchOpen_ ? Form::compactSearch : Form::compactRow;
}

void EntityListToolbar::applyForm(Form form) {
    form_ = form;
    if (form != Form::wide && filtersMenuStale_) buildFiltersMenu();
    if (form == Form::wide) {
        moveTo(*leading_, *wide_, 0);
        moveTo(*searchBox_, *wide_, 1);
        moveTo(*wideActions_, *trailing_);
    } else if (form == Form::compactRow) {
        moveTo(*leading_, *compactLeadingHolder_);
        moveTo(*wideActions_, *compactActions_);
    } else {
        moveTo(*searchBox_, *compactSearch_, true);
    }
    searchClose_->set_visible(form == Form::compactSearch);
    wide_->set_visible(form == Form::wide);
    compactRow_->set_visible(form == Form::compactRow);
    compactSearch_->set_visible(form == Form::compactSearch);
    filtersButton_->set_visible(!filters_.empty());
    placeCompactToggle();
    if (form == Form::compactSearch) search_->grab_focus();
}

void EntityListToolbar::placeCompactToggle() {
    if (compactToggle_) compactToggle_->set_visible(!isEntityListPhoneWidth(*this));
}

void EntityListToolbar::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const bool toggleWanted = compactToggle_ && !isEntityListPhoneWidth(*this);
    if (formFor(allocation.get_width()) == form_ && (!compactToggle_ || compactToggle_->get_visible() == toggleWanted)) {
        return;
    }
    if (pendingForm_.connected()) return;
    // Never move children inside a size allocation.
    pendingForm_ = Glib::signal_idle().connect([this] {
        applyForm(formFor(get_allocated_width()));
        return false;
    });
}

void EntityListToolbar::setScopeTabs(Gtk::Widget* scopeTabs) {
    if (scopeTabs_ && scopeTabs_ != scopeTabs) engine::ui::destroyOnIdle(*scopeTabs_);
    scopeTabs_ = scopeTabs;
    wide_->setSearchAtEnd(scopeTabs != nullptr);
    if (scopeTabs) {
        if (scopeTabs->get_parent() != leading_) leading_->pack_start(*scopeTabs, false, false);
        scopeTabs->show_all();
    }
}

void EntityListToolbar::setActions(const std::vector<Gtk::Widget*>& actions) {
    for (Gtk::Widget* old : actions_) {
        if (std::find(actions.begin(), actions.end(), old) == actions.end()) engine::ui::destroyOnIdle(*old);
    }
    actions_ = actions;
    for (Gtk::Widget* action : actions_) {
        if (action->get_parent() != wideActions_) {
            if (Gtk::Container* parent = action->get_parent()) parent->remove(*action);
            wideActions_->pack_start(*action, false, false);
        }
        action->show_all();
    }
}

void EntityListToolbar::setFilters(std::vector<EntityListFilterModel> filters) {
    filters_ = std::move(filters);
    buildFilterButtons();
    refreshFiltersMenu();
    filtersButton_->set_visible(!filters_.empty());
}

Gtk::Menu* EntityListToolbar::filtersMenu() {
    if (filtersMenuStale_) buildFiltersMenu();
    return filtersMenu_;
}

void EntityListToolbar::refreshFiltersMenu() {
    // The menu is reached only from the compact row: a wide toolbar builds it when it next turns compact.
    if (form_ == Form::wide && !filters_.empty()) {
        filtersMenuStale_ = true;
        styleFiltersButton();
        return;
    }
    buildFiltersMenu();
}

void EntityListToolbar::buildFilterButtons() {
    // One of them may be running the pick that brought us here.
    engine::ui::destroyChildrenOnIdle(*filterButtons_);
    for (const EntityListFilterModel& filter : filters_) {
        auto* button = Gtk::manage(new EntityListFilterButton(filter.label, filter.optionLabels, filter.selectedIndex,
                                                              filter.isActive, filter.pick, filter.selectedLabel));
        button->set_name(filter.widgetName);
        filterButtons_->pack_start(*button, false, false);
        button->show_all();
    }
}

void EntityListToolbar::buildFiltersMenu() {
    filtersMenuStale_ = false;
    if (filters_.empty()) {
        filtersMenu_ = nullptr;
        filtersButton_->unset_popup();
        styleFiltersButton();
        return;
    }
    auto* menu = Gtk::manage(new Gtk::Menu());
    menu->set_name("entity_list_filters_menu");
    // Picks run on the idle turn: the screen's answer rebuilds this menu.
    auto later = [](std::function<void()> run) { Glib::signal_idle().connect_once(std::move(run)); };
    for (const EntityListFilterModel& filter : filters_) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>(filter.label + ": " + filter.selectedText());
        item->set_name("entity_list_filters_submenu");
        auto* submenu = Gtk::make_managed<Gtk::Menu>();
        for (std::size_t i = 0; i < filter.optionLabels.size(); ++i) {
            auto* option = Gtk::make_managed<Gtk::MenuItem>();
            option->set_name("entity_list_filters_option");
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* check = Gtk::manage(Glib::wrap(materialIcon("check", 18)));
            check->set_name("entity_list_filter_check");
            check->set_size_request(18, 18);
            check->set_opacity(filter.selectedIndex == i ? 1 : 0);
            line->pack_start(*check, false, false);
            line->pack_start(*plainLabel(filter.optionLabels[i], "entity_list_filter_option_label"), true, true);
            option->add(*line);
            option->signal_activate().connect([pick = filter.pick, i, later] { later([pick, i] { pick(i); }); });
            submenu->append(*option);
        }
        item->set_submenu(*submenu);
        menu->append(*item);
    }
    if (std::any_of(filters_.begin(), filters_.end(), [](const auto& f) { return f.isActive; })) {
        auto* clear = Gtk::make_managed<Gtk::MenuItem>("Clear filters");
        clear->set_name("entity_list_filters_clear");
        clear->signal_activate().connect([this, later] {
            later([filters = filters_] {
                for (const EntityListFilterModel& filter : filters) {
                    if (filter.isActive && filter.pick) filter.pick(0);
                }
            });
        });
        menu->append(*clear);
    }
    menu->show_all();
    filtersMenu_ = menu;
    filtersButton_->set_popup(*menu);
    styleFiltersButton();
}

void EntityListToolbar::styleFiltersButton() {
    const bool active = std::any_of(filters_.begin(), filters_.end(), [](const auto& f) { return f.isActive; });
    entityListStyleWhenShown(*filtersButton_, [this, active] {
        const auto& scheme = appThemeOf(*filtersButton_).colorScheme;
        const std::string fill = colorClass("entity-list-filters-active", scheme.primaryContainer);
        auto style = filtersButton_->get_style_context();
        if (active) {
            style->add_class("selected");
            applySharedStyle(*filtersButton_, fill,
                             "background-image: none; background-color: " + cssColor(scheme.primaryContainer) +
                                 "; color: " + cssColor(scheme.onPrimaryContainer) + ";");
        } else {
            style->remove_class("selected");
            style->remove_class(fill);
        }
    });
}

}  // namespace vondi
